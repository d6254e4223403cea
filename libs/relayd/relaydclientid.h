#pragma once

#include <QString>

namespace bus {

class RelaydAccount;

// What a connection calls itself on the broker. The broker lets a client that logs in
// take any client id: it throws off the connection that had it and hands the newcomer that
// connection's stored session, subscriptions and kept messages included. An id that
// another account of the computer could learn or guess would let it cut a program off the
// bus, again and again, or empty its session. So every id carries a part that no other
// account can know: a random one for a connection of one run, and for a stored session,
// which the program must find again after a restart, one derived from its account's
// password, which only the account's own programs can read. The id itself goes to the
// broker alone: the log and the client's presence name it by other names.
class RelaydClientId
{
public:
    // <client name>.<role>.<process id>.<random>
    static RelaydClientId transient(const QString &clientName, const QString &role);
    // <client name>.<role>.<secret of the account>; <client name>.<role> without an
    // account, for a broker that takes anyone, where nothing could keep the id anyway.
    static RelaydClientId persistent(const QString &clientName, const QString &role,
                                     const RelaydAccount &account);

    QString id() const { return m_id; }
    // The id without its secret part, for the log.
    QString logName() const { return m_logName; }
    // Stands for the connection in its presence topic (RelaydTopic::presence): the same for
    // the same id, and telling nothing of it.
    QString presenceKey() const;

    // Another id for the same connection when this one is taken in the process already.
    RelaydClientId numbered(int number) const;

private:
    RelaydClientId(const QString &id, const QString &logName);

    QString m_id;
    QString m_logName;
};

} // namespace bus
