// The soft assertion: a failed check is logged with its condition and place, and its
// action runs; a check that holds says nothing and lets the code go on.

#include "qtkit/softassert.h"

#include <QtTest>

namespace {

int evaluations = 0;

bool counted(bool holds)
{
    ++evaluations;
    return holds;
}

// The line of the check below, for the expected log text.
constexpr int CheckLine = __LINE__ + 4;

int positiveOrMinusOne(int value)
{
    QTKIT_ASSERT(counted(value > 0), return -1);
    return value;
}

} // namespace

class TestSoftAssert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logsAndRunsTheAction_data();
    void logsAndRunsTheAction();
};

void TestSoftAssert::logsAndRunsTheAction_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("logged");

    QTest::newRow("holds") << 5 << 5 << false;
    QTest::newRow("fails") << 0 << -1 << true;
}

void TestSoftAssert::logsAndRunsTheAction()
{
    QFETCH(int, value);
    QFETCH(int, result);
    QFETCH(bool, logged);

    if (logged) {
        QTest::ignoreMessage(QtCriticalMsg,
                             QStringLiteral("Soft assertion \"counted(value > 0)\" failed in %1:%2")
                                     .arg(QString::fromUtf8(__FILE__))
                                     .arg(CheckLine)
                                     .toUtf8()
                                     .constData());
    }
    evaluations = 0;
    QCOMPARE(positiveOrMinusOne(value), result);
    QCOMPARE(evaluations, 1);
}

QTEST_GUILESS_MAIN(TestSoftAssert)
#include "tst_softassert.moc"
