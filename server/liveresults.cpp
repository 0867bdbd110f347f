#include "server/liveresults.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const char *const jsonType = "application/json; charset=utf-8";

using Clock = std::chrono::steady_clock;

// Set on the thread that turns a connection away without serving it.
thread_local bool turningAway = false;

// The page's connections are served by threads that yield to the court: a
// hall full of phones must not slow down a judge's grade. The pool holds at
// most `budget` connections (served and waiting); the file descriptors beyond
// it stay with the terminal server, so a connection over budget is answered
// "busy" at once and closed.
class BackgroundPool : public httplib::TaskQueue
{
public:
    BackgroundPool(size_t threadCount, size_t budget)
        : budget(budget)
    {
        for (size_t i = 0; i < threadCount; ++i)
            threads.emplace_back([this] { work(); });
    }
    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (held < budget) {
                ++held;
                jobs.push_back(std::move(fn));
                cond.notify_one();
                return;
            }
        }
        // On the accepting thread: the connection is only answered and closed.
        turningAway = true;
        fn();
        turningAway = false;
    }
    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        cond.notify_all();
        for (std::thread &t : threads)
            t.join();
    }

private:
    void work()
    {
        setpriority(PRIO_PROCESS, 0, 10); // this thread only, on Linux
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cond.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping && jobs.empty())
                    return;
                fn = std::move(jobs.front());
                jobs.pop_front();
            }
            fn();
            std::lock_guard<std::mutex> lock(mutex);
            --held;
        }
    }

    const size_t budget;
    size_t held = 0;
    std::vector<std::thread> threads;
    std::list<std::function<void()>> jobs;
    std::mutex mutex;
    std::condition_variable cond;
    bool stopping = false;
};

