#include "domain/rankingexport.h"

#include <QRegularExpression>
#include <QSaveFile>

QString csvCell(const QString &cell)
{
    // A spreadsheet takes a cell that begins with one of these as a formula; a
    // plain number (a negative deduction) is no formula and stays a number.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)?$"));
    QString text = cell;
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.at(0)) && !number.match(text).hasMatch())
        text.prepend(QLatin1Char('\''));
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString rankingCsvText(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells << csvCell(cell);
        text += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return text;
}

QString fileSafe(const QString &name)
{
    QString safe;
    for (const QChar c : name) {
        const bool bad = c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += bad ? QLatin1Char('_') : c;
    }
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_") + safe;
    return safe;
}

QString rankingCsvPath(const QString &folder, const QString &category, int position)
{
    return folder + QLatin1Char('/') + fileSafe(category) + QStringLiteral("_krug_") + QString::number(position)
           + QStringLiteral(".csv");
}

bool writeRankingCsv(const QString &folder, const QString &category, int position, const QList<QStringList> &rows)
{
    // Written next to the old file and renamed over it: never half a ranking.
    QSaveFile file(rankingCsvPath(folder, category, position));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(rankingCsvText(rows).toUtf8());
    return file.commit();
}
