// A bare Qt Widgets window as ventrix_cost's yardstick: a maximised main window whose only
// content is a tab widget of 8 tabs, each with a label and a button, in the Fusion style
// that ventrix uses too.

#include "windowprobe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    auto *tabs = new QTabWidget;
    for (int i = 1; i <= 8; ++i) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QStringLiteral("Страница %1").arg(i)));
        layout->addWidget(new QPushButton(QStringLiteral("Кнопка %1").arg(i)));
        layout->addStretch();
        tabs->addTab(page, QStringLiteral("Вкладка %1").arg(i));
    }
    window.setCentralWidget(tabs);
    WindowProbe probe([tabs](QWidget *) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            WindowProbe::settle();
        }
    });
    window.showMaximized();
    return app.exec();
}
