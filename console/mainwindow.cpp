#include "console/mainwindow.h"

#include "db/sqlrequest.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDebug>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    sql = new SqlRequest;
    sql->connectDB();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    qWarning() << "Close main";
    sql->discDB();
    event->accept();
}
