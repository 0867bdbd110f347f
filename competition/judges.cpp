#include "competition/judges.h"

#include "store/sqlrequest.h"

Judges::Judges()
    : sql(new SqlRequest)
{}

Judges::~Judges() = default;

std::optional<QJsonArray> Judges::registered()
{
    const QJsonValue rows = sql->selectJudgesTable().value(QStringLiteral("sudi"));
    if (!rows.isArray())
        return std::nullopt;
    return rows.toArray();
}

QJsonObject Judges::holderOfCard(const QString &card)
{
    return sql->judgeOfCard(card);
}

int Judges::save(const QJsonObject &judge)
{
    return sql->saveJudge(judge);
}

bool Judges::remove(int id)
{
    return sql->delJudges(QJsonObject{{"idSudi", id}});
}

int Judges::socketOfDevice(int idDevice)
{
    return sql->deviceSelect(idDevice).value(QStringLiteral("device_socketConn")).toInt();
}

QStringList Judges::names()
{
    return sql->judgeNames();
}

QJsonArray Judges::panelRounds(int system)
{
    QJsonArray rounds = sql->boutRounds(system);
    for (const QJsonValue &round : sql->panelRounds())
        rounds.append(round);
    return rounds;
}

QMap<int, QString> Judges::panel(const QString &category, int round)
{
    return sql->roundPanel(category, round);
}

bool Judges::savePanel(const QString &category, int round, const QMap<int, QString> &seats)
{
    return sql->saveRoundPanel(category, round, seats);
}
