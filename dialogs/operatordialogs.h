#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

// Every message box and file chooser the operator sees goes through here, so
// that tests can answer them. The program uses the real Qt dialogs.
class OperatorDialogs
{
public:
    virtual ~OperatorDialogs() = default;

    virtual QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text);
    virtual QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
    virtual QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
    // A question with the buttons "Да" and "Нет" ("Нет" the default); true for "Да".
    virtual bool confirm(QWidget *parent, const QString &title, const QString &text);
    virtual QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton);
    virtual QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    virtual QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                         QFileDialog::Options options);
    // Runs a window's own modal dialog; returns its result code.
    virtual int exec(QDialog &dialog);

    static OperatorDialogs &instance();
    // Replaces the dialogs (tests); nullptr restores the real ones. Not owned.
    static void install(OperatorDialogs *dialogs);
};

inline OperatorDialogs &dialogs()
{
    return OperatorDialogs::instance();
}

// True when the database answers; otherwise tells the operator that the action
// was not carried out and gives false.
bool databaseAnswers(QWidget *parent);
// Tells the operator that the action was not carried out: no database.
void warnNoDatabase(QWidget *parent);
