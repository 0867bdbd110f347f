#include "base/settingshelper.h"
#include "base/startup.h"
#include "competition/court.h"
#include "consoles/cutofwindow.h"
#include "consoles/mainwindow.h"
#include "server/servertcp.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

// The real zavo-server executable, started as the run script starts it: its
// own start-up order, the settings store the secretary left, the database.
// The program goes down mid-form (killed, or stopped) and comes back; the
// judges' terminals find it again, and the results page tells the hall what
// happens.
class TestRealStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void killedMidFormAndBack();
    void headlessCourt();
    void pageOffUntilSwitchedOn();
    void pageCannotStarveTheTerminals();
    void reusedDescriptorForgesNothing();
    void terminalPortCannotBeExhausted();

private:
    // A court of three judges with a performance running, left by a window,
    // served by the real executable (under `launcher`) with the judges back on
    // their seats. Returns the running performance, 0 on failure.
    int serveRunningCourt(QList<TerminalClient *> *judges);
    // Reads the program's output until it holds `text`.
    bool saw(const QString &text, int timeoutMs = 15000);
    static int gradeOf(int id, int judge);
    // Starts the executable (with a window, or --headless with no display at
    // all) and waits for its two ports.
    bool startServer(bool headless = false, bool withPage = true);
    QJsonDocument get(const QString &path);
    static int storedGrades(int id);

    TestSupport::Fixture fixture;
    QTemporaryDir data;
    QProcess server;
    QString output;
    quint16 terminalPort = 0;
    quint16 livePort = 0;
    // Runs the program through this (a limit on it), when set.
    QStringList launcher;
    QNetworkAccessManager network;
};

void TestRealStart::initTestCase()
{
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
    QVERIFY(QFileInfo(QStringLiteral(ZAVO_SERVER_EXE)).isExecutable());
}

void TestRealStart::cleanup()
{
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished();
    }
    fixture.close();
}

bool TestRealStart::startServer(bool headless, bool withPage)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The store this test's court wrote, and a log of this run only.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), fixture.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    if (headless) {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    output.clear();
    terminalPort = livePort = 0;
    QStringList arguments{QStringLiteral("--terminal-port"), QStringLiteral("0")};
    if (headless)
        arguments << QStringLiteral("--headless");
    if (launcher.isEmpty())
        server.start(QStringLiteral(ZAVO_SERVER_EXE), arguments);
    else
        server.start(launcher.first(), launcher.mid(1) + QStringList{QStringLiteral(ZAVO_SERVER_EXE)} + arguments);
    if (!server.waitForStarted())
        return false;
    const QRegularExpression terminals(QStringLiteral("terminals on port (\\d+)"));
    const QRegularExpression page(QStringLiteral("results page on \\S+ port (\\d+)"));
    return TestCourt::waitUntil(
        [&] {
            output += QString::fromLocal8Bit(server.readAll());
            terminalPort = quint16(terminals.match(output).captured(1).toInt());
            livePort = quint16(page.match(output).captured(1).toInt());
            return terminalPort != 0 && (livePort != 0 || !withPage);
        },
        15000);
}

QJsonDocument TestRealStart::get(const QString &path)
{
    QNetworkReply *reply
        = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(livePort).arg(path))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(5000);
    const QJsonDocument json = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return json;
}

int TestRealStart::storedGrades(int id)
{
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ocenki WHERE vistuplenie_idvistuplenie = %1").arg(id));
    return q.next() ? q.value(0).toInt() : -1;
}

