/*
 * Answers register reads of the emulated fiscal register through a table that maps a register
 * number to a small function producing its value. A lookup that finds a number runs its function,
 * and one that finds nothing gives the wrong-register error. The functions gather their data at
 * the moment of the read, from a snapshot of the device state, a copy of the current check, the
 * clock or the network adapters, so no register value is kept between reads. Registers without
 * data behind them get constants, whose variant type matters as much as their value. The adapter
 * and version texts are worked out in static functions that take their input as arguments.
 */
#include "frtasks/fscregisters.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscregmodeexecutor.h"

#include "qtkit/fixnumber.h"
#include "taxpapers/check.h"
#include "taxpapers/cycledata.h"
#include "vornframe/frprotocol.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkInterface>

namespace {

QVariantMap zeroMoney()
{
    return qtkit::FixNumber().toMap();
}

// Mode, sub-mode, the type of the open check and the numbers the next check and the next
// document will get.
QVariantMap modeAndCounters()
{
    // One snapshot serves the mode, the sub-mode and both counters, so they describe the same
    // moment; the check is fetched separately, as a copy. Both numbers are one past the last used:
    // with last check 41 and last document 107 the answer holds 42 and 108.
    const FscDeviceState state = FscDeviceState::snapshot();
    const FscFullState full = state.fullState();
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    // An empty slot and a check that is no longer open both read as type 0.
    const uint checkType = check && check->isOpened() ? check->checkType() : 0;
    return {{QStringLiteral("mode"), uint(state.mode())},
            {QStringLiteral("submode"), uint(state.subMode())},
            {QStringLiteral("state"), checkType},
            {QStringLiteral("num"), int(full.lastCheckNumber()) + 1},
            {QStringLiteral("docNum"), uint(full.fsStatus().lastDocNumber() + 1)}};
}

QVariantMap openCheckTotals()
{
    fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
    // With no check in the slot, a fresh one supplies the totals, so the map keeps its three keys
    // and their amount type. The reset touches the local pointer alone: no check gets opened by
    // reading this register.
    if (!check)
        check.reset(new fiscal::Check);
    return {{QStringLiteral("sum"), check->operationsTotal().toMap()},
            {QStringLiteral("balance"), check->balance().toMap()},
            {QStringLiteral("renting"), check->change().toMap()}};
}

int lastClosedShift()
{
    const fiscal::CycleData cycle = FscDeviceState::snapshot().cycleData();
    const int number = cycle.number();
    // Before the first shift the number is 0; without this test an unset bit below would give -1.
    if (number == 0)
        return 0;
    // Bit 0 of the cycle flags tells that the shift with this number is closed. With number 12, a
    // set bit gives 12; a clear bit means that 12 is still running, so the last closed one is 11.
    const bool closed = cycle.flags() & 0x01;
    return closed ? number : number - 1;
}

QVariantMap registration()
{
    const fiscal::RegData regData = FscDeviceState::snapshot().regData();
    return {{QStringLiteral("date"), regData.regDate()},
            {QStringLiteral("cycle"), int(FscDeviceState::snapshot().cycleData().number())},
            {QStringLiteral("inn"), regData.userInn().trimmed()},
            {QStringLiteral("regNumber"), regData.regNumeber().trimmed()}};
}

FscFullState fullState()
{
    return FscDeviceState::snapshot().fullState();
}

fiscal::FsStatus fsStatus()
{
    return fullState().fsStatus();
}

using Reader = QVariant (*)();

// Registers without a value of their own answer a constant of their type.
const int ZeroMoneyRegisters[] = {1, 2, 3, 11, 12, 32, 40, 46};
// Int and uint zeros are kept in separate lists because the variant type decides how a value is
// written in the answer. Moving a number from one list to the other changes the answer even though
// the value stays 0.
const int ZeroIntRegisters[] = {6, 7, 13, 14, 15, 16, 29, 30, 31, 36, 37, 39};
const int ZeroUintRegisters[] = {33, 34, 35, 43};
const int EmptyMapRegisters[] = {28, 41, 42};
constexpr int FIXED_4096_REGISTER = 25;

// The table is built once, on the first call, and is only read afterwards. It holds plain function
// pointers, so an entry must be a lambda without captures and has to fetch its data itself when it
// runs.
const QHash<int, Reader> &readers()
{
    static const QHash<int, Reader> table = [] {
        QHash<int, Reader> t {
                {FscRegisters::IntroductionsSum,
                 [] { return QVariant(fullState().introductionsSum().toMap()); }},
                {FscRegisters::PayoutsSum,
                 [] { return QVariant(fullState().payoutsSum().toMap()); }},
                {FscRegisters::IntroductionCount,
                 [] { return QVariant(int(quint16(fullState().introductions()))); }},
                {FscRegisters::PayoutCount, [] { return QVariant(int(fullState().payouts())); }},
                {FscRegisters::CashInDrawer, [] { return QVariant(fullState().cash().toMap()); }},
                {FscRegisters::CurrentDateTime,
                 [] { return QVariant(QDateTime::currentDateTime()); }},
                // The register never closes a shift on its own: it reports one open until
                // tomorrow.
                {FscRegisters::Shift,
                 [] {
                     return QVariant(QVariantMap {
                             {QStringLiteral("open"), true},
                             {QStringLiteral("closed"), QDateTime::currentDateTime().addDays(1)}});
                 }},
                {FscRegisters::ModeAndCounters, [] { return QVariant(modeAndCounters()); }},
                {FscRegisters::OpenCheckTotals, [] { return QVariant(openCheckTotals()); }},
                {FscRegisters::LastClosedShift, [] { return QVariant(lastClosedShift()); }},
                {FscRegisters::SerialNumber,
                 [] { return QVariant(qlonglong(FscDeviceState::snapshot().serialNumber())); }},
                {FscRegisters::ModelVersion,
                 [] {
                     const FscDeviceState state = FscDeviceState::snapshot();
                     return QVariant(FscRegisters::modelVersion(state.model(), state.version()));
                 }},
                {FscRegisters::LineWidth,
                 [] {
                     return QVariant(QVariantMap {{QStringLiteral("chars"), 48},
                                                  {QStringLiteral("pxs"), 625}});
                 }},
                {FscRegisters::Registrations,
                 [] {
                     const fiscal::FsLifeTimeData lifeTime = fsStatus().lifeTime();
                     return QVariant(QVariantMap {
                             {QStringLiteral("cur"), int(lifeTime.completedRegistrations())},
                             {QStringLiteral("av"), int(lifeTime.availableRegistrations())}});
                 }},
                {FscRegisters::Registration, [] { return QVariant(registration()); }},
                {FscRegisters::Power,
                 [] {
                     return QVariant(QVariantMap {{QStringLiteral("flags"), 0},
                                                  {QStringLiteral("volt"), 0},
                                                  {QStringLiteral("acc"), 0}});
                 }},
                {FscRegisters::OfflineDocuments,
                 [] { return QVariant(int(fsStatus().transportState().offlineDocsCount())); }},
                {FscRegisters::FirstOfflineDocument,
                 [] { return QVariant(fsStatus().transportState().firstDocDt()); }},
                {FscRegisters::FsNumber, [] { return QVariant(fsStatus().fsNumber()); }},
                {FscRegisters::FsExpiry,
                 [] { return QVariant(fsStatus().lifeTime().expirationDt()); }},
                {FscRegisters::IpAddress, [] { return QVariant(FscRegisters::ipAddress()); }},
        };
        // QHash::insert replaces an entry that has the same key, so a number put in one of these
        // lists as well as in the table above would lose its real reader without notice. The lists
        // and the enum values share no number, and together they cover 1 to 49.
        for (int r : ZeroMoneyRegisters)
            t.insert(r, [] { return QVariant(zeroMoney()); });
        for (int r : ZeroIntRegisters)
            t.insert(r, [] { return QVariant(0); });
        for (int r : ZeroUintRegisters)
            t.insert(r, [] { return QVariant(0u); });
        for (int r : EmptyMapRegisters)
            t.insert(r, [] { return QVariant(QVariantMap()); });
        t.insert(FIXED_4096_REGISTER, [] { return QVariant(4096); });
        return t;
    }();
    return table;
}

} // namespace

