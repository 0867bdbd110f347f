/*
 * Counts seconds down on a one-second timer: start and reset set the count, tick lowers it, and
 * each of them emits the new value with its text.
 */
#include "domain/countdown.h"

#include "domain/timeformat.h"

#include <QTimer>

Countdown::Countdown(QObject *parent)
    : QObject(parent)
    , timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &Countdown::tick);
}

void Countdown::start(int seconds)
{
    left = seconds;
    timer->start(1000);
    emit changed(left, text());
}

void Countdown::reset(int seconds)
{
    timer->stop();
    left = seconds;
    emit changed(left, text());
}

void Countdown::stop()
{
    timer->stop();
}

bool Countdown::isActive() const
{
    return timer->isActive();
}

QString Countdown::text() const
{
    return secToMinSec(left);
}

void Countdown::tick()
{
    --left;
    const bool done = left <= floor;
    // Stopped before the signals go out, so that a directly connected slot can call start() again
    // without the new run being stopped here.
    if (done)
        timer->stop();
    emit changed(left, text());
    if (done)
        emit finished();
}
