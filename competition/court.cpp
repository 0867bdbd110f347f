/*
 * Runs one court by joining the terminal server, the database and the judging objects through Qt
 * signals. The server is wired once, at construction, while the run, the seats and the day objects
 * are discarded and rebuilt by configure(), so the server's handlers read the current pointers and
 * skip them when null. Serving without a window goes through open(), which claims the court and
 * opens the port, then configure(), then takeUp(). Ranking and list changes are passed on to the
 * results feed, and accepted performances mark the database as due for its next regular copy.
 */
#include "competition/court.h"

#include "base/ipmonitor.h"
#include "competition/judgeseats.h"
#include "competition/livefeed.h"
#include "competition/performancerun.h"
#include "server/liveresults.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "store/database.h"
#include "store/devicerepository.h"
#include "store/sqlrequest.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QDebug>
#include <QTimer>

// Members are initialised in the order the header declares them, so `live` already exists when
// `feed` takes it. The server and the SqlRequest get no parent here and are deleted by hand in the
// destructor; the other objects made here belong to the court and go with it.
Court::Court(quint16 terminalPort, QObject *parent)
    : QObject(parent)
    , server(new ServerTCP(nullptr, terminalPort))
    , sql(new SqlRequest)
    , ipMonitor(new IpMonitor(this))
    , live(new LiveResults(this))
    , feed(new LiveFeed(live, this))
    , archive(new DayArchive(this))
    , archiveTimer(new QTimer(this))
{
    // What the court's signals carry to a window on another thread.
    qRegisterMetaType<JudgeSeats::View>();
    // A queued connection copies its arguments through the meta-type system. Without registration
    // Qt drops such a call with a warning at run time, so a new type in a cross-thread signal
    // needs a line here too.
    qRegisterMetaType<ZAVO::PerformanceRun::View>();
    qRegisterMetaType<ZAVO::PerformanceRun::Acceptance>();
    qRegisterMetaType<ZAVO::PerformanceRun::State>();
    qRegisterMetaType<BoutDay::Started>();
    qRegisterMetaType<BoutDay::BoutResult>();
    qRegisterMetaType<CutOffDay::Tie>();
    qRegisterMetaType<QList<CutOffDay::Tie>>();
    qRegisterMetaType<DayArchive::Result>();
    qRegisterMetaType<QList<int>>();
    // The connection is requested before the server is wired, because the handlers set up below
    // read devices and grades from the database.
    sql->connectDB();
    connect(ipMonitor, &IpMonitor::ipAddressesChanged, this, &Court::liveAddressChanged);
    wireServer();
    connect(archiveTimer, &QTimer::timeout, this, &Court::periodicArchive);
    connect(archive, &DayArchive::finished, this, [this](const DayArchive::Result &result) {
        if (result.ok)
            qInfo().noquote() << QStringLiteral("Court: regular copy of the database written: %1").arg(result.path);
        else
            qWarning().noquote()
                << QStringLiteral("Court: regular copy of the database not written: %1").arg(result.error);
        emit archiveWritten(result);
    });
    // The first tick comes one full interval after construction: 30 * 60 * 1000 = 1,800,000 ms, or
    // half an hour.
    archiveTimer->start(archiveIntervalMs);
}

Court::~Court()
{
    // The day objects and the seats were given `run`, so they go before it. Members such as
    // `painter` outlive this body, so the pointer the days hold to it stays valid while they are
    // destroyed.
    delete flags;
    delete bouts;
    delete day;
    delete seats;
    delete run;
    if (claimedCourt != 0)
        DeviceRepository().releaseCourt(claimedCourt);
    // The seats also hold `sql`, which is why it is deleted last, after everything that was handed
    // the pointer.
    delete server;
    // The database connection is the process's, not the court's: it stays.
    delete sql;
}

// Being static, this cannot use the `settings` member and reads the folder through its own
// SettingsHelper. An empty setting selects the default folder.
QString Court::archiveFolder()
{
    const QString chosen = SettingsHelper().archiveDirectoryString();
    return chosen.isEmpty() ? DayArchive::defaultFolder() : chosen;
}

// The result is known on return and is also sent as archiveWritten, so a caller that listens to
// the signal hears of it twice. `performedSinceCopy` is left alone: a copy made here does not
// cancel the next regular one.
DayArchive::Result Court::archiveNow(DayArchive::Kind kind)
{
    const DayArchive::Result result
        = DayArchive::write(archiveFolder(), settings.kortInt(), kind, Database::currentConfig());
    if (result.ok)
        qInfo().noquote() << QStringLiteral("Court: copy of the database written: %1").arg(result.path);
    else
        qWarning().noquote() << QStringLiteral("Court: copy of the database not written: %1").arg(result.error);
    emit archiveWritten(result);
    return result;
}

