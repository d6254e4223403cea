/*
 * Checks the arithmetic and bookkeeping of a receipt: position costs, discounts, payments,
 * cancellations, and its trip to a map and back. Positions and payments are added to a check,
 * which works out totals, balance and change from them, and the results are compared as decimal
 * texts so that a wrong kopeck is visible. Tagged properties take another way in, where the check
 * decides whether a tag fills a field, joins the last position, becomes a position or is refused.
 * Sale and correction checks share a base class, and several tests run the same steps on both.
 * Each test starts with a new check.
 */
#include "checkfixture.h"

#include "taxpapers/check.h"
#include "taxpapers/correctioncheck.h"
#include "taxpapers/fiscaldocpropertycomposite.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/moneyrule.h"

#include <QtTest>

using namespace fiscal;

namespace {

// Fixed strings keep trailing zeros, so "90.00" in a data row matches exactly.
QStringList texts(const QList<qtkit::FixNumber> &numbers)
{
    QStringList result;
    for (const qtkit::FixNumber &number : numbers)
        result << number.toFixedString();
    return result;
}

// Gives a property with its value already set; a tag together with a value is what the check's own
// methods expect to receive.
PFiscalDocProperty tagged(PropertyTag tag, const QVariant &value)
{
    return FiscalDocPropertyTemplateLoader::create(tag, value);
}

// Each position has quantity 1 and is named after its price, so its total without a discount is
// the same text as the price. The checks for a cancelled discount rely on this.
Check checkOf(const QStringList &prices)
{
    Check check;
    // The temporary byte array lives until the whole call has ended, which is long enough for
    // position() to read the characters.
    for (const QString &price : prices)
        check.addOperation(position(price, price.toLatin1().constData()));
    return check;
}

} // namespace

// QtTest runs the private slots in the order of their declaration, and calls a slot ending in
// _data first to get the rows for the slot of the same name.
class TestCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void positionTotal_data();
    void positionTotal();
    void absurdAmountsStayBounded();
    void checkDiscountSpread_data();
    void checkDiscountSpread();
    void lastOperationDiscount();
    void payments_data();
    void payments();
    void paymentsMergeByMoneyType();
    void paymentStorno_data();
    void paymentStorno();
    void positionStorno_data();
    void positionStorno();
    void findOperationPrefersEqualPosition();
    void discountsBlocked();
    void copyIsDeepAndKeepsKind();
    void offerPropertyToOperations();
    void addProperty_data();
    void addProperty();
    void itemPropertyBecomesPosition();
    void bodyForServer();
    void restoredFromMap_data();
    void restoredFromMap();
    void unreadableMapGivesNoCheck();
    void validCheckTypes();
};

void TestCheck::positionTotal_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("count");
    // Discounts travel as maps because QVariant already knows that type; an empty map stands for
    // no discount.
    QTest::addColumn<QVariantMap>("discountMap");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("total");

    const QVariantMap none;
    QTest::newRow("whole") << "10.00"
                           << "2" << none << "20.00"
                           << "20.00";
    // 0.33 × 1.5 = 0.495, which rounds up to 0.50.
    QTest::newRow("half kopeck rounds up") << "0.33"
                                           << "1.5" << none << "0.50"
                                           << "0.50";
    // 0.33 × 0.001 = 0.00033, far below half a kopeck, so the position costs nothing and is still
    // accepted.
    QTest::newRow("below half a kopeck") << "0.33"
                                         << "0.001" << none << "0.00"
                                         << "0.00";
    // 99.99 × 0.333 = 33.29667, rounded to 33.30.
    QTest::newRow("weighed") << "99.99"
                             << "0.333" << none << "33.30"
                             << "33.30";
    QTest::newRow("percent") << "100.00"
                             << "1" << discount(true, "10.5").toMap() << "100.00"
                             << "89.50";
    // Half of 0.99 is 0.495. The discount is what gets rounded, to 0.50, and 0.49 remains;
    // rounding the remainder instead would give 0.50.
    QTest::newRow("percent rounds the discount") << "0.99"
                                                 << "1" << discount(true, "50").toMap() << "0.99"
                                                 << "0.49";
    // A sum is taken once from the cost of the whole position, not from each unit: 2 × 50.00 -
    // 15.00 = 85.00.
    QTest::newRow("sum") << "50.00"
                         << "2" << discount(false, "15").toMap() << "100.00"
                         << "85.00";
    QTest::newRow("discount above the cost stops at 0")
            << "5.00"
            << "1" << discount(false, "7").toMap() << "5.00"
            << "0.00";
    QTest::newRow("percent surcharge") << "200.00"
                                       << "1" << discount(true, "5", false).toMap() << "200.00"
                                       << "210.00";
    // A sum surcharge is added once as well: 3 × 3.00 + 1.01 = 10.01.
    QTest::newRow("sum surcharge") << "3.00"
                                   << "3" << discount(false, "1.01", false).toMap() << "9.00"
                                   << "10.01";
}

