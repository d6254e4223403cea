#include "support/zunderbusrig.h"

#include "support/answerprobe.h"
#include "support/ventrixtestroot.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"

#include "zunderclient/zunderbus.h"

#include <QDateTime>

namespace {

const QString ProbeCommand = QStringLiteral("ventrixtest.probe");
const QString ProbeAnswer = QStringLiteral("ventrixtest.probed");

} // namespace

ZunderBusRig::~ZunderBusRig()
{
    ventrixtest::root().busController()->stop();
    zunder.stop();
}

bool ZunderBusRig::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool ZunderBusRig::start(int msecs)
{
    if (!broker.start())
        return fail(broker.errorString());
    if (!zunder.start() || !zunder.waitUntilOpen(msecs))
        return fail(QStringLiteral("the scripted fiscal core did not reach the broker"));
    ventrixtest::root().busController()->start();
    zunder.answer(ProbeCommand, ProbeAnswer, {});
    const bool reached = roundTrip(msecs);
    zunder.ignore(ProbeCommand);
    zunder.clearReceived();
    return reached ? true : fail(QStringLiteral("the configurator's bus client got no answer"));
}

// The configurator's message worker may subscribe after its query worker has sent: the
// probe goes again until one is answered, and the answer to the last one is waited for, so
// that no probe reaches the fiscal core after its received list is cleared.
bool ZunderBusRig::roundTrip(int msecs)
{
    CashboxBusController *controller = ventrixtest::root().busController();
    return sendUntilAnswered(
            [controller] {
                bus::RelaydCommand probe;
                probe.setName(ProbeCommand);
                probe.setSender(controller->clientName());
                probe.setReciever(QString::fromLatin1(core::zunderbus::BUS_NAME));
                probe.setDateTime(QDateTime::currentDateTime());
                probe.setNeedAnswer(true);
                const QString uid = probe.genUid();
                Q_EMIT controller->sendCommand(probe);
                return uid;
            },
            msecs);
}
