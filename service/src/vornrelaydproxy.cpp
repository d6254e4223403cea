#include "vornrelaydproxy.h"

#include "frtasks/fscdevicestate.h"
#include "fscbussettings.h"
#include "srvapi/owedreceipts.h"

#include "qtkit/softassert.h"
#include "relayd/relaydobject.h"

#include <QDebug>
#include <QThread>

namespace {

// The BSO flag of the registration data: the register works for strict-reporting forms.
constexpr quint16 BsoRegistrationFlag = 0x10;

} // namespace

VornRelaydProxy::VornRelaydProxy(QObject *parent)
    : QObject(parent)
{
    // The entry travels to the main thread with every closed check.
    qRegisterMetaType<CheckSpool::Entry>("CheckSpool::Entry");
}

bool VornRelaydProxy::registerCheck(const fiscal::PBaseCheck &check)
{
    QTKIT_ASSERT(QThread::currentThread() == thread(), return false);
    if (!check)
        return false;
    FscBusSettings settings;
    settings.load();
    check->setUserInn(settings.remoteInn());
    check->setRegNumber(settings.frRegNumber());
    const bool bso = (FscDeviceState::snapshot().fullState().regData().cashboxRegistrationFlags()
                      & BsoRegistrationFlag)
                     != 0;
    CheckSpool::Entry entry = CheckSpool::entryFor(*check, bso);
    if (!m_spool.add(entry)) {
        qCritical() << "The closed check cannot be kept on disk: the close is refused";
        return false;
    }
    // Owed before the close is answered: a "print last check" that follows waits for it.
    OwedReceipts::add(entry.sessionId);
    Q_EMIT registreCheck(check, entry);
    return true;
}
