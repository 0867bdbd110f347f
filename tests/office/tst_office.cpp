// Three courts, each on a database of its own, replicated to one results
// office: the courts judge through the court program, one court's link is
// cut for 30 s, the office server is restarted, and afterwards the office
// holds exactly each court's rows and its page shows all three courts.

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {
const QString scripts = QStringLiteral(ZAVO_SOURCE_DIR "/scripts/");

// Port 0 makes the system pick an unused port. The probe closes on return, which frees the number
// for the database server about to be started on it; if listening failed, the result is 0.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString systemUser()
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// The link between the office and one court: everything is passed on until
// it is cut; then open connections drop and new ones are refused, as when
// the court's network cable is pulled.
class Link : public QObject
{
public:
    // The link listens on a port of its own from construction on, so port() can be handed out at
    // once. Bytes move only while the test's event loop runs; a blocking wait in a test would stop
    // replication too.
    explicit Link(quint16 target)
        : target(target)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = server.nextPendingConnection()) {
                // The listener stays open during a cut: a caller is accepted and dropped at once,
                // and the port number remains valid for reconnecting later.
                if (isCut) {
                    in->abort();
                    in->deleteLater();
                    continue;
                }
                auto *out = new QTcpSocket(in);
                out->connectToHost(QHostAddress::LocalHost, this->target);
                connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                // Bytes that reached the incoming socket before the court's side was connected are
                // sent on now.
                connect(out, &QTcpSocket::connected, in, [in, out] { out->write(in->readAll()); });
                // Either end closing closes the other, which first writes out what it still holds.
                // The incoming socket is then deleted from the event loop, not within its own
                // signal, and takes the court's side, its child, with it.
                connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
                connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
                connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
                open << in;
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    // The flag is set before the sockets are aborted, so a reconnect that follows at once is
    // refused. Sockets deleted earlier read as null through their QPointer. Ending the cut
    // restores no connection: the office has to connect anew.
    void cut(bool on)
    {
        isCut = on;
        if (on) {
            for (const QPointer<QTcpSocket> &in : qAsConst(open))
                if (in)
                    in->abort();
            open.clear();
        }
    }

private:
    QTcpServer server;
    quint16 target;
    bool isCut = false;
    QList<QPointer<QTcpSocket>> open;
};

// The order of the fields matters, as initTestCase() fills them by position. number is also the
// server id and the GTID domain the court must report, and connection is the name its QSqlDatabase
// is registered under.
struct CourtDb
{
    int number = 0;
    quint16 port = 0;
    QString dir;
    QString connection;
};
} // namespace

class TestOffice : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared, and they share the servers started by
    // initTestCase(). The refusals expect exactly three courts in the office, so the test that
    // adds a fourth comes after them and removes it again.
    void initTestCase();
    void cleanupTestCase();
    void courtsAreReadyToReplicate();
    void officeHoldsEveryCourtThroughCutAndRestart();
    void badCourtsAreRefused_data();
    void badCourtsAreRefused();
    void aCourtThatDoesNotAnswerIsAddedAndShownCut();

private:
    QProcessEnvironment courtEnv(const CourtDb &court) const;
    QProcessEnvironment officeEnv() const;
    int script(const QString &name, const QStringList &args, const QProcessEnvironment &env, QString *output = nullptr,
               const QByteArray &input = QByteArray());
    QJsonObject page(const QString &path, int *status = nullptr);
    qlonglong scalar(const QString &connection, const QString &sql);
    QString checksum(const QString &connection, const QString &table);
    bool officeMatches(const CourtDb &court, QString *difference);

    // Declared first and so destroyed last: the data directories go only after the link and the
    // office process object are gone.
    QTemporaryDir dir;
    QList<CourtDb> courts;
    quint16 officeDbPort = 0;
    std::unique_ptr<Link> link2;
    QProcess office;
    quint16 pagePort = 0;
    QNetworkAccessManager network;
};

