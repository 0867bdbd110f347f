/*
 * Collects what the protocols show by joining the rows SqlRequest returns with grades, deductions,
 * the panel, the draw and corrections from their own stores. cutOffRound and boutRound fill the
 * same header data, then part: the first walks the result rows and has places and advancement
 * marked at the end, the second walks the bouts and finds each athlete's result by start number
 * through athleteOf. In a result row "id" is the athlete's last form and "pred", when above zero,
 * the one before it; both functions unfold that into forms 1 and 2. formsOfDay needs only titles,
 * grades and card holders.
 */
#include "competition/protocolsource.h"

#include "competition/draws.h"
#include "domain/athletestatus.h"
#include "domain/payloads.h"
#include "domain/scoring.h"
#include "store/correctionrepository.h"
#include "store/deductionrepository.h"
#include "store/graderepository.h"
#include "store/judgerepository.h"
#include "store/sqlrequest.h"

#include <QJsonArray>
#include <QMap>

namespace ProtocolSource {

namespace {

// Builds one side of a bout from two sources: corner and name come from the bout row, the forms
// from `results`. An athlete without a result row comes back with no forms, so the pair can still
// be listed and decided.
BoutProtocol::Athlete athleteOf(GradeRepository &grades, const QJsonObject &bout, const char *side,
                                const QMap<int, QJsonObject> &results)
{
    BoutProtocol::Athlete a;
    a.corner = Bout::corner(bout, side);
    const QJsonObject o = bout.value(QLatin1String(side)).toObject();
    a.nomer = o.value(QStringLiteral("nomer")).toInt();
    a.name = o.value(QStringLiteral("name")).toString().trimmed();
    if (!results.contains(a.nomer))
        return a;
    // The forms of the athlete's result: the last one, and the first of two.
    const QJsonObject r = results.value(a.nomer);
    const int pred = r.value(QStringLiteral("pred")).toInt();
    const int id = r.value(QStringLiteral("id")).toInt();
    // A row with pred 40 and id 41 gives (40, 1) and (41, 2); with pred 0 it gives (41, 1) alone.
    QList<QPair<int, int>> forms;
    if (pred > 0)
        forms << qMakePair(pred, 1);
    forms << qMakePair(id, pred > 0 ? 2 : 1);
    for (const auto &f : forms) {
        BoutProtocol::FormResult form;
        form.form = Protocol::form(f.first, f.second, JudgeGrade::toJson(grades.of(f.first).value));
        const DeductionRepository deductions;
        form.deductions = deductions.count(f.first).value;
        for (const Deduction &d : deductions.of(f.first).value)
            form.form.deductions << d.shown();
        // The score inside form.form is computed from the grades alone; this one has the
        // deductions taken off and stops at zero, so 0.5 with three deductions of 0.3 becomes 0,
        // not -0.4.
        form.score = qMax(0, form.form.score.score - Scoring::deductionUnits * form.deductions);
        a.forms << form;
    }
    return a;
}

} // namespace

ProtocolPdf::Round cutOffRound(SqlRequest &sql, const QString &category, int round, int judges)
{
    GradeRepository grades;
    ProtocolPdf::Round result;
    result.category = category;
    result.round = round;
    // A lower bound: with 5 passed in, a stored grade from seat 7 raises it to 7, while grades
    // from seats 1 to 3 leave it at 5.
    result.judges = judges;
    result.lastAccepted = sql.lastAccepted(category, round);
    for (const QJsonValue &value : sql.judgesOfRound(category, round)) {
        const QJsonObject judge = value.toObject();
        result.sitting << qMakePair(judge.value(QStringLiteral("judge")).toInt(),
                                    judge.value(QStringLiteral("name")).toString());
    }
    result.panel = JudgeRepository().panel(category, round);
    result.draw = Draws().line(category, round);
    for (const QJsonValue &value : sql.protocolRows(category, round)) {
        const QJsonObject row = value.toObject();
        Protocol::Athlete athlete;
        athlete.nomer = row.value(QStringLiteral("nomer")).toInt();
        athlete.name = row.value(QStringLiteral("athlete")).toString();
        athlete.details = row.value(QStringLiteral("details")).toString();
        athlete.total = row.value(QStringLiteral("totExact")).toInt();
        athlete.sumpres = row.value(QStringLiteral("sumpresExact")).toInt();
        athlete.sumobsh = row.value(QStringLiteral("sumobsh")).toInt();
        athlete.status = AthleteStatus::caption(row.value(QStringLiteral("status")).toString());
        athlete.statusReason = row.value(QStringLiteral("statusReason")).toString();
        // A row without "scored" counts as scored. When it is false the athlete stays in the list
        // but without forms, as the loop below stops before reading any.
        athlete.scored = row.value(QStringLiteral("scored")).toBool(true);
        // Without the key, rematch keeps its default, which a stored value of 0 would overwrite.
        // The value is read as 64 bits because QJsonValue::toInt() gives 0 for a number outside
        // the int range.
        if (row.contains(QStringLiteral("rematchExact")))
            athlete.rematch = row.value(QStringLiteral("rematchExact")).toVariant().toLongLong();
        const int pred = row.value(QStringLiteral("pred")).toInt();
        const int id = row.value(QStringLiteral("id")).toInt();
        QList<QPair<int, int>> forms;
        if (pred > 0)
            forms << qMakePair(pred, 1) << qMakePair(id, 2);
        else
            forms << qMakePair(id, 1);
        for (const auto &f : forms) {
            if (!athlete.scored)
                break;
            const QJsonObject formGrades = JudgeGrade::toJson(grades.of(f.first).value);
            athlete.forms << Protocol::form(f.first, f.second, formGrades);
            for (const Deduction &d : DeductionRepository().of(f.first).value)
                athlete.forms.last().deductions << d.shown();
            // arg() applies to the literal alone, so a percent sign in the athlete's name is not
            // taken for a placeholder.
            result.forms << Protocol::GradedForm{athlete.name + QStringLiteral(", пхумсе %1").arg(f.second), formGrades,
                                                 grades.cardHolders(f.first)};
            // Every seat that graded gets its column, whatever the setting is now.
            for (const QJsonValue &g : formGrades.value(Payload::ocenki).toArray())
                result.judges = qMax(result.judges, g.toObject().value(Payload::ocenkiNomsud).toInt());
        }
        result.athletes << athlete;
    }
    // Both work on the whole list, so they have to wait until every athlete is in it.
    Protocol::markPlacesAndTies(result.athletes);
    Protocol::markAdvancing(result.athletes, round);
    result.corrections = CorrectionRepository().of(category, round).value;
    return result;
}

// Forms of different categories and rounds share this one list, so each title carries both.
// Deductions are not read here: the grades go out as the judges gave them.
QList<Protocol::GradedForm> formsOfDay(SqlRequest &sql, const QDate &day)
{
    GradeRepository grades;
    QList<Protocol::GradedForm> forms;
    for (const QJsonValue &value : sql.formsOfDay(day)) {
        const QJsonObject f = value.toObject();
        const int id = f.value(QStringLiteral("id")).toInt();
        forms << Protocol::GradedForm{
            QStringLiteral("%1, %2 (круг %3), пхумсе %4")
                .arg(f.value(QStringLiteral("athlete")).toString(), f.value(QStringLiteral("category")).toString())
                .arg(f.value(QStringLiteral("round")).toInt())
                .arg(f.value(QStringLiteral("pokaz")).toInt()),
            JudgeGrade::toJson(grades.of(id).value), grades.cardHolders(id)};
    }
    return forms;
}

BoutProtocol::Round boutRound(SqlRequest &sql, const QString &category, int round, int judges)
{
    BoutProtocol::Round result;
    result.header.category = category;
    result.header.round = round;
    // Stays as passed in; unlike in cutOffRound, a grade from a higher seat does not raise it.
    result.header.judges = judges;
    result.header.lastAccepted = sql.lastAccepted(category, round);
    result.header.corrections = CorrectionRepository().of(category, round).value;
    for (const QJsonValue &value : sql.judgesOfRound(category, round)) {
        const QJsonObject judge = value.toObject();
        result.header.sitting << qMakePair(judge.value(QStringLiteral("judge")).toInt(),
                                           judge.value(QStringLiteral("name")).toString());
    }
    result.header.panel = JudgeRepository().panel(category, round);
    result.header.draw = Draws().line(category, round);
    // Must be filled before the bouts are walked, since athleteOf looks up both sides in it.
    // Should a start number come twice, the later row replaces the earlier.
    QMap<int, QJsonObject> results; // start number -> its result row
    GradeRepository grades;
    for (const QJsonValue &value : sql.protocolRows(category, round))
        results.insert(value.toObject().value(QStringLiteral("nomer")).toInt(), value.toObject());
    for (const QJsonValue &value : sql.bouts(category, round)) {
        const QJsonObject b = value.toObject();
        BoutProtocol::Pair pair;
        pair.number = b.value(QStringLiteral("bout")).toInt();
        pair.blue = athleteOf(grades, b, "blue", results);
        pair.red = athleteOf(grades, b, "red", results);
        // Result and way rest on the two corners alone, so a pair gets both even when neither
        // athlete has a scored form.
        pair.result = Bout::decide(pair.blue.corner, pair.red.corner);
        pair.way = Bout::decidedBy(pair.blue.corner, pair.red.corner);
        // The largest number of forms on either side of any bout: one athlete with two makes it 2
        // for the whole round.
        result.forms = qMax(result.forms, qMax(pair.blue.forms.size(), pair.red.forms.size()));
        result.pairs << pair;
    }
    return result;
}

} // namespace ProtocolSource
