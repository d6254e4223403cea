#include "relayd/sharedobjectsstorage.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QWaitCondition>

namespace bus {

namespace {

struct Answer
{
    RelaydCommand command;
    QDeadlineTimer expiry;
};

struct Store
{
    mutable QMutex mutex;
    QHash<QString, RelaydObject> objects;
    QHash<QString, Answer> answers;
    QWaitCondition answerStored;
    int answerLifetime = 300000;
};

Store &theStore()
{
    static Store store;
    return store;
}

bool isOlder(const RelaydObject &candidate, const RelaydObject &held)
{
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

void SharedObjectsStorage::store(const RelaydCommand &answer)
{
    if (!answer.isAnswer())
        return;
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    for (auto it = s.answers.begin(); it != s.answers.end();)
        it = it->expiry.hasExpired() ? s.answers.erase(it) : std::next(it);
    s.answers.insert(answer.parentUid(), {answer, QDeadlineTimer(s.answerLifetime)});
    s.answerStored.wakeAll();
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
    return s.answers.contains(uid);
}

bool SharedObjectsStorage::waitForAnswer(const QString &uid, int msecs) const
{
    const QDeadlineTimer deadline(msecs);
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    while (!s.answers.contains(uid)) {
        if (deadline.hasExpired())
            return false;
        s.answerStored.wait(&s.mutex, deadline);
    }
    return true;
}

RelaydCommand SharedObjectsStorage::takeCmd(const QString &uid)
{
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    return s.answers.take(uid).command;
}

void SharedObjectsStorage::setAnswerLifetime(int msecs)
{
    Store &s = theStore();
    QMutexLocker locker(&s.mutex);
    s.answerLifetime = msecs;
}

} // namespace bus
