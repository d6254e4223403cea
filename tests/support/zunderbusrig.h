#pragma once

#include "support/fakezunder.h"
#include "support/mosquittobroker.h"

#include <QString>

// The message bus of a page test: a private broker, the scripted fiscal core on it and the
// test root's bus controller, started and proved to reach each other (a command of the
// configurator has reached the fiscal core and its answer has come back).
//
//     ZunderBusRig m_bus;                                      // member of the test object
//     QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString())); // in initTestCase
//     m_bus.zunder.answer("getofdsettings", "ofdSettings", {{"url", "ofd.example"}});
//     ... the page's fiscal-core calls are answered by m_bus.zunder ...
//     QCOMPARE(m_bus.zunder.received().last().name(), QStringLiteral("setofdsettings"));
//
// An unscripted call waits ZunderExternalApi's whole wait; a test that leaves a call
// unanswered shortens the wait of that call with ZunderWaits (support/zunderwaits.h).
class ZunderBusRig
{
public:
    ZunderBusRig() = default;
    ~ZunderBusRig();
    ZunderBusRig(const ZunderBusRig &) = delete;
    ZunderBusRig &operator=(const ZunderBusRig &) = delete;

    bool start(int msecs = 30000);
    QString errorString() const { return m_error; }

    MosquittoBroker broker;
    FakeZunder zunder;

private:
    bool fail(const QString &error);
    bool roundTrip(int msecs);

    QString m_error;
};