void Court::setArchiveInterval(int ms)
{
    // Starting a running timer restarts it, so the new interval counts from this call and the time
    // already waited is lost.
    archiveTimer->start(ms);
}

void Court::periodicArchive()
{
    // A court that ran nothing since the last copy has nothing new to keep.
    if (!performedSinceCopy || archive->isRunning() || !sql->isConnected())
        return;
    // Cleared before the copy starts, so a performance accepted while it is being written sets the
    // flag again and is covered by the next copy. When the checks above return early the flag
    // stays set, and the next tick tries again.
    performedSinceCopy = false;
    archive->start(archiveFolder(), settings.kortInt(), DayArchive::Kind::Periodic, Database::currentConfig());
}

bool Court::databaseAnswers()
{
    return Database::answers();
}

bool Court::databaseConnected() const
{
    return sql->isConnected();
}

Court::Status Court::status() const
{
    Status now;
    now.databaseConnected = databaseConnected();
    now.terminalsListening = server->isListening();
    now.terminalPort = server->configuredPort();
    now.terminalError = server->errorString();
    now.terminalConnections = server->connectionIds().size();
    // `run` is null before configure() and for sports or systems that have none; that counts as
    // not running.
    now.running = run && run->isRunning();
    now.liveListening = live->isListening();
    now.liveAddress = liveAddress();
    now.addresses = ipMonitor->allIps();
    now.cardTerminal = cardSocket;
    return now;
}

// ---------------------------------------------------------------------------
// Serving

Court::Opening Court::open()
{
    // The settings may name another court than the one held. With court 2 claimed and 3
    // configured, 2 is released first and then 3 is claimed; if that fails, `claimedCourt` becomes
    // 0 and the next open() tries again.
    const int court = settings.kortInt();
    if (court != claimedCourt) {
        DeviceRepository devices;
        if (claimedCourt != 0)
            devices.releaseCourt(claimedCourt);
        // Two copies of a court would both take judges, both answer the phones.
        claimedCourt = devices.claimCourt(court) ? court : 0;
    }
    if (claimedCourt == 0) {
        qWarning().noquote() << QStringLiteral("Court %1 is served by another copy of the program").arg(court);
        return Opening::Taken;
    }
    // The outcome is ignored on purpose of serving: a results page whose port is taken does not
    // keep the terminals from being served.
    startLiveResults();
    if (!server->isListening())
        server->startServer();
    // After PortClosed the claim is kept, so a later open() for the same court skips the claim and
    // tries the ports again.
    return server->isListening() ? Opening::Opened : Opening::PortClosed;
}

bool Court::serveConfigured()
{
    // Zero in any of the four settings means not configured, and the check comes before anything
    // is claimed or opened.
    if (settings.ksudInt() == 0 || settings.kortInt() == 0 || settings.vidInt() == 0 || settings.systInt() == 0) {
        qWarning().noquote() << QStringLiteral("Court: not configured (sport %1, court %2, system %3, judges %4); "
                                               "configure it once in the window")
                                    .arg(settings.vidInt())
                                    .arg(settings.kortInt())
                                    .arg(settings.systInt())
                                    .arg(settings.ksudInt());
        return false;
    }
    // Claiming a court is a database operation, so a missing connection is reported here and not
    // mistaken for a court that is taken.
    if (!databaseConnected()) {
        qWarning() << "Court: the database does not answer";
        return false;
    }
    switch (open()) {
    case Opening::Taken:
        return false;
    case Opening::PortClosed:
        qWarning().noquote() << QStringLiteral("Court: the terminals' port %1 could not be opened: %2")
                                    .arg(server->configuredPort())
                                    .arg(server->errorString());
        return false;
    case Opening::Opened:
        break;
    }
    // configure() has to precede takeUp(), which resumes the run and has the terminals announced
    // to the seats that configure() creates.
    configure();
    takeUp();
    qInfo().noquote() << QStringLiteral("Court %1: serving without a window (sport %2, system %3, %4 judges)")
                             .arg(claimedCourt)
                             .arg(settings.vidInt())
                             .arg(settings.systInt())
                             .arg(settings.ksudInt());
    return true;
}

