// What a receiver remembers of the commands it took, so that it does none twice: a command
// to be confirmed is remembered whatever other commands pass, up to a bound, and one that
// failed is taken again.

#include "relayd/takencommands.h"

#include <QtTest>

using bus::TakenCommands;
using Seen = TakenCommands::Seen;

Q_DECLARE_METATYPE(TakenCommands::Seen)

namespace {

QString uidOf(const QString &kind, int number)
{
    return QStringLiteral("%1-%2").arg(kind).arg(number);
}

} // namespace

class TestTakenCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandToConfirmOutlivesOthers_data();
    void commandToConfirmOutlivesOthers();
    void commandInHandIsTakenOnce();
    void commandsNobodyConfirmsAreRememberedUpToTheirBound();
};

void TestTakenCommands::commandToConfirmOutlivesOthers_data()
{
    QTest::addColumn<int>("plainBetween");
    QTest::addColumn<int>("confirmedBetween");
    QTest::addColumn<bool>("seenAgainMeanwhile");
    QTest::addColumn<Seen>("seen");

    // A receipt owed while the register prints thousands of text lines.
    QTest::newRow("4200 text lines") << 4200 << 0 << false << Seen::Done;
    // Its copies may come for a day: the receipts of a busy day come meanwhile.
    QTest::newRow("a busy day's receipts") << 0 << 10000 << false << Seen::Done;
    // The oldest goes first once the bound is reached.
    QTest::newRow("one receipt more than it keeps")
            << 0 << TakenCommands::ConfirmedCapacity << false << Seen::New;
    // A copy that came again is no longer the oldest.
    QTest::newRow("one more, its copy came meanwhile")
            << 0 << TakenCommands::ConfirmedCapacity << true << Seen::Done;
}

void TestTakenCommands::commandToConfirmOutlivesOthers()
{
    QFETCH(int, plainBetween);
    QFETCH(int, confirmedBetween);
    QFETCH(bool, seenAgainMeanwhile);
    QFETCH(Seen, seen);

    TakenCommands taken;
    const QString receipt = QStringLiteral("receipt");
    QCOMPARE(taken.take(receipt), Seen::New);
    taken.done(receipt);
    for (int i = 0; i < plainBetween; ++i)
        QVERIFY(taken.isNew(uidOf(QStringLiteral("line"), i)));
    for (int i = 0; i < confirmedBetween; ++i) {
        if (seenAgainMeanwhile && i == confirmedBetween / 2)
            QCOMPARE(taken.take(receipt), Seen::Done);
        const QString other = uidOf(QStringLiteral("other"), i);
        QCOMPARE(taken.take(other), Seen::New);
        taken.done(other);
    }
    QVERIFY(taken.confirmedCount() <= TakenCommands::ConfirmedCapacity);
    QCOMPARE(taken.take(receipt), seen);
}

void TestTakenCommands::commandInHandIsTakenOnce()
{
    TakenCommands taken;
    const QString receipt = QStringLiteral("receipt");
    QCOMPARE(taken.take(receipt), Seen::New);
    QCOMPARE(taken.take(receipt), Seen::InHand);
    // Its print failed: the next copy is printed.
    taken.failed(receipt);
    QCOMPARE(taken.take(receipt), Seen::New);
    taken.done(receipt);
    QCOMPARE(taken.take(receipt), Seen::Done);
    // Commands nobody confirms are remembered apart.
    QVERIFY(taken.isNew(receipt));
    QVERIFY(!taken.isNew(receipt));
}

// Against the broker's copies of what it had not acknowledged: thousands of text lines.
void TestTakenCommands::commandsNobodyConfirmsAreRememberedUpToTheirBound()
{
    TakenCommands taken;
    const QString first = QStringLiteral("first");
    QVERIFY(taken.isNew(first));
    for (int i = 0; i < 4000; ++i)
        QVERIFY(taken.isNew(uidOf(QStringLiteral("line"), i)));
    QVERIFY(!taken.isNew(first));
    for (int i = 4000; i < TakenCommands::PlainCapacity; ++i)
        QVERIFY(taken.isNew(uidOf(QStringLiteral("line"), i)));
    QVERIFY(taken.isNew(first));
}

QTEST_GUILESS_MAIN(TestTakenCommands)
#include "tst_takencommands.moc"
