#include "frtasks/fscregisters.h"

#include "frtasks/fscdevicestate.h"
#include "frtasks/fscregmodeexecutor.h"

#include "qtkit/fixnumber.h"
#include "taxpapers/check.h"
#include "taxpapers/cycledata.h"
#include "vornframe/frprotocol.h"

#include <QDateTime>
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
    const FscDeviceState state = FscDeviceState::snapshot();
    const FscFullState full = state.fullState();
    const fiscal::PBaseCheck check = FscRegModeExecutor::currentCheck();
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
    if (number == 0)
        return 0;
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

} // namespace

QVariant FscRegisters::value(int r, core::FrCmd::Result &error) const
{
    error = 0;
    const auto fsStatus = [] { return FscDeviceState::snapshot().fullState().fsStatus(); };
    switch (r) {
    case 1:
    case 2:
    case 3:
    case 11:
    case 12:
    case 32:
    case 40:
    case 46:
        return zeroMoney();
    case 4:
        return FscDeviceState::snapshot().fullState().introductionsSum().toMap();
    case 5:
        return FscDeviceState::snapshot().fullState().payoutsSum().toMap();
    case 6:
    case 7:
    case 13:
    case 14:
    case 15:
    case 16:
    case 29:
    case 30:
    case 31:
    case 36:
    case 37:
    case 39:
        return 0;
    case 8:
        return int(quint16(FscDeviceState::snapshot().fullState().introductions()));
    case 9:
        return int(FscDeviceState::snapshot().fullState().payouts());
    case 10:
        return FscDeviceState::snapshot().fullState().cash().toMap();
    case 17:
        return QDateTime::currentDateTime();
    case 18:
        // The register never closes a shift on its own: it reports one open until tomorrow.
        return QVariantMap {{QStringLiteral("open"), true},
                            {QStringLiteral("closed"), QDateTime::currentDateTime().addDays(1)}};
    case 19:
        return modeAndCounters();
    case 20:
        return openCheckTotals();
    case 21:
        return lastClosedShift();
    case 22:
        return qlonglong(FscDeviceState::snapshot().serialNumber());
    case 23: {
        const FscDeviceState state = FscDeviceState::snapshot();
        return modelVersion(state.model(), state.version());
    }
    case 24:
        return QVariantMap {{QStringLiteral("chars"), 48}, {QStringLiteral("pxs"), 625}};
    case 25:
        return 4096;
    case 26: {
        const fiscal::FsLifeTimeData lifeTime = fsStatus().lifeTime();
        return QVariantMap {{QStringLiteral("cur"), int(lifeTime.completedRegistrations())},
                            {QStringLiteral("av"), int(lifeTime.availableRegistrations())}};
    }
    case 27:
        return registration();
    case 28:
    case 41:
    case 42:
        return QVariantMap();
    case 33:
    case 34:
    case 35:
    case 43:
        return 0u;
    case 38:
        return QVariantMap {{QStringLiteral("flags"), 0},
                            {QStringLiteral("volt"), 0},
                            {QStringLiteral("acc"), 0}};
    case 44:
        return int(fsStatus().transportState().offlineDocsCount());
    case 45:
        return fsStatus().transportState().firstDocDt();
    case 47:
        return fsStatus().fsNumber();
    case 48:
        return fsStatus().lifeTime().expirationDt();
    case 49:
        return ipAddress();
    default:
        error = FrResult::WrongRegister;
        return QVariant();
    }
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
        adapter.usable = interface.flags().testFlag(QNetworkInterface::IsUp)
                         && !interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            adapter.addresses << entry.ip();
        adapters << adapter;
    }
    return ipAddress(adapters);
}

QVariantMap FscRegisters::modelVersion(int model, const QString &version)
{
    int ver = 0;
    int subver = 0;
    if (version.contains(QLatin1Char('.'))) {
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
