/*
 * Keeps the grade boxes in a table indexed by row and judge, and changes their text and state as
 * grades arrive, judges become ready or a performance is reset. After construction every access
 * goes through box(), which answers null outside the table, so most methods simply pass over a
 * judge without a seat. Methods that take firstRow expect the accuracy row of a pair and work on
 * it and the row below.
 */
#include "consoles/gradegrid.h"

#include "domain/payloads.h"
#include "domain/scoring.h"
#include "screens/screenhelpers.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>

// The judges are limited to 0 to 7, so 9 gives seven boxes a row. The layouts must come in pairs,
// accuracy first. The boxes belong to the widget that holds the layouts; the grid keeps only
// pointers to them.
GradeGrid::GradeGrid(const QList<QHBoxLayout *> &rows, int judges, const QString &objectName, QObject *parent)
    : QObject(parent)
    , judgeCount(qBound(0, judges, 7))
{
    for (QHBoxLayout *row : rows) {
        QVector<QLineEdit *> line;
        for (int n = 1; n <= judgeCount; ++n) {
            auto *edit = new QLineEdit(QStringLiteral("0.0"));
            edit->setObjectName(objectName);
            edit->setAlignment(Qt::AlignCenter);
            row->addWidget(edit);
            line << edit;
        }
        boxes << line;
    }
}

QLineEdit *GradeGrid::box(int row, int judge) const
{
    // Rows count from 0 and judges from 1: with two rows and five judges, box(1, 5) is the last
    // box, and box(2, 1) and box(0, 0) are null.
    if (row < 0 || row >= boxes.size() || judge < 1 || judge > judgeCount)
        return nullptr;
    return boxes.at(row).at(judge - 1);
}

void GradeGrid::showGrades(const QJsonObject &grades, int firstRow)
{
    // Judges missing from the grades keep the text they have.
    for (const QJsonValue &value : grades.value(Payload::ocenki).toArray()) {
        const QJsonObject entry = value.toObject();
        const int n = entry.value(Payload::ocenkiNomsud).toInt();
        if (QLineEdit *edit = box(firstRow, n))
            edit->setText(Payload::gradeText(entry.value(Payload::ocenkiT).toInt()));
        if (QLineEdit *edit = box(firstRow + 1, n))
            edit->setText(Payload::gradeText(entry.value(Payload::ocenkiP).toInt()));
    }
}

// Only enables: judges who have not graded are left as they are.
void GradeGrid::enableGraded(const QJsonObject &grades, int firstRow)
{
    for (const QJsonValue &value : grades.value(Payload::ocenki).toArray()) {
        const int n = value.toObject().value(Payload::ocenkiNomsud).toInt();
        for (int row = firstRow; row <= firstRow + 1; ++row) {
            if (QLineEdit *edit = box(row, n))
                edit->setEnabled(true);
        }
    }
}

void GradeGrid::setPairEnabled(int firstRow, bool enabled)
{
    // A negative start is raised to 0, so firstRow -1 touches row 0 alone.
    for (int row = qMax(0, firstRow); row <= firstRow + 1; ++row) {
        for (int n = 1; n <= judgeCount; ++n) {
            if (QLineEdit *edit = box(row, n))
                edit->setEnabled(enabled);
        }
    }
}

void GradeGrid::setJudgeReady(int firstRow, int judge)
{
    for (int row = firstRow; row <= firstRow + 1; ++row) {
        if (QLineEdit *edit = box(row, judge))
            edit->setReadOnly(true);
    }
}

void GradeGrid::resetJudge(int firstRow, int judge)
{
    for (int row = firstRow; row <= firstRow + 1; ++row) {
        if (QLineEdit *edit = box(row, judge)) {
            // Back to the waiting look of a new performance, not a white "0.0"
            // that reads like a grade.
            edit->setReadOnly(true);
            edit->setEnabled(false);
            edit->setText(QStringLiteral("0.0"));
            // Strikes are undone here too, or the next performance would begin with crossed-out
            // zeros.
            ScreenHelpers::setStrikeOut(edit, false);
        }
    }
}

void GradeGrid::resetPair(int firstRow)
{
    for (int n = 1; n <= judgeCount; ++n)
        resetJudge(firstRow, n);
}

void GradeGrid::strikeExtremes(const QJsonObject &grades, int firstRow)
{
    // Each row has its own extremes, so a judge may be struck in one and not in the other. Every
    // box is set either way, which removes strikes left from earlier grades.
    const Scoring::Extremes struck = Scoring::extremes(grades, judgeCount);
    for (int n = 1; n <= judgeCount; ++n) {
        ScreenHelpers::setStrikeOut(box(firstRow, n), n == struck.accuracyMin || n == struck.accuracyMax);
        ScreenHelpers::setStrikeOut(box(firstRow + 1, n), n == struck.presentationMin || n == struck.presentationMax);
    }
}
