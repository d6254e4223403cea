#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// Certificates made for one test process with openssl: a test CA, a server
// certificate it signed for 127.0.0.1 and localhost, and a self-signed certificate
// for the same names that nobody trusts. Nothing is installed anywhere: whoever is to
// trust the CA is given it.
//
//     TestCertificates certificates;
//     QVERIFY2(certificates.generate(), qPrintable(certificates.errorString()));
class TestCertificates
{
public:
    TestCertificates();

    bool generate();
    QString errorString() const { return m_error; }

    QSslCertificate caCertificate() const { return m_ca; }
    QSslCertificate serverCertificate() const { return m_server; }
    QSslKey serverKey() const { return m_serverKey; }
    QSslCertificate untrustedCertificate() const { return m_untrusted; }
    QSslKey untrustedKey() const { return m_untrustedKey; }

    // The files, for programs started as processes.
    QString caFile() const;
    QString serverCertificateFile() const;
    QString serverKeyFile() const;

private:
    bool openssl(const QStringList &arguments);
    QString path(const QString &name) const;
    bool readCertificate(const QString &name, QSslCertificate &out);
    bool readKey(const QString &name, QSslKey &out);

    QTemporaryDir m_dir;
    QString m_error;
    QSslCertificate m_ca;
    QSslCertificate m_server;
    QSslKey m_serverKey;
    QSslCertificate m_untrusted;
    QSslKey m_untrustedKey;
};
