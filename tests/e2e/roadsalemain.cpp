// One sale through kovar on the road, as a point-of-sale program makes it, for tools that
// need a receipt: it connects with the configurator's port settings of the profile folder
// (ALLUSERSPROFILE), sells the road's sample check and leaves the registration mode.

#include "registerclient.h"
#include "roadsale.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    RegisterClient client;
    if (!client.connect()) {
        err << "The register does not answer" << Qt::endl;
        return 1;
    }
    FrCommandsController &register_ = client.controller();
    if (client.code(register_.sendSetModeCommand(REGISTRATION_MODE)) != 0) {
        err << "The register refused the registration mode" << Qt::endl;
        return 1;
    }
    for (const SaleStep &step : saleSteps(QStringLiteral("buyer@example.com"))) {
        const int code = client.code(step.send(register_));
        if (code != 0) {
            err << "The register refused the step \"" << step.name << "\": " << code << Qt::endl;
            return 1;
        }
    }
    client.code(register_.sendModeExitCommand());
    QTextStream(stdout) << "sold" << Qt::endl;
    return 0;
}
