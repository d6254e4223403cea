/*
 * Checks the values passed over the relayd bus by pushing them through text and back, and by
 * damaging their JSON to see it refused with a stated reason. The helpers at the top build filled
 * commands and objects, and the data slots vary them one property at a time. Further tests follow
 * the same values into the log, where secrets are masked, unlogged content is withheld and long
 * text is cut to one line. The rest covers names on the bus: topics, client ids, and presence,
 * whose records are shared by the whole process and must be added, completed and removed in that
 * order.
 */
#include "relayd/loglinetext.h"
#include "relayd/relaydaccount.h"
#include "relayd/relaydclientid.h"
#include "relayd/relaydcommand.h"
#include "relayd/relaydmetatypes.h"
#include "relayd/relaydobject.h"
#include "relayd/relaydpresence.h"
#include "relayd/relaydtopic.h"
#include "relayd/secretmask.h"

#include "support/logcapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using bus::RelaydCommand;
using bus::RelaydObject;

namespace {

// Holds text, integer, fraction, flag, list and map values, with maps nested inside both
// containers, so a round trip that loses a kind of value or a level of nesting shows up. The text
// has Cyrillic letters and quotes to exercise encoding and escaping.
QVariantMap nestedParams()
{
    return {{QStringLiteral("text"), QStringLiteral("Кассир №1 \"quoted\"")},
            {QStringLiteral("number"), 42},
            {QStringLiteral("fraction"), 12.5},
            {QStringLiteral("flag"), true},
            {QStringLiteral("list"),
             QVariantList {1, QStringLiteral("two"), QVariantMap {{QStringLiteral("three"), 3}}}},
            {QStringLiteral("map"), QVariantMap {{QStringLiteral("inner"),
                                                  QVariantMap {{QStringLiteral("deep"), false}}}}}};
}

// Derives a damaged document from a good one by changing a single key, so a refusal can only come
// from that key. An Undefined value removes the key, while an empty QString stays in the document
// as an empty text; that is how the rows tell "missing" from "empty".
QByteArray withKey(const QByteArray &json, const char *key, const QJsonValue &value)
{
    QJsonObject object = QJsonDocument::fromJson(json).object();
    if (value.isUndefined())
        object.remove(QLatin1String(key));
    else
        object.insert(QLatin1String(key), value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Every call generates a new uid and takes the current time, so two samples are never equal. Tests
// that compare have to keep the one they made.
RelaydCommand sampleCommand()
{
    RelaydCommand command;
    command.setName(QStringLiteral("getcashiers"));
    command.setParams(nestedParams());
    command.setSender(QStringLiteral("ventrix"));
    command.setReciever(QStringLiteral("zunder"));
    command.genUid();
    command.setDateTime(QDateTime::currentDateTime());
    command.setNeedAnswer(true);
    return command;
}

// The object counterpart of sampleCommand(), with the same nested content and again a new uid on
// each call. It is marked stored; rows that need the permanent kind switch the flags themselves.
RelaydObject sampleObject()
{
    RelaydObject object;
    object.setName(QStringLiteral("settings.zunder"));
    object.setContent(nestedParams());
    object.genUid();
    object.setDateTime(QDateTime::currentDateTime());
    object.setPublisher(QStringLiteral("zunder"));
    object.setStored(true);
    return object;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row, so the two names must be
// changed together.
class TestRelaydValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandRoundTrip_data();
    void commandRoundTrip();
    void objectRoundTrip_data();
    void objectRoundTrip();
    void timeKeepsTheInstantAcrossZones();
    void malformedCommandIsRefused_data();
    void malformedCommandIsRefused();
    void malformedObjectIsRefused_data();
    void malformedObjectIsRefused();
    void genUidGivesFreshIds();
    void metaTypesAreRegisteredByName();
    void secretKeys_data();
    void secretKeys();
    void secretsAreMaskedAtAnyDepth();
    void logLinesMaskSecrets();
    void unloggedDataStaysOutOfTheLog();
    void logLineText_data();
    void logLineText();
    void logLinesAreOneBoundedLine();
    void topicNames_data();
    void topicNames();
    void presenceTopics_data();
    void presenceTopics();
    void clientIdsCannotBeGuessed_data();
    void clientIdsCannotBeGuessed();
    void presenceWords_data();
    void presenceWords();
};

// The rows cover the optional parts: a parent uid, each flag away from the sample's setting, and a
// command with hardly anything set.
void TestRelaydValues::commandRoundTrip_data()
{
    QTest::addColumn<RelaydCommand>("command");

    QTest::newRow("request") << sampleCommand();

    // The parent uid comes from a second sample, so it differs from the answer's own uid, and a
    // reader that mixed up the two keys would fail the comparison.
    RelaydCommand answer = sampleCommand();
    answer.setParentUid(sampleCommand().uid());
    answer.setNeedAnswer(false);
    answer.setIsLogged(false);
    QTest::newRow("answer, not logged") << answer;

    // Params, addresses and time stay at their defaults. What toJson() writes for unset values
    // must be accepted by fromJson() too, or such a command could be sent but not read.
    RelaydCommand bare;
    bare.setName(QStringLiteral("testCmd"));
    bare.genUid();
    QTest::newRow("no params, no time") << bare;

    RelaydCommand confirmed = sampleCommand();
    confirmed.setNeedAck(true);
    QTest::newRow("to be confirmed") << confirmed;
}

// The error text is passed along only to explain a failure. The receiver and the time are compared
// again on their own, so the test names them when they differ and does not lean on operator== to
// cover them.
void TestRelaydValues::commandRoundTrip()
{
    QFETCH(RelaydCommand, command);
    RelaydCommand read;
    QString error;
    QVERIFY2(RelaydCommand::fromJson(command.toJson(), read, &error), qPrintable(error));
    QCOMPARE(read, command);
    QCOMPARE(read.receiver(), command.receiver());
    // Milliseconds since the epoch compare the instant itself, whatever zone each side expresses
    // it in.
    QCOMPARE(read.dateTime().toMSecsSinceEpoch(), command.dateTime().toMSecsSinceEpoch());
}

void TestRelaydValues::objectRoundTrip_data()
{
    QTest::addColumn<RelaydObject>("object");

    QTest::newRow("stored") << sampleObject();

    // The stored flag is cleared as the permanent one is set, so the two differ in the opposite
    // way from the first row and a swap of the keys would be noticed in either row.
    RelaydObject permanent = sampleObject();
    permanent.setStored(false);
    permanent.setPermanent(true);
    permanent.setIsLogged(false);
    QTest::newRow("permanent, not logged") << permanent;

    RelaydObject bare;
    bare.setName(QStringLiteral("cashiers"));
    bare.genUid();
    QTest::newRow("no content, no time") << bare;
}

void TestRelaydValues::objectRoundTrip()
{
    QFETCH(RelaydObject, object);
    RelaydObject read;
    QString error;
    QVERIFY2(RelaydObject::fromJson(object.toJson(), read, &error), qPrintable(error));
    QCOMPARE(read, object);
}

// The sender's offset is written into the text, and the reader turns the time into local time
// without moving the instant. Here 23:30:15.250 at +03:00 is 20:30:15.250 UTC, and a reader in any
// zone must arrive at that same moment.
void TestRelaydValues::timeKeepsTheInstantAcrossZones()
{
    RelaydCommand command = sampleCommand();
    const QDateTime moscow(QDate(2024, 3, 1), QTime(23, 30, 15, 250), QTimeZone("Europe/Moscow"));
    command.setDateTime(moscow);

    const QJsonObject json = QJsonDocument::fromJson(command.toJson()).object();
    // The exact text matters, as other programs read it: milliseconds are kept, and the offset is
    // written out. Without the offset, a reader in another zone would take 23:30 for its own time.
    QCOMPARE(json.value(QStringLiteral("time")).toString(),
             QStringLiteral("2024-03-01T23:30:15.250+03:00"));

    RelaydCommand read;
    QVERIFY(RelaydCommand::fromJson(command.toJson(), read));
    QCOMPARE(read.dateTime().toMSecsSinceEpoch(), moscow.toMSecsSinceEpoch());
    // The zone of the sender is not carried over; only the instant is, which is why the line above
    // compares milliseconds and this one checks the form.
    QCOMPARE(read.dateTime().timeSpec(), Qt::LocalTime);
}

// Each row pairs a document with the start of the expected error. Apart from the first three, the
// rows damage one key of the same valid command, and together they tell a missing key, an empty
// one and one of the wrong type apart.
void TestRelaydValues::malformedCommandIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    const QByteArray good = sampleCommand().toJson();
    QTest::newRow("not JSON") << QByteArray("ping me") << "not JSON";
    QTest::newRow("empty") << QByteArray() << "not JSON";
    // This is valid JSON, so it passes the parser and must be turned down by the next check, with
    // a different reason.
    QTest::newRow("array") << QByteArray("[1,2]") << "not a JSON object";
    QTest::newRow("no name") << withKey(good, "name", QJsonValue::Undefined)
                             << "\"name\" is missing";
    // QString() becomes a JSON text of length zero here, not a missing value, so the key is still
    // present when the name is checked.
    QTest::newRow("empty name") << withKey(good, "name", QString()) << "\"name\" is empty";
    QTest::newRow("no uid") << withKey(good, "uid", QJsonValue::Undefined) << "\"uid\" is missing";
    QTest::newRow("numeric uid") << withKey(good, "uid", 17) << "\"uid\" has the wrong type";
    QTest::newRow("params as list")
            << withKey(good, "params", QJsonArray {1}) << "\"params\" has the wrong type";
    QTest::newRow("no parentUid") << withKey(good, "parentUid", QJsonValue::Undefined)
                                  << "\"parentUid\" is missing";
    // Flags are not converted: the text "true" is refused just as any other text would be.
    QTest::newRow("logged as text")
            << withKey(good, "logged", QStringLiteral("true")) << "\"logged\" has the wrong type";
    QTest::newRow("no needAnswer")
            << withKey(good, "needAnswer", QJsonValue::Undefined) << "\"needAnswer\" is missing";
    // A text that is no time is told apart from a value that is no text; the row after the next
    // statement gives a number, which fails on its type before any parsing of the time.
    QTest::newRow("bad time") << withKey(good, "time", QStringLiteral("yesterday"))
                              << "\"time\" is not an ISO 8601 time";
    QTest::newRow("numeric time") << withKey(good, "time", 1700000000)
                                  << "\"time\" has the wrong type";
    // Left out by the senders that never ask for it, but a flag when it is there.
    QTest::newRow("needAck as text")
            << withKey(good, "needAck", QStringLiteral("yes")) << "\"needAck\" has the wrong type";
}

// A refused document must leave the output argument as it was. The output therefore starts as a
// filled command, so that even one field written before the error was found would make it differ
// from the copy.
void TestRelaydValues::malformedCommandIsRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    const RelaydCommand untouched = sampleCommand();
    RelaydCommand out = untouched;
    QString error;
    QVERIFY(!RelaydCommand::fromJson(json, out, &error));
    // Only the beginning is compared, which leaves room for details after the reason, such as what
    // the JSON parser reported.
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    QCOMPARE(out, untouched);
}

// Besides the keys that only objects have, two rows stop at the parser: a text cut off in the
// middle and a document that is a lone string.
void TestRelaydValues::malformedObjectIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    const QByteArray good = sampleObject().toJson();
    QTest::newRow("not JSON") << QByteArray("{\"name\":") << "not JSON";
    // QJsonDocument accepts only an object or an array at the top level, so a lone string is
    // already a parse error, unlike the array among the command rows, which parses and is then
    // refused for not being an object.
    QTest::newRow("string") << QByteArray("\"settings\"") << "not JSON";
    QTest::newRow("no content") << withKey(good, "content", QJsonValue::Undefined)
                                << "\"content\" is missing";
    QTest::newRow("content as text")
            << withKey(good, "content", QStringLiteral("{}")) << "\"content\" has the wrong type";
    QTest::newRow("empty uid") << withKey(good, "uid", QString()) << "\"uid\" is empty";
    // The number 1 is not taken for true; the flag has to be a JSON boolean.
    QTest::newRow("stored as number")
            << withKey(good, "stored", 1) << "\"stored\" has the wrong type";
    QTest::newRow("no publisher") << withKey(good, "publisher", QJsonValue::Undefined)
                                  << "\"publisher\" is missing";
}

