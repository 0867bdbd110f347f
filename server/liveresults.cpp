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
#include <sys/resource.h>
#include <thread>

namespace {
const char *const jsonType = "application/json; charset=utf-8";

// The page's connections are served by threads that yield to the court: a
// hall full of phones must not slow down a judge's grade.
class BackgroundPool : public httplib::TaskQueue
{
public:
    explicit BackgroundPool(size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            threads.emplace_back([this] { work(); });
    }
    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(fn));
        }
        cond.notify_one();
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
        }
    }

    std::vector<std::thread> threads;
    std::list<std::function<void()>> jobs;
    std::mutex mutex;
    std::condition_variable cond;
    bool stopping = false;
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
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    int port = 0;

    std::shared_ptr<const Documents> current()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return documents;
    }
};

LiveResults::LiveResults(QObject *parent)
    : QObject(parent)
    , shared(std::make_shared<Shared>())
{
    QFile page(QStringLiteral(":/live/index.html"));
    if (page.open(QIODevice::ReadOnly))
        shared->page = page.readAll().toStdString();

    // The handlers live inside the server that `shared` owns: a shared_ptr in
    // them would keep it alive for ever. They run only while the server
    // listens, and stop() joins its threads before `shared` can go.
    Shared *s = shared.get();
    httplib::Server &server = s->server;
    // Connections are served by a bounded pool: a page load is short, a
    // stream holds its thread until it ends; slow readers time out.
    server.new_task_queue = [] { return new BackgroundPool(maxClients); };
    // The library's default shares the port (SO_REUSEPORT): a second copy of
    // the program would serve 8080 as well and the phones would get either.
    // Address reuse only, so a busy port is refused.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void *>(&yes), sizeof(yes));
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
    server.Get("/api/now", json(&Shared::Documents::now));
    server.Get("/api/queue", json(&Shared::Documents::queue));
    server.Get("/api/categories", json(&Shared::Documents::categories));
    server.Get("/api/ranking", [s](const httplib::Request &req, httplib::Response &res) {
        const std::string category = req.get_param_value("category");
        const std::string roundText = req.get_param_value("round");
        char *end = nullptr;
        const long round = std::strtol(roundText.c_str(), &end, 10);
        if (category.empty() || roundText.empty() || *end != '\0' || round < 1 || round > 1000) {
            res.status = 400;
            res.set_content(errorJson("category and round (a number from 1) are required"), jsonType);
            return;
        }
        const std::string key = category + '\x1f' + std::to_string(round);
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
        auto seen = std::make_shared<quint64>(0);
        res.set_chunked_content_provider(
            // Exactly this type: the library then sends the stream as it is,
            // not through a compressor that would hold events back. An event
            // stream is UTF-8 by definition.
            "text/event-stream",
            [s, seen](size_t, httplib::DataSink &sink) {
                std::string message;
                {
                    std::unique_lock<std::mutex> lock(s->mutex);
                    // A comment now and then keeps proxies and phones from
                    // dropping a quiet stream, and finds readers that left.
                    s->changed.wait_for(lock, std::chrono::seconds(15),
                                        [&] { return s->stopping || s->documents->version != *seen; });
                    if (s->stopping)
                        return false;
                    if (s->documents->version != *seen) {
                        *seen = s->documents->version;
                        message = "id: " + std::to_string(*seen) + "\nevent: snapshot\ndata: " + s->documents->event
                                  + "\n\n";
                    } else {
                        message = ": still here\n\n";
                    }
                }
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

bool LiveResults::start(quint16 port)
{
    if (isListening())
        return true;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stopping = false;
    }
    const int bound = port == 0 ? shared->server.bind_to_any_port("0.0.0.0")
                                : (shared->server.bind_to_port("0.0.0.0", port) ? port : -1);
    if (bound <= 0) {
        qWarning().noquote() << QStringLiteral("LiveResults: port %1 for the results page is not free").arg(port);
        return false;
    }
    shared->port = bound;
    std::shared_ptr<Shared> s = shared;
    shared->listenEnded = false;
    shared->thread = std::thread([s] {
        s->server.listen_after_bind();
        s->listenEnded = true;
    });
    qWarning().noquote() << QStringLiteral("LiveResults: results page on port %1").arg(bound);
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

quint64 LiveResults::version() const
{
    return shared->current()->version;
}

QString LiveResults::rankingKey(const QString &category, int round)
{
    return category + QChar(0x1f) + QString::number(round);
}

void LiveResults::publish(const Snapshot &snapshot)
{
    auto documents = std::make_shared<Shared::Documents>();
    documents->now = toJson(snapshot.now);
    documents->queue = toJson(snapshot.queue);
    documents->categories = toJson(snapshot.categories);
    std::map<std::string, std::shared_ptr<const std::string>> changed;
    for (auto it = snapshot.rankings.cbegin(); it != snapshot.rankings.cend(); ++it)
        changed[it.key().toStdString()] = std::make_shared<const std::string>(toJson(it.value()));
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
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
