/*
 * Reads and writes what a draw by lot changes. The queue is first numbered without gaps or ties
 * and the round's rows are read in that order, so that place can then move them among their own
 * places. The designated form is set on the performances themselves, while the finished draw is
 * kept separately by category and round. Form ids per division are stored as one comma-separated
 * text, under the division's name with its spaces folded.
 */
#include "store/drawrepository.h"

namespace {
// An empty text is stored as '' (the columns take no NULL).
QString notNull(const QString &text)
{
    // Qt binds a null string as NULL; this literal is empty but not null.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

Answer<QList<DrawRepository::Row>> DrawRepository::rowsInQueueOrder(const QString &category, int round, int system)
{
    Answer<QList<Row>> answer;
    // The counter is a session variable, so this and the UPDATE must run on the same connection.
    // Without the reset the numbering would go on from the last call.
    answer.error = exec(QStringLiteral("SET @place := 0")).error;
    // Numbers the whole system, not only this round. Places 1, 1 and 2.5 become 1, 2 and 3, with
    // the lower id first in a tie, so each row has a place of its own to exchange.
    if (answer.ok())
        answer.error = exec(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sort = (@place := @place + 1) WHERE "
                                           "vistuplenie_system = ? ORDER BY vistuplenie_sort, idvistuplenie"),
                            {system})
                           .error;
    if (!answer.ok())
        return answer;
    // Rematches are left out of the list, though the UPDATE above gave them places too.
    Statement rows = exec(QStringLiteral("SELECT idvistuplenie, vistuplenie_nomer, vistuplenie_pokaz, "
                                         "vistuplenie_sportsmen, vistuplenie_sort FROM vistuplenie WHERE "
                                         "vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND "
                                         "vistuplenie_system = ? AND vistuplenie_rematchOf = 0 ORDER BY "
                                         "vistuplenie_sort, idvistuplenie"),
                          {category, round, system});
    answer.error = rows.error;
    while (rows.ok() && rows.query.next())
        answer.value.append({rows.query.value(0).toInt(), rows.query.value(1).toInt(), rows.query.value(2).toInt(),
                             rows.query.value(3).toString(), rows.query.value(4).toDouble()});
    return answer;
}

bool DrawRepository::place(int id, double place, int nomer)
{
    // True means the statement ran, even when no performance has that id.
    return exec(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sort = ?, vistuplenie_nomer = ? WHERE "
                               "idvistuplenie = ?"),
                {place, nomer, id})
        .ok();
}

Answer<QString> DrawRepository::designate(const QString &category, int round, int system, int pokaz, int formId)
{
    Answer<QString> answer;
    const Statement set = exec(QStringLiteral("UPDATE vistuplenie SET phumse_idphumse = ? WHERE vistuplenie_kategoria "
                                              "= ? AND vistuplenie_krugNomer = ? AND vistuplenie_system = ? AND "
                                              "vistuplenie_pokaz = ? AND vistuplenie_rematchOf = 0"),
                               {formId, category, round, system, pokaz});
    if (!set.ok()) {
        answer.error = set.error;
        return answer;
    }
    Statement name = exec(QStringLiteral("SELECT phumse_name FROM phumse WHERE idphumse = ?"), {formId});
    answer.error = name.error;
    // Without a poomsae of that id its number serves as the name, so 12 gives "12". If this lookup
    // fails the error is set as well, although the performances already have the form.
    answer.value = name.ok() && name.query.next() ? name.query.value(0).toString() : QString::number(formId);
    return answer;
}

bool DrawRepository::keep(const QString &category, int round, const StoredDraw &draw)
{
    // REPLACE removes a row that clashes on a unique key before it inserts. The order is stored
    // one entry per line and split at the line breaks again when read, so an entry must not
    // contain one.
    return exec(QStringLiteral("REPLACE INTO round_draw (draw_category, draw_round, draw_at, draw_seed, draw_division, "
                               "draw_order, draw_forms) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {category, round, draw.at, draw.seed, notNull(draw.division.simplified()),
                 notNull(draw.order.join(QLatin1Char('\n'))), notNull(draw.forms)})
        .ok();
}

Answer<StoredDraw> DrawRepository::of(const QString &category, int round)
{
    Answer<StoredDraw> answer;
    Statement run = exec(QStringLiteral("SELECT draw_at, draw_seed, draw_division, draw_order, draw_forms FROM "
                                        "round_draw WHERE draw_category = ? AND draw_round = ?"),
                         {category, round});
    answer.error = run.error;
    // When nothing is stored the answer keeps its default, with an invalid date and no error.
    if (run.ok() && run.query.next())
        answer.value = {run.query.value(0).toDateTime(), run.query.value(1).toLongLong(), run.query.value(2).toString(),
                        run.query.value(3).toString().split(QLatin1Char('\n')), run.query.value(4).toString()};
    return answer;
}

QList<int> DrawRepository::divisionForms(const QString &division)
{
    QList<int> ids;
    // The name is folded in the same way as on saving, so extra spaces do not hide the row.
    Statement run
        = exec(QStringLiteral("SELECT draw_formIds FROM draw_forms WHERE draw_division = ?"), {division.simplified()});
    if (run.ok() && run.query.next()) {
        // Empty parts are skipped, so an empty text gives no ids rather than a single 0. A failed
        // query also ends in an empty list.
        for (const QString &id : run.query.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toInt();
    }
    return ids;
}

bool DrawRepository::saveDivisionForms(const QString &division, const QList<int> &forms)
{
    QStringList ids;
    // The order of the forms is kept: 4, 9, 2 is stored as "4,9,2" and read back the same.
    for (int id : forms)
        ids << QString::number(id);
    return exec(QStringLiteral("REPLACE INTO draw_forms (draw_division, draw_formIds) VALUES (?, ?)"),
                {division.simplified(), ids.join(QLatin1Char(','))})
        .ok();
}

QStringList DrawRepository::divisions()
{
    QStringList divisions;
    Statement run = exec(QStringLiteral("SELECT draw_division FROM draw_forms ORDER BY draw_division"));
    // A failed query gives an empty list, the same as a table without divisions.
    while (run.ok() && run.query.next())
        divisions << run.query.value(0).toString();
    return divisions;
}
