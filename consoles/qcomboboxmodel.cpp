#include "consoles/qcomboboxmodel.h"

QComboBoxModel::QComboBoxModel(QObject *parent)
    : QAbstractListModel(parent)
    , values(new QList<QPair<int, QString>>)
    , ownEmpty(values)
{}

QComboBoxModel::~QComboBoxModel()
{
    delete ownEmpty;
}

int QComboBoxModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : values->size();
}

QVariant QComboBoxModel::data(const QModelIndex &index, int role) const
{
    const QPair<int, QString> pair = values->value(index.row(), qMakePair(0, QString()));
    if (role == Qt::DisplayRole)
        return pair.second;
    if (role == Qt::UserRole)
        return pair.first;
    return {};
}

void QComboBoxModel::populate(QList<QPair<int, QString>> *newValues)
{
    // Swap the list in as a reset first, then announce exactly the rows it has,
    // so views never see an insertion of rows that are not there.
    beginResetModel();
    values = ownEmpty;
    endResetModel();
    if (!newValues || newValues->isEmpty()) {
        values = newValues ? newValues : ownEmpty;
        return;
    }
    beginInsertRows(QModelIndex(), 0, newValues->size() - 1);
    values = newValues;
    endInsertRows();
}

void QComboBoxModel::clear()
{
    beginResetModel();
    endResetModel();
}

void QComboBoxModel::append(const QPair<int, QString> &value)
{
    if (values == ownEmpty)
        return; // not bound to a list of the caller's
    beginInsertRows(QModelIndex(), values->size(), values->size());
    values->append(value);
    endInsertRows();
}

void QComboBoxModel::deleteRow(int row)
{
    if (row < 0 || row >= values->size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    values->removeAt(row);
    endRemoveRows();
}
