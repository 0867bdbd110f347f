#pragma once

#include "domain/bout.h"
#include "reports/protocolpdf.h"

#include <QList>
#include <QString>

// The signed protocol of a side-by-side round: per bout both athletes with
// each form's grades (extremes struck), deductions and scores, their overall
// results, the winner and what decided the bout. Drawn with the pieces of the
// cut-off protocol, written under the same name as it.
namespace BoutProtocol {

// False when the file cannot be written.
bool write(const QString &path, const Round &round);
// What decided a bout, as the protocol says it.
QString wayText(Bout::Way way);

} // namespace BoutProtocol
