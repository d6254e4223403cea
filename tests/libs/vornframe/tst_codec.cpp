/*
 * Checks the wire codec against fixed byte strings, for sending, for reading and for the register
 * side. A frame is FE, two 7-bit length bytes with the low one first, the id, the data and a CRC
 * over id and data; in data and CRC, FD goes out as FD ED and FE as FD EE. Wire bytes go into an
 * in-memory device, PVorn31 works on it, and the tests compare the return value, id, data and log
 * text. A test function with a partner ending in _data runs once for every row that partner adds.
 */
#include "support/logcapture.h"

#include "vornframe/crc8.h"
#include "vornframe/frframedecoder.h"
#include "vornframe/frwire.h"
#include "vornframe/pvorn31.h"

#include <QBuffer>
#include <QtTest>

namespace {

QString all(const LogCapture &log)
{
    return log.messages().join(QLatin1Char('\n'));
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The values run from 0 to 199 (C7) and start again, so FD and FE do not occur and the data stands
// on the wire unescaped, as the 200-byte row in frames_data() needs.
QByteArray counting(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 200);
    return bytes;
}

// A line whose bytes the test hands over piece by piece; it counts the waits for more.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // QIODevice may pull pending bytes into its own buffer ahead of a read, so both stores count;
    // the check for zero in frameArrivingByteByByte() depends on that.
    qint64 bytesAvailable() const override
    {
        return m_pending.size() + QIODevice::bytesAvailable();
    }
    // Returns at once whatever the timeout, so a codec that waits fails the count of zero instead
    // of slowing the test.
    bool waitForReadyRead(int) override
    {
        ++waits;
        return false;
    }
    void hand(const QByteArray &bytes) { m_pending += bytes; }

    int waits = 0;

protected:
    // Hands out what is pending, at most maxSize, and drops it from m_pending. With nothing
    // pending it returns 0, which for a sequential device means no data yet rather than the end.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int size = int(qMin<qint64>(maxSize, m_pending.size()));
        memcpy(data, m_pending.constData(), size_t(size));
        m_pending.remove(0, size);
        return size;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pending;
};

struct ReadResult
{
    bool ok = false;
    quint8 id = 0;
    QByteArray data;
};

// Makes one readData() call on a fresh codec. id and data hold whatever that call left in them,
// also when ok is false.
ReadResult readOnce(const QByteArray &wire, qint64 *consumed = nullptr)
{
    QBuffer buffer;
    buffer.setData(wire);
    buffer.open(QIODevice::ReadOnly);
    ReadResult result;
    result.ok = PVorn31(&buffer).readData(result.id, result.data);
    if (consumed)
        *consumed = buffer.pos();
    return result;
}

QByteArray sent(quint8 id, const QByteArray &data, bool *ok = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const bool result = PVorn31(&buffer).sendCommand(id, data);
    if (ok)
        *ok = result;
    return buffer.data();
}

// A mode-entry request (mode 1) carrying the password 97531864.
const QByteArray ModeEntry = QByteArray::fromHex("c102050000560197531864");
// The same password written into the password cell (field 1) of cashier 1 in the
// cashiers table (table 3).
const QByteArray PasswordCellWrite = QByteArray::fromHex("c102050000500300010197531864");
// Neighbouring password bytes as a hex dump would show them. Pairs are searched for because a
// single byte such as 18 could turn up elsewhere in a log line by chance.
const char *const PasswordPairs[] = {"97 53", "53 18", "18 64"};

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crc_data();
    void crc();
    void crcTable();
    void frames_data();
    void frames();
    void lengthBytes_data();
    void lengthBytes();
    void oversizeDataRefused();
    void escapeRunIsBounded();
    void missingOrClosedDevice();
    void frameArrivingByteByByte();
    void passwordMasked_data();
    void passwordMasked();
    void processCmd_data();
    void processCmd();
};

