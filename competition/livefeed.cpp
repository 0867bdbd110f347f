/*
 * Turns what happens on the court into snapshots for the live results page. Signals of the
 * attached run update small pieces of state (running, grades, last, deduction) and set dirty
 * flags, then call schedule for a delayed snapshot or soon for one in the next turn of the event
 * loop. Both end in publish, which reads again what is marked dirty, collects changed rankings and
 * medals and hands one Snapshot to LiveResults. Rankings come from two sources, the RankingReader
 * in batches and buildRanking here, and a generation number with the builtHere set keeps older
 * results from replacing newer ones.
 */
#include "competition/livefeed.h"

#include "base/settingshelper.h"
#include "competition/performancerun.h"
#include "competition/standings.h"
#include "domain/athletestatus.h"
#include "domain/bout.h"
#include "domain/payloads.h"
#include "domain/scoring.h"
#include "store/sqlrequest.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>

namespace {
// Also the threshold in publish: more rounds than this go to the reader, this many or fewer are
// built in place.
constexpr int roundsPerTurn = 1; // rankings built per batch at start
constexpr int batchPauseMs = 10;
constexpr int queueShown = 10;

// Scores the run hands over are already rounded half up from the exact ones.
QString score(int thousandths)
{
    return Payload::scoreText(thousandths);
}
} // namespace

LiveFeed::LiveFeed(LiveResults *results, QObject *parent)
    : QObject(parent)
    , results(results)
    , sql(new SqlRequest)
    , timer(new QTimer(this))
    , reader(new RankingReader(this))
{
    connect(reader, &RankingReader::batchRead, this, &LiveFeed::batchRead);
    timer->setSingleShot(true);
    // Changes within this time go out as one snapshot: a burst of grades
    // wakes the phones once, and never on the way of the echo to the judges.
    timer->setInterval(400);
    connect(timer, &QTimer::timeout, this, &LiveFeed::publish);
}

LiveFeed::~LiveFeed()
{
    // The timer and the reader are children of this object and go with it, but sql was created
    // without a parent.
    delete sql;
}

void LiveFeed::attach(ZAVO::PerformanceRun *newRun)
{
    if (run)
        disconnect(run, nullptr, this, nullptr);
    run = newRun;
    // Nothing of the previous run may show under the new one. If the new run is already in
    // progress, its started signal has passed, so the start payload and the deduction are fetched
    // from it directly.
    running = grades = QJsonObject();
    deduction.clear();
    if (run && run->isRunning()) {
        running = run->startPayload();
        deducted(run->data().formDeductions.value(run->data().pokaz));
    }
    if (run) {
        using Run = ZAVO::PerformanceRun;
        connect(run, &Run::started, this, &LiveFeed::started);
        connect(run, &Run::gradesRead, this, &LiveFeed::gradesRead);
        connect(run, &Run::accepted, this, &LiveFeed::accepted);
        connect(run, &Run::finished, this, &LiveFeed::finished);
        connect(run, &Run::stateChanged, this, &LiveFeed::schedule);
        connect(run, &Run::deducted, this, &LiveFeed::deducted);
        connect(run, &Run::athleteStatusChanged, this, &LiveFeed::athleteStatusChanged);
    }
    listChanged();
}

QString LiveFeed::athleteText(const QString &sportsmen, int system)
{
    // A flag bout's row names its pair and its forms: the hall reads the pair.
    return system == 3 ? Bout::flagPair(sportsmen) : sportsmen;
}

void LiveFeed::schedule()
{
    // An active timer is left to run out, so the first change sets the deadline: grades at 0, 150
    // and 390 ms go out together at 400 ms. Restarting it would let a steady flow hold the
    // snapshot back.
    if (!timer->isActive())
        timer->start();
}

void LiveFeed::soon()
{
    // Several calls within one turn of the event loop collapse into a single publish, and the
    // caller finishes its own work before it runs.
    if (soonPending)
        return;
    soonPending = true;
    QTimer::singleShot(0, this, [this] {
        soonPending = false;
        timer->stop(); // whatever waited goes out with it
        publish();
    });
}

void LiveFeed::listChanged()
{
    // Only marks the lists as stale; the database is read in publish, once for however many calls
    // came before it.
    queueDirty = categoriesDirty = true;
    soon();
}

