/*
 * Carries one restart of svcwarden around a change that its services must pick up. The caller uses
 * one object for ask(), stop() if the user agreed, the change itself, start() and problem(), in
 * that order. Each step leaves a flag that the later ones read, so an object serves a single
 * restart.
 */
#include "widgets/localservices/servicesmanagerrestart.h"

#include "frcfgroot.h"
#include "settings/zunderconfig.h"
#include "ui/uiprompts.h"

#include "qtsolutions/qtservicecontroller.h"

#include <QFileInfo>

const QString ServicesManagerRestart::SERVICE_NAME = QStringLiteral("svcwarden");

QString ServicesManagerRestart::presenceFolder()
{
    return QFileInfo(ZunderConfig().servicesQueuePath()).absolutePath();
}

ServicesManagerRestart::ServicesManagerRestart()
    : m_controller(std::make_unique<QtServiceController>(SERVICE_NAME, presenceFolder()))
{ }

ServicesManagerRestart::~ServicesManagerRestart() = default;

bool ServicesManagerRestart::ask(QWidget *parent, const QString &title, const QString &question)
{
    if (m_controller->isRunning())
        return RootSingleton<FrCfgRoot>::instance()->prompts().question(parent, title, question)
               == QMessageBox::Yes;
    // Noted only when the system's manager does not run it; start() relies on this flag, so ask()
    // must come first.
    m_runsOutside = m_controller->isPresent();
    return false;
}

void ServicesManagerRestart::stop()
{
    m_notStopped = !m_controller->stop();
}

void ServicesManagerRestart::start()
{
    if (m_runsOutside)
        return;
    m_controller->start();
    // The state is asked for afterwards, so a manager that was running all along counts as
    // started.
    m_notStarted = !m_controller->isRunning();
}

QString ServicesManagerRestart::problem() const
{
    // A failed stop is reported first: the manager may well be running then, but with the old
    // settings.
    if (m_notStopped)
        return tr("Служба %1 не остановилась. Изменения вступят в силу после её перезапуска.")
                .arg(SERVICE_NAME);
    if (m_notStarted)
        return tr("Служба %1 не запущена. Изменения вступят в силу после её запуска.")
                .arg(SERVICE_NAME);
    return QString();
}