void TestRelaydValues::malformedObjectIsRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    RelaydObject out;
    QString error;
    QVERIFY(!RelaydObject::fromJson(json, out, &error));
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    // The output starts empty, and most rows carry a valid name, so a name found here would mean
    // that fields were copied before all of them had been checked.
    QVERIFY(out.name().isEmpty());
}

// genUid() both stores the new id and returns it. A second call on the same value replaces the
// first id, so code that needs the old one, for instance to match an answer, must keep a copy.
void TestRelaydValues::genUidGivesFreshIds()
{
    RelaydCommand command;
    const QString first = command.genUid();
    QCOMPARE(command.uid(), first);
    QVERIFY(!first.isEmpty());
    QVERIFY(command.genUid() != first);

    RelaydObject object;
    QVERIFY(object.genUid() != object.genUid());
}

// A lookup by name finds only types registered under exactly that text, so the namespace is part
// of the name. An unregistered name gives QMetaType::UnknownType, which would not equal the id of
// the type.
void TestRelaydValues::metaTypesAreRegisteredByName()
{
    bus::registerMetaTypes();
    QCOMPARE(QMetaType::type("bus::RelaydCommand"), qMetaTypeId<RelaydCommand>());
    QCOMPARE(QMetaType::type("bus::RelaydObject"), qMetaTypeId<RelaydObject>());
}

