#pragma once

#include "cutoff/medals.h"
#include "cutoff/protocol.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class SqlRequest;

// The signed results protocol of a category round and the judges'
// consistency report, written as PDF (A4, Cyrillic with an embedded font).
namespace ProtocolPdf {

struct Round
{
    QString competition;
    int court = 0;
    QString category;
    int round = 0;
    QDateTime lastAccepted;
    int judges = 0;
    QList<QPair<int, QString>> sitting; // judge number, registered name (may be empty)
    // The round's judges panel (seat -> judge); empty when none was given,
    // and the judges are then named from the cards that graded.
    QMap<int, QString> panel;
    QList<Protocol::Athlete> athletes; // ranking order, places and ties marked
    QList<Protocol::GradedForm> forms; // every form graded in the round
    // The corrections made after acceptance (as SqlRequest::correctionsOf gives them).
    QJsonArray corrections;
    // The round's draw by lot, as one line; empty when none was made.
    QString draw;
};

// The corrections of a round as the protocol lists them under its table; empty when none.
QString correctionsHtml(const QJsonArray &corrections);

// Everything of a category round from the database.
Round collect(SqlRequest &sql, const QString &category, int round, int judges);

// The results protocol; false when the file cannot be written.
bool writeResults(const QString &path, const Round &round);
// The consistency report of some forms under a title.
bool writeConsistency(const QString &path, const QString &title, const QList<Protocol::GradedForm> &forms);

// The pieces every signed protocol is drawn with.
// One form's grades over two lines (technique, presentation), the dropped extremes struck out.
QString gradesHtml(const Protocol::Form &form, int judges);
// The competition, `title`, court, category, round, when its last performance
// was accepted and the judges who sat (by the round's panel when it has one);
// with the table style.
QString headerHtml(const Round &round, const QString &title);
// The chief referee's and the secretary's signature lines and the program's version.
QString signaturesHtml();
// Prints the page (A4 with page numbers); false when the file cannot be written.
bool printHtml(const QString &html, const QString &title, const QString &path, bool landscape);

// <folder>/<category>_krug_<n>.pdf and <folder>/<category>_krug_<n>_sudi.pdf.
QString resultsPath(const QString &folder, const QString &category, int round);
QString consistencyPath(const QString &folder, const QString &category, int round);
// <folder>/medali_<yyyy-MM-dd><suffix> (".pdf", ".csv"): the medals of the day.
QString medalsPath(const QString &folder, const QDate &day, const QString &suffix);
// The medal list of the finished categories and the clubs' standings.
bool writeMedals(const QString &path, const QString &competition, int court, const QList<Medals::Category> &categories,
                 const Medals::Rule &rule);
// <folder>/sudi_<yyyy-MM-dd>.pdf: the judges over a whole day.
QString dayPath(const QString &folder, const QDate &day);
// Every form graded and accepted on `day` (flag bouts are votes, not grades).
QList<Protocol::GradedForm> formsOfDay(SqlRequest &sql, const QDate &day);

} // namespace ProtocolPdf
