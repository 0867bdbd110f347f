#pragma once

// What a console asks or tells the secretary about the run.

#include "competition/court.h"
#include "dialogs/operatordialogs.h"

// «Старт» on a performance that already has grades (it was stopped) makes the
// judges grade it anew, which deletes them: asked first. `graded`: the
// grades it has (PerformanceRun::gradesOfNext).
inline bool confirmRegrade(QWidget *parent, int graded)
{
    return graded == 0
           || dialogs().confirm(parent, QStringLiteral("Подтверждение"),
                                QStringLiteral("У следующего выступления уже есть оценки судей: %1. При старте "
                                               "судьи оценят его заново, эти оценки будут удалены. Начать?")
                                    .arg(graded));
}

// «Принято» the database did not take: nothing was stored, it can be pressed again.
inline void warnNotAccepted(QWidget *parent)
{
    dialogs().warning(parent, QStringLiteral("Принято"),
                      QStringLiteral("Выступление не принято: база данных не записала результат. Ничего не "
                                     "сохранено — нажмите «Принято» ещё раз."));
}

// The court starts the next performance of the queue (none when one runs
// already); the secretary is told when the database does not answer.
inline void startNext(QWidget *parent, Court *court)
{
    court->request(
        parent,
        [](Court &c) {
            if (!Court::databaseAnswers())
                return false;
            // Started meanwhile (a second click): nothing more to start.
            if (!c.performanceRun()->isRunning())
                c.performanceRun()->start();
            return true;
        },
        [parent](bool answered) {
            if (!answered)
                warnNoDatabase(parent);
        });
}

// «Старт»: asked first when the next performance has grades, then started.
inline void confirmAndStartNext(QWidget *parent, Court *court)
{
    court->request(
        parent, [](Court &c) { return c.performanceRun()->gradesOfNext(); },
        [parent, court](int graded) {
            if (confirmRegrade(parent, graded))
                startNext(parent, court);
        });
}
