/*
 * Keeps a flat table of strings for the consoles' views, filled either from rows of the listing
 * query or from a plain list of names. Loading picks and orders query columns, so a cell's
 * position on screen differs from its query column, and the column list is kept to find the
 * headings. Two id lists run parallel to the rows: one filled on every query load, the other only
 * when asked for. An edit of the order cell is stored here and announced by signal, and later
 * calls can replace, remove or restore a single row in place without a full reset.
 */
#include "consoles/mytablemodel.h"

#include <QBrush>
#include <QDebug>
#include <QLoggingCategory>

// The model's trace (every cell's flags, every edit and load) is for finding a
// fault, not for a competition day: QT_LOGGING_RULES="zavo.tablemodel.debug=true".
Q_LOGGING_CATEGORY(lcTableModel, "zavo.tablemodel", QtInfoMsg)

namespace {
// Fallback headings by shown position, used when the loaded column list has no entry for a
// section, as after loadNames.
const char *const headers[]
    = {"ID", "№", "Идёт", "Принято", "Порядок", "Пхумсэ №", "Пхумсэ всего", "Круг", "Спортсмен", "Пхумсэ", "Категория"};
// The heading of each column of the listing query, for consoles that show
// other columns, and what it means when the heading is short.
const char *const queryHeaders[]
    = {"ID",        "№",      "Идёт",      "Принято",      "Порядок",    "Пхумсэ №",     "Круг",
       "Спортсмен", "Пхумсэ", "Категория", "Первая форма", "Код пхумсэ", "Пхумсэ всего", "Клуб, регион, год"};
// Parallel to queryHeaders: headerData checks the index against that array alone, so both need the
// same length and order. An empty string means no tooltip.
const char *const queryTips[] = {"Номер выступления в базе",
                                 "Стартовый номер спортсмена в круге",
                                 "1: выступление идёт сейчас",
                                 "1: принято, 2: пропущено (спортсмен выбыл)",
                                 "Порядок в очереди (двойной щелчок — изменить)",
                                 "Какое по счёту пхумсэ спортсмена",
                                 "Номер круга категории",
                                 "",
                                 "",
                                 "",
                                 "Выступление первого пхумсэ спортсмена",
                                 "Код пхумсэ в списке",
                                 "Сколько пхумсэ у спортсмена в круге",
                                 "Клуб, регион, год рождения, пол и регистрационный номер из списка"};
// A position in the shown table, not in the query: it is compared with index.column() and indexes
// the stored row.
constexpr int sortColumn = 4;
constexpr int athleteColumn = 7; // of the listing query

// A flag bout's row names "blue|red|form 1|form 2": the secretary reads the pair and its forms.
QString cellText(int queryColumn, const QString &value)
{
    // Takes the query column, so the pair is reformatted wherever the athlete is shown.
    // "A|B|f1|f2" becomes "A — B, f1 | f2", and "A|B" becomes "A — B"; a name without a bar passes
    // unchanged.
    if (queryColumn != athleteColumn || !value.contains(QLatin1Char('|')))
        return value;
    const QStringList parts = value.split(QLatin1Char('|'));
    QString text = parts.value(0) + QStringLiteral(" — ") + parts.value(1);
    const QStringList forms = parts.mid(2);
    if (!forms.isEmpty())
        text += QStringLiteral(", ") + forms.join(QStringLiteral(" | "));
    return text;
}
} // namespace

MyTableModel::MyTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

MyTableModel::~MyTableModel() = default;

int MyTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_data.size();
}

// The first row sets the width for the whole table, so an empty table has no columns either.
int MyTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_data.isEmpty())
        return 0;
    return m_data.first().size();
}

QVariant MyTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_data.size() || m_data.isEmpty() || index.column() >= m_data.first().size())
        return {};
    const QList<QString> &row = m_data.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // value() gives an empty string where this row is shorter than the first one, against
        // which the column was checked.
        return row.value(index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Reads shown positions 2 and 3, so the colours make sense only when the loaded columns
        // put the running and accepted states there. Running 1 with accepted 0 is red, 0 with 1 is
        // green; 0 with 0 and 1 with 1 stay uncoloured.
        if (row.size() > 3) {
            const int running = row.at(2).toInt();
            const int finished = row.at(3).toInt();
            // Tested first, because 2 is also non-zero and would otherwise turn green when not
            // running.
            if (finished == 2) // skipped: the athlete left the round
                return QBrush(Qt::lightGray);
            if (finished && !running)
                return QBrush(Qt::green);
            if (running && !finished)
                return QBrush(Qt::red);
        }
        return {};
    default:
        return {};
    }
}

bool MyTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    qCDebug(lcTableModel) << "setData called for row:" << index.row() << "column:" << index.column()
                          << "value:" << value.toString();
    if (index.column() != sortColumn) {
        qCDebug(lcTableModel) << "Editing not allowed for column" << index.column();
        return false;
    }
    if (index.row() >= m_data.size()) {
        qCDebug(lcTableModel) << "Row out of bounds:" << index.row();
        return false;
    }
    QList<QString> &row = m_data[index.row()];
    if (row.size() <= sortColumn) {
        qCDebug(lcTableModel) << "Column out of bounds:" << index.column();
        return false;
    }
    // Taken before the overwrite, since the signal carries the previous key along with the new
    // one.
    const QString old = row.at(sortColumn);
    qCDebug(lcTableModel) << "Old value:" << old;
    row[sortColumn] = value.toString();

    qCDebug(lcTableModel) << "index.row() " << index.row() << " m_recordIds.size() " << m_recordIds.size();
    // Ids are present only after a load with withIds. Without one the new text stays in the model
    // alone: orderKeyEdited is not emitted, yet the edit still counts as accepted.
    if (index.row() < m_recordIds.size()) {
        const int id = m_recordIds.at(index.row());
        qCDebug(lcTableModel) << "m_recordIds[index.row()] " << id;
        qCDebug(lcTableModel) << "Updating database for record ID:" << id;
        emit dataChanged(index, index, {Qt::EditRole});
        // The cell already holds the new key here, so a receiver that cannot keep it can pass the
        // old one to restoreOrderKey.
        emit orderKeyEdited(id, value.toString(), old);
        return true;
    } else {
        qWarning() << "No record ID found for row" << index.row();
    }
    emit dataChanged(index, index, {Qt::EditRole});
    return true;
}

