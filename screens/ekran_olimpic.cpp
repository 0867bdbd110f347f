/*
 * Shows a two-athlete bout on a blue and a red panel, painting the numbers the console sends.
 * recieveDataSys stores which performance is on, and the later slots read that state: an odd nomer
 * is the blue side, an even one the red side, and 1 and 2 together make bout 1. showJudgesOcen
 * only stores the judges' grades; recieveOcenSys paints them with the form score and the result,
 * so the grades have to arrive first. showDecision compares its payload with the same state before
 * it marks a winner, and the first form of a new pair wipes the screen.
 */
#include "screens/ekran_olimpic.h"

#include "base/settingshelper.h"
#include "domain/countdown.h"
#include "domain/payloads.h"
#include "domain/performanceclock.h"
#include "screens/screenhelpers.h"
#include "ui_ekran_olimpic.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>

namespace {
// The panels' normal colours, which clearDecision puts back after a decision has dimmed the loser.
const char *const blueStyle = "background-color: rgb(0, 50, 122);";
const char *const redStyle = "background-color: rgb(128, 20, 0);";
// A panel that lost the bout steps back, so the winner reads from the far end of the hall.
const char *const blueLost = "background-color: rgb(0, 22, 55);";
const char *const redLost = "background-color: rgb(55, 10, 0);";

// 34 of 1080 pixels is about 3.1 %, just over the 3 % the constructor aims for.
constexpr int captionPixels = 34;

// Changes a copy of the widget's own font, so the family stays. Leaving out `bold` switches bold
// off rather than keeping it.
void setPixelSize(QWidget *w, int pixels, bool bold = false)
{
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}
} // namespace

// The order of the steps counts: setupUi creates the widgets all the rest touches, the judge count
// is read before addOcen builds that many boxes, and caption fonts are set before widths are
// measured.
Ekran_olimpic::Ekran_olimpic(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Ekran_olimpic)
{
    ui->setupUi(this);
    ui->deductionBlue->hide();
    ui->deductionRed->hide();
    // Reaches just the labels that exist now, so it has to follow setupUi; athletes' names are
    // written into them later.
    ScreenHelpers::plainTextLabels(this);
    setWindowTitle(QStringLiteral("ЗАВО-экран"));
    // An audience screen never keeps the program alive on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    shortcutCtrlF = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    connect(shortcutCtrlF, &QShortcut::activated, this, &Ekran_olimpic::slotShortcutCtrlF);
    timer = new Countdown(this);
    connect(timer, &Countdown::changed, ui->lTimerOlimp,
            [this](int, const QString &text) { ui->lTimerOlimp->setText(text); });

    // Read once for the life of the screen: it sets the number of boxes and decides which grade
    // payloads showJudgesOcen accepts.
    countJudges = SettingsHelper().ksudInt();
    ui->catOli->setWordWrap(true);
    ui->lTimerOlimp->hide();
    // The two panels keep their rows level whichever one shows the win.
    for (QLabel *win : {ui->winBlue, ui->winRed}) {
        QSizePolicy policy = win->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        win->setSizePolicy(policy);
        win->hide();
    }
    ui->lCourtOli->setText(QStringLiteral("КОРТ №") + QString::number(SettingsHelper().kortInt()));
    for (QWidget *w : {ui->catOli, ui->phumseOli, ui->lCourtOli, ui->lDecision})
        setPixelSize(w, 40);
    // The rows' and the scores' captions are read from the stands too: at
    // least 3 % of a full-HD screen's height.
    // Whole, and one width for all rows, so the grades line up and give way.
    const QList<QLabel *> captions = findChildren<QLabel *>(
        QRegularExpression(QStringLiteral("Accuracy|Presentation") + QStringLiteral("Caption$")));
    int widest = 0;
    for (QLabel *caption : findChildren<QLabel *>(QRegularExpression(QStringLiteral("Caption$")))) {
        setPixelSize(caption, captionPixels);
        // The size hint depends on the font, so it is taken after the new size is set.
        widest = qMax(widest, caption->sizeHint().width());
    }
    for (QLabel *caption : captions)
        caption->setMinimumWidth(widest);
    setPixelSize(ui->lTimerOlimp, 56, true);
    for (QWidget *w : {ui->sport1, ui->sport2})
        setPixelSize(w, 52, true);
    for (QWidget *w : {ui->winBlue, ui->winRed})
        setPixelSize(w, 64, true);
    for (QLineEdit *t : {ui->total_11, ui->total_12, ui->total1, ui->total_21, ui->total_22, ui->total2}) {
        setPixelSize(t, 48, true);
        t->setMinimumSize(160, 70);
    }
    // Overrides the 48 pixels just given to these two; their minimum size of 160 by 70 stays.
    for (QLineEdit *t : {ui->total1, ui->total2})
        setPixelSize(t, 64, true);
    ui->panelsLayout->setStretch(0, 1);
    ui->panelsLayout->setStretch(1, 1);
    ui->rootLayout->setStretchFactor(ui->panelsLayout, 1);
    addOcen();

    // choose() records the monitor and reports its geometry but does not move the window. The
    // second monitor is preferred, the first is taken when it is the only one.
    monitor = new MonitorFollower(this);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        monitor->choose(screens.size() < 2 ? screens.first() : screens.at(1));
}

