// A whole check from the configurator's command controller, over TCP, through the protocol
// core's host worker and the task worker to the registration mode, and out of the bus proxy
// as the one check that the remote fiscal server is to register.

#include "registercommands.h"

#include "frtasks/fscdevicestate.h"
#include "fsclientworker.h"

#include "protocol/frcommandscontroller.h"
#include "protocol/frtlv.h"
#include "protocol/protocoltimings.h"
#include "settings/frportsettings.h"

#include "qtkit/abstractworkercontroller.h"
#include "qtkit/bcd.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/fiscaldocpropertybase.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/hosttcpworker.h"
#include "vorncore/zundersettingstable.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QThread>

#include <memory>

namespace {

// listen() without a port number lets the system pick a free one. The probe closes on return,
// which releases the port for the host worker to bind. Zero means that listening failed, and
// initTestCase() stops on it.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

QByteArray cp866(const QString &text)
{
    return QTextCodec::codecForName("CP866")->fromUnicode(text);
}

// The divisor comes first and the raw count second: money(4550) is 45.50, and value() gives 4550
// back in the final comparisons.
qtkit::FixNumber money(qint64 kopecks)
{
    return qtkit::FixNumber(100, kopecks);
}

qtkit::FixNumber quantity(qint64 thousandths)
{
    return qtkit::FixNumber(1000, thousandths);
}

// Returns the first property with the tag. An absent tag and an empty value both give an empty
// string, so expect a non-empty text.
QString textOf(const QList<fiscal::PFiscalDocProperty> &properties, quint16 tag)
{
    for (const fiscal::PFiscalDocProperty &property : properties) {
        if (fiscal::tagNumber(property->tag()) == tag)
            return property->value().toString();
    }
    return QString();
}

// The task worker and the TCP host worker, each in a thread of its own, as the service
// runs them.
class EmulatedRegister : public qtkit::AbstractWorkerController
{
public:
    FSClientWorker *taskWorker = nullptr;

protected:
    bool doStart() override
    {
        taskWorker = new FSClientWorker;
        QThread *taskThread = addWorkerToThread(taskWorker);
        auto *tcpWorker = new core::HostTcpWorker;
        QThread *tcpThread = addWorkerToThread(tcpWorker);
        // Connected before either thread starts, so that no early result is lost. The queued
        // connection makes the TCP worker take the result in its own thread, not in the task
        // worker's.
        connect(taskWorker, &FSClientWorker::taskProcessed, tcpWorker,
                &core::HostTcpWorker::taskProcessed, Qt::QueuedConnection);
        taskThread->start();
        tcpThread->start();
        return true;
    }
};

} // namespace

class TestRegModeE2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void checkFromConfiguratorReachesBusProxy();

private:
    // The answer to the task: its bytes, or an error answer's.
    QByteArray answerOf(quint8 tid);
    int resultOf(quint8 tid);

    QTemporaryDir m_dir;
    std::unique_ptr<EmulatedRegister> m_register;
    std::unique_ptr<FrCommandsController> m_configurator;
    std::unique_ptr<QSignalSpy> m_answers;
    std::unique_ptr<QSignalSpy> m_errors;
    QList<fiscal::PBaseCheck> m_handedOn;
};

void TestRegModeE2e::initTestCase()
{
    // Queued delivery of registreCheck between threads copies the check, which needs its type
    // registered.
    qRegisterMetaType<fiscal::PBaseCheck>("fiscal::PBaseCheck");
    QVERIFY(m_dir.isValid());
    // The path is set before the port is saved, so that the table lands in the temporary folder.
    // Both come before the workers start.
    core::ZunderSettingsTable::setTablesPath(m_dir.path());
    const quint16 port = freePort();
    QVERIFY(port != 0);
    core::FrTypeAndModes typeAndModes;
    QVERIFY(typeAndModes.setValue(1, core::FrTypeAndModes::TcpPort, port));
    QVERIFY(typeAndModes.save());
    FscDeviceState::setCurrent(FscDeviceState());

    m_register = std::make_unique<EmulatedRegister>();
    QVERIFY(m_register->start());
    // With this as the context, a check emitted in the task thread is queued to the test's thread.
    // m_handedOn therefore needs no lock, but it fills only while the test processes events.
    connect(m_register->taskWorker, &FSClientWorker::registreCheck, this,
            [this](const fiscal::PBaseCheck &check) { m_handedOn << check; });

    FrPortSettings().setTcpPort(port);
    FrPortSettings().setConnPassword(QStringLiteral("58"));
    m_configurator = std::make_unique<FrCommandsController>();
    // The controller takes the waits when it starts.
    ProtocolTimings timings;
    timings.addAnswerTimeoutMs = 300;
    timings.resultRequestIntervalMs = 300;
    ProtocolTimings::setCurrent(timings);
    m_answers = std::make_unique<QSignalSpy>(m_configurator.get(),
                                             &FrCommandsController::assyncAnswer);
    m_errors = std::make_unique<QSignalSpy>(m_configurator.get(),
                                            &FrCommandsController::assyncError);
    QSignalSpy link(m_configurator.get(), &FrCommandsController::connectState);
    QSignalSpy cleared(m_configurator.get(), &FrCommandsController::clearBufferComplete);
    // The host worker listens once its thread runs; the controller retries until then.
    QVERIFY(m_configurator->start());
    QTRY_VERIFY_WITH_TIMEOUT(!link.isEmpty() && link.last().first().toBool(), 20000);
    m_configurator->sendClearBufferCommand();
    QTRY_COMPARE_WITH_TIMEOUT(cleared.count(), 1, 10000);
}

