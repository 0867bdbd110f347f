/*
 * Turns the text of a semicolon-separated athlete list into a category, a newline-joined block of
 * names and a form specification. readCsvLines loads a file and has decodeText settle its
 * encoding, giving lines in the shape that parse and separated take. Rows that parse cannot use,
 * or finds incomplete, leave a note with their line number instead of stopping the load. Nothing
 * is kept between calls.
 */
#include "cutoff/athletecsv.h"

#include <QFile>
#include <QTextCodec>

AthleteCsv AthleteCsv::parse(const QStringList &lines)
{
    AthleteCsv csv;
    if (lines.isEmpty())
        return csv;
    csv.category = lines.first().split(QLatin1Char(';')).first().trimmed();
    QStringList names;
    for (int i = 2; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        // value() returns an empty string for a field that is not there, so a short row needs no
        // length check. A row without any semicolon has no field 1 and is skipped as nameless.
        const QStringList fields = lines.at(i).split(QLatin1Char(';'));
        const QString name = fields.value(1).trimmed();
        const QString club = fields.value(2).trimmed();
        const QString specification = fields.value(3).trimmed();
        const QString line = QStringLiteral("строка %1: ").arg(i + 1);
        if (name.isEmpty()) {
            csv.notes << line + QStringLiteral("нет имени спортсмена, строка пропущена");
            continue;
        }
        // The club is not used by the competition: an athlete without one is
        // still an athlete, but the secretary hears of it.
        if (club.isEmpty())
            csv.notes << line + QStringLiteral("клуб не указан (%1 добавлен)").arg(name);
        if (!specification.isEmpty())
            csv.specification = specification;
        names << name;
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

QString decodeText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    // A single invalid sequence rejects UTF-8 for the whole text, which is then decoded again from
    // the same bytes as Windows-1251.
    if (state.invalidChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1251")->toUnicode(body);
}

CsvRead readCsvLines(const QString &path, QStringList *lines)
{
    QFile file(path);
    if (!file.exists())
        return CsvRead::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return CsvRead::Unreadable;
    QString text = decodeText(file.readAll());
    // The pair must go first: replacing single carriage returns first would turn each Windows line
    // end into two breaks and shift the row numbers.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines->clear();
    if (text.isEmpty())
        return CsvRead::Empty;
    // Only the final line end is dropped, so "a\nb\n" gives two lines and not three.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    *lines = text.split(QLatin1Char('\n'));
    return CsvRead::Ok;
}
