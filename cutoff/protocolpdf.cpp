/*
 * Builds the reports of a category round as HTML, lays them out with Qt's rich text engine and
 * writes them as A4 PDF files. collect reads the rows and grades through SqlRequest, lets Protocol
 * mark places and advancement, and returns a Round that writeResults turns into the results table.
 * writeConsistency takes a plain list of graded forms, such as Round::forms or what formsOfDay
 * returns, and draws a chart for each judge. Both writers end in print and never touch the
 * database, so the data has to be gathered first. Nothing is kept between calls.
 */
#include "cutoff/protocolpdf.h"

#include "cutoff/rankingexport.h"
#include "db/sqlrequest.h"
#include "screens/payloads.h"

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

namespace ProtocolPdf {

namespace {

// Names and titles go through here before they enter the HTML; otherwise a "<" or "&" in them
// would be read as markup.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString pointText(int tenths, bool struck)
{
    const QString text = Payload::gradeText(tenths);
    return struck ? QStringLiteral("<s>%1</s>").arg(text) : text;
}

// headerHtml and writeConsistency put this at the start of their HTML. It is read as Latin-1, so
// Cyrillic text must not be added here.
const char *const style = "<style>table { border-collapse: collapse; } td, th { border: 1px solid #888; "
                          "padding: 2px 4px; } th { background: #eee; } .small { font-size: small; }</style>";

// Declared ahead because printHtml, outside this unnamed namespace, calls it before its definition
// further down.
bool print(QTextDocument &document, const QString &path, bool landscape);

} // namespace

// One form's grades: "3.8 3.7 <s>4.0</s> ..." over two lines (technique, presentation).
QString gradesHtml(const Protocol::Form &form, int judges)
{
    // Keyed by judge number, so the order of the stored entries does not matter. If a judge number
    // occurs twice, the later entry replaces the earlier one.
    QMap<int, QPair<int, int>> byJudge;
    for (const QJsonValue &value : form.grades.value(Payload::ocenki).toArray()) {
        const QJsonObject entry = value.toObject();
        byJudge.insert(entry.value(Payload::ocenkiNomsud).toInt(),
                       {entry.value(Payload::ocenkiT).toInt(), entry.value(Payload::ocenkiP).toInt()});
    }
    QStringList accuracy, presentation;
    // Walks the seats 1 to judges rather than the stored entries: a judge without a grade still
    // gets a dash in both lines, which keeps the positions aligned, and an entry numbered outside
    // that range is not shown.
    for (int n = 1; n <= judges; ++n) {
        if (!byJudge.contains(n)) {
            accuracy << QStringLiteral("—");
            presentation << QStringLiteral("—");
            continue;
        }
        // A struck number of 0 means nothing was dropped and can never match, because n starts at
        // 1. Technique and presentation are compared separately, so a judge may be struck in one
        // line and not in the other.
        accuracy << pointText(byJudge.value(n).first, n == form.struck.accuracyMin || n == form.struck.accuracyMax);
        presentation << pointText(byJudge.value(n).second,
                                  n == form.struck.presentationMin || n == form.struck.presentationMax);
    }
    return accuracy.join(QLatin1Char(' ')) + QStringLiteral("<br/>") + presentation.join(QLatin1Char(' '));
}

QString headerHtml(const Round &round, const QString &title)
{
    QStringList judges;
    // A judge without a registered name is listed by number alone, so the count of judges in the
    // list still matches those who sat.
    for (const auto &judge : round.sitting)
        judges << (judge.second.isEmpty() ? QStringLiteral("судья %1").arg(judge.first)
                                          : QStringLiteral("судья %1 — %2").arg(judge.first).arg(escaped(judge.second)));
    QString html = QLatin1String(style);
    // An empty competition name falls back to a general word, so the heading is never blank.
    html += QStringLiteral("<h2>%1</h2>").arg(escaped(round.competition.isEmpty() ? QStringLiteral("Соревнования")
                                                                                  : round.competition));
    html += QStringLiteral("<p><b>%1.</b> Корт %2. Категория: <b>%3</b>. Круг %4.<br/>"
                           "Последнее выступление принято: %5. Судей: %6 (%7).</p>")
                .arg(escaped(title))
                .arg(round.court)
                .arg(escaped(round.category))
                .arg(round.round)
                .arg(round.lastAccepted.isValid() ? round.lastAccepted.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                                  : QStringLiteral("—"))
                .arg(round.judges)
                .arg(judges.join(QStringLiteral(", ")));
    return html;
}

QString signaturesHtml()
{
    // ZAVO_VERSION has to be a string literal, since QStringLiteral takes nothing else; print also
    // joins it to another literal for the creator field.
    return QStringLiteral("<br/><p>Главный судья ______________________ &nbsp;&nbsp;&nbsp; "
                          "Секретарь ______________________</p>"
                          "<p class=\"small\">ZAVO-сервер %1</p>")
        .arg(QStringLiteral(ZAVO_VERSION));
}

// The html must already carry the table style, normally through headerHtml, because nothing is
// added here. The title becomes the document's metadata, from which print copies it into the PDF.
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
    // Each early return leaves the QSaveFile uncommitted, which discards the temporary file and
    // keeps the old PDF untouched.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The inner block ends the writer's life before commit, so nothing can still write to the
        // file once it is being put in place.
        QPdfWriter writer(&file);
        if (!writer.setPageSize(QPageSize(QPageSize::A4)))
            return false;
        writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("ZAVO " ZAVO_VERSION));
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        QFont font(QStringLiteral("DejaVu Sans"));
        // Landscape is chosen for the wider tables, so it also takes the smaller type. The font is
        // set here for both callers, after their HTML has been loaded.
        font.setPointSizeF(landscape ? 8 : 9);
        document.setDefaultFont(font);
        // Page numbers come with the document's own pagination.
        document.print(&writer);
    }
    // commit also returns false when an earlier write failed, for example on a full disk, so the
    // write errors during printing need no check of their own.
    return file.commit();
}

