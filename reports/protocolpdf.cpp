/*
 * Turns rounds, medal lists and judge statistics into HTML and prints them as A4 PDF files. The
 * write functions each build one HTML string; writeResults() and writeMedals() pass it to
 * printHtml(), while writeConsistency() fills its own QTextDocument, because its charts must be
 * registered there as images. Both ways end in print(), the one place that touches the disk. The
 * Html functions return fragments to be joined in page order, with the style first. No state is
 * shared between calls, and text is escaped where it is inserted, so the fragments must not be
 * escaped again.
 */
#include "reports/protocolpdf.h"

#include "domain/payloads.h"
#include "domain/rankingexport.h"
#include "domain/scoring.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace ProtocolPdf {

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Returns markup when struck, so the result goes into the page without further escaping.
QString pointText(int tenths, bool struck)
{
    const QString text = Payload::gradeText(tenths);
    return struck ? QStringLiteral("<s>%1</s>").arg(text) : text;
}

// Has to stand at the start of every page's HTML. headerHtml() adds it for the round protocols;
// writeMedals() and writeConsistency() have no such header and add it themselves.
const char *const style = "<style>table { border-collapse: collapse; } td, th { border: 1px solid #888; "
                          "padding: 2px 4px; } th { background: #eee; } .small { font-size: small; }</style>";

// Declared ahead because printHtml() calls it before its definition; the later unnamed namespace
// is the same one, so both refer to one function.
bool print(QTextDocument &document, const QString &path, bool landscape);

} // namespace

// One form's grades: "3.8 3.7 <s>4.0</s> ..." over two lines (technique, presentation).
QString gradesHtml(const Protocol::Form &form, int judges)
{
    // Collects the grades by judge number first, so that the output follows the seats and not the
    // order of the array. The pair holds technique first, presentation second.
    QMap<int, QPair<int, int>> byJudge;
    // A missing or non-array value gives an empty array, and every seat then shows a dash. A
    // second entry for the same judge replaces the first, and one without a number lands under 0,
    // which the loop below never reads.
    for (const QJsonValue &value : form.grades.value(Payload::ocenki).toArray()) {
        const QJsonObject entry = value.toObject();
        byJudge.insert(entry.value(Payload::ocenkiNomsud).toInt(),
                       {entry.value(Payload::ocenkiT).toInt(), entry.value(Payload::ocenkiP).toInt()});
    }
    QStringList accuracy, presentation;
    for (int n = 1; n <= judges; ++n) {
        // A seat without grades keeps its place with a dash in both lines, so the n-th mark in a
        // line belongs to judge n. With three judges and none from the second, the lines read "a —
        // c".
        if (!byJudge.contains(n)) {
            accuracy << QStringLiteral("—");
            presentation << QStringLiteral("—");
            continue;
        }
        // The struck fields hold judge numbers, not grades, so just that judge's mark is crossed
        // out even when others gave the same one. Technique and presentation are struck
        // independently.
        accuracy << pointText(byJudge.value(n).first, n == form.struck.accuracyMin || n == form.struck.accuracyMax);
        presentation << pointText(byJudge.value(n).second,
                                  n == form.struck.presentationMin || n == form.struck.presentationMax);
    }
    return accuracy.join(QLatin1Char(' ')) + QStringLiteral("<br/>") + presentation.join(QLatin1Char(' '));
}

namespace {
// «Судья n — name» for every seat of the panel and every seat that graded; a
// registered card of someone else that graded on a panel's seat is named too.
QString panelHtml(const Round &round)
{
    // Maps each seat that graded to the name on its card; if a seat occurs twice in sitting, the
    // later name stays.
    QMap<int, QString> cards;
    for (const auto &judge : round.sitting)
        cards.insert(judge.first, judge.second);
    // Starts from the panel's seats and appends those that graded outside it. With a panel of 1
    // and 3 and a card on 2 the list is 1, 3, 2, hence the sort below.
    QList<int> seats = round.panel.keys();
    for (int seat : cards.keys())
        if (!round.panel.contains(seat))
            seats << seat;
    std::sort(seats.begin(), seats.end());
    QStringList lines;
    for (int seat : seats) {
        // The panel's name comes first, and the card's name is used just for a seat the panel
        // lacks.
        const QString name = round.panel.value(seat, cards.value(seat));
        QString line = name.isEmpty() ? QStringLiteral("Судья %1").arg(seat)
                                      : QStringLiteral("Судья %1 — %2").arg(seat).arg(escaped(name));
        const QString card = cards.value(seat);
        // Names the card when it differs from the panel. With panel 1 = A, 2 = B and cards 2 = C,
        // 3 = D, seat 1 shows A, seat 2 shows B with C in brackets, and seat 3 shows D alone.
        if (round.panel.contains(seat) && !card.isEmpty() && card != name)
            line += QStringLiteral(" (оценки с карты: %1)").arg(escaped(card));
        lines << line;
    }
    return QStringLiteral("<p><b>Судейская бригада</b><br/>%1</p>").arg(lines.join(QStringLiteral("<br/>")));
}
} // namespace

