/*
 * Fills two tables from the court's queue, one with the waiting performances and one with all
 * performances of a single system, and runs the operator's actions on them. Work on the queue goes
 * through court->request: the first function gets the Court, and the second takes its result and
 * updates the models. A full reload replaces both lists, while refresh patches one performance and
 * falls back to the reload when that fails. The selection methods read the performance id from
 * column 0 and the order editing uses column 4, so the caller's `columns` must put those values
 * there.
 */
#include "consoles/performancetables.h"

#include "competition/court.h"
#include "competition/performancequeue.h"
#include "consoles/mytablemodel.h"
#include "dialogs/operatordialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QPair>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

PerformanceTables::PerformanceTables(Court *court, QBoxLayout *activeArea, QBoxLayout *allArea,
                                     const QList<int> &columns, int system, QWidget *owner)
    : QObject(owner)
    , court(court)
    , columns(columns)
    , ownSystem(system)
    , activeModel(new MyTableModel(this))
    , allModel(new MyTableModel(this))
    , active(new QTableView(owner))
    , all(new QTableView(owner))
{
    // Rows stored before each had its system belong somewhere before they are listed.
    court->request([system](Court &c) { c.queue()->settle(system); });
    // Comes after the settling request above, so rows that have just been given a system can
    // appear in the first listing.
    reload();
    active->setModel(activeModel);
    active->setItemDelegate(new QStyledItemDelegate(active));
    all->setModel(allModel);
    for (QTableView *view : {active, all}) {
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Columns fit a screenful of rows: measuring a thousand rows of a long
        // day's list at every start and stop cost more than the rest of the
        // console's work. (0, "the rows on show", means every row while the
        // list's tab is hidden.)
        view->horizontalHeader()->setResizeContentsPrecision(60);
    }
    activeArea->addWidget(active);
    allArea->addWidget(all);
    // An edit of the ordering key is stored; one the database refuses is put back.
    connect(activeModel, &MyTableModel::orderKeyEdited, this,
            [this](int id, const QString &key, const QString &previous) {
                // Written as this->court because the bare name here would mean the constructor's
                // parameter, which the lambda does not capture.
                this->court->request(
                    this, [id, key](Court &c) { return c.queue()->reorder(id, key); },
                    [this, id, previous](bool stored) {
                        // The model already shows the typed key at this point, so a refusal has to
                        // put `previous` back or the table would disagree with the queue. A stored
                        // key is only announced through orderEdited; this handler does not reload
                        // the lists itself.
                        if (!stored) {
                            activeModel->restoreOrderKey(id, previous);
                            return;
                        }
                        emit orderEdited(id);
                    });
            });
}

void PerformanceTables::reload()
{
    using Rows = std::optional<PerformanceQueue::Rows>;
    // Both listings are read in one request and travel as a pair, so the two tables change
    // together and reloaded() is emitted once, after both are loaded. Only the waiting list is
    // loaded with ids, since its order key is the one whose edits are stored.
    court->request(
        this,
        [system = ownSystem](Court &c) { return qMakePair(c.queue()->waiting(system), c.queue()->everything(system)); },
        [this](const QPair<Rows, Rows> &lists) {
            activeModel->load(lists.first, columns, true);
            allModel->load(lists.second, columns, false);
            emit reloaded();
        });
}

void PerformanceTables::refresh(int id)
{
    // One row, not the whole day's list: a late performance costs what an early one does.
    court->request(
        this, [id](Court &c) { return c.queue()->performance(id); },
        [this, id](const std::optional<QStringList> &found) {
            // The waiting list drops a finished performance (false) while the full list keeps it
            // (true). The || stops at the first failure, so the full list may be left unpatched;
            // that does no harm, because reload() then replaces both.
            if (!activeModel->replacePerformance(id, found, columns, false)
                || !allModel->replacePerformance(id, found, columns, true))
                reload();
        });
}

void PerformanceTables::loadForms(MyTableModel *model, const std::function<void()> &loaded)
{
    // The request is tied to this object and not to `model`, which may be destroyed before the
    // names arrive. The QPointer turns null in that case, and then neither the model nor `loaded`
    // is touched.
    QPointer<MyTableModel> target(model);
    court->request(
        this, [](Court &c) { return c.queue()->traditionalForms(); },
        [target, loaded](const QStringList &names) {
            if (!target)
                return;
            target->loadNames(names);
            if (loaded)
                loaded();
        });
}

