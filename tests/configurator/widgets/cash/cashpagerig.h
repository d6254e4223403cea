#pragma once

#include "support/pageinput.h"
#include "support/promptrecorder.h"
#include "support/scriptedregistercontroller.h"

#include "widgets/cash/cashmodewidget.h"

#include <QObject>
#include <QStringList>
#include <QtTest>

#include <memory>

class AgentData;
class MainWindow;
class QTabWidget;

// The cash page as a user finds it: a main window of its own, shown, on its cash page,
// handed to the test root for the wait boxes. Widgets are found by object name and used
// with mouse and keyboard. The settings a page reads at its construction are those in the
// test's profile when the rig is built.
//
//     CashPageRig rig;
//     rig.showTab("tabPayment");
//     rig.setValue("sbCheckPaySumm", 150);
//     rig.click("pbRegCheckPayment");
//     QCOMPARE(rig.waitText(), QStringLiteral("Перевод ККТ в кассовый режим(регистрации)"));
class CashPageRig : public QObject
{
public:
    CashPageRig();
    ~CashPageRig() override;

    CashModeWidget &page() const { return *m_page; }

    template<typename T>
    T *widget(const char *name) const
    {
        return ventrixtest::child<T>(*m_page, name);
    }

    // A visible button only, as a user can click no other.
    void click(const char *button);
    // Clicks the tab of that object name in the tab bar of its tab widget.
    void showTab(const char *tab);
    void choose(const char *combo, int index);
    // Types the value over the box's text, as the box shows it.
    void setValue(const char *spinBox, double value);
    void type(const char *lineEdit, const QString &text);
    // Into the supplier's payment detail of that parameter name.
    void typeDetail(const QString &parameter, const QString &text);

    // The wait box shown now; empty when none is.
    QString waitText() const;
    // Every wait box shown since the rig was built, in order.
    QStringList waitTexts() const { return m_waitTexts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<MainWindow> m_window;
    CashModeWidget *m_page = nullptr;
    QStringList m_waitTexts;
};

// What the cash page's tests share besides the page.
namespace cashtest {

// Mode changes that never start over and tag blocks never sent again on their own, however
// loaded the machine; no stored settings; the scripted register without a script, its link
// up or down, nothing recorded.
[[nodiscard]] bool startTest(bool linkUp);
// The link down, and its report of it in, so that the next test starts it afresh.
void endTest();

ScriptedRegisterController &reg();
PromptRecorder &prompts();
QString text(const char *utf8);
QByteArray cp866(const char *utf8);

// The register's commands, but those of the mode changes, and their parameters.
QList<quint8> commands();
QList<QByteArray> paramsOf(quint8 code);
// How many prompts showed that text.
int promptsWith(const QString &message);

// An agent with every field set.
AgentData sampleAgent();

} // namespace cashtest
