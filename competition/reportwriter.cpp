#include "competition/reportwriter.h"

ReportWriter::ReportWriter(QObject *parent)
    : QObject(parent)
    , worker(new QObject)
{
    thread.setObjectName(QStringLiteral("zavo-reports"));
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start(QThread::LowPriority);
}

ReportWriter::~ReportWriter()
{
    // Whatever is queued is still painted: a protocol once promised is written.
    QMetaObject::invokeMethod(
        worker, [] {}, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

void ReportWriter::write(Painting painting, std::function<void(const QStringList &)> done)
{
    ++*queued;
    // This object outlives every job (its destructor waits for them), and a
    // reply posted to it is dropped if it goes before the reply is taken.
    QMetaObject::invokeMethod(
        worker,
        [this, painting = std::move(painting), done = std::move(done)] {
            const QStringList written = painting();
            QMetaObject::invokeMethod(
                this,
                [this, done, written] {
                    // Counted until what it set off is on its way.
                    done(written);
                    --*queued;
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ReportWriter::paint(ReportWriter *writer, const Painting &painting,
                         const std::function<void(const QStringList &)> &done)
{
    const Painting job = painting ? painting : [] { return QStringList(); };
    if (writer)
        writer->write(job, done);
    else
        done(job());
}

QStringList ReportWriter::paintNow(ReportWriter *writer, const Painting &painting)
{
    if (!painting)
        return {};
    return writer ? writer->writeNow(painting) : painting();
}

QStringList ReportWriter::writeNow(const Painting &painting)
{
    QStringList written;
    ++*queued;
    QMetaObject::invokeMethod(
        worker,
        [&] {
            written = painting();
            --*queued;
        },
        Qt::BlockingQueuedConnection);
    return written;
}
