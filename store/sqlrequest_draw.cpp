/*
 * Draws the start order of a round and, if asked, its forms, and keeps a record of the draw.
 * drawRound collects the round's rows into groups, shuffles the groups over the queue places the
 * round already holds, and saves the seed, order and forms in round_draw, all in one transaction.
 * roundDraw reads that record back as JSON and drawLine turns the JSON into a line of text. The
 * remaining methods keep a list of form ids per division, from which a caller can supply the forms
 * to drawRound.
 */
#include "domain/draw.h"
#include "store/sqlrequest.h"
#include "store/sqlrequest_p.h"

#include <QMap>

using namespace SqlText;

namespace {

// The rows of one athlete (cut-off, flags) or of one bout (side by side): they move together.
struct Group
{
    struct Row
    {
        int id = 0;
        int nomer = 0;
        // Counts an athlete's rows within the round from 1; the highest value found decides how
        // many forms are drawn.
        int pokaz = 1;
        QString athlete;
    };
    QList<Row> rows;
};

// An empty text is stored as '' (the columns take no NULL).
QString notNull(const QString &text)
{
    // Qt binds a null QString as SQL NULL but an empty one as ''. Joining an empty list, such as
    // the forms of a draw without forms, can give a null string.
    return text.isNull() ? QStringLiteral("") : text;
}

// Builds the text of one group for the recorded order. In system 2 the two rows of a bout are
// joined with a dash; in system 3 one row holds both sides, so "A|B|4" becomes "A — B".
QString entryOf(const Group &group, int system)
{
    QStringList names;
    for (const Group::Row &row : group.rows) {
        // An athlete with several forms has a row for each; without this the name would be
        // repeated.
        if (row.pokaz != 1)
            continue;
        // A flag bout's row reads "blue|red|forms".
        names << (system == 3
                      ? row.athlete.section(QLatin1Char('|'), 0, 1).replace(QLatin1Char('|'), QStringLiteral(" — "))
                      : row.athlete);
    }
    return names.join(QStringLiteral(" — "));
}

} // namespace

