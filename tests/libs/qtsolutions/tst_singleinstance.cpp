#include <QProcess>
#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void secondProcessIsRefused();
    void lockOfKilledProcessIsTakenOver();
    void suffixSeparatesInstances();

private:
    QString startProbe(QProcess &process, const QByteArray &suffix = QByteArray());
    QString m_probe;
};

void TestSingleInstance::initTestCase()
{
    m_probe = QCoreApplication::applicationDirPath() + QStringLiteral("/qtsolutions_probe");
    QVERIFY(QFileInfo::exists(m_probe));
    // Each test run gets instance ids of its own.
    qputenv("QTSOLUTIONS_INSTANCE_SUFFIX", QByteArray::number(QCoreApplication::applicationPid()));
}

QString TestSingleInstance::startProbe(QProcess &process, const QByteArray &suffix)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"),
               qEnvironmentVariable("QTSOLUTIONS_INSTANCE_SUFFIX") + QString::fromUtf8(suffix));
    process.setProcessEnvironment(env);
    process.start(m_probe, QStringList());
    if (!process.waitForStarted() || !process.waitForReadyRead(10000))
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

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
