/*
 * Turns the bytes of an athlete CSV file into accepted athlete records and notes for the operator.
 * readCsvLines decodes the file through decodeText and splits it; the resulting list is what parse
 * expects, with the category line at index 0, the header at index 1 and athletes after that. parse
 * first settles which field holds which detail, then goes through the rows once, accepting each or
 * dropping it with a note. No state passes between calls apart from the constant table of header
 * words.
 */
#include "domain/athletecsv.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>

namespace {

// The values index both the word table in columnOf and the position arrays in parse, so the order
// here and there must be changed together. ColumnCount sizes those arrays and has to stay last.
enum Column { Name, Reg, Region, Year, Sex, Club, Forms, ColumnCount };

// Folds the spellings of a heading into one form for an exact comparison: "Рег. №" becomes "рег.
// №", then its dot and number sign turn into spaces, and "рег" is left.
QString headerWord(const QString &cell)
{
    QString t = cell.trimmed().toLower();
    // The words in columnOf are spelled with "е" alone. Lower-casing has come first, so the small
    // letter is the only one to replace.
    t.replace(QChar(0x0451), QChar(0x0435)); // ё
    for (const QChar c : {QChar('.'), QChar(','), QChar(0x2116), QChar('#'), QChar('_'), QChar('-'), QChar(':')})
        t.replace(c, QLatin1Char(' '));
    // Replaced punctuation can leave double or trailing spaces, which would defeat the exact
    // match: "Г.Р." has to end up as "г р".
    return t.simplified();
}

// The whole folded heading must equal an entry; a part of one is not enough. An unknown or empty
// heading gives -1.
int columnOf(const QString &word)
{
    // The position of a list is its Column value. New entries must be written as headerWord leaves
    // them, in lower case and without punctuation, or they can never match.
    static const QList<QStringList> names{
        {"фио", "спортсмен", "участник", "фамилия имя", "фамилия имя отчество", "имя", "name", "athlete"},
        {"рег номер", "регистрационный номер", "рег", "регномер", "номер регистрации", "id", "reg", "reg no",
         "registration", "registration number"},
        {"регион", "субъект", "субъект рф", "область", "region"},
        {"год рождения", "год рожд", "г р", "гр", "дата рождения", "год", "year", "birth year", "born"},
        {"пол", "sex", "gender"},
        {"клуб", "команда", "club", "team", "организация"},
        {"пхумсэ", "пхумсе", "формы", "форма", "poomsae", "forms"}};
    for (int c = 0; c < names.size(); ++c) {
        if (names.at(c).contains(word))
            return c;
    }
    return -1;
}

} // namespace