void TestRealStart::killedMidFormAndBack()
{
    ScriptedDialogs *answers = fixture.reset();
    QList<TerminalClient *> judges;
    int first = 0;
    {
        // The secretary's morning: judges seated, three athletes, «Автостарт»
        // on without a countdown, the first athlete performing, two grades in.
        TestCourt court(3);
        QVERIFY(court.seatJudges());
        court.addAthletes("Юниоры", {"Иванова Анна", "Пак Мин Джи", "Ким Юна"}, 1);
        court.console->findChild<QSpinBox *>("spinBoxStart")->setValue(0);
        court.console->findChild<QCheckBox *>("checkBox")->setChecked(true);
        court.click("start");
        first = court.console->performance().idvist;
        for (TerminalClient *t : court.terminals)
            QVERIFY(!t->waitForCommand(2).isEmpty());
        court.terminals[0]->sendGrade(first, 38, 55);
        court.terminals[1]->sendGrade(first, 37, 56);
        QTRY_COMPARE(storedGrades(first), 2);
        // The program dies here; the terminals stay in the judges' hands.
        judges = court.terminals;
        court.terminals.clear();
    }
    const QScopeGuard dropJudges([&] { qDeleteAll(judges); });
    for (TerminalClient *t : judges)
        QTRY_VERIFY(!t->isConnected());

    QVERIFY2(startServer(), qPrintable(output));

    // The results page of a real start: the running athlete, the queue, the categories.
    const QScopeGuard said([&] {
        if (QTest::currentTestFailed())
            qInfo().noquote() << output + QString::fromLocal8Bit(server.readAll());
    });
    QTRY_COMPARE(get("/api/now").object().value("running").toObject().value("athlete").toString(),
                 QStringLiteral("Иванова Анна"));
    const QJsonArray next = get("/api/queue").object().value("next").toArray();
    QCOMPARE(next.size(), 2);
    QCOMPARE(next.at(0).toObject().value("athlete").toString(), QStringLiteral("Пак Мин Джи"));
    QCOMPARE(
        get("/api/categories").object().value("categories").toArray().first().toObject().value("category").toString(),
        QStringLiteral("Юниоры"));

    // The judges' terminals come back to their seats; the two grades stay.
    for (int n = 1; n <= 3; ++n) {
        TerminalClient *t = judges[n - 1];
        t->clearReceived();
        QVERIFY(t->connectToServer(QStringLiteral("127.0.0.1"), terminalPort));
        t->announceReconnect(n);
    }
    QVERIFY(!judges[2]->waitForCommand(7).isEmpty());
    QCOMPARE(judges[2]->performance(), first);
    QVERIFY(!judges[0]->waitForCommand(3).isEmpty());
    QCOMPARE(storedGrades(first), 2);

    // The last grade: «Автостарт» accepts and starts the next athlete by itself.
    judges[2]->sendGrade(first, 36, 56);
    QTRY_VERIFY_WITH_TIMEOUT(!get("/api/ranking?category=%D0%AE%D0%BD%D0%B8%D0%BE%D1%80%D1%8B&round=1")
                                  .object()
                                  .value("rows")
                                  .toArray()
                                  .isEmpty(),
                             10000);
    const QJsonObject row = get("/api/ranking?category=%D0%AE%D0%BD%D0%B8%D0%BE%D1%80%D1%8B&round=1")
                                .object()
                                .value("rows")
                                .toArray()
                                .first()
                                .toObject();
    QCOMPARE(row.value("athlete").toString(), QStringLiteral("Иванова Анна"));
    QCOMPARE(row.value("total").toString(), QStringLiteral("9.267"));
    QTRY_COMPARE(get("/api/now").object().value("running").toObject().value("athlete").toString(),
                 QStringLiteral("Пак Мин Джи"));
    QCOMPARE(get("/api/queue").object().value("next").toArray().size(), 1);

    // Stopped politely mid-form this time: back where it was again.
    QTRY_VERIFY(judges[0]->performance() != first);
    const int second = judges[0]->performance();
    judges[0]->sendGrade(second, 35, 55);
    QTRY_COMPARE(storedGrades(second), 1);
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    QVERIFY2(startServer(), qPrintable(output));
    QTRY_COMPARE(get("/api/now").object().value("running").toObject().value("athlete").toString(),
                 QStringLiteral("Пак Мин Джи"));
    QCOMPARE(get("/api/now").object().value("running").toObject().value("grades").toArray().size(), 1);
    QCOMPARE(storedGrades(second), 1);

    // A second copy for the same court, here, is refused: it neither takes
    // terminals nor opens the court's console.
    {
        Court secondCourt(0);
        MainWindow second(&secondCourt);
        QVERIFY(answers->texts().join("\n").contains("уже обслуживает другая копия программы"));
        QVERIFY(!second.console());
        QVERIFY(!second.terminalServer()->isListening());
    }

    // A quiet log: a few lines per performance, not every grade.
    const QFileInfo log(data.path() + QStringLiteral("/ZAVO/zavo-server.log"));
    QVERIFY(log.exists());
    QVERIFY2(log.size() < 2 * 2048, qPrintable(QString::number(log.size())));
}

