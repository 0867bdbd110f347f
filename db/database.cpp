/*
 * Manages the default MySQL connection and runs single statements on a query. connDataPult has to
 * succeed before execStatement can reach the database, and discData undoes it.
 */
#include "db/database.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

bool Database::connDataPult()
{
    return connDataPult(DbConfig::load());
}

bool Database::connDataPult(const DbConfig &config)
{
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    // An existing connection is reused without opening it, so the settings below apply before
    // open.
    db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                      : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"));
    db.setDatabaseName(config.databaseName);
    db.setHostName(config.host);
    db.setUserName(config.user);
    db.setPassword(config.password);
    db.setPort(config.port);
    // Without reconnection every statement after a server restart fails silently.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_RECONNECT=1;MYSQL_OPT_CONNECT_TIMEOUT=5"));
    const bool ok = db.open();
    if (ok) {
        qWarning().noquote() << "Connected" << config.host;
    } else {
        // The driver's text names user and host, never the password.
        qWarning().noquote() << "Failed to open Database" << db.lastError().text();
    }
    return ok;
}

void Database::discData()
{
    const QString name = db.connectionName();
    db.close();
    // The handle is dropped before removeDatabase, since Qt warns about a connection that is still
    // in use. Its name was saved first because this clears it.
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
    qDebug() << "Disc.....";
}

bool execStatement(QSqlQuery &query, const QString &sql, const QVariantList &binds)
{
    if (binds.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    // Values are bound by position, so their order must follow the placeholders in the statement.
    for (const QVariant &value : binds)
        query.addBindValue(value);
    return query.exec();
}
