#pragma once

#include <QList>
#include <QString>

// One fiscal data operator (OFD) that the register can be registered with.
class OfdInfo
{
public:
    OfdInfo(quint8 id, const QString &name, quint64 inn, const QString &site,
            const QString &fnsOrder);

    // Number in the list of supported operators, 1 to 12.
    quint8 id() const { return m_id; }
    void setId(quint8 id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Ten decimal digits.
    quint64 inn() const { return m_inn; }
    void setInn(quint64 inn) { m_inn = inn; }
    QString site() const { return m_site; }
    void setSite(const QString &site) { m_site = site; }
    // The tax service's order that admitted the operator.
    QString fnsOrder() const { return m_fnsOrder; }
    void setFnsOrder(const QString &order) { m_fnsOrder = order; }

private:
    quint8 m_id;
    QString m_name;
    quint64 m_inn;
    QString m_site;
    QString m_fnsOrder;
};

// The operators the fiscalisation page offers, by ascending id.
QList<OfdInfo> supportedOfdList();
