/*
 * Turns the stored rows of a round into bout results and winners, and builds the next round and
 * the signed protocol from them. BoutDay keeps no results of its own: each question reads the rows
 * again through `sql`, resultOf() decides one row, and decided() gathers a round for the methods
 * that need its winners. Throughout, bout n holds the start numbers 2n - 1 (blue) and 2n (red).
 * Signals of the PerformanceRun bring in starts and status changes, while accept() passes the
 * console's acceptance to it. Protocols need setProtocolWriters() first; accept() reports the file
 * by signal, the other paths have its path when they return.
 */
#include "competition/boutday.h"

#include "competition/protocolsource.h"
#include "domain/bout.h"
#include "domain/payloads.h"
#include "store/graderepository.h"
#include "store/sqlrequest.h"

#include <QPointer>

namespace {

// Decides the bout twice: once as it stands for `result` and `way`, and once without the referee
// for `tiedOnScores`.
BoutDay::BoutResult resultOf(const QJsonObject &row)
{
    BoutDay::BoutResult b;
    b.number = row.value(QStringLiteral("bout")).toInt();
    b.row = row;
    b.blue = Bout::corner(row, "blue");
    b.red = Bout::corner(row, "red");
    b.blueName = Bout::name(row, "blue");
    b.redName = Bout::name(row, "red");
    b.result = Bout::decide(b.blue, b.red);
    b.way = Bout::decidedBy(b.blue, b.red);
    // Copies, so that clearing the referee's choice does not touch the corners handed out in `b`.
    // A bout level on scores that the referee gave to blue thus has the result Blue and is still
    // marked as tied on scores.
    Bout::Corner blue = b.blue;
    Bout::Corner red = b.red;
    blue.referee = red.referee = false;
    b.tiedOnScores = Bout::decide(blue, red) == Bout::Result::Tie;
    return b;
}

// A round's bouts and their winners, as far as they are decided.
BoutDay::RoundResult decided(SqlRequest &sql, const QString &category, int round)
{
    BoutDay::RoundResult r;
    for (const QJsonValue &v : sql.bouts(category, round))
        r.bouts << resultOf(v.toObject());
    // A round without bouts must not pass for a decided one.
    r.allDecided = !r.bouts.isEmpty();
    // The loop goes on past an open bout, so `winners` may be partial and means a full round only
    // together with `allDecided`. Blue, Tie, Red gives two winners but is not decided; Blue,
    // Neither, Red gives two winners and is.
    for (const BoutDay::BoutResult &b : qAsConst(r.bouts)) {
        if (b.result == Bout::Result::Undecided || b.result == Bout::Result::Tie)
            r.allDecided = false;
        else if (b.result != Bout::Result::Neither)
            r.winners << b.winner();
    }
    return r;
}

// The winners in bout order once every bout is decided; empty before.
QStringList winnersOf(SqlRequest &sql, const QString &category, int round)
{
    const BoutDay::RoundResult r = decided(sql, category, round);
    return r.allDecided ? r.winners : QStringList();
}

// The next round as «Следующий круг» pairs the winners, in the order of its
// start numbers (blue, red, blue, ...; nobody for a bye).
QStringList nextFromWinners(SqlRequest &sql, const QString &category, int round, int)
{
    // The unnamed last parameter is there only to fit the callback `resultCorrections` takes.
    // Winners A, B, C become the pairs A-B and C alone, and so the list A, B, C; an undecided
    // round passes no winners on.
    QStringList list;
    for (const auto &pair : Bout::nextPairs(winnersOf(sql, category, round))) {
        list << pair.first;
        if (!pair.second.isEmpty())
            list << pair.second;
    }
    return list;
}

} // namespace

QString BoutDay::BoutResult::winner() const
{
    return result == Bout::Result::Blue ? blueName : result == Bout::Result::Red ? redName : QString();
}

QString BoutDay::BoutResult::walkoverStatus() const
{
    // Exactly one corner must have a status: with both or neither set the two isEmpty() calls
    // agree and nothing is returned. If only blue has one and red wins, blue's status is the
    // answer.
    if (way != Bout::Way::Walkover || blue.status.isEmpty() == red.status.isEmpty())
        return {};
    return result == Bout::Result::Blue ? red.status : result == Bout::Result::Red ? blue.status : QString();
}

