#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace TestSupport {

// Points the settings store and the standard folders of this process at a
// temporary folder, so a test never reads or writes the user's own.
class IsolatedStore
{
public:
    IsolatedStore();
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

// Opens the default connection to the test database server (ZAVO_DB_* from the
// test script). False when no test server is configured.
bool openTestDatabase();
void closeTestDatabase();

// Empties every competition table; the form catalogue stays.
void emptyTables();

// Runs the command-line client with the test server's credentials; stdin from a file if given.
bool runClient(const QStringList &args, const QString &stdinFile = QString(), QString *output = nullptr);

// Runs the test database control script with one argument (start, stop, ...).
bool runDbControl(const QString &command);

// Serves the event loop until `condition` holds; false after `timeoutMs`.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

} // namespace TestSupport
