// The remote fiscal server client's own POST: the request in one write, the connection
// kept for the next check, and answers and failures as Qt's replies report them.

#include "srvapi/serveraccessmanager.h"

#include "support/stubhttpserver.h"
#include "support/testcertificates.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Nothing in it asks to close, so the client may keep the connection, and the length of 2 lets a
// reply finish without waiting for the connection to end.
const QByteArray OkAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";

// A server that answers each whole request with the next scripted bytes, and keeps what
// it read.
class RawServer : public QObject
{
public:
    // One step of the script. The close flag is independent of the bytes, so a test can promise a
    // kept connection in the headers and still drop it.
    struct Answer
    {
        QByteArray bytes;
        // The server closes the connection once it has answered.
        bool close = false;
    };

    RawServer() { connect(&m_server, &QTcpServer::newConnection, this, &RawServer::accept); }

    // Without a port given, the system picks a free one, so port() is meaningful after this has
    // succeeded.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

    // Requests beyond the script are never answered.
    QList<Answer> script;
    // Counts the connections ever accepted and never goes down, which is how the tests tell a
    // reused connection from a new one.
    int connections = 0;
    // Goes down again when a socket disconnects, so it shows whether the client has let go.
    int openConnections = 0;
    // What the first read of each connection brought.
    QList<QByteArray> firstReads;
    // Whole requests, headers and body, in the order they were completed, including those that get
    // no answer.
    QList<QByteArray> requests;

private:
    // One newConnection signal may stand for several waiting connections, so the loop takes them
    // until none is left.
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connections;
            ++openConnections;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --openConnections;
                // The socket is still emitting its signal here, so its deletion is put off to the
                // event loop.
                socket->deleteLater();
            });
        }
    }

    // Gathers a connection's bytes and cuts whole requests off the front, since one read may bring
    // part of a request or more than one. Each whole request takes the next answer from the
    // script.
    void read(QTcpSocket *socket)
    {
        const QByteArray bytes = socket->readAll();
        QByteArray &buffer = m_buffers[socket];
        // The buffer is empty again after each whole request, so emptiness alone would take the
        // start of a second request for the connection's first read. m_started tells them apart.
        if (buffer.isEmpty() && !m_started.contains(socket)) {
            m_started.insert(socket);
            firstReads << bytes;
        }
        buffer += bytes;
        for (;;) {
            const int headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // A match beyond the header end lies in the body and counts as no length. Otherwise
            // the number starts 16 characters on, the size of "Content-Length: ", and runs to the
            // next CR or the header end. With post()'s default body that is 11, so the request
            // takes headerEnd + 4 + 11 bytes.
            const int lengthAt = buffer.indexOf("Content-Length: ");
            const int length = lengthAt < 0 || lengthAt > headerEnd
                                       ? 0
                                       : buffer.mid(lengthAt + 16, headerEnd - lengthAt - 16)
                                                 .split('\r')
                                                 .first()
                                                 .toInt();
            const int size = headerEnd + 4 + length;
            // The rest of the body is still on its way; the bytes stay in the buffer and the next
            // readyRead looks again.
            if (buffer.size() < size)
                return;
            // Recorded before the script is consulted, so a request that gets no answer can still
            // be waited for, as abortClosesTheConnection() does.
            requests << buffer.left(size);
            buffer.remove(0, size);
            if (script.isEmpty())
                return;
            const Answer answer = script.takeFirst();
            socket->write(answer.bytes);
            // disconnectFromHost() sends what is still waiting to be written before it closes, so
            // the answer is not cut. With empty bytes the client sees a connection closed without
            // a word.
            if (answer.close)
                socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    // Bytes of each connection that do not yet make up a whole request.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QSet<QTcpSocket *> m_started;
};

// The server for the TLS test, which RawServer cannot serve, as it speaks plain TCP. It gives the
// same small JSON answer to whatever is asked.
class JsonServer : public StubHttpServer
{
protected:
    StubHttpReply usualReply(const StubHttpRequest &) override
    {
        return StubHttpReply::raw("{\"document\":{}}");
    }
};

QNetworkRequest checkRequest(const QString &scheme, quint16 port)
{
    // QString::arg() fills the lowest-numbered marker left, so the two calls take %1 and %2. The
    // %20 in the query also counts as a marker and survives because it is the highest; a third
    // arg() would overwrite it.
    QNetworkRequest request(QUrl(QStringLiteral("%1://127.0.0.1:%2/fiscalCheck.json?clientid=a%20b")
                                         .arg(scheme)
                                         .arg(port)));
    request.setRawHeader("Authorization", "Basic dXNlcjpwYXNz");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

using ReplyPointer = std::unique_ptr<QNetworkReply>;

// The caller owns the reply and deletes it by leaving the scope. The tests declare it after the
// manager, so it goes first.
ReplyPointer post(ServerAccessManager &manager, quint16 port,
                  const QByteArray &body = QByteArray("{\"check\":1}"))
{
    return ReplyPointer(manager.post(checkRequest(QStringLiteral("http"), port), body));
}

// Waits by running the event loop, which the servers in this same thread need to accept, read and
// answer. Polling isFinished() also works for a reply that finished before the wait began. After
// 10 seconds it gives false and the caller's QVERIFY fails.
bool finished(const ReplyPointer &reply)
{
    return QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000);
}

} // namespace

