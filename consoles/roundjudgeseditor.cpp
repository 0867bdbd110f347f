/*
 * Edits which judge sits on which seat for a category and round, and stores the result through the
 * court. setup must come first: it supplies the court and the seat count, then loads the names,
 * the categories and the panel. Choosing a category or round leads through showPanel to
 * showStored, which sizes the seat table and fills its boxes; save and remove read the fields,
 * store through savePanel and show the stored panel again. Seats are numbered from 1, while table
 * rows start at 0.
 */
#include "consoles/roundjudgeseditor.h"

#include "competition/court.h"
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
    connect(ui->panelCategory, QOverload<int>::of(&QComboBox::activated), this, [this] { showPanel(); });
    // editingFinished also fires when the field merely loses focus. Comparing with shownCategory
    // keeps that from reloading the panel and wiping names typed but not yet saved.
    connect(ui->panelCategory->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (category() != shownCategory)
            showPanel();
    });
    connect(ui->panelRound, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { showPanel(); });
    connect(ui->btnSavePanel, &QPushButton::clicked, this, &RoundJudgesEditor::save);
    connect(ui->btnDeletePanel, &QPushButton::clicked, this, &RoundJudgesEditor::remove);
}

RoundJudgesEditor::~RoundJudgesEditor()
{
    delete ui;
}

void RoundJudgesEditor::setup(Court *theCourt, int competitionSystem)
{
    court = theCourt;
    system = competitionSystem;
    court->request(
        this, [](Court &c) { return c.judgeSeats() ? c.judgeSeats()->judges() : 0; },
        [this](int seats) {
            // Must be set before showPanel, because showStored sizes the table by it. It is 0 when
            // the court has no judge seats, and then only stored seats make rows.
            seatCount = seats;
            reloadNames();
            reloadCategories();
            showPanel();
        });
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
    // Maps seat 1 to row 0, with the box in column 1. Seats outside the table give null, so
    // callers that do not check must stay within 1..rowCount().
    return seat >= 1 && seat <= ui->panelSeats->rowCount()
               ? qobject_cast<QComboBox *>(ui->panelSeats->cellWidget(seat - 1, 1))
               : nullptr;
}

QMap<int, QString> RoundJudgesEditor::names() const
{
    // Holds only the seats with a name, keyed by seat number: with seats 1 and 3 filled it has two
    // entries and a gap at 2. simplified() trims the name and collapses inner spaces, so names
    // differing just in spacing compare equal in save().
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
    // Rows that already exist keep their boxes; only added ones are built. Growing from 5 to 7
    // fills rows 5 and 6, which are seats 6 and 7. Other methods use the box of each row
    // unchecked, so a row must not be added without one.
    for (int row = before; row < rows; ++row) {
        auto *seat = new QTableWidgetItem(QStringLiteral("Судья %1").arg(row + 1));
        seat->setFlags(Qt::ItemIsEnabled);
        seat->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, 0, seat);
        auto *box = new QComboBox;
        box->setObjectName(QStringLiteral("panelSeat%1").arg(row + 1));
        box->setEditable(true);
        // A typed name is accepted as text without being added to the box's list, which stays the
        // register's names. The empty first entry lets the operator vacate a seat.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItem(QString());
        box->addItems(registered);
        box->setCurrentText(QString());
        table->setCellWidget(row, 1, box);
    }
}

void RoundJudgesEditor::reloadNames()
{
    if (!court)
        return;
    court->request(
        this, [](Court &c) { return c.judges()->names(); },
        [this](const QStringList &names) {
            // Kept for boxes that setSeatRows creates later; the loop below brings the existing
            // ones up to date.
            registered = names;
            for (int seat = 1; seat <= ui->panelSeats->rowCount(); ++seat) {
                QComboBox *box = seatBox(seat);
                // clear() would also wipe the text in the field, so it is saved and put back. A
                // name that is not in the register survives this too.
                const QString kept = box->currentText();
                box->clear();
                box->addItem(QString());
                box->addItems(registered);
                box->setCurrentText(kept);
            }
        });
}

void RoundJudgesEditor::reloadCategories()
{
    if (!court)
        return;
    court->request(
        this, [system = system](Court &c) { return c.judges()->panelRounds(system); },
        [this](const QJsonArray &rounds) {
            QStringList categories;
            for (const QJsonValue &value : rounds)
                categories << value.toObject().value(QStringLiteral("category")).toString();
            // The list has an entry per panel round, so a category with several rounds would
            // otherwise appear several times.
            categories.removeDuplicates();
            categories.sort();
            QComboBox *box = ui->panelCategory;
            // The operator's text is restored even if it is not among the stored categories, so a
            // new category being typed is not lost. The box's signals are blocked while its
            // content is swapped.
            const QString kept = box->currentText();
            box->blockSignals(true);
            box->clear();
            box->addItems(categories);
            box->setCurrentText(kept);
            box->blockSignals(false);
        });
}

