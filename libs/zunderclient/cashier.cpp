/*
 * Converts a cashier to and from a variant map and compares cashiers by value. Reading splits the
 * map into the known fields and a remainder, and writing joins the two again, so unknown keys
 * survive a round trip.
 */
#include "zunderclient/cashier.h"

#include "taxpapers/mapreader.h"

#include <limits>

namespace core {

namespace {
const QString KEY_NUMBER = QStringLiteral("number");
const QString KEY_NAME = QStringLiteral("name");
const QString KEY_INN = QStringLiteral("inn");
const QString KEY_PASSWORD = QStringLiteral("password");
} // namespace

QVariantMap Cashier::toMap() const
{
    // The known fields go in last, so they win over a passed-through entry with the same key.
    QVariantMap map = m_otherFields;
    map.insert(KEY_NUMBER, uint(m_number));
    map.insert(KEY_NAME, m_name);
    map.insert(KEY_INN, m_inn);
    map.insert(KEY_PASSWORD, m_password);
    return map;
}

bool Cashier::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "cashier");
    m_number = quint8(reader.number(KEY_NUMBER, std::numeric_limits<quint8>::max()));
    m_name = reader.text(KEY_NAME);
    m_inn = reader.text(KEY_INN);
    m_password = uint(reader.number(KEY_PASSWORD, std::numeric_limits<uint>::max()));
    m_otherFields = map;
    // Leaves only unknown keys in the remainder, which also takes part in the equality test.
    for (const QString &key : {KEY_NUMBER, KEY_NAME, KEY_INN, KEY_PASSWORD})
        m_otherFields.remove(key);
    reader.report();
    return !reader.hasProblems();
}

bool Cashier::operator==(const Cashier &other) const
{
    return m_number == other.m_number && m_name == other.m_name && m_inn == other.m_inn
           && m_password == other.m_password && m_otherFields == other.m_otherFields;
}

} // namespace core