bool PerformanceTables::queueEmpty(QWidget *parent) const
{
    // Looks at the rows loaded last and sends no request to the court, so the answer is as fresh
    // as the latest reload or refresh.
    if (activeModel->rowCount() > 0)
        return false;
    dialogs().information(parent, QStringLiteral("Старт"),
                          QStringLiteral("Очередь пуста: добавьте выступления на вкладке «Настройки»."));
    return true;
}

int PerformanceTables::selectedWaiting(QWidget *parent, const QString &what) const
{
    // `what` is put into the message as the object of "choose", so it has to be in the grammatical
    // form that fits there. The 0 returned without a selection means callers must test for it
    // before using the id.
    const QModelIndex current = active->currentIndex();
    if (!current.isValid()) {
        dialogs().information(parent, QStringLiteral("Удаление"), QStringLiteral("Выберите %1 в таблице.").arg(what));
        return 0;
    }
    return active->model()->index(current.row(), 0).data().toInt();
}

int PerformanceTables::selectedAny(QWidget *parent) const
{
    // The order of the views decides: with a current row in both tables, the waiting list's
    // performance is returned.
    for (QTableView *view : {active, all}) {
        const QModelIndex current = view->currentIndex();
        if (current.isValid())
            return view->model()->index(current.row(), 0).data().toInt();
    }
    dialogs().information(parent, QStringLiteral("Спортсмен"),
                          QStringLiteral("Выберите выступление спортсмена в очереди (или в списке всех выступлений)."));
    return 0;
}

void PerformanceTables::editSelectedOrder()
{
    const QModelIndex current = active->currentIndex();
    if (!current.isValid())
        return;
    // The current cell may be in any column of the row. The editor is opened on column 4 of that
    // same row, and the cell is made current first so that the view's selection follows the edit.
    const QModelIndex sortCell = active->model()->index(current.row(), 4); // the ordering key
    active->setCurrentIndex(sortCell);
    active->edit(sortCell);
}

void PerformanceTables::deleteAll(QWidget *parent, const QString &question, const std::function<void()> &cleared)
{
    // Taken from the loaded full list before the request and captured, so the number in the
    // question is the one the operator saw when asking for the deletion.
    const int total = allModel->rowCount();
    court->request(
        parent, [](Court &c) { return c.queue()->keptPanels(); },
        [this, parent, question, total, cleared](int panels) {
            // The judges panels go with the results, which the queue's clearing
            // keeps: the secretary is told they stay, and where they are removed.
            const QString kept
                = panels == 0
                      ? QString()
                      : QStringLiteral("\nСудейские бригады кругов (%1) сохранятся: их удаляют на вкладке «Судьи».")
                            .arg(panels);
            // `kept` is appended after arg(total), so the panel sentence is already complete and
            // only the caller's question has its %1 replaced.
            if (!dialogs().confirm(parent, QStringLiteral("Подтверждение"), question.arg(total) + kept))
                return;
            // Set before the request and restored first thing in its reply, ahead of the check of
            // the copy, so success and failure both give the normal cursor back before a dialog or
            // callback runs.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            court->request(
                parent,
                [system = ownSystem](Court &c) {
                    // The copy and the clearing share one request, and the clearing depends on
                    // copy.ok. Keep this order: a copy made after clear() would no longer hold the
                    // deleted performances.
                    const DayArchive::Result copy = c.archiveNow(DayArchive::Kind::BeforeClearing);
                    if (copy.ok)
                        c.queue()->clear(system);
                    return copy;
                },
                [this, parent, cleared](const DayArchive::Result &copy) {
                    QApplication::restoreOverrideCursor();
                    if (!copy.ok) {
                        dialogs().warning(
                            parent, QStringLiteral("Архив дня"),
                            QStringLiteral("Выступления не удалены: копия базы перед очисткой не записана.\n%1\n"
                                           "Выберите другую папку архива на странице настроек и повторите.")
                                .arg(copy.error));
                        return;
                    }
                    // `cleared` is called right after the reload is requested and does not wait
                    // for reloaded(); code that needs the new rows should listen to that signal.
                    reload();
                    if (cleared)
                        cleared();
                });
        });
}
