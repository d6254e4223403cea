// The re-registration reason dialog: the reasons checked from the initial mask, the mask of
// the reasons the user checks, and OK refused while none is checked.

#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "settings/reregreason.h"
#include "widgets/fiscalisation/regreasondetailselectdialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

namespace {

// The item role under which column 0 gives the mask of its row. It has to match the role the
// dialog's model answers to, otherwise the lookup yields an invalid variant, which reads as 0.
constexpr int MaskRole = Qt::UserRole + 1;

// Finds the view by object name, so a rename in the dialog makes this return null, and the callers
// use the result unchecked.
QTableView *table(const QDialog &dialog)
{
    return dialog.findChild<QTableView *>(QStringLiteral("tableView"));
}

// Reads the check states from the model rather than from selectedMask(), so initialMask() tests
// what is shown and what is returned separately.
QList<bool> checkedRows(const QDialog &dialog)
{
    const QAbstractItemModel *model = table(dialog)->model();
    QList<bool> checked;
    for (int row = 0; row < model->rowCount(); ++row)
        checked << (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    return checked;
}

// The rows checked, as a list of sixteen flags.
QList<bool> rowsOf(std::initializer_list<int> rows)
{
    // The result has one flag per dialog row, since lists of different length compare unequal. For
    // example, {0, 1} gives two true flags followed by fourteen false ones.
    QList<bool> checked;
    for (int row = 0; row < 16; ++row)
        checked << (std::find(rows.begin(), rows.end(), row) != rows.end());
    return checked;
}

// Clicks the check box of a row, as a user does.
void toggleRow(const QDialog &dialog, int row)
{
    QTableView *view = table(dialog);
    const QModelIndex index = view->model()->index(row, 0);
    // A row scrolled out of view has no rectangle inside the viewport, and the click would miss
    // it.
    view->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    // initFrom() sets the rectangle to the whole viewport, so the cell's own rectangle has to be
    // put in afterwards.
    option.rect = view->visualRect(index);
    // The style is told that the item has a check box, since it computes the indicator's place
    // from these features.
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator
            = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    // The click goes to the viewport, because visualRect() gives viewport coordinates and an item
    // view takes its mouse input there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
}

void click(const QDialog &dialog, const char *button)
{
    QTest::mouseClick(dialog.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}

} // namespace

Q_DECLARE_METATYPE(QList<bool>)

class TestRegReasonDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void listsEveryReason();
    void initialMask_data();
    void initialMask();
    void okNeedsAReason_data();
    void okNeedsAReason();
    void cancelRejects();
};

void TestRegReasonDialog::init()
{
    // Runs before every test function and every data row. The recorder outlives a single test, so
    // prompts left from an earlier row would spoil the counts.
    ventrixtest::prompts().clear();
}

void TestRegReasonDialog::listsEveryReason()
{
    RegReasonDetailSelectDialog dialog(0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Код причины перерегистрации"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("pushButton"))->text(),
             QStringLiteral("Отмена"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("pbOk"))->text(), QStringLiteral("Ок"));

    QTableView *view = table(dialog);
    const QAbstractItemModel *model = view->model();
    // Row number equals position in this list, so the model has to keep the order of
    // reRegistrationReasons().
    const QList<ReRegReason> reasons = reRegistrationReasons();
    QCOMPARE(model->rowCount(), 16);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString());
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Описание"));
    for (int row = 0; row < reasons.size(); ++row) {
        // The first column carries only a check box and the mask, with no text.
        QCOMPARE(model->index(row, 0).data().toString(), QString());
        QVERIFY(model->flags(model->index(row, 0)) & Qt::ItemIsUserCheckable);
        QCOMPARE(model->index(row, 0).data(MaskRole).toUInt(), reasons.at(row).mask());
        QCOMPARE(model->index(row, 1).data().toString(), reasons.at(row).text());
    }
    QCOMPARE(model->index(15, 1).data().toString(), QStringLiteral("Иные причины"));
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->selectionMode(), QAbstractItemView::NoSelection);
    QVERIFY(!view->verticalHeader()->isVisible());
    QVERIFY(view->horizontalHeader()->stretchLastSection());
    QCOMPARE(view->columnWidth(0), 32);
}

