/*
 * Turns a deduction's reason code into its Russian wording, with «другое» when no text was typed.
 */
#include "domain/deduction.h"

QString Deduction::shown() const
{
    if (reason == QLatin1String("boundary"))
        return QStringLiteral("выход за границу");
    if (reason == QLatin1String("time"))
        return QStringLiteral("время");
    return text.isEmpty() ? QStringLiteral("другое") : text;
}
