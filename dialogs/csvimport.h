#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The operator's side of a CSV import, the same in every console.
namespace CsvImport {

// Asks for a CSV file; empty when the operator cancelled.
QString chooseFile(QWidget *parent);

// Reads the file's lines; a missing, unreadable or empty file is reported to
// the operator and gives false.
bool readLines(QWidget *parent, const QString &path, QStringList *lines);

} // namespace CsvImport
