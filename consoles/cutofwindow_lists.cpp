// Athlete lists: typed or loaded from a CSV file, added to the queue.

#include "consoles/cutofwindow.h"

#include "consoles/performancetables.h"
#include "dialogs/csvimport.h"
#include "dialogs/operatordialogs.h"
#include "domain/athletecsv.h"
#include "ui_cutofwindow.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <QDebug>

// Hiding the second box does not reset it: its index still reaches addList, alongside a form count
// of 1.
void CutOfWindow::clickCBPhumseFirst()
{
    ui->comboBoxSecond->hide();
    formCount = 1;
}

void CutOfWindow::clickCBPhumseSecond()
{
    ui->comboBoxSecond->show();
    formCount = 2;
}

void CutOfWindow::chooseCsvFile()
{
    const QString path = CsvImport::chooseFile(this);
    if (!path.isEmpty())
        processCSVFile(path);
}

// Fills the entry tab from the file but queues nothing; addPerformances does that later from the
// same widgets and from listed.
void CutOfWindow::processCSVFile(QString path)
{
    // A file that cannot be read, or is not a list, changes nothing on the page.
    QStringList lines;
    if (!CsvImport::readLines(this, path, &lines))
        return;
    if (!AthleteCsv::separated(lines)) {
        dialogs().warning(this, QStringLiteral("Загрузка CSV"),
                          QStringLiteral("В файле нет полей, разделённых «;». Сохраните таблицу как CSV с "
                                         "разделителем «;» и загрузите снова."));
        return;
    }

    const AthleteCsv csv = AthleteCsv::parse(lines);
    // A file without a category keeps whatever is already in the field.
    if (!csv.category.isEmpty())
        ui->catEdit->setText(csv.category);
    // Form numbers count from 1 and combo indexes from 0, so "3,5" selects indexes 2 and 4. An
    // empty specification still splits into one empty part: it fails to parse, clears the first
    // box with -1 and counts as one form.
    const QStringList parts = csv.specification.split(QLatin1Char(','));
    bool ok = false;
    const int first = parts.value(0).trimmed().toInt(&ok);
    ui->comboBoxFirst->setCurrentIndex(ok ? first - 1 : -1);
    // With three or more parts neither branch runs, so the form count and the second box stay as
    // they were.
    if (parts.size() == 1) {
        clickCBPhumseFirst();
        ui->phum1->setChecked(true);
        ui->phum2->setChecked(false);
    } else if (parts.size() == 2) {
        clickCBPhumseSecond();
        ui->phum2->setChecked(true);
        const int second = parts.value(1).trimmed().toInt(&ok);
        ui->comboBoxSecond->setCurrentIndex(ok ? second - 1 : -1);
    }
    ui->perfomanceText->setPlainText(csv.names);
    // Replaced together with the names, so the details belong to the list now on the page.
    listed = csv.athletes;
    QString summary = QStringLiteral("Прочитано спортсменов: %1.").arg(csv.count);
    if (!csv.notes.isEmpty())
        summary += QStringLiteral("\n\n") + csv.notes.join(QLatin1Char('\n'));
    dialogs().information(this, QStringLiteral("Загрузка CSV"), summary);
}

void CutOfWindow::addPerformances()
{
    if (ui->chTestPerfomance->isChecked()) {
        ui->catEdit->setText(QStringLiteral("Тестовая категория"));
        // Test names go after any text already entered; a count of 3 adds Test 1 to Test 3.
        for (int i = 1; i <= ui->sbCountPerfomance->value(); ++i)
            ui->perfomanceText->append(QStringLiteral("Test ") + QString::number(i));
    }
    const CutOffDay::Listing added
        = day->addList(ui->catEdit->text(), ui->perfomanceText->toPlainText().split(QLatin1Char('\n')), listed,
                       formCount, ui->comboBoxFirst->currentIndex(), ui->comboBoxSecond->currentIndex());
    // Both refusals return before the clearing below, so the typed names and loaded details remain
    // for another attempt.
    if (added == CutOffDay::Listing::Empty) {
        dialogs().information(this, tr("Добавление"), tr("Категория пустая!"));
        return;
    }
    if (added == CutOffDay::Listing::NoDatabase) {
        dialogs().warning(this, tr("Добавление"), tr("Выступления не добавлены: нет связи с базой данных!"));
        return;
    }
    ui->perfomanceText->clear();
    // Dropped after a successful add so that these details cannot be matched to the next list.
    listed.clear();
    ui->chTestPerfomance->setChecked(false);
    loadPerfomance(activeView, allView);
    dialogs().information(this, tr("Добавление"), tr("Выступление(я) добавлены!"));
}

void CutOfWindow::deleteAllPerformances()
{
    const int total = allView->model()->rowCount();
    // The copy step is reached only after a yes, and a false result from it also stops the
    // deletion.
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Удалить все выступления всех категорий (%1), вместе с очередью и "
                                          "ходом кругов? Это нельзя отменить.")
                                   .arg(total)
                               + tables->keptPanelsNote())
        || !tables->copiedBeforeClearing(this))
        return;
    tables->clearAll();
}
