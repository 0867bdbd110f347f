#pragma once

#include "domain/athlete.h"

#include <QString>
#include <QStringList>

class Court;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

namespace NextRound {

// Asks how many athletes go on to the next round (preset with `proposed`).
// Accepted: `names` receives the best of `category`'s round `round` (for 8
// or fewer the lowest-placed first, otherwise in the order they performed),
// `categoryEdit` the category, `details` (when given) their entries' details.
// Accepted or rejected, `add` is enabled. The names come from the court.
// Returns the dialog's result.
int run(QWidget *parent, Court *court, int proposed, const QString &category, int round, QTextEdit *names,
        QLineEdit *categoryEdit, QPushButton *add, QList<AthleteDetails> *details = nullptr);

} // namespace NextRound
