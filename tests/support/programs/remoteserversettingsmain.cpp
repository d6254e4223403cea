// Writes the remote fiscal server's endpoint and account into the bus object
// "settings.zunder", as the configurator's fiscal-server pages do, keeping the other
// keys of the object. The password comes from the environment variable
// KOVAR_REMOTE_PASSWORD, so that it never shows in a process list.

#include "support/busobjects.h"
#include "support/remoteserversettings.h"

#include "relayd/relaydobject.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <QUrl>

// Exits with 2 when the URL is unusable, before the bus is touched, with 1 when publishing fails,
// and with 0 once the object is published.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Points kovar at a remote fiscal server (after kovar's restart)."));
    parser.addHelpOption();
    const QCommandLineOption url(QStringLiteral("url"),
                                 QStringLiteral("The server: http(s)://host:port."),
                                 QStringLiteral("url"));
    const QCommandLineOption local(QStringLiteral("local"),
                                   QStringLiteral("Use the local endpoint (default: global)."));
    const QCommandLineOption clientId(QStringLiteral("client-id"), QStringLiteral("Client id."),
                                      QStringLiteral("id"));
    const QCommandLineOption cashier(QStringLiteral("user"), QStringLiteral("The cashier's login."),
                                     QStringLiteral("name"));
    const QCommandLineOption inn(QStringLiteral("inn"), QStringLiteral("Taxpayer number."),
                                 QStringLiteral("inn"));
    parser.addOptions({url, local, clientId, cashier, inn});
    parser.process(app);

    const QUrl server(parser.value(url));
    const bool https = server.scheme() == QLatin1String("https");
    // Without --url the value is empty, which makes an invalid QUrl, so a forgotten option ends
    // here too.
    if (!server.isValid() || (!https && server.scheme() != QLatin1String("http"))
        || server.host().isEmpty()) {
        QTextStream(stderr) << "--url must be http(s)://host:port" << Qt::endl;
        return 2;
    }
    RemoteServerSettings settings;
    settings.endpoint
            = parser.isSet(local) ? RemoteServerSettings::Local : RemoteServerSettings::Global;
    settings.scheme = server.scheme();
    settings.host = server.host();
    settings.port = quint16(server.port(https ? 443 : 80));
    settings.clientId = parser.value(clientId);
    settings.cashier = parser.value(cashier);
    settings.password = qEnvironmentVariable("KOVAR_REMOTE_PASSWORD");
    settings.inn = parser.value(inn);

    const QString clientName = QStringLiteral("remoteserversettings");
    bus::RelaydObject object;
    // Loading has to come before applyTo(), which starts from the content the object holds by
    // then. Publishing without it would replace the stored settings with these few keys alone.
    loadBusObject(RemoteServerSettings::OBJECT_NAME, clientName, object);
    // Set after the load, so the name does not depend on what was loaded.
    object.setName(RemoteServerSettings::OBJECT_NAME);
    object.setContent(settings.applyTo(object.content()));
    // From here on the fields describe this publication and take the place of whatever the load
    // brought in.
    object.setPublisher(clientName);
    object.setDateTime(QDateTime::currentDateTime());
    object.setStored(true);
    object.setIsLogged(false);
    object.genUid();
    QString error;
    // The success line is printed only after this returns true, so a caller may take that line, or
    // exit code 0, as the sign that the settings went out.
    if (!publishBusObject(object, clientName, &error)) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "settings.zunder now points at " << server.toString() << Qt::endl;
    return 0;
}
