/*
 * Takes the operator's place at the dialogs: a call is first logged in `shown`, then answered at
 * once from a queue filled beforehand. confirm() and question() share `answers` and the two
 * choosers share `files`, so entries must be queued in the order the dialogs come. With its queue
 * empty a call gives no, the default button, an empty name or Rejected.
 */
#include "tests/support/scripteddialogs.h"

#include <QDialog>

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const Shown &s : shown)
        result << s.text;
    return result;
}

QMessageBox::StandardButton ScriptedDialogs::information(QWidget *, const QString &title, const QString &text)
{
    shown.append({"information", title, text});
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ScriptedDialogs::warning(QWidget *, const QString &title, const QString &text)
{
    shown.append({"warning", title, text});
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ScriptedDialogs::critical(QWidget *, const QString &title, const QString &text)
{
    shown.append({"critical", title, text});
    return QMessageBox::Ok;
}

bool ScriptedDialogs::confirm(QWidget *, const QString &title, const QString &text)
{
    shown.append({"confirm", title, text});
    // The empty check must stay first, since dequeue() needs an entry. A queued button other than
    // Yes is used up and counts as no.
    return !answers.isEmpty() && answers.dequeue() == QMessageBox::Yes;
}

QMessageBox::StandardButton ScriptedDialogs::question(QWidget *, const QString &title, const QString &text,
                                                      QMessageBox::StandardButtons,
                                                      QMessageBox::StandardButton defaultButton)
{
    shown.append({"question", title, text});
    return answers.isEmpty() ? defaultButton : answers.dequeue();
}

QString ScriptedDialogs::getOpenFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    shown.append({"open", caption, QString()});
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedDialogs::getExistingDirectory(QWidget *, const QString &caption, const QString &, QFileDialog::Options)
{
    shown.append({"directory", caption, QString()});
    return files.isEmpty() ? QString() : files.dequeue();
}

int ScriptedDialogs::exec(QDialog &dialog)
{
    shown.append({"exec", dialog.windowTitle(), QString()});
    if (beforeDialog)
        beforeDialog();
    // The entry leaves the queue before it runs, so a dialog opened from inside it takes the next
    // one.
    return dialogRuns.isEmpty() ? QDialog::Rejected : dialogRuns.dequeue()(dialog);
}
