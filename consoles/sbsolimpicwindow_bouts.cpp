// The bouts of a round: results, winners, the referee's decision of a tie,
// the next round from the winners, and the ranking files.

#include "consoles/sbsolimpicwindow.h"

#include "competition/boutday.h"
#include "competition/court.h"
#include "competition/performancerun.h"
#include "consoles/performancetables.h"
#include "consoles/rankingtabs.h"
#include "dialogs/correctiondialog.h"
#include "dialogs/operatordialogs.h"
#include "domain/athletestatus.h"
#include "domain/bout.h"
#include "domain/payloads.h"
#include "domain/scoring.h"
#include "ui_sbsolimpicwindow.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStatusBar>

namespace {
// Column order of the bouts table. Columns comes last, so it equals the number of columns and
// sizes the table; a new column goes before it and needs a header caption at the same position.
// The selection handlers read a bout from its BoutNo cell, so every row must fill that one.
enum Column { BoutNo, BlueName, BlueScore, RedName, RedScore, Winner, Columns };
} // namespace

// Reloads the round now chosen in the drop-down. With nothing chosen, the category reads as empty
// and the round as 0, which match no ordinary entry, so showRound falls back to the first round on
// offer.
void SBSOlimpicWindow::loadBouts()
{
    const QString category = ui->boutRound->currentData().toJsonObject().value(QStringLiteral("category")).toString();
    const int round = ui->boutRound->currentData().toJsonObject().value(QStringLiteral("round")).toInt();
    showRound(category, round);
}

