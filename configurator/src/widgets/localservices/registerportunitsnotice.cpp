/*
 * Compares the port just set with the register socket units active now, and builds the
 * administrator's commands from the difference.
 */
#include "widgets/localservices/registerportunitsnotice.h"

#include "widgets/localservices/servicesmanagerrestart.h"

#include "qtkit/registersocketunits.h"
#include "qtsolutions/qtservicecontroller.h"

#include <QStringList>

#include <vector>

QString RegisterPortUnitsNotice::text(quint16 port)
{
    using qtkit::RegisterSocketUnits;
    const QStringList active = QtServiceController(ServicesManagerRestart::SERVICE_NAME)
                                       .activeUnits(RegisterSocketUnits::pattern());
    std::vector<RegisterSocketUnits::Unit> held;
    QStringList heldPorts;
    bool network = false;
    for (const QString &name : active) {
        const std::optional<RegisterSocketUnits::Unit> unit = RegisterSocketUnits::parse(name);
        if (!unit)
            continue;
        // One unit on the wanted port settles it, even when others hold different ports.
        if (unit->port == port)
            return QString();
        held.push_back(*unit);
        // One held unit open to the network is enough for the new port to be enabled for it too.
        network = network || unit->network;
        // Two units may share a port; it is named once.
        if (!heldPorts.contains(QString::number(unit->port)))
            heldPorts << QString::number(unit->port);
    }
    if (held.empty())
        return QString();
    // The three texts are filled in together, so a percent sign inside a command is not taken for
    // a place marker.
    return tr("Касса будет принимать клиентов на порту %1, когда система будет удерживать этот "
              "порт для неё; до тех пор она принимает их на порту %2, который система "
              "удерживает сейчас. Администратор компьютера выполняет:\n\n%3\n\nКогда касса "
              "принимает клиентов на порту %1, прежний порт освобождает команда:\n\n%4")
            .arg(port)
            .arg(heldPorts.join(QStringLiteral(", ")),
                 RegisterSocketUnits::enableCommand({port, network}),
                 RegisterSocketUnits::disableCommand(held));
}
