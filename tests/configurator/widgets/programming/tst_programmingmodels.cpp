// The three programming tables on their own: what each cell shows, what an edit stores,
// when the table counts as modified, and the models' conduct as Qt models.

#include "support/ventrixtestroot.h"
#include "support/zunderwaits.h"

#include "widgets/programming/cashiersmodel.h"
#include "widgets/programming/discountsmodel.h"
#include "widgets/programming/sectionsmodel.h"

#include "zunderclient/zunderexternalapi.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

namespace {

// Position has no parameter here; the test that needs it builds its cashier from a map.
core::Cashier cashier(quint8 number, const QString &inn, uint password, const QString &name)
{
    core::Cashier result;
    result.setNumber(number);
    result.setInn(inn);
    result.setPassword(password);
    result.setName(name);
    return result;
}

fiscal::CheckDiscount discount(bool isDiscount, const QString &name)
{
    fiscal::CheckDiscount result;
    result.setIsDiscount(isDiscount);
    result.setName(name);
    return result;
}

// Anything but the first two names gives the discounts model, so a misspelt kind in a data row
// would quietly test discounts.
std::unique_ptr<ProgrammingDataModel> emptyModel(const QString &kind)
{
    if (kind == QLatin1String("cashiers"))
        return std::make_unique<CashiersModel>();
    if (kind == QLatin1String("sections"))
        return std::make_unique<SectionsModel>();
    return std::make_unique<DiscountsModel>();
}

// A few rows, the way a load leaves them.
void fill(ProgrammingDataModel *model)
{
    // Each model's setList takes its own element type, so the base pointer is cast to find which
    // one it is. The table is left unmodified and also not loaded, which the save tests rely on.
    if (auto *cashiers = qobject_cast<CashiersModel *>(model)) {
        // One short password and the highest one allowed, to show that the mask does not give away
        // the length.
        cashiers->setList(
                {cashier(1, QStringLiteral("500100732259"), 58, QStringLiteral("Кассир")),
                 cashier(2, QString(), 99999999, QStringLiteral("Иванова, старший кассир"))});
    } else if (auto *sections = qobject_cast<SectionsModel *>(model)) {
        // One known rate and two that have no title, 0 and 7; the table has to show and keep these
        // as well.
        sections->setList({core::Section(fiscal::TaxRateVat18, QStringLiteral("Молочный")),
                           core::Section(fiscal::TaxRateNone, QString()),
                           core::Section(fiscal::TaxRate(7), QStringLiteral("Хлеб"))});
    } else if (auto *discounts = qobject_cast<DiscountsModel *>(model)) {
        discounts->setList({discount(true, QStringLiteral("СКИДКА")),
                            discount(false, QStringLiteral("НАДБАВКА"))});
    }
}

// Gives each test its own model, so an edit or a modified flag never carries over from one data
// row to the next.
std::unique_ptr<ProgrammingDataModel> filledModel(const QString &kind)
{
    std::unique_ptr<ProgrammingDataModel> model = emptyModel(kind);
    fill(model.get());
    return model;
}

// Six bullets whatever the password: 58 and 99999999 look the same.
const QString Mask = QString(6, QChar(0x2022));

} // namespace

// Runs the same checks over three models through their common base, ProgrammingDataModel, and goes
// to a concrete model only for its list. Apart from the failing calls, everything works on lists
// handed in with setList.
class TestProgrammingModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesTheModelTester_data();
    void passesTheModelTester();
    void cells_data();
    void cells();
    void headers_data();
    void headers();
    void commitStoresAndMarksModified_data();
    void commitStoresAndMarksModified();
    void onlyEditsOfExistingCellsAreTaken_data();
    void onlyEditsOfExistingCellsAreTaken();
    void setListKeepsTheModifiedFlag();
    void editKeepsFieldsTheTableDoesNotShow();
    void saveBeforeALoadSendsNothing_data();
    void saveBeforeALoadSendsNothing();
    void failedFetch_data();
    void failedFetch();

private:
    // No bus here: a call that is sent fails after this wait.
    const ZunderWaits m_noBus {300, ZunderWaits::CommandsAndObjects};
};