// The deviation of one judge form by form, as a small line chart.
QImage chart(const QList<double> &deviations)
{
    // The zero line lies at y = 110 and one point is 100 pixels high, which leaves a 10 pixel
    // margin above and below. The grid lines fall at y = 110, 85, 60, 35 and 10.
    QImage image(600, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(200, 200, 200));
    for (int level = 0; level <= 4; ++level) // 0 to 1.0 point in 0.25 steps
        painter.drawLine(0, 110 - level * 25, 600, 110 - level * 25);
    painter.setPen(QPen(QColor(21, 101, 192), 2));
    QPolygonF line;
    for (int i = 0; i < deviations.size(); ++i) {
        // Spreads the forms evenly from x = 10 to x = 590: three forms land at 10, 300 and 590. A
        // single form is centred, which also avoids dividing by zero.
        const double x = deviations.size() > 1 ? 10 + i * 580.0 / (deviations.size() - 1) : 300;
        // Deviations above one point are drawn on the top line so that they stay inside the image.
        // 0.5 gives y = 60, while 1.4 gives y = 10, the same as 1.0.
        line << QPointF(x, 110 - qMin(1.0, deviations.at(i)) * 100);
    }
    painter.drawPolyline(line);
    // The dots make a single form visible, since a polyline of one point has no segment to draw.
    for (const QPointF &point : line)
        painter.drawEllipse(point, 3, 3);
    return image;
}

} // namespace

QString resultsPath(const QString &folder, const QString &category, int round)
{
    // Starts from the ranking's CSV path so that both files share the same cleaned category name
    // and differ only in the ending. The 4 characters cut off are ".csv"; a change of that ending
    // in rankingCsvPath has to be followed here and in consistencyPath.
    QString path = rankingCsvPath(folder, category, round);
    path.chop(4);
    return path + QStringLiteral(".pdf");
}

QString consistencyPath(const QString &folder, const QString &category, int round)
{
    QString path = rankingCsvPath(folder, category, round);
    path.chop(4);
    return path + QStringLiteral("_sudi.pdf");
}

QString dayPath(const QString &folder, const QDate &day)
{
    // The ISO form yyyy-MM-dd contains no character that is forbidden in file names and makes the
    // files sort by day.
    return folder + QStringLiteral("/sudi_") + day.toString(Qt::ISODate) + QStringLiteral(".pdf");
}

