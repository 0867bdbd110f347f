#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

#include <optional>

class PerformanceQueue;

// The performances of the queue as rows of text, shown in the consoles'
// performance tables. Column 4 (the ordering key) of the waiting list is
// editable and stored at once, which reorders the queue.
class MyTableModel : public QAbstractTableModel
{
public:
    explicit MyTableModel(QObject *parent = nullptr);
    ~MyTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The performances of one competition system (0: of every system).
    void loadActivePerformances(const QList<int> &columns, int system = 0);
    void loadAllPerformances(const QList<int> &columns, int system = 0);
    // Shows `columns` of the listing's rows; `withIds`: the rows' ids are the
    // ones an edit of the ordering key stores. Rows that could not be read
    // leave the model empty.
    void load(const std::optional<QList<QStringList>> &rows, const QList<int> &columns, bool withIds);
    void loadPhumsesTraditional();
    bool updateScore(int row, const QString &value);
    // Reads performance `id` again and updates its row in place; a row that is
    // now finished leaves a list that holds only unfinished ones. False when the
    // row is not in the list or no longer exists: the list must be loaded again.
    bool refreshPerformance(int id, const QList<int> &columns, bool keepsFinished);
    QList<int> getRecordIds() const;

private:
    QList<QList<QString>> m_data;
    QScopedPointer<PerformanceQueue> queue;
    QList<int> m_recordIds;
    QList<int> m_rowIds;  // the performance id of every row
    QList<int> m_columns; // the query column shown in each column
};
