/*
 * Turns the rounds of a category's ranking into tabs of tables and, where an export folder is
 * given, into CSV files with the same cells. showCategory drives the work: it removes the old
 * tabs, has buildTable lay out each round's JSON, writes the file from the finished table and
 * collects the outcome in a Shown, which report later tells the operator. The tables carry their
 * own data for later questions: the performance id sits in the cells' user role and the round
 * number in the "round" property. Selection, double clicks and currentRound read it from there.
 */
#include "consoles/rankingtabs.h"

#include "competition/rankings.h"
#include "dialogs/operatordialogs.h"
#include "domain/athletestatus.h"
#include "domain/payloads.h"
#include "domain/rankingexport.h"
#include "domain/scoring.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QStatusBar>
#include <QTableWidget>

namespace {
// The header and the cells of a ranking table, as the CSV file holds them.
QList<QStringList> tableRows(const QTableWidget *table)
{
    // Row 0 is the header, followed by the table's rows in order. A cell without an item becomes
    // an empty string, so all rows keep the same width. Header items are used unchecked: the table
    // must have a label for every column, as buildTable gives it.
    QList<QStringList> rows;
    QStringList header;
    for (int c = 0; c < table->columnCount(); ++c)
        header << table->horizontalHeaderItem(c)->text();
    rows << header;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->columnCount(); ++c)
            row << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << row;
    }
    return rows;
}
} // namespace

RankingTabs::RankingTabs(QWidget *parent)
    : QTabWidget(parent)
{}

RankingTabs::~RankingTabs() = default;

QString RankingTabs::gradesCell(const Rankings::Round &round, int idPerformance, int idFirstForm)
{
    // Two text lines for one performance: accuracy grades of all judges, then their presentation
    // grades in the same judge order. An id without grades yields two empty lists.
    auto lines = [&round](int id) {
        QList<int> accuracy, presentation;
        for (const QJsonValue &value : round.grades.value(id).value(Payload::ocenki).toArray()) {
            accuracy << value.toObject().value(Payload::ocenkiT).toInt();
            presentation << value.toObject().value(Payload::ocenkiP).toInt();
        }
        return Scoring::gradeLine(accuracy) + QLatin1Char('\n') + Scoring::gradeLine(presentation);
    };
    // With two forms, the first form's pair of lines stands above the second's, parted by a blank
    // line. For idFirstForm 12 and idPerformance 15 the cell shows 12, a blank line, then 15; an
    // idFirstForm of 0 leaves just the one pair.
    if (idFirstForm > 0)
        return lines(idFirstForm) + QStringLiteral("\n\n") + lines(idPerformance);
    return lines(idPerformance);
}

QTableWidget *RankingTabs::buildTable(const Rankings::Round &round)
{
    const QJsonValue ranking = round.ranking.value(QStringLiteral("rang"));
    if (!ranking.isArray())
        return nullptr;
    static const QStringList scoreHeaders{"Место", "Спортсмен", "Оценки", "Презентация", "Сумма общая", "Оценка"};
    // Lists with the athletes' details show them (and write them to the
    // ranking file) after the scores; a list of names keeps today's columns.
    // Only the details the list gave have a column.
    static const QStringList detailHeaders{"Рег. №", "Клуб", "Регион", "Год рождения", "Пол"};
    // Parallel to detailHeaders: the same index picks the JSON key here and its caption there, so
    // both lists must be extended or reordered together.
    static const QStringList detailKeys{"reg", "club", "region", "birthYear", "sex"};
    const QJsonArray entries = ranking.toArray();
    QList<int> details;
    // Collects the indexes of keys that at least one athlete has. If entries hold only "club" and
    // "sex", details is {1, 4} and the table gets 6 + 2 = 8 columns; athletes lacking a value get
    // an empty cell.
    for (int k = 0; k < detailKeys.size(); ++k) {
        for (const QJsonValue &v : entries) {
            if (v.toObject().contains(detailKeys.at(k))) {
                details << k;
                break;
            }
        }
    }
    QStringList headers = scoreHeaders;
    for (int k : qAsConst(details))
        headers << detailHeaders.at(k);
    auto *rankTable = new QTableWidget(entries.size(), headers.size());
    rankTable->setHorizontalHeaderLabels(headers);
    rankTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    rankTable->setSelectionMode(QAbstractItemView::SingleSelection);
    rankTable->setShowGrid(true);
    for (int r = 0; r < entries.size(); ++r) {
        const QJsonObject e = entries.at(r).toObject();
        // An athlete who left the round has the status for a place, and a
        // result only if they had one.
        const QString status = AthleteStatus::caption(e.value("status").toString());
        // An entry that does not say otherwise counts as scored. When it is false, the grades and
        // sums stay blank, though a rematch note is still added to the total.
        const bool scored = e.value("scored").toBool(true);
        QString total = scored ? e.value("rang_tot").toString() : QString();
        if (e.contains("rematch"))
            total += QStringLiteral(" (переигровка %1)").arg(e.value("rematch").toString());
        QString athlete = e.value("rang_athlethe").toString();
        if (!e.value("statusReason").toString().isEmpty())
            athlete += QStringLiteral("\n") + e.value("statusReason").toString();
        // The order must match scoreHeaders, with the details following. A status caption takes
        // the place's cell; otherwise the place is used, and an entry without one falls back to
        // its position, so the third row shows 3.
        QStringList cells{
            status.isEmpty() ? QString::number(e.value("place").toInt(r + 1)) : status,
            athlete,
            scored ? gradesCell(round, e.value("rang_idperfomance").toInt(), e.value("rang_idperfomance_pred").toInt())
                   : QString(),
            scored ? e.value("rang_sumpres").toString() : QString(),
            scored ? e.value("rang_sumobsh").toString() : QString(),
            total};
        for (int k : qAsConst(details)) {
            // Details may be JSON numbers or strings. toString() on a number would give an empty
            // text, hence the separate branch.
            const QJsonValue value = e.value(detailKeys.at(k));
            cells << (value.isDouble() ? QString::number(value.toInt()) : value.toString());
        }
        for (int c = 0; c < cells.size(); ++c) {
            auto *cell = new QTableWidgetItem(cells.at(c));
            cell->setTextAlignment(Qt::AlignCenter);
            // Stored on every cell of the row; column 0 is the one read back by the double click
            // and by selectedPerformance.
            cell->setData(Qt::UserRole, e.value("rang_idperfomance").toInt());
            rankTable->setItem(r, c, cell);
        }
    }
    rankTable->resizeColumnsToContents();
    // Done once the cells are filled, since the grades and a status reason take several lines and
    // need taller rows.
    rankTable->resizeRowsToContents();
    rankTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rankTable->setProperty("round", round.round);
    connect(rankTable, &QTableWidget::cellDoubleClicked, this, [this, rankTable](int row) {
        if (const QTableWidgetItem *item = rankTable->item(row, 0))
            emit performanceActivated(item->data(Qt::UserRole).toInt());
    });
    return rankTable;
}

