#pragma once

#include "domain/medals.h"
#include "server/liveresults.h"
#include "store/dbconfig.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class Database;
class QSqlQuery;
class QTimer;
class SqlRequest;

// The results office's page over every court's replicated schema
// (`zovazi_courtN` on the office server): each court's running athlete and
// queue, every category round's ranking, the medals across courts and each
// court's replication state. It only reads: a court's rows are the court's.
//
// A court is read again when its GTID domain (the court number) moved on the
// office server, so a grade costs one court's reading, not all of them.
class OfficeFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int pollMs = 200;    // replicated positions looked at
    static constexpr int linkMs = 1000;   // replication channels looked at
    static constexpr int courtsMs = 5000; // new court schemas looked for
    static constexpr int roundsMs = 1000; // rankings and medals looked at, at most
    static constexpr int queueShown = 8;

    explicit OfficeFeed(LiveResults *results, QObject *parent = nullptr);
    ~OfficeFeed() override;

    // Opens the office server and starts reading; false when it cannot be
    // opened now (it is tried again at every look, as after a restart of it).
    bool start(const DbConfig &config);
    // The schema name of court `number` on the office server.
    static QString schemaOf(int number);
    // GTID domain -> sequence number, from a position such as "3-3-420,5-5-67"
    // (a court's domain is its number).
    static QHash<int, quint64> sequences(const QString &gtids);

private:
    struct Court;

    void tick();
    bool findCourts();
    bool readLinks();
    // Court number -> sequence number of its GTID domain.
    QHash<int, quint64> positions(bool *ok);
    // False when the court could not be read now.
    bool readCourt(Court &court);
    // Every category round's look; the rankings and medals that changed, and the last result.
    bool readRounds(Court &court, QSqlQuery &query);
    void publish();

    LiveResults *results;
    QTimer *timer;
    std::unique_ptr<Database> database;
    DbConfig config;
    bool connected = false;
    QMap<int, std::shared_ptr<Court>> courts;
    QHash<QString, QJsonObject> rankingsChanged;
    bool resetRankings = true;
    bool queueChanged = true;
    bool medalsChanged = true;
    bool linksChanged = true;
    int rankingsVersion = 0;
    int ticks = 0;
    bool officeAnswers = true;
    Medals::Rule medalRule;
};
