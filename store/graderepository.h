#pragma once

#include "domain/judgegrade.h"
#include "store/repository.h"

#include <QList>
#include <QMap>
#include <QString>

// The judges' grades of the performances (table ocenki), one row per judge
// and form: a grade sent again or changed replaces the judge's earlier one.
class GradeRepository : public Repository
{
public:
    using Repository::Repository;

    enum class Stored { Yes, Refused, Failed };

    // A terminal's grade, stored only while connection `socket` holds seat
    // `grade.judge` on `court` and `performance` is the running one. The
    // judge's card, when the terminal sent one, names the judge in the register.
    // `error` says why it Failed.
    Stored fromSeat(int performance, const JudgeGrade &grade, const QString &card, int socket, int court,
                    QString *error = nullptr);
    // A grade the court kept while the database did not answer, from the
    // judge who held that seat when it was sent: stored while `performance`
    // is the running one, whatever that connection did since.
    Stored kept(int performance, const JudgeGrade &grade, const QString &card);
    // Stored as given, with no seat or state checked (a day put together by
    // a tool, a test's fixture).
    bool store(int performance, const JudgeGrade &grade, const QString &card = QString());

    // A form's grades by judge number.
    Answer<QList<JudgeGrade>> of(int performance);
    // Judge number -> the registered name of the card each graded with.
    QMap<int, QString> cardHolders(int performance);

    // One judge's grade of a form taken back.
    bool remove(int performance, int judge);
    // Every grade and readiness of a form.
    bool removeAll(int performance);
};
