/*
 * Draws the running order of a round by lot and, on request, its designated forms, then stores
 * both with the seed. The draw method does the work in one transaction: it checks that the round
 * has not begun, gathers its rows into groups that move together, shuffles the groups, and writes
 * queue places, start numbers and forms before it commits. Refusals come back as text in the
 * outcome, with ok left false. The other methods read the stored draw, word it for the protocol,
 * or pass division forms to and from the repository.
 */
#include "competition/draws.h"

#include "domain/draw.h"
#include "store/sqlrequest.h"
#include "store/transaction.h"

#include <QJsonArray>
#include <QMap>

namespace {

// The rows of one athlete (cut-off, flags) or of one bout (side by side): they move together.
using Group = QList<DrawRepository::Row>;

// Only rows with pokaz 1 give a name, so an athlete with two forms is named once. With system 3,
// "A|B|5" becomes "A — B"; side by side, the two athletes' names are joined with the same dash.
QString entryOf(const Group &group, int system)
{
    QStringList names;
    for (const DrawRepository::Row &row : group) {
        if (row.pokaz != 1)
            continue;
        // A flag bout's row reads "blue|red|forms".
        names << (system == 3
                      ? row.athlete.section(QLatin1Char('|'), 0, 1).replace(QLatin1Char('|'), QStringLiteral(" — "))
                      : row.athlete);
    }
    return names.join(QStringLiteral(" — "));
}

const char *const noAnswer = "База данных не ответила: жеребьёвка не проведена.";

} // namespace

Draws::Draws()
    : sql(new SqlRequest)
{}

Draws::~Draws() = default;

QList<QPair<int, QString>> Draws::forms()
{
    return sql->traditionalForms();
}

QList<QPair<QString, int>> Draws::undrawnRounds(int system)
{
    QList<QPair<QString, int>> rounds;
    for (const QJsonValue &value : sql->boutRounds(system)) {
        const QString category = value.toObject().value(QStringLiteral("category")).toString();
        const int round = value.toObject().value(QStringLiteral("round")).toInt();
        // Only the start of a round excludes it: one already drawn but not begun is still listed,
        // and can be drawn again.
        if (!sql->roundStarted(category, round))
            rounds << qMakePair(category, round);
    }
    return rounds;
}

QString Draws::line(const QString &category, int round)
{
    return lineOf(store.of(category, round).value);
}

