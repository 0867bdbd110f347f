#pragma once

#include "cutoff/protocolpdf.h"
#include "olympic/bout.h"

#include <QList>
#include <QString>

class SqlRequest;

// The signed protocol of a side-by-side round: per bout both athletes with
// each form's grades (extremes struck), deductions and scores, their overall
// results, the winner and what decided the bout. Drawn with the pieces of the
// cut-off protocol, written under the same name as it.
namespace BoutProtocol {

struct FormResult
{
    Protocol::Form form; // as graded, before deductions
    int deductions = 0;  // of 0.3 each
    int score = 0;       // with the deductions, units of Scoring
};

struct Athlete
{
    int nomer = 0;
    QString name;
    Bout::Corner corner;
    QList<FormResult> forms; // the forms accepted
};

struct Pair
{
    int number = 0;
    Athlete blue;
    Athlete red;
    Bout::Result result = Bout::Result::Undecided;
    Bout::Way way = Bout::Way::None;
};

struct Round
{
    ProtocolPdf::Round header; // competition, court, category, round, judges who sat
    QList<Pair> pairs;
    int forms = 1; // forms per athlete
};

// Everything of a category round from the database.
Round collect(SqlRequest &sql, const QString &category, int round, int judges);
// False when the file cannot be written.
bool write(const QString &path, const Round &round);
// What decided a bout, as the protocol says it.
QString wayText(Bout::Way way);

} // namespace BoutProtocol
