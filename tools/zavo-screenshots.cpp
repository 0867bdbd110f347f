// Renders the windows offscreen into PNG files for the documentation:
//   QT_QPA_PLATFORM=offscreen zavo-screenshots <folder>
// It uses the database the ZAVO_DB_* variables point at (scripts/screenshots.sh
// starts a throw-away one) and never the user's settings.

#include "base/settingshelper.h"
#include "base/startup.h"
#include "competition/court.h"
#include "competition/performancerun.h"
#include "competition/protocolsource.h"
#include "consoles/cutofwindow.h"
#include "consoles/flagswindow.h"
#include "consoles/hapkidowindow.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "consoles/roundjudgeseditor.h"
#include "consoles/sbsolimpicwindow.h"
#include "dialogs/correctiondialog.h"
#include "domain/scoring.h"
#include "reports/boutprotocol.h"
#include "reports/protocolpdf.h"
#include "screens/ekran_flag.h"
#include "screens/ekran_ocen.h"
#include "screens/ekran_olimpic.h"
#include "server/liveresults.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "store/deductionrepository.h"
#include "store/graderepository.h"
#include "store/judgerepository.h"
#include "store/sqlrequest.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testcourt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTextCodec>
#include <QTextEdit>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Pairs are accuracy and presentation in tenths, and the position in the list gives the judge's
// seat, counted from 1: the second pair {37, 56} becomes ocenki_nomsud 2 with 3.7 and 5.6. The
// result has the form of the server's grades message, so a screen can be fed without a running
// court.
QJsonObject grades(const QList<QPair<int, int>> &list)
{
    QJsonArray array;
    for (int i = 0; i < list.size(); ++i)
        array.append(QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", list[i].first}, {"ocenki_p", list[i].second}});
    return {{Protocol::command, Protocol::Out::GradesEcho}, {"ocenki", array}, {"ocenkiCount", list.size()}};
}

// A two-form result with five judges, as the hall sees it.
bool shootScoreScreen(const QString &folder)
{
    // The judge count and the court number are stored before the screen is constructed below, so
    // they are in place whenever it reads them. Five has to match the length of the grade lists
    // that follow.
    SettingsHelper settings;
    settings.ksud(5);
    settings.kort(2);
    SqlRequest sql;
    // The other functions here build SqlRequest and QSqlQuery objects without calling connectDB(),
    // so they rely on the default connection being open by then. Keep this in mind before moving
    // this function later in main()'s chain.
    sql.connectDB();
    const QString category = QStringLiteral("Юниоры 15-17 лет");
    // Stores one finished result of round 1. The total is in thousandths of a point, so 7712
    // stands for 7.712; the sums are left at zero because this picture is about the totals and the
    // place.
    auto rank = [&](int id, const QString &name, int total) {
        sql.insertRange({{"idvistuplenie", QString::number(id)},
                         {"totalFirst", QString::number(total)},
                         {"sumAccuracyObsh", "0"},
                         {"sumPresentationObsh", "0"},
                         {"sumObsh", "0"},
                         {"categories", category},
                         {"nomer", "1"},
                         {"athlethe", name},
                         {"krugNomer", "1"}});
    };
    // Both earlier totals lie below the 9283 stored further down for the athlete on the screen,
    // which is why the place sent with that result is 1.
    rank(9001, QStringLiteral("Пак Мин Джи"), 7712);
    rank(9003, QStringLiteral("Соколова Дарья"), 7390);

    ekran_ocen screen;
    screen.setResolution(QRect(0, 0, 1920, 1080));
    screen.setLiveAddress(QStringLiteral("http://192.168.1.5:8080/"));
    screen.resize(1920, 1080);
    screen.show();
    const QString athlete = QStringLiteral("Иванова Анастасия");
    // The first of two forms. Each form is a performance with its own id, 9004 here and 9005 for
    // the second, while category, athlete and round stay the same in both messages.
    screen.recieveDataSys({{"kolPhum", 2},
                           {"pokaz", 1},
                           {"kategoria", category},
                           {"sportsmen", athlete},
                           {"phumse", "1: Корё | 2: Кымган"},
                           {"idvist", 9004},
                           {"krugNomer", 1}});
    // Extremes dropped: (111 + 167) / 3 = 92.666... tenths, shown 9.267.
    const QList<QPair<int, int>> first{{38, 55}, {37, 56}, {36, 56}, {40, 58}, {35, 54}};
    // How the 111 and 167 come about: accuracy adds up to 186, less the lowest 35 and the highest
    // 40; presentation adds up to 279, less 54 and 58. The four limits in the next message are
    // those same dropped grades, so changing a grade in the list means working out the score and
    // the limits again.
    screen.showJudgesOcen(grades(first));
    screen.recieveOcenSys({{"tempCalc", 9267},
                           {"accuracyMin", 35},
                           {"accuracyMax", 40},
                           {"presentationMin", 54},
                           {"presentationMax", 58}});
    // The second form has to be announced before its grades, since the grades message carries
    // neither a performance id nor a form number.
    screen.recieveDataSys({{"kolPhum", 2},
                           {"pokaz", 2},
                           {"kategoria", category},
                           {"sportsmen", athlete},
                           {"phumse", "1: Корё | 2: Кымган"},
                           {"idvist", 9005},
                           {"krugNomer", 1}});
    // Extremes dropped: (114 + 165) / 3 = 93 tenths; total (278 + 279) / 6 = 92.833... tenths, 9.283.
    const QList<QPair<int, int>> second{{39, 55}, {38, 54}, {37, 55}, {41, 59}, {36, 55}};
    // Here accuracy adds up to 191, less 36 and 41, which gives 114; presentation adds up to 278,
    // less 54 and 59, which gives 165. The 9300 below is this form alone and the 9283 is both
    // forms together.
    screen.showJudgesOcen(grades(second));
    rank(9005, athlete, 9283);
    // The place comes with the result, as the court works it out.
    screen.recieveOcenSys({{"tempCalc", 9300},
                           {"total", 9283},
                           {"place", 1},
                           {"accuracyMin", 36},
                           {"accuracyMax", 41},
                           {"presentationMin", 54},
                           {"presentationMax", 59}});
    // Lets layout and other queued events run before the widget is grabbed; otherwise the picture
    // could show the state before the last message.
    QApplication::processEvents();
    // save() returns false when the file can't be written, for instance in a missing folder, and
    // that result travels up to main(), which then ends with exit code 1.
    return screen.grab().save(folder + QStringLiteral("/score-screen.png"));
}

// The hall's ranking page: a round of six athletes on a full-HD monitor.
bool shootRankingPage(const QString &folder)
{
    // A temporary SettingsHelper is enough to store a value: later code builds its own object and
    // reads the setting back from there.
    SettingsHelper().ksud(3);
    // A QSqlQuery built from a text runs that statement at once, so the unnamed temporary is the
    // whole call. It removes the rows that the score screen's picture left in the table.
    QSqlQuery(QStringLiteral("DELETE FROM rang"));
    SqlRequest sql;
    const QString category = QStringLiteral("Дети 8-9 лет");
    const QStringList names{QStringLiteral("Иванова Анна"),   QStringLiteral("Пак Мин Джи"),
                            QStringLiteral("Соколова Дарья"), QStringLiteral("О'Нил Кейт"),
                            QStringLiteral("Ким Виктория"),   QStringLiteral("Смирнова Ольга")};
    // The numbers fall evenly and stay consistent: accuracy drops by 50 and presentation by 67 per
    // athlete, together the 117 taken from the total. For the last one, i = 5, that is 3650 + 4215
    // = 7865 = 8450 - 585. Change one step and the other two columns must follow.
    for (int i = 0; i < names.size(); ++i)
        sql.insertRange({{"idvistuplenie", QString::number(9100 + i)},
                         {"totalFirst", QString::number(8450 - 117 * i)},
                         {"sumAccuracyObsh", QString::number(3900 - 50 * i)},
                         {"sumPresentationObsh", QString::number(4550 - 67 * i)},
                         {"sumObsh", QString::number(278 - 3 * i)},
                         {"categories", category},
                         {"nomer", QString::number(i + 1)},
                         {"athlethe", names.at(i)},
                         {"krugNomer", "1"}});
    ekran_ocen screen;
    screen.setResolution(QRect(0, 0, 1920, 1080));
    screen.setLiveAddress(QStringLiteral("http://192.168.1.5:8080/"));
    screen.resize(1920, 1080);
    screen.show();
    // The last athlete is announced as the one who has just performed; idvist 9105 is 9100 + 5,
    // the id her row got in the loop above.
    screen.recieveDataSys({{"kolPhum", 1},
                           {"pokaz", 1},
                           {"kategoria", category},
                           {"sportsmen", names.last()},
                           {"phumse", "1: Тхэгук Сам Джан"},
                           {"idvist", 9105},
                           {"krugNomer", 1}});
    // The category text and round 1 are the selection, so they must equal the "categories" and
    // "krugNomer" values stored above, or the page gets no rows.
    screen.range(sql.selectRange(category, 1));
    QApplication::processEvents();
    return screen.grab().save(folder + QStringLiteral("/ranking-screen.png"));
}

// The console's "Сервер" tab: three judges seated, a performance running,
// two of three grades in.
bool shootConsole(const QString &folder)
{
    ScriptedDialogs silent; // no operator here to close the message boxes
    // main() has pointed the user-scope settings at a temporary folder by now, and this clear()
    // relies on that. It also removes what earlier pictures stored, so every setting needed here
    // has to be written after it.
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    // Port 0 lets the system choose a free port, so a results server that already runs on this
    // machine does not get in the way. Code that needs the real number asks liveResults()->port().
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    // The queue and the device table are emptied before the court is built, so that it does not
    // start with the rows of an earlier picture.
    QSqlQuery(QStringLiteral("DELETE FROM vistuplenie"));
    QSqlQuery(QStringLiteral("DELETE FROM device"));
    TestCourt court(3);
    if (!court.seatJudges())
        return false;
    court.addAthletes(QStringLiteral("Юниоры 15-17 лет"),
                      {QStringLiteral("Иванова Анастасия"), QStringLiteral("Пак Мин Джи"),
                       QStringLiteral("Соколова Дарья"), QStringLiteral("О'Нил Кейт")},
                      2, 8, 9);
    court.click("start");
    // The id has to be read after "start" was clicked, because the grades below must name the
    // performance that is now running.
    const int id = court.console->performance().idvist;
    // A grade belongs after the moment when every judge is ready, so the terminal waits for that
    // message first. Waiting also runs the event loop, which the server and the terminals in this
    // process need to exchange messages.
    court.terminals[0]->waitForCommand(Protocol::Out::AllReady);
    court.terminals[0]->sendGrade(id, 38, 55);
    court.terminals[1]->sendGrade(id, 37, 56);
    // The grades travel over sockets, so the picture has to wait until they show. Seats count from
    // 1 while terminals count from 0: terminals[1] sent 37 tenths, which appears as "3.7" in seat
    // 2. Seat 3 is left without a grade on purpose.
    TestCourt::waitUntil([&] { return court.console->gradeEdit(0, 2)->text() == QLatin1String("3.7"); });
    court.window->resize(1366, 740);
    court.window->show();
    QApplication::processEvents();
    return court.console->grab().save(folder + QStringLiteral("/cutoff-console.png"));
}

// The «Категория» tab after a round, with a result opened for correction:
// judge 2 pressed 3.4 for 3.9, the reason typed, the chief referee picked.
// «Жеребьёвка» of a cut-off round: the order and the poomsae drawn from the
// division's list, with the seed that gives the same draw again.
bool shootDraw(const QString &folder)
{
    ScriptedDialogs silent;
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    // A table name can't be a bound value in SQL, so it is put into the text; the names come from
    // this fixed list. The draw's own tables are in it too, so no earlier draw shows up in the
    // dialog.
    for (const char *table : {"vistuplenie", "device", "ocenki", "rang", "round_draw", "draw_forms"})
        QSqlQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    TestCourt court(5);
    court.addAthletes(QStringLiteral("Юниоры 15-17 лет"),
                      {QStringLiteral("Иванова Анна"), QStringLiteral("Пак Мин Джи"), QStringLiteral("Соколова Дарья"),
                       QStringLiteral("О'Нил Кейт"), QStringLiteral("Ли Со Ён"), QStringLiteral("Морозова Вера")},
                      2, 4, 8);
    // Stays false if the dialog is not opened at all, so a click that leads nowhere counts as a
    // failed picture.
    bool shot = false;
    // The dialog runs inside the click on btnDraw, which does not return until it is closed. What
    // to do in it must therefore be queued beforehand. The lambda holds references to shot and
    // folder, and both outlive that click.
    silent.dialogRuns.enqueue([&](QDialog &dialog) {
        dialog.resize(720, 600);
        dialog.show();
        // Widgets are found by type and object name, and findChild() gives a null pointer when
        // nothing matches. Renaming a widget in the dialog means renaming it here as well. The
        // fixed seed makes the same draw come out on every run.
        dialog.findChild<QLineEdit *>(QStringLiteral("editSeed"))->setText(QStringLiteral("583104"));
        // The children of a checkable group box are disabled while it is unchecked, so it is
        // switched on before the poomsae list inside the draw is filled in.
        dialog.findChild<QGroupBox *>(QStringLiteral("groupDrawForms"))->setChecked(true);
        dialog.findChild<QComboBox *>(QStringLiteral("comboDivision"))->setEditText(QStringLiteral("Юниоры"));
        auto *forms = dialog.findChild<QListWidget *>(QStringLiteral("listDrawForms"));
        // Rows count from 0, and 3 to 11 inclusive ticks nine forms for the draw to choose from.
        for (int i = 3; i <= 11; ++i)
            forms->item(i)->setCheckState(Qt::Checked);
        dialog.findChild<QPushButton *>(QStringLiteral("btnDrawNow"))->click();
        QApplication::processEvents();
        shot = dialog.grab().save(folder + QStringLiteral("/draw.png"));
        // This number is handed back as the dialog's result, so the console goes on as if the
        // secretary had confirmed the draw.
        return int(QDialog::Accepted);
    });
    court.click("btnDraw");
    return shot;
}

// Plays a whole one-form round with real terminals, because the correction needs stored grades and
// a ranking to start from. The dialog is built here directly instead of through the console, and
// its picture is painted over the console's. The correction is then really applied, so that the
// protocol read afterwards lists it. A step that times out or can't be stored ends the function
// with false.
bool shootCorrection(const QString &folder)
{
    ScriptedDialogs silent;
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    for (const char *table : {"vistuplenie", "device", "ocenki", "rang", "deduction", "correction", "sudi"})
        QSqlQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // These names fill the list of people who can order a correction. The third one is looked up
    // by its exact text further down, so both spellings have to stay equal.
    QSqlQuery(QStringLiteral("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES ('Ли Сан Хун', ''), "
                             "('Петрова Ирина', ''), ('Ким Сергей Викторович', '')"));
    TestCourt court(5);
    if (!court.seatJudges())
        return false;
    const QString category = QStringLiteral("Кадеты 12-14 лет");
    const QStringList names{QStringLiteral("Иванова Анна"), QStringLiteral("Пак Мин Джи"),
                            QStringLiteral("Соколова Дарья"), QStringLiteral("О'Нил Кейт")};
    court.addAthletes(category, names, 1, 8);
    // Indexed by athlete, then judge, then accuracy and presentation in tenths. The second
    // athlete's entry for judge 2 is {34, 55}: this is the slip that the dialog corrects to 3.9,
    // so the two places belong together.
    const int grades[4][5][2] = {{{39, 57}, {38, 56}, {40, 58}, {39, 57}, {37, 55}},
                                 {{38, 56}, {34, 55}, {39, 57}, {38, 56}, {38, 56}},
                                 {{37, 55}, {38, 56}, {37, 54}, {36, 55}, {38, 55}},
                                 {{36, 54}, {35, 53}, {37, 55}, {36, 54}, {35, 54}}};
    for (const auto &athlete : grades) {
        // Terminals keep every message they have received. Remembering the count before the start
        // lets the wait below skip the Start messages of earlier athletes; from index 0 it would
        // match the first athlete's Start at once and the grades would go out too early.
        QList<int> before;
        for (TerminalClient *t : court.terminals)
            before << t->received().size();
        court.click("start");
        // Each start brings a new performance, so the id is fetched anew in every round of the
        // loop.
        const int id = court.console->performance().idvist;
        for (int n = 0; n < 5; ++n) {
            court.terminals[n]->waitForCommand(Protocol::Out::Start, 5000, before[n]);
            court.terminals[n]->sendGrade(id, athlete[n][0], athlete[n][1]);
        }
        // The accept button becomes available once the result is complete, which is the sign that
        // all five grades have arrived. Clicking it earlier would do nothing, since a disabled
        // button ignores clicks.
        if (!TestCourt::waitUntil([&] { return court.button("prinat")->isEnabled(); }))
            return false;
        court.click("prinat");
    }
    auto *tabs = court.console->findChild<QTabWidget *>(QStringLiteral("tabSystem"));
    tabs->setCurrentWidget(court.console->findChild<QWidget *>(QStringLiteral("tabCategory")));
    auto *categories = court.console->findChild<QTableWidget *>(QStringLiteral("tableCategory"));
    // The slot is called directly with the first row instead of through a simulated click. The
    // tables were emptied above and one category was added, so row 0 is that category; the call
    // has to come before the ranking is read.
    court.console->on_tableCategory_itemClicked(categories->item(0, 0));
    auto *ranking = qobject_cast<QTableWidget *>(court.console->rankingTabs()->currentWidget());
    // The table is in ranking order, not starting order, so the athlete is found by name. No match
    // means that the ranking was not filled.
    const QList<QTableWidgetItem *> row = ranking->findItems(names.at(1), Qt::MatchExactly);
    if (row.isEmpty())
        return false;
    ranking->selectRow(row.first()->row());
    court.window->resize(1366, 740);
    court.window->show();
    QApplication::processEvents();
    // The console is captured before the dialog is created, with the athlete's row already
    // selected; the dialog's picture is laid over this image below.
    QImage shot = court.console->grab().toImage();

    SqlRequest sql;
    // The ranking keeps the performance id in the item's user data, and the stored grades are
    // loaded by it.
    CorrectionDialog dialog(ResultCorrection::load(row.first()->data(Qt::UserRole).toInt()), JudgeRepository().names());
    // Form 1, judge 2, accuracy: the 3.4 from the grade table above becomes 3.9. The box works in
    // points, while the terminals send tenths.
    dialog.gradeBox(1, 2, true)->setValue(3.9);
    dialog.findChild<QLineEdit *>(QStringLiteral("reasonEdit"))
        ->setText(QStringLiteral("судья 2 нажал 3.4 вместо 3.9"));
    auto *who = dialog.findChild<QComboBox *>(QStringLiteral("orderedByCombo"));
    who->setCurrentIndex(who->findText(QStringLiteral("Ким Сергей Викторович")));
    dialog.show();
    QApplication::processEvents();
    const QPixmap picture = dialog.grab();
    QPainter painter(&shot);
    // Half of the space left over on each side centres the dialog: 700 pixels over an image 1300
    // wide start at x = 300.
    painter.drawPixmap((shot.width() - picture.width()) / 2, (shot.height() - picture.height()) / 2, picture);
    // The painter has the image as its device, so it is ended before the image is saved.
    painter.end();
    if (!shot.save(folder + QStringLiteral("/correction-dialog.png")))
        return false;

    // Saved: the round's protocol lists it under its table.
    const ResultCorrection::Athlete athlete = ResultCorrection::load(row.first()->data(Qt::UserRole).toInt());
    // The correction has to be stored before the round is read for the protocol, because
    // ProtocolSource takes its data from the database and not from the dialog.
    if (!ResultCorrection::apply(sql, athlete, dialog.corrected(), dialog.reason(), dialog.orderedBy()).stored)
        return false;
    ProtocolPdf::Round round = ProtocolSource::cutOffRound(sql, category, 1, 5);
    round.competition = QStringLiteral("Открытый кубок города по пхумсе");
    round.court = 1;
    // The folder and the PDF in it vanish when the function returns. That is early enough, because
    // QProcess::execute() waits for the converter to finish and the PNG goes to the target folder.
    QTemporaryDir work;
    const QString pdf = work.filePath(QStringLiteral("protocol.pdf"));
    // The converter runs only after the PDF was written. execute() returns the exit code, or a
    // negative number when the program can't be started or crashes, so a machine without pdftoppm
    // fails here. With -singlefile the output gets no page number, which makes the name exactly
    // correction-protocol.png.
    return ProtocolPdf::writeResults(pdf, round)
           && QProcess::execute(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                 QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), pdf,
                                 folder + QStringLiteral("/correction-protocol")})
                  == 0;
}

