/*
 * Finds the bus login in an account file and vets that file before its content counts. The entry
 * points choose which paths to try, read opens and checks one of them, and accept turns the
 * Reading into an account or logs the problem and returns an empty one. Nothing is cached here, so
 * each call goes back to the disk. Where several places are possible, the order matters: a missing
 * or closed file lets the search go on, while another refusal of the user's own file ends it.
 */
#include "relayd/relaydaccount.h"

#include "qtkit/fileconfighelper.h"
#include "qtkit/pathwalk.h"
#include "qtkit/useraccount.h"
#include "relayd/warnonce.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bus {

namespace {

// Two short lines; anything longer is not an account file.
constexpr qint64 MaxFileSize = 4096;

// The login of a user id; empty when it has none.
QString loginOf(uid_t uid)
{
    const std::optional<qtkit::UserAccount> account = qtkit::UserAccount::lookUp(uid);
    return account ? account->login() : QString();
}

} // namespace

// The result of trying one file. Missing and Refused are kept apart because fromEnvironment passes
// over the first but stops at the second unless closed is set. The user and password are filled
// only when the outcome is Read; otherwise problem holds the text to log.
struct RelaydAccount::Reading
{
    enum Outcome { Read, Missing, Refused };

    Outcome outcome = Missing;
    // Refused because the file, or a folder on the way, is closed to this user.
    bool closed = false;
    // Why the file is not used: for the log, never with the password.
    QString problem;
    QString user;
    QString password;

    static Reading refused(const QString &problem)
    {
        Reading reading;
        reading.outcome = Refused;
        reading.problem = problem;
        return reading;
    }

    static Reading unreadable(const QString &path, const QString &reason)
    {
        return refused(QStringLiteral("The bus account file %1 cannot be read (%2); it is not used")
                               .arg(path, reason));
    }

    // The two lines of the file.
    static Reading parsed(const QString &path, const QByteArray &content)
    {
        Reading reading;
        // A trailing carriage return is dropped, or a file with Windows line ends would carry it
        // into the password. Lines without an equals sign and unknown keys are skipped, and of two
        // lines with the same key the later one wins.
        for (QByteArray line : content.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            // The first equals sign divides the line, so "password=a=b" gives the password "a=b".
            const int equals = line.indexOf('=');
            if (equals < 0)
                continue;
            // Blanks around the key and the user name do not count, but those in the password do:
            // "password= x" gives " x", blank included.
            const QByteArray key = line.left(equals).trimmed();
            if (key == "user")
                reading.user = QString::fromUtf8(line.mid(equals + 1).trimmed());
            else if (key == "password")
                reading.password = QString::fromUtf8(line.mid(equals + 1));
        }
        // An empty value is treated like a missing line, so a Reading that is Read has both parts,
        // which isValid relies on.
        if (reading.user.isEmpty() || reading.password.isEmpty()) {
            return refused(QStringLiteral("The bus account file %1 has no \"user=\" and "
                                          "\"password=\" line; it is not used")
                                   .arg(path));
        }
        reading.outcome = Read;
        return reading;
    }
};

RelaydAccount RelaydAccount::fromEnvironment()
{
    // A file named here settles the matter: if it is missing or refused, no other place is tried.
    const QString named = qEnvironmentVariable("RELAYD_ACCOUNT_FILE");
    if (!named.isEmpty())
        return fromFile(named);
    // A place that is closed to this user holds no file of its own: it is another
    // account's profile, and the user's file is in the bus's folder.
    const QStringList own = userFilePaths();
    // A refused file of the user's own is not passed over in favour of the shared one. With mode
    // 0644, say, it comes back Refused and not closed, so accept logs why and the program has no
    // account.
    for (const QString &path : own) {
        const Reading reading = read(path, ::geteuid());
        if (reading.outcome != Reading::Missing && !reading.closed)
            return accept(reading);
    }
    const QString shared = defaultFilePath();
    Reading reading = read(shared, ::geteuid());
    const QString ownText = own.join(QStringLiteral(" or "));
    // The text from read names the shared file alone; it is replaced or extended so that the log
    // also tells where the user's own file was looked for. Without a login there are no such
    // places, and the text stays.
    if (!own.isEmpty() && reading.outcome == Reading::Missing) {
        reading.problem = QStringLiteral("The bus is not authenticated: there is neither an "
                                         "account file of this user, %1, nor %2, so this "
                                         "program connects without an account")
                                  .arg(ownText, shared);
    } else if (!own.isEmpty() && reading.outcome == Reading::Refused) {
        reading.problem += QStringLiteral(", and this user has no account file of its own, %1")
                                   .arg(ownText);
    }
    return accept(reading);
}

QString RelaydAccount::defaultFilePath()
{
    return qtkit::FileConfigHelper::allUsersProfile()
           + QStringLiteral("/TELVO/.config/relayd.account");
}

QStringList RelaydAccount::userFilePaths()
{
    const QString login = loginOf(::geteuid());
    // The login becomes part of a file name, and a slash in it would lead into another folder.
    if (login.isEmpty() || login.contains(QLatin1Char('/')))
        return {};
    const QString profile = qtkit::FileConfigHelper::allUsersProfile();
    const QString name = QStringLiteral("relayd.%1.account").arg(login);
    return {profile + QStringLiteral("/TELVO/.config/") + name,
            profile + QStringLiteral("/relayd/") + name};
}

