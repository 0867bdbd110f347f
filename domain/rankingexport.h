#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One cell of a CSV file as spreadsheets read it back: always quoted, a `"`
// doubled, and a text that a spreadsheet would run as a formula (=, +, -, @)
// kept as text by a leading `'`.
QString csvCell(const QString &cell);

// A CSV file (a ranking, the medals): cells joined by ";", rows ended by CRLF.
QString rankingCsvText(const QList<QStringList> &rows);

// A category name as part of a file name: it must not leave the chosen folder.
QString fileSafe(const QString &name);

// Where one round's ranking is written: <folder>/<category>_krug_<position>.csv.
QString rankingCsvPath(const QString &folder, const QString &category, int position);

// Writes one round's ranking (header row first) as <folder>/<category>_krug_<position>.csv,
// replacing an older file only once the new one is complete. False when it could not be written.
bool writeRankingCsv(const QString &folder, const QString &category, int position, const QList<QStringList> &rows);