// The court configured once in the window, then served with no display at
// all: the judges come back to their stored seats and grade; SIGTERM stops it
// cleanly and the court can be served again at once.
void TestRealStart::headlessCourt()
{
    fixture.reset();
    QList<TerminalClient *> judges;
    int id = 0;
    {
        TestCourt court(3);
        QVERIFY(court.seatJudges());
        court.addAthletes("Юниоры", {"Ли Ён Хи", "Пак Мин Джи"}, 1);
        court.click("start");
        id = court.console->performance().idvist;
        for (TerminalClient *t : court.terminals)
            QVERIFY(!t->waitForCommand(2).isEmpty());
        judges = court.terminals;
        court.terminals.clear();
    }
    const QScopeGuard dropJudges([&] { qDeleteAll(judges); });
    for (TerminalClient *t : judges)
        QTRY_VERIFY(!t->isConnected());

    QVERIFY2(startServer(true), qPrintable(output));
    QTRY_VERIFY2(
        (output += QString::fromLocal8Bit(server.readAll())).contains(QStringLiteral("serving without a window")),
        qPrintable(output));
    QTRY_COMPARE(get("/api/now").object().value("running").toObject().value("athlete").toString(),
                 QStringLiteral("Ли Ён Хи"));

    // Seated from the stored seats, brought into the running performance.
    for (int n = 1; n <= 3; ++n) {
        TerminalClient *t = judges[n - 1];
        t->clearReceived();
        QVERIFY(t->connectToServer(QStringLiteral("127.0.0.1"), terminalPort));
        t->announceReconnect(n);
    }
    for (TerminalClient *t : judges) {
        QVERIFY(!t->waitFor([](const QJsonObject &m) {
                      const int command = m.value(QStringLiteral("command")).toInt();
                      return command == 1 || command == 7;
                  }).isEmpty());
        QCOMPARE(t->performance(), id);
    }

    // A grade is stored and echoed to every judge.
    for (TerminalClient *t : judges)
        t->clearReceived();
    judges[1]->sendGrade(id, 37, 56);
    for (TerminalClient *t : judges)
        QCOMPARE(t->waitForCommand(3).value(QStringLiteral("ocenkiCount")).toInt(), 1);
    QCOMPARE(storedGrades(id), 1);
    QTRY_COMPARE(get("/api/now").object().value("running").toObject().value("grades").toArray().size(), 1);

    // SIGTERM: a clean stop, and the court is free for the next start.
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    output += QString::fromLocal8Bit(server.readAll());
    QVERIFY2(server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Stopping on signal 15")), qPrintable(output));
    QVERIFY2(startServer(true), qPrintable(output));
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    output += QString::fromLocal8Bit(server.readAll());
    QVERIFY2(server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0, qPrintable(output));
}

// A court configured by a secretary who never touched the results page: the
// terminals are served, the page is not (nothing is offered to a network by
// surprise).
void TestRealStart::pageOffUntilSwitchedOn()
{
    fixture.reset();
    SettingsHelper settings;
    settings.vid(1);
    settings.kort(1);
    settings.syst(1);
    settings.ksud(3);
    settings.livePort(0);
    QVERIFY2(startServer(true, false), qPrintable(output));
    QTRY_VERIFY2(
        (output += QString::fromLocal8Bit(server.readAll())).contains(QStringLiteral("serving without a window")),
        qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("results page")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Open files: up to")), qPrintable(output));
}

// With the usual limit of 1024 open files, 1100 connections that trickle
// requests at the page from a hundred machines: the judges' terminals still
// come back to their seats and the page still answers.
void TestRealStart::pageCannotStarveTheTerminals()
{
    fixture.reset();
    QList<TerminalClient *> judges;
    {
        TestCourt court(3);
        QVERIFY(court.seatJudges());
        court.addAthletes("Юниоры", {"Ли Ён Хи"}, 1);
        court.click("start");
        for (TerminalClient *t : court.terminals)
            QVERIFY(!t->waitForCommand(2).isEmpty());
        judges = court.terminals;
        court.terminals.clear();
    }
    const QScopeGuard dropJudges([&] { qDeleteAll(judges); });
    for (TerminalClient *t : judges)
        QTRY_VERIFY(!t->isConnected());

    launcher = QStringList{QStringLiteral("prlimit"), QStringLiteral("--nofile=1024:1024"), QStringLiteral("--")};
    const QScopeGuard plain([this] { launcher.clear(); });
    QVERIFY2(startServer(true), qPrintable(output));
    QVERIFY(Startup::raiseOpenFileLimit() > 1200); // this test's own connections

    QList<QTcpSocket *> slow;
    const QScopeGuard dropSlow([&] { qDeleteAll(slow); });
    for (int i = 0; i < 1100; ++i) {
        auto *socket = new QTcpSocket;
        socket->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i / 11)));
        socket->connectToHost(QHostAddress::LocalHost, livePort);
        slow << socket;
    }
    for (QTcpSocket *socket : slow) {
        QVERIFY(socket->state() == QAbstractSocket::ConnectedState || socket->waitForConnected(5000));
        socket->write("GET / HTTP/1.1\r\n");
    }

    for (int n = 1; n <= 3; ++n) {
        TerminalClient *t = judges[n - 1];
        t->clearReceived();
        QVERIFY(t->connectToServer(QStringLiteral("127.0.0.1"), terminalPort));
        t->announceReconnect(n);
    }
    for (TerminalClient *t : judges) {
        QVERIFY(!t->waitFor([](const QJsonObject &m) {
                      const int command = m.value(QStringLiteral("command")).toInt();
                      return command == 1 || command == 7;
                  }).isEmpty());
    }
    QTRY_COMPARE(get("/api/now").object().value("running").toObject().value("athlete").toString(),
                 QStringLiteral("Ли Ён Хи"));
    QVERIFY(server.state() == QProcess::Running);
}