// Rebuilds the whole tab for one round: the drop-down, the table, the buttons and the note. The
// other methods here end with it after a change, so the table is always drawn from what BoutDay
// answers and never patched in place.
void SBSOlimpicWindow::showRound(const QString &category, int round)
{
    // The rounds on offer, with the one asked for selected (or the first).
    ui->boutRound->blockSignals(true);
    int selected = -1;
    // The kept list is searched only while it is fresh. A stale list skips the loop, leaves
    // selected at -1 and so forces the reading below; a round missing from a fresh list leads
    // there too.
    for (int i = 0; i < ui->boutRound->count() && selected < 0 && !roundsStale; ++i) {
        const QJsonObject r = ui->boutRound->itemData(i).toJsonObject();
        if (r.value(QStringLiteral("category")).toString() == category
            && r.value(QStringLiteral("round")).toInt() == round)
            selected = i;
    }
    if (selected < 0) {
        roundsStale = false;
        // Falls back to the first entry if the round asked for is not among those read.
        selected = 0;
        ui->boutRound->clear();
        for (const QJsonValue &v : boutDay->rounds()) {
            const QJsonObject r = v.toObject();
            const QString c = r.value(QStringLiteral("category")).toString();
            const int n = r.value(QStringLiteral("round")).toInt();
            // The count before the item is added is the index it will get: with two entries
            // already in the list, the matching third one is remembered as 2.
            if (c == category && n == round)
                selected = ui->boutRound->count();
            ui->boutRound->addItem(QStringLiteral("%1 — круг %2").arg(c).arg(n), QVariant::fromValue(r));
        }
    }
    ui->boutRound->setCurrentIndex(ui->boutRound->count() ? selected : -1);
    // Signals stay blocked until the index is settled, because clearing, filling and selecting
    // would each announce a changed index while the list is half built.
    ui->boutRound->blockSignals(false);

    // The round is read back from the drop-down and not taken from the arguments, since the
    // fallback may have selected another one, or none when the list is empty.
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString cat = shown.value(QStringLiteral("category")).toString();
    const int n = shown.value(QStringLiteral("round")).toInt();
    // Without a category BoutDay is not asked: the empty result gives a table without rows and
    // leaves export and protocol disabled.
    const BoutDay::RoundResult decided = cat.isEmpty() ? BoutDay::RoundResult() : boutDay->roundResult(cat, n);

    QTableWidget *table = ui->boutTable;
    // Clearing removes the header captions along with the cells, which is why the captions are set
    // again on each refresh.
    table->clear();
    table->setColumnCount(Columns);
    table->setHorizontalHeaderLabels({QStringLiteral("Пара"), QStringLiteral("Синий угол"), QStringLiteral("Балл"),
                                      QStringLiteral("Красный угол"), QStringLiteral("Балл"),
                                      QStringLiteral("Победитель")});
    table->setRowCount(decided.bouts.size());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < decided.bouts.size(); ++row) {
        const BoutDay::BoutResult &b = decided.bouts.at(row);
        // Makes a cell that carries its bout with it: the stored row as compact JSON under
        // UserRole, and whether the scores were equal under UserRole + 1. The table owns the item;
        // the returned pointer only serves to style it.
        auto cell = [&](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setData(Qt::UserRole, QJsonDocument(b.row).toJson(QJsonDocument::Compact));
            item->setData(Qt::UserRole + 1, b.tiedOnScores);
            table->setItem(row, column, item);
            return item;
        };
        cell(BoutNo, QString::number(b.number));
        auto named = [](const QString &name, const Bout::Corner &c) {
            return c.status.isEmpty() ? name : QStringLiteral("%1 — %2").arg(name, AthleteStatus::caption(c.status));
        };
        cell(BlueName, named(b.blueName, b.blue));
        // The dash keeps a corner that has not finished apart from one that finished with a total
        // of zero.
        cell(BlueScore, b.blue.done ? Scoring::text(b.blue.total, 3) : QStringLiteral("—"));
        cell(RedName, b.red.present ? named(b.redName, b.red) : QStringLiteral("без соперника"));
        cell(RedScore, b.red.done ? Scoring::text(b.red.total, 3) : QStringLiteral("—"));
        QString winner = b.winner();
        // A tie or a double withdrawal has no name to show, so the text replaces what winner()
        // returned. The notes below are then appended to whichever text was chosen.
        if (b.result == Bout::Result::Tie)
            winner = QStringLiteral("Равный счёт: решение рефери");
        else if (b.result == Bout::Result::Neither)
            winner = QStringLiteral("Оба выбыли: победителя нет");
        if (!b.walkoverStatus().isEmpty())
            winner += QStringLiteral(" (без выступления соперника)");
        // The tie flag outlives the decision: equal scores with Blue as the result show the blue
        // name followed by the referee note, while a bout still at Tie has its own text and gets
        // no note.
        if (b.result != Bout::Result::Undecided && b.result != Bout::Result::Tie && b.tiedOnScores)
            winner += QStringLiteral(" (решение рефери)");
        QTableWidgetItem *w = cell(Winner, winner);
        if (b.result == Bout::Result::Tie)
            w->setForeground(Qt::red);
        QFont bold = table->font();
        bold.setBold(true);
        if (b.result == Bout::Result::Blue)
            table->item(row, BlueName)->setFont(bold);
        if (b.result == Bout::Result::Red)
            table->item(row, RedName)->setFont(bold);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    ui->btnNextRoundOlimp->setEnabled(decided.nextRoundDue());
    ui->btnExportOlimp->setEnabled(!cat.isEmpty());
    ui->btnProtocolOlimp->setEnabled(!cat.isEmpty());
    // Both referee buttons start disabled on each refresh; the handler connected at the end
    // enables them once a tied bout becomes current.
    ui->btnRefereeBlue->setEnabled(false);
    ui->btnRefereeRed->setEnabled(false);
    // The order of the tests matters. A finished category comes first, so that it is not offered
    // another round, and only there is the first winner read. A next round already made is then
    // told apart from one that can still be made.
    if (decided.finished())
        ui->lBoutNote->setText(QStringLiteral("Категория завершена: победитель — %1.").arg(decided.winners.first()));
    else if (decided.allDecided && decided.nextRoundMade)
        ui->lBoutNote->setText(QStringLiteral("Следующий круг уже составлен."));
    else if (decided.allDecided)
        ui->lBoutNote->setText(QStringLiteral("Все пары решены: можно составить следующий круг."));
    else
        ui->lBoutNote->clear();
    // This method runs on every refresh, so the earlier connection is dropped first; otherwise one
    // more handler would pile up each time.
    disconnect(table, &QTableWidget::currentCellChanged, this, nullptr);
    connect(table, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem *item = ui->boutTable->item(row, BoutNo);
        // The item is null when no row is current, and both buttons are then disabled. The flag is
        // about equal scores, not the present result, so a bout the referee has already settled
        // enables them as well.
        const bool tie = item && item->data(Qt::UserRole + 1).toBool();
        ui->btnRefereeBlue->setEnabled(tie);
        ui->btnRefereeRed->setEnabled(tie);
    });
}

