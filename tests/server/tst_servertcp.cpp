#include "base/settingshelper.h"
#include "server/servertcp.h"
#include "store/database.h"
#include "store/devicerepository.h"
#include "store/sqlrequest.h"
#include "tests/support/testsupport.h"
#include "tools/terminalclient.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest>

#include <QHostAddress>

// The terminal server over real loopback sockets, with simulated terminals as peers.
class TestServerTcp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { TestSupport::closeTestDatabase(); }

    void framesOnTheWire();
    void sendToDevice();
    void registration_data();
    void registration();
    void awkwardTerminalNames_data();
    void awkwardTerminalNames();
    void seatRules_data();
    void seatRules();
    void staleBindingsAreClearedAtStart();
    void judgeNumberReply_data();
    void judgeNumberReply();
    void gradesAndJoinsOnlyFromTheBoundTerminal();
    void gradeRange_data();
    void gradeRange();
    void gradesOnlyForTheRunningPerformance_data();
    void gradesOnlyForTheRunningPerformance();
    void gradesWaitForTheDatabase();
    void pausedDatabaseDoesNotFreeze();
    void onlySeatedGradesWait();
    void floodDoesNotStallOthers();
    void strangersCostNoStatement_data();
    void strangersCostNoStatement();
    void keptGradesOutliveTheirConnection();
    void releaseWithoutTheDatabase();
    void connectionCaps();
    void outputCapAndSilentConnections();
    void disconnections();
    void deviceDescriptorIsClearedOnDisconnect();
    void rolesAreGuarded();
    void registrationFlood();
    void inputFraming();
    void buttonPressesAreLoggedBounded();
    void listenFailureAndRestart();

private:
    // Connects a terminal and returns the server's descriptor for it.
    int connectTerminal(TerminalClient *terminal);
    // Connects, announces as a judge terminal and binds it as the console would.
    int registerJudge(TerminalClient *terminal, int judge, int court = 2);
    void bind(int descriptor, int judge, int court = 2);
    static void startPerformance(int id);
    static int count(const QString &sql);
    // Everything these terminals sent so far has been handled: a connection's
    // messages are handled in order, so a timer press (command 21) sent now
    // comes out after them.
    bool handled(const QList<TerminalClient *> &senders);

    QScopedPointer<TestSupport::IsolatedStore> store;
    ServerTCP *server = nullptr;
    QList<TerminalClient *> terminals;
};

void TestServerTcp::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    if (!TestSupport::openTestDatabase())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestServerTcp::init()
{
    // As a fresh start finds it: an earlier test paused the server and resumed it.
    Database::setDown(false);
    TestSupport::emptyTables();
    SettingsHelper settings;
    settings.kort(2);
    settings.syst(1);
    server = new ServerTCP(nullptr, 0, QHostAddress::LocalHost);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    server->startServer();
    QVERIFY(server->isListening());
}

void TestServerTcp::cleanup()
{
    qDeleteAll(terminals);
    terminals.clear();
    delete server;
    server = nullptr;
}

int TestServerTcp::connectTerminal(TerminalClient *terminal)
{
    terminals << terminal;
    const QList<int> before = server->connectionIds();
    if (!terminal->connectToServer(QStringLiteral("127.0.0.1"), server->serverPort()))
        return -1;
    QElapsedTimer clock;
    clock.start();
    while (server->connectionIds().size() == before.size() && clock.elapsed() < 5000)
        QTest::qWait(5);
    for (int descriptor : server->connectionIds()) {
        if (!before.contains(descriptor))
            return descriptor;
    }
    return -1;
}

int TestServerTcp::registerJudge(TerminalClient *terminal, int judge, int court)
{
    const int descriptor = connectTerminal(terminal);
    const int before = count("SELECT COUNT(*) FROM device");
    terminal->announceJudge();
    QElapsedTimer clock;
    clock.start();
    while (count("SELECT COUNT(*) FROM device") == before && clock.elapsed() < 5000)
        QTest::qWait(5);
    bind(descriptor, judge, court);
    // The console tells the terminal its number (command 0).
    server->SendToDevice({{"command", 0}, {"nomersud", judge}, {"socket", descriptor}});
    terminal->waitForCommand(0);
    terminal->clearReceived();
    return descriptor;
}

void TestServerTcp::bind(int descriptor, int judge, int court)
{
    DeviceRepository().setSeat(descriptor, judge, court);
}

void TestServerTcp::startPerformance(int id)
{
    QSqlQuery(QStringLiteral("INSERT INTO vistuplenie (idvistuplenie, vistuplenie_activno) VALUES (%1, 1)").arg(id));
}

bool TestServerTcp::handled(const QList<TerminalClient *> &senders)
{
    QSignalSpy presses(server, &ServerTCP::start_stop_timer);
    for (TerminalClient *t : senders)
        t->send({{"command", 21}});
    QElapsedTimer clock;
    clock.start();
    while (presses.count() < senders.size() && clock.elapsed() < 10000)
        presses.wait(100);
    return presses.count() == senders.size();
}

