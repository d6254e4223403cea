/*
 * Exercises a store that all SharedObjectsStorage handles in the process share, holding the latest
 * object under each name and the answers to requests under the request's uid. An answer passes
 * through fixed steps: expectAnswer() announces the request, store() accepts the answer,
 * containsAnswer() or waitForAnswer() notices it, and takeCmd() hands it out and forgets it.
 * Answers without such an announcement are turned away. As the store outlives each test, the tests
 * use names of their own and mostly take out the answers they leave behind.
 */
#include "relayd/sharedobjectsstorage.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using bus::RelaydCommand;
using bus::RelaydObject;
using bus::SharedObjectsStorage;

namespace {

// The version goes into the content so that two copies under one name can be told apart. An
// invalid time may be passed to get an object without one.
RelaydObject object(const QString &name, const QDateTime &time, int version)
{
    RelaydObject object;
    object.setName(name);
    object.genUid();
    object.setDateTime(time);
    object.setContent({{QStringLiteral("version"), version}});
    return object;
}

// The parent uid is what ties an answer to its request; the answer also gets a uid of its own. The
// value lets a test recognise which answer it got back.
RelaydCommand answerTo(const QString &uid, int value = 0)
{
    RelaydCommand answer;
    answer.setName(QStringLiteral("pong"));
    answer.genUid();
    answer.setParentUid(uid);
    answer.setParams({{QStringLiteral("value"), value}});
    return answer;
}

} // namespace

// The slots run one after another against the same store, so a name or uid reused in two of them
// could carry state from one to the other.
class TestSharedObjectsStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyHandleSeesOneStore();
    void absentObjectIsEmpty();
    void newerCopyReplacesOlder_data();
    void newerCopyReplacesOlder();
    void removedObjectIsGone();
    void answerIsKeptUnderTheRequestUid();
    void commandThatAnswersNothingIsNotKept();
    void answersNobodyWaitsForAreDropped_data();
    void answersNobodyWaitsForAreDropped();
    void floodOfUnaskedAnswersLeavesTheStoreEmpty();
    void untakenAnswersExpire();
    void waitEndsWhenTheAnswerIsStored();
    void waitForAnAnswerThatDoesNotComeEnds();
    void threadsShareTheStoreSafely();
};

// Each call goes through a new temporary handle that is gone by the end of the statement, so the
// object can only have been kept outside the handles.
void TestSharedObjectsStorage::everyHandleSeesOneStore()
{
    const RelaydObject stored
            = object(QStringLiteral("shared.one"), QDateTime::currentDateTime(), 1);
    SharedObjectsStorage().store(stored);

    RelaydObject read;
    QVERIFY(SharedObjectsStorage().get(stored.name(), read));
    QCOMPARE(read, stored);
    QCOMPARE(SharedObjectsStorage().get(stored.name()), stored);
}

// The two forms of get() report absence differently: one returns false and leaves the caller's
// object alone, the other returns an empty object. A caller of the second form has to look at the
// name.
void TestSharedObjectsStorage::absentObjectIsEmpty()
{
    SharedObjectsStorage storage;
    RelaydObject untouched = object(QStringLiteral("kept.as.is"), QDateTime(), 7);
    const RelaydObject before = untouched;
    QVERIFY(!storage.get(QStringLiteral("shared.absent"), untouched));
    QCOMPARE(untouched, before);
    QVERIFY(storage.get(QStringLiteral("shared.absent")).name().isEmpty());
    QVERIFY(storage.get(QStringLiteral("shared.absent")).content().isEmpty());
}

// Only an arriving copy that is provably older is dropped. Equal times let the later arrival win,
// and so does a missing time on either side, even when the arriving copy is dated a year back.
void TestSharedObjectsStorage::newerCopyReplacesOlder_data()
{
    QTest::addColumn<QDateTime>("heldTime");
    QTest::addColumn<QDateTime>("arrivingTime");
    QTest::addColumn<bool>("replaced");

    const QDateTime now = QDateTime::currentDateTime();
    QTest::newRow("newer") << now << now.addMSecs(1) << true;
    QTest::newRow("same time") << now << now << true;
    QTest::newRow("older") << now << now.addMSecs(-1) << false;
    QTest::newRow("arriving without time") << now << QDateTime() << true;
    QTest::newRow("held without time") << QDateTime() << now.addYears(-1) << true;
}

void TestSharedObjectsStorage::newerCopyReplacesOlder()
{
    QFETCH(QDateTime, heldTime);
    QFETCH(QDateTime, arrivingTime);
    QFETCH(bool, replaced);

    // The row's tag is part of the name, so no row finds the copy left by the row before it.
    const QString name
            = QStringLiteral("shared.versioned.%1").arg(QString::fromUtf8(QTest::currentDataTag()));
    SharedObjectsStorage storage;
    const RelaydObject held = object(name, heldTime, 1);
    const RelaydObject arriving = object(name, arrivingTime, 2);
    storage.store(held);
    storage.store(arriving);
    QCOMPARE(storage.get(name), replaced ? arriving : held);
}

