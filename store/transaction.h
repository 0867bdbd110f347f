#pragma once

#include <QSqlDatabase>

// Rolls back unless committed: what belongs together is stored whole or not
// at all. One transaction on the calling thread's store connection. Inside
// another one it joins it (the server would commit the outer one at a second
// BEGIN): the outermost commits, and a nested one that ends without commit()
// makes it roll back. The nesting is counted per thread, as the connection is.
class Transaction
{
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False while the database does not answer: nothing is stored then.
    bool isOpen() const { return nested || open; }
    bool commit();

private:
    QSqlDatabase db;
    bool nested;
    bool open;
    bool committed = false;
};
