/*
 * Shows a countdown with at least two digits each for minutes and seconds (75 gives "01:15") and
 * scales totals down.
 */
#include "domain/timeformat.h"

namespace {
QString twoDigits(int value)
{
    QString text = QString::number(value);
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
    return text;
}
} // namespace

QString secToMinSec(int seconds)
{
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

int totalConclusion(int value)
{
    return value / 100;
}
