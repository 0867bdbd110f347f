/*
 * Shows the hall one performance at a time, from the athlete and the running clock to the judges'
 * grades, the totals and the place, and between performances a ranking that turns its own pages.
 * recieveDataSys() starts a performance and sets pokaz, kolPhum and currentRow, on which the later
 * steps rely; showJudgesOcen() then reveals the grade labels and keeps a full set of grades, and
 * recieveOcenSys() writes them with the totals. range() swaps all this for the ranking table,
 * which rangeTimer pages through vivrangeNext(). Sizes follow the chosen monitor through
 * setResolution(), unless setSize() replaces them.
 */
#include "screens/ekran_ocen.h"

#include "base/settingshelper.h"
#include "domain/athletestatus.h"
#include "domain/countdown.h"
#include "domain/payloads.h"
#include "domain/performanceclock.h"
#include "domain/scoring.h"
#include "domain/timeformat.h"
#include "screens/qrcode.h"
#include "screens/screenhelpers.h"
#include "ui_ekran_ocen.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>

namespace {
int intOf(const QJsonObject &o, const QString &key)
{
    // A missing key, or a value that is not a number, gives 0; the callers use that as "not set"
    // or "no such judge".
    return o.value(key).toInt();
}

// Place colours that read from a distance on the screen's background.
QColor placeColour(int place, bool white)
{
    if (place == 1)
        return white ? QColor(150, 105, 0) : QColor(Qt::yellow);
    if (place == 2)
        return white ? QColor(90, 90, 90) : QColor(Qt::gray);
    if (place == 3 || place == 4)
        return white ? QColor(165, 70, 20) : QColor(255, 140, 40);
    if (place >= 5 && place <= 8)
        return white ? QColor(0, 120, 0) : QColor(Qt::green);
    // Places from 9 down land here, and so does 0, which fillRankingRow() passes for an athlete
    // with a status.
    return white ? QColor(170, 0, 0) : QColor(Qt::red);
}

// The colours of each text role, on the black and on the white background.
struct ThemeStyle
{
    // This is the object name that applyTheme() looks up among the child widgets; a name that
    // matches no widget is skipped silently, so a rename in the form must be repeated in the
    // table.
    const char *widget;
    const char *black;
    const char *white;
};
const ThemeStyle themeStyles[] = {
    {"widget", "background-color: black;", "background-color: white;"},
    {"lCourt", "color: yellow;", "color: rgb(0, 60, 160);"},
    {"lPerfomance", "color: white;", "color: black;"},
    {"lTimer", "color: rgb(0, 220, 0);", "color: rgb(0, 120, 0);"},
    {"katek", "color: white;", "color: black;"},
    {"lSportek", "color: rgb(180, 190, 255);", "color: rgb(40, 40, 120);"},
    {"sportek", "color: white;", "color: black;"},
    {"phumek", "color: white;", "color: black;"},
    {"totalek", "color: yellow;", "color: rgb(150, 105, 0);"},
    {"lDeduction", "color: rgb(255, 120, 120);", "color: rgb(170, 0, 0);"},
    {"total1ek",
     "QLineEdit { color: white; background-color: rgb(30, 30, 60); border: 2px solid rgb(50, 2, 100); "
     "border-radius: 10px; }",
     "QLineEdit { color: black; background-color: rgb(228, 230, 248); border: 2px solid rgb(50, 2, 100); "
     "border-radius: 10px; }"},
    {"total2ek",
     "QLineEdit { color: white; background-color: rgb(30, 30, 60); border: 2px solid rgb(50, 2, 100); "
     "border-radius: 10px; }",
     "QLineEdit { color: black; background-color: rgb(228, 230, 248); border: 2px solid rgb(50, 2, 100); "
     "border-radius: 10px; }"},
    {"listWidget",
     "QTableWidget { background-color: black; color: rgb(0, 220, 0); gridline-color: rgb(60, 60, 60); } "
     "QHeaderView::section { background-color: black; color: rgb(180, 190, 255); border: none; "
     "border-bottom: 1px solid rgb(60, 60, 60); }",
     "QTableWidget { background-color: white; color: rgb(0, 120, 0); gridline-color: rgb(200, 200, 200); } "
     "QHeaderView::section { background-color: white; color: rgb(40, 40, 120); border: none; "
     "border-bottom: 1px solid rgb(200, 200, 200); }"},
};

} // namespace

