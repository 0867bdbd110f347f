#pragma once

#include "tests/support/scripteddialogs.h"
#include "tests/support/testsupport.h"

#include <QScopedPointer>

namespace TestSupport {

// The set-up most suites share: a private settings store, the test database
// open with its tables emptied, fresh settings and a new script for the
// operator's dialogs before every test.
class Fixture
{
public:
    // In initTestCase: false when there is no test database server.
    bool open();
    // In init (or at the start of a data row): returns the dialog script.
    ScriptedDialogs *reset();
    // In cleanup.
    void close() { script.reset(); }

    QString path() const { return store->path(); }

private:
    QScopedPointer<IsolatedStore> store;
    QScopedPointer<ScriptedDialogs> script;
};

} // namespace TestSupport
