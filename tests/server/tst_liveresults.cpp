/*
 * Plays the phones and browsers that watch a court: plain requests, event streams, and clients
 * that stall, trickle or crowd the page. init() gives each test a reset fixture and a new court,
 * and cleanup() takes them down in the opposite order; a test that needs another kind of court
 * replaces the shared pointer itself. Buttons and simulated judges change the competition, and the
 * page is then polled until the change shows, because it need not show at once.
 */
#include "competition/court.h"
#include "competition/performancerun.h"
#include "consoles/cutofwindow.h"
#include "consoles/mainwindow.h"
#include "consoles/sbsolimpicwindow.h"
#include "server/liveresults.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTextEdit>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The court's results page over real HTTP on a free port, against the real
// program state: a cut-off court with simulated judges.
class TestLiveResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void badRequests_data();
    void badRequests();
    void followsTheCompetition();
    void stopsWithStreamsOpen();
    void portHeldByAnotherCopy();
    void boutWinnersGoOn();
    void deletedRoundsLeaveThePage();
    void earlierRoundsReadAtStart();
    void slowRequestIsCut();
    void oneAddressHoldsFew();
    void unreadStreamIsDropped();

private:
    // A raw connection to the page from `from` (127.0.0.x: another machine).
    QTcpSocket *connectFrom(const QString &from);
    // One finished exchange. The status stays 0 when no HTTP answer came, and json() gives an
    // empty object for a body that is not a JSON object, so a polling check simply fails and tries
    // again.
    struct Answer
    {
        int status = 0;
        QString type;
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    Answer get(const QString &path, const QByteArray &method = "GET");
    QUrl url(const QString &path) const;

    TestSupport::Fixture fixture;
    // Set anew by init() from the fixture and not deleted here. A test queues its reply before the
    // click that asks for it.
    ScriptedDialogs *answers = nullptr;
    QNetworkAccessManager network;
    // Owned by this class. A test may delete and replace it, but must leave it null or pointing to
    // a live court, since cleanup() deletes it.
    TestCourt *court = nullptr;
};

void TestLiveResults::initTestCase()
{
    // A failure here keeps the test functions from running at all, so none of them has to check
    // for the database.
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestLiveResults::init()
{
    answers = fixture.reset();
    court = new TestCourt(3);
    QVERIFY(court->core->liveResults()->isListening());
}

void TestLiveResults::cleanup()
{
    // The network manager outlives every court, so its kept-alive connections are dropped before
    // the page they lead to goes away.
    network.clearConnectionCache();
    delete court;
    court = nullptr;
    fixture.close();
}

QUrl TestLiveResults::url(const QString &path) const
{
    // The port is asked for on each call because it differs between courts and can change on a
    // restart. The path goes in last, so no later arg() scans its percent sequences.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(court->core->liveResults()->port()).arg(path));
}

// Waits in an event loop for up to 5 seconds; a timeout is not reported but leaves status 0. Any
// method other than GET is sent as an empty POST. It does not suit /events, whose answer stays
// open: the stream tests call the network manager directly.
TestLiveResults::Answer TestLiveResults::get(const QString &path, const QByteArray &method)
{
    QNetworkRequest request(url(path));
    QNetworkReply *reply = method == "GET" ? network.get(request) : network.post(request, QByteArray());
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(5000);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    a.body = reply->readAll();
    reply->deleteLater();
    return a;
}

void TestLiveResults::badRequests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown path") << "/admin" << QByteArray("GET") << 404;
    QTest::newRow("no parameters") << "/api/ranking" << QByteArray("GET") << 400;
    // A number followed by a letter must be refused as a whole, not read as round 1.
    QTest::newRow("round not a number") << "/api/ranking?category=K&round=1x" << QByteArray("GET") << 400;
    QTest::newRow("round 0") << "/api/ranking?category=K&round=0" << QByteArray("GET") << 400;
    // Well formed but absent, hence 404, where the malformed requests above get 400.
    QTest::newRow("no such round") << "/api/ranking?category=K&round=9" << QByteArray("GET") << 404;
    QTest::newRow("nothing can be changed") << "/api/now" << QByteArray("POST") << 404;
}

void TestLiveResults::badRequests()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    const Answer a = get(path, method);
    QCOMPARE(a.status, status);
    QCOMPARE(a.type, QStringLiteral("application/json; charset=utf-8"));
    QVERIFY(a.json().contains("error"));
}

