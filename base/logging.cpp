/*
 * Formats diagnostics and writes them to a log file and to standard error. openLogFile() sets the
 * one file shared here, messageHandler() appends to it once installed as Qt's handler, and
 * closeLogFile() lets it go. Before each message the file's size is checked and the file rotated
 * if need be. Without an open file, messages still reach standard error.
 */
#include "base/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedPointer>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {
QScopedPointer<QFile> m_logFile;
// A day of chatty traces must not fill the disk: past this size the file is
// kept as "<name>.old" and a new one begun.
constexpr qint64 maxLogSize = 50 * 1024 * 1024;

void rotateIfLarge()
{
    // Checked before the write, so the line that crosses the limit still ends the old file and the
    // next one starts the new.
    if (!m_logFile || m_logFile->size() < maxLogSize)
        return;
    const QString path = m_logFile->fileName();
    m_logFile->close();
    // QFile::rename() does not overwrite, so the older copy must go first. One earlier file is
    // kept, about 100 MiB in all.
    QFile::remove(path + QStringLiteral(".old"));
    QFile::rename(path, path + QStringLiteral(".old"));
    // If no new file can be opened, the pointer is cleared and later messages go to standard error
    // alone.
    if (!m_logFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        m_logFile.reset();
}

const char *levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DBG ";
    case QtWarningMsg:
        return "WRN ";
    case QtCriticalMsg:
        return "CRT ";
    case QtFatalMsg:
        return "FTL ";
    case QtInfoMsg:
        return "INF ";
    }
    return "";
}
} // namespace

// The category is built on the first call and lives until the program ends, so the reference stays
// valid; the three functions below do the same.
const QLoggingCategory &logDebug()
{
    static const QLoggingCategory category("Debug");
    return category;
}

const QLoggingCategory &logInfo()
{
    static const QLoggingCategory category("Info");
    return category;
}

const QLoggingCategory &logWarning()
{
    static const QLoggingCategory category("Warning");
    return category;
}

const QLoggingCategory &logCritical()
{
    static const QLoggingCategory category("Critical");
    return category;
}

QString formatLogLine(QtMsgType type, const char *category, const QString &message)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz "))
           + QLatin1String(levelTag(type)) + QString::fromUtf8(category ? category : "") + QStringLiteral(": ")
           + message;
}

QString defaultLogFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/ZAVO/zavo-server.log");
}

bool openLogFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Opened before it replaces the current file: on failure the earlier log, if any, stays in
    // use.
    QScopedPointer<QFile> file(new QFile(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    m_logFile.reset(file.take());
    return true;
}

void closeLogFile()
{
    m_logFile.reset();
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    rotateIfLarge();
    if (m_logFile) {
        QTextStream out(m_logFile.data());
        out.setCodec("UTF-8");
        out << formatLogLine(type, context.category, message) << '\n';
        // Flushed after each line, so that a crash does not take the last messages with it.
        out.flush();
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}
