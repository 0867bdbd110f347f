/*
 * Decides bouts and prepares the next ones. For scored bouts, corner reads each side from JSON,
 * decide compares the two and decidedBy names the criterion by going through the same steps, so a
 * change to one needs the same change in the other. nextPairs and parsePairs produce pairs, from
 * winners or from a file. Flag bouts go their own way: countFlags adds up the votes and
 * decideFlags compares the sums. The functions keep no state.
 */
#include "domain/bout.h"

#include <QJsonArray>
#include <QObject>

namespace Bout {

// A missing side or name ends as an empty string, since Qt's JSON conversions fall back to empty
// values.
QString name(const QJsonObject &bout, const char *side)
{
    return bout.value(QLatin1String(side)).toObject().value(QStringLiteral("name")).toString().trimmed();
}

Corner corner(const QJsonObject &bout, const char *side)
{
    const QJsonValue v = bout.value(QLatin1String(side));
    Corner c;
    // A null is treated like a missing key: the corner keeps its defaults, with `present` false.
    if (!v.isObject())
        return c;
    const QJsonObject o = v.toObject();
    c.present = true;
    c.done = o.value(QStringLiteral("done")).toBool();
    c.total = o.value(QStringLiteral("totalExact")).toInt();
    c.presentation = o.value(QStringLiteral("presentationExact")).toInt();
    c.rawSum = o.value(QStringLiteral("rawSum")).toInt();
    c.referee = o.value(QStringLiteral("referee")).toBool();
    c.status = o.value(QStringLiteral("status")).toString();
    return c;
}

Result decide(const Corner &blue, const Corner &red)
{
    // A status is looked at before `done`, so the opponent of an absent athlete wins without
    // having performed.
    if (!blue.status.isEmpty() || !red.status.isEmpty()) {
        if (blue.present && blue.status.isEmpty())
            return Result::Blue;
        // `present` is needed because a missing corner also has an empty status: with blue
        // withdrawn from a bye, the test on status alone would give the bout to a red athlete who
        // does not exist.
        if (red.present && red.status.isEmpty())
            return Result::Red;
        return Result::Neither;
    }
    if (!blue.present)
        return red.present && red.done ? Result::Red : Result::Undecided;
    if (!blue.done)
        return Result::Undecided;
    if (!red.present)
        return Result::Blue;
    if (!red.done)
        return Result::Undecided;
    // The values are exact integers, so equality is a real tie and no tolerance is needed. With
    // totals 700 and 700 and presentations 410 and 405, blue wins and the sums are not looked at.
    if (blue.total != red.total)
        return blue.total > red.total ? Result::Blue : Result::Red;
    if (blue.presentation != red.presentation)
        return blue.presentation > red.presentation ? Result::Blue : Result::Red;
    if (blue.rawSum != red.rawSum)
        return blue.rawSum > red.rawSum ? Result::Blue : Result::Red;
    // The flag counts only when it differs between the corners; set on both or on neither, the
    // bout remains a tie.
    if (blue.referee != red.referee)
        return blue.referee ? Result::Blue : Result::Red;
    return Result::Tie;
}

Way decidedBy(const Corner &blue, const Corner &red)
{
    const Result result = decide(blue, red);
    if (result == Result::Undecided || result == Result::Tie || result == Result::Neither)
        return Way::None;
    // Has to precede the score comparisons: a withdrawn athlete may have the higher total, and the
    // bout would then be reported as won on score by the one who lost it.
    if (!blue.status.isEmpty() || !red.status.isEmpty())
        return Way::Walkover;
    // Only a missing red corner is a bye; red winning without a blue opponent is reported as a
    // walkover.
    if (!red.present)
        return Way::Bye;
    if (!blue.present)
        return Way::Walkover;
    if (blue.total != red.total)
        return Way::Score;
    if (blue.presentation != red.presentation)
        return Way::Presentation;
    if (blue.rawSum != red.rawSum)
        return Way::Sum;
    // Ties have returned above, so with all scores equal only the referee's flag can have decided.
    return Way::Referee;
}

QList<QPair<QString, QString>> nextPairs(const QStringList &winners)
{
    QList<QPair<QString, QString>> pairs;
    // Winners A, B, C give (A, B) and (C, ""); an empty list gives no pairs.
    for (int i = 0; i < winners.size(); i += 2)
        pairs << qMakePair(winners.at(i), i + 1 < winners.size() ? winners.at(i + 1) : QString());
    return pairs;
}

// `blue` and `red` are parallel lists: the same index in both is one pair, so they must grow
// together.
PairList parsePairs(const QStringList &lines)
{
    PairList list;
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        const QString blue = fields.value(1).trimmed();
        const QString red = fields.value(2).trimmed();
        // An empty third field is a bye (as an empty opponent typed by hand);
        // a line without it is not a pair at all.
        if (fields.size() < 3 || blue.isEmpty()) {
            list.notes << QObject::tr("Строка %1 пропущена: нужны два спортсмена (поля 2 и 3).").arg(i + 1);
            continue;
        }
        if (red.isEmpty())
            list.notes << QObject::tr("Строка %1: «%2» без соперника — выступает один и проходит дальше.")
                              .arg(i + 1)
                              .arg(blue);
        const int earlier = list.blue.indexOf(blue);
        if (earlier >= 0) {
            // The replaced pair keeps its place in the order: after A–B and C–D, a line with A–E
            // gives A–E, C–D.
            list.red[earlier] = red;
            list.notes << QObject::tr("Строка %1: пара спортсмена «%2» заменена.").arg(i + 1).arg(blue);
            continue;
        }
        list.blue << blue;
        list.red << red;
    }
    return list;
}

