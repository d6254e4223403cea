/*
 * Gives callers blocking requests to the fiscal core over an asynchronous message bus. Commands go
 * through call(), which emits the command, waits in a LocalWait for the answer with the same uid
 * and has readAnswer() judge it; stored objects go through readObject() and writeObject(), which
 * wait for takeLoadedObject() to deliver a copy. One request runs at a time, guarded by m_busy,
 * because the waits share m_requestUid, m_loadName, m_loaded and m_requestFailed. The outcome of
 * the last call stays in m_failure and m_refusal until the next one resets it.
 */
#include "zunderclient/zunderexternalapi.h"

#include "relayd/relaydpresence.h"
#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/checkdiscount.h"
#include "taxpapers/fiscaldocpropertybase.h"
#include "taxpapers/mapreader.h"
#include "taxpapers/regdata.h"
#include "zunderclient/cashier.h"
#include "zunderclient/frprintersettings.h"
#include "zunderclient/localwait.h"
#include "zunderclient/ofdsettings.h"
#include "zunderclient/registrationproperties.h"
#include "zunderclient/section.h"
#include "zunderclient/zunderbus.h"
#include "zunderclient/zunderfullstate.h"
#include "zunderclient/zundertimings.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

#include <type_traits>

namespace core {

namespace {

namespace cmd = zunderbus::command;
namespace answer = zunderbus::answer;
namespace key = zunderbus::key;

// While an object load finds an older copy than the one just published, it is asked
// again, at most this often.
constexpr int RELOAD_INTERVAL_MS = 50;

// Marks the API object busy for one call; leaves the flag alone when the object was
// destroyed while the call waited.
class BusyScope
{
public:
    // The flag is held by reference and has to be a member of owner: the owner's survival is what
    // makes the write in the destructor valid.
    BusyScope(QObject *owner, bool &busy)
        : m_owner(owner)
        , m_busy(busy)
    {
        m_busy = true;
    }
    ~BusyScope()
    {
        if (m_owner)
            m_busy = false;
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<QObject> m_owner;
    bool &m_busy;
};

// Reads a list answer entry by entry; one unreadable entry fails the whole list, so that
// a later write never sends defaults in place of what the fiscal core holds.
template<typename T>
bool readList(const QVariant &value, const char *what, QList<T> &out)
{
    // An answer without the key yields an invalid QVariant, which fails here too. An empty list
    // passes and empties out.
    if (value.userType() != QMetaType::QVariantList) {
        qWarning().noquote() << "The fiscal core's" << what << "answer holds no list";
        return false;
    }
    QList<T> list;
    for (const QVariant &entry : value.toList()) {
        T item;
        bool readable = entry.userType() == QMetaType::QVariantMap;
        // The return type of T::setMap() is examined at compile time without calling it, and the
        // branch that does not fit is discarded; using a void result as a condition in the other
        // branch would not compile.
        if constexpr (std::is_void_v<decltype(item.setMap(QVariantMap()))>) {
            // Records that cannot tell log what they miss themselves.
            if (readable)
                item.setMap(entry.toMap());
        } else {
            readable = readable && item.setMap(entry.toMap());
        }
        if (!readable) {
            qWarning().noquote() << "The fiscal core's" << what
                                 << "answer holds an unreadable entry";
            return false;
        }
        list.append(item);
    }
    // Assigned after the loop, so a failure at the third entry leaves the caller's list as it was.
    out = list;
    return true;
}

// Fills out from an answer only when the whole answer is readable.
template<typename T>
bool readRecord(const QVariantMap &params, T &out)
{
    T read;
    if (!read.setMap(params))
        return false;
    out = read;
    return true;
}

template<typename T>
QVariantList toMaps(const QList<T> &list)
{
    QVariantList maps;
    for (const T &item : list)
        maps.append(item.toMap());
    return maps;
}

} // namespace

ZunderExternalApi::ZunderExternalApi(const QString &clientName, QObject *parent)
    : QObject(parent)
    , m_clientName(clientName)
{
    // The object listens to its own signals, so whoever emits them delivers results to the call
    // that waits. Command and publish failures are matched by uid, load failures by object name.
    connect(this, &ZunderExternalApi::objectLoaded, this, &ZunderExternalApi::takeLoadedObject);
    connect(this, &ZunderExternalApi::commandFailed, this,
            [this](const bus::RelaydCommand &command) {
                takeFailure(command.uid(), m_requestUid);
            });
    connect(this, &ZunderExternalApi::publishFailed, this,
            [this](const bus::RelaydObject &object) { takeFailure(object.uid(), m_requestUid); });
    connect(this, &ZunderExternalApi::loadFailed, this,
            [this](const QString &name) { takeFailure(name, m_loadName); });
}

// reply.ok is tested first: a failed call has already recorded its reason in m_failure, and
// readable(false) would replace it with Unreadable. The other getters that pass a reply through
// readable() keep the same order.
bool ZunderExternalApi::getCashiers(QList<Cashier> &cashiers)
{
    const Reply reply = call(cmd::GET_CASHIERS, {}, answer::CASHIERS);
    return reply.ok
           && readable(readList(reply.params.value(QLatin1String(key::CASHIERS)), "cashiers",
                                cashiers));
}

bool ZunderExternalApi::setCashiers(const QList<Cashier> &cashiers)
{
    // Cashiers carry their passwords: the command stays out of the logs.
    return call(cmd::SET_CASHIERS, {{QLatin1String(key::CASHIERS), toMaps(cashiers)}},
                answer::CASHIERS, SecretCall)
            .ok;
}

bool ZunderExternalApi::getSections(QList<Section> &sections)
{
    const Reply reply = call(cmd::GET_SECTIONS, {}, answer::SECTIONS);
    return reply.ok
           && readable(readList(reply.params.value(QLatin1String(key::SECTIONS)), "sections",
                                sections));
}

bool ZunderExternalApi::setSections(const QList<Section> &sections)
{
    // Success means that an answer named "sections" came without an error result; the list in it
    // is not compared with the one sent.
    return call(cmd::SET_SECTIONS, {{QLatin1String(key::SECTIONS), toMaps(sections)}},
                answer::SECTIONS)
            .ok;
}

bool ZunderExternalApi::getDiscounts(QList<fiscal::CheckDiscount> &discounts)
{
    const Reply reply = call(cmd::GET_DISCOUNTS, {}, answer::DISCOUNTS);
    return reply.ok
           && readable(readList(reply.params.value(QLatin1String(key::DISCOUNTS)), "discounts",
                                discounts));
}

bool ZunderExternalApi::setDiscounts(const QList<fiscal::CheckDiscount> &discounts)
{
    return call(cmd::SET_DISCOUNTS, {{QLatin1String(key::DISCOUNTS), toMaps(discounts)}},
                answer::DISCOUNTS)
            .ok;
}

// An absent object gives the default map, since no rates are stored yet, whereas a failed load
// gives no value: a caller that treated both alike could write defaults over rates it merely
// failed to read.
std::optional<VornTaxMap> ZunderExternalApi::getTaxMap()
{
    bus::RelaydObject object;
    switch (readObject(QLatin1String(VornTaxMap::OBJECT_NAME), object)) {
    case ObjectState::Failed:
        return std::nullopt;
    case ObjectState::Absent:
        return VornTaxMap();
    case ObjectState::Found:
        break;
    }
    // setMap() fills bad entries with default rates, so a map that fails is withheld and not
    // returned half default.
    VornTaxMap taxMap;
    if (!readable(taxMap.setMap(object.content())))
        return std::nullopt;
    return taxMap;
}

bool ZunderExternalApi::setTaxMap(const VornTaxMap &taxMap)
{
    return writeObject(QLatin1String(VornTaxMap::OBJECT_NAME), taxMap.toMap(), true);
}

bool ZunderExternalApi::getOfdSettings(OfdSettings &settings)
{
    const Reply reply = call(cmd::GET_OFD_SETTINGS, {}, answer::OFD_SETTINGS);
    return reply.ok && readable(readRecord(reply.params, settings));
}

bool ZunderExternalApi::setOfdSettings(const OfdSettings &settings)
{
    return call(cmd::SET_OFD_SETTINGS, settings.toMap(), answer::OFD_SETTINGS).ok;
}

bool ZunderExternalApi::getPrinterSettings(FrPrinterSettings &settings)
{
    const Reply reply = call(cmd::GET_PRINTER_SETTINGS, {}, answer::PRINTER_SETTINGS);
    return reply.ok && readable(readRecord(reply.params, settings));
}

bool ZunderExternalApi::setPrinterSettings(const FrPrinterSettings &settings)
{
    return call(cmd::SET_PRINTER_SETTINGS, settings.toMap(), answer::PRINTER_SETTINGS).ok;
}

bool ZunderExternalApi::getFullZunderState(ZunderFullState &state)
{
    const Reply reply
            = call(cmd::GET_FULL_STATE, {{QLatin1String(key::BEAUTY), false}}, answer::FULL_STATE);
    return reply.ok && readable(readRecord(reply.params, state));
}

bool ZunderExternalApi::getRegistrationInfo(
        const Cashier &cashier, QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> &properties,
        int &code, QString &text)
{
    QVariantMap registration;
    if (!registrationCall(cmd::GET_REGISTRATION_INFO,
                          {{QLatin1String(key::CASHIER), cashier.toMap()}}, &registration, code,
                          text)) {
        return false;
    }
    fiscal::RegData regData;
    regData.setMap(registration);
    properties = RegistrationProperties::fromRegData(regData);
    return true;
}

bool ZunderExternalApi::activate(
        const Cashier &cashier, bool preview,
        const QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> &properties, int &code,
        QString &text)
{
    QVariantList maps;
    for (const auto &property : properties) {
        if (property)
            maps.append(property->toMap());
    }
    const QVariantMap params {{QLatin1String(key::CASHIER), cashier.toMap()},
                              {QLatin1String(key::PREVIEW), preview},
                              {QLatin1String(key::PROPERTIES), maps}};
    // No map is wanted back, hence the null pointer; the result of the activation reaches the
    // caller through code and text.
    return registrationCall(cmd::ACTIVATE, params, nullptr, code, text);
}

std::optional<QVariantMap> ZunderExternalApi::getZunderSettings()
{
    bus::RelaydObject object;
    switch (readObject(QLatin1String(zunderbus::SETTINGS_OBJECT_NAME), object)) {
    case ObjectState::Failed:
        return std::nullopt;
    case ObjectState::Absent:
        qInfo() << "The bus holds no fiscal core settings yet";
        return QVariantMap();
    case ObjectState::Found:
        break;
    }
    return object.content();
}

bool ZunderExternalApi::setZunderSettings(const QVariantMap &settings)
{
    // The settings hold the remote cashier's password.
    return writeObject(QLatin1String(zunderbus::SETTINGS_OBJECT_NAME), settings, false);
}

std::optional<quint16> ZunderExternalApi::getVornPort()
{
    return portCall(cmd::GET_VORN_PORT, {});
}

// The returned port is the one in the fiscal core's answer, not an echo of the argument, so a
// caller can compare the two.
std::optional<quint16> ZunderExternalApi::setVornPort(quint16 port)
{
    return portCall(cmd::SET_VORN_PORT, {{QLatin1String(key::PORT), uint(port)}});
}

std::optional<QVariantMap> ZunderExternalApi::getVornModelData()
{
    return modelDataCall(cmd::GET_VORN_MODEL_DATA, {});
}

std::optional<QVariantMap> ZunderExternalApi::setVornModelData(const QVariantMap &data)
{
    return modelDataCall(cmd::SET_VORN_MODEL_DATA, data);
}

std::optional<quint16> ZunderExternalApi::portCall(const char *command, const QVariantMap &params)
{
    const Reply reply = call(command, params, answer::VORN_PORT);
    if (!reply.ok)
        return std::nullopt;
    fiscal::MapReader reader(reply.params, "TCP port answer");
    const quint16 port = quint16(reader.number(QLatin1String(key::PORT), 0xFFFF));
    reader.report();
    if (!readable(!reader.hasProblems()))
        return std::nullopt;
    return port;
}

std::optional<QVariantMap> ZunderExternalApi::modelDataCall(const char *command,
                                                            const QVariantMap &params)
{
    const Reply reply = call(command, params, answer::MODEL_DATA);
    if (!reply.ok)
        return std::nullopt;
    // Presence alone is checked; the types of the three values are left to the caller. One missing
    // key rejects the answer.
    for (const char *name : {key::MODEL, key::VERSION, key::NAME}) {
        if (!reply.params.contains(QLatin1String(name))) {
            qWarning().noquote() << "The fiscal core's model data answer lacks" << name;
            readable(false);
            return std::nullopt;
        }
    }
    return reply.params;
}

// The parameter answer does not hide the namespace alias in answer::COMMAND_ANSWER, because lookup
// of a name before :: skips variables. code and text are set on failure too, while *answer changes
// on success alone.
bool ZunderExternalApi::registrationCall(const char *command, const QVariantMap &params,
                                         QVariantMap *answer, int &code, QString &text)
{
    // The cashier travels with the password.
    const Reply reply = call(command, params, answer::COMMAND_ANSWER, RegistrationCall);
    code = reply.code;
    text = reply.text;
    if (reply.ok && answer)
        *answer = reply.params;
    return reply.ok;
}

// A second request can arrive while the first waits, since LocalWait keeps delivering timers and
// queued signals on this thread. It is refused and not nested: an inner wait would overwrite the
// uid and flags the outer one watches. The outcome is reset first, so a refusal reads as Busy and
// not as an older failure.
bool ZunderExternalApi::acceptCall(const char *what)
{
    resetOutcome();
    if (!m_busy)
        return true;
    qWarning().noquote() << m_clientName << "refused" << what
                         << "while another request to the fiscal core waits";
    m_failure = Failure::Busy;
    return false;
}

void ZunderExternalApi::resetOutcome()
{
    m_refusal.clear();
    m_failure = Failure::None;
}

bool ZunderExternalApi::readable(bool read)
{
    if (!read)
        m_failure = Failure::Unreadable;
    return read;
}

// Steps run in a fixed order: claim the object, check presence, send, wait, then sort the outcome.
// The first two returns leave before BusyScope is built, so a refused call cannot clear the flag
// of the one still waiting.
ZunderExternalApi::Reply ZunderExternalApi::call(const char *command, const QVariantMap &params,
                                                 const char *answerName, CallKind kind)
{
    Reply reply;
    if (!acceptCall(command)) {
        reply.text = tr("Another request to the fiscal core is still waiting");
        return reply;
    }
    // Without this the caller would sit out the whole wait, the window held, for an
    // answer that cannot come.
    if (bus::RelaydPresence::isAbsent(QLatin1String(zunderbus::BUS_NAME))) {
        qWarning().noquote() << "The fiscal core is not on the bus:" << command << "was not sent";
        m_failure = Failure::Absent;
        reply.text = tr("The fiscal core is not on the message bus. Check that its service runs.");
        return reply;
    }
    const BusyScope busy(this, m_busy);

    bus::RelaydCommand request;
    request.setName(QLatin1String(command));
    request.setParams(params);
    request.setSender(m_clientName);
    request.setReciever(QLatin1String(zunderbus::BUS_NAME));
    request.setDateTime(QDateTime::currentDateTime());
    request.setIsLogged(kind == PlainCall);
    request.setNeedAnswer(true);
    const QString uid = request.genUid();
    const bool registration = kind == RegistrationCall;
    const ZunderTimings timings = ZunderTimings::current();
    const int waitMs = registration ? timings.registrationWaitMs : timings.answerWaitMs;

    std::function<void(int)> progress;
    if (registration) {
        Q_EMIT progressRange(0, 100);
        progress = [this](int share) { Q_EMIT progressValue(share); };
    }
    // Both members are set before the signal goes out: a directly connected receiver may report a
    // failure while sendCommand is still being emitted, and setting them later would lose it.
    m_requestUid = uid;
    m_requestFailed = false;
    Q_EMIT sendCommand(request);

    bus::SharedObjectsStorage storage;
    LocalWait wait(this, waitMs);
    // The condition also ends the wait on a bus failure, so ended alone does not prove that an
    // answer came; m_requestFailed has to be tested before it below.
    const bool ended
            = wait.until([&] { return m_requestFailed || storage.containsAnswer(uid); }, progress);
    // This test has to come before any member is used: with the owner destroyed, this is dangling
    // and just the local reply can still be returned.
    if (wait.ownerGone())
        return reply;
    // A call refused while this one waited left its outcome here.
    resetOutcome();
    // With no uid awaited, takeFailure() ignores a failure signal that arrives late.
    m_requestUid.clear();
    // LocalWait reports at most 99, so the closing 100 is sent here, after a failure or a timeout
    // as well.
    if (registration)
        Q_EMIT progressValue(100);
    if (m_requestFailed) {
        reportUnreachable(QLatin1String(command));
        m_failure = Failure::Unreachable;
        reply.text = tr("The message bus is not reachable. Check that its service runs.");
        return reply;
    }
    if (!ended) {
        // Nobody waits any more: an answer that comes after this is dropped.
        storage.takeCmd(uid);
        qWarning().noquote() << "The fiscal core did not answer" << command << "within" << waitMs
                             << "ms";
        m_failure = Failure::Silent;
        reply.text = tr("The fiscal core did not answer in time. Check that its service runs.");
        return reply;
    }

    reply = readAnswer(command, storage.takeCmd(uid), answerName);
    // A result code from the fiscal core makes this a refusal, with its text kept in m_refusal.
    // Without a usable code the answer counts as unreadable, and m_refusal stays empty.
    if (!reply.ok && reply.code != NO_ANSWER_CODE) {
        m_refusal = reply.text;
        m_failure = Failure::Refused;
    } else {
        readable(reply.ok);
    }
    return reply;
}

// The result is examined before the answer's name, because errors come under the general command
// answer: checking the name first would report a refused "getsections" as an unexpected answer and
// lose its code.
ZunderExternalApi::Reply ZunderExternalApi::readAnswer(const char *command,
                                                       const bus::RelaydCommand &answer,
                                                       const char *answerName)
{
    Reply reply;
    const QVariant message = answer.params().value(QLatin1String(key::MESSAGE));
    if (message.userType() == QMetaType::QVariantMap) {
        const QVariantMap result = message.toMap();
        fiscal::MapReader reader(result, "fiscal core result");
        const qint64 code = reader.signedNumber(QLatin1String(key::RESULT));
        reader.report();
        reply.text = result.value(QLatin1String(key::RESULT_DESCRIPTION)).toString();
        // Result 0 falls through to the name check. Result 7 returns with code 7 and the
        // description; a result that is missing or no number returns NO_ANSWER_CODE, which call()
        // files as unreadable.
        if (reader.hasProblems() || code != 0) {
            reply.code = reader.hasProblems() ? NO_ANSWER_CODE : int(code);
            qWarning().noquote() << "The fiscal core refused" << command << "with result"
                                 << reply.code << reply.text;
            if (reply.text.isEmpty())
                reply.text = tr("The fiscal core refused the request (result %1)").arg(reply.code);
            return reply;
        }
    }
    if (answer.name() != QLatin1String(answerName)) {
        qWarning().noquote() << "The fiscal core answered" << command << "with" << answer.name()
                             << "instead of" << answerName;
        reply.text = tr("The fiscal core gave an unexpected answer");
        return reply;
    }
    reply.ok = true;
    reply.code = 0;
    reply.params = answer.params();
    return reply;
}

ZunderExternalApi::ObjectState ZunderExternalApi::readObject(const QString &name,
                                                             bus::RelaydObject &object)
{
    if (!acceptCall("an object load"))
        return ObjectState::Failed;
    const BusyScope busy(this, m_busy);

    m_loadName = name;
    // An object left from an earlier load would satisfy the wait at once, so it is dropped before
    // the new load is requested.
    m_loaded.reset();
    m_requestFailed = false;
    Q_EMIT loadObject(name);
    const int waitMs = ZunderTimings::current().objectWaitMs;
    LocalWait wait(this, waitMs);
    wait.until([this] { return m_loaded.has_value() || m_requestFailed; });
    if (wait.ownerGone())
        return ObjectState::Failed;
    // A call refused while this one waited left its outcome here.
    resetOutcome();
    m_loadName.clear();
    if (m_requestFailed) {
        reportUnreachable(QStringLiteral("the load of %1").arg(name));
        m_failure = Failure::Unreachable;
        return ObjectState::Failed;
    }
    if (!m_loaded) {
        qWarning().noquote() << "The bus did not hand over" << name << "within" << waitMs << "ms";
        m_failure = Failure::BusSilent;
        return ObjectState::Failed;
    }
    // A delivered object with an empty uid is taken to mean that the bus holds nothing under this
    // name.
    if (m_loaded->uid().isEmpty())
        return ObjectState::Absent;
    object = *m_loaded;
    return ObjectState::Found;
}

bool ZunderExternalApi::writeObject(const QString &name, const QVariantMap &content, bool logged)
{
    if (!acceptCall("an object write"))
        return false;
    const BusyScope busy(this, m_busy);

    bus::RelaydObject object;
    object.setName(name);
    object.setContent(content);
    object.setPublisher(m_clientName);
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.setPermanent(true);
    object.setIsLogged(logged);
    // The uid identifies this copy: the object found on the bus under the same name may be an
    // older one or another publisher's, so the name alone would prove nothing.
    const QString uid = object.genUid();
    m_requestUid = uid;
    m_requestFailed = false;
    Q_EMIT publish(object);

    // Publishing reports nothing back: the write counts once a load finds this very copy.
    QElapsedTimer sinceLoad;
    // Clearing m_loaded and restarting the clock make the wait look at the next delivery. If an
    // old copy arrives after 12 ms, the polls before 50 ms do nothing and the first one from then
    // on asks again.
    const auto requestLoad = [&] {
        m_loadName = name;
        m_loaded.reset();
        sinceLoad.start();
        Q_EMIT loadObject(name);
    };
    requestLoad();
    const int waitMs = ZunderTimings::current().objectWaitMs;
    LocalWait wait(this, waitMs);
    const bool ended = wait.until([&] {
        if (m_requestFailed)
            return true;
        if (!m_loaded)
            return false;
        if (m_loaded->uid() == uid)
            return true;
        if (sinceLoad.elapsed() >= RELOAD_INTERVAL_MS)
            requestLoad();
        return false;
    });
    if (wait.ownerGone())
        return false;
    // A call refused while this one waited left its outcome here.
    resetOutcome();
    // Both are cleared because this method awaits two things, the publish by uid and the load by
    // name; a late failure signal for either could otherwise mark the next request as failed.
    m_loadName.clear();
    m_requestUid.clear();
    if (m_requestFailed) {
        reportUnreachable(QStringLiteral("the write of %1").arg(name));
        m_failure = Failure::Unreachable;
        return false;
    }
    if (!ended) {
        qWarning().noquote() << "The bus did not take" << name << "within" << waitMs << "ms";
        m_failure = Failure::BusSilent;
    }
    return ended;
}

void ZunderExternalApi::takeLoadedObject(const bus::RelaydObject &object)
{
    // An object that no load here awaits is ignored. During a write a late reply to an earlier
    // load is accepted, which does no harm since writeObject() compares the uid.
    if (!m_loadName.isEmpty() && object.name() == m_loadName)
        m_loaded = object;
}

void ZunderExternalApi::takeFailure(const QString &failed, const QString &awaited)
{
    // The empty test matters because both awaited names are empty between requests, and a failure
    // that carries an empty uid would then match.
    if (!awaited.isEmpty() && failed == awaited)
        m_requestFailed = true;
}

void ZunderExternalApi::reportUnreachable(const QString &what)
{
    qWarning().noquote() << "The message bus is not reachable:" << what << "failed";
}

} // namespace core
