/*
 * Pins down how FrTask and FrCmd behave as plain values: what a default object holds, which ids
 * and flags count as valid, what equality takes in and which text a result code maps to. The
 * validity and description tests are table driven, so QtTest runs each of them once for every row
 * its _data slot adds. The tests build their objects in place and share no state.
 */
#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"
#include "vornframe/frtask.h"

#include <QtTest>

using core::FrCmd;
using core::FrTask;

class TestTasks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void validity_data();
    void validity();
    void comparesEveryMember();
    void resultDescription_data();
    void resultDescription();
};

void TestTasks::defaults()
{
    const FrTask task;
    QCOMPARE(int(task.id()), 0xFF);
    QCOMPARE(task.flags(), quint32(3));
    QVERIFY(task.flagBit0() && task.flagBit1() && !task.flagBit2());
    QCOMPARE(int(task.state()), 0xA1);
    QCOMPARE(task.cmd(), FrCmd());
    const FrCmd cmd;
    QCOMPARE(int(cmd.code()), 0);
    QCOMPARE(int(cmd.result()), 0);
    QVERIFY(!cmd.isReady());
    QVERIFY(cmd.data().isEmpty() && cmd.resultData().isEmpty());
}

void TestTasks::validity_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("valid");
    QTest::newRow("default id") << 0xFF << quint32(3) << false;
    QTest::newRow("first id") << 0x00 << quint32(3) << true;
    // Valid ids end at 0xDF, so 0xE0 already fails. The flag rows accept masks up to 7 (bits 0 to
    // 2) and reject 8 and anything with bit 31 set.
    QTest::newRow("last id") << 0xDF << quint32(7) << true;
    QTest::newRow("id after the last") << 0xE0 << quint32(3) << false;
    QTest::newRow("no flags") << 0x10 << quint32(0) << true;
    QTest::newRow("flag bit 3") << 0x10 << quint32(8) << false;
    QTest::newRow("flag bit 31") << 0x10 << quint32(0x80000001) << false;
}

void TestTasks::validity()
{
    QFETCH(int, id);
    QFETCH(quint32, flags);
    QFETCH(bool, valid);
    QCOMPARE(FrTask(quint8(id), flags, FrCmd(0x3F)).isValid(), valid);
}

void TestTasks::comparesEveryMember()
{
    FrCmd cmd(0x56, {{QStringLiteral("mode"), 1}});
    const FrTask task(5, 3, cmd);
    QCOMPARE(FrTask(task), task);

    FrCmd answered = cmd;
    answered.setResultData({{QStringLiteral("state"), 2}});
    QVERIFY(answered != cmd);
    // Going back to cmd before each change leaves one member different at a time, so the
    // inequality can only come from that member.
    answered = cmd;
    answered.setReady(true);
    QVERIFY(answered != cmd);
    answered = cmd;
    answered.setResult(0x66);
    QVERIFY(answered != cmd);

    FrTask other = task;
    other.setState(FrTaskState::Done);
    QVERIFY(other != task);
    other = task;
    other.setCmd(answered);
    QVERIFY(other != task);
}

void TestTasks::resultDescription_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 0x00 << QStringLiteral("Ошибок нет");
    QTest::newRow("not in this mode")
            << 0x66 << QStringLiteral("Команда не реализуется в данном режиме ККТ");
    QTest::newRow("unsupported") << 0x7A
                                 << QStringLiteral("Данная модель ККТ не может выполнить команду");
    QTest::newRow("wrong password") << 0x8C << QStringLiteral("Неверный пароль");
    // The low byte 0x7A has a text of its own, so cutting the code to a byte would find that text
    // instead of the hexadecimal fallback.
    QTest::newRow("wider than a byte") << 0x17A << QStringLiteral("Код ошибки: 17a");
}

void TestTasks::resultDescription()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(FrCmd::resultDescription(quint16(code)), text);
}

QTEST_GUILESS_MAIN(TestTasks)
#include "tst_tasks.moc"
