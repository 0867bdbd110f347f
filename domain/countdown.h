#pragma once

#include <QObject>
#include <QString>

class QTimer;

// A seconds countdown ticking once a second, owned by the window that shows it.
// It stops by itself when it reaches its floor (0 unless set otherwise).
class Countdown : public QObject
{
    Q_OBJECT

public:
    explicit Countdown(QObject *parent = nullptr);

    void start(int seconds);
    void stop();
    // Stopped and showing `seconds` again, as before a start.
    void reset(int seconds);
    bool isActive() const;
    int seconds() const { return left; }
    // "mm:ss" of the seconds left.
    QString text() const;
    // The count at which it stops and reports finished().
    void setFloor(int seconds) { floor = seconds; }
    // One second down, as the timer does it.
    void tick();

signals:
    // Once at start and after every tick.
    void changed(int seconds, const QString &text);
    void finished();

private:
    QTimer *timer;
    int left = 0;
    int floor = 0;
};
