#pragma once

#include <QCoreApplication>
#include <QString>

// What the user reads when a page could not load or write something over the bus: what
// failed and what the page shows now, why, and which button tries again once the cause is
// dealt with. Why is the bus's problem while the configurator is not on the bus, in the
// words of the status bar (FrCfgRoot::busProblem); otherwise the fiscal core's.
class RequestFailureText
{
    Q_DECLARE_TR_FUNCTIONS(RequestFailureText)
public:
    // Why a command to the fiscal core failed: the bus's problem when there is one, else the
    // fiscal core's own words for its refusal (ZunderExternalApi::refusal), else that it did
    // not answer.
    static QString commandCause(const QString &busProblem, const QString &refusal);
    // Why an object that the bus keeps (the fiscal core's settings, its tax table) was not
    // read or written: the bus's problem, else that the bus did not answer in time or gave
    // what could not be read.
    static QString objectCause(const QString &busProblem);
    // The three on lines of their own, shown as plain text even when the fiscal core's
    // words look like markup; button as the user sees it, as in "Обновить".
    static QString text(const QString &what, const QString &cause, const QString &button);
};
