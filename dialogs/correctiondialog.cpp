/*
 * Lets the secretary correct an athlete's stored grades and deductions, stating a reason and who
 * ordered it. correctResult reads the athlete through the court, shows the dialog, and sends the
 * athlete as read together with the corrected copy back to the court to be applied. The dialog
 * keeps the athlete it was given untouched in `original` and derives the corrected one from the
 * boxes whenever it is needed, so edits have no second store. Grades are integers in tenths
 * throughout and turn into decimals only inside the boxes. reportNextRound then tells what the
 * correction did to the following round.
 */
#include "dialogs/correctiondialog.h"

#include "competition/court.h"

#include "dialogs/operatordialogs.h"
#include "domain/payloads.h"
#include "domain/scoring.h"
#include "ui_correctiondialog.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>

namespace {
// The object name is how a box is found again, so the constructor and gradeBox must both build it
// here. The accuracy of judge 3 in form 1 is "accuracy_1_3"; form numbers therefore have to differ
// within an athlete.
QString boxName(const char *kind, int form, int judge)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(kind)).arg(form).arg(judge);
}
} // namespace

CorrectionDialog::CorrectionDialog(const ResultCorrection::Athlete &athlete, const QStringList &referees,
                                   QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CorrectionDialog)
    , original(athlete)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->buttonBox->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // The title carries bold tags and is shown as rich text, so names are escaped to keep a "<" in
    // them from being read as markup.
    QString title = QStringLiteral("<b>%1</b> (№ %2), категория «%3», круг %4")
                        .arg(athlete.name.toHtmlEscaped())
                        .arg(athlete.nomer)
                        .arg(athlete.category.toHtmlEscaped())
                        .arg(athlete.round);
    // With a single form the column headers name just the two kinds of grade, so the form's name
    // goes into the title instead.
    if (athlete.forms.size() == 1 && !athlete.forms.first().name.isEmpty())
        title += QStringLiteral(", пхумсе %1").arg(athlete.forms.first().name.toHtmlEscaped());
    ui->athleteLabel->setText(title);

    // Collects the judges of all forms, since a judge may have graded one form and not another.
    // Such a judge still gets a row, with blank cells where there is no grade.
    QSet<int> seats;
    for (const ResultCorrection::Form &form : athlete.forms)
        for (auto it = form.grades.cbegin(); it != form.grades.cend(); ++it)
            seats.insert(it.key());
    // A QSet has no defined order, so the numbers are sorted to put the rows in judge order.
    judges = seats.values();
    std::sort(judges.begin(), judges.end());

    // A row per judge and one for the deductions; two columns per form.
    QTableWidget *table = ui->gradesTable;
    // Three judges and two forms give 4 rows and 4 columns. Form index f takes columns 2f and 2f +
    // 1, so the presentation of the second form is in column 3.
    table->setRowCount(judges.size() + 1);
    table->setColumnCount(2 * athlete.forms.size());
    QStringList headers, rows;
    for (const ResultCorrection::Form &form : athlete.forms) {
        if (athlete.forms.size() == 1) {
            headers << QStringLiteral("Техника") << QStringLiteral("Презентация");
            continue;
        }
        const QString title = form.name.isEmpty() ? QStringLiteral("Пхумсе %1").arg(form.number)
                                                  : QStringLiteral("%1: %2").arg(form.number).arg(form.name);
        headers << title + QStringLiteral("\nтехника") << title + QStringLiteral("\nпрезентация");
    }
    for (int judge : qAsConst(judges))
        rows << QStringLiteral("Судья %1").arg(judge);
    rows << QStringLiteral("Вычеты 0.3");
    table->setHorizontalHeaderLabels(headers);
    table->setVerticalHeaderLabels(rows);
    for (int f = 0; f < athlete.forms.size(); ++f) {
        const ResultCorrection::Form &form = athlete.forms.at(f);
        for (int r = 0; r < judges.size(); ++r) {
            if (!form.grades.contains(judges.at(r)))
                continue;
            const QPair<int, int> grade = form.grades.value(judges.at(r));
            for (int kind = 0; kind < 2; ++kind) {
                // As the terminals give them: tenths of a point.
                auto *box = new QDoubleSpinBox;
                box->setObjectName(boxName(kind == 0 ? "accuracy" : "presentation", form.number, judges.at(r)));
                box->setDecimals(1);
                box->setSingleStep(0.1);
                box->setRange(0, 10);
                // Dividing by 10.0 rather than 10 keeps the fraction: 37 tenths shows as 3.7.
                box->setValue((kind == 0 ? grade.first : grade.second) / 10.0);
                // The stored tenths stay on the box, so refresh can compare against them, and
                // having this property is also what marks a box as one to compare.
                box->setProperty("stored", kind == 0 ? grade.first : grade.second);
                // Connected after setValue, so filling the table does not call refresh while boxes
                // are still missing.
                connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CorrectionDialog::refresh);
                // The table takes ownership of the box and makes it a descendant of the dialog,
                // which is what lets findChild reach it.
                table->setCellWidget(r, 2 * f + kind, box);
            }
        }
        auto *deductions = new QSpinBox;
        deductions->setObjectName(QStringLiteral("deductions_%1").arg(form.number));
        deductions->setRange(0, 3);
        deductions->setValue(form.deductions);
        deductions->setProperty("stored", form.deductions);
        connect(deductions, QOverload<int>::of(&QSpinBox::valueChanged), this, &CorrectionDialog::refresh);
        // The deductions sit in the last row, under the first of the form's two columns.
        table->setCellWidget(judges.size(), 2 * f, deductions);
        // One such form locks the whole table, the other forms included. With no box editable
        // nothing can differ from the stored values, so Save stays disabled.
        if (form.gone)
            table->setEnabled(false);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // One form has 2 columns, so the table asks for 420 and the dialog keeps its floor of 640; two
    // forms ask for 720 and the dialog for 760.
    table->setMinimumWidth(120 + 150 * table->columnCount());
    setMinimumWidth(qMax(640, table->minimumWidth() + 40));
    // Room for the header and for every row, including the one for deductions, so that the table
    // need not scroll vertically.
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height()
                            + (judges.size() + 1) * (table->verticalHeader()->defaultSectionSize() + 2) + 4);

    ui->orderedByCombo->addItems(referees);
    // Filling an empty combo box selects its first item. Clearing the selection makes the
    // secretary name someone, as Save needs a non-empty text here.
    ui->orderedByCombo->setCurrentIndex(-1);
    // lineEdit() is null for a combo box that is not editable, so the form has to keep this one
    // editable.
    ui->orderedByCombo->lineEdit()->setPlaceholderText(QStringLiteral("выберите из списка судей или введите"));
    connect(ui->reasonEdit, &QLineEdit::textChanged, this, &CorrectionDialog::refresh);
    connect(ui->orderedByCombo, &QComboBox::currentTextChanged, this, &CorrectionDialog::refresh);
    // Nothing has called refresh so far; this sets the score line and disables Save until there is
    // something to record.
    refresh();
}

