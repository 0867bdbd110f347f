// Corrections of accepted results: the grades and deductions changed after
// «Принять», the ranking entry replaced, every change kept with its reason.

#include "store/sqlrequest.h"

#include "store/graderepository.h"
#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>

using namespace SqlText;

QJsonObject SqlRequest::rankedAthlete(int id)
{
    // A row kept only for an athlete's status (left the round with no result) has nothing to correct.
    if (!run(QStringLiteral("SELECT rang_vistplenie_pred, rang_category, rang_tekKrug, rang_athlethe_nomer, "
                            "rang_athlethe FROM rang WHERE vistuplenie_idvistuplenie = ? AND rang_scored <> 0 LIMIT 1"),
             {id})
        || !query.next())
        return {};
    const int first = query.value(0).toInt();
    QJsonObject athlete{{"category", query.value(1).toString()},
                        {"round", query.value(2).toInt()},
                        {"nomer", query.value(3).toInt()},
                        {"athlete", query.value(4).toString()}};
    QList<QPair<int, int>> ids; // performance, form
    if (first > 0)
        ids << qMakePair(first, 1) << qMakePair(id, 2);
    else
        ids << qMakePair(id, 1);
    QJsonArray forms;
    for (const auto &f : ids) {
        QJsonObject form{{"id", f.first}, {"form", f.second}};
        run(QStringLiteral("SELECT phumse_name, vistuplenie_deduction FROM vistuplenie LEFT OUTER JOIN phumse ON "
                           "phumse.idphumse = vistuplenie.phumse_idphumse WHERE idvistuplenie = ?"),
            {f.first});
        if (query.next()) {
            form.insert(QStringLiteral("name"), query.value(0).toString());
            form.insert(QStringLiteral("deductions"), query.value(1).toInt());
        } else {
            form.insert(QStringLiteral("gone"), true);
        }
        const QJsonObject grades = JudgeGrade::toJson(GradeRepository(connectionName).of(f.first).value);
        form.insert(QStringLiteral("ocenki"), grades.value(QStringLiteral("ocenki")));
        forms.append(form);
    }
    athlete.insert(QStringLiteral("forms"), forms);
    return athlete;
}

bool SqlRequest::correctResult(const QList<GradeChange> &changes, const QString &reason, const QString &orderedBy,
                               const QMap<QString, QString> &ranking)
{
    const QString why = reason.simplified().left(255);
    const QString who = orderedBy.simplified().left(255);
    if (why.isEmpty() || who.isEmpty() || changes.isEmpty() || ranking.isEmpty())
        return false;
    Transaction transaction;
    for (const GradeChange &change : changes) {
        if (change.field == QLatin1String("deduction")) {
            // The rows with reasons follow the number: the last ones given go,
            // new ones carry the correction's reason.
            run(QStringLiteral("SELECT COUNT(*) AS n FROM deduction WHERE vistuplenie_idvistuplenie = ?"),
                {change.performance});
            for (int listed = firstInt("n"); listed > change.newValue; --listed) {
                if (!run(QStringLiteral("DELETE FROM deduction WHERE vistuplenie_idvistuplenie = ? "
                                        "ORDER BY iddeduction DESC LIMIT 1"),
                         {change.performance}))
                    return false;
            }
            run(QStringLiteral("SELECT COUNT(*) AS n FROM deduction WHERE vistuplenie_idvistuplenie = ?"),
                {change.performance});
            for (int listed = firstInt("n"); listed < change.newValue; ++listed) {
                if (!run(QStringLiteral("INSERT INTO deduction (vistuplenie_idvistuplenie, deduction_reason, "
                                        "deduction_text) VALUES (?, 'other', ?)"),
                         {change.performance, why}))
                    return false;
            }
            if (!run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_deduction = ? WHERE idvistuplenie = ?"),
                     {change.newValue, change.performance}))
                return false;
        } else {
            const bool accuracy = change.field == QLatin1String("accuracy");
            if (!accuracy && change.field != QLatin1String("presentation"))
                return false;
            if (!run(QStringLiteral("UPDATE ocenki SET %1 = ? WHERE vistuplenie_idvistuplenie = ? AND "
                                    "ocenki_nomsud = ?")
                         .arg(accuracy ? QStringLiteral("ocenki_t") : QStringLiteral("ocenki_p")),
                     {change.newValue, change.performance, change.judge}))
                return false;
        }
        if (!run(QStringLiteral("INSERT INTO correction (vistuplenie_idvistuplenie, correction_judge, "
                                "correction_field, correction_old, correction_new, correction_reason, "
                                "correction_orderedBy, correction_category, correction_round, correction_athlete, "
                                "correction_form) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {change.performance, change.judge, change.field, change.oldValue, change.newValue, why, who,
                  ranking.value(QStringLiteral("categories")), ranking.value(QStringLiteral("krugNomer")).toInt(),
                  ranking.value(QStringLiteral("athlethe")), change.form})) {
            qWarning() << "SqlRequest::correctResult failed:" << query.lastError().text();
            return false;
        }
    }
    // The figures of the row change, as acceptance works them out; whatever
    // else the row holds (the system, a referee's decision) stays.
    const bool twoForms = !ranking.value(QStringLiteral("idvistuplenie_pred")).isEmpty();
    const QString first = ranking.value(QStringLiteral("totalFirst"));
    auto exact = [&](const char *key) {
        bool ok = false;
        const qint64 value = ranking.value(QLatin1String(key)).toLongLong(&ok);
        return ok ? QVariant(value) : QVariant(QVariant::LongLong);
    };
    if (!run(QStringLiteral("UPDATE rang SET rang_tot1 = ?, rang_tot2 = ?, rang_tot = ?, rang_sumteh = ?, "
                            "rang_sumpres = ?, rang_sumobsh = ?, rang_totExact = ?, rang_sumpresExact = ? "
                            "WHERE vistuplenie_idvistuplenie = ?"),
             {first, twoForms ? ranking.value(QStringLiteral("totalSecond")) : QStringLiteral("0"),
              twoForms ? ranking.value(QStringLiteral("total")) : first,
              ranking.value(QStringLiteral("sumAccuracyObsh")), ranking.value(QStringLiteral("sumPresentationObsh")),
              ranking.value(QStringLiteral("sumObsh")), exact("totalExact"), exact("presentationExact"),
              ranking.value(QStringLiteral("idvistuplenie"))})) {
        qWarning() << "SqlRequest::correctResult: ranking row not changed:" << query.lastError().text();
        return false;
    }
    return transaction.commit();
}

