#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVector>

class QHBoxLayout;
class QLineEdit;

// Rows x judges of grade boxes. Rows come in pairs: an accuracy row followed
// by its presentation row (one pair per form and athlete).
class GradeGrid : public QObject
{
    Q_OBJECT

public:
    // One box per judge in each row layout, named `objectName`, showing "0.0".
    GradeGrid(const QList<QHBoxLayout *> &rows, int judges, const QString &objectName, QObject *parent);

    int rowCount() const { return boxes.size(); }
    int judges() const { return judgeCount; }
    // The box of row `row` (from 0) and judge `judge` (from 1), or nullptr.
    QLineEdit *box(int row, int judge) const;

    // The grades of a judges-grades object in the pair starting at `firstRow`.
    void showGrades(const QJsonObject &grades, int firstRow);
    // Enables the pair's boxes of every judge that has graded.
    void enableGraded(const QJsonObject &grades, int firstRow);
    // Enables or disables the pair's boxes of every judge.
    void setPairEnabled(int firstRow, bool enabled);
    // Marks judge's pair of boxes ready (read-only).
    void setJudgeReady(int firstRow, int judge);
    // A cancelled judge: waiting again (disabled, "0.0").
    void resetJudge(int firstRow, int judge);
    // Every judge of a form back to the waiting look (a stopped performance).
    void resetPair(int firstRow);
    // Strikes out the extreme grades of the pair (more than three judges).
    void strikeExtremes(const QJsonObject &grades, int firstRow);

private:
    QVector<QVector<QLineEdit *>> boxes;
    int judgeCount;
};
