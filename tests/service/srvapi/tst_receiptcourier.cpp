// The receipts of registered checks on their way to the print service: when one counts as
// delivered, depending on what the print service says of itself on the bus, when it goes
// again and why, and that reports of an earlier copy change nothing.

#include "support/environmentoverride.h"
#include "support/logcapture.h"

#include "relayd/relaydmetatypes.h"
#include "relayd/relaydpresence.h"
#include "slipprint/printservicesettings.h"
#include "slipprint/textprinterdocument.h"
#include "srvapi/lastreceipt.h"
#include "srvapi/owedreceipts.h"
#include "srvapi/receiptcourier.h"
#include "srvapi/servertimings.h"

#include <QTemporaryDir>
#include <QtTest>

using bus::RelaydDelivery;
using State = bus::RelaydPresence::State;

Q_DECLARE_METATYPE(bus::RelaydPresence::State)

namespace {

QString printServiceName()
{
    return frprint::PrintServiceSettings::SERVICE_BUSNAME;
}

// The waits the tests sit out.
constexpr int RetryMs = 50;
constexpr int ConfirmMs = 300;

// What the bus says of the print service, as the service's own message receiver records it.
class PrintServiceWord
{
public:
    PrintServiceWord()
        : m_record(bus::RelaydPresence::addRecord())
    {
        bus::RelaydPresence::complete(m_record);
    }
    ~PrintServiceWord() { bus::RelaydPresence::removeRecord(m_record); }

    void set(State state, QDeadlineTimer until = QDeadlineTimer::Forever)
    {
        const QString key = QStringLiteral("key");
        bus::RelaydPresence::left(m_record, printServiceName(), key);
        bus::RelaydPresence::complete(m_record);
        bus::RelaydPresence::Word word;
        switch (state) {
        case State::Unknown:
            bus::RelaydPresence::breakOff(m_record);
            return;
        case State::Absent:
            return;
        case State::Present:
            break;
        case State::Confirming:
            word.confirms = true;
            break;
        case State::AwayConfirming:
            word.online = false;
            word.confirms = true;
            break;
        }
        bus::RelaydPresence::arrived(m_record, printServiceName(), key, word, until);
    }

private:
    const quint64 m_record;
};

// A profile of its own, for the checks on disk and the last receipt.
struct Profile
{
    Profile() { environment.set("ALLUSERSPROFILE", QFile::encodeName(folder.path())); }

    QTemporaryDir folder;
    EnvironmentOverride environment;
};

struct Copy
{
    QString receiptId;
    quint64 number;
    bool askConfirmation;
};

// The courier, the copies it hands the bus, and the print service's word.
struct Courier
{
    Courier()
    {
        ServerTimings timings;
        timings.receiptRetryMs = RetryMs;
        timings.receiptConfirmMs = ConfirmMs;
        ServerTimings::setCurrent(timings);
        QObject::connect(&courier, &ReceiptCourier::print, &courier,
                         [this](const frprint::TextPrinterDocument &, const QString &id,
                                quint64 copy, bool ask) {
                             copies << Copy {id, copy, ask};
                         });
    }
    ~Courier() { ServerTimings::setCurrent(ServerTimings()); }

    // A registered check's receipt, on disk as the server client keeps it.
    QString deliver(const QString &id)
    {
        CheckSpool::Entry entry;
        entry.sessionId = id;
        entry.registered = true;
        if (!spool.add(entry))
            return QString();
        OwedReceipts::add(id);
        frprint::TextPrinterDocument receipt;
        frprint::DocumentBlock block;
        block.setText({id});
        receipt.addBlock(block);
        courier.deliver(entry, receipt);
        return id;
    }
    // What the bus made of the last copy.
    void report(RelaydDelivery delivery)
    {
        courier.receiptDelivered(copies.constLast().receiptId, copies.constLast().number, delivery);
    }
    int onDisk() const { return QDir(spool.pendingFolder()).entryList(QDir::Files).size(); }
    QStringList ids() const
    {
        QStringList sent;
        for (const Copy &copy : copies)
            sent << copy.receiptId;
        return sent;
    }

