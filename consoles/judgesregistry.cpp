/*
 * Keeps the table of judges in step with the database and ties NFC cards to its rows. The current
 * cell sets the row that saving, deleting and card reads act on, and a card read is held together
 * with its row until it is saved or dropped. Database work goes through court->request(), and the
 * answer updates the table. A successful save or removal reads the list again, which clears the
 * selection and the held card. Messages for the card terminal leave as signals carrying its
 * socket.
 */
#include "consoles/judgesregistry.h"
#include "server/protocol.h"

#include "competition/court.h"
#include "competition/judges.h"
#include "consoles/roundjudgeseditor.h"
#include "dialogs/operatordialogs.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

JudgesRegistry::JudgesRegistry(Court *court, const Widgets &widgets, bool connectButtons, QObject *parent)
    : QObject(parent)
    , ui(widgets)
    , court(court)
{
    // The table's own current cell says which judge the buttons act on.
    connect(ui.table, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Kept from 1, so that 0 means nothing selected: Qt gives row -1 for no current cell,
        // which becomes 0, and the third row, index 2, becomes 3.
        selectedJudgeRow = row + 1;
        selectedJudgeColumn = column + 1;
        nfcJudgeName = row >= 0 ? cell(row, 1).trimmed() : QString();
        // A card read belongs to the row selected when it arrived: another row drops it.
        if (selectedJudgeRow != cardRow) {
            nfcCardId.clear();
            cardRow = 0;
        }
    });
    if (connectButtons) {
        connect(ui.addRow, &QPushButton::clicked, this, &JudgesRegistry::addRow);
        connect(ui.save, &QPushButton::clicked, this, &JudgesRegistry::saveJudge);
        connect(ui.remove, &QPushButton::clicked, this, &JudgesRegistry::deleteJudge);
        connect(ui.writeCard, &QPushButton::clicked, this, &JudgesRegistry::writeCard);
    }
    // The table is first filled from here, without waiting for the tab to be shown.
    selectJudges();
}

JudgesRegistry::~JudgesRegistry() = default;

JudgesRegistry *JudgesRegistry::onConsoleTab(Court *court, int system, QTabWidget *tabs, QWidget *tab,
                                             const Widgets &widgets, RoundJudgesEditor *panels, QObject *console)
{
    // The console is the parent and so deletes the registry with itself.
    auto *registry = new JudgesRegistry(court, widgets, true, console);
    connect(registry, &JudgesRegistry::sendSaveJudges, court, &Court::sendToTerminal);
    connect(registry, &JudgesRegistry::sendNFCLable, court, &Court::sendToTerminal);
    // Pages are compared by widget and not by index, so the order of the tabs does not matter.
    // With registry as the context, the connection ends when it is deleted.
    connect(tabs, &QTabWidget::currentChanged, registry, [registry, tabs, tab] {
        if (tabs->currentWidget() == tab)
            registry->selectJudges();
    });
    panels->setup(court, system);
    // Each new listing, after a save or a removal too, passes the current names on to the panels.
    connect(registry, &JudgesRegistry::listed, panels, &RoundJudgesEditor::reloadNames);
    return registry;
}

QWidget *JudgesRegistry::parentWidget() const
{
    // The top-level window, so that dialogs belong to the whole console and not to the table.
    return ui.table->window();
}

QString JudgesRegistry::cell(int row, int column) const
{
    const QTableWidgetItem *item = ui.table->item(row, column);
    // A cell without an item reads as empty text, and an id read from it becomes 0, the same as
    // for a new row.
    return item ? item->text() : QString();
}

void JudgesRegistry::selectJudges()
{
    court->request(
        this, [](Court &c) { return c.judges()->registered(); },
        [this](const std::optional<QList<RegisteredJudge>> &rows) {
            // No value means the list could not be read, and the rows on screen stay. An empty
            // list is a real answer and empties the table.
            if (rows)
                showJudges(*rows);
        });
}