// `run` is borrowed and is not deleted here; `sql` belongs to this object and goes in the
// destructor.
BoutDay::BoutDay(ZAVO::PerformanceRun *run, QObject *parent)
    : QObject(parent)
    , run(run)
    , sql(new SqlRequest)
    , resultCorrections(nextFromWinners, [this](ResultCorrection::Outcome &done) {
        // Sent before the protocol is attempted, so listeners learn of the new ranking even when
        // the round is not complete or no file gets written.
        emit rankingChanged(done.category, done.round);
        if (sql->roundComplete(done.category, done.round)) {
            const QString protocol = writeProtocol(done.category, done.round);
            if (!protocol.isEmpty())
                done.protocols << protocol;
        }
    })
{
    // Registered by name so that signals carrying these types can also be delivered through queued
    // connections.
    qRegisterMetaType<BoutDay::BoutResult>();
    qRegisterMetaType<BoutDay::Started>();
    connect(run, &ZAVO::PerformanceRun::started, this, [this](const QJsonObject &start) {
        Started started;
        started.start = start;
        const int id = start.value(Payload::idvist).toInt();
        started.pair = pairOf(id);
        // Integer division maps both corners to their bout: start numbers 7 and 8 both give 4.
        const int bout = (start.value(QStringLiteral("nomer")).toInt() + 1) / 2;
        GradeRepository grades;
        for (const QJsonValue &v :
             acceptedForms(start.value(Payload::kategoria).toString(), start.value(Payload::krugNomer).toInt(), bout)) {
            // A copy of the stored form, since the grades are added to it here. They are fetched
            // form by form under the form's own id.
            QJsonObject form = v.toObject();
            form.insert(QStringLiteral("grades"),
                        JudgeGrade::toJson(grades.of(form.value(QStringLiteral("id")).toInt()).value));
            started.soFar.append(form);
        }
        emit performanceStarted(started);
    });
    // A status decides its bout by walkover at once, and may end the round.
    connect(run, &ZAVO::PerformanceRun::athleteStatusChanged, this, [this](const QJsonObject &change) {
        const QString category = change.value(QStringLiteral("category")).toString();
        const int round = change.value(QStringLiteral("round")).toInt();
        const BoutResult bout = boutOf(category, round, change.value(QStringLiteral("nomer")).toInt());
        // Written before the signal goes out, so a listener that gets a path can open the file at
        // once.
        const QString protocol
            = change.value(QStringLiteral("roundComplete")).toBool() ? writeProtocol(category, round) : QString();
        emit athleteStatusChanged(change, bout, protocol);
    });
}

BoutDay::~BoutDay()
{
    delete sql;
}

bool BoutDay::addPairs(const QJsonObject &list)
{
    return sql->olimpicServer(list);
}

QString BoutDay::withdrawWaiting(int id)
{
    return sql->deleteWaitingAthlete(id);
}

void BoutDay::alignBoutOrder(int id)
{
    sql->alignBoutOrder(id);
}

QJsonArray BoutDay::rounds()
{
    return sql->boutRounds(2);
}

QJsonArray BoutDay::bouts(const QString &category, int round)
{
    return sql->bouts(category, round);
}

BoutDay::RoundResult BoutDay::roundResult(const QString &category, int round)
{
    RoundResult r = decided(*sql, category, round);
    r.nextRoundMade = sql->lastRound(category) > round;
    return r;
}

BoutDay::BoutResult BoutDay::boutOf(const QString &category, int round, int nomer)
{
    // Either corner's start number finds the bout: 5 and 6 both give 3. When no row has that
    // number, the default result with number 0 is returned.
    const int number = (nomer + 1) / 2;
    for (const QJsonValue &v : sql->bouts(category, round)) {
        if (v.toObject().value(QStringLiteral("bout")).toInt() == number)
            return resultOf(v.toObject());
    }
    return {};
}

QStringList BoutDay::winners(const QString &category, int round)
{
    return winnersOf(*sql, category, round);
}

BoutDay::Accepted BoutDay::accept()
{
    Accepted a;
    // Taken before accept(), so it stays the accepted athlete's number whatever the run holds
    // afterwards.
    const int nomer = run->data().nomer;
    a.done = run->accept();
    // Nothing was accepted, so the bout stays at its default and no protocol is started.
    if (!a.done.done)
        return a;
    // After the athlete's last form the bout's result is known (or waits for the other corner).
    if (a.done.athleteDone)
        a.bout = boutOf(a.done.category, a.done.round, nomer);
    if (a.done.roundComplete) {
        // The protocol is painted while the judges grade the next athlete.
        const QString category = a.done.category;
        const int round = a.done.round;
        // The report may come after this object is gone. The guarded pointer turns null then, and
        // category and round are captured by value for the same reason.
        QPointer<BoutDay> self(this);
        auto report = [self, category, round](const QStringList &written) {
            if (!self)
                return;
            if (!written.isEmpty())
                emit self->protocolWritten(category, round, written.constFirst());
            else
                emit self->protocolNotWritten(category, round, self->settings.directoryString());
        };
        // protocolPainting() reads the database here, before the painting is handed over; only the
        // drawing is left for later.
        ReportWriter::paint(painter, protocolPainting(category, round), report);
    }
    return a;
}

