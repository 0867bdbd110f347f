#include "tests/support/fixture.h"

#include <QLoggingCategory>
#include <QSettings>

namespace TestSupport {

bool Fixture::open()
{
    store.reset(new IsolatedStore);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    return openTestDatabase();
}

ScriptedDialogs *Fixture::reset()
{
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    openTestDatabase();
    emptyTables();
    script.reset();
    script.reset(new ScriptedDialogs);
    return script.data();
}

} // namespace TestSupport
