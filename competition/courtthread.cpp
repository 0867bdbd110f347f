#include "competition/courtthread.h"

#include "competition/court.h"
#include "store/database.h"

#include <QObject>
#include <QSqlDatabase>

CourtThread::CourtThread(quint16 terminalPort)
    : home(new QObject)
{
    thread.setObjectName(QStringLiteral("court"));
    home->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        home, [this, terminalPort] { made = new Court(terminalPort); }, Qt::BlockingQueuedConnection);
}

CourtThread::~CourtThread()
{
    QMetaObject::invokeMethod(
        home,
        [this] {
            delete made;
            made = nullptr;
            // The connection dies with its thread: another court made later
            // on a thread of the same id must not find it.
            const QString name = Database::connectionName();
            if (QSqlDatabase::contains(name)) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    delete home;
}
