/*
 * Turns the controller's asynchronous answers into calls that wait. Two connections made in the
 * constructor store each answer or error under its task id, and answerOf() takes it out again,
 * running a local event loop when it has not come yet. connect() comes first, as it starts the
 * controller and clears the register's buffer.
 */
#include "registerclient.h"

#include "protocol/hostrs232worker.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTextCodec>
#include <QTimer>

namespace {

// The configurator reaches the register over TCP; a client on a serial line is the
// same controller over the serial transport.
class SerialCommandsController : public FrCommandsController
{
protected:
    FrHostWorker *createHostWorker() override
    {
        auto *worker = new HostRs232Worker;
        // The device type is asked for once the port is open, since a request needs an open port
        // to go out.
        QObject::connect(worker, &HostRs232Worker::portOpened, this,
                         &FrCommandsController::sendGetFrDeviceTypeCommand);
        return worker;
    }
};

std::unique_ptr<FrCommandsController> controllerFor(RegisterClient::Link link)
{
    if (link == RegisterClient::Serial)
        return std::make_unique<SerialCommandsController>();
    return std::make_unique<FrCommandsController>();
}

} // namespace

RegisterClient::RegisterClient(Link link)
    : m_controller(controllerFor(link))
{
    FrCommandsController *controller = m_controller.get();
    // Connected before the handlers of answerOf(), and Qt calls slots in the order they were
    // connected: when the local loop is told to quit, the answer is already in the table.
    QObject::connect(controller, &FrCommandsController::assyncAnswer, controller,
                     [this](quint8 tid, const QByteArray &bytes) {
                         m_answers.insert(tid, {true, false, bytes});
                     });
    QObject::connect(controller, &FrCommandsController::assyncError, controller,
                     [this](quint8 tid, const QByteArray &bytes) {
                         m_answers.insert(tid, {true, true, bytes});
                     });
}

RegisterClient::~RegisterClient()
{
    // The handlers write into m_answers, which is destroyed before m_controller, so the controller
    // is stopped while both still exist.
    m_controller->stop();
}

bool RegisterClient::connect(int msecs)
{
    QSignalSpy link(m_controller.get(), &FrCommandsController::connectState);
    QSignalSpy cleared(m_controller.get(), &FrCommandsController::clearBufferComplete);
    // The first state reported decides, and a false one fails the connection. Each of the two
    // waits has the full msecs, so the call can take twice as long.
    if (!m_controller->start() || !link.wait(msecs) || !link.constFirst().constFirst().toBool())
        return false;
    m_controller->sendClearBufferCommand();
    return cleared.wait(msecs);
}

RegisterClient::Answer RegisterClient::answerOf(quint8 tid, int msecs)
{
    // The answer may have come while another task was waited for; a loop started then would wait
    // for a signal already gone.
    if (!m_answers.contains(tid)) {
        QEventLoop loop;
        const auto arrived = [&loop, tid](quint8 answered) {
            if (answered == tid)
                loop.quit();
        };
        QObject::connect(m_controller.get(), &FrCommandsController::assyncAnswer, &loop, arrived);
        QObject::connect(m_controller.get(), &FrCommandsController::assyncError, &loop, arrived);
        // Running out of time only ends the loop. take() then finds nothing and returns a default
        // Answer, with received false.
        QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Task ids come round again: an answer is handed out once.
    return m_answers.take(tid);
}

int RegisterClient::code(quint8 tid, int msecs)
{
    const Answer answer = answerOf(tid, msecs);
    if (!answer.received)
        return -1;
    // The bytes 'U', 0x03 give 3. The cast keeps a byte such as 0xFF at 255; as a signed char it
    // would be -1 and look like no answer.
    return answer.bytes.size() >= 2 && answer.bytes.at(0) == 'U' ? quint8(answer.bytes.at(1)) : 0;
}

QByteArray RegisterClient::text(const QString &text)
{
    return QTextCodec::codecForName("CP866")->fromUnicode(text);
}
