#pragma once

#include <QObject>
#include <QString>
#include <QThread>

// Looks whether the database server answers, on a thread of its own with a
// connection of its own: a paused or unreachable server costs that thread the
// time-out, never the window's. A server found answering lets the window's
// statements through again.
class DatabaseWatch : public QObject
{
    Q_OBJECT

public:
    explicit DatabaseWatch(QObject *parent = nullptr);
    ~DatabaseWatch() override;

    // Starts a look unless one is under way; `checked` tells the answer.
    void check();
    bool checking() const { return busy; }

signals:
    void checked(bool answering, const QString &cause);

private:
    QThread thread;
    QObject *prober = nullptr; // lives on `thread`
    bool busy = false;
};
