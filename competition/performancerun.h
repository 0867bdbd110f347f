#pragma once

#include "base/settingshelper.h"
#include "domain/performancedata.h"
#include "store/deductionrepository.h"
#include "store/devicerepository.h"
#include "store/graderepository.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

class SqlRequest;

namespace ZAVO {

// One performance at a time on the judges' terminals: start, joins, grades read
// back, one judge cancelled, stop and acceptance, with the athlete's per-form
// scores. It holds no widgets: a console shows what it reports and forwards the
// terminal messages and screen payloads it emits.
class PerformanceRun : public QObject
{
    Q_OBJECT

public:
    enum State { Idle, Started, AllReady, GradesComplete, Accepted };
    Q_ENUM(State)

    // What an acceptance did, for the console to show.
    struct Acceptance
    {
        bool done = false;          // false: nothing was running, or it failed
        bool failed = false;        // the database did not take it: nothing was stored, accept again
        int id = 0;                 // the performance accepted
        int form = 0;               // the form accepted: 1 or 2
        int formScore = 0;          // its score, thousandths (rounded half up)
        int total = 0;              // two-form total after the second form, thousandths (rounded half up)
        int formExact = 0;          // its score, units of Scoring
        int totalExact = 0;         // the athlete's overall score after the last form, units
        bool athleteDone = false;   // the athlete's last form: a ranking row was written
        bool roundComplete = false; // every athlete of the category round has a result
        QString category;
        int round = 0;
        QJsonObject result; // the result payload sent with accepted()
    };

    // What a console shows of the run, as one value: it is handed over (view)
    // before every other signal of a change, so a console on another thread
    // reads the state that signal belongs to.
    struct View
    {
        PerformanceData data;
        State state = Idle;
        QStringList deductionReasons; // the running form's, as the screen says them
        int judges = 0;
        bool running() const { return state == Started || state == AllReady || state == GradesComplete; }
    };
    View currentView() const;

    explicit PerformanceRun(QObject *parent = nullptr);
    ~PerformanceRun() override;

    State state() const { return current; }
    bool isRunning() const { return current == Started || current == AllReady || current == GradesComplete; }
    const PerformanceData &data() const { return perf; }
    int judges() const;

    // Flags the terminals receive with every start message.
    void setTestMode(bool on) { testMode = on; }
    void setNfcMode(bool on) { nfcMode = on; }

    // Starts the next performance of the queue; false when the queue is empty.
    bool start();
    // Takes up the performance that was running when the program stopped, with
    // its stored grades and deductions; the terminals are not told (they are
    // brought in as they are seated again). False when none was running.
    bool resume();
    // Judges' grades already stored for the performance «Старт» would start
    // (a stopped one): starting it again makes the judges grade anew.
    int gradesOfNext();
    // The start message of the running performance (empty when none).
    const QJsonObject &startPayload() const { return payload; }
    // A judge joined: when every judge is ready the terminals are told.
    void judgeJoined();
    // Reads the running performance's grades again; empty when nothing runs.
    QJsonObject readGrades();
    // Brings back the first form of a two-form athlete (the program was
    // restarted between the forms).
    void restoreFirstForm();
    // Stores the score of form `form` from its grades as read last.
    void scoreForm(int form);
    // Scores the first form from its grades just read back and reports it.
    void scoreFirstForm();
    // One more deduction of 0.3 from the running form (at most `maxDeductions`),
    // kept with the performance with its reason ("boundary", "time", or
    // "other" with a text). Returns the deductions now given, -1 when nothing
    // runs or the database did not take it.
    static constexpr int maxDeductions = 3;
    static constexpr int deductionPoints = Scoring::deductionPoints; // thousandths
    static constexpr int deductionUnits = Scoring::deductionUnits;
    int deduct(const QString &reason = QStringLiteral("other"), const QString &text = QString());
    // Takes back the last deduction of the running form (before «Принять»).
    int takeBackDeduction();
    // The running form's deductions as the screen and the page say them.
    QStringList deductionReasons() const;
    // Deletes one judge's grades of the running form.
    void cancelJudge(int judge);
    void stop();
    Acceptance accept();
    // A performance decided without scores (a flag bout): finished, no ranking
    // entry; `decision` goes out with finished().
    Acceptance finish(const QJsonObject &decision = {});
    // Marks the athlete of performance `id` absent, withdrawn or disqualified
    // ("" lifts the mark), with the reason. A form of theirs on the terminals
    // is stopped first. False when the database did not take it.
    bool setAthleteStatus(int id, const QString &status, const QString &reason);
    // The status of performance `id`'s athlete: "status", "reason", "athlete",
    // "category", "round", "nomer", "system"; empty when the row is gone.
    QJsonObject athleteStatus(int id);
    // Whether performance `id` is on the terminals now (started, not finished).
    bool performanceRunning(int id);
    // Brings a terminal seated during a running performance into it.
    void join(int judge, int socket);

