#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// Performance list builders

bool SqlRequest::insertPerformance(const QVariantList &values, const AthleteDetails &details)
{
    if (run(rowInsert, values + details.columnValues()))
        return true;
    qWarning() << "SqlRequest: performance row not stored:" << query.lastError().text();
    return false;
}

bool SqlRequest::phumseServer(const QJsonObject &list)
{
    const int round = list.value(QStringLiteral("krugNomerSetting")).toInt();
    const int system = listSystem(list, 1);
    const int forms = list.value(QStringLiteral("kolPhumse")).toInt();
    // Typed with a stray space or two, it is still the same category (and its
    // results page address).
    const QString category = list.value(QStringLiteral("cat")).toString().simplified();
    const int formIds[2] = {list.value(QStringLiteral("phum1")).toInt(), list.value(QStringLiteral("phum2")).toInt()};
    qDebug() << "SqlRequest::phumseServer(QJsonObject krugNomerSetting) " << round;
    if (forms < 1 || forms > 2) {
        qWarning() << "SqlRequest::phumseServer: a performance has 1 or 2 forms, not" << forms;
        return false;
    }

    Transaction transaction;
    const QStringList lines = list.value(QStringLiteral("str")).toString().split(QLatin1Char('\n'));
    // The details the list came with (a file, the round before), line by line.
    const QList<AthleteDetails> athletes
        = matchLines(lines, AthleteDetails::listFromJson(list.value(QStringLiteral("athletes")).toArray()));
    // A list sent again adds nobody twice, yet two athletes of one name are
    // two: an athlete (by registration number, else by name) is added as many
    // more times as the list has them beyond those already in the round.
    QHash<QString, int> already, seen;
    for (int i = 0; i < lines.size(); ++i) {
        const AthleteDetails &a = athletes.at(i);
        if (lines.at(i).trimmed().isEmpty() || already.contains(a.key()))
            continue;
        if (a.reg.isEmpty())
            run(QStringLiteral("SELECT COUNT(*) AS athletes FROM vistuplenie WHERE vistuplenie_sportsmen = ? AND "
                               "vistuplenie_reg = '' AND vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND "
                               "vistuplenie_pokaz = 1 AND vistuplenie_rematchOf = 0"),
                {lines.at(i), category, round});
        else
            run(QStringLiteral("SELECT COUNT(*) AS athletes FROM vistuplenie WHERE vistuplenie_reg = ? AND "
                               "vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND vistuplenie_pokaz = 1 AND "
                               "vistuplenie_rematchOf = 0"),
                {a.reg, category, round});
        already.insert(a.key(), firstInt("athletes"));
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const AthleteDetails &a = athletes.at(i);
        if (++seen[a.key()] <= already.value(a.key()))
            continue;
        int firstFormId = 0;
        for (int j = 0; j < forms; ++j) {
            if (!insertPerformance(
                    {i + 1, j + 1, 0, 0, line, formIds[j], category, j == 0 ? 0 : firstFormId, round, forms, system},
                    a))
                return false;
            firstFormId = insertedId();
        }
    }
    return transaction.commit();
}

bool SqlRequest::olimpicServer(const QJsonObject &list)
{
    // Typed with a stray space or two, it is still the same category (and its
    // results page address).
    const QString category = list.value(QStringLiteral("cat")).toString().simplified();
    const int system = listSystem(list, 2);
    const int forms = list.value(QStringLiteral("kolPhumse")).toInt();
    const int formIds[2] = {list.value(QStringLiteral("phum1")).toInt(), list.value(QStringLiteral("phum2")).toInt()};
    const QStringList first = list.value(QStringLiteral("sport1")).toString().split(QLatin1Char('\n'));
    const QStringList second = list.value(QStringLiteral("sport2")).toString().split(QLatin1Char('\n'));
    if (forms < 1 || forms > 2) {
        qWarning() << "SqlRequest::olimpicServer: a performance has 1 or 2 forms, not" << forms;
        return false;
    }
    for (int i = 0; i < first.size(); ++i) {
        if (!first.at(i).trimmed().isEmpty() && i >= second.size()) {
            qWarning() << "SqlRequest::olimpicServer: no opponent for" << first.at(i);
            return false;
        }
    }

    Transaction transaction;
    // The list goes after the category's last round (its rows come in no
    // particular order); a category of the same name in another system is not this one.
    run(QStringLiteral("SELECT MAX(vistuplenie_krugNomer) AS vistuplenie_krugNomer from vistuplenie "
                       "where vistuplenie_kategoria = ? and vistuplenie_system IN (0, ?)"),
        {category, system});
    const int found = firstInt("vistuplenie_krugNomer");
    const int round = found > 0 ? found + 1 : 1;

    for (int i = 0; i < first.size(); ++i) {
        if (first.at(i).trimmed().isEmpty())
            continue;
        // An empty opponent line is a bye: the first corner performs alone.
        const bool bye = second.at(i).trimmed().isEmpty();
        // With two forms a bout is corner 1 form 1, corner 2 form 1, corner 1
        // form 2, corner 2 form 2; each form-2 row points to the same
        // athlete's form 1.
        int firstForm[2] = {0, 0};
        for (int j = 0; j < forms; ++j) {
            if (!insertPerformance({2 * i + 1, j + 1, 0, 0, first.at(i), formIds[j], category,
                                    j == 0 ? 0 : firstForm[0], round, forms, system}))
                return false;
            if (j == 0)
                firstForm[0] = insertedId();
            if (bye)
                continue;
            if (!insertPerformance({2 * i + 2, j + 1, 0, 0, second.at(i), formIds[j], category,
                                    j == 0 ? 0 : firstForm[1], round, forms, system}))
                return false;
            if (j == 0)
                firstForm[1] = insertedId();
        }
    }
    return transaction.commit();
}