QString flagPair(const QString &sportsmen)
{
    const QStringList parts = sportsmen.split(QLatin1Char('|'));
    return parts.value(0) + QStringLiteral(" — ") + parts.value(1);
}

// Takes everything from the third part on and drops empty parts: "A|B|3|5|" gives "3 | 5".
QString flagForms(const QString &sportsmen)
{
    return sportsmen.section(QLatin1Char('|'), 2)
        .split(QLatin1Char('|'), Qt::SkipEmptyParts)
        .join(QStringLiteral(" | "));
}

// Without an "ocenki" array both counts stay 0, which decideFlags takes for a tie.
FlagCount countFlags(const QJsonObject &grades)
{
    FlagCount count;
    for (const QJsonValue &v : grades.value(QStringLiteral("ocenki")).toArray()) {
        count.blue += v.toObject().value(QStringLiteral("ocenki_t")).toInt();
        count.red += v.toObject().value(QStringLiteral("ocenki_p")).toInt();
    }
    return count;
}

QJsonObject flagsPayload(const QJsonObject &grades)
{
    const FlagCount count = countFlags(grades);
    QJsonObject payload{{"totalBlue", count.blue}, {"totalRed", count.red}};
    const QJsonArray votes = grades.value(QStringLiteral("ocenki")).toArray();
    for (int i = 0; i < votes.size(); ++i) {
        const QJsonObject v = votes.at(i).toObject();
        // The key is numbered by the vote's position from 0, not by the judge's number, which
        // travels inside as "ocenki_nomsud".
        payload.insert(QStringLiteral("ocenki") + QString::number(i),
                       QJsonArray{QJsonObject{{"ocenki_t", v.value(QStringLiteral("ocenki_t")).toInt()},
                                              {"ocenki_p", v.value(QStringLiteral("ocenki_p")).toInt()},
                                              {"ocenki_nomsud", v.value(QStringLiteral("ocenki_nomsud")).toInt()}}});
    }
    return payload;
}

Result decideFlags(const FlagCount &votes)
{
    if (votes.blue == votes.red)
        return Result::Tie;
    return votes.blue > votes.red ? Result::Blue : Result::Red;
}

} // namespace Bout
