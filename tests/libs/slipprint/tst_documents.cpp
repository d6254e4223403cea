/*
 * Checks that printable documents survive the trips they make between their setters and the
 * printer: into a map and JSON and back, from a damaged map, and across a thread boundary. Blocks
 * from one helper are put into a document, sent by one of these routes, and the result is compared
 * as a whole with what went in. The thread test uses a small sender and receiver pair joined by a
 * signal. Their only shared state is the received document, which is read after the thread has
 * ended.
 */
#include "slipprint/textprinterdocument.h"

#include "support/jsontrip.h"

#include <QtTest>

using namespace frprint;

namespace {

// The two lines are 12 and 6 characters long, and font and format hold one byte per character, so
// a changed text needs byte arrays of the new length. The symbol count test relies on the sum, 18.
DocumentBlock textBlock()
{
    DocumentBlock block;
    block.setAlignment(TextAlignCenter);
    block.setText({QStringLiteral("КАССОВЫЙ ЧЕК"), QStringLiteral("ПРИХОД")});
    block.setFont({QByteArray(12, '\x02'), QByteArray(6, '\x01')});
    block.setFormat({QByteArray(12, '\x00'), QByteArray(6, '\x08')});
    block.setLineSpacing({2, 1});
    block.setSpacesBefore(3);
    return block;
}

} // namespace

class Receiver : public QObject
{
    Q_OBJECT
public:
    // Written in the worker thread by take() and read by the test after wait() has returned, so it
    // needs no lock.
    TextPrinterDocument received;
public Q_SLOTS:
    void take(const TextPrinterDocument &doc) { received = doc; }
};

class Sender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void sendDoc(TextPrinterDocument doc);
};

class TestDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentRoundTrip();
    void emptyBlock();
    void symbolsCount();
    void unreadableDocument();
    void crossesThreads();
};

void TestDocuments::documentRoundTrip()
{
    TextPrinterDocument document;
    DocumentBlock qr;
    qr.setAlignment(TextAlignRight);
    qr.setQrCode(QStringLiteral("t=20210101T1200&s=100.00&fn=9999078900004321&i=1&fp=123&n=1"));
    document.setBlocks({textBlock(), qr});
    document.setCurrentTicketAction(TextPrinterDocument::CutTicket);

    TextPrinterDocument back;
    back.setMap(throughJson(document.toMap()));
    QCOMPARE(back, document);
    QCOMPARE(back.blocks().at(0).font().at(0), QByteArray(12, '\x02'));
    QCOMPARE(back.blocks().at(1).qrCode(), qr.qrCode());
    // Pins the number behind CutTicket, since the map carries a number that must keep its meaning
    // between writer and reader.
    QCOMPARE(int(back.currentTicketAction()), 5);
}

void TestDocuments::emptyBlock()
{
    const DocumentBlock block = DocumentBlock::emptyBlock(2, TextAlignRight, 1);
    QCOMPARE(block.alignment(), TextAlignRight);
    QCOMPARE(block.text(), (QStringList {QString(), QString()}));
    QCOMPARE(block.lineSpacing(), (QList<int> {1, 1}));
    QCOMPARE(block.symbolsCount(), 0);
    // Zero lines give an empty list, not a list with one empty string.
    QVERIFY(DocumentBlock::emptyBlock(0, TextAlignLeft, 1).text().isEmpty());
}

void TestDocuments::symbolsCount()
{
    TextPrinterDocument document;
    QCOMPARE(document.symbolsCount(), 0);
    document.addBlock(textBlock());
    document.addBlock(DocumentBlock::emptyBlock(3, TextAlignLeft, 1));
    document.addBlock(textBlock());
    // Two text blocks of 12 + 6 characters give 36; the three empty lines between them add
    // nothing.
    QCOMPARE(document.symbolsCount(), 36);
}

void TestDocuments::unreadableDocument()
{
    // The expected warnings are announced before setMap(), which logs them; QtTest fails the test
    // if one of them does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                                 "print block map read with defaults for: alignment")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("unreadable font or format")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                                 "print document map read with defaults for: ticketAction")));
    TextPrinterDocument document;
    document.setMap({{QStringLiteral("blocks"),
                      QVariantList {QVariantMap {
                              {QStringLiteral("alignment"), 7},
                              {QStringLiteral("font"), QVariantList {QStringLiteral("0g")}},
                              {QStringLiteral("format"), QVariantList()},
                              {QStringLiteral("lineSpacing"), QVariantList()},
                              {QStringLiteral("spacesBefore"), 0},
                              {QStringLiteral("text"), QStringList {QStringLiteral("x")}}}}},
                     {QStringLiteral("ticketAction"), QStringLiteral("cut")}});
    QCOMPARE(document.blocks().size(), 1);
    // Alignment 7 is a number but no known alignment, so the left default replaces it while the
    // text beside it is kept.
    QCOMPARE(document.blocks().first().alignment(), TextAlignLeft);
    QCOMPARE(document.blocks().first().text(), QStringList {QStringLiteral("x")});
    QCOMPARE(int(document.currentTicketAction()), 0);
}

void TestDocuments::crossesThreads()
{
    // A queued connection finds its argument type by the name written in the signature. SIGNAL and
    // SLOT below use the short name, so it must be registered as well as the qualified one, before
    // connect().
    TextPrinterDocument::registerMetaType();
    QVERIFY(QMetaType::type("TextPrinterDocument") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("frprint::TextPrinterDocument") != QMetaType::UnknownType);

    Sender sender;
    Receiver receiver;
    QThread thread;
    receiver.moveToThread(&thread);
    thread.start();
    // The slot runs in the receiver's thread and the emit returns once it has finished. With the
    // receiver in the sender's own thread this connection type would deadlock, hence
    // moveToThread() first.
    QVERIFY(connect(&sender, SIGNAL(sendDoc(TextPrinterDocument)), &receiver,
                    SLOT(take(TextPrinterDocument)), Qt::BlockingQueuedConnection));
    TextPrinterDocument document;
    document.addBlock(textBlock());
    Q_EMIT sender.sendDoc(document);
    // The thread must have stopped before its QThread object goes out of scope, as destroying a
    // running one aborts the program.
    thread.quit();
    thread.wait();
    QCOMPARE(receiver.received, document);
}

QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
