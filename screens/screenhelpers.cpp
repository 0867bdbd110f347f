/*
 * Places audience windows on the right monitor, remembers across runs whether one was open, and
 * holds small styling helpers. The free functions act once on the widget they are given, while
 * MonitorFollower lives as its child and reacts to monitors being added, removed or resized. Its
 * geometryChanged signal lets a screen adapt to the monitor in use.
 */
#include "screens/screenhelpers.h"

#include "base/settingshelper.h"

#include <QCloseEvent>
#include <QLabel>

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace ScreenHelpers {

void showOnAudienceMonitor(QWidget *screen)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        screen->show();
        return;
    }
    // The move comes first because full screen fills the monitor the window is on.
    screen->move(screens.at(1)->geometry().topLeft());
    screen->showFullScreen();
}

namespace {
// Remembers whether the audience screen is on show. Only the operator closing
// the window forgets it; the program closing it on the way out does not.
class OpenTracker : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only observes: the base call returns false, so the event still reaches the window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            SettingsHelper().screenOpen(true);
        else if (event->type() == QEvent::Close && event->spontaneous())
            SettingsHelper().screenOpen(false);
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void reopenAfterRestart(QWidget *screen)
{
    // Installed before the window is shown, so that this first showing is recorded too. The
    // tracker is a child of the screen and is deleted with it.
    screen->installEventFilter(new OpenTracker(screen));
    if (SettingsHelper().screenOpenBool())
        showOnAudienceMonitor(screen);
}

QShortcut *addFullScreenToggle(QWidget *screen)
{
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), screen);
    QObject::connect(shortcut, &QShortcut::activated, screen, [screen] {
        if (screen->isFullScreen())
            screen->showMaximized();
        else
            screen->showFullScreen();
    });
    return shortcut;
}

void setStrikeOut(QWidget *widget, bool on)
{
    if (!widget)
        return;
    QFont font = widget->font();
    font.setStrikeOut(on);
    widget->setFont(font);
}

void plainTextLabels(QWidget *root)
{
    // Searches at every depth, but labels created after this call are not covered.
    for (QLabel *label : root->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

void restyle(QWidget *widget, const QString &sheet)
{
    if (widget && widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace ScreenHelpers

MonitorFollower::MonitorFollower(QWidget *screen)
    : QObject(screen)
    , window(screen)
{
    connect(qApp, &QGuiApplication::screenAdded, this, &MonitorFollower::choose);
    connect(qApp, &QGuiApplication::screenRemoved, this, &MonitorFollower::onRemoved);
}

// Also runs for each monitor plugged in, so the newest one becomes the chosen one. The old monitor
// is disconnected first, or its changes would still be reported. Null leaves nothing chosen and
// reports nothing.
void MonitorFollower::choose(QScreen *monitor)
{
    if (chosen)
        disconnect(chosen, &QScreen::geometryChanged, this, &MonitorFollower::geometryChanged);
    chosen = monitor;
    if (!monitor)
        return;
    connect(monitor, &QScreen::geometryChanged, this, &MonitorFollower::geometryChanged);
    emit geometryChanged(monitor->geometry());
}

void MonitorFollower::onRemoved(QScreen *removed)
{
    if (removed != chosen)
        return;
    // The audience monitor was unplugged: carry on on the first remaining one.
    QScreen *fallback = nullptr;
    // Skipping `removed` makes the search work whether or not the list still holds it.
    for (QScreen *s : QGuiApplication::screens()) {
        if (s != removed) {
            fallback = s;
            break;
        }
    }
    chosen = nullptr;
    if (!fallback)
        return;
    choose(fallback);
    if (window->isVisible()) {
        // Read before the window moves, so that it comes back in the same mode. A hidden window is
        // left hidden.
        const bool full = window->isFullScreen();
        // The native window may not exist yet, hence the check.
        if (window->windowHandle())
            window->windowHandle()->setScreen(fallback);
        window->move(fallback->geometry().topLeft());
        full ? window->showFullScreen() : window->show();
    }
}
