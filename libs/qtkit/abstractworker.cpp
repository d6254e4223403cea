/*
 * Gives workers start and stop steps that do nothing and report success.
 */
#include "qtkit/abstractworker.h"

namespace qtkit {

AbstractWorker::AbstractWorker(QObject *parent)
    : QObject(parent)
{ }

bool AbstractWorker::doStart()
{
    return true;
}

bool AbstractWorker::doStop()
{
    return true;
}

} // namespace qtkit
