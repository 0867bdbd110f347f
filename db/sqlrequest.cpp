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

SqlRequest::SqlRequest()
    : query(unopened)
{
}

SqlRequest::~SqlRequest()
{
    delete database;
}

void SqlRequest::connectDB()
{
    if (!database)
        database = new Database;
    database->connDataPult();
    query = QSqlQuery(unopened);
    connected = true;
}

void SqlRequest::discDB()
{
    if (database)
        database->discData();
}

bool SqlRequest::isConnected() const
{
    return connected
           && QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false)
                  .isOpen();
}

bool SqlRequest::run(const QString &sql, const QVariantList &binds)
{
    query.clear();
    failed = !execStatement(query, sql, binds);
    return !failed;
}

QString SqlRequest::lastError() const
{
    return query.lastError().text();
}

int SqlRequest::firstInt(const char *column)
{
    return query.next() ? query.value(QString::fromLatin1(column)).toInt() : 0;
}

int SqlRequest::insertedId()
{
    return query.lastInsertId().toInt();
}
