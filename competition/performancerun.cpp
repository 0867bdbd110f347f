/*
 * Drives one performance from its start on the judges' terminals to its acceptance and tells
 * listeners by signals. start() or resume() loads it through take(); readGrades() then reads the
 * stored grades, scores a complete form and moves the state to GradesComplete; accept(), finish()
 * or stop() ends it. The figures live in `perf`, which is kept between the two forms of one
 * athlete so that the second can be totalled with the first. Changes to `perf` reach the listeners
 * as a view, often through setState(), so scores have to be written before the state changes.
 */
#include "competition/performancerun.h"
#include "server/protocol.h"

#include "domain/payloads.h"
#include "domain/scoring.h"
#include "store/sqlrequest.h"
#include "store/statusrepository.h"

#include <QDebug>
#include <QJsonArray>

namespace ZAVO {

namespace {

// The judges' grades as the terminals hear them.
QJsonObject echoOf(QJsonObject grades)
{
    // Works on its own copy, so the grades held in formGrades and firstGrades stay without a
    // command.
    grades.insert(Protocol::command, Protocol::Out::GradesEcho);
    return grades;
}

} // namespace

PerformanceRun::PerformanceRun(QObject *parent)
    : QObject(parent)
    , sql(new SqlRequest)
{}

PerformanceRun::~PerformanceRun()
{
    delete sql;
}

// The panel size a form is measured against: it is complete when as many grades are stored. A
// setting of 9 counts as 7, a negative one as 0.
int PerformanceRun::judges() const
{
    return qBound(0, settings.ksudInt(), 7);
}

PerformanceRun::View PerformanceRun::currentView() const
{
    View now;
    now.data = perf;
    now.state = current;
    now.judges = judges();
    if (perf.formDeductions.value(perf.pokaz) > 0)
        now.deductionReasons = reasonsShown;
    return now;
}

void PerformanceRun::readReasons()
{
    // Read when the deductions change, never on a grade's way.
    reasonsShown = perf.formDeductions.value(perf.pokaz) > 0 ? deductionReasons() : QStringList();
}

void PerformanceRun::publish()
{
    emit view(currentView());
}

// A view goes out on every call, even when the state stays the same, because the figures may have
// changed. stateChanged follows only on a real change, after the view.
void PerformanceRun::setState(State state)
{
    const bool changed = state != current;
    current = state;
    publish();
    if (changed)
        emit stateChanged(state);
}

// The athlete count is asked for the category and round named in `start`, so both must be in the
// object before the call. take() and join() share this, which gives a rejoining judge the modes as
// they are now.
QJsonObject PerformanceRun::withFlags(QJsonObject start) const
{
    start.insert(Protocol::command, Protocol::Out::Start);
    start.insert(QStringLiteral("testClick"), testMode ? 1 : 0);
    start.insert(QStringLiteral("nfcClick"), nfcMode ? 1 : 0);
    start.insert(QStringLiteral("countAthlethe"), sql->countAthlethe(start.value(Payload::kategoria).toString(),
                                                                     start.value(Payload::krugNomer).toInt()));
    return start;
}

// False when the database has no performance to start; the state and the performance held are then
// left alone.
bool PerformanceRun::start()
{
    const QJsonObject performance = sql->startVistup(settings.courtSystem());
    if (performance.isEmpty())
        return false;
    const QJsonObject start = take(performance);
    setState(Started);

    emit startMessage(start);
    emit started(start);
    // After a first form accepted in this session, take() has kept its score. A score of 0 is
    // taken as not held, as after a restart between the forms, and is worked out again from the
    // stored grades. A first form has idvistpred 0 and skips this.
    if (perf.idvistpred != 0 && perf.formScore.value(perf.pokaz - 1) == 0)
        restoreFirstForm();
    return true;
}

// Picks up a performance the database still holds as running. Unlike start() it sends no
// startMessage; the terminals are answered by join(). The first form is restored without looking
// at its score.
bool PerformanceRun::resume()
{
    if (isRunning())
        return false;
    const int id = sql->runningPerformance(settings.courtSystem());
    if (id == 0)
        return false;
    const QJsonObject performance = sql->performancePayload(id, settings.courtSystem());
    if (performance.isEmpty())
        return false;
    const QJsonObject start = take(performance);
    // With a panel of 5 and 5 ready judges the run goes straight to AllReady; with 4 it waits in
    // Started.
    setState(readiness.readyCount(id).value == judges() ? AllReady : Started);
    emit started(start);
    if (perf.idvistpred != 0)
        restoreFirstForm();
    // The grades given before the stop, as they were; their judges keep them
    // when their terminals come back (a join would wipe them).
    const QJsonObject grades = readForm(id);
    // Filled only after take(), which empties it as well.
    gradedBeforeRestart.clear();
    for (const QJsonValue &v : grades.value(Payload::ocenki).toArray())
        gradedBeforeRestart.insert(v.toObject().value(Payload::ocenkiNomsud).toInt());
    emit gradesRead(grades);
    if (grades.value(Payload::ocenkiCount).toInt() == judges()) {
        scoreQuietly(perf.pokaz);
        setState(GradesComplete);
        emit gradesComplete(grades);
    }
    if (perf.formDeductions.value(perf.pokaz) > 0)
        emit deducted(perf.formDeductions.value(perf.pokaz), perf.formScore.value(perf.pokaz));
    return true;
}

int PerformanceRun::gradesOfNext()
{
    if (isRunning())
        return 0;
    // An empty queue gives an undefined first element, which becomes an empty object and so the
    // answer 0.
    const QJsonObject next = sql->upcoming(1, settings.courtSystem()).first().toObject();
    return next.isEmpty() ? 0 : sql->gradesStored(next.value(QStringLiteral("id")).toInt());
}

// Makes `start` the performance held and returns the message for the terminals. `payload` keeps
// the plain copy, to which join() adds its own fields. No view is published here; the callers do
// that through setState().
QJsonObject PerformanceRun::take(const QJsonObject &start)
{
    payload = start;
    gradedBeforeRestart.clear();
    perf.idvist = start.value(Payload::idvist).toInt();
    formGrades = firstGrades = QJsonObject();
    const int pokaz = start.value(Payload::pokaz).toInt();
    const int firstForm = start.value(QStringLiteral("idvistpred")).toInt();
    // The scores held must be this athlete's: a first form, or a second form
    // whose first form is not the one held, starts the athlete afresh.
    if (pokaz != 2 || firstForm != perf.idvistpred) {
        // Example: accepting first form 41 leaves idvistpred at 41. A second form naming 41 as its
        // predecessor keeps the scores; one naming 37 clears them.
        perf.formExact.clear();
        perf.formGradedExact.clear();
        perf.formScore.clear();
        perf.formAccuracy.clear();
        perf.formPresentation.clear();
        perf.formRawSum.clear();
        perf.formGraded.clear();
        perf.formDeductions.clear();
        perf.lineBase = 0;
    }
    perf.idvistpred = pokaz == 2 ? firstForm : 0;
    perf.pokaz = pokaz;
    perf.kolPhum = start.value(Payload::kolPhum).toInt();
    perf.nomer = start.value(QStringLiteral("nomer")).toInt();
    perf.krugNomer = start.value(Payload::krugNomer).toInt();
    perf.kategoria = start.value(Payload::kategoria).toString();
    perf.sportsmen = start.value(Payload::sportsmen).toString();
    perf.rematchOf = sql->rematchOf(perf.idvist);
    // A performance started again after a restart keeps its deductions.
    perf.formDeductions[pokaz] = qMax(0, deductionStore.count(perf.idvist).value);
    readReasons();
    QJsonObject message = start;
    message.insert(QStringLiteral("countJudges"), judges());
    message = withFlags(message);
    perf.countAthlethe = message.value(QStringLiteral("countAthlethe")).toInt();
    return message;
}

// Does nothing until the ready count equals the panel. Only Started moves on to AllReady, so a
// judge joining again does not turn GradesComplete back here; the message goes out in either case.
void PerformanceRun::judgeJoined()
{
    if (readiness.readyCount(perf.idvist).value != judges())
        return;
    if (current == Started)
        setState(AllReady);
    emit allJudgesReady(QJsonObject{{Protocol::command, Protocol::Out::AllReady}});
}

// Reads the whole form again from the store instead of adding one grade, so a grade that has gone
// is noticed as well as a new one. The echo goes out before any scoring, and a second time once
// the form is complete.
QJsonObject PerformanceRun::readGrades()
{
    if (!isRunning() || perf.idvist == 0)
        return {}; // a grade for no running performance: nothing to show
    const QJsonObject grades = echoOf(readForm(perf.idvist));
    emit gradesEcho(grades);
    emit gradesRead(grades);
    if (grades.value(Payload::ocenkiCount).toInt() == judges()) {
        scoreQuietly(perf.pokaz);
        setState(GradesComplete);
        emit gradesEcho(grades);
        emit gradesComplete(grades);
    } else if (current == GradesComplete) {
        // A grade went (its judge joined again): the form is open again.
        setState(AllReady);
        emit gradesReopened();
    }
    return grades;
}

// Keeps what it read: as formGrades for the running performance, as firstGrades for its first
// form. The ids in `perf` must therefore be set before the call; grades of another id are returned
// but not kept. totalsOf() works from these copies without asking the database.
QJsonObject PerformanceRun::readForm(int id)
{
    const QJsonObject grades = JudgeGrade::toJson(gradeStore.of(id).value);
    if (id == perf.idvist)
        formGrades = grades;
    else if (id == perf.idvistpred)
        firstGrades = grades;
    return grades;
}

QJsonObject PerformanceRun::totalsOf(int form) const
{
    return Scoring::totals(form == perf.pokaz ? formGrades : firstGrades);
}

void PerformanceRun::scoreForm(int form)
{
    score(perf, form, totalsOf(form), judges());
    publish();
}

void PerformanceRun::scoreQuietly(int form)
{
    // The state change that follows hands the score over.
    score(perf, form, totalsOf(form), judges());
}

// formGradedExact and formGraded hold the score from the grades alone; formExact and formScore,
// set by applyDeductions(), hold it after deductions. Totals over two forms are built from the
// exact values, so rounding comes once, at the end.
void PerformanceRun::score(PerformanceData &data, int form, const QJsonObject &totals, int judges)
{
    const Scoring::Form scored = Scoring::form(totals, judges);
    data.formGradedExact[form] = scored;
    data.formGraded[form] = Scoring::rounded(scored.score, 3);
    data.formAccuracy[form] = Scoring::rounded(scored.accuracy, 3);
    data.formPresentation[form] = Scoring::rounded(scored.presentation, 3);
    data.formRawSum[form] = scored.rawSum;
    applyDeductions(data, form);
}

// Starts from the graded score, not from the last result, so it can run again after a deduction is
// added or taken back without subtracting twice. Two deductions cost 2 * deductionUnits, and the
// score stops at 0.
void PerformanceRun::applyDeductions(PerformanceData &data, int form)
{
    data.formExact[form]
        = qMax(0, data.formGradedExact.value(form).score - deductionUnits * data.formDeductions.value(form));
    data.formScore[form] = Scoring::rounded(data.formExact.value(form), 3);
}

// Returns the new count, the unchanged count when the limit is reached, or -1 when nothing is
// running or the store fails. The store is written first, so the count held here does not run
// ahead of it.
int PerformanceRun::deduct(const QString &reason, const QString &text)
{
    if (!isRunning() || perf.idvist == 0)
        return -1;
    int &count = perf.formDeductions[perf.pokaz];
    if (count >= maxDeductions)
        return count;
    const Answer<int> given = deductionStore.add(perf.idvist, reason, text);
    if (!given.ok())
        return -1;
    count = given.value;
    // An ungraded form has no score to lower yet; score() takes the deductions held off when it
    // runs.
    if (perf.formGraded.contains(perf.pokaz))
        applyDeductions(perf, perf.pokaz);
    readReasons();
    publish();
    emit deducted(count, perf.formScore.value(perf.pokaz));
    return count;
}

// Here -1 also stands for having nothing to take back.
int PerformanceRun::takeBackDeduction()
{
    if (!isRunning() || perf.idvist == 0 || perf.formDeductions.value(perf.pokaz) == 0)
        return -1;
    const Answer<int> taken = deductionStore.takeBack(perf.idvist);
    if (!taken.ok())
        return -1;
    const int left = taken.value;
    perf.formDeductions[perf.pokaz] = left;
    if (perf.formGraded.contains(perf.pokaz))
        applyDeductions(perf, perf.pokaz);
    readReasons();
    publish();
    emit deducted(left, perf.formScore.value(perf.pokaz));
    return left;
}

QStringList PerformanceRun::deductionReasons() const
{
    QStringList reasons;
    if (perf.idvist == 0)
        return reasons;
    for (const Deduction &d : deductionStore.of(perf.idvist).value)
        reasons << d.shown();
    return reasons;
}

// Needs take() to have set pokaz to 2 and idvistpred. The deductions are read before the grades
// because scoring takes them off. An incomplete set of grades is sent out but not scored.
void PerformanceRun::restoreFirstForm()
{
    perf.formDeductions[perf.pokaz - 1] = deductionStore.count(perf.idvistpred).value;
    const QJsonObject grades = readForm(perf.idvistpred);
    perf.lineBase = 2;
    publish();
    emit firstFormGrades(grades);
    if (grades.value(Payload::ocenkiCount).toInt() == judges())
        scoreFirstForm();
}

void PerformanceRun::scoreFirstForm()
{
    const int first = perf.pokaz - 1;
    scoreForm(first);
    QJsonObject totals = totalsOf(first);
    // The screen shows this box in hundredths, rounded from the exact score.
    totals.insert(Payload::tempCalc, Scoring::rounded(perf.formExact.value(first), 2));
    publish();
    // The signal carries both roundings: hundredths inside the totals, thousandths as the score.
    emit firstFormScored(totals, perf.formScore.value(first));
}

// Removes one judge's grade so that it can be given again. The performance and its form come from
// the database's answer, not from `perf`.
void PerformanceRun::cancelJudge(int judge)
{
    if (!isRunning())
        return;
    const QJsonObject running = sql->deleteGradesPerfomance(settings.courtSystem());
    const int pokaz = running.value(QStringLiteral("pokaz")).toInt();
    const QJsonObject message{{Protocol::command, Protocol::Out::CancelJudge},
                              {"idvitup", running.value(QStringLiteral("idvist")).toInt()},
                              {"delNomerSud", judge}};
    gradeStore.remove(message.value(QStringLiteral("idvitup")).toInt(), judge);
    // The form is no longer complete: nothing may accept it until the judge grades again.
    if (current == GradesComplete)
        setState(AllReady);
    // The second argument is 0 for a first form and 2 for a second, the same values lineBase
    // takes.
    emit judgeCancelled(judge, 2 * (pokaz - 1));
    if (message.value(QStringLiteral("idvitup")).toInt() != 0)
        emit cancelMessage(message);
}

void PerformanceRun::stop()
{
    if (!isRunning())
        return;
    const QJsonObject message{{Protocol::command, Protocol::Out::Stop}, {Protocol::idvitup, perf.idvist}};
    sql->stopVistup(message);
    setState(Idle);
    emit stopMessage(message);
}

// Builds the ranking row as column names and texts from `data` alone. accept() calls it only for
// the last form, so pokaz then equals kolPhum and both forms' figures are present when there are
// two.
QMap<QString, QString> PerformanceRun::rankingEntry(const PerformanceData &data)
{
    const int p = data.pokaz;
    const int k = data.kolPhum;
    QMap<QString, QString> entry;
    int totalExact = data.formExact.value(p);
    if (p == 2) {
        totalExact = Scoring::twoFormTotal(data.formExact.value(1), data.formExact.value(2));
        // Without a first form's id the number just before this one is used, for example 41 for
        // performance 42.
        entry.insert(QStringLiteral("idvistuplenie_pred"),
                     QString::number(data.idvistpred ? data.idvistpred : data.idvist - 1));
        entry.insert(QStringLiteral("totalSecond"), QString::number(data.formScore.value(2)));
        entry.insert(QStringLiteral("total"), QString::number(Scoring::rounded(totalExact, 3)));
    }
    qint64 sumAccuracy = 0, sumPresentation = 0;
    int sumRaw = 0;
    // Accuracy and raw sums add up over the forms, while two presentations go through
    // twoFormTotal(). They come from the graded figures, so deductions lower the total but not
    // these.
    for (int i = 1; i <= p; ++i) {
        sumAccuracy += data.formGradedExact.value(i).accuracy;
        sumPresentation += data.formGradedExact.value(i).presentation;
        sumRaw += data.formRawSum.value(i);
    }
    // The presentation that breaks a tie: its mean over the forms, exact.
    const int presentationExact = k == 2 ? Scoring::twoFormTotal(data.formGradedExact.value(1).presentation,
                                                                 data.formGradedExact.value(2).presentation)
                                         : int(sumPresentation);
    entry.insert(QStringLiteral("idvistuplenie"), QString::number(data.idvist));
    entry.insert(QStringLiteral("categories"), data.kategoria);
    entry.insert(QStringLiteral("sumAccuracyObsh"), QString::number(Scoring::rounded(sumAccuracy, 3)));
    entry.insert(QStringLiteral("sumPresentationObsh"), QString::number(Scoring::rounded(presentationExact, 3)));
    entry.insert(QStringLiteral("presentationExact"), QString::number(presentationExact));
    entry.insert(QStringLiteral("totalExact"), QString::number(totalExact));
    entry.insert(QStringLiteral("sumObsh"), QString::number(sumRaw));
    entry.insert(QStringLiteral("totalFirst"), QString::number(data.formScore.value(1)));
    entry.insert(QStringLiteral("nomer"), QString::number(data.nomer));
    entry.insert(QStringLiteral("athlethe"), data.sportsmen);
    entry.insert(QStringLiteral("krugNomer"), QString::number(data.krugNomer));
    return entry;
}

// Stores the form, ranks the athlete after the last one, then tells the listeners. An untouched
// result means nothing was running. `failed` means the database refused; `perf` and the state are
// then unchanged, so the acceptance can be tried again.
PerformanceRun::Acceptance PerformanceRun::accept()
{
    Acceptance result;
    if (!isRunning() || perf.idvist == 0)
        return result;
    const int p = perf.pokaz;
    const int k = perf.kolPhum;
    QJsonObject totals = totalsOf(p);
    totals.insert(Payload::tempCalc, perf.formScore.value(p));
    result.done = true;
    result.id = perf.idvist;
    result.form = p;
    result.formScore = perf.formScore.value(p);
    result.formExact = perf.formExact.value(p);
    result.totalExact = result.formExact;
    result.athleteDone = p == k;
    result.category = perf.kategoria;
    result.round = perf.krugNomer;

    QMap<QString, QString> entry;
    if (p == 2) {
        result.totalExact = Scoring::twoFormTotal(perf.formExact.value(1), perf.formExact.value(2));
        result.total = Scoring::rounded(result.totalExact, 3);
        totals.insert(Payload::total, result.total);
    }
    // A rematch orders the tied athletes; it is no athlete's result of its own.
    const bool rematch = perf.rematchOf != 0;
    // After the first of two forms the entry stays empty: the form is accepted, but no ranking row
    // is handed over.
    if (p == k && !rematch)
        entry = rankingEntry(perf);
    // Finished and ranked together, or neither: a half-done acceptance would
    // leave a performance that can never be accepted again.
    if (rematch ? !sql->acceptRematch(perf.idvist, perf.rematchOf, result.formExact)
                : !sql->acceptPerformance(perf.idvist, entry)) {
        qWarning().noquote()
            << QStringLiteral("PerformanceRun: performance %1 not accepted: %2").arg(perf.idvist).arg(sql->lastError());
        result.done = false;
        result.failed = true;
        return result;
    }
    if (p == 1) {
        // take() compares this id with the second form's predecessor to decide whether the scores
        // held may be used.
        perf.lineBase = 2;
        perf.idvistpred = perf.idvist; // the first form whose score is now held
    }
    if (p == k) {
        // The athlete's place in the round now, worked out once for the
        // audience screen and the results page.
        const int rankedAs = rematch ? perf.rematchOf : result.id;
        // Asked after the acceptance, so that the new result counts. The answer is read by the
        // keys mesto1, mesto2 and so on, taking the first object under each. A rematch is looked
        // up by the performance it was held for. The loop's `k` hides the number of forms.
        const QJsonObject places = sql->selectMesto(perf.kategoria, perf.krugNomer);
        for (int k = 1; k <= places.size(); ++k) {
            const QJsonObject place
                = places.value(QStringLiteral("mesto") + QString::number(k)).toArray().first().toObject();
            if (place.value(QStringLiteral("idvistuplenie")).toInt() == rankedAs)
                totals.insert(Payload::place, place.value(QStringLiteral("mesto")).toInt());
        }
        // The athlete's figures are dropped so that none reach the next one; the round and its
        // size stay for the view published below.
        const int keepRound = perf.krugNomer;
        const int keepCount = perf.countAthlethe;
        perf = PerformanceData();
        perf.krugNomer = keepRound;
        perf.countAthlethe = keepCount;
    }

    // The round of this category is complete once nothing of it waits: every
    // athlete has a result or has left the round.
    result.roundComplete = sql->roundComplete(result.category, result.round);
    setState(Accepted);
    result.result = totals;
    emit accepted(totals);
    return result;
}

// Ends a bout by a decision instead of a score: the empty entry hands over no ranking row, and
// `finished` carries the decision where accept() sends totals. A refusal leaves the state as it
// was.
PerformanceRun::Acceptance PerformanceRun::finish(const QJsonObject &decision)
{
    Acceptance result;
    if (!isRunning() || perf.idvist == 0)
        return result;
    if (!sql->acceptPerformance(perf.idvist, {})) {
        qWarning().noquote()
            << QStringLiteral("PerformanceRun: bout %1 not decided: %2").arg(perf.idvist).arg(sql->lastError());
        result.failed = true;
        return result;
    }
    result.done = true;
    result.id = perf.idvist;
    result.form = perf.pokaz;
    result.athleteDone = true;
    result.category = perf.kategoria;
    result.round = perf.krugNomer;
    setState(Accepted);
    emit finished(decision);
    return result;
}

bool PerformanceRun::setAthleteStatus(int id, const QString &status, const QString &reason)
{
    // Stored first, because the check below asks the database whether the performance held is
    // still running after this change.
    if (!StatusRepository().set(id, status, reason))
        return false;
    // Their form on the terminals is over: the judges are told, nothing is accepted.
    if (isRunning() && !sql->performanceRunning(perf.idvist)) {
        // stop() is not used here: it would also call stopVistup() for a performance the database
        // no longer counts as running.
        const QJsonObject message{{Protocol::command, Protocol::Out::Stop}, {Protocol::idvitup, perf.idvist}};
        setState(Idle);
        emit stopMessage(message);
    }
    // Read back from the store, since its category and round are needed to ask whether that round
    // is now complete.
    QJsonObject change = athleteStatus(id);
    change.insert(QStringLiteral("roundComplete"),
                  sql->roundComplete(change.value(QStringLiteral("category")).toString(),
                                     change.value(QStringLiteral("round")).toInt()));
    emit athleteStatusChanged(change);
    return true;
}

QJsonObject PerformanceRun::athleteStatus(int id)
{
    const auto found = StatusRepository().of(id).value;
    return found ? found->toJson() : QJsonObject();
}

// Answers from the database, which can differ from the state held here after a status change.
bool PerformanceRun::performanceRunning(int id)
{
    return sql->performanceRunning(id);
}

// Answers one judge's terminal in one of three ways: the stored grades after a restart,
// JoinAllReady when the panel is full, otherwise the start message with the socket and judge
// number.
void PerformanceRun::join(int judge, int socket)
{
    // The running performance, not the head of the queue: they differ once
    // the secretary has moved a waiting one before it.
    if (!isRunning() || payload.isEmpty())
        return;
    // remove() is true once per judge, so a second join by the same judge takes the usual path
    // below.
    if (gradedBeforeRestart.remove(judge)) {
        // Back after the program's restart with its grade stored: the terminals
        // hear the grades again, and nobody has to grade twice.
        emit gradesEcho(echoOf(readForm(perf.idvist)));
        return;
    }
    // A copy, so that one judge's socket and number do not stay in `payload` for the next.
    QJsonObject join = payload;
    join.insert(QStringLiteral("socket"), socket);
    join.insert(QStringLiteral("countJudges"), judges());
    join.insert(QStringLiteral("nomersud"), judge);
    if (readiness.readyCount(perf.idvist).value == judges()) {
        join.insert(Protocol::command, Protocol::Out::JoinAllReady);
        emit joinedAllReady(join);
        return;
    }
    emit startMessage(withFlags(join));
}

} // namespace ZAVO
