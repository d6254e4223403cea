// The Linux stand-in of com0com's setup library: virtual null-modem pairs made of
// pseudo-terminals joined by a socat relay, with a link named after each port in the
// ports folder that kovar opens its serial line from.

#include "com0comsetup.h"
#include "nullmodemrelay.h"
#include "pairlist.h"

#include "qtkit/dircreator.h"
#include "qtkit/folderownerrights.h"
#include "qtkit/ownerlockfile.h"
#include "qtkit/virtualserialports.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <cstring>

namespace {

const QString PortParameter = QStringLiteral("PortName=");
const QString PairListName = QStringLiteral("pairs.json");
const QString LockName = QStringLiteral("pairs.lock");
constexpr int LockWaitMs = 10000;

// The port of a side's parameters, "PortName=COMn"; empty for anything else.
QString portOf(const char *parameters)
{
    if (!parameters)
        return {};
    const QString text = QString::fromUtf8(parameters);
    if (!text.startsWith(PortParameter))
        return {};
    const QString port = text.mid(PortParameter.size());
    return qtkit::VirtualSerialPorts::isPortName(port) ? port : QString();
}

// Copies whole items, each followed by the separator, and a closing zero byte into a
// caller's buffer of that size.
void copyOut(const QStringList &items, char separator, char *out, int size)
{
    QByteArray text;
    for (const QString &item : items) {
        const QByteArray bytes = item.toLatin1() + separator;
        if (text.size() + bytes.size() >= size)
            break;
        text += bytes;
    }
    std::memcpy(out, text.constData(), size_t(text.size()));
    out[text.size()] = '\0';
}

// Runs work on the pair list, one caller at a time across processes.
template<typename Work>
bool withPairs(Work work)
{
    const QString folder = qtkit::VirtualSerialPorts::folder();
    if (!qtkit::DirCreator::checkAndCreate(folder)) {
        qWarning().noquote() << "The ports folder" << folder << "cannot be made";
        return false;
    }
    qtkit::OwnerLockFile lock(folder + QLatin1Char('/') + LockName);
    if (!lock.tryLock(LockWaitMs)) {
        qWarning().noquote() << "The pair list in" << folder << "stays locked";
        return false;
    }
    PairList list(folder + QLatin1Char('/') + PairListName);
    return list.load() && work(folder, list);
}

// The port names that match the pattern and have a link in the folder or belong to a pair.
QStringList busyNames(const QString &folder, const PairList &list, const QString &pattern)
{
    const QRegularExpression matcher(QRegularExpression::wildcardToRegularExpression(pattern));
    const qtkit::FolderOwnerRights rights(folder);
    QStringList names
            = rights.isHeld() ? QDir(folder).entryList(QDir::Files | QDir::System) : QStringList();
    for (const NullModemPair &pair : list.pairs())
        names << pair.portA << pair.portB;
    QSet<QString> busy;
    for (const QString &name : qAsConst(names)) {
        if (qtkit::VirtualSerialPorts::isPortName(name) && matcher.match(name).hasMatch())
            busy.insert(name);
    }
    QStringList sorted(busy.cbegin(), busy.cend());
    sorted.sort();
    return sorted;
}

// Starts again the relays that are gone, after a restart of the computer for example, so
// that every pair listed works.
void revive(const QString &folder, PairList &list)
{
    bool changed = false;
    const QVector<NullModemPair> pairs = list.pairs();
    for (const NullModemPair &pair : pairs) {
        const NullModemRelay relay(folder, pair.portA, pair.portB);
        if (relay.isRunning(pair.relay))
            continue;
        qWarning().noquote() << "The relay of" << pair.portA << pair.portB << "is started again";
        list.setRelay(pair.number, relay.start());
        changed = true;
    }
    if (changed)
        list.save();
}

// socat reads these as its own syntax in the link options.
bool usableFolder(const QString &folder)
{
    static const QRegularExpression syntax(QStringLiteral("[,:!\"'\\\\]"));
    if (!folder.contains(syntax))
        return true;
    qWarning().noquote() << "The ports folder" << folder << "holds characters socat cannot take";
    return false;
}

} // namespace

bool ShowBusyNames(const char *pattern, char *names)
{
    if (!pattern || !names)
        return false;
    return withPairs([&](const QString &folder, PairList &list) {
        copyOut(busyNames(folder, list, QString::fromUtf8(pattern)), '\0', names,
                Com0ComBusyNamesSize);
        return true;
    });
}

bool ListPreparedDevices(char *devices)
{
    if (!devices)
        return false;
    return withPairs([&](const QString &folder, PairList &list) {
        revive(folder, list);
        QStringList lines;
        for (const NullModemPair &pair : list.pairs()) {
            lines << QStringLiteral("CNCA%1:%2%3").arg(pair.number).arg(PortParameter, pair.portA)
                  << QStringLiteral("CNCB%1:%2%3").arg(pair.number).arg(PortParameter, pair.portB);
        }
        copyOut(lines, '\n', devices, Com0ComDevicesSize);
        return true;
    });
}

bool InstallPorts(const char *, const char *parametersA, const char *parametersB, int)
{
    const QString portA = portOf(parametersA);
    const QString portB = portOf(parametersB);
    if (portA.isEmpty() || portB.isEmpty() || portA == portB) {
        qWarning() << "A pair needs two different port names COM1 to COM999, not"
                   << QString::fromUtf8(parametersA ? parametersA : "")
                   << QString::fromUtf8(parametersB ? parametersB : "");
        return false;
    }
    return withPairs([&](const QString &folder, PairList &list) {
        if (!usableFolder(folder))
            return false;
        const QStringList busy = busyNames(folder, list, QStringLiteral("COM*"));
        if (busy.contains(portA) || busy.contains(portB)) {
            qWarning().noquote() << "A pair of" << portA << portB << "would take a port in use";
            return false;
        }
        const int number = list.freeNumber();
        if (number < 0) {
            qWarning() << "No more pairs can be made";
            return false;
        }
        const NullModemRelay relay(folder, portA, portB);
        const qint64 pid = relay.start();
        if (pid == 0)
            return false;
        list.append({number, portA, portB, pid});
        if (list.save())
            return true;
        relay.stop(pid);
        return false;
    });
}

bool Remove(int pair)
{
    return withPairs([&](const QString &folder, PairList &list) {
        NullModemPair removed;
        if (!list.take(pair, &removed)) {
            qWarning() << "There is no pair" << pair;
            return false;
        }
        NullModemRelay(folder, removed.portA, removed.portB).stop(removed.relay);
        return list.save();
    });
}

bool InstallDriver(const char *)
{
    // Pseudo-terminals need no driver.
    return true;
}
