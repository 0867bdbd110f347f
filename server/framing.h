#pragma once

#include <QByteArray>
#include <QJsonObject>

// Byte framing between the server and the court's terminals.
//
// Server to terminal: the decimal byte length of the indented JSON text, ";",
// then the text. Terminal to server: bare JSON objects, one after another.
namespace Framing {

// A connection whose unparsed input grows past this is closed.
constexpr int maxPendingInput = 1 << 20;

enum class Status {
    Complete, // `length` bytes hold one JSON object (`object`)
    NeedMore, // nothing complete yet
    Bad,      // `length` bytes are not a JSON object and must be dropped
};

struct Result
{
    Status status = Status::NeedMore;
    int length = 0;
    QJsonObject object;
};

// The next terminal message in `input` from offset `from`; `length` counts
// from there. A terminal message is one JSON object. Input that cannot begin
// one is dropped up to the next "{". An object that opens where JSON allows no
// value (right after "{", or after a key's value without ":") begins the next
// message: the unfinished one before it is dropped, so a stray byte costs no
// more than itself.
Result nextObject(const QByteArray &input, int from = 0);

// Where a look at an unfinished object stopped, so that the next look goes on
// from there instead of reading the whole object again: a terminal trickling
// one object a byte at a time costs each byte once. Offsets count from `from`.
struct Scan
{
    bool begun = false;
    int next = 0;      // the next byte to look at
    int start = 0;     // where the object begins
    QByteArray open;   // the containers entered: '{' or '['
    char previous = 0; // the last character outside strings that is not white space
    bool inString = false;
    bool escaped = false;
};
// The same, going on from `scan` (left as it is for the next look while the
// object is unfinished, and reset once something is returned).
Result nextObject(const QByteArray &input, int from, Scan &scan);

// The server's frame for `object`.
QByteArray encode(const QJsonObject &object);

// The next server frame at the start of `input` (what a terminal reads).
Result nextFrame(const QByteArray &input);

} // namespace Framing
