/*
 * Builds client ids in pairs, the full id and a log name without the secret part. The secret is
 * random for a transient id and computed from the account for a persistent one, and later steps
 * keep the two names in parallel.
 */
#include "relayd/relaydclientid.h"

#include "relayd/relaydaccount.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace bus {

namespace {

// Hex digits of the secret part: 128 bits, beyond guessing.
constexpr int SecretDigits = 32;
// Hex digits of a presence key: 64 bits, unique among the clients of one bus.
constexpr int PresenceKeyDigits = 16;

QString randomHex()
{
    // 32 digits make four words of 32 bits, 16 bytes, each written as two hex digits.
    quint32 words[SecretDigits / 8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

} // namespace

RelaydClientId::RelaydClientId(const QString &id, const QString &logName)
    : m_id(id)
    , m_logName(logName)
{ }

RelaydClientId RelaydClientId::transient(const QString &clientName, const QString &role)
{
    const QString logName = QStringLiteral("%1.%2.%3")
                                    .arg(clientName, role)
                                    .arg(QCoreApplication::applicationPid());
    return RelaydClientId(logName + QLatin1Char('.') + randomHex(), logName);
}

RelaydClientId RelaydClientId::persistent(const QString &clientName, const QString &role,
                                          const RelaydAccount &account)
{
    const QString logName = clientName + QLatin1Char('.') + role;
    if (!account.isValid())
        return RelaydClientId(logName, logName);
    // The password is the key, so the same account, client name and role give the same id after a
    // restart, while a changed password gives another id and thus another session. The zero byte
    // keeps user and name apart: "ab" with "c" differs from "a" with "bc".
    QMessageAuthenticationCode secret(QCryptographicHash::Sha256, account.password().toUtf8());
    secret.addData(account.user().toUtf8() + '\0' + logName.toUtf8());
    return RelaydClientId(logName + QLatin1Char('.')
                                  + QString::fromLatin1(secret.result().toHex().left(SecretDigits)),
                          logName);
}

QString RelaydClientId::presenceKey() const
{
    // Hashes the whole id, secret and number included, so numbered ids get keys of their own.
    return QString::fromLatin1(QCryptographicHash::hash(m_id.toUtf8(), QCryptographicHash::Sha256)
                                       .toHex()
                                       .left(PresenceKeyDigits));
}

RelaydClientId RelaydClientId::numbered(int number) const
{
    // Both names take the suffix, so the log tells the connections apart too.
    const QString suffix = QLatin1Char('.') + QString::number(number);
    return RelaydClientId(m_id + suffix, m_logName + suffix);
}

} // namespace bus
