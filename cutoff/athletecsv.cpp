#include "cutoff/athletecsv.h"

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