void TestSharedObjectsStorage::removedObjectIsGone()
{
    SharedObjectsStorage storage;
    storage.store(object(QStringLiteral("shared.removed"), QDateTime::currentDateTime(), 1));
    storage.remove(QStringLiteral("shared.removed"));
    RelaydObject read;
    QVERIFY(!storage.get(QStringLiteral("shared.removed"), read));
}

void TestSharedObjectsStorage::answerIsKeptUnderTheRequestUid()
{
    RelaydCommand request;
    request.genUid();
    const RelaydCommand answer = answerTo(request.uid(), 5);

    SharedObjectsStorage storage;
    // Has to come before store(), which turns away answers that nobody announced. The next line
    // shows that announcing alone does not count as having an answer.
    storage.expectAnswer(request.uid());
    QVERIFY(!storage.containsAnswer(request.uid()));
    QVERIFY(storage.store(answer));
    QVERIFY(storage.containsAnswer(request.uid()));
    // The answer's own uid is no key to it; only the uid of the request is.
    QVERIFY(!storage.containsAnswer(answer.uid()));

    // Taken through another handle, and taken once: afterwards the store has no answer for this
    // request, and a second takeCmd() returns an empty command.
    QCOMPARE(SharedObjectsStorage().takeCmd(request.uid()), answer);
    QVERIFY(!storage.containsAnswer(request.uid()));
    QVERIFY(storage.takeCmd(request.uid()).name().isEmpty());
}

// A request has no parent uid. The second check makes sure that it was not filed under the empty
// uid, where all such commands would end up together.
void TestSharedObjectsStorage::commandThatAnswersNothingIsNotKept()
{
    RelaydCommand request;
    request.setName(QStringLiteral("ping"));
    request.genUid();
    SharedObjectsStorage storage;
    storage.store(request);
    QVERIFY(!storage.containsAnswer(request.uid()));
    QVERIFY(!storage.containsAnswer(QString()));
}

// An empty "expected" means that nothing is announced at all. "takenBefore" has the caller take
// the answer before it has come, which also ends the waiting for it.
void TestSharedObjectsStorage::answersNobodyWaitsForAreDropped_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("takenBefore");

    // A peer answering a request this process never sent, or a stranger's forgery.
    QTest::newRow("never asked") << QString() << false;
    QTest::newRow("other request asked") << QStringLiteral("asked-request") << false;
    // The call gave up waiting (takeCmd found nothing); the answer comes late.
    QTest::newRow("given up") << QStringLiteral("unasked-request") << true;
}

void TestSharedObjectsStorage::answersNobodyWaitsForAreDropped()
{
    QFETCH(QString, expected);
    QFETCH(bool, takenBefore);

    SharedObjectsStorage storage;
    if (!expected.isEmpty())
        storage.expectAnswer(expected);
    if (takenBefore)
        QVERIFY(storage.takeCmd(expected).name().isEmpty());
    // The refusal is checked from every side: the result of store(), the lookup, a wait of zero
    // that returns at once, and the take.
    QVERIFY(!storage.store(answerTo(QStringLiteral("unasked-request"))));
    QVERIFY(!storage.containsAnswer(QStringLiteral("unasked-request")));
    QVERIFY(!storage.waitForAnswer(QStringLiteral("unasked-request"), 0));
    QVERIFY(storage.takeCmd(QStringLiteral("unasked-request")).name().isEmpty());
    // Withdraws the announcement that the "other request asked" row would otherwise leave in the
    // shared store.
    if (!expected.isEmpty())
        storage.takeCmd(expected);
}

// Unasked answers must neither pile up nor push out one that is awaited. The awaited answer is
// stored halfway, after 10001 refused ones and before another 9999, and must still be there at the
// end.
void TestSharedObjectsStorage::floodOfUnaskedAnswersLeavesTheStoreEmpty()
{
    constexpr int Flood = 20000;
    SharedObjectsStorage storage;
    const QString asked = QStringLiteral("asked-amid-the-flood");
    storage.expectAnswer(asked);
    for (int i = 0; i < Flood; ++i) {
        QVERIFY(!storage.store(answerTo(QStringLiteral("flood-%1").arg(i), i)));
        if (i == Flood / 2)
            QVERIFY(storage.store(answerTo(asked, 7)));
    }
    for (int i = 0; i < Flood; ++i)
        QVERIFY(!storage.containsAnswer(QStringLiteral("flood-%1").arg(i)));
    QVERIFY(storage.waitForAnswer(asked, 0));
    QCOMPARE(storage.takeCmd(asked).params().value(QStringLiteral("value")).toInt(), 7);
}

