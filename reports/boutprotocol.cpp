/*
 * Lays out one round of paired bouts as HTML and hands it to ProtocolPdf to be printed. write()
 * puts the shared header first, because that piece carries the table style, then adds two table
 * rows per pair, blue above red, and closes with corrections and signatures. The small helpers
 * each return the content of one cell, and wayText() supplies the reason under a winner's name.
 * Nothing is kept between calls, and no winner is worked out here: results and totals are printed
 * as they stand in the Round.
 */
#include "reports/boutprotocol.h"

#include "domain/payloads.h"

#include <QJsonArray>
#include <QMap>

namespace BoutProtocol {

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString formCell(const FormResult &f)
{
    // The large figure already has the deductions taken off, while the two parts below it are as
    // graded, so with deductions they need not match it.
    QString cell = QStringLiteral("<b>%1</b><br/><span class=\"small\">%2 / %3</span>")
                       .arg(Scoring::text(f.score), Scoring::text(f.form.score.accuracy),
                            Scoring::text(f.form.score.presentation));
    // Shows the graded score and what was taken from it. A count of 2 prints 2 * deductionUnits as
    // the amount, then "2 × 0.3" and the reasons. The 0.3 is fixed text, so it has to change
    // together with Scoring::deductionUnits.
    if (f.deductions > 0)
        cell += QStringLiteral("<br/><span class=\"small\">оценка %1, вычет −%2 (%3 × 0.3: %4)</span>")
                    .arg(Scoring::text(f.form.score.score), Scoring::text(f.deductions * Scoring::deductionUnits))
                    .arg(f.deductions)
                    .arg(escaped(f.form.deductions.join(QStringLiteral(", "))));
    return cell;
}

QString resultCell(const Pair &p)
{
    switch (p.result) {
    case Bout::Result::Blue:
        // Both values go in through one arg() call, which does not scan inserted text again, so a
        // name containing "%2" is printed as typed.
        return QStringLiteral("Победа синего угла: <b>%1</b><br/>%2").arg(escaped(p.blue.name), wayText(p.way));
    case Bout::Result::Red:
        return QStringLiteral("Победа красного угла: <b>%1</b><br/>%2").arg(escaped(p.red.name), wayText(p.way));
    case Bout::Result::Tie:
        return QStringLiteral("Равный счёт: решение рефери не принято");
    case Bout::Result::Neither:
        return QStringLiteral("Оба спортсмена выбыли: победителя нет");
    // Leaves the switch for the text at the end, as a value outside the enum would.
    case Bout::Result::Undecided:
        break;
    }
    return QStringLiteral("Пара не завершена");
}

} // namespace

QString wayText(Bout::Way way)
{
    switch (way) {
    case Bout::Way::Score:
        return QStringLiteral("по оценке");
    case Bout::Way::Presentation:
        return QStringLiteral("при равной оценке — по презентации");
    case Bout::Way::Sum:
        return QStringLiteral("при равной оценке и презентации — по сумме оценок");
    case Bout::Way::Referee:
        return QStringLiteral("при полном равенстве — решение рефери");
    case Bout::Way::Bye:
        return QStringLiteral("без соперника");
    case Bout::Way::Walkover:
        return QStringLiteral("без выступления соперника (неявка, снятие или дисквалификация)");
    // Ends in an empty string, which leaves the line under a winner's name blank in resultCell().
    case Bout::Way::None:
        break;
    }
    return QString();
}

bool write(const QString &path, const Round &round)
{
    const int judges = round.header.judges;
    QString html = ProtocolPdf::headerHtml(round.header, QStringLiteral("Протокол пар (олимпийская система)"));
    html += QStringLiteral("<table width=\"100%\"><tr><th>Пара</th><th>Угол</th><th>№</th><th>Спортсмен</th>");
    // Each form takes two columns, and the loop over the cells below must add the same number, or
    // the total and result slide under the wrong headings.
    for (int f = 1; f <= round.forms; ++f)
        html += QStringLiteral("<th>Пхумсе %1</th><th>Оценки судей 1–%2</th>").arg(f).arg(judges);
    html += QStringLiteral("<th>Итог</th><th>Результат пары</th></tr>");
    for (const Pair &p : round.pairs) {
        const bool blueWon = p.result == Bout::Result::Blue;
        const bool redWon = p.result == Bout::Result::Red;
        for (int side = 0; side < 2; ++side) {
            const Athlete &a = side == 0 ? p.blue : p.red;
            const bool won = side == 0 ? blueWon : redWon;
            html += QStringLiteral("<tr>");
            // Spans both rows of the pair, so the red row must not add this cell again; the result
            // cell at the end of the row works the same way.
            if (side == 0)
                html += QStringLiteral("<td rowspan=\"2\" align=\"center\"><b>%1</b></td>").arg(p.number);
            html += QStringLiteral("<td>%1</td>").arg(side == 0 ? QStringLiteral("синий") : QStringLiteral("красный"));
            // An absent athlete still fills the number and name columns. The wording depends on
            // the corner: an absent red means there was no opponent, an absent blue is shown as
            // withdrawn.
            if (!a.corner.present) {
                html += QStringLiteral("<td></td><td><i>%1</i></td>")
                            .arg(side == 1 ? QStringLiteral("без соперника") : QStringLiteral("снят"));
            } else {
                html += QStringLiteral("<td align=\"center\">%1</td><td>%2</td>")
                            .arg(a.nomer)
                            .arg(won ? QStringLiteral("<b>%1</b>").arg(escaped(a.name)) : escaped(a.name));
            }
            for (int f = 0; f < round.forms; ++f) {
                // An athlete with fewer accepted forms than the round has gets blank pairs of
                // cells: with round.forms at 2 and one form accepted, the second pair is empty.
                if (f >= a.forms.size()) {
                    html += QStringLiteral("<td></td><td></td>");
                    continue;
                }
                html += QStringLiteral("<td align=\"center\">%1</td><td class=\"small\">%2</td>")
                            .arg(formCell(a.forms.at(f)), ProtocolPdf::gradesHtml(a.forms.at(f).form, judges));
            }
            html += QStringLiteral("<td align=\"center\">%1</td>")
                        .arg(a.corner.done ? QStringLiteral("<b>%1</b>").arg(Scoring::text(a.corner.total))
                                           : QStringLiteral("—"));
            if (side == 0)
                html += QStringLiteral("<td rowspan=\"2\">%1</td>").arg(resultCell(p));
            html += QStringLiteral("</tr>");
        }
    }
    // The tie-break order in this note is written out by hand and matches the reasons in
    // wayText(), so a changed rule means changing both texts.
    html += QStringLiteral("</table><p class=\"small\">Пхумсе: оценка формы с вычетами, под ней техника / "
                           "презентация. Оценки судей: верхняя строка — техника, нижняя — презентация; зачёркнуты "
                           "отброшенные крайние оценки. Пару выигрывает больший итог; при равенстве — большая "
                           "презентация, затем большая сумма всех оценок, затем решение рефери.</p>")
            + ProtocolPdf::correctionsHtml(round.header.corrections) + ProtocolPdf::signaturesHtml();
    return ProtocolPdf::printHtml(
        html, QStringLiteral("Протокол пар: %1, круг %2").arg(round.header.category).arg(round.header.round), path,
        true); // two corners side by side need the width
}

} // namespace BoutProtocol
