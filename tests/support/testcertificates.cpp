/*
 * Makes a test CA, a server certificate signed by it and an unrelated self-signed one by running
 * the openssl program, then loads them into Qt objects. generate() does this as one chain: the
 * extensions file, four openssl runs, then the reads of the PEM files in the temporary folder. The
 * first step that fails ends the chain and puts its reason in m_error. The certificates and keys
 * are therefore complete only after generate() has returned true, and their files last no longer
 * than the object.
 */
#include "support/testcertificates.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Each run has this limit to itself, so the four runs of generate() may wait about 4 x 30 s = 2
// minutes in all.
constexpr int OpensslWaitMs = 30000;
const QString Names = QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost");

// Elliptic-curve keys: generated in an instant, unlike RSA ones.
QStringList newKey()
{
    // With -nodes the key is written unencrypted: openssl asks for no passphrase, and readKey()
    // can load the file without one.
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
}

} // namespace

TestCertificates::TestCertificates() = default;

// This path and the two below are the same before and after generate(), but the files exist only
// once it has written them.
QString TestCertificates::caFile() const
{
    return path(QStringLiteral("ca.pem"));
}

QString TestCertificates::serverCertificateFile() const
{
    return path(QStringLiteral("server.pem"));
}

QString TestCertificates::serverKeyFile() const
{
    return path(QStringLiteral("server.key"));
}

bool TestCertificates::generate()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    // The signing run takes the server certificate's extensions from this file; openssl does not
    // copy them from a signing request unless told to.
    QFile extensions(path(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write((Names
                             + QStringLiteral("\nbasicConstraints=CA:FALSE\n"
                                              "keyUsage=critical,digitalSignature\n"
                                              "extendedKeyUsage=serverAuth\n"))
                                    .toUtf8())
                   < 0) {
        m_error = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return false;
    }
    // Closing flushes the buffered text, which openssl must find on disk when it opens the file by
    // name.
    extensions.close();

    const QString days = QStringLiteral("2");
    // The order matters up to the third run: it signs server.csr with ca.key and ca.pem, which the
    // first two runs write. The fourth certificate is signed with its own key, so it carries the
    // right names but no chain leads from it to the CA. The reads come last, when their files are
    // there.
    return openssl(QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + newKey()
                   + QStringList {QStringLiteral("-keyout"), path(QStringLiteral("ca.key")),
                                  QStringLiteral("-out"), caFile(), QStringLiteral("-days"), days,
                                  QStringLiteral("-subj"), QStringLiteral("/CN=Kovar Test CA"),
                                  QStringLiteral("-addext"),
                                  QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                  QStringLiteral("-addext"),
                                  QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
           && openssl(QStringList {QStringLiteral("req"), QStringLiteral("-new")} + newKey()
                      + QStringList {QStringLiteral("-keyout"), serverKeyFile(),
                                     QStringLiteral("-out"), path(QStringLiteral("server.csr")),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=localhost")})
           && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       path(QStringLiteral("server.csr")), QStringLiteral("-CA"), caFile(),
                       QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")),
                       QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                       serverCertificateFile(), QStringLiteral("-days"), days,
                       QStringLiteral("-extfile"), extensions.fileName()})
           && openssl(QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + newKey()
                      + QStringList {QStringLiteral("-keyout"), path(QStringLiteral("other.key")),
                                     QStringLiteral("-out"), path(QStringLiteral("other.pem")),
                                     QStringLiteral("-days"), days, QStringLiteral("-subj"),
                                     QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                                     Names})
           && readCertificate(QStringLiteral("ca.pem"), m_ca)
           && readCertificate(QStringLiteral("server.pem"), m_server)
           && readKey(QStringLiteral("server.key"), m_serverKey)
           && readCertificate(QStringLiteral("other.pem"), m_untrusted)
           && readKey(QStringLiteral("other.key"), m_untrustedKey);
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("openssl is not installed");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    // Success means that the program started, ended in time, did not crash and returned 0. One
    // still running after the limit is killed when process goes out of scope.
    if (!process.waitForFinished(OpensslWaitMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // The first argument is the subcommand, such as req, which tells the runs apart in the
        // message.
        m_error = QStringLiteral("openssl %1 failed: %2 %3")
                          .arg(arguments.value(0), process.errorString(),
                               QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

QString TestCertificates::path(const QString &name) const
{
    return m_dir.filePath(name);
}

bool TestCertificates::readCertificate(const QString &name, QSslCertificate &out)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path(name));
    // fromPath() gives an empty list for a missing or unreadable file and one entry for each
    // certificate in it, so this also turns down a file that holds several.
    if (certificates.size() != 1) {
        m_error = QStringLiteral("cannot read the certificate %1").arg(name);
        return false;
    }
    out = certificates.first();
    return true;
}

bool TestCertificates::readKey(const QString &name, QSslKey &out)
{
    QFile file(path(name));
    // The algorithm has to match the one newKey() asks for, or the key comes out null. A file that
    // does not open leaves out untouched, which on a first generate() is null too, so the one
    // check below covers both cases.
    if (file.open(QIODevice::ReadOnly))
        out = QSslKey(&file, QSsl::Ec);
    if (out.isNull()) {
        m_error = QStringLiteral("cannot read the key %1").arg(name);
        return false;
    }
    return true;
}