void TestLiveResults::followsTheCompetition()
{
    const Answer page = get("/");
    QCOMPARE(page.status, 200);
    QCOMPARE(page.type, QStringLiteral("text/html; charset=utf-8"));
    QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("Результаты корта")));
    QTRY_VERIFY(get("/api/now").json().contains("court"));
    // isNull() is true for an explicit JSON null and false for a missing key, so the page has to
    // send "running" even when nobody performs.
    QVERIFY(get("/api/now").json().value("running").isNull());

    // Every judge gives 3.8 and 5.6. With equal grades the average is the same however it is
    // taken, so the score must be 3.8 + 5.6 = 9.400.
    QVERIFY(court->seatJudges(TestCourt::fixed(38, 56)));
    court->addAthletes(QStringLiteral("Дети «А»"), {QStringLiteral("Иванова Анна"), QStringLiteral("Пак Мин")}, 1);
    QTRY_COMPARE(get("/api/queue").json().value("next").toArray().size(), 2);
    const QJsonArray categories = get("/api/categories").json().value("categories").toArray();
    QCOMPARE(categories.size(), 1);
    QCOMPARE(categories[0].toObject().value("category").toString(), QStringLiteral("Дети «А»"));
    QCOMPARE(categories[0].toObject().value("rounds").toArray(), (QJsonArray{1}));
    const QString ranking = "/api/ranking?category=" + QUrl::toPercentEncoding(QStringLiteral("Дети «А»")) + "&round=1";
    QTRY_COMPARE(get(ranking).status, 200);
    // A round that exists but has no accepted result answers 200 with no rows; 404 is kept for
    // rounds the page does not know.
    QCOMPARE(get(ranking).json().value("rows").toArray().size(), 0);

    // A stream opened now hears every change.
    QNetworkReply *stream = network.get(QNetworkRequest(url("/events")));
    QByteArray events;
    // Collects everything the stream delivers into a local variable, so the stream must be ended
    // before this function returns.
    connect(stream, &QNetworkReply::readyRead, this, [&] { events += stream->readAll(); });
    QTRY_VERIFY(events.contains("event: snapshot"));
    QCOMPARE(stream->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/event-stream"));
    QTRY_COMPARE(court->core->liveResults()->openStreams(), 1);

    // Started and graded: the running athlete with every judge's grade.
    court->click("start");
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    QJsonObject running;
    // The assignment sits inside the polled expression, so `running` ends up holding the very
    // answer that was complete, and the checks below need no further request.
    QTRY_VERIFY((running = get("/api/now").json().value("running").toObject()).value("complete").toBool());
    QCOMPARE(running.value("athlete").toString(), QStringLiteral("Иванова Анна"));
    QCOMPARE(running.value("grades").toArray().size(), 3);
    QCOMPARE(running.value("grades").toArray()[0].toObject().value("accuracy").toString(), QStringLiteral("3.8"));
    QCOMPARE(running.value("score").toString(), QStringLiteral("9.400"));
    QCOMPARE(get("/api/queue").json().value("next").toArray().size(), 1);

    // Accepted: an event within a second, then the result, the place and the ranking.
    const int id = running.value("id").toInt();
    events.clear();
    QElapsedTimer clock;
    clock.start();
    court->click("prinat");
    // Scans the whole buffer on each poll. A line received only in part does not parse and yields
    // id 0, and is looked at again once the rest has come. mid(6) skips the "data: " field name.
    auto acceptedEvent = [&] {
        for (const QByteArray &block : events.split('\n')) {
            if (!block.startsWith("data: "))
                continue;
            const QJsonObject now = QJsonDocument::fromJson(block.mid(6)).object().value("now").toObject();
            if (now.value("last").toObject().value("id").toInt() == id)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(acceptedEvent(), 1000);
    // The clock was started before the click, so the time spent handling the click counts too.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    const QJsonObject last = get("/api/now").json().value("last").toObject();
    QCOMPARE(last.value("score").toString(), QStringLiteral("9.400"));
    QCOMPARE(last.value("place").toInt(), 1);
    QTRY_COMPARE(get(ranking).json().value("rows").toArray().size(), 1);
    const QJsonObject row = get(ranking).json().value("rows").toArray()[0].toObject();
    QCOMPARE(row.value("athlete").toString(), QStringLiteral("Иванова Анна"));
    QCOMPARE(row.value("total").toString(), QStringLiteral("9.400"));
    // Nothing of the settings or the database reaches the page.
    QVERIFY(!get("/api/now").body.contains("kqzt"));
    // The stream would otherwise stay open, with its handler still writing to `events`.
    stream->abort();
    stream->deleteLater();
}

void TestLiveResults::stopsWithStreamsOpen()
{
    QList<QNetworkReply *> streams;
    // Qt's network manager opens at most six connections to one host and port, so five streams can
    // all be open at once.
    for (int i = 0; i < 5; ++i)
        streams << network.get(QNetworkRequest(url("/events")));
    QTRY_COMPARE(court->core->liveResults()->openStreams(), 5);
    // And a connection whose request has not come yet: the page would wait
    // for it until its deadline.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, court->core->liveResults()->port());
    QVERIFY(silent.waitForConnected(5000));
    // Streams count as connections too: five of them and the silent one.
    QTRY_COMPARE(court->core->liveResults()->openConnections(), 6);
    QElapsedTimer clock;
    clock.start();
    court->core->liveResults()->stop();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!court->core->liveResults()->isListening());
    // The clients are deleted only after stop(), so the page had to close the streams from its own
    // side.
    qDeleteAll(streams);
    // Started again (a new port chosen on the settings page): it serves again.
    QVERIFY(court->core->liveResults()->start(0));
    // url() reads the port afresh, so this request follows the page to wherever it listens now.
    QCOMPARE(get("/api/now").status, 200);
}

void TestLiveResults::portHeldByAnotherCopy()
{
    // A second copy of the program on the same port must be told, not share it.
    LiveResults other;
    // Has to be registered before start(); the test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not free"));
    QVERIFY(!other.start(court->core->liveResults()->port()));
    QVERIFY(!other.isListening());
}

void TestLiveResults::boutWinnersGoOn()
{
    // Side by side: the winners of the bouts go on, not the best places.
    delete court;
    court = new TestCourt(3, 2);
    QVERIFY(court->seatJudges());
    court->sbs->findChild<QLineEdit *>("catEdit")->setText(QStringLiteral("Пары"));
    court->sbs->findChild<QTextEdit *>("sport1")->setPlainText(QStringLiteral("Анна\nВера"));
    // Lines with the same position form a bout: Анна meets Белла, Вера meets Галя.
    court->sbs->findChild<QTextEdit *>("sport2")->setPlainText(QStringLiteral("Белла\nГаля"));
    court->click("OK");
    // Анна 9.0 beats Белла 8.0; Вера 7.0 beats Галя 6.0: places Анна, Белла, Вера, Галя.
    for (int accuracy : {35, 25, 15, 5}) {
        for (TerminalClient *t : court->terminals)
            t->setGradePlan(TestCourt::fixed(accuracy, 55));
        court->click("start");
        // The button is enabled only some time after the start, so the click has to wait for it.
        QTRY_VERIFY(court->button("prinat_2")->isEnabled());
        court->click("prinat_2");
    }
    const QString ranking = "/api/ranking?category=" + QUrl::toPercentEncoding(QStringLiteral("Пары")) + "&round=1";
    QTRY_COMPARE(get(ranking).json().value("rows").toArray().size(), 4);
    const QJsonObject answer = get(ranking).json();
    QCOMPARE(answer.value("advancing").toInt(), 2);
    QStringList goOn;
    for (const QJsonValue &row : answer.value("rows").toArray()) {
        if (row.toObject().value("advances").toBool())
            goOn << row.toObject().value("athlete").toString();
    }
    // Taking the two best places would give Анна and Белла. Вера, third by score, shows that the
    // bout decides; the names come in the order of the rows.
    QCOMPARE(goOn, (QStringList{QStringLiteral("Анна"), QStringLiteral("Вера")}));
}

QTcpSocket *TestLiveResults::connectFrom(const QString &from)
{
    auto *socket = new QTcpSocket(this);
    socket->bind(QHostAddress(from));
    socket->connectToHost(QHostAddress::LocalHost, court->core->liveResults()->port());
    return socket->waitForConnected(5000) ? socket : nullptr;
}

// A request that trickles in, one header line every second, is closed when
// its time is up however busy it looks; the page answers others meanwhile.
// The secretary clears the queue: its rounds' rankings are no longer served.
void TestLiveResults::deletedRoundsLeaveThePage()
{
    court->addAthletes(QStringLiteral("Дети"), {QStringLiteral("Ким"), QStringLiteral("Ли")}, 1);
    const QString ranking = "/api/ranking?category=" + QUrl::toPercentEncoding(QStringLiteral("Дети")) + "&round=1";
    QTRY_COMPARE(get(ranking).status, 200);
    // Queued first because the click itself asks for confirmation.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomance");
    QTRY_COMPARE(get("/api/categories").json().value("categories").toArray().size(), 0);
    // A request that failed would also read as an empty list above; a real 404 shows that the page
    // still answers.
    QTRY_COMPARE(get(ranking).status, 404);
}

// A court started on a database holding earlier finished categories: every
// round's ranking and the medals reach the page while the court serves
// judges, and a round accepted now is the one shown.
void TestLiveResults::earlierRoundsReadAtStart()
{
    // The rows must be in the database before a court starts, so the one from init() goes first.
    delete court;
    court = nullptr;
    const int categories = 30;
    QSqlQuery insert;
    for (int c = 1; c <= categories; ++c) {
        for (int a = 1; a <= 4; ++a) {
            // Unique because there are fewer than ten athletes per category: category 30, athlete
            // 4 gives 304.
            const int id = c * 10 + a;
            const QString category = QStringLiteral("Вчера %1").arg(c);
            const QString athlete = QStringLiteral("Спортсмен %1-%2").arg(c).arg(a);
            QVERIFY(insert.prepare(
                "INSERT INTO vistuplenie (idvistuplenie, vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_activno, "
                "vistuplenie_zaversheno, vistuplenie_sportsmen, phumse_idphumse, vistuplenie_kategoria, "
                "vistuplenie_pred, vistuplenie_krugNomer, vistuplenie_count, vistuplenie_sort, vistuplenie_system) "
                "VALUES (?, ?, 1, 0, 1, ?, 2, ?, 0, 1, 1, ?, 1)"));
            // Bound by position, so the list follows the question marks. The id comes twice, as
            // the key and as the sort value.
            for (const QVariant &v : QVariantList{id, a, athlete, category, id})
                insert.addBindValue(v);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            QVERIFY(insert.prepare("INSERT INTO rang (vistuplenie_idvistuplenie, rang_tot1, rang_tot2, rang_tot, "
                                   "rang_vistplenie_pred, rang_sumteh, rang_sumpres, rang_sumobsh, rang_category, "
                                   "rang_athlethe_nomer, rang_athlethe, rang_tekKrug) "
                                   "VALUES (?, ?, 0, ?, 0, 3500, 4500, 600, ?, ?, ?, 1)"));
            // Totals fall with the athlete's number, 8900, 8800, 8700, 8600, which makes athlete 1
            // the expected leader of every category.
            for (const QVariant &v : QVariantList{id, 9000 - a * 100, 9000 - a * 100, category, a, athlete})
                insert.addBindValue(v);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
    }
    court = new TestCourt(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(38, 56)));
    court->addAthletes(QStringLiteral("Сегодня"), {QStringLiteral("Ким")}, 1);
    court->click("start");
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    court->click("prinat");
    // An unknown round yields an empty array, like a ranking without rows, so callers can poll for
    // a size.
    auto rows = [this](const QString &category) {
        return get("/api/ranking?category=" + QUrl::toPercentEncoding(category) + "&round=1")
            .json()
            .value("rows")
            .toArray();
    };
    QTRY_COMPARE(rows(QStringLiteral("Сегодня")).size(), 1);
    QCOMPARE(rows(QStringLiteral("Сегодня")).at(0).toObject().value("total").toString(), QStringLiteral("9.400"));
    for (int c = 1; c <= categories; ++c) {
        QJsonArray earlier;
        // Polled because the old rounds may still be on their way to the page; the rows that
        // satisfied the check are kept for the next line.
        QTRY_COMPARE((earlier = rows(QStringLiteral("Вчера %1").arg(c))).size(), 4);
        QCOMPARE(earlier.at(0).toObject().value("athlete").toString(), QStringLiteral("Спортсмен %1-1").arg(c));
    }
    // Every earlier category is finished, and so is today's one-athlete final.
    QTRY_COMPARE(get("/api/medals").json().value("categories").toArray().size(), categories + 1);
}

void TestLiveResults::slowRequestIsCut()
{
    QTcpSocket *slow = connectFrom(QStringLiteral("127.0.0.2"));
    QVERIFY(slow);
    QElapsedTimer clock;
    clock.start();
    // The blank line that ends an HTTP header is left out, so the request stays unfinished
    // whatever follows.
    slow->write("GET /api/now HTTP/1.1\r\nHost: court\r\n");
    QTimer trickle;
    int line = 0;
    // Each line is fresh activity. A limit on idle time would start over every second and never
    // fire; only a limit on the whole request closes this connection.
    connect(&trickle, &QTimer::timeout, this, [&] { slow->write("X-Line-" + QByteArray::number(++line) + ": a\r\n"); });
    trickle.start(1000);
    QCOMPARE(get("/api/now").status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(slow->state() == QAbstractSocket::UnconnectedState, 10000);
    trickle.stop();
    // 1500 ms of slack covers the polling and scheduling on top of the page's own limit.
    QVERIFY2(clock.elapsed() < LiveResults::requestMs + 1500, qPrintable(QString::number(clock.elapsed())));
    // The page may say why it closes, but must not treat the unfinished request as answered.
    QVERIFY(!slow->readAll().contains("200 OK"));
}

// One machine holds only a few of the page's connections: the rest are told
// "busy" at once, and phones elsewhere are served.
void TestLiveResults::oneAddressHoldsFew()
{
    QList<QTcpSocket *> held;
    QByteArray answers;
    // Eight more than the limit, so exactly eight must be refused.
    for (int i = 0; i < LiveResults::maxPerAddress + 8; ++i) {
        QTcpSocket *socket = connectFrom(QStringLiteral("127.0.0.3"));
        QVERIFY(socket);
        // An unfinished request keeps its place taken while the others are counted.
        socket->write("GET / HTTP/1.1\r\n"); // and nothing more
        held << socket;
    }
    auto busy = [&] {
        int n = 0;
        // peek() leaves the bytes in the socket, so each poll counts every refusal again; the
        // status line fits well within 64 bytes.
        for (QTcpSocket *socket : held)
            n += socket->peek(64).contains(" 503 ") ? 1 : 0;
        return n;
    };
    QTRY_COMPARE(busy(), 8);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(get("/api/now").status, 200);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    qDeleteAll(held);
}

// A phone that opened the stream and stopped reading is dropped once what it
// did not read has waited the stall limit, instead of piling up for ever in
// the court's memory and the network's buffers.
void TestLiveResults::unreadStreamIsDropped()
{
    // A phone's small receive window; it never reads.
    const int phone = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(phone >= 0);
    // Closes the descriptor on every way out, including a failed check below.
    const QScopeGuard closePhone([phone] { ::close(phone); });
    const int window = 4096;
    // Set before connect(), since the receive window is settled while the connection is being
    // made.
    setsockopt(phone, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(court->core->liveResults()->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(phone, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    const QByteArray request = "GET /events HTTP/1.1\r\nHost: court\r\n\r\n";
    QCOMPARE(::send(phone, request.constData(), size_t(request.size()), 0), ssize_t(request.size()));
    QTRY_COMPARE(court->core->liveResults()->openStreams(), 1);
    // A busy court's snapshots, a few a second.
    LiveResults::Snapshot snapshot;
    snapshot.now.insert(QStringLiteral("padding"), QString(2048, QLatin1Char('x')));
    QElapsedTimer clock;
    clock.start();
    QTimer publisher;
    connect(&publisher, &QTimer::timeout, this, [&] { court->core->liveResults()->publish(snapshot); });
    // Every 50 ms with at least 2048 characters: some 40 KB a second offered to a client that
    // takes none of it, enough to fill the small window soon.
    publisher.start(50);
    QTRY_COMPARE_WITH_TIMEOUT(court->core->liveResults()->openStreams(), 0, 20000);
    publisher.stop();
    qInfo() << "unread stream dropped after" << clock.elapsed() << "ms";
    // The extra 4 seconds allow for filling the buffers first: the stall can only begin once
    // output is left waiting.
    QVERIFY2(clock.elapsed() < LiveResults::stallMs + 4000, qPrintable(QString::number(clock.elapsed())));
}

// Starts a full GUI application, which the court's windows need.
QTEST_MAIN(TestLiveResults)
#include "tst_liveresults.moc"
