#include "cutoff/athletecsv.h"

#include <QFile>
#include <QTextStream>

AthleteCsv AthleteCsv::parse(const QStringList &lines)
{
    AthleteCsv csv;
    if (lines.isEmpty())
        return csv;
    csv.category = lines.first().split(QLatin1Char(';')).first();
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char(';'));
        const QString name = fields.value(1).trimmed();
        const QString required = fields.value(2).trimmed();
        const QString specification = fields.value(3).trimmed();
        if (name.isEmpty() || required.isEmpty())
            continue;
        if (!specification.isEmpty())
            csv.specification = specification;
        // The first data line starts the text; a skipped first line leaves a leading line feed.
        csv.names = i == 2 ? name : csv.names + QLatin1Char('\n') + name;
    }
    return csv;
}

CsvRead readCsvLines(const QString &path, QStringList *lines)
{
    QFile file(path);
    if (!file.exists())
        return CsvRead::Missing;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return CsvRead::Unreadable;
    // The secretaries' files are Cyrillic: read them as UTF-8.
    QTextStream in(&file);
    in.setCodec("UTF-8");
    lines->clear();
    while (!in.atEnd())
        *lines << in.readLine();
    return lines->isEmpty() ? CsvRead::Empty : CsvRead::Ok;
}
