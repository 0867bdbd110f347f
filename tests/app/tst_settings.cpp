/*
 * Checks that settings read as zero, empty text or an empty object from a fresh store, and that a
 * value written through one SettingsHelper is seen at once by a second one and by a plain
 * QSettings. The setter check is table driven: a row carries a key, a setter call, a getter call
 * and the expected value, so one body serves numbers and texts alike.
 */
#include "base/settingshelper.h"
#include "tests/support/testsupport.h"

#include <QSettings>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, and nothing clears the store between tests, so the defaults test has to stay
    // declared ahead of those that write: Qt Test runs the slots in the order of declaration.
    void initTestCase() { store.reset(new TestSupport::IsolatedStore); }
    void freshStoreDefaults();
    void setterIsSeenAtOnce_data();
    void setterIsSeenAtOnce();
    void screenSizeRoundTrip();

private:
    QScopedPointer<TestSupport::IsolatedStore> store;
};

void TestSettings::freshStoreDefaults()
{
    SettingsHelper s;
    QCOMPARE(s.startInt(), 0);
    QCOMPARE(s.vidInt(), 0);
    QCOMPARE(s.kortInt(), 0);
    QCOMPARE(s.baseInt(), 0);
    QCOMPARE(s.systInt(), 0);
    QCOMPARE(s.ksudInt(), 0);
    QCOMPARE(s.idconnectInt(), 0);
    // QCOMPARE takes a null and an empty QString as equal, so these checks do not tell the two
    // apart.
    QCOMPARE(s.hostString(), QString());
    QCOMPARE(s.urlString(), QString());
    QCOMPARE(s.directoryString(), QString());
    QCOMPARE(s.titleString(), QString());
    QCOMPARE(s.objScreenSize(), QJsonObject());
}

// Each row: the key, a setter call, and the value a getter must return.
using Setter = std::function<void(SettingsHelper &)>;
using Getter = std::function<QVariant(const SettingsHelper &)>;
// Qt Test keeps table cells by their metatype; this lets the two function types serve as columns.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)

void TestSettings::setterIsSeenAtOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Setter>("set");
    QTest::addColumn<Getter>("get");
    QTest::addColumn<QVariant>("expected");

    // The key doubles as the row's name, so a failure names the setting.
    auto row = [](const char *key, Setter set, Getter get, QVariant expected) {
        QTest::newRow(key) << QString::fromLatin1(key) << set << get << expected;
    };
    row(
        "SETTINGS_START", [](SettingsHelper &s) { s.start(4); }, [](const SettingsHelper &s) { return s.startInt(); },
        4);
    row(
        "SETTINGS_VID", [](SettingsHelper &s) { s.vid(2); }, [](const SettingsHelper &s) { return s.vidInt(); }, 2);
    row(
        "SETTINGS_KORT", [](SettingsHelper &s) { s.kort(7); }, [](const SettingsHelper &s) { return s.kortInt(); }, 7);
    row(
        "SETTINGS_BASE", [](SettingsHelper &s) { s.base(1); }, [](const SettingsHelper &s) { return s.baseInt(); }, 1);
    row(
        "SETTINGS_SYST", [](SettingsHelper &s) { s.syst(3); }, [](const SettingsHelper &s) { return s.systInt(); }, 3);
    row(
        "SETTINGS_KSUD", [](SettingsHelper &s) { s.ksud(5); }, [](const SettingsHelper &s) { return s.ksudInt(); }, 5);
    row(
        "SETTINGS_IDCONNECT", [](SettingsHelper &s) { s.idconnect(9); },
        [](const SettingsHelper &s) { return s.idconnectInt(); }, 9);
    row(
        "SETTINGS_HOST", [](SettingsHelper &s) { s.host(QStringLiteral("10.0.0.7")); },
        [](const SettingsHelper &s) { return s.hostString(); }, QStringLiteral("10.0.0.7"));
    row(
        "SETTINGS_URL", [](SettingsHelper &s) { s.url(QStringLiteral("http://x/")); },
        [](const SettingsHelper &s) { return s.urlString(); }, QStringLiteral("http://x/"));
    // The Cyrillic letters, spaces and quotes must come back unchanged. The key is read literally
    // later, so its SETTING_ prefix, unlike the SETTINGS_ of the rows above, matters.
    row(
        "SETTING_DIRECTORY", [](SettingsHelper &s) { s.directory(QStringLiteral("/tmp/Итоги 'корт' 2")); },
        [](const SettingsHelper &s) { return s.directoryString(); }, QStringLiteral("/tmp/Итоги 'корт' 2"));
    row(
        "SETTING_TITLE", [](SettingsHelper &s) { s.title(QStringLiteral("Кубок")); },
        [](const SettingsHelper &s) { return s.titleString(); }, QStringLiteral("Кубок"));
}

void TestSettings::setterIsSeenAtOnce()
{
    QFETCH(QString, key);
    QFETCH(Setter, set);
    QFETCH(Getter, get);
    QFETCH(QVariant, expected);

    SettingsHelper writer;
    set(writer);
    // A separate accessor and a direct read of the store, as the terminal server does.
    SettingsHelper reader;
    QCOMPARE(get(reader), expected);
    QSettings direct(QStringLiteral("ZAVO"), QStringLiteral("ZAVO"));
    // Compared as text, since QSettings may hand a stored number back as a string: 4 and "4" both
    // give "4".
    QCOMPARE(direct.value(key).toString(), expected.toString());
}

void TestSettings::screenSizeRoundTrip()
{
    // The fractional 42.5 would expose a store that cuts numbers to integers.
    const QJsonObject size{{"width", 1920}, {"height", 1080}, {"font", 42.5}};
    // Two temporaries, so the value cannot come from a member kept by the writing object.
    SettingsHelper().scrennSize(size);
    QCOMPARE(SettingsHelper().objScreenSize(), size);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
