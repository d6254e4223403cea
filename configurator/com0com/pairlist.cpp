/*
 * Keeps the null-modem pairs in memory and in one JSON file, an object whose "pairs" array has an
 * entry for each pair. The file is read whole by load() and written whole by save(); the methods
 * between them change memory alone, so a caller loads, changes and then saves. Entries are checked
 * while loading, whereas append() takes a pair as it is given.
 */
#include "pairlist.h"

#include "qtkit/durablefile.h"
#include "qtkit/folderownerrights.h"
#include "qtkit/virtualserialports.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {

const QString PairsKey = QStringLiteral("pairs");
const QString NumberKey = QStringLiteral("number");
const QString PortAKey = QStringLiteral("portA");
const QString PortBKey = QStringLiteral("portB");
const QString RelayKey = QStringLiteral("relay");

// Fills the pair as it goes, so after false it may hold half-read values. A missing number or
// relay reads as -1, which fails the range checks.
bool readPair(const QJsonValue &value, NullModemPair *pair)
{
    const QJsonObject object = value.toObject();
    pair->number = object.value(NumberKey).toInt(-1);
    pair->portA = object.value(PortAKey).toString();
    pair->portB = object.value(PortBKey).toString();
    // A process id, which the relay's arguments must confirm before anything is sent to it.
    const double relay = object.value(RelayKey).toDouble(-1);
    // The range is tested before the cast, because converting a double that qint64 cannot hold is
    // undefined. 0 passes, as a pair without a relay; 2147483648 turns into -1 and fails the pair.
    pair->relay = relay >= 0 && relay <= std::numeric_limits<int>::max() ? qint64(relay) : -1;
    return pair->number >= 0 && pair->number < PairList::MaxPairs && pair->relay >= 0
           && qtkit::VirtualSerialPorts::isPortName(pair->portA)
           && qtkit::VirtualSerialPorts::isPortName(pair->portB);
}

} // namespace

PairList::PairList(const QString &path)
    : m_path(path)
{ }

bool PairList::load()
{
    m_pairs.clear();
    // Stays in scope until load() returns, so the existence check and the read both happen while
    // it is held.
    const qtkit::FolderOwnerRights rights(m_path);
    if (!rights.isHeld()) {
        qWarning().noquote() << "The pair list is not read:" << rights.errorString();
        return false;
    }
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "The pair list" << m_path
                             << "cannot be read:" << file.errorString();
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonValue pairs = document.object().value(PairsKey);
    // One bad entry fails the whole list: a list kept in part would lose the other pairs at the
    // next save.
    bool valid = error.error == QJsonParseError::NoError && pairs.isArray();
    for (const QJsonValue &value : pairs.toArray()) {
        NullModemPair pair;
        // After the first bad entry readPair() is no longer called and default pairs are appended;
        // the clear below drops them.
        valid = valid && readPair(value, &pair);
        m_pairs.append(pair);
    }
    if (!valid) {
        qWarning().noquote() << "The pair list" << m_path << "is damaged; it is left as it is";
        m_pairs.clear();
    }
    return valid;
}

// The process id goes out as a JSON number; a double holds every id that load() accepts exactly.
bool PairList::save() const
{
    QJsonArray pairs;
    for (const NullModemPair &pair : m_pairs) {
        pairs.append(QJsonObject {{NumberKey, pair.number},
                                  {PortAKey, pair.portA},
                                  {PortBKey, pair.portB},
                                  {RelayKey, double(pair.relay)}});
    }
    QString error;
    if (!qtkit::DurableFile::write(m_path, QJsonDocument(QJsonObject {{PairsKey, pairs}}).toJson(),
                                   &error)) {
        qWarning().noquote() << "The pair list cannot be written:" << error;
        return false;
    }
    return true;
}

bool PairList::holds(const QString &port) const
{
    for (const NullModemPair &pair : m_pairs) {
        if (pair.portA == port || pair.portB == port)
            return true;
    }
    return false;
}

// With pairs 0, 1 and 3 listed the result is 2, so the number of a removed pair is given out
// again.
int PairList::freeNumber() const
{
    for (int number = 0; number < MaxPairs; ++number) {
        const bool taken = std::any_of(
                m_pairs.cbegin(), m_pairs.cend(),
                [number](const NullModemPair &pair) { return pair.number == number; });
        if (!taken)
            return number;
    }
    return -1;
}

void PairList::append(const NullModemPair &pair)
{
    m_pairs.append(pair);
}

// When no pair has the number, the list and the caller's pair stay untouched.
bool PairList::take(int number, NullModemPair *pair)
{
    for (int i = 0; i < m_pairs.size(); ++i) {
        if (m_pairs.at(i).number == number) {
            *pair = m_pairs.takeAt(i);
            return true;
        }
    }
    return false;
}

// A number that is not listed changes nothing.
void PairList::setRelay(int number, qint64 relay)
{
    for (NullModemPair &pair : m_pairs) {
        if (pair.number == number)
            pair.relay = relay;
    }
}
