/*
 * Collects bytes in m_path until a line end, a NUL or end() completes them; m_path and m_skipping
 * carry an unfinished announcement from one read() to the next.
 */
#include "widgets/reports/receiptpathreader.h"

#include <QDebug>

QStringList ReceiptPathReader::read(const QByteArray &bytes)
{
    QStringList paths;
    for (const char byte : bytes) {
        if (byte == '\n' || byte == '\r') {
            // For a CR LF pair the second call finds m_path empty and adds nothing.
            complete(paths);
            m_skipping = false;
        } else if (m_skipping) {
            continue;
        } else if (byte == '\0') {
            complete(paths);
            m_skipping = true;
        } else if (m_path.size() == MaxPathBytes) {
            qWarning() << "RECEIPT_PATH_TOO_LONG" << m_path.left(64);
            m_path.clear();
            m_skipping = true;
        } else {
            m_path.append(byte);
        }
    }
    return paths;
}

QStringList ReceiptPathReader::end()
{
    QStringList paths;
    complete(paths);
    m_skipping = false;
    return paths;
}

void ReceiptPathReader::complete(QStringList &paths)
{
    // Decoded only when whole, since a read may end inside a multi-byte character.
    const QString path = QString::fromUtf8(m_path).trimmed();
    m_path.clear();
    if (!path.isEmpty())
        paths.append(path);
}