// Data directory, port and password differ per court, which keeps three servers apart on one
// machine. XDG_CONFIG_HOME points into the temporary directory, shared with the office, so that
// programs following it leave the user's own settings alone.
QProcessEnvironment TestOffice::courtEnv(const CourtDb &court) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAVO_DB_DATADIR"), court.dir);
    env.insert(QStringLiteral("ZAVO_DB_HOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("ZAVO_DB_PORT"), QString::number(court.port));
    env.insert(QStringLiteral("ZAVO_DB_USER"), QStringLiteral("root"));
    env.insert(QStringLiteral("ZAVO_DB_PASSWORD"), QStringLiteral("court-%1-root").arg(court.number));
    env.insert(QStringLiteral("ZAVO_COURT"), QString::number(court.number));
    env.insert(QStringLiteral("ZAVO_DB_FAST"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    return env;
}

QProcessEnvironment TestOffice::officeEnv() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAVO_OFFICE_DATADIR"), dir.filePath(QStringLiteral("office")));
    env.insert(QStringLiteral("ZAVO_OFFICE_PORT"), QString::number(officeDbPort));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    return env;
}

// Runs one script and returns its exit code, or -1 when it could not be started or crashed. Errors
// and normal output are merged, so tests can look for a message in either. A non-zero code is only
// logged, because some tests expect one.
int TestOffice::script(const QString &name, const QStringList &args, const QProcessEnvironment &env, QString *output,
                       const QByteArray &input)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(scripts + name, args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    // Closing the input lets a script that reads a password meet the end of it instead of waiting;
    // with no input given it gets nothing at all.
    p.closeWriteChannel();
    // The event loop runs meanwhile: the link passes replication on.
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 180000)
        QTest::qWait(20);
    const QString text = QString::fromUtf8(p.readAll());
    if (output)
        *output = text;
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (p.exitCode() != 0)
        qInfo().noquote() << name << args << "said:" << text.trimmed();
    return p.exitCode();
}

// Waiting by qWaitFor keeps the event loop, and with it the link, running. After 10 s the request
// is aborted. A body that is no JSON object gives an empty object, and no HTTP answer a status of
// 0, so callers that poll see a value not yet right and try again.
QJsonObject TestOffice::page(const QString &path, int *status)
{
    // The path has to be put in last: percent codes in it, such as %93, would be taken for place
    // markers by a later arg().
    QNetworkReply *reply
        = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(pagePort).arg(path))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        reply->abort();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return QJsonDocument::fromJson(body).object();
}

// -1 marks a failed query or no row, a value that COUNT(*) cannot give.
qlonglong TestOffice::scalar(const QString &connection, const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

QString TestOffice::checksum(const QString &connection, const QString &table)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    if (!q.exec(QStringLiteral("CHECKSUM TABLE ") + table) || !q.next())
        return QString();
    return q.value(1).toString();
}

// A row lost or replicated twice shows in the count, a changed one in the checksum. own <= 0
// catches a failed query and an empty table, which would otherwise match an equally empty copy.
// The two sides are read one after the other, so they can be expected to agree only once the court
// has stopped writing. difference is set just on a mismatch.
bool TestOffice::officeMatches(const CourtDb &court, QString *difference)
{
    const QString schema = QStringLiteral("zovazi_court%1.").arg(court.number);
    for (const QString &table : {QStringLiteral("vistuplenie"), QStringLiteral("ocenki"), QStringLiteral("rang")}) {
        const qlonglong own = scalar(court.connection, QStringLiteral("SELECT COUNT(*) FROM zovazi.") + table);
        const qlonglong copy
            = scalar(QStringLiteral("office"), QStringLiteral("SELECT COUNT(*) FROM ") + schema + table);
        const QString ownSum = checksum(court.connection, QStringLiteral("zovazi.") + table);
        const QString copySum = checksum(QStringLiteral("office"), schema + table);
        if (own <= 0 || own != copy || ownSum != copySum) {
            *difference = QStringLiteral("court %1 %2: %3 rows (checksum %4), office %5 (checksum %6)")
                              .arg(court.number)
                              .arg(table)
                              .arg(own)
                              .arg(ownSum)
                              .arg(copy)
                              .arg(copySum);
            return false;
        }
    }
    return true;
}

