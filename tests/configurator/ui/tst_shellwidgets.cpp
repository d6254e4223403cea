// The small widgets of the shell: the link status, the wait box, the text dialog, the
// message box and the question about what cannot be undone.

#include "support/modalhand.h"
#include "support/ventrixtestroot.h"

#include "settings/frportsettings.h"
#include "ui/connectstatuswidget.h"
#include "ui/texteditdialog.h"
#include "ui/titledmessagebox.h"
#include "ui/uiprompts.h"
#include "ui/waitmessagewidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

bool showsPicture(const QLabel *label, const char *resource)
{
    // A label without a picture gives an empty pixmap and so a null image, which the next line
    // turns into false.
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    // Images of different formats do not compare equal even when they look the same, so the
    // resource is first converted to the format of the shown one. A resource that cannot be loaded
    // stays null and does not match either.
    return !shown.isNull()
           && shown == QImage(QString::fromLatin1(resource)).convertToFormat(shown.format());
}

} // namespace

class TestShellWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and data row, failed ones included. It puts back port 3333, which the
    // expected "localhost:3333" texts count on, after statusShowsLinkAndPlace() has stored 4444.
    void cleanup();

    void statusShowsLinkAndPlace();
    void doubleClickTogglesOnlyTheDisplay_data();
    void doubleClickTogglesOnlyTheDisplay();
    void waitBoxShowsProgressOnlyOnceItHasARange();
    void textDialogKeepsItsTitleForAnEmptyOne();
    void messageBoxLeavesItsTitleRoom_data();
    void messageBoxLeavesItsTitleRoom();
    void irreversibleQuestionTakesOnlyYes_data();
    void irreversibleQuestionTakesOnlyYes();
};

void TestShellWidgets::cleanup()
{
    FrPortSettings().setTcpPort(3333);
}

void TestShellWidgets::statusShowsLinkAndPlace()
{
    ConnectStatusWidget status;
    auto *text = status.findChild<QLabel *>(QStringLiteral("lbDescription"));
    auto *led = status.findChild<QLabel *>(QStringLiteral("lbIcon"));
    QCOMPARE(text->text(), QStringLiteral("disconnected"));
    QVERIFY(showsPicture(led, ":/icons/redled.png"));

    status.setConnected(true);
    QCOMPARE(text->text(), QStringLiteral("connected to localhost:3333"));
    QVERIFY(showsPicture(led, ":/icons/greenled.png"));

    // The place is read from the port settings at every update.
    FrPortSettings().setTcpPort(4444);
    // Storing a new port does not by itself change the label; the widget has to be told to update.
    status.updateStatus();
    QCOMPARE(text->text(), QStringLiteral("connected to localhost:4444"));
    status.setConnected(false);
    QCOMPARE(text->text(), QStringLiteral("disconnected"));
}

void TestShellWidgets::doubleClickTogglesOnlyTheDisplay_data()
{
    // The two labels are the parts of the widget that a user hits with the mouse, so a double
    // click on either must reach the widget's own handling.
    QTest::addColumn<QString>("label");
    QTest::newRow("text") << "lbDescription";
    QTest::newRow("LED") << "lbIcon";
}

void TestShellWidgets::doubleClickTogglesOnlyTheDisplay()
{
    QFETCH(QString, label);
    ConnectStatusWidget status;
    auto *text = status.findChild<QLabel *>(QStringLiteral("lbDescription"));
    auto *target = status.findChild<QLabel *>(label);

    // No register takes part: the first double click turns the shown state to connected and the
    // second turns it back.
    QTest::mouseDClick(target, Qt::LeftButton);
    QVERIFY(status.isConnected());
    QCOMPARE(text->text(), QStringLiteral("connected to localhost:3333"));
    QTest::mouseDClick(target, Qt::LeftButton);
    QVERIFY(!status.isConnected());
    QCOMPARE(text->text(), QStringLiteral("disconnected"));
    // A single click changes nothing.
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(text->text(), QStringLiteral("disconnected"));
}

