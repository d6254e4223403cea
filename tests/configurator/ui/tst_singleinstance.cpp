// Two real ventrix processes on a private X display: the second one is refused with a box
// in Russian that the user closes, and ends with -1; the first one goes on running.

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int StartMs = 120000;

QString program(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void secondInstanceIsRefused();

private:
    bool start(QProcess &ventrix);
    // Waits until the process shows a window, and returns its id.
    QString windowOf(const QProcess &ventrix);
    bool xdotool(const QStringList &arguments, QString *output = nullptr);

    QProcess m_display;
    QString m_displayName;
    QTemporaryDir m_profile;
};

void TestSingleInstance::initTestCase()
{
    const QString xvfb = program("Xvfb");
    QVERIFY2(!xvfb.isEmpty() && !program("xdotool").isEmpty(),
             "Xvfb and xdotool are needed; tools/setup installs them");
    // The server picks a free display and writes its number to standard output.
    m_display.start(xvfb,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1024x768x24")});
    QVERIFY2(m_display.waitForStarted(), qPrintable(m_display.errorString()));
    QVERIFY(QTest::qWaitFor([this] { return m_display.canReadLine(); }, 30000));
    m_displayName = QLatin1Char(':') + QString::fromLatin1(m_display.readLine()).trimmed();
    QVERIFY(m_profile.isValid());
}

void TestSingleInstance::cleanupTestCase()
{
    m_display.terminate();
    m_display.waitForFinished();
}

bool TestSingleInstance::start(QProcess &ventrix)
{
    // No bus: a port on which nobody listens.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ALLUSERSPROFILE"), m_profile.path());
    env.insert(QStringLiteral("RELAYD_ADDRESS"), QStringLiteral("127.0.0.1:%1").arg(port));
    // Instances of this test only.
    env.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"),
               QStringLiteral("-test-%1").arg(QCoreApplication::applicationPid()));
    ventrix.setProcessEnvironment(env);
    ventrix.setProcessChannelMode(QProcess::MergedChannels);
    ventrix.start(qEnvironmentVariable("KOVAR_BINARY_DIR")
                          + QStringLiteral("/configurator/ventrix"),
                  QStringList());
    return ventrix.waitForStarted();
}

bool TestSingleInstance::xdotool(const QStringList &arguments, QString *output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    process.setProcessEnvironment(env);
    process.start(program("xdotool"), arguments);
    const bool done = process.waitForFinished(StartMs) && process.exitCode() == 0;
    if (!done)
        process.kill();
    if (output)
        *output = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    return done;
}

QString TestSingleInstance::windowOf(const QProcess &ventrix)
{
    QString windows;
    xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(ventrix.processId())},
            &windows);
    return windows.split(QLatin1Char('\n')).first();
}

void TestSingleInstance::secondInstanceIsRefused()
{
    QProcess first;
    QVERIFY2(start(first), qPrintable(first.errorString()));
    QVERIFY2(!windowOf(first).isEmpty(), first.readAll().constData());

    QProcess second;
    QVERIFY2(start(second), qPrintable(second.errorString()));
    const QString box = windowOf(second);
    QVERIFY2(!box.isEmpty(), second.readAll().constData());
    // The user confirms the box.
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box,
                     QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(second.waitForFinished(StartMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 255);
    const QString log = QString::fromUtf8(second.readAll());
    // In Russian, as everything else the program shows.
    QVERIFY2(log.contains(QStringLiteral("Внимание : Приложение уже запущено!")), qPrintable(log));

    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(StartMs));

    // The lock of an instance that has gone, even without cleaning up, is taken over.
    QProcess third;
    QVERIFY2(start(third), qPrintable(third.errorString()));
    QVERIFY2(!windowOf(third).isEmpty(), third.readAll().constData());
    QCOMPARE(third.state(), QProcess::Running);
    third.terminate();
    QVERIFY(third.waitForFinished(StartMs));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