void LiveFeed::refreshAll()
{
    SettingsHelper settings;
    const int before = system;
    system = settings.courtSystem();
    judges = qBound(0, settings.ksudInt(), 7);
    // The fixed part of each snapshot: buildNow starts from a copy of this object.
    court = QJsonObject{{"court", settings.kortInt()},
                        {"competition", settings.competitionString()},
                        {"system", system},
                        {"judges", judges}};
    medalRule = settings.medalRule();
    medalsChanged = true;
    // Gives the reader another chance after a failure, which otherwise keeps all building on this
    // thread.
    readerFailed = false;
    // The rankings are read the way the system reads them: they are built
    // again only when it changed (or at the start), not when the secretary
    // sends the settings with another number of judges.
    if (!builtOnce || before != system) {
        builtOnce = true;
        // With knownRounds empty, the next publish takes each round in the lists for a new one and
        // queues its ranking. resetRankings tells LiveResults that the rankings sent so far no
        // longer hold.
        knownRounds.clear();
        roundsToBuild.clear();
        forgetReading();
        rankingsChanged.clear();
        resetRankings = true;
        standings.clear();
        finishedOrder.clear();
    }
    listChanged();
}

void LiveFeed::medalRuleChanged()
{
    medalRule = SettingsHelper().medalRule();
    medalsChanged = true;
    soon();
}

void LiveFeed::checkMedals()
{
    if (medalsToCheck.isEmpty())
        return;
    // A category whose rounds are still to be read at the start is looked at once they are.
    QSet<QString> waiting = categoriesReading;
    for (const QPair<QString, int> &r : qAsConst(roundsToBuild))
        waiting.insert(r.first);
    for (auto it = medalsToCheck.begin(); it != medalsToCheck.end();) {
        const QString category = *it;
        if (waiting.contains(category)) {
            ++it;
            continue;
        }
        it = medalsToCheck.erase(it);
        bool finished = false;
        const QList<Medals::Placed> standing = Standings::ofCategory(*sql, category, &finished);
        applyStanding(category, finished, standing);
    }
}

void LiveFeed::applyStanding(const QString &category, bool finished, const QList<Medals::Placed> &standing)
{
    if (finished) {
        // A category keeps its first position when its standing is worked out again, so the medal
        // list does not reshuffle after a correction.
        if (!finishedOrder.contains(category))
            finishedOrder << category;
        standings.insert(category, standing);
        // A category that is open again, for example after a round was added, loses its medals. If
        // it had none, nothing is marked as changed.
        medalsChanged = true;
    } else if (standings.remove(category) > 0) {
        finishedOrder.removeAll(category);
        medalsChanged = true;
    }
}

void LiveFeed::readRounds()
{
    // One reading at a time. Rounds that turn up meanwhile stay in roundsToBuild and are built by
    // publish or handed over later.
    if (readerBusy || roundsToBuild.isEmpty())
        return;
    readerBusy = true;
    ++readGeneration;
    for (const QPair<QString, int> &r : qAsConst(roundsToBuild)) {
        // roundsAsked holds what is still owed: batchRead crosses off each ranking received, and
        // what remains after the last batch has failed.
        roundsAsked.insert(LiveResults::rankingKey(r.first, r.second), r);
        categoriesReading.insert(r.first);
    }
    reader->read(roundsToBuild, system, readGeneration);
    roundsToBuild.clear();
}

void LiveFeed::batchRead(const RankingReader::Batch &batch)
{
    // forgetReading raises the generation, so batches still on their way from an abandoned reading
    // no longer match. Without this they would bring back rankings of deleted rounds or of another
    // system.
    if (batch.generation != readGeneration || !readerBusy)
        return; // asked before the rankings were reset
    for (auto it = batch.rankings.cbegin(); it != batch.rankings.cend(); ++it) {
        roundsAsked.remove(it.key());
        // A ranking built here during the reading is newer than the reader's copy, which may have
        // been read before the change. It is crossed off as received but not used.
        if (!builtHere.contains(it.key()))
            rankingsChanged.insert(it.key(), it.value());
    }
    for (auto it = batch.standings.cbegin(); it != batch.standings.cend(); ++it) {
        categoriesReading.remove(it.key());
        // A category built here since is looked at here, with what it is now.
        if (!medalsToCheck.contains(it.key()))
            applyStanding(it.key(), it->finished, it->placed);
    }
    if (batch.last) {
        // What the reader could not read (no connection, say) is built here, a round at a time.
        readerFailed = !roundsAsked.isEmpty();
        for (const QPair<QString, int> &r : qAsConst(roundsAsked))
            roundsToBuild.append(r);
        forgetReading();
    }
    schedule();
}

