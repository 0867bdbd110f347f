/*
 * Holds an athlete's details and converts them to display text, JSON and database columns.
 * Free-form input is normalised by yearOf and sexOf, which give 0 or an empty string for what they
 * do not recognise, and the other methods treat those values as "not given". matchLines joins
 * edited name lists back to the entries they came from.
 */
#include "domain/athlete.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

bool AthleteDetails::hasDetails() const
{
    return !reg.isEmpty() || !region.isEmpty() || birthYear > 0 || !sex.isEmpty() || !club.isEmpty();
}

QString AthleteDetails::detailsText() const
{
    QStringList parts;
    if (!club.isEmpty())
        parts << club;
    if (!region.isEmpty())
        parts << region;
    if (birthYear > 0)
        parts << QStringLiteral("%1 г. р.").arg(birthYear);
    if (!sex.isEmpty())
        parts << sex;
    if (!reg.isEmpty())
        parts << QStringLiteral("рег. № ") + reg;
    return parts.join(QStringLiteral(", "));
}

QString AthleteDetails::key() const
{
    // The prefixes keep the two kinds apart: number "0042" gives "reg:0042", while an athlete
    // named "0042" gives "name:0042".
    return reg.isEmpty() ? QStringLiteral("name:") + name : QStringLiteral("reg:") + reg;
}

QJsonObject AthleteDetails::toJson() const
{
    // The name is written even when empty; an absent detail leaves its key out, and fromJson reads
    // a missing key back as empty or 0.
    QJsonObject object{{"name", name}};
    if (!reg.isEmpty())
        object.insert(QStringLiteral("reg"), reg);
    if (!region.isEmpty())
        object.insert(QStringLiteral("region"), region);
    if (birthYear > 0)
        object.insert(QStringLiteral("birthYear"), birthYear);
    if (!sex.isEmpty())
        object.insert(QStringLiteral("sex"), sex);
    if (!club.isEmpty())
        object.insert(QStringLiteral("club"), club);
    return object;
}

AthleteDetails AthleteDetails::fromJson(const QJsonObject &object)
{
    AthleteDetails a;
    a.name = object.value(QStringLiteral("name")).toString();
    a.reg = object.value(QStringLiteral("reg")).toString().trimmed();
    a.region = object.value(QStringLiteral("region")).toString().trimmed();
    // Only a JSON number counts here: the string "2012" gives 0. The year is not checked against
    // the range that yearOf applies.
    a.birthYear = object.value(QStringLiteral("birthYear")).toInt();
    a.sex = sexOf(object.value(QStringLiteral("sex")).toString());
    a.club = object.value(QStringLiteral("club")).toString().trimmed();
    return a;
}

QJsonArray AthleteDetails::toJson(const QList<AthleteDetails> &athletes)
{
    QJsonArray array;
    for (const AthleteDetails &a : athletes)
        array.append(a.toJson());
    return array;
}

QList<AthleteDetails> AthleteDetails::listFromJson(const QJsonArray &array)
{
    QList<AthleteDetails> list;
    for (const QJsonValue &v : array)
        list << fromJson(v.toObject());
    return list;
}

QStringList AthleteDetails::names(const QList<AthleteDetails> &athletes)
{
    QStringList list;
    for (const AthleteDetails &a : athletes)
        list << a.name;
    return list;
}

QVariantList AthleteDetails::columnValues() const
{
    // Kept to the columns' widths: a stray cell of a spreadsheet must not refuse
    // a whole list. An absent detail is stored empty, never NULL.
    auto cell
        = [](const QString &text, int width) { return text.isNull() ? QString(QLatin1String("")) : text.left(width); };
    // A null QString would be bound as SQL NULL, hence the explicit empty string. The order has to
    // match the columns, and an unknown year goes in as 0.
    return {cell(reg, 64), cell(region, 255), birthYear, cell(sex, 8), cell(club, 255)};
}

int AthleteDetails::yearOf(const QString &text)
{
    // The year must stand between non-digits or the ends of the text: "12.05.2012" gives 2012, but
    // "20123" gives nothing. Only the first match is considered.
    static const QRegularExpression year(QStringLiteral("(?:^|\\D)((?:19|20)\\d\\d)(?:\\D|$)"));
    const QRegularExpressionMatch m = year.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    const int y = m.captured(1).toInt();
    // The pattern also admits 1900 to 1919 and years still to come; both end as 0 here.
    return y >= 1920 && y <= QDate::currentDate().year() ? y : 0;
}

QString AthleteDetails::sexOf(const QString &text)
{
    // The whole trimmed text must equal a listed spelling. Cyrillic and Latin "m" are separate
    // characters, so both are listed, and the results "М" and "Ж" map to themselves when read
    // again.
    const QString t = text.trimmed().toLower();
    static const QStringList male{"м", "муж", "муж.", "мужской", "m", "male", "мальчик", "юноша"};
    static const QStringList female{"ж", "жен", "жен.", "женский", "f", "w", "female", "девочка", "девушка"};
    if (male.contains(t))
        return QStringLiteral("М");
    if (female.contains(t))
        return QStringLiteral("Ж");
    return {};
}

bool AthleteDetails::operator==(const AthleteDetails &other) const
{
    return name == other.name && reg == other.reg && region == other.region && birthYear == other.birthYear
           && sex == other.sex && club == other.club;
}

QList<AthleteDetails> matchLines(const QStringList &lines, const QList<AthleteDetails> &known)
{
    QList<AthleteDetails> result;
    // Runs parallel to `known` and marks entries already taken. With two entries named A, numbered
    // 1 and 2, the first line "A" gets 1, the second gets 2 and a third gets the name only.
    QList<bool> used;
    for (int i = 0; i < known.size(); ++i)
        used << false;
    for (const QString &line : lines) {
        AthleteDetails a;
        a.name = line;
        for (int i = 0; i < known.size(); ++i) {
            if (!used.at(i) && known.at(i).name == line.trimmed()) {
                used[i] = true;
                a = known.at(i);
                // The line is compared trimmed but kept as typed, so the result repeats the input
                // text and has one entry per line, blank lines included.
                a.name = line;
                break;
            }
        }
        result << a;
    }
    return result;
}