// A flag bout with five judges, four flags raised: the flags screen and the console.
bool shootFlags(const QString &folder)
{
    ScriptedDialogs silent;
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    for (const char *table : {"vistuplenie", "device", "ocenki", "sudgotov"})
        QSqlQuery(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // The second argument selects the kind of console: 3 gives the flags page, 2 the side-by-side
    // one. The matching pointer is checked before use, because it is null for another kind.
    TestCourt court(5, 3);
    if (!court.flags || !court.seatJudges())
        return false;
    FlagsWindow *page = court.flags;
    page->findChild<QLineEdit *>(QStringLiteral("catEditFlags"))->setText(QStringLiteral("Юниоры 15-17 лет"));
    // One bout per line, with the bar between the two athletes, so this makes two bouts.
    page->findChild<QTextEdit *>(QStringLiteral("textEditFlags"))
        ->setPlainText(QStringLiteral("Иванова Анастасия|Соколова Дарья\nПак Мин Джи|Ким Юна"));
    page->findChild<QComboBox *>(QStringLiteral("comboBoxFirstFlags"))->setCurrentIndex(8);
    court.click("OKFlags");
    court.click("startFlags");
    // The flags page has its own performance run, so the id comes from there and not from
    // court.console.
    const int id = page->performanceRun()->data().idvist;
    for (TerminalClient *t : court.terminals)
        t->waitForCommand(Protocol::Out::AllReady);
    // True is a blue flag: blue, red, blue, blue makes 3 to 1. The loop stops at four, so the
    // fifth judge stays undecided in both pictures.
    const bool flags[] = {true, false, true, true};
    for (int j = 0; j < 4; ++j)
        court.terminals[j]->sendVote(id, flags[j]);
    // Votes arrive over four separate connections in no fixed order, so both counters have to be
    // checked. The expected "3" and "1" follow from the array above.
    TestCourt::waitUntil([&] {
        return page->findChild<QLabel *>(QStringLiteral("lFlagsBlue"))->text() == QLatin1String("3")
               && page->findChild<QLabel *>(QStringLiteral("lFlagsRed"))->text() == QLatin1String("1");
    });
    ekran_flag *screen = page->flagScreen();
    screen->resize(1920, 1080);
    screen->show();
    QApplication::processEvents();
    if (!screen->grab().save(folder + QStringLiteral("/flags-screen.png")))
        return false;
    screen->hide();
    court.window->resize(1366, 740);
    court.window->show();
    QApplication::processEvents();
    return page->grab().save(folder + QStringLiteral("/flags-console.png"));
}

// The results page on a phone, rendered by a real browser (headless
// Chromium, when it is installed): during a performance, and after a round.
bool shootLivePage(const QString &folder)
{
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // A missing browser counts as success, so the other pictures can still be made on such a
    // machine; the two live pages are then left as they were.
    if (browser.isEmpty()) {
        std::fprintf(stderr, "zavo-screenshots: no chromium, the results page is not rendered\n");
        return true;
    }
    ScriptedDialogs silent;
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    // Must come after the clear() above, which would wipe the competition's name again.
    SettingsHelper().competition(QStringLiteral("Кубок города по тхэквондо (пхумсэ)"));
    for (const char *table : {"vistuplenie", "device", "rang", "ocenki", "sudgotov"})
        QSqlQuery(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    TestCourt court(3);
    if (!court.seatJudges())
        return false;
    const QString category = QStringLiteral("Юниоры 15-17 лет");
    court.addAthletes(category,
                      {QStringLiteral("Иванова Анастасия"), QStringLiteral("Пак Мин Джи"),
                       QStringLiteral("Соколова Дарья"), QStringLiteral("О'Нил Кейт"), QStringLiteral("Ким Юна")},
                      1, 8);
    const QList<QPair<int, int>> plan{{38, 55}, {40, 58}, {36, 54}, {37, 57}, {39, 56}};
    // Starts the next athlete and lets the first `graded` judges send their grades. Dropping the
    // old messages first matters: an AllReady left from the previous performance would end the
    // wait at once.
    auto perform = [&](int athlete, int graded) {
        for (TerminalClient *t : court.terminals)
            t->clearReceived();
        court.click("start");
        const int id = court.console->performance().idvist;
        for (TerminalClient *t : court.terminals)
            t->waitForCommand(Protocol::Out::AllReady);
        // Spreads the judges a little around the plan. For the first athlete, {38, 55}, they send
        // 37/55, 38/56 and 39/55.
        for (int j = 0; j < graded; ++j)
            court.terminals[j]->sendGrade(id, plan[athlete].first + j - 1, plan[athlete].second + (j % 2));
        // Seats count from 1, so `graded` is the seat of the last judge who sent a grade. An empty
        // field reads "0.0", which works as a test because no planned accuracy is zero.
        TestCourt::waitUntil([&] { return court.console->gradeEdit(0, graded)->text() != QLatin1String("0.0"); });
    };
    // The button is enabled when all grades are in, so this is meant to follow a performance with
    // three of them.
    auto accept = [&] {
        TestCourt::waitUntil([&] { return court.button("prinat")->isEnabled(); });
        court.click("prinat");
    };
    // The settings asked for port 0, so the number has to be taken from the running server.
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(court.core->liveResults()->port());
    auto render = [&](const QString &file, int height) {
        // qWait() keeps the event loop going, which a plain sleep would not; timers and sockets in
        // this process can work meanwhile.
        QTest::qWait(600); // the snapshot goes out
        // The page fills itself after it has loaded: a shot taken before its
        // first snapshot arrived (no green "live" dot) is taken again.
        for (int attempt = 0; attempt < 6; ++attempt) {
            QProcess chromium;
            chromium.start(browser,
                           {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                            QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                            QStringLiteral("--window-size=390,%1").arg(height), QStringLiteral("--timeout=10000"),
                            QStringLiteral("--screenshot=") + folder + QLatin1Char('/') + file, url});
            // Ends the attempt with false when the browser did not start or hangs. The minute is
            // well above the ten seconds the browser itself is given, so it normally stops by its
            // own limit.
            if (!chromium.waitForFinished(60000))
                return false;
            // Only the top 90 rows are searched, where the page shows its state. If no picture was
            // written, the image is null, has no rows to scan, and the next attempt begins.
            const QImage header = QImage(folder + QLatin1Char('/') + file).copy(0, 0, 390, 90);
            for (int y = 0; y < header.height(); ++y) {
                for (int x = 0; x < header.width(); ++x) {
                    // An exact comparison: the colour must be the one the page uses for its live
                    // dot. If the page's green changes, all attempts fail here even though the
                    // page looks right.
                    if (header.pixel(x, y) == qRgb(0x27, 0xc9, 0x3f))
                        return true;
                }
            }
        }
        return false;
    };
    // Two athletes are finished before the third starts, so the running page has both results and
    // a performance with two of three grades.
    for (int a = 0; a < 2; ++a) {
        perform(a, 3);
        accept();
    }
    perform(2, 2);
    if (!render(QStringLiteral("live-running.png"), 1500))
        return false;
    // The missing third grade completes the performance left open for the first picture; without
    // it the accept button would not become available and the queue could not move on.
    court.terminals[2]->sendGrade(court.console->performance().idvist, 36, 55);
    accept();
    for (int a = 3; a < 5; ++a) {
        perform(a, 3);
        accept();
    }
    return render(QStringLiteral("live-round.png"), 1500);
}

// The hapkido console with its three judges seated, a performance graded and
// its countdown running, and the judges' register with their cards.
bool shootHapkido(const QString &folder)
{
    ScriptedDialogs silent;
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    for (const char *table : {"vistuplenie", "device", "sudi", "rang", "ocenki", "sudgotov"})
        QSqlQuery(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    QSqlQuery(QStringLiteral("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES ('Ким Сон Мин', '04A1B2C3'), "
                             "('Петров Алексей', '04D5E6F7'), ('Ли Ён Хи', '')"));
    TestCourt court(3, 1, 2);
    // The cast gives null when the court was built with another console, and the check comes
    // before the pointer is used.
    auto *hapkido = qobject_cast<HapkidoWindow *>(court.console);
    if (!hapkido || !court.seatJudges())
        return false;
    court.addAthletes(QStringLiteral("Хапкидо, юноши 12-13 лет"),
                      {QStringLiteral("Ким Дэ Хён"), QStringLiteral("Орлов Илья"), QStringLiteral("Пак Чжун"),
                       QStringLiteral("Смирнов Артём")},
                      1, 0);
    court.click("start");
    const int id = court.console->performance().idvist;
    for (TerminalClient *t : court.terminals)
        t->waitForCommand(Protocol::Out::AllReady);
    court.terminals[0]->sendGrade(id, 36, 52);
    court.terminals[1]->sendGrade(id, 35, 54);
    // Waits for judge 2's 35 tenths to appear in seat 2. The third judge has not graded, so the
    // console is shown in the middle of a performance.
    TestCourt::waitUntil([&] { return court.console->gradeEdit(0, 2)->text() == QLatin1String("3.5"); });
    // Started after the grades are in, so the countdown has hardly moved when the window is
    // grabbed.
    court.click("btnStartTimer");
    court.window->resize(1366, 740);
    court.window->show();
    QApplication::processEvents();
    if (!court.window->grab().save(folder + QStringLiteral("/hapkido-page.png")))
        return false;
    auto *tabs = hapkido->findChild<QTabWidget *>(QStringLiteral("tabSystem"));
    tabs->setCurrentWidget(hapkido->findChild<QWidget *>(QStringLiteral("judges")));
    auto *table = hapkido->findChild<QTableWidget *>(QStringLiteral("tableJudgesWidget"));
    // Rows and columns count from 0: this marks the third judge of the three inserted above.
    table->setCurrentCell(2, 1);
    // The round's judges panel under the register, as saved.
    auto *panels = hapkido->findChild<RoundJudgesEditor *>(QStringLiteral("roundJudges"));
    // The panel is stored for a category, so this text has to match the one given to
    // addAthletes().
    panels->findChild<QComboBox *>(QStringLiteral("panelCategory"))
        ->setCurrentText(QStringLiteral("Хапкидо, юноши 12-13 лет"));
    panels->showPanel();
    const QStringList panel{QStringLiteral("Ким Сон Мин"), QStringLiteral("Петров Алексей"),
                            QStringLiteral("Ли Ён Хи")};
    // Seats are numbered from 1 and the list from 0, hence the seat - 1: seat 1 gets the first
    // name.
    for (int seat = 1; seat <= panel.size(); ++seat)
        panels->seatBox(seat)->setCurrentText(panel.at(seat - 1));
    // Sends real press and release events, so the button behaves as under the secretary's hand.
    // The slot has run by the time the call returns, and the picture shows the saved panel.
    QTest::mouseClick(panels->findChild<QPushButton *>(QStringLiteral("btnSavePanel")), Qt::LeftButton);
    QApplication::processEvents();
    return court.window->grab().save(folder + QStringLiteral("/judges-registry.png"));
}

// A side-by-side court from nothing: no settings, no queue, no results.
void freshSideBySide()
{
    // Call this before a TestCourt is built, so the court starts on empty tables and with these
    // settings. Deductions, corrections and the judges' register are not touched; a caller that
    // needs them empty has to see to it, as shootChampionshipDay() does.
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    for (const char *table : {"vistuplenie", "device", "rang", "ocenki", "sudgotov"})
        QSqlQuery(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

// A side-by-side bout with five judges: the olympic screen once the red
// corner's second form is accepted, and the console during the next bout.
bool shootSideBySide(const QString &folder)
{
    ScriptedDialogs silent;
    freshSideBySide();
    TestCourt court(5, 2);
    if (!court.sbs || !court.seatJudges())
        return false;
    SBSOlimpicWindow *page = court.sbs;
    page->findChild<QLineEdit *>(QStringLiteral("catEdit"))->setText(QStringLiteral("Юниоры 15-17 лет"));
    // A click instead of setChecked(): the latter changes the button without emitting clicked(),
    // so anything connected to that signal would not run.
    QTest::mouseClick(page->findChild<QRadioButton *>(QStringLiteral("phum2")), Qt::LeftButton);
    page->findChild<QComboBox *>(QStringLiteral("comboBoxFirstOlimpic"))->setCurrentIndex(8);
    page->findChild<QComboBox *>(QStringLiteral("comboBoxSecondOlimpic"))->setCurrentIndex(9);
    page->findChild<QTextEdit *>(QStringLiteral("sport1"))
        ->setPlainText(QStringLiteral("Иванова Анастасия\nПак Мин Джи"));
    page->findChild<QTextEdit *>(QStringLiteral("sport2"))->setPlainText(QStringLiteral("Соколова Дарья\nКим Юна"));
    court.click("OK");

    // Each judge a little apart from the others, each performance its own level.
    auto perform = [&](int base, int graded) {
        for (TerminalClient *t : court.terminals)
            t->clearReceived();
        court.click("start");
        const int id = page->performanceRun()->data().idvist;
        for (int j = 0; j < court.terminals.size(); ++j)
            court.terminals[j]->waitForCommand(Protocol::Out::AllReady);
        // The remainders keep the judges apart but close. With base 37 the accuracies are 36, 39,
        // 37, 40, 38 and the presentations 55, 57, 55, 57, 55.
        for (int j = 0; j < graded; ++j)
            court.terminals[j]->sendGrade(id, base + (j * 3) % 5 - 1, base + 18 + (j * 2) % 4);
        return TestCourt::waitUntil([&] {
            // Finds the grade field of the running form: even start numbers are the red corner,
            // and each form takes two rows, so form 1 begins at 0 and form 2 at 2. The last
            // argument is the seat of the last judge who graded.
            return page->gradeEdit(page->performanceRun()->data().nomer % 2 == 0,
                                   2 * (page->performanceRun()->data().pokaz - 1), graded)
                       ->text()
                   != QLatin1String("0.0");
        });
    };
    // Two athletes with two forms each make four performances, which is exactly the first bout.
    for (int base : {37, 38, 36, 39}) {
        if (!perform(base, 5))
            return false;
        TestCourt::waitUntil([&] { return court.button("prinat_2")->isEnabled(); });
        court.click("prinat_2");
    }
    Ekran_olimpic *screen = page->olympicScreen();
    screen->resize(1920, 1080);
    screen->show();
    QApplication::processEvents();
    if (!screen->grab().save(folder + QStringLiteral("/olympic-screen.png")))
        return false;
    // The hall's screen was shown for its picture only and is put away before the console is
    // pictured.
    screen->hide();

    // The next bout, with three of five grades, so the console is caught while a form is still
    // open.
    if (!perform(37, 3))
        return false;
    court.window->resize(1366, 740);
    court.window->show();
    QApplication::processEvents();
    if (!page->grab().save(folder + QStringLiteral("/sbs-console.png")))
        return false;
    // Switches the same page to its list of bouts, which is why a second grab gives a different
    // picture.
    court.click("range_2");
    QApplication::processEvents();
    return page->grab().save(folder + QStringLiteral("/sbs-bouts.png"));
}

// The «Настройки» tab after a CSV import, with the report the secretary sees.
bool shootImportSummary(const QString &folder)
{
    ScriptedDialogs answers;
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    // Holds the list for the import and removes it at the end of the function, so the import has
    // to be done before that.
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("athletes.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Saved by a spreadsheet program in Windows-1251; one row without a name, one without a club.
    const QString text = QStringLiteral("Дети 8-9 лет;;\nномер;фио;клуб;пхумсе\n1;Иванова Анна;Сокол;9,10\n"
                                        "2;Пак Мин Джи;Тигр;\n3;;Сокол;\n4;О'Нил Кейт;;\n5;Ким Виктория;Барс;\n");
    // The text is turned into single-byte Cyrillic, so the import has to recognise an encoding
    // other than UTF-8. Fields are split by semicolons, which lets "9,10" stand in one field as
    // two forms.
    file.write(QTextCodec::codecForName("Windows-1251")->fromUnicode(text));
    // Closing writes out what QFile still holds in its buffer; the import opens the same path by
    // itself.
    file.close();
    QSqlQuery(QStringLiteral("DELETE FROM vistuplenie"));
    TestCourt court(3);
    court.console->processCSVFile(path);
    auto *tabs = court.console->findChild<QTabWidget *>(QStringLiteral("tabSystem"));
    tabs->setCurrentIndex(1);
    court.window->resize(1366, 740);
    court.window->show();
    QApplication::processEvents();
    QImage shot = court.console->grab().toImage();
    // The import's own message box was answered by ScriptedDialogs and is gone. A new box with the
    // recorded title and text takes its place for the picture, so the import must have shown at
    // least one message.
    QMessageBox box(QMessageBox::Information, answers.shown.last().title, answers.shown.last().text, QMessageBox::Ok);
    box.show();
    QApplication::processEvents();
    const QPixmap dialog = box.grab();
    QPainter painter(&shot);
    painter.drawPixmap((shot.width() - dialog.width()) / 2, (shot.height() - dialog.height()) / 2, dialog);
    painter.end();
    return shot.save(folder + QStringLiteral("/csv-import.png"));
}

// The first page of a round's protocol and of the judges' report, from PDF to PNG.
bool shootProtocols(const QString &folder)
{
    // No court runs here: the rows are written straight into the tables, with five judges per
    // form. The judge count has to agree with the 5 passed to Scoring::form() and cutOffRound()
    // below.
    SettingsHelper().ksud(5);
    QSqlQuery(QStringLiteral("DELETE FROM vistuplenie"));
    QSqlQuery(QStringLiteral("DELETE FROM ocenki"));
    QSqlQuery(QStringLiteral("DELETE FROM rang"));
    // Judge 2 grades with a registered card.
    QSqlQuery(QStringLiteral("DELETE FROM sudi WHERE sudi_karta = '04FF0001'"));
    QSqlQuery(QStringLiteral("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES ('Петрова Ирина', '04FF0001')"));
    SqlRequest sql;
    GradeRepository grades;
    const QStringList names{QStringLiteral("Иванова Анна"),   QStringLiteral("Пак Мин Джи"),
                            QStringLiteral("Соколова Дарья"), QStringLiteral("О'Нил Кейт"),
                            QStringLiteral("Ким Виктория"),   QStringLiteral("Смирнова Ольга"),
                            QStringLiteral("Ли Су Мин"),      QStringLiteral("Орлова Вера"),
                            QStringLiteral("Чен Линь"),       QStringLiteral("Белова Ника")};
    const QString category = QStringLiteral("Кадеты 12-14 лет");
    for (int i = 0; i < names.size(); ++i) {
        // Row ids and scores of the athlete's two forms. The second form and the ranking row both
        // refer back to ids[0], so form 1 has to be inserted first.
        int ids[2] = {};
        int formScores[2] = {};
        for (int f = 0; f < 2; ++f) {
            QSqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO vistuplenie (vistuplenie_nomer, vistuplenie_pokaz, "
                                          "vistuplenie_zaversheno, vistuplenie_sportsmen, vistuplenie_kategoria, "
                                          "vistuplenie_pred, vistuplenie_count, vistuplenie_finishedAt) "
                                          "VALUES (?, ?, 1, ?, ?, ?, 2, NOW())"));
            // Five values for the five question marks, in the order of the columns. The last one
            // links the forms: 0 for form 1, and for form 2 the id form 1 has just received.
            for (const QVariant &v : QVariantList{i + 1, f + 1, names.at(i), category, f == 0 ? 0 : ids[0]})
                insert.addBindValue(v);
            insert.exec();
            ids[f] = insert.lastInsertId().toInt();
            QList<QPair<int, int>> marks;
            // Grades sink slowly from athlete to athlete, and the remainders vary them. Judge 5
            // gives 4 tenths less accuracy than the rest of the formula would, so one judge stands
            // out in the report. For i = 1, f = 0, j = 5 that is 40 - 1 - 4 + 2 = 37 and 55 - 0 +
            // 0 = 55.
            for (int j = 1; j <= 5; ++j)
                marks << qMakePair(40 - i - (j == 5 ? 4 : 0) + (i * j + f) % 3, 55 - i / 2 + (j * 7 + i + f) % 4);
            for (int j = 1; j <= 5; ++j)
                grades.store(ids[f], {j, marks[j - 1].first, marks[j - 1].second},
                             j == 2 ? QStringLiteral("04FF0001") : QString());
            // The score is worked out from the grades read back from the database, by the same
            // functions the program uses, so the table and the protocol can't disagree with the
            // stored marks.
            formScores[f] = Scoring::form(Scoring::totals(JudgeGrade::toJson(grades.of(ids[f]).value)), 5).score;
        }
        const int total = Scoring::twoFormTotal(formScores[0], formScores[1]);
        // The result belongs to the second form's id and names the first as its predecessor.
        // Rounded values are stored next to the exact total; the combined total is made from the
        // unrounded form scores, so no rounding is carried into it.
        sql.insertRange({{"idvistuplenie", QString::number(ids[1])},
                         {"idvistuplenie_pred", QString::number(ids[0])},
                         {"totalFirst", QString::number(Scoring::rounded(formScores[0], 3))},
                         {"totalSecond", QString::number(Scoring::rounded(formScores[1], 3))},
                         {"total", QString::number(Scoring::rounded(total, 3))},
                         {"totalExact", QString::number(total)},
                         {"sumAccuracyObsh", "0"},
                         {"sumPresentationObsh", QString::number(5400 - 40 * i)},
                         {"sumObsh", QString::number(950 - i)},
                         {"categories", category},
                         {"nomer", QString::number(i + 1)},
                         {"athlethe", names.at(i)},
                         {"krugNomer", "1"}});
    }
    // Has to run while the register still has judge 2's card, because that entry is deleted a few
    // lines below.
    ProtocolPdf::Round round = ProtocolSource::cutOffRound(sql, category, 1, 5);
    round.competition = QStringLiteral("Открытый кубок города по пхумсе");
    round.court = 2;
    QTemporaryDir work;
    const QString results = work.filePath(QStringLiteral("protocol.pdf"));
    const QString judges = work.filePath(QStringLiteral("judges.pdf"));
    // The register's own picture shows its own judges only, numbered as before.
    QSqlQuery(QStringLiteral("DELETE FROM sudi WHERE sudi_karta = '04FF0001'"));
    // MySQL does not lower the counter below the ids still in use, so an emptied register starts
    // again at 1 and one with rows goes on after the highest. DELETE alone would leave the counter
    // where it was.
    QSqlQuery(QStringLiteral("ALTER TABLE sudi AUTO_INCREMENT = 1"));
    if (!ProtocolPdf::writeResults(results, round)
        || !ProtocolPdf::writeConsistency(judges, category + QStringLiteral(", круг 1"), round.forms))
        return false;
    // Turns page 1 into a PNG of the given name. Both PDFs lie in the temporary folder, so this
    // has to happen before the function returns.
    auto png = [&](const QString &pdf, const QString &name) {
        return QProcess::execute(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                  QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), pdf,
                                  folder + QLatin1Char('/') + name})
               == 0;
    };
    return png(results, QStringLiteral("protocol")) && png(judges, QStringLiteral("judges-report"));
}

// The side-by-side console as the secretary finds it after the program was
// killed mid-form: the bout's accepted forms, the running one's grades and
// its deduction, all back from the database.
bool shootRestoredConsole(const QString &folder)
{
    ScriptedDialogs silent;
    freshSideBySide();
    TestCourt court(5, 2);
    if (!court.sbs || !court.seatJudges())
        return false;
    court.sbs->findChild<QLineEdit *>(QStringLiteral("catEdit"))->setText(QStringLiteral("Юниоры 15-17 лет"));
    QTest::mouseClick(court.sbs->findChild<QRadioButton *>(QStringLiteral("phum2")), Qt::LeftButton);
    court.sbs->findChild<QComboBox *>(QStringLiteral("comboBoxFirstOlimpic"))->setCurrentIndex(8);
    court.sbs->findChild<QComboBox *>(QStringLiteral("comboBoxSecondOlimpic"))->setCurrentIndex(9);
    court.sbs->findChild<QTextEdit *>(QStringLiteral("sport1"))->setPlainText(QStringLiteral("Иванова Анастасия"));
    court.sbs->findChild<QTextEdit *>(QStringLiteral("sport2"))->setPlainText(QStringLiteral("Соколова Дарья"));
    court.click("OK");
    // Like the helper in shootSideBySide(), but it waits for the database and not for the page.
    auto perform = [&](int base, int graded) {
        for (TerminalClient *t : court.terminals)
            t->clearReceived();
        court.click("start");
        const int id = court.sbs->performanceRun()->data().idvist;
        for (TerminalClient *t : court.terminals)
            t->waitForCommand(Protocol::Out::AllReady);
        for (int j = 0; j < graded; ++j)
            court.terminals[j]->sendGrade(id, base + (j * 3) % 5 - 1, base + 18 + (j * 2) % 4);
        QSqlQuery stored;
        // The restart below brings back what is stored, so a grade counts here when its row exists
        // in ocenki. The query runs anew at each poll and must find exactly as many rows as judges
        // who graded.
        return TestCourt::waitUntil([&] {
            stored.exec(QStringLiteral("SELECT COUNT(*) FROM ocenki WHERE vistuplenie_idvistuplenie = %1").arg(id));
            return stored.next() && stored.value(0).toInt() == graded;
        });
    };
    for (int base : {37, 38}) {
        if (!perform(base, 5) || !TestCourt::waitUntil([&] { return court.button("prinat_2")->isEnabled(); }))
            return false;
        court.click("prinat_2");
    }
    // The form to be interrupted: three of five judges have graded and it is not accepted.
    if (!perform(36, 3))
        return false;
    // The deduction is pressed before the restart, so the picture shows that it is restored along
    // with the grades.
    court.click("btnOlimpic03");
    if (!court.restart())
        return false;
    court.window->resize(1366, 740);
    court.window->show();
    QApplication::processEvents();
    // The page is taken from court.sbs again after restart(); don't keep a pointer from before it.
    return court.sbs->grab().save(folder + QStringLiteral("/restored-console.png"));
}

// The first page of a side-by-side round's protocol: a bout won on score, a
// tie the referee decided, and one with a deduction.
bool shootBoutProtocol(const QString &folder)
{
    SettingsHelper().ksud(5);
    for (const char *table : {"vistuplenie", "ocenki", "rang"})
        QSqlQuery(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    SqlRequest sql;
    GradeRepository grades;
    const QString category = QStringLiteral("Юниоры 15-17 лет");
    // In start-number order: blue and red of bout 1, of bout 2, of bout 3.
    const QStringList names{QStringLiteral("Иванова Анастасия"), QStringLiteral("Соколова Дарья"),
                            QStringLiteral("Пак Мин Джи"),       QStringLiteral("Ким Юна"),
                            QStringLiteral("Орлова Вера"),       QStringLiteral("Белова Ника")};
    // Even list positions go to the blue side and odd ones to the red, so after interleaving start
    // number n is names[n - 1]. The rest of the function relies on this.
    if (!sql.olimpicServer({{"cat", category},
                            {"sport1", QStringList{names[0], names[2], names[4]}.join('\n')},
                            {"sport2", QStringList{names[1], names[3], names[5]}.join('\n')},
                            {"kolPhumse", 2},
                            {"phum1", 8},
                            {"phum2", 9}}))
        return false;
    // Per athlete (start number 1..6): accuracy base, presentation base, deductions of form 1.
    const int base[6][3] = {{39, 57, 0}, {37, 56, 0}, {38, 56, 0}, {38, 56, 0}, {39, 57, 1}, {38, 56, 0}};
    QMap<int, QList<int>> ids; // start number -> its rows, form 1 first
    QSqlQuery rows(QStringLiteral("SELECT idvistuplenie, vistuplenie_nomer FROM vistuplenie ORDER BY idvistuplenie"));
    while (rows.next())
        ids[rows.value(1).toInt()] << rows.value(0).toInt();
    // Start numbers count from 1, so both the base values and the names are read at key - 1.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const int *b = base[it.key() - 1];
        int scores[2] = {}, presentation = 0, raw = 0;
        for (int f = 0; f < 2; ++f) {
            const int id = it.value().at(f);
            // For start number 1 in form 1 the accuracies are 41, 40, 39, 38, 41 and the
            // presentations 58, 57, 56, 58, 57. Adding f shifts the pattern, so the second form
            // does not repeat the first.
            for (int j = 1; j <= 5; ++j)
                grades.store(id, {j, b[0] + (j * 3 + f) % 4 - 1, b[1] + (j * 2 + f) % 3 - 1});
            const Scoring::Form form = Scoring::form(Scoring::totals(JudgeGrade::toJson(grades.of(id).value)), 5);
            // A deduction applies to form 1 alone. Its count is stored for the performance and
            // also taken off the score here, and the score does not go below zero. Both are
            // needed: the protocol reads the stored count, the total uses the reduced score.
            const int deductions = f == 0 ? b[2] : 0;
            DeductionRepository().setCount(id, deductions);
            scores[f] = qMax(0, form.score - ZAVO::PerformanceRun::deductionPoints * deductions);
            presentation += form.presentation;
            raw += form.rawSum;
            sql.prynatGrades(id);
        }
        // One ranking row per athlete, under the id of form 2. Presentation is the whole-number
        // average of both forms, while the raw sum covers the two together.
        sql.insertRange({{"idvistuplenie", QString::number(it.value().at(1))},
                         {"idvistuplenie_pred", QString::number(it.value().at(0))},
                         {"totalFirst", QString::number(scores[0])},
                         {"totalSecond", QString::number(scores[1])},
                         {"total", QString::number(Scoring::twoFormTotal(scores[0], scores[1]))},
                         {"sumAccuracyObsh", "0"},
                         {"sumPresentationObsh", QString::number(presentation / 2)},
                         {"sumObsh", QString::number(raw)},
                         {"categories", category},
                         {"nomer", QString::number(it.key())},
                         {"athlethe", names.at(it.key() - 1)},
                         {"krugNomer", "1"}});
    }
    // Settles the tied bout 2 of round 1 in favour of start number 4, its red athlete. It has to
    // be stored before boutRound() reads the round.
    sql.setRefereeDecision(category, 1, 2, 4);
    BoutProtocol::Round round = ProtocolSource::boutRound(sql, category, 1, 5);
    round.header.competition = QStringLiteral("Открытый кубок города по пхумсе");
    round.header.court = 2;
    QTemporaryDir work;
    const QString pdf = work.filePath(QStringLiteral("bouts.pdf"));
    return BoutProtocol::write(pdf, round)
           && QProcess::execute(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                 QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), pdf,
                                 folder + QStringLiteral("/sbs-protocol")})
                  == 0;
}

// A championship day's exceptions on the cut-off console: a deduction with its
// reason, an athlete who did not come, a full tie on the cut line offered a
// rematch, and the hall's ranking with a shared place and the absent athlete;
// then a side-by-side bout won by walkover, on the olympic screen.
bool shootChampionshipDay(const QString &folder)
{
    ScriptedDialogs answers;
    freshSideBySide();
    // Deductions are not among the tables that freshSideBySide() empties.
    QSqlQuery(QStringLiteral("DELETE FROM deduction"));
    const QString category = QStringLiteral("Кадеты 12-14 лет");
    const QStringList names{QStringLiteral("Иванова Анна"),   QStringLiteral("Пак Мин Джи"),
                            QStringLiteral("Соколова Дарья"), QStringLiteral("О'Нил Кейт"),
                            QStringLiteral("Ким Виктория"),   QStringLiteral("Смирнова Ольга"),
                            QStringLiteral("Ли Су Мин"),      QStringLiteral("Белова Ника")};
    bool shot = true;
    {
        // The inner block ends this court before the tables are emptied again and the side-by-side
        // court is built.
        TestCourt court(3);
        if (!court.seatJudges())
            return false;
        court.addAthletes(category, names, 1, 4);
        court.window->resize(1366, 740);
        court.window->show();
        QApplication::processEvents();
        // The console with the dialog the secretary answers over it.
        auto composed = [&](QDialog &dialog, const QString &file) {
            QImage image = court.console->grab().toImage();
            dialog.show();
            QApplication::processEvents();
            const QPixmap over = dialog.grab();
            QPainter painter(&image);
            painter.drawPixmap((image.width() - over.width()) / 2, (image.height() - over.height()) / 2, over);
            painter.end();
            // save() stands on the left of &&, so the picture is written even after an earlier one
            // failed, while shot still remembers that failure.
            shot = image.save(folder + QLatin1Char('/') + file) && shot;
        };
        // Seven entries for eight athletes: the last one is marked absent and does not perform.
        // The second and third are the same, which makes the full tie for the rematch.
        const QList<QPair<int, int>> plan{{40, 58}, {38, 57}, {38, 57}, {37, 56}, {36, 56}, {36, 55}, {35, 55}};
        auto perform = [&](int athlete) {
            // With a plan the terminals grade by themselves once every judge is ready, so no
            // grades are sent by hand here. The plan has to be set before the start is clicked.
            for (TerminalClient *t : court.terminals)
                t->setGradePlan(TestCourt::fixed(plan[athlete].first, plan[athlete].second));
            court.click("start");
            TestCourt::waitUntil([&] { return court.button("prinat")->isEnabled(); });
        };
        // Белова Ника does not come.
        QTableView *queue = court.console->activeTable();
        // The absent athlete is the last in the list and so the last row. The row has to be
        // current before the status button is clicked, because that says whom the dialog is about.
        queue->setCurrentIndex(queue->model()->index(queue->model()->rowCount() - 1, 1));
        answers.dialogRuns.enqueue([&](QDialog &dialog) {
            dialog.findChild<QRadioButton *>(QStringLiteral("statusAbsent"))->setChecked(true);
            composed(dialog, QStringLiteral("athlete-status.png"));
            return int(QDialog::Accepted);
        });
        court.click("btnAthleteStatus");
        // The first athlete steps out of the boundary.
        perform(0);
        // Queued between the performance and the click on btn03 that opens the dialog; the result
        // is accepted only after the deduction was given.
        answers.dialogRuns.enqueue([&](QDialog &dialog) {
            dialog.findChild<QRadioButton *>(QStringLiteral("reasonBoundary"))->setChecked(true);
            composed(dialog, QStringLiteral("deduction.png"));
            return int(QDialog::Accepted);
        });
        court.click("btn03");
        court.click("prinat");
        // Пак and Соколова tie on everything for the silver: the rematch is
        // offered; here the secretary lets them share the place instead.
        answers.dialogRuns.enqueue([&](QDialog &dialog) {
            dialog.findChild<QComboBox *>(QStringLiteral("rematchForm"))->setCurrentIndex(5);
            composed(dialog, QStringLiteral("rematch.png"));
            return int(QDialog::Rejected);
        });
        // Starts at 1, since the first athlete's result has already been accepted with the
        // deduction.
        for (int a = 1; a < plan.size(); ++a) {
            perform(a);
            court.click("prinat");
        }
    }
    {
        SettingsHelper().ksud(3);
        ekran_ocen screen;
        screen.setResolution(QRect(0, 0, 1920, 1080));
        screen.setLiveAddress(QStringLiteral("http://192.168.1.5:8080/"));
        screen.resize(1920, 1080);
        screen.show();
        // The ranking is read from the database, so it shows the round although the court that ran
        // it is gone.
        screen.range(SqlRequest().selectRange(category, 1));
        QApplication::processEvents();
        shot = screen.grab().save(folder + QStringLiteral("/ranking-status.png")) && shot;
    }
    freshSideBySide();
    TestCourt court(3, 2);
    if (!court.sbs || !court.seatJudges())
        return false;
    SBSOlimpicWindow *page = court.sbs;
    page->findChild<QLineEdit *>(QStringLiteral("catEdit"))->setText(QStringLiteral("Юниоры 15-17 лет"));
    page->findChild<QTextEdit *>(QStringLiteral("sport1"))
        ->setPlainText(QStringLiteral("Иванова Анастасия\nПак Мин Джи"));
    page->findChild<QTextEdit *>(QStringLiteral("sport2"))->setPlainText(QStringLiteral("Соколова Дарья\nКим Юна"));
    court.click("OK");
    // Start number 2 is the red corner of the first bout. With that athlete withdrawn, the blue
    // one wins without a performance.
    QSqlQuery red(QStringLiteral("SELECT idvistuplenie FROM vistuplenie WHERE vistuplenie_nomer = 2"));
    if (!red.next()
        || !court.markAthlete(red.value(0).toInt(), "statusWithdrawn", QStringLiteral("травма на разминке")))
        return false;
    Ekran_olimpic *screen = page->olympicScreen();
    screen->resize(1920, 1080);
    screen->show();
    QApplication::processEvents();
    // Combined with shot, so a failure of one of the earlier pictures is reported even when this
    // one is saved.
    return screen->grab().save(folder + QStringLiteral("/walkover.png")) && shot;
}

} // namespace

