#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One payment detail a provider asks of the customer (a phone number, a contract number):
// its prompt, its caption on the receipt, the pattern and input mask of its value. A
// parameter may hold child parameters.
class ProviderParameter
{
public:
    // From one catalogue object: "name", "label", "checkLabel", "regExp" and "mask"; every
    // other field keeps its default. Anything but an object gives an empty parameter.
    static ProviderParameter fromVariant(const QVariant &variant);

    qint64 extraLong1() const { return m_extraLong1; }
    void setExtraLong1(qint64 value) { m_extraLong1 = value; }
    qint64 extraLong2() const { return m_extraLong2; }
    void setExtraLong2(qint64 value) { m_extraLong2 = value; }
    qint64 extraLong3() const { return m_extraLong3; }
    void setExtraLong3(qint64 value) { m_extraLong3 = value; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The prompt shown above the input.
    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    int pos() const { return m_pos; }
    void setPos(int pos) { m_pos = pos; }
    // The caption printed on the receipt before the value.
    QString checkLabel() const { return m_checkLabel; }
    void setCheckLabel(const QString &label) { m_checkLabel = label; }
    QString regexp() const { return m_regexp; }
    void setRegexp(const QString &pattern) { m_regexp = pattern; }
    QString mask() const { return m_mask; }
    void setMask(const QString &mask) { m_mask = mask; }
    QString value() const { return m_value; }
    void setValue(const QString &value) { m_value = value; }
    QString extraText1() const { return m_extraText1; }
    void setExtraText1(const QString &text) { m_extraText1 = text; }
    QString extraText2() const { return m_extraText2; }
    void setExtraText2(const QString &text) { m_extraText2 = text; }
    QString extraText3() const { return m_extraText3; }
    void setExtraText3(const QString &text) { m_extraText3 = text; }
    qint64 kind() const { return m_kind; }
    void setKind(qint64 kind) { m_kind = kind; }
    QString data() const { return m_data; }
    void setData(const QString &data) { m_data = data; }
    // First and last (inclusive) position of the value in a payment barcode; -1 for none.
    int barcodeStart() const { return m_barcodeStart; }
    void setBarcodeStart(int pos) { m_barcodeStart = pos; }
    int barcodeFinish() const { return m_barcodeFinish; }
    void setBarcodeFinish(int pos) { m_barcodeFinish = pos; }
    // False, leaving -1, for a null variant or one that is not a whole number.
    bool setBarcodeStart(const QVariant &pos);
    bool setBarcodeFinish(const QVariant &pos);
    QList<ProviderParameter> items() const { return m_items; }
    QList<ProviderParameter> &items() { return m_items; }
    void setItems(const QList<ProviderParameter> &items) { m_items = items; }
    QVariantMap values() const { return m_values; }
    void setValues(const QVariantMap &values) { m_values = values; }
    bool valueValid() const { return m_valueValid; }
    void setValueValid(bool valid) { m_valueValid = valid; }
    int flags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }

    bool flagBit0() const { return m_flags & 0x01; }
    bool flagBit1() const { return m_flags & 0x02; }
    bool flagBit2() const { return m_flags & 0x04; }
    // Whether the customer may leave it empty: its own optional bit, or, for a parameter
    // with children and without that bit, the optional bits of all its direct children.
    bool isOptional() const;

    // value becomes the text of the variant; it is valid when it is not null and matches
    // the whole of pattern.
    void setCheckedValue(const QVariant &value, const QString &pattern);

    // compact leaves out empty texts, empty values and an empty list of children; the
    // children are always written compact.
    QVariantMap toMap(bool compact) const;

    // Every field but the barcode positions and valueValid.
    bool operator==(const ProviderParameter &other) const;
    bool operator!=(const ProviderParameter &other) const { return !(*this == other); }

    // The flag that marks a parameter the customer may leave empty.
    static constexpr int OptionalFlag = 0x08;

private:
    qint64 m_extraLong1 = -1;
    qint64 m_extraLong2 = -1;
    qint64 m_extraLong3 = -1;
    QString m_name;
    QString m_label;
    int m_pos = -1;
    QString m_checkLabel;
    QString m_regexp;
    QString m_mask;
    QString m_value;
    QString m_extraText1;
    QString m_extraText2;
    QString m_extraText3;
    qint64 m_kind = -1;
    QString m_data;
    int m_barcodeStart = -1;
    int m_barcodeFinish = -1;
    QList<ProviderParameter> m_items;
    QVariantMap m_values;
    bool m_valueValid = false;
    int m_flags = 0;
};

// Whether text is, as a whole, matched by pattern (case-sensitive); an invalid pattern
// matches nothing.
bool matchesWhole(const QString &pattern, const QString &text);
