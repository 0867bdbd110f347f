/*
 * Keeps each of the operator's choices under a key of its own in one QSettings store. The setters
 * pass their value to write() and the getters convert what read() returns, so no state is held in
 * the object and any instance sees the same values. A key that was never written reads as an
 * invalid QVariant, which converts to 0, false or an empty value. Getters that need another
 * default, or must reject a bad value, check for it themselves.
 */
#include "base/settingshelper.h"

#include <QHostAddress>

#include <QSettings>

// Given to QSettings explicitly, these names keep the store in one place. QCoreApplication's own
// application name is translated, so a store named after it would change with the language.
const char *const SettingsHelper::organisationName = "ZAVO";
const char *const SettingsHelper::applicationName = "ZAVO";

void SettingsHelper::write(const QString &key, const QVariant &value)
{
    QSettings settings(QString::fromLatin1(organisationName), QString::fromLatin1(applicationName));
    settings.setValue(key, value);
    // Puts the value on disk before write() returns, so that another process reading the same
    // store finds it.
    settings.sync();
}

QVariant SettingsHelper::read(const QString &key)
{
    QSettings settings(QString::fromLatin1(organisationName), QString::fromLatin1(applicationName));
    // A text-based store may hand numbers and booleans back as strings. The getters' toInt() and
    // toBool() parse those: "8080" gives 8080 and "false" gives false.
    return settings.value(key);
}

void SettingsHelper::start(int value)
{
    // The key is the stored name: changing its text, here or in any other pair, loses the value
    // saved under the old one. Setter and getter must use the same text.
    write(QStringLiteral("SETTINGS_START"), value);
}
int SettingsHelper::startInt() const
{
    return read(QStringLiteral("SETTINGS_START")).toInt();
}
void SettingsHelper::vid(int value)
{
    write(QStringLiteral("SETTINGS_VID"), value);
}
int SettingsHelper::vidInt() const
{
    return read(QStringLiteral("SETTINGS_VID")).toInt();
}
void SettingsHelper::kort(int value)
{
    write(QStringLiteral("SETTINGS_KORT"), value);
}
int SettingsHelper::kortInt() const
{
    return read(QStringLiteral("SETTINGS_KORT")).toInt();
}
void SettingsHelper::base(int value)
{
    write(QStringLiteral("SETTINGS_BASE"), value);
}
int SettingsHelper::baseInt() const
{
    return read(QStringLiteral("SETTINGS_BASE")).toInt();
}
void SettingsHelper::syst(int value)
{
    write(QStringLiteral("SETTINGS_SYST"), value);
}
int SettingsHelper::systInt() const
{
    return read(QStringLiteral("SETTINGS_SYST")).toInt();
}

int SettingsHelper::courtSystem() const
{
    // The stored system is passed over, not changed: with vid 2 and syst 3 the answer is 1, and
    // once vid is 1 again it is 3. While vid was never set it reads as 0, so syst decides.
    return vidInt() == 2 ? 1 : systInt();
}
void SettingsHelper::ksud(int value)
{
    write(QStringLiteral("SETTINGS_KSUD"), value);
}
int SettingsHelper::ksudInt() const
{
    return read(QStringLiteral("SETTINGS_KSUD")).toInt();
}
void SettingsHelper::idconnect(int value)
{
    write(QStringLiteral("SETTINGS_IDCONNECT"), value);
}
int SettingsHelper::idconnectInt() const
{
    return read(QStringLiteral("SETTINGS_IDCONNECT")).toInt();
}
void SettingsHelper::host(const QString &value)
{
    write(QStringLiteral("SETTINGS_HOST"), value);
}
QString SettingsHelper::hostString() const
{
    return read(QStringLiteral("SETTINGS_HOST")).toString();
}
void SettingsHelper::url(const QString &value)
{
    write(QStringLiteral("SETTINGS_URL"), value);
}
QString SettingsHelper::urlString() const
{
    return read(QStringLiteral("SETTINGS_URL")).toString();
}
void SettingsHelper::directory(const QString &value)
{
    // The keys from here on begin with SETTING_, those above with SETTINGS_. The difference is
    // part of the stored names and must be kept.
    write(QStringLiteral("SETTING_DIRECTORY"), value);
}
QString SettingsHelper::directoryString() const
{
    return read(QStringLiteral("SETTING_DIRECTORY")).toString();
}

void SettingsHelper::archiveDirectory(const QString &value)
{
    write(QStringLiteral("SETTING_ARCHIVE_DIRECTORY"), value);
}

QString SettingsHelper::archiveDirectoryString() const
{
    return read(QStringLiteral("SETTING_ARCHIVE_DIRECTORY")).toString();
}
void SettingsHelper::medalCounts(const QString &value)
{
    write(QStringLiteral("SETTING_MEDAL_COUNTS"), value);
}

QString SettingsHelper::medalCountsString() const
{
    return read(QStringLiteral("SETTING_MEDAL_COUNTS")).toString();
}

void SettingsHelper::medalPoints(const QString &value)
{
    write(QStringLiteral("SETTING_MEDAL_POINTS"), value);
}

QString SettingsHelper::medalPointsString() const
{
    return read(QStringLiteral("SETTING_MEDAL_POINTS")).toString();
}

void SettingsHelper::medalsByPoints(bool value)
{
    write(QStringLiteral("SETTING_MEDALS_BY_POINTS"), value);
}

