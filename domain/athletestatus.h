#pragma once

#include <QJsonObject>
#include <QString>

// An athlete's status in a round: "" (takes part), "absent", "withdrawn",
// "disqualified".
namespace AthleteStatus {

bool known(const QString &status);
// «Не явился», «Снят», «Дисквалифицирован»; "" for none.
QString caption(const QString &status);

} // namespace AthleteStatus

// An athlete of a category round with their status, as one of their
// performances records it.
struct AthleteInRound
{
    QString status; // as above
    QString reason;
    QString athlete;
    QString category;
    int round = 0;
    int nomer = 0;
    int system = 0;

    // "status", "reason", "athlete", "category", "round", "nomer", "system".
    QJsonObject toJson() const;
};