void RoundJudgesEditor::showPanel(const QString &note)
{
    // Before setup, or without a category, there is nothing to ask the court, so an empty panel is
    // shown directly. Otherwise category and round are copied into the request, and `note` waits
    // for the reply, where it replaces the standard text.
    if (category().isEmpty() || !court) {
        showStored({}, note);
        return;
    }
    court->request(
        this, [category = category(), round = round()](Court &c) { return c.judges()->panel(category, round); },
        [this, note](const QMap<int, QString> &stored) { showStored(stored, note); });
}

void RoundJudgesEditor::showStored(const QMap<int, QString> &stored, const QString &note)
{
    // A seat beyond the court's judges still shows: nothing stored is hidden.
    setSeatRows(qMax(seatCount, stored.isEmpty() ? 0 : stored.lastKey()));
    // A seat missing from `stored` gets an empty string, which clears the name left from the panel
    // shown before. For a court of 5 judges and a stored seat 7 there are 7 rows, with seat 6
    // blank.
    for (int seat = 1; seat <= ui->panelSeats->rowCount(); ++seat)
        seatBox(seat)->setCurrentText(stored.value(seat));
    // Remembered for the editingFinished check in the constructor, which reloads only when the
    // field's category differs from this one.
    shownCategory = category();
    if (category().isEmpty())
        ui->panelNote->setText(QStringLiteral("Выберите категорию и круг."));
    else if (stored.isEmpty())
        ui->panelNote->setText(QStringLiteral("Бригада не задана: в протоколе — судьи по картам, которыми оценивали."));
    else
        ui->panelNote->setText(QStringLiteral("Бригада задана: судей %1.").arg(stored.size()));
    if (!note.isEmpty())
        ui->panelNote->setText(note);
}

void RoundJudgesEditor::save()
{
    if (category().isEmpty()) {
        dialogs().information(this, title, QStringLiteral("Укажите категорию и круг бригады."));
        return;
    }
    const QMap<int, QString> panel = names();
    // Saving with all seats blank means deleting the panel, so it goes through remove() and its
    // confirmation.
    if (panel.isEmpty()) {
        remove();
        return;
    }
    // One person sits on one seat of a round.
    QMap<QString, int> seatOf;
    // The map runs in ascending seat order, so the message names the lower seat first: the same
    // name on seats 2 and 4 is reported as 2 and 4. The check stops at the first repeat, before
    // anything is stored.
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
    court->request(
        this,
        [category = category(), round = round(), panel](Court &c) {
            // The judge seats are told about the panel only after it has been stored; a failed
            // save returns early and leaves them as they were.
            if (!c.judges()->savePanel(category, round, panel))
                return false;
            if (c.judgeSeats())
                c.judgeSeats()->panelSaved(category, round);
            return true;
        },
        [this, category = category(), round = round(), count = panel.size()](bool saved) {
            // On failure the typed names stay in the table for another try. On success the
            // categories are read again, as this one may be new, and the note uses the captured
            // values, so it names what was saved even if the fields have changed since.
            if (!saved) {
                dialogs().warning(this, title, QStringLiteral("Бригада не сохранена: нет связи с базой данных!"));
                return;
            }
            reloadCategories();
            showPanel(QStringLiteral("Бригада сохранена: категория «%1», круг %2, судей %3.")
                          .arg(category)
                          .arg(round)
                          .arg(count));
        });
}

void RoundJudgesEditor::remove()
{
    if (category().isEmpty())
        return;
    // Copied once, so the check, the question and the deletion all concern the same category and
    // round, whatever the fields hold by then.
    const QString category = this->category();
    const int round = this->round();
    court->request(
        this, [category, round](Court &c) { return c.judges()->panel(category, round).isEmpty(); },
        [this, category, round](bool none) {
            // With no stored panel there is nothing to confirm. The stored state is shown again,
            // which also covers a save with blank seats for a round that never had a panel.
            if (none) {
                showPanel();
                return;
            }
            if (!dialogs().confirm(this, title,
                                   QStringLiteral("Удалить судейскую бригаду категории «%1», круг %2? В протоколе "
                                                  "судьи будут названы по картам, которыми оценивали.")
                                       .arg(category)
                                       .arg(round)))
                return;
            court->request(
                this,
                [category, round](Court &c) {
                    // Deleting is saving an empty panel. As in save(), the judge seats are
                    // notified only if that succeeded.
                    if (!c.judges()->savePanel(category, round, {}))
                        return false;
                    if (c.judgeSeats())
                        c.judgeSeats()->panelSaved(category, round);
                    return true;
                },
                [this](bool removed) {
                    if (!removed) {
                        dialogs().warning(this, title, QStringLiteral("Бригада не удалена: нет связи с базой данных!"));
                        return;
                    }
                    showPanel();
                });
        });
}

void RoundJudgesEditor::showEvent(QShowEvent *event)
{
    // Both reloads return at once while setup has not supplied a court. They keep the texts in the
    // fields, and the panel itself is not read again here, so unsaved names survive hiding and
    // showing the editor.
    QWidget::showEvent(event);
    // The register and the lists may have changed meanwhile.
    reloadNames();
    reloadCategories();
}
