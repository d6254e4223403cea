// The cash page's helpers, driven as a user drives them: the agent kind and agent data
// dialogs, the provider's payment-detail panel, and the product list with its add dialog.

#include "support/fulldiskprofile.h"
#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "settings/agentdata.h"
#include "settings/frcfgsettings.h"
#include "settings/productitem.h"
#include "widgets/cash/agentinformationdialog.h"
#include "widgets/cash/agentkindselectdialog.h"
#include "widgets/cash/parameterlineedit.h"
#include "widgets/cash/productadddialog.h"
#include "widgets/cash/productlistdialog.h"
#include "widgets/cash/providercatalogue.h"
#include "widgets/cash/providerparameterfillwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

using ventrixtest::clickBox;
using Names = QStringList;
using TextMap = QMap<QString, QString>;

// Ordered by bit: the box at index i stands for the bit 1 << i of the agent kind, so
// cbAgentPoverenn at index 4 is 0x10 and cbAgentAgent at index 6 is 0x40. The "bit %d" rows
// compute their expected values from this order, so a moved entry breaks them.
const Names KindBoxes = {QStringLiteral("cbAgentBankPay"),  QStringLiteral("cbAgentBankPaySub"),
                         QStringLiteral("cbAgentPay"),      QStringLiteral("cbAgentPaySub"),
                         QStringLiteral("cbAgentPoverenn"), QStringLiteral("cbAgentComissionare"),
                         QStringLiteral("cbAgentAgent")};

// The order counts, because agentKindsToVisibleRows() collects the shown lines in it and compares
// whole lists. Each name starts with "le", which the same test swaps for "lb" to find the label of
// the line.
const Names AgentEdits
        = {QStringLiteral("lePayOperatorName"),    QStringLiteral("lePayOperatorPhone"),
           QStringLiteral("lePayOperatorAddress"), QStringLiteral("lePayOperatorInn"),
           QStringLiteral("lePayAgentOperation"),  QStringLiteral("lePayAgentPhone"),
           QStringLiteral("lePayReceiverPhone")};

// Goes through UTF-8 so that the Russian prompts and product names used below arrive whole; a
// Latin-1 conversion would break them.
Names names(std::initializer_list<const char *> texts)
{
    Names list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// The search goes through the whole tree below the parent. A wrong name or type ends the run with
// qFatal instead of returning null, so callers use the result unchecked.
template<typename T = QWidget>
T *child(const QWidget *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// The click is delivered before the call returns. When the button opens a dialog that blocks, the
// call comes back after that dialog has closed, so its answer has to be registered with the
// recorder beforehand.
void click(const QWidget *parent, const char *button)
{
    QTest::mouseClick(child<QPushButton>(parent, button), Qt::LeftButton);
}

// The result follows the order of KindBoxes, not the order of clicks, so expected lists must be
// written in bit order.
Names checkedBoxes(const AgentKindSelectDialog &dialog)
{
    Names checked;
    for (const QString &name : KindBoxes) {
        if (dialog.findChild<QCheckBox *>(name)->isChecked())
            checked.append(name);
    }
    return checked;
}

// The payment-detail lines the panel lays out, top to bottom.
QList<ParameterLineEdit *> laidOutLines(const ProviderParameterFillWidget &panel)
{
    auto *layout = panel.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
    QList<ParameterLineEdit *> lines;
    // Layout items that hold no widget, such as spacers, give a null widget(), and qobject_cast
    // turns both null and foreign widgets into null, so neither gets into the list.
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *line = qobject_cast<ParameterLineEdit *>(layout->itemAt(i)->widget()))
            lines.append(line);
    }
    return lines;
}

// The prompts on screen once the event loop has shown the lines laid out last.
Names shownLabels(const ProviderParameterFillWidget &panel)
{
    // A widget added to the layout of a visible parent is shown by a posted event, so isVisible()
    // would still be false without this. Deferred deletions are not carried out here, which is why
    // replaced lines are left out by the visibility check below.
    QCoreApplication::processEvents();
    Names labels;
    const QList<QLabel *> all = panel.findChildren<QLabel *>(QStringLiteral("label"));
    for (const QLabel *label : all) {
        if (label->isVisible())
            labels.append(label->text());
    }
    return labels;
}

