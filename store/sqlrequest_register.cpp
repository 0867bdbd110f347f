/*
 * Stores the settings of a court, updating its row if there is one and inserting it otherwise, and
 * returns the row's idsettings either way.
 */
#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// The court's settings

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
        // The UPDATE has replaced the rows of the first SELECT in query, so the id must be read
        // again.
        run(select, {court});
        return firstInt("idsettings");
    }
    run(QStringLiteral("INSERT INTO settings (settings_kort, settings_sys, settings_count_judges, "
                       "settings_vid) VALUES(?, ?, ?, ?)"),
        {court, map.value(QStringLiteral("system")), map.value(QStringLiteral("countJudges")),
         map.value(QStringLiteral("vidSport"))});
    // LAST_INSERT_ID() is kept per connection, so an insert by another client cannot change it,
    // but it must be read before this connection inserts again.
    run(QStringLiteral("SELECT idsettings FROM settings WHERE idsettings = LAST_INSERT_ID()"));
    return firstInt("idsettings");
}
