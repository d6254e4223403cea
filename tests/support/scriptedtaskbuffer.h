#pragma once

#include "support/registerscript.h"

#include <functional>
#include <memory>
#include <optional>

// A scripted register's task buffer: it takes the controller's task-buffer requests (add,
// acknowledge, result request, clear), answers each on its frame id and each command's
// result on the asynchronous channel, as the shared script says. Whatever carries the
// frames hands each request in and sends what comes out through send.
class ScriptedTaskBuffer
{
public:
    using Send = std::function<void(quint8 id, const QByteArray &data)>;

    ScriptedTaskBuffer(std::shared_ptr<RegisterScript> script, Send send);

    void take(quint8 id, const QByteArray &data);
    // The held command's result goes out.
    void release();

private:
    void addTask(quint8 id, const QByteArray &data);
    void deliver(quint8 tid, const RegisterScript::Reply &reply);

    std::shared_ptr<RegisterScript> m_script;
    Send m_send;
    struct Held
    {
        quint8 tid;
        RegisterScript::Reply reply;
    };
    std::optional<Held> m_held;
};
