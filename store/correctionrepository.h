#pragma once

#include "domain/correction.h"
#include "domain/judgegrade.h"
#include "store/repository.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Corrections of accepted results: the grades and deductions changed after
// «Принять», the ranking row's figures replaced, every change kept with its
// reason (table correction).
class CorrectionRepository : public Repository
{
public:
    using Repository::Repository;

    // A ranked athlete as stored, by the performance of their ranking row.
    struct RankedAthlete
    {
        QString category;
        int round = 0;
        int nomer = 0;
        QString athlete;
        struct Form
        {
            int id = 0;
            int number = 1; // 1 or 2
            QString name;   // the form's name in the catalogue
            int deductions = 0;
            QList<JudgeGrade> grades;
            bool gone = false; // its performance row no longer exists
        };
        QList<Form> forms;
    };
    // None when the performance has no ranking row with a result (a row kept
    // only for a status has nothing to correct).
    Answer<std::optional<RankedAthlete>> rankedAthlete(int performance) const;

    // Changes the grades and deductions of accepted forms, sets the figures
    // of the athlete's ranking row from `ranking` (an entry as acceptance
    // takes it; the row's other columns stay) and records every change with
    // its reason and who ordered it: all or nothing.
    bool correct(const QList<Correction::Change> &changes, const QString &reason, const QString &orderedBy,
                 const QMap<QString, QString> &ranking);

    // The corrections of a category round, in the order made.
    Answer<QList<Correction::Record>> of(const QString &category, int round) const;
};
