// The fiscal-server manager's processing server stand-in as a program, for running the
// whole road on one machine: it answers the configurator's settings request with one
// allowed INN and one server, the fiscal server of the road. It prints the address it
// listens on, then one line per request.

#include "support/processingserverstub.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>

namespace {

// One stream serves the whole process, made at the first call. Each line written to it ends with
// Qt::endl, which also flushes, so a script reading through a pipe gets the line at once.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The endpoint keys the fiscal core reads, the same server inside and outside the shop.
QVariantMap connectionParams(const QUrl &server)
{
    const int port = server.port(server.scheme() == QLatin1String("https") ? 443 : 80);
    QVariantMap params;
    // Two rounds give six entries, from localIP to globalHttps, with equal values for both
    // prefixes.
    for (const QString &prefix : {QStringLiteral("local"), QStringLiteral("global")}) {
        params.insert(prefix + QStringLiteral("IP"), server.host());
        params.insert(prefix + QStringLiteral("Port"), port);
        // The value is the scheme's text, "http" or "https", not a boolean.
        params.insert(prefix + QStringLiteral("Https"), server.scheme());
    }
    return params;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "The fiscal-server manager on loopback. The account's password is taken from the "
            "environment variable KOVAR_REMOTE_PASSWORD."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption login(QStringLiteral("user"), QStringLiteral("The cashier's login."),
                                   QStringLiteral("name"));
    const QCommandLineOption ownSerial(QStringLiteral("client-id"),
                                       QStringLiteral("Client id (the own serial)."),
                                       QStringLiteral("id"));
    const QCommandLineOption inn(QStringLiteral("inn"), QStringLiteral("The allowed INN."),
                                 QStringLiteral("inn"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("The fiscal server: http(s)://host:port."),
                                    QStringLiteral("url"));
    parser.addOptions({port, login, ownSerial, inn, server});
    // On --help or an unknown option this call ends the process itself, so the code below sees
    // only options that were parsed.
    parser.process(app);

    const QUrl serverUrl(parser.value(server));
    // Being valid is not enough: "shop:5000" parses as a URL with the scheme "shop" and no host,
    // so the host and the scheme are checked as well.
    if (!serverUrl.isValid() || serverUrl.host().isEmpty()
        || (serverUrl.scheme() != QLatin1String("http")
            && serverUrl.scheme() != QLatin1String("https"))) {
        QTextStream(stderr) << "--server must be http(s)://host:port" << Qt::endl;
        return 2;
    }
    ProcessingServerStub stub;
    // An unset variable gives an empty password, and a missing --user or --client-id gives an
    // empty string; none of them stops the start.
    stub.setAccount({parser.value(login), qEnvironmentVariable("KOVAR_REMOTE_PASSWORD"),
                     parser.value(ownSerial)});
    stub.setConfig(ProcessingServerStub::configOf(
            {parser.value(inn)},
            {QVariantMap {{QStringLiteral("name"), QStringLiteral("road")},
                          {QStringLiteral("connectionParams"), connectionParams(serverUrl)}}}));
    if (!stub.listen(quint16(parser.value(port).toUInt()))) {
        qCritical("Cannot listen: %s", qPrintable(stub.errorString()));
        return 1;
    }
    QObject::connect(&stub, &ProcessingServerStub::requestHandled, [&stub](const QString &path) {
        // The signal carries only the path, so the method is read from the newest recorded
        // request. This relies on the request being in the list before the signal comes, as
        // constLast() must not be called on an empty list.
        const StubHttpRequest request = stub.requests().constLast();
        out() << request.method << ' ' << path << Qt::endl;
    });
    // The port is asked of the stub, not taken from the option: with the default 0 the option does
    // not tell which port was picked.
    out() << "listening on http://127.0.0.1:" << stub.port() << Qt::endl;
    return app.exec();
}
