#include "db/sqlrequest.h"

#include "db/database.h"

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
    return connected && QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection),
                                               false).isOpen();
}
