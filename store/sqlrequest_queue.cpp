/*
 * Runs the queue of performances in vistuplenie: picks the next one, marks it running, describes
 * it, stops or finishes it, and reports what waits and how far a round has come. Two columns hold
 * the state: vistuplenie_activno is 1 while a performance runs, and vistuplenie_zaversheno is
 * nonzero once it is done. Where a method asks ownQueue(system), a true answer narrows the
 * statement to that system's rows and adds one bound value. The main path is startVistup, which
 * settles rows without a system, chooses a row, builds its payload and then marks it. The methods
 * share one query object, so values needed later are copied out before another statement runs.
 */
#include "store/database.h"
#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// Performance queue

void SqlRequest::settleSystems(int system)
{
    // Nearly always nothing to do: one look on the indexes.
    run(QStringLiteral("SELECT EXISTS(SELECT 1 FROM vistuplenie WHERE vistuplenie_system = 0) + "
                       "EXISTS(SELECT 1 FROM rang WHERE rang_system = 0)"));
    // The sum is 0 only when neither table has a row without a system. The updates below go from
    // the surest evidence to the weakest, and each touches only rows still at 0, so a later step
    // cannot overrule an earlier one.
    if (!query.next() || query.value(0).toInt() == 0)
        return;
    // Flag bouts are the only rows of form 17.
    run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_system = 3 WHERE vistuplenie_system = 0 AND "
                       "phumse_idphumse = 17"));
    // A result takes its performance's system.
    run(QStringLiteral(
        "UPDATE rang r JOIN vistuplenie v ON v.idvistuplenie = r.vistuplenie_idvistuplenie "
        "SET r.rang_system = v.vistuplenie_system WHERE r.rang_system = 0 AND v.vistuplenie_system > 0"));
    // A category whose known rows are all of one system: the rest of it is of
    // that system too. Only the categories with rows still unknown are read.
    const QString open = QStringLiteral("(SELECT vistuplenie_kategoria FROM vistuplenie WHERE vistuplenie_system = 0 "
                                        "UNION SELECT rang_category FROM rang WHERE rang_system = 0)");
    // Pairs each open category with its system, provided its known rows agree: systems 1, 1 and 0
    // settle on 1, while 1, 3 and 0 are dropped by HAVING and stay open. Both uses of %1 are
    // filled by the single arg call.
    const QString known
        = QStringLiteral(
              "(SELECT c, MIN(s) AS s FROM (SELECT vistuplenie_kategoria AS c, vistuplenie_system AS s FROM "
              "vistuplenie "
              "WHERE vistuplenie_system > 0 AND vistuplenie_kategoria IN %1 UNION ALL SELECT rang_category, "
              "rang_system "
              "FROM rang WHERE rang_system > 0 AND rang_category IN %1) AS k GROUP BY c HAVING COUNT(DISTINCT s) = 1) "
              "AS known")
              .arg(open);
    // The updated table is also read here. MySQL refuses that in a plain subquery but accepts it
    // through a grouped derived table, which is built in full before the update.
    run(QStringLiteral("UPDATE vistuplenie v JOIN ") + known
        + QStringLiteral(" ON known.c = v.vistuplenie_kategoria SET v.vistuplenie_system = known.s "
                         "WHERE v.vistuplenie_system = 0"));
    run(QStringLiteral("UPDATE rang r JOIN ") + known
        + QStringLiteral(" ON known.c = r.rang_category SET r.rang_system = known.s WHERE r.rang_system = 0"));
    // What is still unknown was scored, not flagged: the scoring console that
    // first uses the database after the upgrade is the one that stored it.
    if (system == 1 || system == 2) {
        // For any other system the leftovers stay at 0, and the next call goes through these steps
        // again.
        run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_system = ? WHERE vistuplenie_system = 0"), {system});
        run(QStringLiteral("UPDATE rang SET rang_system = ? WHERE rang_system = 0"), {system});
    }
}

