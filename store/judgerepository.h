#pragma once

#include "domain/registeredjudge.h"
#include "store/repository.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The judges' register with their cards (table sudi), and the judges panels the
// secretary gives category rounds (table brigada).
class JudgeRepository : public Repository
{
public:
    using Repository::Repository;

    Answer<QList<RegisteredJudge>> all();
    // The judge holding a card (id 0: nobody).
    Answer<RegisteredJudge> holderOf(const QString &card);
    // A new judge (id 0) or one changed; the judge's id, 0 with the error otherwise.
    Answer<int> save(const RegisteredJudge &judge);
    bool remove(int id);
    // The names of the register, in alphabetical order, each once.
    QStringList names();

    // A round's panel: seat -> judge; empty when none.
    QMap<int, QString> panel(const QString &category, int round);
    // The round's panel replaced by `seats` (names with their spaces tidied,
    // seats without a name left out; none at all removes the panel): all or
    // nothing, false when the database did not take it.
    bool savePanel(const QString &category, int round, const QMap<int, QString> &seats);
    // The category rounds that have a panel, in that order.
    QList<QPair<QString, int>> panelRounds();
};