// A championship's entry list with its details, two categories run to their
// end: the queue with the details, the medal list to sign, and the medals and
// the clubs' standings on the results page.
bool shootMedals(const QString &folder)
{
    ScriptedDialogs silent;
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true);
    SettingsHelper().kort(2);
    SettingsHelper().competition(QStringLiteral("Первенство области по тхэквондо (пхумсэ)"));
    for (const char *table : {"vistuplenie", "device", "rang", "ocenki", "sudgotov", "round_draw"})
        QSqlQuery(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    QTemporaryDir work;
    // The medal list is written below this folder. It is temporary and has to stay until the PDF
    // has been converted.
    SettingsHelper().directory(work.path());
    TestCourt court(3);
    if (!court.seatJudges())
        return false;
    // Each row is number, name, year of birth, sex, region and club; the form is added below. Two
    // girls share a name and differ in the other details, so the queue and the medals have to keep
    // them apart by more than the name.
    const QList<QPair<QString, QStringList>> lists{
        {QStringLiteral("Девочки 12-13 лет"),
         {"R-0117;Ким Анна;2012;Ж;Москва;Сокол", "R-0342;Ким Анна;2013;Ж;Казань;Тигр",
          "R-0288;Соколова Дарья;2012;Ж;Тула;Барс", "R-0415;Пак Мин Джи;2013;Ж;Москва;Сокол"}},
        {QStringLiteral("Мальчики 12-13 лет"),
         {"R-0121;Ли Артём;2012;М;Казань;Тигр", "R-0190;Морозов Илья;2013;М;Москва;Сокол",
          "R-0233;Ахмедов Тимур;2012;М;Тула;Барс", "R-0376;Чен Макс;2012;М;Казань;Тигр"}}};
    const QList<QPair<int, int>> plan{{38, 55}, {40, 58}, {36, 54}, {37, 57}};
    for (const auto &list : lists) {
        // The first line names the category, the second the columns, and each athlete gets form 8
        // as the seventh field.
        QString text = list.first + QStringLiteral(";;\nРег. номер;ФИО;Год рождения;Пол;Регион;Клуб;Пхумсэ\n");
        for (const QString &row : list.second)
            text += row + QStringLiteral(";8\n");
        const QString path = work.filePath(QStringLiteral("list.csv"));
        // Both lists go through the same path, so the second must replace the first completely.
        // Closing the file before the import makes sure the whole text is on disk.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(text.toUtf8());
        file.close();
        court.console->processCSVFile(path);
        // The import fills in the form and OK puts the athletes into the queue. It is clicked once
        // per list, or the second import would meet a first one not yet queued.
        court.click("OK");
    }
    court.console->findChild<QTabWidget *>(QStringLiteral("tabSystem"))->setCurrentIndex(0);
    court.window->resize(1760, 740);
    QApplication::processEvents();
    if (!court.window->grab().save(folder + QStringLiteral("/athlete-details.png")))
        return false;
    for (int p = 0; p < 8; ++p) {
        // Gives the four athletes of a category four different results. p = 0 to 3 takes the plan
        // entries 0, 3, 2, 1 and p = 4 to 7 takes 1, 0, 3, 2, so there are no ties and the best
        // entry, 40/58, falls to the fourth girl and the first boy.
        for (TerminalClient *t : court.terminals)
            t->setGradePlan(TestCourt::fixed(plan[(p * 3 + p / 4) % 4].first, plan[(p * 3 + p / 4) % 4].second));
        court.click("start");
        if (!TestCourt::waitUntil([&] { return court.button("prinat")->isEnabled(); }))
            return false;
        court.click("prinat");
    }
    court.window->findChild<QPushButton *>(QStringLiteral("btnMedals"))->click();
    // The path is worked out by the same function that names the medal list, from the folder set
    // above and today's date.
    const QString pdf = ProtocolPdf::medalsPath(work.path(), QDate::currentDate(), QStringLiteral(".pdf"));
    if (QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                           QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), pdf,
                           folder + QStringLiteral("/medals")})
        != 0)
        return false;
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // By now the queue and the medal list have been pictured, so a machine without the browser
    // merely goes without the live page.
    if (browser.isEmpty())
        return true;
    QTest::qWait(600); // the snapshot goes out
    // The page fills its medals after it has loaded: a shot taken before that
    // has none, and is taken again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess chromium;
        chromium.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                                 QStringLiteral("--window-size=390,2400"), QStringLiteral("--timeout=10000"),
                                 QStringLiteral("--screenshot=") + folder + "/live-medals-full.png",
                                 QStringLiteral("http://127.0.0.1:%1/").arg(court.core->liveResults()->port())});
        if (!chromium.waitForFinished(60000))
            return false;
        // The medals and the standings: the lower part of the page.
        const QImage page(folder + "/live-medals-full.png");
        // The full page is a working copy in the target folder. Removing it right after loading
        // also means that a later attempt can't read an old picture by mistake.
        QFile::remove(folder + "/live-medals-full.png");
        if (page.isNull())
            return false;
        // Multiplying before dividing keeps the whole-number result exact: of 2400 rows this takes
        // 1020, beginning at row 540.
        const QImage lower = page.copy(0, page.height() * 9 / 40, page.width(), page.height() * 17 / 40);
        // Drawn: a gold medal's disc is on it.
        bool drawn = false;
        // Every second pixel in both directions is enough, because any filled area of 2 by 2
        // pixels contains one of them. The colour is compared exactly, so it must stay equal to
        // the page's gold.
        for (int y = 0; y < lower.height() && !drawn; y += 2) {
            for (int x = 0; x < lower.width() && !drawn; x += 2)
                drawn = lower.pixel(x, y) == qRgb(0xd4, 0xaf, 0x37);
        }
        if (drawn)
            return lower.save(folder + QStringLiteral("/live-medals.png"));
    }
    return false;
}