void TestCodec::crc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::newRow("digits 1 to 9") << QByteArray("123456789") << 0xF7;
    // With no input the start value FF comes out unchanged. The two rows below it are the CRCs
    // that end the frames "one byte" (F6) and "CRC FE escaped" (FE) in frames_data().
    QTest::newRow("nothing") << QByteArray() << 0xFF;
    QTest::newRow("frame id and C4") << hex("01c4") << 0xF6;
    QTest::newRow("frame id 0x92 and 3F") << hex("923f") << 0xFE;
}

void TestCodec::crc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    const Crc8 calculator;
    QCOMPARE(int(calculator.calculate(bytes.constData(), bytes.size(), true)), crc);
    QCOMPARE(int(calculator.calculate(bytes.constData(), bytes.size(), false)), crc);
}

void TestCodec::crcTable()
{
    // With one byte b the result is table[0xFF ^ b]: the table must begin 00 31 62 53 ...
    const Crc8 calculator;
    const QByteArray tableStart = hex("00316253c4f5a697");
    for (int i = 0; i < tableStart.size(); ++i) {
        const char byte = char(0xFF ^ i);
        QCOMPARE(calculator.calculate(&byte, 1), quint8(tableStart.at(i)));
    }
    // The fixed seed repeats the same 200 inputs of 0 to 63 bytes on every run. Both values of the
    // last argument must agree on each of them.
    QRandomGenerator random(7);
    for (int run = 0; run < 200; ++run) {
        QByteArray bytes(int(random.bounded(64)), '\0');
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        QCOMPARE(calculator.calculate(bytes.constData(), bytes.size(), true),
                 calculator.calculate(bytes.constData(), bytes.size(), false));
    }
}

void TestCodec::frames_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("data");
    // The codec writes exactly this wire for id and data.
    QTest::addColumn<bool>("encodes");
    QTest::addColumn<bool>("accepted");
    // A text the read must log, or empty when it must log nothing at all.
    QTest::addColumn<QString>("log");

    // FE, length 01 00, id 01, data C4, CRC F6. The length counts data bytes only, without id and
    // CRC.
    QTest::newRow("one byte") << hex("fe010001c4f6") << 1 << hex("c4") << true << true << QString();
    QTest::newRow("no data") << hex("fe00000559") << 5 << QByteArray() << true << true << QString();
    // The length is 3, the data size before escaping, although the three bytes take five on the
    // wire: FD EE, FD ED, 10.
    QTest::newRow("FE and FD in data")
            << hex("fe030002fdeefded1006") << 2 << hex("fefd10") << true << true << QString();
    QTest::newRow("CRC FE escaped")
            << hex("fe0100923ffdee") << 0x92 << hex("3f") << true << true << QString();
    QTest::newRow("data FD ED") << hex("fe020003fdeded37") << 3 << hex("fded") << true << true
                                << QString();
    QTest::newRow("data FD EE") << hex("fe020004fdedeef6") << 4 << hex("fdee") << true << true
                                << QString();
    QTest::newRow("frame id 0x00")
            << hex("fe000000ac") << 0 << QByteArray() << true << true << QString();
    QTest::newRow("frame id 0xF0")
            << hex("fe0100f011eb") << 0xF0 << hex("11") << true << true << QString();
    // 200 is 1 * 128 + 72, so the length bytes are 48 and 01.
    QTest::newRow("200 bytes") << hex("fe480110") + counting(200) + hex("c2") << 0x10
                               << counting(200) << true << true << QString();
    QTest::newRow("bytes before the start byte")
            << hex("001122fdfe010001c4f6") << 1 << hex("c4") << false << true << QString();

    const QString refused = QStringLiteral("ERROR: LEN=");
    // 7E is the highest high byte and 7F the highest low byte, as the "largest" row in
    // lengthBytes_data() shows, so one more in either place is refused.
    QTest::newRow("high length byte 7F")
            << hex("fe007f01c4") << 1 << QByteArray() << false << false << refused;
    QTest::newRow("low length byte 80")
            << hex("fe800001c4") << 1 << QByteArray() << false << false << refused;
    // These ids lie at both ends of the ranges around F0, which is itself accepted. The log writes
    // the id in decimal, so E0 appears as 224.
    for (const int id : {0xE0, 0xEF, 0xF1, 0xFF}) {
        QTest::addRow("frame id %02X", id)
                << hex("fe0100") + char(id) + hex("c4f6") << id << QByteArray() << false << false
                << QStringLiteral("ERROR: LEN= 1 ID= %1").arg(id);
    }
    // One data byte is missing, so 06 counts as the third one and no CRC follows. The frame stays
    // unfinished: its id 2 is already reported, but there is no error to log yet.
    QTest::newRow("lost byte") << hex("fe030002fdeefded06") << 2 << QByteArray() << false << false
                               << QString();
    QTest::newRow("CRC mismatch") << hex("fe010001c4f7") << 1 << QByteArray() << false << false
                                  << QStringLiteral("01 c4");
    QTest::newRow("escape byte before 11")
            << hex("fe010001fd11f6") << 1 << QByteArray() << false << false << refused;
    // The FE after 10 ends the first frame two data bytes early. The same readData() call logs
    // that frame and goes on to return the second one.
    QTest::newRow("start byte inside a frame begins the next")
            << hex("fe03000210fe010001c4f6") << 1 << hex("c4") << false << true
            << QStringLiteral("ERROR: LEN= 3 ID= 2");
}

