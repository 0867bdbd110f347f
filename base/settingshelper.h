#pragma once

#include "domain/medals.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

// Typed access to the operator's persistent choices. Every call opens the
// store, does one access and closes it, so readers elsewhere see writes at once.
class SettingsHelper
{
public:
    SettingsHelper() = default;

    void start(int value);
    int startInt() const;
    void vid(int value);
    int vidInt() const;
    void kort(int value);
    int kortInt() const;
    void base(int value);
    int baseInt() const;
    void syst(int value);
    int systInt() const;
    // The competition system the court's queue runs: the chosen one for
    // taekwondo; hapkido is run and ranked as the cut-off system (1).
    int courtSystem() const;
    void ksud(int value);
    int ksudInt() const;
    void idconnect(int value);
    int idconnectInt() const;
    void host(const QString &value);
    QString hostString() const;
    void url(const QString &value);
    QString urlString() const;
    void directory(const QString &value);
    QString directoryString() const;
    // The folder of the day's archive copies; empty while not chosen.
    void archiveDirectory(const QString &value);
    QString archiveDirectoryString() const;
    // Medals per finished category ("gold/silver/bronze", default "1/1/2"),
    // the points of each for the clubs' standings (default "3/2/1"), and
    // whether the clubs are ordered by points rather than by medals.
    void medalCounts(const QString &value);
    QString medalCountsString() const;
    void medalPoints(const QString &value);
    QString medalPointsString() const;
    void medalsByPoints(bool value);
    bool medalsByPointsBool() const;
    // The three together, as the medals are counted by.
    Medals::Rule medalRule() const;
    void title(const QString &value);
    QString titleString() const;
    void competition(const QString &value);
    QString competitionString() const;
    void windowGeometry(const QByteArray &value);
    QByteArray windowGeometry() const;
    // The live results page: on or off, its port, and the QR code on the score screen.
    void liveEnabled(bool value);
    bool liveEnabledBool() const;
    void livePort(int value);
    int livePortInt() const;
    // The address the results page listens on: the hall's network, chosen
    // apart from the terminals'. Only this computer until one is chosen.
    void liveAddress(const QString &value);
    QString liveAddressString() const;
    void liveQr(bool value);
    bool liveQrBool() const;
    // The results office's page (zavo-office): its port and the address it
    // listens on (the office's network; only this computer until one is chosen).
    int officePortInt() const;
    QString officeAddressString() const;
    // The audience screen was on show: it opens again after a restart.
    void screenOpen(bool value);
    bool screenOpenBool() const;
    // The cut-off console's automatic acceptance and start («Авто»).
    void autoAccept(bool value);
    bool autoAcceptBool() const;
    // Its countdown in seconds; -1 when never set.
    void autoSeconds(int value);
    int autoSecondsInt() const;
    void scrennSize(const QJsonObject &value);
    QJsonObject objScreenSize() const;
    // The side-by-side console's poomsae choice ("kolPhumse", "phum1", "phum2").
    void sideBySideForms(const QJsonObject &value);
    QJsonObject sideBySideFormsObject() const;

    static const char *const organisationName;
    static const char *const applicationName;

private:
    static void write(const QString &key, const QVariant &value);
    static QVariant read(const QString &key);
    // A port from 0 to 65535, else `fallback`; an IPv4 address, else this computer only.
    static int portSetting(const QString &key, int fallback);
    static QString addressSetting(const QString &key);
};
