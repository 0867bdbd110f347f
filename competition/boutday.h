#pragma once

#include "base/settingshelper.h"
#include "competition/corrections.h"
#include "competition/performancerun.h"
#include "competition/protocolwriters.h"
#include "competition/reportwriter.h"
#include "domain/bout.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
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
    // One bout of a round as its scores, the statuses and the referee decide it.
    struct BoutResult
    {
        int number = 0;  // 0: no such bout
        QJsonObject row; // as bouts() lists it
        Bout::Corner blue;
        Bout::Corner red;
        QString blueName;
        QString redName;
        Bout::Result result = Bout::Result::Undecided;
        Bout::Way way = Bout::Way::None;
        bool tiedOnScores = false; // the scores alone leave it level: the referee's to give
        // The winner's name; empty while undecided or tied, and when neither remains.
        QString winner() const;
        // The status of the corner that lost without performing; empty for any other result.
        QString walkoverStatus() const;
    };
    // A round's bouts and what they decide.
    struct RoundResult
    {
        QList<BoutResult> bouts;
        QStringList winners; // in bout order
        bool allDecided = false;
        bool nextRoundMade = false; // the category already has a later round
        bool finished() const { return allDecided && winners.size() == 1; }
        bool nextRoundDue() const { return allDecided && winners.size() >= 2 && !nextRoundMade; }
    };
    // What «Принято» did: the form accepted and the athlete's bout once its
    // last form is in. At the round's end its signed protocol is painted
    // meanwhile: protocolWritten or protocolNotWritten follows.
    struct Accepted
    {
        ZAVO::PerformanceRun::Acceptance done;
        BoutResult bout;
    };

    BoutDay(ZAVO::PerformanceRun *run, QObject *parent = nullptr);
    ~BoutDay() override;

    // `painter`, when given, paints the files on its own thread.
    void setProtocolWriters(const ProtocolWriters &writers, ReportWriter *painter = nullptr)
    {
        protocolWriters = writers;
        this->painter = painter;
    }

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
    // The round's bouts decided so far, its winners and whether its next round is due.
    RoundResult roundResult(const QString &category, int round);
    // The bout of start number `nomer` in a round.
    BoutResult boutOf(const QString &category, int round, int nomer);
    // The winners of a round's bouts in bout order (a bout both of whose
    // athletes left has none); empty while a bout is undecided.
    QStringList winners(const QString &category, int round);

    // «Принято» on the running form.
    Accepted accept();
    // The referee gives a bout the scores left level. A finished round's
    // protocol is written again with the decision. `stored` false: nothing changed.
    struct Decided
    {
        bool stored = false;
        BoutResult bout;
        QString protocol;
    };
    Decided decideByReferee(const QString &category, int round, int bout, bool blueWins);
    bool roundComplete(const QString &category, int round);

    // The next round pairs a decided round's winners, 1 against 2, 3 against
    // 4 (an odd one out without an opponent).
    QList<QPair<QString, QString>> nextPairs(const QString &category, int round);
    enum class NextRound { Added, Undecided, AlreadyMade, NoDatabase };
    // Stores that round with the forms of `forms` ("kolPhumse", "phum1", "phum2").
    NextRound addNextRound(const QString &category, int round, const QJsonObject &forms);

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

    // A performance of a bout started (or was taken up after a restart): its
    // start message, the pair ("blue;red:..."), and the bout's forms accepted
    // before it, each with its grades ("grades") for a console to show again.
    struct Started
    {
        QJsonObject start;
        QString pair;
        QJsonArray soFar;
    };

signals:
    void performanceStarted(const BoutDay::Started &started);
    void rankingChanged(const QString &category, int round);
    // An athlete's status changed (as PerformanceRun reports it), with the
    // bout it decides; a round it completed has its protocol written
    // (`protocol`, empty when not).
    void athleteStatusChanged(const QJsonObject &change, const BoutDay::BoutResult &bout, const QString &protocol);
    // The protocol of a round «Принято» completed, painted after it: the
    // file, or the export folder it could not be written to ("" while none
    // is chosen).
    void protocolWritten(const QString &category, int round, const QString &path);
    void protocolNotWritten(const QString &category, int round, const QString &folder);

private:
    ZAVO::PerformanceRun *run;
    SqlRequest *sql;
    SettingsHelper settings;
    ReportWriter::Painting protocolPainting(const QString &category, int round);

    ProtocolWriters protocolWriters;
    ReportWriter *painter = nullptr;
    Corrections resultCorrections;
};

Q_DECLARE_METATYPE(BoutDay::BoutResult)

Q_DECLARE_METATYPE(BoutDay::Started)
