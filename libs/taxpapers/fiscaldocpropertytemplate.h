#pragma once

#include "taxpapers/propertytag.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace fiscal {

// What the library knows of one fiscal tag: its value type and size on the wire, its name
// and how it prints. Built once per process by FiscalDocPropertyTemplateLoader.
struct FiscalDocPropertyTemplate
{
    enum ValueType {
        StringValue, // CP866 text of at most size characters
        UIntValue, // unsigned little-endian number of exactly size bytes
        BoolValue, // one byte, 0 or 1
        MoneyValue, // kopecks, unsigned little-endian of 1 to size bytes
        QuantityValue, // decimal-point position byte, then unsigned little-endian
        DateTimeValue, // seconds since 1970 of the wall-clock time, 4 bytes
        BytesValue, // raw bytes, at most size of them
        CompositeValue, // nested tags listed in children
    };
    enum PrintForm { LabelAndValue, ValueOnly };

    PropertyTag tag = PropertyTag(0);
    ValueType type = StringValue;
    int size = 0;
    QString name; // the tag's full name
    QString label; // the short name printed before the value
    PrintForm printForm = LabelAndValue;
    QMap<quint64, QString> valueNames; // texts of enumerated values
    QStringList bitNames; // texts of flag bits, bit 0 first
    QList<PropertyTag> children; // tags a composite may hold
};

} // namespace fiscal