// Announces one bout's result on the console and the olympic screen, then refreshes its round. A
// bout that is undecided or has no number is not announced, but the table is still redrawn.
void SBSOlimpicWindow::showDecision(const QString &category, int round, const BoutDay::BoutResult &b)
{
    const int number = b.number;
    if (number > 0 && b.result != Bout::Result::Undecided) {
        // The code sent to the screen: 1 for blue, 2 for red, 0 when nobody has won, which covers
        // both a tie and two withdrawals.
        int winner = 0;
        QString text;
        if (b.result == Bout::Result::Blue) {
            winner = 1;
            text = QStringLiteral("Пара %1: победа синего угла — %2.").arg(number).arg(b.blueName);
        } else if (b.result == Bout::Result::Red) {
            winner = 2;
            text = QStringLiteral("Пара %1: победа красного угла — %2.").arg(number).arg(b.redName);
        } else if (b.result == Bout::Result::Neither) {
            text = QStringLiteral("Пара %1: оба спортсмена выбыли, победителя нет.").arg(number);
        } else {
            text = QStringLiteral("Пара %1: равный счёт. Решение за рефери (вкладка «Пары»).").arg(number);
        }
        const bool walkover = !b.blue.status.isEmpty() || !b.red.status.isEmpty();
        // With winner 1 the loser is red, otherwise blue is read. For winner 0 the value means
        // nothing, and both places that use it check for that first.
        const QString loserStatus = winner == 1 ? b.red.status : b.blue.status;
        if (walkover && winner != 0)
            text += QStringLiteral(" Без выступления соперника (%1).").arg(AthleteStatus::caption(loserStatus));
        // The corners and the screen show one bout: a decision of another
        // bout (a tie settled later) must not land under its athletes. A
        // walkover between performances takes the screen: its bout is never
        // performed.
        const QString thisBout = QStringLiteral("%1/%2/%3").arg(category).arg(round).arg(number);
        // While a performance is running the corners stay with the athletes on the court, and the
        // walkover is told in the status bar unless it concerns the very bout shown.
        const bool takeScreen = walkover && !run->isRunning();
        if (takeScreen) {
            resetBoutView();
            shownBout = thisBout;
            ui->lBlueName->setText(QStringLiteral("Синий угол — ") + b.blueName);
            ui->lRedName->setText(QStringLiteral("Красный угол — ") + b.redName);
        }
        // The key joins category, round and bout, so bout 3 of round 2 never matches bout 3 of
        // round 1. After a takeover the keys are equal, and the text lands under the new names.
        if (thisBout == shownBout)
            ui->lWinner->setText(text);
        else
            statusBar()->showMessage(QStringLiteral("%1, круг %2. ").arg(category).arg(round) + text, 30000);
        // Sent for every announced bout, including one that is not on the corners; category, round
        // and number tell the receiver which bout is meant.
        QJsonObject decision{
            {"winner", winner}, {Payload::kategoria, category}, {Payload::krugNomer, round}, {"bout", number}};
        // A walkover is shown with its pair: that bout may never have been on the screen.
        if (takeScreen) {
            // The screen names the pair and the winner already: the hall reads why.
            decision.insert(
                QStringLiteral("walkover"),
                winner == 0
                    ? QStringLiteral("Оба спортсмена выбыли: победителя нет")
                    : QStringLiteral("Победа без выступления соперника (%1)").arg(AthleteStatus::caption(loserStatus)));
            decision.insert(QStringLiteral("blueName"), b.blueName);
            decision.insert(QStringLiteral("redName"), b.redName);
        }
        emit sendDecisionOlimp(decision);
    }
    // Also switches the tab to the round of this bout if the operator was looking at another one.
    showRound(category, round);
}

void SBSOlimpicWindow::showProtocolWritten(const QString &protocol)
{
    if (!protocol.isEmpty())
        statusBar()->showMessage(QStringLiteral("Протокол записан: ") + protocol, 30000);
}