void TestCodec::frames()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, id);
    QFETCH(QByteArray, data);
    QFETCH(bool, encodes);
    QFETCH(bool, accepted);
    QFETCH(QString, log);

    if (encodes) {
        bool ok = false;
        QCOMPARE(sent(quint8(id), data, &ok).toHex(), wire.toHex());
        QVERIFY(ok);
    }

    // Starts after the send above, so only what the read logs is checked.
    LogCapture catcher;
    const ReadResult read = readOnce(wire);
    QCOMPARE(read.ok, accepted);
    QCOMPARE(int(read.id), id);
    QCOMPARE(read.data.toHex(), accepted ? data.toHex() : QByteArray());
    if (log.isEmpty())
        QCOMPARE(catcher.messages(), QStringList());
    else
        QVERIFY2(all(catcher).contains(log), qPrintable(all(catcher)));
}

void TestCodec::lengthBytes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("127") << 127 << 0x7F << 0x00;
    QTest::newRow("128") << 128 << 0x00 << 0x01;
    QTest::newRow("200") << 200 << 0x48 << 0x01;
    // 7E * 128 + 7F is 126 * 128 + 127, so MaxDataSize must be 16255.
    QTest::newRow("largest") << FrWire::MaxDataSize << 0x7F << 0x7E;
}

void TestCodec::lengthBytes()
{
    QFETCH(int, size);
    QFETCH(int, low);
    QFETCH(int, high);
    QByteArray data = counting(size);
    // The FE takes two bytes on the wire, so a length that counted escaped bytes would come out
    // one too high.
    data[size - 1] = char(0xFE);
    const QByteArray frame = sent(0x21, data);
    QCOMPARE(quint8(frame.at(1)), quint8(low));
    QCOMPARE(quint8(frame.at(2)), quint8(high));
    const ReadResult read = readOnce(frame);
    QVERIFY(read.ok);
    QCOMPARE(read.data, data);
}

// One byte above the limit is refused as a whole: nothing is written, ok turns false and the
// refusal is logged. encodeFrame() signals the same with an empty array.
void TestCodec::oversizeDataRefused()
{
    LogCapture catcher;
    bool ok = true;
    QCOMPARE(sent(0x21, counting(FrWire::MaxDataSize + 1), &ok), QByteArray());
    QVERIFY(!ok);
    QVERIFY(FrWire::encodeFrame(0x21, counting(FrWire::MaxDataSize + 1)).isEmpty());
    QVERIFY2(all(catcher).contains(QStringLiteral("FRAME NOT SENT")), qPrintable(all(catcher)));
}

