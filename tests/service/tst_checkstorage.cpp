// What the register promises when it answers a close: the check is on disk, synced,
// before the answer leaves, and a check that cannot be kept (a full or read-only disk)
// is not closed at all. The device tables keep their content when a write fails.

#include "emulationfixture.h"
#include "registercommands.h"

#include "support/environmentoverride.h"
#include "support/fulldisk.h"

#include "frtasks/fscmodeswitch.h"
#include "frtasks/fscregmodeexecutor.h"
#include "srvapi/checkspool.h"
#include "vornprinterproxy.h"
#include "vornrelaydproxy.h"

#include "taxpapers/checkpayment.h"
#include "vorncore/frpasswords.h"
#include "vorncore/zundersettingstable.h"
#include "vornframe/frprotocol.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace rc = RegisterCommands;

namespace {

constexpr quint8 REG = 0x10;
constexpr quint8 PAYING = 0x14;

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

QByteArray contentOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

core::Cashier cashier(quint8 number, uint password)
{
    core::Cashier c;
    c.setNumber(number);
    c.setPassword(password);
    c.setName(QStringLiteral("Кассир %1").arg(number));
    return c;
}

} // namespace

class TestCheckStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void closedCheckIsOnDiskBeforeTheAnswer();
    void closeIsRefusedWhenTheCheckCannotBeKept_data();
    void closeIsRefusedWhenTheCheckCannotBeKept();
    void tableOnAFullDiskKeepsItsCashiers();

private:
    core::FrTask run(quint8 code, const QByteArray &params);
    // A check with one position of 100.00, part of it paid by card.
    void openAndPayPart();

    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<EnvironmentOverride> m_environment;
    std::unique_ptr<EmulationFixture> m_fixture;
    VornPrinterProxy m_printer;
    std::unique_ptr<VornRelaydProxy> m_relayd;
    std::unique_ptr<QSignalSpy> m_handedOn;
};

void TestCheckStorage::initTestCase()
{
    qRegisterMetaType<fiscal::PBaseCheck>("fiscal::PBaseCheck");
}

void TestCheckStorage::init()
{
    m_profile = std::make_unique<QTemporaryDir>();
    QVERIFY(m_profile->isValid());
    m_environment = std::make_unique<EnvironmentOverride>();
    m_environment->set("ALLUSERSPROFILE", m_profile->path().toUtf8());
    m_fixture = std::make_unique<EmulationFixture>();
    QVERIFY(m_fixture->isValid());
    EmulationFixture::setState(REG);
    m_relayd = std::make_unique<VornRelaydProxy>();
    m_handedOn = std::make_unique<QSignalSpy>(m_relayd.get(), &VornRelaydProxy::registreCheck);
    // No check is left over from an earlier test.
    run(0x59, QByteArray());
}

void TestCheckStorage::cleanup()
{
    EmulationFixture::setState(REG);
    run(0x59, QByteArray());
    m_handedOn.reset();
    m_relayd.reset();
    m_fixture.reset();
    m_environment.reset();
    m_profile.reset();
}

core::FrTask TestCheckStorage::run(quint8 code, const QByteArray &params)
{
    core::FrTask task(1, core::FrTask::DefaultFlags, core::FrCmd(code, rc::decode(code, params)));
    const QSharedPointer<FscBaseModeExecutor> executor
            = FscModeSwitch::createExecutor(&m_printer, m_relayd.get());
    executor->setCashier(cashier(1, 58));
    executor->execute(task);
    return task;
}

void TestCheckStorage::openAndPayPart()
{
    QCOMPARE(run(0x92, rc::openCheck(1)).cmd().result(), quint8(0));
    QCOMPARE(run(0xE6, rc::position(QStringLiteral("Хлеб"), 10000)).cmd().result(), quint8(0));
    QCOMPARE(run(0x99, rc::payment(2, 4000)).cmd().result(), quint8(0));
    QCOMPARE(EmulationFixture::state(), PAYING);
}

