/*
 * Numbers receipt files and writes them whole. The folder is scanned once, in the constructor;
 * after that the count lives in memory and moves only with takeNumber, so paths asked for in
 * between share one number.
 */
#include "support/receiptfolder.h"

#include "qtkit/dircreator.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

ReceiptFolder::ReceiptFolder(const QString &path)
    : m_dir(path)
{
    qtkit::DirCreator::checkAndCreate(m_dir.absolutePath());
    const QRegularExpression pattern(QStringLiteral("^receipt-(\\d+)\\."));
    // With receipt-0007.txt and receipt-0012.png there, m_next ends at 13; names without digits
    // and a dot after the dash are passed over.
    for (const QString &name : m_dir.entryList({QStringLiteral("receipt-*")}, QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            m_next = qMax(m_next, match.captured(1).toInt() + 1);
    }
}

QString ReceiptFolder::nextFile(const QString &suffix) const
{
    // Four digits are the least, not the most: 7 gives 0007, 12345 stays as it is.
    return m_dir.filePath(
            QStringLiteral("receipt-%1.%2").arg(m_next, 4, 10, QLatin1Char('0')).arg(suffix));
}

bool ReceiptFolder::write(const QString &file, const QByteArray &content, QString *error)
{
    // Must be asked before commit() puts the file in place. The chain below stops at its first
    // failure, and without commit() an earlier file keeps its content.
    const bool isNew = !QFileInfo::exists(file);
    QSaveFile out(file);
    // QSaveFile gives a new file what the umask leaves of 0666.
    const bool written = out.open(QIODevice::WriteOnly)
                         && (!isNew || out.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
                         && out.write(content) == content.size() && out.commit();
    if (!written && error)
        *error = out.errorString();
    return written;
}
