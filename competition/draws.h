#pragma once

#include "store/sqlrequest.h"

#include <QList>
#include <QPair>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

// The draw by lot of category rounds that have not begun: their order and,
// from the poomsae kept per age division, their designated forms.
class Draws
{
public:
    using Outcome = SqlRequest::DrawOutcome;

    Draws();
    ~Draws();

    // The poomsae a round can be given: catalogue id and name.
    QList<QPair<int, QString>> forms();
    // The rounds of `system`'s queue that no performance has begun: (category, round).
    QList<QPair<QString, int>> undrawnRounds(int system);
    // The round's draw as the protocol prints it; empty while none was made.
    QString line(const QString &category, int round);
    bool drawn(const QString &category, int round);
    // The age divisions with kept poomsae, and a division's poomsae.
    QStringList divisions();
    QList<int> divisionForms(const QString &division);
    bool keepDivisionForms(const QString &division, const QList<int> &forms);
    Outcome draw(const QString &category, int round, int system, quint32 seed, const QString &division,
                 const QList<int> &forms);

private:
    QScopedPointer<SqlRequest> sql;
};