int TestServerTcp::count(const QString &sql)
{
    QSqlQuery query(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

void TestServerTcp::framesOnTheWire()
{
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(raw.waitForConnected(5000));
    QTRY_COMPARE(server->connectionIds().size(), 1);
    raw.write("{\"command\":0,\"deviceName\":\"raw\"}");
    QTRY_COMPARE(count("SELECT COUNT(*) FROM device WHERE device_name = 'raw'"), 1);
    server->SendToDevice({{"command", 0}, {"nomersud", 1}, {"socket", server->connectionIds().first()}});
    QByteArray bytes;
    QTRY_VERIFY((bytes += raw.readAll()).endsWith("}\n"));
    bytes.clear();

    server->SendToCLient({{"command", 5}});
    QTRY_VERIFY((bytes += raw.readAll()).size() >= 24);
    QTest::qWait(50);
    bytes += raw.readAll();
    QCOMPARE(bytes, QByteArray("21;{\n    \"command\": 5\n}\n"));

    // A frame of 64 KiB or more still announces its real length.
    auto *judge = new TerminalClient("big");
    registerJudge(judge, 2);
    const QString text(70000, QLatin1Char('x'));
    server->SendToCLient({{"command", 3}, {"text", text}});
    QCOMPARE(judge->waitForCommand(3).value("text").toString(), text);
}

void TestServerTcp::sendToDevice()
{
    auto *a = new TerminalClient("a");
    auto *b = new TerminalClient("b");
    const int descriptorA = connectTerminal(a);
    QVERIFY(connectTerminal(b) > 0);

    server->SendToDevice({{"command", 0}, {"nomersud", 1}});
    server->SendToDevice({{"command", 0}, {"nomersud", 1}, {"socket", QJsonValue()}});
    server->SendToDevice({{"command", 0}, {"nomersud", 1}, {"socket", 9999}});
    server->SendToDevice({{"command", 0}, {"nomersud", 2}, {"socket", descriptorA}});
    const QJsonObject got = a->waitForCommand(0);
    QCOMPARE(got.value("nomersud").toInt(), 2);
    QCOMPARE(got.value("socket").toInt(), descriptorA); // the key stays in the sent object
    QTest::qWait(100);
    QCOMPARE(a->received().size(), 1);
    QVERIFY(b->received().isEmpty());
    QCOMPARE(a->judgeNumber(), 2);
}

void TestServerTcp::registration_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("court");
    QTest::addColumn<bool>("hearsJudgeMessages");

    QTest::newRow("judge") << 0 << QByteArray(SIGNAL(connect_judges(int))) << 0 << 0 << true;
    QTest::newRow("timer") << 20 << QByteArray(SIGNAL(connect_timekeeper(int))) << 20 << 2 << false;
    QTest::newRow("participants") << 30 << QByteArray(SIGNAL(connect_participants(int))) << 30 << 2 << false;
    QTest::newRow("main judge") << 40 << QByteArray(SIGNAL(connect_main_judges(int))) << 40 << 2 << false;
    QTest::newRow("additional judges") << 50 << QByteArray(SIGNAL(connect_add_judges(int))) << 0 << 0 << false;
}

void TestServerTcp::registration()
{
    QFETCH(int, command);
    QFETCH(QByteArray, signal);
    QFETCH(int, role);
    QFETCH(int, court);
    QFETCH(bool, hearsJudgeMessages);

    auto *device = new TerminalClient(QStringLiteral("устройство'%1").arg(command));
    auto *judge = new TerminalClient("listener");
    registerJudge(judge, 1);
    const int descriptor = connectTerminal(device);
    QSignalSpy spy(server, signal.constData());
    command == 0 ? device->announceJudge() : device->announceDevice(command);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);

    QSqlQuery row;
    row.prepare(QStringLiteral("SELECT iddevice, device_name, device_socketConn, device_sudNum, "
                               "device_courtNum FROM device WHERE device_name = ?"));
    row.addBindValue(device->name());
    QVERIFY(row.exec() && row.next());
    QCOMPARE(spy.at(0).at(0).toInt(), row.value(0).toInt());
    QCOMPARE(row.value(1).toString(), device->name());
    QCOMPARE(row.value(2).toInt(), descriptor);
    QCOMPARE(row.value(3).toInt(), role);
    QCOMPARE(row.value(4).toInt(), court);

    // The judges' messages reach seated judges only: a device never, a judge
    // terminal once the court seated it.
    server->SendToCLient({{"command", 2}});
    QVERIFY(!judge->waitForCommand(2).isEmpty());
    QTest::qWait(50);
    QCOMPARE(device->received().size(), 0);
    if (hearsJudgeMessages) {
        server->SendToDevice({{"command", 0}, {"nomersud", 2}, {"socket", descriptor}});
        QVERIFY(!device->waitForCommand(0).isEmpty());
        server->SendToCLient({{"command", 2}});
        QVERIFY(!device->waitForCommand(2).isEmpty());
    }
    // Every terminal but the devices is told to disconnect.
    device->clearReceived();
    server->SendToCLient({{"command", 900}});
    QVERIFY(!judge->waitForCommand(900).isEmpty());
    QTest::qWait(50);
    QCOMPARE(device->received().size(), command == 0 ? 1 : 0);
}

void TestServerTcp::awkwardTerminalNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("emoji") << QStringLiteral("пульт 🥋") << QStringLiteral("пульт 🥋");
    const QString tooLong = QString(300, QChar(0x0436)); // "ж" x 300
    QTest::newRow("longer than the column") << tooLong << tooLong.left(255);
}

void TestServerTcp::awkwardTerminalNames()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    auto *terminal = new TerminalClient(name);
    connectTerminal(terminal);
    QSignalSpy announced(server, &ServerTCP::connect_judges);
    terminal->announceJudge();
    QVERIFY(announced.wait(5000));
    QVERIFY(announced.at(0).at(0).toInt() > 0);
    QCOMPARE(DeviceRepository().byId(announced.at(0).at(0).toInt()).value.name, stored);
}

void TestServerTcp::seatRules_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("seated");      // the newcomer holds judge 2 afterwards
    QTest::addColumn<bool>("keeperStays"); // pult2's earlier connection still holds judge 2
    QTest::newRow("a stranger asks for judge 2") << "stranger" << false << false;
    QTest::newRow("pult2 comes back for its seat") << "back" << true << false;
    QTest::newRow("pult2 asks for a seat it did not hold") << "other number" << false << false;
    QTest::newRow("pult2 held judge 2 on another court") << "other court" << false << false;
    QTest::newRow("pult2 roams while its old connection is open") << "roaming" << true << false;
    QTest::newRow("command 0 with a seated terminal's name") << "impostor" << false << true;
    // Another machine (127.0.0.2) using pult2's name: never its seat.
    QTest::newRow("pult2's name from another machine, pult2 gone") << "elsewhere" << false << false;
    QTest::newRow("pult2's name from another machine, pult2 connected") << "elsewhere live" << false << true;
}