void TestCheck::positionTotal()
{
    QFETCH(QString, price);
    QFETCH(QString, count);
    QFETCH(QVariantMap, discountMap);
    QFETCH(QString, cost);
    QFETCH(QString, total);

    CheckOperation operation = position(QStringLiteral("item"), price.toLatin1().constData(),
                                        count.toLatin1().constData());
    if (!discountMap.isEmpty()) {
        CheckDiscount d;
        d.setMap(discountMap);
        operation.setDiscount(d);
    }
    // The cost is price times quantity before the discount and the total is what remains after it,
    // so the two differ only in rows with a discount.
    QCOMPARE(operation.cost().toFixedString(), cost);
    QCOMPARE(operation.total().toFixedString(), total);
    QCOMPARE(operation.hasDiscount(), !discountMap.isEmpty());

    Check check;
    check.addOperation(operation);
    // A check of one position must agree with the position itself, as both figures end up on the
    // receipt.
    QCOMPARE(check.operationsTotal().toFixedString(), total);
}

void TestCheck::absurdAmountsStayBounded()
{
    // The largest price and quantity a position command carries, many times over, and a
    // restored position whose price would overflow when brought to kopecks.
    Check check;
    // One such position is already worth about 10^19 kopecks, while a qint64 ends near 9.22 ×
    // 10^18, so a single product would overflow even before the sum does.
    for (int i = 0; i < 40000; ++i)
        check.addOperation(position(QStringLiteral("gold"), "9999999999.99", "9999999.999"));
    QVariantMap restored = position(QStringLiteral("x"), "1").toMap();
    // With scale 1 the value counts whole roubles, and bringing 9 × 10^18 to kopecks multiplies it
    // by 100, past the end of qint64. Reading the map must stop at the limit instead of wrapping
    // round.
    restored.insert(QStringLiteral("price"), QVariantMap {{QStringLiteral("scale"), 1},
                                                          {QStringLiteral("value"), qint64(9e18)}});
    CheckOperation huge;
    huge.setMap(restored);
    check.addOperation(huge);
    // A surcharge on top of a total that is already at the limit, so this addition has to be
    // bounded too.
    check.setCheckDiscount(discount(false, "99999999999999", false));
    check.addPayment(payment(1, "9999999999.99"));

    const qint64 limit = MoneyRule::Limit;
    QCOMPARE(huge.price().value(), limit);
    QCOMPARE(check.operationsTotal().value(), limit);
    // An overflow would typically show as a negative balance, so the sign is checked along with
    // the upper bound.
    QVERIFY(check.balance().value() > 0 && check.balance().value() <= limit);
    // Keeps the largest part, so that one comparison with the limit covers all positions.
    qint64 parts = 0;
    for (const qtkit::FixNumber &amount : check.operationTotals())
        parts = qMax(parts, amount.value());
    QVERIFY(parts <= limit);
}

// The parts of a spread discount must add up to the check total to the kopeck, so the rounding of
// one part has to be made up for in another.
void TestCheck::checkDiscountSpread_data()
{
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QVariantMap>("discountMap");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("amounts");

    // 10 percent of 150.00 is 15.00, shared by price as 10.00 and 5.00.
    QTest::newRow("proportional") << QStringList {QStringLiteral("100.00"), QStringLiteral("50.00")}
                                  << discount(true, "10").toMap() << "135.00"
                                  << QStringList {QStringLiteral("90.00"), QStringLiteral("45.00")};
    // The remaining 20.00 cannot be divided evenly by three. Rounding the running total gives
    // 6.67, 13.33 and 20.00, and the steps between these are 6.67, 6.66 and 6.67. Rounding each
    // part alone would give 20.01.
    QTest::newRow("thirds") << QStringList {QStringLiteral("10.00"), QStringLiteral("10.00"),
                                            QStringLiteral("10.00")}
                            << discount(false, "10").toMap() << "20.00"
                            << QStringList {QStringLiteral("6.67"), QStringLiteral("6.66"),
                                            QStringLiteral("6.67")};
    // Running totals of 0.6, 1.2, 1.8, 2.4 and 3 kopecks round to 1, 1, 2, 2 and 3, so the parts
    // are 1, 0, 1, 0 and 1. Putting the whole difference on one position would make it negative.
    QTest::newRow("kopecks never go below zero")
            << QStringList {QStringLiteral("0.01"), QStringLiteral("0.01"), QStringLiteral("0.01"),
                            QStringLiteral("0.01"), QStringLiteral("0.01")}
            << discount(false, "0.02").toMap() << "0.03"
            << QStringList {QStringLiteral("0.01"), QStringLiteral("0.00"), QStringLiteral("0.01"),
                            QStringLiteral("0.00"), QStringLiteral("0.01")};
    // 33.33 × 1.1 = 36.663 gives 36.66, and the second part, 73.34, completes 110.00.
    QTest::newRow("surcharge") << QStringList {QStringLiteral("33.33"), QStringLiteral("66.67")}
                               << discount(true, "10", false).toMap() << "110.00"
                               << QStringList {QStringLiteral("36.66"), QStringLiteral("73.34")};
    // The positions come to 13.00, less than the discount of 20.00, so the total and both parts
    // stop at zero.
    QTest::newRow("whole check") << QStringList {QStringLiteral("12.34"), QStringLiteral("0.66")}
                                 << discount(false, "20").toMap() << "0.00"
                                 << QStringList {QStringLiteral("0.00"), QStringLiteral("0.00")};
}