// Key by key, as a keyboard types it; QTest::keyClicks knows only ASCII.
void typeText(QWidget *widget, const QString &text)
{
    // The line edit inserts the text of the event, so the unknown key code does no harm. An empty
    // text sends no event and leaves the widget as it was.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Typing goes in at the cursor and does not replace what is there: "2" typed into a line set to
// "111" gives "1112".
void typeInto(ParameterLineEdit *line, const QString &text)
{
    typeText(child<QLineEdit>(line, "lineEdit"), text);
}

ProviderParameter namedParameter(const QString &name, const QString &label)
{
    ProviderParameter parameter;
    parameter.setName(name);
    parameter.setLabel(label);
    return parameter;
}

QTableView *table(const ProductListDialog &dialog)
{
    return child<QTableView>(&dialog, "tableView");
}

// Asks the model, so rows scrolled out of the viewport count too.
int rowsShown(const ProductListDialog &dialog)
{
    return table(dialog)->model()->rowCount();
}

QString cell(const ProductListDialog &dialog, int row, int column)
{
    const QAbstractItemModel *model = table(dialog)->model();
    return model->data(model->index(row, column)).toString();
}

// The position comes from the view's geometry, so the dialog has to be on screen first; the tests
// that use this wait for qWaitForWindowExposed(). The click goes to the viewport, since that is
// the widget that receives a view's mouse events.
void clickRow(const ProductListDialog &dialog, int row)
{
    QTableView *view = table(dialog);
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Reads through a new FrCfgSettings, not through a dialog's model, so a test can tell what was
// stored from what is merely shown.
Names storedNames()
{
    Names stored;
    const QList<ProductItem> items = FrCfgSettings().productItems();
    for (const ProductItem &item : items)
        stored.append(item.name());
    return stored;
}

// The price is a whole number of hundredths: 4990 is 49.90 and appears in the table as "49.9".
ProductItem product(const char *name, qint64 kopecks, const char *unit)
{
    return ProductItem(QString::fromUtf8(name), qtkit::FixNumber(100, kopecks),
                       QString::fromUtf8(unit));
}

void fillProduct(ProductAddDialog *dialog, const QString &name, const QString &price,
                 const QString &unit)
{
    typeText(child<QLineEdit>(dialog, "leName"), name);
    auto *spin = child<QDoubleSpinBox>(dialog, "dbPrice");
    // Selects the text already in the spin box, so that the typed price replaces it instead of
    // being inserted into it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QString localPrice = price;
    // The spin box parses by its own locale: where that uses a comma, "123.45" has to be typed as
    // "123,45". replace() changes the string in place, hence the copy of the const argument.
    QTest::keyClicks(spin, localPrice.replace(QLatin1Char('.'), spin->locale().decimalPoint()));
    typeText(child<QLineEdit>(dialog, "leEdinica"), unit);
}

} // namespace

// Each slot with a _data twin runs once per row of that twin, and the column names there must
// match the QFETCH names in the slot. The tests share the prompt recorder and the stored product
// list, which init() resets.
class TestCashHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Called by QtTest before each test function, and again before each data row, so no row sees
    // the prompts or products left by the one before it.
    void init();

    void kindBitsToBoxes_data();
    void kindBitsToBoxes();
    void exclusiveKindIsChangedOnlyToAnotherKind();
    void kindDialogButtons_data();
    void kindDialogButtons();
    void agentKindsToVisibleRows_data();
    void agentKindsToVisibleRows();
    void agentDataComesBackWholeWithHiddenRows();

    void panelShowsOneLinePerParameter();
    void secondProviderKeepsValuesByName();
    void lineOutlivesTheParameterItWasBuiltFrom();
    void parametersOfOneNameShareOneValue();

    void productListShowsTheStoredList();
    void addedProductIsStoredAtOnceAndShownLast_data();
    void addedProductIsStoredAtOnceAndShownLast();
    void productWithoutNameIsRefused();
    void listChangeThatCannotBeStoredIsTold_data();
    void listChangeThatCannotBeStoredIsTold();
    void selectWarnsWithoutSelection();
    void removeTakesTheSelectedProductOut();
    void removingTheLastProductBringsBackTheDemoList();
    void rowNoLongerStoredGivesNothing();
};

void TestCashHelpers::init()
{
    // The recorder outlives a single test; counts such as prompts.count() == 1 hold because it
    // starts from zero here.
    ventrixtest::prompts().clear();
    // The three entries cover a price with kopecks, a whole price, and a zero price with an empty
    // unit. Many tests below rely on this order and on the count of three.
    FrCfgSettings().setProductItems(
            {product("Хлеб", 4990, "шт."), product("Молоко", 8900, "л"), product("Сахар", 0, "")});
}

