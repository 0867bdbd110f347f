#pragma once

#include "store/dbconfig.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;
class QTemporaryFile;

// A full copy of the court's database, written by the server's own dump tool
// (mariadb-dump) into a folder, named by date and court, with its SHA-256
// beside it in the form `sha256sum -c` reads. The copy is written under a
// temporary name and only renamed once the dump is complete, so a folder never
// holds a half copy under an archive's name. scripts/db.sh restore brings one
// back.
class DayArchive : public QObject
{
    Q_OBJECT

public:
    // Why a copy is made: asked for («Архив дня»), before «Очистить», or the
    // regular copy while a competition runs (only these are thinned out).
    enum class Kind { OnDemand, BeforeClearing, Periodic };

    struct Result
    {
        bool ok = false;
        QString path;     // the copy, when written
        QString checksum; // its SHA-256, hex
        QString error;    // why not, in the secretary's words
    };

    explicit DayArchive(QObject *parent = nullptr);
    ~DayArchive() override;

    // Starts a copy and returns at once; `finished` follows. False (and
    // `finished` at once) when a copy is already being written.
    bool start(const QString &folder, int court, Kind kind, const DbConfig &config);
    bool isRunning() const;
    // Writes a copy and waits for it (at most `timeoutMs`).
    static Result write(const QString &folder, int court, Kind kind, const DbConfig &config, int timeoutMs = 300000);

    // "zavo-court3-2026-12-13-143005.sql", "-auto" before ".sql" for a regular copy.
    static QString fileName(int court, Kind kind, const QDateTime &when);
    // The regular copies of that court in the folder beyond the newest `keep` are deleted.
    static void prune(const QString &folder, int court, int keep);
    // Whether the copy matches the checksum beside it.
    static bool verify(const QString &path, QString *error = nullptr);

    // Where copies go while the secretary has chosen no folder.
    static QString defaultFolder();
    static constexpr int periodicKept = 6;

signals:
    void finished(const DayArchive::Result &result);

private:
    void done(int exitCode, bool crashed);
    Result fail(const QString &error);

    QPointer<QProcess> process;
    QTemporaryFile *options = nullptr; // the password, for the dump tool only
    QString partPath, finalPath, folder;
    Kind kind = Kind::OnDemand;
    int court = 0;
};

Q_DECLARE_METATYPE(DayArchive::Result)