    Profile profile;
    CheckSpool spool;
    ReceiptCourier courier {&spool};
    QList<Copy> copies;
    PrintServiceWord printService;
};

} // namespace

class TestReceiptCourier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void routedReceiptCountsAsThePrintServiceHasIt_data();
    void routedReceiptCountsAsThePrintServiceHasIt();
    void printServiceThatConfirmsNothingGetsEachReceiptOnce_data();
    void printServiceThatConfirmsNothingGetsEachReceiptOnce();
    void unconfirmedReceiptGoesAgainOnlyWhereThatHelps();
    void reportsOfAnEarlierCopyChangeNothing();
    void receiptThatReachedNobodyGoesAgain_data();
    void receiptThatReachedNobodyGoesAgain();
    void slowPrintServiceIsNotPressed();
    void stoppedCourierSendsNothing();
};

void TestReceiptCourier::initTestCase()
{
    bus::registerMetaTypes();
    frprint::TextPrinterDocument::registerMetaType();
}

// How it ends.
enum Outcome { Delivered, AwaitsConfirmation, SentAgain };

void TestReceiptCourier::routedReceiptCountsAsThePrintServiceHasIt_data()
{
    QTest::addColumn<State>("whenSent");
    QTest::addColumn<State>("whenRouted");
    QTest::addColumn<int>("outcome");

    // A print service of another make: the broker routing the receipt to it is all
    // there is to know.
    QTest::newRow("print service that confirms nothing")
            << State::Present << State::Present << int(Delivered);
    QTest::newRow("print service that announces nothing")
            << State::Absent << State::Absent << int(Delivered);
    QTest::newRow("on the bus, confirms")
            << State::Confirming << State::Confirming << int(AwaitsConfirmation);
    // The broker keeps it for the print service's session, which dies with the broker.
    QTest::newRow("away with its session")
            << State::AwayConfirming << State::AwayConfirming << int(AwaitsConfirmation);
    // It left in order, ending its session, before it confirmed.
    QTest::newRow("confirms, left meanwhile")
            << State::Confirming << State::Absent << int(SentAgain);
    QTest::newRow("away, its session over meanwhile")
            << State::AwayConfirming << State::Absent << int(SentAgain);
    QTest::newRow("not known yet, then one that confirms nothing")
            << State::Unknown << State::Present << int(Delivered);
    QTest::newRow("not known yet, then one that confirms")
            << State::Unknown << State::Confirming << int(AwaitsConfirmation);
}

void TestReceiptCourier::routedReceiptCountsAsThePrintServiceHasIt()
{
    QFETCH(State, whenSent);
    QFETCH(State, whenRouted);
    QFETCH(int, outcome);

    Courier rig;
    rig.printService.set(whenSent);
    const int owedBefore = OwedReceipts::count();
    const QString id = rig.deliver(QStringLiteral("receipt-1"));
    QCOMPARE(rig.copies.size(), 1);
    // Asked whenever a print service that confirms is, or may be, there.
    QCOMPARE(rig.copies.constFirst().askConfirmation,
             whenSent != State::Present && whenSent != State::Absent);

    rig.report(RelaydDelivery::Routed);
    rig.printService.set(whenRouted);
    rig.courier.presenceChanged();

    switch (Outcome(outcome)) {
    case Delivered: {
        QCOMPARE(rig.courier.count(), 0);
        QCOMPARE(rig.onDisk(), 0);
        QCOMPARE(OwedReceipts::count(), owedBefore);
        frprint::TextPrinterDocument kept;
        QVERIFY(LastReceipt::load(kept));
        QCOMPARE(kept.blocks().constFirst().text(), QStringList {id});
        break;
    }
    case AwaitsConfirmation:
        QCOMPARE(rig.courier.count(), 1);
        QCOMPARE(rig.onDisk(), 1);
        QCOMPARE(OwedReceipts::count(), owedBefore + 1);
        rig.courier.receiptDelivered(id, 1, RelaydDelivery::Confirmed);
        QCOMPARE(rig.courier.count(), 0);
        QCOMPARE(rig.onDisk(), 0);
        QCOMPARE(OwedReceipts::count(), owedBefore);
        break;
    case SentAgain:
        QCOMPARE(rig.copies.size(), 2);
        QCOMPARE(rig.copies.constLast().number, quint64(2));
        // Nobody to confirm it now: the next copy counts once the broker routes it.
        QVERIFY(!rig.copies.constLast().askConfirmation);
        rig.report(RelaydDelivery::Routed);
        QCOMPARE(rig.courier.count(), 0);
        break;
    }
}