void TestCodec::escapeRunIsBounded()
{
    // Two data bytes and the CRC allow three escapes; the fourth ends the frame.
    const QByteArray wire = hex("fe020001") + QByteArray(100000, char(0xFD)) + hex("fe010001c4f6");
    QBuffer buffer;
    buffer.setData(wire);
    buffer.open(QIODevice::ReadOnly);
    PVorn31 codec(&buffer);
    quint8 id = 0;
    QByteArray data;
    {
        LogCapture catcher;
        QVERIFY(!codec.readData(id, data));
        // Four header bytes and four FD: reading stopped at the fourth escape and left the rest of
        // the run in the buffer.
        QCOMPARE(buffer.pos(), qint64(8));
        QVERIFY(all(catcher).contains(QStringLiteral("ERROR: LEN= 2 ID= 1")));
    }
    // The rest of the run is skipped while hunting, and the next frame comes through.
    while (!buffer.atEnd() && !codec.readData(id, data)) { }
    QCOMPARE(int(id), 1);
    QCOMPARE(data, hex("c4"));
}

void TestCodec::missingOrClosedDevice()
{
    QBuffer closed;
    QVERIFY(!PVorn31(&closed).sendCommand(1, hex("c4")));
    // The preset values show that readData() clears both even when it has no open device.
    quint8 id = 9;
    QByteArray data = "x";
    QVERIFY(!PVorn31(&closed).readData(id, data));
    QCOMPARE(int(id), 0);
    QVERIFY(data.isEmpty());

    auto *gone = new QBuffer;
    PVorn31 codec(gone);
    // The codec outlives its device here, so it has to notice the deletion instead of using a
    // dangling pointer.
    delete gone;
    QVERIFY(!codec.sendCommand(1, hex("c4")));
    QVERIFY(!codec.waitForData(10));
    QVERIFY(!codec.readData(id, data));
}

void TestCodec::frameArrivingByteByByte()
{
    // A register that sends one byte at a time: every read takes what is there and
    // returns at once; the frame comes together in the decoder the link keeps.
    const QByteArray wire = hex("fe030002fdeefded1006") + hex("fe010001c4f6");
    TrickleDevice line;
    FrFrameDecoder decoder;
    QList<QByteArray> frames;
    // A new PVorn31 is made for every byte, so only decoder can carry the unfinished frame over.
    // Each collected entry is the id byte followed by the data: id 2 with FE FD 10 gives 02fefd10.
    for (const char byte : wire) {
        line.hand(QByteArray(1, byte));
        quint8 id = 0;
        QByteArray data;
        if (PVorn31(&line, &decoder).readData(id, data))
            frames << QByteArray(1, char(id)) + data;
        QCOMPARE(line.bytesAvailable(), qint64(0));
    }
    QCOMPARE(frames, (QList<QByteArray> {hex("02fefd10"), hex("01c4")}));
    QCOMPARE(line.waits, 0);
}

void TestCodec::passwordMasked_data()
{
    QTest::addColumn<QByteArray>("request");
    // Empty wire: the request is sent instead of read.
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("registerSide");

    const QByteArray frame = FrWire::encodeFrame(7, ModeEntry);
    QByteArray badCrc = frame;
    badCrc[badCrc.size() - 1] = char(quint8(badCrc.at(badCrc.size() - 1)) ^ 0x01);

    QTest::newRow("sent") << ModeEntry << QByteArray() << false;
    QTest::newRow("read with a wrong CRC") << ModeEntry << badCrc << false;
    // Two bytes are cut off so that the frame cannot finish. The FE added here ends it, while in
    // the row below it stays open until the buffer is closed.
    QTest::newRow("read, broken by a start byte")
            << ModeEntry << frame.left(frame.size() - 2) + hex("fe") << false;
    QTest::newRow("read, device gone") << ModeEntry << frame.left(frame.size() - 2) << false;
    QTest::newRow("register side") << ModeEntry << frame << true;
    QTest::newRow("register side, direct command")
            << ModeEntry << FrWire::encodeFrame(7, ModeEntry.mid(5)) << true;
    QTest::newRow("password cell, sent") << PasswordCellWrite << QByteArray() << false;
    QTest::newRow("password cell, register side")
            << PasswordCellWrite << FrWire::encodeFrame(7, PasswordCellWrite) << true;
    QTest::newRow("password cell, register side, direct command")
            << PasswordCellWrite << FrWire::encodeFrame(7, PasswordCellWrite.mid(5)) << true;
}