RelaydAccount RelaydAccount::fromFile(const QString &path)
{
    return accept(read(path, ::geteuid()));
}

RelaydAccount RelaydAccount::ofProfileOwner()
{
    // Only root may take over another account's file here; any other user goes through the usual
    // search.
    if (::geteuid() != 0)
        return fromEnvironment();
    const QString config
            = qtkit::FileConfigHelper::allUsersProfile() + QStringLiteral("/TELVO/.config");
    QString problem;
    const std::optional<struct stat> foreign = qtkit::PathWalk::firstForeign(config, &problem);
    if (!foreign)
        return fromEnvironment();
    // The user id of the entry found on the way to the config folder is taken as the profile
    // owner's.
    const uid_t owner = foreign->st_uid;
    const QString login = loginOf(owner);
    if (login.isEmpty() || login.contains(QLatin1Char('/')))
        return fromEnvironment();
    const QString path = config + QStringLiteral("/relayd.%1.account").arg(login);
    // The owner is passed in place of root's own id, so that the ownership check in read admits
    // the owner's file.
    const Reading reading = read(path, owner);
    if (reading.outcome != Reading::Read) {
        // The problem text of a missing file says that the program connects without an account,
        // which need not hold here, since fromEnvironment is still to be tried.
        const QString why = reading.outcome == Reading::Missing
                                    ? QStringLiteral("there is no %1").arg(path)
                                    : reading.problem;
        warnOnce(QStringLiteral("Root's programs keep stored sessions of their own, apart from "
                                "those of %1's programs: %2")
                         .arg(login, why));
        return fromEnvironment();
    }
    return accept(reading);
}

RelaydAccount RelaydAccount::accept(const Reading &reading)
{
    // Starts without a user, so isValid is false for whatever is returned before the fields are
    // filled.
    RelaydAccount account;
    if (reading.outcome != Reading::Read) {
        warnOnce(reading.problem);
        return account;
    }
    account.m_user = reading.user;
    account.m_password = reading.password;
    return account;
}

RelaydAccount::Reading RelaydAccount::read(const QString &path, uid_t owner)
{
    // Checked by the descriptor it is read from, so that what was checked is what is
    // read. Not blocking: a pipe put in the file's place does not hold the open. A link of
    // another account on the way would lead to whatever file that account chose.
    uid_t linkOwner = 0;
    const int fd = qtkit::PathWalk::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK, &linkOwner);
    if (fd < 0) {
        // Saved at once, as later calls may overwrite errno.
        const int error = errno;
        // EPERM is taken to mean a link of a foreign account, whose owner is then in linkOwner for
        // the message.
        if (error == EPERM) {
            return Reading::refused(QStringLiteral("The bus account file %1 is reached through a "
                                                   "link of %2, neither this program's user (%3) "
                                                   "nor root; it is not used")
                                            .arg(path, qtkit::UserAccount::loginOf(linkOwner),
                                                 qtkit::UserAccount::loginOf(::geteuid())));
        }
        // Only ENOENT counts as missing. Other errors refuse the file, and of these EACCES alone
        // marks it closed, which lets fromEnvironment go on to the next place.
        if (error != ENOENT) {
            Reading reading = Reading::unreadable(path, qt_error_string(error));
            reading.closed = error == EACCES;
            return reading;
        }
        Reading reading;
        reading.problem = QStringLiteral("The bus is not authenticated: there is no account file "
                                         "%1, so this program connects without an account")
                                  .arg(path);
        return reading;
    }
    QFile file;
    // Once this succeeds, the QFile owns the descriptor and closes it on every return below; if it
    // fails, the descriptor still has to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Reading::unreadable(path, file.errorString());
    }
    struct stat status
    {
    };
    // The open does not block on a pipe, so this is where one is turned away.
    if (::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return Reading::unreadable(path, QStringLiteral("not a regular file"));
    // owner is the caller's choice, not always this process's user: ofProfileOwner passes the
    // profile owner's id. Root's files pass in either case.
    if (status.st_uid != owner && status.st_uid != 0) {
        return Reading::refused(QStringLiteral("The bus account file %1 belongs to %2, neither to "
                                               "%3 nor to root; it is not used")
                                        .arg(path, qtkit::UserAccount::loginOf(status.st_uid),
                                             qtkit::UserAccount::loginOf(owner)));
    }
    // A single permission bit for group or others is enough to refuse: 0600 leaves nothing under
    // the mask 0077, while 0640 leaves 0040.
    if (status.st_mode & (S_IRWXG | S_IRWXO)) {
        return Reading::refused(
                QStringLiteral("The bus account file %1 is open to other accounts of this "
                               "computer (it must be readable by its owner only, mode 0600); "
                               "it is not used")
                        .arg(path));
    }
    const QString tooLarge = QStringLiteral("larger than an account file");
    if (status.st_size > MaxFileSize)
        return Reading::unreadable(path, tooLarge);
    // One byte more than allowed is asked for, so that a file which grew shows itself: 4096 bytes
    // pass, 4097 do not.
    const QByteArray content = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Reading::unreadable(path, file.errorString());
    // It may have grown since it was checked.
    if (content.size() > MaxFileSize)
        return Reading::unreadable(path, tooLarge);
    return Reading::parsed(path, content);
}

} // namespace bus
