#pragma once

#include "base/settingshelper.h"
#include "competition/corrections.h"
#include "competition/protocolwriters.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class SqlRequest;

// The side-by-side day on one court, without a window: the pairs added to
// the queue, the bouts of a round and their winners, the referee's decision
// of a tie, the next round from the winners, results corrected and the
// round's signed protocol. A console calls it and shows what it reports.
class BoutDay : public QObject
{
    Q_OBJECT

public:
    explicit BoutDay(QObject *parent = nullptr);
    ~BoutDay() override;

    void setProtocolWriters(const ProtocolWriters &writers) { protocolWriters = writers; }

    // Pairs into the queue (blue and red lines, the category, the forms); false
    // when the database did not take them.
    bool addPairs(const QJsonObject &list);
    // The athlete of waiting performance `id` leaves their bout with every
    // waiting form; the athlete, empty when it was not waiting.
    QString withdrawWaiting(int id);
    // The whole bout moves with the performance whose place was edited.
    void alignBoutOrder(int id);

    // The category rounds with bouts ("category", "round").
    QJsonArray rounds();
    // A round's bouts, each with its "blue" and "red" corner and "bout" number.
    QJsonArray bouts(const QString &category, int round);
    // The winners of a round's bouts in bout order (a bout both of whose
    // athletes left has none); empty while a bout is undecided.
    QStringList winners(const QString &category, int round);
    // The referee decides a bout the scores left tied; false when not stored.
    bool decideByReferee(const QString &category, int round, int bout, bool blueWins);
    bool roundComplete(const QString &category, int round);

    // The pair of performance `id` as the screen names it.
    QString pairOf(int id);
    // The forms of a bout accepted so far ("id", "nomer", "pokaz", "deductions").
    QJsonArray acceptedForms(const QString &category, int round, int bout);
    // The ranked performance of start number `nomer` in a round (0: none).
    int rankedPerformance(const QString &category, int round, int nomer);

    // Results corrected after acceptance: the ranking follows
    // (rankingChanged), a finished round's protocol is written again, and
    // the next round, when it was built from the winners and has not begun,
    // is built again.
    Corrections *corrections() { return &resultCorrections; }
    // The round's signed protocol into the export folder; its path, empty when
    // not written.
    QString writeProtocol(const QString &category, int round);

signals:
    void rankingChanged(const QString &category, int round);

private:
    SqlRequest *sql;
    SettingsHelper settings;
    ProtocolWriters protocolWriters;
    Corrections resultCorrections;
};
