/*
 * Turns a LinkFailure into one translated sentence. The kind picks the sentence, the place fills
 * its %1, and a kind without words of its own ends at the general sentence after the switch.
 */
#include "ui/linkfailuretext.h"

QString LinkFailureText::text(const LinkFailure &failure)
{
    const QString place = failure.place();
    switch (failure.kind()) {
    case LinkFailure::None:
        return QString();
    case LinkFailure::Refused:
        return tr("No link to the register (%1): the connection was refused").arg(place);
    case LinkFailure::HostNotFound:
        return tr("No link to the register (%1): the address was not found").arg(place);
    case LinkFailure::PortMissing:
        return tr("No link to the register (%1): the port does not exist").arg(place);
    case LinkFailure::PortBusy:
        return tr("No link to the register (%1): the port is busy or may not be opened").arg(place);
    case LinkFailure::NoAnswer:
        return tr("No link to the register (%1): the register does not answer").arg(place);
    case LinkFailure::Closed:
        return tr("No link to the register (%1): the register ended the connection").arg(place);
    case LinkFailure::Overloaded:
        // The one failure sentence without a place: it has no %1 to fill.
        return tr("The link to the register was dropped: the register sends more than the "
                  "program can take in time");
    case LinkFailure::ForeignAccount:
        // Both values go into one arg call, which replaces the markers in a single pass: a "%2"
        // inside the place would not be filled with the account.
        return tr("No link to the register (%1): the program at that port runs as the account %2, "
                  "not as the register of this computer; the connection password was not sent "
                  "to it")
                .arg(place, failure.account());
    case LinkFailure::UnknownAccount:
        return tr("No link to the register (%1): the account of the program at that port cannot "
                  "be known; the connection password was not sent to it")
                .arg(place);
    // With no default label, a compiler that checks enum switches can point out a kind that was
    // added without a sentence.
    case LinkFailure::Other:
        break;
    }
    return tr("No link to the register (%1): the connection failed").arg(place);
}
