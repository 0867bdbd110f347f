#pragma once

#include <QJsonObject>
#include <QMainWindow>

class QAbstractButton;

// The operator page of the side-by-side olympic system. Only its connection
// points with the main window and the terminal server exist so far.
class SBSOlimpicWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SBSOlimpicWindow(QWidget *parent = nullptr);

signals:
    void buttonClicked(QAbstractButton *button);
    void connectDevice(QJsonObject obj);
    void reconnectDevice(QJsonObject obj);

public slots:
    void connectJudges(int idDevice);
    void closeScreen();
};
