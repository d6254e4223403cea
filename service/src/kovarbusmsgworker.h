#pragma once

#include "relayd/relaydmsgworker.h"

// Answers, under the fiscal core's bus name, the commands that the fiscal core's
// client library sends, and tells the service when its settings object arrives.
// Every handler runs in the worker's thread and reads the device state and tables
// afresh; answers leave as signals, through the controller to the query worker.
class KovarBusMsgWorker : public bus::RelaydMsgWorker
{
    Q_OBJECT
public:
    KovarBusMsgWorker();

Q_SIGNALS:
    void settingsLoaded();
    void sendCommand(const bus::RelaydCommand &cms);
    void cashiersChanged();
    void printerSettingsChanged();
    void publishObject(const bus::RelaydObject &obj);

public Q_SLOTS:
    void doProcessCommand(const bus::RelaydCommand &command) override;
    void doProcessObject(bus::RelaydObject object) override;

private:
    using Handler = void (KovarBusMsgWorker::*)(const bus::RelaydCommand &);
    static Handler handlerFor(const QString &lowerCaseName);

    void getFullState(const bus::RelaydCommand &command);
    void getRegistrationInfo(const bus::RelaydCommand &command);
    void getPrinterSettings(const bus::RelaydCommand &command);
    void setPrinterSettings(const bus::RelaydCommand &command);
    void getCashiers(const bus::RelaydCommand &command);
    void setCashiers(const bus::RelaydCommand &command);
    void setCashier(const bus::RelaydCommand &command);
    void getDiscounts(const bus::RelaydCommand &command);
    void setDiscounts(const bus::RelaydCommand &command);
    void getSections(const bus::RelaydCommand &command);
    void setSections(const bus::RelaydCommand &command);
    void getVornModelData(const bus::RelaydCommand &command);
    void setVornModelData(const bus::RelaydCommand &command);
    void getVornPort(const bus::RelaydCommand &command);
    void setVornPort(const bus::RelaydCommand &command);
    void sendUnsupported(const bus::RelaydCommand &command);

    // The worker answers only while it has its message receiver.
    bool hasReciever() const;
    // Has the receiver and it is open, or opens now.
    bool openReciever() const;
    // Answers carrying passwords are sent with logged false.
    void answer(const bus::RelaydCommand &request, const char *name, const QVariantMap &params,
                bool logged = true);
    void sendErrorAnswer(const bus::RelaydCommand &request, quint8 code,
                         const char *name = nullptr);
};
