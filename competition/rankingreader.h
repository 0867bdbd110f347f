#pragma once

#include "domain/medals.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>

#include <atomic>

// Reads the rankings of many category rounds, and the standings of their
// categories, on a thread and a database connection of its own: a long day's
// earlier rounds reach the results page without holding up the court's
// thread, where the judges' grades are stored and echoed.
class RankingReader : public QObject
{
    Q_OBJECT

public:
    struct Standing
    {
        bool finished = false;
        QList<Medals::Placed> placed;
    };
    // Some of the rounds asked for, read.
    struct Batch
    {
        int generation = 0;
        QHash<QString, QJsonObject> rankings; // by LiveResults::rankingKey
        // The categories all of whose rounds asked for are read by now.
        QHash<QString, Standing> standings;
        bool last = false; // nothing more comes for this request
    };

    explicit RankingReader(QObject *parent = nullptr);
    ~RankingReader() override;

    // Reads these rounds as the court's `system` ranks them; they arrive a
    // batch at a time. A new request stops an older one (its batches carry
    // the older generation).
    void read(const QList<QPair<QString, int>> &rounds, int system, int generation);

signals:
    void batchRead(const RankingReader::Batch &batch);

private:
    void work(const QList<QPair<QString, int>> &rounds, int system, int generation);

    const QString connection; // this reader's own, on its thread
    quint64 openedFor = 0;    // the court's connection it followed (touched on the reader's thread only)
    QThread thread;
    QObject *worker;
    std::atomic<int> wanted{0};
};

Q_DECLARE_METATYPE(RankingReader::Batch)