void TestCheck::checkDiscountSpread()
{
    QFETCH(QStringList, prices);
    QFETCH(QVariantMap, discountMap);
    QFETCH(QString, total);
    QFETCH(QStringList, amounts);

    Check check = checkOf(prices);
    CheckDiscount d;
    d.setMap(discountMap);
    check.setCheckDiscount(d);
    QVERIFY(check.hasCheckDiscount());
    QCOMPARE(check.operationsTotal().toFixedString(), total);
    QCOMPARE(texts(check.operationTotals()), amounts);

    // The server receives the same parts.
    const QVariantList positions = check.toMap(false, false)
                                           .value(QStringLiteral("document"))
                                           .toMap()
                                           .value(QStringLiteral("positions"))
                                           .toList();
    // Comes before the loop because amounts is read there with the index of positions.
    QCOMPARE(positions.size(), amounts.size());
    for (int i = 0; i < positions.size(); ++i) {
        qtkit::FixNumber amount;
        amount.setMap(positions.at(i).toMap().value(QStringLiteral("amount")).toMap());
        QCOMPARE(amount.toFixedString(), amounts.at(i));
    }

    // An empty discount cancels the old one. The prices come back unchanged, which shows that the
    // spread is worked out from the positions and not written into them.
    check.setCheckDiscount(CheckDiscount());
    QVERIFY(!check.hasCheckDiscount());
    QCOMPARE(texts(check.operationTotals()), prices);
}

void TestCheck::lastOperationDiscount()
{
    Check check;
    // Without a position there is nothing to discount, and the caller is told so by false.
    QVERIFY(!check.setLastOperationDiscount(discount(true, "10")));

    check.addOperation(position(QStringLiteral("first"), "10.00"));
    check.addOperation(position(QStringLiteral("second"), "20.00"));
    QVERIFY(check.setLastOperationDiscount(discount(true, "10")));
    QVERIFY(!check.operations().first().hasDiscount());
    QVERIFY(check.operations().last().hasDiscount());
    // 10 percent of the second position's 20.00 is 2.00, so 30.00 becomes 28.00; the first
    // position keeps its price.
    QCOMPARE(check.operationsTotal().toFixedString(), QStringLiteral("28.00"));

    // An empty discount cancels it.
    QVERIFY(check.setLastOperationDiscount(CheckDiscount()));
    QVERIFY(!check.operations().last().hasDiscount());
    QCOMPARE(check.operationsTotal().toFixedString(), QStringLiteral("30.00"));
}

// Balance is what is still to be paid and change is what goes back. In these rows at most one of
// them is above zero, and neither is negative.
void TestCheck::payments_data()
{
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QStringList>("paid"); // "type:sum"
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("state");

    QTest::newRow("nothing paid") << QStringList {QStringLiteral("60.00"), QStringLiteral("40.00")}
                                  << QStringList() << "100.00"
                                  << "0.00" << int(BaseCheck::PaymentDue);
    QTest::newRow("partly") << QStringList {QStringLiteral("100.00")}
                            << QStringList {QStringLiteral("2:40.00")} << "60.00"
                            << "0.00" << int(BaseCheck::PaymentDue);
    QTest::newRow("exactly, two kinds")
            << QStringList {QStringLiteral("100.00")}
            << QStringList {QStringLiteral("2:40.00"), QStringLiteral("1:60.00")} << "0.00"
            << "0.00" << int(BaseCheck::FullyPaid);
    // 100.00 - 81.50 = 18.50 goes to change, and the balance stays at zero instead of turning
    // negative.
    QTest::newRow("cash over the total") << QStringList {QStringLiteral("81.50")}
                                         << QStringList {QStringLiteral("1:100.00")} << "0.00"
                                         << "18.50" << int(BaseCheck::Overpaid);
    QTest::newRow("kopeck short") << QStringList {QStringLiteral("0.50")}
                                  << QStringList {QStringLiteral("1:0.49")} << "0.01"
                                  << "0.00" << int(BaseCheck::PaymentDue);
    // With nothing sold the state is NothingToPay and not FullyPaid, although the balance is zero
    // in both.
    QTest::newRow("no positions") << QStringList() << QStringList() << "0.00"
                                  << "0.00" << int(BaseCheck::NothingToPay);
    // The 5.00 is returned as change, yet the state stays NothingToPay: having no total to pay
    // outweighs having paid too much.
    QTest::newRow("payment without positions")
            << QStringList() << QStringList {QStringLiteral("1:5.00")} << "0.00"
            << "5.00" << int(BaseCheck::NothingToPay);
}