void TestReceiptCourier::printServiceThatConfirmsNothingGetsEachReceiptOnce_data()
{
    QTest::addColumn<State>("printService");

    QTest::newRow("announces itself") << State::Present;
    QTest::newRow("announces nothing") << State::Absent;
}

// Five sales: five receipts, once each, in order, and none again however long it waits.
void TestReceiptCourier::printServiceThatConfirmsNothingGetsEachReceiptOnce()
{
    QFETCH(State, printService);

    Courier rig;
    rig.printService.set(printService);
    QStringList ids;
    for (int i = 1; i <= 5; ++i)
        ids << rig.deliver(QStringLiteral("receipt-%1").arg(i));
    for (int i = 1; i <= 5; ++i) {
        QCOMPARE(rig.copies.size(), i);
        rig.report(RelaydDelivery::Routed);
    }
    QCOMPARE(rig.ids(), ids);
    QCOMPARE(rig.courier.count(), 0);
    QCOMPARE(rig.onDisk(), 0);
    // Sat out on purpose: longer than any wait of the courier's.
    QTest::qWait(3 * ConfirmMs);
    QCOMPARE(rig.copies.size(), ids.size());
}

// A print service that confirms, on the bus, has not confirmed within the wait (its print
// failed, or it hangs): the receipt goes again, and the log says why. Away with its session,
// it is not pressed: the receipt goes when it is back.
void TestReceiptCourier::unconfirmedReceiptGoesAgainOnlyWhereThatHelps()
{
    Courier rig;
    rig.printService.set(State::Confirming);
    LogCapture log;
    const QString id = rig.deliver(QStringLiteral("receipt-1"));
    rig.report(RelaydDelivery::Routed);
    QTRY_COMPARE(rig.copies.size(), 2);
    QCOMPARE(rig.copies.constLast().number, quint64(2));
    QVERIFY(rig.copies.constLast().askConfirmation);
    QCOMPARE(log.count(QStringLiteral("goes again: the print service has not confirmed it within")),
             1);

    rig.report(RelaydDelivery::Routed);
    rig.printService.set(State::AwayConfirming);
    rig.courier.presenceChanged();
    QTest::qWait(3 * ConfirmMs);
    QCOMPARE(rig.copies.size(), 2);
    QCOMPARE(log.count(QStringLiteral("waits for the print service, which is away")), 1);

    // Back: another client's arrival changes nothing, the print service's sends it again.
    rig.printService.set(State::Confirming);
    rig.courier.busClientArrived(QStringLiteral("ventrix"));
    QCOMPARE(rig.copies.size(), 2);
    rig.courier.busClientArrived(printServiceName());
    QCOMPARE(rig.copies.size(), 3);
    QVERIFY(log.contains(QStringLiteral("goes again: the print service came onto the bus")));
    rig.courier.receiptDelivered(id, 3, RelaydDelivery::Confirmed);
    QCOMPARE(rig.courier.count(), 0);
}

