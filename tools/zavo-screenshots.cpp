// Renders the windows offscreen into PNG files for the documentation:
//   QT_QPA_PLATFORM=offscreen zavo-screenshots <folder>
// It uses the database the ZAVO_DB_* variables point at (scripts/screenshots.sh
// starts a throw-away one) and never the user's settings.

#include "app/startup.h"
#include "console/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::initResources();
    app.setStyleSheet(Startup::loadStyleSheet());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(folder);

    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());

    {
        MainWindow window(nullptr, 0);
        window.resize(1533, 1267);
        window.setWindowTitle(QStringLiteral("ЗАВО-сервер Eth: 192.168.1.5 / ver. 1.7.0"));
        window.show();
        QApplication::processEvents();
        if (!window.grab().save(folder + QStringLiteral("/settings-page.png")))
            return 1;
    }
    return 0;
}