// A positive id starts that very performance if it is unfinished; otherwise the first unfinished
// one in queue order is taken. Running rows qualify too, so a repeated start can return the same
// performance until it is finished. The result is empty when nothing matches.
QJsonObject SqlRequest::startVistup(int system, int id)
{
    QString where;
    QVariantList binds;
    if (id > 0) {
        where = QStringLiteral(" where idvistuplenie = ? and vistuplenie_zaversheno=0");
        // A performance named by id is not checked against the system, which then only shapes the
        // payload.
        binds << id;
    } else {
        if (ownQueue(system)) {
            // Must come before the select: rows still at system 0 would not match the filter below
            // and would be missing from the queue.
            settleSystems(system);
            where = QStringLiteral(" where vistuplenie_system = ? and");
            binds << system;
        } else {
            where = QStringLiteral(" where");
        }
        where += QStringLiteral(" (vistuplenie_activno=0 or vistuplenie_activno=1) and vistuplenie_zaversheno=0 "
                                "order by vistuplenie_sort, idvistuplenie");
    }
    run(QStringLiteral("select idvistuplenie from vistuplenie") + where + QStringLiteral(" limit 1"), binds);
    // From here on id is the row actually found, so a requested id that is unknown or already
    // finished ends up as 0 as well.
    id = firstInt("idvistuplenie");
    if (id == 0)
        return {};
    const QJsonObject result = performancePayload(id, system);
    // Marks this row only. Other running rows keep their mark, so two performances can run side by
    // side.
    run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno=1 WHERE idvistuplenie=?"), {id});
    return result;
}

// Returns 0 when nothing is running.
int SqlRequest::runningPerformance(int system)
{
    // The newest, should an old fault have left more than one marked.
    const bool own = ownQueue(system);
    run(QStringLiteral("select idvistuplenie from vistuplenie where vistuplenie_activno=1 and "
                       "vistuplenie_zaversheno=0 ")
            + (own ? QStringLiteral("and vistuplenie_system = ? ") : QString())
            + QStringLiteral("order by idvistuplenie desc limit 1"),
        own ? QVariantList{system} : QVariantList{});
    return firstInt("idvistuplenie");
}

// A corrected grade replaces its row, so this is the number of judges who have graded, not the
// number of times they sent a grade.
int SqlRequest::gradesStored(int id)
{
    run(QStringLiteral("select count(*) as graded from ocenki where vistuplenie_idvistuplenie = ?"), {id});
    return firstInt("graded");
}

// The system passed in decides which fields are filled and is echoed back; it is not compared with
// the system stored in the row. Outside 1 to 4 the result stays empty even if the performance
// exists.
QJsonObject SqlRequest::performancePayload(int id, int system)
{
    run(performanceColumns + QStringLiteral(" where idvistuplenie = ?"), {id});
    if (!query.next())
        return {};

    // Copied now because looking up the other form below reuses query and discards this row.
    const QString formName = query.value(QStringLiteral("phumse_name")).toString();
    QJsonObject result;
    if (system >= 1 && system <= 4) {
        result.insert(QStringLiteral("nomer"), query.value(QStringLiteral("vistuplenie_nomer")).toInt());
        result.insert(QStringLiteral("sportsmen"), query.value(QStringLiteral("vistuplenie_sportsmen")).toString());
        result.insert(QStringLiteral("kategoria"), query.value(QStringLiteral("vistuplenie_kategoria")).toString());
        result.insert(QStringLiteral("idvist"), id);
        result.insert(QStringLiteral("system"), system);
    }
    if (system >= 1 && system <= 3) {
        result.insert(QStringLiteral("pokaz"), query.value(QStringLiteral("vistuplenie_pokaz")).toInt());
        result.insert(QStringLiteral("krugNomer"), query.value(QStringLiteral("vistuplenie_krugNomer")).toInt());
        result.insert(QStringLiteral("idphumse"), query.value(QStringLiteral("phumse_idphumse")).toInt());
        result.insert(QStringLiteral("idvistpred"), query.value(QStringLiteral("vistuplenie_pred")).toInt());
        // These three are read before the second statement for the same reason. A count other than
        // 1 or 2 leaves "phumse" out of the result.
        const int forms = query.value(QStringLiteral("vistuplenie_count")).toInt();
        const int pokaz = query.value(QStringLiteral("vistuplenie_pokaz")).toInt();
        const int pred = query.value(QStringLiteral("vistuplenie_pred")).toInt();
        result.insert(QStringLiteral("kolPhum"), forms);
        if (forms == 1) {
            result.insert(QStringLiteral("phumse"), QStringLiteral("1: ") + formName);
        } else if (forms == 2) {
            // The athlete's own two forms: the other one is the first form's row
            // during the second form, and the row pointing back here during the first.
            run(QStringLiteral("select phumse_name from vistuplenie left outer join phumse on "
                               "phumse.idphumse=vistuplenie.phumse_idphumse where ")
                    + (pokaz == 2 ? QStringLiteral("idvistuplenie = ?") : QStringLiteral("vistuplenie_pred = ?")),
                {pokaz == 2 ? pred : id});
            // With form 1 in row 20 and form 2 in row 21, row 21 has pred 20. During row 21 the
            // lookup goes to id 20; during row 20 it goes to the row whose pred is 20, which is
            // 21. Both times the text lists form 1 first, and a partner that is not found leaves
            // its name blank.
            const QString other = query.next() ? query.value(0).toString() : QString();
            const QString first = pokaz == 2 ? other : formName;
            const QString second = pokaz == 2 ? formName : other;
            result.insert(QStringLiteral("phumse"), QStringLiteral("1: ") + first + QStringLiteral(" | 2: ") + second);
        }
    }
    return result;
}