// Client and server share one thread, so an exchange moves on while a test waits in finished() or
// QTRY_COMPARE. Most tests script the answer first, post, wait, and then compare the reply with
// what the server recorded.
class TestServerReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestLeavesInOnePiece();
    void connectionIsKeptForTheNextCheck();
    void connectionTheServerClosedIsReplaced();
    void answerThatClosesTheConnection();
    void answers_data();
    void answers();
    void abortClosesTheConnection();
    void refusedConnection();
    void tls_data();
    void tls();
};

void TestServerReply::requestLeavesInOnePiece()
{
    RawServer server;
    QVERIFY(server.listen());
    server.script << RawServer::Answer {OkAnswer};
    ServerAccessManager manager;
    // 2012 bytes: 10 before the filler, 2000 of it and 2 after. The Content-Length check below
    // expects this number.
    const QByteArray body = "{\"check\":\"" + QByteArray(2000, 'x') + "\"}";

    const ReplyPointer reply = post(manager, server.port(), body);
    QVERIFY(finished(reply));

    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), QByteArray("{}"));
    QCOMPARE(server.requests.size(), 1);
    // Headers and body came in one piece: Nagle's algorithm had nothing to hold back.
    QCOMPARE(server.firstReads.first(), server.requests.first());
    const QByteArray request = server.requests.first();
    QVERIFY(request.startsWith("POST /fiscalCheck.json?clientid=a%20b HTTP/1.1\r\n"));
    // The port belongs in the Host header because it is not the default one for http.
    QVERIFY(request.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n"));
    QVERIFY(request.contains("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"));
    QVERIFY(request.contains("\r\nContent-Type: application/json\r\n"));
    QVERIFY(request.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
    QVERIFY(request.endsWith("\r\n\r\n" + body));
}

void TestServerReply::connectionIsKeptForTheNextCheck()
{
    RawServer server;
    QVERIFY(server.listen());
    ServerAccessManager manager;
    // Each reply is destroyed at the end of its pass, so the connection has to outlive the reply
    // that used it. The answer is scripted before the post, as a request that finds the script
    // empty is left waiting.
    for (int i = 0; i < 3; ++i) {
        server.script << RawServer::Answer {OkAnswer};
        const ReplyPointer reply = post(manager, server.port());
        QVERIFY(finished(reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }
    QCOMPARE(server.requests.size(), 3);
    QCOMPARE(server.connections, 1);
}

void TestServerReply::connectionTheServerClosedIsReplaced()
{
    RawServer server;
    QVERIFY(server.listen());
    ServerAccessManager manager;
    // An answer that keeps the connection open, then a server that lets it go.
    server.script << RawServer::Answer {OkAnswer, true} << RawServer::Answer {OkAnswer};
    const ReplyPointer first = post(manager, server.port());
    QVERIFY(finished(first));
    QCOMPARE(first->error(), QNetworkReply::NoError);

    // The test does not wait for the client to notice the close, so the manager may learn of it
    // before or while it sends this request. Either way the answer has to arrive, over a second
    // connection.
    const ReplyPointer second = post(manager, server.port());
    QVERIFY(finished(second));
    QCOMPARE(second->error(), QNetworkReply::NoError);
    QCOMPARE(second->readAll(), QByteArray("{}"));
    QCOMPARE(server.connections, 2);
}

void TestServerReply::answerThatClosesTheConnection()
{
    RawServer server;
    QVERIFY(server.listen());
    ServerAccessManager manager;
    // There is no length, so the body ends with the connection, and the reply can finish
    // successfully just because the server really closes.
    server.script << RawServer::Answer {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"a\":1}",
                                        true};
    const ReplyPointer first = post(manager, server.port());
    QVERIFY(finished(first));
    QCOMPARE(first->error(), QNetworkReply::NoError);
    QCOMPARE(first->readAll(), QByteArray("{\"a\":1}"));

    server.script << RawServer::Answer {OkAnswer};
    const ReplyPointer second = post(manager, server.port());
    QVERIFY(finished(second));
    QCOMPARE(second->error(), QNetworkReply::NoError);
    QCOMPARE(server.connections, 2);
}

void TestServerReply::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
                             << false << QNetworkReply::NoError << 200 << QByteArray("hello world");
    QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + OkAnswer << false
            << QNetworkReply::NoError << 200 << QByteArray("{}");
    // An error status sets the reply's error and still leaves the body readable, as does the 502
    // below.
    QTest::newRow("server error with a body")
            << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops")
            << false << QNetworkReply::InternalServerError << 500 << QByteArray("oops");
    QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                               << false << QNetworkReply::ContentNotFoundError << 404
                               << QByteArray();
    // Qt has no error code of its own for 502, so it is reported as an unknown server error. The
    // body has no length and ends with the connection.
    QTest::newRow("bad gateway") << QByteArray("HTTP/1.1 502 Bad Gateway\r\n\r\nproxy") << true
                                 << QNetworkReply::UnknownServerError << 502 << QByteArray("proxy");
    // No status line was understood, so the status attribute is unset and toInt() gives 0.
    QTest::newRow("not HTTP") << QByteArray("<html>proxy error</html>") << true
                              << QNetworkReply::ProtocolFailure << 0 << QByteArray();
    // Three of the ten promised bytes arrive: the reply fails, yet the status and the partial body
    // remain available.
    QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
                               << true << QNetworkReply::RemoteHostClosedError << 200
                               << QByteArray("abc");
    // The script holds this one answer, so a client that quietly repeated the request would be
    // left without a reply and finished() would time out.
    QTest::newRow("closed without a word")
            << QByteArray() << true << QNetworkReply::RemoteHostClosedError << 0 << QByteArray();
}

void TestServerReply::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, close);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    RawServer server;
    QVERIFY(server.listen());
    server.script << RawServer::Answer {answer, close};
    ServerAccessManager manager;
    const ReplyPointer reply = post(manager, server.port());
    QVERIFY(finished(reply));

    QCOMPARE(reply->error(), error);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->readAll(), body);
    if (error != QNetworkReply::NoError)
        QVERIFY(!reply->errorString().isEmpty());
}