// The rows show that letter case does not matter and that the telling part may sit inside a longer
// key. "remoteCashier" differs from "remoteCashierPsw" only by the ending, and must stay readable
// in logs.
void TestRelaydValues::secretKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("secret");

    QTest::newRow("remoteCashierPsw") << "remoteCashierPsw" << true;
    QTest::newRow("password") << "password" << true;
    QTest::newRow("Password") << "Password" << true;
    QTest::newRow("psw") << "psw" << true;
    QTest::newRow("pass") << "pass" << true;
    QTest::newRow("adminPasswd") << "adminPasswd" << true;
    QTest::newRow("pwd") << "pwd" << true;
    QTest::newRow("clientSecret") << "clientSecret" << true;
    QTest::newRow("remoteCashier") << "remoteCashier" << false;
    QTest::newRow("inn") << "inn" << false;
    QTest::newRow("name") << "name" << false;
}

void TestRelaydValues::secretKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, secret);
    QCOMPARE(bus::isSecretKey(key), secret);
}

// Masking has to reach through lists and maps alike. The password in the list is the number 30, so
// the mask must replace values that are not text as well, while the name beside it stays readable.
void TestRelaydValues::secretsAreMaskedAtAnyDepth()
{
    const QVariantMap cashier {{QStringLiteral("name"), QStringLiteral("Иванов")},
                               {QStringLiteral("password"), 30}};
    const QVariantMap settings {
            {QStringLiteral("remoteCashier"), QStringLiteral("admin")},
            {QStringLiteral("remoteCashierPsw"), QStringLiteral("s3cret")},
            {QStringLiteral("cashiers"), QVariantList {cashier, cashier}},
            {QStringLiteral("server"),
             QVariantMap {{QStringLiteral("auth"),
                           QVariantMap {{QStringLiteral("pass"), QStringLiteral("deep")}}}}}};

    // maskSecrets() returns a masked copy. The same map may still have to be sent with its real
    // values, hence the check of the source at the end.
    const QVariantMap masked = bus::maskSecrets(settings);
    QCOMPARE(masked.value(QStringLiteral("remoteCashier")).toString(), QStringLiteral("admin"));
    QCOMPARE(masked.value(QStringLiteral("remoteCashierPsw")).toString(), QStringLiteral("***"));
    const QVariantList cashiers = masked.value(QStringLiteral("cashiers")).toList();
    QCOMPARE(cashiers.size(), 2);
    for (const QVariant &entry : cashiers) {
        QCOMPARE(entry.toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Иванов"));
        QCOMPARE(entry.toMap().value(QStringLiteral("password")).toString(), QStringLiteral("***"));
    }
    QCOMPARE(masked.value(QStringLiteral("server"))
                     .toMap()
                     .value(QStringLiteral("auth"))
                     .toMap()
                     .value(QStringLiteral("pass"))
                     .toString(),
             QStringLiteral("***"));
    // The data itself is left as it was.
    QCOMPARE(settings.value(QStringLiteral("remoteCashierPsw")).toString(),
             QStringLiteral("s3cret"));
}

// Masking must happen in the stream operators themselves, so that a caller cannot skip it by
// logging an object, or a command wrapped in a variant, instead of a plain command.
void TestRelaydValues::logLinesMaskSecrets()
{
    bus::registerMetaTypes();
    RelaydCommand command = sampleCommand();
    // Both secrets begin with "s3cret", so one search at the end covers the top-level value and
    // the one inside the list. The inn value is harmless and proves that the params were really
    // printed.
    command.setParams({{QStringLiteral("remoteCashierPsw"), QStringLiteral("s3cret-1")},
                       {QStringLiteral("cashiers"),
                        QVariantList {QVariantMap {
                                {QStringLiteral("password"), QStringLiteral("s3cret-2")}}}},
                       {QStringLiteral("inn"), QStringLiteral("7701234567")}});
    RelaydObject object = sampleObject();
    object.setContent(command.params());

    // Started after the values are prepared, right before the lines that are to be examined.
    LogCapture log;
    qDebug() << command;
    qDebug() << object;
    // The way callers log a command they hold as a variant.
    qDebug() << QVariant::fromValue(command);

    // Three lines are written, and the plain value is expected once for each, so none of the three
    // ways of logging may drop the params altogether.
    QCOMPARE(log.count(QStringLiteral("7701234567")), 3);
    QCOMPARE(log.count(QStringLiteral("***")), 3);
    QVERIFY(!log.contains(QStringLiteral("s3cret")));
}

// A value marked as not logged still leaves a line with its name, but without its content.
void TestRelaydValues::unloggedDataStaysOutOfTheLog()
{
    RelaydCommand command = sampleCommand();
    command.setParams({{QStringLiteral("inn"), QStringLiteral("7701234567")}});
    command.setIsLogged(false);
    RelaydObject object = sampleObject();
    object.setContent(command.params());
    object.setIsLogged(false);

    LogCapture log;
    qDebug() << command;
    qDebug() << object;

    // The names are checked first because an empty log would also satisfy the last check; finding
    // each name once shows that both lines were written.
    QCOMPARE(log.count(command.name()), 1);
    QCOMPARE(log.count(object.name()), 1);
    QVERIFY(!log.contains(QStringLiteral("7701234567")));
}

// The limit applies to the text that is kept; the note about the rest comes on top. With "abcdef"
// and a limit of 5, five characters stay and the note says 1 of 6, while "abcde" fits exactly and
// gets no note.
void TestRelaydValues::logLineText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("line");

    QTest::newRow("short") << "abc" << 10 << "abc";
    QTest::newRow("just the limit") << "abcde" << 5 << "abcde";
    QTest::newRow("one beyond") << "abcdef" << 5 << "abcde ... (1 of 6 characters left out)";
    QTest::newRow("line breaks") << "a\nb\r\nc\td" << 100 << "a\\nb\\r\\nc\\td";
    QTest::newRow("control and separator characters")
            << QStringLiteral("a\u0001b\u2028c\u0085") << 100 << "a\\u0001b\\u2028c\\u0085";
    // Counting is done after escaping. Three line feeds become six characters, a limit of 4 keeps
    // two of the escapes, and the note therefore says 2 of 6 although the input had only three
    // characters.
    QTest::newRow("escapes count toward the limit")
            << "\n\n\n"
            << 4 << "\\n\\n ... (2 of 6 characters left out)";
    // The emoji takes two QChars, so the text is six long and a limit of 3 would fall between its
    // halves. The cut moves back to 2, which leaves out 4 of 6.
    QTest::newRow("never half a character")
            << (QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("cd")) << 3
            << "ab ... (4 of 6 characters left out)";
    QTest::newRow("cyrillic is kept")
            << QStringLiteral("Кассир №1") << 100 << QStringLiteral("Кассир №1");
}