// The order matters here. The grade labels must exist before a monitor is chosen, because its
// geometry leads to setResolution() and applySizes(), which walk the grid. The geometry signal is
// likewise connected before choose(), so that a geometry reported during that call is not missed.
ekran_ocen::ekran_ocen(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ekran_ocen)
{
    ui->setupUi(this);
    ui->lDeduction->hide();
    ScreenHelpers::plainTextLabels(this);
    setWindowTitle(QStringLiteral("ЗАВО-экран"));
    // An audience screen never keeps the program alive on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The shortcut is kept because slotShortcutCtrlF() fires it from code.
    shortcutCtrlF = ScreenHelpers::addFullScreenToggle(this);
    clock = new PerformanceClock(this);
    timer = clock->performance();
    relaxTimer = clock->rest();
    // Both countdowns write to the same label. The label is also the context of the connections,
    // so they end when it is destroyed.
    connect(timer, &Countdown::changed, ui->lTimer, [this](int, const QString &text) { ui->lTimer->setText(text); });
    connect(relaxTimer, &Countdown::changed, ui->lTimer, [this](int seconds, const QString &text) {
        // Rest that has run out stays at "00:00", whatever text the countdown supplies for zero or
        // below.
        ui->lTimer->setText(seconds <= 0 ? QStringLiteral("00:00") : text);
    });
    lineTimer = new QTimer(this);
    lineTimer->setInterval(1000);
    connect(lineTimer, &QTimer::timeout, this, &ekran_ocen::runLine);
    rangeTimer = new QTimer(this);
    rangeTimer->setInterval(5000);
    connect(rangeTimer, &QTimer::timeout, this, &ekran_ocen::vivrangeNext);

    ui->sportek->show();
    ui->phumek->show();
    ui->katek->show();
    ui->listWidget->hide();
    ui->gradesTotalFrame->hide();
    ui->lCourt->setText(QStringLiteral("КОРТ №") + QString::number(SettingsHelper().kortInt()));

    addOcen();
    // The middle of the screen takes the room: grades, or the ranking page.
    ui->widgetLayout->setStretchFactor(ui->centerFrame, 1);
    ui->centerLayout->setStretchFactor(ui->listWidget, 1);

    monitor = new MonitorFollower(this);
    connect(monitor, &MonitorFollower::geometryChanged, this, [this](const QRect &geometry) {
        dpi = monitor->monitor()->logicalDotsPerInch();
        setResolution(geometry);
    });
    // The second monitor is preferred, as the first is the fallback when there is no other.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        monitor->choose(screens.size() < 2 ? screens.first() : screens.at(1));

    QPixmap logo(100, 100);
    // A new pixmap has undefined contents, so it is cleared before the logo is drawn with
    // transparency.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    QSvgRenderer renderer(QStringLiteral(":/img/ZAVO_logo/zavo-server.svg"));
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter);
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    ui->imgLogo->setPixmap(logo);
}

ekran_ocen::~ekran_ocen()
{
    delete ui;
}

QLabel *ekran_ocen::cell(int row, int column) const
{
    // Rows 0 and 1 hold accuracy and presentation of the first performance, rows 2 and 3 those of
    // the second. Callers may pass a column worked out from a judge number in a message: anything
    // outside the grid gives null, which they must test.
    if (row < 0 || row > 3 || column < 0 || column >= countJudges)
        return nullptr;
    return grades[row][column];
}

QLabel *ekran_ocen::gradeLabel(int row, int column) const
{
    return cell(row, column);
}

int ekran_ocen::rankingRowHeight() const
{
    // Twelve rows make up the short side: 1080 px gives 90. Before a monitor is known 768 stands
    // in and gives 64, and 40 is the floor for very small screens.
    return qMax(40, (shortSide > 0 ? shortSide : 768) / 12);
}

