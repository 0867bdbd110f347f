/*
 * Turns a CSV import into two steps that report through the shared dialogs: chooseFile yields a
 * path, and readLines fills the caller's list from it. A failed read is logged, shown in one
 * message box and reduced to false.
 */
#include "dialogs/csvimport.h"

#include "dialogs/operatordialogs.h"
#include "domain/athletecsv.h"

#include <QDebug>
#include <QDir>

namespace CsvImport {

QString chooseFile(QWidget *parent)
{
    const QString path = dialogs().getOpenFileName(parent, QStringLiteral("Выберите CSV файл"), QDir::homePath(),
                                                   QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // The chooser returns an empty string on cancel; this is only logged, so the caller has to
    // test the path.
    if (path.isEmpty())
        qWarning() << "Файл не выбран.";
    else
        qWarning() << "Выбран файл: " << path;
    return path;
}

bool readLines(QWidget *parent, const QString &path, QStringList *lines)
{
    // There is no default case: a new CsvRead value without its own case would end in the `true`
    // below.
    switch (readCsvLines(path, lines)) {
    case CsvRead::Missing:
        qWarning() << "Ошибка: файл не существует.";
        dialogs().critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Файл не существует!"));
        return false;
    case CsvRead::Unreadable:
        qWarning() << "Ошибка: не удалось открыть файл.";
        dialogs().critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл!"));
        return false;
    case CsvRead::Empty:
        qWarning() << "Файл пуст.";
        dialogs().warning(parent, QStringLiteral("Предупреждение"), QStringLiteral("Файл пуст!"));
        return false;
    case CsvRead::Ok:
        break;
    }
    return true;
}

} // namespace CsvImport
