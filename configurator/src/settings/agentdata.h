#pragma once

#include <QString>
#include <QVariantMap>

// The payment agent data of a check position, as the cash page last used it.
class AgentData
{
public:
    AgentData() = default;
    // Takes the keys that are present; the others keep their empty default.
    explicit AgentData(const QVariantMap &map);

    // Every key, with the texts as stored.
    QVariantMap toMap() const;

    QString payOperatorName() const { return m_payOperatorName; }
    void setPayOperatorName(const QString &name) { m_payOperatorName = name; }
    QString payOperatorPhone() const { return m_payOperatorPhone; }
    void setPayOperatorPhone(const QString &phone) { m_payOperatorPhone = phone; }
    QString payOperatorAddress() const { return m_payOperatorAddress; }
    void setPayOperatorAddress(const QString &address) { m_payOperatorAddress = address; }
    // Always 12 characters, as the fiscal tag takes it: padded with blanks or cut.
    QString payOperatorInn() const;
    void setPayOperatorInn(const QString &inn) { m_payOperatorInn = inn; }
    QString payAgentOperation() const { return m_payAgentOperation; }
    void setPayAgentOperation(const QString &operation) { m_payAgentOperation = operation; }
    QString payAgentPhone() const { return m_payAgentPhone; }
    void setPayAgentPhone(const QString &phone) { m_payAgentPhone = phone; }
    QString payReceiverPhone() const { return m_payReceiverPhone; }
    void setPayReceiverPhone(const QString &phone) { m_payReceiverPhone = phone; }

private:
    QString m_payOperatorName;
    QString m_payOperatorPhone;
    QString m_payOperatorAddress;
    QString m_payOperatorInn;
    QString m_payAgentOperation;
    QString m_payAgentPhone;
    QString m_payReceiverPhone;
};