int ekran_ocen::rankingPageSize() const
{
    // The rows that fit under the headings: measured once the page is laid out,
    // estimated from the monitor before that.
    const int rowHeight = rankingRowHeight();
    const QTableWidget *table = ui->listWidget;
    // For a short side of 1080 the estimate is 756 - 90 = 666 px, which holds seven rows of 90.
    int room = int((shortSide > 0 ? shortSide : 768) * 0.7) - rowHeight;
    if (table->isVisible() && table->viewport()->height() > rowHeight)
        room = table->viewport()->height();
    // At least one row is promised, since vivrangeNext() advances by this number and would never
    // move on with 0.
    return qMax(1, room / rowHeight);
}

// ---------------------------------------------------------------------------
// Monitor and sizes

void ekran_ocen::addScreenTest(QScreen *added)
{
    monitor->choose(added);
}

void ekran_ocen::setResolution(QRect rect)
{
    // Everything scales with one factor k, the smaller of the two ratios, so text fits both
    // directions; sorting the sides first makes a portrait monitor behave like a landscape one.
    // For 1920 x 1080 at 96 dpi the ratios are about 2.37 and 3.38, so k is 2.37: grades get 59
    // px, the athlete 71 px, and a grade box is 1080 / 9 = 120 px.
    const int width = rect.width();
    const int height = rect.height();
    const int s = qMin(width, height);
    const int l = qMax(width, height);
    // 96 dpi is assumed until the monitor has reported its own value.
    const double d = dpi > 0 ? dpi : 96.0;
    const double k = qMin(216.0 * s / (1024.0 * d), 216.0 * l / (1280.0 * d));
    shortSide = s;

    computedSizes = QJsonObject{{Payload::ocenFont, 25 * k},      {Payload::labelText, 19 * k},
                                {Payload::totalText, 22 * k},     {Payload::sportText, 30 * k},
                                {Payload::totalObshText, 35 * k}, {Payload::ocenWH, s / 9.0},
                                {Payload::whTotalLabel, s / 4.0}, {Payload::whTotalObshLabel, s / 3.0}};
    SettingsHelper().scrennSize(computedSizes);
    // Start from sizes that fit this monitor; the operator may still adjust them.
    applySizes(int(25 * k), int(19 * k), int(22 * k), int(30 * k), int(35 * k), s / 9, s / 4, s / 3);
    // This is the base that recieveOcenSys() divides by 1.5 for the smaller name beside the
    // totals: 52 here becomes 34 px. It is set apart from the athlete font, which uses 30 * k.
    athleteBase = int(22 * k);
}

void ekran_ocen::applySizes(int grade, int label, int totalSize, int athlete, int overall, int gradeBox, int totalBox,
                            int overallBox)
{
    // A size of 0 or less means "leave as it is", so a message may carry just some of the sizes.
    // The fonts are members because the grid, the name and the ranking rows are given them again
    // later.
    auto pixels = [](QFont &font, int size) {
        if (size > 0)
            font.setPixelSize(size);
    };
    pixels(gradeFont, grade);
    pixels(labelFont, label);
    pixels(totalFont, totalSize);
    pixels(athleteFont, athlete);
    pixels(overallFont, overall);
    ui->total1ek->setFont(totalFont);
    ui->total2ek->setFont(totalFont);
    ui->totalek->setFont(overallFont);
    ui->sportek->setFont(athleteFont);
    ui->lSportek->setFont(labelFont);
    for (QLabel *label : {ui->phumek, ui->katek, ui->lTimer, ui->lCourt, ui->lPerfomance, ui->lDeduction})
        label->setFont(labelFont);
    if (totalBox > 0) {
        ui->total1ek->setFixedSize(totalBox, totalBox);
        ui->total2ek->setFixedSize(totalBox, totalBox);
    }
    if (overallBox > 0)
        ui->totalek->setFixedSize(overallBox, overallBox);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < countJudges; ++column) {
            QLabel *label = grades[row][column];
            // A new font would wipe the line through a struck grade, so each label's own
            // strike-out is carried over.
            const bool struck = label->font().strikeOut();
            QFont font = gradeFont;
            font.setStrikeOut(struck);
            label->setFont(font);
            if (gradeBox > 0)
                label->setFixedSize(gradeBox, gradeBox);
        }
    }
}

