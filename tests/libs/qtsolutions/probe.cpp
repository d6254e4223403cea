// Asks whether another instance runs, says so, and stays until its input closes. With
// --widgets it is a widgets application whose id is its program's path, as the
// configurator's; else a core application with an id of its own, as the service's.
#include "qtsolutions/qtsingleapplication.h"
#include "qtsolutions/qtsinglecoreapplication.h"

#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char **argv)
{
    const bool widgets = argc > 1 && std::strcmp(argv[1], "--widgets") == 0;
    std::unique_ptr<QCoreApplication> app;
    bool running = false;
    if (widgets) {
        auto *single = new QtSingleApplication(argc, argv);
        app.reset(single);
        running = single->isRunning();
    } else {
        auto *single = new QtSingleCoreApplication(QStringLiteral("qtsolutions-probe"), argc, argv);
        app.reset(single);
        running = single->isRunning();
    }
    printf("%s\n", running ? "running" : "alone");
    fflush(stdout);
    if (running)
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, app.get(), &QCoreApplication::quit);
    return app->exec();
}