void TestCashHelpers::kindBitsToBoxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<Names>("checked");
    QTest::addColumn<int>("result");

    QTest::newRow("none") << 0 << true << Names() << 0;
    // One row per box: bit 3, for example, passes 0x08, expects just cbAgentPaySub checked and
    // gets 0x08 back.
    for (int bit = 0; bit < KindBoxes.size(); ++bit) {
        QTest::addRow("bit %d", bit)
                << (1 << bit) << true << Names {KindBoxes.at(bit)} << (1 << bit);
    }
    // 0x15 is bits 0, 2 and 4. An exclusive dialog can show one box, and the highest bit wins, so
    // bit 4 remains and 0x10 comes back. With 0xFF the winner is bit 6, as bit 7 has no box.
    QTest::newRow("several bits, exclusive: the highest")
            << 0x15 << true << names({"cbAgentPoverenn"}) << 0x10;
    QTest::newRow("every bit, exclusive") << 0xFF << true << names({"cbAgentAgent"}) << 0x40;
    // Bit 7 belongs to no box, so nothing is checked and the kind comes back as 0 rather than
    // 0x80.
    QTest::newRow("bit 7 alone") << 0x80 << true << Names() << 0;
    QTest::newRow("several bits") << 0x05 << false << names({"cbAgentBankPay", "cbAgentPay"})
                                  << 0x05;
    // Without exclusivity the seven boxes are all checked, but bit 7 is still lost on the way:
    // 0xFF goes in and 0x7F comes out.
    QTest::newRow("every bit") << 0xFF << false << KindBoxes << 0x7F;
}

void TestCashHelpers::kindBitsToBoxes()
{
    QFETCH(int, kind);
    QFETCH(bool, exclusive);
    QFETCH(Names, checked);
    QFETCH(int, result);
    // The test columns are int, so the kind is narrowed to the dialog's type here and widened
    // again for the comparison below. The boxes are read without showing the dialog, so this
    // covers what the constructor sets.
    AgentKindSelectDialog dialog(quint8(kind), exclusive);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Выбор признака агента"));
    QCOMPARE(checkedBoxes(dialog), checked);
    QCOMPARE(int(dialog.agentKind()), result);
}

void TestCashHelpers::exclusiveKindIsChangedOnlyToAnotherKind()
{
    AgentKindSelectDialog dialog(0, true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    clickBox(child<QCheckBox>(&dialog, "cbAgentPay"));
    QCOMPARE(int(dialog.agentKind()), 0x04);
    // Checking another box clears the first one: 0x04 becomes 0x20, not 0x24.
    clickBox(child<QCheckBox>(&dialog, "cbAgentComissionare"));
    QCOMPARE(checkedBoxes(dialog), names({"cbAgentComissionare"}));
    QCOMPARE(int(dialog.agentKind()), 0x20);
    // The checked box cannot be cleared by clicking it.
    clickBox(child<QCheckBox>(&dialog, "cbAgentComissionare"));
    QCOMPARE(int(dialog.agentKind()), 0x20);

    // Without exclusivity each click toggles its own bit: 0x01 plus 0x40 gives 0x41, and clicking
    // cbAgentBankPay again takes bit 0 away and leaves 0x40.
    AgentKindSelectDialog free(0x01, false);
    free.show();
    QVERIFY(QTest::qWaitForWindowExposed(&free));
    clickBox(child<QCheckBox>(&free, "cbAgentAgent"));
    QCOMPARE(int(free.agentKind()), 0x41);
    clickBox(child<QCheckBox>(&free, "cbAgentBankPay"));
    QCOMPARE(int(free.agentKind()), 0x40);
}

// The object names do not tell the role of a button: pushButton cancels in both of these dialogs,
// but it confirms in ProductAddDialog, where pushButton_2 cancels.
void TestCashHelpers::kindDialogButtons_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("kind: Ок") << "kind"
                              << "obOk" << int(QDialog::Accepted);
    QTest::newRow("kind: Отмена") << "kind"
                                  << "pushButton" << int(QDialog::Rejected);
    QTest::newRow("data: Ок") << "data"
                              << "pushButton_2" << int(QDialog::Accepted);
    QTest::newRow("data: Отмена") << "data"
                                  << "pushButton" << int(QDialog::Rejected);
}