void ekran_ocen::setSize(QJsonObject size)
{
    // Without this key the base becomes 0, and recieveOcenSys() then shows the name in the full
    // athlete font instead of a shrunken one.
    athleteBase = intOf(size, Payload::sportText);
    applySizes(intOf(size, Payload::ocen), intOf(size, Payload::labelText), intOf(size, Payload::totalText),
               intOf(size, Payload::sportText), intOf(size, Payload::totalObshText), intOf(size, Payload::ocenHW),
               intOf(size, Payload::totalTextHW), intOf(size, Payload::totalObshTextHW));
    // Only 1 changes anything here; any other value leaves the present theme alone, unlike
    // setBackground(), which switches to black.
    if (intOf(size, Payload::backroundStyle) == 1)
        applyTheme(true);
}

void ekran_ocen::applyTheme(bool white)
{
    // The flag must be set before the refill below, because fillRankingRow() picks its colours by
    // it.
    whiteTheme = white;
    for (const ThemeStyle &style : themeStyles) {
        if (auto *widget = findChild<QWidget *>(QLatin1String(style.widget)))
            widget->setStyleSheet(QLatin1String(white ? style.white : style.black));
    }
    // Ranking rows carry their colour in the table items, where a style sheet change does not
    // reach them, so a visible table is filled again.
    if (ui->listWidget->isVisible())
        vivrange();
}

void ekran_ocen::setBackground(int code)
{
    qDebug() << "setBackground " << code;
    // Each press sets the theme outright: black always comes back.
    applyTheme(code == 1);
}

// ---------------------------------------------------------------------------
// Grade grid

void ekran_ocen::addOcen()
{
    // The count is held between 0 and 7 and becomes the width of the grid; every loop over
    // columns, and the check in cell(), depends on it.
    countJudges = qBound(0, SettingsHelper().ksudInt(), 7);
    QHBoxLayout *rows[4] = {ui->first_accurasy, ui->first_presentation, ui->second_accurasy, ui->second_presentation};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < countJudges; ++column) {
            auto *label = new QLabel(QStringLiteral("0.0"));
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setProperty("styleclass", "results");
            label->setFont(gradeFont);
            grades[row][column] = label;
            rows[row]->addWidget(label);
        }
    }
}

void ekran_ocen::clearOcen()
{
    for (auto &row : grades) {
        // The loop variable is a reference to the pointer, so setting it to null clears the array
        // slot itself and no deleted label stays reachable.
        for (QLabel *&label : row) {
            if (label)
                label->deleteLater();
            label = nullptr;
        }
    }
    // With a count of 0 the grid loops do nothing and cell() returns null, so messages that still
    // arrive find no labels to touch.
    countJudges = 0;
    close();
}

void ekran_ocen::setLiveAddress(const QString &address)
{
    liveAddress = address;
    // The label is created on the first call and reused afterwards. It sits in no layout, so
    // placeQr() has to position it.
    if (!qrLabel) {
        qrLabel = new QLabel(this);
        qrLabel->setTextFormat(Qt::PlainText);
        qrLabel->setObjectName(QStringLiteral("lLiveQr"));
        qrLabel->setAlignment(Qt::AlignCenter);
        qrLabel->setStyleSheet(QStringLiteral("background: white; color: black; padding: 4px;"));
    }
    // An empty address keeps the old picture, but placeQr() then hides the label.
    if (!address.isEmpty()) {
        const QImage code = qrCodeImage(address, 4);
        qrLabel->setPixmap(QPixmap::fromImage(code));
        qrLabel->setToolTip(address);
        // The label must take the size of the new code before placeQr() computes the corner from
        // its width and height.
        qrLabel->adjustSize();
    }
    placeQr();
}

// Call this after a change to the address, to performing, to the table's visibility or to the
// window size: it decides from all four and is not told of them otherwise.
void ekran_ocen::placeQr()
{
    if (!qrLabel)
        return;
    // Between performances only, and never over the ranking page.
    const bool shown = !liveAddress.isEmpty() && !performing && ui->listWidget->isHidden();
    qrLabel->setVisible(shown);
    if (shown) {
        // The code sits 16 px from the bottom right corner: in a window 1920 px wide, a label of
        // 150 px starts at x = 1754.
        qrLabel->move(width() - qrLabel->width() - 16, height() - qrLabel->height() - 16);
        qrLabel->raise();
    }
}

