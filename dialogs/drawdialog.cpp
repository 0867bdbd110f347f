/*
 * Draws the order, and optionally the poomsae, of a round that has not begun. The constructor
 * fills the form and division lists and loadRounds the rounds; all data comes through court
 * requests whose second lambda updates the widgets. Pressing the draw button runs drawNow, which
 * validates the input, asks before repeating a draw and hands over to draw(), which stores the
 * result, shows its line and emits drawn(). A round travels as a two-string list of category and
 * number, kept as the combo item's data.
 */
#include "dialogs/drawdialog.h"

#include "competition/court.h"
#include "competition/draws.h"
#include "dialogs/operatordialogs.h"
#include "domain/draw.h"
#include "ui_drawdialog.h"

#include <QJsonArray>

DrawDialog::DrawDialog(Court *court, int system, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DrawDialog)
    , court(court)
    , system(system)
{
    ui->setupUi(this);
    ui->editSeed->setText(QString::number(Draw::newSeed()));
    // Flag bouts carry their poomsae in the bout itself.
    ui->groupDrawForms->setVisible(system != 3);
    court->request(
        this, [](Court &c) { return qMakePair(c.draws()->forms(), c.draws()->divisions()); },
        [this](const auto &lists) {
            for (const auto &form : lists.first) {
                auto *item = new QListWidgetItem(form.second, ui->listDrawForms);
                // The form's number is kept in UserRole, where loadDivision and drawNow read it;
                // the visible text is only a label.
                item->setData(Qt::UserRole, form.first);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            // Without the blocker, filling the empty box would select its first division and run
            // loadDivision, which can change the ticks. Index -1 leaves no division chosen.
            const QSignalBlocker quiet(ui->comboDivision);
            ui->comboDivision->addItems(lists.second);
            ui->comboDivision->setCurrentIndex(-1);
        });
    connect(ui->comboDivision, &QComboBox::currentTextChanged, this, &DrawDialog::loadDivision);
    connect(ui->btnNewSeed, &QPushButton::clicked, this,
            [this] { ui->editSeed->setText(QString::number(Draw::newSeed())); });
    connect(ui->btnDrawNow, &QPushButton::clicked, this, &DrawDialog::drawNow);
    connect(ui->btnDrawClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->comboDrawRound, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        // With no current item the data is empty, so the size test fails and the old result is
        // cleared.
        const QStringList key = ui->comboDrawRound->currentData().toStringList();
        if (key.size() == 2)
            showLine(key.at(0), key.at(1).toInt());
        else
            ui->textDrawResult->clear();
    });
    loadRounds();
}

DrawDialog::~DrawDialog()
{
    delete ui;
}

void DrawDialog::showLine(const QString &category, int round)
{
    court->request(
        this, [category, round](Court &c) { return c.draws()->line(category, round); },
        [this](const QString &line) { ui->textDrawResult->setPlainText(line); });
}

void DrawDialog::loadRounds()
{
    // Only rounds not yet begun can be drawn.
    court->request(
        this, [system = system](Court &c) { return c.draws()->undrawnRounds(system); },
        [this](const auto &rounds) {
            // Clearing empties the result text through the index handler. The first item added
            // then becomes current, and the same handler requests that round's line.
            ui->comboDrawRound->clear();
            for (const auto &round : rounds)
                ui->comboDrawRound->addItem(QStringLiteral("%1 — круг %2").arg(round.first).arg(round.second),
                                            QStringList{round.first, QString::number(round.second)});
        });
}

void DrawDialog::selectRound(const QString &category, int round)
{
    // The data must be built exactly as in loadRounds, with the number as a string, or findData
    // finds nothing. If the round is not listed, the selection stays as it is.
    const int index = ui->comboDrawRound->findData(QStringList{category, QString::number(round)});
    if (index >= 0)
        ui->comboDrawRound->setCurrentIndex(index);
}

