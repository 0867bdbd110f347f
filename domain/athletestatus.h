#pragma once

#include <QString>

// An athlete's status in a round: "" (takes part), "absent", "withdrawn",
// "disqualified".
namespace AthleteStatus {

bool known(const QString &status);
// «Не явился», «Снят», «Дисквалифицирован»; "" for none.
QString caption(const QString &status);

} // namespace AthleteStatus
