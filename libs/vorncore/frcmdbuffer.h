#pragma once

#include <QtGlobal>

namespace core {

class FrTask;

// A handle of the process-wide task buffer as the task worker sees it: it takes the
// waiting tasks one at a time and hands each back finished.
class FrCmdBuffer
{
public:
    FrCmdBuffer();

    // The oldest waiting task of any client; false when none waits.
    bool getHeadTask(FrTask &task);
    // How many tasks of all clients wait.
    int waitingCount() const;
    // Stores the finished task that getHeadTask handed out last (with its command's
    // result, result data and the task state) and builds its answer. A task whose
    // client has gone or cleared its buffer meanwhile is dropped.
    void setResult(const FrTask &task);

private:
    quint64 m_headSerial = 0;
};

} // namespace core
