#include "srvapi/telvoserverexecutor.h"

#include "relayd/relaydobject.h"
#include "slipprint/textprinterdocument.h"

#include <QDebug>

TelvoServerExecutor::TelvoServerExecutor(QObject *parent)
    : QObject(parent)
{ }

void TelvoServerExecutor::test()
{
    qWarning() << "The remote fiscal server is not asked yet: the register reports an empty state";
}

void TelvoServerExecutor::registreCheck(fiscal::PBaseCheck check)
{
    if (check)
        qCritical() << "A closed check cannot be registered yet: it is not sent to the server";
}