QVariant FscRegisters::value(int r, core::FrCmd::Result &error) const
{
    const QHash<int, Reader> &table = readers();
    const auto it = table.constFind(r);
    // The error is written on both paths, so the caller need not preset it. Numbers such as 0 or
    // 50 end here, with an invalid variant.
    if (it == table.cend()) {
        error = FrResult::WrongRegister;
        return QVariant();
    }
    error = FrResult::Ok;
    return (*it)();
}

QString FscRegisters::ipAddress(const QList<Adapter> &adapters)
{
    QStringList found;
    for (const Adapter &adapter : adapters) {
        if (!adapter.usable)
            continue;
        for (const QHostAddress &address : adapter.addresses) {
            bool isIpv4 = false;
            const quint32 ipv4 = address.toIPv4Address(&isIpv4);
            if (!isIpv4 || address.isLoopback())
                continue;
            // Written from the number, so that an IPv4-mapped address reads as IPv4 too.
            const QHostAddress plain(ipv4);
            // The tests run on the rebuilt address, so an IPv4-mapped one is judged by the IPv4
            // ranges it stands for. If nothing passes, the joined text is empty.
            if (plain.isLoopback() || plain.isLinkLocal())
                continue;
            found << plain.toString();
        }
    }
    return found.join(QStringLiteral("; "));
}

QString FscRegisters::ipAddress()
{
    QList<Adapter> adapters;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        Adapter adapter;
        // Adapters that are down or loopback still go into the list, marked as not usable; the
        // other overload skips them, so the choice is made in one place.
        adapter.usable = interface.flags().testFlag(QNetworkInterface::IsUp)
                         && !interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            adapter.addresses << entry.ip();
        adapters << adapter;
    }
    return ipAddress(adapters);
}

// Splits the version text into two numbers: "3.12" gives 3 and 12, "3.12.7" gives the same with
// the last part ignored, "45" gives 4 and 5, and "7" gives 7 and 0. A part that is not a number
// becomes 0, as toInt returns on failure.
QVariantMap FscRegisters::modelVersion(int model, const QString &version)
{
    int ver = 0;
    int subver = 0;
    if (version.contains(QLatin1Char('.'))) {
        // The text holds at least one dot, so split returns two parts or more and at(1) exists,
        // even for "3." where it is empty and reads as 0.
        const QStringList parts = version.split(QLatin1Char('.'));
        ver = parts.at(0).toInt();
        subver = parts.at(1).toInt();
    } else if (version.size() >= 2) {
        ver = version.left(1).toInt();
        subver = version.mid(1, 1).toInt();
    } else {
        ver = version.toInt();
    }
    return {{QStringLiteral("model"), model},
            {QStringLiteral("ver"), ver},
            {QStringLiteral("subver"), subver}};
}
