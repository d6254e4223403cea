#pragma once

#include "vornframe/frcmd.h"

#include <QHostAddress>
#include <QList>
#include <QVariant>

// The emulated register's registers, read with 0x91. Registers 1 to 49 exist; their
// values come from the device state with the remote fiscal server's full state, the open
// check, the computer's clock and its network adapters, or are constants. Reading one
// changes nothing.
//
// Each value has a fixed variant type (int, uint, qlonglong, date, date-time, text, a map
// or the map of a fixed-point amount), by which the protocol core writes it.
class FscRegisters
{
public:
    static constexpr int LAST_REGISTER = 49;

    // The registers with a value of their own; the others answer a constant of their type.
    enum Register : int {
        IntroductionsSum = 4,
        PayoutsSum = 5,
        IntroductionCount = 8,
        PayoutCount = 9,
        CashInDrawer = 10,
        CurrentDateTime = 17,
        Shift = 18,
        ModeAndCounters = 19,
        OpenCheckTotals = 20,
        LastClosedShift = 21,
        SerialNumber = 22,
        ModelVersion = 23,
        LineWidth = 24,
        Registrations = 26,
        Registration = 27,
        Power = 38,
        OfflineDocuments = 44,
        FirstOfflineDocument = 45,
        FsNumber = 47,
        FsExpiry = 48,
        IpAddress = 49,
    };

    // A network adapter as register 49 sees it.
    struct Adapter
    {
        // Up and not a loopback adapter.
        bool usable = false;
        QList<QHostAddress> addresses;
    };

    // The value of register r; error is 0, or FrResult::WrongRegister with an invalid value for a
    // register that does not exist.
    QVariant value(int r, core::FrCmd::Result &error) const;

    // Register 49: the IPv4 addresses of the usable adapters, in the order given, joined
    // with "; ". Loopback and link-local addresses are left out.
    static QString ipAddress(const QList<Adapter> &adapters);
    static QString ipAddress();

    // Register 23's version and subversion from the version text: the first two parts of a
    // dotted text, else its first two characters.
    static QVariantMap modelVersion(int model, const QString &version);
};
