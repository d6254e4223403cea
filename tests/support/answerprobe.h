#pragma once

#include <QString>

#include <functional>

// Sends a request again and again until one of them is answered: for a client whose
// message worker may subscribe after its query worker has sent, so that the answer to an
// early request is lost. send() sends one request that needs an answer and returns its
// uid. A request is sent again only while none has been answered; once an answer has
// come, however late, the way there and back works, and the answer to the request sent
// last is waited for: when this returns, no request of it is still on its way to the
// peer. True once that answer has come within msecs; the answers are taken from the store.
bool sendUntilAnswered(const std::function<QString()> &send, int msecs);