// Sets the state that the grade and total methods read, so it has to come first for each
// performance. Everything left from the ranking or the last result is put away here, including the
// page timer, which would otherwise go on refilling a hidden table.
void ekran_ocen::recieveDataSys(QJsonObject json)
{
    performing = true;
    // Every performance starts from the full time, never from the last one's.
    clock->reset();
    ui->lPerfomance->setText(QStringLiteral("Выступление"));
    placeQr();
    ui->gradesTotalFrame->hide();
    ui->listWidget->hide();
    ui->lSportek->show();
    kolPhum = intOf(json, Payload::kolPhum);
    if (paging) {
        rangeTimer->stop();
        paging = 0;
    }
    kategoria = json.value(Payload::kategoria).toString();
    pokaz = intOf(json, Payload::pokaz);
    idvist = intOf(json, Payload::idvist);
    krugNomer = intOf(json, Payload::krugNomer);
    // A new performance never shows the grades of the one before.
    judgesGrades = QJsonObject();

    // Row of the accuracy grades for this performance; presentation is the row below it.
    currentRow = pokaz == 1 ? 0 : 2;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < countJudges; ++column) {
            QLabel *label = grades[row][column];
            // Texts are reset only for the first performance. Before the second, the first one's
            // grades are hidden but keep their text, so showJudgesOcen() can bring them back
            // beside the new ones.
            if (pokaz == 1) {
                label->setText(QStringLiteral("0.0"));
                ScreenHelpers::setStrikeOut(label, false);
            }
            label->hide();
        }
    }

    const QString athlete = json.value(Payload::sportsmen).toString();
    ui->sportek->setText(athlete);
    ui->phumek->setText(json.value(Payload::phumse).toString());
    ui->katek->setText(kategoria);
    // recieveOcenSys() leaves the name in a smaller font. The full one must be back before the
    // width is measured below.
    ui->sportek->setFont(athleteFont);
    ui->sportek->show();
    ui->phumek->show();

    lineTimer->stop();
    lineOffset = 0;
    // The full name is stored apart from the label text, because runLine() overwrites that text
    // with a turned copy on every tick.
    ui->sportek->setProperty("lineText", athlete);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The running line is used only with a second monitor: 1920 px leaves 1870 for the name, and a
    // wider one starts the timer.
    if (screens.size() >= 2) {
        const int width = screens.at(1)->availableGeometry().width() - 50;
        ui->sportek->setFixedWidth(width);
        if (QFontMetrics(ui->sportek->font()).horizontalAdvance(athlete) > width)
            lineTimer->start();
    }
}

void ekran_ocen::runLine()
{
    // Rotate the athlete's name itself, so the text never grows.
    const QString text = ui->sportek->property("lineText").toString();
    const int n = text.size();
    // The offset runs from 0 to n - 1 and starts over. "ABCD" is shown as " DABC", " CDAB", "
    // BCDA" and " ABCD", so the letters wander to the right.
    lineOffset = lineOffset + 1 < n ? lineOffset + 1 : 0;
    ui->sportek->setText(QLatin1Char(' ') + text.right(lineOffset) + text.left(n - lineOffset));
}

void ekran_ocen::showJudgesOcen(QJsonObject json)
{
    // The first performance gives 1, so rows 0 and 1 appear; the second gives 3 and shows all
    // four; 0 gives -1 and shows none.
    const int lastRow = qBound(-1, 2 * pokaz - 1, 3);
    for (int row = 0; row <= lastRow; ++row) {
        for (int column = 0; column < countJudges; ++column)
            grades[row][column]->show();
    }
    // Only a set from the whole panel is kept. The labels get no text here: recieveOcenSys()
    // writes the kept grades, and without a full set it has none to write.
    if (intOf(json, Payload::ocenkiCount) == countJudges)
        judgesGrades = json;
}

