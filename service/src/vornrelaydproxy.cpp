#include "vornrelaydproxy.h"

#include "relayd/relaydobject.h"

VornRelaydProxy::VornRelaydProxy(QObject *parent)
    : QObject(parent)
{ }

void VornRelaydProxy::registerCheck(const fiscal::PBaseCheck &check)
{
    emit registreCheck(check);
}
