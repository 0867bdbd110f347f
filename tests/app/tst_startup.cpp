/*
 * Checks what the program sets up as it starts: a translation picked from a list of languages and
 * the application name that follows from it, the style sheet and logo among the embedded
 * resources, and the lines of the log file. Translator, application name and message handler
 * belong to the whole process, so the tests take their translator and handler out again before
 * going on.
 */
#include "base/logging.h"
#include "base/startup.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QSvgRenderer>
#include <QTranslator>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { store.reset(new TestSupport::IsolatedStore); }
    void translationChoice_data();
    void translationChoice();
    void embeddedResources();
    void fileLogLines();

private:
    QScopedPointer<TestSupport::IsolatedStore> store;
};

void TestStartup::translationChoice_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("appName");

    // German comes first but Russian is expected: a language without a translation is passed over
    // for the next one in the list.
    QTest::newRow("german then russian") << QStringList{"de-DE", "ru-RU"} << "ЗАВО-сервер";
    QTest::newRow("english only") << QStringList{"en-US"} << "ZAVO server";
    // An empty list ends like English alone: no translator, and the source texts stay.
    QTest::newRow("none") << QStringList{} << "ZAVO server";
}

void TestStartup::translationChoice()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, appName);

    QTranslator *translator = Startup::installTranslation(*qApp, languages);
    Startup::nameApplication();
    QCOMPARE(QCoreApplication::applicationName(), appName);
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(ZAVO_VERSION));
    // A translator must come back exactly when the name is not the English one.
    QCOMPARE(translator != nullptr, appName != QLatin1String("ZAVO server"));
    if (translator) {
        QCOMPARE(QCoreApplication::translate("main", "Sports referee server for competitions"),
                 QStringLiteral("Сервер спортивного судейства для соревнований"));
        // Qt's standard buttons follow the operator's language too.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        // Left installed, it would go on translating in the next row, which expects the English
        // name. The caller owns the translator, hence the delete.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void TestStartup::embeddedResources()
{
    const QString css = Startup::loadStyleSheet();
    QVERIFY(css.contains(QStringLiteral("QPushButton[styleclass=\"judgesbtnON\"]")));
    QVERIFY(css.contains(QStringLiteral("QTabWidget[styleclass=\"tabwidget\"]::tab-bar")));
    // isValid() is false both for a missing file and for one that does not parse.
    QSvgRenderer logo(QStringLiteral(":/img/ZAVO_logo/zavo-server.svg"));
    QVERIFY(logo.isValid());
}

void TestStartup::fileLogLines()
{
    // The log lives in the user's data folder under "ZAVO", whatever the app is called.
    QVERIFY(defaultLogFilePath().endsWith(QStringLiteral("/ZAVO/zavo-server.log")));

    const QString path = store->path() + QStringLiteral("/logs/zavo-server.log");
    for (int run = 0; run < 2; ++run) { // a second run appends to the first one's lines
        QVERIFY(openLogFile(path));
        QtMessageHandler previous = qInstallMessageHandler(messageHandler);
        qWarning() << "startServer Start!";
        qCDebug(logDebug) << "Disc.....";
        // The former handler returns before the file is closed, so no later message is sent to a
        // closed log.
        qInstallMessageHandler(previous);
        closeLogFile();
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Two runs of two messages; a second run that truncated the file would leave 2.
    QCOMPARE(lines.size(), 4);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    QVERIFY(stamp.match(lines[0]).hasMatch());
    QVERIFY2(lines[0].endsWith(QStringLiteral(" WRN default: startServer Start!")), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(QStringLiteral(" DBG Debug: Disc.....")), qPrintable(lines[1]));
    // The stamp fills 24 characters: date 10, space 1, time with milliseconds 12, space 1. What
    // follows must be equal in both runs.
    QCOMPARE(lines[2].mid(24), lines[0].mid(24));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