// Writes one performance's grades into two rows, accuracy at row and presentation at row + 1, and
// strikes out the judges that Scoring::extremes() names. Passing strike as false hands it a judge
// count of 0.
void ekran_ocen::markExtremes(const QJsonObject &gradesObject, int row, bool strike)
{
    const Scoring::Extremes struck = Scoring::extremes(gradesObject, strike ? countJudges : 0);
    for (int column = 0; column < countJudges; ++column) {
        // Old lines are removed from the whole width first, because a judge absent from the new
        // grades is not reached by the loop below.
        ScreenHelpers::setStrikeOut(cell(row, column), false);
        ScreenHelpers::setStrikeOut(cell(row + 1, column), false);
    }
    for (const QJsonValue &value : gradesObject.value(Payload::ocenki).toArray()) {
        const QJsonObject entry = value.toObject();
        const int judge = intOf(entry, Payload::ocenkiNomsud);
        // Judges count from 1. If the lowest accuracy came from judge 2 and the highest from judge
        // 5, columns 1 and 4 are struck; a missing number becomes column -1 and is skipped.
        if (QLabel *label = cell(row, judge - 1)) {
            label->setText(Payload::gradeText(intOf(entry, Payload::ocenkiT)));
            ScreenHelpers::setStrikeOut(label, judge == struck.accuracyMin || judge == struck.accuracyMax);
        }
        if (QLabel *label = cell(row + 1, judge - 1)) {
            label->setText(Payload::gradeText(intOf(entry, Payload::ocenkiP)));
            ScreenHelpers::setStrikeOut(label, judge == struck.presentationMin || judge == struck.presentationMax);
        }
    }
}

// Ends the performance and shows its result. It takes pokaz, kolPhum and currentRow from
// recieveDataSys() and the grades from showJudgesOcen(), so those calls must come before it.
void ekran_ocen::recieveOcenSys(QJsonObject json)
{
    // The flag is cleared before placeQr(), which would otherwise keep the code hidden.
    performing = false;
    placeQr();
    tempCalc = intOf(json, Payload::tempCalc);
    const int total = intOf(json, Payload::total);
    markExtremes(judgesGrades, currentRow, countJudges > 3);

    ui->gradesTotalFrame->show();
    ui->lSportek->hide();
    QFont shrunk = athleteFont;
    if (int(athleteBase / 1.5) > 0)
        shrunk.setPixelSize(int(athleteBase / 1.5));
    ui->sportek->setFont(shrunk);

    if (pokaz == 1) {
        ui->total2ek->hide();
        ui->totalek->hide();
        ui->total1ek->show();
        // The message's tempCalc is this performance's own score; the overall total is shown once
        // there are two.
        ui->total1ek->setText(Payload::scoreText(tempCalc));
    } else if (pokaz == 2) {
        // total1ek is shown without a new text, so it keeps the score written for the first
        // performance or by predVivodTotal().
        ui->total1ek->show();
        ui->total2ek->show();
        ui->totalek->show();
        ui->total2ek->setText(Payload::scoreText(tempCalc));
        ui->totalek->setText(Payload::scoreText(total));
    }

    // The place belongs to the last performance of the round: with kolPhum at 2, the result of the
    // first one stops here.
    if (kolPhum != pokaz)
        return;
    // The court works out the place once; a result without one shows none.
    if (!json.contains(Payload::place))
        return;
    const QString score = Payload::scoreText(pokaz == 1 ? tempCalc : total);
    ui->totalek->setText(score + QStringLiteral("\nМесто \n ") + QString::number(intOf(json, Payload::place)));
    // After a single performance totalek was hidden above, so it has to be shown again to carry
    // the place.
    ui->totalek->show();
}

// Fills in the first performance's grades while the second is on. With currentRow at 2 they go to
// rows 0 and 1; during the first performance the rows come out as -2 and -1, cell() returns null
// and nothing is written. The grades are kept because predVivodTotal() marks them, so this call
// comes first.
void ekran_ocen::predVivodOcenki(QJsonObject json)
{
    predGrades = json;
    const QJsonArray list = json.value(Payload::ocenki).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        const int column = intOf(entry, Payload::ocenkiNomsud) - 1;
        if (QLabel *label = cell(currentRow - 2, column))
            label->setText(Payload::gradeText(intOf(entry, Payload::ocenkiT)));
        if (QLabel *label = cell(currentRow - 1, column))
            label->setText(Payload::gradeText(intOf(entry, Payload::ocenkiP)));
    }
}

