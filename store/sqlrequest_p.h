#pragma once

// Statement pieces and helpers shared by the files of SqlRequest.

#include "store/database.h"
#include "store/transaction.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace SqlText {

inline const QString performanceColumns = QStringLiteral(
    "select idvistuplenie, vistuplenie_nomer, vistuplenie_activno, vistuplenie_zaversheno, "
    "vistuplenie_sort, vistuplenie_pokaz, vistuplenie_krugNomer, vistuplenie_sportsmen, "
    "phumse_name, vistuplenie_kategoria, vistuplenie_pred, phumse_idphumse, vistuplenie_count, "
    "CONCAT_WS(', ', NULLIF(vistuplenie_club, ''), NULLIF(vistuplenie_region, ''), "
    "IF(vistuplenie_birthYear > 0, CONCAT(vistuplenie_birthYear, ' г. р.'), NULL), "
    "NULLIF(vistuplenie_sex, ''), IF(vistuplenie_reg = '', NULL, CONCAT('рег. № ', vistuplenie_reg))) "
    "AS details from vistuplenie left outer join phumse on phumse.idphumse=vistuplenie.phumse_idphumse");

inline const QString rowInsert
    = QStringLiteral("INSERT INTO vistuplenie (vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_activno, "
                     "vistuplenie_zaversheno, vistuplenie_sportsmen, phumse_idphumse, vistuplenie_kategoria, "
                     "vistuplenie_pred, vistuplenie_krugNomer, vistuplenie_count, vistuplenie_system, vistuplenie_reg, "
                     "vistuplenie_region, vistuplenie_birthYear, vistuplenie_sex, vistuplenie_club) "
                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// An athlete's details copied from one performance row to another (binds: source, target).
inline const QString copyDetails = QStringLiteral(
    "UPDATE vistuplenie t JOIN vistuplenie s ON s.idvistuplenie = ? SET t.vistuplenie_reg = s.vistuplenie_reg, "
    "t.vistuplenie_region = s.vistuplenie_region, t.vistuplenie_birthYear = s.vistuplenie_birthYear, "
    "t.vistuplenie_sex = s.vistuplenie_sex, t.vistuplenie_club = s.vistuplenie_club WHERE t.idvistuplenie = ?");

// The detail columns of a performance row, as AthleteDetails::columnValues() orders them.
inline const QString detailColumns
    = QStringLiteral("vistuplenie_reg, vistuplenie_region, vistuplenie_birthYear, vistuplenie_sex, vistuplenie_club");

// An athlete's details from a row that selected detailColumns by name.
inline AthleteDetails detailsFrom(const QSqlQuery &row, const QString &name)
{
    AthleteDetails a;
    a.name = name;
    a.reg = row.value(QStringLiteral("vistuplenie_reg")).toString();
    a.region = row.value(QStringLiteral("vistuplenie_region")).toString();
    a.birthYear = row.value(QStringLiteral("vistuplenie_birthYear")).toInt();
    a.sex = row.value(QStringLiteral("vistuplenie_sex")).toString();
    a.club = row.value(QStringLiteral("vistuplenie_club")).toString();
    return a;
}

// The details a ranking row carries: "details" (one line), and each field given.
inline void addDetails(QJsonObject &row, const AthleteDetails &a)
{
    if (!a.hasDetails())
        return;
    row.insert(QStringLiteral("details"), a.detailsText());
    const QJsonObject fields = a.toJson();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != QLatin1String("name"))
            row.insert(it.key(), it.value());
    }
}

// The system a list's rows belong to: the list's "system", else the builder's own.
inline int listSystem(const QJsonObject &list, int builder)
{
    const int system = list.value(QStringLiteral("system")).toInt();
    return system >= 1 && system <= 3 ? system : builder;
}

// Ranking order, on the exact scores (1/1200 point; rows of older versions
// have only thousandths, scaled to the same unit), then presentation, then the
// sum of all grades, then a rematch between athletes tied on all three.
// Athletes with a status (absent, withdrawn, disqualified) come after the
// ranked ones. Athletes equal on the whole key share a place (RANK); the
// performance id only keeps the listing, the places and the next round in
// one order.
inline const QString rankingKey = QStringLiteral(
    "rang_status <> '', COALESCE(rang_totExact, rang_tot * 6 / 5) DESC, "
    "COALESCE(rang_sumpresExact, rang_sumpres * 6 / 5) DESC, rang_sumobsh DESC, COALESCE(rang_rematch, -1) DESC");
inline const QString rankingOrder = rankingKey + QStringLiteral(", vistuplenie_idvistuplenie");
inline const QString placeColumn = QStringLiteral("RANK() OVER (ORDER BY ") + rankingKey + QStringLiteral(") AS place");

// The form id of flag bouts in the catalogue.
constexpr int flagsForm = 17;

inline QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

using Transaction = ::Transaction;

} // namespace SqlText