void TestRelaydValues::logLineText()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, line);
    QCOMPARE(bus::logLineText(text, limit), line);
}

// Puts the three demands together on a realistic load: no raw line break, a bounded length and no
// secret, whichever way the value is logged.
void TestRelaydValues::logLinesAreOneBoundedLine()
{
    bus::registerMetaTypes();
    // A receipt for the print service: far longer than a log line, with line breaks in its
    // texts, and a secret that sorts before it.
    QVariantList lines;
    // The 400 texts come to 9090 characters even before their line breaks are escaped, which is
    // meant to exceed the limit clearly. Raising MaxLogLineText beyond that would call for more
    // lines here.
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("Строка %1\nпродолжение\r").arg(i);
    // QVariantMap is ordered by key, so "adminPassword" comes before "document" and its mask lands
    // in the part that is kept. Were it to sort after the long list, the cut would remove it and
    // the test would show nothing about masking.
    const QVariantMap receipt {
            {QStringLiteral("adminPassword"), QStringLiteral("s3cret")},
            {QStringLiteral("document"), QVariantMap {{QStringLiteral("lines"), lines}}}};
    RelaydCommand command = sampleCommand();
    // The name needs escaping as much as the content does: with a raw line feed, the words after
    // it would stand in the log as a line of their own.
    command.setName(QStringLiteral("print\nforged line"));
    command.setParams(receipt);
    RelaydObject object = sampleObject();
    object.setName(QStringLiteral("receipt\r\nforged line"));
    object.setContent(receipt);

    LogCapture log;
    qDebug() << "Sending" << command;
    qDebug() << QVariant::fromValue(command);
    qDebug() << "Object" << object;

    const QStringList messages = log.messages();
    QCOMPARE(messages.size(), 3);
    for (const QString &message : messages) {
        QVERIFY2(!message.contains(QLatin1Char('\n')) && !message.contains(QLatin1Char('\r')),
                 qPrintable(message.left(200)));
        QVERIFY(message.contains(QStringLiteral("forged line")));
        // The extra 100 characters leave room for what stands around the limited text, such as the
        // word "Sending" and the note on what was left out.
        QVERIFY(message.size() < bus::MaxLogLineText + 100);
        // The note must be there, or the value was short enough to fit and the length check above
        // proved nothing.
        QVERIFY(message.contains(QRegularExpression(
                QStringLiteral(" \\.\\.\\. \\(\\d+ of \\d+ characters left out\\)"))));
        QVERIFY(message.contains(QStringLiteral("***")));
        QVERIFY(!message.contains(QStringLiteral("s3cret")));
    }
}

