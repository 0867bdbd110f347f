#pragma once

#include "store/database.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// What the database gave back: a value, or why there is none.
template <typename T>
struct Answer
{
    T value{};
    QString error; // empty: the database answered

    bool ok() const { return error.isEmpty(); }
};

// The statements of one aggregate of the competition database. Each call
// runs on a query of its own and says in its result whether it failed;
// nothing of one call is left for the next. Every value reaches the server
// as a bound parameter, never as part of the statement text.
class Repository
{
public:
    // On connection `connection` of the calling thread (by default the
    // program's own, opened by Database).
    // The calling thread's store connection unless another is named.
    explicit Repository(const QString &connection = Database::connectionName());

protected:
    // One statement run: its rows, or why it failed.
    struct Statement
    {
        QSqlQuery query;
        QString error; // empty: it ran

        bool ok() const { return error.isEmpty(); }
    };
    Statement exec(const QString &sql, const QVariantList &binds = {}) const;
    // As exec, for the statements of every grade: prepared once per
    // connection, so each costs one round trip instead of two. Prepared
    // afresh after the server restarted.
    Statement execPrepared(const QString &sql, const QVariantList &binds);
    QSqlDatabase connection() const;
    // The connection's name, for another repository on the same one.
    QString connectionName() const { return connectionUsed; }
    static QString errorText(const QSqlQuery &query);

private:
    QString connectionUsed;
    struct Prepared
    {
        QSqlQuery query;
        quint64 generation = 0;
    };
    QHash<QString, Prepared> prepared;
};
