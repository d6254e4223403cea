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
    // Empty for no failure. login: the account the configurator runs as. The headline,
    // then what to do.
    static QString text(bus::RelaydFailure failure, const QString &login);
    // What is wrong, in one line; empty for no failure.
    static QString headline(bus::RelaydFailure failure, const QString &login);
    // Whether the failure is an account's missing access, which accessAdvice mends.
    static bool isMissingAccess(bus::RelaydFailure failure);
    // Who gives the account its own access to the bus, and with which commands: the
    // computer's administrator, with sudo, by the accounts script installed beside the
    // programs.
    static QString accessAdvice(const QString &login);

private:
    // What to do about it; empty when the headline says it.
    static QString advice(bus::RelaydFailure failure, const QString &login);
};
