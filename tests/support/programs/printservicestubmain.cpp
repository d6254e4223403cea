// The print service stand-in as a program, for running the whole road on one machine:
// it writes every receipt it is sent into the given folder and names the file; for the
// receipt-image printer kind it draws the picture too and names that.

#include "support/printservicestub.h"

#include "qtkit/termsignalwatcher.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The pictures are drawn in memory: the stand-in never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    // The image printer until the settings object names another kind.
    const bool images = arguments.removeAll(QStringLiteral("--images")) > 0;
    if (arguments.size() != 2) {
        QTextStream(stderr) << "Usage: printservicestub [--images] <receipt folder>" << Qt::endl;
        return 2;
    }
    PrintServiceStub printService(arguments.at(1));
    printService.setImagePrinterFirst(images);
    const auto say
            = [](const QString &file) { QTextStream(stdout) << "printed " << file << Qt::endl; };
    QObject::connect(&printService, &PrintServiceStub::documentPrinted, say);
    QObject::connect(&printService, &PrintServiceStub::imageDrawn, say);
    // Stopped by a signal, it leaves the bus as a print service that is done: its session
    // ends, and the receipts sent from now on wait for the next one.
    qtkit::TermSignalWatcher terminations;
    QObject::connect(&terminations, &qtkit::TermSignalWatcher::terminationRequested, &app,
                     &QCoreApplication::quit);
    if (!printService.start())
        return 1;
    return app.exec();
}
