/*
 * Converts a printer state to a map and back; a map that reads with problems comes back as an
 * error state.
 */
#include "slipprint/txtprintererror.h"

#include "taxpapers/mapreader.h"

namespace frprint {

const QString TxtPrinterError::OBJECT_NAME = QStringLiteral("printservice.printerError");

namespace {

const QString CodeKey = QStringLiteral("errorCode");
const QString TextKey = QStringLiteral("errorText");

} // namespace

TxtPrinterError::TxtPrinterError(quint32 errorCode, const QString &errorText)
    : m_errorCode(errorCode)
    , m_errorText(errorText)
{ }

QVariantMap TxtPrinterError::toMap() const
{
    return {{CodeKey, uint(m_errorCode)}, {TextKey, m_errorText}};
}

// Bits that ErrorBit does not name are kept, and hasError counts them too. A code of 0x200 read
// along with a problem ends as 0x201, so a printer that was only printing now shows an error.
void TxtPrinterError::setMap(const QVariantMap &map)
{
    fiscal::MapReader reader(map, "printer error");
    m_errorCode = quint32(reader.number(CodeKey, 0xFFFFFFFF));
    m_errorText = reader.text(TextKey, fiscal::MapReader::Optional);
    reader.report();
    // A state that cannot be read is no proof that the printer works.
    if (reader.hasProblems())
        m_errorCode |= NotConnected;
}

bool TxtPrinterError::operator==(const TxtPrinterError &other) const
{
    return m_errorCode == other.m_errorCode && m_errorText == other.m_errorText;
}

} // namespace frprint
