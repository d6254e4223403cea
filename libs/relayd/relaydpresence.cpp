#include "relayd/relaydpresence.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace bus {

namespace {

struct Record
{
    QHash<QString, QSet<QString>> clients;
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
    static Records records;
    return records;
}

} // namespace

bool RelaydPresence::isAbsent(const QString &busName)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    bool known = false;
    for (const Record &record : qAsConst(r.records)) {
        if (!record.complete)
            continue;
        if (record.clients.contains(busName))
            return false;
        known = true;
    }
    return known;
}

quint64 RelaydPresence::addRecord()
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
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

void RelaydPresence::breakOff(quint64 record)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    const auto it = r.records.find(record);
    if (it != r.records.end())
        it->complete = false;
}

void RelaydPresence::arrived(quint64 record, const QString &busName, const QString &presenceKey)
{
    Records &r = theRecords();
    QMutexLocker locker(&r.mutex);
    const auto it = r.records.find(record);
    if (it != r.records.end())
        it->clients[busName].insert(presenceKey);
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
    clients->remove(presenceKey);
    if (clients->isEmpty())
        it->clients.erase(clients);
}

} // namespace bus
