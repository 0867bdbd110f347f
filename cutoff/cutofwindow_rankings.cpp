// Category rankings, their files and the next round.

#include "cutoff/cutofwindow.h"

#include "console/nextround.h"
#include "console/operatordialogs.h"
#include "db/sqlrequest.h"
#include "screens/ekran_ocen.h"
#include "ui_cutofwindow.h"

#include <QDebug>
#include <QStatusBar>
#include <QJsonArray>
#include <QTableWidget>

// Can be called again to refresh the list: the rows are rebuilt each time, but the ranking tabs
// are created only on the first call and then reused.
void CutOfWindow::loadCategories()
{
    const QJsonObject categories = sql->categoriesRang();
    QTableWidget *table = ui->tableCategory;
    // clear() drops the items and the header labels but keeps the table's dimensions, so the
    // labels and the row count are set again below.
    table->clear();
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({QStringLiteral("Категория")});
    table->setRowCount(categories.size());
    table->setShowGrid(true);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 1; i <= categories.size(); ++i) {
        // The keys count from 1 and the rows from 0, so "categories3" fills row 2.
        const QJsonValue entry = categories.value(QStringLiteral("categories") + QString::number(i));
        // An entry that is missing or not an array leaves its row blank, and the later rows keep
        // their positions.
        if (!entry.isArray())
            continue;
        table->setItem(i - 1, 0,
                       new QTableWidgetItem(entry.toArray().first().toObject().value("rang_category").toString()));
    }
    if (!rankTabs) {
        rankTabs = new RankingTabs(this);
        rankTabs->hide();
        ui->vRange->addWidget(rankTabs);
    }
}

void CutOfWindow::on_tableCategory_itemClicked(QTableWidgetItem *item)
{
    if (!item)
        return;
    const QString category = item->text();
    bool asked = false;
    // The folder is looked up through a callback, so the chooser opens only if showCategory asks
    // for a path. The callback refers to the local flag and must not be kept after this call
    // returns.
    const RankingTabs::Shown shown = rankTabs->showCategory(category, [this, &asked] {
        // Asked for once; a cancelled chooser leaves the rankings unwritten.
        if (settings.directoryString().isEmpty() && !asked) {
            asked = true;
            openDirectory();
        }
        return settings.directoryString();
    });
    // Nothing was built, so the count, round and category of the previous ranking stay in place
    // for showDialog.
    if (!shown.built)
        return;
    if (!shown.failed.isEmpty())
        dialogs().warning(this, QStringLiteral("Ранжирование"),
                          QStringLiteral("Не удалось записать:\n") + shown.failed.join(QLatin1Char('\n')));
    if (!shown.written.isEmpty())
        statusBar()->showMessage(QStringLiteral("Ранжирование записано: ") + shown.written.join(QStringLiteral(", ")),
                                 30000);
    categoryShown.clear();
    advanceCount = shown.proposed;
    lastRound = shown.lastRound;
    rankTable = rankTabs->lastTable();
    if (shown.anyProposed)
        ui->btnNextKrug->setEnabled(true);
    // The category is taken over only when there is a table to go with it.
    if (shown.anyTable) {
        selectedCategory = category;
        categoryShown.insert(category, 1);
    }
}

// Works on the figures left by the last ranking that was built, so a category has to be clicked
// first. Only an accepted dialog changes the entry round and switches the tab; after a cancel both
// stay as they are.
void CutOfWindow::showDialog()
{
    if (NextRound::run(this, advanceCount, selectedCategory, lastRound, ui->perfomanceText, ui->catEdit, ui->OK)
        == QDialog::Accepted) {
        entryRound = lastRound;
        // The list waits on the entry tab for a check and «Добавить выступление».
        ui->tabSystem->setCurrentWidget(ui->tabSettings);
        statusBar()->showMessage(QStringLiteral("Список следующего круга — на вкладке «Настройки»: проверьте его и "
                                                "нажмите «Добавить выступление»."),
                                 30000);
    }
}

void CutOfWindow::openDirectory()
{
    // The chosen path goes into the settings, from which the callback in
    // on_tableCategory_itemClicked reads it straight after this call.
    settings.directory(dialogs().getExistingDirectory(nullptr, QStringLiteral("Папка для файлов ранжирования"),
                                                      QString(), QFileDialog::ShowDirsOnly));
}

// Sends the request without data, then disables the range control before the timer starts, so it
// cannot be used again until something enables it.
void CutOfWindow::showRanking()
{
    emit readRange();
    qWarning() << "range";
    ui->range->setEnabled(false);
    // Старт follows the run: the ranking on the screen does not end a performance.
    startAutoTimer();
}
