#pragma once

#include <QString>
#include <QStringList>

// The athlete list of a CSV file: ";"-separated, line 1 field 1 the category,
// line 2 ignored, then rows with the name in field 2, a required field 3 and
// an optional form specification ("3" or "3,5") in field 4.
struct AthleteCsv
{
    QString category;      // empty when line 1 has none
    QString names;         // accepted names, one per line
    QString specification; // the last non-empty field 4

    static AthleteCsv parse(const QStringList &lines);
};

// Reading a CSV file's lines: UTF-8 text, empty lines kept.
enum class CsvRead { Ok, Missing, Unreadable, Empty };
CsvRead readCsvLines(const QString &path, QStringList *lines);
