// Category rankings, their files and the next round.

#include "consoles/cutofwindow.h"

#include "competition/court.h"
#include "competition/cutoffday.h"
#include "competition/rankings.h"
#include "consoles/performancetables.h"
#include "dialogs/correctiondialog.h"
#include "dialogs/nextrounddialog.h"
#include "dialogs/operatordialogs.h"
#include "domain/scoring.h"
#include "reports/protocolpdf.h"
#include "screens/ekran_ocen.h"
#include "ui_cutofwindow.h"
#include "ui_rematchdialog.h"

#include <QDate>
#include <QDebug>
#include <QJsonArray>
#include <QStatusBar>
#include <QTableWidget>

// Can be called again at any time: the category table is refilled from the court's rankings, while
// the round tabs are built on the first call only. It has to run before a category is clicked,
// since the click handler uses rankTabs without a check.
void CutOfWindow::loadCategories()
{
    const QStringList categories = court->rankings()->categories(1);
    QTableWidget *table = ui->tableCategory;
    // clear() drops the header labels along with the items, so the label is set again below.
    table->clear();
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({QStringLiteral("Категория")});
    table->setRowCount(categories.size());
    table->setShowGrid(true);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < categories.size(); ++i)
        table->setItem(i, 0, new QTableWidgetItem(categories.at(i)));
    // One widget serves every later call. A second one would be added to the layout beside the
    // first and make its own connection to correctResultOf.
    if (!rankTabs) {
        rankTabs = new RankingTabs(court->rankings(), this);
        connect(rankTabs, &RankingTabs::performanceActivated, this, &CutOfWindow::correctResultOf);
        rankTabs->hide();
        ui->vRange->addWidget(rankTabs);
    }
}

// Runs on a click and also directly from correctResultOf, which uses it to rebuild the tabs of a
// corrected category. The state it leaves (selectedCategory, advanceCount, lastRound) is what
// showDialog and protocolsOnDemand work from.
void CutOfWindow::on_tableCategory_itemClicked(QTableWidgetItem *item)
{
    if (!item)
        return;
    const QString category = item->text();
    // Captured by reference, so the callback may be used only while this function runs. If it is
    // called several times with no folder set, the first call opens the chooser and the later ones
    // return the empty path at once.
    bool asked = false;
    const RankingTabs::Shown shown = rankTabs->showCategory(category, [this, &asked] {
        // Asked for once; a cancelled chooser leaves the rankings unwritten.
        if (settings.directoryString().isEmpty() && !asked) {
            asked = true;
            openDirectory();
        }
        return settings.directoryString();
    });
    // Nothing was built, so the previous category, its round and its proposed count stay in force.
    if (!shown.built)
        return;
    RankingTabs::report(this, shown, statusBar());
    // Cleared before the insert below, so the map holds one category at most: the one now on show.
    categoryShown.clear();
    advanceCount = shown.proposed;
    lastRound = shown.lastRound;
    rankTable = rankTabs->lastTable();
    if (shown.anyProposed)
        ui->btnNextKrug->setEnabled(true);
    if (shown.anyTable) {
        selectedCategory = category;
        categoryShown.insert(category, 1);
    }
}

void CutOfWindow::showDialog()
{
    if (NextRound::run(this, day, advanceCount, selectedCategory, lastRound, ui->perfomanceText, ui->catEdit, ui->OK,
                       &listed)
        == QDialog::Accepted) {
        // Set only on acceptance: a cancelled dialog leaves the day's entry round as it was.
        day->setEntryRound(lastRound);
        // The list waits on the entry tab for a check and «Добавить выступление».
        ui->tabSystem->setCurrentWidget(ui->tabSettings);
        statusBar()->showMessage(QStringLiteral("Список следующего круга — на вкладке «Настройки»: проверьте его и "
                                                "нажмите «Добавить выступление»."),
                                 30000);
    }
}

// Returns nothing, so callers read settings.directoryString() again afterwards to learn whether a
// folder is set.
void CutOfWindow::openDirectory()
{
    settings.directory(dialogs().getExistingDirectory(nullptr, QStringLiteral("Папка для файлов ранжирования"),
                                                      QString(), QFileDialog::ShowDirsOnly));
}

void CutOfWindow::showRanking()
{
    // correctResultOf emits the same signal when a correction touches this category and round, so
    // the two fields must keep naming the ranking on the screen.
    emit readRange(court->rankings()->ranking(screenCategory, screenRound));
    qDebug() << "range";
    ui->range->setEnabled(false);
    // Старт follows the run: the ranking on the screen does not end a performance.
    startAutoTimer();
}

void CutOfWindow::protocolsOnDemand(bool judgesReport)
{
    // The tab count is tested as well as the category, because the round is taken from the tab on
    // show.
    if (selectedCategory.isEmpty() || !rankTabs || rankTabs->count() == 0) {
        dialogs().information(this, QStringLiteral("Протокол"), QStringLiteral("Выберите категорию в таблице."));
        return;
    }
    if (settings.directoryString().isEmpty())
        openDirectory();
    // Still empty after the chooser: the operator gave no folder, and the request ends without a
    // message.
    if (settings.directoryString().isEmpty())
        return;
    // The round of the tab on show.
    const QJsonArray rounds = court->rankings()->rounds(selectedCategory).toArray();
    // The tab's index is used as the index into the rounds, so tabs and rounds must keep the same
    // order. With no current tab the index is -1 and becomes 0, the first round. An index past the
    // end gives an undefined value, which reads as round 0.
    const int round = rounds.at(qMax(0, rankTabs->currentIndex())).toObject().value(QStringLiteral("nomer")).toInt();
    QStringList written = day->writeProtocols(selectedCategory, round, judgesReport);
    // The day's report goes only with the judges' report, and is named among the files only if it
    // was written.
    if (judgesReport) {
        const QString report = day->writeDayReport(QDate::currentDate());
        if (!report.isEmpty())
            written << report;
    }
    // The warning appears only if no file at all was written; otherwise the status bar names those
    // that were.
    if (written.isEmpty())
        dialogs().warning(this, QStringLiteral("Протокол"), QStringLiteral("Файл не записан: проверьте папку."));
    else
        statusBar()->showMessage(QStringLiteral("Записано: ") + written.join(QStringLiteral(", ")), 30000);
}