void TestCashHelpers::kindDialogButtons()
{
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    QFETCH(int, result);
    std::unique_ptr<QDialog> shown;
    if (dialog == QLatin1String("kind"))
        shown = std::make_unique<AgentKindSelectDialog>(0x04, true);
    else
        shown = std::make_unique<AgentInformationDialog>(0x04, AgentData());
    // Shown with show() rather than exec(), so control stays with the test and the button can be
    // clicked from here.
    shown->show();
    // Comparing the caption ties the object name to what the user reads, so two buttons with
    // swapped texts would be noticed even if their results were right.
    const QString caption = shown->findChild<QPushButton *>(button)->text();
    QCOMPARE(caption,
             result == QDialog::Accepted ? QStringLiteral("Ок") : QStringLiteral("Отмена"));
    QTest::mouseClick(shown->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(shown->result(), result);
    // A dialog that nobody has closed also has the result 0, which equals Rejected. For the Отмена
    // rows it is therefore this check that shows the click did something.
    QVERIFY(!shown->isVisible());
}

void TestCashHelpers::agentKindsToVisibleRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Names>("visible");

    // The six lines that either bank kind, 0x01 or 0x02, brings up. The kinds 0x04, 0x10 and 0x40
    // bring up the two phones of the agent and the receiver instead.
    const Names transfer = names({"lePayOperatorName", "lePayOperatorPhone", "lePayOperatorAddress",
                                  "lePayOperatorInn", "lePayAgentOperation", "lePayAgentPhone"});
    QTest::newRow("bank payment agent") << 0x01 << transfer;
    QTest::newRow("bank payment subagent") << 0x02 << transfer;
    QTest::newRow("payment agent") << 0x04 << names({"lePayAgentPhone", "lePayReceiverPhone"});
    QTest::newRow("attorney") << 0x10 << names({"lePayAgentPhone", "lePayReceiverPhone"});
    QTest::newRow("other agent") << 0x40 << names({"lePayAgentPhone", "lePayReceiverPhone"});
    // The rows of combined kinds add up: the six of 0x01 and the two of 0x40 share
    // lePayAgentPhone, which makes the seven lines of AgentEdits.
    QTest::newRow("bank and other") << 0x41 << AgentEdits;
    // The agent's phone stays visible even when no kind is set.
    QTest::newRow("no kind") << 0x00 << names({"lePayAgentPhone"});
}

void TestCashHelpers::agentKindsToVisibleRows()
{
    QFETCH(int, kind);
    QFETCH(Names, visible);
    AgentInformationDialog dialog(quint8(kind), AgentData {});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Данные агента"));
    // isVisible() is true as soon as show() has run, so there is no need to wait for exposure when
    // nothing gets clicked.
    dialog.show();
    Names shown;
    for (const QString &name : AgentEdits) {
        auto *edit = dialog.findChild<QLineEdit *>(name);
        // Each label goes with its line.
        QString label = name;
        // Turns "lePayAgentPhone" into "lbPayAgentPhone", the name of the label beside that line.
        label.replace(0, 2, QStringLiteral("lb"));
        QCOMPARE(dialog.findChild<QLabel *>(label)->isVisible(), edit->isVisible());
        if (edit->isVisible())
            shown.append(name);
    }
    QCOMPARE(shown, visible);
}

void TestCashHelpers::agentDataComesBackWholeWithHiddenRows()
{
    AgentData stored;
    stored.setPayOperatorName(QStringLiteral("ООО Перевод"));
    stored.setPayOperatorPhone(QStringLiteral("+74950000001"));
    stored.setPayOperatorAddress(QStringLiteral("Москва"));
    stored.setPayOperatorInn(QStringLiteral("7701234567"));
    stored.setPayAgentOperation(QStringLiteral("Оплата"));
    stored.setPayAgentPhone(QStringLiteral("+74950000002"));
    stored.setPayReceiverPhone(QStringLiteral("+74950000003"));

    // Kind 0x04 shows just the two phone lines, so the other five values sit in hidden rows. They
    // must survive the dialog although the user cannot see them.
    AgentInformationDialog dialog(0x04, stored);
    dialog.show();
    auto *agentPhone = child<QLineEdit>(&dialog, "lePayAgentPhone");
    // The line already holds the stored phone, and typing alone would add to it.
    agentPhone->clear();
    QTest::keyClicks(agentPhone, QStringLiteral("+79160000000"));

    // A separate copy made through the map, so that the changes below do not touch the data given
    // to the dialog.
    AgentData expected(stored.toMap());
    expected.setPayAgentPhone(QStringLiteral("+79160000000"));
    // The INN is shown as the tag takes it, blank-padded to 12, and comes back so.
    expected.setPayOperatorInn(QStringLiteral("7701234567  "));
    QCOMPARE(child<QLineEdit>(&dialog, "lePayOperatorInn")->text(), QStringLiteral("7701234567  "));
    // Comparing whole maps makes a lost or altered hidden value fail the test, not just the phone
    // that was edited.
    QCOMPARE(dialog.agentData().toMap(), expected.toMap());
}

