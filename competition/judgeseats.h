#pragma once

#include "store/devicerepository.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QTimer;
class SqlRequest;

namespace ZAVO {
class PerformanceRun;
}

// Which judge terminal sits on which judge number of the court: the terminals
// that announced themselves and wait for a number, the seats stored with the
// court, terminals that come back to their seat, and the run they join while a
// performance is running. Consoles show it; it holds no widgets.
class JudgeSeats : public QObject
{
    Q_OBJECT

public:
    // What a console shows of the seats, as one value, handed over (view)
    // before every other signal of a change.
    struct View
    {
        int judges = 0;
        QList<QPair<int, QString>> pending; // (socket, name), oldest first
        QMap<QString, int> requests;        // pending terminal -> the seat it asks for
        QMap<int, QString> seated;          // judge number -> terminal name
        QMap<int, QString> holders;         // judge number -> card holder's name
        QMap<int, QString> expected;        // judge number -> the panel's name
        bool isSeated(int n) const { return seated.contains(n); }
        QString seatedOn(int n) const { return seated.value(n); }
        int seatedCount() const { return seated.size(); }
        QString cardHolder(int n) const { return holders.value(n); }
        QString expectedOn(int n) const { return expected.value(n); }
        int requestOf(const QString &device) const { return requests.value(device); }
    };
    View currentView() const;

    JudgeSeats(int judges, SqlRequest *store, QObject *parent = nullptr);
    ~JudgeSeats() override;

    int judges() const { return judgeCount; }
    // The run that terminals seated or coming back join while it is running.
    void setRun(ZAVO::PerformanceRun *run);

    // Terminals waiting for a number: (socket, name), oldest first.
    const QList<QPair<int, QString>> &pending() const { return waiting; }
    int socketOf(const QString &device) const { return deviceSockets.value(device); }
    bool isSeated(int n) const { return seatedDevice.contains(n); }
    QString seatedOn(int n) const { return seatedDevice.value(n); }
    int seatedCount() const { return seatedDevice.size(); }
    QString cardHolder(int judge) const { return holders.value(judge); }
    // The judge the panel of the round that runs puts on seat n ("" when none).
    QString expectedOn(int judge) const { return expected.value(judge); }

    // A terminal announced itself: listed as pending, once per name. One that
    // asked for judge number `asks` (from `address`) and did not get it by
    // itself is listed with that request.
    void announce(const QString &device, int socket, int asks = 0, const QString &address = QString());
    // The same for a registration id; returns the device's name and socket.
    QPair<QString, int> announceDevice(int idDevice, int asks = 0, const QString &address = QString());
    // The judge number a pending terminal asks for (0: none).
    int requestOf(const QString &device) const { return requests.value(device).judge; }
    void removePending(const QString &device);
    // A terminal went away: its pending entry goes, if it is that connection's.
    void removeIfPending(const QString &device, int socket);
    void clearPending();

    enum class Seating { Seated, NoDatabase, Gone };
    // The secretary seats a pending terminal on judge n; it joins a running
    // performance.
    Seating seatPending(const QString &device, int n);
    // The secretary gives a pending terminal the judge number it asks for:
    // seated on it exactly as by seatPending (a connected holder loses it and
    // waits to be seated again). Gone when it asks for none (any more).
    Seating giveBack(const QString &device);
    // Seats `device` on judge n without the secretary (a terminal coming back);
    // `announceNumber` sends it its judge number again.
    void seat(int n, const QString &device, int socket, bool announceNumber);
    // A judge terminal reconnected with the number it had ("nomersud",
    // "device_socketConn", "deviceName"): seated again and brought into a
    // running performance. A number this court does not have leaves it pending.
    void terminalBack(const QJsonObject &message);
    // A seated terminal's connection dropped, or the secretary freed the seat.
    void release(int judge);
    void releaseAll();

    // The registered judges whose cards graded performance `id`: known a
    // moment later, once per burst of grades (the lookup must not hold up the
    // echo to the terminals).
    void showCardHolders(int idPerformance);
    // A performance of this category round started: its judges panel (if it
    // has one) says who is expected on each seat.
    void expectPanelOf(const QString &category, int round);
    // A round's panel was saved: shown at once when it is the round that runs.
    void panelSaved(const QString &category, int round);

signals:
    void view(const JudgeSeats::View &now);
    // The pending list changed: one entry added at the end, one removed, or all.
    void pendingAdded(int socket, const QString &device);
    void pendingRemoved(int row);
    void pendingChanged();
    void seated(int judge, const QString &device);
    void released(int judge);
    void cardHolderKnown(int judge, const QString &name);
    // The judges expected on the seats changed (another round, or its panel).
    void expectedChanged();
    // Command 0 for one terminal: its judge number.
    void assignment(const QJsonObject &message);

private:
    DeviceRepository::Seating store(int n, const QString &device, int socket);
    void publish();
    void takeSeat(int n, const QString &device);
    void lookUpCardHolders();

    SqlRequest *sql;
    DeviceRepository devices;
    int judgeCount;
    QPointer<ZAVO::PerformanceRun> run;
    QList<QPair<int, QString>> waiting;
    struct Request
    {
        int judge = 0;
        QString address;
    };
    QMap<QString, Request> requests; // pending terminal -> the seat it asks for
    QMap<QString, int> deviceSockets;
    QMap<int, QString> seatedDevice; // judge number -> terminal name
    QMap<int, QString> holders;      // judge number -> card holder's name
    QString panelCategory;           // the round whose panel is expected
    int panelRound = 0;
    QMap<int, QString> expected; // judge number -> the panel's name
    QTimer *holderTimer;
    int holderPerformance = 0;
};

Q_DECLARE_METATYPE(JudgeSeats::View)
