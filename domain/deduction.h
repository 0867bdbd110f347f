#pragma once

#include <QString>

// One 0.3 deduction given to a performance, with its reason.
struct Deduction
{
    QString reason; // "boundary", "time" or "other"
    QString text;   // typed for "other"

    // As the console, the screens and the protocol say it: "выход за границу",
    // "время" or the text given.
    QString shown() const;
};
