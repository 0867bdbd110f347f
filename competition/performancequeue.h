#pragma once

#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class SqlRequest;

// The performances of a competition system as the consoles list them: every
// column of the listing as text, the order of the queue kept by the
// secretary, and the form catalogue.
class PerformanceQueue
{
public:
    using Rows = QList<QStringList>;

    PerformanceQueue();
    ~PerformanceQueue();

    // The performances not yet finished, and all of them, of `system` (0: of
    // every system), in queue order; none when the database did not answer.
    std::optional<Rows> waiting(int system);
    std::optional<Rows> everything(int system);
    // One performance's listing row; none when it is gone or the database did not answer.
    std::optional<QStringList> performance(int id);
    // The traditional forms' names, in catalogue order.
    QStringList traditionalForms();
    // The secretary's ordering key of a waiting performance; false when not stored.
    bool reorder(int id, const QString &sortKey);

    // Rows stored before each had its system belong somewhere before they are listed.
    void settle(int system);
    // Every performance of `system` goes, with the queue and the rounds' progress.
    void clear(int system);
    // The category rounds with a judges panel, which clearing keeps.
    int keptPanels();

private:
    std::optional<Rows> rows(const QString &select, const QVariantList &binds);

    QScopedPointer<SqlRequest> sql;
};
