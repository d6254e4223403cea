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
    // Whether the failure is an account's missing access, which accessAdvice mends.
    static bool isMissingAccess(bus::RelaydFailure failure);
    // Who gives the account its own access to the bus, and with which commands: the
    // computer's administrator, with sudo, by the accounts script installed beside the
    // programs.
    static QString accessAdvice(const QString &login);
};