// Puts a running performance back among the waiting ones without touching its grades, so
// startVistup can pick it again. A finished one is left as it is.
void SqlRequest::stopVistup(const QJsonObject &object)
{
    run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno=0 WHERE vistuplenie_zaversheno = 0 "
                       "AND idvistuplenie=?"),
        {object.value(QStringLiteral("idvitup")).toInt()});
}

// Returns all performances of the round and how many are done. A failed query gives -1 for both,
// which keeps it apart from an empty round, reported as 0 and 0.
QPair<int, int> SqlRequest::numberRound(const QString &category, const int &round)
{
    // Prepares and executes the statement itself instead of going through run, so it has to do its
    // own check for a database that is down and its own handling of a lost connection.
    auto count = [&](const QString &sql, const char *failure, int *result) {
        freshQuery();
        if (Database::isDown())
            return false;
        if (!query.prepare(sql)) {
            qWarning() << failure << query.lastError().text();
            return false;
        }
        query.bindValue(QStringLiteral(":value"), category);
        query.bindValue(QStringLiteral(":round"), round);
        if (!query.exec() || !query.next()) {
            // Once the flag is set, the next count stops at the isDown check instead of trying the
            // dead connection again.
            if (Database::lostConnection(query.lastError()))
                Database::setDown(true);
            qWarning() << failure << query.lastError().text();
            return false;
        }
        *result = query.value(0).toInt();
        return true;
    };
    int all = 0;
    int finished = 0;
    if (!count(QStringLiteral("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_kategoria = :value "
                              "and vistuplenie_krugNomer = :round"),
               "Ошибка в запросе 1:", &all))
        return {-1, -1};
    // Skipped performances (an athlete who left the round) count as done.
    if (!count(QStringLiteral("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_zaversheno <> 0 and "
                              "vistuplenie_kategoria = :value and vistuplenie_krugNomer = :round"),
               "Ошибка в запросе 2:", &finished))
        return {-1, -1};
    // With 8 performances, 4 of them finished and 1 skipped, this is 8 and 5, so 3 are still to
    // come.
    return {all, finished};
}

// Describes a round by athlete instead of by performance, along with the number of different forms
// in it. Rows without a catalogue form fall into one NULL group, which counts as a form here.
QJsonObject SqlRequest::selectParticipants(const QString &category, int round)
{
    run(QStringLiteral("SELECT phumse_name FROM vistuplenie left outer join phumse on "
                       "phumse.idphumse=vistuplenie.phumse_idphumse where vistuplenie_kategoria = ? "
                       "and vistuplenie_krugNomer = ? group by phumse_name"),
        {category, round});
    int forms = 0;
    while (query.next())
        ++forms;
    // Grouping by start number and name folds an athlete's forms into one entry, and the flags are
    // added up: with one of two forms finished, zaversheno is 1, and it reaches 2 after the
    // second. Namesakes stay apart through their start numbers.
    run(QStringLiteral("SELECT vistuplenie_nomer, vistuplenie_sportsmen, GROUP_CONCAT(phumse_name SEPARATOR ', ') "
                       "AS phumse, SUM(vistuplenie_zaversheno) as zaversheno, SUM(vistuplenie_activno) as "
                       "activno FROM vistuplenie left outer join phumse on "
                       "phumse.idphumse=vistuplenie.phumse_idphumse where vistuplenie_kategoria = ? and "
                       "vistuplenie_krugNomer = ? group by vistuplenie_nomer, vistuplenie_sportsmen"),
        {category, round});
    QJsonArray participants;
    while (query.next()) {
        participants.append(QJsonObject{{"nomer", query.value(QStringLiteral("vistuplenie_nomer")).toInt()},
                                        {"sportsmen", query.value(QStringLiteral("vistuplenie_sportsmen")).toString()},
                                        {"zaversheno", query.value(QStringLiteral("zaversheno")).toInt()},
                                        {"activno", query.value(QStringLiteral("activno")).toInt()},
                                        {"phumse", query.value(QStringLiteral("phumse")).toString()}});
    }
    return {{"countPhumse", forms}, {"participants", participants}};
}