RankingTabs::Shown RankingTabs::showCategory(const QString &category,
                                             const std::optional<QList<Rankings::Round>> &rounds,
                                             const std::function<QString()> &folder)
{
    Shown shown;
    // Without rounds the previous category's tabs stay as they are and `built` remains false. An
    // empty list is different: it clears the tabs and sets `built`.
    if (!rounds)
        return shown;
    shown.built = true;
    // One category at a time: the tabs of the previous click go.
    while (count() > 0) {
        // removeTab only takes the page out of the widget and does not delete it, so the page is
        // fetched first and deleted here.
        QWidget *page = widget(0);
        removeTab(0);
        delete page;
    }
    for (int k = 1; k <= rounds->size(); ++k) {
        const Rankings::Round &round = rounds->at(k - 1);
        // These fields are updated before the table is built, so a round without a table counts
        // too. lastRound and proposed are overwritten on each pass and end with the last round's
        // values, while anyProposed stays true once any round proposed someone.
        shown.lastRound = round.round;
        shown.proposed = Scoring::advanceCount(shown.lastRound, round.placed);
        shown.anyProposed = shown.anyProposed || shown.proposed > 0;
        QTableWidget *built = buildTable(round);
        if (!built)
            continue;
        table = built;
        shown.anyTable = true;
        const QString into = folder();
        if (!into.isEmpty()) {
            // k is the position in the list, counted from 1, and goes into both the file name and
            // the tab title. A round without a table still uses up its number: if the second is
            // skipped, the tabs are 1 and 3.
            const QString path = rankingCsvPath(into, category, k);
            (writeRankingCsv(into, category, k, tableRows(table)) ? shown.written : shown.failed) << path;
        }
        addTab(table, QStringLiteral("Круг ") + QString::number(k));
    }
    show();
    return shown;
}

int RankingTabs::selectedPerformance() const
{
    // The cast gives null when there is no tab. selectedRows() lists rows that are selected in
    // full, which the SelectRows behaviour set in buildTable ensures.
    const auto *shown = qobject_cast<const QTableWidget *>(currentWidget());
    if (!shown || shown->selectionModel()->selectedRows().isEmpty())
        return 0;
    const QTableWidgetItem *item = shown->item(shown->selectionModel()->selectedRows().first().row(), 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

int RankingTabs::currentRound() const
{
    // Reads the property set by buildTable, that is the round's own number and not the tab's
    // position; 0 when no tab is shown.
    return currentWidget() ? currentWidget()->property("round").toInt() : 0;
}

void RankingTabs::report(QWidget *parent, const Shown &shown, QStatusBar *status)
{
    // Both parts can apply to one ranking, with some files written and others not. The warning
    // comes first, then the status line shows the written paths for 30000 ms.
    if (!shown.failed.isEmpty())
        dialogs().warning(parent, QStringLiteral("Ранжирование"),
                          QStringLiteral("Не удалось записать:\n") + shown.failed.join(QLatin1Char('\n')));
    if (!shown.written.isEmpty())
        status->showMessage(QStringLiteral("Ранжирование записано: ") + shown.written.join(QStringLiteral(", ")),
                            30000);
}
