/*
 * Answers HTTP requests as a fiscal server: refused() checks the account, usualReply() chooses by
 * path and method, and registerCheck() takes a posted check. The first check with a session id
 * gets its fiscal properties built, its answer stored, its body recorded and its cash counted; a
 * repeat only gets the stored answer. The cashbox status map is shared by all of this: it is
 * answered to clients, supplies the registration data of each document and holds the cash total.
 */
#include "support/fiscalserverstub.h"

#include "qtkit/fixnumber.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/fscheck.h"
#include "taxpapers/fscorrectioncheck.h"
#include "taxpapers/fsstatus.h"
#include "taxpapers/regdata.h"
#include "taxpapers/regnumbervalidator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtEndian>

#include <algorithm>

namespace {

using fiscal::PropertyTag;

constexpr quint32 SampleFirstDocNumber = 100;
const QString CashKey = QStringLiteral("cash");

// Works for sales and corrections alike, as long as Document takes the bso flag in its constructor
// and accepts the Check type. The registration data and the check have to be set before build(),
// and the properties are read after it.
template<typename Document, typename Check>
fiscal::FiscalDocPropertiesMap fiscalDocument(const Check &check, const fiscal::RegData &regData,
                                              bool bso)
{
    Document document(bso);
    document.setRegData(regData);
    document.setCheck(check);
    document.build(true);
    return document.properties();
}

// A body without a "document" map gives an empty map, so lookups in the result yield invalid
// values rather than fail.
QVariantMap document(const QVariantMap &body)
{
    return body.value(QStringLiteral("document")).toMap();
}

} // namespace

const QString FiscalServerStub::STATUS_PATH = QStringLiteral("/cashboxstatus.json");
const QString FiscalServerStub::CHECK_PATH = QStringLiteral("/fiscalCheck.json");

FiscalServerStub::FiscalServerStub(QObject *parent)
    : StubHttpServer(parent)
    , m_account(sampleAccount())
    , m_cashboxStatus(sampleCashboxStatus())
    , m_lastDocNumber(SampleFirstDocNumber)
{ }

FiscalServerStub::~FiscalServerStub() = default;

QVariantMap FiscalServerStub::sampleCashboxStatus()
{
    const QByteArray userInn("7707083893");
    // The registration number is computed from this serial and the INN, and both are also stored
    // in the data, so they have to stay the same values throughout. The stored serial is padded to
    // 16 digits: 0000000000123456.
    constexpr qint64 Serial = 123456;
    fiscal::RegData regData;
    // The number the tax service gives: the register's ordinal with its check digits, so
    // that it passes the same check as a real one.
    regData.setRegNumeber(QString::fromLatin1(
            fiscal::RegNumberValidator::create(QByteArrayLiteral("1"), Serial, userInn)));
    regData.setRegDate(QDate(2024, 3, 1));
    regData.setUserName(QStringLiteral("ООО \"РОМАШКА\""));
    regData.setUserInn(QString::fromLatin1(userInn));
    regData.setUserEMail(QStringLiteral("kassa@romashka.example"));
    regData.setPaymentAddress(QStringLiteral("г. Москва, ул. Тверская, д. 1"));
    regData.setPaymentPlace(QStringLiteral("Магазин \"Ромашка\""));
    regData.setOfdName(QStringLiteral("ООО \"Такском\""));
    regData.setOfdInn(QStringLiteral("7704211201"));
    regData.setFnsSite(QStringLiteral("www.nalog.gov.ru"));
    regData.setFsNumber(QStringLiteral("9999078900012345"));
    regData.setTaxes(0x01);
    regData.setCashboxRegistrationFlags(0x008);
    regData.setCashBoxSerial(QStringLiteral("%1").arg(Serial, 16, 10, QLatin1Char('0')));
    regData.setModel(200);
    regData.setModelName(QStringLiteral("КЕССА-01-ФА"));
    regData.setVersion(QStringLiteral("0001000001"));
    regData.setFdfVersion(2);

    fiscal::FsStatus fsStatus;
    fsStatus.setFsNumber(regData.fsNumber());
    fsStatus.setFsVersion(QStringLiteral("fn v 1.0"));
    fsStatus.setIsRelease(true);
    fsStatus.setFiscalized(true);
    fsStatus.setCycleIsOpen(true);
    // The same constant starts the stub's document counter, so the status names 100 as the last
    // document and the first registered check becomes 101.
    fsStatus.setLastDocNumber(SampleFirstDocNumber);
    fsStatus.setLastDocDt(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));

    QVariantMap status = regData.toBeutyMap();
    status.insert(QStringLiteral("fsStatus"), fsStatus.toBeautyMap());
    status.insert(CashKey, 150000);
    status.insert(QStringLiteral("cashBoxNumber"), 1);
    status.insert(QStringLiteral("cashier"), 30);
    status.insert(QStringLiteral("cycleNumber"), 12);
    // Taken once, when the sample is made; later status answers repeat this time until the map is
    // replaced.
    status.insert(QStringLiteral("dt"), QDateTime::currentDateTime().toString(Qt::RFC2822Date));
    status.insert(QStringLiteral("mode"), 2);
    status.insert(QStringLiteral("subMode"), 0);
    status.insert(QStringLiteral("model"), 200);
    status.insert(QStringLiteral("modelstr"), QStringLiteral("КЕССА-01-ФА"));
    status.insert(QStringLiteral("lastCheckNumber"), 7);
    status.insert(QStringLiteral("cycleOpened"),
                  QDateTime(QDate::currentDate(), QTime(8, 0)).toString(Qt::RFC2822Date));
    return status;
}