QVariant MyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0)
        return {};
    // Translates the shown section into its query column; -1 leads to the fallback headings below.
    const int column = m_columns.value(section, -1);
    if (column >= 0 && column < int(sizeof queryHeaders / sizeof *queryHeaders)) {
        if (role == Qt::ToolTipRole)
            return *queryTips[column] ? QVariant(QString::fromUtf8(queryTips[column])) : QVariant();
        return QString::fromUtf8(queryHeaders[column]);
    }
    if (role == Qt::ToolTipRole)
        return {};
    if (section >= int(sizeof headers / sizeof *headers))
        return {};
    return QString::fromUtf8(headers[section]);
}

Qt::ItemFlags MyTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == sortColumn) {
        qCDebug(lcTableModel) << "Flags: Column 4 is editable";
        result |= Qt::ItemIsEditable;
    } else {
        qCDebug(lcTableModel) << "Flags: Column" << index.column() << "is NOT editable";
    }
    return result;
}

// Replaces the whole content between the reset calls, which makes views drop their old indexes.
// Missing rows (nullopt) leave an empty table, just as an empty list does.
void MyTableModel::load(const std::optional<QList<QStringList>> &rows, const QList<int> &columns, bool withIds)
{
    beginResetModel();
    m_columns = columns;
    m_data.clear();
    m_recordIds.clear();
    m_rowIds.clear();
    for (const QStringList &full : rows.value_or(QList<QStringList>())) {
        if (withIds && !full.isEmpty())
            m_recordIds.append(full.first().toInt());
        // Filled whatever withIds says, so replacePerformance can find a row even in a table whose
        // edits are not reported.
        m_rowIds.append(full.value(0).toInt());
        QList<QString> row;
        row.reserve(columns.size());
        for (int c : columns) {
            // A number outside the row is skipped without a placeholder, so cells line up with
            // their headings only if every requested column exists in the row.
            if (c >= 0 && c < full.size())
                row.append(cellText(c, full.at(c)));
        }
        m_data.append(row);
    }
    endResetModel();
    qCDebug(lcTableModel) << "Loaded" << m_data.size() << "rows," << columnCount() << "columns";
}

// Refreshes one row from a newly read record, keeping its place in the table. False means nothing
// changed, because the id is not listed or no record was found. The columns should be those given
// to load, as m_columns is left as it was.
bool MyTableModel::replacePerformance(int id, const std::optional<QStringList> &found, const QList<int> &columns,
                                      bool keepsFinished)
{
    const int row = m_rowIds.indexOf(id);
    if (row < 0)
        return false;
    if (!found)
        return false;
    const QStringList &full = *found;
    // Only "1" takes the row out; a skipped performance ("2") stays listed even when finished ones
    // are not kept.
    if (!keepsFinished && full.value(3) == QLatin1String("1")) {
        beginRemoveRows(QModelIndex(), row, row);
        m_data.removeAt(row);
        m_rowIds.removeAt(row);
        // This list is empty after a load without ids; otherwise it must lose the same position,
        // or later edits would report a neighbour's id.
        if (row < m_recordIds.size())
            m_recordIds.removeAt(row);
        endRemoveRows();
        return true;
    }
    QList<QString> cells;
    for (int c : columns) {
        if (c >= 0 && c < full.size())
            cells.append(cellText(c, full.at(c)));
    }
    m_data[row] = cells;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
    return true;
}

// Puts a key back without emitting orderKeyEdited, so restoring doesn't set off another save. Rows
// loaded without ids are not found and stay untouched.
void MyTableModel::restoreOrderKey(int id, const QString &key)
{
    const int row = m_recordIds.indexOf(id);
    if (row < 0 || m_data.at(row).size() <= sortColumn)
        return;
    m_data[row][sortColumn] = key;
    const QModelIndex cell = index(row, sortColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void MyTableModel::loadNames(const QStringList &names)
{
    beginResetModel();
    // With no column list, headerData uses the fallback headings; with no ids, neither
    // replacePerformance nor restoreOrderKey matches a row.
    m_columns.clear();
    m_data.clear();
    m_recordIds.clear();
    m_rowIds.clear();
    for (const QString &name : names)
        m_data.append({name});
    endResetModel();
    qCDebug(lcTableModel) << "Loaded" << m_data.size() << "phumse names.";
}

// Writes the same shown column that setData edits, but by row number and without orderKeyEdited.
// Returns false for a row out of range or too short, such as the one-cell rows of loadNames.
bool MyTableModel::updateScore(int row, const QString &value)
{
    if (row < 0 || row >= m_data.size() || m_data.at(row).size() <= sortColumn)
        return false;
    m_data[row][sortColumn] = value;
    const QModelIndex cell = index(row, sortColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

QList<int> MyTableModel::getRecordIds() const
{
    return m_recordIds;
}
