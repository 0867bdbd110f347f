/*
 * Builds the per-judge widgets for the operator pages. Properties set here let the style sheet
 * pick a look and let a click handler read the judge number from the button itself.
 */
#include "console/judgewidgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace JudgeWidgets {

QLineEdit *addGradeBox(QHBoxLayout *line)
{
    auto *edit = new QLineEdit(QStringLiteral("0.0"));
    edit->setObjectName(QStringLiteral("grades"));
    edit->setAlignment(Qt::AlignCenter);
    // The layout gives the box to the widget it is installed on, which then owns it; callers keep
    // the pointer for access.
    line->addWidget(edit);
    return edit;
}

QPushButton *addJudgeButton(int n, const QString &caption, QHBoxLayout *row, QButtonGroup *group)
{
    auto *button = new QPushButton(caption + QString::number(n));
    button->setProperty("styleclass", "judgesbtn");
    button->setProperty("value", n);
    button->setProperty("click", 0);
    row->addWidget(button);
    group->addButton(button);
    return button;
}

QPushButton *addDeleteButton(int n, QHBoxLayout *row, QButtonGroup *group)
{
    auto *button = new QPushButton(QStringLiteral("X"));
    button->setProperty("styleclass", "btndel");
    button->setProperty("value", n);
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    group->addButton(button);
    return button;
}

} // namespace JudgeWidgets
