#pragma once

#include "competition/judgeseats.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QVector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QComboBoxModel;
class QHBoxLayout;
class QPushButton;
class Court;
class QWidget;

// The court's judge seats on a console: the list of connected terminals that
// have no judge number yet (with the seat one asks for when it could not get
// it by itself, and «Вернуть место» that gives it that seat), and one button
// per judge number (red: free, green: seated) with, where the console has
// them, the "X" buttons that cancel a judge's grades. The widgets belong to the
// console's layouts.
class JudgePanel : public QObject
{
    Q_OBJECT

public:
    // Judge buttons and the pending list go into `buttonRow`, the "X" buttons
    // into `deleteRow` (none when it is nullptr). It shows `seats`.
    JudgePanel(Court *court, QHBoxLayout *buttonRow, QHBoxLayout *deleteRow, QObject *parent);
    ~JudgePanel() override;

    JudgeSeats *judgeSeats() const { return seats; }
    int judges() const { return judgeCount; }
    QComboBox *pendingCombo() const { return combo; }
    QComboBoxModel *pendingModel() const { return model; }
    QPushButton *giveBackButton() const { return giveBack; }
    const QList<QPair<int, QString>> &pending() const;
    QPushButton *judgeButton(int n) const;
    QPushButton *deleteButton(int n) const;
    QButtonGroup *judgeGroup() const { return judgeButtons; }
    QButtonGroup *deleteGroup() const { return deleteButtons; }
    QString cardHolder(int judge) const;

    // A judge button was clicked: seats the terminal selected in the pending
    // list on the button's number (it joins a running performance), or frees
    // the button when none is selected or it is already seated.
    void seatSelected(QPushButton *button);
    // «Вернуть место»: seats the terminal selected in the pending list on the
    // judge number it asks for.
    void giveBackSelected();

    // Before a start with judges missing: whether the operator goes on anyway.
    bool confirmFewerJudges(QWidget *parent) const;
    void setJudgeButtonsEnabled(bool enabled);
    void setDeleteButtonsEnabled(bool enabled);

signals:
    // Any judge or "X" button; the button's group tells which (property "lineNumber").
    void buttonClicked(QAbstractButton *button);

private:
    void showPending();
    // The pending list's text for a terminal: its name, and the seat it asks for.
    QString label(const QString &device) const;
    // The terminal of the pending list's current entry ("" when none).
    QString selectedDevice() const;
    void updateGiveBack();
    void markAssigned(int n);
    // The judge named on seat n's button: by card, by the round's panel, or both.
    QString judgeLine(int n) const;
    // A free seat's second line: the judge the round's panel expects there.
    QString freeCaption(int n) const;
    void showExpected();
    void resetJudge(int n);

    Court *court;
    JudgeSeats *seats; // lives with the court: only its signals are used here
    JudgeSeats::View seatsNow;
    int judgeCount;
    QHBoxLayout *buttonRow;
    QComboBox *combo;
    QPushButton *giveBack;
    QComboBoxModel *model;
    QList<QPair<int, QString>> shown;
    QVector<QPushButton *> judgeButtonList;
    QVector<QPushButton *> deleteButtonList;
    QButtonGroup *judgeButtons;
    QButtonGroup *deleteButtons;
};
