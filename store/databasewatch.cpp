#include "store/databasewatch.h"

#include "store/database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char *const connectionName = "zavo-watch";

// On the watch's thread: one statement on the watch's own connection.
bool probe(const DbConfig &config, QString *cause)
{
    const QString name = QString::fromLatin1(connectionName);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (db.hostName() != config.host || db.port() != config.port || db.userName() != config.user) {
        db.close();
        db.setHostName(config.host);
        db.setPort(config.port);
        db.setUserName(config.user);
        db.setPassword(config.password);
        db.setDatabaseName(config.databaseName);
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;"
                                            "MYSQL_OPT_WRITE_TIMEOUT=%1")
                                 .arg(Database::timeoutSeconds));
    }
    if (!db.isOpen() && !db.open()) {
        *cause = db.lastError().text();
        return false;
    }
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT 1")) && query.next())
            return true;
        *cause = query.lastError().text();
        // The query goes before its connection is closed. (Assigning an empty
        // QSqlQuery would look up the default connection, which is another
        // thread's.)
    }
    // Opened afresh next time: the server may have gone and come back.
    db.close();
    return false;
}
} // namespace

DatabaseWatch::DatabaseWatch(QObject *parent)
    : QObject(parent)
    , prober(new QObject)
{
    thread.setObjectName(QStringLiteral("DatabaseWatch"));
    prober->moveToThread(&thread);
    thread.start();
}

DatabaseWatch::~DatabaseWatch()
{
    QMetaObject::invokeMethod(
        prober,
        [] {
            // The connection belongs to this thread and goes with it.
            if (QSqlDatabase::contains(QString::fromLatin1(connectionName))) {
                QSqlDatabase::database(QString::fromLatin1(connectionName), false).close();
                QSqlDatabase::removeDatabase(QString::fromLatin1(connectionName));
            }
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    delete prober;
}

void DatabaseWatch::check()
{
    if (busy)
        return;
    busy = true;
    const DbConfig config = Database::currentConfig();
    QMetaObject::invokeMethod(prober, [this, config] {
        QString cause;
        const bool answering = probe(config, &cause);
        // Back on the watch's own thread; the watch outlives this call, as
        // its destructor waits for the prober's thread.
        QMetaObject::invokeMethod(this, [this, answering, cause] {
            busy = false;
            if (answering)
                Database::setDown(false);
            emit checked(answering, cause);
        });
    });
}