void LiveFeed::forgetReading()
{
    // Raised at the end of a reading as well as on a reset, so that a batch arriving afterwards is
    // ignored in both cases.
    ++readGeneration;
    readerBusy = false;
    roundsAsked.clear();
    categoriesReading.clear();
    builtHere.clear();
}

QJsonObject LiveFeed::medalsDocument() const
{
    QList<Medals::Category> categories;
    // Follows finishedOrder, the order in which the categories were found finished, and not the
    // alphabetical order of a map. The medals are awarded anew from the stored standings, so a
    // change of the medal rule needs no reading of results.
    for (const QString &category : finishedOrder)
        categories << Medals::Category{category, Medals::award(standings.value(category), medalRule)};
    return Medals::toJson(categories, medalRule);
}

void LiveFeed::deducted(int count)
{
    // Read once per change, not per snapshot.
    deduction = Payload::deductionCaption(count, count > 0 && run ? run->deductionReasons() : QStringList());
    schedule();
}

void LiveFeed::started(const QJsonObject &performance)
{
    running = performance;
    // The details stay off the terminals' start message: read here, once per start.
    runningDetails = sql->athleteOf(performance.value(Payload::idvist).toInt()).detailsText();
    // The grades of the previous performance must not appear under the new athlete. The deduction
    // is taken from the run, since one may already be recorded for this form.
    grades = QJsonObject();
    deduction = run ? Payload::deductionCaption(
                    run->data().formDeductions.value(run->data().pokaz),
                    run->data().formDeductions.value(run->data().pokaz) > 0 ? run->deductionReasons() : QStringList())
                    : QString();
    queueDirty = true; // the head of the queue left it
    soon();
}

void LiveFeed::gradesRead(const QJsonObject &read)
{
    grades = read;
    schedule();
}

void LiveFeed::accepted(const QJsonObject &totals)
{
    // The totals do not say whose they are here; athlete, category, round and form come from the
    // start message kept in running.
    const QString category = running.value(Payload::kategoria).toString();
    const int round = running.value(Payload::krugNomer).toInt();
    const int form = running.value(Payload::pokaz).toInt();
    const int forms = running.value(Payload::kolPhum).toInt();
    last = QJsonObject{{"id", running.value(Payload::idvist)},
                       {"athlete", athleteText(running.value(Payload::sportsmen).toString())},
                       {"category", category},
                       {"round", round},
                       {"form", form},
                       {"forms", forms},
                       {"score", score(totals.value(Payload::tempCalc).toInt())}};
    if (!runningDetails.isEmpty())
        last.insert(QStringLiteral("details"), runningDetails);
    if (!deduction.isEmpty())
        last.insert(QStringLiteral("deduction"), deduction);
    if (form == 2 && totals.contains(Payload::total))
        last.insert(QStringLiteral("total"), score(totals.value(Payload::total).toInt()));
    // The ranking is built again after the last form only: with 2 forms, accepting the first
    // updates the last result and the queue but leaves the ranking as it was.
    if (form == forms) {
        // The athlete's place in the round now, as the court worked it out.
        if (totals.contains(Payload::place))
            last.insert(QStringLiteral("place"), totals.value(Payload::place).toInt());
        rankingsChanged.insert(LiveResults::rankingKey(category, round), buildRanking(category, round));
        // The version may rise by more than one for a snapshot: here, then in publish for the
        // changed ranking, and again there if the medals changed. Readers can rely on it being
        // different, not on steps of 1.
        ++rankingsVersion;
    }
    queueDirty = true;
    soon();
}

void LiveFeed::rankingChanged(const QString &category, int round)
{
    rankingsChanged.insert(LiveResults::rankingKey(category, round), buildRanking(category, round));
    ++rankingsVersion;
    // The lists are marked too, because the change may concern a round that the page does not know
    // yet.
    queueDirty = categoriesDirty = true;
    soon();
}