QString Draws::lineOf(const StoredDraw &draw)
{
    if (!draw.at.isValid())
        return {};
    QString line = QStringLiteral("Жеребьёвка %1, ключ %2")
                       .arg(draw.at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                       .arg(draw.seed);
    if (!draw.division.isEmpty())
        line += QStringLiteral(", дивизион «%1»").arg(draw.division);
    line += QStringLiteral(". Порядок: %1.").arg(draw.order.join(QStringLiteral("; ")));
    if (!draw.forms.isEmpty())
        line += QStringLiteral(" Пхумсэ: %1.").arg(draw.forms);
    return line;
}

bool Draws::drawn(const QString &category, int round)
{
    return store.of(category, round).value.at.isValid();
}

QStringList Draws::divisions()
{
    return store.divisions();
}

QList<int> Draws::divisionForms(const QString &division)
{
    return store.divisionForms(division);
}

bool Draws::keepDivisionForms(const QString &division, const QList<int> &forms)
{
    return store.saveDivisionForms(division, forms);
}

Draws::Outcome Draws::draw(const QString &category, int round, int system, quint32 seed, const QString &division,
                           const QList<int> &forms)
{
    Outcome outcome;
    Transaction transaction;
    const bool started = sql->roundStarted(category, round);
    // A failed query must not pass for "not started", so lastFailed is checked before the answer
    // is used.
    if (!transaction.isOpen() || sql->lastFailed()) {
        outcome.refusal = QString::fromUtf8(noAnswer);
        return outcome;
    }
    if (started) {
        outcome.refusal = QStringLiteral("Круг уже начался: жеребьёвку проводят до первого выступления.");
        return outcome;
    }
    if (system == 3 && !forms.isEmpty()) {
        outcome.refusal = QStringLiteral("В боях на флажках пхумсэ указаны в самих боях: их жеребьёвка не проводится.");
        return outcome;
    }
    const Answer<QList<DrawRepository::Row>> rows = store.rowsInQueueOrder(category, round, system);
    if (!rows.ok()) {
        outcome.refusal = QString::fromUtf8(noAnswer);
        return outcome;
    }
    QList<Group> groups;
    QMap<int, int> groupOf; // athlete or bout -> its index in groups
    QList<double> places;
    int formCount = 1;
    for (const DrawRepository::Row &row : rows.value) {
        // Side by side, numbers 1 and 2 give bout 1, and 3 and 4 give bout 2; otherwise the number
        // itself stands for the athlete or flag bout.
        const int key = system == 2 ? (row.nomer + 1) / 2 : row.nomer;
        if (!groupOf.contains(key)) {
            groupOf.insert(key, groups.size());
            groups.append(Group());
        }
        groups[groupOf.value(key)] << row;
        // The round's own queue places are collected in order and dealt out again below, so other
        // rounds are not moved. With places 5 to 8 and two athletes of two forms each, the athlete
        // drawn first gets 5 and 6, the other 7 and 8.
        places << row.place;
        formCount = qMax(formCount, row.pokaz);
    }
    if (groups.isEmpty()) {
        outcome.refusal = QStringLiteral("В этом круге нет выступлений.");
        return outcome;
    }

    Draw::Lot lot(seed);
    // The order is drawn before the forms, from the same lot. Since one seed is kept for both,
    // swapping the two steps could change what that seed yields.
    const QVector<int> drawn = Draw::order(groups.size(), lot);
    QList<int> designated;
    if (!forms.isEmpty()) {
        designated = Draw::pick(forms, formCount, lot);
        if (designated.isEmpty()) {
            outcome.refusal = QStringLiteral("В списке пхумсэ меньше форм, чем выступлений у спортсмена в круге (%1).")
                                  .arg(formCount);
            return outcome;
        }
    }
    int next = 0;
    for (int k = 0; k < drawn.size(); ++k) {
        const Group &group = groups.at(drawn.at(k));
        // For the second bout drawn, k is 1: its odd row gets number 3 and its even row 4. Both
        // rows of an athlete with two forms share k + 1.
        for (const DrawRepository::Row &row : group) {
            // Start numbers follow the drawn order; a bout keeps its corners.
            const int nomer = system == 2 ? 2 * k + (row.nomer % 2 ? 1 : 2) : k + 1;
            if (!store.place(row.id, places.at(next++), nomer)) {
                outcome.refusal = QString::fromUtf8(noAnswer);
                return outcome;
            }
        }
        outcome.order << entryOf(group, system);
    }
    for (int j = 0; j < designated.size(); ++j) {
        const Answer<QString> name = store.designate(category, round, system, j + 1, designated.at(j));
        if (!name.ok()) {
            outcome.refusal = QString::fromUtf8(noAnswer);
            return outcome;
        }
        outcome.forms << name.value;
    }
    outcome.at = QDateTime::currentDateTime();
    // Cut to whole seconds, so 10:15:30.480 is kept as 10:15:30, the precision that lineOf prints.
    outcome.at = outcome.at.addMSecs(-outcome.at.time().msec());
    const StoredDraw kept{outcome.at, qint64(seed), division, outcome.order, outcome.forms.join(QStringLiteral(", "))};
    // The commit comes last, and ok is set only after it, so an outcome with ok set describes a
    // stored draw.
    if (!store.keep(category, round, kept) || !transaction.commit()) {
        outcome.refusal = QString::fromUtf8(noAnswer);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}
