// Frames encoded and decoded per second, for a few data sizes, through the stream decoder
// and through the codec on an in-memory device.
#include "vornframe/frframedecoder.h"
#include "vornframe/frwire.h"
#include "vornframe/pvorn31.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

constexpr qint64 RunMs = 500;

QByteArray randomData(int size)
{
    QByteArray data(size, '\0');
    // Seeded with the size, so each run measures the same bytes.
    QRandomGenerator random(size);
    for (char &byte : data)
        byte = char(random.bounded(256));
    return data;
}

// Step returns how many frames it handled, which may be more than one: 100 steps of 64 frames in
// 500 ms make 12800 per second. The clock is read again at the end because the last step can
// overrun RunMs.
template<typename Step>
double perSecond(Step step)
{
    QElapsedTimer clock;
    clock.start();
    qint64 count = 0;
    while (clock.elapsed() < RunMs)
        count += step();
    return count * 1000.0 / clock.elapsed();
}

} // namespace

int main()
{
    QTextStream out(stdout);
    out << "data bytes | encoded/s | decoded/s (stream) | sent+read/s (codec on QBuffer)\n";
    for (const int size : {8, 64, 512, 4096}) {
        const QByteArray data = randomData(size);
        const QByteArray frame = FrWire::encodeFrame(0x21, data);
        const QByteArray burst = frame.repeated(64);

        // Volatile, so the compiler cannot drop the encoding as unused work.
        volatile int sink = 0;
        const double encoded = perSecond([&] {
            sink += FrWire::encodeFrame(0x21, data).size();
            return 1;
        });
        // One decoder serves all the steps; each burst holds whole frames, so none is left split
        // between two feeds.
        FrFrameDecoder decoder;
        const double decoded = perSecond([&] { return decoder.feed(burst).size(); });
        const double codec = perSecond([&] {
            QBuffer buffer;
            buffer.open(QIODevice::ReadWrite);
            PVorn31 vorn(&buffer);
            vorn.sendCommand(0x21, data);
            // Writing left the position at the end; reading has to start at the frame's first
            // byte.
            buffer.seek(0);
            quint8 id = 0;
            QByteArray read;
            return vorn.readData(id, read) ? 1 : 0;
        });
        // A field width stays set until changed, so it goes back to 0 before each separator.
        out << qSetFieldWidth(10) << size << qSetFieldWidth(0) << " | " << qSetFieldWidth(9)
            << qRound64(encoded) << qSetFieldWidth(0) << " | " << qSetFieldWidth(18)
            << qRound64(decoded) << qSetFieldWidth(0) << " | " << qRound64(codec) << "\n";
        out.flush();
    }
    return 0;
}
