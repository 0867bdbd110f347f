#pragma once

#include "store/repository.h"

#include <QList>
#include <QString>

// A terminal or device as its row records it (table device).
struct Device
{
    int id = 0; // 0: no such row
    QString name;
    int socket = -1; // the connection it is on (-1: none)
    int judge = 0;   // the seat it holds, or a device's role code
    int court = 0;
};

// The court's terminals and devices, the judges' seats they hold, the
// judges' readiness for a performance, and the court this program serves.
class DeviceRepository : public Repository
{
public:
    using Repository::Repository;

    // Terminal `name` on connection `socket` from `address`: its row (the
    // one of that name, or `known` when the caller looked it up already: its
    // id, 0 for none), holding no seat. Its id; 0 with the error otherwise.
    Answer<int> enroll(const QString &name, int socket, const QString &address, int known = -1);
    // A terminal that never held a seat went away (or took another name): its row goes.
    bool removeUnseated(const QString &name, int socket);
    // The seat (or the device role) connection `socket` holds on `court`; 0, 0: none.
    bool setSeat(int socket, int judge, int court);
    Answer<Device> byId(int id);
    Answer<Device> byName(const QString &name);
    Answer<Device> ofSocket(int socket);
    // The connection lets go of its seat, which stays remembered for its
    // reconnection: the judge number it held (0: none).
    Answer<int> release(int socket);
    // Whether the connection holds that seat on that court.
    Answer<bool> holds(int socket, int judge, int court);

    // Seats terminal `name` on `socket` as judge `judge` of `court`, and
    // remembers the seat for its reconnection from this address. Whoever held
    // the seat loses it; a holder still connected is named in `displaced`.
    struct Seating
    {
        bool seated = false; // false: no such terminal on that socket, or the error
        QString error;
        Device displaced; // id 0: nobody connected held it
    };
    Seating seat(const QString &name, int socket, int judge, int court);
    // A judge terminal reconnecting: the seat comes back only to the name
    // that held it on this court, from the address it was seated from.
    struct Restored
    {
        int id = 0;              // 0: no such seat
        int previousSocket = -1; // the connection the name had before
        QString error;
    };
    Restored restore(const QString &name, const QString &address, int socket, int judge, int court);
    // Lets go the connections of the court's devices, all but those `live`.
    bool clearSockets(int court, const QList<int> &live = {});

    // A judge joins performance `performance`: ready, their earlier grade
    // deleted unless `keepGrade`. The judges ready now.
    Answer<QList<int>> join(int performance, int judge, bool keepGrade);
    Answer<int> readyCount(int performance);

    // One program per court: true when this program holds the court (or now
    // does), false while another copy against the same database serves it.
    bool claimCourt(int court);
    void releaseCourt(int court);
};
