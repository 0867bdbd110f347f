/*
 * Builds a window whose whole content is one centred caption; both slots accept their calls and do
 * nothing with them.
 */
#include "olympic/sbsolimpicwindow.h"

#include <QLabel>

SBSOlimpicWindow::SBSOlimpicWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SBSOlimpicWindow"));
    auto *label = new QLabel(QStringLiteral("Олимпийская система"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
}

void SBSOlimpicWindow::connectJudges(int) {}
void SBSOlimpicWindow::closeScreen() {}
