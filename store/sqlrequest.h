#pragma once

#include "domain/athlete.h"
#include "domain/medals.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// Data access for the competition database. Every instance works on the one
// default connection; only the main window's instance opens it. Every value
// reaches the server as a bound parameter, never as part of the statement text.
class SqlRequest
{
public:
    SqlRequest();
    // On connection `connection` of the calling thread (Database::openConnection), for reading.
    explicit SqlRequest(const QString &connection);
    ~SqlRequest();
    SqlRequest(const SqlRequest &) = delete;
    SqlRequest &operator=(const SqlRequest &) = delete;

    void connectDB();
    void discDB();
    bool isConnected() const;
    // Whether the last statement failed (the server did not answer, say),
    // as opposed to finding nothing; and the driver's text for it.
    bool lastFailed() const { return failed; }
    QString lastError() const;

    // The court's settings (the devices and seats are DeviceRepository's,
    // the judges' register JudgeRepository's, the grades GradeRepository's).
    int settingsAdd(const QMap<QString, QString> &map);

    // Performance queue. Each performance belongs to one competition system
    // (1 cut-off, 2 side-by-side, 3 flags); the queue of a system holds only
    // its own. A system outside 1..3 reads the rows of every system.
    static bool ownQueue(int system) { return system >= 1 && system <= 3; }
    // Rows stored before the system was kept take their category's system
    // (flag bouts are known by their form); what is left goes to `system`
    // when that is the cut-off or side-by-side one.
    void settleSystems(int system);
    // The head of the system's queue, marked running; with `id`, that
    // performance instead.
    QJsonObject startVistup(int system, int id = 0);
    // The start message of one performance, whatever its state; empty when it is gone.
    QJsonObject performancePayload(int id, int system);
    // Who performs performance `id`, with the details of their entry.
    AthleteDetails athleteOf(int id);
    // The system's performance marked running and not finished (it survives a
    // restart); 0: none.
    int runningPerformance(int system);
    // How many judges' grades are stored for a performance.
    int gradesStored(int id);
    void stopVistup(const QJsonObject &object);
    QPair<int, int> numberRound(const QString &category, const int &round);
    QJsonObject selectParticipants(const QString &category, int round);
    // Every performance of the system (0: of every system).
    void delAllPerfomance(int system = 0);
    void delPerfomance(int id);
    // The next waiting performances in queue order ("id", "nomer", "form",
    // "forms", "athlete", "category", "round").
    QJsonArray upcoming(int limit, int system = 0);

    // Performances finished and running (the grades are GradeRepository's)
    // Whether the performance is the running one (started, not finished).
    bool performanceRunning(int id);
    // The running performance ("idvist", "pokaz") of the system (0: of any).
    QJsonObject deleteGradesPerfomance(int system = 0);
    bool prynatGrades(int id);

    // Ranking and rounds
    bool insertRange(const QMap<QString, QString> &record);
    // «Принято»: performance `id` marked finished and, when `ranking` is not
    // empty, its ranking entry stored, both or neither.
    bool acceptPerformance(int id, const QMap<QString, QString> &ranking);
    QJsonObject selectRange(const QString &category, int round);
    QJsonObject selectMesto(const QString &category, int round);
    // Athletes of the round by identity (their first-form performances), two
    // of the same name counted twice.
    int countAthlethe(const QString &category, int round);
    // Athletes of the round with a result and no status (the ones placed).
    int countRang(const QString &category, int round);
    // Every performance of the round is accepted or skipped (and it has some).
    bool roundComplete(const QString &category, int round);

    // Groups of ranked athletes tied on the whole ranking key (total,
    // presentation, sum of all grades, rematch), best first: each "place" and
    // "athletes" [{"id" (their ranking row's performance), "athlete", "nomer"}].
    QJsonArray fullTies(const QString &category, int round);
    // A rematch of the athletes of ranking rows `rankingIds` (one category
    // round) in form `form`, put at the head of the queue; false when nothing
    // was stored.
    bool addRematch(const QList<int> &rankingIds, int form);
    // The ranking row a rematch performance decides; 0 for any other performance.
    int rematchOf(int id);
    // Accepts a rematch performance: finished, and its score (units) orders
    // the athlete of ranking row `rematchOf` among those tied.
    bool acceptRematch(int id, int rematchOf, qint64 score);

