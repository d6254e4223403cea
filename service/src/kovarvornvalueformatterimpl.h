#pragma once

#include "vorncore/ivornvalueformatterimpl.h"

class QDateTime;
class FscDeviceState;

// What the protocol core asks the service about the emulated register: the device state
// record that answers 0x3F, and the model, name and version, taken from the bus settings
// whenever one of them is missing. Called from the host workers' threads; keeps nothing.
class KovarVornValueFormatterImpl : public core::IVornValueFormatterImpl
{
public:
    static constexpr int STATE_DATA_SIZE = 29;

    QByteArray stateData() override;
    void refresh() override;

    // The record for a device state at a moment.
    static QByteArray stateData(const FscDeviceState &state, const QDateTime &now);
};