Ekran_olimpic::~Ekran_olimpic()
{
    // Frees only the struct of pointers; the widgets are children of this window and go with it.
    delete ui;
}

// Judges count from 1 but the vector from 0, so judge 1 is element 0. After clearOcen the rows are
// empty and every lookup gives nullptr.
QLineEdit *Ekran_olimpic::gradeBox(bool red, int row, int judge) const
{
    if (row < 0 || row > 3 || judge < 1)
        return nullptr;
    const QVector<QLineEdit *> &line = boxes[red ? 1 : 0][row];
    return judge <= line.size() ? line.at(judge - 1) : nullptr;
}

// Fills the eight grade rows with one box per judge. Clearing the vectors here does not remove
// widgets from the layouts, so boxes of an earlier call must first be deleted by clearOcen.
void Ekran_olimpic::addOcen()
{
    int pixels = 0;
    int minimum = 0;
    // More judges get a smaller font so that a row still fits. Other counts leave `pixels` at 0,
    // and the boxes keep their default font and size.
    if (countJudges == 1 || countJudges == 3) {
        pixels = 100;
        minimum = 100;
    } else if (countJudges == 5) {
        pixels = 80;
        minimum = 70;
    } else if (countJudges == 7) {
        pixels = 60;
        minimum = 80;
    }
    // The row order is first form accuracy, first form presentation, then the same for the second
    // form; recieveOcenSys computes its row numbers from this order.
    QHBoxLayout *rows[2][4]
        = {{ui->firstBlueAccuracy, ui->firstBluePresentation, ui->secondBlueAccuracy, ui->secondBluePresentation},
           {ui->firstRedAccuracy, ui->firstRedPresentation, ui->secondRedAccuracy, ui->secondRedPresentation}};
    const int judges = qBound(0, countJudges, 7);
    for (int side = 0; side < 2; ++side) {
        for (int row = 0; row < 4; ++row) {
            boxes[side][row].clear();
            for (int j = 1; j <= judges; ++j) {
                auto *box = new QLineEdit(QStringLiteral("0.0"));
                box->setReadOnly(true);
                box->setAlignment(Qt::AlignCenter);
                box->setStyleSheet(QStringLiteral("color:rgb(255, 223, 117);"));
                box->setFocusPolicy(Qt::NoFocus);
                if (pixels > 0) {
                    setPixelSize(box, pixels);
                    box->setMinimumSize(minimum, minimum);
                }
                // The box was created without a parent; adding it to the layout hands it to the
                // panel's widget, which then owns it.
                rows[side][row]->addWidget(box);
                boxes[side][row] << box;
            }
        }
    }
}

