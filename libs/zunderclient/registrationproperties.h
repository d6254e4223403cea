#pragma once

#include <QList>
#include <QSharedPointer>

namespace fiscal {
class FiscalDocPropertyBase;
class RegData;
} // namespace fiscal

namespace core {

// The registration data as the fiscal-document properties of its tags, the form in
// which the registration page shows and sends them.
class RegistrationProperties
{
public:
    // One property per registration tag the document library knows: the texts, the
    // agent and tax-system bytes, and every operating flag as a yes or no.
    static QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> fromRegData(
            const fiscal::RegData &regData);
};

} // namespace core