void TestRegModeE2e::cleanupTestCase()
{
    // QtTest calls this even when initTestCase() failed early, hence the null test. The spies go
    // before the object they watch, and the register goes last, after its client.
    if (m_configurator)
        m_configurator->stop();
    m_errors.reset();
    m_answers.reset();
    m_configurator.reset();
    m_register.reset();
}

// Both signals carry the task number first and the bytes second, so one search serves both. The
// spies keep their history, so an answer that came before this call is found too. The oldest match
// wins: task numbers must not repeat within the run. A timeout gives an empty array.
QByteArray TestRegModeE2e::answerOf(quint8 tid)
{
    QByteArray answer;
    const auto find = [&](const QSignalSpy &spy) {
        for (const QList<QVariant> &arguments : spy) {
            if (arguments.at(0).value<quint8>() == tid) {
                answer = arguments.at(1).toByteArray();
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor([&] { return find(*m_answers) || find(*m_errors); }, 10000))
        qWarning() << "No answer for task" << tid;
    return answer;
}

// Gives the byte after 'U', or -1 for a missing, short or different answer: 55 00 gives 0. The
// cast to quint8 keeps a result of FF at 255, where a signed char would turn it into the -1 of a
// failure.
int TestRegModeE2e::resultOf(quint8 tid)
{
    const QByteArray answer = answerOf(tid);
    return answer.size() >= 2 && answer.at(0) == 'U' ? quint8(answer.at(1)) : -1;
}

void TestRegModeE2e::checkFromConfiguratorReachesBusProxy()
{
    FrCommandsController &fr = *m_configurator;
    QCOMPARE(resultOf(fr.sendSetModeCommand(1)), 0);
    QCOMPARE(resultOf(fr.sendCheckOpenCommand(1)), 0);

    // A position with its tags after it, the configurator's way.
    QCOMPARE(resultOf(fr.sendRegPostionCommand(cp866(QStringLiteral("Хлеб")), money(4550),
                                               quantity(2000), 0, money(0), 0, 0, 1,
                                               QByteArray("4600000000017"), false)
                              .tid()),
             0);
    QCOMPARE(resultOf(fr.sendFrSetRekvCommand(
                     FrTlv::build(1197, cp866(QStringLiteral("шт")), false))),
             0);
    // One in a tag block, as point-of-sale programs send them.
    QCOMPARE(resultOf(fr.sendFrCommand(0xEA, QByteArray(1, '\0')).tid()), 0);
    QCOMPARE(resultOf(fr.sendFrSetRekvCommand(FrTlv::build(1212, QByteArray(1, 4), false))), 0);
    QCOMPARE(resultOf(fr.sendFrCommand(0xEB,
                                       RegisterCommands::position(QStringLiteral("Доставка"), 6000))
                              .tid()),
             0);
    // The check's own tag.
    QCOMPARE(resultOf(fr.sendFrSetRekvCommand(FrTlv::build(1008, "buyer@example.com", false))), 0);

    // Part by card, the rest in cash on closing.
    const QByteArray paid = answerOf(fr.sendCheckPaymentCommand(money(10000), 2));
    QCOMPARE(paid.left(2), QByteArray("U\0", 2));
    QCOMPARE(paid.mid(2, 5), qtkit::BCD::int2bcd(5100, 10));
    QCOMPARE(resultOf(fr.sendCheckCloseCommand(money(5100), 1)), 0);
    QCOMPARE(resultOf(fr.sendModeExitCommand()), 0);

    // The check comes from another thread and may arrive after the last answer, so it is polled
    // for.
    QTRY_COMPARE(m_handedOn.size(), 1);
    const fiscal::PBaseCheck check = m_handedOn.first();
    QVERIFY(check);
    QCOMPARE(int(check->checkType()), 1);
    QCOMPARE(check->cashier(), QStringLiteral("Кассир"));
    QCOMPARE(check->operationsTotal().value(), qint64(15100));
    QCOMPARE(check->balance().value(), qint64(0));

    const QList<fiscal::CheckOperation> positions = check->operations();
    QCOMPARE(positions.size(), 2);
    QCOMPARE(positions.at(0).itemName(), QStringLiteral("Хлеб"));
    QCOMPARE(positions.at(0).price().value(), qint64(4550));
    QCOMPARE(positions.at(0).quantity().value(), qint64(2000));
    QCOMPARE(positions.at(0).section(), 1);
    QCOMPARE(positions.at(0).taxNumber(), 6);
    QCOMPARE(textOf(positions.at(0).properties(), 1197), QStringLiteral("шт"));
    QCOMPARE(positions.at(1).itemName(), QStringLiteral("Доставка"));
    QCOMPARE(positions.at(1).total().value(), qint64(6000));
    QCOMPARE(textOf(positions.at(1).properties(), 1212), QStringLiteral("4"));
    QCOMPARE(textOf(check->properties(), 1008), QStringLiteral("buyer@example.com"));

    QList<QPair<int, qint64>> payments;
    for (const fiscal::CheckPayment &payment : check->payments())
        payments << qMakePair(int(payment.moneyType()), payment.sum().value());
    // One comparison covers the number of payments, their kinds and their order: card first, then
    // the cash from closing.
    QCOMPARE(payments, (QList<QPair<int, qint64>> {{2, 10000}, {1, 5100}}));
    QVERIFY(m_errors->isEmpty());
}

QTEST_GUILESS_MAIN(TestRegModeE2e)
#include "tst_regmode_e2e.moc"
