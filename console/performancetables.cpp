/*
 * Shows performances in two tables, the active ones and the whole list, both limited to the same
 * columns.
 */
#include "console/performancetables.h"

#include "db/mytablemodel.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

PerformanceTables::PerformanceTables(QBoxLayout *activeArea, QBoxLayout *allArea, const QList<int> &columns,
                                     QWidget *owner)
    : QObject(owner)
    , columns(columns)
    , activeModel(new MyTableModel(this))
    , allModel(new MyTableModel(this))
    , active(new QTableView(owner))
    , all(new QTableView(owner))
{
    // Fills the models first, so the views attach to rows that are already loaded.
    reload();
    active->setModel(activeModel);
    active->setItemDelegate(new QStyledItemDelegate(active));
    all->setModel(allModel);
    for (QTableView *view : {active, all})
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    activeArea->addWidget(active);
    allArea->addWidget(all);
}

// Reads both models anew and leaves the views as they are.
void PerformanceTables::reload()
{
    activeModel->loadActivePerformances(columns);
    allModel->loadAllPerformances(columns);
}
