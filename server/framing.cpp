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

    QByteArray open;   // the containers entered: '{' or '['
    char previous = 0; // the last character outside strings that is not white space
    bool inString = false;
    bool escaped = false;
    for (int i = start; i < input.size(); ++i) {
        const char c = input.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (isSpace(c))
            continue;
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // An object may only stand where a value may: after ':', or in an
            // array. Anywhere else it is the start of the next message and
            // what came before it is a broken one.
            const bool valueHere
                = open.isEmpty() || previous == ':' || (open.endsWith('[') && (previous == '[' || previous == ','));
            if (c == '{' && !valueHere)
                return bad(i - from);
            open += c;
        } else if (c == '}' || c == ']') {
            if (!open.isEmpty())
                open.chop(1);
            if (open.isEmpty()) {
                const int length = i + 1 - from;
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(input.mid(start, i + 1 - start), &error);
                if (error.error != QJsonParseError::NoError || !document.isObject())
                    return bad(length);
                return {Status::Complete, length, document.object()};
            }
        }
        previous = c;
    }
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
