/*
 * Rebuilds the receipt of a registered check from the server's answer. The answer's properties are
 * read into a map and handed to the check, then laid over the local registration data. A sale or
 * correction document is built from check and data, filled up from the same map and formatted as
 * text. The order matters: the check has to hold its final positions, and the document its data
 * and check, before complete() builds it.
 */
#include "srvapi/checkreceipt.h"

#include "slipprint/textprinterdocument.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/fscheck.h"
#include "taxpapers/fscorrectioncheck.h"
#include "vorncore/printdocumentformatter.h"
#include "zunderclient/ofdsettings.h"

#include <QDebug>

namespace {

using fiscal::PropertyTag;

// The tag has to be in the map: a missing one would give an empty pointer to dereference. Callers
// test contains() first.
QString text(const fiscal::FiscalDocPropertiesMap &properties, PropertyTag tag)
{
    return properties.value(tag)->value().toString();
}

// A level that is missing or of another type converts to an empty map or list, so an answer of the
// wrong shape simply has no properties.
QVariantList fiscalProperties(const QVariantMap &answer)
{
    return answer.value(QStringLiteral("document"))
            .toMap()
            .value(QStringLiteral("data"))
            .toMap()
            .value(QStringLiteral("fiscprops"))
            .toList();
}

PropertyTag tagOf(const QVariantMap &property)
{
    // A property without a readable tag number becomes tag 0.
    return PropertyTag(quint16(property.value(QStringLiteral("tag")).toUInt()));
}

// The answer's properties, each handed to the check as well.
fiscal::FiscalDocPropertiesMap answerProperties(fiscal::BaseCheck &check, const QVariantMap &answer)
{
    const fiscal::FiscalDocPropertyTemplateLoader templates;
    fiscal::FiscalDocPropertiesMap properties;
    for (const QVariant &item : fiscalProperties(answer)) {
        const QVariantMap map = item.toMap();
        const PropertyTag tag = tagOf(map);
        // Tags without a template are passed over silently; one whose value does not fit is
        // logged. Neither stops the rest of the receipt.
        const fiscal::PFiscalDocProperty property = templates[tag];
        if (!property)
            continue;
        if (!property->setMap(map)) {
            qWarning() << "The server's fiscal property" << fiscal::tagNumber(tag)
                       << "has a value that does not fit it; the receipt goes without it";
            continue;
        }
        properties.insert(tag, property);
        check.addProperty(property);
    }
    return properties;
}

// Works on its own copy, so the caller's registration data stays as it was. The OFD's INN is not
// among the values taken over, so the site lookup later goes by the local registration.
fiscal::RegData mergedRegData(fiscal::RegData regData,
                              const fiscal::FiscalDocPropertiesMap &properties)
{
    if (properties.contains(PropertyTag::BoxId))
        regData.setBoxId(text(properties, PropertyTag::BoxId));
    if (properties.contains(PropertyTag::FsNumber))
        regData.setFsNumber(text(properties, PropertyTag::FsNumber));
    if (properties.contains(PropertyTag::Cashier))
        regData.setCashier(text(properties, PropertyTag::Cashier));
    if (properties.contains(PropertyTag::CashierInn))
        regData.setCashierInn(text(properties, PropertyTag::CashierInn));
    if (properties.contains(PropertyTag::KktFfdVersion))
        regData.setFdfVersion(
                quint8(properties.value(PropertyTag::KktFfdVersion)->value().toUInt()));
    if (properties.contains(PropertyTag::FnsSite))
        regData.setFnsSite(text(properties, PropertyTag::FnsSite));
    return regData;
}

// Builds the document from the check and completes it with the answer's properties,
// its number and its fiscal sign.
void complete(fiscal::BaseFiscalDocument &document, fiscal::FiscalDocPropertiesMap properties)
{
    // Building comes first, because it makes the properties that are merged below.
    document.build(true);
    const fiscal::FiscalDocPropertiesMap built = document.properties();
    // What the document built fills the gaps only: when both sides have a cashier, the server's
    // stays and the built one is dropped.
    for (auto it = built.cbegin(); it != built.cend(); ++it) {
        if (!properties.contains(it.key()))
            properties.insert(it.key(), it.value());
    }
    // Without a number or sign in either source the document keeps the one it has. The number
    // stays in the map after it is read; the sign is taken out, so it has to be read before that.
    if (properties.contains(PropertyTag::DocNumber))
        document.setDocNumber(properties.value(PropertyTag::DocNumber)->value().toUInt());
    if (properties.contains(PropertyTag::FiscalSign))
        document.setFiscalCode(properties.value(PropertyTag::FiscalSign)->value().toUInt());
    // The fiscal sign prints as the document's own, not as one more property.
    properties.remove(PropertyTag::FiscalSign);
    document.setPropertiesMap(properties);
}

} // namespace

quint32 registeredDocNumber(const QVariantMap &answer)
{
    for (const QVariant &item : fiscalProperties(answer)) {
        const QVariantMap map = item.toMap();
        if (tagOf(map) != PropertyTag::DocNumber)
            continue;
        // A number that cannot be restored does not end the search; a later property with the same
        // tag may still give it.
        if (const fiscal::PFiscalDocProperty property
            = fiscal::FiscalDocPropertyTemplateLoader::fromMap(map))
            return property->value().toUInt();
    }
    return 0;
}

frprint::TextPrinterDocument registeredCheckReceipt(fiscal::BaseCheck &check,
                                                    const QVariantMap &answer,
                                                    const fiscal::RegData &regData, bool bso)
{
    // Kept aside before the check is emptied. Emptying comes before the answer is read, so that
    // positions it brings back replace the closed ones instead of joining them and being counted
    // twice.
    const QList<fiscal::CheckOperation> closedPositions = check.operations();
    check.setOperations({});
    const fiscal::FiscalDocPropertiesMap properties = answerProperties(check, answer);
    // A correction document lists no positions, so the answer brings none back: without
    // its own the correction would print a total of 0 and its payment as change.
    if (check.isCorrection() && !check.hasOperations())
        check.setOperations(closedPositions);
    const fiscal::RegData merged = mergedRegData(regData, properties);
    const core::PrintDocumentFormatter formatter;

    if (const auto *sale = dynamic_cast<const fiscal::Check *>(&check)) {
        fiscal::FsCheck document(bso);
        // Data and check go in before complete(), which builds the document from them.
        document.setRegData(merged);
        document.setCheck(*sale);
        complete(document, properties);
        // The site is set after complete() and only for an OFD in the supported list; with any
        // other INN the document's site is left alone.
        const auto ofd = core::OfdSettings::SUPPORTED_OFD.constFind(merged.ofdInn());
        const bool known = ofd != core::OfdSettings::SUPPORTED_OFD.constEnd();
        qWarning().noquote() << "OFD" << merged.ofdInn() << (known ? "true" : "false");
        if (known)
            document.setSite(ofd->url());
        return formatter.prepareFsCheck(document, false);
    }
    if (const auto *correction = dynamic_cast<const fiscal::CorrectionCheck *>(&check)) {
        fiscal::FsCorrectionCheck document(bso);
        document.setRegData(merged);
        document.setCheck(*correction);
        complete(document, properties);
        return formatter.prepareFsCorrectionCheck(document);
    }
    return frprint::TextPrinterDocument();
}
