#pragma once

#include "relayd/relaydfailure.h"

#include <QCoreApplication>
#include <QString>

// What the user reads about a message bus the configurator cannot get onto: which of the
// installation's steps is missing for this account and what to do about it. The bus
// library says why in its log, in its own words.
class BusFailureText
{
    Q_DECLARE_TR_FUNCTIONS(BusFailureText)
public:
    // Empty for no failure. login: the account the configurator runs as.
    static QString text(bus::RelaydFailure failure, const QString &login);
};
