// Asks whether another instance runs, says so, and stays until its input closes.
#include "qtsolutions/qtsinglecoreapplication.h"

#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QtSingleCoreApplication app(QStringLiteral("qtsolutions-probe"), argc, argv);
    const bool running = app.isRunning();
    printf("%s\n", running ? "running" : "alone");
    fflush(stdout);
    if (running)
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    return app.exec();
}