void LiveFeed::athleteStatusChanged(const QJsonObject &change)
{
    const QString category = change.value(QStringLiteral("category")).toString();
    const int round = change.value(QStringLiteral("round")).toInt();
    const QString caption = AthleteStatus::caption(change.value(QStringLiteral("status")).toString());
    const QString reason = change.value(QStringLiteral("reason")).toString();
    // An empty caption means that the status was lifted, and the text says the athlete performs
    // again. Otherwise the reason follows after a colon, if one was given.
    QString decision = caption.isEmpty() ? QStringLiteral("снова выступает")
                                         : caption + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    // Side by side, an athlete's leaving also decides the bout, so the opponent's win is added to
    // the text.
    if (!caption.isEmpty() && change.value(QStringLiteral("system")).toInt() == 2)
        decision += QStringLiteral(" — победа соперника без выступления");
    last = QJsonObject{{"athlete", athleteText(change.value(QStringLiteral("athlete")).toString())},
                       {"category", category},
                       {"round", round},
                       {"decision", decision}};
    rankingsChanged.insert(LiveResults::rankingKey(category, round), buildRanking(category, round));
    ++rankingsVersion;
    queueDirty = true;
    soon();
}

void LiveFeed::finished(const QJsonObject &decision)
{
    // A flag bout ends with its decision, not a score.
    last = QJsonObject{{"id", running.value(Payload::idvist)},
                       {"athlete", athleteText(running.value(Payload::sportsmen).toString())},
                       {"category", running.value(Payload::kategoria)},
                       {"round", running.value(Payload::krugNomer)},
                       {"decision", decision.value(QStringLiteral("decision"))},
                       {"flags", QJsonObject{{"blue", decision.value(QStringLiteral("blue"))},
                                             {"red", decision.value(QStringLiteral("red"))}}}};
    queueDirty = true;
    soon();
}

QJsonObject LiveFeed::buildRanking(const QString &category, int round)
{
    // Each ranking built here may finish or reopen its category, so the medals are looked at in
    // the same or a later publish. While the reader is busy the key is noted, which makes
    // batchRead drop its older copy.
    medalsToCheck.insert(category);
    if (readerBusy)
        builtHere.insert(LiveResults::rankingKey(category, round));
    return rankingDocument(*sql, category, round, system);
}

QJsonObject LiveFeed::rankingDocument(SqlRequest &sql, const QString &category, int round, int system)
{
    // Works from its arguments alone, including the database connection, and touches no state of
    // the feed.
    const QJsonArray rows = sql.protocolRows(category, round);
    const bool cutOff = system == 1;
    int ranked = 0;
    // Athletes with a status do not count towards the cut: of 10 rows with 2 carrying a status,
    // advanceCount is asked about 8.
    for (const QJsonValue &v : rows)
        ranked += v.toObject().contains(QStringLiteral("status")) ? 0 : 1;
    int advance = cutOff ? Scoring::advanceCount(round, ranked) : 0;
    // Side by side, the winners of the bouts go on, whatever their places.
    QSet<int> winners;
    if (system == 2) {
        for (const QJsonValue &v : sql.bouts(category, round)) {
            const QJsonObject b = v.toObject();
            const Bout::Result r = Bout::decide(Bout::corner(b, "blue"), Bout::corner(b, "red"));
            // A bout without a decided winner adds nobody, so advance grows as the bouts of the
            // round are decided.
            if (r == Bout::Result::Blue || r == Bout::Result::Red)
                winners.insert(b.value(r == Bout::Result::Blue ? QStringLiteral("blue") : QStringLiteral("red"))
                                   .toObject()
                                   .value(QStringLiteral("nomer"))
                                   .toInt());
        }
        advance = winners.size();
    }
    QJsonArray out;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows.at(i).toObject();
        // An athlete who left the round is listed with the status for a place.
        const QString status = AthleteStatus::caption(r.value(QStringLiteral("status")).toString());
        const bool scored = r.value(QStringLiteral("scored")).toBool(true);
        // In system 1 the cut goes by position, so the rows must come in ranking order: with
        // advance at 4, indexes 0 to 3 go on. A row with a status does not go on in either case.
        const bool goesOn = status.isEmpty()
                            && (system == 2 ? winners.contains(r.value(QStringLiteral("nomer")).toInt()) : i < advance);
        QJsonObject row{
            {"place",
             status.isEmpty() ? QJsonValue(r.value(QStringLiteral("place")).toInt(i + 1)) : QJsonValue(status)},
            {"nomer", r.value(QStringLiteral("nomer"))},
            {"athlete", r.value(QStringLiteral("athlete"))},
            {"total", scored ? Scoring::text(r.value(QStringLiteral("totExact")).toInt(), 3) : QString()},
            {"presentation", scored ? Scoring::text(r.value(QStringLiteral("sumpresExact")).toInt(), 3) : QString()},
            {"sum", scored ? Payload::sumText(r.value(QStringLiteral("sumobsh")).toInt()) : QString()},
            {"advances", goesOn}};
        if (!status.isEmpty())
            row.insert(QStringLiteral("reason"), r.value(QStringLiteral("statusReason")));
        if (r.contains(QStringLiteral("rematch")))
            row.insert(QStringLiteral("rematch"), r.value(QStringLiteral("rematch")));
        if (r.contains(QStringLiteral("details")))
            row.insert(QStringLiteral("details"), r.value(QStringLiteral("details")));
        out.append(row);
    }
    return {{"category", category}, {"round", round}, {"rows", out}, {"advancing", advance}};
}