// Starts a performance: stores its identity for the later slots and resets the timer. Names are
// rewritten only for a new pair or while none are shown, and grades are wiped only for a new pair,
// so the blue athlete's scores stay up while red performs.
void Ekran_olimpic::recieveDataSys(QJsonObject json)
{
    ui->sport1->show();
    ui->sport2->show();
    ui->catOli->show();
    idvist = json.value(Payload::idvist).toInt();
    timer->reset(PerformanceClock::performanceSeconds);
    // The bout's two athletes and forms, named by the console ("blue:red").
    const QString pair = json.value(Payload::pair).toString(QStringLiteral(":"));
    kategoria = json.value(Payload::kategoria).toString();
    pokaz = json.value(Payload::pokaz).toInt();
    krugNomer = json.value(Payload::krugNomer).toInt();
    nomer = json.value(QStringLiteral("nomer")).toInt();
    kolPhum = json.value(Payload::kolPhum).toInt();
    // nomer 1 and 2 are the blue and red side of one bout and 3 opens the next, so an odd nomer
    // showing its first form means new athletes.
    const bool newPair = pokaz == 1 && nomer % 2 == 1;
    // A screen opened or restarted in the middle of a bout still names it.
    if (!newPair && !ui->sport1->text().isEmpty())
        return;
    showPair(pair);
    if (!newPair)
        return;

    // The first form of a new pair: a clean screen.
    for (auto &side : boxes) {
        for (auto &row : side) {
            for (QLineEdit *box : qAsConst(row)) {
                box->setText(QStringLiteral("0.0"));
                ScreenHelpers::setStrikeOut(box, false);
            }
        }
    }
    for (QLineEdit *t : {ui->total_11, ui->total_12, ui->total1, ui->total_21, ui->total_22, ui->total2})
        t->setText(QStringLiteral("0.0"));
    ui->deductionBlue->hide();
    ui->deductionRed->hide();
    clearDecision();
}

// Splits "A;B:x|y" at the first colon: A goes to blue, B to red, and the forms read "x | y".
// Without a colon the whole text is names and the forms line is emptied; a missing second name
// gives an empty label.
void Ekran_olimpic::showPair(const QString &pair)
{
    const int colon = pair.indexOf(QLatin1Char(':'));
    const QString namesPart = colon < 0 ? pair : pair.left(colon);
    const QString formsPart = colon < 0 ? QString() : pair.mid(colon + 1);
    const QStringList names = namesPart.split(QLatin1Char(';'));
    ui->sport1->setText(names.value(0));
    ui->sport2->setText(names.value(1));
    ui->phumseOli->setText(QString(formsPart).replace(QLatin1Char('|'), QStringLiteral(" | ")));
    ui->catOli->setText(kategoria);
}

// Nothing is painted yet. A payload for another number of judges is ignored, and the grades stored
// before it stay in place.
void Ekran_olimpic::showJudgesOcen(QJsonObject json)
{
    qDebug() << "showJudgesOcen json = " << json;
    if (json.value(Payload::ocenkiCount).toInt() == countJudges)
        judgesGrades = json;
}

