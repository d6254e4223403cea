#pragma once

#include <QMetaType>
#include <QString>

// Why the link to the register could not be made or was lost, and where it was to go: an
// address and port, or a serial port.
class LinkFailure
{
public:
    enum Kind {
        // No failure.
        None,
        // Nothing takes connections at the address.
        Refused,
        HostNotFound,
        PortMissing,
        // Another program holds the port, or the user may not open it.
        PortBusy,
        // The connection was not made in time, or the register left a command unanswered.
        NoAnswer,
        // The register ended a link that was up.
        Closed,
        // The register sent more than the program could take in time.
        Overloaded,
        Other,
    };

    LinkFailure() = default;
    LinkFailure(Kind kind, const QString &place)
        : m_kind(kind)
        , m_place(place)
    { }

    Kind kind() const { return m_kind; }
    QString place() const { return m_place; }
    bool isFailure() const { return m_kind != None; }

private:
    Kind m_kind = None;
    QString m_place;
};

Q_DECLARE_METATYPE(LinkFailure)
