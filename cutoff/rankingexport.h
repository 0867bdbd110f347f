#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A ranking file: every cell as `" text" ` joined by ";", one line per row.
QString rankingCsvText(const QList<QStringList> &rows);

// A category name as part of a file name: it must not leave the chosen folder.
QString fileSafe(const QString &name);

// Where one round's ranking is written: <folder>/<category>_krug_<position>.csv.
QString rankingCsvPath(const QString &folder, const QString &category, int position);

// Writes one round's ranking (header row first) as <folder>/<category>_krug_<position>.csv,
// replacing an older file only once the new one is complete. False when it could not be written.
bool writeRankingCsv(const QString &folder, const QString &category, int position, const QList<QStringList> &rows);
