#include "frtasks/fscregmodeexecutor.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct OpenCheck
{
    QMutex mutex;
    fiscal::PBaseCheck check;
};

OpenCheck &openCheck()
{
    static OpenCheck instance;
    return instance;
}

} // namespace

fiscal::PBaseCheck FscRegModeExecutor::currentCheck()
{
    OpenCheck &slot = openCheck();
    QMutexLocker locker(&slot.mutex);
    return slot.check ? slot.check->copy() : fiscal::PBaseCheck();
}

bool FscRegModeExecutor::isCheckOpened()
{
    OpenCheck &slot = openCheck();
    QMutexLocker locker(&slot.mutex);
    return slot.check && slot.check->isOpened();
}