// Also supplies the rows of saveBeforeALoadSendsNothing, so a new kind added here is covered there
// too.
void TestProgrammingModels::passesTheModelTester_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("cashiers") << "cashiers";
    QTest::newRow("sections") << "sections";
    QTest::newRow("discounts") << "discounts";
}

void TestProgrammingModels::passesTheModelTester()
{
    QFETCH(QString, kind);
    std::unique_ptr<ProgrammingDataModel> model = emptyModel(kind);
    // Attached while the table is empty, so that it watches the fill, every edit and every reset.
    // Declared after the model, it is destroyed before it. In QtTest mode a broken model rule
    // fails the test.
    QAbstractItemModelTester tester(model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 0);
    fill(model.get());
    QVERIFY(model->rowCount() > 0);
    // Each accepted edit resets the model and makes old indexes invalid, so the index is made anew
    // for every cell. Every cell has to take back its own edit value, including rate 7, which has
    // no title.
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            QVERIFY(model->setData(index, index.data(Qt::EditRole)));
        }
    }
    // A save before any load does not reset the table, a read-back that gets no answer
    // resets it with the same rows, and a load that gets none empties it.
    QVERIFY(!model->save());
    QVERIFY(!model->readBack());
    QVERIFY(model->rowCount() > 0);
    QVERIFY(!model->reload());
    QCOMPARE(model->rowCount(), 0);
}

// Rows and columns refer to the lists in fill(). Display is what the user reads and edit is what
// the cell's editor is given; the two differ for passwords, rates and the discount kind.
void TestProgrammingModels::cells_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QVariant>("edit");

    QTest::newRow("cashier INN") << "cashiers" << 0 << 0 << QVariant(QStringLiteral("500100732259"))
                                 << QVariant(QStringLiteral("500100732259"));
    // The number itself is available in the edit role only.
    QTest::newRow("cashier password masked")
            << "cashiers" << 0 << 1 << QVariant(Mask) << QVariant(58u);
    QTest::newRow("long password, same mask")
            << "cashiers" << 1 << 1 << QVariant(Mask) << QVariant(99999999u);
    QTest::newRow("cashier name") << "cashiers" << 1 << 2
                                  << QVariant(QStringLiteral("Иванова, старший кассир"))
                                  << QVariant(QStringLiteral("Иванова, старший кассир"));
    // The display is the title of the rate, the edit value its number: 1 reads as "НДС 18%".
    QTest::newRow("section rate") << "sections" << 0 << 0 << QVariant(QStringLiteral("НДС 18%"))
                                  << QVariant(1);
    QTest::newRow("section rate 0")
            << "sections" << 1 << 0 << QVariant(QStringLiteral("НЕКОРРЕКТНОЕ ЗНАЧЕНИЕ"))
            << QVariant(0);
    // A rate without a title still hands its number to the editor, so opening the cell does not
    // lose it.
    QTest::newRow("section rate 7")
            << "sections" << 2 << 0 << QVariant(QStringLiteral("НЕКОРРЕКТНОЕ ЗНАЧЕНИЕ"))
            << QVariant(7);
    QTest::newRow("section name") << "sections" << 2 << 1 << QVariant(QStringLiteral("Хлеб"))
                                  << QVariant(QStringLiteral("Хлеб"));
    // A boolean edit value makes Qt's standard delegate offer a list of True and False.
    QTest::newRow("discount") << "discounts" << 0 << 0 << QVariant(QStringLiteral("СКИДКА"))
                              << QVariant(true);
    QTest::newRow("surcharge") << "discounts" << 1 << 0 << QVariant(QStringLiteral("НАЦЕНКА"))
                               << QVariant(false);
    QTest::newRow("discount name") << "discounts" << 1 << 1 << QVariant(QStringLiteral("НАДБАВКА"))
                                   << QVariant(QStringLiteral("НАДБАВКА"));
}