bool waitFor(int fd, short events, int milliseconds)
{
    pollfd p{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

void addressOf(const sockaddr_storage &address, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// One connection of the page, with the limits the library's own stream lacks:
// a request must arrive whole before its deadline (a header line now and then
// does not keep it open), and output that waits unread longer than the stall
// limit ends the connection.
class GuardedStream : public httplib::Stream
{
public:
    GuardedStream(socket_t sock, int requestMs, int writeMs, int stallMs)
        : sock(sock)
        , requestMs(requestMs)
        , writeMs(writeMs)
        , stallMs(stallMs)
    {}

    // A new request may begin: reading is bounded by a fresh deadline.
    void beginRequest()
    {
        reading = true;
        late = false;
        deadline = Clock::now() + std::chrono::milliseconds(requestMs);
    }

    bool is_readable() const override { return waitFor(sock, POLLIN, remainingMs()); }

    bool is_writable() const override { return !stalled() && waitFor(sock, POLLOUT, writeMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!reading || !waitFor(sock, POLLIN, remainingMs())) {
            late = true;
            return -1;
        }
        ssize_t n;
        do {
            n = ::recv(sock, ptr, size, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        reading = false; // the answer has begun: the request was whole
        if (stalled() || !waitFor(sock, POLLOUT, writeMs))
            return -1;
        ssize_t n;
        do {
            n = ::send(sock, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    socket_t socket() const override { return sock; }
    // Whether the request did not arrive whole in time.
    bool wasLate() const { return late; }

private:
    int remainingMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? int(left) : 0;
    }

    // Whether what was sent has waited unread too long: the reader stopped.
    bool stalled() const
    {
        int unsent = 0;
        if (ioctl(sock, TIOCOUTQ, &unsent) != 0 || unsent == 0) {
            drainedAt = Clock::now();
            return false;
        }
        return Clock::now() - drainedAt > std::chrono::milliseconds(stallMs);
    }

    const socket_t sock;
    const int requestMs;
    const int writeMs;
    const int stallMs;
    bool reading = false;
    bool late = false;
    Clock::time_point deadline = Clock::now();
    mutable Clock::time_point drainedAt = Clock::now();
};

const char busyAnswer[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                          "Retry-After: 10\r\nConnection: close\r\nContent-Length: 17\r\n\r\n"
                          "{\"error\":\"busy\"}";

// The library's server with the page's limits on every connection: how many
// one address may hold, how long a request may take to arrive, how long
// output may wait unread.
class GuardedServer : public httplib::Server
{
public:
    std::mutex mutex;
    std::map<std::string, int> perAddress;

    // Every open connection ends now: a reader waiting for a request (up to
    // its deadline) or for output gives up at once, so a stop never waits.
    int connections()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(open.size());
    }

    void shutdownAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (socket_t sock : open)
            ::shutdown(sock, SHUT_RDWR);
    }

private:
    std::set<socket_t> open; // not yet closed: removed before the close, under the mutex

    bool process_and_close_socket(socket_t sock) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open.insert(sock);
        }
        std::string ip;
        int port = 0;
        GuardedStream stream(sock, LiveResults::requestMs, LiveResults::writeMs, LiveResults::stallMs);
        stream.get_remote_ip_and_port(ip, port);
        bool admitted = !turningAway;
        if (admitted) {
            std::lock_guard<std::mutex> lock(mutex);
            admitted = perAddress[ip] < LiveResults::maxPerAddress;
            if (admitted)
                ++perAddress[ip];
        }
        if (!admitted) {
            // Never blocks: a fresh connection's send buffer takes it whole.
            ::send(sock, busyAnswer, sizeof busyAnswer - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            serve(stream);
            std::lock_guard<std::mutex> lock(mutex);
            if (--perAddress[ip] == 0)
                perAddress.erase(ip);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            open.erase(sock);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }

    void serve(GuardedStream &stream)
    {
        for (size_t served = 0; served < keep_alive_max_count_ && svr_sock_ != INVALID_SOCKET; ++served) {
            // Between two requests of a kept-alive connection it may be idle
            // for the keep-alive time, not longer.
            if (served > 0 && !waitFor(stream.socket(), POLLIN, int(keep_alive_timeout_sec_ * 1000)))
                return;
            stream.beginRequest();
            bool closed = false;
            const bool last = served + 1 == keep_alive_max_count_;
            if (!process_request(stream, last, closed, nullptr) || closed || stream.wasLate())
                return;
        }
    }
};

std::string toJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string errorJson(const char *message)
{
    return std::string("{\"error\":\"") + message + "\"}";
}
} // namespace

// The published documents, ready to send; replaced whole under the mutex.
struct LiveResults::Shared
{
    struct Documents
    {
        quint64 version = 0;
        std::string now = "{}";
        std::string queue = "{}";
        std::string categories = "{}";
        std::string medals = "{\"categories\":[],\"clubs\":[]}";
        std::string event = "{}";
        // Shared between versions: a grade does not copy the rankings.
        std::shared_ptr<const std::map<std::string, std::shared_ptr<const std::string>>> rankings
            = std::make_shared<std::map<std::string, std::shared_ptr<const std::string>>>();
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<const Documents> documents = std::make_shared<Documents>();
    bool stopping = false;
    std::atomic<int> streams{0};
    std::string page;
    std::string script; // what every page shares
    GuardedServer server;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    int port = 0;
    size_t budget = maxClients;
    socket_t listening = -1;

    std::shared_ptr<const Documents> current()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return documents;
    }
};

LiveResults::LiveResults(QObject *parent, const QString &pageResource)
    : QObject(parent)
    , shared(std::make_shared<Shared>())
{
    QFile page(pageResource);
    if (page.open(QIODevice::ReadOnly))
        shared->page = page.readAll().toStdString();
    QFile script(QStringLiteral(":/live/page.js"));
    if (script.open(QIODevice::ReadOnly))
        shared->script = script.readAll().toStdString();

    // The handlers live inside the server that `shared` owns: a shared_ptr in
    // them would keep it alive for ever. They run only while the server
    // listens, and stop() joins its threads before `shared` can go.
    Shared *s = shared.get();
    httplib::Server &server = s->server;
    // Connections are served by a bounded pool: a page load is short, a
    // stream holds its thread until it ends; slow readers time out.
    server.new_task_queue = [s] { return new BackgroundPool(maxClients, s->budget); };
    // The library's default shares the port (SO_REUSEPORT): a second copy of
    // the program would serve 8080 as well and the phones would get either.
    // Address reuse only, so a busy port is refused.
    server.set_socket_options([s](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void *>(&yes), sizeof(yes));
        s->listening = sock;
    });
    server.set_keep_alive_timeout(1);
    server.set_keep_alive_max_count(20);
    server.set_read_timeout(5);
    server.set_write_timeout(5);
    server.set_payload_max_length(8 * 1024);
    server.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});

    auto json = [s](std::string Shared::Documents::*member) {
        return [s, member](const httplib::Request &, httplib::Response &res) {
            res.set_content(s->current().get()->*member, jsonType);
        };
    };
    server.Get("/", [s](const httplib::Request &, httplib::Response &res) {
        res.set_content(s->page, "text/html; charset=utf-8");
    });
    server.Get("/page.js", [s](const httplib::Request &, httplib::Response &res) {
        res.set_content(s->script, "text/javascript; charset=utf-8");
    });
    server.Get("/api/now", json(&Shared::Documents::now));
    server.Get("/api/queue", json(&Shared::Documents::queue));
    server.Get("/api/categories", json(&Shared::Documents::categories));
    server.Get("/api/medals", json(&Shared::Documents::medals));
    server.Get("/api/ranking", [s](const httplib::Request &req, httplib::Response &res) {
        const std::string category = req.get_param_value("category");
        const std::string roundText = req.get_param_value("round");
        const std::string courtText = req.get_param_value("court");
        char *end = nullptr;
        const long round = std::strtol(roundText.c_str(), &end, 10);
        char *courtEnd = nullptr;
        const long court = std::strtol(courtText.c_str(), &courtEnd, 10);
        if (category.empty() || roundText.empty() || *end != '\0' || round < 1 || round > 1000
            || (!courtText.empty() && (*courtEnd != '\0' || court < 1 || court > 9999))) {
            res.status = 400;
            res.set_content(errorJson("category and round (a number from 1) are required"), jsonType);
            return;
        }
        std::string key = category + '\x1f' + std::to_string(round);
        if (!courtText.empty())
            key += '\x1f' + std::to_string(court);
        const auto documents = s->current();
        const auto found = documents->rankings->find(key);
        if (found == documents->rankings->end()) {
            res.status = 404;
            res.set_content(errorJson("no such category round"), jsonType);
            return;
        }
        res.set_content(*found->second, jsonType);
    });
    server.Get("/events", [s](const httplib::Request &, httplib::Response &res) {
        if (s->streams.fetch_add(1) >= maxStreams) {
            --s->streams;
            res.status = 503;
            res.set_header("Retry-After", "10");
            res.set_content(errorJson("too many live streams, poll /api/now"), jsonType);
            return;
        }
        struct Progress
        {
            quint64 seen = 0;
            Clock::time_point lastSent = Clock::now();
        };
        auto progress = std::make_shared<Progress>();
        res.set_chunked_content_provider(
            // Exactly this type: the library then sends the stream as it is,
            // not through a compressor that would hold events back. An event
            // stream is UTF-8 by definition.
            "text/event-stream",
            [s, progress](size_t, httplib::DataSink &sink) {
                std::string message;
                {
                    std::unique_lock<std::mutex> lock(s->mutex);
                    // Woken every second at least, so a reader that stopped
                    // reading is found within the stall limit.
                    s->changed.wait_for(lock, std::chrono::seconds(1),
                                        [&] { return s->stopping || s->documents->version != progress->seen; });
                    if (s->stopping)
                        return false;
                    if (s->documents->version != progress->seen) {
                        progress->seen = s->documents->version;
                        message = "id: " + std::to_string(progress->seen)
                                  + "\nevent: snapshot\ndata: " + s->documents->event + "\n\n";
                    } else if (Clock::now() - progress->lastSent >= std::chrono::seconds(15)) {
                        // A comment now and then keeps proxies and phones from
                        // dropping a quiet stream, and finds readers that left.
                        message = ": still here\n\n";
                    }
                }
                if (message.empty())
                    return sink.is_writable();
                progress->lastSent = Clock::now();
                return sink.is_writable() && sink.write(message.data(), message.size());
            },
            [s](bool) { --s->streams; });
    });
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.status == 404 && res.body.empty())
            res.set_content(errorJson("not found"), jsonType);
    });
}

