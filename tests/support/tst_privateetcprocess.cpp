/*
 * Checks that a program run through PrivateEtcProcess gets an /etc of its own with the same group
 * file, and that without prepare() it does not run at all. Files are told apart by device and
 * inode, as the test process sees them and as the program prints them. Where root or the needed
 * system support is lacking, initTestCase() skips, and with it both tests.
 */
#include "support/privateetcprocess.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 60000;

// Gives the same form as stat -c %d:%i, so device 2049 and inode 12 become "2049:12" on both sides
// of the comparison. The result is empty when the path cannot be looked up.
QString where(const char *path)
{
    struct stat status
    {
    };
    return ::stat(path, &status) == 0
                   ? QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino)
                   : QString();
}

// A file that cannot be opened reads the same as an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The tests that run programs which change accounts and groups rely on it: a private /etc
// that is not the computer's, and no program run where it could not be had.
class TestPrivateEtcProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void programSeesACopyOfEtc();
    void programDoesNotRunWithoutTheCopy();
};

void TestPrivateEtcProcess::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("A mount namespace of its own takes root");
    if (const QString problem = PrivateEtcProcess::unavailable(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
}

void TestPrivateEtcProcess::programSeesACopyOfEtc()
{
    PrivateEtcProcess program;
    QVERIFY2(program.prepare(), qPrintable(program.errorText()));
    program.start(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%d:%i"),
                                           QStringLiteral("/etc"), QStringLiteral("/etc/group")});
    QVERIFY2(program.waitForFinished(WaitMs), qPrintable(program.errorString()));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             program.readAllStandardError().constData());
    const QStringList seen
            = QString::fromLocal8Bit(program.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Each of the two output lines ends in a newline, so the split normally gives three parts, the
    // last one empty.
    QVERIFY2(seen.size() >= 2, qPrintable(seen.join(QLatin1Char(' '))));
    // An empty answer would differ from whatever the program printed, and the next check would
    // pass without proving anything.
    QVERIFY(!where("/etc").isEmpty());
    QVERIFY(seen.at(0) != where("/etc"));
    QVERIFY(seen.at(1) != where("/etc/group"));

    // Another inode alone could be an empty or different file, so a second program shows that the
    // content matches.
    PrivateEtcProcess reader;
    QVERIFY2(reader.prepare(), qPrintable(reader.errorText()));
    reader.start(QStringLiteral("cat"), {QStringLiteral("/etc/group")});
    QVERIFY2(reader.waitForFinished(WaitMs), qPrintable(reader.errorString()));
    QCOMPARE(reader.exitCode(), 0);
    QCOMPARE(reader.readAllStandardOutput(), contentOf(QStringLiteral("/etc/group")));
}

void TestPrivateEtcProcess::programDoesNotRunWithoutTheCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mark = dir.filePath(QStringLiteral("ran"));
    PrivateEtcProcess program;
    // prepare() is left out on purpose. A process still starts and finishes, and the refusal shows
    // in its exit code and error text.
    program.start(QStringLiteral("touch"), {mark});
    QVERIFY2(program.waitForFinished(WaitMs), qPrintable(program.errorString()));
    QCOMPARE(program.exitCode(), PrivateEtcProcess::NoPrivateEtc);
    QVERIFY(program.readAllStandardError().contains("no copy of /etc was prepared"));
    // Only the missing mark proves that touch itself did not run.
    QVERIFY(!QFileInfo::exists(mark));
}

QTEST_GUILESS_MAIN(TestPrivateEtcProcess)
#include "tst_privateetcprocess.moc"