void TestProgrammingModels::cells()
{
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, display);
    QFETCH(QVariant, edit);
    const std::unique_ptr<ProgrammingDataModel> model = filledModel(kind);
    const QModelIndex index = model->index(row, column);
    QCOMPARE(index.data(Qt::DisplayRole), display);
    QCOMPARE(index.data(Qt::EditRole), edit);
    // 0x23 is selectable (1), editable (2) and enabled (32) together, the same for every cell of
    // all three tables.
    QCOMPARE(int(model->flags(index)), 0x23);
    // Only the two roles are answered.
    QVERIFY(!index.data(Qt::ToolTipRole).isValid());
    QVERIFY(!index.data(Qt::DecorationRole).isValid());
}

void TestProgrammingModels::headers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("cashiers") << "cashiers"
                              << QStringList {QStringLiteral("ИНН Кассира"),
                                              QStringLiteral("Пароль Кассира"),
                                              QStringLiteral("ФИО и должность кассира")};
    QTest::newRow("sections") << "sections"
                              << QStringList {QStringLiteral("Налог"),
                                              QStringLiteral("Наименование")};
    QTest::newRow("discounts") << "discounts"
                               << QStringList {QStringLiteral("Скидка/Наценка"),
                                               QStringLiteral("Наименование")};
}

void TestProgrammingModels::headers()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, titles);
    const std::unique_ptr<ProgrammingDataModel> model = filledModel(kind);
    // Checked first, because the loop takes its bound from the titles: a column added to a model
    // without a title here fails at this line.
    QCOMPARE(model->columnCount(), titles.size());
    for (int column = 0; column < titles.size(); ++column)
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), titles.at(column));
    // Rows keep the base class's numbering.
    QCOMPARE(model->headerData(0, Qt::Vertical).toInt(), 1);
    // The vertical titles count from 1, so the row with index 1 is titled 2.
    QCOMPARE(model->headerData(1, Qt::Vertical).toInt(), 2);
}

