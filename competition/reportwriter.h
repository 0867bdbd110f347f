#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Paints the court's PDF files on a thread of its own, one after another in
// the order they were given, so a round's protocol (tens of milliseconds of
// painting) never holds up the grades of the next athlete. A file given
// later (a correction written again) is painted after the earlier one of the
// same round, never before it.
class ReportWriter : public QObject
{
    Q_OBJECT
public:
    // What a job paints: the files it wrote (empty: none could be).
    using Painting = std::function<QStringList()>;

    explicit ReportWriter(QObject *parent = nullptr);
    // Paints what was given before it goes.
    ~ReportWriter() override;

    // `painting` runs after everything given before it; `done` gets the
    // files written on this object's thread.
    void write(Painting painting, std::function<void(const QStringList &)> done);
    // As write, waiting for it: for a file the caller reports at once.
    QStringList writeNow(const Painting &painting);

    // On `writer`, or at once on this thread without one (a day built alone);
    // no `painting` (nothing to paint) reports no file, in the same turn.
    static void paint(ReportWriter *writer, const Painting &painting,
                      const std::function<void(const QStringList &)> &done);
    static QStringList paintNow(ReportWriter *writer, const Painting &painting);
    // Jobs given and not yet painted and reported.
    int pending() const { return *queued; }

private:
    QThread thread;
    QObject *worker = nullptr;
    std::shared_ptr<std::atomic<int>> queued = std::make_shared<std::atomic<int>>(0);
};
