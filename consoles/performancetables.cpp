#include "consoles/performancetables.h"

#include "competition/court.h"
#include "consoles/mytablemodel.h"
#include "dialogs/operatordialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

PerformanceTables::PerformanceTables(QBoxLayout *activeArea, QBoxLayout *allArea, const QList<int> &columns, int system,
                                     QWidget *owner)
    : QObject(owner)
    , columns(columns)
    , ownSystem(system)
    , activeModel(new MyTableModel(this))
    , allModel(new MyTableModel(this))
    , active(new QTableView(owner))
    , all(new QTableView(owner))
{
    // Rows stored before each had its system belong somewhere before they are listed.
    queue.settle(ownSystem);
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
    // An edit of the ordering key, not a row read again after a start or stop.
    connect(activeModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &index, const QModelIndex &, const QVector<int> &roles) {
                if (roles.contains(Qt::EditRole))
                    emit orderEdited(activeModel->index(index.row(), 0).data().toInt());
            });
}

void PerformanceTables::reload()
{
    activeModel->loadActivePerformances(columns, ownSystem);
    allModel->loadAllPerformances(columns, ownSystem);
    emit reloaded();
}

void PerformanceTables::refresh(int id)
{
    // One row, not the whole day's list: a late performance costs what an early one does.
    if (!activeModel->refreshPerformance(id, columns, false))
        activeModel->loadActivePerformances(columns, ownSystem);
    if (!allModel->refreshPerformance(id, columns, true))
        allModel->loadAllPerformances(columns, ownSystem);
}

bool PerformanceTables::queueEmpty(QWidget *parent) const
{
    if (activeModel->rowCount() > 0)
        return false;
    dialogs().information(parent, QStringLiteral("Старт"),
                          QStringLiteral("Очередь пуста: добавьте выступления на вкладке «Настройки»."));
    return true;
}

int PerformanceTables::selectedWaiting(QWidget *parent, const QString &what) const
{
    const QModelIndex current = active->currentIndex();
    if (!current.isValid()) {
        dialogs().information(parent, QStringLiteral("Удаление"), QStringLiteral("Выберите %1 в таблице.").arg(what));
        return 0;
    }
    return active->model()->index(current.row(), 0).data().toInt();
}

int PerformanceTables::selectedAny(QWidget *parent) const
{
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
    const QModelIndex sortCell = active->model()->index(current.row(), 4); // the ordering key
    active->setCurrentIndex(sortCell);
    active->edit(sortCell);
}

QString PerformanceTables::keptPanelsNote()
{
    // The judges panels go with the results, which the queue's clearing keeps:
    // the secretary is told they stay, and where they are removed.
    const int panels = queue.keptPanels();
    return panels == 0 ? QString()
                       : QStringLiteral("\nСудейские бригады кругов (%1) сохранятся: их удаляют на вкладке «Судьи».")
                             .arg(panels);
}

bool PerformanceTables::copiedBeforeClearing(QWidget *parent)
{
    if (!archiveCourt)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DayArchive::Result copy = archiveCourt->archiveNow(DayArchive::Kind::BeforeClearing);
    QApplication::restoreOverrideCursor();
    if (copy.ok)
        return true;
    dialogs().warning(parent, QStringLiteral("Архив дня"),
                      QStringLiteral("Выступления не удалены: копия базы перед очисткой не записана.\n%1\n"
                                     "Выберите другую папку архива на странице настроек и повторите.")
                          .arg(copy.error));
    return false;
}

void PerformanceTables::clearAll()
{
    queue.clear(ownSystem);
    reload();
}

bool PerformanceTables::deleteAllConfirmed(QWidget *parent)
{
    if (!dialogs().confirm(parent, QStringLiteral("Подтверждение"),
                           QStringLiteral("Удалить все выступления всех категорий (%1)? Это нельзя отменить.")
                                   .arg(allModel->rowCount())
                               + keptPanelsNote()))
        return false;
    if (!copiedBeforeClearing(parent))
        return false;
    clearAll();
    return true;
}
