/*
 * Carries a court's cut-off rounds from each acceptance to the signed protocol and reports
 * progress by signals. An acceptance or status change that finishes a round leads to
 * completeRound, which either announces the deciding ties and stops there or has the protocol
 * painted; after ties the caller goes on with queueRematch or sharePlaces. Round protocols are
 * prepared by protocolPainting, which reads the store first, and are then run by ReportWriter; the
 * day report is written directly. The round chosen for one added list is carried over to the next.
 */
#include "competition/cutoffday.h"

#include "competition/nextround.h"
#include "competition/protocolsource.h"
#include "domain/scoring.h"
#include "store/sqlrequest.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

CutOffDay::CutOffDay(ZAVO::PerformanceRun *run, QObject *parent)
    : QObject(parent)
    , run(run)
    , sql(new SqlRequest)
    , resultCorrections(ResultCorrection::cutOffNext, [this](ResultCorrection::Outcome &done) {
        // Listeners hear of the new ranking before the protocol is rewritten; the files written
        // then go back through the outcome itself.
        emit rankingChanged(done.category, done.round);
        // A finished round's signed protocol is written again, with the correction listed.
        if (sql->roundComplete(done.category, done.round))
            done.protocols = writeProtocols(done.category, done.round, false);
    })
{
    // Registered at run time so that signals carrying these types can also cross queued
    // connections, which copy their arguments by type.
    qRegisterMetaType<CutOffDay::Tie>();
    qRegisterMetaType<QList<CutOffDay::Tie>>();
    // A status that leaves nothing of the round to perform ends it as «Принято» does.
    connect(run, &ZAVO::PerformanceRun::athleteStatusChanged, this, [this](const QJsonObject &change) {
        emit athleteStatusChanged(change);
        if (change.value(QStringLiteral("roundComplete")).toBool())
            completeRound(change.value(QStringLiteral("category")).toString(),
                          change.value(QStringLiteral("round")).toInt());
    });
}

CutOffDay::~CutOffDay()
{
    // The request object is owned here, while run is only borrowed: accept and protocolPainting
    // use it, so it has to outlive this object.
    delete sql;
}

CutOffDay::Listing CutOffDay::addList(const QString &category, const QStringList &names,
                                      const QList<AthleteDetails> &details, int forms, int firstForm, int secondForm)
{
    if (category.trimmed().isEmpty() || names.join(QString()).trimmed().isEmpty())
        return Listing::Empty;
    const QPair<int, int> counts = sql->numberRound(category, listRound);
    // The database did not answer: guessing a round could misfile a whole list.
    if (counts.first < 0)
        return Listing::NoDatabase;
    // Equal counts mean the round is full: 8 and 8 in round 1 send the list to round 2, while 8
    // and 5 keep it in round 1. Zero has to be tested first, or 0 and 0 would pass for a full
    // round.
    if (counts.first == 0)
        listRound = 1;
    else if (counts.first == counts.second)
        listRound += 1;
    QJsonObject request{{"str", names.join(QLatin1Char('\n'))},
                        {"cat", category},
                        {"kolPhumse", forms},
                        {"phum1", firstForm},
                        {"system", 1},
                        {"athletes", AthleteDetails::toJson(details)},
                        {"krugNomerSetting", listRound}};
    if (forms == 2)
        request.insert(QStringLiteral("phum2"), secondForm);
    return sql->phumseServer(request) ? Listing::Added : Listing::NoDatabase;
}

ZAVO::PerformanceRun::Acceptance CutOffDay::accept()
{
    const ZAVO::PerformanceRun::Acceptance done = run->accept();
    if (!done.done)
        return done;
    emit performanceAccepted(done);
    if (done.roundComplete)
        completeRound(done.category, done.round);
    return done;
}

void CutOffDay::completeRound(const QString &category, int round)
{
    emit roundCompleted(category, round);
    // A full tie where it decides something is settled on the mat first.
    const QList<Tie> ties = tiesThatMatter(category, round);
    // No protocol is written while such ties are open. It follows from sharePlaces, or from a
    // later acceptance or status change that completes the round with no deciding tie left.
    if (!ties.isEmpty()) {
        emit rematchNeeded(ties);
        return;
    }
    roundProtocol(category, round);
}

