#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// Data access for the competition database. Every instance works on the one
// default connection; only the main window's instance opens it. Every value
// reaches the server as a bound parameter, never as part of the statement text.
class SqlRequest
{
public:
    SqlRequest();
    ~SqlRequest();
    SqlRequest(const SqlRequest &) = delete;
    SqlRequest &operator=(const SqlRequest &) = delete;

    void connectDB();
    void discDB();
    bool isConnected() const;
    // Whether the last statement failed (the server did not answer, say),
    // as opposed to finding nothing; and the driver's text for it.
    bool lastFailed() const { return failed; }
    QString lastError() const;

    // Devices, judges and court settings
    int addDevice(const QMap<QString, QString> &map);
    void updateDevice(const QMap<QString, int> &map);
    QJsonObject deviceSelect(int id);
    int selNumSud(int socket);
    // The judge number stored for a connection, without releasing it.
    int numSudOfSocket(int socket);
    // Whether the connection is bound to that judge number on that court.
    bool judgeBound(int socket, int judge, int court);
    int countJudges(int court);
    // Seats the connected terminal `name` on `socket` as judge `judge` of
    // `court`, and remembers the seat for its reconnection. Whoever held that
    // seat loses it; a holder still connected is returned in `displaced`
    // (name, socket). False when no such terminal is registered on that socket.
    bool seatJudge(const QString &name, int socket, int judge, int court, QPair<QString, int> *displaced = nullptr);
    // A judge terminal reconnecting: the seat comes back only to the name that
    // held it on this court. Returns the device id (0: no such seat) and the
    // socket the name had before (-1 when none).
    int restoreSeat(const QString &name, int socket, int judge, int court, int *previousSocket);
    // The registration of one connection: "iddevice", "device_name",
    // "device_sudNum", "device_courtNum"; empty when none.
    QJsonObject deviceOfSocket(int socket);
    // The socket and seat recorded for a name: "device_socketConn", "device_sudNum"; empty when unknown.
    QJsonObject deviceOfName(const QString &name);
    // At start-up: no connection of an earlier run is still open.
    void clearSockets(int court);
    QJsonObject connectJudges(const QJsonObject &object);
    int countJudgesPerfomance(int idPerfomance);
    int settingsAdd(const QMap<QString, QString> &map);
    QJsonObject selectJudgesTable();
    bool addTableJudges(const QJsonObject &object);
    bool delJudges(const QJsonObject &object);
    // The judge holding a card: "idsudi", "sudi_fio"; empty when none.
    QJsonObject judgeOfCard(const QString &card);
    // Judge number -> registered name, for the grades of a performance sent with a known card.
    QMap<int, QString> cardHolders(int idPerformance);

    // Performance queue
    QJsonObject startVistup(int system);
    void stopVistup(const QJsonObject &object);
    QPair<int, int> numberRound(const QString &category, const int &round);
    QJsonObject selectParticipants(const QString &category, int round);
    void delAllPerfomance();
    int kolPhumKatek(const QJsonObject &object);
    void updatePerfomance(const QJsonObject &object);
    void delPerfomance(int id);
    void delTwoVistup(int first, int second);
    void delVist(const QJsonObject &object);
    QJsonObject speechNextSpormen();
    // The next waiting performances in queue order ("id", "nomer", "form",
    // "forms", "athlete", "category", "round").
    QJsonArray upcoming(int limit);

    // Grades and totals
    bool ocenkiAdd(const QJsonObject &message);
    // Whether the performance is the running one (started, not finished).
    bool performanceRunning(int id);
    QJsonObject deleteGradesPerfomance();
    void delOcenki(const QJsonObject &object);
    bool prynatGrades(int id);
    QJsonObject ocenkiSelect(int id);
    QJsonObject total() const;
    bool btnKerugiAdd(const QJsonObject &message);
    bool ocenkiAddSBS(const QJsonObject &message);
    void delOcenkiSBS(const QJsonObject &object);
    void stopVistupSBS(const QJsonObject &object);
    QJsonObject flagsTotal(int id);

    // Ranking and rounds
    void insertRange(const QMap<QString, QString> &record);
    QJsonObject selectRange(const QString &category, int round);
    QJsonObject selectMesto(const QString &category, int round);
    int countAthlethe(const QString &category, int round);
    int countRang(const QString &category, int round);
    QJsonObject categoriesRang();
    QJsonObject krugCategory(const QString &category);
    QStringList nextKrug(int count, const QString &category, int round);
    int countKrugCategory(const QString &category);
    // For the signed protocol: the round's ranking rows in ranking order with
    // the stored integers ("id", "pred", "tot" and "sumpres" in thousandths,
    // "totExact" and "sumpresExact" in units of Scoring, "sumobsh" in tenths,
    // "nomer", "athlete"); the judges who graded in it ("judge", "name"); and when its
    // last performance was accepted.
    QJsonArray protocolRows(const QString &category, int round);
    QJsonArray judgesOfRound(const QString &category, int round);
    QDateTime lastAccepted(const QString &category, int round);
    // The forms accepted on `day` ("id", "category", "round", "athlete", "pokaz").
    QJsonArray formsOfDay(const QDate &day);

    // Performance list builders. They return false when the list was refused
    // or could not be stored; nothing of it is then left behind.
    bool phumseServer(const QJsonObject &list);
    bool olimpicServer(const QJsonObject &list);
    QString selectOlimpicVistup(int id);

    // Side-by-side bouts.
    // The 0.3 deductions given to a performance.
    void setDeduction(int id, int count);
    int deductionOf(int id);
    // The bouts of a round in bout order: "bout" and the corners "blue" and
    // "red" (absent for a bye), each with "nomer", "name" and, once its
    // result is stored, "done", "total", "presentation" (thousandths, rounded
    // half up), "totalExact", "presentationExact" (units of Scoring), "rawSum",
    // "referee".
    QJsonArray bouts(const QString &category, int round);
    // The referee gives bout `bout` to start number `winnerNomer`.
    bool setRefereeDecision(const QString &category, int round, int bout, int winnerNomer);
    // Every category round in the queue or the results ("category", "round").
    QJsonArray boutRounds();
    // The category's highest round in the queue, 0 when it has none.
    int lastRound(const QString &category);
    // The bout of performance `id` takes that performance's place in the queue.
    void alignBoutOrder(int id);
    // Withdraws the athlete of waiting performance `id` from its bout: every
    // waiting form of that athlete goes. Returns the athlete, empty when the
    // performance is not waiting.
    QString deleteWaitingAthlete(int id);
    // The finished flag bouts in the order they were decided: "id",
    // "category", "sportsmen" ("blue|red|forms"), "blue" and "red" votes.
    QJsonArray flagResults();
    bool flagsServer(const QJsonObject &list);

    // Listings shown by the performance tables.
    static QString activePerformancesQuery();
    static QString allPerformancesQuery();
    // One performance, by id (bound), with the listings' columns.
    static QString performanceQuery();
    static QString traditionalFormsQuery();

private:
    bool run(const QString &sql, const QVariantList &binds = {});
    int firstInt(const char *column);
    int insertedId();
    int storeGrade(const QJsonObject &message, const char *idKey, const char *accuracyKey,
                   const char *presentationKey);
    bool insertPerformance(const QVariantList &values);

    bool connected = false;
    bool failed = false;
    Database *database = nullptr;
    // Never opened: queries built on it fall back to the default connection.
    QSqlDatabase unopened;
    QSqlQuery query;
    // The grades of the most recent ocenkiSelect, which total() sums up.
    QJsonObject lastGrades;
};
