#pragma once

#include "support/scriptedtaskbuffer.h"

#include "protocol/frhostworker.h"

#include <memory>

// The register end of the command controller's link, in the link's own thread: it plays
// the register's task buffer (add, acknowledge, result request, clear) and answers each
// command on the asynchronous channel as the shared script says. Like the TCP link, it
// reports itself up when it starts, down when it stops, and nothing when it cannot be
// opened.
class ScriptedRegisterLink : public FrHostWorker
{
    Q_OBJECT
public:
    explicit ScriptedRegisterLink(std::shared_ptr<RegisterScript> script);

    // From any thread: the held command's result goes out.
    void release();
    // From any thread: the link reports itself down.
    void dropLink();
    // From any thread: the link reports itself failed, down first when it was up.
    void failLink(LinkFailure::Kind kind);
    // From any thread: the register sends result frames faster than they can be taken,
    // until the link gives up on it.
    void flood();

public Q_SLOTS:
    bool doStart() override;
    // As a TCP link does when it is closed: a link that was up reports itself down.
    bool doStop() override;
    void sendCommand(quint8 id, QByteArray data) override;

private:
    std::shared_ptr<RegisterScript> m_script;
    ScriptedTaskBuffer m_buffer;
    bool m_up = false;
};