QJsonObject LiveFeed::buildNow()
{
    QJsonObject now = court;
    now.insert(QStringLiteral("updated"), QDateTime::currentDateTime().toString(Qt::ISODate));
    now.insert(QStringLiteral("rankingsVersion"), rankingsVersion);
    now.insert(QStringLiteral("running"), QJsonValue::Null);
    now.insert(QStringLiteral("last"), last.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(last));
    // Between performances the snapshot ends here, with running left null and the last result
    // still shown.
    if (!run || !run->isRunning())
        return now;
    const ZAVO::PerformanceData &p = run->data();
    QJsonArray list;
    // The extremes hold judge numbers, not grades: if accuracyMin is 3, the grade of judge 3 is
    // marked as struck, while an equal grade from another judge is not.
    const Scoring::Extremes struck = Scoring::extremes(grades, judges);
    int blue = 0, red = 0;
    for (const QJsonValue &v : grades.value(Payload::ocenki).toArray()) {
        const QJsonObject g = v.toObject();
        const int n = g.value(Payload::ocenkiNomsud).toInt();
        const int t = g.value(Payload::ocenkiT).toInt();
        const int pres = g.value(Payload::ocenkiP).toInt();
        // The sums matter in system 3 alone, where the two grade fields carry the flags: accuracy
        // for blue, presentation for red. Three judges sending 1/0, 1/0 and 0/1 give blue 2, red
        // 1.
        blue += t;
        red += pres;
        list.append(QJsonObject{{"judge", n},
                                {"accuracy", Payload::gradeText(t)},
                                {"presentation", Payload::gradeText(pres)},
                                {"accuracyStruck", n == struck.accuracyMin || n == struck.accuracyMax},
                                {"presentationStruck", n == struck.presentationMin || n == struck.presentationMax}});
    }
    QJsonObject r{{"id", p.idvist},
                  {"athlete", athleteText(p.sportsmen)},
                  {"category", p.kategoria},
                  {"round", p.krugNomer},
                  {"nomer", p.nomer},
                  {"form", p.pokaz},
                  {"forms", p.kolPhum},
                  {"formName", system == 3 ? Bout::flagForms(p.sportsmen) : running.value(Payload::phumse).toString()},
                  {"grades", list},
                  {"complete", run->state() == ZAVO::PerformanceRun::GradesComplete}};
    if (system == 3)
        r.insert(QStringLiteral("flags"), QJsonObject{{"blue", blue}, {"red", red}});
    else if (system == 2)
        r.insert(QStringLiteral("corner"), p.nomer % 2 == 1 ? QStringLiteral("blue") : QStringLiteral("red"));
    // The score appears once all grades are in, so a partial result is not shown. A flag bout has
    // flags instead.
    if (run->state() == ZAVO::PerformanceRun::GradesComplete && system != 3)
        r.insert(QStringLiteral("score"), score(p.formScore.value(p.pokaz)));
    if (!deduction.isEmpty())
        r.insert(QStringLiteral("deduction"), deduction);
    if (!runningDetails.isEmpty())
        r.insert(QStringLiteral("details"), runningDetails);
    now.insert(QStringLiteral("running"), r);
    return now;
}

