#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the consoles hand to the audience screens: the key names and units
// shared by producer and consumer. A screen reads only these keys; an absent
// key reads as 0 or "".
namespace Payload {

// Performance payload (a performance starts).
inline const QString kolPhum = QStringLiteral("kolPhum");     // int, forms this round: 1 or 2
inline const QString pokaz = QStringLiteral("pokaz");         // int, form now performed: 1 or 2
inline const QString kategoria = QStringLiteral("kategoria"); // text
inline const QString sportsmen = QStringLiteral("sportsmen"); // text
inline const QString phumse = QStringLiteral("phumse");       // text, form label
inline const QString idvist = QStringLiteral("idvist");       // int, performance id
inline const QString krugNomer = QStringLiteral("krugNomer"); // int, round
inline const QString pair = QStringLiteral("pair");           // text, a side-by-side bout: its two rows

// Judges-grades payload: the grades stored for the running performance.
inline const QString ocenki = QStringLiteral("ocenki");              // array of the three below
inline const QString ocenkiCount = QStringLiteral("ocenkiCount");    // int
inline const QString ocenkiNomsud = QStringLiteral("ocenki_nomsud"); // int, judge number from 1
inline const QString ocenkiT = QStringLiteral("ocenki_t");           // int, accuracy, tenths
inline const QString ocenkiP = QStringLiteral("ocenki_p");           // int, presentation, tenths

// Result payload (a form accepted) and previous-result payload.
// Scores arrive rounded half up by the console from its exact value: the
// screens show them as they come.
inline const QString tempCalc = QStringLiteral("tempCalc"); // int, form score, thousandths (hundredths for the
                                                            // first form's box and the olympic screen)
inline const QString total = QStringLiteral("total");       // int, total of two forms, thousandths
inline const QString place = QStringLiteral("place");       // int, the athlete's place in the round after the last form
// Olympic result payload: the athlete's overall score after the last form,
// thousandths (absent before it).
inline const QString overall = QStringLiteral("overall");
inline const QString accuracyMin = QStringLiteral("accuracyMin");
inline const QString accuracyMax = QStringLiteral("accuracyMax");
inline const QString presentationMin = QStringLiteral("presentationMin");
inline const QString presentationMax = QStringLiteral("presentationMax");

// Size payload (pixels) chosen by the operator.
inline const QString ocen = QStringLiteral("ocen");
inline const QString labelText = QStringLiteral("labelText");
inline const QString totalText = QStringLiteral("totalText");
inline const QString sportText = QStringLiteral("sportText");
inline const QString totalObshText = QStringLiteral("totalObshText");
inline const QString ocenHW = QStringLiteral("ocenHW");
inline const QString totalTextHW = QStringLiteral("totalTextHW");
inline const QString totalObshTextHW = QStringLiteral("totalObshTextHW");
inline const QString backroundStyle = QStringLiteral("backroundStyle"); // 1 = white theme

// Sizes the score screen computes for its monitor (stored for the console).
inline const QString ocenFont = QStringLiteral("ocenFont");
inline const QString ocenWH = QStringLiteral("ocenWH");
inline const QString whTotalLabel = QStringLiteral("whTotalLabel");
inline const QString whTotalObshLabel = QStringLiteral("whTotalObshLabel");

// A judge's grade in tenths, shown with one decimal: 38 -> "3.8".
inline QString gradeText(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

// A score or total sent in thousandths (already rounded by the console from
// the exact score), shown with three decimals: 7350 -> "7.350".
inline QString scoreText(int thousandths)
{
    return QString::number(thousandths / 1000.0, 'f', 3);
}

// A sum of grades in tenths (the ranking's «Сумма общая»), one decimal: 271 -> "27.1".
inline QString sumText(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

// A score sent in hundredths (already rounded), shown with two decimals.
inline QString hundredthsText(int hundredths)
{
    return QString::number(hundredths / 100.0, 'f', 2);
}

// "Вычет −0.6: выход за границу, время"; empty without deductions.
inline QString deductionCaption(int count, const QStringList &reasons)
{
    if (count <= 0)
        return QString();
    const QString amount = QString::number(0.3 * count, 'f', 1);
    return reasons.isEmpty() ? QStringLiteral("Вычет −%1").arg(amount)
                             : QStringLiteral("Вычет −%1: %2").arg(amount, reasons.join(QStringLiteral(", ")));
}

} // namespace Payload
