#include "competition/boutday.h"

#include "competition/protocolsource.h"
#include "domain/bout.h"
#include "store/sqlrequest.h"

namespace {

QStringList winnersOf(SqlRequest &sql, const QString &category, int round)
{
    QStringList winners;
    for (const QJsonValue &v : sql.bouts(category, round)) {
        const QJsonObject b = v.toObject();
        const Bout::Result result = Bout::decide(Bout::corner(b, "blue"), Bout::corner(b, "red"));
        if (result == Bout::Result::Blue)
            winners << Bout::name(b, "blue");
        else if (result == Bout::Result::Red)
            winners << Bout::name(b, "red");
        else if (result != Bout::Result::Neither)
            return {};
    }
    return winners;
}

// The next round as «Следующий круг» pairs the winners, in the order of its
// start numbers (blue, red, blue, ...; nobody for a bye).
QStringList nextFromWinners(SqlRequest &sql, const QString &category, int round, int)
{
    QStringList list;
    for (const auto &pair : Bout::nextPairs(winnersOf(sql, category, round))) {
        list << pair.first;
        if (!pair.second.isEmpty())
            list << pair.second;
    }
    return list;
}

} // namespace

BoutDay::BoutDay(QObject *parent)
    : QObject(parent)
    , sql(new SqlRequest)
    , resultCorrections(nextFromWinners, [this](ResultCorrection::Outcome &done) {
        emit rankingChanged(done.category, done.round);
        if (sql->roundComplete(done.category, done.round)) {
            const QString protocol = writeProtocol(done.category, done.round);
            if (!protocol.isEmpty())
                done.protocols << protocol;
        }
    })
{}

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

QStringList BoutDay::winners(const QString &category, int round)
{
    return winnersOf(*sql, category, round);
}

bool BoutDay::decideByReferee(const QString &category, int round, int bout, bool blueWins)
{
    return sql->setRefereeDecision(category, round, bout, blueWins ? 2 * bout - 1 : 2 * bout);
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
    const QString folder = settings.directoryString();
    if (folder.isEmpty() || category.isEmpty() || !protocolWriters.bouts)
        return {};
    BoutProtocol::Round data = ProtocolSource::boutRound(*sql, category, round, qBound(0, settings.ksudInt(), 7));
    data.header.competition = settings.competitionString();
    data.header.court = settings.kortInt();
    const QString path = ProtocolPdf::resultsPath(folder, category, round);
    return protocolWriters.bouts(path, data) ? path : QString();
}
