#pragma once

#include <QJsonObject>
#include <QVector>
#include <QWidget>

class Countdown;
class MonitorFollower;
class QLineEdit;
class QShortcut;

namespace Ui {
class Ekran_olimpic;
}

// The audience screen of side-by-side bouts: the first athlete of the pair on
// the blue panel, the second on the red one, every judge's grades of both
// forms, the form scores and each athlete's overall result. It computes
// nothing: the console sends every number, the winner included.
class Ekran_olimpic : public QWidget
{
    Q_OBJECT

public:
    explicit Ekran_olimpic(QWidget *parent = nullptr);
    ~Ekran_olimpic() override;

    int judges() const { return countJudges; }
    // The grade box of a panel (red or blue), row 0..3 and judge 1..7, or nullptr.
    QLineEdit *gradeBox(bool red, int row, int judge) const;

public slots:
    void recieveDataSys(QJsonObject json);
    void recieveOcenSys(QJsonObject json);
    void showJudgesOcen(QJsonObject json);
    // The performing corner's deductions with their reasons; none hides the line.
    void showDeductions(int count, const QStringList &reasons);
    void startTimer();
    void updateTime();
    void slotShortcutCtrlF();
    void clearOcen();
    void addOcen();
    void stopTimer();
    // The bout's result: "winner" 1 blue, 2 red, 0 a tie for the referee, of
    // the bout "kategoria", "krugNomer", "bout"; shown only when that bout is
    // on the screen. The next bout clears it.
    void showDecision(QJsonObject json);

private:
    void clearDecision();
    void showPair(const QString &pair);

    Ui::Ekran_olimpic *ui;
    QShortcut *shortcutCtrlF;
    Countdown *timer;
    MonitorFollower *monitor;

    int countJudges = 0;
    int pokaz = 0;
    int kolPhum = 0;
    int idvist = 0;
    int krugNomer = 0;
    int nomer = 0;
    QString kategoria;
    int blueScore = 0;
    int redScore = 0;
    QJsonObject judgesGrades;
    // [panel: 0 blue, 1 red][row 0..3] -> boxes of judges 1..n
    QVector<QLineEdit *> boxes[2][4];
};