bool Court::saveConfiguration()
{
    const QMap<QString, QString> map{{"court", QString::number(settings.kortInt())},
                                     {"system", QString::number(settings.systInt())},
                                     {"countJudges", QString::number(settings.ksudInt())},
                                     {"vidSport", QString::number(settings.vidInt())}};
    // settingsAdd() returning 0 is passed on as false.
    return sql->settingsAdd(map) != 0;
}

// Can be called again at any change of sport, system or number of judges. Pointers taken earlier
// from performanceRun(), judgeSeats() or the day getters dangle afterwards; the configured()
// signal at the end tells holders to fetch them anew.
void Court::configure()
{
    // Exactly one run answers the terminals: the old one goes with its seats.
    feed->attach(nullptr);
    // The feed has already let go of the run, and what was built on the run is deleted before it.
    // Each pointer is set to null because a branch below may leave it so, and the server's
    // handlers test it.
    delete flags;
    flags = nullptr;
    delete bouts;
    bouts = nullptr;
    delete day;
    day = nullptr;
    delete seats;
    seats = nullptr;
    delete run;
    run = nullptr;
    // Hapkido runs the cut-off system's day.
    const bool known = settings.vidInt() == 1 || settings.vidInt() == 2;
    // A run needs a known sport and a system from 1 to 3. Sport 1 with system 4, for example, ends
    // with neither run nor seats.
    const int system = settings.courtSystem();
    if (known && system >= 1 && system <= 3) {
        run = new ZAVO::PerformanceRun(this);
        wireRun();
        // The sport is tested before systems 2 and 3, so sport 2 with system 3 gets a CutOffDay,
        // while sport 1 with system 3 gets a FlagsDay.
        if (system == 1 || settings.vidInt() == 2) {
            day = new CutOffDay(run, this);
            day->setProtocolWriters(writers, &painter);
            connect(day, &CutOffDay::rankingChanged, this, &Court::rankingChanged);
        } else if (system == 2) {
            bouts = new BoutDay(run, this);
            bouts->setProtocolWriters(writers, &painter);
            connect(bouts, &BoutDay::rankingChanged, this, &Court::rankingChanged);
        } else if (system == 3) {
            flags = new FlagsDay(run, this);
        }
    }
    // Sport 2 gets seats even when its system gives no run, so setRun() may receive null here.
    if (settings.vidInt() == 2 || run) {
        seats = new JudgeSeats(settings.ksudInt(), sql, this);
        seats->setRun(run);
        connect(seats, &JudgeSeats::assignment, server, &ServerTCP::SendToDevice);
        if (run) {
            // Judges who graded with a registered card are named on their seats.
            connect(run, &ZAVO::PerformanceRun::gradesRead, seats,
                    [this] { seats->showCardHolders(run->data().idvist); });
            // The round's judges panel names the judges expected on the seats.
            connect(run, &ZAVO::PerformanceRun::started, seats,
                    [this] { seats->expectPanelOf(run->data().kategoria, run->data().krugNomer); });
        }
    }
    // Attached last, when the run is fully wired; a null run leaves the feed detached.
    feed->attach(run);
    emit configured();
}

// The writers are kept for the day objects that configure() creates later and also handed to those
// that exist now, so this may be called before or after it. Both days share the one `painter`,
// which is what lets reportsPending() count for the whole court.
void Court::setProtocolWriters(const ProtocolWriters &given)
{
    writers = given;
    results.setProtocolWriters(writers);
    if (day)
        day->setProtocolWriters(writers, &painter);
    if (bouts)
        bouts->setProtocolWriters(writers, &painter);
}

void Court::takeUp()
{
    if (run)
        run->resume();
    // Terminals still connected from before the court was configured again.
    server->reannounceTerminals();
}

void Court::stopServing()
{
    server->stopServer();
}

void Court::disconnectAllTerminals()
{
    // The message carries no socket because it is meant for every terminal. It is sent before the
    // seats are freed.
    server->SendToCLient(QJsonObject{{Protocol::command, Protocol::Out::DisconnectAll}});
    if (seats) {
        seats->releaseAll();
        // Every terminal goes, so none of them is pending any more.
        seats->clearPending();
    }
}

void Court::sendToTerminal(const QJsonObject &message)
{
    server->SendToDevice(message);
}

// ---------------------------------------------------------------------------
// The results page