void TestServerTcp::seatRules()
{
    QFETCH(QString, scenario);
    QFETCH(bool, seated);
    QFETCH(bool, keeperStays);
    SettingsHelper().ksud(3);

    // pult2 was seated as judge 2 by the operator (of court 3 in one row, else 2).
    auto *keeper = new TerminalClient("pult2");
    const int keeperDescriptor = connectTerminal(keeper);
    QSignalSpy registered(server, &ServerTCP::connect_judges);
    keeper->announceJudge();
    QVERIFY(registered.wait(5000));
    QVERIFY(DeviceRepository().seat("pult2", keeperDescriptor, 2, scenario == "other court" ? 3 : 2).seated);
    QSignalSpy gone(server, &ServerTCP::sig_dickconnect);
    if (scenario != "roaming" && scenario != "impostor" && scenario != "elsewhere live") {
        keeper->disconnectFromServer();
        QVERIFY(gone.wait(5000));
        QCOMPARE(gone.takeFirst().at(0).toInt(), 2);
    }

    auto *newcomer = new TerminalClient(scenario == "stranger" ? "evil" : "pult2");
    if (scenario.startsWith("elsewhere"))
        newcomer->setLocalAddress(QStringLiteral("127.0.0.2"));
    const int descriptor = connectTerminal(newcomer);
    QSignalSpy seats(server, &ServerTCP::reconnectJudges);
    QSignalSpy announced(server, &ServerTCP::connect_judges);
    QSignalSpy asked(server, &ServerTCP::judgeSeatAsked);
    if (scenario == "impostor") {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a second terminal calls itself pult2"));
        newcomer->announceJudge();
    } else {
        if (!seated)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("listed as pending"));
        if (scenario == "roaming")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("its older connection .* is closed"));
        if (scenario == "elsewhere live")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a second terminal calls itself pult2"));
        newcomer->announceReconnect(scenario == "other number" ? 3 : 2);
    }
    QTRY_COMPARE(announced.count() + asked.count(), 1);
    QCOMPARE(seats.count(), seated ? 1 : 0);
    // Whoever does not get the seat by itself is listed with the seat it asked for.
    const bool asking = !seated && scenario != "impostor";
    QCOMPARE(asked.count(), asking ? 1 : 0);
    if (asking) {
        QCOMPARE(asked.at(0).at(1).toInt(), scenario == "other number" ? 3 : 2);
        QCOMPARE(asked.at(0).at(2).toString(), QString(scenario.startsWith("elsewhere") ? "127.0.0.2" : "127.0.0.1"));
    }
    DeviceRepository devices;
    QCOMPARE(devices.holds(descriptor, 2, 2).value, seated);
    if (scenario == "impostor") {
        // The newcomer has a row of its own, under a name the operator can tell apart.
        QCOMPARE(devices.byId(announced.at(0).at(0).toInt()).value.name, QStringLiteral("pult2 (%1)").arg(descriptor));
    }
    if (scenario == "roaming") {
        // The old connection is closed and its end releases nothing.
        QSignalSpy closed(keeper, &TerminalClient::disconnected);
        QVERIFY(closed.wait(5000) || !keeper->isConnected());
        QTRY_VERIFY(!server->connectionIds().contains(keeperDescriptor) || keeperDescriptor == descriptor);
        QTest::qWait(50);
        QCOMPARE(gone.count(), 0);
        QVERIFY(devices.holds(descriptor, 2, 2).value);
    }
    if (keeperDescriptor != descriptor) // a freed descriptor is often handed out again
        QCOMPARE(devices.holds(keeperDescriptor, 2, 2).value, keeperStays);
}

void TestServerTcp::staleBindingsAreClearedAtStart()
{
    // A row left by a run that was killed: judge 1 on descriptor 40.
    DeviceRepository devices;
    devices.enroll("pult1", 40, QString());
    devices.seat("pult1", 40, 1, 2);
    ServerTCP fresh(nullptr, 0, QHostAddress::LocalHost);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    fresh.startServer();
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_socketConn <> -1 OR device_sudNum <> 0"), 0);
    // The seat is remembered for that terminal's own reconnection.
    QCOMPARE(count("SELECT device_lastSudNum FROM device WHERE device_name = 'pult1'"), 1);
}

void TestServerTcp::judgeNumberReply_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QJsonValue>("comand");
    QTest::newRow("cut-off") << 1 << QJsonValue(2);
    QTest::newRow("olympic") << 2 << QJsonValue(2);
    QTest::newRow("flags") << 3 << QJsonValue(6);
    QTest::newRow("kerugi") << 4 << QJsonValue(QJsonValue::Undefined);
}

void TestServerTcp::judgeNumberReply()
{
    QFETCH(int, system);
    QFETCH(QJsonValue, comand);
    SettingsHelper().syst(system);

    auto *asker = new TerminalClient("pult3");
    auto *other = new TerminalClient("pult1");
    registerJudge(asker, 3);
    QVERIFY(connectTerminal(other) > 0);

    asker->askJudgeNumber();
    const QJsonObject reply = asker->waitFor([](const QJsonObject &m) { return m.contains("numSud"); });
    QCOMPARE(reply.value("numSud").toInt(), 3);
    QCOMPARE(reply.value("comand"), comand);
    QCOMPARE(reply.size(), comand.isUndefined() ? 1 : 2);
    QTest::qWait(50);
    QVERIFY(other->received().isEmpty()); // only the asker hears its number
    // Asking keeps the assignment, so a later disconnection is still reported.
    QCOMPARE(count("SELECT device_sudNum FROM device"), 3);
}

