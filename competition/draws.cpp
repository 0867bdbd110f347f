#include "competition/draws.h"

#include <QJsonArray>

Draws::Draws()
    : sql(new SqlRequest)
{}

Draws::~Draws() = default;

QList<QPair<int, QString>> Draws::forms()
{
    return sql->traditionalForms();
}

QList<QPair<QString, int>> Draws::undrawnRounds(int system)
{
    QList<QPair<QString, int>> rounds;
    for (const QJsonValue &value : sql->boutRounds(system)) {
        const QString category = value.toObject().value(QStringLiteral("category")).toString();
        const int round = value.toObject().value(QStringLiteral("round")).toInt();
        if (!sql->roundStarted(category, round))
            rounds << qMakePair(category, round);
    }
    return rounds;
}

QString Draws::line(const QString &category, int round)
{
    return SqlRequest::drawLine(sql->roundDraw(category, round));
}

bool Draws::drawn(const QString &category, int round)
{
    return !sql->roundDraw(category, round).isEmpty();
}

QStringList Draws::divisions()
{
    return sql->drawDivisions();
}

QList<int> Draws::divisionForms(const QString &division)
{
    return sql->divisionForms(division);
}

bool Draws::keepDivisionForms(const QString &division, const QList<int> &forms)
{
    return sql->saveDivisionForms(division, forms);
}

Draws::Outcome Draws::draw(const QString &category, int round, int system, quint32 seed, const QString &division,
                           const QList<int> &forms)
{
    return sql->drawRound(category, round, system, seed, division, forms);
}