// Copies overtake each other's reports: a late word of the broker on an earlier copy says
// nothing of the last one, while the print service's confirmation of any copy settles it.
void TestReceiptCourier::reportsOfAnEarlierCopyChangeNothing()
{
    Courier rig;
    rig.printService.set(State::Confirming);
    const QString id = rig.deliver(QStringLiteral("receipt-1"));
    const QString next = rig.deliver(QStringLiteral("receipt-2"));
    rig.report(RelaydDelivery::Routed);
    rig.courier.busClientArrived(printServiceName());
    QCOMPARE(rig.copies.size(), 2);

    rig.courier.receiptDelivered(id, 1, RelaydDelivery::NoReceiver);
    rig.courier.receiptDelivered(id, 1, RelaydDelivery::NotDelivered);
    rig.courier.receiptDelivered(id, 1, RelaydDelivery::Routed);
    QTest::qWait(3 * RetryMs);
    QCOMPARE(rig.copies.size(), 2);
    // A receipt not at the head hears nothing either.
    rig.courier.receiptDelivered(next, 1, RelaydDelivery::Confirmed);
    QCOMPARE(rig.courier.count(), 2);

    rig.courier.receiptDelivered(id, 1, RelaydDelivery::Confirmed);
    QCOMPARE(rig.courier.count(), 1);
    QCOMPARE(rig.ids(), (QStringList {id, id, next}));
}

void TestReceiptCourier::receiptThatReachedNobodyGoesAgain_data()
{
    QTest::addColumn<RelaydDelivery>("delivery");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no print service")
            << RelaydDelivery::NoReceiver << "reached no print service; it goes again when"
            << "goes again: it reached no print service";
    QTest::newRow("bus did not take it")
            << RelaydDelivery::NotDelivered << "is not known to have reached the bus"
            << "goes again: the bus did not take it";
}

// Nobody has it: it goes again, waiting longer each time, and at once when a print service
// comes onto the bus; the log says why it waits once, and why it goes each time.
void TestReceiptCourier::receiptThatReachedNobodyGoesAgain()
{
    QFETCH(RelaydDelivery, delivery);
    QFETCH(QString, told);
    QFETCH(QString, reason);

    Courier rig;
    rig.printService.set(State::Absent);
    LogCapture log;
    rig.deliver(QStringLiteral("receipt-1"));
    for (int copy = 1; copy <= 3; ++copy) {
        rig.report(delivery);
        QTRY_COMPARE(rig.copies.size(), copy + 1);
    }
    QCOMPARE(log.count(told), 1);
    QCOMPARE(log.count(reason), 3);
    rig.report(delivery);
    rig.courier.busClientArrived(printServiceName());
    QCOMPARE(rig.copies.size(), 5);
    QVERIFY(log.contains(QStringLiteral("goes again: a print service came onto the bus")));

    // It came after the copy went and before the broker's word on it.
    rig.courier.busClientArrived(printServiceName());
    rig.report(RelaydDelivery::NoReceiver);
    QCOMPARE(rig.copies.size(), 6);
    rig.report(RelaydDelivery::Routed);
    QCOMPARE(rig.courier.count(), 0);
    for (int i = 1; i < rig.copies.size(); ++i)
        QCOMPARE(rig.copies.at(i).number, rig.copies.at(i - 1).number + 1);
}

// With the program's own wait, a print service that takes seconds to print, and confirms
// then, gets one copy.
void TestReceiptCourier::slowPrintServiceIsNotPressed()
{
    Courier rig;
    ServerTimings::setCurrent(ServerTimings());
    rig.printService.set(State::Confirming);
    const QString id = rig.deliver(QStringLiteral("receipt-1"));
    rig.report(RelaydDelivery::Routed);
    // Sat out on purpose: a print that takes its time.
    QTest::qWait(3000);
    rig.courier.receiptDelivered(id, 1, RelaydDelivery::Confirmed);
    QCOMPARE(rig.copies.size(), 1);
    QCOMPARE(rig.courier.count(), 0);
}

void TestReceiptCourier::stoppedCourierSendsNothing()
{
    Courier rig;
    rig.printService.set(State::Absent);
    rig.courier.stop();
    rig.deliver(QStringLiteral("receipt-1"));
    rig.courier.busClientArrived(printServiceName());
    QTest::qWait(3 * RetryMs);
    QVERIFY(rig.copies.isEmpty());
    QCOMPARE(rig.onDisk(), 1);
}

QTEST_GUILESS_MAIN(TestReceiptCourier)
#include "tst_receiptcourier.moc"