// Announcements made with a lifetime of 0 are over at once, and raising the lifetime afterwards
// must not revive them. Both old answers are refused, while the one announced under the longer
// lifetime is kept.
void TestSharedObjectsStorage::untakenAnswersExpire()
{
    SharedObjectsStorage storage;
    // The lifetime is a static setting for the whole store, so the tests that follow run with
    // whatever value was set last here.
    SharedObjectsStorage::setAnswerLifetime(0);
    const RelaydCommand forgotten = answerTo(QStringLiteral("forgotten-request"));
    const RelaydCommand unanswered = answerTo(QStringLiteral("unanswered-request"));
    storage.expectAnswer(forgotten.parentUid());
    storage.expectAnswer(unanswered.parentUid());
    // Expiry is looked at when the store is next used.
    SharedObjectsStorage::setAnswerLifetime(300000);
    const RelaydCommand fresh = answerTo(QStringLiteral("fresh-request"));
    storage.expectAnswer(fresh.parentUid());
    QVERIFY(!storage.store(forgotten));
    QVERIFY(!storage.containsAnswer(forgotten.parentUid()));
    QVERIFY(storage.store(fresh));
    QVERIFY(storage.containsAnswer(fresh.parentUid()));
    storage.takeCmd(fresh.parentUid());
    QVERIFY(!storage.store(unanswered));
}

// The waiting side runs in the test's thread and a second thread plays the bus. Both uids are
// announced before that thread starts; otherwise its answers could arrive unannounced and be
// refused.
void TestSharedObjectsStorage::waitEndsWhenTheAnswerIsStored()
{
    const RelaydCommand answer = answerTo(QStringLiteral("awaited-request"));
    SharedObjectsStorage().expectAnswer(answer.parentUid());
    SharedObjectsStorage().expectAnswer(QStringLiteral("other-request"));
    // A bound no test run reaches: only the answer can end the wait in time.
    const QDeadlineTimer bound(std::chrono::minutes(10));
    std::unique_ptr<QThread> bus(QThread::create([&answer] {
        // Gives the main thread time to enter the wait, so that the wake-up is tested and not just
        // the case where the answer is already there.
        QThread::msleep(50);
        // An answer to a different request comes first and must not end the wait for this one.
        SharedObjectsStorage().store(answerTo(QStringLiteral("other-request")));
        SharedObjectsStorage().store(answer);
    }));
    bus->start();
    SharedObjectsStorage storage;
    QVERIFY(storage.waitForAnswer(answer.parentUid(), int(bound.remainingTime())));
    QVERIFY(!bound.hasExpired());
    QCOMPARE(storage.takeCmd(answer.parentUid()), answer);
    // The thread reads the local answer by reference, and a QThread must not be destroyed while it
    // runs, so it is joined before the function ends.
    QVERIFY(bus->wait(60000));
    storage.takeCmd(QStringLiteral("other-request"));
}

// Another request's answer is already in the store, so a wait that looked for just any answer
// would succeed wrongly. Both a short wait and one of zero have to report failure.
void TestSharedObjectsStorage::waitForAnAnswerThatDoesNotComeEnds()
{
    SharedObjectsStorage storage;
    storage.expectAnswer(QStringLiteral("another-request"));
    storage.expectAnswer(QStringLiteral("unanswered-request"));
    QVERIFY(storage.store(answerTo(QStringLiteral("another-request"))));
    QVERIFY(!storage.waitForAnswer(QStringLiteral("unanswered-request"), 50));
    QVERIFY(!storage.waitForAnswer(QStringLiteral("unanswered-request"), 0));
    storage.takeCmd(QStringLiteral("another-request"));
    storage.takeCmd(QStringLiteral("unanswered-request"));
}

// Eight threads make 500 rounds each, 4000 requests in all. The answers have uids of their own and
// must come back exact, while a single object name is written by all the threads at once.
void TestSharedObjectsStorage::threadsShareTheStoreSafely()
{
    constexpr int Threads = 8;
    constexpr int Rounds = 500;
    // Failures are counted, because a QVERIFY inside the lambda would only return from the lambda
    // and leave the test function running.
    std::atomic<int> mismatches {0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is captured by value, since the loop variable changes and ends before
        // the threads use it.
        threads.emplace_back(QThread::create([t, &mismatches] {
            SharedObjectsStorage storage;
            const QString shared = QStringLiteral("shared.contended");
            for (int i = 0; i < Rounds; ++i) {
                const QString uid = QStringLiteral("thread-%1-request-%2").arg(t).arg(i);
                storage.expectAnswer(uid);
                storage.store(answerTo(uid, i));
                storage.store(object(shared, QDateTime::currentDateTime(), i));
                RelaydObject read;
                // Any thread may have written the object last, so the version cannot be predicted.
                // Nobody removes it, though, so reading must succeed and give the right name.
                if (!storage.get(shared, read) || read.name() != shared)
                    ++mismatches;
                // The lookup comes first and the take second, since taking removes the answer. The
                // value must equal this round's number, which would reveal an answer mixed up with
                // another round's.
                if (!storage.containsAnswer(uid)
                    || storage.takeCmd(uid).params().value(QStringLiteral("value")) != i)
                    ++mismatches;
            }
        }));
    }
    // Started only after all have been created, which brings the threads closer together and makes
    // them contend more.
    for (auto &thread : threads)
        thread->start();
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));
    // Read after every thread has been joined, so the count is final.
    QCOMPARE(mismatches.load(), 0);
}

QTEST_GUILESS_MAIN(TestSharedObjectsStorage)
#include "tst_sharedobjectsstorage.moc"
