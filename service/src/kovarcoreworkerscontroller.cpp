#include "kovarcoreworkerscontroller.h"

#include <QDebug>

KovarCoreWorkersController::KovarCoreWorkersController(QObject *parent)
    : qtkit::AbstractWorkerController(parent)
{ }

bool KovarCoreWorkersController::doStart()
{
    qInfo() << "Workers controller started";
    return true;
}
