#pragma once

#include <QCoreApplication>
#include <QString>

namespace core {
class ZunderExternalApi;
}

// What the user reads when a page could not load or write something over the bus: what
// was not done and what the page shows now, why, and which button tries again once the
// cause is dealt with. Why is the bus's problem while the configurator is not on the bus,
// in the words of the status bar (FrCfgRoot::busProblem); otherwise what the fiscal core
// did: refused, gave what could not be read, stayed silent, or is not on the bus at all.
class RequestFailureText
{
    Q_DECLARE_TR_FUNCTIONS(RequestFailureText)
public:
    // Why the last call of api failed. silence: the page's own words for a fiscal core
    // that did not answer in time, when it has them.
    static QString cause(const QString &busProblem, const core::ZunderExternalApi &api,
                         const QString &silence = QString());
    // The three on lines of their own (no cause or no button, no line), shown as plain text
    // even when the fiscal core's words look like markup; button as the user sees it, as in
    // "Обновить".
    static QString text(const QString &what, const QString &cause, const QString &button);
    // Whether pressing the button again may do what api's last call did not: not after a
    // refusal, which the fiscal core gives again to the same request.
    static bool againHelps(const core::ZunderExternalApi &api);
    // text() with the cause of api's last call, the bus's problem as the status bar shows
    // it now, and the button only where againHelps.
    static QString forRequest(const QString &what, const core::ZunderExternalApi &api,
                              const QString &button, const QString &silence = QString());
};
