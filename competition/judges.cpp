#include "competition/judges.h"

#include "store/devicerepository.h"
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
    const Device device = DeviceRepository().byId(idDevice).value;
    return device.id > 0 ? device.socket : 0;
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