void TestCheck::payments()
{
    QFETCH(QStringList, prices);
    QFETCH(QStringList, paid);
    QFETCH(QString, balance);
    QFETCH(QString, change);
    QFETCH(int, state);

    Check check = checkOf(prices);
    for (const QString &entry : paid) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        check.addPayment(payment(quint8(parts.at(0).toUInt()), parts.at(1).toLatin1().constData()));
    }
    QCOMPARE(check.balance().toFixedString(), balance);
    QCOMPARE(check.change().toFixedString(), change);
    QCOMPARE(int(check.paymentState()), state);
    // The balance is counted in kopecks whatever was added, even for a check without positions.
    QCOMPARE(check.balance().scale(), 100u);
}

// Payments of the same money type add up in one entry, which keeps the place of its first payment:
// types 2, 1, 2 give two entries with type 2 first, holding 10.00 + 20.00.
void TestCheck::paymentsMergeByMoneyType()
{
    Check check = checkOf({QStringLiteral("100.00")});
    check.addPayment(payment(2, "10.00"));
    check.addPayment(payment(1, "5.00"));
    check.addPayment(payment(2, "20.00"));
    QCOMPARE(check.payments().size(), 2);
    QCOMPARE(check.payments().at(0).moneyType(), MoneyTypeElectronic);
    QCOMPARE(check.payment(MoneyTypeElectronic).sum().toFixedString(), QStringLiteral("30.00"));
    QCOMPARE(check.payment(MoneyTypeCash).sum().toFixedString(), QStringLiteral("5.00"));
    // A money type nobody paid with gives a payment of zero, so callers can add up or print
    // without asking whether it exists.
    QCOMPARE(check.payment(MoneyTypeCredit).sum().toFixedString(), QStringLiteral("0.00"));
    QCOMPARE(check.paid().toFixedString(), QStringLiteral("35.00"));
}

void TestCheck::paymentStorno_data()
{
    QTest::addColumn<QString>("storno");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("cashLeft");
    QTest::addColumn<int>("entries");

    QTest::newRow("part") << "30.00" << true << "70.00" << 2;
    QTest::newRow("all of it removes the entry") << "100.00" << true << "0.00" << 1;
    // One kopeck too much is refused as a whole: nothing is taken, not even the 100.00 that is
    // there.
    QTest::newRow("more than paid") << "100.01" << false << "100.00" << 2;
}

void TestCheck::paymentStorno()
{
    QFETCH(QString, storno);
    QFETCH(bool, taken);
    QFETCH(QString, cashLeft);
    QFETCH(int, entries);

    Check check = checkOf({QStringLiteral("150.00")});
    check.addPayment(payment(1, "100.00"));
    check.addPayment(payment(2, "50.00"));
    // The electronic 50.00 must stay out of this: a cash cancellation cannot draw on another money
    // type, so 100.01 fails although 150.00 was paid in all.
    QCOMPARE(check.stornoPayment(payment(1, storno.toLatin1().constData())), taken);
    QCOMPARE(check.payment(MoneyTypeCash).sum().toFixedString(), cashLeft);
    QCOMPARE(check.payments().size(), entries);
    // No payment of type 3 was made, so even the smallest sum is refused.
    QVERIFY(!check.stornoPayment(payment(3, "0.01")));
}

// The check holds 2 units at 10.00. A cancellation has to match the position in price and may not
// exceed its quantity; otherwise the total stays at 20.00.
void TestCheck::positionStorno_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("total");

    // 2 - 0.5 leaves 1.5 units, which cost 15.00.
    QTest::newRow("part of the quantity") << "10.00"
                                          << "0.5" << true << "15.00";
    QTest::newRow("whole quantity removes the position") << "10.00"
                                                         << "2" << true << "0.00";
    // Just a thousandth above the 2 units sold, the smallest step a quantity has.
    QTest::newRow("more than sold") << "10.00"
                                    << "2.001" << false << "20.00";
    QTest::newRow("another price") << "10.01"
                                   << "1" << false << "20.00";
}

void TestCheck::positionStorno()
{
    QFETCH(QString, price);
    QFETCH(QString, count);
    QFETCH(bool, taken);
    QFETCH(QString, total);

    Check check;
    check.addOperation(position(QStringLiteral("milk"), "10.00", "2"));
    QCOMPARE(check.stornoOperation(position(QStringLiteral("milk"), price.toLatin1().constData(),
                                            count.toLatin1().constData())),
             taken);
    QCOMPARE(check.operationsTotal().toFixedString(), total);
    // Cancelling the whole quantity removes the position, not merely sets it to zero. The row with
    // total 0.00 is the one that leaves the check without positions.
    QCOMPARE(check.hasOperations(), total != QLatin1String("0.00"));
}