CorrectionDialog::~CorrectionDialog()
{
    delete ui;
}

QDoubleSpinBox *CorrectionDialog::gradeBox(int form, int judge, bool accuracy) const
{
    return findChild<QDoubleSpinBox *>(boxName(accuracy ? "accuracy" : "presentation", form, judge));
}

QSpinBox *CorrectionDialog::deductionBox(int form) const
{
    return findChild<QSpinBox *>(QStringLiteral("deductions_%1").arg(form));
}

// Starts from a copy of `original` and overwrites the values that have a box. Forms, their order
// and the set of judges stay as they were, which refresh relies on when it compares form by form.
ResultCorrection::Athlete CorrectionDialog::corrected() const
{
    ResultCorrection::Athlete athlete = original;
    for (ResultCorrection::Form &form : athlete.forms) {
        for (auto it = form.grades.begin(); it != form.grades.end(); ++it) {
            // Tenths are not exact in binary, so the product may fall just below the whole number.
            // Rounding turns 3.7 back into 37 where truncation could give 36.
            if (QDoubleSpinBox *box = gradeBox(form.number, it.key(), true))
                it.value().first = qRound(box->value() * 10);
            if (QDoubleSpinBox *box = gradeBox(form.number, it.key(), false))
                it.value().second = qRound(box->value() * 10);
        }
        if (QSpinBox *box = deductionBox(form.number))
            form.deductions = box->value();
    }
    return athlete;
}

QString CorrectionDialog::reason() const
{
    return ui->reasonEdit->text().simplified();
}

QString CorrectionDialog::orderedBy() const
{
    return ui->orderedByCombo->currentText().simplified();
}

// Recomputes everything from the boxes on each change and keeps no state of its own, so returning
// a box to its stored value also removes its highlight and its share in `changed`.
void CorrectionDialog::refresh()
{
    const ResultCorrection::Athlete now = corrected();
    bool changed = false;
    for (int f = 0; f < now.forms.size(); ++f)
        changed = changed || now.forms.at(f).grades != original.forms.at(f).grades
                  || now.forms.at(f).deductions != original.forms.at(f).deductions;
    // Each changed box stands out, so the secretary sees what will be recorded.
    for (QAbstractSpinBox *box : findChildren<QAbstractSpinBox *>()) {
        // Spin boxes without this property are not part of the table of grades and are left alone.
        const QVariant stored = box->property("stored");
        if (!stored.isValid())
            continue;
        // Decimal boxes are scaled to tenths to match "stored", while deductions are plain counts.
        // The second cast is valid because this property is put on these two kinds of box alone.
        const int value = qobject_cast<QDoubleSpinBox *>(box) ? qRound(static_cast<QDoubleSpinBox *>(box)->value() * 10)
                                                              : static_cast<QSpinBox *>(box)->value();
        box->setStyleSheet(value != stored.toInt() ? QStringLiteral("background-color: #fff3b0; font-weight: bold")
                                                   : QString());
    }
    // Both totals come from the same calculation in whole units, so they can be compared exactly.
    // Equal totals do not block saving: `changed` looks at the grades and deductions, not at the
    // sum.
    const int before = ResultCorrection::totalExact(original);
    const int after = ResultCorrection::totalExact(now);
    ui->scoreLabel->setText(
        before == after ? QStringLiteral("Итог: %1").arg(Scoring::text(before))
                        : QStringLiteral("Итог: %1 → <b>%2</b>").arg(Scoring::text(before), Scoring::text(after)));
    ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(changed && !reason().isEmpty() && !orderedBy().isEmpty());
}

