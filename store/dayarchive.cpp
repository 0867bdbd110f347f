/*
 * Writes a dump of the competition database to a folder with a SHA-256 file beside it, and checks
 * such a copy later. start() prepares the paths and the option file and launches the dump tool;
 * done() takes over when the tool ends, accepts or discards its output and emits finished. The
 * dump grows under a .part name and gets its final name only once it is found complete. A non-null
 * process means a copy is under way, and one object writes one copy at a time. write() wraps the
 * same path in a local event loop for callers that need the result at once.
 */
#include "store/dayarchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace {

const char *const completedMark = "-- Dump completed";

QString quoted(const QString &value)
{
    QString escaped = value;
    // Backslashes are doubled first; in the other order those added before quotes would be doubled
    // too. So a"b\c becomes a\"b\\c.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Lowercase hex, or an empty string when the file cannot be read, which both callers treat as
// failure.
QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// The dump tool writes its completion mark at the very end, so a dump cut short lacks it. Only the
// last 256 bytes are read: a 1000-byte file is read from offset 744, a shorter one from 0.
bool endsComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.seek(qMax<qint64>(0, file.size() - 256));
    return file.readAll().contains(completedMark);
}

} // namespace

DayArchive::DayArchive(QObject *parent)
    : QObject(parent)
{
    // Lets a Result travel through queued connections.
    qRegisterMetaType<DayArchive::Result>();
}

DayArchive::~DayArchive()
{
    if (process) {
        // Disconnected before the kill, so that the tool's end does not call done() on an object
        // being destroyed. Nobody is told through finished; the unfinished .part file is removed.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(2000);
        delete process;
        QFile::remove(partPath);
    }
    delete options;
}

QString DayArchive::defaultFolder()
{
    // Beside the private database server's folder (scripts/db.sh).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ZAVO/archive");
}

QString DayArchive::fileName(int court, Kind kind, const QDateTime &when)
{
    // Fields run from the year down to the second at fixed width, so names sort by age, which
    // prune() relies on. A periodic copy of court 2 made at 09:30:00 ends in -093000-auto.sql.
    return QStringLiteral("zavo-court%1-%2%3.sql")
        .arg(court)
        .arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")))
        .arg(kind == Kind::Periodic ? QStringLiteral("-auto") : QString());
}

bool DayArchive::isRunning() const
{
    return process != nullptr;
}

DayArchive::Result DayArchive::fail(const QString &error)
{
    Result result;
    result.error = error;
    return result;
}

// False only when a copy is already being written. Other early failures return true, with finished
// already emitted before the return, so connect to the signal first.
bool DayArchive::start(const QString &chosenFolder, int courtNumber, Kind why, const DbConfig &config)
{
    if (process) {
        emit finished(fail(QStringLiteral("Копия базы уже записывается.")));
        return false;
    }
    folder = chosenFolder.isEmpty() ? defaultFolder() : chosenFolder;
    court = courtNumber;
    kind = why;
    if (!QDir().mkpath(folder)) {
        emit finished(fail(QStringLiteral("Папку архива нельзя создать: %1").arg(folder)));
        return true;
    }
    finalPath = QDir(folder).filePath(fileName(court, kind, QDateTime::currentDateTime()));
    // Names are exact to the second; a second copy within the same second gets -2, the next -3.
    for (int n = 2; QFile::exists(finalPath); ++n)
        finalPath = QDir(folder)
                        .filePath(fileName(court, kind, QDateTime::currentDateTime()))
                        .replace(QLatin1String(".sql"), QStringLiteral("-%1.sql").arg(n));
    partPath = finalPath + QStringLiteral(".part");
    {
        // Opening for writing proves the folder writable before the tool starts, but leaves an
        // empty file that later early exits must remove.
        QFile probe(partPath);
        if (!probe.open(QIODevice::WriteOnly)) {
            emit finished(
                fail(QStringLiteral("В папку архива нельзя записать: %1 (%2)").arg(folder, probe.errorString())));
            return true;
        }
    }
    QString tool = QStandardPaths::findExecutable(QStringLiteral("mariadb-dump"));
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(QStringLiteral("mysqldump"));
    if (tool.isEmpty()) {
        QFile::remove(partPath);
        emit finished(fail(QStringLiteral("Программа mariadb-dump не найдена: копия базы не записана.")));
        return true;
    }
    // The password goes to the dump tool in an option file only it reads
    // (0600, removed afterwards), never on its command line.
    delete options;
    // The file is deleted together with this object, so deleting options is what takes the
    // password off the disk.
    options = new QTemporaryFile(QDir::temp().filePath(QStringLiteral("zavo-dump-XXXXXX.cnf")));
    if (!options->open()) {
        QFile::remove(partPath);
        emit finished(fail(QStringLiteral("Временный файл для копии базы не создан.")));
        return true;
    }
    options->write(QStringLiteral("[client]\npassword=%1\n").arg(quoted(config.password)).toUtf8());
    // Without the flush the tool could read the file before the password has left the buffer.
    options->flush();

    process = new QProcess(this);
    process->setProgram(tool);
    // The tool accepts --defaults-file only as its first argument.
    process->setArguments(
        {QStringLiteral("--defaults-file=") + options->fileName(), QStringLiteral("--host=") + config.host,
         QStringLiteral("--port=%1").arg(config.port), QStringLiteral("--user=") + config.user,
         // One consistent moment of the day without stopping the court.
         QStringLiteral("--single-transaction"), QStringLiteral("--routines"), QStringLiteral("--triggers"),
         QStringLiteral("--hex-blob"), QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--databases"),
         config.databaseName, QStringLiteral("--result-file=") + partPath});
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) { done(code, status != QProcess::NormalExit); });
    // QProcess emits no finished when the program cannot start, so done() is called from here.
    // After a crash finished does come, and is handled above.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(-1, true);
    });
    process->start();
    return true;
}