void TestServerTcp::gradesAndJoinsOnlyFromTheBoundTerminal()
{
    auto *judge = new TerminalClient("pult1");
    auto *intruder = new TerminalClient("laptop");
    registerJudge(judge, 1);
    registerJudge(intruder, 4, 3); // judge 4, but of another court
    startPerformance(12);
    QSignalSpy grades(server, &ServerTCP::read_ocenki);
    QSignalSpy joins(server, &ServerTCP::perfomance_judges);

    intruder->send({{"command", 1}, {"judgesNum", 1}, {"idperfomance", 12}});
    intruder->send({{"command", 2}, {"nomersud", 1}, {"idvistuplenie", 12}, {"ocenkiT", 99}, {"ocenkiP", 99}});
    intruder->send({{"command", 2}, {"nomersud", 4}, {"idvistuplenie", 12}, {"ocenkiT", 99}, {"ocenkiP", 99}});
    judge->send({{"command", 2}, {"nomersud", 2}, {"idvistuplenie", 12}, {"ocenkiT", 99}, {"ocenkiP", 99}});
    for (const char *what : {"join for judge 1", "grade for judge 1", "grade for judge 4", "grade for judge 2"})
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^ServerTCP: %1 from connection").arg(what)));
    QTest::qWait(300);
    QCOMPARE(grades.count(), 0);
    QCOMPARE(joins.count(), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki") + count("SELECT COUNT(*) FROM sudgotov"), 0);

    judge->join(12);
    QVERIFY(joins.wait(5000));
    QCOMPARE(joins.at(0).at(0).value<QList<int>>(), QList<int>{1});
    judge->sendGrade(12, 38, 55);
    QVERIFY(grades.wait(5000));
    QCOMPARE(count("SELECT ocenki_t * 1000 + ocenki_p FROM ocenki WHERE ocenki_nomsud = 1"), 38055);
    QTest::qWait(50);
    QVERIFY(judge->received().isEmpty()); // a grade gets no reply
}

void TestServerTcp::gradeRange_data()
{
    QTest::addColumn<QJsonValue>("accuracy");
    QTest::addColumn<bool>("stored");
    QTest::newRow("0") << QJsonValue(0) << true;
    QTest::newRow("100") << QJsonValue(100) << true;
    QTest::newRow("999") << QJsonValue(999) << false;
    QTest::newRow("-5") << QJsonValue(-5) << false;
    QTest::newRow("3.5") << QJsonValue(3.5) << false;
    QTest::newRow("text") << QJsonValue("38") << false;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestServerTcp::gradeRange()
{
    QFETCH(QJsonValue, accuracy);
    QFETCH(bool, stored);
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    startPerformance(5);
    QSignalSpy grades(server, &ServerTCP::read_ocenki);
    QJsonObject grade{{"command", 2}, {"nomersud", 1}, {"idvistuplenie", 5}, {"ocenkiP", 50}};
    if (!accuracy.isUndefined())
        grade.insert("ocenkiT", accuracy);
    if (!stored)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ServerTCP: grade refused"));
    judge->send(grade);
    if (stored)
        QVERIFY(grades.wait(5000));
    else
        QTest::qWait(200);
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki"), stored ? 1 : 0);
    QCOMPARE(grades.count(), stored ? 1 : 0);
}

void TestServerTcp::gradesOnlyForTheRunningPerformance_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("finished");
    QTest::addColumn<bool>("stored");
    QTest::newRow("running") << 1 << 0 << true;
    QTest::newRow("waiting") << 0 << 0 << false;
    QTest::newRow("accepted") << 0 << 1 << false;
    QTest::newRow("unknown") << -1 << -1 << false;
}

void TestServerTcp::gradesOnlyForTheRunningPerformance()
{
    QFETCH(int, active);
    QFETCH(int, finished);
    QFETCH(bool, stored);
    if (active >= 0)
        QSqlQuery(QStringLiteral("INSERT INTO vistuplenie (idvistuplenie, vistuplenie_activno, "
                                 "vistuplenie_zaversheno) VALUES (7, %1, %2)")
                      .arg(active)
                      .arg(finished));
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    QSignalSpy grades(server, &ServerTCP::read_ocenki);
    QSignalSpy joins(server, &ServerTCP::perfomance_judges);
    if (!stored) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("join of judge 1 for performance 7 refused"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("grade of judge 1 for performance 7 refused"));
    }
    judge->join(7);
    judge->sendGrade(7, 40, 60);
    if (stored)
        QVERIFY(grades.wait(5000));
    else
        QTest::qWait(200);
    QCOMPARE(joins.count(), stored ? 1 : 0);
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki"), stored ? 1 : 0);
}

void TestServerTcp::gradesWaitForTheDatabase()
{
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    startPerformance(9);
    QSignalSpy grades(server, &ServerTCP::read_ocenki);
    QSignalSpy state(server, &ServerTCP::databaseState);
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QVERIFY(TestSupport::runDbControl("stop"));
    judge->sendGrade(9, 40, 60);
    judge->sendGrade(9, 41, 61); // the same judge again: still one row
    QTRY_COMPARE_WITH_TIMEOUT(server->waitingGrades(), 2, 10000);
    QVERIFY(!state.isEmpty());
    QCOMPARE(state.last().at(0).toBool(), false);
    QCOMPARE(grades.count(), 0);

    QVERIFY(TestSupport::runDbControl("start"));
    QVERIFY(grades.wait(15000));
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(server->waitingGrades(), 0);
    QCOMPARE(state.last().at(0).toBool(), true);
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki"), 1);
    QCOMPARE(count("SELECT ocenki_t * 1000 + ocenki_p FROM ocenki"), 41061); // in arrival order
}

