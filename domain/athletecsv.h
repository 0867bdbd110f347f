#pragma once

#include "domain/athlete.h"

#include <QString>
#include <QStringList>

// The athlete list of a CSV file: ";"-separated, line 1 field 1 the category,
// line 2 a header, then rows with the name in field 2, the club in field 3 and
// an optional form specification ("3" or "3,5") in field 4. A header that
// names its columns ("ФИО", "Рег. номер", "Регион", "Год рождения", "Пол",
// "Клуб", "Пхумсэ", in any order) is read by those names instead.
struct AthleteCsv
{
    QString category;               // empty when line 1 has none
    QString names;                  // accepted names, one per line
    QList<AthleteDetails> athletes; // the accepted rows, in the order of `names`
    bool byHeader = false;          // the columns were found by the header's names
    QString specification;          // the last non-empty field 4
    int count = 0;                  // athletes read
    QStringList notes;              // what the operator should know, line by line

    static AthleteCsv parse(const QStringList &lines);
    // Whether any line holds a ";" at all (a comma-separated file does not).
    static bool separated(const QStringList &lines);
};

// A file's text: UTF-8 (with or without a byte-order mark), or, when the bytes
// are not valid UTF-8, Windows-1251 as Russian spreadsheet programs write it.
QString decodeText(const QByteArray &bytes);

// Reading a CSV file's lines, empty lines kept.
enum class CsvRead { Ok, Missing, Unreadable, Empty };
CsvRead readCsvLines(const QString &path, QStringList *lines);
