/*
 * Keeps the process's one session in a static record behind a mutex. The first read loads it from
 * the settings file, unless a session was set before; after that the memory copy answers.
 */
#include "tillbase/appsession.h"

#include "tillbase/tillbaseconfig.h"

#include <QDebug>
#include <QMutex>

namespace till {

namespace {

struct Current
{
    QMutex mutex;
    bool loaded = false;
    AppSession session;
};

Current &current()
{
    static Current instance;
    return instance;
}

} // namespace

AppSession AppSession::currentSession()
{
    Current &state = current();
    QMutexLocker locker(&state.mutex);
    if (!state.loaded) {
        state.session = TillbaseConfig().session();
        state.loaded = true;
    }
    return state.session;
}

bool AppSession::setCurrentSession(const AppSession &session)
{
    Current &state = current();
    // Held over the file write too, so that file and memory take concurrent changes in the same
    // order.
    QMutexLocker locker(&state.mutex);
    state.session = session;
    // Stops a later first read from loading the file's session over this one, which would lose the
    // password.
    state.loaded = true;
    TillbaseConfig config;
    if (config.setSession(session))
        return true;
    qWarning().noquote() << "The server link's session is not kept in" << config.filePath()
                         << "; it holds for this run only";
    return false;
}

} // namespace till
