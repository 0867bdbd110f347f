#include "db/sqlrequest.h"

#include "db/database.h"
#include "db/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

SqlRequest::SqlRequest() = default;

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
    return connected && QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false).isOpen();
}

void SqlRequest::freshQuery()
{
    // A query is tied to the connection that exists when it is made. Requests
    // are often created before the window opens the database (the results
    // page's feed is), so every statement takes the connection open now.
    query = QSqlQuery(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
}

bool SqlRequest::run(const QString &sql, const QVariantList &binds)
{
    freshQuery();
    failed = !execStatement(query, sql, binds);
    return !failed;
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
