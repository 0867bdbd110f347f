#pragma once

#include <QFont>
#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

class Countdown;
class PerformanceClock;
class MonitorFollower;
class QLabel;
class QShortcut;
class QTimer;

namespace Ui {
class ekran_ocen;
}

// The audience score screen of the cut-off system. It only receives: every
// number, the athlete's place and the ranking included, arrives through its
// slots; it reads only the judge count and court from the settings.
class ekran_ocen : public QWidget
{
    Q_OBJECT

public:
    explicit ekran_ocen(QWidget *parent = nullptr);
    ~ekran_ocen() override;

    // Rows per ranking page: those that fit on the monitor under the headings.
    int rankingPageSize() const;
    int rankingRowHeight() const;
    // The grade label of a row (0..3) and judge column (0..6), or nullptr.
    QLabel *gradeLabel(int row, int column) const;
    QScreen *chosenScreen() const;
    // The results page's address: shown as a QR code in a corner between
    // performances ("" hides it).
    void setLiveAddress(const QString &address);
    QLabel *liveQr() const { return qrLabel; }
    // Whether a round's ranking is on show (not a performance), and which.
    bool rankingOnShow() const;

public slots:
    // The ranking of the round on show ("rang": its rows), page by page.
    void range(const QJsonObject &rows);
    void recieveDataSys(QJsonObject json);
    void recieveOcenSys(QJsonObject json);
    void showJudgesOcen(QJsonObject json);
    void predVivodOcenki(QJsonObject json);
    void predVivodTotal(QJsonObject json);
    void vivrange();
    void vivrangeNext();
    // The running form's deductions with their reasons; none hides the line.
    void showDeductions(int count, const QStringList &reasons);
    void startTimer();
    void stopTimer();
    void startRelax();
    void stopRelax();
    void updateTime();
    void slotShortcutCtrlF();
    void runLine();
    void setResolution(QRect rect);
    void addScreenTest(QScreen *screen);
    void clearOcen();
    void addOcen();
    void updateTimeRelax();
    void setSize(QJsonObject size);
    void setBackground(int code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySizes(int grade, int label, int totalFont, int athlete, int overall, int gradeBox, int totalBox,
                    int overallBox);
    void applyTheme(bool white);
    void markExtremes(const QJsonObject &grades, int row, bool strike);
    void fillRankingRow(int tableRow, const QJsonObject &entry);
    void prepareRankingTable(int rows);
    QLabel *cell(int row, int column) const;
    void placeQr();

    Ui::ekran_ocen *ui;
    QShortcut *shortcutCtrlF;
    PerformanceClock *clock;
    Countdown *timer;
    Countdown *relaxTimer;
    QTimer *lineTimer;
    QTimer *rangeTimer;
    MonitorFollower *monitor;

    int countJudges = 0;
    int kolPhum = 0;
    int pokaz = 0;
    int idvist = 0;
    int krugNomer = 0;
    QString kategoria;
    int currentRow = 0;
    int tempCalc = 0;
    QJsonObject judgesGrades;
    QJsonObject predGrades;
    QJsonObject ranking;
    bool whiteTheme = false;
    QJsonObject computedSizes;
    QFont gradeFont;
    QFont labelFont;
    QFont totalFont;
    QFont overallFont;
    QFont athleteFont;
    int athleteBase = 0;
    double dpi = 96;
    int shortSide = 0;
    int rowsPerPage = 0;
    int nextPageRow = 0;
    int placeCounter = 0;
    int paging = 0;
    int lineOffset = 0;
    QLabel *grades[4][7] = {};
    QLabel *qrLabel = nullptr;
    QString liveAddress;
    bool performing = false;
};
