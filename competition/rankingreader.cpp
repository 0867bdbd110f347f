#include "competition/rankingreader.h"

#include "competition/livefeed.h"
#include "competition/standings.h"
#include "server/liveresults.h"
#include "store/database.h"
#include "store/sqlrequest.h"

#include <QSqlDatabase>

#include <memory>

#include <malloc.h>
#include <sys/resource.h>

namespace {
// Rankings handed over at once: the page gets them in a few snapshots, not one per round.
constexpr int roundsPerBatch = 25;
} // namespace

RankingReader::RankingReader(QObject *parent)
    : QObject(parent)
    , connection(QStringLiteral("zavo-ranking-reader-%1").arg(quintptr(this), 0, 16))
    , worker(new QObject)
{
    qRegisterMetaType<RankingReader::Batch>();
    thread.setObjectName(QStringLiteral("RankingReader"));
    worker->moveToThread(&thread);
    thread.start();
    // Behind the court's own thread whenever both want the processor.
    QMetaObject::invokeMethod(worker, [] { setpriority(PRIO_PROCESS, 0, 10); });
}

RankingReader::~RankingReader()
{
    wanted = -1; // a read under way stops at its next round
    QMetaObject::invokeMethod(
        worker, [this] { Database::closeConnection(connection); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    delete worker;
}

void RankingReader::read(const QList<QPair<QString, int>> &rounds, int system, int generation)
{
    wanted = generation;
    QMetaObject::invokeMethod(worker, [this, rounds, system, generation] { work(rounds, system, generation); });
}

void RankingReader::work(const QList<QPair<QString, int>> &rounds, int system, int generation)
{
    // On the reader's thread. The reader outlives this call: its destructor
    // waits for the thread.
    const QString &name = connection;
    if (QSqlDatabase::contains(name) && openedFor != Database::generation())
        Database::closeConnection(name); // the court's database was opened again, maybe elsewhere
    if (!QSqlDatabase::contains(name)) {
        openedFor = Database::generation();
        if (!Database::openConnection(name))
            Database::closeConnection(name);
    }
    std::unique_ptr<SqlRequest> sql(QSqlDatabase::contains(name) ? new SqlRequest(name) : nullptr);

    // A category's standing once every round asked for of it is read.
    QHash<QString, int> roundsLeft;
    for (const auto &r : rounds)
        ++roundsLeft[r.first];
    Batch batch;
    batch.generation = generation;
    auto handOver = [this, &batch, generation](bool last) {
        batch.last = last;
        QMetaObject::invokeMethod(this, [this, batch] { emit batchRead(batch); });
        batch = Batch();
        batch.generation = generation;
    };
    int inBatch = 0;
    for (const auto &r : rounds) {
        if (wanted != generation || !sql)
            break;
        batch.rankings.insert(LiveResults::rankingKey(r.first, r.second),
                              LiveFeed::rankingDocument(*sql, r.first, r.second, system));
        if (--roundsLeft[r.first] == 0) {
            Standing standing;
            standing.placed = Standings::ofCategory(*sql, r.first, &standing.finished);
            batch.standings.insert(r.first, standing);
        }
        if (++inBatch == roundsPerBatch) {
            inBatch = 0;
            handOver(false);
        }
    }
    handOver(true);
    sql.reset();
    // What the reading held goes back to the system: the court runs all day
    // and this thread may not read again.
    malloc_trim(0);
}
