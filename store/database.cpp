#include "store/database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> down{false};
std::atomic<quint64> connectionGeneration{0};
std::mutex configMutex;
DbConfig &lastConfig()
{
    static DbConfig config;
    return config;
}
} // namespace

bool Database::connDataPult()
{
    return connDataPult(DbConfig::load());
}

bool Database::connDataPult(const DbConfig &config)
{
    ++connectionGeneration;
    {
        std::lock_guard<std::mutex> lock(configMutex);
        lastConfig() = config;
    }
    down = false;
    const QString name = connectionName();
    db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                      : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    // Without reconnection every statement after a server restart fails
    // silently. Rows found, not only rows changed: a grade sent again
    // unchanged counts as stored.
    pointAt(db, config, QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_RECONNECT=1;"));
    const bool ok = db.open();
    if (ok) {
        useFourByteText(db);
        qWarning().noquote() << "Connected" << (config.socket.isEmpty() ? config.host : config.socket);
    } else {
        // The driver's text names user and host, never the password.
        qWarning().noquote() << "Failed to open Database" << db.lastError().text();
    }
    return ok;
}

QString Database::connectionName()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return QString::fromLatin1(QSqlDatabase::defaultConnection);
    return QStringLiteral("zavo-store-%1").arg(quintptr(QThread::currentThreadId()));
}

QSqlDatabase Database::connection()
{
    const QString name = connectionName();
    if (name != QLatin1String(QSqlDatabase::defaultConnection) && !QSqlDatabase::contains(name)) {
        // Known at once, opened by connDataPult: a statement made before then
        // must not fall back to the main thread's connection.
        QSqlDatabase made = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        pointAt(made, currentConfig(), QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_RECONNECT=1;"));
        return made;
    }
    return QSqlDatabase::database(name, false);
}

bool Database::answers()
{
    QSqlQuery query(connection());
    if (!execStatement(query, QStringLiteral("SELECT CONNECTION_ID()")) || !query.next())
        return false;
    // A reconnection starts a new session with the driver's character set:
    // names with emoji need 4-byte UTF-8 again.
    thread_local qlonglong session = -1;
    const qlonglong id = query.value(0).toLongLong();
    if (id != session) {
        session = id;
        useFourByteText(connection());
    }
    return true;
}

void Database::useFourByteText(const QSqlDatabase &connection)
{
    // The driver picks 3-byte "utf8" when the client library reports an old
    // version number, as MariaDB's does.
    QSqlQuery(connection).exec(QStringLiteral("SET NAMES utf8mb4 COLLATE utf8mb4_bin"));
}

void Database::pointAt(QSqlDatabase &db, const DbConfig &config, const QString &options)
{
    db.setDatabaseName(config.databaseName);
    db.setHostName(config.host);
    db.setUserName(config.user);
    db.setPassword(config.password);
    db.setPort(config.port);
    // Without time-outs a paused server freezes whoever asks it.
    QString all = options
                  + QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                        .arg(timeoutSeconds);
    // The option string is split at semicolons: a path with one cannot be given.
    if (!config.socket.isEmpty() && !config.socket.contains(QLatin1Char(';')))
        all += QStringLiteral(";UNIX_SOCKET=") + config.socket;
    db.setConnectOptions(all);
}

bool Database::openConnection(const QString &name)
{
    const DbConfig config = currentConfig();
    QSqlDatabase extra = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    pointAt(extra, config, QString());
    if (!extra.open()) {
        qWarning().noquote() << "Database: a reading connection failed:" << extra.lastError().text();
        return false;
    }
    useFourByteText(extra);
    return true;
}

void Database::closeConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

void Database::discData()
{
    ++connectionGeneration;
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase::removeDatabase(connectionName());
    qDebug() << "Disc.....";
}

bool Database::isDown()
{
    return down;
}

void Database::setDown(bool value)
{
    if (down.exchange(value) != value) {
        if (value)
            qWarning() << "Database: the server does not answer; statements fail at once until it is back";
        else
            qWarning() << "Database: the server answers again";
    }
}

bool Database::lostConnection(const QSqlError &error)
{
    // The client library's codes for a server gone, unreachable or silent,
    // and the server's own for a connection it is closing.
    static const QStringList codes{QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2006"),
                                   QStringLiteral("2013"), QStringLiteral("2055"), QStringLiteral("1053"),
                                   QStringLiteral("1927")};
    return error.type() == QSqlError::ConnectionError || codes.contains(error.nativeErrorCode());
}

quint64 Database::generation()
{
    return connectionGeneration;
}

DbConfig Database::currentConfig()
{
    std::lock_guard<std::mutex> lock(configMutex);
    return lastConfig();
}

namespace {
thread_local quint64 sentOnThisThread = 0;
}

quint64 statementsSent()
{
    return sentOnThisThread;
}

bool execStatement(QSqlQuery &query, const QString &sql, const QVariantList &binds)
{
    if (Database::isDown())
        return false;
    ++sentOnThisThread;
    bool ok;
    if (binds.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (const QVariant &value : binds)
            query.addBindValue(value);
        ok = ok && query.exec();
    }
    if (!ok && Database::lostConnection(query.lastError()))
        Database::setDown(true);
    return ok;
}

bool execPrepared(QSqlQuery &query, const QVariantList &binds)
{
    if (Database::isDown())
        return false;
    ++sentOnThisThread;
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    return query.exec();
}
