/*
 * Exercises the buffer that joins numbered pieces into tag blocks and cuts finished blocks into
 * pieces again. Test bytes are built by block(), wrapped by fragment() and given to
 * addInputFragment(); finished tags are then read with inputProperties() or taken out again with
 * getOutputFragment(). Pieces of a tag have to arrive in order from number 0, and a refused piece
 * also discards the unfinished tag. Warnings are part of the contract: Qt Test fails a test whose
 * ignoreMessage() pattern never turns up, so those calls stand before the step that logs.
 */
#include "taxpapers/fiscaldocpropertyfragment.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/fiscaldocpropertytransportbuffer.h"

#include <QtEndian>
#include <QtTest>

using namespace fiscal;

namespace {

// Builds a tag block: a four-byte header with the tag and the value's length, both 16-bit
// little-endian, then the value. Tag 1057 with the one-byte value 4 becomes 21 04 01 00 04 in hex.
// The length is narrowed to 16 bits, so a value must stay below 65536 bytes.
QByteArray block(quint16 tag, const QByteArray &value)
{
    QByteArray result(4, '\0');
    qToLittleEndian<quint16>(tag, result.data());
    qToLittleEndian<quint16>(quint16(value.size()), result.data() + 2);
    return result + value;
}

// Goes through the map constructor, the same form in which toMap() gives a fragment back. Numbers
// count from 0, so the last piece of three has number 2.
FiscalDocPropertyFragment fragment(quint8 count, quint8 number, const QByteArray &data)
{
    return FiscalDocPropertyFragment(QVariantMap {{QStringLiteral("flags"), 0},
                                                  {QStringLiteral("cnt"), count},
                                                  {QStringLiteral("num"), number},
                                                  {QStringLiteral("data"), data}});
}

// Feeds a block cut into pieces of the given size; returns whether every piece was taken.
bool feed(FiscalDocPropertyTransportBuffer &buffer, const QByteArray &bytes, int pieceSize)
{
    // Rounds up: 1025 bytes in pieces of 200 give (1025 + 199) / 200 = 6. The count is narrowed to
    // quint8 below, so the piece size must be large enough for at most 255 pieces.
    const int count = (bytes.size() + pieceSize - 1) / pieceSize;
    bool taken = true;
    // The call stands to the left of && so that the remaining pieces are still fed after a
    // refusal.
    for (int i = 0; i < count; ++i)
        taken = buffer.addInputFragment(
                        fragment(quint8(count), quint8(i), bytes.mid(i * pieceSize, pieceSize)))
                && taken;
    return taken;
}

} // namespace

// Each slot that needs a buffer makes its own, so no tag or unfinished piece carries over from one
// test or row to the next.
class TestTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fragmentFromMap_data();
    void fragmentFromMap();
    void singleFragmentTag();
    void tagInSeveralFragments();
    void fragmentsOutOfOrder_data();
    void fragmentsOutOfOrder();
    void fragmentZeroStartsAgain();
    void refusedTags_data();
    void refusedTags();
    void unknownTagIsKept();
    void laterTagReplacesEarlier();
    void cleaning();
    void outputFragments_data();
    void outputFragments();
    void outputFragmentsJoinAgain();
    void noOutputFragment();
};

void TestTransport::fragmentFromMap_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<bool>("valid");

    // This row has no "flags" key and is still valid, so the key is optional.
    QTest::newRow("one of one") << QVariantMap {{QStringLiteral("cnt"), 1},
                                                {QStringLiteral("num"), 0},
                                                {QStringLiteral("data"), QByteArray("x")}}
                                << true;
    QTest::newRow("last of three") << QVariantMap {{QStringLiteral("flags"), 1},
                                                   {QStringLiteral("cnt"), 3},
                                                   {QStringLiteral("num"), 2},
                                                   {QStringLiteral("data"), QByteArray("x")}}
                                   << true;
    QTest::newRow("no pieces") << QVariantMap {{QStringLiteral("cnt"), 0},
                                               {QStringLiteral("num"), 0},
                                               {QStringLiteral("data"), QByteArray("x")}}
                               << false;
    // With two pieces the valid numbers are 0 and 1, which makes 2 the first one out of range.
    QTest::newRow("number past the count")
            << QVariantMap {{QStringLiteral("cnt"), 2},
                            {QStringLiteral("num"), 2},
                            {QStringLiteral("data"), QByteArray("x")}}
            << false;
    QTest::newRow("no data") << QVariantMap {{QStringLiteral("cnt"), 1},
                                             {QStringLiteral("num"), 0},
                                             {QStringLiteral("data"), QByteArray()}}
                             << false;
}

