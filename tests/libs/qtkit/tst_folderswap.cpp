// Root wrote in a folder of its own, then the folder above it was given to another account
// (as the accounts script gives the profile's .config, not what is in it): that account may
// now swap the folder's name for a link to a place of root's at any moment, and root's next
// writes there must not follow it.

#include "support/folderstate.h"

#include "qtkit/durablefile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Root's writes made while the names are swapped, each in a folder of its own: each one
// gets its own chance to land where the link leads.
constexpr int Trials = 100;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A thread with the rights of another account that swaps two names of a folder of that
// account over and over (renameat2 with RENAME_EXCHANGE, so that one of the two is always
// there), until this goes. The thread takes the account's ids with the bare system calls,
// which change the calling thread's alone (glibc's wrappers would change every thread's).
class NameSwapper
{
public:
    NameSwapper(uid_t uid, gid_t gid, const QString &folder, const char *first, const char *second)
        : m_swapping(m_swapped.get_future())
        , m_thread([this, uid, gid, at = encoded(folder), first, second] {
            swap(uid, gid, at, first, second);
        })
    { }
    ~NameSwapper() { stop(); }
    NameSwapper(const NameSwapper &) = delete;
    NameSwapper &operator=(const NameSwapper &) = delete;

    // Waits until the names have been swapped once; false when they cannot be.
    bool isSwapping() { return m_swapping.get(); }
    // Ends the swaps; false when the names could not be swapped.
    bool stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return m_swappedAll;
    }

private:
    void swap(uid_t uid, gid_t gid, const QByteArray &folder, const char *first, const char *second)
    {
        const gid_t none[1] = {gid};
        const int at = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        bool told = false;
        bool swapped = at >= 0 && ::syscall(SYS_setgroups, 1, none) == 0
                       && ::syscall(SYS_setresgid, gid, gid, gid) == 0
                       && ::syscall(SYS_setresuid, uid, uid, uid) == 0;
        while (swapped && !m_stop) {
            swapped = ::renameat2(at, first, at, second, RENAME_EXCHANGE) == 0;
            if (swapped && !told) {
                m_swapped.set_value(true);
                told = true;
            }
        }
        if (!told)
            m_swapped.set_value(false);
        if (at >= 0)
            ::close(at);
        m_swappedAll = swapped;
    }

    std::promise<bool> m_swapped;
    std::future<bool> m_swapping;
    std::atomic<bool> m_stop {false};
    bool m_swappedAll = false;
    std::thread m_thread;
};

} // namespace

class TestFolderSwap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void swappedNameAboveLeadsRootNowhere();
};

void TestFolderSwap::swappedNameAboveLeadsRootNowhere()
{
    if (::geteuid() != 0)
        QSKIP("Acting as root in another account's folder needs root");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("This computer lacks the account nobody, the folder's new owner");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(encoded(dir.path()).constData(), 0755), 0);
    const QString rootOnly = dir.filePath(QStringLiteral("rootonly"));
    QVERIFY(QDir().mkdir(rootOnly));
    QCOMPARE(::chmod(encoded(rootOnly).constData(), 0700), 0);
    const QStringList before = folderState(rootOnly);

    // Each trial in a folder of its own, which root has not judged before.
    for (int trial = 1; trial <= Trials; ++trial) {
        const QString profile = dir.filePath(QStringLiteral("profile%1").arg(trial));
        const QString checks = profile + QStringLiteral("/checks");
        QVERIFY(QDir().mkpath(checks));
        QCOMPARE(::chmod(encoded(checks).constData(), 0700), 0);
        // Root's place all the way, and root writes there as itself.
        QVERIFY(qtkit::DurableFile::write(checks + QStringLiteral("/first.json"), "{}\n"));
        QCOMPARE(::chown(encoded(profile).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        const QString swap = profile + QStringLiteral("/swap");
        QCOMPARE(::symlink(encoded(rootOnly).constData(), encoded(swap).constData()), 0);
        QCOMPARE(::lchown(encoded(swap).constData(), nobody->pw_uid, nobody->pw_gid), 0);

        NameSwapper swapper(nobody->pw_uid, nobody->pw_gid, profile, "checks", "swap");
        // The write while the names are being swapped.
        QVERIFY(swapper.isSwapping());
        qtkit::DurableFile::write(checks + QStringLiteral("/second.json"), "{}\n");
        QVERIFY(swapper.stop());
    }

    QCOMPARE(folderState(rootOnly), before);
}

QTEST_GUILESS_MAIN(TestFolderSwap)
#include "tst_folderswap.moc"
