/*
 * Routes message boxes, file choosers and modal dialogs through one replaceable object. The rest
 * of the program calls dialogs(), which returns whatever `current` points to: the built-in
 * instance at first, or the one last passed to install(). The default methods forward to Qt,
 * except confirm, which builds its own box for the Russian button texts.
 */
#include "dialogs/operatordialogs.h"

#include "competition/court.h"

#include <QPushButton>

namespace {
OperatorDialogs realDialogs;
OperatorDialogs *current = &realDialogs;
} // namespace

OperatorDialogs &OperatorDialogs::instance()
{
    return *current;
}

void OperatorDialogs::install(OperatorDialogs *dialogs)
{
    // Only the pointer is stored, so an installed object must outlive its use, or be replaced by
    // nullptr before it is destroyed.
    current = dialogs ? dialogs : &realDialogs;
}

QMessageBox::StandardButton OperatorDialogs::information(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::information(parent, title, text);
}

QMessageBox::StandardButton OperatorDialogs::warning(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::warning(parent, title, text);
}

QMessageBox::StandardButton OperatorDialogs::critical(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::critical(parent, title, text);
}

bool OperatorDialogs::confirm(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    // Enter therefore answers "Нет". Escape does too, since Qt takes the only button with NoRole
    // as the escape button when none has RejectRole.
    box.setDefaultButton(no);
    box.exec();
    // Compared by pointer because exec() gives no standard button for custom ones; the box owns
    // both buttons.
    return box.clickedButton() == yes;
}

QMessageBox::StandardButton OperatorDialogs::question(QWidget *parent, const QString &title, const QString &text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

QString OperatorDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString OperatorDialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                              QFileDialog::Options options)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

// A replacement can return a code without showing the dialog, so callers cannot assume that the
// operator touched its fields.
int OperatorDialogs::exec(QDialog &dialog)
{
    return dialog.exec();
}

bool databaseAnswers(QWidget *parent)
{
    // The operator sees a message only on failure, so a caller can simply return on false.
    if (Court::databaseAnswers())
        return true;
    warnNoDatabase(parent);
    return false;
}

void warnNoDatabase(QWidget *parent)
{
    dialogs().warning(parent, QStringLiteral("База данных"),
                      QStringLiteral("Нет связи с базой данных: действие не выполнено. Проверьте сервер MySQL."));
}
