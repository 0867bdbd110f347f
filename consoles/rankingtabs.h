#pragma once

#include "competition/rankings.h"

#include <QString>
#include <QTabWidget>

#include <functional>

class QStatusBar;
class QTableWidget;

// The ranking of one category: a tab per round ("Круг 1", "Круг 2", ...), each
// a table of places with the judges' grades, each also written as a CSV file.
class RankingTabs : public QTabWidget
{
    Q_OBJECT

public:
    explicit RankingTabs(QWidget *parent = nullptr);
    ~RankingTabs() override;

    struct Shown
    {
        bool built = false; // false: the category has no rounds
        int lastRound = 0;  // the number of the last round listed
        int proposed = 0;   // athletes the last round proposes for the next one
        bool anyProposed = false;
        bool anyTable = false;
        QStringList written; // the files written
        QStringList failed;  // the files that could not be written
    };

    // Replaces the tabs with those of `category`, whose `rounds` the court
    // read (none: it could not). `folder` is asked once per round for the
    // export folder; an empty answer skips that round's file.
    Shown showCategory(const QString &category, const std::optional<QList<Rankings::Round>> &rounds,
                       const std::function<QString()> &folder);
    // Tells the operator which files were written (status line) and which
    // could not be (a warning).
    static void report(QWidget *parent, const Shown &shown, QStatusBar *status);
    // The table of the last round built.
    QTableWidget *lastTable() const { return table; }
    // The performance of the ranking row chosen on the tab on show (0: none),
    // and that tab's round.
    int selectedPerformance() const;
    int currentRound() const;

signals:
    // A ranking row was double-clicked: its performance.
    void performanceActivated(int id);

private:
    QTableWidget *buildTable(const Rankings::Round &round);
    static QString gradesCell(const Rankings::Round &round, int idPerformance, int idFirstForm);

    QTableWidget *table = nullptr;
};
