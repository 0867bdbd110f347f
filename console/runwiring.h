#pragma once

#include "console/judgepanel.h"
#include "console/operatordialogs.h"
#include "cutoff/performancerun.h"

#include <QJsonObject>

// The terminal messages of a performance run go out through the console's
// signals of the same names, which the main window connects to the server.
template <class Console>
void connectRunToTerminals(ZAVO::PerformanceRun *run, Console *console, JudgePanel *panel)
{
    using Run = ZAVO::PerformanceRun;
    QObject::connect(run, &Run::startMessage, console, &Console::startPerfomanceDevice);
    QObject::connect(run, &Run::allJudgesReady, console, &Console::connectCountJudges);
    QObject::connect(run, &Run::gradesEcho, console, &Console::ocenkiSelect);
    QObject::connect(run, &Run::stopMessage, console, &Console::stopVistup);
    // Judges who graded with a registered card are named on their buttons.
    QObject::connect(run, &Run::gradesRead, panel, [run, panel] { panel->showCardHolders(run->data().idvist); });
    // A terminal seated while every judge is already ready grades at once.
    QObject::connect(run, &Run::joinedAllReady, console, [console, panel](const QJsonObject &join) {
        emit console->reconnectDevice(join);
        panel->setJudgeButtonsEnabled(false);
    });
}

// «Старт» on a performance that already has grades (it was stopped) makes the
// judges grade it anew, which deletes them: asked first.
inline bool confirmRegrade(QWidget *parent, ZAVO::PerformanceRun *run)
{
    const int graded = run->gradesOfNext();
    return graded == 0
           || dialogs().confirm(parent, QStringLiteral("Подтверждение"),
                                QStringLiteral("У следующего выступления уже есть оценки судей: %1. При старте "
                                               "судьи оценят его заново, эти оценки будут удалены. Начать?")
                                    .arg(graded));
}
