#pragma once

#include "consoles/cutofwindow.h"

// The console of hapkido: the cut-off console's whole day (athletes entered or
// loaded from a file, judges seated and sent each performance, grades shown,
// deductions with their reasons and undo, scoring and ranking by the cut-off
// rule, the next round from that ranking), with hapkido's own devices: the
// main judge's timer follows the performance and rest countdowns, and the
// participants display shows the category round's list and who performs now,
// by start number.
class HapkidoWindow : public CutOfWindow
{
    Q_OBJECT

public:
    explicit HapkidoWindow(Court *court, QWidget *parent = nullptr);

private:
    // The list once per category round (again when the display reconnects),
    // then the start number of the performance on the mat.
    void showOnParticipantsDisplay();

    Court *court;
    QString listCategory;
    int listRound = 0;
    bool listSent = false;
};