// The search looks for an equal position first and then for one of the same name, so its result is
// not yet a match: the caller has to confirm it with equil().
void TestCheck::findOperationPrefersEqualPosition()
{
    Check check;
    check.addOperation(position(QStringLiteral("milk"), "10.00"));
    check.addOperation(position(QStringLiteral("milk"), "12.00"));
    check.addOperation(position(QStringLiteral("bread"), "3.00"));

    // The position at 12.00 was added later, yet the equal one wins over the last one of that
    // name.
    QCOMPARE(check.findOperation(position(QStringLiteral("milk"), "10.00")).price().toFixedString(),
             QStringLiteral("10.00"));
    // No equal position: the last one of the name, which the caller finds not equal.
    const CheckOperation other = check.findOperation(position(QStringLiteral("milk"), "11.00"));
    QCOMPARE(other.price().toFixedString(), QStringLiteral("12.00"));
    QVERIFY(!other.equil(position(QStringLiteral("milk"), "11.00")));
    // No position of that name gives an empty one; its missing name is how a caller recognises
    // this.
    QVERIFY(check.findOperation(position(QStringLiteral("salt"), "1.00")).itemName().isEmpty());
    // Another section or tax is another item.
    QVERIFY(!position(QStringLiteral("milk"), "10.00", "1", 1, 1)
                     .equil(position(QStringLiteral("milk"), "10.00", "1", 2, 1)));
    QVERIFY(!position(QStringLiteral("milk"), "10.00", "1", 1, 1)
                     .equil(position(QStringLiteral("milk"), "10.00", "1", 1, 2)));
}

// Three separate things block discounts: a payment, a position with method 7, and being a
// correction check.
void TestCheck::discountsBlocked()
{
    Check check = checkOf({QStringLiteral("10.00")});
    QVERIFY(!check.discountsBlocked());
    // A part payment is enough: 1.00 of 10.00 blocks discounts.
    check.addPayment(payment(1, "1.00"));
    QVERIFY(check.discountsBlocked());

    Check credit;
    CheckOperation repayment = position(QStringLiteral("credit"), "100.00");
    repayment.setMethod(7);
    credit.addOperation(repayment);
    QVERIFY(credit.discountsBlocked());

    QVERIFY(CorrectionCheck().discountsBlocked());
}

// Properties are held through pointers, so copying only the lists would leave both checks sharing
// the same objects. The test changes the copy at each level and then looks for traces in the
// original.
void TestCheck::copyIsDeepAndKeepsKind()
{
    Check check = checkOf({QStringLiteral("10.00")});
    check.setCheckType(2);
    check.addProperty(tagged(PropertyTag::CustomerContact, QStringLiteral("+79990000000")));
    check.offerPropertyToOperations(tagged(PropertyTag::Unit, QStringLiteral("kg")));

    const PBaseCheck copy = check.copy();
    // copy() returns a pointer to the base class. This confirms that the object behind it is still
    // a Check, which the static casts below depend on.
    QVERIFY(dynamic_cast<Check *>(copy.data()));
    QVERIFY(*static_cast<Check *>(copy.data()) == check);

    copy->addOperation(position(QStringLiteral("bread"), "3.00"));
    copy->addPayment(payment(1, "1.00"));
    // Sets a value through the pointer and adds nothing to a list, so a shared property would
    // change in the original too.
    copy->properties().first()->setValue(QStringLiteral("+70000000000"));
    // The same one level deeper: the property belongs to a position of the copy, and a copied
    // position must not share it either.
    copy->operations().first().properties().first()->setValue(QStringLiteral("l"));
    static_cast<Check *>(copy.data())->setCheckDiscount(discount(true, "5"));

    QCOMPARE(check.operations().size(), 1);
    QVERIFY(check.payments().isEmpty());
    QVERIFY(!check.hasCheckDiscount());
    QCOMPARE(check.properties().first()->value().toString(), QStringLiteral("+79990000000"));
    QCOMPARE(check.operations().first().properties().first()->value().toString(),
             QStringLiteral("kg"));

    CorrectionCheck correction;
    correction.setCheckType(7);
    const PBaseCheck correctionCopy = correction.copy();
    // A correction must not turn into a sale check when copied; the cast in the next step needs
    // this to hold.
    QVERIFY(correctionCopy->isCorrection());
    QVERIFY(*static_cast<CorrectionCheck *>(correctionCopy.data()) == correction);
}

