#include "support/environmentoverride.h"
#include "support/takentempnames.h"

#include "qtkit/runtimefolder.h"

#include <QProcess>
#include <QtTest>

#include <unistd.h>

namespace {

// A probe under the sanitizers on a busy machine; it answers as soon as it has started.
constexpr int AnswerMs = 60000;

// Where another account has taken the lock's name first.
enum class Taken {
    // The shared temporary folder, with the runtime folder Qt falls back to.
    TemporaryFolder,
    // The same, and XDG_RUNTIME_DIR names a folder of that account.
    OthersRuntimeDirectory,
    // The lock file in this account's own runtime folder, which only root could make.
    OwnRuntimeFolder,
};

} // namespace

Q_DECLARE_METATYPE(Taken)

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void secondProcessIsRefused();
    void lockOfKilledProcessIsTakenOver();
    void suffixSeparatesInstances();
    void lockNamesOfAnotherAccountAreNoInstance_data();
    void lockNamesOfAnotherAccountAreNoInstance();

private:
    QProcessEnvironment environment(const QByteArray &suffix = QByteArray()) const;
    QString startProbe(QProcess &process, const QByteArray &suffix = QByteArray());
    QString startProbe(QProcess &process, const QProcessEnvironment &env, bool widgets);
    QString m_probe;
    EnvironmentOverride m_environment;
};

void TestSingleInstance::initTestCase()
{
    m_probe = QCoreApplication::applicationDirPath() + QStringLiteral("/qtsolutions_probe");
    QVERIFY(QFileInfo::exists(m_probe));
    // Each test run gets instance ids of its own.
    m_environment.set("QTSOLUTIONS_INSTANCE_SUFFIX",
                      QByteArray::number(QCoreApplication::applicationPid()));
}

QProcessEnvironment TestSingleInstance::environment(const QByteArray &suffix) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"),
               qEnvironmentVariable("QTSOLUTIONS_INSTANCE_SUFFIX") + QString::fromUtf8(suffix));
    return env;
}

QString TestSingleInstance::startProbe(QProcess &process, const QByteArray &suffix)
{
    return startProbe(process, environment(suffix), false);
}

QString TestSingleInstance::startProbe(QProcess &process, const QProcessEnvironment &env,
                                       bool widgets)
{
    process.setProcessEnvironment(env);
    process.start(m_probe, widgets ? QStringList {QStringLiteral("--widgets")} : QStringList());
    if (!process.waitForStarted() || !process.waitForReadyRead(AnswerMs))
        return QString();
    return QString::fromLatin1(process.readLine()).trimmed();
}

void TestSingleInstance::secondProcessIsRefused()
{
    QProcess first;
    QCOMPARE(startProbe(first), QStringLiteral("alone"));
    QProcess second;
    QCOMPARE(startProbe(second), QStringLiteral("running"));
    QVERIFY(second.waitForFinished());
    QCOMPARE(second.exitCode(), 1);

    first.closeWriteChannel();
    QVERIFY(first.waitForFinished());
    QProcess third;
    QCOMPARE(startProbe(third), QStringLiteral("alone"));
    third.closeWriteChannel();
    QVERIFY(third.waitForFinished());
}

void TestSingleInstance::lockOfKilledProcessIsTakenOver()
{
    QProcess first;
    QCOMPARE(startProbe(first), QStringLiteral("alone"));
    first.kill();
    QVERIFY(first.waitForFinished());
    QProcess second;
    QCOMPARE(startProbe(second), QStringLiteral("alone"));
    second.closeWriteChannel();
    QVERIFY(second.waitForFinished());
}

void TestSingleInstance::suffixSeparatesInstances()
{
    QProcess first;
    QCOMPARE(startProbe(first), QStringLiteral("alone"));
    QProcess other;
    QCOMPARE(startProbe(other, "-other"), QStringLiteral("alone"));
    first.closeWriteChannel();
    other.closeWriteChannel();
    QVERIFY(first.waitForFinished());
    QVERIFY(other.waitForFinished());
}

void TestSingleInstance::lockNamesOfAnotherAccountAreNoInstance_data()
{
    QTest::addColumn<bool>("widgets");
    QTest::addColumn<Taken>("taken");

    for (const bool widgets : {false, true}) {
        const char *kind = widgets ? "widgets" : "core";
        QTest::addRow("%s, temporary folder", kind) << widgets << Taken::TemporaryFolder;
        QTest::addRow("%s, XDG_RUNTIME_DIR of another account", kind)
                << widgets << Taken::OthersRuntimeDirectory;
        QTest::addRow("%s, own runtime folder", kind) << widgets << Taken::OwnRuntimeFolder;
    }
}

// Another account of the computer made the names first, as a program that is started
// without XDG_RUNTIME_DIR (kovar under svcwarden) would have taken them; the program
// starts all the same, and a second instance of it is still refused.
void TestSingleInstance::lockNamesOfAnotherAccountAreNoInstance()
{
    QFETCH(bool, widgets);
    QFETCH(Taken, taken);

    const QString id = (widgets ? m_probe : QStringLiteral("qtsolutions-probe"))
                       + qEnvironmentVariable("QTSOLUTIONS_INSTANCE_SUFFIX");
    TakenTempNames names;
    QString error;
    if (!names.make(QStringLiteral("nobody"), {id}, &error))
        QSKIP(qPrintable(error));
    QProcessEnvironment env = environment();
    names.applyTo(env);
    if (taken == Taken::OthersRuntimeDirectory)
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), names.othersRuntimeFolder());
    QString ownLock;
    // Nothing of the other account's stays in this account's folder, whatever the outcome.
    const auto removePlanted = qScopeGuard([&ownLock] {
        if (!ownLock.isEmpty())
            QFile::remove(ownLock);
    });
    if (taken == Taken::OwnRuntimeFolder) {
        ownLock = qtkit::RuntimeFolder::filePath(TakenTempNames::lockFileName(id), &error);
        QVERIFY2(!ownLock.isEmpty(), qPrintable(error));
        QFile planted(ownLock);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        QCOMPARE(::chown(QFile::encodeName(ownLock).constData(), names.uid(), names.gid()), 0);
    }

    QProcess first;
    QCOMPARE(startProbe(first, env, widgets), QStringLiteral("alone"));
    QProcess second;
    QCOMPARE(startProbe(second, env, widgets), QStringLiteral("running"));
    QVERIFY(second.waitForFinished(AnswerMs));
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(AnswerMs));
    if (taken == Taken::OwnRuntimeFolder) {
        const QString log = QString::fromLocal8Bit(first.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("is not this account's")), qPrintable(log));
    }
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
