/*
 * Drives a receive-only display for bouts decided by flags, one JSON message at a time.
 * recieveDataFlag() opens a bout: it stores both names, zeroes the counts, rereads the number of
 * judges and drops the old tiles. The first recieveOcenFlag() after it builds the new row of
 * tiles, and later ones recolour them and refresh the counts. A vote that comes before any bout
 * finds countJudges at 0 and colours nothing. showDecision() names the winner from the same stored
 * bout. Names too wide for their half are turned once a second, from the stored text and not from
 * the label.
 */
#include "screens/ekran_flag.h"

#include "base/settingshelper.h"
#include "screens/screenhelpers.h"
#include "ui_ekran_flag.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace {
void setPixelSize(QWidget *w, int pixels, bool bold = false)
{
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}

// Turns a name round by `offset` characters, like a running line.
QString rotated(const QString &text, int offset)
{
    const int n = text.size();
    if (n == 0)
        return text;
    const QString padded = text + QStringLiteral("   ");
    // The offset wraps at the padded length, so callers may just keep counting: "ABC" is padded to
    // six characters, offset 2 gives "C   AB" and offset 6 starts again from the "A".
    const int k = offset % padded.size();
    return padded.mid(k) + padded.left(k);
}
} // namespace

ekran_flag::ekran_flag(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ekran_flag)
    , settings(new QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")))
{
    ui->setupUi(this);
    ScreenHelpers::plainTextLabels(this);
    setWindowTitle(QStringLiteral("ЗАВО-экран флажки"));
    setAttribute(Qt::WA_QuitOnClose, false);
    ScreenHelpers::addFullScreenToggle(this);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() >= 2) {
        // With a single monitor half stays 0, which nameRoom() and the tile layout take as the
        // sign to use the window's own width. On a second monitor 1920 px wide it is (1920 - 50) /
        // 2 = 935.
        half = (screens.at(1)->availableGeometry().width() - 50) / 2;
        ui->sportBlue->setFixedWidth(half);
        ui->sportRed->setFixedWidth(half);
    }
    ui->lCourtFlag->setText(QStringLiteral("КОРТ №") + QString::number(SettingsHelper().kortInt()));
    for (QWidget *w : {ui->catOli, ui->phumseOli, ui->lCourtFlag, ui->lFlagDecision})
        setPixelSize(w, 44);
    for (QWidget *w : {ui->sportBlue, ui->sportRed})
        setPixelSize(w, 64, true);
    for (QWidget *w : {ui->totalBlue, ui->totalRed}) {
        setPixelSize(w, 160, true);
        w->setMinimumHeight(220);
    }
    ui->panelsLayout->setStretch(0, 1);
    ui->panelsLayout->setStretch(1, 1);
    ui->rootLayout->setStretchFactor(ui->panelsLayout, 1);
    monitor = new MonitorFollower(this);
    if (!screens.isEmpty())
        monitor->choose(screens.size() < 2 ? screens.first() : screens.at(1));
}

ekran_flag::~ekran_flag()
{
    // The settings object was created without a parent, so Qt does not delete it with the widget.
    delete settings;
    delete ui;
}

QPushButton *ekran_flag::tile(int judge) const
{
    // Judges count from 1 and the vector from 0. A judge number missing from a message reads as 0
    // and yields null, which recieveOcenFlag() skips.
    return judge >= 1 && judge <= tiles.size() ? tiles.at(judge - 1) : nullptr;
}

bool ekran_flag::lineRunning() const
{
    return lineTimer && lineTimer->isActive();
}

int ekran_flag::nameRoom() const
{
    // With one monitor the screen is a window: its own half is the room.
    return half > 0 ? half : (width() - 50) / 2;
}

