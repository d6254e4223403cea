/*
 * Converts the supplier data to and from a key-value map, with the payment details as a map nested
 * inside it, and pads the INN when it is asked for.
 */
#include "settings/providerdata.h"

#include "settings/innfield.h"

namespace {
const QString NameKey = QStringLiteral("name");
const QString PhoneKey = QStringLiteral("phone");
const QString InnKey = QStringLiteral("inn");
const QString ProviderIdKey = QStringLiteral("providerId");
const QString PayDetailsKey = QStringLiteral("payDetails");
} // namespace

ProviderData::ProviderData(const QVariantMap &map)
    : m_name(map.value(NameKey).toString())
    , m_phone(map.value(PhoneKey).toString())
    , m_inn(map.value(InnKey).toString())
    , m_providerId(map.value(ProviderIdKey).toLongLong())
{
    // A missing or unfit value yields an empty map, so the loop adds nothing.
    const QVariantMap details = map.value(PayDetailsKey).toMap();
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        m_payDetails.insert(it.key(), it.value().toString());
}

QVariantMap ProviderData::toMap() const
{
    QVariantMap details;
    for (auto it = m_payDetails.cbegin(); it != m_payDetails.cend(); ++it)
        details.insert(it.key(), it.value());
    // Stores the INN as it was set, not the padded form from inn(): ten digits stay ten characters
    // here, while inn() adds two blanks.
    return {{NameKey, m_name},
            {PhoneKey, m_phone},
            {InnKey, m_inn},
            {ProviderIdKey, m_providerId},
            {PayDetailsKey, details}};
}

QString ProviderData::inn() const
{
    return innField(m_inn);
}