void DrawDialog::loadDivision(const QString &division)
{
    court->request(
        this, [division](Court &c) { return c.draws()->divisionForms(division); },
        [this](const QList<int> &kept) {
            if (kept.isEmpty())
                return; // a new division: the ticks stay for the secretary to keep
            for (int i = 0; i < ui->listDrawForms->count(); ++i) {
                QListWidgetItem *item = ui->listDrawForms->item(i);
                // Forms outside the kept list are unticked too: with 3, 4 and 5 listed and 3 and 5
                // kept, 4 loses its tick.
                item->setCheckState(kept.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
            }
        });
}

void DrawDialog::drawNow()
{
    const QStringList key = ui->comboDrawRound->currentData().toStringList();
    if (key.size() != 2) {
        dialogs().information(this, windowTitle(), QStringLiteral("Нет круга, который ещё не начался."));
        return;
    }
    bool numeric = false;
    // Parsed wider than the 32-bit seed so that an excess is noticed before the narrowing below:
    // 4294967296 parses but is refused, while an empty text or "-1" fails to parse.
    const qulonglong seed = ui->editSeed->text().trimmed().toULongLong(&numeric);
    if (!numeric || seed > 0xffffffffULL) {
        dialogs().warning(this, windowTitle(), QStringLiteral("Ключ жеребьёвки — целое число от 0 до 4294967295."));
        return;
    }
    QList<int> forms;
    QString division;
    // The system is tested again because the hidden group may still count as checked. When the
    // block is skipped, the division and forms stay empty and go to the draw that way.
    if (system != 3 && ui->groupDrawForms->isChecked()) {
        division = ui->comboDivision->currentText().simplified();
        for (int i = 0; i < ui->listDrawForms->count(); ++i) {
            if (ui->listDrawForms->item(i)->checkState() == Qt::Checked)
                forms << ui->listDrawForms->item(i)->data(Qt::UserRole).toInt();
        }
        if (division.isEmpty() || forms.isEmpty()) {
            dialogs().warning(this, windowTitle(),
                              QStringLiteral("Укажите возрастной дивизион и отметьте его пхумсэ в списке."));
            return;
        }
        // The list is the division's from now on.
        court->request([division, forms](Court &c) { c.draws()->keepDivisionForms(division, forms); });
        // The ticked list has been handed over for keeping by now, so declining a repeated draw
        // below does not take it back.
        if (ui->comboDivision->findText(division) < 0) {
            const QSignalBlocker quiet(ui->comboDivision);
            ui->comboDivision->addItem(division);
        }
    }
    const QString category = key.at(0);
    const int round = key.at(1).toInt();
    court->request(
        this, [category, round](Court &c) { return c.draws()->drawn(category, round); },
        [this, category, round, seed = quint32(seed), division, forms](bool drawnBefore) {
            // The question belongs in this callback because only here is it known whether the
            // round was drawn before; declining leaves the stored draw alone.
            if (drawnBefore
                && !dialogs().confirm(this, windowTitle(),
                                      QStringLiteral("Жеребьёвка этого круга уже проводилась. Провести её заново?")))
                return;
            draw(category, round, seed, division, forms);
        });
}

void DrawDialog::draw(const QString &category, int round, quint32 seed, const QString &division,
                      const QList<int> &forms)
{
    court->request(
        this,
        [category, round, system = system, seed, division, forms](Court &c) {
            // The line is read in the same request, right after the draw, so the text shown
            // belongs to this draw; a refused draw has no line to read.
            const Draws::Outcome outcome = c.draws()->draw(category, round, system, seed, division, forms);
            return qMakePair(outcome, outcome.ok ? c.draws()->line(category, round) : QString());
        },
        [this, category, round](const QPair<Draws::Outcome, QString> &done) {
            if (!done.first.ok) {
                dialogs().warning(this, windowTitle(), done.first.refusal);
                // A refusal reloads the rounds, so one that has begun meanwhile drops out. After a
                // success the list is left alone and the round stays selected.
                loadRounds();
                return;
            }
            ui->textDrawResult->setPlainText(done.second);
            emit drawn(category, round);
        });
}