void TestCashHelpers::panelShowsOneLinePerParameter()
{
    ProviderParameterFillWidget panel;
    // The box is fetched as a plain QWidget, so its title is read by property name.
    QCOMPARE(child<QWidget>(&panel, "groupBox")->property("title").toString(),
             QStringLiteral("Платежные реквизиты поставщика"));
    QVERIFY(laidOutLines(panel).isEmpty());
    panel.show();

    const ProviderInfo loan = findProvider(2002);
    panel.setProvider(loan);
    const QList<ParameterLineEdit *> lines = laidOutLines(panel);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(shownLabels(panel),
             names({"Номер договора займа", "Дата рождения заемщика (ДД.ММ.ГГГГ)",
                    "Фамилия заемщика"}));
    // A parameter nobody has filled in still has its key, with an empty value; the map has one
    // entry per distinct name from the start.
    QCOMPARE(panel.values(false), (TextMap {{QStringLiteral("contract"), QString()},
                                            {QStringLiteral("birthDate"), QString()},
                                            {QStringLiteral("surname"), QString()}}));

    // Nothing is checked: a text that fits neither pattern nor mask comes back as typed.
    typeInto(lines.at(1), QStringLiteral("вчера"));
    QCOMPARE(panel.values(false).value(QStringLiteral("birthDate")), QStringLiteral("вчера"));
    // The flag picks the key: false gives the parameter's name, true gives the prompt shown to the
    // user. The value is the same in both.
    QCOMPARE(panel.values(true).value(QStringLiteral("Дата рождения заемщика (ДД.ММ.ГГГГ)")),
             QStringLiteral("вчера"));

    // A provider without parameters leaves the panel empty.
    panel.setProvider(ProviderInfo());
    QVERIFY(laidOutLines(panel).isEmpty());
    QVERIFY(panel.values(false).isEmpty());
}

void TestCashHelpers::secondProviderKeepsValuesByName()
{
    ProviderParameterFillWidget panel;
    panel.show();
    panel.setProvider(findProvider(1001));
    // A QPointer turns null when its object is destroyed. That lets the test tell a line that was
    // taken out of the panel from one that has been deleted.
    QPointer<ParameterLineEdit> old = laidOutLines(panel).first();
    typeInto(old, QStringLiteral("9161234567"));
    const TextMap saved = panel.values(false);
    QCOMPARE(saved, (TextMap {{QStringLiteral("phone"), QStringLiteral("9161234567")}}));

    // The shop asks for an order number and, under the same name, the phone.
    panel.setProvider(findProvider(3003));
    // Values are put in after the provider, since setProvider() lays out new lines for them to go
    // into. The phone finds its place by the name "phone", although the prompt differs between the
    // two providers.
    panel.setValues(saved);
    // The old line has left the panel before the event loop deletes it, and still answers.
    QVERIFY(!old.isNull());
    QVERIFY(old->isHidden());
    QVERIFY(!laidOutLines(panel).contains(old.data()));
    QCOMPARE(old->name(), QStringLiteral("phone"));
    QCOMPARE(old->label(), QStringLiteral("Номер телефона (10 цифр, без 8)"));
    QCOMPARE(shownLabels(panel),
             names({"Номер заказа (например, МД-123456)", "Телефон покупателя (10 цифр, без 8)"}));
    QCOMPARE(panel.values(false),
             (TextMap {{QStringLiteral("order"), QString()},
                       {QStringLiteral("phone"), QStringLiteral("9161234567")}}));

    // Processing events at this level leaves deferred deletions pending, so they are sent
    // explicitly; a null receiver means those of every object. After this the old line is gone and
    // findChildren() sees just the two new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    const QList<ParameterLineEdit *> lines = panel.findChildren<ParameterLineEdit *>();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0)->isVisible() && lines.at(1)->isVisible());

    // Keys of no parameter are ignored, and an empty map changes nothing.
    panel.setValues({{QStringLiteral("contract"), QStringLiteral("123456")}});
    panel.setValues({});
    QCOMPARE(panel.values(false).value(QStringLiteral("phone")), QStringLiteral("9161234567"));
    // The unknown key "contract" has not become an entry: the map still holds order and phone
    // alone.
    QCOMPARE(panel.values(false).size(), 2);
}