void TestTransport::fragmentFromMap()
{
    QFETCH(QVariantMap, map);
    QFETCH(bool, valid);

    const FiscalDocPropertyFragment f(map);
    QCOMPARE(f.isValid(), valid);
    // The round trip is compared for the invalid rows too: toMap() has to keep even a number past
    // the count as it was given.
    QCOMPARE(FiscalDocPropertyFragment(f.toMap()), f);
}

void TestTransport::singleFragmentTag()
{
    // A top-level block as a client sends it: one piece of one.
    FiscalDocPropertyTransportBuffer buffer;
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(1057, QByteArray("\x04", 1)))));
    QVERIFY(!buffer.hasUnfinishedTag());
    const QMap<quint16, PFiscalDocProperty> properties = buffer.inputProperties();
    QCOMPARE(properties.keys(), QList<quint16> {1057});
    QCOMPARE(properties.value(1057)->value().toUInt(), 4u);
}

void TestTransport::tagInSeveralFragments()
{
    // The block is 204 bytes long and is cut into 100, 100 and 4. Nothing may show in
    // inputProperties() before the last four bytes are in.
    const QByteArray name(200, 'a');
    const QByteArray bytes = block(1048, name);
    FiscalDocPropertyTransportBuffer buffer;
    QVERIFY(buffer.addInputFragment(fragment(3, 0, bytes.left(100))));
    QVERIFY(buffer.addInputFragment(fragment(3, 1, bytes.mid(100, 100))));
    QVERIFY(buffer.inputProperties().isEmpty());
    QVERIFY(buffer.hasUnfinishedTag());
    QVERIFY(buffer.addInputFragment(fragment(3, 2, bytes.mid(200))));
    QCOMPARE(buffer.inputProperties().value(1048)->value().toString(), QString::fromUtf8(name));
}

void TestTransport::fragmentsOutOfOrder_data()
{
    // The two lists run in parallel: entry i is the number and the announced count of the i-th
    // piece sent. In each row the last piece alone is wrong, so exactly one warning is logged, and
    // one ignoreMessage() call takes up one message.
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QList<int>>("counts");

    QTest::newRow("a piece skipped") << QList<int> {0, 2} << QList<int> {3, 3};
    QTest::newRow("a piece twice") << QList<int> {0, 1, 1} << QList<int> {3, 3, 3};
    QTest::newRow("no first piece") << QList<int> {1} << QList<int> {3};
    QTest::newRow("count changes") << QList<int> {0, 1} << QList<int> {3, 2};
}

void TestTransport::fragmentsOutOfOrder()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, counts);

    const QByteArray bytes = block(1009, QByteArray(30, 'b'));
    FiscalDocPropertyTransportBuffer buffer;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("out of order")));
    bool allTaken = true;
    for (int i = 0; i < numbers.size(); ++i)
        allTaken = buffer.addInputFragment(fragment(quint8(counts.at(i)), quint8(numbers.at(i)),
                                                    bytes.mid(numbers.at(i) * 10, 10)))
                   && allTaken;
    QVERIFY(!allTaken);
    // The unfinished tag is gone: the next piece in line is refused too.
    QVERIFY(!buffer.hasUnfinishedTag());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("out of order")));
    // In the "a piece twice" row, pieces 0 and 1 had been taken, so piece 2 would finish the tag
    // if the buffer still held them.
    QVERIFY(!buffer.addInputFragment(fragment(3, 2, bytes.mid(20))));
    QVERIFY(buffer.inputProperties().isEmpty());
}

