/*
 * Checks the register's settings tables from defaults through cell limits to storage on disk. The
 * table classes share one static tables folder, and a test typically changes cells in one object,
 * saves it and reads the result through another object, which shows that the content went through
 * the shared store and not just through memory of its own. Password changes also leave a mark that
 * outlives the object, so both the folder and the mark are reset before each test. Other tests go
 * around the classes and alter the JSON file directly, to see what loading and saving make of it.
 */
#include "vorncore/frdevicessettingstable.h"
#include "vorncore/frdiscountstable.h"
#include "vorncore/frpasswords.h"
#include "vorncore/frsectionstable.h"
#include "vorncore/frtypeandmodes.h"
#include "vorncore/tableschema.h"

#include "taxpapers/checkdiscount.h"
#include "zunderclient/section.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

using namespace core;

// Qt Test runs init() and cleanup() around every test function and every data row, so each starts
// with no stored tables and no change mark.
class TablesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void freshInstallationDefaults();
    void valuesSurviveARestart();
    void newObjectHoldsStoredContent();
    void cellValidity_data();
    void cellValidity();
    void valuesOutsideACellAreRefused_data();
    void valuesOutsideACellAreRefused();
    void concurrentWritersLoseNothing();
    void changeMarkOutlivesTheObject();
    void changeMarkIgnoresSavesWithoutChange();
    void damagedFileIsReportedAndKept();
    void fileChangedByAnotherIsReadAgain_data();
    void fileChangedByAnotherIsReadAgain();
    void badCellsInAFileFallBackToDefaults();
    void noTablesFolderMeansNoSave();
    void freshInstallationCashierHasTheConnectionPassword();
    void cashiersListReplacesTheCashiers();
    void listWithABadCashierIsRefusedWhole_data();
    void listWithABadCashierIsRefusedWhole();
    void sectionsByPlace();
    void discountsByNumber();
    void printerSettingsRoundTrip();

private:
    // Holds the temporary folder until the next init() or the end of the test object, so files can
    // be opened directly by path during a test.
    QScopedPointer<QTemporaryDir> m_dir;
};

// The tables path is a subfolder that has not been created, as on a fresh installation, so the
// first save has to make it. The change mark is cleared because it belongs to no single object and
// would otherwise carry over from an earlier test.
void TablesTest::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    ZunderSettingsTable::setTablesPath(m_dir->filePath(QStringLiteral("tables")));
    FrPasswords().setIsChanged(false);
}

// Takes the tables off the folder before it is deleted, so that no table object made between tests
// works with a path that is gone.
void TablesTest::cleanup()
{
    ZunderSettingsTable::setTablesPath(QString());
}

// With no file on disk, refresh() and load() still succeed and the cells hold their defaults. A
// missing file is thus a normal state, unlike a damaged file or a missing folder path.
void TablesTest::freshInstallationDefaults()
{
    FrTypeAndModes modes;
    QVERIFY(modes.refresh());
    QCOMPARE(modes.getValue(1, FrTypeAndModes::TcpPort), QVariant(3333u));
    QCOMPARE(modes.tcpPort(), quint16(3333));
    QVERIFY(!modes.tcpFromNetwork());
    QCOMPARE(modes.cashboxNumber(), uchar(1));
    // Each money type from cash to other must have a policy other than 0 by default, while the
    // "none" type, which stands outside this range, must give 0.
    for (uint type = fiscal::MoneyTypeCash; type <= fiscal::MoneyTypeOther; ++type)
        QVERIFY(modes.moneyTypePolicy(fiscal::MoneyType(type)) != 0);
    QCOMPARE(modes.moneyTypePolicy(fiscal::MoneyTypeNone), uchar(0));

    FrPasswords passwords;
    QVERIFY(passwords.load());
    QCOMPARE(passwords.getValue(1, FrPasswords::Password), QVariant(58u));

    FrSectionsTable sections;
    int tax = 0;
    QVERIFY(sections.getSectionTax(1, tax));
    QVERIFY(tax >= 1 && tax <= 6);
    // Section 17 lies outside the table, and asking for it must report failure instead of giving a
    // tax.
    QVERIFY(!sections.getSectionTax(17, tax));

    // Nothing is written until something is saved.
    QVERIFY(!QFile::exists(modes.filePath()));
}