// During an outage a never-seated connection forges grades for every judge
// number: none waits, and the seated judge's grades still do (a bounded
// number of them).
void TestServerTcp::onlySeatedGradesWait()
{
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    auto *stranger = new TerminalClient("evil");
    connectTerminal(stranger);
    stranger->announceJudge();
    QTRY_COMPARE(count("SELECT COUNT(*) FROM device"), 2);
    startPerformance(9);
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const QScopeGuard quiet([] { QLoggingCategory::setFilterRules(QString()); });
    QVERIFY(TestSupport::runDbControl("stop"));
    const QScopeGuard restart([] { TestSupport::runDbControl("start"); });
    judge->sendGrade(9, 40, 60);
    QTRY_COMPARE_WITH_TIMEOUT(server->waitingGrades(), 1, 10000);
    for (int i = 0; i < 300; ++i) {
        stranger->send(
            {{"command", 2}, {"nomersud", 1 + i % 7}, {"idvistuplenie", 9}, {"ocenkiT", 40}, {"ocenkiP", 60}});
    }
    for (int i = 0; i < 100; ++i)
        judge->sendGrade(9, 41, 61);
    QVERIFY(handled({judge}));
    QCOMPARE(server->waitingGrades(), 64);
    // 300 refusals from one address: the stranger is shut out, the judge seated there is not.
    QTRY_VERIFY(!stranger->isConnected());
    QVERIFY(judge->isConnected());
}

void TestServerTcp::pausedDatabaseDoesNotFreeze()
{
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    startPerformance(9);
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QVERIFY(TestSupport::runDbControl("pause"));
    // Resumed whatever happens below, so the other tests find it answering.
    const QScopeGuard resume([] { TestSupport::runDbControl("resume"); });

    // The event loop is watched by a timer while a grade meets the silent server.
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    watch.start(50);
    judge->sendGrade(9, 40, 60);
    QTRY_COMPARE_WITH_TIMEOUT(server->waitingGrades(), 1, 20000);
    judge->sendGrade(9, 42, 62); // waits behind the first without touching the database
    QTRY_COMPARE_WITH_TIMEOUT(server->waitingGrades(), 2, 2000);
    watch.stop();
    QLoggingCategory::setFilterRules(QString());
    qInfo() << "longest pause of the event loop with the database paused:" << longestGap << "ms";
    QVERIFY2(longestGap < 3 * 3000 + 1000, qPrintable(QString::number(longestGap)));
}

void TestServerTcp::floodDoesNotStallOthers()
{
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    QList<QTcpSocket *> flooders;
    QByteArray flood;
    while (flood.size() < (1 << 20))
        flood += "{\"command\":2,\"nomersud\":3,\"idvistuplenie\":1,\"ocenkiT\":1,\"ocenkiP\":1}";
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    // Registered terminals without a seat: every refusal costs a look into the database.
    for (int i = 0; i < 5; ++i) {
        auto *socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, server->serverPort());
        QVERIFY(socket->waitForConnected(5000));
        socket->write("{\"command\":0,\"deviceName\":\"flood" + QByteArray::number(i) + "\"}");
        flooders << socket;
    }
    QTRY_COMPARE(count("SELECT COUNT(*) FROM device WHERE device_name LIKE 'flood%'"), 5);
    for (QTcpSocket *socket : flooders)
        socket->write(flood);
    QTest::qWait(100); // the floods are being read
    QElapsedTimer clock;
    clock.start();
    judge->askJudgeNumber();
    const QJsonObject reply = judge->waitFor([](const QJsonObject &m) { return m.contains("numSud"); }, 30000);
    const qint64 latency = clock.elapsed();
    QLoggingCategory::setFilterRules(QString());
    qInfo() << "judge-number reply under a 5 x 1 MB flood:" << latency << "ms";
    QCOMPARE(reply.value("numSud").toInt(), 1);
    QVERIFY2(latency < 1000, qPrintable(QString::number(latency)));
    qDeleteAll(flooders);
}

// A stranger's message is refused from what the court knows of its seats: a
// flood of them costs the database nothing.
void TestServerTcp::strangersCostNoStatement_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QJsonObject>("message");
    const QJsonObject grade{{"command", 2}, {"nomersud", 1}, {"idvistuplenie", 5}, {"ocenkiT", 11}, {"ocenkiP", 12}};
    QTest::newRow("grade, registered") << true << grade;
    QTest::newRow("grade, not registered") << false << grade;
    QTest::newRow("join") << true << QJsonObject{{"command", 1}, {"judgesNum", 1}, {"idperfomance", 5}};
    QTest::newRow("judge number question") << true << QJsonObject{{"command", 2}, {"nomersud", 0}};
}

void TestServerTcp::strangersCostNoStatement()
{
    QFETCH(bool, registered);
    QFETCH(QJsonObject, message);
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    startPerformance(5);
    auto *stranger = new TerminalClient("stranger");
    connectTerminal(stranger);
    if (registered) {
        stranger->announceJudge();
        QTRY_COMPARE(count("SELECT COUNT(*) FROM device WHERE device_name = 'stranger'"), 1);
    }
    QVERIFY(handled({stranger}));
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const QScopeGuard loud([] { QLoggingCategory::setFilterRules(QString()); });
    // Fewer than the refusals that would close it.
    const quint64 before = statementsSent();
    for (int i = 0; i < ServerTCP::refusalsPerWindow - 5; ++i)
        stranger->send(message);
    QVERIFY(handled({stranger}));
    QCOMPARE(statementsSent() - before, quint64(0));
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki") + count("SELECT COUNT(*) FROM sudgotov"), 0);
    // The seated judge is not touched by it.
    judge->sendGrade(5, 38, 55);
    QTRY_COMPARE(count("SELECT COUNT(*) FROM ocenki WHERE ocenki_nomsud = 1"), 1);
}

