#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QVariantList>

class SqlRequest;

// Rows of text fetched by a SELECT, shown in the consoles' performance tables.
// Column 4 (the ordering key) of the waiting list is editable and written
// straight back to the database, which reorders the queue.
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
    void loadDataWithColumns(const QString &query, const QList<int> &columns, int withoutIds,
                             const QVariantList &binds = {});
    void loadPhumsesTraditional();
    bool updateScore(int row, const QString &value);
    // Reads performance `id` again and updates its row in place; a row that is
    // now finished leaves a list that holds only unfinished ones. False when the
    // row is not in the list or no longer exists: the list must be loaded again.
    bool refreshPerformance(int id, const QList<int> &columns, bool keepsFinished);
    QList<int> getRecordIds() const;
    void debugQueryStructure(const QString &query);

private:
    QList<QList<QString>> m_data;
    QScopedPointer<SqlRequest> sql;
    QList<int> m_recordIds;
    QList<int> m_rowIds;  // the performance id of every row
    QList<int> m_columns; // the query column shown in each column
};
