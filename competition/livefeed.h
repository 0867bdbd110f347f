#pragma once

#include "competition/rankingreader.h"
#include "domain/medals.h"
#include "server/liveresults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QTimer;
class SqlRequest;

namespace ZAVO {
class PerformanceRun;
}

// Keeps the results page's snapshot up to date from the event-loop thread:
// the running performance and its grades as they arrive (from the run, no
// database), the queue and the categories when they change, and a round's
// ranking when one of its athletes is accepted. Changes close together are
// published once.
class LiveFeed : public QObject
{
    Q_OBJECT

public:
    LiveFeed(LiveResults *results, QObject *parent = nullptr);
    ~LiveFeed() override;

    // The run of the console on show (nullptr: none).
    void attach(ZAVO::PerformanceRun *run);

public slots:
    // The queue or the lists changed.
    void listChanged();
    // Everything again, the rankings of every round included (a little at a time).
    void refreshAll();
    // A round's ranking changed without an acceptance (a result corrected);
    // its next round may have been made again.
    void rankingChanged(const QString &category, int round);
    // The competition's medal rule was changed in the settings.
    void medalRuleChanged();

public:
    // Rankings of earlier rounds are still being read or built.
    bool catchingUp() const { return readerBusy || !roundsToBuild.isEmpty(); }
    // A category round's ranking as the page shows it, read through `sql`
    // (the court's system decides who goes on).
    static QJsonObject rankingDocument(SqlRequest &sql, const QString &category, int round, int system);
    // An athlete as the page names them: a flag bout's row by its pair.
    static QString athleteText(const QString &sportsmen, int system);

private:
    void schedule();
    // The secretary's changes (a start, an acceptance, the lists) go out on
    // the secretary's turn, right after it, not 400 ms later when the judges
    // may be marking: reading the queue and the rounds is then never in the
    // way of a grade's echo.
    void soon();
    QString athleteText(const QString &sportsmen) const { return athleteText(sportsmen, system); }
    void publish();
    QJsonObject buildNow();
    QJsonObject buildRanking(const QString &category, int round);
    // The medals of the categories whose rankings changed: a category that
    // finished gets its standing, one that opened again loses it.
    void checkMedals();
    // A category's standing as it now is: finished (with its places) or not.
    void applyStanding(const QString &category, bool finished, const QList<Medals::Placed> &standing);
    // The rounds to build go to the reader, all at once.
    void readRounds();
    void batchRead(const RankingReader::Batch &batch);
    // Whatever the reader is reading now is forgotten.
    void forgetReading();
    QJsonObject medalsDocument() const;
    void started(const QJsonObject &performance);
    void gradesRead(const QJsonObject &grades);
    void accepted(const QJsonObject &totals);
    void finished(const QJsonObject &decision);
    void athleteStatusChanged(const QJsonObject &change);
    void deducted(int count);

    LiveResults *results;
    SqlRequest *sql;
    QPointer<ZAVO::PerformanceRun> run;
    QTimer *timer;
    QJsonObject queue;
    QJsonObject categories;
    QJsonObject running;         // identity of the performance on the terminals
    QJsonObject grades;          // its grades read last
    QJsonObject last;            // the performance accepted last
    QString deduction;           // the running form's deductions, as the screen says them
    QString runningDetails;      // the running athlete's club, region, year…, as listed
    bool queueDirty = true;      // the queue's head moved
    bool categoriesDirty = true; // lists were added or deleted
    QSet<QString> knownRounds;
    QList<QPair<QString, int>> roundsToBuild;
    // The earlier rounds are read off this thread; while they are, a round
    // built here (an acceptance) wins over the reader's older copy.
    RankingReader *reader;
    int readGeneration = 0;
    bool readerBusy = false;
    bool readerFailed = false;
    QHash<QString, QPair<QString, int>> roundsAsked; // by ranking key, until read
    QSet<QString> categoriesReading;
    QSet<QString> builtHere;
    QHash<QString, QJsonObject> rankingsChanged;
    bool resetRankings = true;
    bool builtOnce = false;
    bool soonPending = false;
    int rankingsVersion = 0;
    QSet<QString> medalsToCheck;
    QMap<QString, QList<Medals::Placed>> standings; // finished categories, in the order they finished
    QStringList finishedOrder;
    bool medalsChanged = true;
    Medals::Rule medalRule;
    // The court's settings, read when the feed is (re)started, not per snapshot.
    QJsonObject court;
    int system = 0;
    int judges = 0;
};
