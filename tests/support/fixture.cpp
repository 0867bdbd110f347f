#include "tests/support/fixture.h"

#include "base/settingshelper.h"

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
    // The results page takes a free port, never the hall's 8080.
    SettingsHelper().livePort(0);
    // The day's archive copies (before «Очистить») stay in the private store.
    SettingsHelper().archiveDirectory(store->path() + QStringLiteral("/archive"));
    openTestDatabase();
    emptyTables();
    script.reset();
    script.reset(new ScriptedDialogs);
    return script.data();
}

} // namespace TestSupport
