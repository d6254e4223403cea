/*
 * Maps typed getters and setters onto two groups of a settings file through the inherited value
 * and setValue calls. Getters tidy what they read and fall back to defaults, while setters pass on
 * their argument unchanged, so odd values in the file are dealt with on reading.
 */
#include "tillbase/tillbaseconfig.h"

#include "tillbase/appsession.h"

namespace till {

namespace {

const QString ServerGroup = QStringLiteral("SERVER");
const QString HostKey = QStringLiteral("host");
const QString PortKey = QStringLiteral("port");
const QString SchemeKey = QStringLiteral("scheme");

const QString SessionGroup = QStringLiteral("SESSION");
const QString LoginKey = QStringLiteral("login");
const QString OwnSerialKey = QStringLiteral("ownSerial");

constexpr quint16 HttpsPort = 443;
constexpr quint16 HttpPort = 80;

} // namespace

const char TillbaseConfig::PATH[] = "%1/TELVO/.config/tillbase.conf";
const char TillbaseConfig::DEFAULT_SCHEME[] = "https";

TillbaseConfig::TillbaseConfig()
    : qtkit::InitConfig(QString::fromLatin1(PATH), false)
{ }

TillbaseConfig::~TillbaseConfig() = default;

QString TillbaseConfig::serverHost() const
{
    return value(ServerGroup, HostKey).toString().trimmed();
}

bool TillbaseConfig::setServerHost(const QString &host)
{
    return setValue(ServerGroup, HostKey, host);
}

quint16 TillbaseConfig::serverPort() const
{
    bool ok = false;
    // Read as a wider type so that 70000 is refused instead of wrapping to 4464. A missing,
    // non-numeric, zero or too large value falls through to the default.
    const uint port = value(ServerGroup, PortKey).toUInt(&ok);
    if (ok && port > 0 && port <= 0xFFFF)
        return quint16(port);
    // Depends on the scheme in the file: every scheme but "http" gives 443.
    return serverHttpScheme() == QLatin1String("http") ? HttpPort : HttpsPort;
}

bool TillbaseConfig::setServerPort(quint16 port)
{
    return setValue(ServerGroup, PortKey, port);
}

QString TillbaseConfig::serverHttpScheme() const
{
    const QString scheme = value(ServerGroup, SchemeKey).toString().trimmed().toLower();
    // Only an empty value is replaced; an unknown scheme is returned as it stands, and
    // HttpsAccessManager refuses it when asked for a request.
    return scheme.isEmpty() ? QString::fromLatin1(DEFAULT_SCHEME) : scheme;
}

bool TillbaseConfig::setServerHttpScheme(const QString &scheme)
{
    return setValue(ServerGroup, SchemeKey, scheme);
}

AppSession TillbaseConfig::session() const
{
    AppSession session;
    session.setLogin(value(SessionGroup, LoginKey).toString());
    session.setOwnSerial(value(SessionGroup, OwnSerialKey).toString());
    return session;
}

bool TillbaseConfig::setSession(const AppSession &session)
{
    // Comes before the write, so that the restriction is asked for before the login is handed
    // over.
    keepOwnerOnly();
    // Both keys go in one call, so the login and its serial are handed over together.
    return setValues(SessionGroup,
                     {{LoginKey, session.login()}, {OwnSerialKey, session.ownSerial()}});
}

} // namespace till
