#pragma once

#include "base/settingshelper.h"
#include "competition/corrections.h"
#include "competition/performancerun.h"
#include "competition/protocolwriters.h"
#include "competition/reportwriter.h"
#include "domain/athlete.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class SqlRequest;

// The cut-off competition's day on one court, without a window: «Принято» and
// what follows it (the round's end, a rematch where a full tie decides
// something, the signed protocol), athletes' statuses, results corrected after
// acceptance, and the protocols asked for. A console calls it and shows what
// it reports; so can a program with no window at all.
class CutOffDay : public QObject
{
    Q_OBJECT

public:
    // A full tie on the cut line of the next round or on a medal place.
    struct Tie
    {
        QString category;
        int round = 0;
        int place = 0;
        bool cutLine = false; // the next round's line; otherwise a medal place
        QStringList athletes;
        QList<int> rankingRows; // the performances of their ranking rows
    };

    explicit CutOffDay(ZAVO::PerformanceRun *run, QObject *parent = nullptr);
    ~CutOffDay() override;

    // `painter`, when given, paints the files on its own thread.
    void setProtocolWriters(const ProtocolWriters &writers, ReportWriter *painter = nullptr)
    {
        protocolWriters = writers;
        this->painter = painter;
    }
    ZAVO::PerformanceRun *performanceRun() const { return run; }

    // A category's list into the queue: its athletes perform form
    // `firstForm` (and, with two forms, `secondForm`), 0-based in the form
    // catalogue. The list goes into the round of the lists added before; once
    // that round has as many athletes as performances it goes into the next.
    enum class Listing { Added, Empty, NoDatabase };
    Listing addList(const QString &category, const QStringList &names, const QList<AthleteDetails> &details, int forms,
                    int firstForm, int secondForm = 0);
    // The round the next list goes into (the next round's list is built into
    // the round after the one ranked).
    int entryRound() const { return listRound; }
    void setEntryRound(int round) { listRound = round; }

    // «Принято» on the running performance. A round with nothing left to
    // perform is completed: rematchNeeded or the protocol follows.
    ZAVO::PerformanceRun::Acceptance accept();

    // The full ties of a round that decide something, best place first.
    QList<Tie> tiesThatMatter(const QString &category, int round);
    // The tied athletes perform form `form` (0-based in the round's form list)
    // again, at the head of the queue; false when the database did not take it.
    bool queueRematch(const Tie &tie, int form);
    // No rematch: the tied athletes share their place, and the round's
    // protocol is written.
    void sharePlaces(const QString &category, int round);

    // The round's signed protocol (and with `judgesReport` the judges'
    // consistency report) into the export folder; the files written.
    QStringList writeProtocols(const QString &category, int round, bool judgesReport);
    // The judges' consistency report of the whole day; empty when not written.
    QString writeDayReport(const QDate &day);

    // Results corrected after acceptance: the ranking follows
    // (rankingChanged), and a finished round's protocol is written again.
    Corrections *corrections() { return &resultCorrections; }
    // The next round's athletes: the best `count` of the round.
    QList<AthleteDetails> nextRoundAthletes(int count, const QString &category, int round);

signals:
    // «Принято» was stored; the round's end, if it was the last, follows.
    void performanceAccepted(const ZAVO::PerformanceRun::Acceptance &done);
    // An athlete's status changed (as PerformanceRun reports it); the round's
    // end, if nothing of it waits any more, follows.
    void athleteStatusChanged(const QJsonObject &change);
    // Every athlete of a category round has a result or a status.
    void roundCompleted(const QString &category, int round);
    // The round ended in full ties that decide something: queueRematch or
    // sharePlaces settles them.
    void rematchNeeded(const QList<CutOffDay::Tie> &ties);
    void rematchQueued(const CutOffDay::Tie &tie);
    void protocolWritten(const QString &category, int round, const QStringList &files);
    // `folder` is the export folder ("" while none is chosen).
    void protocolNotWritten(const QString &category, int round, const QString &folder);
    // A ranking changed after its acceptances (a result corrected).
    void rankingChanged(const QString &category, int round);

private:
    void completeRound(const QString &category, int round);
    void roundProtocol(const QString &category, int round);
    ReportWriter::Painting protocolPainting(const QString &category, int round, bool judgesReport);

    ZAVO::PerformanceRun *run;
    SqlRequest *sql;
    SettingsHelper settings;
    ProtocolWriters protocolWriters;
    ReportWriter *painter = nullptr;
    Corrections resultCorrections;
    int listRound = 1;
};

Q_DECLARE_METATYPE(CutOffDay::Tie)