QString SqlRequest::selectOlimpicVistup(int id)
{
    // The bout is found by start number, not by row distance: one-form bouts
    // and byes have fewer rows than a two-form bout. Any row of the bout names it.
    run(QStringLiteral("select vistuplenie_nomer, vistuplenie_kategoria, vistuplenie_krugNomer from vistuplenie "
                       "where idvistuplenie = ?"),
        {id});
    if (!query.next())
        return QStringLiteral(":");
    const int nomer = query.value(0).toInt();
    const QString category = query.value(1).toString();
    const int round = query.value(2).toInt();
    const int blue = nomer % 2 == 1 ? nomer : nomer - 1;
    const QString row
        = QStringLiteral("select vistuplenie_sportsmen, phumse_name from vistuplenie left outer join phumse on "
                         "phumse.idphumse=vistuplenie.phumse_idphumse where vistuplenie_kategoria = ? and "
                         "vistuplenie_krugNomer = ? and vistuplenie_nomer = ? and vistuplenie_pokaz = ? "
                         "order by idvistuplenie limit 1");
    auto athlete = [&](int number, int form, QString *name, QString *formName) {
        run(row, {category, round, number, form});
        if (!query.next())
            return false;
        if (name)
            *name = query.value(0).toString();
        *formName = query.value(1).toString();
        return true;
    };
    QString blueName, redName, blueForm, redForm, secondForm;
    const bool hasBlue = athlete(blue, 1, &blueName, &blueForm);
    const bool hasRed = athlete(blue + 1, 1, &redName, &redForm);
    // A withdrawn blue athlete leaves the red one: the forms are theirs then.
    athlete(hasBlue ? blue : blue + 1, 2, nullptr, &secondForm);
    QString names = blueName;
    if (hasRed)
        names += QLatin1Char(';') + redName;
    QString forms = hasBlue ? blueForm : redForm;
    if (!secondForm.isEmpty())
        forms += QLatin1Char('|') + secondForm;
    return names + QLatin1Char(':') + forms;
}

bool SqlRequest::flagsServer(const QJsonObject &list)
{
    // Typed with a stray space or two, it is still the same category (and its
    // results page address).
    const QString category = list.value(QStringLiteral("cat")).toString().simplified();
    // "blue|red|form 1|form 2"; a form not chosen leaves no empty part behind.
    QString forms;
    for (const char *key : {"phum1", "phum2"}) {
        const QString form = list.value(QLatin1String(key)).toVariant().toString();
        if (!form.isEmpty())
            forms += QLatin1Char('|') + form;
    }
    const QStringList lines = list.value(QStringLiteral("str")).toString().split(QLatin1Char('\n'));
    Transaction transaction;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        qDebug() << "addChelVist = " << rowInsert;
        // Each bout is one performance of one form: its form number is 1.
        const bool ok
            = insertPerformance({i + 1, 1, 0, 0, lines.at(i) + forms, 17, category, 0, 1, 1, listSystem(list, 3)});
        if (!ok) {
            qWarning() << "SqlRequest::flagsServer: bout not stored:" << query.lastError().text();
            return false;
        }
    }
    return transaction.commit();
}

QString SqlRequest::activePerformancesQuery(int system)
{
    return performanceColumns + QStringLiteral(" where vistuplenie_zaversheno=0")
           + (ownQueue(system) ? QStringLiteral(" and vistuplenie_system = ?") : QString())
           + QStringLiteral(" order by vistuplenie_sort, idvistuplenie");
}

QString SqlRequest::allPerformancesQuery(int system)
{
    return performanceColumns + (ownQueue(system) ? QStringLiteral(" where vistuplenie_system = ?") : QString())
           + QStringLiteral(" order by vistuplenie_sort, idvistuplenie");
}

QVariantList SqlRequest::listingBinds(int system)
{
    return ownQueue(system) ? QVariantList{system} : QVariantList{};
}

QString SqlRequest::performanceQuery()
{
    return performanceColumns + QStringLiteral(" where idvistuplenie = ?");
}

QList<QPair<int, QString>> SqlRequest::traditionalForms()
{
    QList<QPair<int, QString>> forms;
    run(QStringLiteral("SELECT idphumse, phumse_name FROM phumse WHERE idphumse < 17 ORDER BY idphumse"));
    while (query.next())
        forms << qMakePair(query.value(0).toInt(), query.value(1).toString());
    return forms;
}