void TablesTest::valuesSurviveARestart()
{
    {
        FrTypeAndModes modes;
        QVERIFY(modes.setValue(1, FrTypeAndModes::TcpPort, 4444u));
        QVERIFY(modes.setValue(1, FrTypeAndModes::NetInterface, QStringLiteral("gsm")));
        QVERIFY(modes.save());
    }
    // A restart: the process forgets everything but the folder.
    const QString folder = ZunderSettingsTable::tablesPath();
    // The path is kept in a local first, then cleared and set again, so the value read below has
    // to come from the file. Without the clearing, content still held in memory could pass for
    // stored content.
    ZunderSettingsTable::setTablesPath(QString());
    ZunderSettingsTable::setTablesPath(folder);

    FrTypeAndModes modes;
    QVERIFY(modes.load());
    QCOMPARE(modes.tcpPort(), quint16(4444));
    QCOMPARE(modes.getValue(1, FrTypeAndModes::NetInterface), QVariant(QStringLiteral("gsm")));
    // A cell that was never set keeps its default after the reload.
    QCOMPARE(modes.cashboxNumber(), uchar(1));
}

// The reader never calls load(): constructing the object is enough to see what another object has
// saved.
void TablesTest::newObjectHoldsStoredContent()
{
    FrDevicesSettingsTable writer;
    QVERIFY(writer.setPrinterPort(QStringLiteral("/dev/ttyS3")));
    QVERIFY(writer.save());

    const FrDevicesSettingsTable reader;
    QCOMPARE(reader.printerPort(), QStringLiteral("/dev/ttyS3"));
}

// Rows count from 1, so row 0 is refused in the same way as a row past the end. Table 2 has a
// single row and table 3 has 30, which puts the limits at 1 and 2 for one and at 30 and 31 for the
// other.
void TablesTest::cellValidity_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("valid");

    QTest::newRow("tcp port") << 2 << 1 << 91 << true;
    QTest::newRow("table 2 has one row") << 2 << 2 << 91 << false;
    QTest::newRow("row 0") << 2 << 0 << 91 << false;
    QTest::newRow("unknown field") << 2 << 1 << 200 << false;
    QTest::newRow("last cashier") << 3 << 30 << 1 << true;
    QTest::newRow("no cashier 31") << 3 << 31 << 1 << false;
    QTest::newRow("gsm password") << 17 << 3 << 1 << true;
}

void TablesTest::cellValidity()
{
    QFETCH(int, table);
    QFETCH(int, row);
    QFETCH(int, field);
    QFETCH(bool, valid);

    const TableSchema *schema = TableSchema::byNumber(table);
    // byNumber() returns a pointer, which has to be checked before the schema is used.
    QVERIFY(schema);
    QCOMPARE(schema->isValidCell(row, field), valid);
}

// Covers both sides of the limits: ports run from 1 to 65535, a byte cell stops at 255 and the MAC
// address takes 6 bytes but not 7. Refused rows carry an empty "stored" value, which the test does
// not use.
void TablesTest::valuesOutsideACellAreRefused_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("port 0") << int(FrTypeAndModes::TcpPort) << QVariant(0) << false << QVariant();
    QTest::newRow("port 65535") << int(FrTypeAndModes::TcpPort) << QVariant(65535) << true
                                << QVariant(65535u);
    QTest::newRow("port 65536") << int(FrTypeAndModes::TcpPort) << QVariant(65536) << false
                                << QVariant();
    QTest::newRow("negative") << int(FrTypeAndModes::TcpPort) << QVariant(-1) << false
                              << QVariant();
    // Text is accepted for a number cell if all of it is a number, and is stored as a number.
    // "50a" in the next row is refused whole and not cut to 50.
    QTest::newRow("decimal text") << int(FrTypeAndModes::TcpPort)
                                  << QVariant(QStringLiteral("5000")) << true << QVariant(5000u);
    QTest::newRow("not a number") << int(FrTypeAndModes::TcpPort) << QVariant(QStringLiteral("50a"))
                                  << false << QVariant();
    QTest::newRow("a map") << int(FrTypeAndModes::TcpPort) << QVariant(QVariantMap()) << false
                           << QVariant();
    QTest::newRow("byte 256") << int(FrTypeAndModes::FontSize) << QVariant(256) << false
                              << QVariant();
    QTest::newRow("text fits") << int(FrTypeAndModes::NetInterface)
                               << QVariant(QStringLiteral("сеть")) << true
                               << QVariant(QStringLiteral("сеть"));
    QTest::newRow("text too long")
            << int(FrTypeAndModes::NetInterface) << QVariant(QString(17, QLatin1Char('x'))) << false
            << QVariant();
    QTest::newRow("mac of 6 bytes")
            << int(FrTypeAndModes::MacAddress) << QVariant(QByteArray::fromHex("001a2b3c4d5e"))
            << true << QVariant(QByteArray::fromHex("001a2b3c4d5e"));
    QTest::newRow("mac of 7 bytes") << int(FrTypeAndModes::MacAddress)
                                    << QVariant(QByteArray(7, 'x')) << false << QVariant();
}

