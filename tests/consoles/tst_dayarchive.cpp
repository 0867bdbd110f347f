/*
 * Runs a real court against a test database and checks the copies it writes to disk, how they are
 * thinned out, and that they can be restored. Each test builds its own court, seats judges or adds
 * athletes as needed, then clicks the console's buttons or sends requests to the court's core.
 * Results are read back from three sides: the files in the archive folder, the rows in the
 * database and the messages caught by the scripted dialogs. The fixture is reset before each test,
 * and the court is deleted before the fixture closes.
 */
#include "base/settingshelper.h"
#include "competition/court.h"
#include "consoles/mainwindow.h"
#include "store/dayarchive.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// The day's archive: a copy of the court's database before «Очистить», on
// demand and every half hour of competition, and brought back onto another
// server by scripts/db.sh restore.
class TestDayArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copyOnDemandAndBeforeClearing();
    void clearingRefusedWithoutACopy();
    void regularCopiesKeepTheLastFew();
    void restoredOntoAnotherServer();

private:
    int count(const QString &sql);
    // One performance graded by every judge and accepted.
    bool runOne();

    TestSupport::Fixture fixture;
    // Handed out by the fixture anew in init(); nothing here deletes it.
    ScriptedDialogs *answers = nullptr;
    // Created by each test and deleted in cleanup(), which QtTest also runs after a failed test,
    // so an early return leaves no court behind.
    TestCourt *court = nullptr;
};