void SqlRequest::delAllPerfomance(int system)
{
    if (ownQueue(system))
        run(QStringLiteral("DELETE FROM vistuplenie WHERE vistuplenie_system = ?"), {system});
    else
        run(QStringLiteral("DELETE FROM vistuplenie WHERE TRUE;"));
    // Has to follow the delete, since it finds deductions by their performance being gone. Those
    // of other systems' remaining performances are kept.
    run(QStringLiteral("DELETE FROM deduction WHERE vistuplenie_idvistuplenie NOT IN (SELECT idvistuplenie FROM "
                       "vistuplenie)"));
}

void SqlRequest::delPerfomance(int id)
{
    run(QStringLiteral("DELETE FROM vistuplenie WHERE idvistuplenie = ?"), {id});
}

// Lists only performances that are neither running nor finished, in the order startVistup uses.
// The limit is bound last because its placeholder ends the statement.
QJsonArray SqlRequest::upcoming(int limit, int system)
{
    const bool own = ownQueue(system);
    run(QStringLiteral("select idvistuplenie, vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_count, "
                       "vistuplenie_sportsmen, vistuplenie_kategoria, vistuplenie_krugNomer, ")
            + detailColumns
            + QStringLiteral(" from vistuplenie where vistuplenie_activno=0 and vistuplenie_zaversheno=0 ")
            + (own ? QStringLiteral("and vistuplenie_system = ? ") : QString())
            + QStringLiteral("order by vistuplenie_sort, idvistuplenie limit ?"),
        own ? QVariantList{system, limit} : QVariantList{limit});
    QJsonArray next;
    while (query.next()) {
        QJsonObject entry{{"id", query.value(0).toInt()},         {"nomer", query.value(1).toInt()},
                          {"form", query.value(2).toInt()},       {"forms", query.value(3).toInt()},
                          {"athlete", query.value(4).toString()}, {"category", query.value(5).toString()},
                          {"round", query.value(6).toInt()}};
        // The seven columns before the details are read by position, so a new column must not be
        // put between them. The details are read by name, and the name is left empty because the
        // entry already carries it as "athlete".
        const QString details = detailsFrom(query, QString()).detailsText();
        if (!details.isEmpty())
            entry.insert(QStringLiteral("details"), details);
        next.append(entry);
    }
    return next;
}

// An unknown id gives a default AthleteDetails, not an error.
AthleteDetails SqlRequest::athleteOf(int id)
{
    run(QStringLiteral("SELECT vistuplenie_sportsmen, ") + detailColumns
            + QStringLiteral(" FROM vistuplenie WHERE idvistuplenie = ?"),
        {id});
    return query.next() ? detailsFrom(query, query.value(0).toString()) : AthleteDetails();
}

// Both flags have to agree, so a row marked active but already finished is not running. An unknown
// id counts 0 rows and gives false.
bool SqlRequest::performanceRunning(int id)
{
    run(QStringLiteral("SELECT COUNT(*) AS running FROM vistuplenie WHERE idvistuplenie = ? AND "
                       "vistuplenie_activno = 1 AND vistuplenie_zaversheno = 0"),
        {id});
    return firstInt("running") > 0;
}

// When several performances are running, this takes the first in queue order, while
// runningPerformance takes the highest id; with a single one they agree.
QJsonObject SqlRequest::deleteGradesPerfomance(int system)
{
    const bool own = ownQueue(system);
    run(QStringLiteral("select idvistuplenie, vistuplenie_pokaz from vistuplenie where "
                       "vistuplenie_activno=1 and vistuplenie_zaversheno=0 ")
            + (own ? QStringLiteral("and vistuplenie_system = ? ") : QString())
            + QStringLiteral("order by vistuplenie_sort, idvistuplenie limit 1"),
        own ? QVariantList{system} : QVariantList{});
    if (!query.next())
        return {};
    return {{"idvist", query.value(QStringLiteral("idvistuplenie")).toInt()},
            {"pokaz", query.value(QStringLiteral("vistuplenie_pokaz")).toInt()}};
}

// Afterwards startVistup and upcoming pass the performance over, stopVistup no longer changes it,
// and numberRound counts it as done.
bool SqlRequest::prynatGrades(int id)
{
    return run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno=0, vistuplenie_zaversheno=1, "
                              "vistuplenie_finishedAt = NOW() WHERE idvistuplenie = ?"),
               {id});
}
