/*
 * Keeps one process-wide table of presence records behind a single mutex and works out from it how
 * the clients of a bus name can be reached. A receiver adds a record, restarts it for a new
 * connection, feeds it through arrived and left, and marks it complete; stateOf merges the
 * complete records into one answer. A call that gives the number of a record no longer in the
 * table changes nothing, so messages may still trickle in after removeRecord.
 */
#include "relayd/relaydpresence.h"

#include <QHash>
#include <QMutex>

namespace bus {

namespace {

const QByteArray Online("online");
const QByteArray Away("away");
const QByteArray Confirms("confirms");

struct Announcement
{
    RelaydPresence::Word word;
    QDeadlineTimer until;
};

struct Record
{
    // By bus name, then by presence key.
    QHash<QString, QHash<QString, Announcement>> clients;
    bool complete = false;
};

struct Records
{
    QMutex mutex;
    QHash<quint64, Record> records;
    quint64 lastRecord = 0;
};

Records &theRecords()
{
    // Built on first use; the language lets one thread construct it while others wait, so no
    // caller has to set it up.
    static Records records;
    return records;
}

RelaydPresence::State stateOfClient(const Announcement &announcement)
{
    const RelaydPresence::Word &word = announcement.word;
    // An online word counts whatever its deadline says; until is looked at for an away word only.
    if (word.online)
        return word.confirms ? RelaydPresence::State::Confirming : RelaydPresence::State::Present;
    // Only a client that confirms leaves word that it is away; its session ends when the
    // word does.
    if (word.confirms && !announcement.until.hasExpired())
        return RelaydPresence::State::AwayConfirming;
    return RelaydPresence::State::Absent;
}

} // namespace

QByteArray RelaydPresence::payload(const Word &word)
{
    QByteArray text = word.online ? Online : Away;
    if (word.confirms)
        text += ' ' + Confirms;
    return text;
}

RelaydPresence::Word RelaydPresence::wordOf(const QByteArray &payload)
{
    const QList<QByteArray> parts = payload.split(' ');
    Word word;
    // Only a leading "away" means offline: "away confirms" gives online false and confirms true.
    // split returns at least one part even for an empty payload, so first() has something to read.
    word.online = parts.first() != Away;
    word.confirms = parts.contains(Confirms);
    return word;
}

RelaydPresence::State RelaydPresence::stateOf(const QString &busName)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    // The states are in the order of what they tell: one client that confirms is enough.
    bool known = false;
    State state = State::Absent;
    for (const Record &record : qAsConst(r.records)) {
        // Unknown is the smallest value of the enum and would win every qMin, so it stays out of
        // the merge and known decides about it at the end. With Confirming (1) in one record and
        // Present (3) in another, the result is Confirming.
        if (!record.complete)
            continue;
        known = true;
        for (const Announcement &announcement : record.clients.value(busName))
            state = qMin(state, stateOfClient(announcement));
    }
    return known ? state : State::Unknown;
}

bool RelaydPresence::isAbsent(const QString &busName)
{
    const State state = stateOf(busName);
    return state == State::Absent || state == State::AwayConfirming;
}

quint64 RelaydPresence::addRecord()
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    // Counted up before use, so the first record is 1, and the number of a removed record is not
    // handed out again.
    r.records.insert(++r.lastRecord, Record());
    return r.lastRecord;
}

void RelaydPresence::removeRecord(quint64 record)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    r.records.remove(record);
}

void RelaydPresence::restart(quint64 record)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    const auto it = r.records.find(record);
    if (it != r.records.end())
        *it = Record();
}

void RelaydPresence::complete(quint64 record)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    const auto it = r.records.find(record);
    if (it != r.records.end())
        it->complete = true;
}

// Unlike restart, this keeps the clients; the record merely stops counting in stateOf until it is
// complete again.
void RelaydPresence::breakOff(quint64 record)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    const auto it = r.records.find(record);
    if (it != r.records.end())
        it->complete = false;
}

// A later word under the same presence key replaces the earlier one, so a client that goes from
// online to away has one entry, not two.
void RelaydPresence::arrived(quint64 record, const QString &busName, const QString &presenceKey,
                             const Word &word, QDeadlineTimer until)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    const auto it = r.records.find(record);
    if (it != r.records.end())
        it->clients[busName].insert(presenceKey, {word, until});
}

void RelaydPresence::left(quint64 record, const QString &busName, const QString &presenceKey)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    const auto it = r.records.find(record);
    if (it == r.records.end())
        return;
    const auto clients = it->clients.find(busName);
    if (clients == it->clients.end())
        return;
    // Other connections under the same bus name keep their entries; the name itself goes with its
    // last key, so departed names do not pile up.
    clients->remove(presenceKey);
    if (clients->isEmpty())
        it->clients.erase(clients);
}

} // namespace bus
