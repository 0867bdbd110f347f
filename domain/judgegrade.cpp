/*
 * Packs a form's grades into JSON under the Payload keys, in list order; no grades give an empty
 * array and a count of 0.
 */
#include "domain/judgegrade.h"

#include "domain/payloads.h"

#include <QJsonArray>

QJsonObject JudgeGrade::toJson(const QList<JudgeGrade> &grades)
{
    QJsonArray list;
    for (const JudgeGrade &g : grades)
        list.append(QJsonObject{
            {Payload::ocenkiNomsud, g.judge}, {Payload::ocenkiT, g.accuracy}, {Payload::ocenkiP, g.presentation}});
    return {{Payload::ocenki, list}, {Payload::ocenkiCount, list.size()}};
}