// A name has to fit into one topic level and match only itself, so the level separator and the
// MQTT wildcards are refused wherever they stand, as is the empty name.
void TestRelaydValues::topicNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "zunder" << true;
    QTest::newRow("dotted") << "settings.zunder" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("level") << "a/b" << false;
    QTest::newRow("single wildcard") << "+" << false;
    QTest::newRow("multi wildcard") << "#" << false;
    QTest::newRow("embedded wildcard") << "settings#" << false;
}

void TestRelaydValues::topicNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(bus::RelaydTopic::isValidName(name), valid);

    QString read;
    // Building a topic and classifying it must agree with isValidName(): a valid name comes back
    // as an Object topic with the same name, and an invalid one gives a topic that is classed as
    // Other.
    QCOMPARE(bus::RelaydTopic::kindOf(bus::RelaydTopic::object(name), &read),
             valid ? bus::RelaydTopic::Object : bus::RelaydTopic::Other);
    if (valid)
        QCOMPARE(read, name);
}

// An empty "who" marks a topic that must not count as presence. The first topic is built by
// presence() and so checks the way there and back; the others are written out by hand, since they
// are shapes to be refused.
void TestRelaydValues::presenceTopics_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("who");

    QTest::newRow("a client") << bus::RelaydTopic::presence(QStringLiteral("zunder"),
                                                            QStringLiteral("zunder.msg.12"))
                              << "zunder/zunder.msg.12";
    QTest::newRow("no key") << "relayd/presence/zunder"
                            << "";
    QTest::newRow("empty key") << "relayd/presence/zunder/"
                               << "";
    QTest::newRow("empty bus name") << "relayd/presence//zunder.msg.12"
                                    << "";
    QTest::newRow("a level more") << "relayd/presence/zunder/zunder.msg.12/x"
                                  << "";
    QTest::newRow("wildcard") << "relayd/presence/+/zunder.msg.12"
                              << "";
}

