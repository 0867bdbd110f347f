// Pairs: typed or loaded from a CSV file, added to the queue; the queue tables.

#include "consoles/sbsolimpicwindow.h"

#include "competition/boutday.h"
#include "competition/performancerun.h"
#include "consoles/performancetables.h"
#include "dialogs/csvimport.h"
#include "dialogs/operatordialogs.h"
#include "domain/athletecsv.h"
#include "domain/bout.h"
#include "ui_sbsolimpicwindow.h"

#include <QDebug>
#include <QTableView>

// Builds the form half of the request that storePairs completes. The combo box values are row
// indexes counted from 0, so the first form in the list goes out as 0 and a box without a
// selection as -1. phum2 is left out unless formCount is 2.
QJsonObject SBSOlimpicWindow::formChoice() const
{
    QJsonObject forms{{"kolPhumse", formCount}, {"phum1", ui->comboBoxFirstOlimpic->currentIndex()}};
    if (formCount == 2)
        forms.insert(QStringLiteral("phum2"), ui->comboBoxSecondOlimpic->currentIndex());
    return forms;
}

// Stores the bouts; the operator is told what went wrong. False: nothing stored.
bool SBSOlimpicWindow::storePairs(const QStringList &blue, const QStringList &red, const QString &category,
                                  bool askByes)
{
    QStringList byes;
    // Line i on the left meets line i on the right. A right-hand line that exists but is blank
    // makes a bye; one that does not exist refuses the whole list. For "A\nB" on the left, "C\n"
    // on the right splits into "C" and "", so B has a bye, while plain "C" has no index 1 and pair
    // 2 is reported.
    for (int i = 0; i < blue.size(); ++i) {
        if (blue.at(i).trimmed().isEmpty())
            continue;
        if (i >= red.size()) {
            dialogs().information(this, QStringLiteral("Добавление"),
                                  QStringLiteral("Пара %1: у спортсмена «%2» нет соперника (строка %1 справа).")
                                      .arg(i + 1)
                                      .arg(blue.at(i).trimmed()));
            return false;
        }
        if (red.at(i).trimmed().isEmpty())
            byes << blue.at(i).trimmed();
    }
    // askByes set to false only skips this question; the check for a missing opponent above still
    // applies. Declining leaves the queue as it was, since nothing has been sent yet.
    if (!byes.isEmpty() && askByes
        && !dialogs().confirm(this, QStringLiteral("Добавление"),
                              QStringLiteral("Без соперника (выступят одни и пройдут дальше): %1. Добавить?")
                                  .arg(byes.join(QStringLiteral(", ")))))
        return false;
    QJsonObject list = formChoice();
    // The lists go out whole, blank lines included. Dropping the blanks here would shift one side
    // against the other and pair the wrong athletes.
    list.insert(QStringLiteral("sport1"), blue.join(QLatin1Char('\n')));
    list.insert(QStringLiteral("sport2"), red.join(QLatin1Char('\n')));
    list.insert(QStringLiteral("cat"), category);
    list.insert(QStringLiteral("system"), 2);
    if (!boutDay->addPairs(list)) {
        dialogs().warning(this, QStringLiteral("Добавление"),
                          QStringLiteral("Выступления не добавлены: нет связи с базой данных!"));
        return false;
    }
    // Both views are refreshed only after a successful store, the queue tables first and then the
    // bout list.
    tables->reload();
    loadBouts();
    return true;
}

void SBSOlimpicWindow::addPairs()
{
    if (ui->catEdit->text().trimmed().isEmpty()) {
        dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Категория пустая!"));
        return;
    }
    const QStringList blue = ui->sport1->toPlainText().split(QLatin1Char('\n'));
    const QStringList red = ui->sport2->toPlainText().split(QLatin1Char('\n'));
    // On refusal or failure the editors keep their text, so the operator can correct it and press
    // again. They are cleared only once the pairs are stored.
    if (!storePairs(blue, red, ui->catEdit->text()))
        return;
    ui->sport1->clear();
    ui->sport2->clear();
    dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Выступление(я) добавлены!"));
}

void SBSOlimpicWindow::chooseCsvFile()
{
    const QString path = CsvImport::chooseFile(this);
    if (!path.isEmpty())
        processCSVFile(path);
}

void SBSOlimpicWindow::processCSVFile(const QString &path)
{
    QStringList lines;
    if (!CsvImport::readLines(this, path, &lines))
        return;
    qWarning() << "Начало обработки файла...";
    const Bout::PairList pairs = Bout::parsePairs(lines);
    // A file that gave notes but no pairs goes on to the summary, so the operator still learns why
    // its rows were left out.
    if (pairs.blue.isEmpty() && pairs.notes.isEmpty()) {
        qWarning() << "В файле нет пар.";
        return;
    }
    // The category comes from the window and not from the file, so it must be filled in before
    // loading. This check comes before storePairs, which does not test the category itself.
    if (ui->catEdit->text().trimmed().isEmpty()) {
        dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Категория пустая!"));
        return;
    }
    // A notes-only file skips the store and reports 0 pairs. If storing is refused or fails, no
    // summary follows, because its count would be untrue.
    if (!pairs.blue.isEmpty() && !storePairs(pairs.blue, pairs.red, ui->catEdit->text()))
        return;
    QString summary = QStringLiteral("Добавлено пар: %1.").arg(pairs.blue.size());
    if (!pairs.notes.isEmpty())
        summary += QStringLiteral("\n\n") + pairs.notes.join(QLatin1Char('\n'));
    dialogs().information(this, QStringLiteral("Загрузка CSV"), summary);
}

void SBSOlimpicWindow::deleteAll()
{
    if (tables->deleteAllConfirmed(this))
        loadBouts();
}

void SBSOlimpicWindow::deleteSelected()
{
    const int id = tables->selectedWaiting(this, QStringLiteral("выступление"));
    // An id of 0 means there is no row to act on.
    if (id == 0)
        return;
    // Column 6 of the queue model must stay the athlete's name. It is used only in the question
    // below; the withdrawal itself goes by id.
    const QString athlete = activeView->model()->index(activeView->currentIndex().row(), 6).data().toString();
    // Checked before the question, so the operator is not asked to confirm a withdrawal that would
    // then be refused.
    if (run->performanceRunning(id)) {
        dialogs().information(this, QStringLiteral("Удаление"),
                              QStringLiteral("Идёт выступление: сначала остановите его."));
        return;
    }
    if (!dialogs().confirm(this, QStringLiteral("Удаление"),
                           QStringLiteral("Снять спортсмена «%1» с пары (все его ожидающие пхумсэ)?").arg(athlete)))
        return;
    boutDay->withdrawWaiting(id);
    tables->reload();
    loadBouts();
}