// For a refused value, edit and display describe the cell as it was before, which for the first
// cashier's password is 58 and the mask. The INN and name columns take any text; the number checks
// concern the password.
void TestProgrammingModels::commitStoresAndMarksModified_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    // The cell afterwards.
    QTest::addColumn<QVariant>("edit");
    QTest::addColumn<QVariant>("display");

    const QVariant empty = QVariant(QString());
    QTest::newRow("INN") << "cashiers" << 0 << 0 << QVariant(QStringLiteral("7707083893")) << true
                         << QVariant(QStringLiteral("7707083893"))
                         << QVariant(QStringLiteral("7707083893"));
    QTest::newRow("INN, any text")
            << "cashiers" << 0 << 0 << QVariant(QStringLiteral("ИНН?")) << true
            << QVariant(QStringLiteral("ИНН?")) << QVariant(QStringLiteral("ИНН?"));
    QTest::newRow("INN emptied") << "cashiers" << 0 << 0 << empty << true << empty << empty;
    QTest::newRow("name emptied") << "cashiers" << 0 << 2 << empty << true << empty << empty;
    // Committing the same text counts as an edit all the same: the model does not compare old and
    // new.
    QTest::newRow("unchanged name")
            << "cashiers" << 0 << 2 << QVariant(QStringLiteral("Кассир")) << true
            << QVariant(QStringLiteral("Кассир")) << QVariant(QStringLiteral("Кассир"));
    QTest::newRow("password") << "cashiers" << 0 << 1 << QVariant(4321u) << true << QVariant(4321u)
                              << QVariant(Mask);
    // Text is converted to a number and blanks around it are ignored, so " 17 " is stored as 17.
    QTest::newRow("password as text") << "cashiers" << 0 << 1 << QVariant(QStringLiteral(" 17 "))
                                      << true << QVariant(17u) << QVariant(Mask);
    // Zero is a password like any other, not a sign for none.
    QTest::newRow("password 0") << "cashiers" << 0 << 1 << QVariant(0) << true << QVariant(0u)
                                << QVariant(Mask);
    // The upper limit is eight digits; the next row, one higher, is refused.
    QTest::newRow("highest password") << "cashiers" << 0 << 1 << QVariant(99999999u) << true
                                      << QVariant(99999999u) << QVariant(Mask);
    QTest::newRow("nine digits") << "cashiers" << 0 << 1 << QVariant(100000000u) << false
                                 << QVariant(58u) << QVariant(Mask);
    // This is 2^32 + 58. Cut to 32 bits it would become 58, pass the limit and equal the stored
    // password, so only the refusal and the clear modified flag show that the full value was
    // checked.
    QTest::newRow("above 32 bits") << "cashiers" << 0 << 1 << QVariant(Q_UINT64_C(4294967354))
                                   << false << QVariant(58u) << QVariant(Mask);
    // Turned into an unsigned number, -1 would be 4294967295; it is refused and 58 stays.
    QTest::newRow("negative password")
            << "cashiers" << 0 << 1 << QVariant(-1) << false << QVariant(58u) << QVariant(Mask);
    // Text has to be a number as a whole; the leading 12 is not taken by itself.
    QTest::newRow("password not a number")
            << "cashiers" << 0 << 1 << QVariant(QStringLiteral("12a")) << false << QVariant(58u)
            << QVariant(Mask);
    QTest::newRow("empty password")
            << "cashiers" << 0 << 1 << empty << false << QVariant(58u) << QVariant(Mask);
    QTest::newRow("section rate") << "sections" << 0 << 0 << QVariant(3) << true << QVariant(3)
                                  << QVariant(QStringLiteral(
                                             "Сумма НДС чека по расч. ставке 18/118"));
    // A rate is stored in one byte: 0x106 is 262, and 262 - 256 leaves 6, the rate shown as "НДС
    // не облагается".
    QTest::newRow("section rate, low byte")
            << "sections" << 1 << 0 << QVariant(0x106) << true << QVariant(6)
            << QVariant(QStringLiteral("НДС не облагается"));
    // Nothing stops a rate without a title from being stored; it is only displayed as incorrect.
    QTest::newRow("section rate 0") << "sections" << 0 << 0 << QVariant(0) << true << QVariant(0)
                                    << QVariant(QStringLiteral("НЕКОРРЕКТНОЕ ЗНАЧЕНИЕ"));
    QTest::newRow("section name") << "sections" << 1 << 1 << QVariant(QStringLiteral("Овощи"))
                                  << true << QVariant(QStringLiteral("Овощи"))
                                  << QVariant(QStringLiteral("Овощи"));
    // The boolean alone turns the row around; the next row does the reverse.
    QTest::newRow("to surcharge") << "discounts" << 0 << 0 << QVariant(false) << true
                                  << QVariant(false) << QVariant(QStringLiteral("НАЦЕНКА"));
    QTest::newRow("to discount") << "discounts" << 1 << 0 << QVariant(true) << true
                                 << QVariant(true) << QVariant(QStringLiteral("СКИДКА"));
    QTest::newRow("discount name")
            << "discounts" << 1 << 1 << QVariant(QStringLiteral("Наценка ночью")) << true
            << QVariant(QStringLiteral("Наценка ночью"))
            << QVariant(QStringLiteral("Наценка ночью"));
}

// Follows one edit from the call to the stored value, the displayed text, the modified flag and
// the signals. The flag and the model's own change signal have to agree with what setData
// returned.
void TestProgrammingModels::commitStoresAndMarksModified()
{
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, edit);
    QFETCH(QVariant, display);
    const std::unique_ptr<ProgrammingDataModel> model = filledModel(kind);
    QVERIFY(!model->isModified());
    // Two signals share the name dataChanged: the model's own without arguments and Qt's with
    // indexes. qOverload<> picks the first, and the spy below takes the second.
    QSignalSpy changes(model.get(), qOverload<>(&ProgrammingDataModel::dataChanged));
    QSignalSpy cellChanges(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    // The role is left at its default, Qt::EditRole. The index is built again for each later check
    // because an accepted edit has reset the model.
    QCOMPARE(model->setData(model->index(row, column), value), accepted);
    QCOMPARE(model->index(row, column).data(Qt::EditRole), edit);
    QCOMPARE(model->index(row, column).data(Qt::DisplayRole), display);
    QCOMPARE(model->isModified(), accepted);
    QCOMPARE(changes.count(), accepted ? 1 : 0);
    // The whole table is redrawn after an edit; the signal with indexes never comes.
    QCOMPARE(cellChanges.count(), 0);
    // Resets are counted for accepted edits only; this test makes no demand on them for a refused
    // value.
    if (accepted)
        QCOMPARE(resets.count(), 1);
}

