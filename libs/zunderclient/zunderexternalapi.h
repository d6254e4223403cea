#pragma once

#include "relayd/relaydcommand.h"
#include "relayd/relaydobject.h"
#include "zunderclient/vorntaxmap.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace fiscal {
class CheckDiscount;
class FiscalDocPropertyBase;
} // namespace fiscal

namespace core {

class Cashier;
class FrPrinterSettings;
class OfdSettings;
class Section;
class ZunderFullState;

// Synchronous client of the fiscal core on the message bus. Each call sends one command
// to "zunder" through sendCommand, or loads or publishes one bus object through
// loadObject and publish, and returns when the fiscal core has answered or the wait has
// run out; meanwhile a local event loop runs, which takes no user input. The bus
// controller connects the three outgoing signals to its own, and its objectLoaded and
// its three failure signals to this object's.
//
// Every call can fail: the bool calls return false, the value calls return no value.
// Refusals (an error answer) and silence are both failures. A call made while another
// call of the same object waits fails at once, and so does a call whose request the bus
// could not carry out (it is not reachable), and a command while the bus knows that the
// fiscal core is not on it (bus::RelaydPresence). A fiscal core that is there but
// silent is waited for.
class ZunderExternalApi : public QObject
{
    Q_OBJECT
public:
    // Error code of the registration calls when no answer came or it could not be read.
    static constexpr int NO_ANSWER_CODE = -1;

    // Why the last call failed, as far as the client can tell: the user is told the one
    // that holds, and how long it took comes with it.
    enum class Failure {
        None,
        // The fiscal core answered with an error; refusal() has its words.
        Refused,
        // The fiscal core answered with what could not be read.
        Unreadable,
        // The fiscal core is on the bus and did not answer within the wait.
        Silent,
        // The bus did not hand over or take an object within the wait.
        BusSilent,
        // The bus knows that the fiscal core is not on it: nothing was sent.
        Absent,
        // The bus could not carry the request out: it is not reachable.
        Unreachable,
        // Another call of this object waits: nothing was sent.
        Busy,
    };
    Q_ENUM(Failure)

    explicit ZunderExternalApi(const QString &clientName, QObject *parent = nullptr);

    // The fiscal core's lists, whole. A get leaves the list alone when it fails.
    bool getCashiers(QList<Cashier> &cashiers);
    bool setCashiers(const QList<Cashier> &cashiers);
    bool getSections(QList<Section> &sections);
    bool setSections(const QList<Section> &sections);
    bool getDiscounts(QList<fiscal::CheckDiscount> &discounts);
    bool setDiscounts(const QList<fiscal::CheckDiscount> &discounts);

    // The tax map object; a bus without one gives the default map.
    [[nodiscard]] std::optional<VornTaxMap> getTaxMap();
    bool setTaxMap(const VornTaxMap &taxMap);

    bool getOfdSettings(OfdSettings &settings);
    bool setOfdSettings(const OfdSettings &settings);
    bool getPrinterSettings(FrPrinterSettings &settings);
    bool setPrinterSettings(const FrPrinterSettings &settings);
    bool getFullZunderState(ZunderFullState &state);

    // The registration data as fiscal-document properties. On failure code and text say
    // why: the fiscal core's result and its description, or NO_ANSWER_CODE.
    bool getRegistrationInfo(const Cashier &cashier,
                             QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> &properties,
                             int &code, QString &text);
    // Registers the register with the properties, or, with preview, has the fiscal core
    // handle them without registering.
    bool activate(const Cashier &cashier, bool preview,
                  const QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> &properties, int &code,
                  QString &text);

    // The whole "settings.zunder" object: empty when the bus holds none, no value when it
    // could not be read. Never write back a map that did not come from a successful read.
    [[nodiscard]] std::optional<QVariantMap> getZunderSettings();
    // Replaces the whole object; true once the bus holds the new copy.
    bool setZunderSettings(const QVariantMap &settings);

    // The emulated register's TCP port; the set returns the port as stored.
    [[nodiscard]] std::optional<quint16> getVornPort();
    std::optional<quint16> setVornPort(quint16 port);
    // {"model", "ver", "name"}; the set returns what was stored.
    [[nodiscard]] std::optional<QVariantMap> getVornModelData();
    std::optional<QVariantMap> setVornModelData(const QVariantMap &data);

    // The fiscal core's own description of why it refused the last call. Empty after a
    // success, and after a failure without its word: no answer in time, no bus, an answer
    // that could not be read.
    QString refusal() const { return m_refusal; }
    // Why the last call failed; None after a success.
    Failure failure() const { return m_failure; }

Q_SIGNALS:
    void sendCommand(const bus::RelaydCommand &command);
    void publish(const bus::RelaydObject &object);
    void loadObject(const QString &name);
    // Input: the bus controller's answers to loadObject arrive here.
    void objectLoaded(const bus::RelaydObject &object);
    // Input: the bus controller's reports of requests it could not carry out.
    void commandFailed(const bus::RelaydCommand &command);
    void publishFailed(const bus::RelaydObject &object);
    void loadFailed(const QString &name);
    // The share of the wait spent, 0 to 100, during the registration calls.
    void progressRange(int minimum, int maximum);
    void progressValue(int value);

private:
    enum class ObjectState { Found, Absent, Failed };
    struct Reply
    {
        bool ok = false;
        int code = NO_ANSWER_CODE;
        QString text;
        QVariantMap params;
    };
    enum CallKind {
        PlainCall,
        // Carries passwords: kept out of the logs.
        SecretCall,
        // Secret too, with the long wait and progress signals.
        RegistrationCall,
    };
    Reply call(const char *command, const QVariantMap &params, const char *answerName,
               CallKind kind = PlainCall);
    // An error answer, or an answer of another name, is a failure.
    static Reply readAnswer(const char *command, const bus::RelaydCommand &answer,
                            const char *answerName);
    bool registrationCall(const char *command, const QVariantMap &params, QVariantMap *answer,
                          int &code, QString &text);
    ObjectState readObject(const QString &name, bus::RelaydObject &object);
    bool writeObject(const QString &name, const QVariantMap &content, bool logged);
    std::optional<quint16> portCall(const char *command, const QVariantMap &params);
    std::optional<QVariantMap> modelDataCall(const char *command, const QVariantMap &params);
    // Starts the outcome of a call anew; false, with a log line, while another call of this
    // object waits.
    bool acceptCall(const char *what);
    void resetOutcome();
    void takeLoadedObject(const bus::RelaydObject &object);
    // Ends the wait at once when the failed request is the one a call waits for.
    void takeFailure(const QString &failed, const QString &awaited);
    static void reportUnreachable(const QString &what);
    // read, and the call's failure Unreadable when it is false.
    bool readable(bool read);

    const QString m_clientName;
    bool m_busy = false;
    // The command sent or the object published that a call waits for, by uid.
    QString m_requestUid;
    // The object load that a call waits for.
    QString m_loadName;
    std::optional<bus::RelaydObject> m_loaded;
    // The bus could not carry out the request that the call waits for.
    bool m_requestFailed = false;
    QString m_refusal;
    Failure m_failure = Failure::None;
};

} // namespace core
