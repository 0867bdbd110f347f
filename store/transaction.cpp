/*
 * Counts nesting per thread so that the outermost object alone begins and ends the database
 * transaction, while nested ones report failure to it through a shared flag.
 */
#include "store/transaction.h"

#include "store/database.h"

namespace {
// Per thread, as the connection is.
thread_local int depth = 0;
thread_local bool innerFailed = false;
} // namespace

Transaction::Transaction()
    : db(Database::connection())
    , nested(depth > 0)
    , open(!nested && !Database::isDown() && db.transaction())
{
    if (!nested)
        innerFailed = false;
    ++depth;
}

Transaction::~Transaction()
{
    --depth;
    if (nested && !committed)
        innerFailed = true;
    if (open)
        db.rollback();
}

bool Transaction::commit()
{
    committed = true;
    if (nested)
        return true;
    if (!open)
        return false;
    // Cleared first, so the destructor does not roll back again after either ending.
    open = false;
    if (innerFailed) {
        db.rollback();
        return false;
    }
    return db.commit();
}