// Settles the selected bout for one corner. The bout number and the name come from the JSON kept
// in the row, the category and round from the drop-down, and nothing is stored until the operator
// confirms.
void SBSOlimpicWindow::refereeDecision(bool blueWins)
{
    const QTableWidgetItem *item = ui->boutTable->item(ui->boutTable->currentRow(), BoutNo);
    if (!item)
        return;
    const QJsonObject b = QJsonDocument::fromJson(item->data(Qt::UserRole).toByteArray()).object();
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    const int round = shown.value(QStringLiteral("round")).toInt();
    const int bout = b.value(QStringLiteral("bout")).toInt();
    const QString name = Bout::name(b, blueWins ? "blue" : "red");
    if (!dialogs().confirm(this, QStringLiteral("Решение рефери"),
                           QStringLiteral("Пара %1: победа %2 — %3?")
                               .arg(bout)
                               .arg(blueWins ? QStringLiteral("синего угла") : QStringLiteral("красного угла"))
                               .arg(name)))
        return;
    const BoutDay::Decided decided = boutDay->decideByReferee(category, round, bout, blueWins);
    if (!decided.stored) {
        dialogs().warning(this, QStringLiteral("Решение рефери"),
                          QStringLiteral("Решение не сохранено: нет связи с базой данных!"));
        return;
    }
    // Uses the bout returned by the decision, because the JSON in the table row still describes it
    // as it was before.
    showDecision(category, round, decided.bout);
    showProtocolWritten(decided.protocol);
}

void SBSOlimpicWindow::athleteStatusChanged(const QJsonObject &change, const BoutDay::BoutResult &bout,
                                            const QString &protocol)
{
    tables->reload();
    showDecision(change.value(QStringLiteral("category")).toString(), change.value(QStringLiteral("round")).toInt(),
                 bout);
    showProtocolWritten(protocol);
}

bool SBSOlimpicWindow::chooseFolderOnce()
{
    // The folder is asked for the first time a file is written, then kept.
    if (settings.directoryString().isEmpty())
        settings.directory(dialogs().getExistingDirectory(nullptr, QStringLiteral("Папка для файлов ранжирования"),
                                                          QString(), QFileDialog::ShowDirsOnly));
    // A cancelled dialog gives an empty path; callers stop on false before they write anything.
    return !settings.directoryString().isEmpty();
}

void SBSOlimpicWindow::protocolOnDemand()
{
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    if (category.isEmpty())
        return;
    if (!chooseFolderOnce())
        return;
    const QString path = boutDay->writeProtocol(category, shown.value(QStringLiteral("round")).toInt());
    if (path.isEmpty())
        dialogs().warning(this, QStringLiteral("Протокол"), QStringLiteral("Файл не записан: проверьте папку."));
    else
        statusBar()->showMessage(QStringLiteral("Записано: ") + path, 30000);
}

// Row and column together name the athlete: the row gives the bout, the column the corner. A click
// on the bout number or the winner names no corner, so the operator is asked to choose a name or a
// score.
void SBSOlimpicWindow::correctSelected()
{
    const QString title = QStringLiteral("Исправление результата");
    const int row = ui->boutTable->currentRow();
    const int column = ui->boutTable->currentColumn();
    const QTableWidgetItem *item = ui->boutTable->item(row, BoutNo);
    const bool blue = column == BlueName || column == BlueScore;
    const bool red = column == RedName || column == RedScore;
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    const int round = shown.value(QStringLiteral("round")).toInt();
    if (!item || (!blue && !red)) {
        dialogs().information(this, title,
                              QStringLiteral("Выберите в таблице пар спортсмена: щёлкните его имя или балл."));
        return;
    }
    const QJsonObject bout = QJsonDocument::fromJson(item->data(Qt::UserRole).toByteArray()).object();
    const int nomer
        = bout.value(QLatin1String(blue ? "blue" : "red")).toObject().value(QStringLiteral("nomer")).toInt();
    // A missing opponent has no number and reads as 0, so no lookup is made; 0 from the lookup
    // likewise ends in the message that there is no accepted result.
    const int id = nomer > 0 ? boutDay->rankedPerformance(category, round, nomer) : 0;
    if (id == 0) {
        dialogs().information(this, title, QStringLiteral("У этого спортсмена ещё нет принятого результата."));
        return;
    }
    if (!databaseAnswers(this))
        return;
    const ResultCorrection::Outcome done = correctResult(this, *boutDay->corrections(), id);
    // Not stored with a reason is shown as a warning; not stored without one ends silently.
    if (!done.stored) {
        if (!done.refused.isEmpty())
            dialogs().warning(this, title, done.refused);
        return;
    }
    QString said = QStringLiteral("Исправление записано (изменений: %1).").arg(done.changes);
    if (!done.protocols.isEmpty())
        said += QStringLiteral(" Протокол записан заново: ") + done.protocols.join(QStringLiteral(", "));
    statusBar()->showMessage(said, 30000);
    // A rebuilt next round changes the performances themselves, so they are loaded again before
    // the bouts. Category and round were read at the start, so the corrected round is the one
    // shown afterwards.
    if (done.next == ResultCorrection::NextRound::Rebuilt)
        loadPerfomance(nullptr, nullptr);
    showRound(category, round);
    reportNextRound(this, done);
}

