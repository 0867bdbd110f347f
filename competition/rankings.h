#pragma once

#include "base/settingshelper.h"
#include "competition/protocolwriters.h"
#include "domain/medals.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

#include <optional>

class SqlRequest;

// The results as they stand: the ranked categories and their rounds, a
// round's ranking with the grades behind it, and the medals of the finished
// categories. Consoles, screens and files read them here.
class Rankings
{
public:
    Rankings();
    ~Rankings();

    // The ranked categories of `system` (0: of every system), by name.
    QStringList categories(int system);
    // A category's rounds ([{"nomer"}], in order); not an array when the database did not answer.
    QJsonValue rounds(const QString &category);
    // A round's ranking, as the score screen shows it: "rang" [...] best first.
    QJsonObject ranking(const QString &category, int round);
    // Athletes of the round with a result and no status (the ones placed).
    int placed(const QString &category, int round);
    // The judges' grades of a performance ("ocenki", "ocenkiCount").
    QJsonObject grades(int idPerformance);
    // Everything a category's ranking tables show, round by round: the
    // ranking, how many were placed, and the grades of every ranked form.
    struct Round
    {
        int round = 0;
        int placed = 0;
        QJsonObject ranking;
        QMap<int, QJsonObject> grades; // performance -> its grades, as grades()
    };
    // None when the category's rounds could not be read.
    std::optional<QList<Round>> categoryRounds(const QString &category);
    // The finished categories with their medals by `rule`.
    QList<Medals::Category> finishedCategories(const Medals::Rule &rule);

    // The medals of the finished categories and the clubs' standings by the
    // settings' rule, as a PDF and a CSV file of the day in `folder`.
    struct MedalsWritten
    {
        int categories = 0;
        QString pdf, csv;
        bool pdfWritten = false, csvWritten = false;
    };
    MedalsWritten writeMedals(const QString &folder, const QDate &day);
    void setProtocolWriters(const ProtocolWriters &writers) { protocolWriters = writers; }

private:
    QScopedPointer<SqlRequest> sql;
    SettingsHelper settings;
    ProtocolWriters protocolWriters;
};
