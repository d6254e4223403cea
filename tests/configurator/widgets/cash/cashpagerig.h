#pragma once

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
        T *found = findWidget<T>(name);
        if (!found)
            qFatal("No widget %s on the cash page", name);
        return found;
    }

    void click(const char *button);
    // Clicks the tab of that object name in the tab bar of its tab widget.
    void showTab(const char *tab);
    // With the keyboard: the first item, then down to index.
    void choose(const char *combo, int index);
    // Selects the whole text and types the value as the box shows it.
    void setValue(const char *spinBox, double value);
    void type(const char *lineEdit, const QString &text);

    // The wait box shown now; empty when none is.
    QString waitText() const;
    // Every wait box shown since the rig was built, in order.
    QStringList waitTexts() const { return m_waitTexts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template<typename T>
    T *findWidget(const char *name) const
    {
        return m_page->findChild<T *>(QLatin1String(name));
    }

    std::unique_ptr<MainWindow> m_window;
    CashModeWidget *m_page = nullptr;
    QStringList m_waitTexts;
};
