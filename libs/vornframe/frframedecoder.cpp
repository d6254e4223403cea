/*
 * Cuts frames out of a byte stream, one byte at a time. A start byte opens a frame; two length
 * bytes and the frame id follow, then the escaped data and the CRC. push() hands each byte to the
 * method for the current stage, and m_wire gathers the id and the body with their escapes.
 * finishFrame() checks the CRC and leaves the unescaped data in m_data. After a dropped frame the
 * decoder hunts for a start byte, unless a start byte broke the frame and so opens the next.
 */
#include "vornframe/frframedecoder.h"

#include "vornframe/frlogmask.h"
#include "vornframe/frwire.h"

#include "qtkit/loggermanager.h"

#include <QDebug>

using namespace FrWire;

FrFrameDecoder::Status FrFrameDecoder::push(quint8 byte)
{
    switch (m_stage) {
    case Stage::Hunt:
        if (byte == StartByte)
            beginFrame();
        return NeedMore;
    case Stage::Body:
        return pushBody(byte);
    default:
        return pushHeader(byte);
    }
}

QList<FrFrameDecoder::Frame> FrFrameDecoder::feed(const QByteArray &bytes)
{
    QList<Frame> frames;
    for (const char byte : bytes) {
        // m_id and m_data are overwritten by later frames, so each frame is copied out at once.
        if (push(quint8(byte)) == FrameReady)
            frames.append(Frame {m_id, m_data});
    }
    return frames;
}

void FrFrameDecoder::abandon()
{
    if (m_stage == Stage::Body)
        logShortFrame(m_wire.mid(1));
    m_stage = Stage::Hunt;
}

void FrFrameDecoder::beginFrame()
{
    m_stage = Stage::LengthLow;
    m_lengthLow = 0;
    m_lengthHigh = 0;
    m_id = 0;
}

FrFrameDecoder::Status FrFrameDecoder::pushHeader(quint8 byte)
{
    // A start byte is never a valid length or frame id: it begins the next frame.
    if (byte == StartByte) {
        // refuseHeader() sets the stage to Hunt, so beginFrame() has to come after it.
        refuseHeader();
        beginFrame();
        return FrameDropped;
    }
    if (m_stage == Stage::LengthLow) {
        m_lengthLow = byte;
        m_stage = Stage::LengthHigh;
        return NeedMore;
    }
    if (m_stage == Stage::LengthHigh) {
        m_lengthHigh = byte;
        m_stage = Stage::FrameId;
        return NeedMore;
    }
    m_id = byte;
    if (!isValidFrameId(m_id) || m_lengthLow > MaxLengthLow || m_lengthHigh > MaxLengthHigh)
        return refuseHeader();

    // The high byte counts in units of 128: low 5 and high 1 give 5 + 128 = 133.
    m_length = m_lengthLow | m_lengthHigh << 7;
    m_escapes = 0;
    m_afterEscape = false;
    m_wire.clear();
    m_wire.reserve(m_length + 3);
    m_wire.append(char(m_id));
    m_stage = Stage::Body;
    return NeedMore;
}

FrFrameDecoder::Status FrFrameDecoder::refuseHeader()
{
    qDebug() << "ERROR: LEN=" << m_lengthLow << "ID=" << m_id;
    m_stage = Stage::Hunt;
    return FrameDropped;
}

FrFrameDecoder::Status FrFrameDecoder::pushBody(quint8 byte)
{
    if (byte == StartByte) {
        dropBody();
        beginFrame();
        return FrameDropped;
    }
    if (m_afterEscape && byte != EscapedEscape && byte != EscapedStart && byte != EscapeByte)
        return dropBody();

    m_wire.append(char(byte));
    m_afterEscape = byte == EscapeByte;
    if (m_afterEscape) {
        // Every data byte and the CRC may be escaped once, no more: a longer run of
        // escape bytes is no frame and would otherwise keep the body growing.
        if (++m_escapes > m_length + 1)
            return dropBody();
    }
    // Behind the frame id: LEN data bytes, the CRC, and one more byte per escape.
    if (m_wire.size() - 1 == m_length + m_escapes + 1)
        return finishFrame();
    return NeedMore;
}

FrFrameDecoder::Status FrFrameDecoder::dropBody()
{
    qDebug() << logbinary(FrLogMask::maskEscaped(m_wire.mid(1)));
    logShortFrame(QByteArray());
    m_stage = Stage::Hunt;
    return FrameDropped;
}

void FrFrameDecoder::logShortFrame(const QByteArray &body) const
{
    qDebug() << "ERROR: LEN=" << m_length << "ID=" << m_id
             << logbinary(FrLogMask::maskEscaped(body));
}

FrFrameDecoder::Status FrFrameDecoder::finishFrame()
{
    m_stage = Stage::Hunt;

    int crcSize = 1;
    quint8 received = quint8(m_wire.at(m_wire.size() - 1));
    // An escaped CRC takes two bytes on the wire, which are turned back into the one value they
    // stand for.
    if (isEscapePair(m_wire, m_wire.size() - 2)) {
        crcSize = 2;
        received = received == EscapedStart ? StartByte : EscapeByte;
    }
    // The CRC covers the id and the data as sent, escapes included, so it is checked before
    // unescape().
    const int covered = m_wire.size() - crcSize;
    if (crc(m_wire.constData(), covered) != received) {
        qDebug() << logbinary(char(m_id) + FrLogMask::maskEscaped(m_wire.mid(1, covered - 1)));
        return FrameDropped;
    }
    m_data = unescape(m_wire.mid(1, covered - 1));
    return FrameReady;
}
