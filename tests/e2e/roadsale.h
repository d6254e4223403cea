#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class FiscalServerStub;
class FrCommandsController;
class RegisterClient;

// The register's mode for sales, entered with the default cashier's password 58.
constexpr quint8 REGISTRATION_MODE = 1;
constexpr const char *CASHIER_PASSWORD = "58";

// One step of a sale: a command sent through the controller, its task id returned.
struct SaleStep
{
    const char *name;
    std::function<quint8(FrCommandsController &)> send;
};

// A sale as a point-of-sale program makes it in the registration mode: a check with two
// positions (the first with tags of its own: goods, paid in advance), a tag of the check
// naming the buyer, a cash payment of 300.00 and the close.
QList<SaleStep> saleSteps(const QString &buyer);

// The registration mode, the sale and back to the select mode. Fails the running test at
// the first step the register refuses.
void sellOverTheRegister(RegisterClient &client, const QString &buyer);

// A point-of-sale client connects over TCP (the configurator's port settings), makes that
// sale and goes. Fails the running test at the first step the register refuses.
void sellOnce(const QString &buyer);

// Sells a check to each buyer, one after another, over one connection. Fails the running
// test at the first step the register refuses.
void sellToEach(const QStringList &buyers);
// "<prefix>-1@example.com" and on, count of them.
QStringList buyersNamed(const QString &prefix, int count);

// The check the server registered for that buyer; empty when there is none.
QVariantMap registeredCheckOf(const FiscalServerStub &server, const QString &buyer);
// The fiscal sign (tag 1077) the server answered for a registered check.
QString fiscalSignOf(const FiscalServerStub &server, const QVariantMap &check);
// The session ids of every check the server was sent, in the order they came.
QStringList sessionIdsOf(const FiscalServerStub &server);
// Each buyer's receipt is among the texts once, in the order of the buyers. Fails the
// running test otherwise.
void printedOnceInOrder(const FiscalServerStub &server, const QStringList &buyers,
                        const QStringList &texts);