bool Court::startLiveResults()
{
    // Stays true when the page is switched off or already listening; only a failed start makes it
    // false.
    bool ok = true;
    if (!settings.liveEnabledBool())
        live->stop();
    else if (!live->isListening())
        ok = live->start(quint16(settings.livePortInt()), settings.liveAddressString());
    feed->refreshAll();
    // Sent whatever the outcome, since listeners ask liveAddress() again and get an empty string
    // if the page is not up.
    emit liveAddressChanged();
    return ok;
}

// A specific listening address is used as it is. Otherwise the wired address is preferred to the
// wireless one, and the loopback address is the last resort, which works only on this machine.
QString Court::liveAddress() const
{
    if (!live->isListening())
        return {};
    // On every network the page is reached at the machine's first address.
    const QString host = live->address() != QLatin1String("0.0.0.0") ? live->address()
                         : !ipMonitor->ethernet().isEmpty()          ? ipMonitor->ethernet()
                         : !ipMonitor->wifi().isEmpty()              ? ipMonitor->wifi()
                                                                     : QStringLiteral("127.0.0.1");
    return QStringLiteral("http://%1:%2/").arg(host).arg(live->port());
}

void Court::listsChanged()
{
    feed->listChanged();
}

// Also the slot for the rankingChanged signals of the cut-off and side-by-side days, so their
// changes and corrections from outside reach the feed the same way.
void Court::rankingChanged(const QString &category, int round)
{
    feed->rankingChanged(category, round);
}

// ---------------------------------------------------------------------------
// Wiring

int Court::deviceSocket(int idDevice)
{
    // A device without a positive id counts as not found and gives 0, the value used throughout
    // for "not connected".
    const Device device = DeviceRepository().byId(idDevice).value;
    return device.id > 0 ? device.socket : 0;
}

// Called once from the constructor. The handlers capture `this` and not the run or the seats,
// because configure() replaces those while these connections stay.
void Court::wireServer()
{
    connect(server, &ServerTCP::databaseState, this, &Court::databaseState);
    // Judge terminals: announced, back after a drop, dropped, gone.
    connect(server, &ServerTCP::connect_judges, this, [this](int idDevice) {
        if (!seats)
            return;
        // The server knows the terminal it just registered: no statement for it.
        const QPair<QString, int> terminal = server->terminalOfDevice(idDevice);
        // An empty name means the server could not tell which terminal it is, so the seats are
        // given the device id instead.
        if (terminal.first.isEmpty())
            seats->announceDevice(idDevice);
        else
            seats->announce(terminal.first, terminal.second);
    });
    connect(server, &ServerTCP::judgeSeatAsked, this, [this](int idDevice, int judge, const QString &address) {
        if (seats)
            seats->announceDevice(idDevice, judge, address);
    });
    connect(server, &ServerTCP::reconnectJudges, this, [this](const QJsonObject &message) {
        if (seats)
            seats->terminalBack(message);
    });
    connect(server, &ServerTCP::sig_dickconnect, this, [this](int judge) {
        if (seats)
            seats->release(judge);
    });
    connect(server, &ServerTCP::terminalLeft, this, [this](const QString &name, int socket) {
        if (seats)
            seats->removeIfPending(name, socket);
        // The zero test matters: an unconnected device also has socket 0, and without it a
        // terminal leaving with socket 0 would count as the card terminal and emit a needless
        // change.
        if (socket != 0 && socket == cardSocket) {
            cardSocket = 0;
            emit cardTerminalChanged(0);
        }
        // Looping over pointers lets the three members be cleared in place. There is no break, so
        // a socket stored in more than one role is cleared from each.
        for (int *device : {&timekeeperSocket, &participantsSocket, &mainJudgeSocket}) {
            if (socket != 0 && *device == socket)
                *device = 0;
        }
        emit terminalLeft(name, socket);
    });

    // Grades: stored by the server, read back and echoed by the run.
    connect(server, &ServerTCP::perfomance_judges, this, [this](const QList<int> &ready) {
        if (!run)
            return;
        // Listeners hear of the readiness first; judgeJoined() may then lead the run to emit
        // further signals.
        emit judgesReady(ready);
        run->judgeJoined();
        // Joining again deletes that judge's grade: a complete form is open again.
        // Only then is it worth reading the grades back (every join would echo them).
        if (run->state() == ZAVO::PerformanceRun::GradesComplete)
            run->readGrades();
    });
    connect(server, &ServerTCP::read_ocenki, this, [this] {
        if (run)
            run->readGrades();
    });

    // The other devices: hapkido's timekeeper, participants display and main
    // judge, and the card terminal of the judges register.
    connect(server, &ServerTCP::connect_timekeeper, this,
            [this](int idDevice) { timekeeperSocket = deviceSocket(idDevice); });
    connect(server, &ServerTCP::connect_main_judges, this,
            [this](int idDevice) { mainJudgeSocket = deviceSocket(idDevice); });
    connect(server, &ServerTCP::connect_participants, this, [this](int idDevice) {
        participantsSocket = deviceSocket(idDevice);
        emit participantsDisplayConnected();
    });
    connect(server, &ServerTCP::connect_add_judges, this, [this](int idDevice) {
        // The socket is stored before the signal, so a slot that calls cardTerminal() sees the new
        // value. It is 0 if the device was not found.
        cardSocket = deviceSocket(idDevice);
        emit cardTerminalChanged(cardSocket);
    });
    connect(server, &ServerTCP::send_nfc_label, this, &Court::cardRead);
}

