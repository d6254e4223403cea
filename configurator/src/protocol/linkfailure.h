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
        // What listens at the address on this computer runs as an account the program does
        // not trust with the connection password: account() names it.
        ForeignAccount,
        // Whose program listens at the address on this computer cannot be known.
        UnknownAccount,
        Other,
    };

    LinkFailure() = default;
    LinkFailure(Kind kind, const QString &place, const QString &account = QString())
        : m_kind(kind)
        , m_place(place)
        , m_account(account)
    { }

    Kind kind() const { return m_kind; }
    QString place() const { return m_place; }
    // The account's login name, or "uid N" for a user id without an account.
    QString account() const { return m_account; }
    bool isFailure() const { return m_kind != None; }

private:
    Kind m_kind = None;
    QString m_place;
    QString m_account;
};

Q_DECLARE_METATYPE(LinkFailure)