void SBSOlimpicWindow::buildNextRound()
{
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    const int round = shown.value(QStringLiteral("round")).toInt();
    const QList<QPair<QString, QString>> pairs = boutDay->nextPairs(category, round);
    if (pairs.isEmpty())
        return; // not every bout is decided
    QStringList listing;
    // An empty second name marks an athlete without an opponent. Three winners paired as A with B
    // and C alone would list as "1. A — B" and a second line saying that C performs alone and goes
    // through.
    for (int i = 0; i < pairs.size(); ++i) {
        listing << (pairs.at(i).second.isEmpty()
                        ? QStringLiteral("%1. %2 — без соперника: выступает один и проходит дальше")
                              .arg(i + 1)
                              .arg(pairs.at(i).first)
                        : QStringLiteral("%1. %2 — %3").arg(i + 1).arg(pairs.at(i).first, pairs.at(i).second));
    }
    QString forms = ui->comboBoxFirstOlimpic->currentText();
    if (formCount == 2)
        forms += QStringLiteral(", ") + ui->comboBoxSecondOlimpic->currentText();
    if (!dialogs().confirm(this, QStringLiteral("Следующий круг"),
                           QStringLiteral("Круг %1 категории «%2», пхумсэ: %3.\n\n%4\n\nДобавить эти пары?")
                               .arg(round + 1)
                               .arg(category, forms, listing.join(QLatin1Char('\n')))))
        return;
    // Only the category, round and forms are passed, not the pairs just listed, so BoutDay answers
    // for the state at this moment. If the round has meanwhile become undecided or its successor
    // exists, the tab is simply refreshed.
    switch (boutDay->addNextRound(category, round, formChoice())) {
    case BoutDay::NextRound::Added:
        break;
    case BoutDay::NextRound::NoDatabase:
        dialogs().warning(this, QStringLiteral("Добавление"),
                          QStringLiteral("Выступления не добавлены: нет связи с базой данных!"));
        return;
    case BoutDay::NextRound::Undecided:
    case BoutDay::NextRound::AlreadyMade:
        loadBouts();
        return;
    }
    tables->reload();
    // A round just added is not in the kept list, so the search in showRound misses it and the
    // rounds are read again.
    showRound(category, round + 1);
    statusBar()->showMessage(QStringLiteral("Круг %1 категории «%2» добавлен в очередь.").arg(round + 1).arg(category),
                             30000);
}

void SBSOlimpicWindow::exportRanking()
{
    const QString category = ui->boutRound->currentData().toJsonObject().value(QStringLiteral("category")).toString();
    if (category.isEmpty())
        return;
    if (!chooseFolderOnce())
        return;
    RankingTabs tabs(court->rankings());
    // The folder is handed over as a function that returns the one settled above, so the export
    // does not ask for it a second time.
    const RankingTabs::Shown written = tabs.showCategory(category, [this] { return settings.directoryString(); });
    RankingTabs::report(this, written, statusBar());
}