AthleteCsv AthleteCsv::parse(const QStringList &lines)
{
    AthleteCsv csv;
    if (lines.isEmpty())
        return csv;
    // split yields one element even for an empty line, so first() has something to return.
    csv.category = lines.first().split(QLatin1Char(';')).first().trimmed();
    // Today's files: name, club, forms in fields 2, 3, 4. A header naming a
    // name column and at least one other says where each column is instead.
    int at[ColumnCount] = {1, -1, -1, -1, -1, 2, 3};
    if (lines.size() > 1) {
        int found[ColumnCount] = {-1, -1, -1, -1, -1, -1, -1};
        int known = 0;
        const QStringList header = lines.at(1).split(QLatin1Char(';'));
        for (int f = 0; f < header.size(); ++f) {
            const int c = columnOf(headerWord(header.at(f)));
            // When two headings mean the same column the leftmost wins, and the repeat does not
            // count towards the two columns needed below.
            if (c >= 0 && found[c] < 0) {
                found[c] = f;
                ++known;
            }
        }
        if (found[Name] >= 0 && known >= 2) {
            // A column the header does not name stays where today's files
            // have it, unless a named column is there.
            for (int c = 0; c < ColumnCount; ++c) {
                // Details with no default position stay at -1 when the header does not name them,
                // and so read as empty.
                if (found[c] >= 0 || at[c] < 0)
                    continue;
                // For example "№;ФИО;Регион;Клуб" puts the name in 1, the region in 2 and the club
                // in 3. The forms would default to 3, but the club is there, so they stay at -1
                // and club names are not taken for form specifications.
                if (std::find(found, found + ColumnCount, at[c]) == found + ColumnCount)
                    found[c] = at[c];
            }
            std::copy(found, found + ColumnCount, at);
            csv.byHeader = true;
        }
    }
    // A column at -1 and a row too short to reach its column both give an empty string, so the
    // rows may differ in length.
    auto field = [&](const QStringList &fields, int column) {
        return at[column] < 0 ? QString() : fields.value(at[column]).trimmed();
    };
    QStringList names;
    for (int i = 2; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const QStringList fields = lines.at(i).split(QLatin1Char(';'));
        AthleteDetails a;
        a.name = field(fields, Name);
        a.reg = field(fields, Reg);
        a.region = field(fields, Region);
        a.club = field(fields, Club);
        const QString year = field(fields, Year), sex = field(fields, Sex);
        a.birthYear = AthleteDetails::yearOf(year);
        a.sex = AthleteDetails::sexOf(sex);
        const QString specification = field(fields, Forms);
        // The index counts from 0, while the operator counts lines from 1 in an editor; blank
        // lines are skipped but still counted.
        const QString line = QStringLiteral("строка %1: ").arg(i + 1);
        if (a.name.isEmpty()) {
            csv.notes << line + QStringLiteral("нет имени спортсмена, строка пропущена");
            continue;
        }
        // A detail that cannot be read is left out; the athlete is still an
        // athlete, but the secretary hears of it.
        if (a.club.isEmpty() && at[Club] >= 0)
            csv.notes << line + QStringLiteral("клуб не указан (%1 добавлен)").arg(a.name);
        // Only a cell with something in it is reported; an empty year passes without a note, as
        // does an empty sex below.
        if (!year.isEmpty() && a.birthYear == 0)
            csv.notes << line + QStringLiteral("год рождения «%1» не прочитан (%2)").arg(year, a.name);
        if (!sex.isEmpty() && a.sex.isEmpty())
            csv.notes << line + QStringLiteral("пол «%1» не прочитан (%2)").arg(sex, a.name);
        // The registration number alone identifies a duplicate, and the first row with it is kept.
        // Rows without one are not compared, so namesakes are both accepted.
        if (!a.reg.isEmpty()) {
            for (const AthleteDetails &earlier : qAsConst(csv.athletes)) {
                if (earlier.reg == a.reg) {
                    csv.notes << line
                                     + QStringLiteral("рег. № %1 уже у спортсмена «%2»: строка пропущена")
                                           .arg(a.reg, earlier.name);
                    // break leaves only the inner loop, so the emptied name serves as the signal
                    // for the test after it to skip the row.
                    a.name.clear();
                    break;
                }
            }
            if (a.name.isEmpty())
                continue;
        }
        // Reached only by accepted rows: a specification on a dropped row does not replace an
        // earlier one.
        if (!specification.isEmpty())
            csv.specification = specification;
        // Both lists grow together, which keeps line n of `names` and entry n of `athletes` the
        // same person.
        names << a.name;
        csv.athletes << a;
    }
    csv.names = names.join(QLatin1Char('\n'));
    csv.count = names.size();
    return csv;
}

bool AthleteCsv::separated(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char(';')))
            return true;
    }
    return false;
}

// UTF-8 has to be tried first because its encoding rules expose foreign bytes. Windows-1251 gives
// a character to nearly every byte, so starting with it would turn UTF-8 Cyrillic into wrong
// letters without an error.
QString decodeText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    // Removed before either decoding, so the mark cannot show up as stray characters in the
    // category when the fallback is used.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1251")->toUnicode(body);
}

// `lines` is left as it was for Missing and Unreadable, and is cleared for Empty.
CsvRead readCsvLines(const QString &path, QStringList *lines)
{
    QFile file(path);
    if (!file.exists())
        return CsvRead::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return CsvRead::Unreadable;
    QString text = decodeText(file.readAll());
    // The pairs must go before the lone "\r": the other way round each "\r\n" would become two
    // line ends, and the added blank lines would shift the header and the line numbers in the
    // notes.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines->clear();
    if (text.isEmpty())
        return CsvRead::Empty;
    // Just one final line end is dropped, as it closes the last line and does not begin another. A
    // file holding a single line end therefore gives one empty line and Ok, not Empty.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    *lines = text.split(QLatin1Char('\n'));
    return CsvRead::Ok;
}
