#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace fiscal {

// The register's registration data: its user, identity, OFD and registration flags.
// Its map keys never clash with those of the full-state record it travels beside.
class RegData
{
public:
    static const QString BUS_OBJECT_NAME;

    // Registered data has a registration number and a user INN.
    bool isValid() const;

    QString regNumeber() const { return m_regNumber; }
    void setRegNumeber(const QString &number) { m_regNumber = number; }
    QDate regDate() const { return m_regDate; }
    void setRegDate(const QDate &date) { m_regDate = date; }
    QString userName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    QString userInn() const { return m_userInn; }
    void setUserInn(const QString &inn) { m_userInn = inn; }
    QString userEMail() const { return m_userEMail; }
    void setUserEMail(const QString &email) { m_userEMail = email; }
    QString boxId() const { return m_boxId; }
    void setBoxId(const QString &boxId) { m_boxId = boxId; }
    QString cashier() const { return m_cashier; }
    void setCashier(const QString &cashier) { m_cashier = cashier; }
    QString cashierInn() const { return m_cashierInn; }
    void setCashierInn(const QString &inn) { m_cashierInn = inn; }
    QString paymentAddress() const { return m_paymentAddress; }
    void setPaymentAddress(const QString &address) { m_paymentAddress = address; }
    QString paymentPlace() const { return m_paymentPlace; }
    void setPaymentPlace(const QString &place) { m_paymentPlace = place; }
    QString ofdName() const { return m_ofdName; }
    void setOfdName(const QString &name) { m_ofdName = name; }
    QString ofdInn() const { return m_ofdInn; }
    void setOfdInn(const QString &inn) { m_ofdInn = inn; }
    QString fnsSite() const { return m_fnsSite; }
    void setFnsSite(const QString &site) { m_fnsSite = site; }
    QString fsNumber() const { return m_fsNumber; }
    void setFsNumber(const QString &number) { m_fsNumber = number; }
    // Tag 1057.
    quint8 agentFlags() const { return m_agentFlags; }
    void setAgentFlags(quint8 flags) { m_agentFlags = flags; }
    // Tag 1062.
    quint8 taxes() const { return m_taxes; }
    void setTaxes(quint8 taxes) { m_taxes = taxes; }
    // Operating flags: 0x001 encryption (1056), 0x002 autonomous (1002), 0x004 automatic (1001),
    // 0x008 services (1109), 0x010 BSO (1110), 0x020 internet (1108), 0x040 printer in the
    // automat (1221), 0x080 excise goods (1207), 0x100 gambling (1193), 0x200 lottery (1126).
    quint16 cashboxRegistrationFlags() const { return m_cashboxRegistrationFlags; }
    void setCashboxRegistrationFlags(quint16 flags) { m_cashboxRegistrationFlags = flags; }
    QString cashBoxSerial() const { return m_cashBoxSerial; }
    void setCashBoxSerial(const QString &serial) { m_cashBoxSerial = serial; }
    quint16 model() const { return m_model; }
    void setModel(quint16 model) { m_model = model; }
    QString modelName() const { return m_modelName; }
    void setModelName(const QString &name) { m_modelName = name; }
    QString version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    // Tag 1189.
    quint8 fdfVersion() const { return m_fdfVersion; }
    void setFdfVersion(quint8 version) { m_fdfVersion = version; }

    // Short keys: "rn", "rd", "un", "ui", "ue", "bi", "rc", "rci", "pa", "pp", "on", "oi",
    // "fns", "rfn", "af", "tx", "crf", "cs", "rm", "mn", "rv", "ffd".
    // Long keys: "regNumber", "regDate", "userName", "userInn", "userEMail", "boxId",
    // "regCashier", "regCashierInn", "paymentAddress", "paymentPlace", "ofdName", "ofdInn",
    // "fnsSite", "regFsNumber", "agentFlags", "taxes", "cashboxRegistrationFlags",
    // "cashBoxSerial", "regModel", "modelName", "regVersion", "fdfVersion".
    // The date as yyyy-MM-dd.
    QVariantMap toMap() const { return map(false); }
    void setMap(const QVariantMap &map) { read(map, false); }
    QVariantMap toBeutyMap() const { return map(true); }
    void setBeutyMap(const QVariantMap &map) { read(map, true); }

    bool operator==(const RegData &other) const;
    bool operator!=(const RegData &other) const { return !(*this == other); }

private:
    QVariantMap map(bool longKeys) const;
    void read(const QVariantMap &map, bool longKeys);

    QString m_regNumber;
    QDate m_regDate;
    QString m_userName;
    QString m_userInn;
    QString m_userEMail;
    QString m_boxId;
    QString m_cashier;
    QString m_cashierInn;
    QString m_paymentAddress;
    QString m_paymentPlace;
    QString m_ofdName;
    QString m_ofdInn;
    QString m_fnsSite;
    QString m_fsNumber;
    quint8 m_agentFlags = 0;
    quint8 m_taxes = 0;
    quint16 m_cashboxRegistrationFlags = 0;
    QString m_cashBoxSerial;
    quint16 m_model = 0;
    QString m_modelName;
    QString m_version;
    quint8 m_fdfVersion = 0;
};

} // namespace fiscal
