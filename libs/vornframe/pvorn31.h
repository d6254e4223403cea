#pragma once

#include <QByteArray>
#include <QPointer>

class FrFrameDecoder;
class QIODevice;

// Frame codec of the register link over a byte device (a TCP socket or a serial port)
// that the caller owns. Made on the stack for one send or one read; checks before every
// access that the device still exists. A read never waits: a frame that has not fully
// arrived stays in the decoder the caller keeps for its link, and the next read goes on
// with it once more bytes are there.
class PVorn31
{
public:
    // Without a decoder a frame cut short by the end of the bytes that are there is lost.
    explicit PVorn31(QIODevice *device, FrFrameDecoder *decoder = nullptr);

    // Writes one frame, byte by byte (flushing each on a serial port). False, with
    // nothing written, when the data is longer than a frame can carry or the device is
    // missing or closed. Data from secretFrom on (an answer that carries a password) is
    // masked in the log.
    bool sendCommand(quint8 id, const QByteArray &data, int secretFrom = -1);

    // Reads at most one frame from the bytes that are there. True: id and data hold it.
    // False: data is empty and id is 0, or the id of a frame that was dropped or is not
    // complete yet.
    bool readData(quint8 &id, QByteArray &data);

    // True when at least one byte can be read within msecs.
    bool waitForData(int msecs);

    // Register side: reads one frame. True when it is a task-buffer request (C1..C5),
    // whose data goes to request when given; the answer is left empty. For any other
    // command the answer is an empty frame on the same id and the result is false.
    // False with an empty answer when no frame with data came.
    bool processCmd(QByteArray &answer, quint8 &id, QByteArray *request = nullptr);
    // Reads one frame as above and only logs it and its answer.
    void processCmd();

private:
    bool isOpen() const;
    bool waitOnSerialPort(int msecs);

    QPointer<QIODevice> m_device;
    FrFrameDecoder *m_decoder;
};
