/*
 * Finds, and makes if need be, a folder in the account's home that only this account may enter.
 * path() looks up the home of the effective user and in() does the work: it opens and checks the
 * home, makes the folder, then opens and checks that too. The order matters, since the checks of
 * the folder mean little in a home where others can swap it. A failure gives an empty string and
 * its reason in Failure, which the overloads with a QString reduce to its text. entry() judges a
 * single file by its path, apart from this.
 */
#include "qtkit/runtimefolder.h"

#include "qtkit/filedescriptor.h"
#include "qtkit/safefolder.h"
#include "qtkit/useraccount.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qtkit {

const char RuntimeFolder::NAME[] = ".TELVO-run";

namespace {

constexpr mode_t OthersAccess = S_IRWXG | S_IRWXO;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString modeText(mode_t mode)
{
    // The mask drops the file type: 040755 becomes "0755", in octal and padded to four digits.
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString kindText(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("a file");
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFLNK:
        return QStringLiteral("a link");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("a special file");
    }
}

// Returns false so that a caller can report and return in one statement; error may be null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

using Failure = RuntimeFolder::Failure;
using Problem = RuntimeFolder::Problem;

bool fail(Failure *failure, Problem problem, const QString &place, const QString &text,
          int error = 0, uid_t owner = 0)
{
    // The braces put owner before error, the reverse of the parameters. An owner of 0 may also
    // mean that none was given, so it tells something only with the problems about an account or a
    // foreign owner.
    if (failure)
        *failure = {problem, place, owner, error, text};
    return false;
}

// Nobody but the account and root may change what the home holds: another account that
// could would put a folder of its own in the runtime folder's place.
bool homeIsSafe(int fd, const QString &home, Failure *failure)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        // Kept at once, as building the text may itself change errno; the other failures below do
        // the same.
        const int statError = errno;
        return fail(failure, Problem::HomeUnreachable, home,
                    QStringLiteral("the home folder %1 cannot be looked at: %2")
                            .arg(home, errnoText(statError)),
                    statError);
    }
    const uid_t self = ::geteuid();
    // A home that belongs to root is accepted, as root could change its contents anyway.
    if (info.st_uid != self && info.st_uid != 0) {
        return fail(
                failure, Problem::HomeForeign, home,
                QStringLiteral("the home folder %1 belongs to %2, who is neither this "
                               "account (%3) nor root")
                        .arg(home, UserAccount::describe(info.st_uid), UserAccount::describe(self)),
                0, info.st_uid);
    }
    QString why;
    if (!SafeFolder(self).check(fd, QByteArray(), info,
                                QStringLiteral("the home folder %1").arg(home), &why))
        return fail(failure, Problem::HomeOpenToOthers, home, why);
    return true;
}

} // namespace

QString RuntimeFolder::path(QString *error)
{
    Failure failure;
    const QString folder = path(&failure);
    // Runs on success too, with the text of a Failure that nothing filled in, so that no earlier
    // message stays in error.
    fail(error, failure.text);
    return folder;
}

QString RuntimeFolder::path(Failure *failure)
{
    QString lookUpError;
    // The effective user, the same one the owner checks compare with; the HOME variable is not
    // read here.
    const uid_t self = ::geteuid();
    const std::optional<UserAccount> account = UserAccount::lookUp(self, &lookUpError);
    if (!account) {
        fail(failure, Problem::NoAccount, QString(), lookUpError, 0, self);
        return QString();
    }
    return in(account->home(), failure);
}

QString RuntimeFolder::in(const QString &home, QString *error)
{
    Failure failure;
    const QString folder = in(home, &failure);
    fail(error, failure.text);
    return folder;
}

