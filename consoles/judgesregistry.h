#pragma once

#include "domain/registeredjudge.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class Court;
class QPushButton;
class QTabWidget;
class QTableWidget;
class RoundJudgesEditor;

// The register of judges with their NFC cards, on the widgets of the page that
// shows it: the table (id, name, card) and its four buttons. A card terminal
// (the additional-judges terminal) reads cards into the selected row and
// writes a judge's name onto a card; the messages for it carry its "socket".
class JudgesRegistry : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        QTableWidget *table;
        QPushButton *addRow;    // «Добавить запись»
        QPushButton *save;      // «Записать/обновить судью»
        QPushButton *remove;    // «Удалить судью»
        QPushButton *writeCard; // «Записать на метку NFC»
    };
    // `connectButtons`: false when the host already calls the actions from its
    // own slots for these buttons.
    JudgesRegistry(Court *court, const Widgets &widgets, bool connectButtons, QObject *parent);
    ~JudgesRegistry() override;

    // A console's «Судьи» tab (`tab` of `tabs`): the register on its widgets,
    // whose cards are written and judges' ids sent through the court's card
    // terminal, read again whenever the tab is shown (it may have changed on
    // another court); and the judges panels of the rounds of the console's
    // `system`, offering the register's names.
    static JudgesRegistry *onConsoleTab(Court *court, int system, QTabWidget *tabs, QWidget *tab,
                                        const Widgets &widgets, RoundJudgesEditor *panels, QObject *console);

    int selectedRow() const { return selectedJudgeRow; }
    int selectedColumn() const { return selectedJudgeColumn; }
    QString cardId() const { return nfcCardId; }
    QString judgeName() const { return nfcJudgeName; }
    int cardTerminal() const { return nfcWriterSocket; }

public slots:
    void selectJudges();
    void addRow();
    void saveJudge();
    void deleteJudge();
    void writeCard();
    // A card was read ("idLabel"): it goes into the selected row's card cell.
    void updateLabelJudges(QJsonObject obj);
    // The card terminal announced itself (its registration id), or its socket.
    void cardTerminalAnnounced(int idDevice);
    void setCardTerminal(int socket) { nfcWriterSocket = socket; }
    // A terminal went away: when it was the card terminal, there is none.
    void terminalLeft(const QString &name, int socket);

signals:
    void sendSaveJudges(QJsonObject obj);
    void sendNFCLable(QJsonObject obj);
    // The list was read from the database again.
    void listed();

private:
    void showJudges(const QList<RegisteredJudge> &registered);
    QString cell(int row, int column) const;
    QWidget *parentWidget() const;

    Widgets ui;
    Court *court;
    int selectedJudgeRow = 0;
    int selectedJudgeColumn = 0;
    QString nfcCardId;
    int cardRow = 0; // the row (from 1) the card was read for
    QString nfcJudgeName;
    int nfcWriterSocket = 0;
};
