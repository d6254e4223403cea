#include "support/receiptfolder.h"

#include <QRegularExpression>

ReceiptFolder::ReceiptFolder(const QString &path)
    : m_dir(path)
{
    m_dir.mkpath(QStringLiteral("."));
    const QRegularExpression pattern(QStringLiteral("^receipt-(\\d+)\\."));
    for (const QString &name : m_dir.entryList({QStringLiteral("receipt-*")}, QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            m_next = qMax(m_next, match.captured(1).toInt() + 1);
    }
}

QString ReceiptFolder::nextFile(const QString &suffix) const
{
    return m_dir.filePath(
            QStringLiteral("receipt-%1.%2").arg(m_next, 4, 10, QLatin1Char('0')).arg(suffix));
}