QJsonArray SqlRequest::correctionsOf(const QString &category, int round)
{
    run(QStringLiteral("SELECT vistuplenie_idvistuplenie, correction_athlete, correction_form, correction_judge, "
                       "correction_field, correction_old, correction_new, correction_reason, correction_orderedBy, "
                       "correction_at FROM correction WHERE correction_category = ? AND correction_round = ? "
                       "ORDER BY correction_at, idcorrection"),
        {category, round});
    QJsonArray rows;
    while (query.next())
        rows.append(QJsonObject{{"performance", query.value(0).toInt()},
                                {"athlete", query.value(1).toString()},
                                {"form", query.value(2).toInt()},
                                {"judge", query.value(3).toInt()},
                                {"field", query.value(4).toString()},
                                {"old", query.value(5).toInt()},
                                {"new", query.value(6).toInt()},
                                {"reason", query.value(7).toString()},
                                {"orderedBy", query.value(8).toString()},
                                {"at", query.value(9).toDateTime().toString(Qt::ISODate)}});
    return rows;
}

QStringList SqlRequest::roundList(const QString &category, int round)
{
    run(QStringLiteral("SELECT vistuplenie_sportsmen FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ? AND vistuplenie_pokaz = 1 ORDER BY vistuplenie_nomer, "
                       "idvistuplenie"),
        {category, round});
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

bool SqlRequest::roundStarted(const QString &category, int round)
{
    run(QStringLiteral("SELECT COUNT(*) AS n FROM vistuplenie v WHERE v.vistuplenie_kategoria = ? AND "
                       "v.vistuplenie_krugNomer = ? AND (v.vistuplenie_activno <> 0 OR v.vistuplenie_zaversheno <> 0 "
                       "OR EXISTS (SELECT 1 FROM ocenki o WHERE o.vistuplenie_idvistuplenie = v.idvistuplenie) "
                       "OR EXISTS (SELECT 1 FROM sudgotov s WHERE s.vistuplenie_idvistuplenie = v.idvistuplenie))"),
        {category, round});
    // A round that cannot be looked at counts as started: it is never rebuilt blind.
    return failed || firstInt("n") > 0;
}

bool SqlRequest::rebuildRound(const QString &category, int round, const QStringList &names)
{
    // The list's places stay (start numbers, forms, order in the queue, the
    // pairs of a side-by-side round): each place takes the athlete its
    // position in `names` gives, every form of it.
    run(QStringLiteral("SELECT vistuplenie_nomer FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ? AND vistuplenie_pokaz = 1 ORDER BY vistuplenie_nomer, "
                       "idvistuplenie"),
        {category, round});
    QList<int> places;
    while (query.next())
        places << query.value(0).toInt();
    if (failed || places.isEmpty() || places.size() != names.size())
        return false;
    // Each athlete keeps the details of their entry in the round they came from.
    run(QStringLiteral("SELECT vistuplenie_sportsmen, ") + detailColumns
            + QStringLiteral(" FROM vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND "
                             "vistuplenie_pokaz = 1 AND vistuplenie_rematchOf = 0 ORDER BY vistuplenie_nomer, "
                             "idvistuplenie"),
        {category, round - 1});
    QList<AthleteDetails> before;
    while (query.next())
        before << detailsFrom(query, query.value(0).toString());
    if (failed)
        return false;
    const QList<AthleteDetails> athletes = matchLines(names, before);
    Transaction transaction;
    for (int i = 0; i < places.size(); ++i) {
        if (!run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sportsmen = ?, vistuplenie_reg = ?, "
                                "vistuplenie_region = ?, vistuplenie_birthYear = ?, vistuplenie_sex = ?, "
                                "vistuplenie_club = ? WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? "
                                "AND vistuplenie_nomer = ?"),
                 QVariantList{names.at(i)} + athletes.at(i).columnValues()
                     + QVariantList{category, round, places.at(i)}))
            return false;
    }
    return transaction.commit();
}

int SqlRequest::rankedPerformance(const QString &category, int round, int nomer)
{
    run(QStringLiteral("SELECT vistuplenie_idvistuplenie FROM rang WHERE rang_category = ? AND rang_tekKrug = ? AND "
                       "rang_athlethe_nomer = ? ORDER BY vistuplenie_idvistuplenie DESC LIMIT 1"),
        {category, round, nomer});
    return firstInt("vistuplenie_idvistuplenie");
}
