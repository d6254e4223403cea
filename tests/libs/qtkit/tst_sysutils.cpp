/*
 * Checks that date, time and zone settings go through an exchangeable backend, here a fake one
 * that records them. The backend is shared by the test functions, so the recorded counts depend on
 * what ran before.
 */
#include "qtkit/sysutils.h"

#include <QtTest>

using qtkit::SysUtils;

class TestSysUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fakeBackendIsChosenByEnvironment();
    void fakeBackendRecordsAndLeavesTheClock();
    void zoneOutOfRangeIsRefused();
    void injectedBackendTakesOver();
};

void TestSysUtils::fakeBackendIsChosenByEnvironment()
{
    // The variable must be set before the program starts; the test does not set it itself.
    QCOMPARE(qgetenv("QTKIT_SYSTEM_CLOCK"), QByteArray("fake"));
    QVERIFY(dynamic_cast<qtkit::FakeClockBackend *>(SysUtils::backend()));
}

void TestSysUtils::fakeBackendRecordsAndLeavesTheClock()
{
    auto *fake = dynamic_cast<qtkit::FakeClockBackend *>(SysUtils::backend());
    QVERIFY(fake);
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5, 6));
    QVERIFY(SysUtils::setDateTime(past));
    QVERIFY(SysUtils::setDate(QDate(2002, 3, 4)));
    QVERIFY(SysUtils::setTime(QTime(7, 8, 9)));
    QVERIFY(SysUtils::setTimeZone(5));
    int hours = 0;
    QVERIFY(SysUtils::getTimeZone(hours));
    QCOMPARE(hours, 5);

    QCOMPARE(fake->dateTimes.size(), 3);
    QCOMPARE(fake->dateTimes.first(), past);
    // Only the date is compared, as setDate() gives no time; the next line does the reverse.
    QCOMPARE(fake->dateTimes.at(1).date(), QDate(2002, 3, 4));
    QCOMPARE(fake->dateTimes.at(2).time(), QTime(7, 8, 9));
    QCOMPARE(fake->timeZones, QList<int> {5});
    // The machine's clock did not move.
    QVERIFY(QDate::currentDate().year() > 2020);
    // An invalid date and time is refused.
    QVERIFY(!SysUtils::setDateTime(QDateTime()));
}

void TestSysUtils::zoneOutOfRangeIsRefused()
{
    QVERIFY(!SysUtils::setTimeZone(15));
    QVERIFY(!SysUtils::setTimeZone(-13));
}

void TestSysUtils::injectedBackendTakesOver()
{
    qtkit::FakeClockBackend own;
    SysUtils::setBackend(&own);
    QVERIFY(SysUtils::setTimeZone(-3));
    // The backend is a local object, so it must be taken out before the function ends.
    SysUtils::setBackend(nullptr);
    QCOMPARE(own.timeZones, QList<int> {-3});
}

QTEST_GUILESS_MAIN(TestSysUtils)
#include "tst_sysutils.moc"
