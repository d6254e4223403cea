#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace svcwarden {

// The bytes of a services queue and the account that owns it, taken from a file that no
// account but that owner and root can change (see TrustedPath): the queue's programs run
// with its owner's rights, so whoever may write it, or replace it in a folder above or on
// a link's way, could run anything as that owner. The owner is that of the file that was
// opened, and the path must lead to that very file. A warden that is not root runs programs only as
// itself, so it takes only its own queues.
class QueueFile
{
public:
    // False, with the reason in error, for a file that cannot be read or is refused.
    bool read(const QString &path, QString *error);

    QByteArray bytes() const { return m_bytes; }
    uid_t owner() const { return m_owner; }

private:
    QByteArray m_bytes;
    uid_t m_owner = 0;
};

} // namespace svcwarden
