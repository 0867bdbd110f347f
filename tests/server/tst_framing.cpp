/*
 * Checks how a byte stream is cut into messages. encode() writes an object behind its decimal
 * length and a semicolon, nextFrame() reads that form back, and nextObject() finds bare JSON
 * objects with no prefix. Both readers return a status and the number of bytes used up, and a
 * caller advances by that number, so the tables check the length as strictly as the status.
 */
#include "server/framing.h"

#include <QtTest>

using Framing::Status;
Q_DECLARE_METATYPE(Framing::Status)

class TestFraming : public QObject
{
    Q_OBJECT

private slots:
    void smallFrameBytes();
    void largeFrameAnnouncesItsTrueLength();
    void nextObject_data();
    void nextObject();
    void recoveryAfterAStrayByte();
    void nextFrame_data();
    void nextFrame();
};

void TestFraming::smallFrameBytes()
{
    // The prefix counts bytes after the semicolon, final newline included: 2 for the brace line,
    // 17 for the indented member line, 2 for the closing line, 21 in all.
    QCOMPARE(Framing::encode({{"command", 5}}), QByteArray("21;{\n    \"command\": 5\n}\n"));
}

void TestFraming::largeFrameAnnouncesItsTrueLength()
{
    // 70000 characters take the length past 65535, so a length squeezed into 16 bits would show up
    // as a mismatch below.
    const QJsonObject big{{"command", 3}, {"text", QString(70000, QLatin1Char('x'))}};
    const QByteArray frame = Framing::encode(big);
    const int separator = frame.indexOf(';');
    QCOMPARE(frame.left(separator).toInt(), frame.size() - separator - 1);
    QVERIFY(frame.size() > 70000);
    const Framing::Result back = Framing::nextFrame(frame);
    QCOMPARE(back.status, Status::Complete);
    QCOMPARE(back.length, frame.size());
    QCOMPARE(back.object, big);
}

void TestFraming::nextObject_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("command");

    QTest::newRow("one object") << QByteArray("{\"command\":21}") << Status::Complete << 14 << 21;
    QTest::newRow("two back to back: the first")
        << QByteArray("{\"command\":21}{\"command\":0}") << Status::Complete << 14 << 21;
    QTest::newRow("leading white space") << QByteArray(" \n{\"command\":1}") << Status::Complete << 15 << 1;
    QTest::newRow("nested and braces in strings")
        << QByteArray("{\"command\":51,\"x\":{\"a\":[1,{}]},\"deviceName\":\"a}\\\"{b\"}") << Status::Complete << 53
        << 51;
    // Lengths are bytes, not characters: the five Cyrillic letters take ten bytes in UTF-8, which
    // gives 39.
    QTest::newRow("cyrillic") << QByteArray("{\"command\":0,\"deviceName\":\"пульт\"}") << Status::Complete << 39 << 0;
    // NeedMore uses up nothing, so the caller keeps the bytes and tries again when more have
    // arrived.
    QTest::newRow("half an object") << QByteArray("{\"command\":2,\"nomer") << Status::NeedMore << 0 << 0;
    QTest::newRow("empty") << QByteArray() << Status::NeedMore << 0 << 0;
    QTest::newRow("garbage before an object") << QByteArray("hello{\"command\":1}") << Status::Bad << 5 << 0;
    QTest::newRow("garbage alone") << QByteArray("hello") << Status::Bad << 5 << 0;
    // Only the balanced part is given up, 5 bytes, so the valid object behind it is found by the
    // next call.
    QTest::newRow("balanced but not JSON") << QByteArray("{abc}{\"command\":1}") << Status::Bad << 5 << 0;
    QTest::newRow("an array is no message") << QByteArray("[1,2]") << Status::Bad << 5 << 0;
    QTest::newRow("only white space") << QByteArray("\r\n") << Status::Bad << 2 << 0;
    // A connection recovers at the next message: an object that opens where
    // JSON allows no value ends whatever unfinished text came before it.
    QTest::newRow("a stray brace costs itself") << QByteArray("{{\"command\":1}") << Status::Bad << 1 << 0;
    QTest::newRow("a cut message ends at the next")
        << QByteArray("{\"command\":2,\"nomersud\":3{\"command\":1}") << Status::Bad << 25 << 0;
    QTest::newRow("objects in arrays are values")
        << QByteArray("{\"command\":51,\"l\":[{\"a\":1},{}]}") << Status::Complete << 31 << 51;
}

void TestFraming::nextObject()
{
    QFETCH(QByteArray, input);
    QFETCH(Status, status);
    QFETCH(int, length);
    QFETCH(int, command);
    const Framing::Result result = Framing::nextObject(input);
    QCOMPARE(result.status, status);
    QCOMPARE(result.length, length);
    // The command column of the other rows is only a filler; there is no object to compare it
    // with.
    if (status == Status::Complete)
        QCOMPARE(result.object.value("command").toInt(-1), command);
}

void TestFraming::recoveryAfterAStrayByte()
{
    // What the server does with a read: message after message from an offset.
    const QByteArray input("{{\"command\":0,\"deviceName\":\"p\"}{\"command\":21}");
    QList<int> commands;
    int bad = 0;
    for (int at = 0; at < input.size();) {
        const Framing::Result next = Framing::nextObject(input, at);
        // NeedMore has length 0 and would keep this loop on the same offset for ever. The offsets
        // here run 0, 1, 31, 45: one stray brace, then objects of 30 and 14 bytes.
        QVERIFY(next.status != Status::NeedMore);
        at += next.length;
        if (next.status == Status::Bad)
            ++bad;
        else
            commands << next.object.value("command").toInt();
    }
    QCOMPARE(bad, 1);
    QCOMPARE(commands, (QList<int>{0, 21}));
}

void TestFraming::nextFrame_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("length");

    QTest::newRow("complete") << QByteArray("21;{\n    \"command\": 5\n}\n") << Status::Complete << 24;
    // 3 bytes of prefix and 13 of body make 16; the second frame is left for the next call.
    QTest::newRow("two frames: the first")
        << QByteArray("13;{\"command\":2}13;{\"command\":3}") << Status::Complete << 16;
    QTest::newRow("prefix only") << QByteArray("21;{\n") << Status::NeedMore << 0;
    QTest::newRow("no separator yet") << QByteArray("21") << Status::NeedMore << 0;
    // With an unreadable length the end of the body is unknown, so only the prefix and its
    // semicolon are used up. In the next row the length is good and the whole frame goes.
    QTest::newRow("bad length") << QByteArray("x1;{}") << Status::Bad << 3;
    QTest::newRow("not an object") << QByteArray("3;[1]") << Status::Bad << 5;
}

void TestFraming::nextFrame()
{
    QFETCH(QByteArray, input);
    QFETCH(Status, status);
    QFETCH(int, length);
    const Framing::Result result = Framing::nextFrame(input);
    QCOMPARE(result.status, status);
    QCOMPARE(result.length, length);
}

QTEST_GUILESS_MAIN(TestFraming)
#include "tst_framing.moc"
