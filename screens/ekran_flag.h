#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

class MonitorFollower;
class QLabel;
class QPushButton;
class QSettings;
class QTimer;

namespace Ui {
class ekran_flag;
}

// The audience screen of flag bouts: the blue and the red competitor, the
// category and forms, one tile per judge coloured by that judge's flag, and
// the count of each side. It only receives: the console sends every vote.
class ekran_flag : public QWidget
{
    Q_OBJECT

public:
    explicit ekran_flag(QWidget *parent = nullptr);
    ~ekran_flag() override;

    int halfWidth() const { return half; }
    bool tilesBuilt() const { return built != 0; }
    QPushButton *tile(int judge) const;
    bool lineRunning() const;

public slots:
    void recieveDataFlag(QJsonObject json);
    void recieveOcenFlag(QJsonObject totalObj);
    void runLine();
    // The console's decision: "winner" 1 blue, 2 red, 0 a tie; the next bout clears it.
    void showDecision(QJsonObject json);

private:
    int nameRoom() const;

    Ui::ekran_flag *ui;
    QSettings *settings;
    MonitorFollower *monitor;
    QVector<QPushButton *> tiles;
    int built = 0;
    int countJudges = 0;
    int half = 0;
    QPointer<QTimer> lineTimer;
    QString blueName;
    QString redName;
    int lineOffset = 0;
};
