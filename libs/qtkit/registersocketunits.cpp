/*
 * Builds and reads the names of the register's socket units and the shell commands that switch
 * them on or off; it only makes text and runs nothing. name() and parse() are each other's reverse
 * and must change together, along with pattern().
 */
#include "qtkit/registersocketunits.h"

#include <QRegularExpression>
#include <QStringList>

namespace qtkit {

namespace {

const QString LoopbackPrefix = QStringLiteral("svcwarden-register@");
const QString NetworkPrefix = QStringLiteral("svcwarden-register-network@");
const QString Suffix = QStringLiteral(".socket");

QString commands(const QString &action, const std::vector<RegisterSocketUnits::Unit> &units)
{
    QStringList names;
    for (const RegisterSocketUnits::Unit &unit : units)
        names << RegisterSocketUnits::name(unit);
    // The restart comes after && so that it happens only once systemctl has succeeded.
    return QStringLiteral("sudo systemctl %1 --now %2 && sudo systemctl restart svcwarden")
            .arg(action, names.join(QLatin1Char(' ')));
}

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
    // The first star stands for nothing or "-network". The pattern is wider than parse(), which
    // decides whether a name found is a unit.
    return QStringLiteral("svcwarden-register*@*") + Suffix;
}

std::optional<RegisterSocketUnits::Unit> RegisterSocketUnits::parse(const QString &name)
{
    static const QRegularExpression form(
            QStringLiteral("^svcwarden-register(-network)?@([1-9][0-9]{0,4})\\.socket$"));
    const QRegularExpressionMatch match = form.match(name);
    bool ok = false;
    const uint port = match.captured(2).toUInt(&ok);
    // The form already refuses 0 and leading zeros; 70000 fits its five digits and is stopped
    // here, before the cast would wrap it.
    if (!match.hasMatch() || !ok || port > 65535)
        return std::nullopt;
    return Unit {quint16(port), match.capturedLength(1) > 0};
}

QString RegisterSocketUnits::enableCommand(const Unit &unit)
{
    return commands(QStringLiteral("enable"), {unit});
}

QString RegisterSocketUnits::disableCommand(const std::vector<Unit> &units)
{
    return commands(QStringLiteral("disable"), units);
}

} // namespace qtkit