LiveResults::~LiveResults()
{
    stop();
}

bool LiveResults::start(quint16 port, const QString &address)
{
    if (isListening())
        return true;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stopping = false;
    }
    // The page may hold what the open-file limit leaves beyond the terminals' reserve.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const long spare = long(files.rlim_cur) - terminalReserve;
        shared->budget = size_t(qBound(16L, spare, long(maxClients + maxWaiting)));
    } else {
        shared->budget = maxClients + maxWaiting;
    }
    const std::string host = address.toStdString();
    const int bound
        = port == 0 ? shared->server.bind_to_any_port(host) : (shared->server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        qWarning().noquote()
            << QStringLiteral("LiveResults: port %1 on %2 for the results page is not free").arg(port).arg(address);
        return false;
    }
    shared->port = bound;
    // The library listens with a backlog of a few connections: a burst of
    // them (or someone opening many) would make a phone's connection wait
    // for the system's one-second retry. Listening again only enlarges it.
    if (shared->listening >= 0)
        ::listen(shared->listening, SOMAXCONN);
    listenAddress = address;
    std::shared_ptr<Shared> s = shared;
    shared->listenEnded = false;
    shared->thread = std::thread([s] {
        s->server.listen_after_bind();
        s->listenEnded = true;
    });
    qWarning().noquote() << QStringLiteral("LiveResults: results page on %1 port %2").arg(address).arg(bound);
    return true;
}

