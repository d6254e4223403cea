/*
 * Feeds pseudo-random byte streams to the decoder and checks which frames come out. Each stream is
 * decoded three ways: by one feed() call, by feed() in chunks of random size, and by PVorn31 over
 * a QBuffer. The random choices of a row come from one generator seeded by that row, so a failing
 * row can be repeated, and adding or moving a draw changes the streams that follow.
 */
#include "vornframe/frframedecoder.h"
#include "vornframe/frwire.h"
#include "vornframe/pvorn31.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

using Frame = FrFrameDecoder::Frame;

namespace {

// Bytes that matter to the codec turn up far more often than in plain random data.
quint8 randomByte(QRandomGenerator &random)
{
    static const quint8 special[] = {0xFD, 0xFE, 0xED, 0xEE, 0x00, 0x7F};
    if (random.bounded(4) == 0)
        return special[random.bounded(int(sizeof(special)))];
    return quint8(random.bounded(256));
}

Frame randomFrame(QRandomGenerator &random)
{
    Frame frame;
    frame.id = random.bounded(8) == 0 ? FrWire::AsyncFrameId : quint8(random.bounded(0xE0));
    // Sizes run from 0 to 23, or for about one frame in four from 0 to 599, which also covers data
    // that needs the second length byte (128 and up).
    frame.data.resize(int(random.bounded(random.bounded(4) == 0 ? 600 : 24)));
    for (char &byte : frame.data)
        byte = char(randomByte(random));
    return frame;
}

// Random bytes that hold no start byte.
QByteArray noise(QRandomGenerator &random, int maxSize)
{
    QByteArray bytes(int(random.bounded(maxSize + 1)), '\0');
    for (char &byte : bytes) {
        do {
            byte = char(randomByte(random));
        } while (quint8(byte) == FrWire::StartByte);
    }
    return bytes;
}

// Replaces one byte of the body that is no part of an escape pair, so that only the CRC
// can tell; CRC-8 finds every error confined to eight bits.
QByteArray corrupted(QRandomGenerator &random, QByteArray wire)
{
    forever {
        const int pos = FrWire::HeaderSize + int(random.bounded(wire.size() - FrWire::HeaderSize));
        const quint8 old = quint8(wire.at(pos));
        const bool escaped = quint8(wire.at(pos - 1)) == FrWire::EscapeByte;
        if (old == FrWire::EscapeByte || escaped)
            continue;
        quint8 replacement = 0;
        do {
            // FE in the new place would begin another frame and FD would claim the next byte as
            // its partner. With both excluded the length still fits and the CRC alone is wrong.
            replacement = quint8(random.bounded(256));
        } while (replacement == old || replacement == FrWire::EscapeByte
                 || replacement == FrWire::StartByte);
        wire[pos] = char(replacement);
        return wire;
    }
}

QList<Frame> readAll(const QByteArray &wire)
{
    QBuffer buffer;
    buffer.setData(wire);
    buffer.open(QIODevice::ReadOnly);
    PVorn31 codec(&buffer);
    QList<Frame> frames;
    // Every call consumes at least one byte; more calls than bytes would be a hang.
    for (int calls = 0; !buffer.atEnd(); ++calls) {
        if (calls > wire.size()) {
            qWarning("reader stopped consuming the stream");
            return frames;
        }
        Frame frame;
        if (codec.readData(frame.id, frame.data))
            frames.append(frame);
    }
    return frames;
}

QList<Frame> decodeInChunks(QRandomGenerator &random, const QByteArray &wire)
{
    FrFrameDecoder decoder;
    QList<Frame> frames;
    for (int pos = 0; pos < wire.size();) {
        const int chunk = 1 + int(random.bounded(64));
        // decoder keeps an unfinished frame between calls, so a cut may fall between FD and its
        // partner or just before the CRC. mid() shortens the last chunk by itself.
        frames += decoder.feed(wire.mid(pos, chunk));
        pos += chunk;
    }
    return frames;
}

// Turns frames into text so that a failed comparison prints them; id 2 with FE FD 10 becomes
// "2:fefd10 ".
QByteArray describe(const QList<Frame> &frames)
{
    QByteArray text;
    for (const Frame &frame : frames)
        text += QByteArray::number(frame.id, 16) + ':' + frame.data.toHex() + ' ';
    return text;
}

} // namespace

class TestStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void damagedFramesAreSkipped_data();
    void damagedFramesAreSkipped();
    void randomBytesThenAFrame_data();
    void randomBytesThenAFrame();
};

void TestStream::initTestCase()
{
    // The dropped frames are logged one by one; that is not what these cases look at.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestStream::damagedFramesAreSkipped_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 24; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestStream::damagedFramesAreSkipped()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);

    QByteArray wire;
    QList<Frame> intact;
    for (int i = 0; i < 60; ++i) {
        const Frame frame = randomFrame(random);
        const QByteArray frameWire = FrWire::encodeFrame(frame.id, frame.data);
        // Draws 2 and 3 both fall to default, so about half of the 60 frames go in undamaged, and
        // intact lists them in order.
        switch (random.bounded(4)) {
        // Keeps at least the start byte and loses at least the last one: a 6-byte frame leaves 1
        // to 5 bytes.
        case 0:
            // Cut short and followed at once by the next frame.
            wire += frameWire.left(1 + int(random.bounded(frameWire.size() - 1)));
            continue;
        case 1:
            wire += noise(random, 40) + corrupted(random, frameWire);
            continue;
        default:
            wire += noise(random, 40) + frameWire;
            intact.append(frame);
        }
    }

    QCOMPARE(describe(FrFrameDecoder().feed(wire)), describe(intact));
    QCOMPARE(describe(decodeInChunks(random, wire)), describe(intact));
    QCOMPARE(describe(readAll(wire)), describe(intact));
}

void TestStream::randomBytesThenAFrame_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 100; seed < 140; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestStream::randomBytesThenAFrame()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);

    QByteArray garbage(int(random.bounded(8192)), '\0');
    for (char &byte : garbage)
        byte = char(randomByte(random));
    const Frame frame = randomFrame(random);
    const QByteArray wire = garbage + FrWire::encodeFrame(frame.id, frame.data);

    // The garbage may hold start bytes and, by chance, a whole valid frame, so only the last frame
    // is compared. The start byte of the real frame has to end whatever the garbage left open.
    for (const QList<Frame> &frames :
         {FrFrameDecoder().feed(wire), decodeInChunks(random, wire), readAll(wire)}) {
        QVERIFY(!frames.isEmpty());
        QCOMPARE(describe({frames.last()}), describe({frame}));
    }
}

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
