#include "vorncore/frcmdbuffer.h"
#include "vorncore/hostrs232worker.h"
#include "vorncore/hostrssettingsimp.h"

#include "vornframe/frframedecoder.h"
#include "vornframe/frtask.h"
#include "vornframe/frwire.h"

#include "qtkit/abstractworkercontroller.h"

#include <QMutex>
#include <QStringList>
#include <QtTest>

#include <atomic>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

using namespace core;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Hands out the port names in turn; the last one stays.
class ScriptedSettings : public HostRsSettingsImp
{
public:
    ScriptedSettings(QStringList names, std::atomic<int> &asked)
        : m_names(std::move(names))
        , m_asked(asked)
    { }
    HostRs232InterfaceSettings hostSettings() override
    {
        const int index = m_asked++;
        qtkit::Rs232PortSettings port;
        port.setPortName(m_names.value(qMin(index, m_names.size() - 1)));
        HostRs232InterfaceSettings settings;
        settings.setPortSettings(port);
        return settings;
    }

private:
    QStringList m_names;
    std::atomic<int> &m_asked;
};

class SerialController : public qtkit::AbstractWorkerController
{
public:
    explicit SerialController(HostRsSettingsImp *settings)
        : m_settings(settings)
    { }
    HostRs232Worker *worker = nullptr;

protected:
    bool doStart() override
    {
        worker = new HostRs232Worker(m_settings);
        addWorkerToThread(worker)->start();
        return true;
    }

private:
    HostRsSettingsImp *m_settings;
};

// The client's end of a pseudo-terminal pair; the worker opens the other end.
class PtyClient
{
public:
    bool open()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        slaveName = QString::fromLocal8Bit(name);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    ~PtyClient()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }

    void send(quint8 id, const QByteArray &data)
    {
        const QByteArray frame = FrWire::encodeFrame(id, data);
        QVERIFY(::write(master, frame.constData(), size_t(frame.size())) == frame.size());
    }

    QByteArray expect(quint8 id, int msecs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < msecs) {
            for (int i = 0; i < frames.size(); ++i) {
                if (frames.at(i).id == id)
                    return frames.takeAt(i).data;
            }
            QTest::qWait(5);
            char buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                frames += decoder.feed(QByteArray(buffer, int(n)));
        }
        return QByteArray("timeout");
    }

    int master = -1;
    int slave = -1;
    QString slaveName;
    FrFrameDecoder decoder;
    QList<FrFrameDecoder::Frame> frames;
};

std::atomic<int> openFailures {0};
std::atomic<int> openings {0};

void countOpenings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg && message.contains("cannot be opened"))
        ++openFailures;
    if (message.contains("served on serial port"))
        ++openings;
}

// Executes every waiting task with success and tells the worker.
void executeAll(HostRs232Worker *worker)
{
    FrCmdBuffer buffer;
    FrTask task;
    while (buffer.getHeadTask(task)) {
        FrCmd cmd = task.cmd();
        cmd.setReady(true);
        task.setCmd(cmd);
        task.setState(FrTask::Done);
        buffer.setResult(task);
        QMetaObject::invokeMethod(worker, "taskProcessed", Qt::QueuedConnection,
                                  Q_ARG(quint8, task.id()));
    }
}

} // namespace

class HostSerialTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void portIsRetriedWithFreshSettingsAndReportedOnce();
    void noPortNameMeansNoSerialLink();
};

void HostSerialTest::cleanup()
{
    HostRs232Worker::setRetryIntervalMs(HostRs232Worker::DefaultRetryIntervalMs);
}

void HostSerialTest::portIsRetriedWithFreshSettingsAndReportedOnce()
{
    PtyClient client;
    QVERIFY(client.open());
    HostRs232Worker::setRetryIntervalMs(30);
    std::atomic<int> asked {0};
    const QString missing = QStringLiteral("/dev/vorncore-no-such-port");

    openFailures = 0;
    openings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countOpenings);
    SerialController controller(
            new ScriptedSettings({missing, missing, missing, client.slaveName}, asked));
    QVERIFY(controller.start());
    QTRY_COMPARE_WITH_TIMEOUT(openings.load(), 1, 3000);
    qInstallMessageHandler(previous);
    QCOMPARE(openFailures.load(), 1);

    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));
    client.send(3, QByteArray("\xC1\x02\x02\x00\x00\x48", 6));
    QCOMPARE(client.expect(3), hex("A1"));
    executeAll(controller.worker);
    QCOMPARE(client.expect(0xF0), hex("A6025500"));
    QCOMPARE(asked.load(), 4);
}

void HostSerialTest::noPortNameMeansNoSerialLink()
{
    HostRs232Worker::setRetryIntervalMs(10);
    std::atomic<int> asked {0};
    SerialController controller(new ScriptedSettings({QString()}, asked));
    QVERIFY(controller.start());
    QTRY_COMPARE(asked.load(), 1);
    QTest::qWait(100);
    QCOMPARE(asked.load(), 1);
}

QTEST_GUILESS_MAIN(HostSerialTest)
#include "tst_hostserial.moc"