int TestRealStart::serveRunningCourt(QList<TerminalClient *> *judges)
{
    fixture.reset();
    int id = 0;
    {
        TestCourt court(3);
        if (!court.seatJudges())
            return 0;
        court.addAthletes("Юниоры", {"Ли Ён Хи", "Пак Мин Джи"}, 1);
        court.click("start");
        id = court.console->performance().idvist;
        for (TerminalClient *t : court.terminals) {
            if (t->waitForCommand(2).isEmpty())
                return 0;
        }
        *judges = court.terminals;
        court.terminals.clear();
    }
    for (TerminalClient *t : *judges) {
        if (!TestCourt::waitUntil([t] { return !t->isConnected(); }, 5000))
            return 0;
    }
    if (!startServer(true) || !saw(QStringLiteral("serving without a window")))
        return 0;
    for (int n = 1; n <= judges->size(); ++n) {
        TerminalClient *t = judges->at(n - 1);
        t->clearReceived();
        if (!t->connectToServer(QStringLiteral("127.0.0.1"), terminalPort))
            return 0;
        t->announceReconnect(n);
    }
    for (TerminalClient *t : *judges) {
        if (t->waitFor([](const QJsonObject &m) {
                 const int command = m.value(QStringLiteral("command")).toInt();
                 return command == 1 || command == 7;
             }).isEmpty())
            return 0;
    }
    return id;
}

