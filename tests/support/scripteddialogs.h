#pragma once

#include "dialogs/operatordialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// Answers the operator's dialogs in tests: records every dialog shown and
// replies from queues (or with the default button / an empty file name).
class ScriptedDialogs : public OperatorDialogs
{
public:
    struct Shown
    {
        QString kind; // "information", "warning", "question", "open", "directory", "exec"
        QString title;
        QString text;
    };

    ScriptedDialogs() { OperatorDialogs::install(this); }
    ~ScriptedDialogs() override
    {
        if (&OperatorDialogs::instance() == this)
            OperatorDialogs::install(nullptr);
    }

    QList<Shown> shown;
    QQueue<QMessageBox::StandardButton> answers;      // for question() and confirm(): Yes means "Да"
    QQueue<QString> files;                            // for the file and folder choosers
    QQueue<std::function<int(QDialog &)>> dialogRuns; // for exec()
    // Before a dialog is run: what the dialog asked the court for is in, as
    // it is when the secretary looks at it.
    std::function<void()> beforeDialog;

    QStringList texts() const;
    void clear() { shown.clear(); }

    QMessageBox::StandardButton information(QWidget *, const QString &title, const QString &text) override;
    QMessageBox::StandardButton warning(QWidget *, const QString &title, const QString &text) override;
    QMessageBox::StandardButton critical(QWidget *, const QString &title, const QString &text) override;
    bool confirm(QWidget *, const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(QWidget *, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton defaultButton) override;
    QString getOpenFileName(QWidget *, const QString &caption, const QString &, const QString &) override;
    QString getExistingDirectory(QWidget *, const QString &caption, const QString &, QFileDialog::Options) override;
    int exec(QDialog &dialog) override;
};