FiscalServerStub::Account FiscalServerStub::sampleAccount()
{
    // The password holds a colon, which Basic authentication allows there but not in the user
    // name, so a reader has to split at the first colon. The empty INN means that requests must
    // not carry the "inn" key.
    return {QStringLiteral("cashier-01"), QStringLiteral("s3cret:pass"),
            QStringLiteral("client-42"), QString()};
}

bool FiscalServerStub::refused(const StubHttpRequest &request, StubHttpReply *refusal) const
{
    QString user;
    QString password;
    // Credentials are checked before the query keys, so a request wrong in both gets 401, not 403.
    if (!request.basicCredentials(&user, &password) || user != m_account.user
        || password != m_account.password) {
        *refusal = StubHttpReply::json({{QStringLiteral("error"), QStringLiteral("unauthorized")}},
                                       401);
        return true;
    }
    // Presence is compared as well as value, because an empty "inn=" has the same value as an
    // account without an INN. Such an account accepts only requests that leave the key out.
    const bool innExpected = !m_account.inn.isEmpty();
    if (request.queryValue(QStringLiteral("clientid")) != m_account.clientId
        || request.hasQueryItem(QStringLiteral("inn")) != innExpected
        || request.queryValue(QStringLiteral("inn")) != m_account.inn) {
        *refusal = StubHttpReply::json(
                {{QStringLiteral("error"), QStringLiteral("unknown client")}}, 403);
        return true;
    }
    return false;
}

StubHttpReply FiscalServerStub::usualReply(const StubHttpRequest &request)
{
    if (request.path == STATUS_PATH && request.method == "GET")
        return StubHttpReply::json({{QStringLiteral("cashboxStatus"), m_cashboxStatus}});
    if (request.path == CHECK_PATH && request.method == "POST")
        return registerCheck(request);
    // Reached with a known path only when the method did not fit, so a POST to the status path
    // gets 405 while an unknown path falls through to 404.
    if (request.path == STATUS_PATH || request.path == CHECK_PATH)
        return StubHttpReply::json({{QStringLiteral("error"), QStringLiteral("wrong method")}},
                                   405);
    return StubHttpReply::json({{QStringLiteral("error"), QStringLiteral("no such path")}}, 404);
}

StubHttpReply FiscalServerStub::registerCheck(const StubHttpRequest &request)
{
    // The raw body is searched before it is parsed or registered, so a refused check uses up no
    // numbers and moves no cash. This also comes before the session id lookup: a check already
    // registered is refused too if its body matches. When several texts match, the hash order
    // decides which refusal is sent.
    for (auto it = m_refusals.cbegin(); it != m_refusals.cend(); ++it) {
        if (request.body.contains(it.key().toUtf8()))
            return it.value();
    }
    const QVariantMap body = request.json();
    const QString sessionId = document(body).value(QStringLiteral("sessionId")).toString();
    if (sessionId.isEmpty())
        return StubHttpReply::json(
                {{QStringLiteral("error"), QStringLiteral("a check without a session id")}}, 400);
    // All lasting changes happen inside this branch, which makes a resend harmless to the counters
    // and the cash. Only the session id is compared: a different body under a known id still gets
    // the first answer.
    if (!m_answers.contains(sessionId)) {
        const QVariantMap data {{QStringLiteral("fiscprops"), fiscalProperties(body, sessionId)}};
        m_answers.insert(sessionId, {{QStringLiteral("document"),
                                      QVariantMap {{QStringLiteral("result"), 0},
                                                   {QStringLiteral("data"), data}}}});
        m_registered << body;
        takeCash(body);
    }
    return StubHttpReply::json(m_answers.value(sessionId));
}

