#pragma once

#include "store/repository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A round's draw as it is kept with the round (table round_draw).
struct StoredDraw
{
    QDateTime at; // invalid: no draw
    qint64 seed = 0;
    QString division;
    QStringList order; // athletes or bouts in drawn order
    QString forms;     // the designated poomsae, as the protocol names them
};

// The draw by lot's rows: a round's performances in queue order and their
// places, the designated poomsae, the draw kept with the round, and the
// poomsae the secretary keeps per age division (table draw_forms). Call it
// inside a Transaction to draw a round whole or not at all.
class DrawRepository : public Repository
{
public:
    using Repository::Repository;

    struct Row
    {
        int id = 0;
        int nomer = 0;
        int pokaz = 1;
        QString athlete;
        double place = 0; // its place in the queue
    };
    // The round's performances of `system` in queue order (no rematch), after
    // the system's queue is written out as places 1, 2, 3… in the same order:
    // the round's rows then take each other's places and nothing else moves.
    Answer<QList<Row>> rowsInQueueOrder(const QString &category, int round, int system);
    // A performance moved to `place` with start number `nomer`.
    bool place(int id, double place, int nomer);
    // Form `pokaz` of every athlete of the round is poomsae `formId`; the poomsae's name.
    Answer<QString> designate(const QString &category, int round, int system, int pokaz, int formId);
    bool keep(const QString &category, int round, const StoredDraw &draw);
    Answer<StoredDraw> of(const QString &category, int round);

    QList<int> divisionForms(const QString &division);
    bool saveDivisionForms(const QString &division, const QList<int> &forms);
    QStringList divisions();
};
