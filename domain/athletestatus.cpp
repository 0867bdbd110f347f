/*
 * Checks and captions the status codes an athlete may have in a round, and turns an athlete's
 * record into flat JSON.
 */
#include "domain/athletestatus.h"

namespace AthleteStatus {

bool known(const QString &status)
{
    return status.isEmpty() || status == QLatin1String("absent") || status == QLatin1String("withdrawn")
           || status == QLatin1String("disqualified");
}

QString caption(const QString &status)
{
    if (status == QLatin1String("absent"))
        return QStringLiteral("Не явился");
    if (status == QLatin1String("withdrawn"))
        return QStringLiteral("Снят");
    if (status == QLatin1String("disqualified"))
        return QStringLiteral("Дисквалифицирован");
    // An unrecognised code gets the same empty caption as no status; known() tells the two apart,
    // being false for the first and true for the second.
    return {};
}

} // namespace AthleteStatus

QJsonObject AthleteInRound::toJson() const
{
    return {{"status", status}, {"reason", reason}, {"athlete", athlete}, {"category", category},
            {"round", round},   {"nomer", nomer},   {"system", system}};
}