    // The ranked categories of the system (0: of every system).
    QJsonObject categoriesRang(int system = 0);
    // The system a category's performances and results belong to; 0 when none
    // is known, or the name is used in more than one system.
    int systemOfCategory(const QString &category);
    QJsonObject krugCategory(const QString &category);
    // The same athletes with the details of their entries.
    QList<AthleteDetails> nextRoundAthletes(int count, const QString &category, int round);
    // Medals: the categories with results, in the order they began.
    QStringList medalCategories();
    // What says whether a category is over: its last round (of the lists, not
    // a rematch), the performances still waiting, its system (0 when its rows
    // name more than one) and the rematches still to perform.
    struct CategoryState
    {
        bool known = false; // false: no such category, or the database failed
        int lastRound = 0;
        int waiting = 0;
        int system = 0;
        int rematchesWaiting = 0;
    };
    CategoryState categoryState(const QString &category);
    // The highest start number of a round (0: none).
    int highestStartNumber(const QString &category, int round);
    // For the signed protocol: the round's ranking rows in ranking order with
    // the stored integers ("id", "pred", "tot" and "sumpres" in thousandths,
    // "totExact" and "sumpresExact" in units of Scoring, "sumobsh" in tenths,
    // "nomer", "athlete"); the judges who graded in it ("judge", "name"); and when its
    // last performance was accepted.
    QJsonArray protocolRows(const QString &category, int round);
    QJsonArray judgesOfRound(const QString &category, int round);
    QDateTime lastAccepted(const QString &category, int round);
    // The forms accepted on `day` ("id", "category", "round", "athlete", "pokaz").
    QJsonArray formsOfDay(const QDate &day);

    // A round's athletes in the order its list was made (empty: no such round).
    QStringList roundList(const QString &category, int round);
    // Whether any performance of the round was started, graded or finished.
    bool roundStarted(const QString &category, int round);
    // The round made again from `names`, as many as it has, in the order of
    // roundList: its start numbers, forms and pairs stay.
    bool rebuildRound(const QString &category, int round, const QStringList &names);
    // The performance of the ranking row of start number `nomer` in a round (0: none).
    int rankedPerformance(const QString &category, int round, int nomer);

    // Performance list builders. They return false when the list was refused
    // or could not be stored; nothing of it is then left behind. The rows
    // belong to the list's "system", by default the builder's own (1 cut-off,
    // 2 side-by-side, 3 flags).
    bool phumseServer(const QJsonObject &list);
    bool olimpicServer(const QJsonObject &list);
    QString selectOlimpicVistup(int id);

    // Side-by-side bouts.
    // The accepted forms of one bout (its two start numbers): "id", "nomer", "pokaz", "deductions".
    QJsonArray acceptedFormsOfBout(const QString &category, int round, int bout);
    // The bouts of a round in bout order: "bout" and the corners "blue" and
    // "red" (absent for a bye), each with "nomer", "name" and, once its
    // result is stored, "done", "total", "presentation" (thousandths, rounded
    // half up), "totalExact", "presentationExact" (units of Scoring), "rawSum",
    // "referee".
    QJsonArray bouts(const QString &category, int round);
    // The referee gives bout `bout` to start number `winnerNomer`.
    bool setRefereeDecision(const QString &category, int round, int bout, int winnerNomer);
    // Every category round of the system in the queue or the results
    // ("category", "round"); system 0: of every system.
    QJsonArray boutRounds(int system = 0);
    // The category's highest round in the queue, 0 when it has none.
    int lastRound(const QString &category);
    // The bout of performance `id` takes that performance's place in the queue.
    void alignBoutOrder(int id);
    // Withdraws the athlete of waiting performance `id` from its bout: every
    // waiting form of that athlete goes. Returns the athlete, empty when the
    // performance is not waiting.
    QString deleteWaitingAthlete(int id);
    // The finished flag bouts in the order they were decided: "id",
    // "category", "sportsmen" ("blue|red|forms"), "blue" and "red" votes.
    QJsonArray flagResults();
    bool flagsServer(const QJsonObject &list);

    // Listings shown by the performance tables; the system is bound (0: every system).
    static QString activePerformancesQuery(int system = 0);
    static QString allPerformancesQuery(int system = 0);
    static QVariantList listingBinds(int system);
    // One performance, by id (bound), with the listings' columns.
    static QString performanceQuery();
    // The traditional forms of the catalogue: id and name, by id (the consoles
    // store a form's position in this list as its id).
    QList<QPair<int, QString>> traditionalForms();

private:
    void freshQuery();
    bool run(const QString &sql, const QVariantList &binds = {});
    // As run, for the statements of every grade: prepared once per connection,
    // so each costs the server one round trip instead of two.
    bool runPrepared(const QString &sql, const QVariantList &binds);
    int firstInt(const char *column);
    int insertedId();
    bool insertPerformance(const QVariantList &values, const AthleteDetails &details = {});

    QString connectionName;
    bool connected = false;
    bool failed = false;
    Database *database = nullptr;
    QSqlQuery query;
    struct Prepared
    {
        QSqlQuery query;
        quint64 generation = 0;
    };
    QHash<QString, Prepared> prepared;
};
