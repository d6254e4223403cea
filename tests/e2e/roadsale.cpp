/*
 * Describes the sample sale as a list of steps, plays it through a RegisterClient and afterwards
 * matches the server's records with the printed texts. The buyer ties these together: sent as tag
 * 1008, it finds the registered check, whose session id finds the server's answer, whose fiscal
 * sign is looked for in the receipts. Buyers on one server must therefore differ. The QtTest
 * macros return only from the function they stand in, so a caller that goes on after a sale has to
 * ask currentTestFailed().
 */
#include "roadsale.h"

#include "registerclient.h"

#include "support/fiscalserverstub.h"

#include "protocol/frtlv.h"

#include <QtTest>

namespace {

constexpr quint8 SaleCheck = 1;
constexpr int Cash = 1;

QVariantMap documentOf(const QVariantMap &body)
{
    return body.value(QStringLiteral("document")).toMap();
}

// The first property with the tag wins, and a missing tag gives an empty string.
QString tagValue(const QVariantList &properties, uint tag)
{
    for (const QVariant &property : properties) {
        const QVariantMap map = property.toMap();
        if (map.value(QStringLiteral("tag")).toUInt() == tag)
            return map.value(QStringLiteral("value")).toString();
    }
    return QString();
}

} // namespace

QList<SaleStep> saleSteps(const QString &buyer)
{
    const qtkit::FixNumber noDiscount(100, qint64(0));
    // A FixNumber here is a divisor and a count of its parts: (100, 8990) is a price of 89.90 and
    // (1000, 2000) a quantity of 2.000.
    const auto position = [noDiscount](const QString &name, qint64 kopecks, qint64 thousandths) {
        // Captured by value, because the step is run after saleSteps() has returned and its locals
        // are gone.
        return [=](FrCommandsController &register_) {
            return register_
                    .sendRegPostionCommand(RegisterClient::text(name),
                                           qtkit::FixNumber(100, kopecks),
                                           qtkit::FixNumber(1000, thousandths), 0, noDiscount, 0, 2,
                                           1, QByteArray(), false)
                    .tid();
        };
    };
    const auto tag = [](quint16 number, const QByteArray &value) {
        return [=](FrCommandsController &register_) {
            return register_.sendFrSetRekvCommand(FrTlv::build(number, value, false));
        };
    };
    // The order is part of the sale: the two tags after the first position belong to it. The close
    // stays last, as the chaos test plays all steps but the last and then sends that one by
    // itself.
    return {
            {"open",
             [](FrCommandsController &register_) {
                 return register_.sendCheckOpenCommand(SaleCheck);
             }},
            {"first position", position(QStringLiteral("Молоко 3,2%"), 8990, 2000)},
            // The position's own tags: what is sold and how it is paid for.
            {"subject tag", tag(1212, QByteArray(1, 1))},
            {"method tag", tag(1214, QByteArray(1, 1))},
            {"second position", position(QStringLiteral("Хлеб бородинский"), 5450, 1000)},
            {"buyer tag", tag(1008, RegisterClient::text(buyer))},
            {"payment",
             [](FrCommandsController &register_) {
                 // The positions come to 2 x 89.90 + 54.50 = 234.30, so 300.00 in cash covers them
                 // with 65.70 over.
                 return register_.sendCheckPaymentCommand(qtkit::FixNumber(100, qint64(30000)),
                                                          Cash);
             }},
            {"close",
             [](FrCommandsController &register_) {
                 return register_.sendCheckCloseCommand(qtkit::FixNumber(100, qint64(0)), Cash);
             }},
    };
}

void sellOverTheRegister(RegisterClient &client, const QString &buyer)
{
    FrCommandsController &register_ = client.controller();
    QCOMPARE(client.code(register_.sendSetModeCommand(REGISTRATION_MODE)), 0);
    // Each answer is awaited before the next command goes out. A refused step returns at once,
    // leaving the register in the registration mode with the sale unfinished.
    for (const SaleStep &step : saleSteps(buyer))
        QVERIFY2(client.code(step.send(register_)) == 0, step.name);
    QCOMPARE(client.code(register_.sendModeExitCommand()), 0);
}

void sellOnce(const QString &buyer)
{
    RegisterClient client;
    QVERIFY(client.connect());
    sellOverTheRegister(client, buyer);
}

void sellToEach(const QStringList &buyers)
{
    RegisterClient client;
    QVERIFY(client.connect());
    for (const QString &buyer : buyers) {
        sellOverTheRegister(client, buyer);
        // A refusal has only ended sellOverTheRegister(). Without this check the next buyer's sale
        // would start on top of the unfinished one.
        if (QTest::currentTestFailed())
            return;
    }
}

QStringList buyersNamed(const QString &prefix, int count)
{
    QStringList buyers;
    // Numbers start at 1, so a count of 5 ends in -5; a count of zero gives an empty list.
    for (int i = 1; i <= count; ++i)
        buyers << QStringLiteral("%1-%2@example.com").arg(prefix).arg(i);
    return buyers;
}

QVariantMap registeredCheckOf(const FiscalServerStub &server, const QString &buyer)
{
    for (const QVariantMap &body : server.registeredChecks()) {
        const QVariantList properties
                = documentOf(body).value(QStringLiteral("properties")).toList();
        // The whole body is returned, not its document, because fiscalSignOf() opens the document
        // itself.
        if (tagValue(properties, 1008) == buyer)
            return body;
    }
    return QVariantMap();
}

QString fiscalSignOf(const FiscalServerStub &server, const QVariantMap &check)
{
    // A level missing from the answer becomes an empty map or list, so the result is then an empty
    // string.
    const QVariantMap answer
            = server.answerTo(documentOf(check).value(QStringLiteral("sessionId")).toString());
    return tagValue(answer.value(QStringLiteral("document"))
                            .toMap()
                            .value(QStringLiteral("data"))
                            .toMap()
                            .value(QStringLiteral("fiscprops"))
                            .toList(),
                    1077);
}

QStringList sessionIdsOf(const FiscalServerStub &server)
{
    QStringList ids;
    // Repeats are kept: a check sent twice under one session gives its id twice, which lets a test
    // see that a retry reused the session.
    for (const StubHttpRequest &request : server.requests(FiscalServerStub::CHECK_PATH))
        ids << documentOf(request.json()).value(QStringLiteral("sessionId")).toString();
    return ids;
}

void printedOnceInOrder(const FiscalServerStub &server, const QStringList &buyers,
                        const QStringList &texts)
{
    // Comes first because the loop indexes texts by buyer; an extra copy of a receipt already
    // fails here.
    QCOMPARE(texts.size(), buyers.size());
    for (int i = 0; i < buyers.size(); ++i) {
        const QVariantMap check = registeredCheckOf(server, buyers.at(i));
        QVERIFY2(!check.isEmpty(), qPrintable(buyers.at(i)));
        const QString sign = fiscalSignOf(server, check);
        QVERIFY2(texts.at(i).contains(sign), qPrintable(buyers.at(i)));
        // With three buyers, each sign must be in its own text and absent from the other two,
        // which rules out swapped receipts.
        for (int other = 0; other < texts.size(); ++other)
            QVERIFY2(other == i || !texts.at(other).contains(sign), qPrintable(buyers.at(i)));
    }
}
