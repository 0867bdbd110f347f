/*
 * Gives consoles one entry to the judge register, the devices and the round panels. The methods
 * pass their work to repositories and keep no copy of the data, so each call asks the store again.
 */
#include "competition/judges.h"

#include "store/devicerepository.h"
#include "store/judgerepository.h"
#include "store/sqlrequest.h"

Judges::Judges()
    : sql(new SqlRequest)
    , store(new JudgeRepository)
{}

Judges::~Judges() = default;

std::optional<QList<RegisteredJudge>> Judges::registered()
{
    const Answer<QList<RegisteredJudge>> rows = store->all();
    // A failed read is kept apart from an empty register: the first gives no value, the second an
    // empty list.
    if (!rows.ok())
        return std::nullopt;
    return rows.value;
}

RegisteredJudge Judges::holderOfCard(const QString &card)
{
    return store->holderOf(card).value;
}

int Judges::save(const RegisteredJudge &judge)
{
    return store->save(judge).value;
}

bool Judges::remove(int id)
{
    return store->remove(id);
}

int Judges::socketOfDevice(int idDevice)
{
    const Device device = DeviceRepository().byId(idDevice).value;
    // An id of 0 or less means no such device was found, so its socket field is not used.
    return device.id > 0 ? device.socket : 0;
}

QStringList Judges::names()
{
    return store->names();
}

QJsonArray Judges::panelRounds(int system)
{
    // Rounds from the queue come first, followed by those that already have a panel.
    QJsonArray rounds = sql->boutRounds(system);
    for (const auto &round : store->panelRounds())
        rounds.append(QJsonObject{{"category", round.first}, {"round", round.second}});
    return rounds;
}

QMap<int, QString> Judges::panel(const QString &category, int round)
{
    return store->panel(category, round);
}

bool Judges::savePanel(const QString &category, int round, const QMap<int, QString> &seats)
{
    return store->savePanel(category, round, seats);
}
