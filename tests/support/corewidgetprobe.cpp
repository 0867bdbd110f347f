// Built only by the core_has_no_widgets test, which passes when this fails to
// compile: the core library must not reach the widget headers.
#include <QWidget>
