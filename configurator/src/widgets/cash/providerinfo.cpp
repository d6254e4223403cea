/*
 * Builds a provider from a catalogue entry and works on its parameters as a set. A barcode is
 * checked against the ranges of all parameters, and values entered for one provider can be carried
 * over to another by parameter name. Patterns always come from the receiving provider, so a value
 * that suited the source may be refused here.
 */
#include "widgets/cash/providerinfo.h"

#include <QHash>

namespace {

const QString IdKey = QStringLiteral("id");
const QString NameKey = QStringLiteral("name");
const QString GroupIdKey = QStringLiteral("groupId");
const QString GroupNameKey = QStringLiteral("groupName");
const QString ParametersKey = QStringLiteral("parameters");

// The catalogue's group of the mobile operators.
constexpr qint64 CellularGroupId = 12;

} // namespace

ProviderInfo ProviderInfo::fromVariant(const QVariant &variant)
{
    const QVariantMap map = variant.toMap();
    ProviderInfo provider;
    // Keys are tested first so that an absent one leaves the default; converting a missing id
    // would give 0 instead of -1.
    if (map.contains(IdKey))
        provider.m_id = map.value(IdKey).toLongLong();
    if (map.contains(NameKey))
        provider.m_name = map.value(NameKey).toString();
    if (map.contains(GroupIdKey) && map.contains(GroupNameKey)) {
        provider.m_group.setId(map.value(GroupIdKey).toInt());
        provider.m_group.setName(map.value(GroupNameKey).toString());
    }
    const QVariantList parameters = map.value(ParametersKey).toList();
    for (const QVariant &parameter : parameters)
        provider.m_parameters.append(ProviderParameter::fromVariant(parameter));
    return provider;
}

qint64 ProviderInfo::effectiveId() const
{
    // The default preferredId of -1 falls through to the catalogue id, as does 0.
    return m_preferredId > 0 ? m_preferredId : m_id;
}

bool ProviderInfo::isCellular() const
{
    return m_group.id() == CellularGroupId;
}

bool ProviderInfo::barcodeFits() const
{
    if (m_barcode.isEmpty())
        return false;
    bool fitted = false;
    for (const ProviderParameter &parameter : m_parameters) {
        // Parameters without a range, with both ends at -1, place no demand on the barcode and do
        // not count as fitted.
        if (parameter.barcodeStart() < 0 || parameter.barcodeFinish() <= parameter.barcodeStart())
            continue;
        // Positions start at 0 and the finish is inclusive, so a range of 5 to 19 needs at least
        // 20 characters; with 19 the whole barcode is refused.
        if (parameter.barcodeFinish() >= m_barcode.size())
            return false;
        fitted = true;
    }
    return fitted;
}

bool ProviderInfo::fillValuesFrom(const ProviderInfo &source)
{
    QHash<QString, QString> sourceValues;
    for (const ProviderParameter &parameter : source.m_parameters) {
        // When the source repeats a name, its first parameter supplies the value.
        if (!sourceValues.contains(parameter.name()))
            sourceValues.insert(parameter.name(), parameter.value());
    }
    bool complete = true;
    for (ProviderParameter &parameter : m_parameters) {
        const auto it = sourceValues.constFind(parameter.name());
        // A value that is missing or refused by the pattern leaves the parameter's present value
        // in place, and that value can still make it complete.
        if (it != sourceValues.cend() && matchesWhole(parameter.regexp(), it.value()))
            parameter.setValue(it.value());
        // Only the parameter's own bit counts here, not its children as in isOptional(). The loop
        // goes on after an empty one so that the remaining parameters are still filled.
        if (!(parameter.flags() & ProviderParameter::OptionalFlag) && parameter.value().isEmpty())
            complete = false;
    }
    return complete;
}

bool ProviderInfo::operator==(const ProviderInfo &other) const
{
    return m_id == other.m_id && m_preferredId == other.m_preferredId && m_group == other.m_group
           && m_name == other.m_name && m_extraText1 == other.m_extraText1
           && m_extraText2 == other.m_extraText2 && m_extraText3 == other.m_extraText3
           && m_extraText4 == other.m_extraText4 && m_extraText5 == other.m_extraText5
           && m_extraText6 == other.m_extraText6 && m_extraText7 == other.m_extraText7
           && m_extraText8 == other.m_extraText8 && m_extraFlag1 == other.m_extraFlag1
           && m_extraFlag2 == other.m_extraFlag2 && m_parameters == other.m_parameters
           && m_extraNumber == other.m_extraNumber && m_extraLong == other.m_extraLong
           && m_extraInt == other.m_extraInt;
}
