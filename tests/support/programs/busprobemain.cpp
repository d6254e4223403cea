// A bus client that does nothing but log in as every bus client does (RELAYD_ADDRESS and
// the account RelaydAccount finds for the user it runs as) and load the fiscal core's
// settings, which every account of the bus may read, for tests that run it as other
// accounts of the computer.
// Exit code: 0 when it did, 1 when the broker refused the login, 2 when neither came
// about in time, 3 when the broker's socket is closed to it, 4 when the socket is closed
// to it only because it lacks the group its account is a member of.

#include "relayd/relaydobject.h"
#include "relayd/relaydqueryhandler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextStream>
#include <QThread>

namespace {

// Only a bound against a broker that never answers: a login is answered at once.
constexpr int AnswerWaitMs = 30000;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString name = QStringLiteral("busprobe");
    bus::RelaydQueryHandler bus(name);
    const QDeadlineTimer deadline(AnswerWaitMs);
    while (!bus.open()) {
        // The connection says why the broker turned it away.
        switch (bus.failure()) {
        case bus::RelaydFailure::NoAccount:
        case bus::RelaydFailure::LoginRefused:
            QTextStream(stdout) << "refused" << Qt::endl;
            return 1;
        case bus::RelaydFailure::NoSocketAccess:
            QTextStream(stdout) << "no access to the broker" << Qt::endl;
            return 3;
        case bus::RelaydFailure::NotInGroup:
            QTextStream(stdout) << "not in the broker's group yet" << Qt::endl;
            return 4;
        case bus::RelaydFailure::None:
        case bus::RelaydFailure::BadAddress:
        case bus::RelaydFailure::NoBroker:
        case bus::RelaydFailure::OldBroker:
            break;
        }
        if (deadline.hasExpired()) {
            QTextStream(stdout) << "no answer" << Qt::endl;
            return 2;
        }
        QThread::msleep(100);
    }
    // Found or absent, the broker answered the load.
    bus::RelaydObject loaded;
    if (bus.load(QStringLiteral("settings.zunder"), loaded)
        == bus::RelaydQueryHandler::LoadStatus::Failed) {
        QTextStream(stdout) << "logged in, but the bus did not answer a load" << Qt::endl;
        return 2;
    }
    QTextStream(stdout) << "logged in" << Qt::endl;
    return 0;
}