void TablesTest::valuesOutsideACellAreRefused()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);

    FrTypeAndModes modes;
    // The value is taken before the attempt because a refused setValue() must leave the cell as it
    // was, not empty it or put a limit in its place.
    const QVariant before = modes.getValue(1, field);
    QCOMPARE(modes.setValue(1, field, value), accepted);
    QCOMPARE(modes.getValue(1, field), accepted ? stored : before);
}

// The writers own separate rows: index 0 has rows 1 to 5, index 1 has 6 to 10 and index 2 has 11
// to 15. A save must therefore merge the cells its object changed into the current content. If it
// wrote the whole table as loaded, it would put back older names in the rows of the others.
void TablesTest::concurrentWritersLoseNothing()
{
    // The task worker and both bus workers save the same table from their threads,
    // each with an object of its own loaded at a different moment.
    constexpr int Writers = 3;
    constexpr int RowsEach = 5;
    constexpr int Rounds = 40;
    // Returns a bool instead of using QVERIFY, which returns without a value. The results are then
    // checked in the test's own thread.
    const auto writer = [](int index) {
        for (int round = 0; round < Rounds; ++round) {
            // A new object in each round loads whatever the other writers have stored by then, so
            // the loads and saves of the threads interleave up to 40 times each.
            FrSectionsTable table;
            for (int i = 0; i < RowsEach; ++i) {
                const int row = index * RowsEach + i + 1;
                if (!table.setValue(row, FrSectionsTable::Name,
                                    QStringLiteral("w%1 r%2").arg(index).arg(round)))
                    return false;
            }
            if (!table.save())
                return false;
        }
        return true;
    };
    QList<QFuture<bool>> runs;
    for (int i = 0; i < Writers; ++i)
        runs.append(QtConcurrent::run(writer, i));
    // result() waits for its writer to finish, so the table is read only after every save is done.
    for (QFuture<bool> &run : runs)
        QVERIFY(run.result());

    FrSectionsTable table;
    QVERIFY(table.load());
    for (int index = 0; index < Writers; ++index) {
        for (int i = 0; i < RowsEach; ++i) {
            QString name;
            QVERIFY(table.getSectionName(index * RowsEach + i + 1, name));
            // Each writer's last round is number 39, so row 7, which belongs to index 1, must read
            // "w1 r39". An older round would mean that another writer's save had overwritten it.
            QCOMPARE(name, QStringLiteral("w%1 r%2").arg(index).arg(Rounds - 1));
        }
    }
}

// The mark is set by saving through one object, seen and cleared through a second and found clear
// by a third, so it cannot be kept in the object itself.
void TablesTest::changeMarkOutlivesTheObject()
{
    QVERIFY(!FrPasswords().isChanged());
    {
        FrPasswords passwords;
        QVERIFY(passwords.setValue(2, FrPasswords::Password, 1234u));
        QVERIFY(passwords.save());
    }
    FrPasswords fresh;
    QVERIFY(fresh.isChanged());
    fresh.setIsChanged(false);
    QVERIFY(!FrPasswords().isChanged());
}

// Three saves must leave the mark alone: one with nothing set, one that sets password 1 to the 58
// it already holds, and one that changes a different table.
void TablesTest::changeMarkIgnoresSavesWithoutChange()
{
    FrPasswords passwords;
    QVERIFY(passwords.save());
    QVERIFY(!FrPasswords().isChanged());

    QVERIFY(passwords.setValue(1, FrPasswords::Password, 58u)); // the value it holds
    QVERIFY(passwords.save());
    QVERIFY(!FrPasswords().isChanged());

    FrSectionsTable sections;
    QVERIFY(sections.setValue(1, FrSectionsTable::Name, QStringLiteral("Хлеб")));
    QVERIFY(sections.save());
    QVERIFY(!FrPasswords().isChanged());
}

