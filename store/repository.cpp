/*
 * Runs SQL for the repositories built on it, either directly with exec or through a cache of
 * prepared statements keyed by their text. A cached statement is used only while its generation
 * equals the Database's current one. Both paths return a Statement whose empty error means
 * success.
 */
#include "store/repository.h"

#include "store/database.h"

#include <QSqlError>

Repository::Repository(const QString &connection)
    : connectionUsed(connection)
{}

QSqlDatabase Repository::connection() const
{
    return connectionUsed == Database::connectionName() ? Database::connection()
                                                        : QSqlDatabase::database(connectionUsed, false);
}

QString Repository::errorText(const QSqlQuery &query)
{
    const QString text = query.lastError().text();
    // A blank driver text must not pass through: an empty error would make ok() report success.
    return text.trimmed().isEmpty() ? QStringLiteral("the database does not answer") : text;
}

Repository::Statement Repository::exec(const QString &sql, const QVariantList &binds) const
{
    Statement run{QSqlQuery(connection()), QString()};
    if (!execStatement(run.query, sql, binds))
        run.error = errorText(run.query);
    return run;
}

Repository::Statement Repository::execPrepared(const QString &sql, const QVariantList &binds)
{
    // While the database is marked down, no call waits for another time-out.
    if (Database::isDown())
        return {QSqlQuery(connection()), QStringLiteral("the database does not answer")};
    auto cached = prepared.find(sql);
    if (cached != prepared.end() && cached->generation != Database::generation()) {
        prepared.erase(cached);
        cached = prepared.end();
    }
    if (cached == prepared.end()) {
        QSqlQuery fresh(connection());
        if (!fresh.prepare(sql)) {
            if (Database::lostConnection(fresh.lastError()))
                Database::setDown(true);
            return {QSqlQuery(connection()), errorText(fresh)};
        }
        cached = prepared.insert(sql, {fresh, Database::generation()});
    }
    // A copied QSqlQuery shares its result with the cached one, so the rows must be read before
    // the same SQL text is run again on this repository.
    Statement run{cached->query, QString()};
    if (::execPrepared(run.query, binds))
        return run;
    run.error = errorText(run.query);
    if (Database::lostConnection(run.query.lastError())) {
        // Not asked again (another time-out); prepared afresh once it answers.
        cached->generation = 0;
        Database::setDown(true);
        return run;
    }
    // A statement the server no longer knows (it restarted and the driver
    // reconnected): prepared afresh.
    prepared.erase(cached);
    // Reached when a prepared run failed but the connection was not lost. The statement gets one
    // direct try, and its outcome is the one returned.
    return exec(sql, binds);
}
