/*
 * Builds the paths of the PDF and medal files; the round's files borrow the ranking CSV's path, so
 * they share its cleaned category name.
 */
#include "domain/protocolcontent.h"

#include "domain/rankingexport.h"

namespace ProtocolPdf {

QString resultsPath(const QString &folder, const QString &category, int round)
{
    QString path = rankingCsvPath(folder, category, round);
    // Removes the four characters of ".csv", so this depends on rankingCsvPath() keeping that
    // ending.
    path.chop(4);
    return path + QStringLiteral(".pdf");
}

QString consistencyPath(const QString &folder, const QString &category, int round)
{
    QString path = rankingCsvPath(folder, category, round);
    path.chop(4);
    return path + QStringLiteral("_sudi.pdf");
}

// The suffix carries its own dot and is appended unchanged.
QString medalsPath(const QString &folder, const QDate &day, const QString &suffix)
{
    return folder + QStringLiteral("/medali_") + day.toString(Qt::ISODate) + suffix;
}

QString dayPath(const QString &folder, const QDate &day)
{
    return folder + QStringLiteral("/sudi_") + day.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

} // namespace ProtocolPdf