void TestCashHelpers::lineOutlivesTheParameterItWasBuiltFrom()
{
    auto parameter = std::make_unique<ProviderParameter>(
            namedParameter(QStringLiteral("account"), QStringLiteral("Номер клиента")));
    parameter->setValue(QStringLiteral("12345678"));
    ParameterLineEdit line(parameter.get());
    // Frees the parameter while the line lives on. The getters below can answer only from the
    // line's own copies; a kept pointer would dangle here.
    parameter.reset();
    QCOMPARE(line.name(), QStringLiteral("account"));
    QCOMPARE(line.label(), QStringLiteral("Номер клиента"));
    QCOMPARE(line.text(), QStringLiteral("12345678"));
    QCOMPARE(child<QLabel>(&line, "label")->text(), QStringLiteral("Номер клиента"));

    // A null parameter is allowed: name and label are empty, the label widget keeps its
    // "TextLabel" text, and the line still takes and returns a text.
    ParameterLineEdit bare(nullptr);
    QVERIFY(bare.name().isEmpty());
    QVERIFY(bare.label().isEmpty());
    QCOMPARE(child<QLabel>(&bare, "label")->text(), QStringLiteral("TextLabel"));
    bare.setText(QStringLiteral("x"));
    QCOMPARE(bare.text(), QStringLiteral("x"));
}

void TestCashHelpers::parametersOfOneNameShareOneValue()
{
    ProviderInfo provider;
    provider.setParameters(
            {namedParameter(QStringLiteral("phone"), QString()),
             namedParameter(QStringLiteral("phone"), QStringLiteral("Ещё телефон"))});
    ProviderParameterFillWidget panel;
    panel.setProvider(provider);
    // One key fills both lines, because values are matched by name and both parameters are called
    // "phone".
    panel.setValues({{QStringLiteral("phone"), QStringLiteral("111")}});
    const QList<ParameterLineEdit *> lines = laidOutLines(panel);
    QCOMPARE(lines.at(0)->text(), QStringLiteral("111"));
    QCOMPARE(lines.at(1)->text(), QStringLiteral("111"));

    typeInto(lines.at(1), QStringLiteral("2"));
    // The lines differ now, "111" and "1112", but share one key, and the line further down wins.
    // Keyed by prompt, both values come out, as the prompts differ.
    QCOMPARE(panel.values(false), (TextMap {{QStringLiteral("phone"), QStringLiteral("1112")}}));
    // A parameter without a prompt is keyed by the empty text.
    QCOMPARE(panel.values(true),
             (TextMap {{QString(), QStringLiteral("111")},
                       {QStringLiteral("Ещё телефон"), QStringLiteral("1112")}}));
}

void TestCashHelpers::productListShowsTheStoredList()
{
    ProductListDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Справочник товаров"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView *view = table(dialog);
    QVERIFY(view->isVisible());
    QVERIFY(!child<QLabel>(&dialog, "lbNoItems")->isVisible());
    QVERIFY(!view->verticalHeader()->isVisible());

    QCOMPARE(rowsShown(dialog), 3);
    // Prices lose their trailing zeros: 4990 hundredths show as "49.9", 8900 as "89" and 0 as "0".
    // An empty unit leaves an empty cell.
    const QStringList expected[] = {names({"Хлеб", "49.9", "шт."}), names({"Молоко", "89", "л"}),
                                    names({"Сахар", "0", ""})};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            QCOMPARE(cell(dialog, row, column), expected[row].at(column));
    }
    const Names headers = names({"Наименование", "Цена", "Количество"});
    const int widths[] = {400, 80, 50};
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QCOMPARE(view->columnWidth(column), widths[column]);
    }
}

void TestCashHelpers::addedProductIsStoredAtOnceAndShownLast_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shownPrice");
    QTest::newRow("everything") << "Чай «Цейлон»"
                                << "123.45"
                                << "пач."
                                << "123.45";
    // Three blanks count as a name and are stored untrimmed; the dialog refuses a name that is
    // empty, as productWithoutNameIsRefused() shows. A zero price and an empty unit are accepted
    // as well.
    QTest::newRow("blank name, no price, no unit") << "   "
                                                   << "0"
                                                   << ""
                                                   << "0";
    QTest::newRow("highest price") << "Весы"
                                   << "15000"
                                   << "шт."
                                   << "15000";
}