// Paints one form of one athlete: the stored grades go into the boxes, the extremes are struck
// out, then the form score and the overall result are written.
void Ekran_olimpic::recieveOcenSys(QJsonObject json)
{
    const int accuracyMin = json.value(Payload::accuracyMin).toInt();
    const int accuracyMax = json.value(Payload::accuracyMax).toInt();
    const int presentationMin = json.value(Payload::presentationMin).toInt();
    const int presentationMax = json.value(Payload::presentationMax).toInt();
    const int totalFirst = json.value(QStringLiteral("totalFirst")).toInt();
    const int totalSecond = json.value(QStringLiteral("totalSecond")).toInt();
    const bool red = nomer % 2 == 0;
    const int side = red ? 1 : 0;
    // Clamped so that the row index stays valid: form 1 uses rows 0 and 1, form 2 uses rows 2 and
    // 3. A pokaz of 0 counts as form 1.
    const int form = qBound(1, pokaz, 2);
    QVector<QLineEdit *> &accuracyRow = boxes[side][2 * (form - 1)];
    QVector<QLineEdit *> &presentationRow = boxes[side][2 * (form - 1) + 1];

    int colAccMin = -1, colAccMax = -1, colPresMin = -1, colPresMax = -1;
    const QJsonValue grades = judgesGrades.value(Payload::ocenki);
    if (grades.isArray()) {
        for (const QJsonValue &v : grades.toArray()) {
            (red ? redScore : blueScore) = json.value(Payload::tempCalc).toInt();
            const QJsonObject g = v.toObject();
            // Judges are numbered from 1; an entry without a number gives -1, which the bounds
            // checks below skip.
            const int column = g.value(Payload::ocenkiNomsud).toInt() - 1;
            const int t = g.value(Payload::ocenkiT).toInt();
            const int p = g.value(Payload::ocenkiP).toInt();
            // A later match overwrites an earlier one, so when judges share an extreme the last in
            // the array is struck: with a maximum of 80 and grades 80, 75, 80 from judges 1 to 3,
            // that is column 2.
            if (t == accuracyMin)
                colAccMin = column;
            if (t == accuracyMax)
                colAccMax = column;
            if (p == presentationMin)
                colPresMin = column;
            if (p == presentationMax)
                colPresMax = column;
            // Checking the accuracy row covers both rows, because addOcen and clearOcen always
            // keep them the same length.
            if (column >= 0 && column < accuracyRow.size()) {
                accuracyRow[column]->setText(Payload::gradeText(t));
                presentationRow[column]->setText(Payload::gradeText(p));
            }
        }
    }
    // With fewer than four judges no grade is struck out.
    if (countJudges >= 4) {
        auto strike = [](QVector<QLineEdit *> &row, int column) {
            if (column >= 0 && column < row.size())
                ScreenHelpers::setStrikeOut(row[column], true);
        };
        strike(accuracyRow, colAccMin);
        strike(accuracyRow, colAccMax);
        strike(presentationRow, colPresMin);
        strike(presentationRow, colPresMax);
    }

    const int score = red ? redScore : blueScore;
    const int sum = red ? totalSecond : totalFirst;
    QLineEdit *formBox = red ? (form == 1 ? ui->total_21 : ui->total_22) : (form == 1 ? ui->total_11 : ui->total_12);
    formBox->setText(Payload::hundredthsText(score));
    // For the mean below, form scores of 7125 and 7130 sum to 14255; adding 1 and halving gives
    // 7128, the half of 7127.5 rounded up. After the first of two forms, without a result from the
    // console, this box is left as it was.
    QLineEdit *overall = red ? ui->total2 : ui->total1;
    // The result as the console computed and rounded it; from a console that
    // sends only the corner's sum of form scores (thousandths), its mean
    // rounded half up.
    if (json.contains(Payload::overall))
        overall->setText(Payload::scoreText(json.value(Payload::overall).toInt()));
    else if (form == 2)
        overall->setText(Payload::scoreText((sum + 1) / 2));
    else if (kolPhum == 1) // a one-form bout: the form is the result
        overall->setText(Payload::scoreText(sum));
}

// The side comes from nomer, so this line belongs to whoever recieveDataSys announced last.
void Ekran_olimpic::showDeductions(int count, const QStringList &reasons)
{
    QLabel *label = nomer % 2 == 0 ? ui->deductionRed : ui->deductionBlue;
    label->setText(Payload::deductionCaption(count, reasons));
    label->setVisible(count > 0);
}

// The timer label stays hidden until the first start, and remains visible after a stop.
void Ekran_olimpic::startTimer()
{
    // The same button stops a running countdown; one that ran out starts again.
    if (timer->isActive()) {
        timer->stop();
        return;
    }
    ui->lTimerOlimp->show();
    timer->start(90);
}