void TestServerReply::abortClosesTheConnection()
{
    RawServer server;
    QVERIFY(server.listen());
    ServerAccessManager manager;
    // The script is empty, so the server reads the request and keeps the client waiting for an
    // answer.
    const ReplyPointer reply = post(manager, server.port());
    // Makes sure the request has arrived, so that the abort hits an exchange under way and not one
    // still connecting.
    QTRY_COMPARE(server.requests.size(), 1);

    reply->abort();
    // Checked without returning to the event loop: abort() has to finish the reply before it
    // returns.
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QTRY_COMPARE(server.openConnections, 0);
}

void TestServerReply::refusedConnection()
{
    quint16 port = 0;
    {
        // The probe finds a free port and gives it up at the end of this block, so that nobody
        // listens there when the client connects.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ServerAccessManager manager;
    const ReplyPointer reply = post(manager, port);
    QVERIFY(finished(reply));
    QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
}

void TestServerReply::tls_data()
{
    QTest::addColumn<bool>("trustTestCa");
    QTest::newRow("certificate of a trusted CA") << true;
    QTest::newRow("CA not trusted") << false;
}

void TestServerReply::tls()
{
    QFETCH(bool, trustTestCa);
    TestCertificates certificates;
    QVERIFY2(certificates.generate(), qPrintable(certificates.errorString()));
    JsonServer server;
    QVERIFY2(server.listenTls(certificates.serverCertificate(), certificates.serverKey()),
             qPrintable(server.errorString()));
    ServerAccessManager manager;
    QNetworkRequest request = checkRequest(QStringLiteral("https"), server.port());
    // The test CA is added to the default ones in this request's own configuration, so the
    // process-wide default stays as it was and the untrusted row really runs without it.
    if (trustTestCa) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(tls.caCertificates() << certificates.caCertificate());
        request.setSslConfiguration(tls);
    }

    // The second round shows that a working exchange can be repeated and that a certificate
    // refused once is refused again.
    for (int i = 0; i < 2; ++i) {
        const ReplyPointer reply(manager.post(request, QByteArray("{}")));
        QVERIFY(finished(reply));
        QCOMPARE(reply->error(),
                 trustTestCa ? QNetworkReply::NoError : QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(reply->readAll(), trustTestCa ? QByteArray("{\"document\":{}}") : QByteArray());
    }
    // A refused certificate ends the exchange before the request is sent.
    QCOMPARE(server.requests().size(), trustTestCa ? 2 : 0);
}

QTEST_GUILESS_MAIN(TestServerReply)
#include "tst_serverreply.moc"