void ekran_flag::recieveDataFlag(QJsonObject json)
{
    // The fields come as blue|red|form|form. Even an empty string splits into one empty part, and
    // value() returns an empty name for an absent one, so a short message shows blanks instead of
    // failing.
    const QStringList parts = json.value(QStringLiteral("sportsmen")).toString().split(QLatin1Char('|'));
    if (parts.size() == 4)
        ui->phumseOli->setText(QStringLiteral("1: ") + parts.at(2) + QStringLiteral("\n2: ") + parts.at(3));
    else if (parts.size() == 3)
        ui->phumseOli->setText(QStringLiteral("1: ") + parts.at(2));
    else
        ui->phumseOli->clear(); // no form: nothing of the previous bout stays
    blueName = parts.value(0);
    redName = parts.value(1);
    lineOffset = 0;
    ui->sportBlue->setText(blueName);
    ui->sportRed->setText(redName);
    ui->totalBlue->setText(QStringLiteral("0"));
    ui->totalRed->setText(QStringLiteral("0"));
    ui->catOli->setText(json.value(QStringLiteral("kategoria")).toString());
    ui->lFlagDecision->clear();

    countJudges = settings->value(QStringLiteral("SETTINGS_KSUD")).toInt();
    // The buttons die only when control returns to the event loop, but the vector is emptied at
    // once, so tile() cannot hand out a dying one. Zeroing built makes the next vote build a new
    // row for the new judge count.
    for (QPushButton *t : qAsConst(tiles))
        t->deleteLater();
    tiles.clear();
    built = 0;

    const int widest = qMax(QFontMetrics(ui->sportBlue->font()).horizontalAdvance(blueName),
                            QFontMetrics(ui->sportRed->font()).horizontalAdvance(redName));
    // lineTimer is a QPointer and turns null here, so lineRunning() answers false unless a timer
    // is started below.
    delete lineTimer;
    // With one monitor half is 0 and any name that has a width starts the timer; runLine() then
    // measures against nameRoom() and leaves a fitting name still.
    if (widest > half) {
        lineTimer = new QTimer(this);
        lineTimer->setInterval(1000);
        connect(lineTimer, &QTimer::timeout, this, &ekran_flag::runLine);
        lineTimer->start();
    }
}

void ekran_flag::recieveOcenFlag(QJsonObject totalObj)
{
    if (!built && countJudges > 0) {
        // A row of tiles that fits the screen: at most 300 px each.
        const int room = (half > 0 ? 2 * half : width()) - 20 * countJudges;
        // With half at 935 and seven judges the room is 1870 - 140 = 1730, so a tile gets 247 px;
        // five judges would get 354 and are held to 300. The test of countJudges above keeps the
        // divisor from being zero.
        const int tileWidth = qBound(80, room / countJudges, 300);
        for (int n = 1; n <= qMin(countJudges, 7); ++n) {
            auto *t = new QPushButton(QString::number(n));
            t->setFixedSize(tileWidth, 100);
            setPixelSize(t, 50);
            t->setStyleSheet(QStringLiteral("color: yellow;"));
            t->setFocusPolicy(Qt::NoFocus);
            ui->hFlagsJudges->addWidget(t);
            tiles << t;
        }
        built = 1;
    }
    // The totals are members of the same object, so its size is only an upper limit for the vote
    // index; numbers without an array are passed over.
    for (int i = 0; i < totalObj.size(); ++i) {
        const QJsonValue entry = totalObj.value(QStringLiteral("ocenki") + QString::number(i));
        if (!entry.isArray())
            continue;
        const QJsonObject vote = entry.toArray().first().toObject();
        QPushButton *t = tile(vote.value(QStringLiteral("ocenki_nomsud")).toInt());
        if (!t)
            continue;
        // A vote with neither flag set leaves the tile's style as it was.
        if (vote.value(QStringLiteral("ocenki_t")).toInt() == 1)
            ScreenHelpers::restyle(t, QStringLiteral("background-color: blue;"));
        if (vote.value(QStringLiteral("ocenki_p")).toInt() == 1)
            ScreenHelpers::restyle(t, QStringLiteral("background-color: red;"));
    }
    ui->totalBlue->setText(QString::number(totalObj.value(QStringLiteral("totalBlue")).toInt()));
    ui->totalRed->setText(QString::number(totalObj.value(QStringLiteral("totalRed")).toInt()));
}

void ekran_flag::runLine()
{
    // A name wider than its half of the screen runs; one that fits stays still.
    ++lineOffset;
    const int room = nameRoom();
    auto run = [&](QLabel *label, const QString &name) {
        // Both names share one offset, but each is measured by itself, so a short name stands
        // still beside a running one.
        const bool wide = QFontMetrics(label->font()).horizontalAdvance(name) > room;
        label->setText(wide ? rotated(name, lineOffset) : name);
    };
    run(ui->sportBlue, blueName);
    run(ui->sportRed, redName);
}

void ekran_flag::showDecision(QJsonObject json)
{
    // A missing winner reads as 0 and shows the tie text, as does any number other than 1 and 2.
    const int winner = json.value(QStringLiteral("winner")).toInt();
    if (winner == 1)
        ui->lFlagDecision->setText(QStringLiteral("Победа: ") + blueName);
    else if (winner == 2)
        ui->lFlagDecision->setText(QStringLiteral("Победа: ") + redName);
    else
        ui->lFlagDecision->setText(QStringLiteral("Поровну: решение рефери"));
}