QString headerHtml(const Round &round, const QString &title)
{
    // This list reaches the page only for a round without a panel; otherwise the bracketed part
    // stays empty and panelHtml() names the judges instead.
    QStringList judges;
    for (const auto &judge : round.sitting)
        judges << (judge.second.isEmpty()
                       ? QStringLiteral("судья %1").arg(judge.first)
                       : QStringLiteral("судья %1 — %2").arg(judge.first).arg(escaped(judge.second)));
    // With a panel the judges are listed under the line, seat by seat.
    const QString sat
        = round.panel.isEmpty() ? QStringLiteral(" (%1)").arg(judges.join(QStringLiteral(", "))) : QString();
    QString html = QLatin1String(style);
    html += QStringLiteral("<h2>%1</h2>")
                .arg(escaped(round.competition.isEmpty() ? QStringLiteral("Соревнования") : round.competition));
    // The last two placeholders touch, so the bracketed names follow the number of judges directly
    // and leave no gap when there are none. An invalid acceptance time prints as a dash.
    html += QStringLiteral("<p><b>%1.</b> Корт %2. Категория: <b>%3</b>. Круг %4.<br/>"
                           "Последнее выступление принято: %5. Судей: %6%7.</p>")
                .arg(escaped(title))
                .arg(round.court)
                .arg(escaped(round.category))
                .arg(round.round)
                .arg(round.lastAccepted.isValid() ? round.lastAccepted.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                                  : QStringLiteral("—"))
                .arg(round.judges)
                .arg(sat);
    if (!round.panel.isEmpty())
        html += panelHtml(round);
    if (!round.draw.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(escaped(round.draw));
    return html;
}

QString correctionsHtml(const QList<Correction::Record> &corrections)
{
    // Returns nothing at all, not even the heading, so callers can append the result without
    // checking.
    if (corrections.isEmpty())
        return {};
    // Five columns, each wider than its longest word across a portrait page.
    QString html = QStringLiteral(
        "<h3>Исправления после принятия</h3><table width=\"100%\"><tr><th width=\"17%\">Спортсмен</th>"
        "<th width=\"25%\">Исправлено</th><th width=\"22%\">Причина</th><th width=\"20%\">Распорядился</th>"
        "<th width=\"16%\">Время</th></tr>");
    for (const Correction::Record &c : corrections) {
        const QString field = c.change.field;
        // The field name decides both the wording and the number format: "deduction" is a plain
        // count, "accuracy" is technique, and any other value is labelled presentation.
        const bool deduction = field == QLatin1String("deduction");
        // Grades as the terminals give them, deductions as a count.
        auto shown = [deduction](int value) { return deduction ? QString::number(value) : Payload::gradeText(value); };
        const QString what = deduction ? QStringLiteral("вычеты 0.3")
                                       : QStringLiteral("судья %1, %2")
                                             .arg(c.change.judge)
                                             .arg(field == QLatin1String("accuracy") ? QStringLiteral("техника")
                                                                                     : QStringLiteral("презентация"));
        // The last arg() call fills the six placeholders %3 to %8 at once. The line break inside
        // the date format contains no format letters, so it passes through and puts the time under
        // the date.
        html += QStringLiteral("<tr><td>%1</td><td>пхумсе %2, %3: <b>%4 → %5</b></td><td>%6</td><td>%7</td>"
                               "<td>%8</td></tr>")
                    .arg(escaped(c.athlete))
                    .arg(c.change.form)
                    .arg(what, shown(c.change.oldValue), shown(c.change.newValue), escaped(c.reason),
                         escaped(c.orderedBy), c.at.toString(QStringLiteral("dd.MM.yyyy<br/>HH:mm")));
    }
    return html + QStringLiteral("</table>");
}

QString signaturesHtml()
{
    return QStringLiteral("<br/><p>Главный судья ______________________ &nbsp;&nbsp;&nbsp; "
                          "Секретарь ______________________</p>"
                          "<p class=\"small\">ZAVO-сервер %1</p>")
        .arg(QStringLiteral(ZAVO_VERSION));
}

// Serves pages made of text and tables alone. A page with pictures needs its own document, as in
// writeConsistency(), since there is no way here to add image resources.
bool printHtml(const QString &html, const QString &title, const QString &path, bool landscape)
{
    QTextDocument document;
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    document.setHtml(html);
    return print(document, path, landscape);
}

namespace {

bool print(QTextDocument &document, const QString &path, bool landscape)
{
    // Written beside the old file and put in its place only when whole: a
    // failed rewrite never leaves an older protocol that looks like the new one.
    QSaveFile file(path);
    // Fails when the temporary file cannot be created, for example in a missing or read-only
    // directory.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The inner block destroys the writer before commit(), so the PDF is complete and nothing
        // still uses the file when it takes its final place.
        QPdfWriter writer(&file);
        // Returning here skips commit(), so QSaveFile drops the temporary file and whatever stood
        // at the path stays.
        if (!writer.setPageSize(QPageSize(QPageSize::A4)))
            return false;
        writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("ZAVO " ZAVO_VERSION));
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        QFont font(QStringLiteral("DejaVu Sans"));
        // Landscape is used for the wider tables and gets the smaller type.
        font.setPointSizeF(landscape ? 8 : 9);
        document.setDefaultFont(font);
        // Page numbers come with the document's own pagination.
        document.print(&writer);
    }
    // Success is known only here: a write error during printing makes commit() return false, which
    // the callers pass on.
    return file.commit();
}

