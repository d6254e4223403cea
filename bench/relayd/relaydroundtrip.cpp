// Command-to-answer round trips between two bus clients on a private loopback broker:
// one request at a time (latency), then a window of requests in flight (throughput).
//
//     relayd_roundtrip [round trips, default 5000] [window, default 32]

#include "testbusclient.h"

#include "relayd/sharedobjectsstorage.h"
#include "support/mosquittobroker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Bounds one whole wait, not the gap between two messages: sequential gets this long for each
// request, but windowed for its entire run.
constexpr int WaitMs = 10000;

// Runs the event loop until done() holds after a handled message, or the wait ends.
bool waitUntil(TestBusClient &client, const std::function<bool()> &done)
{
    // The condition may hold already, and a signal emitted earlier does not come again: without
    // this check the loop could sit out the full wait.
    if (done())
        return true;
    QEventLoop loop;
    // With the loop as context, the connection ends when the function returns, so the lambda never
    // runs with dangling references.
    QObject::connect(&client, &TestBusClient::messageHandled, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked again because the timer may have ended the loop. After a success this is one more
    // call, so done must bear being repeated once it holds.
    return done();
}

bool sequential(TestBusClient &requester, const QString &responder, int count, bool report)
{
    bus::SharedObjectsStorage storage;
    std::vector<qint64> latencies;
    latencies.reserve(size_t(count));
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        const bus::RelaydCommand ping = requester.ping(responder);
        // The clock starts once the command is built, so a latency covers sending, the way there
        // and back, and the handling up to the check in waitUntil.
        QElapsedTimer one;
        one.start();
        Q_EMIT requester.sendCommand(ping);
        if (!waitUntil(requester, [&] { return storage.containsAnswer(ping.uid()); })) {
            std::fprintf(stderr, "no answer to request %d\n", i);
            return false;
        }
        latencies.push_back(one.nsecsElapsed() / 1000);
        storage.takeCmd(ping.uid());
    }
    if (!report)
        return true;
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    // Sorted after the total time was read, so the sort does not lower the rate. Integer division
    // keeps both indexes in range from one latency up: 5000 give indexes 2500 and 4950, a single
    // one gives 0 twice.
    std::sort(latencies.begin(), latencies.end());
    std::printf("one at a time:   %d round trips in %.2f s: %.0f per second; "
                "latency median %lld us, 99th percentile %lld us\n",
                count, seconds, count / seconds,
                static_cast<long long>(latencies[latencies.size() / 2]),
                static_cast<long long>(latencies[latencies.size() * 99 / 100]));
    return true;
}

bool windowed(TestBusClient &requester, const QString &responder, int count, int window)
{
    bus::SharedObjectsStorage storage;
    QSet<QString> inFlight;
    int sent = 0;
    int answered = 0;
    const auto refill = [&] {
        // Stops at the window or at the total: of 40 requests with a window of 32, 32 go out at
        // once and the last 8 as answers make room.
        while (inFlight.size() < window && sent < count) {
            const bus::RelaydCommand ping = requester.ping(responder);
            inFlight.insert(ping.uid());
            Q_EMIT requester.sendCommand(ping);
            ++sent;
        }
    };
    // Both the condition and the motor of the run: waitUntil calls it after each handled message,
    // and it sends the next requests. It is not told which request was answered, so it looks
    // through the whole set.
    const auto collect = [&] {
        for (auto it = inFlight.begin(); it != inFlight.end();) {
            if (storage.containsAnswer(*it)) {
                storage.takeCmd(*it);
                it = inFlight.erase(it);
                ++answered;
            } else {
                ++it;
            }
        }
        // Only after the loop, as inserting into the set can rehash it and invalidate the
        // iterator.
        refill();
        return answered == count;
    };
    QElapsedTimer total;
    total.start();
    refill();
    if (!waitUntil(requester, collect)) {
        std::fprintf(stderr, "only %d of %d requests were answered\n", answered, count);
        return false;
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::printf("%2d in flight:    %d round trips in %.2f s: %.0f per second\n", window, count,
                seconds, count / seconds);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 5000;
    const int window = args.size() > 2 ? args.at(2).toInt() : 32;
    // Text that is no number turns into 0 and ends here too.
    if (count <= 0 || window <= 0) {
        std::fprintf(stderr, "usage: relayd_roundtrip [round trips] [window]\n");
        return 2;
    }
    // Every command is logged at debug level; the figures are for the bus alone.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    // Declared before the clients, so it is destroyed after them.
    MosquittoBroker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(broker.errorString()));
        return 1;
    }
    // Both answer "ping" with "pong"; the requester tells when an answer is in.
    TestBusClient responder(QStringLiteral("bench-responder"));
    TestBusClient requester(QStringLiteral("bench-requester"));
    responder.start();
    requester.start();
    const QDeadlineTimer deadline(WaitMs);
    while (!(responder.isOpen() && requester.isOpen()) && !deadline.hasExpired())
        app.processEvents(QEventLoop::AllEvents, 50);
    if (!responder.isOpen() || !requester.isOpen()) {
        std::fprintf(stderr, "the clients did not reach the broker\n");
        return 1;
    }

    std::printf("relayd round trips on loopback, broker at %s\n", qPrintable(broker.address()));
    // The first round trips warm up threads and connections and are not counted.
    const bool ok = sequential(requester, responder.clientName(), qMin(count, 200), false)
                    && sequential(requester, responder.clientName(), count, true)
                    && windowed(requester, responder.clientName(), count, window);
    return ok ? 0 : 1;
}
