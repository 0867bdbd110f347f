#pragma once

#include "store/dbconfig.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariantList>

class QSqlQuery;

// Opens and closes the store's connection to the competition database: one
// per thread (a QSqlDatabase belongs to the thread that opened it), the
// application's default connection on the main thread.
class Database
{
public:
    // The name of the calling thread's store connection, and that connection.
    static QString connectionName();
    static QSqlDatabase connection();

    bool connDataPult();
    bool connDataPult(const DbConfig &config);
    void discData();

    // A connection of the calling thread, named `name`, to where the default
    // connection was last opened, with its options: for reading off the
    // event loop's thread. Closed by closeConnection on the same thread.
    static bool openConnection(const QString &name);
    static void closeConnection(const QString &name);

    // Seconds a connect, read or write may take before it counts as failed.
    static constexpr int timeoutSeconds = 3;
    // Whether the calling thread's connection answers now (at most the time-out; at
    // once "no" while the database is known to be down).
    static bool answers();

    // Once a statement has waited the time-out for a server that does not
    // answer, every statement fails at once instead of each waiting again:
    // the window stays with the secretary. A check off the window's thread
    // (DatabaseWatch) finds the server back and lifts this.
    static bool isDown();
    static void setDown(bool down);
    // Whether a statement failed because the server did not answer or the
    // connection was lost, not because of the statement.
    static bool lostConnection(const QSqlError &error);
    // Where the default connection was last opened.
    static DbConfig currentConfig();
    // Changes whenever the default connection is opened or closed: a statement
    // prepared before belongs to a connection that is gone.
    static quint64 generation();

private:
    static void useFourByteText(const QSqlDatabase &connection);
    // Where `db` connects, with the time-outs every connection has and `options` before them.
    static void pointAt(QSqlDatabase &db, const DbConfig &config, const QString &options);

    QSqlDatabase db;
};

// Runs one statement on `query`: prepared with positional binds when `binds` is
// not empty, plain otherwise. Values never become part of the statement text.
bool execStatement(QSqlQuery &query, const QString &sql, const QVariantList &binds = {});
// Runs `query`, prepared earlier, again with these positional binds.
bool execPrepared(QSqlQuery &query, const QVariantList &binds);
// Statements execStatement and execPrepared have sent from the calling thread: what a grade's
// path costs in round trips to the server is counted with it.
quint64 statementsSent();