// The deviation of one judge form by form, as a small line chart: a point at
// each form the judge graded, over the numbers of the report's forms.
QImage chart(const QList<QPair<int, double>> &deviations, int forms)
{
    // Pixel geometry of the picture. The plot is 100 pixels high, so 0.01 point is one pixel; the
    // space left of it holds the scale and the space below it the form numbers and caption.
    const int width = 640, plotLeft = 34, plotRight = 630, top = 10, bottom = 110, height = 150;
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before anything is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    // Image rows grow downwards, hence the subtraction: 0 lies at 110, 0.25 at 85 and 1.0 at 10.
    // Larger deviations are held at the top line, so the chart alone does not tell 1.0 from 1.4.
    auto y = [&](double points) { return bottom - qMin(1.0, points) * (bottom - top); };
    // Spreads forms 1 to n evenly, 6 pixels in from both ends: with 5 forms they stand 146 apart,
    // from 40 to 624. A single form goes to the middle, which also avoids dividing by zero.
    auto x = [&](int form) {
        return forms > 1 ? plotLeft + 6 + (form - 1) * (plotRight - plotLeft - 12.0) / (forms - 1)
                         : (plotLeft + plotRight) / 2.0;
    };
    for (int level = 0; level <= 4; ++level) { // 0 to 1.0 point in 0.25 steps
        painter.setPen(QColor(200, 200, 200));
        painter.drawLine(QPointF(plotLeft, y(level / 4.0)), QPointF(plotRight, y(level / 4.0)));
        // Every second line gets a figure: 0.0, 0.5 and 1.0.
        if (level % 2 == 0) {
            painter.setPen(QColor(90, 90, 90));
            painter.drawText(QRectF(0, y(level / 4.0) - 8, plotLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(level / 4.0, 'f', 1));
        }
    }
    // Form numbers along the axis; with many forms every n-th, so they never overlap.
    const int step = qMax(1, (forms + 29) / 30);
    // The step above rounds up, so about thirty numbers are written at most: 30 forms give 1, 31
    // give 2, 61 give 3.
    painter.setPen(QColor(60, 60, 60));
    for (int form = 1; form <= forms; ++form) {
        const int past = (form - 1) % step;                  // forms since the last number written
        // With 63 forms the step is 3 and 61 is written; 63 is two past it, and 4 >= 3 writes it
        // too. With 62 forms the last is one past, 2 < 3, and it is left out.
        const bool last = form == forms && 2 * past >= step; // the last one, when not too close
        if (past != 0 && !last)
            continue;
        painter.drawLine(QPointF(x(form), bottom), QPointF(x(form), bottom + 3));
        painter.drawText(QRectF(x(form) - 15, bottom + 4, 30, 14), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(form));
    }
    painter.drawText(QRectF(plotLeft, bottom + 20, plotRight - plotLeft, 16), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("форма"));
    painter.setPen(QPen(QColor(21, 101, 192), 2));
    QPolygonF line;
    // Only graded forms have a point, so the line runs straight across a form this judge did not
    // grade.
    for (const auto &point : deviations)
        line << QPointF(x(point.first), y(point.second));
    painter.drawPolyline(line);
    // The dots show where the grades really are, and they are all that is visible when the judge
    // has a single one, as a line needs two points.
    for (const QPointF &point : line)
        painter.drawEllipse(point, 3, 3);
    return image;
}

// "1 — Иванов И. И." for a registered judge's card, "1" for a seat alone.
QString judgeName(const Protocol::JudgeStats &s)
{
    // Returns plain text, so whoever puts it into HTML has to escape it, as writeConsistency()
    // does.
    return s.name.isEmpty() ? QString::number(s.judge) : QStringLiteral("%1 — %2").arg(s.judge).arg(s.name);
}

// A count of struck grades: whole, or with one decimal where a tie was shared.
QString countText(double count)
{
    // Shared ties add fractions, so a sum may miss a whole number by a rounding error:
    // 2.9999999999 still prints as "3", while 1.5 stays "1.5" and a third prints as "0.3".
    const double whole = std::round(count);
    return std::abs(count - whole) < 1e-9 ? QString::number(qint64(whole)) : QString::number(count, 'f', 1);
}

} // namespace

