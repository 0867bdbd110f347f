#pragma once

#include "db/dbconfig.h"

#include <QSqlDatabase>
#include <QVariantList>

class QSqlQuery;

// Opens and closes the application's default connection to the competition database.
class Database
{
public:
    bool connDataPult();
    bool connDataPult(const DbConfig &config);
    void discData();

    // Seconds a connect, read or write may take before it counts as failed.
    static constexpr int timeoutSeconds = 3;
    // Whether the default connection answers now (at most the time-out).
    static bool answers();

private:
    static void useFourByteText();

    QSqlDatabase db;
};

// Runs one statement on `query`: prepared with positional binds when `binds` is
// not empty, plain otherwise. Values never become part of the statement text.
bool execStatement(QSqlQuery &query, const QString &sql, const QVariantList &binds = {});
