// The small widgets of the shell: the link status, the wait box and the text dialog.

#include "support/ventrixtestroot.h"

#include "settings/frportsettings.h"
#include "ui/connectstatuswidget.h"
#include "ui/texteditdialog.h"
#include "ui/waitmessagewidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

bool showsPicture(const QLabel *label, const char *resource)
{
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    return !shown.isNull()
           && shown == QImage(QString::fromLatin1(resource)).convertToFormat(shown.format());
}

} // namespace

class TestShellWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void statusShowsLinkAndPlace();
    void doubleClickTogglesOnlyTheDisplay_data();
    void doubleClickTogglesOnlyTheDisplay();
    void waitBoxShowsProgressOnlyOnceItHasARange();
    void textDialogKeepsItsTitleForAnEmptyOne();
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
    status.updateStatus();
    QCOMPARE(text->text(), QStringLiteral("connected to localhost:4444"));
    status.setConnected(false);
    QCOMPARE(text->text(), QStringLiteral("disconnected"));
}

void TestShellWidgets::doubleClickTogglesOnlyTheDisplay_data()
{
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
    QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
    box.setText(QStringLiteral("Loading Registration Data"));
    box.show();
    auto *bar = box.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Loading Registration Data"));
    QVERIFY(!bar->isVisible());

    box.progressRange(0, 100);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 1);
    box.progressValue(42);
    QCOMPARE(bar->value(), 42);
}

void TestShellWidgets::textDialogKeepsItsTitleForAnEmptyOne()
{
    TextEditDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Information"));
    dialog.setText(QString(), QStringLiteral("<b>not markup</b>"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Information"));
    QCOMPARE(dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText(),
             QStringLiteral("<b>not markup</b>"));
    dialog.setText(QStringLiteral("Registration"), QStringLiteral("text"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Registration"));

    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pbClose")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

VENTRIX_TEST_MAIN(TestShellWidgets)
#include "tst_shellwidgets.moc"
