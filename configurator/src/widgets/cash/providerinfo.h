#pragma once

#include "widgets/cash/providergroup.h"
#include "widgets/cash/providerparameter.h"

#include "qtkit/fixnumber.h"

#include <QList>
#include <QString>
#include <QVariant>

// One payment provider of the catalogue: a supplier for whom a check position takes a
// payment, with the payment details (parameters) it needs of the customer.
class ProviderInfo
{
public:
    // From one catalogue object: "id", "name", the group from "groupId" and "groupName"
    // (only when both are there) and "parameters". Anything but an object gives an empty
    // record.
    static ProviderInfo fromVariant(const QVariant &variant);

    qint64 id() const { return m_id; }
    void setId(qint64 id) { m_id = id; }
    qint64 preferredId() const { return m_preferredId; }
    void setPreferredId(qint64 id) { m_preferredId = id; }
    ProviderGroup group() const { return m_group; }
    void setGroup(const ProviderGroup &group) { m_group = group; }
    qint64 groupId() const { return m_group.id(); }
    QString groupName() const { return m_group.name(); }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString extraText1() const { return m_extraText1; }
    void setExtraText1(const QString &text) { m_extraText1 = text; }
    QString extraText2() const { return m_extraText2; }
    void setExtraText2(const QString &text) { m_extraText2 = text; }
    QString extraText3() const { return m_extraText3; }
    void setExtraText3(const QString &text) { m_extraText3 = text; }
    QString extraText4() const { return m_extraText4; }
    void setExtraText4(const QString &text) { m_extraText4 = text; }
    QString extraText5() const { return m_extraText5; }
    void setExtraText5(const QString &text) { m_extraText5 = text; }
    QString extraText6() const { return m_extraText6; }
    void setExtraText6(const QString &text) { m_extraText6 = text; }
    QString extraText7() const { return m_extraText7; }
    void setExtraText7(const QString &text) { m_extraText7 = text; }
    QString extraText8() const { return m_extraText8; }
    void setExtraText8(const QString &text) { m_extraText8 = text; }
    bool extraFlag1() const { return m_extraFlag1; }
    void setExtraFlag1(bool flag) { m_extraFlag1 = flag; }
    bool extraFlag2() const { return m_extraFlag2; }
    void setExtraFlag2(bool flag) { m_extraFlag2 = flag; }
    // In the order in which the customer is asked for them.
    QList<ProviderParameter> parameters() const { return m_parameters; }
    QList<ProviderParameter> &parameters() { return m_parameters; }
    void setParameters(const QList<ProviderParameter> &parameters) { m_parameters = parameters; }
    QString extraText9() const { return m_extraText9; }
    void setExtraText9(const QString &text) { m_extraText9 = text; }
    // A scanned payment barcode, from which parameters take their values by position.
    QString barcode() const { return m_barcode; }
    void setBarcode(const QString &barcode) { m_barcode = barcode; }
    qtkit::FixNumber extraNumber() const { return m_extraNumber; }
    void setExtraNumber(const qtkit::FixNumber &number) { m_extraNumber = number; }
    qint64 extraLong() const { return m_extraLong; }
    void setExtraLong(qint64 value) { m_extraLong = value; }
    int extraInt() const { return m_extraInt; }
    void setExtraInt(int value) { m_extraInt = value; }

    // preferredId when it is positive, id otherwise.
    qint64 effectiveId() const;
    // Whether it is a mobile operator.
    bool isCellular() const;
    // Whether the barcode is long enough for every parameter's range, and at least one
    // parameter has a range.
    bool barcodeFits() const;
    // Takes over, by parameter name, the values of source that match this provider's own
    // patterns. False when a parameter that is not optional is left empty.
    bool fillValuesFrom(const ProviderInfo &source);

    // Every field but extraText9 and the barcode.
    bool operator==(const ProviderInfo &other) const;
    bool operator!=(const ProviderInfo &other) const { return !(*this == other); }

private:
    qint64 m_id = -1;
    qint64 m_preferredId = -1;
    ProviderGroup m_group;
    QString m_name;
    QString m_extraText1;
    QString m_extraText2;
    QString m_extraText3;
    QString m_extraText4;
    QString m_extraText5;
    QString m_extraText6;
    QString m_extraText7;
    QString m_extraText8;
    bool m_extraFlag1 = false;
    bool m_extraFlag2 = false;
    QList<ProviderParameter> m_parameters;
    QString m_extraText9;
    QString m_barcode;
    qtkit::FixNumber m_extraNumber;
    qint64 m_extraLong = 0;
    int m_extraInt = 0;
};