// A court's server must run before its replication account is made, and the courts must be up
// before the office adds them. The page program comes last, when the office database has its
// courts.
void TestOffice::initTestCase()
{
    QVERIFY(dir.isValid());
    for (int n = 1; n <= 3; ++n) {
        // freePort() is asked after the previous court's server is up, so it does not return a
        // port that one holds.
        CourtDb court{n, freePort(), dir.filePath(QStringLiteral("court%1").arg(n)), QStringLiteral("court%1").arg(n)};
        QCOMPARE(script(QStringLiteral("db.sh"), {QStringLiteral("start")}, courtEnv(court)), 0);
        QProcessEnvironment env = courtEnv(court);
        // The replication password goes into this copy only; courtEnv() does not carry it. The
        // office is given the same repl-1 to repl-3 on its input below.
        env.insert(QStringLiteral("ZAVO_REPL_PASSWORD"), QStringLiteral("repl-%1").arg(n));
        QCOMPARE(script(QStringLiteral("db.sh"), {QStringLiteral("replication-user")}, env), 0);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), court.connection);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(court.port);
        db.setUserName(QStringLiteral("root"));
        db.setPassword(QStringLiteral("court-%1-root").arg(n));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        courts << court;
    }
    // Court 2 reaches the office through a link that can be cut.
    link2 = std::make_unique<Link>(courts.at(1).port);

    officeDbPort = freePort();
    QCOMPARE(script(QStringLiteral("office.sh"), {QStringLiteral("start")}, officeEnv()), 0);
    for (const CourtDb &court : qAsConst(courts)) {
        // Only the office goes through the link. The test's own connection to court 2 uses the
        // direct port and keeps working while the link is cut.
        const quint16 port = court.number == 2 ? link2->port() : court.port;
        // The password as a person types it: on the script's input.
        QCOMPARE(script(QStringLiteral("office.sh"),
                        {QStringLiteral("add-court"), QString::number(court.number), QStringLiteral("127.0.0.1"),
                         QString::number(port)},
                        officeEnv(), nullptr, QStringLiteral("repl-%1\n").arg(court.number).toUtf8()),
                 0);
    }
    QSqlDatabase officeDb = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("office"));
    officeDb.setUserName(systemUser());
    officeDb.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + dir.filePath(QStringLiteral("office/mysqld.sock")));
    QVERIFY2(officeDb.open(), qPrintable(officeDb.lastError().text()));

    // The office program as a person starts it.
    QProcessEnvironment env = officeEnv();
    office.setProcessEnvironment(env);
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(QStringLiteral(ZAVO_OFFICE_EXE), {QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(office.waitForStarted());
    QByteArray said;
    // Output can arrive in pieces, so it is collected until the word is there. From "port 40123"
    // the five characters of "port " are skipped and 40123 is read; text that is no number gives 0
    // and fails below.
    QTRY_VERIFY_WITH_TIMEOUT((said += office.readAll()).contains("port "), 10000);
    const QByteArray line = said.mid(said.indexOf("port ") + 5);
    pagePort = quint16(line.left(line.indexOf('\n')).trimmed().toUInt());
    QVERIFY(pagePort > 0);
}

// Runs after failed tests too, hence the check whether the office program is up at all. It is
// stopped before its database and gets 10 s to end by itself. Each named connection is removed
// before its server is stopped.
void TestOffice::cleanupTestCase()
{
    if (office.state() != QProcess::NotRunning) {
        office.terminate();
        if (!office.waitForFinished(10000))
            office.kill();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("office"));
    script(QStringLiteral("office.sh"), {QStringLiteral("stop")}, officeEnv());
    for (const CourtDb &court : qAsConst(courts)) {
        QSqlDatabase::removeDatabase(court.connection);
        script(QStringLiteral("db.sh"), {QStringLiteral("stop")}, courtEnv(court));
    }
}

void TestOffice::courtsAreReadyToReplicate()
{
    for (const CourtDb &court : qAsConst(courts)) {
        // Each court's own server id and GTID domain: the office tells the courts apart by them.
        QCOMPARE(scalar(court.connection, QStringLiteral("SELECT @@server_id")), qlonglong(court.number));
        QCOMPARE(scalar(court.connection, QStringLiteral("SELECT @@gtid_domain_id")), qlonglong(court.number));
        // The office reads the courts' changes from the binary log; with it off there would be
        // nothing to replicate.
        QCOMPARE(scalar(court.connection, QStringLiteral("SELECT @@log_bin")), 1LL);
        QSqlQuery grants(QSqlDatabase::database(court.connection));
        QVERIFY(grants.exec(QStringLiteral("SHOW GRANTS FOR 'zavo_repl'@'%'")));
        QStringList all;
        while (grants.next())
            all << grants.value(0).toString();
        QCOMPARE(all.size(), 1);
        QVERIFY2(all.first().startsWith(QLatin1String("GRANT REPLICATION SLAVE ON *.*")), qPrintable(all.first()));
    }
    // The courts' accounts stay on the courts.
    QCOMPARE(scalar(QStringLiteral("office"),
                    QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User IN ('zavo_repl', 'root') AND "
                                   "Host <> 'localhost'")),
             0LL);
}

