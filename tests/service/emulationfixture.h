#pragma once

#include "vornframe/frtask.h"

#include <QTemporaryDir>

#include <initializer_list>

class VornPrinterProxy;

// The emulated register in a known state, for tests that run executors directly: device
// tables with their defaults in a folder of their own, the select mode with an empty full
// state, no printer state from the print service and no receipt printed yet. Make one per
// test function.
class EmulationFixture
{
public:
    EmulationFixture();
    ~EmulationFixture();

    bool isValid() const { return m_tables.isValid(); }

    // The state byte: mode << 4 | sub-mode.
    static void setState(quint8 state);
    static quint8 state();

    // The full state as the remote fiscal server reports it (long keys).
    static void setFullState(const QVariantMap &map);

    // The printer state as the print service publishes it, or none at all.
    static void publishPrinterState(quint32 errorBits);
    static void withdrawPrinterState();

    // The receipt printer of table 9: 10 renders to files and is never asked.
    static void setPrinterType(int type);

    // Runs one command through the executor of the current mode.
    static core::FrTask run(quint8 code, const QVariantMap &data = QVariantMap(),
                            VornPrinterProxy *printer = nullptr);

private:
    QTemporaryDir m_tables;
};

// Bytes written as numbers.
QByteArray bytes(std::initializer_list<int> values);