// Prepares an application in Russian with its settings in a temporary folder, pictures the
// settings page itself and then runs the other functions in turn. The exit code is 0 when all of
// them succeeded and 1 at the first failure; pictures made before that stay in the folder.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::initResources();
    // As on a Russian secretary's computer: Qt's own buttons in Russian too.
    Startup::installTranslation(app, {QStringLiteral("ru-RU")});
    app.setStyleSheet(Startup::loadStyleSheet());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(folder);

    // Declared before the windows and courts, so it is removed after them; the settings and the
    // archive copy live in it.
    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    // QSettings takes the path when an object is created, so this has to run before the first one
    // that should use the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());

    {
        // The block destroys this court and its window before the functions below build their own.
        Court court(0);
        MainWindow window(&court);
        window.resize(1366, 740);
        // A fixed title, so the picture does not depend on the address of the machine it is made
        // on.
        window.setWindowTitle(QStringLiteral("ЗАВО-сервер Eth: 192.168.1.5 / ver. 1.7.0"));
        window.show();
        QApplication::processEvents();
        if (!window.grab().save(folder + QStringLiteral("/settings-page.png")))
            return 1;
        // «Архив дня»: the copy written, and what the secretary is told.
        ScriptedDialogs silent;
        SettingsHelper().archiveDirectory(store.path() + QStringLiteral("/Архив"));
        SettingsHelper().kort(3);
        window.findChild<QPushButton *>(QStringLiteral("btnArchive"))->click();
        // The archive reports its outcome in a message box. None at all, or one of another kind
        // such as a warning, means that no copy was made as expected.
        if (silent.shown.isEmpty() || silent.shown.last().kind != QLatin1String("information"))
            return 1;
        QApplication::processEvents();
        if (!window.grab().save(folder + QStringLiteral("/archive-settings.png")))
            return 1;
        // The real box was already answered by ScriptedDialogs, so an equal one is built from the
        // recorded title and text.
        QMessageBox told(QMessageBox::Information, silent.shown.last().title, silent.shown.last().text);
        told.show();
        QApplication::processEvents();
        if (!told.grab().save(folder + QStringLiteral("/archive-copy.png")))
            return 1;
    }
    // The chain stops at the first function that returns false. The order matters for shared
    // tables: shootProtocols() resets the register's counter before shootHapkido() fills the
    // register for its picture, and shootCorrection(), which fills it with other judges, comes
    // after both.
    if (!shootScoreScreen(folder) || !shootRankingPage(folder) || !shootConsole(folder) || !shootImportSummary(folder)
        || !shootProtocols(folder) || !shootBoutProtocol(folder) || !shootSideBySide(folder) || !shootHapkido(folder)
        || !shootFlags(folder) || !shootLivePage(folder) || !shootRestoredConsole(folder)
        || !shootChampionshipDay(folder) || !shootCorrection(folder) || !shootDraw(folder) || !shootMedals(folder))
        return 1;
    return 0;
}
