/*
 * Answers questions about the standing results through one SqlRequest kept for the object's life,
 * and writes the day's medal files. categoryRounds builds on the single-query getters, joining a
 * category's rounds, rankings and grades. writeMedals reads the finished categories once and hands
 * the same list to the CSV text and the PDF writer, which must have been given through
 * setProtocolWriters before.
 */
#include "competition/rankings.h"

#include "competition/standings.h"
#include "store/graderepository.h"
#include "store/sqlrequest.h"

#include <QJsonArray>
#include <QSaveFile>

Rankings::Rankings()
    : sql(new SqlRequest)
{}

// Defined here because QScopedPointer needs the complete SqlRequest to delete it, and the header
// only declares that class.
Rankings::~Rankings() = default;

QStringList Rankings::categories(int system)
{
    const QJsonObject found = sql->categoriesRang(system);
    QStringList names;
    // Looked up by number because QJsonObject orders its keys as text, with "categories10" before
    // "categories2". Any other key in the object only makes the count run too far, and isArray()
    // drops those misses.
    for (int k = 1; k <= found.size(); ++k) {
        const QJsonValue entry = found.value(QStringLiteral("categories") + QString::number(k));
        if (entry.isArray())
            names << entry.toArray().first().toObject().value(QStringLiteral("rang_category")).toString();
    }
    return names;
}

QJsonValue Rankings::rounds(const QString &category)
{
    return sql->krugCategory(category).value(QStringLiteral("kort"));
}

QJsonObject Rankings::ranking(const QString &category, int round)
{
    return sql->selectRange(category, round);
}

int Rankings::placed(const QString &category, int round)
{
    return sql->countRang(category, round);
}

QJsonObject Rankings::grades(int idPerformance)
{
    return JudgeGrade::toJson(GradeRepository().of(idPerformance).value);
}

std::optional<QList<Rankings::Round>> Rankings::categoryRounds(const QString &category)
{
    const QJsonValue found = rounds(category);
    if (!found.isArray())
        return std::nullopt;
    QList<Round> list;
    for (const QJsonValue &entry : found.toArray()) {
        Round round;
        round.round = entry.toObject().value(QStringLiteral("nomer")).toInt();
        round.placed = placed(category, round.round);
        round.ranking = ranking(category, round.round);
        for (const QJsonValue &row : round.ranking.value(QStringLiteral("rang")).toArray()) {
            for (const char *key : {"rang_idperfomance", "rang_idperfomance_pred"}) {
                const int id = row.toObject().value(QLatin1String(key)).toInt();
                // A missing id reads as 0 and is skipped, and a performance already in the map is
                // not queried again.
                if (id > 0 && !round.grades.contains(id))
                    round.grades.insert(id, grades(id));
            }
        }
        list << round;
    }
    return list;
}

QList<Medals::Category> Rankings::finishedCategories(const Medals::Rule &rule)
{
    return Standings::finishedCategories(*sql, rule);
}

Rankings::MedalsWritten Rankings::writeMedals(const QString &folder, const QDate &day)
{
    const Medals::Rule rule = settings.medalRule();
    const QList<Medals::Category> categories = finishedCategories(rule);
    MedalsWritten written;
    written.categories = categories.size();
    written.pdf = ProtocolPdf::medalsPath(folder, day, QStringLiteral(".pdf"));
    written.csv = ProtocolPdf::medalsPath(folder, day, QStringLiteral(".csv"));
    // QSaveFile replaces the target only in commit(), so a failed open or a short write leaves an
    // earlier CSV untouched.
    QSaveFile csvFile(written.csv);
    const QByteArray csvBytes = Medals::csvText(categories, rule).toUtf8();
    written.csvWritten
        = csvFile.open(QIODevice::WriteOnly) && csvFile.write(csvBytes) == csvBytes.size() && csvFile.commit();
    // An unset writer tests false and leaves the PDF reported as not written; calling it would
    // throw. A failed CSV does not keep the PDF from being tried.
    written.pdfWritten
        = protocolWriters.medals
          && protocolWriters.medals(written.pdf, settings.competitionString(), settings.kortInt(), categories, rule);
    return written;
}