void FiscalServerStub::takeCash(const QVariantMap &body)
{
    const fiscal::PBaseCheck check = fiscal::BaseCheck::fromMap(body);
    if (!check)
        return;
    // What stays in the drawer: the cash paid less the change handed back.
    const qint64 cash
            = check->payment(fiscal::MoneyTypeCash).sum().value() - check->change().value();
    // Stays zero for an unknown type, which leaves the cash as it was.
    qint64 sign = 0;
    switch (check->type()) {
    case fiscal::PaymentTypeIncome:
    case fiscal::PaymentTypeExpenseReturn:
        sign = 1;
        break;
    case fiscal::PaymentTypeIncomeReturn:
    case fiscal::PaymentTypeExpense:
        sign = -1;
        break;
    case fiscal::PaymentTypeUnknown:
        break;
    }
    // With 150000 in the drawer, a sale paid with 1000 in cash and 200 in change leaves 150800; a
    // return of that sale with the same figures brings it back to 150000.
    m_cashboxStatus.insert(CashKey, m_cashboxStatus.value(CashKey).toLongLong() + sign * cash);
}

QVariantList FiscalServerStub::fiscalProperties(const QVariantMap &body, const QString &sessionId)
{
    fiscal::RegData regData;
    // Read back from the status map, so a status given to setCashboxStatus() also changes the
    // registration data in documents built afterwards.
    regData.setBeutyMap(m_cashboxStatus);
    const bool bso = document(body).value(QStringLiteral("bso")).toBool();
    // The fiscal document the storage makes of the check: header, positions, sums.
    fiscal::FiscalDocPropertiesMap built;
    qtkit::FixNumber total(100);
    const fiscal::PBaseCheck check = fiscal::BaseCheck::fromMap(body);
    if (const auto *sale = dynamic_cast<const fiscal::Check *>(check.data()))
        built = fiscalDocument<fiscal::FsCheck>(*sale, regData, bso);
    else if (const auto *correction = dynamic_cast<const fiscal::CorrectionCheck *>(check.data()))
        built = fiscalDocument<fiscal::FsCorrectionCheck>(*correction, regData, bso);
    if (check)
        total = check->operationsTotal();

    // Both counters advance on every call, even when the body yields no check, so this must run
    // once per registration and not for a repeat.
    const quint32 docNumber = ++m_lastDocNumber;
    const quint32 checkNumber = ++m_lastCheckNumber;
    // The fiscal sign is the storage's signature of the document; any stable number will do.
    const QByteArray digest = QCryptographicHash::hash(
            sessionId.toUtf8() + QByteArray::number(docNumber), QCryptographicHash::Sha1);
    // The first four bytes of the digest, read in big-endian order so that the host's byte order
    // does not matter: 01 02 03 04 gives 16909060.
    const quint32 fiscalSign = qFromBigEndian<quint32>(digest.constData());
    const QDateTime now = QDateTime::currentDateTime();
    // The three-string arg() fills %1 to %3 in one pass, and each later arg() fills the lowest
    // marker left. The order of the calls therefore decides that the document number, the sign and
    // the check type land in i, fp and n.
    const QString qr = QStringLiteral("t=%1&s=%2&fn=%3&i=%4&fp=%5&n=%6")
                               .arg(now.toString(QStringLiteral("yyyyMMddTHHmm")),
                                    total.toFixedString(), regData.fsNumber())
                               .arg(docNumber)
                               .arg(fiscalSign)
                               .arg(uint(check ? check->type() : 0));
    const QList<QPair<PropertyTag, QVariant>> own
            = {{PropertyTag::DocNumber, docNumber},
               {PropertyTag::FiscalSign, fiscalSign},
               {PropertyTag::DateTime, now},
               {PropertyTag::ShiftNumber,
                m_cashboxStatus.value(QStringLiteral("cycleNumber")).toUInt()},
               {PropertyTag::CheckNumber, checkNumber},
               {PropertyTag::QrCode, qr}};
    QVariantList properties;
    for (const auto &item : own) {
        // Drops what the built document holds under this tag, so the tag appears once, with the
        // server's value. These properties come ahead of the document's remaining ones.
        built.remove(item.first);
        if (const fiscal::PFiscalDocProperty property
            = fiscal::FiscalDocPropertyTemplateLoader::create(item.first, item.second))
            properties << property->toMap();
    }
    // By tag, and several of one tag (the positions) in the order they were added.
    for (const PropertyTag tag : built.uniqueKeys()) {
        // values() returns the latest insertion first: positions added as A, B, C come out as C,
        // B, A and are reversed.
        QList<fiscal::PFiscalDocProperty> ofTag = built.values(tag);
        std::reverse(ofTag.begin(), ofTag.end());
        for (const fiscal::PFiscalDocProperty &property : qAsConst(ofTag))
            properties << property->toMap();
    }
    return properties;
}
