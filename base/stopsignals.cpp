/*
 * Carries SIGTERM and SIGINT from a signal handler into the Qt event loop. The handler writes the
 * signal's number as one byte into a socket pair; the notifier on the other end wakes drain(),
 * which emits received(). The pair is shared at file level because a handler gets no object.
 */
#include "base/stopsignals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};

extern "C" void onStopSignal(int signal)
{
    // Only async-signal-safe work here: the event loop does the rest.
    const unsigned char byte = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    (void)written;
}
} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        qWarning() << "StopSignals: no socket pair; SIGTERM and SIGINT stop the program at once";
        return;
    }
    // Set up before the handlers are installed, so a signal finds both ends ready.
    notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::drain);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

StopSignals::~StopSignals()
{
    if (!notifier)
        return;
    // The default actions return first: a later signal must not write to a closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void StopSignals::drain()
{
    unsigned char byte = 0;
    // Takes one byte; if more wait, the notifier fires again.
    if (::read(pipeEnds[1], &byte, 1) != 1)
        return;
    qInfo().noquote() << QStringLiteral("Stopping on signal %1").arg(int(byte));
    emit received(int(byte));
}
