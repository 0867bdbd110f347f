#pragma once

#include <QThread>

class Court;
class QObject;

// A court on a thread of its own, so that the window never waits for the
// database: the court is made on that thread (its database connection,
// sockets and timers belong to it) and destroyed there. The window commands it
// with Court::request and hears its signals queued.
class CourtThread
{
public:
    explicit CourtThread(quint16 terminalPort = 2323);
    ~CourtThread();
    CourtThread(const CourtThread &) = delete;
    CourtThread &operator=(const CourtThread &) = delete;

    Court *court() const { return made; }

private:
    QThread thread;
    QObject *home; // lives on `thread`: work for it is handed there
    Court *made = nullptr;
};
