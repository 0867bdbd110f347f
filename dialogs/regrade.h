#pragma once

// What a console asks or tells the secretary about the run.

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