void TestCodec::passwordMasked()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, wire);
    QFETCH(bool, registerSide);

    LogCapture catcher;
    if (wire.isEmpty()) {
        sent(7, request);
    } else {
        QBuffer buffer;
        buffer.setData(wire);
        buffer.open(QIODevice::ReadOnly);
        quint8 id = 0;
        QByteArray data;
        if (registerSide) {
            PVorn31(&buffer).processCmd();
        } else {
            FrFrameDecoder decoder;
            PVorn31 codec(&buffer, &decoder);
            for (int call = 0; call < 3; ++call)
                codec.readData(id, data);
            // The line goes away: what was read of an unfinished frame is logged.
            buffer.close();
            codec.readData(id, data);
        }
    }
    const QString logged = all(catcher);
    // 2a is the hex code of an asterisk, so masked bytes must show in the dump. Without this check
    // a log that leaves out the frame altogether would pass as well.
    QVERIFY2(logged.contains(QStringLiteral("2a 2a")), qPrintable(logged));
    for (const char *pair : PasswordPairs)
        QVERIFY2(!logged.contains(QLatin1String(pair)), qPrintable(logged));
}

void TestCodec::processCmd_data()
{
    QTest::addColumn<QByteArray>("wire");
    // request is the expected return value of processCmd(), answer the frame it hands back and
    // data what it passes on to the caller.
    QTest::addColumn<bool>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("task-buffer add") << FrWire::encodeFrame(9, hex("c10202000048")) << true
                                     << QByteArray() << hex("c10202000048");
    QTest::newRow("task-buffer clear")
            << FrWire::encodeFrame(9, hex("c4")) << true << QByteArray() << hex("c4");
    QTest::newRow("other command")
            << FrWire::encodeFrame(9, hex("3f")) << false << hex("fe00000924") << QByteArray();
    // The CRC over id 37 is FE and over 6B it is FD, so even an answer without data needs an
    // escape pair at its end.
    QTest::newRow("empty answer with CRC FE")
            << FrWire::encodeFrame(0x37, hex("3f")) << false << hex("fe000037fdee") << QByteArray();
    QTest::newRow("empty answer with CRC FD")
            << FrWire::encodeFrame(0x6B, hex("3f")) << false << hex("fe00006bfded") << QByteArray();
    QTest::newRow("frame without data")
            << FrWire::encodeFrame(9, QByteArray()) << false << QByteArray() << QByteArray();
    QTest::newRow("no frame") << QByteArray() << false << QByteArray() << QByteArray();
}

void TestCodec::processCmd()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, request);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, data);

    QBuffer buffer;
    buffer.setData(wire);
    buffer.open(QIODevice::ReadOnly);
    // Filled beforehand so that the rows with an empty answer prove that processCmd() clears it.
    QByteArray gotAnswer = "stale";
    QByteArray gotData;
    quint8 id = 0;
    QCOMPARE(PVorn31(&buffer).processCmd(gotAnswer, id, &gotData), request);
    QCOMPARE(gotAnswer.toHex(), answer.toHex());
    QCOMPARE(gotData.toHex(), data.toHex());
    // The answer frame reads back as an empty frame on the request's id.
    if (!answer.isEmpty()) {
        const ReadResult read = readOnce(answer);
        QVERIFY(read.ok);
        QCOMPARE(read.id, id);
        QVERIFY(read.data.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
