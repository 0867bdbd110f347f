#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// The judges' register and the court's settings

int SqlRequest::settingsAdd(const QMap<QString, QString> &map)
{
    const QString court = map.value(QStringLiteral("court"));
    const QString select = QStringLiteral("SELECT * FROM settings WHERE settings_kort = ?");
    run(select, {court});
    if (query.next()) {
        run(QStringLiteral("UPDATE settings SET settings_sys = ? , settings_count_judges = ? , "
                           "settings_vid = ? WHERE settings_kort = ?"),
            {map.value(QStringLiteral("system")), map.value(QStringLiteral("countJudges")),
             map.value(QStringLiteral("vidSport")), court});
        run(select, {court});
        return firstInt("idsettings");
    }
    run(QStringLiteral("INSERT INTO settings (settings_kort, settings_sys, settings_count_judges, "
                       "settings_vid) VALUES(?, ?, ?, ?)"),
        {court, map.value(QStringLiteral("system")), map.value(QStringLiteral("countJudges")),
         map.value(QStringLiteral("vidSport"))});
    run(QStringLiteral("SELECT idsettings FROM settings WHERE idsettings = LAST_INSERT_ID()"));
    return firstInt("idsettings");
}

QJsonObject SqlRequest::selectJudgesTable()
{
    run(QStringLiteral("SELECT * FROM sudi"));
    QJsonArray judges;
    while (query.next()) {
        judges.append(QJsonObject{{"0", query.value(QStringLiteral("idsudi")).toString()},
                                  {"1", query.value(QStringLiteral("sudi_fio")).toString()},
                                  {"2", query.value(QStringLiteral("sudi_karta")).toString()}});
    }
    return {{"sudi", judges}};
}

bool SqlRequest::addTableJudges(const QJsonObject &object)
{
    return saveJudge(object) != 0;
}

int SqlRequest::saveJudge(const QJsonObject &object)
{
    const int id = object.value(QStringLiteral("idSudi")).toInt();
    const QString name = object.value(QStringLiteral("fioLabel")).toString();
    const QString card = object.value(QStringLiteral("idNFC")).toString();
    if (id == 0)
        return run(QStringLiteral("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES (?, ?)"), {name, card}) ? insertedId()
                                                                                                          : 0;
    return run(QStringLiteral("UPDATE sudi SET sudi_fio = ?, sudi_karta = ? WHERE idsudi = ?"), {name, card, id}) ? id
                                                                                                                  : 0;
}

bool SqlRequest::delJudges(const QJsonObject &object)
{
    const int id = object.value(QStringLiteral("idSudi")).toInt();
    if (id < 1)
        return false;
    return run(QStringLiteral("DELETE FROM sudi WHERE idsudi = ?"), {id});
}

QJsonObject SqlRequest::judgeOfCard(const QString &card)
{
    run(QStringLiteral("SELECT idsudi, sudi_fio FROM sudi WHERE sudi_karta = ? ORDER BY idsudi LIMIT 1"), {card});
    if (!query.next())
        return {};
    return {{"idsudi", query.value(0).toInt()}, {"sudi_fio", query.value(1).toString()}};
}