BoutDay::Decided BoutDay::decideByReferee(const QString &category, int round, int bout, bool blueWins)
{
    Decided d;
    // The decision is stored under the winner's start number: for bout 3 that is 5 when blue wins
    // and 6 when red wins.
    d.stored = sql->setRefereeDecision(category, round, bout, blueWins ? 2 * bout - 1 : 2 * bout);
    if (!d.stored)
        return d;
    // Read again after storing, so that the returned result carries the decision.
    d.bout = boutOf(category, round, 2 * bout - 1);
    // A protocol written when the round ended must carry the decision.
    if (sql->roundComplete(category, round))
        d.protocol = writeProtocol(category, round);
    return d;
}

QList<QPair<QString, QString>> BoutDay::nextPairs(const QString &category, int round)
{
    return Bout::nextPairs(winners(category, round));
}

BoutDay::NextRound BoutDay::addNextRound(const QString &category, int round, const QJsonObject &forms)
{
    const RoundResult r = roundResult(category, round);
    // Checked first, so that a repeated call cannot add the same round twice.
    if (r.nextRoundMade)
        return NextRound::AlreadyMade;
    // A decided round with a single winner, or none, also ends here, as there is nobody left to
    // pair.
    if (!r.allDecided || r.winners.size() < 2)
        return NextRound::Undecided;
    QStringList blue, red;
    // Both lists get a line for each pair, which keeps opponents on the same line. Winners A, B, C
    // give blue "A\nC" and red "B\n", the empty second line being the bye.
    for (const auto &pair : Bout::nextPairs(r.winners)) {
        blue << pair.first;
        red << pair.second;
    }
    // The caller's forms are kept, but the names, category and system set below replace any values
    // it passed under those keys.
    QJsonObject list = forms;
    list.insert(QStringLiteral("sport1"), blue.join(QLatin1Char('\n')));
    list.insert(QStringLiteral("sport2"), red.join(QLatin1Char('\n')));
    list.insert(QStringLiteral("cat"), category);
    list.insert(QStringLiteral("system"), 2);
    return sql->olimpicServer(list) ? NextRound::Added : NextRound::NoDatabase;
}

bool BoutDay::roundComplete(const QString &category, int round)
{
    return sql->roundComplete(category, round);
}

QString BoutDay::pairOf(int id)
{
    return sql->selectOlimpicVistup(id);
}

QJsonArray BoutDay::acceptedForms(const QString &category, int round, int bout)
{
    return sql->acceptedFormsOfBout(category, round, bout);
}

int BoutDay::rankedPerformance(const QString &category, int round, int nomer)
{
    return sql->rankedPerformance(category, round, nomer);
}

QString BoutDay::writeProtocol(const QString &category, int round)
{
    // value(0) gives an empty string when the list of written files is empty.
    return ReportWriter::paintNow(painter, protocolPainting(category, round)).value(0);
}

ReportWriter::Painting BoutDay::protocolPainting(const QString &category, int round)
{
    const QString folder = settings.directoryString();
    // Without a folder, a category or a bout writer there is nothing to paint, and the returned
    // function is empty.
    if (folder.isEmpty() || category.isEmpty() || !protocolWriters.bouts)
        return {};
    // Everything the file needs is collected now. The returned function holds only copies, so it
    // can run on the painter's thread without touching this object or its database access. The
    // judge count is held to 0 to 7, so a setting of 9 is read as 7.
    BoutProtocol::Round data = ProtocolSource::boutRound(*sql, category, round, qBound(0, settings.ksudInt(), 7));
    data.header.competition = settings.competitionString();
    data.header.court = settings.kortInt();
    const QString path = ProtocolPdf::resultsPath(folder, category, round);
    // The path is listed only when the writer reports success; callers take an empty list as not
    // written.
    return
        [paint = protocolWriters.bouts, path, data] { return paint(path, data) ? QStringList{path} : QStringList(); };
}