void TestOffice::officeHoldsEveryCourtThroughCutAndRestart()
{
    QList<QProcess *> loads;
    // A failed check returns from the test at once; the guard then kills the loads still running.
    // It holds the list by reference, so loads added later are covered, and for those already
    // ended kill() has no effect.
    const auto stopLoads = qScopeGuard([&] {
        for (QProcess *load : qAsConst(loads)) {
            load->kill();
            load->waitForFinished();
        }
    });
    for (const CourtDb &court : qAsConst(courts)) {
        auto *load = new QProcess(this);
        QProcessEnvironment env = courtEnv(court);
        load->setProcessEnvironment(env);
        load->setProcessChannelMode(QProcess::MergedChannels);
        // The judging asked for, 45 s, is longer than the 30 s cut, so that court 2 has rows to
        // catch up on afterwards.
        load->start(QStringLiteral(ZAVO_COURTLOAD_EXE),
                    {QStringLiteral("--court"), QString::number(court.number), QStringLiteral("--seconds"),
                     QStringLiteral("45"), QStringLiteral("--pace-ms"), QStringLiteral("150")});
        QVERIFY(load->waitForStarted());
        loads << load;
    }
    // All three courts on the page, judging.
    const auto courtsOnPage = [&] {
        QSet<int> seen;
        for (const QJsonValue &c : page(QStringLiteral("/api/now")).value(QStringLiteral("courts")).toArray()) {
            const QJsonObject court = c.toObject();
            if (!court.value(QStringLiteral("last")).isNull())
                seen.insert(court.value(QStringLiteral("court")).toInt());
        }
        return seen;
    };
    QTRY_COMPARE_WITH_TIMEOUT(courtsOnPage(), (QSet<int>{1, 2, 3}), 20000);

    // Each call fetches the page again, so the polling macros see fresh states. A court not listed
    // gives an empty object, whose state reads as an empty string and lets the polling go on.
    const auto linkOf = [&](int number) {
        for (const QJsonValue &c : page(QStringLiteral("/api/now")).value(QStringLiteral("courts")).toArray())
            if (c.toObject().value(QStringLiteral("court")).toInt() == number)
                return c.toObject().value(QStringLiteral("link")).toObject();
        return QJsonObject();
    };
    // Court 2 has to be connected first; otherwise the "cut" expected below could be a state from
    // before the link was cut.
    QTRY_COMPARE_WITH_TIMEOUT(linkOf(2).value(QStringLiteral("state")).toString(), QStringLiteral("connected"), 15000);
    // Court 2's link is cut for 30 s; the office server is restarted meanwhile.
    QElapsedTimer cut;
    cut.start();
    link2->cut(true);
    QTRY_COMPARE_WITH_TIMEOUT(linkOf(2).value(QStringLiteral("state")).toString(), QStringLiteral("cut"), 15000);
    // When the court's data was last current, for the page to say.
    QVERIFY(!linkOf(2).value(QStringLiteral("lastCurrent")).toString().isEmpty());
    QCOMPARE(linkOf(1).value(QStringLiteral("state")).toString(), QStringLiteral("connected"));

    QCOMPARE(script(QStringLiteral("office.sh"), {QStringLiteral("stop")}, officeEnv()), 0);
    // With the office database down, the page still answers but gives court 1 the state "office",
    // which tells this apart from a court whose own link is cut.
    QTRY_COMPARE_WITH_TIMEOUT(linkOf(1).value(QStringLiteral("state")).toString(), QStringLiteral("office"), 10000);
    QCOMPARE(script(QStringLiteral("office.sh"), {QStringLiteral("start")}, officeEnv()), 0);
    // The stop broke this connection, so it is opened afresh before later queries use it.
    QSqlDatabase::database(QStringLiteral("office")).close();
    QVERIFY(QSqlDatabase::database(QStringLiteral("office")).open());
    // No command is given to resume replication: court 1 has to come back with the server, while
    // court 2 stays cut because its link still is.
    QTRY_COMPARE_WITH_TIMEOUT(linkOf(1).value(QStringLiteral("state")).toString(), QStringLiteral("connected"), 15000);
    QCOMPARE(linkOf(2).value(QStringLiteral("state")).toString(), QStringLiteral("cut"));

    QTRY_VERIFY_WITH_TIMEOUT(cut.elapsed() >= 30000, 40000);
    link2->cut(false);

    for (QProcess *load : qAsConst(loads)) {
        QTRY_VERIFY_WITH_TIMEOUT(load->state() == QProcess::NotRunning, 120000);
        const QString said = QString::fromUtf8(load->readAll());
        QVERIFY2(load->exitStatus() == QProcess::NormalExit && load->exitCode() == 0, qPrintable(said));
        for (const QString &line : said.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("court ")))
                qInfo().noquote() << line;
    }

    // Caught up by itself: exactly the courts' rows, nothing twice.
    for (const CourtDb &court : qAsConst(courts)) {
        QString difference;
        QTRY_VERIFY2_WITH_TIMEOUT(officeMatches(court, &difference), qPrintable(difference), 60000);
    }
    // The page: every court connected, its latest result the court's own.
    for (const CourtDb &court : qAsConst(courts)) {
        QTRY_COMPARE_WITH_TIMEOUT(linkOf(court.number).value(QStringLiteral("state")).toString(),
                                  QStringLiteral("connected"), 20000);
        // The expected athlete comes from the court's own database: the latest finish time wins,
        // and for equal times the higher id.
        QSqlQuery q(QSqlDatabase::database(court.connection));
        QVERIFY(q.exec(QStringLiteral("SELECT vistuplenie_sportsmen FROM zovazi.vistuplenie WHERE "
                                      "vistuplenie_zaversheno = 1 ORDER BY vistuplenie_finishedAt DESC, "
                                      "idvistuplenie DESC LIMIT 1"))
                && q.next());
        const QString latest = q.value(0).toString();
        const auto lastOnPage = [&] {
            for (const QJsonValue &c : page(QStringLiteral("/api/now")).value(QStringLiteral("courts")).toArray())
                if (c.toObject().value(QStringLiteral("court")).toInt() == court.number)
                    return c.toObject()
                        .value(QStringLiteral("last"))
                        .toObject()
                        .value(QStringLiteral("athlete"))
                        .toString();
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastOnPage(), latest, 10000);
    }
    // Every court's categories, and a ranking of each asked for by its court.
    const QJsonArray categories = page(QStringLiteral("/api/categories")).value(QStringLiteral("categories")).toArray();
    QSet<int> withCategories;
    for (const QJsonValue &v : categories)
        withCategories.insert(v.toObject().value(QStringLiteral("court")).toInt());
    QCOMPARE(withCategories, (QSet<int>{1, 2, 3}));
    for (const CourtDb &court : qAsConst(courts)) {
        int status = 0;
        // The category is encoded because it holds a space and Cyrillic letters. It is filled in
        // after the court number, for the same reason as the path in page().
        const QJsonObject ranking = page(
            QStringLiteral("/api/ranking?court=%1&round=1&category=%2")
                .arg(court.number)
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Группа %1-1").arg(court.number)))),
            &status);
        QCOMPARE(status, 200);
        QCOMPARE(ranking.value(QStringLiteral("rows")).toArray().size(), 8);
    }
    // Nothing the office was given to reach the courts is on the page.
    for (const QString &path : {QStringLiteral("/api/now"), QStringLiteral("/api/queue")}) {
        const QByteArray body = QJsonDocument(page(path)).toJson();
        // The three texts are the start of the courts' replication passwords, the account name and
        // the address the courts were added with.
        QVERIFY(!body.contains("repl-") && !body.contains("zavo_repl") && !body.contains("127.0.0.1"));
    }
}