void TestRegReasonDialog::initialMask_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<quint32>("selected");

    QTest::newRow("none") << quint32(0) << rowsOf({}) << quint32(0);
    QTest::newRow("first two") << quint32(0x3) << rowsOf({0, 1}) << quint32(0x3);
    // Bit 9 belongs to no row, so it checks nothing and is dropped from the selected mask.
    QTest::newRow("bit without a reason") << quint32(0x200) << rowsOf({}) << quint32(0);
    // Row numbers are not bit numbers past row 8: bit 8 is row 8, bit 15 is row 9 and bit 31 is
    // row 15.
    QTest::newRow("bit 15 and other reasons")
            << quint32(0x80008100) << rowsOf({8, 9, 15}) << quint32(0x80008100);
    // The bits that survive are 0 to 8, 15, 16 to 20 and 31: 9 + 1 + 5 + 1 = 16, one for each row.
    QTest::newRow("every bit") << quint32(0xFFFFFFFF)
                               << rowsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
                               << quint32(0x801F81FF);
}

void TestRegReasonDialog::initialMask()
{
    QFETCH(quint32, mask);
    QFETCH(QList<bool>, checked);
    QFETCH(quint32, selected);

    RegReasonDetailSelectDialog dialog(mask);
    QCOMPARE(checkedRows(dialog), checked);
    QCOMPARE(dialog.selectedMask(), selected);
}

void TestRegReasonDialog::okNeedsAReason_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QList<int>>("toggled");
    // 0: OK is refused.
    QTest::addColumn<quint32>("selected");

    QTest::newRow("nothing checked") << quint32(0) << QList<int>() << quint32(0);
    QTest::newRow("initial reasons") << quint32(0x3) << QList<int>() << quint32(0x3);
    // The initial mask is not zero, yet no row is checked, so OK has to judge by the checked rows
    // and not by the mask passed in.
    QTest::newRow("bit without a reason") << quint32(0x200) << QList<int>() << quint32(0);
    QTest::newRow("only other reasons") << quint32(0) << QList<int> {15} << quint32(0x80000000);
    // Row 9 stands for 0x8000 and row 2 for 0x4, which together give 0x8004.
    QTest::newRow("checked by the user") << quint32(0) << QList<int> {9, 2} << quint32(0x8004);
    QTest::newRow("every initial reason unchecked")
            << quint32(0x3) << QList<int> {0, 1} << quint32(0);
}

void TestRegReasonDialog::okNeedsAReason()
{
    QFETCH(quint32, mask);
    QFETCH(QList<int>, toggled);
    QFETCH(quint32, selected);

    RegReasonDetailSelectDialog dialog(mask);
    dialog.show();
    // The clicks are aimed at on-screen geometry, so the window has to be shown and laid out
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int row : toggled)
        toggleRow(dialog, row);
    // The spy has to exist before the click, as it records only signals emitted after its
    // creation.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    click(dialog, "pbOk");

    PromptRecorder &prompts = ventrixtest::prompts();
    if (selected != 0) {
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedMask(), selected);
        QCOMPARE(prompts.count(), 0);
        return;
    }
    // A refused OK leaves the dialog open and shows exactly one warning, with the dialog as its
    // parent.
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QCOMPARE(prompts.last().title, QStringLiteral("Внимание"));
    QCOMPARE(prompts.last().text,
             QStringLiteral("Необходимо выбрать хотя бы один код причины перерегистрации"));
    QCOMPARE(prompts.last().parent.data(), &dialog);
}

void TestRegReasonDialog::cancelRejects()
{
    RegReasonDetailSelectDialog dialog(0x1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Row 4 adds 0x10 to the initial 0x1, so the 0x11 expected below shows that cancelling does
    // not restore the initial checks.
    toggleRow(dialog, 4);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    click(dialog, "pushButton");
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dialog.isVisible());
    // What is checked when the dialog goes.
    QCOMPARE(dialog.selectedMask(), quint32(0x11));
    QCOMPARE(ventrixtest::prompts().count(), 0);
}

// The test class is declared in a .cpp file, so its moc output has to be included here as well.
VENTRIX_TEST_MAIN(TestRegReasonDialog)
#include "tst_regreasondialog.moc"
