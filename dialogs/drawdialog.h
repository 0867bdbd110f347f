#pragma once

#include <QDialog>

class Court;

namespace Ui {
class DrawDialog;
}

// «Жеребьёвка»: the secretary picks a category round of the console's system
// that has not started, keeps (or types again) the seed, and for cut-off and
// side-by-side rounds may have the round's poomsae drawn from the list kept
// for an age division. The draw is stored with the round and shown here as
// the protocol will print it.
class DrawDialog : public QDialog
{
    Q_OBJECT

public:
    DrawDialog(Court *court, int system, QWidget *parent = nullptr);
    ~DrawDialog() override;

    // Selects "category, round" when the list has it.
    void selectRound(const QString &category, int round);

signals:
    // The round's order (and perhaps its poomsae) changed.
    void drawn(const QString &category, int round);

private:
    void loadRounds();
    void loadDivision(const QString &division);
    void drawNow();

    Ui::DrawDialog *ui;
    Court *court;
    void showLine(const QString &category, int round);
    void draw(const QString &category, int round, quint32 seed, const QString &division, const QList<int> &forms);
    int system;
};
