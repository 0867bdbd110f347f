#pragma once

#include "domain/protocolcontent.h"

#include <QDate>
#include <QList>
#include <QString>

class SqlRequest;

// The contents of the signed protocols, read from the database.
namespace ProtocolSource {

// Everything of a cut-off category round.
ProtocolPdf::Round cutOffRound(SqlRequest &sql, const QString &category, int round, int judges);
// Every form graded and accepted on `day` (flag bouts are votes, not grades).
QList<Protocol::GradedForm> formsOfDay(SqlRequest &sql, const QDate &day);
// Everything of a side-by-side category round: its bouts.
BoutProtocol::Round boutRound(SqlRequest &sql, const QString &category, int round, int judges);

} // namespace ProtocolSource
