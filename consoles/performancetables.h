#pragma once

#include "competition/performancequeue.h"

#include <QList>
#include <QObject>

class Court;
class MyTableModel;
class QBoxLayout;
class QTableView;
class QWidget;

// The two performance lists of a console: the unfinished performances and all
// of them, of the console's own competition system, reloaded in place after
// every change of the queue so a long competition day does not pile up models.
class PerformanceTables : public QObject
{
    Q_OBJECT

public:
    // `columns` index the query columns of the listings, in display order;
    // `system` is the console's (1 cut-off, 2 side-by-side, 3 flags).
    PerformanceTables(QBoxLayout *activeArea, QBoxLayout *allArea, const QList<int> &columns, int system,
                      QWidget *owner);

    int system() const { return ownSystem; }

    QTableView *activeView() const { return active; }
    QTableView *allView() const { return all; }

    // Tells the operator when nothing waits in the queue; true then.
    bool queueEmpty(QWidget *parent) const;
    // The performance selected in the waiting list; 0 (and a word to the
    // operator naming `what` to choose) when none is.
    int selectedWaiting(QWidget *parent, const QString &what) const;
    // The performance selected in the waiting list, else in the list of all;
    // 0 (and a word to the operator) when none is.
    int selectedAny(QWidget *parent) const;
    // Opens the selected row's place in the queue for editing.
    void editSelectedOrder();
    // Every performance of every category of the system goes, after a «Да»
    // and a copy of the database into the court's archive; true then. Nothing
    // goes when the copy cannot be written.
    bool deleteAllConfirmed(QWidget *parent);
    // A copy of the database goes to the court's archive before clearing;
    // false (and said to the operator) when it cannot be written.
    bool copiedBeforeClearing(QWidget *parent);
    // The court whose archive takes the copy before clearing.
    void setCourt(Court *court) { archiveCourt = court; }
    // What the question before clearing says of the judges panels, which stay.
    QString keptPanelsNote();
    // Every performance of the console's system goes (asked and copied before).
    void clearAll();

signals:
    // The lists were read again (something was added, deleted or reordered).
    void reloaded();
    // The operator edited performance `id`'s place in the queue.
    void orderEdited(int id);

public slots:
    void reload();
    // Only performance `id` changed (started, stopped, accepted).
    void refresh(int id);

private:
    QList<int> columns;
    int ownSystem;
    PerformanceQueue queue;
    MyTableModel *activeModel;
    MyTableModel *allModel;
    QTableView *active;
    QTableView *all;
    Court *archiveCourt = nullptr;
};