void TestRelaydValues::presenceTopics()
{
    QFETCH(QString, topic);
    QFETCH(QString, who);

    QString read;
    QCOMPARE(bus::RelaydTopic::kindOf(topic, &read),
             who.isEmpty() ? bus::RelaydTopic::Other : bus::RelaydTopic::Presence);
    // For a refused topic this also checks that the output text was left empty, so no half-read
    // name gets out.
    QCOMPARE(read, who);
}

void TestRelaydValues::clientIdsCannotBeGuessed_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("persistent");
    QTest::addColumn<QString>("logName");
    // Whether two ids made alike are the same.
    QTest::addColumn<bool>("stable");

    // The id of a single run carries the process id in its readable part, so two running copies of
    // a program can be told apart in logs.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QTest::newRow("one run") << "user=kovar\npassword=secret\n"
                             << false << QStringLiteral("zunder.msg.") + pid << false;
    // Found again after a restart, by the account's programs only.
    QTest::newRow("persistent session") << "user=kovar\npassword=secret\n"
                                        << true << "zunder.msg" << true;
    // A broker that takes anyone keeps nothing from anyone.
    QTest::newRow("persistent, no account") << QString() << true << "zunder.msg" << true;
}

// An id is a readable name, followed by a part that is either random for each call or derived from
// the account. The test makes every id twice and checks whether the pair matches as the row says,
// then looks at the length and the bits of the hidden part.
void TestRelaydValues::clientIdsCannotBeGuessed()
{
    QFETCH(QString, account);
    QFETCH(bool, persistent);
    QFETCH(QString, logName);
    QFETCH(bool, stable);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("relayd.account"));
    // With no account in the row no file is written, and reading the absent file gives an account
    // that is not valid. The braces close the file, so its content is on disk before it is read
    // below.
    if (!account.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.setPermissions(QFile::ReadOwner)
                && out.write(account.toUtf8()) > 0);
    }
    const bus::RelaydAccount read = bus::RelaydAccount::fromFile(file);
    // Only the persistent kind takes the account. Both calls get identical arguments, so any
    // difference between the two ids comes from inside the function.
    const auto make = [&] {
        const QString name = QStringLiteral("zunder");
        const QString role = QStringLiteral("msg");
        return persistent ? bus::RelaydClientId::persistent(name, role, read)
                          : bus::RelaydClientId::transient(name, role);
    };
    const bus::RelaydClientId first = make();
    const bus::RelaydClientId second = make();
    QCOMPARE(first.logName(), logName);
    QCOMPARE(first.id() == second.id(), stable);
    QCOMPARE(first.presenceKey() == second.presenceKey(), stable);
    QVERIFY(first.id().startsWith(logName));
    // 128 bits past the name, unless nothing could keep the id anyway.
    QCOMPARE(first.id().size() - logName.size(), read.isValid() || !persistent ? 33 : 0);
    // The presence key becomes part of a topic, so it must not spell out the id, nor may the id
    // spell out the key.
    QVERIFY(!first.presenceKey().contains(first.id()));
    QVERIFY(!first.id().contains(first.presenceKey()));
    if (!persistent) {
        // Nothing another account could work out, such as a count or a time: two ids made one
        // after the other differ in about half of their 128 secret bits.
        const QByteArray a = QByteArray::fromHex(first.id().mid(logName.size() + 1).toLatin1());
        const QByteArray b = QByteArray::fromHex(second.id().mid(logName.size() + 1).toLatin1());
        // fromHex() skips characters that are not hex digits, so getting 16 bytes also confirms
        // that all 32 characters were digits.
        QCOMPARE(a.size(), 16);
        // XOR leaves a one for every bit that differs. Random ids differ in about 64 of 128 bits,
        // so 32 is far below chance results, yet far above what a counter gives: going from 7 to 8
        // changes just four bits.
        int differentBits = 0;
        for (int i = 0; i < a.size(); ++i)
            differentBits += qPopulationCount(quint8(a.at(i) ^ b.at(i)));
        QVERIFY2(differentBits >= 32, qPrintable(QString::number(differentBits)));
    }
    if (persistent && read.isValid()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && out.write("user=kovar\npassword=renewed\n") > 0);
        // Closing writes out the buffered text, which has to happen before fromFile() reads the
        // file again.
        out.close();
        QVERIFY(bus::RelaydClientId::persistent(QStringLiteral("zunder"), QStringLiteral("msg"),
                                                bus::RelaydAccount::fromFile(file))
                        .id()
                != first.id());
    }
}

