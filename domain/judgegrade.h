#pragma once

#include <QJsonObject>
#include <QList>

// One judge's grade of one form, in tenths. In a flag bout the judge's vote:
// accuracy 1 for blue, presentation 1 for red.
struct JudgeGrade
{
    int judge = 0;
    int accuracy = 0;
    int presentation = 0;

    bool operator==(const JudgeGrade &other) const
    {
        return judge == other.judge && accuracy == other.accuracy && presentation == other.presentation;
    }

    // A form's grades as the terminals, the screens and the scoring read
    // them: "ocenki" [{"ocenki_nomsud", "ocenki_t", "ocenki_p"}] and
    // "ocenkiCount", counted from the grades themselves.
    static QJsonObject toJson(const QList<JudgeGrade> &grades);
};
