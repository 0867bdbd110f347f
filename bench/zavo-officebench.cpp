// zavo-officebench: what the results office adds to a venue's day, measured
// from outside while the courts judge (scripts/bench.sh office runs them).
//
//   zavo-officebench --page PORT --court N:PORT:PASSWORD... [--seconds S] [--streams K]
//
// Office lag: every 20 ms each court's binary log position is read on the
// court; a change seen there is timed until the office page's event stream
// shows that court at that position or later. Page latency: /api/now asked
// every 200 ms while K phones (default 200) hold the event stream.

#include "bench/benchsupport.h"
#include "office/officefeed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Bench;

namespace {
// A change read on a court that the office page has not shown yet. It waits in its court's list in
// `pending` until an event reports a position at or past `sequence`.
struct Pending
{
    quint64 sequence;
    // Nanoseconds on the `clock` of main(). A lag is the difference of two readings of that one
    // clock, so both ends must be stamped with it.
    qint64 seenAt;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("Port of the office page."),
                                        QStringLiteral("port"));
    const QCommandLineOption courtOption(QStringLiteral("court"), QStringLiteral("A court: number:port:root password."),
                                         QStringLiteral("n:port:password"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("How long."), QStringLiteral("s"),
                                           QStringLiteral("60"));
    const QCommandLineOption streamsOption(QStringLiteral("streams"), QStringLiteral("Phones on the event stream."),
                                           QStringLiteral("k"), QStringLiteral("200"));
    parser.addOptions({pageOption, courtOption, secondsOption, streamsOption});
    parser.process(app);
    const quint16 pagePort = quint16(parser.value(pageOption).toUInt());
    const int seconds = parser.value(secondsOption).toInt();

    QElapsedTimer clock;
    clock.start();
    QHash<int, QString> connections;
    // The highest sequence read so far on each court. A court not in here reads as 0, so its first
    // position above 0 counts as a change too.
    QHash<int, quint64> seenOnCourt;
    // The courts timer appends and the event stream's handler takes from the front. Both run in
    // the one event loop of main(), so no lock is needed.
    QHash<int, QList<Pending>> pending;
    for (const QString &spec : parser.values(courtOption)) {
        // A spec must split into exactly three parts, so a password containing a colon ends the
        // program with 2. A court that cannot be reached ends it with 1.
        const QStringList parts = spec.split(QLatin1Char(':'));
        if (parts.size() != 3)
            return 2;
        const int number = parts.at(0).toInt();
        const QString name = QStringLiteral("court%1").arg(number);
        // Each court gets a connection of its own name. Qt keeps it registered after `db` goes out
        // of scope, and the polling below finds it again by that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(parts.at(1).toInt());
        db.setUserName(QStringLiteral("root"));
        db.setPassword(parts.at(2));
        if (!db.open()) {
            std::fprintf(stderr, "court %d: no database\n", number);
            return 1;
        }
        connections.insert(number, name);
    }

    QVector<double> lags;
    QVector<double> answers;
    QNetworkAccessManager network;
    // One reader of the office page's event stream.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/events").arg(pagePort)));
    request.setRawHeader("Accept", "text/event-stream");
    QNetworkReply *events = network.get(request);
    QByteArray buffer;
    QObject::connect(events, &QNetworkReply::readyRead, [&] {
        // One readyRead may bring half an event or several. Whatever follows the last blank line
        // stays in `buffer` until the rest of it arrives.
        buffer += events->readAll();
        int end;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
            const QByteArray event = buffer.left(end);
            buffer.remove(0, end + 2);
            const int data = event.indexOf("data: ");
            if (data < 0)
                continue;
            // Stamped before the JSON is parsed, so that parsing is not counted as lag.
            const qint64 now = clock.nsecsElapsed();
            const QJsonObject snapshot = QJsonDocument::fromJson(event.mid(data + 6)).object();
            for (const QJsonValue &c :
                 snapshot.value(QStringLiteral("now")).toObject().value(QStringLiteral("courts")).toArray()) {
                const QJsonObject court = c.toObject();
                const int number = court.value(QStringLiteral("court")).toInt();
                const quint64 position = quint64(
                    court.value(QStringLiteral("link")).toObject().value(QStringLiteral("position")).toDouble());
                QList<Pending> &waiting = pending[number];
                // Only growing sequences are appended, so the list is ascending and the loop may
                // stop at the first one beyond `position`. With 10, 12 and 15 waiting, position 12
                // gives two lags and leaves 15 for a later event.
                while (!waiting.isEmpty() && waiting.first().sequence <= position)
                    lags << (now - waiting.takeFirst().seenAt) / 1e6;
            }
        }
    });

    QTimer courts;
    // A change is stamped when a poll finds it, up to about one interval after it was stored, so
    // this interval limits how finely a lag can be measured.
    courts.setInterval(20);
    QObject::connect(&courts, &QTimer::timeout, [&] {
        for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
            QSqlQuery q(QSqlDatabase::database(it.value()));
            // A failed read leaves the court's state as it was; the next tick asks again.
            if (!q.exec(QStringLiteral("SELECT @@gtid_binlog_pos")) || !q.next())
                continue;
            const quint64 sequence = OfficeFeed::sequences(q.value(0).toString()).value(it.key());
            // Several changes stored between two polls count as one, under the latest sequence.
            if (sequence > seenOnCourt.value(it.key())) {
                seenOnCourt.insert(it.key(), sequence);
                pending[it.key()].append({sequence, clock.nsecsElapsed()});
            }
        }
    });

    std::unique_ptr<LiveClients> phones;
    QTimer asking;
    asking.setInterval(200);
    QObject::connect(&asking, &QTimer::timeout, [&] {
        // Each request has its own timer on the heap: it must outlive this slot, and requests
        // overlap when an answer takes longer than 200 ms. The finished handler frees it, whether
        // the request succeeded or not.
        auto *timer = new QElapsedTimer;
        timer->start();
        QNetworkReply *reply
            = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/now").arg(pagePort))));
        QObject::connect(reply, &QNetworkReply::finished, [&answers, reply, timer] {
            // Failed requests are left out of the percentiles and of the printed number of
            // answers.
            if (reply->error() == QNetworkReply::NoError)
                answers << timer->nsecsElapsed() / 1e6;
            delete timer;
            reply->deleteLater();
        });
    });

    // The phones first, then the measuring once they are all on.
    phones = std::make_unique<LiveClients>(pagePort, parser.value(streamsOption).toInt());
    // The wait grows with the number of phones: 200 of them give 200 * 10 + 1000 = 3000 ms.
    QTimer::singleShot(parser.value(streamsOption).toInt() * 10 + 1000, [&] {
        courts.start();
        asking.start();
    });
    // The time runs from here, so it includes the wait above: the default 60 s with 200 phones
    // leaves about 57 s of measuring.
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    // Changes still in `pending` at this point have no lag and are not part of these figures.
    std::printf("office lag (stored on a court until on the office page): p50 %.0f ms, p99 %.0f ms (%d changes)\n",
                percentile(lags, 0.5), percentile(lags, 0.99), int(lags.size()));
    std::printf("office page /api/now with %d event streams open: p50 %.1f ms, p99 %.1f ms (%d answers); "
                "streams received %lld bytes\n",
                parser.value(streamsOption).toInt(), percentile(answers, 0.5), percentile(answers, 0.99),
                int(answers.size()), phones->received());
    return 0;
}
