#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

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
    PerformanceTables(Court *court, QBoxLayout *activeArea, QBoxLayout *allArea, const QList<int> &columns, int system,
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
    // to `question` (%1: how many there are) and a copy of the database into
    // the court's archive; `cleared` follows then. Nothing goes when the copy
    // cannot be written.
    void deleteAll(QWidget *parent, const QString &question, const std::function<void()> &cleared);
    // The forms' names of the catalogue into `model`, then `loaded`.
    void loadForms(MyTableModel *model, const std::function<void()> &loaded = {});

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
    Court *court;
    QList<int> columns;
    int ownSystem;
    MyTableModel *activeModel;
    MyTableModel *allModel;
    QTableView *active;
    QTableView *all;
};