void TestTransport::fragmentZeroStartsAgain()
{
    FiscalDocPropertyTransportBuffer buffer;
    // The block has eight bytes; five of them are the header and the first letter of the value, so
    // tag 1009 stays unfinished.
    QVERIFY(buffer.addInputFragment(fragment(2, 0, block(1009, "abcd").left(5))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropped unfinished")));
    // A piece with number 0 opens a new tag whatever was pending. Dropping the old one is logged,
    // but the new piece still counts as taken.
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(1187, "here"))));
    QCOMPARE(buffer.inputProperties().keys(), QList<quint16> {1187});
}

void TestTransport::refusedTags_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray longer = block(1048, "abc");
    // Byte 2 is the low byte of the length field, so the header now announces four bytes while
    // three follow.
    longer[2] = 4;
    QTest::newRow("length beyond the data") << longer;
    QTest::newRow("data beyond the length") << block(1048, "abc") + "d";
    // The size is passed explicitly because the text contains a zero byte, at which a plain C
    // string would end.
    QTest::newRow("shorter than a header") << QByteArray("\x18\x04\x00", 3);
    QTest::newRow("byte tag of two bytes") << block(1057, QByteArray("\x01\x02", 2));
    // Thirteen digits, one more than the twelve of a person's INN.
    QTest::newRow("INN too long") << block(1018, "1234567890123");
    QTest::newRow("flag of 5") << block(1110, QByteArray("\x05", 1));
}

void TestTransport::refusedTags()
{
    QFETCH(QByteArray, bytes);

    FiscalDocPropertyTransportBuffer buffer;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    // The bytes come as piece 0 of 1, so the block is complete at once and is judged within this
    // call.
    QVERIFY(!buffer.addInputFragment(fragment(1, 0, bytes)));
    QVERIFY(buffer.inputProperties().isEmpty());
    QVERIFY(!buffer.hasUnfinishedTag());
}

void TestTransport::unknownTagIsKept()
{
    FiscalDocPropertyTransportBuffer buffer;
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(9999, "raw"))));
    const QMap<quint16, PFiscalDocProperty> properties = buffer.inputProperties();
    QVERIFY(properties.contains(9999));
    // A tag without a known property type is listed with a null pointer, so users of the map must
    // test a value before using it. The raw block is kept and can still be sent on.
    QVERIFY(properties.value(9999).isNull());
    FiscalDocPropertyFragment out;
    QVERIFY(buffer.getOutputFragment(9999, 0, 1024, out));
    QCOMPARE(out.data(), block(9999, "raw"));
}

void TestTransport::laterTagReplacesEarlier()
{
    FiscalDocPropertyTransportBuffer buffer;
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(1021, "first"))));
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(1203, "500100732259"))));
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(1021, "second"))));
    const QMap<quint16, PFiscalDocProperty> properties = buffer.inputProperties();
    // The map is ordered by tag, not by arrival, and the second 1021 has taken the place of the
    // first.
    QCOMPARE(properties.keys(), (QList<quint16> {1021, 1203}));
    QCOMPARE(properties.value(1021)->value().toString(), QStringLiteral("second"));
}

void TestTransport::cleaning()
{
    FiscalDocPropertyTransportBuffer buffer;
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(1021, "done"))));
    // The block is 24 bytes long; each half carries 12, and the header is in the first.
    const QByteArray unfinished = block(1009, QByteArray(20, 'x'));
    QVERIFY(buffer.addInputFragment(fragment(2, 0, unfinished.left(12))));

    // cleanProperties() drops the finished tags and leaves the unfinished one, which the second
    // half can still complete. clean(), further down, drops both.
    buffer.cleanProperties();
    QVERIFY(buffer.inputProperties().isEmpty());
    QVERIFY(buffer.hasUnfinishedTag());
    QVERIFY(buffer.addInputFragment(fragment(2, 1, unfinished.mid(12))));
    QCOMPARE(buffer.inputProperties().keys(), QList<quint16> {1009});

    // Tag 1009 is now both finished and begun anew, so clean() has something of each kind to
    // remove.
    QVERIFY(buffer.addInputFragment(fragment(2, 0, unfinished.left(12))));
    buffer.clean();
    QVERIFY(buffer.inputProperties().isEmpty());
    QVERIFY(!buffer.hasUnfinishedTag());
}