void JudgesRegistry::showJudges(const QList<RegisteredJudge> &registered)
{
    QTableWidget *table = ui.table;
    // While the rows are replaced, the currentCellChanged handler must not run on a half-filled
    // table. As it is silent here, the members it keeps are reset by hand after the loop.
    table->blockSignals(true);
    // clear() drops the header texts along with the items, so they are set again below.
    table->clear();
    table->setColumnCount(3);
    table->setRowCount(registered.size());
    table->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("ФИО"), QStringLiteral("Карта")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setShowGrid(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < registered.size(); ++r) {
        const RegisteredJudge &judge = registered.at(r);
        // The column order is fixed: other methods read the id from column 0, the name from 1 and
        // the card from 2.
        const QStringList cells{QString::number(judge.id), judge.name, judge.card};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(Qt::AlignCenter);
            // The id says which judge a save updates: not for typing over.
            if (c == 0)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table->setItem(r, c, item);
        }
    }
    table->blockSignals(false);
    // The listing starts with nothing selected.
    selectedJudgeRow = selectedJudgeColumn = 0;
    nfcJudgeName.clear();
    nfcCardId.clear();
    cardRow = 0;
    emit listed();
}

void JudgesRegistry::addRow()
{
    QTableWidget *table = ui.table;
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < 3; ++c) {
        // The id cell stays empty, which saveJudge() reads as 0, a judge not yet stored, and
        // deleteJudge() as a row that only the table knows.
        auto *item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        if (c == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, c, item);
    }
    // Moving the current cell runs the selection handler: with four rows before, the new one has
    // index 4 and selectedJudgeRow becomes 5. A card held for another row is dropped by this.
    table->setCurrentCell(row, 1);
    table->editItem(table->item(row, 1));
}

void JudgesRegistry::saveJudge()
{
    if (selectedJudgeRow < 1)
        return;
    const int row = selectedJudgeRow - 1;
    const QString name = cell(row, 1).trimmed();
    if (name.isEmpty()) {
        dialogs().information(parentWidget(), QStringLiteral("Судьи"),
                              QStringLiteral("Введите ФИО судьи: запись без имени не сохраняется."));
        return;
    }
    // Empty text gives 0, which marks a new judge; a stored judge is updated under the id shown.
    const int id = cell(row, 0).toInt();
    // The card read for this row, or the one the row already holds: editing a
    // name keeps the card, and no card goes into a row it was not read for.
    const QString card = nfcCardId.isEmpty() || cardRow != selectedJudgeRow ? cell(row, 2).trimmed() : nfcCardId;
    // One card, one judge: a card another judge holds is not saved for this one.
    court->request(
        this,
        [id, name, card](Court &c) {
            // The first part is the card's present holder, the second the id under which the judge
            // was saved. Both start at id 0, meaning no holder and not saved.
            QPair<RegisteredJudge, int> done;
            if (!card.isEmpty())
                done.first = c.judges()->holderOfCard(card);
            // A free card or the judge's own card passes: judge 7 can be saved again with the card
            // he holds. If judge 9 holds it, nothing is written and the second part stays 0.
            if (done.first.id == 0 || done.first.id == id)
                done.second = c.judges()->save({id, name, card});
            return done;
        },
        [this, id, name, card](const QPair<RegisteredJudge, int> &done) {
            const RegisteredJudge &holder = done.first;
            // Tested before the saved id, which is 0 both for a refused card and for a failed
            // save; the other order would report a lost database for a card conflict.
            if (holder.id != 0 && holder.id != id) {
                dialogs().warning(parentWidget(), QStringLiteral("Судьи"),
                                  QStringLiteral("Карта %1 уже записана за судьёй «%2». Одна карта — один судья.")
                                      .arg(card, holder.name));
                return;
            }
            if (const int saved = done.second) {
                // The card terminal learns the judge's id, a new judge's too.
                if (nfcWriterSocket > 0)
                    emit sendSaveJudges(QJsonObject{{Protocol::command, Protocol::Out::JudgeSaved},
                                                    {"socket", nfcWriterSocket},
                                                    {"fioLabel", name},
                                                    {"idSudi", saved},
                                                    {"idNFC", card}});
                // The new listing shows a new judge's id, so the next save of that row updates the
                // judge instead of adding another.
                selectJudges();
            } else {
                dialogs().warning(parentWidget(), QStringLiteral("Судьи"),
                                  QStringLiteral("Судья не сохранён: нет связи с базой данных!"));
            }
            // Reached after a successful and a failed save alike. A card already shown in the cell
            // can still be saved on a second try, because saveJudge() falls back to the cell.
            nfcJudgeName.clear();
            nfcCardId.clear();
        });
}