QList<CutOffDay::Tie> CutOffDay::tiesThatMatter(const QString &category, int round)
{
    QList<Tie> ties;
    const int ranked = sql->countRang(category, round);
    for (const QJsonValue &value : sql->fullTies(category, round)) {
        const QJsonObject found = value.toObject();
        const QJsonArray athletes = found.value(QStringLiteral("athletes")).toArray();
        Tie tie;
        tie.category = category;
        tie.round = round;
        tie.place = found.value(QStringLiteral("place")).toInt();
        if (!Scoring::tieMatters(tie.place, athletes.size(), round, ranked))
            continue;
        // The flag depends on the round, not on the tie: if anyone advances from it, the ties kept
        // here concern the cut line, and if advanceCount gives 0 they concern a medal place.
        tie.cutLine = Scoring::advanceCount(round, ranked) > 0;
        // Names and row ids are filled in step, so the same index in both lists means the same
        // athlete.
        for (const QJsonValue &a : athletes) {
            tie.athletes << a.toObject().value(QStringLiteral("athlete")).toString();
            tie.rankingRows << a.toObject().value(QStringLiteral("id")).toInt();
        }
        ties << tie;
    }
    return ties;
}

bool CutOffDay::queueRematch(const Tie &tie, int form)
{
    if (!sql->addRematch(tie.rankingRows, form))
        return false;
    qInfo().noquote() << QStringLiteral("Rematch of %1, round %2, place %3 queued: %4")
                             .arg(tie.category)
                             .arg(tie.round)
                             .arg(tie.place)
                             .arg(tie.athletes.join(QStringLiteral(", ")));
    emit rematchQueued(tie);
    return true;
}

void CutOffDay::sharePlaces(const QString &category, int round)
{
    roundProtocol(category, round);
}

void CutOffDay::roundProtocol(const QString &category, int round)
{
    // The protocol to sign, beside the ranking files; never skipped unsaid.
    // It is painted while the judges grade the next athlete.
    QPointer<CutOffDay> self(this);
    // With a painter thread the report may come after this object is gone, so it holds a QPointer,
    // which becomes null then, instead of this.
    auto report = [self, category, round](const QStringList &written) {
        if (!self)
            return;
        if (!written.isEmpty()) {
            emit self->protocolWritten(category, round, written);
            return;
        }
        const QString folder = self->settings.directoryString();
        qWarning().noquote() << QStringLiteral("Round %1 of %2 complete, its protocol not written (folder \"%3\")")
                                    .arg(round)
                                    .arg(category, folder);
        emit self->protocolNotWritten(category, round, folder);
    };
    ReportWriter::paint(painter, protocolPainting(category, round, false), report);
}

QStringList CutOffDay::writeProtocols(const QString &category, int round, bool judgesReport)
{
    // Unlike roundProtocol, this returns the files and emits neither protocolWritten nor
    // protocolNotWritten, so the caller has to look for an empty list.
    return ReportWriter::paintNow(painter, protocolPainting(category, round, judgesReport));
}

ReportWriter::Painting CutOffDay::protocolPainting(const QString &category, int round, bool judgesReport)
{
    const QString folder = settings.directoryString();
    // A side-by-side round has its own protocol: its bouts, not a cut-off ranking.
    const int system = sql->systemOfCategory(category);
    // An empty painting means there is nothing to paint: no export folder, a system other than 0
    // or 1, or no results writer set.
    if (folder.isEmpty() || (system != 0 && system != 1) || !protocolWriters.results)
        return {};
    ProtocolPdf::Round data = ProtocolSource::cutOffRound(*sql, category, round, run->judges());
    data.competition = settings.competitionString();
    data.court = settings.kortInt();
    // What is painted is read here; the painting itself touches no store.
    return [writers = protocolWriters, data, folder, category, round, judgesReport] {
        QStringList written;
        const QString results = ProtocolPdf::resultsPath(folder, category, round);
        // A path is listed only if its writer reports success, so the list may hold either file,
        // both or neither.
        if (writers.results(results, data))
            written << results;
        if (judgesReport && writers.consistency) {
            const QString report = ProtocolPdf::consistencyPath(folder, category, round);
            if (writers.consistency(report, QStringLiteral("%1, круг %2").arg(category).arg(round), data.forms))
                written << report;
        }
        return written;
    };
}

QString CutOffDay::writeDayReport(const QDate &day)
{
    const QString folder = settings.directoryString();
    // The empty result covers a missing folder, a missing writer and, below, a writer that fails.
    if (folder.isEmpty() || !protocolWriters.consistency)
        return {};
    const QString path = ProtocolPdf::dayPath(folder, day);
    if (!protocolWriters.consistency(path, QStringLiteral("Все формы за %1").arg(day.toString("dd.MM.yyyy")),
                                     ProtocolSource::formsOfDay(*sql, day)))
        return {};
    return path;
}

QList<AthleteDetails> CutOffDay::nextRoundAthletes(int count, const QString &category, int round)
{
    return NextRound::athletes(*sql, count, category, round);
}
