/*
 * Turns ranking rows into CSV text and stores it in a file named after the category and round.
 * writeRankingCsv takes its target from rankingCsvPath, which cleans the category through
 * fileSafe, and its content from rankingCsvText.
 */
#include "cutoff/rankingexport.h"

#include <QSaveFile>

QString rankingCsvText(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells << QStringLiteral("\" ") + cell + QStringLiteral("\" ");
        text += cells.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    return text;
}

QString fileSafe(const QString &name)
{
    QString safe;
    for (const QChar c : name) {
        // Separators, reserved characters and control codes each become an underscore, so "A/B"
        // gives "A_B".
        const bool bad = c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += bad ? QLatin1Char('_') : c;
    }
    // These names would be empty or mean a folder, so ".." becomes "_..".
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
    // The result is not checked here because commit fails after a failed write.
    file.write(rankingCsvText(rows).toUtf8());
    return file.commit();
}
