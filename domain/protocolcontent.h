#pragma once

#include "domain/bout.h"
#include "domain/correction.h"
#include "domain/protocol.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// What a signed protocol says, collected by the competition and drawn by the
// reports: plain values, no database and no painting.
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
    // The corrections made after acceptance, in the order made.
    QList<Correction::Record> corrections;
    // The round's draw by lot, as one line; empty when none was made.
    QString draw;
};

// <folder>/<category>_krug_<n>.pdf and <folder>/<category>_krug_<n>_sudi.pdf.
QString resultsPath(const QString &folder, const QString &category, int round);
QString consistencyPath(const QString &folder, const QString &category, int round);
// <folder>/medali_<yyyy-MM-dd><suffix> (".pdf", ".csv"): the medals of the day.
QString medalsPath(const QString &folder, const QDate &day, const QString &suffix);
// <folder>/sudi_<yyyy-MM-dd>.pdf: the judges over a whole day.
QString dayPath(const QString &folder, const QDate &day);

} // namespace ProtocolPdf

namespace BoutProtocol {

struct FormResult
{
    Protocol::Form form; // as graded, before deductions
    int deductions = 0;  // of 0.3 each
    int score = 0;       // with the deductions, units of Scoring
};

struct Athlete
{
    int nomer = 0;
    QString name;
    Bout::Corner corner;
    QList<FormResult> forms; // the forms accepted
};

struct Pair
{
    int number = 0;
    Athlete blue;
    Athlete red;
    Bout::Result result = Bout::Result::Undecided;
    Bout::Way way = Bout::Way::None;
};

struct Round
{
    ProtocolPdf::Round header; // competition, court, category, round, judges who sat
    QList<Pair> pairs;
    int forms = 1; // forms per athlete
};

} // namespace BoutProtocol