void TestDayArchive::initTestCase()
{
    // A failure in initTestCase() makes QtTest skip the tests themselves.
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestDayArchive::init()
{
    answers = fixture.reset();
}

void TestDayArchive::cleanup()
{
    delete court;
    court = nullptr;
    fixture.close();
}

// Gives -1 when the query yields no row, so a failed query cannot pass for a count of 0.
int TestDayArchive::count(const QString &sql)
{
    QSqlQuery q(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

bool TestDayArchive::runOne()
{
    court->click("start");
    // The accept button is enabled only some time after the start, so it is waited for; on a
    // timeout nothing is accepted and the caller's QVERIFY fails.
    if (!TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }))
        return false;
    court->click("prinat");
    return true;
}

void TestDayArchive::copyOnDemandAndBeforeClearing()
{
    court = new TestCourt(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("Юниоры", {"Ким Ана", "Ли Сора"}, 1);
    QVERIFY(runOne());
    const QDir folder(court->core->archiveFolder());

    // «Архив дня»: the copy and its checksum are named to the secretary.
    court->window->findChild<QPushButton *>("btnArchive")->click();
    court->settle();
    QCOMPARE(answers->shown.last().kind, QStringLiteral("information"));
    const QStringList copies = folder.entryList({"zavo-court1-*.sql"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString path = folder.filePath(copies.first());
    QVERIFY2(answers->shown.last().text.contains(QDir::toNativeSeparators(path)),
             qPrintable(answers->shown.last().text));
    QVERIFY(DayArchive::verify(path));
    QFile dump(path);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    // The dump is compared as raw bytes, so this also shows that names are written in UTF-8.
    QVERIFY(text.contains("Ли Сора"));
    QVERIFY(folder.entryList({"*.part"}, QDir::Files).isEmpty());

    // «Очистить» copies first, then clears.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomance");
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0);
    const QStringList after = folder.entryList({"zavo-court1-*.sql"}, QDir::Files);
    QCOMPARE(after.size(), 2);
    for (const QString &copy : after)
        QVERIFY(DayArchive::verify(folder.filePath(copy)));
    // The copy before clearing holds what was cleared.
    QString before;
    // Exactly two names are listed and one is the copy made on demand, so the name that differs
    // from it is the copy made by clearing.
    for (const QString &copy : after)
        before = copy != copies.first() ? copy : before;
    QFile cleared(folder.filePath(before));
    QVERIFY(cleared.open(QIODevice::ReadOnly));
    QVERIFY(cleared.readAll().contains("Ким Ана"));

    // A copy altered afterwards no longer matches its checksum.
    QVERIFY(cleared.copy(folder.filePath("altered.sql")));
    // The checksum is looked for beside the copy under the same name plus ".sha256", so it has to
    // be copied under the new name too.
    QVERIFY(QFile::copy(folder.filePath(before) + ".sha256", folder.filePath("altered.sql.sha256")));
    QFile altered(folder.filePath("altered.sql"));
    QVERIFY(altered.open(QIODevice::ReadWrite));
    altered.seek(altered.size() / 2);
    // peek() leaves the position where it is, so the write below replaces this very byte. Choosing
    // 'y' when it is already 'x' guarantees a change, and the file keeps its size: only its
    // content can give it away.
    const char byte = altered.peek(1).at(0);
    altered.write(QByteArray(1, byte == 'x' ? 'y' : 'x'));
    altered.close();
    QString why;
    QVERIFY(!DayArchive::verify(folder.filePath("altered.sql"), &why));
    QVERIFY(why.contains("Контрольная сумма"));
}

void TestDayArchive::clearingRefusedWithoutACopy()
{
    court = new TestCourt(3);
    court->addAthletes("Юниоры", {"Ким Ана", "Ли Сора"}, 1);
    // A folder that cannot exist: its parent is a file (even root cannot write there).
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsHelper().archiveDirectory(dir.filePath("file/archive"));

    // Has to be announced before the click; the test also fails if this warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("copy of the database not written"));
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomance");
    QCOMPARE(answers->shown.last().kind, QStringLiteral("warning"));
    QVERIFY2(answers->shown.last().text.startsWith("Выступления не удалены: копия базы перед очисткой не записана."),
             qPrintable(answers->shown.last().text));
    // Two athletes with one performance each: both rows are still there although the secretary
    // answered Yes.
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 2);
}

void TestDayArchive::regularCopiesKeepTheLastFew()
{
    court = new TestCourt(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("Юниоры", {"Ким Ана", "Ли Сора"}, 1);
    QDir folder(court->core->archiveFolder());
    QVERIFY(folder.mkpath("."));
    // Copies of earlier in the day, regular ones and one asked for.
    QStringList older;
    for (int i = 0; i < DayArchive::periodicKept + 2; ++i) {
        const QString name = QStringLiteral("zavo-court1-2026-01-01-0%1000-auto.sql").arg(i);
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        // Empty is enough, as only the fresh copy is verified below.
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
        QFile(folder.filePath(name + ".sha256")).open(QIODevice::WriteOnly);
        older << name;
    }
    QFile(folder.filePath("zavo-court1-2026-01-01-000000.sql")).open(QIODevice::WriteOnly);

    // A short interval makes a regular copy fall due within the 20 seconds waited for below.
    court->core->request([](Court &c) { c.setArchiveInterval(50); });
    QVERIFY(runOne());
    // Regular copies that the test did not plant itself, listed from disk again at each call.
    auto fresh = [&] {
        QStringList found = folder.entryList({"zavo-court1-*-auto.sql"}, QDir::Files);
        for (const QString &name : older)
            found.removeAll(name);
        return found;
    };
    QVERIFY(TestCourt::waitUntil([&] { return fresh().size() == 1; }, 20000));
    QVERIFY(DayArchive::verify(folder.filePath(fresh().first())));
    // The newest few regular copies stay; the one asked for is not thinned out.
    const QStringList regular = folder.entryList({"zavo-court1-*-auto.sql"}, QDir::Files, QDir::Name);
    // There were periodicKept + 2 planted copies and at least one fresh one, so three or more had
    // to go, the oldest first and each with its checksum file.
    QCOMPARE(regular.size(), DayArchive::periodicKept);
    QVERIFY(!regular.contains(older.first()));
    QVERIFY(!QFile::exists(folder.filePath(older.first() + ".sha256")));
    QVERIFY(QFile::exists(folder.filePath("zavo-court1-2026-01-01-000000.sql")));
}

// Another laptop: an empty private server of its own, the copy restored by
// the script, the same rows in every table.
void TestDayArchive::restoredOntoAnotherServer()
{
    court = new TestCourt(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("Юниоры", {"Ким Ана", "Ли Сора", "Пак Мина"}, 1);
    QVERIFY(runOne());
    QVERIFY(runOne());
    DayArchive::Result copy;
    // The first function does the work on the court and the second receives its result later;
    // settle() must come before `copy` is read.
    court->core->request(
        court->window, [](Court &c) { return c.archiveNow(DayArchive::Kind::OnDemand); },
        [&copy](const DayArchive::Result &written) { copy = written; });
    QVERIFY(court->settle());
    QVERIFY2(copy.ok, qPrintable(copy.error));

    QTemporaryDir other;
    quint16 port = 0;
    {
        // Port 0 lets the system choose a free port. The block ends the probe's listening, so the
        // new server can take that port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const QString script = qEnvironmentVariableIsSet("ZAVO_DB_CTL") ? qEnvironmentVariable("ZAVO_DB_CTL")
                                                                    : QStringLiteral(ZAVO_SOURCE_DIR "/scripts/db.sh");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The data folder lies inside the temporary directory and the settings go only to the script's
    // processes, so the test's own server is not touched.
    env.insert("ZAVO_DB_DATADIR", other.filePath("db"));
    env.insert("ZAVO_DB_PORT", QString::number(port));
    env.insert("ZAVO_DB_FAST", "1");
    env.insert("ZAVO_DB_PASSWORD", "другой ноутбук");
    // Runs the script and returns its exit code, or -1 if it crashed; `said` receives normal and
    // error output together.
    auto db = [&](const QStringList &args, QString *said = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(script, args);
        p.waitForFinished(120000);
        if (said)
            *said = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // QVERIFY and QCOMPARE return from the function on failure, so the server is stopped by a
    // destructor. Being declared after `other`, it runs before the data folder is removed.
    struct Stop
    {
        std::function<void()> run;
        ~Stop() { run(); }
    } stop{[&] { db({"stop"}); }};
    QString said;
    QCOMPARE(db({"start"}, &said), 0);

    // A copy that does not match its checksum is not restored.
    const QString altered = other.filePath("altered.sql");
    QVERIFY(QFile::copy(copy.path, altered));
    QVERIFY(QFile::copy(copy.path + ".sha256", altered + ".sha256"));
    {
        QFile f(altered);
        QVERIFY(f.open(QIODevice::Append));
        f.write("-- one more line\n");
    }
    QVERIFY(db({"restore", altered}, &said) != 0);
    QVERIFY2(said.contains("does not match its checksum"), qPrintable(said));

    QCOMPARE(db({"restore", copy.path}, &said), 0);
    QVERIFY2(said.contains("restored"), qPrintable(said));

    // A named connection leaves the default one, which the queries without a connection use, on
    // the court's database.
    QSqlDatabase laptop = QSqlDatabase::addDatabase("QMYSQL", "laptop");
    laptop.setHostName("127.0.0.1");
    laptop.setPort(port);
    laptop.setUserName("root");
    laptop.setPassword("другой ноутбук");
    laptop.setDatabaseName("zovazi");
    QVERIFY2(laptop.open(), qPrintable(laptop.lastError().text()));
    {
        QSqlQuery tables(QStringLiteral("SHOW TABLES"));
        int compared = 0;
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            const QString sql = QStringLiteral("CHECKSUM TABLE zovazi.`%1`").arg(table);
            QSqlQuery here(sql), there(sql, laptop);
            QVERIFY(here.next() && there.next());
            // Column 0 is the table's name and column 1 its checksum. A table absent from the
            // restored server gives NULL there and so differs.
            QVERIFY2(here.value(1) == there.value(1), qPrintable(table));
            ++compared;
        }
        // Without this, an empty list of tables would pass as a perfect match.
        QVERIFY(compared >= 10);
        QSqlQuery ranked(QStringLiteral("SELECT COUNT(*) FROM rang"), laptop);
        QVERIFY(ranked.next());
        // Three athletes were entered but only two performances were run and accepted.
        QCOMPARE(ranked.value(0).toInt(), 2);
    }
    laptop.close();
    laptop = QSqlDatabase();
    QSqlDatabase::removeDatabase("laptop");

    // A server that holds a day already is only overwritten when asked.
    QVERIFY(db({"restore", copy.path}, &said) != 0);
    QVERIFY2(said.contains("--replace"), qPrintable(said));
    QCOMPARE(db({"restore", copy.path, "--replace"}, &said), 0);
}

QTEST_MAIN(TestDayArchive)
#include "tst_dayarchive.moc"