Round collect(SqlRequest &sql, const QString &category, int round, int judges)
{
    // The competition and court stay at their defaults here; only what belongs to the category and
    // round is filled in.
    Round result;
    result.category = category;
    result.round = round;
    result.judges = judges;
    result.lastAccepted = sql.lastAccepted(category, round);
    for (const QJsonValue &value : sql.judgesOfRound(category, round)) {
        const QJsonObject judge = value.toObject();
        result.sitting << qMakePair(judge.value(QStringLiteral("judge")).toInt(),
                                    judge.value(QStringLiteral("name")).toString());
    }
    // Athletes are appended as the rows come, and places are later numbered in that same order, so
    // protocolRows has to deliver them in ranking order.
    for (const QJsonValue &value : sql.protocolRows(category, round)) {
        const QJsonObject row = value.toObject();
        Protocol::Athlete athlete;
        athlete.nomer = row.value(QStringLiteral("nomer")).toInt();
        athlete.name = row.value(QStringLiteral("athlete")).toString();
        athlete.total = row.value(QStringLiteral("tot")).toInt();
        athlete.sumpres = row.value(QStringLiteral("sumpres")).toInt();
        athlete.sumobsh = row.value(QStringLiteral("sumobsh")).toInt();
        const int pred = row.value(QStringLiteral("pred")).toInt();
        const int id = row.value(QStringLiteral("id")).toInt();
        QList<QPair<int, int>> forms;
        // A positive pred is the id of the athlete's first form, and the row's own id is then the
        // second. Without it the row itself is the only form. With pred 41 and id 57 the list is
        // (41, 1), (57, 2).
        if (pred > 0)
            forms << qMakePair(pred, 1) << qMakePair(id, 2);
        else
            forms << qMakePair(id, 1);
        for (const auto &f : forms) {
            // The grades are fetched once and used twice: scored for the results table, and kept
            // as they are, with a label, for the consistency report.
            const QJsonObject grades = sql.ocenkiSelect(f.first);
            athlete.forms << Protocol::form(f.first, f.second, grades, judges);
            result.forms << Protocol::GradedForm{athlete.name + QStringLiteral(", пхумсе %1").arg(f.second), grades};
        }
        result.athletes << athlete;
    }
    // Runs only after the loop, because ties are found by comparing athletes with each other and
    // so need the full list.
    Protocol::markPlacesAndTies(result.athletes);
    Protocol::markAdvancing(result.athletes, round);
    return result;
}

QList<Protocol::GradedForm> formsOfDay(SqlRequest &sql, const QDate &day)
{
    QList<Protocol::GradedForm> forms;
    // The label names athlete, category, round and form, since a day mixes several categories;
    // collect can leave out category and round because its forms share them.
    for (const QJsonValue &value : sql.formsOfDay(day)) {
        const QJsonObject f = value.toObject();
        forms << Protocol::GradedForm{QStringLiteral("%1, %2 (круг %3), пхумсе %4")
                                          .arg(f.value(QStringLiteral("athlete")).toString(),
                                               f.value(QStringLiteral("category")).toString())
                                          .arg(f.value(QStringLiteral("round")).toInt())
                                          .arg(f.value(QStringLiteral("pokaz")).toInt()),
                                      sql.ocenkiSelect(f.value(QStringLiteral("id")).toInt())};
    }
    return forms;
}

