#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

// The supplier data of a check position, as the cash page last used it.
class ProviderData
{
public:
    ProviderData() = default;
    // Takes the keys that are present; the others keep their default.
    explicit ProviderData(const QVariantMap &map);

    // Every key; "payDetails" as a map of texts, empty when there are none.
    QVariantMap toMap() const;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString phone() const { return m_phone; }
    void setPhone(const QString &phone) { m_phone = phone; }
    // Always 12 characters, as the fiscal tag takes it: padded with blanks or cut.
    QString inn() const;
    void setInn(const QString &inn) { m_inn = inn; }
    // Id of the supplier in the payment-provider catalogue.
    qint64 providerId() const { return m_providerId; }
    void setProviderId(qint64 id) { m_providerId = id; }
    // Catalogue parameter name to the value entered for it.
    QMap<QString, QString> payDetails() const { return m_payDetails; }
    void setPayDetails(const QMap<QString, QString> &details) { m_payDetails = details; }

private:
    QString m_name;
    QString m_phone;
    QString m_inn;
    qint64 m_providerId = 0;
    QMap<QString, QString> m_payDetails;
};