void Ekran_olimpic::stopTimer()
{
    timer->stop();
}

// Passes a tick on only while the countdown runs, so a stopped timer keeps its reading.
void Ekran_olimpic::updateTime()
{
    if (timer->isActive())
        timer->tick();
}

void Ekran_olimpic::slotShortcutCtrlF()
{
    if (isFullScreen())
        showMaximized();
    else
        showFullScreen();
}

// Empties the grade rows and closes the window. addOcen has to run again before grades can be
// shown.
void Ekran_olimpic::clearOcen()
{
    for (auto &side : boxes) {
        for (auto &row : side) {
            // Deletion waits for the event loop, but the vector is emptied at once, so no other
            // slot can reach a dying box.
            for (QLineEdit *box : qAsConst(row))
                box->deleteLater();
            row.clear();
        }
    }
    close();
}

// Marks the winner of the bout on show. A walkover first makes its own bout the current one, which
// is why it then passes the check that turns away other bouts.
void Ekran_olimpic::showDecision(QJsonObject json)
{
    // A walkover decides a bout that may never come to the mat: the hall sees
    // its pair and who goes on.
    if (json.contains(QStringLiteral("walkover"))) {
        kategoria = json.value(Payload::kategoria).toString();
        krugNomer = json.value(Payload::krugNomer).toInt();
        // The blue side's number of that bout: bout 3 gives 5, and (5 + 1) / 2 in the check below
        // leads back to 3.
        nomer = 2 * json.value(QStringLiteral("bout")).toInt() - 1;
        pokaz = 0;
        // No colon is passed, so showPair also empties the forms line.
        showPair(json.value(QStringLiteral("blueName")).toString() + QLatin1Char(';')
                 + json.value(QStringLiteral("redName")).toString());
        ui->sport1->show();
        ui->sport2->show();
        ui->catOli->show();
        for (auto &side : boxes)
            for (auto &row : side)
                for (QLineEdit *box : qAsConst(row))
                    box->setText(QString());
        // Blank rather than "0.0", since no form was scored in a walkover.
        for (QLineEdit *t : {ui->total_11, ui->total_12, ui->total1, ui->total_21, ui->total_22, ui->total2})
            t->setText(QString());
        ui->deductionBlue->hide();
        ui->deductionRed->hide();
    }
    // Only the bout on the screen: a tie of an earlier bout settled while this
    // one is shown names no athlete here.
    if (json.value(Payload::kategoria).toString() != kategoria || json.value(Payload::krugNomer).toInt() != krugNomer
        || json.value(QStringLiteral("bout")).toInt() != (nomer + 1) / 2 || nomer == 0)
        return;
    const int winner = json.value(QStringLiteral("winner")).toInt();
    // Takes down an earlier decision first, so a tie settled later does not leave its referee text
    // beside the winner.
    clearDecision();
    if (winner == 1) {
        ui->winBlue->show();
        // widget_2 is the red panel and widget the blue one; the loser's panel is dimmed while the
        // winner's keeps its colour.
        ui->widget_2->setStyleSheet(QString::fromLatin1(redLost));
    } else if (winner == 2) {
        ui->winRed->show();
        ui->widget->setStyleSheet(QString::fromLatin1(blueLost));
    } else if (!json.contains(QStringLiteral("walkover"))) {
        ui->lDecision->setText(QStringLiteral("Равный счёт: решение рефери"));
    }
    if (json.contains(QStringLiteral("walkover")))
        ui->lDecision->setText(json.value(QStringLiteral("walkover")).toString());
}

// Returns both panels to the undecided state. The hidden win labels keep their space, so the rows
// do not shift.
void Ekran_olimpic::clearDecision()
{
    ui->winBlue->hide();
    ui->winRed->hide();
    ui->lDecision->clear();
    ui->widget->setStyleSheet(QString::fromLatin1(blueStyle));
    ui->widget_2->setStyleSheet(QString::fromLatin1(redStyle));
}