void CutOfWindow::correctResultOf(int id)
{
    const QString title = QStringLiteral("Исправление результата");
    // Zero stands for no athlete chosen, so it is turned away before the database is asked.
    if (id == 0) {
        dialogs().information(this, title, QStringLiteral("Выберите спортсмена в таблице круга."));
        return;
    }
    if (!databaseAnswers(this))
        return;
    const ResultCorrection::Outcome done = correctResult(this, *day->corrections(), id);
    // Nothing changed, so no table is touched. A reason is shown only if there is one; an empty
    // reason ends the call quietly.
    if (!done.stored) {
        if (!done.refused.isEmpty())
            dialogs().warning(this, title, done.refused);
        return;
    }
    // The tables and the hall's screen follow the new ranking (the results
    // page follows the competition).
    const int tab = rankTabs->currentIndex();
    // The category is looked up by its exact text, and the click handler is then called as if the
    // operator had chosen it.
    const QList<QTableWidgetItem *> items = ui->tableCategory->findItems(done.category, Qt::MatchExactly);
    if (!items.isEmpty())
        on_tableCategory_itemClicked(items.first());
    // The rebuild above may change the current tab; this returns the operator to the round being
    // corrected.
    rankTabs->setCurrentIndex(tab);
    // The screen is sent new data only if it shows a ranking of this very category and round; a
    // correction elsewhere leaves it alone.
    if (ekran->rankingOnShow() && screenCategory == done.category && screenRound == done.round)
        emit readRange(court->rankings()->ranking(done.category, done.round));
    QString said = QStringLiteral("Исправление записано (изменений: %1).").arg(done.changes);
    // A finished round's signed protocol was written again, with the correction listed.
    if (!done.protocols.isEmpty())
        said += QStringLiteral(" Протокол записан заново: ") + done.protocols.join(QStringLiteral(", "));
    statusBar()->showMessage(said, 30000);

    // A rebuilt next round changes the queue, so the lists are loaded again before the outcome is
    // reported.
    if (done.next == ResultCorrection::NextRound::Rebuilt)
        loadPerfomance(activeView, allView);
    reportNextRound(this, done);
}

// Asks about the ties one by one and queues at most one rematch per call. With two ties, declining
// the first and accepting the second returns at the second, and sharePlaces is not reached. The
// ties must all belong to one category and round, since sharePlaces takes both from the first.
void CutOfWindow::offerRematch(const QList<CutOffDay::Tie> &ties)
{
    for (const CutOffDay::Tie &tie : ties) {
        QDialog dialog(this);
        Ui::RematchDialog form;
        form.setupUi(&dialog);
        // Lines broken here, not wrapped: a wrapped label is sized short in a dialog.
        form.tieLabel->setText(
            QStringLiteral("Круг %1 категории «%2»: полное равенство на месте %3\n(%4):\nодинаковы итог, "
                           "презентация и сумма всех оценок.\n\n%5\n\nПереигровка решит только их порядок, "
                           "остальные сохраняют места.\nБез переигровки место будет общим.")
                .arg(tie.round)
                .arg(tie.category)
                .arg(tie.place)
                .arg(tie.cutLine ? QStringLiteral("граница выхода в следующий круг") : QStringLiteral("призовое место"))
                .arg(tie.athletes.join(QLatin1Char('\n'))));
        // The forms are copied in the order of comboBoxFirst, because the rematch is queued by the
        // index chosen here and not by its text.
        for (int i = 0; i < ui->comboBoxFirst->count(); ++i)
            form.rematchForm->addItem(ui->comboBoxFirst->itemText(i));
        // With no form selected the index is -1, which becomes 0, the first form.
        form.rematchForm->setCurrentIndex(qMax(0, ui->comboBoxFirst->currentIndex()));
        // button() returns null for a button the box does not have, so the form must keep both Ok
        // and Cancel.
        form.buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Переигровка"));
        form.buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Общее место"));
        connect(form.buttonBox, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(form.buttonBox, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialogs().exec(dialog) != QDialog::Accepted)
            continue;
        if (!day->queueRematch(tie, form.rematchForm->currentIndex())) {
            dialogs().warning(this, QStringLiteral("Переигровка"),
                              QStringLiteral("Переигровка не добавлена: база данных её не приняла."));
            continue;
        }
        tables->reload();
        statusBar()->showMessage(QStringLiteral("Переигровка (%1, круг %2, место %3) добавлена в начало очереди: %4")
                                     .arg(tie.category)
                                     .arg(tie.round)
                                     .arg(tie.place)
                                     .arg(tie.athletes.join(QStringLiteral(", "))),
                                 30000);
        // The remaining ties are not offered in this call once a rematch is in the queue.
        return;
    }
    // Every tie left as it is: the places are shared.
    if (!ties.isEmpty())
        day->sharePlaces(ties.first().category, ties.first().round);
}
