#include "cutoff/cutofwindow.h"

CutOfWindow::CutOfWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CutOfWindow"));
}

CutOfWindow::~CutOfWindow() = default;

void CutOfWindow::connectJudges(int) {}
void CutOfWindow::diskonectJudges(int) {}
void CutOfWindow::judgesConnect(QJsonObject) {}
void CutOfWindow::closeScreen() {}
void CutOfWindow::perfomanceJudges(QJsonObject) {}
void CutOfWindow::readOcenki() {}
void CutOfWindow::slotShortcutCtrlJ() {}