// Grades kept through an outage belong to the seat that sent them: stored when
// the database is back, even when their terminals dropped right after it
// came back (their seats let go before the kept grades were stored).
void TestServerTcp::keptGradesOutliveTheirConnection()
{
    QList<TerminalClient *> judges;
    for (int n = 1; n <= 3; ++n) {
        judges << new TerminalClient(QStringLiteral("pult%1").arg(n));
        registerJudge(judges.last(), n);
    }
    startPerformance(21);
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const QScopeGuard loud([] { QLoggingCategory::setFilterRules(QString()); });
    QVERIFY(TestSupport::runDbControl("stop"));
    const QScopeGuard restart([] { TestSupport::runDbControl("start"); });
    for (int n = 1; n <= 3; ++n)
        judges[n - 1]->sendGrade(21, 30 + n, 50 + n);
    QTRY_COMPARE_WITH_TIMEOUT(server->waitingGrades(), 3, 15000);
    QVERIFY(TestSupport::runDbControl("start"));
    // The database is back and the next statement, the terminals' releases,
    // goes through before the kept grades are tried again.
    Database::setDown(false);
    QVERIFY(Database::answers());
    QSignalSpy gone(server, &ServerTCP::sig_dickconnect);
    for (TerminalClient *t : judges)
        t->disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(server->waitingGrades(), 0, 20000);
    Database::answers();
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki WHERE vistuplenie_idvistuplenie = 21"), 3);
    QCOMPARE(count("SELECT SUM(ocenki_t) FROM ocenki WHERE vistuplenie_idvistuplenie = 21"), 31 + 32 + 33);
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_socketConn <> -1"), 0);
}

// A seat whose terminal leaves while the database is paused ends at once; the
// row follows when the database answers, and nothing of it vouches for the
// next connection.
void TestServerTcp::releaseWithoutTheDatabase()
{
    auto *judge = new TerminalClient("pult2");
    registerJudge(judge, 2);
    startPerformance(8);
    QSignalSpy gone(server, &ServerTCP::sig_dickconnect);
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const QScopeGuard loud([] { QLoggingCategory::setFilterRules(QString()); });
    QVERIFY(TestSupport::runDbControl("pause"));
    const QScopeGuard resume([] { TestSupport::runDbControl("resume"); });
    judge->disconnectFromServer();
    QVERIFY(gone.wait(15000));
    QCOMPARE(gone.at(0).at(0).toInt(), 2); // the seat is free now, known without the database
    QCOMPARE(server->waitingReleases(), 1);
    QVERIFY(TestSupport::runDbControl("resume"));

    auto *stranger = new TerminalClient("stranger");
    connectTerminal(stranger);
    stranger->announceJudge();
    stranger->send({{"command", 2}, {"nomersud", 2}, {"idvistuplenie", 8}, {"ocenkiT", 11}, {"ocenkiP", 12}});
    QVERIFY(handled({stranger}));
    QTRY_COMPARE_WITH_TIMEOUT(server->waitingReleases(), 0, 20000);
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki"), 0);
    QCOMPARE(count("SELECT device_socketConn FROM device WHERE device_name = 'pult2'"), -1);
}

// Connections from one address and in all are capped; an address with a
// seated judge always gets in, and room is made among connections that hold
// nothing; a judge terminal without a seat that says nothing is closed.
void TestServerTcp::connectionCaps()
{
    server->setConnectionCaps(6, 3, 3);
    auto *judge = new TerminalClient("pult1");
    registerJudge(judge, 1);
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const QScopeGuard loud([] { QLoggingCategory::setFilterRules(QString()); });

    QList<QTcpSocket *> sockets;
    const QScopeGuard drop([&] { qDeleteAll(sockets); });
    const auto open = [&](const QString &from) {
        auto *socket = new QTcpSocket;
        sockets << socket;
        socket->bind(QHostAddress(from));
        socket->connectToHost(QHostAddress::LocalHost, server->serverPort());
        socket->waitForConnected(5000);
        // Said something: it is not closed for its silence while this runs.
        socket->write("{\"command\":0,\"deviceName\":\"t" + QByteArray::number(sockets.size()) + "\"}");
        return socket;
    };
    // The server runs on this thread: waited for without blocking it.
    const auto closed = [](QTcpSocket *socket) {
        QElapsedTimer clock;
        clock.start();
        while (socket->state() != QAbstractSocket::UnconnectedState && clock.elapsed() < 5000)
            QTest::qWait(10);
        return socket->state() == QAbstractSocket::UnconnectedState;
    };
    // A fourth connection from one address is closed at once.
    for (int i = 0; i < 4; ++i)
        open(QStringLiteral("127.0.0.2"));
    QVERIFY(closed(sockets.at(3)));
    QTRY_COMPARE(server->connectionIds().size(), 4);
    // The total is reached: a newcomer from a quiet address gets in, the
    // busiest address gives up its oldest connection.
    open(QStringLiteral("127.0.0.3"));
    open(QStringLiteral("127.0.0.4"));
    QTRY_COMPARE(server->connectionIds().size(), 6);
    QTcpSocket *newcomer = open(QStringLiteral("127.0.0.5"));
    QVERIFY(closed(sockets.at(0)));
    QVERIFY(newcomer->state() == QAbstractSocket::ConnectedState);
    QTRY_COMPARE(server->connectionIds().size(), 6);
    // The seated judge's machine is always let in.
    auto *again = new TerminalClient("pult1-spare");
    QVERIFY(connectTerminal(again) > 0);
    QVERIFY(again->isConnected());
    // Silent and seatless: closed; the seated judge stays.
    server->setSilentTimeout(1000);
    QTRY_VERIFY_WITH_TIMEOUT(newcomer->state() == QAbstractSocket::UnconnectedState, 5000);
    QVERIFY(judge->isConnected());
}

