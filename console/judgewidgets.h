#pragma once

#include <QString>

class QButtonGroup;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The per-judge widgets of the operator pages: grade boxes styled by the
// application style sheet, and the judge and "X" buttons.
namespace JudgeWidgets {

// A grade box showing "0.0", added to `line`.
QLineEdit *addGradeBox(QHBoxLayout *line);

// Judge button n ("Judges №n", red until assigned), added to `row` and `group`.
QPushButton *addJudgeButton(int n, const QString &caption, QHBoxLayout *row, QButtonGroup *group);

// The "X" button of judge n, centred between stretches in `row`, added to `group`.
QPushButton *addDeleteButton(int n, QHBoxLayout *row, QButtonGroup *group);

} // namespace JudgeWidgets
