// How the register's client places are shared out while they are all taken: whose client
// gives its place up to a newcomer, and whose newcomer is turned away.

#include "vorncore/clientplaces.h"
#include "vorncore/peeraccount.h"

#include <QtTest>

using namespace core;

namespace {

const int Bound = 32;

QString local(uid_t uid)
{
    return PeerAccount::of(qtkit::SocketOwner::Peer {true, uid});
}

// A client of this computer whose account the kernel does not name.
QString unknown()
{
    return PeerAccount::of(qtkit::SocketOwner::Peer {true, std::nullopt});
}

QString remote()
{
    return PeerAccount::of(qtkit::SocketOwner::Peer {false, std::nullopt});
}

QStringList times(int count, const QString &share)
{
    QStringList shares;
    for (int i = 0; i < count; ++i)
        shares << share;
    return shares;
}

} // namespace

class TestClientPlaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullPlacesYieldToAShareThatHoldsFewer_data();
    void fullPlacesYieldToAShareThatHoldsFewer();
    void quietestClientGivesWay();
    void releasedPlaceIsFreeAgain();
};

void TestClientPlaces::fullPlacesYieldToAShareThatHoldsFewer_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("newcomer");
    // The share that gives a place up; empty when the newcomer is turned away.
    QTest::addColumn<QString>("yielding");

    const QStringList nobodys = times(Bound, local(65534));
    QTest::newRow("another account holds every place, a local account comes")
            << nobodys << local(1000) << local(65534);
    QTest::newRow("another account holds every place and comes again")
            << nobodys << local(65534) << QString();
    QTest::newRow("another account holds every place, an unknown local one comes")
            << nobodys << unknown() << local(65534);

    // Clients of other computers count as one, whatever addresses they come from: the kernel
    // names no account for any of them.
    const QStringList remotes = times(Bound, remote());
    QTest::newRow("other computers hold every place, a local account comes")
            << remotes << local(1000) << remote();
    QTest::newRow("other computers hold every place, another one comes")
            << remotes << remote() << QString();

    // Local clients whose account stays unknown count as one.
    const QStringList unknowns = times(Bound, unknown());
    QTest::newRow("unknown local accounts hold every place, a known one comes")
            << unknowns << local(1000) << unknown();
    QTest::newRow("unknown local accounts hold every place, another one comes")
            << unknowns << unknown() << QString();

    QStringList halves = times(Bound / 2, local(1000)) + times(Bound / 2, remote());
    QTest::newRow("two equal shares, one of them comes again") << halves << remote() << QString();
    QStringList mostAndOne = times(Bound - 1, remote()) << local(1000);
    QTest::newRow("the share that holds one comes again, the most gives one up")
            << mostAndOne << local(1000) << remote();
    const QStringList nearlyEven
            = times(11, remote()) + times(10, unknown()) + times(11, local(1000));
    // It would then hold as many as the most: it would take a place only to give it back.
    QTest::newRow("a share one below the most comes again") << nearlyEven << unknown() << QString();
}

void TestClientPlaces::fullPlacesYieldToAShareThatHoldsFewer()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, newcomer);
    QFETCH(QString, yielding);
    ClientPlaces places(Bound);
    for (int i = 0; i < taken.size(); ++i)
        places.take(ClientPlaces::Id(i), taken.at(i));
    QVERIFY(places.isFull());

    const std::optional<ClientPlaces::Yield> yield = places.yieldTo(newcomer);
    QCOMPARE(yield.has_value(), !yielding.isEmpty());
    if (!yield)
        return;
    QCOMPARE(yield->share, yielding);
    QCOMPARE(yield->held, int(taken.count(yielding)));
    QCOMPARE(places.shareOf(yield->id), yielding);
}

// The client whose last bytes came first gives way, not the one that came first.
void TestClientPlaces::quietestClientGivesWay()
{
    ClientPlaces places(Bound);
    for (int i = 0; i < Bound; ++i)
        places.take(ClientPlaces::Id(i), remote());
    for (int i = 0; i < Bound; ++i) {
        if (i != 5)
            places.touch(ClientPlaces::Id(i));
    }
    places.touch(ClientPlaces::Id(0));
    std::optional<ClientPlaces::Yield> yield = places.yieldTo(local(1000));
    QVERIFY(yield);
    QCOMPARE(yield->id, ClientPlaces::Id(5));

    places.release(5);
    places.take(ClientPlaces::Id(100), local(1000));
    yield = places.yieldTo(local(1001));
    QVERIFY(yield);
    QCOMPARE(yield->id, ClientPlaces::Id(1));
}

void TestClientPlaces::releasedPlaceIsFreeAgain()
{
    ClientPlaces places(2);
    places.take(1, remote());
    QVERIFY(!places.isFull());
    places.take(2, remote());
    QVERIFY(places.isFull());
    places.release(1);
    QVERIFY(!places.isFull());
    places.take(3, unknown());
    places.clear();
    QVERIFY(!places.isFull());
    QVERIFY(!places.yieldTo(remote()));
}

QTEST_GUILESS_MAIN(TestClientPlaces)
#include "tst_clientplaces.moc"