void TestCashHelpers::addedProductIsStoredAtOnceAndShownLast()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, unit);
    QFETCH(QString, shownPrice);
    {
        // Lives in its own block so that it is destroyed before the stored list is checked; what
        // is found afterwards came from the settings and not from an open dialog.
        ProductListDialog dialog;
        dialog.show();
        PromptRecorder &prompts = ventrixtest::prompts();
        // Registered before the click, because pbAdd opens the add dialog and the click does not
        // return until that is closed. The handler fills it in and confirms while it is open.
        prompts.answerNextDialog<ProductAddDialog>([&](ProductAddDialog *add) {
            fillProduct(add, name, price, unit);
            click(add, "pushButton");
        });
        click(&dialog, "pbAdd");
        QCOMPARE(prompts.count(), 1);
        QCOMPARE(prompts.last().dialogClass, QStringLiteral("ProductAddDialog"));
        QCOMPARE(prompts.last().title, QStringLiteral("Добавление товара"));
        QCOMPARE(prompts.last().answer, QMessageBox::Ok);
        // Three products from init() and the new one, which takes row 3, the last.
        QCOMPARE(rowsShown(dialog), 4);
        QCOMPARE(cell(dialog, 3, 0), name);
        QCOMPARE(cell(dialog, 3, 1), shownPrice);
        QCOMPARE(cell(dialog, 3, 2), unit);
        // Cancelling the list afterwards keeps what was added.
        click(&dialog, "pbCancel");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(storedNames(), (Names {QStringLiteral("Хлеб"), QStringLiteral("Молоко"),
                                    QStringLiteral("Сахар"), name}));
    // Compares the exact amount in hundredths, so "123.45" must be stored as 12345 with nothing
    // lost in the spin box's double.
    QCOMPARE(FrCfgSettings().productItems().last().price(), qtkit::FixNumber(100, shownPrice));

    // A new dialog reads the stored list again.
    ProductListDialog again;
    QCOMPARE(rowsShown(again), 4);
    QCOMPARE(cell(again, 3, 0), name);
}

void TestCashHelpers::productWithoutNameIsRefused()
{
    ProductListDialog dialog;
    dialog.show();
    bool stayedOpen = false;
    PromptRecorder &prompts = ventrixtest::prompts();
    prompts.answerNextDialog<ProductAddDialog>([&](ProductAddDialog *add) {
        // Price and unit are filled in, so the missing name is the one reason left for the
        // refusal.
        fillProduct(add, QString(), QStringLiteral("10"), QStringLiteral("шт."));
        click(add, "pushButton");
        // Noted inside the handler, since the dialog is closed by the time the outer click
        // returns. The cancel that follows is needed: after the refusal the dialog is still open
        // and would keep that click waiting.
        stayedOpen = add->isVisible();
        click(add, "pushButton_2");
    });
    click(&dialog, "pbAdd");
    QVERIFY(stayedOpen);

    // The add dialog, then the warning it showed.
    QCOMPARE(prompts.count(), 2);
    // The add dialog stands first although it closed last: prompts are listed in the order they
    // appeared, and its Cancel answer was filled in afterwards.
    QCOMPARE(prompts.prompts().first().answer, QMessageBox::Cancel);
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts.last().text, QStringLiteral("Введине наименование товара"));
    QCOMPARE(storedNames().size(), 3);
    QCOMPARE(rowsShown(dialog), 3);
}

void TestCashHelpers::listChangeThatCannotBeStoredIsTold_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("added on a full disk") << false << QByteArray("pbAdd");
    QTest::newRow("added on a read-only disk") << true << QByteArray("pbAdd");
    QTest::newRow("removed on a full disk") << false << QByteArray("pbRemove");
}

