// Reading an HTTP response from a connection's bytes, however they are cut.

#include "srvapi/httpresponseparser.h"

#include <QTest>

namespace {

// What one run of read() leaves behind. The state comes from the last feed() or finish(), the body
// is summed over the pieces, and status and keepAlive are asked once at the end. With empty bytes
// and no close the parser is never called, so the state stays Incomplete.
struct Outcome
{
    HttpResponseParser::State state = HttpResponseParser::Incomplete;
    int status = 0;
    QByteArray body;
    bool keepAlive = false;
};

// Feeds the bytes in pieces of the given size (0: all at once) and, when asked, ends the
// connection after them.
Outcome read(const QByteArray &bytes, int piece, bool close = false)
{
    HttpResponseParser parser;
    Outcome outcome;
    // qMax keeps the step at 1 or more for empty input. The last piece may be shorter than the
    // step: 7 bytes in pieces of 3 go in as 3, 3 and 1.
    const int step = piece > 0 ? piece : qMax(1, bytes.size());
    // Feeding goes on after the parser has reached a verdict, so the state kept is the one after
    // the last piece. A verdict that a later piece could undo would show up here.
    for (int at = 0; at < bytes.size(); at += step) {
        outcome.state = parser.feed(bytes.mid(at, step));
        // The body is drained after each piece and appended, so takeBody() has to hand out just
        // the bytes not yet taken. Returning the whole body each time would double it here.
        outcome.body += parser.takeBody();
    }
    if (close) {
        // The end of the connection gives the final verdict: it completes a body that has no
        // stated length and turns a response that was cut short into Malformed.
        outcome.state = parser.finish();
        outcome.body += parser.takeBody();
    }
    outcome.status = parser.status();
    outcome.keepAlive = parser.keepAlive();
    return outcome;
}

} // namespace

class TestHttpResponseParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeResponses_data();
    void wholeResponses();
    void bodyUntilTheConnectionEnds();
    void unfinishedResponseIsNotWhole();
    void malformed_data();
    void malformed();
    void headersAreKept();
};

// Each row has to be Complete from its bytes alone, because wholeResponses() never ends the
// connection.
void TestHttpResponseParser::wholeResponses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keepAlive");

    QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
                            << 200 << QByteArray("hello") << true;
    // Sizes are hexadecimal and an extension after the semicolon is skipped: 5 bytes, then A = 10
    // bytes, give the 15 of the body. The zero chunk does not end the response yet; the trailer
    // line and the blank line after it do.
    QTest::newRow("chunks with extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5;name=value\r\nhello\r\nA\r\n world and\r\n0\r\nX-Sum: 1\r\n\r\n")
            << 200 << QByteArray("hello world and") << true;
    // If the length of 99 counted, the response would stay Incomplete. Chunks are unwrapped but
    // gzip is not undone: the body is the chunk's bytes as they came.
    QTest::newRow("chunks win over a length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n"
                          "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n")
            << 200 << QByteArray("ok") << true;
    // The 100 and 102 answers are passed over with their headers, and the status reported is that
    // of the final answer, 201.
    QTest::newRow("interim answers first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
                          "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok")
            << 201 << QByteArray("ok") << true;
    // A 204 ends with its headers. Treated like a 200 without a length, it would wait for the
    // connection to end and stay Incomplete.
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << 204
                                << QByteArray() << true;
    QTest::newRow("empty body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << 200
                                << QByteArray() << true;
    // The value is written "Close" here, so it has to be compared without regard to case.
    QTest::newRow("the server closes after it")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 2\r\n\r\nok")
            << 200 << QByteArray("ok") << false;
    // HTTP/1.0 closes by default, the reverse of HTTP/1.1; the next row shows the header that
    // overrides this.
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok") << 200
                              << QByteArray("ok") << false;
    QTest::newRow("HTTP/1.0 kept alive") << QByteArray(
            "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok")
                                         << 200 << QByteArray("ok") << true;
    QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok")
                                     << 200 << QByteArray("ok") << true;
    QTest::newRow("no reason phrase") << QByteArray("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok")
                                      << 200 << QByteArray("ok") << true;
    QTest::newRow("error status with a body")
            << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops")
            << 500 << QByteArray("oops") << true;
    // A repeated length is accepted when the values agree, and the header names match whatever
    // their case. Differing values are a row of malformed_data().
    QTest::newRow("the same length twice")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nok")
            << 200 << QByteArray("ok") << true;
    QTest::newRow("bytes beyond the response are not its body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK") << 200
            << QByteArray("ok") << true;
}

void TestHttpResponseParser::wholeResponses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, keepAlive);

    // Size 1 cuts between all bytes, so also inside a CRLF or a chunk size; 3 and 7 make pieces
    // that mix the end of one element with the start of the next.
    for (const int piece : {0, 1, 3, 7}) {
        const Outcome outcome = read(bytes, piece);
        QCOMPARE(outcome.state, HttpResponseParser::Complete);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.body, body);
        QCOMPARE(outcome.keepAlive, keepAlive);
    }
}

