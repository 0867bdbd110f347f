#pragma once

#include <QString>

// A judge of the register, with the card they score with.
struct RegisteredJudge
{
    int id = 0; // 0: not stored (yet), or none found
    QString name;
    QString card; // the card's id as its reader gives it; empty: none
};