// The check offers a property to its last position and returns whether it was taken. A tag that
// does not belong to a position, a null pointer, or a check without positions gives false.
void TestCheck::offerPropertyToOperations()
{
    Check check;
    QVERIFY(!check.offerPropertyToOperations(tagged(PropertyTag::Unit, QStringLiteral("kg"))));

    check.addOperation(position(QStringLiteral("first"), "1.00"));
    check.addOperation(position(QStringLiteral("second"), "2.00"));
    QVERIFY(check.offerPropertyToOperations(tagged(PropertyTag::Unit, QStringLiteral("kg"))));
    // The payment method is taken into the position's own field, so it returns true here but does
    // not appear among the properties counted below.
    QVERIFY(check.offerPropertyToOperations(tagged(PropertyTag::PaymentMethod, 7)));
    QVERIFY(!check.offerPropertyToOperations(
            tagged(PropertyTag::CustomerContact, QStringLiteral("a@b.c"))));
    QVERIFY(!check.offerPropertyToOperations(PFiscalDocProperty()));

    const QList<CheckOperation> positions = check.operations();
    // The first position gets neither the unit nor the method, so properties have to be offered
    // straight after the position they describe.
    QVERIFY(positions.first().properties().isEmpty());
    QCOMPARE(positions.last().properties().size(), 1);
    QCOMPARE(positions.last().properties().first()->tag(), PropertyTag::Unit);
    QCOMPARE(int(positions.last().method()), 7);
    QCOMPARE(int(positions.first().method()), int(CheckOperation::DefaultMethod));
}

// Whether a tag is accepted depends on the kind of check. The correction type fits only a
// correction, and position tags are refused at check level by both kinds.
void TestCheck::addProperty_data()
{
    QTest::addColumn<bool>("correction");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("customer contact") << false << 1008 << QVariant(QStringLiteral("a@b.c")) << true;
    // A composite tag: its value is a list of child maps, each with its own tag and value.
    QTest::newRow("extra user property")
            << false << 1084
            << QVariant(QVariantList {QVariantMap {{QStringLiteral("tag"), 1085},
                                                   {QStringLiteral("value"), QStringLiteral("n")}},
                                      QVariantMap {{QStringLiteral("tag"), 1086},
                                                   {QStringLiteral("value"), QStringLiteral("v")}}})
            << true;
    QTest::newRow("position tag without position")
            << false << 1197 << QVariant(QStringLiteral("kg")) << false;
    QTest::newRow("correction type on a sale check") << false << 1173 << QVariant(1) << false;
    QTest::newRow("correction type on a correction") << true << 1173 << QVariant(1) << true;
    QTest::newRow("position tag on a correction") << true << 1214 << QVariant(4) << false;
}

void TestCheck::addProperty()
{
    QFETCH(bool, correction);
    QFETCH(int, tag);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);

    // The casts give both branches one type; two different derived pointers have no common type
    // that the conditional operator would find. The scoped pointer deletes the check, even when a
    // comparison leaves the test early.
    QScopedPointer<BaseCheck> check(correction ? static_cast<BaseCheck *>(new CorrectionCheck)
                                               : static_cast<BaseCheck *>(new Check));
    const PFiscalDocProperty p = tagged(PropertyTag(tag), value);
    // Makes sure that a refusal below comes from the check and not from a property that could not
    // be created.
    QVERIFY(p);
    QCOMPARE(check->addProperty(p), accepted);
    // A refused property must leave no trace in the list.
    QCOMPARE(check->properties().size(), accepted ? 1 : 0);
}

void TestCheck::itemPropertyBecomesPosition()
{
    Check check;
    QVERIFY(!check.addProperty(PFiscalDocProperty()));
    // A property taken from the templates has had no value set, and is refused just as a null
    // pointer is.
    QVERIFY(!check.addProperty(FiscalDocPropertyTemplateLoader()[PropertyTag::CustomerContact]));

    QVERIFY(check.addProperty(tagged(PropertyTag::Cashier, QStringLiteral("Ivanova"))));
    QVERIFY(check.addProperty(tagged(PropertyTag::CashierInn, QStringLiteral("500100732259"))));
    QCOMPARE(check.cashier(), QStringLiteral("Ivanova"));
    QCOMPARE(check.cashierInn(), QStringLiteral("500100732259"));
    // The cashier's name and number went into fields of their own. Keeping them as properties too
    // would put them on the document twice.
    QVERIFY(check.properties().isEmpty());

    // A registered position whose cost is below price times quantity had a discount.
    const QVariantList item = {
            QVariantMap {{QStringLiteral("tag"), 1030},
                         {QStringLiteral("value"), QStringLiteral("apples")}},
            QVariantMap {{QStringLiteral("tag"), 1079}, {QStringLiteral("value"), 12000}},
            QVariantMap {{QStringLiteral("tag"), 1023},
                         {QStringLiteral("value"), QStringLiteral("1.5")}},
            QVariantMap {{QStringLiteral("tag"), 1043}, {QStringLiteral("value"), 16000}},
            QVariantMap {{QStringLiteral("tag"), 1199}, {QStringLiteral("value"), 2}},
            QVariantMap {{QStringLiteral("tag"), 1214}, {QStringLiteral("value"), 1}},
            QVariantMap {{QStringLiteral("tag"), 1197},
                         {QStringLiteral("value"), QStringLiteral("kg")}},
            QVariantMap {{QStringLiteral("tag"), 3005},
                         {QStringLiteral("value"), QStringLiteral("Account\t42\nName\tX")}},
    };
    QVERIFY(check.addProperty(tagged(PropertyTag::Item, item)));
    QCOMPARE(check.operations().size(), 1);
    const CheckOperation apples = check.operations().first();
    QCOMPARE(apples.itemName(), QStringLiteral("apples"));
    // 120.00 × 1.5 would be 180.00, but the registered cost is 160.00. The difference of 20.00 is
    // treated as a discount, so the total agrees with what was registered.
    QCOMPARE(apples.total().toFixedString(), QStringLiteral("160.00"));
    QCOMPARE(apples.taxNumber(), 2);
    // The item carries just the tax number 2; the matching tag is derived from it.
    QCOMPARE(apples.taxTag(), PropertyTag::Vat10);
    QCOMPARE(int(apples.method()), 1);
    // Six of the eight entries fill fields of the position. The unit (1197) and the supplier's
    // details (3005) have no field and stay as properties.
    QCOMPARE(apples.properties().size(), 2);
    // The supplier's payment details stay with the position, and go back into tag 1059.
    const PFiscalDocProperty back = apples.toItemProperty(apples.total());
    QCOMPARE(static_cast<const FiscalDocPropertyComposite *>(back.data())
                     ->child(PropertyTag::SupplierPaymentDetails)
                     ->value()
                     .toString(),
             QStringLiteral("Account\t42\nName\tX"));

    // Without a price it is no position.
    QVERIFY(!check.addProperty(tagged(PropertyTag::Item, QVariantList {item.at(0), item.at(2)})));
    QCOMPARE(check.operations().size(), 1);
}