void ekran_ocen::predVivodTotal(QJsonObject json)
{
    if (currentRow >= 2)
        markExtremes(predGrades, currentRow - 2, countJudges > 4);
    ui->total1ek->setText(Payload::hundredthsText(intOf(json, Payload::tempCalc)));
}

void ekran_ocen::showDeductions(int count, const QStringList &reasons)
{
    ui->lDeduction->setText(Payload::deductionCaption(count, reasons));
    // A count of 0 hides the caption, which also clears away the deductions of an earlier athlete.
    ui->lDeduction->setVisible(count > 0);
}

// ---------------------------------------------------------------------------
// Countdowns

void ekran_ocen::startTimer()
{
    ui->lPerfomance->setText(QStringLiteral("Выступление"));
    // The label is not written here: its text arrives through the changed signal connected in the
    // constructor.
    clock->startPerformance();
}

void ekran_ocen::stopTimer()
{
    timer->stop();
}

void ekran_ocen::updateTime()
{
    timer->tick();
}

void ekran_ocen::startRelax()
{
    ui->lPerfomance->setText(QStringLiteral("Отдых"));
    clock->startRest();
}

void ekran_ocen::stopRelax()
{
    relaxTimer->stop();
}

void ekran_ocen::updateTimeRelax()
{
    relaxTimer->tick();
}

// ---------------------------------------------------------------------------
// Ranking

bool ekran_ocen::rankingOnShow() const
{
    // True as soon as the table has been shown, even if the window itself is not on screen.
    return !ui->listWidget->isHidden();
}

// Replaces the performance view with the ranking. A list that fits is drawn once; a longer one is
// drawn from its top and then paged by rangeTimer every five seconds.
void ekran_ocen::range(const QJsonObject &rows)
{
    // The casts give the braced list a single element type, without which the loop would not
    // compile for widgets of different classes.
    for (QWidget *w : {static_cast<QWidget *>(ui->phumek), static_cast<QWidget *>(ui->total1ek),
                       static_cast<QWidget *>(ui->total2ek), static_cast<QWidget *>(ui->totalek),
                       static_cast<QWidget *>(ui->sportek)})
        w->hide();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < countJudges; ++column)
            grades[row][column]->hide();
    }
    ui->lSportek->hide();
    ranking = rows;
    ui->listWidget->show();
    // The table is showing by now, so this hides the QR code.
    placeQr();
    // Lay the page out now, so the rows per page are those the monitor shows.
    if (layout())
        layout()->activate();
    placeCounter = 0;

    const int pageSize = rankingPageSize();
    const int n = ranking.value(QStringLiteral("rang")).toArray().size();
    if (n <= pageSize) {
        rowsPerPage = n;
    } else if (!paging) {
        ui->listWidget->setRowCount(pageSize);
        rowsPerPage = pageSize;
        // The first page is drawn below by vivrange(), so the timer goes on from the row after it.
        nextPageRow = pageSize;
        rangeTimer->start();
        paging = 1;
    }
    vivrange();
}

// Rebuilds the table's frame for one page. clear() removes the headings along with the items, so
// they are set again for each page.
void ekran_ocen::prepareRankingTable(int rows)
{
    QTableWidget *table = ui->listWidget;
    table->clear();
    table->setRowCount(rows);
    table->setColumnCount(5);
    // The hall reads the columns by their headings; nothing scrolls on its screen.
    table->setHorizontalHeaderLabels({QStringLiteral("Место"), QStringLiteral("Спортсмен"),
                                      QStringLiteral("Презентация"), QStringLiteral("Сумма оценок"),
                                      QStringLiteral("Итог")});
    table->horizontalHeader()->show();
    // The headings a little smaller than the rows, still read from the stands.
    QFont heading = labelFont;
    // Four fifths of the row font: 45 px gives 36. A font without a pixel size reports -1, and the
    // floor of 12 covers that case.
    heading.setPixelSize(qMax(12, labelFont.pixelSize() * 4 / 5));
    table->horizontalHeader()->setFont(heading);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font-size: %1px;").arg(heading.pixelSize()));
    // rankingPageSize() takes off one row height for the headings in its estimate, so the two
    // heights must stay equal.
    table->horizontalHeader()->setFixedHeight(rankingRowHeight());
    table->verticalHeader()->hide();
    table->setShowGrid(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setStretchLastSection(false);
    // Shares of the width: place, athlete, presentation, sum, total.
    const int shares[5] = {8, 47, 15, 15, 15};
    // A viewport of 200 px or less is taken as not laid out yet, and the width then comes from the
    // monitor or, without one, is 1880. That gives columns of 150, 883 and three of 282 px, 1879
    // in all, so rounding down never overruns the table.
    const int available = table->viewport()->width() > 200
                              ? table->viewport()->width()
                              : (monitor->monitor() ? monitor->monitor()->geometry().width() - 40 : 1880);
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, available * shares[c] / 100);
}

