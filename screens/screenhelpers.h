#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>

class QScreen;
class QShortcut;
class QWidget;

// What every audience screen does with the monitors.
namespace ScreenHelpers {

// Shows `screen` on the audience monitor (the second one, full screen), or as
// an ordinary window when the operator has only one monitor.
void showOnAudienceMonitor(QWidget *screen);

// Shows `screen` again when it was on show as the program last ran, and from
// now on remembers whether it is.
void reopenAfterRestart(QWidget *screen);

// Ctrl+F on `screen` toggles between full screen and maximised.
QShortcut *addFullScreenToggle(QWidget *screen);

// Strikes a widget's text out, or not; nullptr is ignored.
void setStrikeOut(QWidget *widget, bool on);

// Every label under `root` shows its text as typed: a name such as
// "<img src=x>Борис" is a name, never markup.
void plainTextLabels(QWidget *root);

// Gives `widget` the style sheet unless it has it already: setting one, even
// the same, restyles the widget, which a vote at a time cannot afford.
void restyle(QWidget *widget, const QString &sheet);

} // namespace ScreenHelpers

// Keeps an audience screen on its monitor: the second monitor when there is
// one, a monitor plugged in later, and the first remaining one when its own
// is unplugged (the window moves there). Reports the monitor's geometry.
class MonitorFollower : public QObject
{
    Q_OBJECT

public:
    explicit MonitorFollower(QWidget *screen);

    QScreen *monitor() const { return chosen; }
    // Picks `monitor` and reports its geometry.
    void choose(QScreen *monitor);

signals:
    void geometryChanged(const QRect &geometry);

private:
    void onRemoved(QScreen *removed);

    QWidget *window;
    QPointer<QScreen> chosen;
};
