#pragma once

#include <QByteArray>
#include <QList>

// Reads register frames from a byte stream, one byte at a time; it never waits and
// never reads ahead. Bytes before a start byte are skipped. A start byte inside a frame
// breaks that frame and begins the next one, so the stream recovers at the next valid
// frame. Frames that fail a check are logged (debug) and dropped.
class FrFrameDecoder
{
public:
    enum Status { NeedMore, FrameReady, FrameDropped };

    struct Frame
    {
        quint8 id = 0;
        QByteArray data;
    };

    Status push(quint8 byte);
    // Every frame that the bytes complete, in order.
    QList<Frame> feed(const QByteArray &bytes);

    // A start byte has been taken and its frame is not finished.
    bool inFrame() const { return m_stage != Stage::Hunt; }
    // The id of the frame being read, or of the last one finished or dropped; 0 before any.
    quint8 frameId() const { return m_id; }
    // Valid after FrameReady: the unescaped data.
    const QByteArray &data() const { return m_data; }

    // For a frame cut short because the line went away: logs what was read and forgets it.
    void abandon();

private:
    enum class Stage { Hunt, LengthLow, LengthHigh, FrameId, Body };

    Status pushHeader(quint8 byte);
    Status pushBody(quint8 byte);
    Status finishFrame();
    void beginFrame();
    Status refuseHeader();
    Status dropBody();
    void logShortFrame(const QByteArray &body) const;

    Stage m_stage = Stage::Hunt;
    quint8 m_lengthLow = 0;
    quint8 m_lengthHigh = 0;
    quint8 m_id = 0;
    int m_length = 0;
    int m_escapes = 0;
    bool m_afterEscape = false;
    // The frame id followed by the escaped body (data and CRC): the bytes the CRC covers.
    QByteArray m_wire;
    QByteArray m_data;
};
