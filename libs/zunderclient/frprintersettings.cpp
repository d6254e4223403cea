/*
 * Converts the printer settings to and from a variant map, compares them by value and looks up the
 * model name for the chosen printer type. Both directions share the same key constants, so a map
 * written here can be read back. Reading is more lenient than writing: a key may be absent.
 */
#include "zunderclient/frprintersettings.h"

#include "taxpapers/mapreader.h"

#include <limits>

namespace core {

namespace {
const QString KEY_TYPE = QStringLiteral("type");
const QString KEY_PORT_NAME = QStringLiteral("portName");
const QString KEY_BAUDRATE = QStringLiteral("baudrate");
const QString KEY_SYMBOLS_PER_LINE = QStringLiteral("symbolsPerLine");
const QString KEY_EMPTY_STRINGS = QStringLiteral("emptyStringsEtEnd");

// Upper limit for the numbers that are cast to int below; a larger value would not fit.
constexpr quint64 INT_MAX_VALUE = quint64(std::numeric_limits<int>::max());
} // namespace

QString FrPrinterSettings::printerModel() const
{
    // The model is derived from the type on each call, so it is not part of the map.
    return frprint::PrinterInfo::byKind(m_type).model();
}

QVariantMap FrPrinterSettings::toMap() const
{
    return {{KEY_TYPE, uint(m_type)},
            {KEY_PORT_NAME, m_portName},
            {KEY_BAUDRATE, m_baudrate},
            {KEY_SYMBOLS_PER_LINE, m_symbolsPerLine},
            {KEY_EMPTY_STRINGS, m_emptyStringsEtEnd}};
}

bool FrPrinterSettings::setMap(const QVariantMap &map)
{
    // Absent keys take the values of a fresh object, not the current ones, so a partial map resets
    // the settings it leaves out.
    const FrPrinterSettings defaults;
    fiscal::MapReader reader(map, "printer settings");
    m_type = PrinterDeviceType(
            reader.numberOr(KEY_TYPE, std::numeric_limits<quint8>::max(), defaults.m_type));
    m_portName = reader.has(KEY_PORT_NAME) ? reader.text(KEY_PORT_NAME) : defaults.m_portName;
    m_baudrate = int(reader.numberOr(KEY_BAUDRATE, INT_MAX_VALUE, defaults.m_baudrate));
    m_symbolsPerLine
            = int(reader.numberOr(KEY_SYMBOLS_PER_LINE, INT_MAX_VALUE, defaults.m_symbolsPerLine));
    m_emptyStringsEtEnd
            = int(reader.numberOr(KEY_EMPTY_STRINGS, INT_MAX_VALUE, defaults.m_emptyStringsEtEnd));
    reader.report();
    // The fields have been assigned by now even when the result is false.
    return !reader.hasProblems();
}

bool FrPrinterSettings::operator==(const FrPrinterSettings &other) const
{
    return m_type == other.m_type && m_portName == other.m_portName
           && m_baudrate == other.m_baudrate && m_symbolsPerLine == other.m_symbolsPerLine
           && m_emptyStringsEtEnd == other.m_emptyStringsEtEnd;
}

} // namespace core