// The cashiers table filled here has rows 0 and 1 and columns 0 to 2, so row 2 and column 3 are
// each one past the end.
void TestProgrammingModels::onlyEditsOfExistingCellsAreTaken_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");

    QTest::newRow("display role") << 0 << 2 << int(Qt::DisplayRole);
    QTest::newRow("check role") << 0 << 2 << int(Qt::CheckStateRole);
    QTest::newRow("row after the last") << 2 << 2 << int(Qt::EditRole);
    QTest::newRow("column after the last") << 0 << 3 << int(Qt::EditRole);
    QTest::newRow("no row") << -1 << 0 << int(Qt::EditRole);
}

void TestProgrammingModels::onlyEditsOfExistingCellsAreTaken()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    const std::unique_ptr<ProgrammingDataModel> model = filledModel(QStringLiteral("cashiers"));
    // The whole list is kept for comparison, so a value that landed in another row or field would
    // show as well.
    const QList<core::Cashier> before = static_cast<CashiersModel *>(model.get())->list();
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    const QModelIndex index = model->index(row, column);
    // In the edit role "x" would be accepted by both columns used, the name and the INN, so the
    // refusal can only come from the role or the index.
    QVERIFY(!model->setData(index, QStringLiteral("x"), role));
    QCOMPARE(static_cast<CashiersModel *>(model.get())->list(), before);
    QVERIFY(!model->isModified());
    QCOMPARE(resets.count(), 0);
    // The two role rows have a valid index and skip this part. For the other three, model->index
    // gives an invalid index, which has to yield no data and no flags.
    if (!index.isValid()) {
        QVERIFY(!model->data(index).isValid());
        QCOMPARE(int(model->flags(index)), 0);
    }
}

// Handing in a list announces a change but leaves the modified flag as it was, whether clear or
// set.
void TestProgrammingModels::setListKeepsTheModifiedFlag()
{
    CashiersModel model;
    QSignalSpy changes(&model, qOverload<>(&ProgrammingDataModel::dataChanged));
    model.setList({cashier(1, QString(), 58, QStringLiteral("Кассир"))});
    QCOMPARE(changes.count(), 1);
    QVERIFY(!model.isModified());
    // Sets the flag by an edit, even though the text is the one already there.
    QVERIFY(model.setData(model.index(0, 2), QStringLiteral("Кассир")));
    model.setList({cashier(2, QString(), 1, QStringLiteral("Другой"))});
    // The new list has replaced the edited row, and still the flag stays set.
    QVERIFY(model.isModified());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Другой"));
    // A list handed in is not the fiscal core's: it is not written on its own say.
    QVERIFY(!model.isLoaded());
}

