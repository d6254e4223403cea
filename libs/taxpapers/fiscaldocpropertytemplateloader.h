#pragma once

#include "taxpapers/fiscaldocpropertybase.h"

#include <QList>

namespace fiscal {

// The property templates of every fiscal tag the library knows, built once per process.
// Each lookup makes a new property of the tag's type, without a value.
class FiscalDocPropertyTemplateLoader
{
public:
    FiscalDocPropertyTemplateLoader();

    // Builds the templates now rather than at the first lookup.
    static void init();

    // A new property for the tag, or null when the library has no template for it.
    PFiscalDocProperty operator[](PropertyTag tag) const;
    static bool hasTemplate(PropertyTag tag);

    // A property of that tag holding the value; null when the tag is unknown or the
    // value is refused.
    static PFiscalDocProperty create(PropertyTag tag, const QVariant &value);
    // From {"tag": number, "value": ...}; null when unknown or refused.
    static PFiscalDocProperty fromMap(const QVariantMap &map);
    // From one tag block (tag, length, value; no prefix); null when the tag is unknown or
    // the length or the value does not fit it.
    static PFiscalDocProperty fromTlv(const QByteArray &block);
    // Cuts concatenated tag blocks apart; ok is false when a length runs past the end.
    static QList<QByteArray> splitBlocks(const QByteArray &blocks, bool *ok);
};

} // namespace fiscal
