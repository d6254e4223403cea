#pragma once

#include "relayd/relaydcommand.h"
#include "relayd/relaydobject.h"

#include <QString>

namespace bus {

// A handle on the one store of the process; make one wherever it is needed and use
// it from any thread. It holds the newest copy of every object the client follows,
// and the answers that arrived, each under the uid of the request it answers.
class SharedObjectsStorage
{
public:
    // Keeps object under its name. A copy whose time is older than the one held is
    // ignored, so a late load never replaces a newer delivery.
    void store(const RelaydObject &object);
    // Keeps object under its name whatever the time of the copy held: for the copies a
    // follower receives, which the bus hands over in the order they were published. Their
    // times may run backwards, as the computer's clock can be set back.
    void storeDelivered(const RelaydObject &object);
    // A call is about to wait for the answer to the request uid: keep that answer when
    // it comes, until takeCmd(uid) or until the answer lifetime has passed from now.
    // Every request sent with needAnswer is expected this way before it leaves.
    void expectAnswer(const QString &uid);
    // Keeps answer under its parentUid when a call expects it; false when it was
    // dropped. Answers nobody expects are not kept: any client on the bus could
    // otherwise fill the store.
    bool store(const RelaydCommand &answer);

    // True and object filled when the store holds name.
    bool get(const QString &name, RelaydObject &object) const;
    // The object, or an empty one when the store does not hold name.
    RelaydObject get(const QString &name) const;
    void remove(const QString &name);

    bool containsAnswer(const QString &uid) const;
    // Waits until the answer to uid is there, at most msecs; false when it has not come.
    // The caller's thread sleeps meanwhile: its events wait too.
    bool waitForAnswer(const QString &uid, int msecs) const;
    // Removes and returns the answer to uid; an empty command when there is none. The
    // answer is no longer expected: one that comes after is dropped.
    RelaydCommand takeCmd(const QString &uid);

    // How long an expected answer is waited for and kept, in milliseconds.
    static void setAnswerLifetime(int msecs);
};

} // namespace bus