// Compares the exact set of keys, so a key that slips into the server body fails the test just as
// a missing one does.
void TestCheck::bodyForServer()
{
    Check check = checkOf({QStringLiteral("100.00"), QStringLiteral("50.00")});
    check.setCheckType(1);
    check.setType(PaymentTypeIncome);
    check.setCashier(QStringLiteral("Petrov"));
    check.setCashierInn(QStringLiteral("500100732259"));
    check.setUserInn(QStringLiteral("7707083893"));
    check.setRegNumber(QStringLiteral("0000000001029375"));
    // The opened flag and the printable string are set so that their absence from the short form
    // means something; they appear only in the full map further down.
    check.setIsOpened(true);
    check.addPrintableString(QStringLiteral("thank you"));
    check.addProperty(tagged(PropertyTag::CustomerContact, QStringLiteral("a@b.c")));
    check.addPayment(payment(1, "200.00"));

    // The first argument ends up as "bso". With the second one false, the check's inner state,
    // such as its discount and strings, is left out.
    const QVariantMap map = check.toMap(true, false);
    QCOMPARE(map.keys(), QStringList {QStringLiteral("document")});
    const QVariantMap document = map.value(QStringLiteral("document")).toMap();
    // In alphabetical order, because QVariantMap returns its keys sorted; a new key has to be put
    // in its sorted place.
    const QStringList keys = {
            QStringLiteral("bso"),       QStringLiteral("cashier"),   QStringLiteral("cashierInn"),
            QStringLiteral("change"),    QStringLiteral("checkType"), QStringLiteral("paymentType"),
            QStringLiteral("payments"),  QStringLiteral("positions"), QStringLiteral("properties"),
            QStringLiteral("regNumber"), QStringLiteral("total"),     QStringLiteral("userInn")};
    QCOMPARE(document.keys(), keys);
    QCOMPARE(document.value(QStringLiteral("bso")).toBool(), true);
    QCOMPARE(document.value(QStringLiteral("paymentType")).toUInt(), 1u);
    QCOMPARE(document.value(QStringLiteral("positions")).toList().size(), 2);
    QCOMPARE(document.value(QStringLiteral("payments")).toList().size(), 1);
    qtkit::FixNumber total;
    total.setMap(document.value(QStringLiteral("total")).toMap());
    QCOMPARE(total.toFixedString(), QStringLiteral("150.00"));
    qtkit::FixNumber change;
    change.setMap(document.value(QStringLiteral("change")).toMap());
    // 200.00 paid for 150.00 leaves 50.00. Total and change are written into the body, so the
    // reader need not work them out.
    QCOMPARE(change.toFixedString(), QStringLiteral("50.00"));
    QCOMPARE(document.value(QStringLiteral("properties"))
                     .toList()
                     .first()
                     .toMap()
                     .value(QStringLiteral("tag"))
                     .toUInt(),
             1008u);

    check.setCheckDiscount(discount(false, "1"));
    // The second argument adds what is needed to restore the check later: the discount, the opened
    // and printable flags, and the strings.
    const QVariantMap full = check.toMap(false, true).value(QStringLiteral("document")).toMap();
    QVERIFY(full.contains(QStringLiteral("discount")));
    QCOMPARE(full.value(QStringLiteral("opened")).toBool(), true);
    QCOMPARE(full.value(QStringLiteral("printable")).toBool(), false);
    QCOMPARE(full.value(QStringLiteral("strings")).toStringList(),
             QStringList {QStringLiteral("thank you")});
}