void TestOffice::badCourtsAreRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const QString court1 = QString::number(courts.at(0).port);
    // Exit code 2 stands for arguments or input that cannot be used, 1 for a court that cannot be
    // added as asked.
    QTest::newRow("no number") << QStringList{QStringLiteral("x"), QStringLiteral("h"), QStringLiteral("1")}
                               << QByteArray("pw\n") << 2 << QStringLiteral("not a court number");
    QTest::newRow("court 0") << QStringList{QStringLiteral("0"), QStringLiteral("h"), QStringLiteral("1")}
                             << QByteArray("pw\n") << 2 << QStringLiteral("not a court number");
    QTest::newRow("host with a quote") << QStringList{QStringLiteral("7"), QStringLiteral("h'; DROP DATABASE x; --"),
                                                      QStringLiteral("1")}
                                       << QByteArray("pw\n") << 2 << QStringLiteral("not a host name");
    QTest::newRow("port too large") << QStringList{QStringLiteral("7"), QStringLiteral("h"), QStringLiteral("70000")}
                                    << QByteArray("pw\n") << 2 << QStringLiteral("not a port");
    // Host and port lead to a running court, so the lack of a password is the one thing to refuse.
    QTest::newRow("no password") << QStringList{QStringLiteral("7"), QStringLiteral("127.0.0.1"), court1}
                                 << QByteArray() << 2 << QStringLiteral("no replication password");
    QTest::newRow("already replicated") << QStringList{QStringLiteral("1"), QStringLiteral("h"), QStringLiteral("1")}
                                        << QByteArray("pw\n") << 1 << QStringLiteral("already replicated");
    // The court is asked before anything is made.
    QTest::newRow("wrong password") << QStringList{QStringLiteral("7"), QStringLiteral("127.0.0.1"), court1}
                                    << QByteArray("not-the-password\n") << 1
                                    << QStringLiteral("refused the replication account");
    // The password is right for court 1, but the number asked for is 7: the server id the court
    // reports gives it away.
    QTest::newRow("another court's server")
        << QStringList{QStringLiteral("7"), QStringLiteral("127.0.0.1"), court1} << QByteArray("repl-1\n") << 1
        << QStringLiteral("is court 1 (server id 1), not court 7");
}