void TestShellWidgets::waitBoxShowsProgressOnlyOnceItHasARange()
{
    QWidget parent;
    parent.resize(800, 600);
    WaitMessageWidget box(&parent);
    // The window type shares its integer with the other window flags, so the mask takes it out
    // before the comparison.
    QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
    box.setText(QStringLiteral("Loading Registration Data"));
    // The box has to be shown first. A child of a hidden window is reported as not visible in any
    // case, and the check on the bar would then prove nothing.
    box.show();
    auto *bar = box.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Loading Registration Data"));
    QVERIFY(!bar->isVisible());

    box.progressRange(0, 100);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    // Setting the range also sets the value to 1, not 0, until progressValue() brings a real one.
    QCOMPARE(bar->value(), 1);
    box.progressValue(42);
    QCOMPARE(bar->value(), 42);
}

void TestShellWidgets::textDialogKeepsItsTitleForAnEmptyOne()
{
    TextEditDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Information"));
    // An empty title leaves the current one in place. The text looks like markup on purpose: if
    // the dialog read it as HTML, toPlainText() would return it without the tags.
    dialog.setText(QString(), QStringLiteral("<b>not markup</b>"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Information"));
    QCOMPARE(dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText(),
             QStringLiteral("<b>not markup</b>"));
    dialog.setText(QStringLiteral("Registration"), QStringLiteral("text"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Registration"));

    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pbClose")), Qt::LeftButton);
    // A dialog's result starts as Rejected, so Accepted shows that the button closed it.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestShellWidgets::messageBoxLeavesItsTitleRoom_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Whether the title, and not the text, decides the width of the box.
    QTest::addColumn<bool>("widened");
    QTest::newRow("long title, short text") << QStringLiteral("Ошибка получения настроек к ФС")
                                            << QStringLiteral("Нет связи с сервером.") << true;
    QTest::newRow("short title, long text")
            << QStringLiteral("Ошибка")
            << QStringLiteral("Нет связи с сервером. Проверьте, что службы запущены и адрес "
                              "сервера указан верно; затем попробуйте ещё раз.")
            << false;
}

void TestShellWidgets::messageBoxLeavesItsTitleRoom()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, widened);
    TitledMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    // An ordinary box with the same contents, as a measure of the size the text alone would give.
    QMessageBox plain(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.show();
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));

    // A title bar shows the title in bold beside an icon and three buttons, each about a
    // line high.
    QFont bold = box.font();
    bold.setBold(true);
    const int titleBar
            = QFontMetrics(bold).horizontalAdvance(title) + 4 * QFontMetrics(box.font()).height();
    QVERIFY2(box.width() >= titleBar, qPrintable(QString::number(box.width())));
    // A box that its text makes wide enough keeps the size it would have anyway.
    QCOMPARE(box.width() > plain.width(), widened);
    // Compares the height too, which the check on the width leaves open.
    if (!widened)
        QCOMPARE(box.size(), plain.size());
}

void TestShellWidgets::irreversibleQuestionTakesOnlyYes_data()
{
    // 0: the user clicks Yes.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("confirmed");
    // Return and the keypad's Enter are separate key codes in Qt, so each has its own row.
    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Yes clicked") << 0 << true;
}

// The real box, as the user answers it: a key pressed without looking never does what
// cannot be undone.
void TestShellWidgets::irreversibleQuestionTakesOnlyYes()
{
    QFETCH(int, key);
    QFETCH(bool, confirmed);
    // Keys go to the box itself, so whichever button the box has made its default or escape button
    // takes them. The rows for Enter thus fail if Yes is the default.
    ModalHand<QMessageBox> hand([key](QMessageBox *box) {
        if (key == 0)
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key(key));
    });
    UiPrompts prompts;
    QCOMPARE(prompts.confirmIrreversible(nullptr, QStringLiteral("Внимание"),
                                         QStringLiteral("Закрыть архив?")),
             confirmed);
    // Without this check, the rows that expect false would also pass if no box had come up at all.
    QVERIFY(hand.done());
}

VENTRIX_TEST_MAIN(TestShellWidgets)
#include "tst_shellwidgets.moc"