bool writeResults(const QString &path, const Round &round)
{
    // The widest athlete sets the number of form columns. Starting at 1 keeps the header complete
    // even when the round has no athletes.
    int formCount = 1;
    for (const Protocol::Athlete &a : round.athletes)
        formCount = qMax(formCount, a.forms.size());
    QString html = headerHtml(round, QStringLiteral("Протокол результатов"));
    html += QStringLiteral("<table width=\"100%\"><tr><th>Место</th><th>№</th><th>Спортсмен</th>");
    for (int f = 1; f <= formCount; ++f)
        html += QStringLiteral("<th>Пхумсе %1</th><th>Оценки судей 1–%2</th>").arg(f).arg(round.judges);
    html += QStringLiteral("<th>Итог</th><th>Примечание</th></tr>");
    for (const Protocol::Athlete &a : round.athletes) {
        html += QStringLiteral("<tr><td align=\"center\"><b>%1</b></td><td align=\"center\">%2</td><td>%3</td>")
                    .arg(a.place)
                    .arg(a.nomer)
                    .arg(escaped(a.name));
        for (int f = 0; f < formCount; ++f) {
            // An athlete with fewer forms gets two empty cells for each missing one, matching the
            // two header cells per form. Without them the total and the notes would slide under
            // the wrong headings.
            if (f >= a.forms.size()) {
                html += QStringLiteral("<td></td><td></td>");
                continue;
            }
            const Protocol::Form &form = a.forms.at(f);
            html += QStringLiteral("<td align=\"center\">%1<br/><span class=\"small\">%2 / %3</span></td>"
                                   "<td class=\"small\">%4</td>")
                        .arg(Payload::scoreText(form.score.score), Payload::scoreText(form.score.accuracy),
                             Payload::scoreText(form.score.presentation), gradesHtml(form, round.judges));
        }
        QStringList notes;
        // A full tie is printed as it stands, while any other rule gets the words "при равном
        // итоге" in front. The comparison needs the exact text that markPlacesAndTies stores.
        if (!a.decidedBy.isEmpty())
            notes << (a.decidedBy == QLatin1String("полное равенство")
                          ? QStringLiteral("полное равенство")
                          : QStringLiteral("при равном итоге: ") + a.decidedBy);
        if (a.advances)
            notes << QStringLiteral("<b>в следующий круг</b>");
        html += QStringLiteral("<td align=\"center\"><b>%1</b></td><td>%2</td></tr>")
                    .arg(Payload::scoreText(a.total), notes.join(QStringLiteral("; ")));
    }
    html += QStringLiteral("</table><p class=\"small\">Пхумсе: оценка формы, под ней техника / презентация. "
                           "Оценки судей: верхняя строка — техника, нижняя — презентация; зачёркнуты "
                           "отброшенные крайние оценки.</p>")
            + signaturesHtml();
    // Two forms, or seven judges, do not fit across a portrait page.
    return printHtml(html, QStringLiteral("Протокол: %1, круг %2").arg(round.category).arg(round.round), path,
                     formCount > 1 || round.judges > 5);
}

bool writeConsistency(const QString &path, const QString &title, const QList<Protocol::GradedForm> &forms,
                      int judges)
{
    // The document is made here rather than in printHtml, because the chart images have to be
    // registered in the same document that shows them.
    QTextDocument document;
    QString html = QLatin1String(style);
    html += QStringLiteral("<h2>Согласованность судей</h2><p>%1. Форм: %2. Отклонение — расстояние оценки "
                           "от усечённого среднего формы (крайние отброшены, как при подсчёте), в баллах.</p>")
                .arg(escaped(title))
                .arg(forms.size());
    html += QStringLiteral("<table width=\"100%\"><tr><th>Судья</th><th>Форм</th><th>Откл. техника</th>"
                           "<th>Откл. презентация</th><th>Отброшена как высшая</th><th>Отброшена как низшая</th>"
                           "<th>Наибольшее отклонение</th></tr>");
    // The same statistics feed the table and the charts below it, so both list the judges in the
    // same order.
    const QList<Protocol::JudgeStats> stats = Protocol::consistency(forms, judges);
    for (const Protocol::JudgeStats &s : stats)
        html += QStringLiteral("<tr><td align=\"center\">%1</td><td align=\"center\">%2</td><td align=\"center\">"
                               "%3</td><td align=\"center\">%4</td><td align=\"center\">%5</td><td align=\"center\">"
                               "%6</td><td>%7 (%8)</td></tr>")
                    .arg(s.judge)
                    .arg(s.forms)
                    .arg(s.accuracyDeviation, 0, 'f', 2)
                    .arg(s.presentationDeviation, 0, 'f', 2)
                    .arg(s.droppedHigh)
                    .arg(s.droppedLow)
                    .arg(s.largest, 0, 'f', 1)
                    .arg(escaped(s.largestWhere));
    html += QStringLiteral("</table>");
    for (const Protocol::JudgeStats &s : stats) {
        const QString name = QStringLiteral("chart%1").arg(s.judge);
        // The resource name must equal the img source below. It is registered before setHtml, so
        // the image can be found when the page is laid out.
        document.addResource(QTextDocument::ImageResource, QUrl(name), chart(s.deviations));
        // 480 by 96 keeps the 5 to 1 shape of the 600 by 120 image, so the chart is scaled but not
        // distorted.
        html += QStringLiteral("<p>Судья %1: отклонение по формам (0–1 балл)<br/><img src=\"%2\" width=\"480\" "
                               "height=\"96\"/></p>")
                    .arg(s.judge)
                    .arg(name);
    }
    html += QStringLiteral("<p class=\"small\">ZAVO-сервер %1</p>").arg(QStringLiteral(ZAVO_VERSION));
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Согласованность судей: ") + title);
    document.setHtml(html);
    return print(document, path, false);
}

} // namespace ProtocolPdf