void TestServerTcp::outputCapAndSilentConnections()
{
    server->setRegistrationTimeout(300);
    // A peer that never reads: its unsent output grows until it is closed.
    QTcpSocket deaf;
    deaf.setReadBufferSize(1024);
    deaf.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(deaf.waitForConnected(5000));
    deaf.write("{\"command\":0,\"deviceName\":\"deaf\"}");
    QTRY_COMPARE(count("SELECT COUNT(*) FROM device WHERE device_name = 'deaf'"), 1);
    server->SendToDevice({{"command", 0}, {"nomersud", 1}, {"socket", server->connectionIds().first()}});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 1 MiB of output it does not read"));
    const QString text(60000, QLatin1Char('x'));
    for (int i = 0; i < 200 && !server->connectionIds().isEmpty(); ++i) {
        server->SendToCLient({{"command", 3}, {"text", text}});
        QTest::qWait(5);
    }
    QTRY_VERIFY(server->connectionIds().isEmpty());

    // A connection that never says what it is goes after the registration time.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(silent.waitForConnected(5000));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not register within"));
    QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::UnconnectedState, 5000);
}

void TestServerTcp::disconnections()
{
    auto *one = new TerminalClient("pult1");
    auto *two = new TerminalClient("pult2");
    auto *three = new TerminalClient("pult3");
    const QList<int> descriptors{registerJudge(one, 3), registerJudge(two, 1), registerJudge(three, 2)};
    QSignalSpy gone(server, &ServerTCP::sig_dickconnect);

    // A terminal that drops is retired and its judge number released.
    three->disconnectFromServer();
    QVERIFY(gone.wait(5000));
    QCOMPARE(gone.takeFirst().at(0).toInt(), 2);
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_sudNum = 2"), 0);
    QCOMPARE(server->connectionIds().size(), 2);

    // Two terminals found unconnected in one pass: both retired, ascending.
    for (int descriptor : descriptors.mid(0, 2)) {
        QTcpSocket *socket = server->clientSocket(descriptor);
        const QSignalBlocker quiet(socket);
        socket->abort();
    }
    server->slotClientDisconnected();
    QCOMPARE(gone.count(), 2);
    const int lower = qMin(descriptors[0], descriptors[1]);
    QCOMPARE(gone.at(0).at(0).toInt(), lower == descriptors[0] ? 3 : 1);
    QCOMPARE(gone.at(1).at(0).toInt(), lower == descriptors[0] ? 1 : 3);
    QVERIFY(server->connectionIds().isEmpty());
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_socketConn <> -1"), 0);
}

void TestServerTcp::deviceDescriptorIsClearedOnDisconnect()
{
    auto *timer = new TerminalClient("timer");
    const int id = connectTerminal(timer);
    timer->announceDevice(20);
    QTRY_COMPARE(count("SELECT COUNT(*) FROM device WHERE device_sudNum = 20"), 1);
    QSignalSpy gone(server, &ServerTCP::sig_dickconnect);
    timer->disconnectFromServer();
    QVERIFY(gone.wait(5000));

    // The next terminal likely gets the freed socket descriptor, never the
    // freed id; it hears the judges' messages.
    auto *judge = new TerminalClient("pult1");
    QVERIFY(registerJudge(judge, 1) > id);
    server->SendToCLient({{"command", 2}});
    QVERIFY(!judge->waitForCommand(2).isEmpty());
}

// Device messages (20, 30, 40, 50) and card reads from strangers: a seated
// judge keeps its row and seat, a live role keeps its device, only the card
// terminal reads cards.
void TestServerTcp::rolesAreGuarded()
{
    SettingsHelper().ksud(3);
    auto *judge = new TerminalClient("pult1");
    const int judgeDescriptor = registerJudge(judge, 1);
    auto *cards = new TerminalClient("cards");
    connectTerminal(cards);
    QSignalSpy cardTerminal(server, &ServerTCP::connect_add_judges);
    cards->announceDevice(50);
    QVERIFY(cardTerminal.wait(5000));

    // A stranger (another machine) with the judge's name announces every role.
    auto *stranger = new TerminalClient("pult1");
    stranger->setLocalAddress(QStringLiteral("127.0.0.2"));
    const int strangerDescriptor = connectTerminal(stranger);
    QSignalSpy timekeeper(server, &ServerTCP::connect_timekeeper);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a second terminal calls itself pult1"));
    stranger->announceDevice(20);
    QVERIFY(timekeeper.wait(5000));
    QVERIFY(DeviceRepository().holds(judgeDescriptor, 1, 2).value);
    QCOMPARE(count("SELECT device_sudNum FROM device WHERE device_name = 'pult1'"), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM device WHERE device_name = 'pult1 (%1)' AND device_sudNum = 20")
                       .arg(strangerDescriptor)),
             1);
    // The card terminal's role is held by a live connection on another machine;
    // a device stays what it announced first.
    auto *second = new TerminalClient("cards");
    second->setLocalAddress(QStringLiteral("127.0.0.2"));
    connectTerminal(second);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("announces itself as device 50, which connection \\d+ is"));
    second->announceDevice(50);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("announces itself as device 50 but is device 20"));
    stranger->announceDevice(50);
    QVERIFY(handled({second, stranger}));
    QCOMPARE(cardTerminal.count(), 1);

    // Card reads only from the card terminal.
    QSignalSpy reads(server, &ServerTCP::send_nfc_label);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("card read from connection \\d+ refused"));
    judge->sendCardRead("EVIL-CARD");
    cards->sendCardRead("CARD-A");
    QVERIFY(handled({judge, cards}));
    QCOMPARE(reads.count(), 1);
    QCOMPARE(reads.at(0).at(0).toJsonObject().value("idLabel").toString(), QStringLiteral("CARD-A"));

    // A seated judge terminal does not become a device.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("announces itself as device 40 but is a judge terminal"));
    judge->announceDevice(40);
    QVERIFY(handled({judge}));
    QVERIFY(DeviceRepository().holds(judgeDescriptor, 1, 2).value);
}

