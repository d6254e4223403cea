/*
 * Sets up the surroundings of a remote-server client and makes the checks that its tests close.
 * The constructor moves the profile folder and shortens the timings; start then opens the stub and
 * publishes settings that lead to it, so a client made afterwards finds both. close sends a check
 * along the register's own path into the client. Settings, timings and environment are shared by
 * the process, so one rig should live at a time and outlive its clients.
 */
#include "serverrig.h"

#include "vornrelaydproxy.h"

#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/check.h"
#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/correctioncheck.h"

#include <QDateTime>

ServerRig::ServerRig()
{
    m_environment.set("ALLUSERSPROFILE", m_profile.path().toUtf8());
    ServerTimings::setCurrent(fastTiming());
}

ServerRig::~ServerRig()
{
    // The stored settings and the timings would otherwise reach the next test, as neither belongs
    // to this object.
    bus::SharedObjectsStorage().remove(RemoteServerSettings::OBJECT_NAME);
    ServerTimings::setCurrent(ServerTimings());
}

RemoteServerSettings ServerRig::settings(RemoteServerSettings::Endpoint endpoint) const
{
    const FiscalServerStub::Account account = server.account();
    RemoteServerSettings settings;
    settings.endpoint = endpoint;
    settings.scheme = QStringLiteral("http");
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.clientId = account.clientId;
    settings.cashier = account.user;
    settings.password = account.password;
    settings.inn = account.inn;
    return settings;
}

void ServerRig::setBusSettings(const QVariantMap &content)
{
    bus::RelaydObject object;
    object.setName(RemoteServerSettings::OBJECT_NAME);
    object.setContent(content);
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.genUid();
    bus::SharedObjectsStorage storage;
    // Any earlier object of this name goes first, so the result does not depend on how store
    // treats an existing one.
    storage.remove(object.name());
    storage.store(object);
}

void ServerRig::pointAt(RemoteServerSettings::Endpoint endpoint)
{
    setBusSettings(settings(endpoint).applyTo({}));
}

bool ServerRig::start(RemoteServerSettings::Endpoint endpoint)
{
    // The settings take their port from the stub, so it has to listen before pointAt.
    if (!server.listen())
        return false;
    pointAt(endpoint);
    return true;
}

ServerTimings ServerRig::fastTiming()
{
    ServerTimings timing;
    // A lost answer costs 1.5 seconds, while resends follow after 20 to 40 ms. The test period of
    // ten minutes keeps timed status reads out of a test that does not shorten it.
    timing.statusWaitMs = 1500;
    timing.checkWaitMs = 1500;
    timing.bodyWaitMs = 500;
    timing.testPeriodMs = 600000;
    timing.testRetryMs = 300;
    timing.resendFirstMs = 20;
    timing.resendMaxMs = 40;
    timing.returnKnockMs = 20;
    timing.returnKnockWaitMs = 500;
    return timing;
}

fiscal::PBaseCheck ServerRig::sale(const QString &cashier)
{
    auto *check = new fiscal::Check;
    check->setCheckType(1);
    check->setType(fiscal::PaymentTypeIncome);
    check->setCashier(cashier);
    // Numbers are given as scale and raw value: 8990 at 100 is 89.90, and 2000 at 1000 is a
    // quantity of 2. The sale comes to 2 * 89.90 + 54.50 = 234.30; the payments of 200.00 and
    // 50.00 exceed it by 15.70.
    fiscal::CheckOperation milk;
    milk.setItemName(QStringLiteral("Молоко 3,2%"));
    milk.setPrice(qtkit::FixNumber(100, qint64(8990)));
    milk.setQuantity(qtkit::FixNumber(1000, qint64(2000)));
    milk.setTaxNumber(2);
    milk.setSection(1);
    fiscal::CheckOperation bread;
    bread.setItemName(QStringLiteral("Хлеб бородинский"));
    bread.setPrice(qtkit::FixNumber(100, qint64(5450)));
    bread.setQuantity(qtkit::FixNumber(1000, qint64(1000)));
    bread.setTaxNumber(2);
    bread.setSection(1);
    check->addOperation(milk);
    check->addOperation(bread);
    check->addPayment(
            fiscal::CheckPayment(fiscal::MoneyTypeCash, qtkit::FixNumber(100, qint64(20000))));
    check->addPayment(
            fiscal::CheckPayment(fiscal::MoneyTypeElectronic, qtkit::FixNumber(100, qint64(5000))));
    check->setIsOpened(false);
    return fiscal::PBaseCheck(check);
}

fiscal::PBaseCheck ServerRig::correction()
{
    auto *check = new fiscal::CorrectionCheck;
    check->setCheckType(7);
    check->setType(fiscal::PaymentTypeIncome);
    check->setCashier(QStringLiteral("Петров"));
    fiscal::CheckOperation sum;
    sum.setItemName(QStringLiteral("Коррекция"));
    sum.setPrice(qtkit::FixNumber(100, qint64(10000)));
    sum.setQuantity(qtkit::FixNumber(1000, qint64(1000)));
    sum.setTaxNumber(6);
    check->addOperation(sum);
    // Pays exactly the 100.00 of the one position.
    check->addPayment(
            fiscal::CheckPayment(fiscal::MoneyTypeCash, qtkit::FixNumber(100, qint64(10000))));
    return fiscal::PBaseCheck(check);
}

bool ServerRig::close(TelvoServerExecutor &executor, const fiscal::PBaseCheck &check)
{
    VornRelaydProxy closer;
    // With both objects in one thread the connection is direct, so the client takes the check up
    // inside registerCheck. The first post, and its immediate repeat after a failure, are over
    // when close returns.
    QObject::connect(&closer, &VornRelaydProxy::registreCheck, &executor,
                     &TelvoServerExecutor::registreCheck);
    return closer.registerCheck(check);
}