void ekran_ocen::fillRankingRow(int tableRow, const QJsonObject &entry)
{
    // This counter has two uses: it is the place for an entry that brings none, and it tells
    // vivrangeNext() how many rows of the list have been shown so far.
    ++placeCounter;
    // Tied athletes share a place; one who left the round shows the status instead.
    const QString status = AthleteStatus::caption(entry.value("status").toString());
    // Entries without this key count as scored; false blanks the three score columns.
    const bool scored = entry.value("scored").toBool(true);
    const int place = entry.value("place").toInt(placeCounter);
    const QString athlete = entry.value("rang_athlethe").toString();
    const QStringList texts{status.isEmpty() ? QString::number(place) : QStringLiteral("—"),
                            status.isEmpty() ? athlete : QStringLiteral("%1 (%2)").arg(athlete, status.toLower()),
                            scored ? entry.value("rang_sumpres").toString() : QString(),
                            scored ? entry.value("rang_sumobsh").toString() : QString(),
                            scored ? entry.value("rang_tot").toString() : QString()};
    for (int c = 0; c < 5; ++c) {
        auto *item = new QTableWidgetItem(texts.at(c));
        item->setTextAlignment(Qt::AlignCenter);
        item->setFont(labelFont);
        // An athlete with a status is coloured as place 0, whatever place the entry names.
        item->setForeground(placeColour(status.isEmpty() ? place : 0, whiteTheme));
        // The table takes ownership of the item and deletes it on the next clear().
        ui->listWidget->setItem(tableRow, c, item);
    }
    ui->listWidget->setRowHeight(tableRow, rankingRowHeight());
}

void ekran_ocen::vivrange()
{
    prepareRankingTable(rowsPerPage);
    const QJsonArray rows = ranking.value(QStringLiteral("rang")).toArray();
    // Two limits apply, as the list may hold fewer rows than the page.
    for (int r = 0; r < rowsPerPage && r < rows.size(); ++r)
        fillRankingRow(r, rows.at(r).toObject());
}

// Draws the next page and goes back to the top after the last one. With 20 athletes and 7 rows a
// page, range() shows rows 0 to 6, then the timer shows 7 to 13 and 14 to 19; placeCounter has
// reached 20 by then, both counters return to 0 and the next tick begins again at row 0.
void ekran_ocen::vivrangeNext()
{
    const QJsonArray rows = ranking.value(QStringLiteral("rang")).toArray();
    const int n = rows.size();
    const int pageSize = rankingPageSize();
    if (placeCounter == 0)
        nextPageRow = 0;
    // The last page may be short, and the lower bound keeps the count from going negative if the
    // start lies past the end of the list.
    const int onPage = qMax(0, qMin(pageSize, n - nextPageRow));
    prepareRankingTable(onPage);
    for (int r = 0; r < onPage; ++r)
        fillRankingRow(r, rows.at(nextPageRow + r).toObject());
    nextPageRow += pageSize;
    if (placeCounter >= n) {
        placeCounter = 0;
        nextPageRow = 0;
    }
}

// ---------------------------------------------------------------------------
// Window

void ekran_ocen::slotShortcutCtrlF()
{
    // Firing the shortcut's own signal sends this call down the same path as the key press.
    emit shortcutCtrlF->activated();
}

void ekran_ocen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        // Escape is used up here and does not reach the base class; other keys do.
        return;
    }
    QWidget::keyPressEvent(event);
}

QScreen *ekran_ocen::chosenScreen() const
{
    return monitor->monitor();
}

void ekran_ocen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The code is placed by coordinates, so it must be moved whenever the corner moves.
    placeQr();
}