void TestOffice::badCourtsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, password);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QString output;
    QCOMPARE(script(QStringLiteral("office.sh"), QStringList{QStringLiteral("add-court")} + args, officeEnv(), &output,
                    password),
             exitCode);
    QVERIFY2(output.contains(said), qPrintable(output));
    // Checked after each row: a refusal must leave no database behind, so just the three courts'
    // schemas exist. The underscore is escaped because LIKE takes a bare one for any character.
    QCOMPARE(scalar(QStringLiteral("office"),
                    QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE "
                                   "'zovazi\\_court%'")),
             3LL);
}

void TestOffice::aCourtThatDoesNotAnswerIsAddedAndShownCut()
{
    // A court whose network is not up yet: the office takes it and keeps trying.
    Link toCourt1(courts.at(0).port);
    // Cut before the court is added and never restored, so the server behind the link, which is
    // really court 1, does not answer as court 9.
    toCourt1.cut(true);
    QString output;
    QCOMPARE(script(QStringLiteral("office.sh"),
                    {QStringLiteral("add-court"), QStringLiteral("9"), QStringLiteral("127.0.0.1"),
                     QString::number(toCourt1.port())},
                    officeEnv(), &output, "repl-1\n"),
             0);
    QVERIFY2(output.contains(QLatin1String("does not answer now")), qPrintable(output));
    QString status;
    // The script is run again on each try. The pattern needs a line starting with "9 " and, as a
    // dot does not match a line end, "cut off" on that same line.
    QTRY_VERIFY_WITH_TIMEOUT(script(QStringLiteral("office.sh"), {QStringLiteral("status")}, officeEnv(), &status) == 0
                                 && status.contains(QRegularExpression(QStringLiteral("\\n9 .*cut off"))),
                             20000);
    const auto stateOf9 = [&] {
        for (const QJsonValue &c : page(QStringLiteral("/api/now")).value(QStringLiteral("courts")).toArray())
            if (c.toObject().value(QStringLiteral("court")).toInt() == 9)
                return c.toObject().value(QStringLiteral("link")).toObject().value(QStringLiteral("state")).toString();
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(stateOf9(), QStringLiteral("cut"), 15000);
    // Removed with its data, it leaves the page; the others stay.
    QCOMPARE(script(QStringLiteral("office.sh"),
                    {QStringLiteral("remove-court"), QStringLiteral("9"), QStringLiteral("--drop-data")}, officeEnv()),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf9(), QString(), 15000);
    // A page that failed to load would also give an empty state for court 9; three courts listed
    // show that it did answer.
    QCOMPARE(page(QStringLiteral("/api/now")).value(QStringLiteral("courts")).toArray().size(), 3);
}

QTEST_GUILESS_MAIN(TestOffice)
#include "tst_office.moc"
