#pragma once

#include <QJsonObject>
#include <QMainWindow>

class QAbstractButton;
class QTableView;

// The operator console of the cut-off competition system.
class CutOfWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CutOfWindow(QWidget *parent = nullptr);
    ~CutOfWindow() override;

signals:
    void setSizeEkran(QJsonObject obj);
    void setBackgroundEkran(int background);
    void buttonClicked(QAbstractButton *button);
    void connectDevice(QJsonObject obj);
    void reconnectDevice(QJsonObject obj);
    void deleteGradesJudges(QJsonObject obj);
    void startPerfomanceDevice(QJsonObject obj);
    void stopVistup(QJsonObject obj);
    void ocenkiSelect(QJsonObject obj);
    void sendJudgesOcen(QJsonObject obj);
    void sendOcenSys(QJsonObject obj);
    void readRange();
    void sendDataSys(QJsonObject obj);
    void predEkranOcenki(QJsonObject obj);
    void predEkranTotal(QJsonObject obj);
    void connectCountJudges(QJsonObject obj);
    void exitPulti(QJsonObject obj);

public slots:
    void connectJudges(int idDevice);
    void diskonectJudges(int numSud);
    void judgesConnect(QJsonObject obj);
    void closeScreen();
    void perfomanceJudges(QJsonObject obj);
    void readOcenki();
    void slotShortcutCtrlJ();
};