void LiveFeed::publish()
{
    // Remembered before the flag is cleared, because the snapshot has to tell LiveResults whether
    // the queue is new.
    const bool queueChanged = queueDirty;
    if (queueDirty) {
        queueDirty = false;
        QJsonArray next = sql->upcoming(queueShown, system);
        for (int i = 0; i < next.size(); ++i) {
            QJsonObject entry = next.at(i).toObject();
            entry.insert(QStringLiteral("athlete"), athleteText(entry.value(QStringLiteral("athlete")).toString()));
            // toObject returned a copy, so the changed entry has to be written back into the
            // array.
            next[i] = entry;
        }
        queue = QJsonObject{{"next", next}};
    }
    // The categories are read again only when lists change: the whole day's
    // performances are not scanned for every start.
    if (categoriesDirty) {
        categoriesDirty = false;
        // Categories with their rounds; a round not seen before gets its ranking.
        QJsonArray list;
        QMap<QString, QJsonArray> rounds;
        QList<QPair<QString, int>> present;
        QSet<QString> presentKeys;
        for (const QJsonValue &v : sql->boutRounds()) {
            const QJsonObject r = v.toObject();
            const QString category = r.value(QStringLiteral("category")).toString();
            const int round = r.value(QStringLiteral("round")).toInt();
            rounds[category].append(round);
            present.append(qMakePair(category, round));
            presentKeys.insert(LiveResults::rankingKey(category, round));
        }
        // Rounds deleted from the lists take their rankings off the page.
        if (!(knownRounds - presentKeys).isEmpty()) {
            knownRounds.clear();
            roundsToBuild.clear();
            forgetReading();
            rankingsChanged.clear();
            resetRankings = true;
            standings.clear();
            finishedOrder.clear();
            medalsChanged = true;
        }
        for (const QPair<QString, int> &r : qAsConst(present)) {
            const QString key = LiveResults::rankingKey(r.first, r.second);
            if (!knownRounds.contains(key)) {
                knownRounds.insert(key);
                roundsToBuild.append(r);
            }
        }
        for (auto it = rounds.cbegin(); it != rounds.cend(); ++it)
            list.append(QJsonObject{{"category", it.key()}, {"rounds", it.value()}});
        categories = QJsonObject{{"categories", list}};
    }
    // A long day's rankings are read off this thread; should the reader fail
    // them, they are built here a few rounds per turn of the event loop.
    if (roundsToBuild.size() > roundsPerTurn && !readerFailed)
        readRounds();
    for (int i = 0; i < roundsPerTurn && !roundsToBuild.isEmpty(); ++i) {
        const QPair<QString, int> r = roundsToBuild.takeFirst();
        rankingsChanged.insert(LiveResults::rankingKey(r.first, r.second), buildRanking(r.first, r.second));
    }
    // The version is raised before buildNow, which writes it into the snapshot.
    if (!rankingsChanged.isEmpty())
        ++rankingsVersion;
    // Has to come after the rankings, which fill medalsToCheck, and before medalsChanged is read,
    // which it may set.
    checkMedals();
    LiveResults::Snapshot snapshot;
    if (medalsChanged) {
        medalsChanged = false;
        snapshot.medals = medalsDocument();
        snapshot.medalsChanged = true;
        ++rankingsVersion;
    }
    snapshot.now = buildNow();
    snapshot.queue = queue;
    snapshot.categories = categories;
    snapshot.rankings = rankingsChanged;
    snapshot.allRankings = resetRankings;
    snapshot.queueChanged = queueChanged;
    // Cleared after the snapshot has taken its copies, so each change is handed over once and the
    // next snapshot starts empty.
    resetRankings = false;
    rankingsChanged.clear();
    results->publish(snapshot);
    // The rest after a pause: the terminals and the window are served between batches.
    if (!roundsToBuild.isEmpty())
        QTimer::singleShot(batchPauseMs, this, &LiveFeed::publish);
}