void TablesTest::damagedFileIsReportedAndKept()
{
    FrTypeAndModes modes;
    // Saving first creates the tables folder. QFile can create a file but not the folder around
    // it, so opening the path below depends on this step.
    QVERIFY(modes.save());
    QFile file(modes.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();

    // An expected warning has to be announced before the call that gives it, and Qt Test fails the
    // test if the announced message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is damaged")));
    QVERIFY(!modes.load());
    QCOMPARE(modes.tcpPort(), quint16(3333));

    // The damaged file is still in place, so it is met and reported a second time on the way to
    // saving. The save then succeeds, and the unreadable content stays beside the new file under
    // the name ending in ".broken".
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is damaged")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("was unreadable and is kept")));
    QVERIFY(modes.setValue(1, FrTypeAndModes::TcpPort, 4000u));
    QVERIFY(modes.save());
    QVERIFY(QFile::exists(modes.filePath() + QStringLiteral(".broken")));
    QCOMPARE(FrTypeAndModes().tcpPort(), quint16(4000));
}

// The port 5000 is as long as the 4000 it replaces, so the file size does not give the change
// away. A removed file must bring back the default 3333.
void TablesTest::fileChangedByAnotherIsReadAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("port");
    QTest::newRow("replaced") << "replaced" << 5000;
    QTest::newRow("edited in place") << "edited in place" << 50000;
    QTest::newRow("removed") << "removed" << 3333;
}

