/*
 * Holds the table of known operators and moves one operator's connection record to and from a
 * variant map. supportedOperators() builds the table once, when the program's static objects are
 * initialised, and gives its entries one shared query interval. toMap() and setMap() use the same
 * key constants, so the two agree on the names. setMap() overwrites the fields one after another,
 * even when it then returns false, so a caller that needs the old values has to read into a
 * temporary.
 */
#include "zunderclient/ofdsettings.h"

#include "taxpapers/mapreader.h"

#include <limits>

namespace core {

namespace {
const QString KEY_URL = QStringLiteral("url");
const QString KEY_ADDRESS = QStringLiteral("address");
const QString KEY_PORT = QStringLiteral("port");
const QString KEY_QUERY_INTERVAL = QStringLiteral("queryInterval");

constexpr quint64 UINT16_MAX_VALUE = std::numeric_limits<quint16>::max();
// Milliseconds between two questions to the fiscal storage.
constexpr quint16 OPERATOR_QUERY_INTERVAL = 1000;

// The result is sorted by the key text and not by the order written here: iteration starts at
// "2310031475", the last entry below. The port differs between operators, so it has to be taken
// together with the address.
QMap<QString, OfdSettings> supportedOperators()
{
    const quint16 interval = OPERATOR_QUERY_INTERVAL;
    return {
            {QStringLiteral("7709364346"),
             OfdSettings(QStringLiteral("https://1-ofd.ru"), QStringLiteral("k-server.1-ofd.ru"),
                         7777, interval)},
            {QStringLiteral("7704211201"),
             OfdSettings(QStringLiteral("https://taxcom.ru"), QStringLiteral("f1.taxcom.ru"), 7777,
                         interval)},
            {QStringLiteral("9715260691"),
             OfdSettings(QStringLiteral("https://ofd.evotor.ru"), QStringLiteral("kkt.evotor.ru"),
                         7777, interval)},
            {QStringLiteral("7728699517"),
             OfdSettings(QStringLiteral("https://ofd-ya.ru"), QStringLiteral("connect.ofd-ya.ru"),
                         7779, interval)},
            {QStringLiteral("7841465198"),
             OfdSettings(QStringLiteral("https://platformaofd.ru"),
                         QStringLiteral("ofdp.platformaofd.ru"), 21101, interval)},
            {QStringLiteral("7704358518"),
             OfdSettings(QStringLiteral("https://ofd.yandex.ru"),
                         QStringLiteral("kkt.ofd.yandex.net"), 12345, interval)},
            {QStringLiteral("7729633131"),
             OfdSettings(QStringLiteral("https://www.2ofd.ru"), QStringLiteral("gate.2ofd.ru"),
                         4001, interval)},
            {QStringLiteral("4029017981"),
             OfdSettings(QStringLiteral("https://ofd.astralnalog.ru"),
                         QStringLiteral("ofd.astralnalog.ru"), 7777, interval)},
            {QStringLiteral("7605016030"),
             OfdSettings(QStringLiteral("https://ofd.sbis.ru"), QStringLiteral("kkt.sbis.ru"), 7777,
                         interval)},
            {QStringLiteral("7801392271"),
             OfdSettings(QStringLiteral("https://www.esphere.ru"), QStringLiteral("ofd.esphere.ru"),
                         7777, interval)},
            {QStringLiteral("6663003127"),
             OfdSettings(QStringLiteral("https://ofd.kontur.ru"), QStringLiteral("ofd.kontur.ru"),
                         7777, interval)},
            {QStringLiteral("2310031475"),
             OfdSettings(QStringLiteral("https://ofd.magnit.ru"),
                         QStringLiteral("kkt.ofd.magnit.ru"), 7001, interval)},
    };
}
} // namespace

// Built during static initialisation, whose order across source files is not fixed: a static
// object elsewhere that reads this map while being constructed may do so before the map exists.
const QMap<QString, OfdSettings> OfdSettings::SUPPORTED_OFD = supportedOperators();

OfdSettings::OfdSettings(const QString &url, const QString &address, quint16 port,
                         quint16 queryInterval)
    : m_url(url)
    , m_address(address)
    , m_port(port)
    , m_queryInterval(queryInterval)
{ }

QVariantMap OfdSettings::toMap() const
{
    // Both 16-bit numbers are widened to uint, so the map holds them as QMetaType::UInt; a bare
    // quint16 would be promoted to int.
    return {{KEY_URL, m_url},
            {KEY_ADDRESS, m_address},
            {KEY_PORT, uint(m_port)},
            {KEY_QUERY_INTERVAL, uint(m_queryInterval)}};
}

bool OfdSettings::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "OFD settings");
    m_url = reader.text(KEY_URL);
    m_address = reader.text(KEY_ADDRESS);
    // The bound passed to the reader is 65535, the largest quint16, so that a number within it
    // survives the cast unchanged.
    m_port = quint16(reader.number(KEY_PORT, UINT16_MAX_VALUE));
    m_queryInterval = quint16(reader.number(KEY_QUERY_INTERVAL, UINT16_MAX_VALUE));
    reader.report();
    return !reader.hasProblems();
}

// The interval and web site count as well: a record with a known operator's address and port but
// an interval of 500 differs from the table's entry with 1000.
bool OfdSettings::operator==(const OfdSettings &other) const
{
    return m_url == other.m_url && m_address == other.m_address && m_port == other.m_port
           && m_queryInterval == other.m_queryInterval;
}

} // namespace core
