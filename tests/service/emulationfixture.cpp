/*
 * Puts the process-wide state that executors read into a known start and resets it afterwards, so
 * that commands can run without the service. The constructor points the settings tables at the
 * temporary folder and clears the device state, the printer state and the last receipt. The
 * setters then change the shared snapshot, tables or object storage, and run executes a command
 * against whatever they left there. As this state is shared, two fixtures alive at once would
 * overwrite each other.
 */
#include "emulationfixture.h"

#include "frtasks/fscbasemodeexecutor.h"
#include "frtasks/fscdevicestate.h"
#include "frtasks/fscfullstate.h"
#include "frtasks/fscmodeswitch.h"
#include "srvapi/lastreceipt.h"

#include "relayd/relaydobject.h"
#include "relayd/sharedobjectsstorage.h"
#include "slipprint/txtprintererror.h"
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/zundersettingstable.h"

#include <QDateTime>
#include <QFile>

EmulationFixture::EmulationFixture()
{
    core::ZunderSettingsTable::setTablesPath(m_tables.path());
    FscDeviceState::setCurrent(FscDeviceState());
    withdrawPrinterState();
    // A receipt left by an earlier test would otherwise pass for one printed here; a missing file
    // is no error.
    QFile::remove(LastReceipt::defaultPath());
}

EmulationFixture::~EmulationFixture()
{
    FscDeviceState::setCurrent(FscDeviceState());
    withdrawPrinterState();
}

void EmulationFixture::setState(quint8 state)
{
    FscDeviceState::snapshot().setState(state);
}

quint8 EmulationFixture::state()
{
    return FscDeviceState::snapshot().state();
}

void EmulationFixture::setFullState(const QVariantMap &map)
{
    FscFullState full;
    full.setMap(map, false);
    FscDeviceState::snapshot().setFullState(full);
}

void EmulationFixture::publishPrinterState(quint32 errorBits)
{
    bus::RelaydObject object;
    object.setName(frprint::TxtPrinterError::OBJECT_NAME);
    object.setContent(frprint::TxtPrinterError(errorBits, QStringLiteral("test")).toMap());
    object.setDateTime(QDateTime::currentDateTime());
    object.genUid();
    bus::SharedObjectsStorage().store(object);
}

void EmulationFixture::withdrawPrinterState()
{
    bus::SharedObjectsStorage().remove(frprint::TxtPrinterError::OBJECT_NAME);
}

void EmulationFixture::setPrinterType(int type)
{
    core::FrDevicesSettingsTable devices;
    devices.load();
    devices.setValue(1, core::FrDevicesSettingsTable::PrinterType, type);
    devices.save();
}

core::FrTask EmulationFixture::run(quint8 code, const QVariantMap &data, VornPrinterProxy *printer)
{
    core::FrTask task(1, core::FrTask::DefaultFlags, core::FrCmd(code, data));
    // The executor is picked from the mode set at this moment, so setState has to come before run.
    FscModeSwitch::createExecutor(printer, nullptr)->execute(task);
    return task;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    // Keeps the low eight bits of a value, so 0x1B stays 1B.
    for (int value : values)
        result.append(char(value));
    return result;
}