namespace {
// What the first court request hands to the dialog step. It has three outcomes: no answer from the
// database, an answer with an empty athlete and possibly the refusal in `refused`, or an athlete
// ready to correct with the referees to choose from.
struct Opened
{
    bool answered = false; // the database answered
    ResultCorrection::Athlete athlete;
    QStringList referees;
    QString refused;
};
} // namespace

// `corrections` is a function rather than a pointer because the object is looked up from the Court
// inside each request. `done` gets the outcome of apply, or a default one carrying `refused` when
// there is no athlete or the dialog is cancelled. It is not called when the database gave no
// answer to the first request; the warning stands in for it.
void correctResult(QWidget *parent, Court *court, const std::function<Corrections *(Court &)> &corrections, int id,
                   const std::function<void(const ResultCorrection::Outcome &)> &done)
{
    court->request(
        parent,
        [corrections, id](Court &c) {
            Opened opened;
            opened.answered = Court::databaseAnswers();
            if (!opened.answered)
                return opened;
            opened.athlete = corrections(c)->athlete(id, &opened.refused);
            // The referees just fill the dialog's list, so they are not read when there will be no
            // dialog.
            if (!opened.athlete.isEmpty())
                opened.referees = corrections(c)->referees();
            return opened;
        },
        [parent, court, corrections, done](const Opened &opened) {
            if (!opened.answered) {
                warnNoDatabase(parent);
                return;
            }
            ResultCorrection::Outcome outcome;
            outcome.refused = opened.refused;
            if (opened.athlete.isEmpty()) {
                done(outcome);
                return;
            }
            CorrectionDialog dialog(opened.athlete, opened.referees, parent);
            if (dialogs().exec(dialog) != QDialog::Accepted) {
                done(outcome);
                return;
            }
            // Everything taken from the dialog is copied here while it still exists. The athlete
            // as first read goes along with the corrected one, so apply receives both states.
            court->request(
                parent,
                [corrections, athlete = opened.athlete, corrected = dialog.corrected(), reason = dialog.reason(),
                 orderedBy = dialog.orderedBy()](Court &c) {
                    return corrections(c)->apply(athlete, corrected, reason, orderedBy);
                },
                done);
        });
}

// Speaks up when the next round was rebuilt or no longer matches the ranking. The switch has no
// default, so a compiler can point out a newly added state that is not handled here.
void reportNextRound(QWidget *parent, const ResultCorrection::Outcome &done)
{
    const QString title = QStringLiteral("Исправление результата");
    const QString next = QStringLiteral("Круг %1 категории «%2»").arg(done.nextRound).arg(done.category);
    switch (done.next) {
    case ResultCorrection::NextRound::Rebuilt:
        dialogs().information(parent, title,
                              next + QStringLiteral(" ещё не начинался и составлен заново по новому ранжированию:\n")
                                  + done.expected.join(QLatin1Char('\n')));
        break;
    case ResultCorrection::NextRound::Mismatch:
    case ResultCorrection::NextRound::Failed:
        // Both states share this text and differ in the cause given. An empty `expected` is worded
        // as a tied pair awaiting the referee. The parentheses around the conditions are needed
        // because + binds tighter than ?:.
        dialogs().warning(parent, title,
                          next
                              + (done.next == ResultCorrection::NextRound::Failed
                                     ? QStringLiteral(" составить заново не удалось (база данных не приняла), и он")
                                     : QStringLiteral(" уже начат (или составлен вручную) и оставлен как есть, но он"))
                              + QStringLiteral(" больше не соответствует ранжированию.\n\nПо новому ранжированию: ")
                              + (done.expected.isEmpty()
                                     ? QStringLiteral("не определён (пара с равным счётом ждёт решения рефери)")
                                     : done.expected.join(QStringLiteral(", ")))
                              + QStringLiteral(".\nВ круге сейчас: ") + done.current.join(QStringLiteral(", "))
                              + QStringLiteral(".\n\nКак поступить — решает главный судья."));
        break;
    // The next round needs no attention in these states, so no message interrupts the secretary.
    case ResultCorrection::NextRound::None:
    case ResultCorrection::NextRound::Unchanged:
        break;
    }
}