void LiveResults::stop()
{
    if (!shared->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stopping = true;
    }
    shared->changed.notify_all();
    // A stop before the listening thread has begun to listen is lost, and the
    // join would wait for ever: wait until it listens (or has given up).
    while (!shared->server.is_running() && !shared->listenEnded)
        std::this_thread::yield();
    shared->server.stop();
    shared->server.shutdownAll();
    shared->thread.join();
    shared->port = 0;
}

bool LiveResults::isListening() const
{
    return shared->thread.joinable() && shared->port > 0;
}

quint16 LiveResults::port() const
{
    return quint16(shared->port);
}

int LiveResults::openStreams() const
{
    return shared->streams.load();
}

int LiveResults::openConnections() const
{
    return shared->server.connections();
}

quint64 LiveResults::version() const
{
    return shared->current()->version;
}

QString LiveResults::rankingKey(const QString &category, int round, int court)
{
    QString key = category + QChar(0x1f) + QString::number(round);
    if (court > 0)
        key += QChar(0x1f) + QString::number(court);
    return key;
}

void LiveResults::publish(const Snapshot &snapshot)
{
    auto documents = std::make_shared<Shared::Documents>();
    documents->now = toJson(snapshot.now);
    documents->queue = toJson(snapshot.queue);
    // The categories and the medals are written out only when they changed:
    // on a long day they are the largest documents.
    const bool categoriesChanged = snapshot.categories != publishedCategories;
    if (categoriesChanged) {
        documents->categories = toJson(snapshot.categories);
        publishedCategories = snapshot.categories;
    }
    if (snapshot.medalsChanged)
        documents->medals = toJson(snapshot.medals);
    std::map<std::string, std::shared_ptr<const std::string>> changed;
    for (auto it = snapshot.rankings.cbegin(); it != snapshot.rankings.cend(); ++it)
        changed[it.key().toStdString()] = std::make_shared<const std::string>(toJson(it.value()));
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (!categoriesChanged)
            documents->categories = shared->documents->categories;
        if (!snapshot.medalsChanged)
            documents->medals = shared->documents->medals;
        if (snapshot.allRankings) {
            documents->rankings
                = std::make_shared<const std::map<std::string, std::shared_ptr<const std::string>>>(std::move(changed));
        } else if (!changed.empty()) {
            auto merged = std::make_shared<std::map<std::string, std::shared_ptr<const std::string>>>(
                *shared->documents->rankings);
            for (auto &entry : changed)
                (*merged)[entry.first] = entry.second;
            documents->rankings = merged;
        } else {
            documents->rankings = shared->documents->rankings;
        }
        documents->version = shared->documents->version + 1;
        QJsonObject event{{"version", qint64(documents->version)}, {"now", snapshot.now}};
        if (snapshot.queueChanged)
            event.insert(QStringLiteral("queue"), snapshot.queue);
        documents->event = toJson(event);
        shared->documents = documents;
    }
    shared->changed.notify_all();
}
