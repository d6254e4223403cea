/*
 * Reads a parameter from the catalogue, checks its value against a pattern and writes it out as a
 * map. Parameters form a tree through their child items: toMap() and the comparison descend
 * through all levels, while isOptional() looks one level down. The map is no full copy, since the
 * extraLong and extraText fields and valueValid are not written to it.
 */
#include "widgets/cash/providerparameter.h"

#include <QRegExp>

namespace {

const QString NameKey = QStringLiteral("name");
const QString LabelKey = QStringLiteral("label");
const QString PosKey = QStringLiteral("pos");
const QString CheckLabelKey = QStringLiteral("checkLabel");
const QString RegexpKey = QStringLiteral("regexp");
const QString MaskKey = QStringLiteral("mask");
const QString DataKey = QStringLiteral("data");
const QString KindKey = QStringLiteral("kind");
const QString ValueKey = QStringLiteral("value");
const QString FlagsKey = QStringLiteral("flags");
const QString BarcodeStartKey = QStringLiteral("barcodeStart");
const QString BarcodeFinishKey = QStringLiteral("barcodeFinish");
const QString ItemsKey = QStringLiteral("items");
const QString ValuesKey = QStringLiteral("values");
// The catalogue spells the pattern's key differently from the map form.
const QString CatalogueRegexpKey = QStringLiteral("regExp");

bool setPosition(int &field, const QVariant &pos)
{
    // The field is reset first, so a failed call also discards an earlier position. The text "12"
    // gives 12, while "12a" leaves -1.
    field = -1;
    // A null variant of an integer type would convert successfully to 0, a real barcode position,
    // so null is refused before the conversion.
    if (!pos.isValid() || pos.isNull())
        return false;
    bool ok = false;
    const int number = pos.toInt(&ok);
    if (ok)
        field = number;
    return ok;
}

void insertText(QVariantMap &map, const QString &key, const QString &text, bool compact)
{
    if (!compact || !text.isEmpty())
        map.insert(key, text);
}

} // namespace

bool matchesWhole(const QString &pattern, const QString &text)
{
    QRegExp expression(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    // exactMatch() must consume the whole text: \d{10} accepts ten digits but not eleven. An empty
    // pattern therefore matches only an empty text.
    return expression.isValid() && expression.exactMatch(text);
}

ProviderParameter ProviderParameter::fromVariant(const QVariant &variant)
{
    const QVariantMap map = variant.toMap();
    ProviderParameter parameter;
    const auto take = [&map](const QString &key, QString &field) {
        const auto it = map.constFind(key);
        // An absent key leaves the field as it is; a key that is present overwrites it, even with
        // an empty text.
        if (it != map.cend())
            field = it.value().toString();
    };
    take(NameKey, parameter.m_name);
    take(LabelKey, parameter.m_label);
    take(CheckLabelKey, parameter.m_checkLabel);
    take(MaskKey, parameter.m_mask);
    take(CatalogueRegexpKey, parameter.m_regexp);
    return parameter;
}

bool ProviderParameter::setBarcodeStart(const QVariant &pos)
{
    return setPosition(m_barcodeStart, pos);
}

bool ProviderParameter::setBarcodeFinish(const QVariant &pos)
{
    return setPosition(m_barcodeFinish, pos);
}

bool ProviderParameter::isOptional() const
{
    const bool own = m_flags & OptionalFlag;
    // Its own bit settles the matter at once, and a parameter without children has nothing else to
    // go by.
    if (m_items.isEmpty() || own)
        return own;
    // One required child makes the whole parameter required: children with flags 0x08 and 0x09
    // give true, 0x08 and 0x01 give false. A child's own children are not asked.
    for (const ProviderParameter &item : m_items) {
        if (!(item.m_flags & OptionalFlag))
            return false;
    }
    return true;
}

void ProviderParameter::setCheckedValue(const QVariant &value, const QString &pattern)
{
    m_value = value.toString();
    // The text is stored even when it fails, so callers must look at valueValid(). A null variant
    // is invalid even if the pattern accepts an empty text. setValue() does not update this flag,
    // so it describes the last checked value only until then.
    m_valueValid = !value.isNull() && matchesWhole(pattern, m_value);
}

QVariantMap ProviderParameter::toMap(bool compact) const
{
    QVariantMap map;
    map.insert(NameKey, m_name);
    insertText(map, LabelKey, m_label, compact);
    map.insert(PosKey, m_pos);
    insertText(map, CheckLabelKey, m_checkLabel, compact);
    insertText(map, RegexpKey, m_regexp, compact);
    insertText(map, MaskKey, m_mask, compact);
    insertText(map, DataKey, m_data, compact);
    map.insert(KindKey, m_kind);
    // Written even when empty and compact, like the name; position, kind and flags are written
    // too, with -1 or 0 when unset.
    map.insert(ValueKey, m_value);
    map.insert(FlagsKey, m_flags);
    // The two ends are written together or not at all: a start of 5 with a finish of -1 leaves
    // both keys out.
    if (m_barcodeStart >= 0 && m_barcodeFinish >= 0) {
        map.insert(BarcodeStartKey, m_barcodeStart);
        map.insert(BarcodeFinishKey, m_barcodeFinish);
    }
    // In the full form a parameter without children still gets the key, with an empty list.
    if (!compact || !m_items.isEmpty()) {
        QVariantList items;
        for (const ProviderParameter &item : m_items)
            items.append(item.toMap(true));
        map.insert(ItemsKey, items);
    }
    if (!compact || !m_values.isEmpty())
        map.insert(ValuesKey, m_values);
    return map;
}

bool ProviderParameter::operator==(const ProviderParameter &other) const
{
    // Comparing the items calls this operator for each pair of children, so their order matters
    // and differences at any depth count.
    return m_extraLong1 == other.m_extraLong1 && m_extraLong2 == other.m_extraLong2
           && m_extraLong3 == other.m_extraLong3 && m_name == other.m_name
           && m_label == other.m_label && m_pos == other.m_pos && m_checkLabel == other.m_checkLabel
           && m_regexp == other.m_regexp && m_mask == other.m_mask && m_value == other.m_value
           && m_extraText1 == other.m_extraText1 && m_extraText2 == other.m_extraText2
           && m_extraText3 == other.m_extraText3 && m_kind == other.m_kind && m_data == other.m_data
           && m_items == other.m_items && m_values == other.m_values && m_flags == other.m_flags;
}