    // The arithmetic of «Принять», for the console's own forms and for a
    // result corrected afterwards. Form `form` of `data` scored from the
    // totals of its grades with `judges` counted, its deductions applied:
    static void score(PerformanceData &data, int form, const QJsonObject &totals, int judges);
    // The ranking entry of an athlete whose forms 1..kolPhum are scored in
    // `data` (pokaz is its last form), as acceptPerformance stores it.
    static QMap<QString, QString> rankingEntry(const PerformanceData &data);

signals:
    void view(const ZAVO::PerformanceRun::View &now);
    void stateChanged(ZAVO::PerformanceRun::State state);
    // Terminal messages: to every judge terminal, command 7 to one ("socket").
    void startMessage(const QJsonObject &message);   // command 1
    void allJudgesReady(const QJsonObject &message); // command 2
    void gradesEcho(const QJsonObject &grades);      // command 3
    void stopMessage(const QJsonObject &message);    // command 4
    void cancelMessage(const QJsonObject &message);  // command 5
    void joinedAllReady(const QJsonObject &message); // command 7, to one terminal

    // For the console and the audience screen.
    void started(const QJsonObject &performance);
    void gradesRead(const QJsonObject &grades);
    void gradesComplete(const QJsonObject &grades);
    void gradesReopened();
    void judgeCancelled(int judge, int firstRow);
    void firstFormGrades(const QJsonObject &grades);
    void firstFormScored(const QJsonObject &totals, int score);
    void accepted(const QJsonObject &result);
    // A performance decided without scores (a flag bout) and its decision.
    void finished(const QJsonObject &decision);
    // An athlete's status changed: "status", "reason", "athlete", "category",
    // "round", "nomer", "system", and "roundComplete" when nothing of the
    // round waits any more.
    void athleteStatusChanged(const QJsonObject &change);
    // A deduction was given; `score` is the form's score with it (0 until graded).
    void deducted(int count, int score);

private:
    void setState(State state);
    void publish();
    void readReasons();
    void scoreQuietly(int form);
    QJsonObject withFlags(QJsonObject start) const;
    static void applyDeductions(PerformanceData &data, int form);
    // Holds a performance as the running one; its start message to the terminals.
    QJsonObject take(const QJsonObject &start);
    // A form's grades read from the store; the running form's and the first
    // form's are kept for their scores.
    QJsonObject readForm(int id);
    QJsonObject totalsOf(int form) const;

    SqlRequest *sql;
    GradeRepository gradeStore;
    DeductionRepository deductionStore;
    DeviceRepository readiness; // the judges ready for a performance
    QJsonObject formGrades;     // the running form's grades as read last
    QJsonObject firstGrades;    // the first form's, for a two-form athlete
    SettingsHelper settings;
    PerformanceData perf;
    QStringList reasonsShown; // the running form's deductions as said, read when they change
    State current = Idle;
    bool testMode = false;
    bool nfcMode = false;
    QJsonObject payload;
    QSet<int> gradedBeforeRestart;
};

} // namespace ZAVO

Q_DECLARE_METATYPE(ZAVO::PerformanceRun::View)
Q_DECLARE_METATYPE(ZAVO::PerformanceRun::Acceptance)
