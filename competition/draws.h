#pragma once

#include "store/drawrepository.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class SqlRequest;

// The draw by lot of category rounds that have not begun: their order and,
// from the poomsae kept per age division, their designated forms.
class Draws
{
public:
    // A round drawn (`ok`), or why not in the secretary's words: its running
    // order (athletes; side by side whole bouts, corners kept), its
    // designated poomsae, form 1 then form 2, and when it was drawn.
    struct Outcome
    {
        bool ok = false;
        QString refusal;
        QStringList order;
        QStringList forms;
        QDateTime at;
    };

    Draws();
    ~Draws();

    // The poomsae a round can be given: catalogue id and name.
    QList<QPair<int, QString>> forms();
    // The rounds of `system`'s queue that no performance has begun: (category, round).
    QList<QPair<QString, int>> undrawnRounds(int system);
    // The round's draw as the protocol prints it; empty while none was made.
    QString line(const QString &category, int round);
    static QString lineOf(const StoredDraw &draw);
    bool drawn(const QString &category, int round);
    // The age divisions with kept poomsae, and a division's poomsae.
    QStringList divisions();
    QList<int> divisionForms(const QString &division);
    bool keepDivisionForms(const QString &division, const QList<int> &forms);
    // The draw of a category round of `system` from `seed`: its running order
    // and, from `forms` (catalogue ids) when given, its designated poomsae.
    // The round keeps its place in the queue; start numbers follow the drawn
    // order. Refused once any performance of the round started; stored with
    // the round, an earlier draw replaced.
    Outcome draw(const QString &category, int round, int system, quint32 seed, const QString &division,
                 const QList<int> &forms);

private:
    QScopedPointer<SqlRequest> sql;
    DrawRepository store;
};
