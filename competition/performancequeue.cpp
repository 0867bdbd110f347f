/*
 * Fetches queue listings from the database as rows of text and passes changes to the queue on to
 * it. The listing methods take their statement and binds from SqlRequest and run them through
 * rows(), so a failed read is logged in one place and reaches the caller as an empty optional,
 * distinct from a listing without rows.
 */
#include "competition/performancequeue.h"

#include "store/database.h"
#include "store/judgerepository.h"
#include "store/sqlrequest.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

PerformanceQueue::PerformanceQueue()
    : sql(new SqlRequest)
{}

// Defined here, where SqlRequest is a complete type, because QScopedPointer needs that to delete
// it.
PerformanceQueue::~PerformanceQueue() = default;

std::optional<PerformanceQueue::Rows> PerformanceQueue::rows(const QString &select, const QVariantList &binds)
{
    QSqlQuery query(Database::connection());
    if (!execStatement(query, select, binds)) {
        qWarning() << "SQL Error:" << query.lastError().text();
        return std::nullopt;
    }
    // The width comes from the statement itself, so a column added to the listing needs no change
    // here. A NULL column becomes an empty string.
    const int width = query.record().count();
    Rows rows;
    while (query.next()) {
        QStringList row;
        row.reserve(width);
        for (int c = 0; c < width; ++c)
            row << query.value(c).toString();
        rows << row;
    }
    return rows;
}

std::optional<PerformanceQueue::Rows> PerformanceQueue::waiting(int system)
{
    return rows(SqlRequest::activePerformancesQuery(system), SqlRequest::listingBinds(system));
}

std::optional<PerformanceQueue::Rows> PerformanceQueue::everything(int system)
{
    return rows(SqlRequest::allPerformancesQuery(system), SqlRequest::listingBinds(system));
}

std::optional<QStringList> PerformanceQueue::performance(int id)
{
    const std::optional<Rows> found = rows(SqlRequest::performanceQuery(), {id});
    // A failed read and a missing row end alike here.
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->first();
}

QStringList PerformanceQueue::traditionalForms()
{
    QStringList names;
    for (const auto &form : sql->traditionalForms())
        names << form.second;
    return names;
}

bool PerformanceQueue::reorder(int id, const QString &sortKey)
{
    QSqlQuery update(Database::connection());
    if (execStatement(update, QStringLiteral("UPDATE vistuplenie SET vistuplenie_sort = ? WHERE idvistuplenie = ?"),
                      {sortKey, id}))
        return true;
    qWarning() << "Database update failed:" << update.lastError().text();
    return false;
}

void PerformanceQueue::settle(int system)
{
    sql->settleSystems(system);
}

void PerformanceQueue::clear(int system)
{
    sql->delAllPerfomance(system);
}

int PerformanceQueue::keptPanels()
{
    return JudgeRepository().panelRounds().size();
}