// One connection registering name after name: only its address's share gets
// through, each new name replaces the one before, and nothing is left once it
// goes; a judge terminal on another machine registers meanwhile.
void TestServerTcp::registrationFlood()
{
    auto *flood = new TerminalClient("flood");
    connectTerminal(flood);
    QSignalSpy announced(server, &ServerTCP::connect_judges);
    QSignalSpy left(server, &ServerTCP::terminalLeft);
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const QScopeGuard loud([] { QLoggingCategory::setFilterRules(QString()); });
    for (int i = 0; i < 200; ++i)
        flood->send({{"command", 0}, {"deviceName", QStringLiteral("flood%1").arg(i)}});
    // 20 registrations from one address in the window, then refusals; past
    // the refusals an address may cost, the connection is closed.
    QTRY_VERIFY(!flood->isConnected());
    QCOMPARE(announced.count(), ServerTCP::registrationsPerWindow);
    QCOMPARE(left.count(), ServerTCP::registrationsPerWindow); // each name left the pending list, the last at the close
    QTRY_COMPARE(count("SELECT COUNT(*) FROM device WHERE device_name LIKE 'flood%'"), 0);

    // Another machine registers as ever.
    auto *judge = new TerminalClient("pult1");
    judge->setLocalAddress(QStringLiteral("127.0.0.2"));
    connectTerminal(judge);
    judge->announceJudge();
    QTRY_COMPARE(announced.count(), ServerTCP::registrationsPerWindow + 1);
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_name = 'pult1'"), 1);
}

void TestServerTcp::inputFraming()
{
    auto *terminal = new TerminalClient("pult1");
    connectTerminal(terminal);
    QSignalSpy timer(server, &ServerTCP::start_stop_timer);
    QSignalSpy judges(server, &ServerTCP::connect_judges);

    // Two objects in one write: both handled.
    terminal->sendRaw("{\"command\":21}{\"command\":21}");
    QTRY_COMPARE(timer.count(), 2);

    // An object in a few pieces: handled once.
    const QByteArray announce = "{\"command\":0,\"deviceName\":\"пульт1\"}";
    for (int at = 0; at < announce.size(); at += 8) {
        terminal->sendRaw(announce.mid(at, 8));
        QTest::qWait(5);
    }
    QTRY_COMPARE(judges.count(), 1);
    QTest::qWait(50);
    QCOMPARE(judges.count(), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_name = 'пульт1'"), 1);

    // A seated terminal's object a byte at a time: handled once.
    server->SendToDevice({{"command", 0}, {"nomersud", 1}, {"socket", server->connectionIds().first()}});
    QVERIFY(!terminal->waitForCommand(0).isEmpty());
    for (char byte : QByteArray("{\"command\":21}")) {
        terminal->sendRaw(QByteArray(1, byte));
        QTest::qWait(2);
    }
    QTRY_COMPARE(timer.count(), 3);

    // Without a seat, a message trickled byte by byte closes the connection.
    auto *trickler = new TerminalClient("trickler");
    connectTerminal(trickler);
    QSignalSpy trickled(trickler, &TerminalClient::disconnected);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("came in more than 8 pieces"));
    for (char byte : announce) {
        if (!trickler->isConnected())
            break;
        trickler->sendRaw(QByteArray(1, byte));
        QTest::qWait(2);
    }
    QVERIFY(trickled.count() > 0 || trickled.wait(5000));

    // Garbage is dropped with a warning and registers nobody.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ServerTCP: dropped input that is not a JSON object"));
    terminal->sendRaw("hello");
    QTest::qWait(100);
    terminal->sendRaw("{\"command\":21}");
    QTRY_COMPARE(timer.count(), 4);
    QCOMPARE(judges.count(), 1);

    // An endless message closes the connection.
    QSignalSpy closed(terminal, &TerminalClient::disconnected);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 1 MiB"));
    terminal->sendRaw("{\"deviceName\":\"" + QByteArray(1100000, 'x'));
    QVERIFY(closed.wait(10000));
    QTRY_VERIFY(server->connectionIds().isEmpty());
}

namespace {
// Every line written while a test listens, whatever its level.
QStringList *heard = nullptr;
QtMessageHandler framework = nullptr;
void listen(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (heard)
        heard->append(text);
    else if (framework)
        framework(type, context, text);
}
} // namespace

// A terminal that presses buttons as fast as it can (command 300) costs the
// log a few lines per interval and one count, not lines per message.
void TestServerTcp::buttonPressesAreLoggedBounded()
{
    auto *presser = new TerminalClient("pult1");
    const int descriptor = connectTerminal(presser);
    QStringList lines;
    heard = &lines;
    framework = qInstallMessageHandler(listen);
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(framework);
        heard = nullptr;
    });
    constexpr int presses = 5000;
    QByteArray burst;
    for (int i = 0; i < presses; ++i)
        burst += "{\"command\":300,\"clickBtn\":" + QByteArray::number(1 + i % 4) + "}";
    presser->sendRaw(burst);
    QVERIFY(handled({presser}));
    QVERIFY2(lines.size() <= 10, qPrintable(QString::number(lines.size())));
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().contains(QStringLiteral("button 1 pressed on connection %1").arg(descriptor)),
             qPrintable(lines.first()));

    // The rest is counted, and said when the connection goes (or the interval ends).
    const int inFull = lines.size();
    presser->disconnectFromServer();
    QTRY_VERIFY(!server->connectionIds().contains(descriptor));
    QCOMPARE(lines.size(), inFull + 1);
    QCOMPARE(lines.last(), QStringLiteral("ServerTCP: %1 more button presses from connection %2 in the last 10 s")
                               .arg(presses - inFull)
                               .arg(descriptor));
}

void TestServerTcp::listenFailureAndRestart()
{
    ServerTCP second(nullptr, server->serverPort(), QHostAddress::LocalHost);
    QTest::ignoreMessage(QtWarningMsg, "startServer Error!!!");
    second.startServer(); // the port is taken
    QVERIFY(!second.isRunning());

    QTest::ignoreMessage(QtWarningMsg, "startServer Error!!!");
    server->startServer(); // already listening
    server->stopServer();
    QVERIFY(!server->isListening());
    QVERIFY(server->isRunning());
}

QTEST_MAIN(TestServerTcp)
#include "tst_servertcp.moc"
