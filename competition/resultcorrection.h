#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class SqlRequest;

// A result corrected after «Принять» on the chief referee's order: the judges'
// grades and the deductions of the athlete's accepted forms, the ranking entry
// worked out again exactly as acceptance does, and the next round of the
// category made again when it was built from the ranking and has not begun.
namespace ResultCorrection {

struct Form
{
    int id = 0;                        // the performance
    int number = 1;                    // 1 or 2
    QString name;                      // the form's name
    QMap<int, QPair<int, int>> grades; // judge -> accuracy, presentation, tenths
    int deductions = 0;
    bool gone = false; // its performance row was deleted: it cannot be corrected
};

struct Athlete
{
    int id = 0; // the performance of its ranking row (the last form)
    QString category;
    int round = 0;
    int nomer = 0;
    QString name;
    QList<Form> forms;
    bool isEmpty() const { return forms.isEmpty(); }
};

// The ranked athlete whose ranking row belongs to performance `id`; empty when none.
Athlete load(int id);

// The ranking entry «Принять» stores for these grades and deductions. Each
// form's extremes are dropped by the number of grades it has, as when it was
// accepted.
QMap<QString, QString> rankingEntry(const Athlete &athlete);
// The athlete's overall score in units of Scoring.
int totalExact(const Athlete &athlete);

enum class NextRound {
    None,      // the category has no next round yet
    Unchanged, // its list still follows the ranking
    Rebuilt,   // made again from the new ranking
    Mismatch,  // begun, or typed by hand: left as it is, and it no longer follows the ranking
    Failed,    // could not be made again: left as it was
};

struct Outcome
{
    bool stored = false;
    QString refused; // why nothing was stored (for the secretary)
    QString category;
    int round = 0;
    int changes = 0;
    NextRound next = NextRound::None;
    int nextRound = 0;
    QStringList expected;  // the next round's list by the new ranking
    QStringList current;   // the next round's list as it stands
    QStringList protocols; // the round's protocol files written again with the correction
};

// How a category's next round follows from the round: its list of athletes
// (as SqlRequest::roundList gives it), `count` long as it stands; empty when
// the round gives none (a bout left tied).
using NextList = std::function<QStringList(SqlRequest &sql, const QString &category, int round, int count)>;
// The cut-off rule of «Следующий круг».
QStringList cutOffNext(SqlRequest &sql, const QString &category, int round, int count);

// Stores the changes from `before` to `after` with the reason and who ordered
// them. A reason and a name are required; nothing is stored without them, or
// when nothing changed. The next round is looked at by `next`.
Outcome apply(SqlRequest &sql, const Athlete &before, const Athlete &after, const QString &reason,
              const QString &orderedBy, const NextList &next = cutOffNext);

} // namespace ResultCorrection
