#pragma once

#include "support/pageinput.h"

#include "widgets/cash/cashmodewidget.h"

#include <QObject>
#include <QStringList>
#include <QtTest>

#include <memory>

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