void TestTransport::outputFragments_data()
{
    QTest::addColumn<int>("valueSize");
    QTest::addColumn<QList<int>>("sizes");

    // The sizes include the four header bytes: a value of 1020 fills one fragment of 1024, 1021
    // spills one byte into a second, and 2500 gives 2504 = 1024 + 1024 + 456.
    QTest::newRow("small") << 10 << QList<int> {14};
    QTest::newRow("exactly one fragment") << 1020 << QList<int> {1024};
    QTest::newRow("one byte more") << 1021 << QList<int> {1024, 1};
    QTest::newRow("three fragments") << 2500 << QList<int> {1024, 1024, 456};
}

void TestTransport::outputFragments()
{
    QFETCH(int, valueSize);
    QFETCH(QList<int>, sizes);

    const QByteArray bytes = block(9998, QByteArray(valueSize, 'v'));
    FiscalDocPropertyTransportBuffer buffer;
    // Fed in pieces of 200 and taken out in pieces of up to 1024: the output is cut from the
    // joined block, not from the pieces that came in.
    QVERIFY(feed(buffer, bytes, 200));

    for (int i = 0; i < sizes.size(); ++i) {
        FiscalDocPropertyFragment out;
        QVERIFY(buffer.getOutputFragment(9998, quint8(i),
                                         FiscalDocPropertyTransportBuffer::MaxFragmentSize, out));
        QCOMPARE(int(out.count()), sizes.size());
        QCOMPARE(int(out.number()), i);
        QCOMPARE(out.data().size(), sizes.at(i));
        QCOMPARE(out.data(), bytes.mid(i * 1024, 1024));
    }
    FiscalDocPropertyFragment past;
    // The number equal to the count is the first one refused, which lets a reader loop until false
    // comes back.
    QVERIFY(!buffer.getOutputFragment(9998, quint8(sizes.size()), 1024, past));
}

void TestTransport::outputFragmentsJoinAgain()
{
    const PFiscalDocProperty name = FiscalDocPropertyTemplateLoader::create(
            PropertyTag::UserName, QString(256, QChar(0x0416)));
    FiscalDocPropertyTransportBuffer source;
    // Pieces of two bytes keep the count within quint8 for a block of up to 510 bytes.
    QVERIFY(feed(source, name->tlv(), 2));

    FiscalDocPropertyTransportBuffer target;
    // No bound is needed in the loop head: getOutputFragment() returns false once i has passed the
    // last piece. Going through toMap() sends each piece the way the map form carries it.
    for (quint8 i = 0;; ++i) {
        FiscalDocPropertyFragment out;
        if (!source.getOutputFragment(1048, i, 100, out))
            break;
        QVERIFY(target.addInputFragment(FiscalDocPropertyFragment(out.toMap())));
    }
    // Compares the properties themselves, not the pointers, which belong to two separate objects.
    QVERIFY(*target.inputProperties().value(1048) == *name);
}

void TestTransport::noOutputFragment()
{
    FiscalDocPropertyTransportBuffer buffer;
    QVERIFY(buffer.addInputFragment(fragment(1, 0, block(1021, "x"))));
    FiscalDocPropertyFragment out;
    QVERIFY(!buffer.getOutputFragment(1022, 0, 1024, out));
    // The piece size has to lie between 1 and 1024; 0 and 1025 are the nearest values outside. The
    // call before these asks for a tag that the buffer does not hold.
    QVERIFY(!buffer.getOutputFragment(1021, 0, 0, out));
    QVERIFY(!buffer.getOutputFragment(1021, 0, 1025, out));
    QVERIFY(buffer.getOutputFragment(1021, 0, 2, out));
    // The block has five bytes, four of header and one of value, so pieces of two give 2 + 2 + 1.
    QCOMPARE(int(out.count()), 3);
}

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
