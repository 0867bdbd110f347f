#pragma once

#include "app/settingshelper.h"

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
class QTimer;
class QWidget;
class SqlRequest;

namespace ZAVO {
class PerformanceRun;
}

// The judge terminals of a console: the list of connected terminals that have
// no judge number yet, and one button per judge number (red: free, green:
// seated) with, where the console has them, the "X" buttons that cancel a
// judge's grades. The widgets belong to the console's layouts.
class JudgePanel : public QObject
{
    Q_OBJECT

public:
    // Judge buttons and the pending list go into `buttonRow`, the "X" buttons
    // into `deleteRow` (none when it is nullptr).
    JudgePanel(int judges, QHBoxLayout *buttonRow, QHBoxLayout *deleteRow, QObject *parent);
    ~JudgePanel() override;

    int judges() const { return judgeCount; }
    QComboBox *pendingCombo() const { return combo; }
    QComboBoxModel *pendingModel() const { return model; }
    const QList<QPair<int, QString>> &pending() const { return *pendingList; }
    QPushButton *judgeButton(int n) const;
    QPushButton *deleteButton(int n) const;
    QButtonGroup *judgeGroup() const { return judgeButtons; }
    QButtonGroup *deleteGroup() const { return deleteButtons; }
    int socketOf(const QString &device) const { return deviceSockets.value(device); }

    // The run that terminals seated or coming back join while it is running.
    void setRun(ZAVO::PerformanceRun *run) { performanceRun = run; }

    // A terminal announced itself: listed as pending, once per name.
    void announce(const QString &device, int socket);
    // The same for a registration id; returns the device's name and socket.
    QPair<QString, int> announceDevice(int idDevice);
    // A judge button was clicked: seats the selected terminal (it joins a
    // running performance). True when a terminal was seated.
    bool seatSelected(QPushButton *button);
    // A judge terminal reconnected with the number it had ("nomersud",
    // "device_socketConn", "deviceName"): seated again and brought into a
    // running performance. A number this court does not have leaves it pending.
    void terminalBack(const QJsonObject &message);
    // The registered judges whose cards graded performance `id`: their names
    // go on their judge buttons, a moment later, once per burst of grades (the
    // lookup must not hold up the echo to the terminals).
    void showCardHolders(int idPerformance);
    QString cardHolder(int judge) const { return holders.value(judge); }

    // Before a start with judges missing: whether the operator goes on anyway.
    bool confirmFewerJudges(QWidget *parent) const;
    // A seated terminal's connection dropped: its button is free again.
    void terminalDropped(int judge);
    void removePending(const QString &device);
    // A terminal went away: its pending entry goes, if it is that connection's.
    void removeIfPending(const QString &device, int socket);
    void clearPending();

    // Judge button clicked: seats the terminal selected in the pending list on
    // the button's number, or frees the button when none is selected or it is
    // already seated. True when a terminal was seated; *socket is then its socket.
    bool assignSelected(QPushButton *button, int *socket = nullptr);
    // Seats `device` on judge n without the operator (a terminal coming back);
    // `announce` sends it its judge number again.
    void seat(int n, const QString &device, int socket, bool announceNumber);

    void markAssigned(int n, const QString &device);
    void resetJudge(int n, const QString &text);
    void resetAll(const QString &text);
    void setJudgeButtonsEnabled(bool enabled);
    void setDeleteButtonsEnabled(bool enabled);

signals:
    // Any judge or "X" button; the button's group tells which (property "lineNumber").
    void buttonClicked(QAbstractButton *button);
    // Command 0 for one terminal: its judge number.
    void assignment(const QJsonObject &message);

private:
    bool store(int n, const QString &device, int socket);
    void lookUpCardHolders();

    SqlRequest *sql;
    SettingsHelper settings;
    ZAVO::PerformanceRun *performanceRun = nullptr;
    int judgeCount;
    QHBoxLayout *buttonRow;
    QComboBox *combo;
    QComboBoxModel *model;
    QList<QPair<int, QString>> *pendingList;
    QMap<QString, int> deviceSockets;
    QMap<int, QString> seatedDevice; // judge number -> terminal name
    QMap<int, QString> holders;      // judge number -> card holder's name
    QVector<QPushButton *> judgeButtonList;
    QVector<QPushButton *> deleteButtonList;
    QButtonGroup *judgeButtons;
    QButtonGroup *deleteButtons;
    QTimer *holderTimer;
    int holderPerformance = 0;
};
