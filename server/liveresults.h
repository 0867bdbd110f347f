#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

// The court's read-only results page on the hall's network: HTTP on its own
// threads, serving only the latest snapshot that the event-loop thread
// publishes. The HTTP threads never touch the database or any widget.
class LiveResults : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultPort = 8080;
    static constexpr int maxStreams = 200;   // open /events streams
    static constexpr int maxClients = 240;   // connections served at once (the streams among them)
    static constexpr int maxWaiting = 64;    // accepted connections waiting for a thread
    static constexpr int maxPerAddress = 12; // one phone or one machine: a browser's few connections and a stream
    // File descriptors the page leaves to the terminal server and the database.
    static constexpr int terminalReserve = 512;
    // A request must arrive whole within this; output may wait unread this long.
    static constexpr int requestMs = 4000;
    static constexpr int writeMs = 5000;
    static constexpr int stallMs = 5000;

    // `pageResource`: the page served at "/" (the results office serves its own).
    explicit LiveResults(QObject *parent = nullptr, const QString &pageResource = QStringLiteral(":/live/index.html"));
    ~LiveResults() override;

    // Listens on `address` only (the hall's network, not necessarily the
    // terminals'); port 0 picks a free one. False when the port cannot be had.
    bool start(quint16 port, const QString &address = QStringLiteral("127.0.0.1"));
    void stop();
    bool isListening() const;
    quint16 port() const;
    QString address() const { return listenAddress; }
    int openStreams() const;
    // Connections open now, streams and requests alike.
    int openConnections() const;
    quint64 version() const;

    // What the page shows: "now", "queue" and "categories" replaced whole;
    // of the rankings of the category rounds ("category\x1Fround" ->
    // document) only those that changed, or all when `allRankings` is set.
    struct Snapshot
    {
        QJsonObject now;
        QJsonObject queue;
        QJsonObject categories;
        QHash<QString, QJsonObject> rankings;
        bool allRankings = false;
        bool queueChanged = true; // the event carries the queue only when it changed
        // The medals of the finished categories and the clubs' standings, when they changed.
        QJsonObject medals;
        bool medalsChanged = false;
    };
    // From the event-loop thread; every open stream hears of the new version.
    void publish(const Snapshot &snapshot);
    // Several courts' rankings are told apart by the court (0: one court).
    static QString rankingKey(const QString &category, int round, int court = 0);

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    QString listenAddress;
    QJsonObject publishedCategories; // what /api/categories holds, to write it out only when it changes
};
