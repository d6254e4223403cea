/*
 * Finds the accounts of a group and names groups for messages. The group entry lists only some of
 * its members, so members() joins two sources: the logins in the entry, each turned into a user
 * id, and a walk through all accounts for those that have the group as their own. Either source
 * failing makes the whole answer empty, so a caller does not take a partial list for a full one.
 * All lookups share withBuffer(), which handles entries of unknown length.
 */
#include "qtkit/usergroup.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace qtkit {

namespace {

constexpr size_t FirstBufferBytes = 16384;
// No entry is near this long: a lookup that still asks for more is broken.
constexpr size_t MaxBufferBytes = 1 << 20;

// The walk through every account (setpwent, getpwent_r, endpwent) has one position for the
// whole process.
std::mutex accountsWalk;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The result is always false, so that a caller can report and return in one statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Calls lookUp(buffer, size) with a buffer that grows while it answers ERANGE.
template<typename LookUp>
int withBuffer(std::vector<char> *buffer, const LookUp &lookUp)
{
    // A buffer that has grown keeps its size for the next lookup, so a loop over many accounts
    // does not start small each time.
    if (buffer->empty())
        buffer->resize(FirstBufferBytes);
    int result = 0;
    // lookUp may be called several times, so it must be able to start over with another buffer. At
    // the size limit the last ERANGE is returned to the caller.
    while ((result = lookUp(buffer->data(), buffer->size())) == ERANGE
           && buffer->size() < MaxBufferBytes)
        buffer->resize(buffer->size() * 2);
    return result;
}

bool addListed(const struct group &entry, std::vector<uid_t> *members, QString *error)
{
    // The logins lie in the buffer of the group entry, so the account lookups need one of their
    // own; sharing it would overwrite the names still to be read.
    std::vector<char> buffer;
    for (char **login = entry.gr_mem; login && *login; ++login) {
        struct passwd account = {};
        struct passwd *found = nullptr;
        const int result = withBuffer(&buffer, [&](char *data, size_t size) {
            return ::getpwnam_r(*login, &account, data, size, &found);
        });
        // One listed login without an account ends the search with an error; it is not skipped.
        if (!found) {
            const QString name = QFile::decodeName(*login);
            return fail(error, result == 0
                                       ? QStringLiteral("its member %1 has no account").arg(name)
                                       : QStringLiteral("its member %1 cannot be looked up: %2")
                                                 .arg(name, errorText(result)));
        }
        members->push_back(account.pw_uid);
    }
    return true;
}

bool addThoseOfItsOwn(gid_t gid, std::vector<uid_t> *members, QString *error)
{
    // Held from setpwent to endpwent: a second walk in between would move the shared position, and
    // both would miss accounts.
    const std::lock_guard<std::mutex> lock(accountsWalk);
    ::setpwent();
    std::vector<char> buffer;
    int result = 0;
    for (;;) {
        struct passwd account = {};
        struct passwd *found = nullptr;
        result = withBuffer(&buffer, [&](char *data, size_t size) {
            return ::getpwent_r(&account, data, size, &found);
        });
        // The end of the accounts and a real error both leave the loop here; result tells them
        // apart below.
        if (result != 0 || !found)
            break;
        // An account that the group also lists was added by addListed() already, so its id can
        // stand in the result twice.
        if (account.pw_gid == gid)
            members->push_back(account.pw_uid);
    }
    ::endpwent();
    // ENOENT ends the walk after the last account.
    if (result == 0 || result == ENOENT)
        return true;
    return fail(error,
                QStringLiteral("the accounts cannot be looked through: %1").arg(errorText(result)));
}

} // namespace

std::optional<std::vector<uid_t>> UserGroup::members(gid_t gid, QString *error)
{
    std::vector<char> buffer;
    struct group entry = {};
    struct group *found = nullptr;
    const int result = withBuffer(&buffer, [&](char *data, size_t size) {
        return ::getgrgid_r(gid, &entry, data, size, &found);
    });
    if (!found) {
        // Only the text matters here; the false it returns has no use in a function that returns
        // an optional.
        fail(error, result == 0 ? QStringLiteral("group id %1 has no entry").arg(gid)
                                : QStringLiteral("group id %1 cannot be looked up: %2")
                                          .arg(gid)
                                          .arg(errorText(result)));
        return std::nullopt;
    }
    std::vector<uid_t> members;
    // The entry still points into buffer here, so buffer must live until addListed() is done.
    if (!addListed(entry, &members, error) || !addThoseOfItsOwn(gid, &members, error))
        return std::nullopt;
    return members;
}

QString UserGroup::describe(gid_t gid)
{
    std::vector<char> buffer;
    struct group entry = {};
    struct group *found = nullptr;
    // The result is dropped on purpose of the format: a failed lookup and a missing entry both end
    // in the bare number.
    withBuffer(&buffer, [&](char *data, size_t size) {
        return ::getgrgid_r(gid, &entry, data, size, &found);
    });
    if (found)
        return QStringLiteral("%1 (gid %2)").arg(QFile::decodeName(entry.gr_name)).arg(gid);
    return QStringLiteral("gid %1").arg(gid);
}

} // namespace qtkit