bool TestRealStart::saw(const QString &text, int timeoutMs)
{
    return TestCourt::waitUntil(
        [&] {
            output += QString::fromLocal8Bit(server.readAll());
            return output.contains(text);
        },
        timeoutMs);
}

int TestRealStart::gradeOf(int id, int judge)
{
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT ocenki_t * 1000 + ocenki_p FROM ocenki WHERE vistuplenie_idvistuplenie = %1 AND "
                          "ocenki_nomsud = %2")
               .arg(id)
               .arg(judge));
    return q.next() ? q.value(0).toInt() : -1;
}

// Judge 2 leaves while the database is paused, so its row cannot be let go;
// strangers then connect (the system hands out judge 2's freed descriptor
// again at once) and grade as judge 2. Nothing of theirs is stored, the seat
// shows free at once and the row is let go when the database answers.
void TestRealStart::reusedDescriptorForgesNothing()
{
    QList<TerminalClient *> judges;
    const QScopeGuard dropJudges([&] { qDeleteAll(judges); });
    const int id = serveRunningCourt(&judges);
    QVERIFY2(id > 0, qPrintable(output));
    for (TerminalClient *t : judges)
        t->clearReceived();
    judges[1]->sendGrade(id, 77, 77);
    for (TerminalClient *t : judges)
        QCOMPARE(t->waitForCommand(3).value(QStringLiteral("ocenkiCount")).toInt(), 1);

    QVERIFY(TestSupport::runDbControl(QStringLiteral("pause")));
    const QScopeGuard resume([] { TestSupport::runDbControl(QStringLiteral("resume")); });
    judges[1]->disconnectFromServer();
    QVERIFY2(saw(QStringLiteral("gone while the database does not answer: judge 2 is free")), qPrintable(output));
    QVERIFY(TestSupport::runDbControl(QStringLiteral("resume")));
    // The database answers again: the strangers come now.
    QVERIFY2(saw(QStringLiteral("let go in the database"), 20000), qPrintable(output));

    QList<QTcpSocket *> strangers;
    const QScopeGuard dropStrangers([&] { qDeleteAll(strangers); });
    for (int i = 0; i < 17; ++i) {
        auto *socket = new QTcpSocket;
        strangers << socket;
        socket->bind(QHostAddress(QStringLiteral("127.0.0.2")));
        socket->connectToHost(QHostAddress::LocalHost, terminalPort);
        QVERIFY(socket->waitForConnected(5000));
        socket->write(QStringLiteral("{\"command\":0,\"deviceName\":\"stranger%1\"}").arg(i).toUtf8());
        socket->flush();
        socket->write(QStringLiteral("{\"command\":2,\"nomersud\":2,\"idvistuplenie\":%1,\"ocenkiT\":11,"
                                     "\"ocenkiP\":12}")
                          .arg(id)
                          .toUtf8());
        socket->flush();
    }
    QVERIFY2(saw(QStringLiteral("grade for judge 2 from connection")), qPrintable(output));
    QCOMPARE(gradeOf(id, 2), 77077);
    QSqlQuery q(QStringLiteral("SELECT device_socketConn, device_sudNum FROM device WHERE device_name = 'pult2'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), -1);
    QCOMPARE(q.value(1).toInt(), 0);
    // The seat is judge 2's again when its terminal comes back.
    judges[1]->clearReceived();
    QVERIFY(judges[1]->connectToServer(QStringLiteral("127.0.0.1"), terminalPort));
    judges[1]->announceReconnect(2);
    QVERIFY(!judges[1]
                 ->waitFor([](const QJsonObject &m) {
                     const int command = m.value(QStringLiteral("command")).toInt();
                     return command == 1 || command == 7;
                 })
                 .isEmpty());
}

// With the usual 1024 open files, 1 100 registered connections from 59
// addresses: a seated judge back after a drop and a new terminal are answered,
// and the database server restarted meanwhile is reached again.
void TestRealStart::terminalPortCannotBeExhausted()
{
    launcher = QStringList{QStringLiteral("prlimit"), QStringLiteral("--nofile=1024:1024"), QStringLiteral("--")};
    const QScopeGuard plain([this] { launcher.clear(); });
    QList<TerminalClient *> judges;
    const QScopeGuard dropJudges([&] { qDeleteAll(judges); });
    const int id = serveRunningCourt(&judges);
    QVERIFY2(id > 0, qPrintable(output));
    QVERIFY(Startup::raiseOpenFileLimit() > 1200); // this test's own connections

    QList<QTcpSocket *> flood;
    const QScopeGuard dropFlood([&] { qDeleteAll(flood); });
    for (int i = 0; i < 1100; ++i) {
        auto *socket = new QTcpSocket;
        flood << socket;
        socket->bind(QHostAddress(QStringLiteral("127.0.2.%1").arg(1 + i / 19)));
        socket->connectToHost(QHostAddress::LocalHost, terminalPort);
        const QByteArray name = "flood" + QByteArray::number(i);
        QObject::connect(socket, &QTcpSocket::connected, socket,
                         [socket, name] { socket->write("{\"command\":0,\"deviceName\":\"" + name + "\"}"); });
        if (i % 100 == 99)
            QTest::qWait(50);
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::count_if(flood.cbegin(), flood.cend(),
                                           [](QTcpSocket *s) {
                                               return s->state() == QAbstractSocket::ConnectedState
                                                      || s->state() == QAbstractSocket::UnconnectedState;
                                           })
                                 == flood.size(),
                             30000);
    QVERIFY2(saw(QStringLiteral("refused")), qPrintable(output.right(2000)));

    // The database server restarts meanwhile, and is reached again: the next
    // grade is stored and echoed.
    QVERIFY(TestSupport::runDbControl(QStringLiteral("stop")));
    const QScopeGuard restart([] { TestSupport::runDbControl(QStringLiteral("start")); });
    QVERIFY(TestSupport::runDbControl(QStringLiteral("start")));
    for (TerminalClient *t : judges)
        t->clearReceived();
    judges[0]->sendGrade(id, 36, 57);
    QVERIFY2(!judges[0]->waitForCommand(3, 20000).isEmpty(), qPrintable(output.right(3000)));
    QTRY_COMPARE(gradeOf(id, 1), 36057);

    // A seated judge back after a drop.
    TerminalClient *back = judges[2];
    back->disconnectFromServer();
    back->clearReceived();
    QVERIFY(back->connectToServer(QStringLiteral("127.0.0.1"), terminalPort));
    back->announceReconnect(3);
    QVERIFY2(!back->waitFor(
                      [](const QJsonObject &m) {
                          const int command = m.value(QStringLiteral("command")).toInt();
                          return command == 1 || command == 7;
                      },
                      15000)
                  .isEmpty(),
             qPrintable(output.right(2000)));
    // A new terminal from a machine of its own is answered.
    QTcpSocket newcomer;
    newcomer.bind(QHostAddress(QStringLiteral("127.0.3.1")));
    newcomer.connectToHost(QHostAddress::LocalHost, terminalPort);
    QVERIFY(newcomer.waitForConnected(5000));
    newcomer.write("{\"command\":0,\"deviceName\":\"newcomer\"}");
    newcomer.write("{\"command\":2,\"nomersud\":0}");
    QByteArray answer;
    QTRY_VERIFY2_WITH_TIMEOUT((newcomer.waitForReadyRead(50), answer += newcomer.readAll()).contains("numSud"),
                              qPrintable(QString::fromUtf8(answer) + output.right(3000)), 10000);
    QVERIFY2(!output.contains(QStringLiteral("Can't create TCP/IP socket")), qPrintable(output.right(3000)));
    QVERIFY(server.state() == QProcess::Running);
}

QTEST_MAIN(TestRealStart)
#include "tst_realstart.moc"
