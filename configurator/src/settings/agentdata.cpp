/*
 * Converts seven texts to and from a variant map, using the same keys both ways, so that a map
 * from toMap builds an equal object. The operator's INN is kept as entered and brought to its
 * fixed length only when its getter is called.
 */
#include "settings/agentdata.h"

#include "settings/innfield.h"

namespace {
// These names end up in the saved settings: renaming one makes the value stored under the old name
// read as empty.
const QString PayOperatorNameKey = QStringLiteral("payOperatorName");
const QString PayOperatorPhoneKey = QStringLiteral("payOperatorPhone");
const QString PayOperatorAddressKey = QStringLiteral("payOperatorAddress");
const QString PayOperatorInnKey = QStringLiteral("payOperatorInn");
const QString PayAgentOperationKey = QStringLiteral("payAgentOperation");
const QString PayAgentPhoneKey = QStringLiteral("payAgentPhone");
const QString PayReceiverPhoneKey = QStringLiteral("payReceiverPhone");
} // namespace

AgentData::AgentData(const QVariantMap &map)
    : m_payOperatorName(map.value(PayOperatorNameKey).toString())
    , m_payOperatorPhone(map.value(PayOperatorPhoneKey).toString())
    , m_payOperatorAddress(map.value(PayOperatorAddressKey).toString())
    , m_payOperatorInn(map.value(PayOperatorInnKey).toString())
    , m_payAgentOperation(map.value(PayAgentOperationKey).toString())
    , m_payAgentPhone(map.value(PayAgentPhoneKey).toString())
    , m_payReceiverPhone(map.value(PayReceiverPhoneKey).toString())
{ }

QVariantMap AgentData::toMap() const
{
    // Uses the field, not payOperatorInn(), so a 10-character INN is stored with 10 characters
    // although the getter gives 12.
    return {{PayOperatorNameKey, m_payOperatorName},
            {PayOperatorPhoneKey, m_payOperatorPhone},
            {PayOperatorAddressKey, m_payOperatorAddress},
            {PayOperatorInnKey, m_payOperatorInn},
            {PayAgentOperationKey, m_payAgentOperation},
            {PayAgentPhoneKey, m_payAgentPhone},
            {PayReceiverPhoneKey, m_payReceiverPhone}};
}

QString AgentData::payOperatorInn() const
{
    return innField(m_payOperatorInn);
}
