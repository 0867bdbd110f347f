#include "server/framing.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace Framing {

namespace {
bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

Result bad(int length)
{
    return {Status::Bad, length, {}};
}
} // namespace

Result nextObject(const QByteArray &input, int from)
{
    Scan scan;
    return nextObject(input, from, scan);
}

Result nextObject(const QByteArray &input, int from, Scan &s)
{
    if (!s.begun) {
        int start = from;
        while (start < input.size() && isSpace(input.at(start)))
            ++start;
        if (start == input.size())
            return start == from ? Result{} : bad(start - from); // only white space: drop it quietly too
        if (input.at(start) != '{') {
            // Garbage up to the next object that might begin.
            const int next = input.indexOf('{', start);
            return bad((next < 0 ? input.size() : next) - from);
        }
        s.begun = true;
        s.start = start - from;
        s.next = s.start;
    }
    for (int i = from + s.next; i < input.size(); ++i) {
        const char c = input.at(i);
        if (s.inString) {
            if (s.escaped)
                s.escaped = false;
            else if (c == '\\')
                s.escaped = true;
            else if (c == '"')
                s.inString = false;
            continue;
        }
        if (isSpace(c))
            continue;
        if (c == '"') {
            s.inString = true;
        } else if (c == '{' || c == '[') {
            // An object may only stand where a value may: after ':', or in an
            // array. Anywhere else it is the start of the next message and
            // what came before it is a broken one.
            const bool valueHere = s.open.isEmpty() || s.previous == ':'
                                   || (s.open.endsWith('[') && (s.previous == '[' || s.previous == ','));
            if (c == '{' && !valueHere) {
                s = Scan();
                return bad(i - from);
            }
            s.open += c;
        } else if (c == '}' || c == ']') {
            if (!s.open.isEmpty())
                s.open.chop(1);
            if (s.open.isEmpty()) {
                const int length = i + 1 - from;
                const int start = from + s.start;
                s = Scan();
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(input.mid(start, i + 1 - start), &error);
                if (error.error != QJsonParseError::NoError || !document.isObject())
                    return bad(length);
                return {Status::Complete, length, document.object()};
            }
        }
        s.previous = c;
    }
    s.next = input.size() - from;
    return {};
}

QByteArray encode(const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // The full length: a 16-bit count would corrupt every frame of 64 KiB or more.
    return QByteArray::number(text.size()) + ';' + text;
}

Result nextFrame(const QByteArray &input)
{
    const int separator = input.indexOf(';');
    if (separator < 0)
        return input.size() > 20 ? bad(input.size()) : Result{};
    bool ok = false;
    const int length = input.left(separator).trimmed().toInt(&ok);
    if (!ok || length < 0)
        return bad(separator + 1);
    const int end = separator + 1 + length;
    if (input.size() < end)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(input.mid(separator + 1, length));
    if (!document.isObject())
        return bad(end);
    return {Status::Complete, end, document.object()};
}

} // namespace Framing
