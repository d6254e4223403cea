/*
 * Finds printer kinds in a fixed table by number or by model. A search without a match returns a
 * default PrinterInfo, whose kind 0 makes isValid() false, so callers check that before using the
 * result.
 */
#include "slipprint/printerinfo.h"

namespace frprint {

PrinterInfo::PrinterInfo(quint8 kind, const QString &model, const QString &name)
    : m_kind(kind)
    , m_model(model)
    , m_name(name)
{ }

QList<PrinterInfo> PrinterInfo::catalogue()
{
    // Built on the first call and kept; the lists returned share its data until one is changed.
    static const QList<PrinterInfo> printers = {
            {1, QStringLiteral("escpos80"), QStringLiteral("ESC/POS 80 mm")},
            {2, QStringLiteral("escpos58"), QStringLiteral("ESC/POS 58 mm")},
            {3, QStringLiteral("vkp80"), QStringLiteral("Custom VKP80")},
            {4, QStringLiteral("tg2480"), QStringLiteral("Custom TG2480")},
            {5, QStringLiteral("tmt20"), QStringLiteral("Epson TM-T20")},
            {6, QStringLiteral("tmt88"), QStringLiteral("Epson TM-T88")},
            {7, QStringLiteral("cts310"), QStringLiteral("Citizen CT-S310")},
            {8, QStringLiteral("tsp100"), QStringLiteral("Star TSP100")},
            {9, QStringLiteral("pp6900"), QStringLiteral("Posiflex PP-6900")},
            {ImageKind, QStringLiteral("png"), QStringLiteral("Изображение чека (PNG)")},
            {11, QStringLiteral("btpr180"), QStringLiteral("SNBC BTP-R180")},
    };
    return printers;
}

PrinterInfo PrinterInfo::byKind(quint8 kind)
{
    for (const PrinterInfo &info : catalogue()) {
        // The first match wins, so a new entry needs a number and a model no other entry has.
        // Number 0 must stay free, as it marks an invalid entry.
        if (info.m_kind == kind)
            return info;
    }
    return PrinterInfo();
}

PrinterInfo PrinterInfo::byModel(const QString &model)
{
    for (const PrinterInfo &info : catalogue()) {
        // The comparison is exact and minds case: "TMT20" does not find "tmt20".
        if (info.m_model == model)
            return info;
    }
    return PrinterInfo();
}

bool PrinterInfo::operator==(const PrinterInfo &other) const
{
    return m_kind == other.m_kind && m_model == other.m_model && m_name == other.m_name;
}

} // namespace frprint
