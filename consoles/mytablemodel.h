#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The performances of the queue as rows of text, shown in the consoles'
// performance tables. Column 4 (the ordering key) of the waiting list is
// editable; an edit is handed on to be stored (orderKeyEdited), which
// reorders the queue. The rows come from the court: the model reads nothing.
class MyTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit MyTableModel(QObject *parent = nullptr);
    ~MyTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shows `columns` of the listing's rows; `withIds`: the rows' ids are the
    // ones an edit of the ordering key stores. Rows that could not be read
    // leave the model empty.
    void load(const std::optional<QList<QStringList>> &rows, const QList<int> &columns, bool withIds);
    // One column of names (the form catalogue).
    void loadNames(const QStringList &names);
    bool updateScore(int row, const QString &value);
    // Performance `id`'s row as read again (`found`), updated in place; a row
    // that is now finished leaves a list that holds only unfinished ones. False
    // when the row is not in the list or no longer exists: the list must be
    // loaded again.
    bool replacePerformance(int id, const std::optional<QStringList> &found, const QList<int> &columns,
                            bool keepsFinished);
    // Puts an ordering key back (the edit was not stored).
    void restoreOrderKey(int id, const QString &key);
    QList<int> getRecordIds() const;

signals:
    // The secretary typed a new ordering key for waiting performance `id`.
    void orderKeyEdited(int id, const QString &key, const QString &previous);

private:
    QList<QList<QString>> m_data;
    QList<int> m_recordIds;
    QList<int> m_rowIds;  // the performance id of every row
    QList<int> m_columns; // the query column shown in each column
};