QString RuntimeFolder::in(const QString &home, Failure *failure)
{
    if (failure)
        *failure = Failure();
    // Kept open to the end: the folder is made and opened relative to this descriptor, so it lands
    // in the home that was checked even if the path is renamed meanwhile.
    const FileDescriptor homeFolder(
            ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (homeFolder.fd() < 0) {
        const int openError = errno;
        fail(failure, Problem::HomeUnreachable, home,
             QStringLiteral("the home folder %1 cannot be opened: %2")
                     .arg(home, errnoText(openError)),
             openError);
        return QString();
    }
    if (!homeIsSafe(homeFolder.fd(), home, failure))
        return QString();
    // From the second call on, mkdirat() usually finds the name taken. EEXIST is therefore no
    // failure, and the checks after the opening decide whether what is there will do.
    const QString folder = home + QLatin1Char('/') + QLatin1String(NAME);
    // Made owner-only from the start, whatever the umask.
    if (::mkdirat(homeFolder.fd(), NAME, S_IRWXU) != 0 && errno != EEXIST) {
        const int makeError = errno;
        fail(failure, Problem::FolderUnreachable, folder,
             QStringLiteral("the folder %1 cannot be made: %2").arg(folder, errnoText(makeError)),
             makeError);
        return QString();
    }
    // Looked at through what was opened, so that what was checked is what is used.
    const FileDescriptor opened(
            ::openat(homeFolder.fd(), NAME, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    if (opened.fd() < 0) {
        const int openError = errno;
        // With these flags a link or a file under the name gives ELOOP or ENOTDIR. The entry is
        // looked at again only to name its kind; if that fails, the plain error of the opening is
        // reported.
        if ((openError == ELOOP || openError == ENOTDIR)
            && ::fstatat(homeFolder.fd(), NAME, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            fail(failure, Problem::NotAFolder, folder,
                 QStringLiteral("%1 is %2, not a folder").arg(folder, kindText(info.st_mode)));
        } else {
            fail(failure, Problem::FolderUnreachable, folder,
                 QStringLiteral("the folder %1 cannot be opened: %2")
                         .arg(folder, errnoText(openError)),
                 openError);
        }
        return QString();
    }
    if (::fstat(opened.fd(), &info) != 0) {
        const int statError = errno;
        fail(failure, Problem::FolderUnreachable, folder,
             QStringLiteral("the folder %1 cannot be looked at: %2")
                     .arg(folder, errnoText(statError)),
             statError);
        return QString();
    }
    const uid_t self = ::geteuid();
    // Stricter than for the home: a folder of root's is refused as well, since this account could
    // not change its mode.
    if (info.st_uid != self) {
        fail(failure, Problem::FolderForeign, folder,
             QStringLiteral("the folder %1 belongs to %2, not to this account (%3)")
                     .arg(folder, UserAccount::describe(info.st_uid), UserAccount::describe(self)),
             0, info.st_uid);
        return QString();
    }
    // A mode of 0755 has 055 in common with the mask 077 and is cut to 0700; 0700 has nothing in
    // common and is left alone.
    if (info.st_mode & OthersAccess) {
        if (::fchmod(opened.fd(), S_IRWXU) != 0) {
            const int modeError = errno;
            fail(failure, Problem::FolderNotTightened, folder,
                 QStringLiteral("the folder %1 is open to other accounts (mode %2) and "
                                "cannot be made owner-only: %3")
                         .arg(folder, modeText(info.st_mode), errnoText(modeError)),
                 modeError);
            return QString();
        }
        // info still holds the mode from before the change, which is the one to report.
        qWarning().noquote() << QStringLiteral("The folder %1 was open to other accounts (mode "
                                               "%2): it is made owner-only")
                                        .arg(folder, modeText(info.st_mode));
    }
    // The caller gets a path, not the descriptor, so later use relies on homeIsSafe() for the name
    // to keep meaning this folder.
    return folder;
}

QString RuntimeFolder::filePath(const QString &name, QString *error)
{
    const QString folder = path(error);
    // The name is only appended; whether the file exists, and whose it is, is for entry() to tell.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString RuntimeFolder::filePath(const QString &name, Failure *failure)
{
    const QString folder = path(failure);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

// kind is a file type such as S_IFSOCK. Own needs both this account as the owner and that type, so
// an entry of its own of another type is Foreign too. A link is judged itself, not its target. why
// is written only for Foreign.
RuntimeFolder::Entry RuntimeFolder::entry(const QString &path, mode_t kind, QString *why)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        const int statError = errno;
        // Only a name that is not there is Missing; where the look fails otherwise, something may
        // be there, so it counts as Foreign.
        if (statError == ENOENT)
            return Missing;
        fail(why, QStringLiteral("it cannot be looked at: %1").arg(errnoText(statError)));
        return Foreign;
    }
    if (info.st_uid != ::geteuid()) {
        fail(why, QStringLiteral("it is %1 of %2")
                          .arg(kindText(info.st_mode), UserAccount::describe(info.st_uid)));
        return Foreign;
    }
    if ((info.st_mode & S_IFMT) != kind) {
        fail(why, QStringLiteral("it is %1").arg(kindText(info.st_mode)));
        return Foreign;
    }
    return Own;
}

} // namespace qtkit