// Each row gives the announced word, how long it holds and the state to be seen. The same "away
// confirms" appears twice, so those two rows differ in nothing but the remaining time.
void TestRelaydValues::presenceWords_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("expiresInMs");
    QTest::addColumn<int>("state");

    using State = bus::RelaydPresence::State;
    // Stands for a word without an expiry. It has to be negative, since zero is used for one that
    // has already run out.
    const int never = -1;
    QTest::newRow("on the bus") << QByteArray("online") << never << int(State::Present);
    QTest::newRow("on the bus, confirms")
            << QByteArray("online confirms") << never << int(State::Confirming);
    QTest::newRow("away with its session")
            << QByteArray("away confirms") << 60000 << int(State::AwayConfirming);
    // The broker has dropped the session, and the word with it.
    QTest::newRow("away, its session over")
            << QByteArray("away confirms") << 0 << int(State::Absent);
    // A client of another kind that announced itself is on the bus.
    QTest::newRow("a word of another kind") << QByteArray("here") << never << int(State::Present);
}

// Walks one record through its whole life: added, completed, a word arriving, the client leaving,
// and removal. The state is asked for after each step but the last.
void TestRelaydValues::presenceWords()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, expiresInMs);
    QFETCH(int, state);

    const bus::RelaydPresence::Word word = bus::RelaydPresence::wordOf(payload);
    // "here" is left out because it is read as plain presence, so its own spelling cannot be
    // expected back from payload().
    if (payload != "here")
        QCOMPARE(bus::RelaydPresence::payload(word), payload);
    // The row's tag serves as the bus name, which keeps the rows from seeing each other's words.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const quint64 record = bus::RelaydPresence::addRecord();
    // Until a record is complete, a name without a word may just not have arrived yet, so the
    // answer is Unknown. Once complete() is called, the same silence means Absent.
    QCOMPARE(bus::RelaydPresence::stateOf(name), bus::RelaydPresence::State::Unknown);
    bus::RelaydPresence::complete(record);
    QCOMPARE(bus::RelaydPresence::stateOf(name), bus::RelaydPresence::State::Absent);
    bus::RelaydPresence::arrived(record, name, QStringLiteral("key"), word,
                                 expiresInMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                 : QDeadlineTimer(expiresInMs));
    QCOMPARE(int(bus::RelaydPresence::stateOf(name)), state);
    bus::RelaydPresence::left(record, name, QStringLiteral("key"));
    QCOMPARE(bus::RelaydPresence::stateOf(name), bus::RelaydPresence::State::Absent);
    // Records outlive the test function, so this one is taken away to let the next row begin at
    // Unknown again.
    bus::RelaydPresence::removeRecord(record);
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRelaydValues)
#include "tst_relaydvalues.moc"
