#include "vorncore/frpasswords.h"

#include <atomic>

namespace core {

namespace {

std::atomic<bool> cashiersChanged {false};

} // namespace

FrPasswords::FrPasswords()
    : ZunderSettingsTable(NUMBER)
{ }

bool FrPasswords::isChanged() const
{
    return cashiersChanged.load();
}

void FrPasswords::setIsChanged(bool changed)
{
    cashiersChanged.store(changed);
}

void FrPasswords::contentSaved(bool changed)
{
    if (changed)
        cashiersChanged.store(true);
}

} // namespace core
