// The print service stand-in as a program, for running the whole road on one machine:
// it writes every receipt it is sent into the given folder and names the file.

#include "support/printservicestub.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "Usage: printservicestub <receipt folder>" << Qt::endl;
        return 2;
    }
    PrintServiceStub printService(arguments.at(1));
    QObject::connect(&printService, &PrintServiceStub::documentPrinted, [](const QString &file) {
        QTextStream(stdout) << "printed " << file << Qt::endl;
    });
    if (!printService.start())
        return 1;
    return app.exec();
}