void TablesTest::fileChangedByAnotherIsReadAgain()
{
    QFETCH(QString, change);
    QFETCH(int, port);
    FrTypeAndModes modes;
    QVERIFY(modes.setValue(1, FrTypeAndModes::TcpPort, 4000u));
    QVERIFY(modes.save());
    // This read makes sure that 4000 has been taken in before the file changes, so the later check
    // cannot pass just because nothing was held in memory.
    QCOMPARE(FrTypeAndModes().tcpPort(), quint16(4000));

    QFile file(modes.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll().replace("4000", QByteArray::number(port));
    file.close();
    if (change == QLatin1String("replaced")) {
        QSaveFile replacement(modes.filePath());
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write(content);
        QVERIFY(replacement.commit());
    } else if (change == QLatin1String("edited in place")) {
        // The file is opened without truncation and written from its start. With 50000 in place of
        // 4000 the content is longer than before, so it covers all the old bytes.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(content);
        file.close();
    } else {
        QVERIFY(QFile::remove(modes.filePath()));
    }
    // A new object must see the change at once, while the object that made the first save is asked
    // to load() again before its value is checked.
    QCOMPARE(FrTypeAndModes().tcpPort(), quint16(port));
    QVERIFY(modes.load());
    QCOMPARE(modes.tcpPort(), quint16(port));
}

void TablesTest::badCellsInAFileFallBackToDefaults()
{
    FrTypeAndModes modes;
    QVERIFY(modes.save());
    QFile file(modes.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One usable cell stands among bad ones: port 70000 is over 65535, field 999 is unknown and
    // table 2 has no row 7. Loading must still succeed, with the default port 3333 and the 40
    // symbols taken from the file.
    file.write(R"({"table":2,"rows":{"1":{"91":70000,"5":40,"999":1},"7":{"1":3}}})");
    file.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot take")));
    QVERIFY(modes.load());
    QCOMPARE(modes.tcpPort(), quint16(3333));
    QCOMPARE(modes.symbolsPerLine(), uchar(40));
}

// Without a folder a table still works in memory, so setValue() succeeds, but load() and save()
// both report failure.
void TablesTest::noTablesFolderMeansNoSave()
{
    ZunderSettingsTable::setTablesPath(QString());
    FrTypeAndModes modes;
    QVERIFY(!modes.load());
    QVERIFY(modes.setValue(1, FrTypeAndModes::TcpPort, 4000u));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no tables folder")));
    QVERIFY(!modes.save());
}

void TablesTest::freshInstallationCashierHasTheConnectionPassword()
{
    // The configurator enters modes with 58 unless told otherwise.
    const FrPasswords passwords;
    const Cashier cashier = passwords.cashierByPassword(58);
    QVERIFY(cashier.isValid());
    QCOMPARE(cashier.number(), quint8(1));
    // The list holds only rows that are in use: one cashier on a fresh installation, not all 30
    // rows.
    QCOMPARE(passwords.cashiersList().size(), 1);
    // Unused rows hold password 0 and must not let anyone in.
    QVERIFY(!passwords.cashierByPassword(0).isValid());
    QVERIFY(!passwords.cashierByNumber(2).isValid());
    // Numbers 0 and 31 lie just outside the rows 1 to 30 and must give an invalid cashier, as the
    // unused row 2 does.
    QVERIFY(!passwords.cashierByNumber(0).isValid());
    QVERIFY(!passwords.cashierByNumber(31).isValid());
}

// The list is given as 5 then 2 and comes back in order of number, so its first entry is 2. A name
// of 70 letters is cut to the 64 that the cell holds instead of being refused, unlike a text that
// is too long in setValue().
void TablesTest::cashiersListReplacesTheCashiers()
{
    Cashier fifth;
    fifth.setNumber(5);
    fifth.setPassword(1234);
    fifth.setName(QString(70, QChar(0x0416))); // longer than the cell
    fifth.setInn(QStringLiteral("7707083893"));
    Cashier second;
    second.setNumber(2);
    second.setPassword(2);
    {
        FrPasswords passwords;
        QVERIFY(passwords.setCashisrsList({fifth.toMap(), second.toMap()}));
        QVERIFY(passwords.save());
    }
    FrPasswords passwords;
    QVERIFY(passwords.isChanged());
    const QList<QVariant> list = passwords.cashiersList();
    QCOMPARE(list.size(), 2);
    Cashier first;
    first.setMap(list.first().toMap());
    QCOMPARE(first.number(), quint8(2));
    // The default cashier was not in the new list, so its password 58 must stop working once the
    // list is stored.
    QVERIFY(!passwords.cashierByPassword(58).isValid());
    const Cashier found = passwords.cashierByPassword(1234);
    QCOMPARE(found.number(), quint8(5));
    QCOMPARE(found.name(), QString(64, QChar(0x0416)));
    QCOMPARE(found.inn(), QStringLiteral("7707083893"));

    second.setPassword(22);
    // Setting a single cashier changes the row of that number and leaves the others, so the count
    // stays 2.
    QVERIFY(passwords.setCashier(second));
    QCOMPARE(passwords.cashierByNumber(2).password(), 22u);
    QCOMPARE(passwords.cashiersList().size(), 2);
}

void TablesTest::listWithABadCashierIsRefusedWhole_data()
{
    QTest::addColumn<QVariant>("bad");
    QTest::addColumn<QString>("warning");

    // Makes a well-formed map around a number or password that may not fit, so that these rows
    // fail on the values and not on the shape of the map.
    const auto cashier = [](int number, uint password) {
        Cashier c;
        c.setNumber(quint8(number));
        c.setPassword(password);
        return QVariant(c.toMap());
    };
    const QString noPlace = QStringLiteral("has no place in the password table");
    const QString notACashier = QStringLiteral("is not a cashier");
    QTest::newRow("number 0") << cashier(0, 77) << noPlace;
    QTest::newRow("number 31") << cashier(31, 77) << noPlace;
    QTest::newRow("password of nine digits") << cashier(3, 123456789) << noPlace;
    QTest::newRow("a text") << QVariant(QStringLiteral("cashier")) << notACashier;
    QTest::newRow("a map of nothing") << QVariant(QVariantMap()) << notACashier;
    // All four keys are present and only the password is of the wrong kind, so a map with the
    // right keys is still not taken as a cashier.
    QTest::newRow("password as a word")
            << QVariant(QVariantMap {{QStringLiteral("number"), 3},
                                     {QStringLiteral("name"), QStringLiteral("Петров")},
                                     {QStringLiteral("inn"), QString()},
                                     {QStringLiteral("password"), QStringLiteral("secret")}})
            << notACashier;
}

// The good cashier comes first in the list, so a method that stored entries as it read them would
// already have let 2222 in before reaching the bad one. The list must be checked in full before
// any row changes.
void TablesTest::listWithABadCashierIsRefusedWhole()
{
    QFETCH(QVariant, bad);
    QFETCH(QString, warning);

    Cashier good;
    good.setNumber(2);
    good.setPassword(2222);
    FrPasswords passwords;
    const QList<QVariant> before = passwords.cashiersList();
    QVERIFY(!before.isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(!passwords.setCashisrsList({good.toMap(), bad}));
    QCOMPARE(passwords.cashiersList(), before);
    QVERIFY(!passwords.cashierByPassword(2222).isValid());
    QVERIFY(passwords.cashierByPassword(58).isValid());
}

void TablesTest::sectionsByPlace()
{
    FrSectionsTable table;
    // Row 5 gets a name first so that there is something to clear: the list below has two entries
    // and fills only rows 1 and 2.
    QVERIFY(table.setValue(5, FrSectionsTable::Name, QStringLiteral("old")));
    table.setSections({Section(fiscal::TaxRateVat18, QStringLiteral("Хлеб")).toMap(),
                       Section(fiscal::TaxRateVat10, QStringLiteral("Молоко")).toMap()});
    QVERIFY(table.save());

    const FrSectionsTable stored;
    QList<QVariant> sections;
    QVERIFY(stored.getSections(sections));
    // Reading gives an entry for every row of the table, cleared ones included, and not just the
    // two that were set.
    QCOMPARE(sections.size(), stored.rowCount());
    QString name;
    int tax = 0;
    QVERIFY(stored.getSectionName(2, name));
    QVERIFY(stored.getSectionTax(2, tax));
    QCOMPARE(name, QStringLiteral("Молоко"));
    QCOMPARE(tax, int(fiscal::TaxRateVat10));
    // Sections the list does not reach are cleared.
    QVERIFY(stored.getSectionName(5, name));
    QCOMPARE(name, QString());
    Section first;
    first.setMap(sections.first().toMap());
    QCOMPARE(first, Section(fiscal::TaxRateVat18, QStringLiteral("Хлеб")));
}

// Discounts go by the number they carry and not by their place in the list. The only entry given
// has type 7, so it lands in row 7, which is index 6 of the list read back.
void TablesTest::discountsByNumber()
{
    FrDiscountsTable table;
    fiscal::CheckDiscount discount;
    QVERIFY(table.getDiscount(1, discount));
    QCOMPARE(discount.type(), 1);
    QVERIFY(discount.isDiscount());
    QVERIFY(table.getDiscount(2, discount));
    QVERIFY(!discount.isDiscount());
    // The numbers run from 1 to 10, so 0 and 11 are the nearest ones that must be refused.
    QVERIFY(!table.getDiscount(0, discount));
    QVERIFY(!table.getDiscount(11, discount));

    fiscal::CheckDiscount bonus;
    bonus.setType(7);
    bonus.setName(QStringLiteral("БОНУС"));
    bonus.setPercent(true);
    // 550 hundredths is 5.50, and since the value is marked as a percentage it means 5.50 percent.
    // The comparison with the stored discount shows that the fraction is kept.
    bonus.setValue(qtkit::FixNumber(100, qint64(550)));
    table.setDiscounts({bonus.toMap()});
    QVERIFY(table.save());

    QList<QVariant> discounts;
    QVERIFY(FrDiscountsTable().getDiscounts(discounts));
    QCOMPARE(discounts.size(), 10);
    fiscal::CheckDiscount stored;
    stored.setMap(discounts.at(6).toMap());
    QCOMPARE(stored, bonus);
    // The others keep what they held.
    stored.setMap(discounts.at(0).toMap());
    QCOMPARE(stored.name(), QStringLiteral("СКИДКА"));
}

// The printer type and speed are read back through a new object after saving, and the host
// connection type, which was not set, must still be 0.
void TablesTest::printerSettingsRoundTrip()
{
    FrDevicesSettingsTable devices;
    // A fresh installation prints without asking the print service about the printer.
    QCOMPARE(devices.printerType(), ImagePrinter);
    QVERIFY(devices.setPrinterType(PrinterDeviceType(1)));
    QVERIFY(devices.setPrinterBaudrate(19200));
    QVERIFY(devices.save());
    const FrDevicesSettingsTable stored;
    QCOMPARE(stored.printerType(), PrinterDeviceType(1));
    QCOMPARE(stored.printerBaudrate(), 19200u);
    QCOMPARE(stored.hostConnectionType(), uchar(0));
}

QTEST_GUILESS_MAIN(TablesTest)
#include "tst_tables.moc"