// Uses the same categories twice, once for the medal tables and once for the club standings, so
// the two parts agree on what is finished. Returns false when printing fails.
bool writeMedals(const QString &path, const QString &competition, int court, const QList<Medals::Category> &categories,
                 const Medals::Rule &rule)
{
    QString html = QLatin1String(style);
    html += QStringLiteral("<h2>%1</h2>")
                .arg(escaped(competition.isEmpty() ? QStringLiteral("Соревнования") : competition));
    html += QStringLiteral("<p><b>Медали и командный зачёт.</b> Корт %1. Завершённых категорий: %2. "
                           "Медалей в категории (золото/серебро/бронза): %3. Составлено %4.</p>")
                .arg(court)
                .arg(categories.size())
                .arg(rule.countsText(), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    // With no categories this sentence takes the place of the medal tables; the standings heading
    // and table header still follow.
    if (categories.isEmpty())
        html += QStringLiteral("<p>Ни одна категория ещё не завершена.</p>");
    for (const Medals::Category &c : categories) {
        html += QStringLiteral("<h3>%1</h3><table width=\"100%\"><tr><th>Медаль</th><th>Место</th><th>Спортсмен</th>"
                               "<th>Клуб, регион, год, рег. №</th></tr>")
                    .arg(escaped(c.name));
        for (const Medals::Winner &w : c.winners) {
            html += QStringLiteral("<tr><td>%1</td><td align=\"center\">%2</td><td><b>%3</b></td><td>%4</td></tr>")
                        .arg(Medals::medalName(w.medal))
                        .arg(w.place)
                        .arg(escaped(w.athlete.name), escaped(w.athlete.detailsText()));
        }
        html += QStringLiteral("</table>");
    }
    const QList<Medals::Club> clubs = Medals::standings(categories, rule);
    // The order and the places come from Medals::standings(); the heading only spells out the rule
    // that was passed to it.
    html += QStringLiteral("<h3>Командный зачёт (%1)</h3>")
                .arg(rule.byPoints ? QStringLiteral("по очкам: золото %1, серебро %2, бронза %3")
                                         .arg(rule.goldPoints)
                                         .arg(rule.silverPoints)
                                         .arg(rule.bronzePoints)
                                   : QStringLiteral("по медалям: золото, затем серебро, затем бронза"));
    // The points column exists only when ranking by points. The header and each club row test the
    // same flag and must stay in step, or the columns no longer match.
    html += QStringLiteral("<table width=\"100%\"><tr><th>Место</th><th>Клуб</th><th>Золото</th><th>Серебро</th>"
                           "<th>Бронза</th>%1</tr>")
                .arg(rule.byPoints ? QStringLiteral("<th>Очки</th>") : QString());
    for (const Medals::Club &club : clubs) {
        html += QStringLiteral("<tr><td align=\"center\">%1</td><td>%2</td><td align=\"center\">%3</td>"
                               "<td align=\"center\">%4</td><td align=\"center\">%5</td>%6</tr>")
                    .arg(club.place)
                    .arg(escaped(club.club))
                    .arg(club.gold)
                    .arg(club.silver)
                    .arg(club.bronze)
                    .arg(rule.byPoints ? QStringLiteral("<td align=\"center\">%1</td>").arg(club.points) : QString());
    }
    html += QStringLiteral("</table>") + signaturesHtml();
    return printHtml(html, QStringLiteral("Медали и командный зачёт"), path, false);
}

bool writeResults(const QString &path, const Round &round)
{
    // The longest list of forms sets the column count, with at least one so that the table keeps
    // its shape without athletes. It also picks the orientation at the end: one form with five
    // judges stays portrait, while a second form or a sixth judge turns the page.
    int formCount = 1;
    for (const Protocol::Athlete &a : round.athletes)
        formCount = qMax(formCount, a.forms.size());
    QString html = headerHtml(round, QStringLiteral("Протокол результатов"));
    html += QStringLiteral("<table width=\"100%\"><tr><th>Место</th><th>№</th><th>Спортсмен</th>");
    for (int f = 1; f <= formCount; ++f)
        html += QStringLiteral("<th>Пхумсе %1</th><th>Оценки судей 1–%2</th>").arg(f).arg(round.judges);
    html += QStringLiteral("<th>Итог</th><th>Примечание</th></tr>");
    for (const Protocol::Athlete &a : round.athletes) {
        // A status, when there is one, stands in the place column instead of the number, and its
        // reason follows in the notes.
        html += QStringLiteral("<tr><td align=\"center\"><b>%1</b></td><td align=\"center\">%2</td><td>%3</td>")
                    .arg(a.status.isEmpty() ? QString::number(a.place) : escaped(a.status))
                    .arg(a.nomer)
                    .arg(escaped(a.name)
                         + (a.details.isEmpty()
                                ? QString()
                                : QStringLiteral("<br/><span class=\"small\">%1</span>").arg(escaped(a.details))));
        for (int f = 0; f < formCount; ++f) {
            // Athletes with fewer forms get blank cells, so their total still stands under its
            // heading.
            if (f >= a.forms.size()) {
                html += QStringLiteral("<td></td><td></td>");
                continue;
            }
            const Protocol::Form &form = a.forms.at(f);
            // Left empty without deductions, so the cell has no stray line break.
            const QString deducted
                = form.deductions.isEmpty()
                      ? QString()
                      : QStringLiteral("<br/><span class=\"small\">%1</span>")
                            .arg(escaped(Payload::deductionCaption(int(form.deductions.size()), form.deductions)));
            // The arguments go by number, not position: %5, the deductions, belongs to the first
            // cell although %4, the judges' grades, comes after it in the text.
            html += QStringLiteral("<td align=\"center\">%1<br/><span class=\"small\">%2 / %3</span>%5</td>"
                                   "<td class=\"small\">%4</td>")
                        .arg(Scoring::text(form.scoreWithDeductions()), Scoring::text(form.score.accuracy),
                             Scoring::text(form.score.presentation), gradesHtml(form, round.judges), deducted);
        }
        QStringList notes;
        if (!a.statusReason.isEmpty())
            notes << escaped(a.statusReason);
        // Full equality is matched by its exact text, so the string must equal the one stored in
        // decidedBy; any other value is printed as the criterion that settled an equal total.
        if (!a.decidedBy.isEmpty())
            notes << (a.decidedBy == QLatin1String("полное равенство")
                          ? QStringLiteral("полное равенство: общее место")
                          : QStringLiteral("при равном итоге: ") + a.decidedBy);
        // A negative value means no rematch, so a rematch score of 0 is still printed.
        if (a.rematch >= 0)
            notes << QStringLiteral("переигровка: %1").arg(Scoring::text(a.rematch));
        if (a.advances)
            notes << QStringLiteral("<b>в следующий круг</b>");
        // The total stays blank for an athlete who was not scored, so it is not mistaken for a
        // real zero.
        html += QStringLiteral("<td align=\"center\"><b>%1</b></td><td>%2</td></tr>")
                    .arg(a.scored ? Scoring::text(a.total) : QString(), notes.join(QStringLiteral("; ")));
    }
    html += QStringLiteral("</table><p class=\"small\">Пхумсе: оценка формы (с вычетами), под ней техника / "
                           "презентация и вычеты с причинами. "
                           "Оценки судей: верхняя строка — техника, нижняя — презентация; зачёркнуты "
                           "отброшенные крайние оценки.</p>")
            + correctionsHtml(round.corrections) + signaturesHtml();
    // Two forms, or seven judges, do not fit across a portrait page.
    return printHtml(html, QStringLiteral("Протокол: %1, круг %2").arg(round.category).arg(round.round), path,
                     formCount > 1 || round.judges > 5);
}

bool writeConsistency(const QString &path, const QString &title, const QList<Protocol::GradedForm> &forms)
{
    // Created up front because the charts are added to it as resources while the HTML is still
    // being built.
    QTextDocument document;
    QString html = QLatin1String(style);
    html += QStringLiteral("<h2>Согласованность судей</h2><p>%1. Форм: %2. Отклонение — расстояние оценки "
                           "от усечённого среднего формы (крайние отброшены, как при подсчёте), в баллах. "
                           "Когда крайнюю оценку поставили несколько судей, отброшенная оценка делится между "
                           "ними поровну (например, по 0.5 у двух).</p>")
                .arg(escaped(title))
                .arg(forms.size());
    // Across a landscape page every column is wider than its longest word:
    // headers break only at their <br/>, never inside a word.
    html += QStringLiteral("<table width=\"100%\"><tr><th width=\"20%\">Судья</th><th width=\"6%\">Форм</th>"
                           "<th width=\"9%\">Откл.<br/>техника</th><th width=\"12%\">Откл.<br/>презентация</th>"
                           "<th width=\"11%\">Отброшена<br/>как высшая</th><th width=\"11%\">Отброшена<br/>"
                           "как низшая</th><th width=\"31%\">Наибольшее отклонение</th></tr>");
    // One entry per judge, used twice: for the table rows here and for the charts after the
    // legend, so both come in the same order.
    const QList<Protocol::JudgeStats> stats = Protocol::consistency(forms);
    for (const Protocol::JudgeStats &s : stats)
        html += QStringLiteral("<tr><td>%1</td><td align=\"center\">%2</td><td align=\"center\">"
                               "%3</td><td align=\"center\">%4</td><td align=\"center\">%5</td><td align=\"center\">"
                               "%6</td><td>%7 (%8)</td></tr>")
                    .arg(escaped(judgeName(s)))
                    .arg(s.forms)
                    .arg(s.accuracyDeviation, 0, 'f', 2)
                    .arg(s.presentationDeviation, 0, 'f', 2)
                    .arg(countText(s.droppedHigh), countText(s.droppedLow))
                    .arg(s.largest, 0, 'f', 1)
                    .arg(escaped(s.largestWhere));
    html += QStringLiteral("</table>");
    // The charts' forms by number.
    QStringList legend;
    // Numbers the forms from 1 in list order, the same numbers the chart writes along its axis.
    // Sorting or filtering the list just for the legend would attach labels to the wrong points.
    for (int i = 0; i < forms.size(); ++i)
        legend << QStringLiteral("%1 — %2").arg(i + 1).arg(escaped(forms.at(i).label));
    html += QStringLiteral("<p class=\"small\"><b>Формы на графиках:</b> %1.</p>")
                .arg(legend.join(QStringLiteral("; ")));
    for (const Protocol::JudgeStats &s : stats) {
        // The name's hash keeps entries apart that share a judge number but not a name; under one
        // resource name the later chart would replace the earlier one.
        const QString name = QStringLiteral("chart%1_%2").arg(s.judge).arg(qHash(s.name));
        document.addResource(QTextDocument::ImageResource, QUrl(name), chart(s.deviations, forms.size()));
        // The image source must be exactly the name registered above. The size scales the 640 by
        // 150 picture down and keeps its proportions, so new chart dimensions need new numbers
        // here.
        html += QStringLiteral("<p>Судья %1: отклонение по формам (0–1 балл; по оси — номер формы)<br/><img src=\"%2\" "
                               "width=\"560\" height=\"131\"/></p>")
                    .arg(escaped(judgeName(s)))
                    .arg(name);
    }
    // The report is not signed, so it ends with the version line alone instead of
    // signaturesHtml().
    html += QStringLiteral("<p class=\"small\">ZAVO-сервер %1</p>").arg(QStringLiteral(ZAVO_VERSION));
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Согласованность судей: ") + title);
    document.setHtml(html);
    return print(document, path, true);
}

} // namespace ProtocolPdf
