/*
 * Builds the manager without a QObject parent, so whoever creates it decides how long it lives.
 */
#include "sessionmanager.h"

SessionManager::SessionManager(FrCfgRoot *)
    : QObject(nullptr)
{ }