void DayArchive::done(int exitCode, bool crashed)
{
    if (!process)
        return;
    const QString errors = QString::fromUtf8(process->readAllStandardError()).trimmed();
    process->deleteLater();
    // Cleared before any emit, so a slot may start the next copy. deleteLater is needed because
    // this runs inside the process's own signal.
    process = nullptr;
    delete options;
    options = nullptr;
    Result result;
    // Exit code 0 alone is not enough: the completion mark must be there too.
    if (crashed || exitCode != 0 || !endsComplete(partPath)) {
        QFile::remove(partPath);
        result.error = QStringLiteral("Копия базы не записана: mariadb-dump %1%2")
                           .arg(crashed ? QStringLiteral("не отработала") : QStringLiteral("вернула %1").arg(exitCode))
                           .arg(errors.isEmpty() ? QString() : QStringLiteral(": ") + errors.section('\n', -1));
        emit finished(result);
        return;
    }
    const QString sum = sha256Of(partPath);
    QFile sumFile(finalPath + QStringLiteral(".sha256"));
    if (sum.isEmpty() || !QFile::rename(partPath, finalPath) || !sumFile.open(QIODevice::WriteOnly)
        || sumFile.write(QStringLiteral("%1  %2\n").arg(sum, QFileInfo(finalPath).fileName()).toUtf8()) < 0
        || !sumFile.flush()) {
        QFile::remove(partPath);
        result.error = QStringLiteral("Копия базы не записана в %1: %2").arg(folder, sumFile.errorString());
        emit finished(result);
        return;
    }
    sumFile.close();
    // Old copies go only after the new one and its checksum are written.
    if (kind == Kind::Periodic)
        prune(folder, court, periodicKept);
    result.ok = true;
    result.path = finalPath;
    result.checksum = sum;
    emit finished(result);
}

DayArchive::Result DayArchive::write(const QString &folder, int court, Kind kind, const DbConfig &config, int timeoutMs)
{
    // The event loop goes on meanwhile: the terminals are served while the copy is written.
    DayArchive archive;
    Result result;
    bool over = false;
    QEventLoop loop;
    connect(&archive, &DayArchive::finished, &loop, [&](const Result &r) {
        result = r;
        over = true;
        loop.quit();
    });
    archive.start(folder, court, kind, config);
    // start() may have emitted finished already; a quit before exec has no effect, so the loop
    // would then wait out the whole time-out.
    if (!over) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // On time-out the local archive's destructor kills the tool and removes the .part file.
    if (!over)
        result.error = QStringLiteral("Копия базы не записана за %1 с.").arg(timeoutMs / 1000);
    return result;
}

void DayArchive::prune(const QString &folder, int court, int keep)
{
    QDir dir(folder);
    // The dash after the number keeps court 1 from matching court 12. Newest come first: with keep
    // 3 and five copies, the two oldest go.
    const QStringList copies = dir.entryList({QStringLiteral("zavo-court%1-*-auto*.sql").arg(court)}, QDir::Files,
                                             QDir::Name | QDir::Reversed);
    for (int i = keep; i < copies.size(); ++i) {
        dir.remove(copies.at(i));
        dir.remove(copies.at(i) + QStringLiteral(".sha256"));
    }
}

bool DayArchive::verify(const QString &path, QString *error)
{
    QFile sumFile(path + QStringLiteral(".sha256"));
    if (!sumFile.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Нет файла контрольной суммы %1").arg(sumFile.fileName());
        return false;
    }
    // The line holds the sum, two spaces and the file name; only the sum is compared.
    const QString expected = QString::fromUtf8(sumFile.readAll()).section(QLatin1Char(' '), 0, 0).trimmed();
    const QString actual = sha256Of(path);
    if (actual.isEmpty() || actual != expected) {
        if (error)
            *error = QStringLiteral("Контрольная сумма не совпадает: %1").arg(path);
        return false;
    }
    return true;
}
