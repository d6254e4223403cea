#pragma once

#include <QString>

#include <functional>

// Sends a request again and again until one of them is answered: for a client whose
// message worker may subscribe after its query worker has sent, so that the answer to an
// early request is lost. send() sends one request that needs an answer and returns its
// uid. An answer to any request sent counts, however late it comes; waiting for the one
// just sent would give up on an answer that is merely slow. True once an answer has come
// within msecs; the answers that came are taken from the store.
bool sendUntilAnswered(const std::function<QString()> &send, int msecs);