void TestHttpResponseParser::bodyUntilTheConnectionEnds()
{
    const QByteArray bytes = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it";
    HttpResponseParser parser;
    QCOMPARE(parser.feed(bytes), HttpResponseParser::Incomplete);
    QVERIFY(parser.hasHeaders());
    // With neither a length nor chunks, the end of the connection marks the end of the body, so it
    // cannot be reused although HTTP/1.1 would keep it by default.
    QVERIFY(!parser.keepAlive());
    QCOMPARE(parser.finish(), HttpResponseParser::Complete);
    QCOMPARE(parser.takeBody(), QByteArray("all of it"));
}

void TestHttpResponseParser::unfinishedResponseIsNotWhole()
{
    // Cut before the first byte, inside a header, after 3 of 10 body bytes and after 3 of 5 chunk
    // bytes. For the empty input finish() alone has to give the verdict.
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("HTTP/1.1 200 OK\r\nContent-Len"),
          QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"),
          QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel")}) {
        const Outcome outcome = read(bytes, 0, true);
        QCOMPARE(outcome.state, HttpResponseParser::Malformed);
        QVERIFY(!outcome.keepAlive);
    }
}

void TestHttpResponseParser::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // There is no line end in these bytes, so the parser has to reject them before the first line
    // is complete.
    QTest::newRow("not HTTP") << QByteArray("<html>proxy error");
    QTest::newRow("not HTTP/1") << QByteArray("HTTP/2 200 OK\r\n\r\n");
    QTest::newRow("status not a number") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n");
    QTest::newRow("status out of range") << QByteArray("HTTP/1.1 600 What\r\n\r\n");
    QTest::newRow("header without a colon") << QByteArray("HTTP/1.1 200 OK\r\nbroken\r\n\r\n");
    QTest::newRow("blank in a header name")
            << QByteArray("HTTP/1.1 200 OK\r\nContent Length: 2\r\n\r\nok");
    QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n");
    // Common number conversions read "+2" as 2, so the value has to be checked for being digits
    // alone.
    QTest::newRow("length with a sign")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nok");
    // The value is just under 10^20, while 64 unsigned bits end near 1.8 * 10^19.
    QTest::newRow("length beyond 64 bits")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n");
    QTest::newRow("two lengths") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nokk");
    // One byte over the limit, and no body follows: the stated length alone is refused, before
    // anything is received for it.
    QTest::newRow("body too large")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: ")
                       + QByteArray::number(HttpResponseParser::MaxBodyBytes + 1) + "\r\n\r\n";
    QTest::newRow("chunk size not hex")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
    // After the two bytes "ok" a line end is due, and the X stands in its place.
    QTest::newRow("chunk longer than said")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokX\r\n");
    // The filler alone is as long as the limit, so the status line and the header name push the
    // block over it. The line is finished but the blank line never comes.
    QTest::newRow("headers without end")
            << QByteArray("HTTP/1.1 200 OK\r\n")
                       + QByteArray("X-Filler: ").append(HttpResponseParser::MaxHeaderBytes, 'x')
                       + "\r\n";
    // Here the line itself never ends, so the limit has to count bytes still waiting for their
    // line end.
    QTest::newRow("line without end")
            << QByteArray("HTTP/1.1 200 OK\r\nX: ").append(HttpResponseParser::MaxHeaderBytes, 'x');
    // Unlike 100 and 102, a 101 is not skipped as an interim answer.
    QTest::newRow("protocol switched unasked")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n");
}

void TestHttpResponseParser::malformed()
{
    QFETCH(QByteArray, bytes);
    for (const int piece : {0, 5}) {
        const Outcome outcome = read(bytes, piece);
        QCOMPARE(outcome.state, HttpResponseParser::Malformed);
        QVERIFY(!outcome.keepAlive);
    }
    // Outcome carries no error text, so a parser of its own is fed here and then used to show that
    // the verdict stays.
    HttpResponseParser parser;
    parser.feed(bytes);
    QVERIFY(!parser.error().isEmpty());
    // Nothing after the fault changes the verdict.
    QCOMPARE(parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
             HttpResponseParser::Malformed);
    QCOMPARE(parser.finish(), HttpResponseParser::Malformed);
}

void TestHttpResponseParser::headersAreKept()
{
    HttpResponseParser parser;
    QVERIFY(!parser.hasStarted());
    // The line starting with a blank continues X-Long, and the two parts are joined by one space.
    // Names keep their spelling and the headers their order, as the list below expects.
    parser.feed("HTTP/1.1 403 Forbidden\r\nContent-Encoding: gzip\r\nX-Long: one\r\n two\r\n"
                "Content-Length: 0\r\n\r\n");
    QVERIFY(parser.hasStarted());
    QCOMPARE(parser.state(), HttpResponseParser::Complete);
    QCOMPARE(parser.reason(), QByteArray("Forbidden"));
    const QList<QPair<QByteArray, QByteArray>> expected {
            {"Content-Encoding", "gzip"}, {"X-Long", "one two"}, {"Content-Length", "0"}};
    QCOMPARE(parser.headers(), expected);
}

QTEST_GUILESS_MAIN(TestHttpResponseParser)
#include "tst_httpresponseparser.moc"