// An edit has to change one field of the stored object. Rebuilding the object from the visible
// columns would drop the rest, and the next save would write the loss.
void TestProgrammingModels::editKeepsFieldsTheTableDoesNotShow()
{
    core::Cashier withExtras;
    // The number 7 differs from the row's position, and "position" has no column, so neither value
    // could be recovered from the table.
    QVERIFY(withExtras.setMap({{QStringLiteral("number"), 7},
                               {QStringLiteral("name"), QStringLiteral("Кассир")},
                               {QStringLiteral("inn"), QString()},
                               {QStringLiteral("password"), 30},
                               {QStringLiteral("position"), QStringLiteral("старший")}}));
    CashiersModel cashiers;
    cashiers.setList({withExtras});
    QVERIFY(cashiers.setData(cashiers.index(0, 1), 31u));
    // Checked through the map because that is where the fields without a column can be seen.
    const QVariantMap stored = cashiers.list().first().toMap();
    QCOMPARE(stored.value(QStringLiteral("number")).toUInt(), 7u);
    QCOMPARE(stored.value(QStringLiteral("position")).toString(), QStringLiteral("старший"));
    QCOMPARE(stored.value(QStringLiteral("password")).toUInt(), 31u);

    // Type, percent and value have no column in the discounts table, which shows only the kind and
    // the name.
    fiscal::CheckDiscount percent = discount(true, QStringLiteral("Пенсионерам"));
    percent.setType(3);
    percent.setPercent(true);
    percent.setValue(qtkit::FixNumber(100, 500));
    DiscountsModel discounts;
    discounts.setList({percent});
    QVERIFY(discounts.setData(discounts.index(0, 0), false));
    // The expected object is the original with only the kind turned, so the comparison covers the
    // hidden fields too.
    fiscal::CheckDiscount expected = percent;
    expected.setIsDiscount(false);
    QCOMPARE(discounts.list().first(), expected);
}

void TestProgrammingModels::saveBeforeALoadSendsNothing_data()
{
    passesTheModelTester_data();
}

void TestProgrammingModels::saveBeforeALoadSendsNothing()
{
    QFETCH(QString, kind);
    const std::unique_ptr<ProgrammingDataModel> model = filledModel(kind);
    // Writing a cell's own value back sets the modified flag. The save below is therefore refused
    // because nothing was loaded, not because nothing was changed.
    QVERIFY(model->setData(model->index(0, 1), model->index(0, 1).data(Qt::EditRole)));
    // Watches the api's own signal: a count of 0 shows that save gave up before sending, not that
    // a sent command went unanswered.
    QSignalSpy sent(model->api(), &core::ZunderExternalApi::sendCommand);
    QVERIFY(!model->save());
    QCOMPARE(sent.count(), 0);
    // The refused save leaves the edit and the rows in place, so the user's work is not lost.
    QVERIFY(model->isModified());
    QVERIFY(model->rowCount() > 0);
}

void TestProgrammingModels::failedFetch_data()
{
    QTest::addColumn<bool>("readBack");

    // "Обновить": the rows shown before are no longer the fiscal core's list.
    QTest::newRow("load forgets the table") << false;
    // After a write: the table holds what the fiscal core took.
    QTest::newRow("read-back keeps the table") << true;
}

// Runs both kinds of fetch into the same failure and compares what is left of an edited table.
// Both send one request, announce one change and leave the table not loaded; they differ in the
// rows and the modified flag.
void TestProgrammingModels::failedFetch()
{
    QFETCH(bool, readBack);
    const std::unique_ptr<ProgrammingDataModel> model = filledModel(QStringLiteral("sections"));
    // Renames the first section from "Молочный", so that the kept table can be told from the one
    // that fill() made.
    QVERIFY(model->setData(model->index(0, 1), QStringLiteral("Бакалея")));
    QSignalSpy sent(model->api(), &core::ZunderExternalApi::sendCommand);
    QSignalSpy changes(model.get(), qOverload<>(&ProgrammingDataModel::dataChanged));
    QVERIFY(!(readBack ? model->readBack() : model->reload()));
    QCOMPARE(sent.count(), 1);
    // The signal carries the command as its first argument; a reload and a read-back ask with the
    // same one.
    QCOMPARE(sent.first().first().value<bus::RelaydCommand>().name(),
             QStringLiteral("getsections"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!model->isLoaded());
    if (readBack) {
        // The edit still counts as unsaved, since no answer has confirmed it.
        QVERIFY(model->isModified());
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Бакалея"));
    } else {
        // A reload gives up the edit together with the rows, even when the fetch fails.
        QVERIFY(!model->isModified());
        QCOMPARE(model->rowCount(), 0);
        // Nothing to write: the empty table would clear the fiscal core's list.
        QVERIFY(!model->save());
        // Still only the request of the failed reload: the save added no command.
        QCOMPARE(sent.count(), 1);
    }
}

VENTRIX_TEST_MAIN(TestProgrammingModels)
#include "tst_programmingmodels.moc"
