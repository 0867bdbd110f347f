// zavo-peers: the terminal server's resident memory with peers that never read.
//
// Starts the terminal server, has a second process open N connections that
// register as judge terminals and then never read, sends the judges' messages
// (64 KiB each) again and again, and prints the server's resident memory
// before, at its highest, and after. Run it through scripts/bench.sh peers.

#include "base/startup.h"
#include "bench/benchsupport.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

namespace {

// The peers' side: connect, register, never read again.
int runPeers(quint16 port, int count)
{
    QList<QTcpSocket *> sockets;
    for (int i = 0; i < count; ++i) {
        auto *socket = new QTcpSocket;
        socket->setReadBufferSize(1024);
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket->waitForConnected(5000))
            return 1;
        socket->write("{\"command\":0,\"deviceName\":\"deaf" + QByteArray::number(i) + "\"}");
        socket->waitForBytesWritten(1000);
        sockets << socket;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QThread::sleep(3600); // until killed
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--peers"))
        return runPeers(quint16(args.value(2).toUInt()), args.value(3).toInt());
    const int count = args.size() > 1 ? args.value(1).toInt() : 50;

    TestSupport::IsolatedStore store;
    if (!TestSupport::openTestDatabase()) {
        std::fprintf(stderr, "no database (run through scripts/bench.sh peers)\n");
        return 1;
    }
    TestSupport::emptyTables();
    ServerTCP server(nullptr, 0, QHostAddress::LocalHost);
    // The peers are one machine's, and stay silent: let them all be.
    server.setConnectionCaps(count + 8, count + 8, count + 8);
    server.setRegistrationTimeout(3600 * 1000);
    server.setSilentTimeout(3600 * 1000);
    server.startServer();

    QProcess peers;
    peers.start(app.applicationFilePath(),
                {QStringLiteral("--peers"), QString::number(server.serverPort()), QString::number(count)});
    QElapsedTimer clock;
    clock.start();
    while (server.connectionIds().size() < count && clock.elapsed() < 20000)
        app.processEvents(QEventLoop::AllEvents, 50);
    const long before = Bench::residentKiB();
    long highest = before;
    const QJsonObject message{{Protocol::command, Protocol::Out::GradesEcho},
                              {"text", QString(64 * 1024, QLatin1Char('x'))}};
    for (int round = 0; round < 400; ++round) {
        for (int id : server.connectionIds()) {
            QJsonObject toOne = message;
            toOne.insert(Protocol::socket, id);
            server.SendToDevice(toOne);
        }
        app.processEvents(QEventLoop::AllEvents, 5);
        highest = qMax(highest, Bench::residentKiB());
    }
    for (int i = 0; i < 100; ++i)
        app.processEvents(QEventLoop::AllEvents, 10);
    const long after = Bench::residentKiB();
    std::printf("%d peers that never read, 400 messages of 64 KiB to each\n", count);
    std::printf("server resident memory: %ld KiB before, %ld KiB at most, %ld KiB after; %d connections left\n", before,
                highest, after, int(server.connectionIds().size()));
    peers.kill();
    peers.waitForFinished();
    return 0;
}
