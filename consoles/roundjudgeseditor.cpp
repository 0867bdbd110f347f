#include "consoles/roundjudgeseditor.h"

#include "competition/judges.h"
#include "competition/judgeseats.h"
#include "dialogs/operatordialogs.h"
#include "ui_roundjudgeseditor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QSet>

namespace {
const QString title = QStringLiteral("Судейская бригада");
}

RoundJudgesEditor::RoundJudgesEditor(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RoundJudgesEditor)
{
    ui->setupUi(this);
    ui->panelSeats->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The panel shown is the stored one of the category round chosen.
    connect(ui->panelCategory, QOverload<int>::of(&QComboBox::activated), this, &RoundJudgesEditor::showPanel);
    connect(ui->panelCategory->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (category() != shownCategory)
            showPanel();
    });
    connect(ui->panelRound, QOverload<int>::of(&QSpinBox::valueChanged), this, &RoundJudgesEditor::showPanel);
    connect(ui->btnSavePanel, &QPushButton::clicked, this, &RoundJudgesEditor::save);
    connect(ui->btnDeletePanel, &QPushButton::clicked, this, &RoundJudgesEditor::remove);
}

RoundJudgesEditor::~RoundJudgesEditor()
{
    delete ui;
}

void RoundJudgesEditor::setup(Judges *courtJudges, JudgeSeats *judgeSeats, int competitionSystem)
{
    judges = courtJudges;
    seats = judgeSeats;
    system = competitionSystem;
    seatCount = seats ? seats->judges() : 0;
    reloadNames();
    reloadCategories();
    showPanel();
}

QString RoundJudgesEditor::category() const
{
    return ui->panelCategory->currentText().trimmed();
}

int RoundJudgesEditor::round() const
{
    return ui->panelRound->value();
}

QComboBox *RoundJudgesEditor::seatBox(int seat) const
{
    return seat >= 1 && seat <= ui->panelSeats->rowCount()
               ? qobject_cast<QComboBox *>(ui->panelSeats->cellWidget(seat - 1, 1))
               : nullptr;
}

QMap<int, QString> RoundJudgesEditor::names() const
{
    QMap<int, QString> typed;
    for (int seat = 1; seat <= ui->panelSeats->rowCount(); ++seat) {
        const QString name = seatBox(seat)->currentText().simplified();
        if (!name.isEmpty())
            typed.insert(seat, name);
    }
    return typed;
}

void RoundJudgesEditor::setSeatRows(int rows)
{
    QTableWidget *table = ui->panelSeats;
    const int before = table->rowCount();
    table->setRowCount(rows);
    for (int row = before; row < rows; ++row) {
        auto *seat = new QTableWidgetItem(QStringLiteral("Судья %1").arg(row + 1));
        seat->setFlags(Qt::ItemIsEnabled);
        seat->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, 0, seat);
        auto *box = new QComboBox;
        box->setObjectName(QStringLiteral("panelSeat%1").arg(row + 1));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItem(QString());
        box->addItems(registered);
        box->setCurrentText(QString());
        table->setCellWidget(row, 1, box);
    }
}

void RoundJudgesEditor::reloadNames()
{
    if (!judges)
        return;
    registered = judges->names();
    for (int seat = 1; seat <= ui->panelSeats->rowCount(); ++seat) {
        QComboBox *box = seatBox(seat);
        const QString kept = box->currentText();
        box->clear();
        box->addItem(QString());
        box->addItems(registered);
        box->setCurrentText(kept);
    }
}

void RoundJudgesEditor::reloadCategories()
{
    if (!judges)
        return;
    QStringList categories;
    for (const QJsonValue &value : judges->panelRounds(system))
        categories << value.toObject().value(QStringLiteral("category")).toString();
    categories.removeDuplicates();
    categories.sort();
    QComboBox *box = ui->panelCategory;
    const QString kept = box->currentText();
    box->blockSignals(true);
    box->clear();
    box->addItems(categories);
    box->setCurrentText(kept);
    box->blockSignals(false);
}

void RoundJudgesEditor::showPanel()
{
    const QMap<int, QString> stored
        = category().isEmpty() || !judges ? QMap<int, QString>() : judges->panel(category(), round());
    // A seat beyond the court's judges still shows: nothing stored is hidden.
    setSeatRows(qMax(seatCount, stored.isEmpty() ? 0 : stored.lastKey()));
    for (int seat = 1; seat <= ui->panelSeats->rowCount(); ++seat)
        seatBox(seat)->setCurrentText(stored.value(seat));
    shownCategory = category();
    if (category().isEmpty())
        ui->panelNote->setText(QStringLiteral("Выберите категорию и круг."));
    else if (stored.isEmpty())
        ui->panelNote->setText(QStringLiteral("Бригада не задана: в протоколе — судьи по картам, которыми оценивали."));
    else
        ui->panelNote->setText(QStringLiteral("Бригада задана: судей %1.").arg(stored.size()));
}

void RoundJudgesEditor::save()
{
    if (category().isEmpty()) {
        dialogs().information(this, title, QStringLiteral("Укажите категорию и круг бригады."));
        return;
    }
    const QMap<int, QString> panel = names();
    if (panel.isEmpty()) {
        remove();
        return;
    }
    // One person sits on one seat of a round.
    QMap<QString, int> seatOf;
    for (auto it = panel.cbegin(); it != panel.cend(); ++it) {
        if (seatOf.contains(it.value())) {
            dialogs().warning(this, title,
                              QStringLiteral("Судья «%1» указан на двух местах: %2 и %3. Бригада не сохранена.")
                                  .arg(it.value())
                                  .arg(seatOf.value(it.value()))
                                  .arg(it.key()));
            return;
        }
        seatOf.insert(it.value(), it.key());
    }
    if (!judges->savePanel(category(), round(), panel)) {
        dialogs().warning(this, title, QStringLiteral("Бригада не сохранена: нет связи с базой данных!"));
        return;
    }
    if (seats)
        seats->panelSaved(category(), round());
    reloadCategories();
    showPanel();
    ui->panelNote->setText(QStringLiteral("Бригада сохранена: категория «%1», круг %2, судей %3.")
                               .arg(category())
                               .arg(round())
                               .arg(panel.size()));
}

void RoundJudgesEditor::remove()
{
    if (category().isEmpty())
        return;
    if (judges->panel(category(), round()).isEmpty()) {
        showPanel();
        return;
    }
    if (!dialogs().confirm(this, title,
                           QStringLiteral("Удалить судейскую бригаду категории «%1», круг %2? В протоколе судьи будут "
                                          "названы по картам, которыми оценивали.")
                               .arg(category())
                               .arg(round())))
        return;
    if (!judges->savePanel(category(), round(), {})) {
        dialogs().warning(this, title, QStringLiteral("Бригада не удалена: нет связи с базой данных!"));
        return;
    }
    if (seats)
        seats->panelSaved(category(), round());
    showPanel();
}

void RoundJudgesEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The register and the lists may have changed meanwhile.
    reloadNames();
    reloadCategories();
}