// Called for each new run. Deleting the old run drops its connections, so nothing is delivered
// twice after configure() is called again.
void Court::wireRun()
{
    using Run = ZAVO::PerformanceRun;
    // These five go out through SendToCLient, as the message that sends every terminal away does.
    // A message for a single terminal carries its socket and goes through SendToDevice.
    connect(run, &Run::startMessage, server, &ServerTCP::SendToCLient);
    connect(run, &Run::allJudgesReady, server, &ServerTCP::SendToCLient);
    connect(run, &Run::gradesEcho, server, &ServerTCP::SendToCLient);
    connect(run, &Run::stopMessage, server, &ServerTCP::SendToCLient);
    connect(run, &Run::cancelMessage, server, &ServerTCP::SendToCLient);
    // What was accepted since the last regular copy goes into the next one.
    connect(run, &Run::accepted, this, [this] { performedSinceCopy = true; });
    connect(run, &Run::accepted, this, &Court::performanceDone);
    connect(run, &Run::finished, this, &Court::performanceDone);
    // A terminal seated while every judge is already ready grades at once.
    connect(run, &Run::joinedAllReady, this, [this](const QJsonObject &join) {
        // The terminal is told before the signal is emitted, so it does not wait for what the
        // listeners do.
        server->SendToDevice(join);
        emit joinedAllReady();
    });
}

void Court::performanceDone()
{
    // The threads' allocators keep what was freed for their next requests, and
    // over a long day resident memory grew by a tenth while the data held
    // shrank. Every few performances, between one and the next (nobody is
    // grading), what is free is handed back to the system.
    if (++doneSinceTrim < trimEvery)
        return;
    // With trimEvery at 20, calls 1 to 19 return above; the twentieth resets the counter and goes
    // on to the trim.
    doneSinceTrim = 0;
#ifdef __GLIBC__
    // The zero timer puts the trim off until control is back in the event loop, so the direct
    // slots of the current signal finish first. malloc_trim exists only in glibc, hence the guard;
    // elsewhere just the counter runs.
    QTimer::singleShot(0, this, [] { malloc_trim(0); });
#endif
}

// ---------------------------------------------------------------------------
// Hapkido's devices

void Court::sendParticipantsList(const QString &category, int round)
{
    // With no display connected the list is not even read from the database.
    if (participantsSocket <= 0)
        return;
    // The query's object is used as the message itself, and the command, category and socket are
    // added to it. insert() replaces an existing key, so these values win over any of the same
    // name from the query.
    QJsonObject message = sql->selectParticipants(category, round);
    message.insert(Protocol::command, Protocol::Out::ParticipantsList);
    message.insert(QStringLiteral("categoria"), category);
    message.insert(Protocol::socket, participantsSocket);
    server->SendToDevice(message);
}

void Court::sendParticipantsNext(int number)
{
    if (participantsSocket <= 0)
        return;
    server->SendToDevice(QJsonObject{{Protocol::command, Protocol::Out::ParticipantsNext},
                                     {QStringLiteral("nomer"), number},
                                     {Protocol::socket, participantsSocket}});
}

void Court::toggleMainJudgeTimer()
{
    // The court keeps no state for this timer: starting and stopping send the same message, and
    // without a connected terminal nothing is sent.
    if (mainJudgeSocket > 0)
        server->SendToDevice(
            QJsonObject{{Protocol::command, Protocol::Out::MainJudgeTimer}, {Protocol::socket, mainJudgeSocket}});
}
