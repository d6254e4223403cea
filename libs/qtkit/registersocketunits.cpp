#include "qtkit/registersocketunits.h"

namespace qtkit {

namespace {

const QString LoopbackPrefix = QStringLiteral("svcwarden-register@");
const QString NetworkPrefix = QStringLiteral("svcwarden-register-network@");
const QString Suffix = QStringLiteral(".socket");

} // namespace

QString RegisterSocketUnits::name(const Unit &unit)
{
    return (unit.network ? NetworkPrefix : LoopbackPrefix) + QString::number(unit.port) + Suffix;
}

QString RegisterSocketUnits::templateName(bool network)
{
    return (network ? NetworkPrefix : LoopbackPrefix) + Suffix;
}

QString RegisterSocketUnits::pattern()
{
    return QStringLiteral("svcwarden-register*@*") + Suffix;
}

} // namespace qtkit
