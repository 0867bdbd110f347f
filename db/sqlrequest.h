#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

class Database;

// Data access for the competition database. Every instance works on the one
// default connection; only the main window's instance opens it.
class SqlRequest
{
public:
    SqlRequest();
    ~SqlRequest();
    SqlRequest(const SqlRequest &) = delete;
    SqlRequest &operator=(const SqlRequest &) = delete;

    void connectDB();
    void discDB();
    bool isConnected() const;

private:
    bool connected = false;
    Database *database = nullptr;
    // Never opened: queries built on it fall back to the default connection.
    QSqlDatabase unopened;
    QSqlQuery query;
    QSqlRecord rec;
    QList<int> accuracyGrades;
    QList<int> presentationGrades;
};
