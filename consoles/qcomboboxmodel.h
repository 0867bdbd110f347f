#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QString>

// (id, text) pairs for a combo box: the text is shown, the id is the user role.
// The list belongs to the caller and must outlive the model's use of it.
class QComboBoxModel : public QAbstractListModel
{
public:
    explicit QComboBoxModel(QObject *parent = nullptr);
    ~QComboBoxModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void populate(QList<QPair<int, QString>> *newValues);
    void clear();
    void deleteRow(int row);
    // One more row at the end of the caller's list.
    void append(const QPair<int, QString> &value);

private:
    QList<QPair<int, QString>> *values;
    QList<QPair<int, QString>> *ownEmpty;
};
