/*
 * Decides a bout between two corners, pairs winners for the next round and reads pairs from
 * semicolon-separated lines. The functions share no state. Undecided means a result is still
 * awaited, Tie that every criterion is equal.
 */
#include "olympic/bout.h"

#include <QObject>

namespace Bout {

Result decide(const Corner &blue, const Corner &red)
{
    if (!blue.present || !blue.done)
        return Result::Undecided;
    // Blue without an opponent wins once done.
    if (!red.present)
        return Result::Blue;
    if (!red.done)
        return Result::Undecided;
    // The first criterion that differs decides: equal totals with presentation 4800 against 4680
    // go to the corner with 4800.
    if (blue.total != red.total)
        return blue.total > red.total ? Result::Blue : Result::Red;
    if (blue.presentation != red.presentation)
        return blue.presentation > red.presentation ? Result::Blue : Result::Red;
    if (blue.rawSum != red.rawSum)
        return blue.rawSum > red.rawSum ? Result::Blue : Result::Red;
    if (blue.referee != red.referee)
        return blue.referee ? Result::Blue : Result::Red;
    return Result::Tie;
}

QList<QPair<QString, QString>> nextPairs(const QStringList &winners)
{
    QList<QPair<QString, QString>> pairs;
    // Neighbours meet; with three winners the third gets an empty opponent.
    for (int i = 0; i < winners.size(); i += 2)
        pairs << qMakePair(winners.at(i), i + 1 < winners.size() ? winners.at(i + 1) : QString());
    return pairs;
}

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
        if (fields.size() < 3 || blue.isEmpty() || red.isEmpty()) {
            list.notes << QObject::tr("Строка %1 пропущена: нужны два спортсмена (поля 2 и 3).").arg(i + 1);
            continue;
        }
        // A repeated blue athlete keeps the place in the list but takes the later opponent.
        const int earlier = list.blue.indexOf(blue);
        if (earlier >= 0) {
            list.red[earlier] = red;
            list.notes << QObject::tr("Строка %1: пара спортсмена «%2» заменена.").arg(i + 1).arg(blue);
            continue;
        }
        list.blue << blue;
        list.red << red;
    }
    return list;
}

} // namespace Bout
