#include "widgets/service/ipv4text.h"

#include <QHostAddress>

std::optional<quint32> ipv4FromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    QHostAddress address;
    if (!address.setAddress(trimmed) || address.protocol() != QAbstractSocket::IPv4Protocol
        || address.toString() != trimmed)
        return std::nullopt;
    return address.toIPv4Address();
}
