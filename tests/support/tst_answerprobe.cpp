// The probe that tells a test's bus clients reach each other: once it has said so, no
// request of it is still on its way, also when the answer to an older request comes late.

#include "support/answerprobe.h"

#include "relayd/relaydcommand.h"
#include "relayd/sharedobjectsstorage.h"

#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace {

// The peer and the way there and back: each request the probe sends is taken by it at
// once, and its answers go into the store as the client's message worker puts them there.
class ScriptedPeer
{
public:
    enum Script {
        AnswersAtOnce,
        // The first answer comes only once a second request is out; the second's follows.
        HoldsBackAnOlderAnswer,
        // As that, but the second request is never answered.
        AnswersOnlyAnOlderOne,
        Silent,
    };

    explicit ScriptedPeer(Script script)
        : m_script(script)
    { }

    QString send()
    {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        bus::SharedObjectsStorage().expectAnswer(uid);
        m_sent << uid;
        switch (m_script) {
        case AnswersAtOnce:
            answer(uid);
            break;
        case HoldsBackAnOlderAnswer:
            if (m_sent.size() == 2) {
                answer(m_sent.first());
                QTimer::singleShot(0, &m_context, [this, uid] { answer(uid); });
            }
            break;
        case AnswersOnlyAnOlderOne:
            if (m_sent.size() == 2)
                answer(m_sent.first());
            break;
        case Silent:
            break;
        }
        return uid;
    }

    QStringList sent() const { return m_sent; }
    QStringList answered() const { return m_answered; }

private:
    void answer(const QString &uid)
    {
        bus::RelaydCommand answer;
        answer.setName(QStringLiteral("probed"));
        answer.setParentUid(uid);
        answer.genUid();
        bus::SharedObjectsStorage().store(answer);
        m_answered << uid;
    }

    const Script m_script;
    // An answer still to come goes with the peer.
    QObject m_context;
    QStringList m_sent;
    QStringList m_answered;
};

// Long enough for a second request; a wait the probe sits out when nothing comes.
constexpr int ProbeMs = 2000;

} // namespace

Q_DECLARE_METATYPE(ScriptedPeer::Script)

class TestAnswerProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastRequestIsAnswered_data();
    void lastRequestIsAnswered();
};

void TestAnswerProbe::lastRequestIsAnswered_data()
{
    QTest::addColumn<ScriptedPeer::Script>("script");
    QTest::addColumn<bool>("reached");
    QTest::newRow("answered at once") << ScriptedPeer::AnswersAtOnce << true;
    QTest::newRow("an older answer held back") << ScriptedPeer::HoldsBackAnOlderAnswer << true;
    QTest::newRow("only an older one answered") << ScriptedPeer::AnswersOnlyAnOlderOne << false;
    QTest::newRow("never answered") << ScriptedPeer::Silent << false;
}

void TestAnswerProbe::lastRequestIsAnswered()
{
    QFETCH(ScriptedPeer::Script, script);
    QFETCH(bool, reached);
    ScriptedPeer peer(script);

    QCOMPARE(sendUntilAnswered([&peer] { return peer.send(); }, ProbeMs), reached);

    QVERIFY(!peer.sent().isEmpty());
    if (reached)
        QVERIFY(peer.answered().contains(peer.sent().constLast()));
    // What came is taken: nothing of the probe is left in the store.
    for (const QString &uid : peer.sent())
        QVERIFY(!bus::SharedObjectsStorage().containsAnswer(uid));
}

QTEST_GUILESS_MAIN(TestAnswerProbe)
#include "tst_answerprobe.moc"