void TestCashHelpers::listChangeThatCannotBeStoredIsTold()
{
    QFETCH(bool, readOnly);
    QFETCH(QByteArray, button);
    FullDiskProfile profile;
    // Stored once more now that the profile is in place and its disk still takes writes. This has
    // to succeed, because it is the list that must be found unchanged at the end.
    QVERIFY(FrCfgSettings().setProductItems(
            {product("Хлеб", 4990, "шт."), product("Молоко", 8900, "л"), product("Сахар", 0, "")}));
    ProductListDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // pbRemove needs a selected row; for the pbAdd rows the selection makes no difference.
    clickRow(dialog, 1);
    // The disk is made to fail after the dialog has read its list, so the failure hits the change
    // and not the loading.
    QVERIFY2(readOnly ? profile.disk().makeReadOnly() : profile.disk().fill(),
             qPrintable(profile.disk().errorString()));

    PromptRecorder &prompts = ventrixtest::prompts();
    // Registered for each row, but with pbRemove no add dialog appears and the handler is not run;
    // the warning is then the single prompt.
    prompts.answerNextDialog<ProductAddDialog>([&](ProductAddDialog *add) {
        fillProduct(add, QStringLiteral("Чай"), QStringLiteral("10"), QStringLiteral("шт."));
        click(add, "pushButton");
    });
    click(&dialog, button.constData());

    // Adding shows the add dialog before the warning.
    QCOMPARE(prompts.count(), button == "pbAdd" ? 2 : 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Внимание"));
    QVERIFY2(prompts.last().text.contains(QStringLiteral("список товаров")),
             qPrintable(prompts.last().text));
    const Names kept {QStringLiteral("Хлеб"), QStringLiteral("Молоко"), QStringLiteral("Сахар")};
    // Neither side may keep the failed change: the settings still hold the three products and the
    // table shows the same three, with Молоко in its place.
    QCOMPARE(storedNames(), kept);
    QCOMPARE(rowsShown(dialog), 3);
    QCOMPARE(cell(dialog, 1, 0), QStringLiteral("Молоко"));
}

void TestCashHelpers::selectWarnsWithoutSelection()
{
    ProductListDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    click(&dialog, "pbSelect");
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts.last().text, QStringLiteral("Необходимо выбрать продукт из списка"));
    QCOMPARE(prompts.last().parent.data(), &dialog);
    QVERIFY(dialog.isVisible());
    // Without a selection the dialog hands out an empty product, so callers can recognise the case
    // by the empty name.
    QCOMPARE(dialog.selectedProduct().name(), QString());

    clickRow(dialog, 1);
    click(&dialog, "pbSelect");
    // Still the one warning from the first click: a selection closes the dialog without another
    // prompt. The chosen product can be read after the dialog is hidden.
    QCOMPARE(prompts.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const ProductItem chosen = dialog.selectedProduct();
    QCOMPARE(chosen.name(), QStringLiteral("Молоко"));
    QCOMPARE(chosen.price(), qtkit::FixNumber(100, 8900));
    QCOMPARE(chosen.unit(), QStringLiteral("л"));
}

void TestCashHelpers::removeTakesTheSelectedProductOut()
{
    ProductListDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Without a selection nothing happens, and nothing is said.
    click(&dialog, "pbRemove");
    QCOMPARE(storedNames().size(), 3);
    QCOMPARE(ventrixtest::prompts().count(), 0);

    clickRow(dialog, 0);
    click(&dialog, "pbRemove");
    QCOMPARE(storedNames(), names({"Молоко", "Сахар"}));
    QCOMPARE(rowsShown(dialog), 2);
    // The rows below move up, so the former row 1 is now row 0.
    QCOMPARE(cell(dialog, 0, 0), QStringLiteral("Молоко"));
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

void TestCashHelpers::removingTheLastProductBringsBackTheDemoList()
{
    FrCfgSettings().setProductItems({product("Хлеб", 4990, "шт.")});
    ProductListDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickRow(dialog, 0);
    click(&dialog, "pbRemove");

    // Reads the raw setting to show that an empty list was really written. The six rows below are
    // therefore not stored: they are what the dialog shows when the stored list is empty.
    QCOMPARE(FrCfgSettings()
                     .value(QStringLiteral("FRCFG"), QStringLiteral("frcfgProductItems"))
                     .toString(),
             QStringLiteral("[]"));
    QCOMPARE(rowsShown(dialog), 6);
    QCOMPARE(cell(dialog, 0, 2), QStringLiteral("шт."));
    QVERIFY(!child<QLabel>(&dialog, "lbNoItems")->isVisible());
    QVERIFY(table(dialog)->isVisible());
}

void TestCashHelpers::rowNoLongerStoredGivesNothing()
{
    ProductListDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickRow(dialog, 2);
    QCOMPARE(dialog.selectedProduct().name(), QStringLiteral("Сахар"));

    // Another window shortens the stored list meanwhile.
    FrCfgSettings().setProductItems({product("Хлеб", 4990, "шт.")});
    // The view still has row 2 selected, but the stored list now has a single entry, so the lookup
    // goes past its end. The answer is an empty product with price 0.
    const ProductItem none = dialog.selectedProduct();
    QVERIFY(none.name().isEmpty());
    QCOMPARE(none.price(), qtkit::FixNumber(100, 0));
    click(&dialog, "pbRemove");
    // Removing with the stale row must not hit another entry: the one stored product stays.
    QCOMPARE(storedNames(), names({"Хлеб"}));
}

VENTRIX_TEST_MAIN(TestCashHelpers)
#include "tst_cashhelpers.moc"
