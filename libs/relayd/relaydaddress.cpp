/*
 * Turns the text of RELAYD_ADDRESS into a socket path or a host and port, and back into text. A
 * leading slash alone decides for the socket, which is then marked by port 0. A failed parse
 * leaves the host empty, which makes the address invalid, and fills the problem that
 * fromEnvironment logs.
 */
#include "relayd/relaydaddress.h"

#include "relayd/loglinetext.h"
#include "relayd/warnonce.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/un.h>

namespace bus {

namespace {

// The path and its closing NUL fill the socket address.
constexpr int MaxSocketPathBytes = int(sizeof(sockaddr_un::sun_path)) - 1;

} // namespace

RelaydAddress RelaydAddress::fromEnvironment()
{
    const QString text = qEnvironmentVariable("RELAYD_ADDRESS").trimmed();
    const RelaydAddress address = parse(text.isEmpty() ? QLatin1String(InstalledSocket) : text);
    if (!address.isValid())
        warnOnce(address.problem());
    return address;
}

RelaydAddress RelaydAddress::parse(const QString &text)
{
    RelaydAddress address;
    // Escaped and shortened, since the value goes into a log message.
    const QString shown = QLatin1Char('"') + logLineText(text) + QLatin1Char('"');
    if (text.startsWith(QLatin1Char('/'))) {
        // The limit is in encoded bytes, not characters: on Linux, where sun_path has 108, a path
        // of 107 still fits.
        if (QFile::encodeName(text).size() > MaxSocketPathBytes) {
            address.m_problem = QStringLiteral("RELAYD_ADDRESS %1 is a socket path longer than %2 "
                                               "bytes; no broker is reached")
                                        .arg(shown)
                                        .arg(MaxSocketPathBytes);
            return address;
        }
        address.m_host = text;
        return address;
    }
    // A host has neither blanks, control characters nor a folder in it.
    static const QRegularExpression hostPort(
            QStringLiteral("^(?:\\[([^\\]/\\s\\p{Cc}]+)\\]|([^/\\s\\p{Cc}]+)):(\\d{1,5})$"));
    const QRegularExpressionMatch match = hostPort.match(text);
    // No match gives port 0, which the range check refuses; five digits reach 99999, so the upper
    // bound is needed too.
    const int port = match.hasMatch() ? match.captured(3).toInt() : 0;
    if (port < 1 || port > 65535) {
        address.m_problem = QStringLiteral("RELAYD_ADDRESS %1 is neither a socket's absolute "
                                           "path nor host:port (a port from 1 to 65535); no "
                                           "broker is reached")
                                    .arg(shown);
        return address;
    }
    // Only one of the two groups can have matched and the other is empty: "[::1]:1883" gives
    // "::1".
    address.m_host = match.captured(1) + match.captured(2);
    address.m_port = port;
    return address;
}

QString RelaydAddress::toString() const
{
    if (m_port == 0)
        return m_host;
    // A host with colons gets its brackets back, so that parse reads the result as the same
    // address.
    const QString host = m_host.contains(QLatin1Char(':'))
                                 ? QLatin1Char('[') + m_host + QLatin1Char(']')
                                 : m_host;
    return host + QLatin1Char(':') + QString::number(m_port);
}

} // namespace bus