bool SettingsHelper::medalsByPointsBool() const
{
    return read(QStringLiteral("SETTING_MEDALS_BY_POINTS")).toBool();
}

Medals::Rule SettingsHelper::medalRule() const
{
    // Reads three keys in turn, each from the store, so a change of any of them shows in the next
    // call. Texts never set are passed on empty; this class puts no default in their place.
    return Medals::Rule::fromText(medalCountsString(), medalPointsString(), medalsByPointsBool());
}

void SettingsHelper::competition(const QString &value)
{
    write(QStringLiteral("SETTING_COMPETITION"), value);
}
QString SettingsHelper::competitionString() const
{
    return read(QStringLiteral("SETTING_COMPETITION")).toString();
}
void SettingsHelper::windowGeometry(const QByteArray &value)
{
    write(QStringLiteral("SETTING_WINDOW_GEOMETRY"), value);
}
QByteArray SettingsHelper::windowGeometry() const
{
    return read(QStringLiteral("SETTING_WINDOW_GEOMETRY")).toByteArray();
}
void SettingsHelper::title(const QString &value)
{
    write(QStringLiteral("SETTING_TITLE"), value);
}
QString SettingsHelper::titleString() const
{
    return read(QStringLiteral("SETTING_TITLE")).toString();
}
void SettingsHelper::scrennSize(const QJsonObject &value)
{
    write(QStringLiteral("SETTING_SCREEN"), value);
}
QJsonObject SettingsHelper::objScreenSize() const
{
    // A missing or unsuitable value gives an empty object, so readers must expect absent members.
    return read(QStringLiteral("SETTING_SCREEN")).toJsonObject();
}

void SettingsHelper::sideBySideForms(const QJsonObject &value)
{
    write(QStringLiteral("SETTING_SBS_FORMS"), value);
}
QJsonObject SettingsHelper::sideBySideFormsObject() const
{
    return read(QStringLiteral("SETTING_SBS_FORMS")).toJsonObject();
}

void SettingsHelper::liveEnabled(bool value)
{
    write(QStringLiteral("SETTING_LIVE_ENABLED"), value);
}
bool SettingsHelper::liveEnabledBool() const
{
    // Off until the secretary switches it on: nothing is served to a network by surprise.
    return read(QStringLiteral("SETTING_LIVE_ENABLED")).toBool();
}
void SettingsHelper::livePort(int value)
{
    write(QStringLiteral("SETTING_LIVE_PORT"), value);
}
int SettingsHelper::portSetting(const QString &key, int fallback)
{
    // 0 lets the system pick a free port (the tests do).
    bool ok = false;
    // ok is false for a missing value and for text that is no number, which tells them apart from
    // a stored 0. With fallback 8080, a stored 9000 gives 9000, 0 gives 0, and 70000, -5 or "abc"
    // give 8080.
    const int port = read(key).toInt(&ok);
    return ok && port >= 0 && port < 65536 ? port : fallback;
}
QString SettingsHelper::addressSetting(const QString &key)
{
    const QString address = read(key).toString().trimmed();
    return QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol ? address : QStringLiteral("127.0.0.1");
}
int SettingsHelper::livePortInt() const
{
    return portSetting(QStringLiteral("SETTING_LIVE_PORT"), 8080);
}
void SettingsHelper::liveAddress(const QString &value)
{
    write(QStringLiteral("SETTING_LIVE_ADDRESS"), value);
}
QString SettingsHelper::liveAddressString() const
{
    return addressSetting(QStringLiteral("SETTING_LIVE_ADDRESS"));
}
int SettingsHelper::officePortInt() const
{
    return portSetting(QStringLiteral("SETTING_OFFICE_PORT"), 8090);
}
QString SettingsHelper::officeAddressString() const
{
    return addressSetting(QStringLiteral("SETTING_OFFICE_ADDRESS"));
}
void SettingsHelper::screenOpen(bool value)
{
    write(QStringLiteral("SETTING_SCREEN_OPEN"), value);
}
bool SettingsHelper::screenOpenBool() const
{
    return read(QStringLiteral("SETTING_SCREEN_OPEN")).toBool();
}
void SettingsHelper::autoAccept(bool value)
{
    write(QStringLiteral("SETTING_AUTO_ACCEPT"), value);
}
bool SettingsHelper::autoAcceptBool() const
{
    return read(QStringLiteral("SETTING_AUTO_ACCEPT")).toBool();
}
void SettingsHelper::autoSeconds(int value)
{
    write(QStringLiteral("SETTING_AUTO_SECONDS"), value);
}
int SettingsHelper::autoSecondsInt() const
{
    // Validity is tested because toInt() gives 0 for a missing value, and a stored 0 must stay
    // distinct from "never set".
    const QVariant v = read(QStringLiteral("SETTING_AUTO_SECONDS"));
    return v.isValid() ? v.toInt() : -1;
}
void SettingsHelper::liveQr(bool value)
{
    write(QStringLiteral("SETTING_LIVE_QR"), value);
}
bool SettingsHelper::liveQrBool() const
{
    // On until switched off: a missing value would convert to false, so it is caught here first.
    const QVariant v = read(QStringLiteral("SETTING_LIVE_QR"));
    return v.isValid() ? v.toBool() : true;
}