// Each early return sets refusal and leaves before the commit; ok is set only after it. The order
// of the steps matters: the start check comes before any write, and the queue is renumbered before
// its places are read.
SqlRequest::DrawOutcome SqlRequest::drawRound(const QString &category, int round, int system, quint32 seed,
                                              const QString &division, const QList<int> &forms)
{
    DrawOutcome outcome;
    Transaction transaction;
    if (roundStarted(category, round)) {
        // roundStarted also answers true when its query failed, so failed decides which of the two
        // reasons is given.
        outcome.refusal = failed ? QStringLiteral("База данных не ответила: жеребьёвка не проведена.")
                                 : QStringLiteral("Круг уже начался: жеребьёвку проводят до первого выступления.");
        return outcome;
    }
    if (system == 3 && !forms.isEmpty()) {
        outcome.refusal = QStringLiteral("В боях на флажках пхумсэ указаны в самих боях: их жеребьёвка не проводится.");
        return outcome;
    }
    // The queue's order written out as places 1, 2, 3… (the same order): the
    // round's rows then take each other's places and nothing else moves.
    if (!run(QStringLiteral("SET @place := 0"))
        || !run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sort = (@place := @place + 1) WHERE "
                               "vistuplenie_system = ? ORDER BY vistuplenie_sort, idvistuplenie"),
                {system})
        || !run(QStringLiteral("SELECT idvistuplenie, vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_sportsmen, "
                               "vistuplenie_sort FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                               "vistuplenie_krugNomer = ? AND vistuplenie_system = ? AND vistuplenie_rematchOf = 0 "
                               "ORDER BY vistuplenie_sort, idvistuplenie"),
                {category, round, system})) {
        outcome.refusal = QStringLiteral("База данных не ответила: жеребьёвка не проведена.");
        return outcome;
    }
    QList<Group> groups;
    QMap<int, int> groupOf; // athlete or bout -> its index in groups
    // The queue places held by this round's rows, in ascending order. The same set is handed out
    // again below: if the round holds 4, 5 and 9, its rows end up on 4, 5 and 9, and rows of other
    // rounds in between stay where they are.
    QList<double> places;
    int formCount = 1;
    while (query.next()) {
        const Group::Row row{query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(),
                             query.value(3).toString()};
        // In system 2, start numbers 1 and 2 give key 1, and 3 and 4 give key 2, so both sides of
        // a bout share a group. Elsewhere the start number itself is the key, which gathers all
        // the forms of one athlete.
        const int key = system == 2 ? (row.nomer + 1) / 2 : row.nomer;
        if (!groupOf.contains(key)) {
            groupOf.insert(key, groups.size());
            groups.append(Group());
        }
        groups[groupOf.value(key)].rows << row;
        places << query.value(4).toDouble();
        formCount = qMax(formCount, row.pokaz);
    }
    if (groups.isEmpty()) {
        outcome.refusal = QStringLiteral("В этом круге нет выступлений.");
        return outcome;
    }

    // The order and the forms are drawn from the same lot, so swapping the two calls would change
    // what a seed gives. The drawn numbers are indexes into groups, which follow the current
    // queue: repeating a seed on an already drawn round starts from a different order.
    Draw::Lot lot(seed);
    const QVector<int> drawn = Draw::order(groups.size(), lot);
    QList<int> designated;
    if (!forms.isEmpty()) {
        designated = Draw::pick(forms, formCount, lot);
        // An empty pick means the list has fewer forms than the round needs, and the whole draw is
        // refused, order included.
        if (designated.isEmpty()) {
            outcome.refusal = QStringLiteral("В списке пхумсэ меньше форм, чем выступлений у спортсмена в круге (%1).")
                                  .arg(formCount);
            return outcome;
        }
    }
    int next = 0;
    // k counts groups while next runs on over all rows. For k = 2 in system 2, the odd corner gets
    // number 5 and the even one 6; in the other systems every row of the group gets 3.
    for (int k = 0; k < drawn.size(); ++k) {
        const Group &group = groups.at(drawn.at(k));
        for (const Group::Row &row : group.rows) {
            // Start numbers follow the drawn order; a bout keeps its corners.
            const int nomer = system == 2 ? 2 * k + (row.nomer % 2 ? 1 : 2) : k + 1;
            if (!run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sort = ?, vistuplenie_nomer = ? WHERE "
                                    "idvistuplenie = ?"),
                     {places.at(next++), nomer, row.id})) {
                outcome.refusal = QStringLiteral("База данных не ответила: жеребьёвка не проведена.");
                return outcome;
            }
        }
        outcome.order << entryOf(group, system);
    }
    // Form j goes to the rows with vistuplenie_pokaz j + 1, so all athletes of the round perform
    // the same form at the same turn. Rematch rows are left out, as they were when the groups were
    // read.
    for (int j = 0; j < designated.size(); ++j) {
        if (!run(QStringLiteral("UPDATE vistuplenie SET phumse_idphumse = ? WHERE vistuplenie_kategoria = ? AND "
                                "vistuplenie_krugNomer = ? AND vistuplenie_system = ? AND vistuplenie_pokaz = ? AND "
                                "vistuplenie_rematchOf = 0"),
                 {designated.at(j), category, round, system, j + 1})
            || !run(QStringLiteral("SELECT phumse_name FROM phumse WHERE idphumse = ?"), {designated.at(j)})) {
            outcome.refusal = QStringLiteral("База данных не ответила: жеребьёвка не проведена.");
            return outcome;
        }
        // If the form has no row in phumse, its id is recorded in place of the name.
        outcome.forms << (query.next() ? query.value(0).toString() : QString::number(designated.at(j)));
    }
    outcome.at = QDateTime::currentDateTime();
    // Drops the milliseconds, so the returned time matches the whole seconds that roundDraw and
    // drawLine give.
    outcome.at = outcome.at.addMSecs(-outcome.at.time().msec());
    // REPLACE overwrites an earlier draw only through a unique key, so the table needs one on
    // category and round. The seed is widened to 64 bits to keep values above 2147483647 positive.
    if (!run(QStringLiteral("REPLACE INTO round_draw (draw_category, draw_round, draw_at, draw_seed, draw_division, "
                            "draw_order, draw_forms) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {category, round, outcome.at, qint64(seed), notNull(division.simplified()),
              notNull(outcome.order.join(QLatin1Char('\n'))), notNull(outcome.forms.join(QStringLiteral(", ")))})
        || !transaction.commit()) {
        outcome.refusal = QStringLiteral("База данных не ответила: жеребьёвка не проведена.");
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

// An empty object means no draw is recorded, and drawLine turns it into an empty string. "order"
// has one group per line.
QJsonObject SqlRequest::roundDraw(const QString &category, int round)
{
    run(QStringLiteral("SELECT draw_at, draw_seed, draw_division, draw_order, draw_forms FROM round_draw WHERE "
                       "draw_category = ? AND draw_round = ?"),
        {category, round});
    if (!query.next())
        return {};
    return QJsonObject{{"at", query.value(0).toDateTime().toString(Qt::ISODate)},
                       {"seed", query.value(1).toLongLong()},
                       {"division", query.value(2).toString()},
                       {"order", query.value(3).toString()},
                       {"forms", query.value(4).toString()}};
}

QString SqlRequest::drawLine(const QJsonObject &draw)
{
    if (draw.isEmpty())
        return {};
    QString line = QStringLiteral("Жеребьёвка %1, ключ %2")
                       .arg(QDateTime::fromString(draw.value("at").toString(), Qt::ISODate)
                                .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                       .arg(draw.value("seed").toVariant().toLongLong());
    if (!draw.value("division").toString().isEmpty())
        line += QStringLiteral(", дивизион «%1»").arg(draw.value("division").toString());
    // The stored line breaks become "; " so that the whole order fits on one line.
    line += QStringLiteral(". Порядок: %1.").arg(draw.value("order").toString().split('\n').join(QStringLiteral("; ")));
    if (!draw.value("forms").toString().isEmpty())
        line += QStringLiteral(" Пхумсэ: %1.").arg(draw.value("forms").toString());
    return line;
}

// The name is simplified exactly as in saveDivisionForms; otherwise a stray double space would
// miss the row. An unknown division and one saved without forms both give an empty list.
QList<int> SqlRequest::divisionForms(const QString &division)
{
    run(QStringLiteral("SELECT draw_formIds FROM draw_forms WHERE draw_division = ?"), {division.simplified()});
    QList<int> ids;
    if (query.next()) {
        for (const QString &id : query.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toInt();
    }
    return ids;
}

// The ids are stored as text in the order given, so {3, 7, 12} becomes "3,7,12", which
// divisionForms splits again.
bool SqlRequest::saveDivisionForms(const QString &division, const QList<int> &forms)
{
    QStringList ids;
    for (int id : forms)
        ids << QString::number(id);
    return run(QStringLiteral("REPLACE INTO draw_forms (draw_division, draw_formIds) VALUES (?, ?)"),
               {division.simplified(), ids.join(QLatin1Char(','))});
}

// Also lists divisions that were saved with no forms, since they have a row too.
QStringList SqlRequest::drawDivisions()
{
    run(QStringLiteral("SELECT draw_division FROM draw_forms ORDER BY draw_division"));
    QStringList divisions;
    while (query.next())
        divisions << query.value(0).toString();
    return divisions;
}
