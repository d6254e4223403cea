/*
 * Drives HostRs232Worker over pseudo-terminals and checks, from the client's end, when it opens,
 * retries and reopens its port. The settings object hands out a port name per request and counts
 * the requests, so the count and the captured log lines show what the worker tried. Once a port is
 * served, a test sends frames on the master end, executes the queued task itself through
 * FrCmdBuffer and waits for the worker's announcement.
 */
#include "registerframes.h"

#include "vorncore/frcmdbuffer.h"
#include "vorncore/hostrs232worker.h"
#include "vorncore/hostrssettingsimp.h"

#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"
#include "vornframe/frwire.h"

#include "qtkit/abstractworkercontroller.h"

#include "support/logcapture.h"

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
        // The first request gets index 0. With four names a fifth request has index 4, which qMin
        // lowers to 3.
        const int index = m_asked++;
        qtkit::Rs232PortSettings port;
        port.setPortName(m_names.value(qMin(index, m_names.size() - 1)));
        HostRs232InterfaceSettings settings;
        settings.setPortSettings(port);
        return settings;
    }

private:
    QStringList m_names;
    // Belongs to the test, which declares it before the controller so that it outlives the
    // worker's thread; atomic because both threads use it.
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
        // Without O_NONBLOCK a read with nothing to fetch would block the test thread, and
        // expect() could not keep to its timeout.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    ~PtyClient() { hangUp(); }

    // What the line's other end sees when the relay that held this end goes away.
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        // The destructor calls hangUp() again; -1 keeps it from closing descriptor numbers that
        // may by then belong to something else.
        master = slave = -1;
    }

    void send(quint8 id, const QByteArray &data)
    {
        const QByteArray frame = FrWire::encodeFrame(id, data);
        // A short write counts as a failure. QVERIFY returns only from send(), so the calling test
        // runs on with the failure recorded.
        QVERIFY(::write(master, frame.constData(), size_t(frame.size())) == frame.size());
    }

    QByteArray expect(quint8 id, int msecs = LinkWaitMs)
    {
        return inbox.expect(
                id, [this] { return readAvailable(); }, msecs);
    }

    int master = -1;
    int slave = -1;
    QString slaveName;
    FrameInbox inbox;

private:
    QByteArray readAvailable()
    {
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
};

// Executes every waiting task with success and tells the worker.
void executeAll(HostRs232Worker *worker)
{
    // A new FrCmdBuffer finds the tasks the worker queued: the instances share one queue.
    FrCmdBuffer buffer;
    FrTask task;
    while (buffer.getHeadTask(task)) {
        FrCmd cmd = task.cmd();
        cmd.setReady(true);
        task.setCmd(cmd);
        task.setState(FrTaskState::Done);
        buffer.setResult(task);
        // The result is stored before the worker hears of it. The call is queued because the
        // worker lives in another thread.
        QMetaObject::invokeMethod(worker, "taskProcessed", Qt::QueuedConnection,
                                  Q_ARG(quint8, task.id()));
    }
}

} // namespace

class HostSerialTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void portIsRetriedWithFreshSettingsAndReportedOnce();
    void noPortNameMeansNoSerialLink();
    void hungUpLineIsOpenedAgainForTheNextClient();
};

void HostSerialTest::cleanup()
{
    // The interval is static and would otherwise carry over into the next test, also after a
    // failure.
    HostRs232Worker::setRetryIntervalMs(HostRs232Worker::DefaultRetryIntervalMs);
}

void HostSerialTest::portIsRetriedWithFreshSettingsAndReportedOnce()
{
    PtyClient client;
    QVERIFY(client.open());
    HostRs232Worker::setRetryIntervalMs(30);
    std::atomic<int> asked {0};
    const QString missing = QStringLiteral("/dev/vorncore-no-such-port");

    LogCapture log;
    SerialController controller(
            new ScriptedSettings({missing, missing, missing, client.slaveName}, asked));
    QVERIFY(controller.start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("served on serial port")), 1, LinkWaitMs);
    // Three attempts failed, but only the first may be logged.
    QCOMPARE(log.count(QStringLiteral("cannot be opened")), 1);

    client.send(2, hex("C4"));
    QCOMPARE(client.expect(2), hex("A5"));
    client.send(3, addRequest(2, 0x48));
    // Waiting for A1 makes sure that the task is queued; executeAll() returns at once when it
    // finds none.
    QCOMPARE(client.expect(3), hex("A1"));
    executeAll(controller.worker);
    // Frame id 0xF0 carries asynchronous answers: A6 for success, 02 the task, 55 00 its answer
    // with result 0.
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
    // Ten retry intervals of 10 ms, enough for a repeated request to raise the count above 1.
    QTest::qWait(100);
    QCOMPARE(asked.load(), 1);
}

void HostSerialTest::hungUpLineIsOpenedAgainForTheNextClient()
{
    PtyClient before;
    PtyClient after;
    QVERIFY(before.open());
    QVERIFY(after.open());
    HostRs232Worker::setRetryIntervalMs(30);
    std::atomic<int> asked {0};
    LogCapture log;
    // The relay comes back with a new line under the same link: here, the next name.
    SerialController controller(new ScriptedSettings({before.slaveName, after.slaveName}, asked));
    QVERIFY(controller.start());
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("served on serial port")), 1, LinkWaitMs);
    before.send(2, hex("C4"));
    QCOMPARE(before.expect(2), hex("A5"));

    before.hangUp();
    // The log count is cumulative, so 2 means one opening for each line.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("served on serial port")), 2, LinkWaitMs);
    after.send(2, hex("C4"));
    QCOMPARE(after.expect(2), hex("A5"));
    after.send(3, addRequest(2, 0x48));
    QCOMPARE(after.expect(3), hex("A1"));
    executeAll(controller.worker);
    QCOMPARE(after.expect(0xF0), hex("A6025500"));
    QCOMPARE(log.count(QStringLiteral("failed:")), 1);
    // One request per opening: the name is asked for again after the hang-up, and the second line
    // opens at the first try.
    QCOMPARE(asked.load(), 2);
}

QTEST_GUILESS_MAIN(HostSerialTest)
#include "tst_hostserial.moc"
