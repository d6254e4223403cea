// The remote fiscal server stand-in as a program, for running the whole road on one
// machine. It prints the address it listens on, then one line per request.

#include "support/fiscalserverstub.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>

namespace {

QTextStream &out()
{
    // One stream serves the whole program. Its text is buffered, so each line ends with Qt::endl,
    // which flushes it to a reader waiting on a pipe.
    static QTextStream stream(stdout);
    return stream;
}

// Fills certificate and key from two PEM files. False means that a file gave nothing usable; the
// output arguments may already have been changed by then.
bool readTls(const QString &certificateFile, const QString &keyFile, QSslCertificate &certificate,
             QSslKey &key)
{
    // A file may hold several certificates, but only the first is served, so the server's own must
    // lead.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificateFile);
    QFile file(keyFile);
    if (certificates.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pem = file.readAll();
    certificate = certificates.first();
    // QSslKey has to be told the algorithm and is null when the PEM does not match it, so elliptic
    // curve is tried first and RSA second. A key of another kind ends as false.
    key = QSslKey(pem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Rsa);
    return !key.isNull();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "A remote fiscal server on loopback. The account's password is taken from the "
            "environment variable KOVAR_REMOTE_PASSWORD."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption certificate(QStringLiteral("tls-cert"),
                                         QStringLiteral("Serve HTTPS with this certificate."),
                                         QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("tls-key"),
                                 QStringLiteral("The certificate's private key."),
                                 QStringLiteral("file"));
    // The sample account supplies the defaults for login and client id, and below for the
    // password. The taxpayer number has no default and stays empty unless given.
    const FiscalServerStub::Account sample = FiscalServerStub::sampleAccount();
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The cashier's login."),
                                  QStringLiteral("name"), sample.user);
    const QCommandLineOption clientId(QStringLiteral("client-id"), QStringLiteral("Client id."),
                                      QStringLiteral("id"), sample.clientId);
    const QCommandLineOption inn(QStringLiteral("inn"), QStringLiteral("Taxpayer number."),
                                 QStringLiteral("inn"));
    parser.addOptions({port, certificate, key, user, clientId, inn});
    // This ends the program itself after --help or on an unknown option, so the code below sees
    // only arguments that parsed.
    parser.process(app);

    FiscalServerStub server;
    FiscalServerStub::Account account;
    account.user = parser.value(user);
    // The sample password is used only when the variable is not set; one set to an empty string
    // gives an empty password. An option would show the password in the process list.
    account.password = qEnvironmentVariable("KOVAR_REMOTE_PASSWORD", sample.password);
    account.clientId = parser.value(clientId);
    account.inn = parser.value(inn);
    // Set before listening, so that no request can be checked against another account.
    server.setAccount(account);

    const quint16 portNumber = quint16(parser.value(port).toUInt());
    bool listening = false;
    QString scheme = QStringLiteral("http");
    if (parser.isSet(certificate)) {
        QSslCertificate tlsCertificate;
        QSslKey tlsKey;
        // A certificate given without --tls-key ends here too, since the empty key file name
        // cannot be opened. The exit code is 2 for this and 1 when the port cannot be had.
        if (!readTls(parser.value(certificate), parser.value(key), tlsCertificate, tlsKey)) {
            qCritical("Cannot read the TLS certificate or its key");
            return 2;
        }
        listening = server.listenTls(tlsCertificate, tlsKey, portNumber);
        scheme = QStringLiteral("https");
    } else {
        listening = server.listen(portNumber);
    }
    if (!listening) {
        qCritical("Cannot listen: %s", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &FiscalServerStub::requestHandled, [&server](const QString &path) {
        // The signal carries only the path, so the method is read from the newest recorded
        // request. This relies on the server recording a request before it emits the signal.
        const StubHttpRequest request = server.requests().constLast();
        out() << request.method << ' ' << path << Qt::endl;
    });
    // The port is asked of the server, not taken from the option, because with the default 0 the
    // real number is known only after listening. A script can wait for this line before it sends
    // requests.
    out() << "listening on " << scheme << "://127.0.0.1:" << server.port() << Qt::endl;
    return app.exec();
}