void TestCheckStorage::closedCheckIsOnDiskBeforeTheAnswer()
{
    openAndPayPart();
    const core::FrTask closed = run(0x4A, rc::payment(1, 6000));

    QCOMPARE(closed.cmd().result(), quint8(0));
    // Nothing has run since the answer: whatever ends the process now, the sale is kept.
    const QString pending = CheckSpool().pendingFolder();
    const QStringList files = filesIn(pending);
    QCOMPARE(files.size(), 1);
    const QVariantMap kept
            = QJsonDocument::fromJson(contentOf(QDir(pending).filePath(files.first())))
                      .object()
                      .toVariantMap();
    QCOMPARE(m_handedOn->count(), 1);
    const auto entry = m_handedOn->first().at(1).value<CheckSpool::Entry>();
    QCOMPARE(entry.file, QDir(pending).filePath(files.first()));
    QCOMPARE(kept.value(QStringLiteral("sessionId")).toString(), entry.sessionId);
    QCOMPARE(kept.value(QStringLiteral("body")).toMap(), entry.body);
    const fiscal::PBaseCheck restored
            = fiscal::BaseCheck::fromMap(kept.value(QStringLiteral("check")).toMap());
    QVERIFY(restored);
    QCOMPARE(restored->payments().size(), 2);
    QCOMPARE(restored->balance().value(), qint64(0));
}

void TestCheckStorage::closeIsRefusedWhenTheCheckCannotBeKept_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only folder") << true;
}

void TestCheckStorage::closeIsRefusedWhenTheCheckCannotBeKept()
{
    QFETCH(bool, readOnly);

    const QString pending = CheckSpool().pendingFolder();
    const QString checks = QFileInfo(pending).absolutePath();
    QVERIFY(QDir().mkpath(checks));
    FullDisk disk(checks);
    qInfo() << (disk.isMounted() ? "tmpfs mounted" : "tmpfs not allowed here: injected failures");
    QVERIFY(QDir().mkpath(pending));
    openAndPayPart();
    QVERIFY2(readOnly ? disk.makeReadOnly() : disk.fill(), qPrintable(disk.errorString()));

    QCOMPARE(run(0x4A, rc::payment(1, 6000)).cmd().result(), FrResult::StorageError);

    // Not closed: the client can try again or cancel, and nothing half-written is left.
    QCOMPARE(m_handedOn->count(), 0);
    QCOMPARE(EmulationFixture::state(), PAYING);
    const fiscal::PBaseCheck open = FscRegModeExecutor::currentCheck();
    QVERIFY(open && open->isOpened());
    QCOMPARE(open->payments().size(), 1);
    QCOMPARE(open->balance().value(), qint64(6000));
    QCOMPARE(filesIn(pending), QStringList());

    QVERIFY2(disk.makeRoom(), qPrintable(disk.errorString()));
    QCOMPARE(run(0x4A, rc::payment(1, 6000)).cmd().result(), quint8(0));
    QCOMPARE(m_handedOn->count(), 1);
    QCOMPARE(filesIn(pending).size(), 1);
    QVERIFY(!FscRegModeExecutor::currentCheck());
    QCOMPARE(EmulationFixture::state(), REG);
}

void TestCheckStorage::tableOnAFullDiskKeepsItsCashiers()
{
    const QString tables = m_profile->filePath(QStringLiteral("full-tables"));
    QVERIFY(QDir().mkpath(tables));
    FullDisk disk(tables);
    core::ZunderSettingsTable::setTablesPath(tables);
    {
        core::FrPasswords passwords;
        QVERIFY(passwords.setCashisrsList({cashier(2, 2222).toMap()}));
        QVERIFY(passwords.save());
    }
    const QString file = core::FrPasswords().filePath();
    const QByteArray before = contentOf(file);
    QVERIFY(!before.isEmpty());
    QVERIFY2(disk.fill(), qPrintable(disk.errorString()));

    core::FrPasswords passwords;
    QVERIFY(passwords.setCashisrsList({cashier(3, 3333).toMap()}));
    QVERIFY(!passwords.save());
    QCOMPARE(contentOf(file), before);
    const core::FrPasswords stored;
    QVERIFY(stored.cashierByPassword(2222).isValid());
    // The factory password must not open the register again.
    QVERIFY(!stored.cashierByPassword(58).isValid());
    QVERIFY(!stored.cashierByPassword(3333).isValid());
    QCOMPARE(filesIn(tables).filter(QStringLiteral(".tmp.")), QStringList());
}

QTEST_GUILESS_MAIN(TestCheckStorage)
#include "tst_checkstorage.moc"
