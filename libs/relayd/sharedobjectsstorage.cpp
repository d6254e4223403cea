/*
 * Holds, for the whole process, the bus objects by name and the expected answers by request uid,
 * in two separate tables under one mutex. An answer passes through expectAnswer, store,
 * waitForAnswer and takeCmd. Since store drops an answer without an expectation, expectAnswer has
 * to run before the request can be answered. No timer clears old expectations: they are swept when
 * another one is made or an answer comes in.
 */
#include "relayd/sharedobjectsstorage.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <deque>

namespace bus {

namespace {

struct Expected
{
    QDeadlineTimer expiry;
    // Tells two expectations of one uid apart. If a uid is expected with serial 1, taken, and
    // expected again with serial 2, the queue entry with serial 1 no longer matches and cannot
    // expire the second one.
    quint64 serial = 0;
    bool arrived = false;
    RelaydCommand answer;
};

struct Due
{
    QString uid;
    quint64 serial;
};

struct Store
{
    mutable QMutex mutex;
    QHash<QString, RelaydObject> objects;
    QHash<QString, Expected> expected;
    // The expectations in the order they were made, which with one lifetime is the
    // order they expire in: expiry looks at the oldest only. An entry whose answer was
    // taken meanwhile is passed over when it comes up.
    std::deque<Due> dueOrder;
    quint64 lastSerial = 0;
    QWaitCondition answerStored;
    int answerLifetime = 300000;

    bool isCurrent(const Due &due) const
    {
        const auto it = expected.constFind(due.uid);
        return it != expected.constEnd() && it->serial == due.serial;
    }

    void dropExpired()
    {
        while (!dueOrder.empty()) {
            const Due &due = dueOrder.front();
            const auto it = expected.find(due.uid);
            if (it != expected.end() && it->serial == due.serial) {
                // The oldest live expectation still has time, so the ones queued behind it are
                // left alone.
                if (!it->expiry.hasExpired())
                    break;
                expected.erase(it);
            }
            dueOrder.pop_front();
        }
        // Answers taken quickly leave their entries behind until they come up; do not
        // let them pile up for a whole lifetime.
        if (dueOrder.size() > 2 * size_t(expected.size()) + 64) {
            // With 10 live expectations the sweep starts at 85 entries, as 2 * 10 + 64 is 84. It
            // keeps the order of the rest and leaves one entry for each live expectation.
            dueOrder.erase(std::remove_if(dueOrder.begin(), dueOrder.end(),
                                          [this](const Due &due) { return !isCurrent(due); }),
                           dueOrder.end());
        }
    }
};

Store &theStore()
{
    static Store store;
    return store;
}

bool isOlder(const RelaydObject &candidate, const RelaydObject &held)
{
    // Without two valid times nothing counts as older, so the new copy replaces the held one.
    // Equal times replace it too.
    return candidate.dateTime().isValid() && held.dateTime().isValid()
           && candidate.dateTime() < held.dateTime();
}

} // namespace

void SharedObjectsStorage::store(const RelaydObject &object)
{
    if (object.name().isEmpty())
        return;
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    const auto held = s.objects.constFind(object.name());
    if (held != s.objects.constEnd() && isOlder(object, *held))
        return;
    s.objects.insert(object.name(), object);
}

void SharedObjectsStorage::storeDelivered(const RelaydObject &object)
{
    if (object.name().isEmpty())
        return;
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    s.objects.insert(object.name(), object);
}

void SharedObjectsStorage::expectAnswer(const QString &uid)
{
    if (uid.isEmpty())
        return;
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    s.dropExpired();
    // A repeated call keeps the first expiry, and an answer that has already arrived.
    if (s.expected.contains(uid))
        return;
    Expected entry;
    entry.expiry = QDeadlineTimer(s.answerLifetime);
    entry.serial = ++s.lastSerial;
    s.expected.insert(uid, entry);
    s.dueOrder.push_back({uid, entry.serial});
}

bool SharedObjectsStorage::store(const RelaydCommand &answer)
{
    if (!answer.isAnswer())
        return false;
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    // Sweeping before the lookup makes an answer that comes after its expiry count as unexpected.
    s.dropExpired();
    const auto it = s.expected.find(answer.parentUid());
    if (it == s.expected.end())
        return false;
    it->arrived = true;
    it->answer = answer;
    // All waiters share this condition whatever uid they wait for, so waking just one could wake
    // the wrong one.
    s.answerStored.wakeAll();
    return true;
}

bool SharedObjectsStorage::get(const QString &name, RelaydObject &object) const
{
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    const auto it = s.objects.constFind(name);
    if (it == s.objects.constEnd())
        return false;
    object = *it;
    return true;
}

RelaydObject SharedObjectsStorage::get(const QString &name) const
{
    RelaydObject object;
    get(name, object);
    return object;
}

void SharedObjectsStorage::remove(const QString &name)
{
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    s.objects.remove(name);
}

bool SharedObjectsStorage::containsAnswer(const QString &uid) const
{
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    const auto it = s.expected.constFind(uid);
    return it != s.expected.constEnd() && it->arrived;
}

bool SharedObjectsStorage::waitForAnswer(const QString &uid, int msecs) const
{
    const QDeadlineTimer deadline(msecs);
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    for (;;) {
        // Looked up afresh in each round, because wait() releases the mutex and the table may
        // change meanwhile. The answer is checked before the deadline, so one stored at the last
        // moment still counts, and 0 msecs makes a single check.
        const auto it = s.expected.constFind(uid);
        if (it != s.expected.constEnd() && it->arrived)
            return true;
        if (deadline.hasExpired())
            return false;
        s.answerStored.wait(&s.mutex, deadline);
    }
}

RelaydCommand SharedObjectsStorage::takeCmd(const QString &uid)
{
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    // For an unknown uid take() gives a default entry, whose arrived is false. Taking before the
    // answer has come cancels the expectation; its queue entry stays until a sweep.
    const Expected taken = s.expected.take(uid);
    return taken.arrived ? taken.answer : RelaydCommand();
}

void SharedObjectsStorage::setAnswerLifetime(int msecs)
{
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    // Applies to expectations made from now on; those already made keep their expiry.
    s.answerLifetime = msecs;
}

} // namespace bus
