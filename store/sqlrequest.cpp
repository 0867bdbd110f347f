#include "store/sqlrequest.h"

#include "store/database.h"
#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

SqlRequest::SqlRequest()
    : connectionName(Database::connectionName())
    , query(Database::connection())
{}

SqlRequest::SqlRequest(const QString &connection)
    : connectionName(connection)
    , connected(true)
    , query(QSqlDatabase::database(connection, false))
{}

SqlRequest::~SqlRequest()
{
    delete database;
}

void SqlRequest::connectDB()
{
    if (!database)
        database = new Database;
    database->connDataPult();
    connected = true;
}

void SqlRequest::discDB()
{
    if (database)
        database->discData();
}

bool SqlRequest::isConnected() const
{
    return connected && QSqlDatabase::database(connectionName, false).isOpen();
}

void SqlRequest::freshQuery()
{
    // A query is tied to the connection that exists when it is made. Requests
    // are often created before the window opens the database (the results
    // page's feed is), so every statement takes the connection open now.
    query = QSqlQuery(QSqlDatabase::database(connectionName, false));
}

bool SqlRequest::run(const QString &sql, const QVariantList &binds)
{
    freshQuery();
    failed = !execStatement(query, sql, binds);
    return !failed;
}

bool SqlRequest::runPrepared(const QString &sql, const QVariantList &binds)
{
    // The previous statement is let go while the connection is known to work:
    // closing it after a failure would wait for the server once more.
    query = QSqlQuery();
    failed = true;
    if (Database::isDown())
        return false;
    auto cached = prepared.find(sql);
    if (cached != prepared.end() && cached->generation != Database::generation()) {
        prepared.erase(cached);
        cached = prepared.end();
    }
    if (cached == prepared.end()) {
        query = QSqlQuery(QSqlDatabase::database(connectionName, false));
        if (!query.prepare(sql)) {
            if (Database::lostConnection(query.lastError()))
                Database::setDown(true);
            return false;
        }
        cached = prepared.insert(sql, {query, Database::generation()});
    }
    query = cached->query;
    failed = !execPrepared(query, binds);
    if (!failed)
        return true;
    if (Database::lostConnection(query.lastError())) {
        // Not asked again (another time-out); prepared afresh once it answers.
        cached->generation = 0;
        Database::setDown(true);
        return false;
    }
    // A statement the server no longer knows (it restarted and the driver
    // reconnected): prepared afresh.
    prepared.erase(cached);
    return run(sql, binds);
}

QString SqlRequest::lastError() const
{
    const QString text = query.lastError().text();
    return text.trimmed().isEmpty() && Database::isDown() ? QStringLiteral("the database does not answer") : text;
}

int SqlRequest::firstInt(const char *column)
{
    return query.next() ? query.value(QString::fromLatin1(column)).toInt() : 0;
}

int SqlRequest::insertedId()
{
    return query.lastInsertId().toInt();
}
