#pragma once

#include "domain/medals.h"
#include "domain/protocol.h"
#include "domain/protocolcontent.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// The signed results protocol of a category round and the judges'
// consistency report, written as PDF (A4, Cyrillic with an embedded font).
namespace ProtocolPdf {

// The corrections of a round as the protocol lists them under its table; empty when none.
QString correctionsHtml(const QList<Correction::Record> &corrections);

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

// The medal list of the finished categories and the clubs' standings.
bool writeMedals(const QString &path, const QString &competition, int court, const QList<Medals::Category> &categories,
                 const Medals::Rule &rule);

} // namespace ProtocolPdf