void JudgesRegistry::deleteJudge()
{
    if (selectedJudgeRow < 1)
        return;
    const int row = selectedJudgeRow - 1;
    const int id = cell(row, 0).toInt();
    if (id < 1) {
        // A row never saved: it only leaves the table.
        ui.table->removeRow(row);
        return;
    }
    if (!dialogs().confirm(parentWidget(), QStringLiteral("Судьи"),
                           QStringLiteral("Удалить судью «%1» из списка?").arg(cell(row, 1))))
        return;
    // The id is sent and not the row, so a table that changed meanwhile cannot redirect the
    // removal. If it fails, the rows stay as they are.
    court->request(
        this, [id](Court &c) { return c.judges()->remove(id); },
        [this](bool removed) {
            if (removed)
                selectJudges();
        });
}

void JudgesRegistry::writeCard()
{
    // The name is the one read when the current cell last changed; an unnamed or unselected row
    // writes nothing.
    if (nfcJudgeName.isEmpty())
        return;
    if (nfcWriterSocket <= 0) {
        dialogs().information(parentWidget(), QStringLiteral("Судьи"),
                              QStringLiteral("Пульт записи карт не подключён."));
        return;
    }
    // Only sends the order: no result is awaited here, and the table does not change.
    emit sendNFCLable(QJsonObject{{Protocol::command, Protocol::Out::WriteCard},
                                  {Protocol::socket, nfcWriterSocket},
                                  {"fioJudgesLabel", nfcJudgeName}});
}

void JudgesRegistry::updateLabelJudges(QJsonObject obj)
{
    nfcCardId = obj.value(QStringLiteral("idLabel")).toString();
    cardRow = selectedJudgeRow;
    // A read counts only with a selected cell and a card id that is not empty.
    if (selectedJudgeRow < 1 || selectedJudgeColumn < 1 || nfcCardId.isEmpty()) {
        // Read with no row selected: it belongs to none.
        nfcCardId.clear();
        cardRow = 0;
        return;
    }
    const int row = selectedJudgeRow - 1;
    // The card and the row are copied for the answer, which compares them with the current ones
    // before it touches the table.
    court->request(
        this, [card = nfcCardId](Court &c) { return c.judges()->holderOfCard(card); },
        [this, row, card = nfcCardId](const RegisteredJudge &holder) {
            // Another row was chosen or another card read meanwhile: this read is over.
            if (card != nfcCardId || row != selectedJudgeRow - 1)
                return;
            // The row's own judge may read his card again. A row not yet saved has id 0, so any
            // holder at all blocks the card there.
            if (holder.id != 0 && holder.id != cell(row, 0).toInt()) {
                dialogs().warning(parentWidget(), QStringLiteral("Судьи"),
                                  QStringLiteral("Карта %1 уже записана за судьёй «%2». Одна карта — один судья.")
                                      .arg(card, holder.name));
                nfcCardId.clear();
                return;
            }
            const QString current = cell(row, 2);
            // A different card in the cell is not overwritten on screen: with A1 shown and B2
            // read, the cell keeps A1, but B2 stays in nfcCardId and saveJudge() writes it for
            // this row.
            if (current.isEmpty() || current == card) {
                auto *item = new QTableWidgetItem(card);
                item->setTextAlignment(Qt::AlignCenter);
                ui.table->setItem(row, 2, item);
            }
        });
}

void JudgesRegistry::cardTerminalAnnounced(int idDevice)
{
    // The terminal announces a registration id, while messages need its socket, so the court
    // translates one into the other.
    court->request(
        this, [idDevice](Court &c) { return c.judges()->socketOfDevice(idDevice); },
        [this](int socket) { nfcWriterSocket = socket; });
}

void JudgesRegistry::terminalLeft(const QString &, int socket)
{
    // The socket alone identifies the card terminal; the name is not used. Other terminals may
    // leave without any effect here.
    if (socket != 0 && socket == nfcWriterSocket)
        nfcWriterSocket = 0;
}
