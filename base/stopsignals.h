#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT become a signal of the event loop, so that the program
// stops as if closed: the court is released, the terminals are closed and the
// log is complete. Only one may exist.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

signals:
    void received(int signal);

private:
    void drain();

    QSocketNotifier *notifier = nullptr;
};