void TestCheck::restoredFromMap_data()
{
    QTest::addColumn<bool>("correction");
    QTest::newRow("sale") << false;
    QTest::newRow("correction") << true;
}

// Fills a check of either kind, sends its full map through JSON and expects an equal check of the
// same kind. On the sale check the position costs 12.30 × 1.25 = 15.375, rounded to 15.38; 3
// percent off leaves 14.92, and the check discount of 0.10 leaves 14.82.
void TestCheck::restoredFromMap()
{
    QFETCH(bool, correction);

    QScopedPointer<BaseCheck> check(correction ? static_cast<BaseCheck *>(new CorrectionCheck)
                                               : static_cast<BaseCheck *>(new Check));
    check->setCheckType(correction ? 9 : 4);
    check->setType(PaymentTypeExpense);
    check->setCashier(QStringLiteral("Sidorov"));
    check->setPrintable(true);
    check->setIsOpened(true);
    check->addPrintableString(QStringLiteral("line one"));
    CheckOperation apples = position(QStringLiteral("apples"), "12.30", "1.25", 3, 2);
    apples.setSectionName(QStringLiteral("fruit"));
    apples.setBarcode(QStringLiteral("4600000000000"));
    // Discounts are blocked on a correction, so only the sale check gets them, here and for the
    // whole check.
    if (!correction)
        apples.setDiscount(discount(true, "3"));
    check->addOperation(apples);
    // Has to follow addOperation(), because a property goes to the last position and would be
    // refused without one.
    check->offerPropertyToOperations(tagged(PropertyTag::CountryCode, QStringLiteral("643")));
    check->addProperty(tagged(PropertyTag::CustomerContact, QStringLiteral("a@b.c")));
    if (correction)
        check->addProperty(tagged(PropertyTag::CorrectionType, 1));
    else
        static_cast<Check *>(check.data())->setCheckDiscount(discount(false, "0.10"));
    check->addPayment(payment(2, "5.00"));

    // The full form is needed here, as the short one drops fields that the comparison covers.
    // fromMap() decides from the map which class to create.
    const PBaseCheck restored = BaseCheck::fromMap(throughJson(check->toMap(false, true)));
    QVERIFY(restored);
    // Must hold before the casts below, which trust the kind without checking it.
    QCOMPARE(restored->isCorrection(), correction);
    if (correction)
        QVERIFY(*static_cast<CorrectionCheck *>(restored.data())
                == *static_cast<CorrectionCheck *>(check.data()));
    else
        QVERIFY(*static_cast<Check *>(restored.data()) == *static_cast<Check *>(check.data()));
    // Totals are compared as well as the fields, since both checks work them out from the restored
    // positions, discounts and payments.
    QCOMPARE(restored->operationsTotal(), check->operationsTotal());
    QCOMPARE(restored->balance(), check->balance());
}

void TestCheck::unreadableMapGivesNoCheck()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "check map read with defaults for: document")));
    // Without a readable document there is nothing to restore, so the caller gets a null pointer
    // and not an empty check that could pass for a real one.
    QVERIFY(!BaseCheck::fromMap({{QStringLiteral("document"), QStringLiteral("not a map")}}));

    // A damaged position is read with defaults and logged; the rest of the check survives.
    Check check = checkOf({QStringLiteral("1.00")});
    // Each toMap() and toList() on a value returns a copy, so the damaged position is put back
    // level by level: into the list, the document and the outer map.
    QVariantMap map = check.toMap(false, true);
    QVariantMap document = map.value(QStringLiteral("document")).toMap();
    QVariantMap broken = document.value(QStringLiteral("positions")).toList().first().toMap();
    broken.insert(QStringLiteral("price"), QStringLiteral("one rouble"));
    broken.remove(QStringLiteral("section"));
    document.insert(QStringLiteral("positions"), QVariantList {broken});
    map.insert(QStringLiteral("document"), document);
    // The warning names the missing key first and then the mistyped one, whatever the order in
    // which the test damaged them.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "position map read with defaults for: section "
                                               "\\(missing\\), price \\(wrong type\\)")));
    const PBaseCheck restored = BaseCheck::fromMap(map);
    QVERIFY(restored);
    QCOMPARE(restored->operations().size(), 1);
    // An unreadable price counts as zero, and the position stays in the list.
    QCOMPARE(restored->operations().first().price().value(), qint64(0));
}

void TestCheck::validCheckTypes()
{
    // The valid types are 1 to 9 without gaps; 0 and 10 are tested as the nearest values outside.
    for (quint8 type = 1; type <= 9; ++type)
        QVERIFY(VALID_CHECK_TYPES.contains(type));
    QVERIFY(!VALID_CHECK_TYPES.contains(0));
    QVERIFY(!VALID_CHECK_TYPES.contains(10));
}

QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
