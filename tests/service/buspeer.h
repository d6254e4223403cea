#pragma once

#include "relayd/relaydcommand.h"
#include "relayd/relaydcontroller.h"
#include "zunderclient/zundertimings.h"

namespace core {
class ZunderExternalApi;
}

// A client of its own on the test's bus, in the role of the configurator: it sends
// commands to the service and collects the answers, and serves a fiscal-core API
// object the way the configurator's bus controller does.
class BusPeer : public bus::RelaydController
{
    Q_OBJECT
public:
    // followed: objects whose newest copies the peer keeps in its shared storage.
    explicit BusPeer(const QString &clientName, const QStringList &followed = QStringList());
    ~BusPeer() override;

    // Sends name with params to "zunder" and returns the request's uid at once.
    QString send(const QString &name, const QVariantMap &params = QVariantMap());
    // Sends name with params to "zunder" and waits for the answer; the answer, or a
    // command with an empty name when none came within msecs, by default the
    // configurator's wait.
    bus::RelaydCommand request(const QString &name, const QVariantMap &params = QVariantMap(),
                               int msecs = core::ZunderTimings().answerWaitMs);
    // The request as sent by the last call of request.
    bus::RelaydCommand lastRequest() const { return m_lastRequest; }

    void serve(core::ZunderExternalApi *api);

Q_SIGNALS:
    void objectLoaded(const bus::RelaydObject &object);

protected:
    bool doStart() override;
    void connectQueryWorker(bus::RelaydQueryWorker *worker) override;

private:
    QStringList m_followed;
    bus::RelaydCommand m_lastRequest;
};
