#include "widgets/reports/receiptpicture.h"

#include "qtkit/filedescriptor.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether a picture of this size may be decoded and shown at the width.
bool fits(const QSize &size, int width)
{
    if (size.width() > ReceiptPicture::MaxSide || size.height() > ReceiptPicture::MaxSide)
        return false;
    const qint64 shownHeight = qint64(size.height()) * width / size.width();
    return qint64(size.width()) * size.height() <= ReceiptPicture::MaxPixels
           && width * shownHeight <= ReceiptPicture::MaxPixels;
}

// The content of the regular file that the path names; false, logged, for anything else
// and for a file beyond the byte bound.
bool readRegularFile(const QString &path, QByteArray &content)
{
    // Without waiting: opening a pipe that has no writer, or some devices, would hold the
    // page's thread until somebody else acts. A link to a regular file is still followed.
    const qtkit::FileDescriptor file(::open(QFile::encodeName(path).constData(),
                                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) {
        qWarning() << "RECEIPT_FILE_NOT_OPENED" << path << errnoText();
        return false;
    }
    // What was opened counts, not what the path names by now.
    struct stat info = {};
    if (::fstat(file.fd(), &info) != 0) {
        qWarning() << "RECEIPT_FILE_NOT_OPENED" << path << errnoText();
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        qWarning() << "RECEIPT_FILE_NOT_REGULAR" << path;
        return false;
    }
    if (info.st_size > ReceiptPicture::MaxFileBytes) {
        qWarning() << "RECEIPT_FILE_TOO_LARGE" << path << qint64(info.st_size);
        return false;
    }
    QFile opened;
    if (!opened.open(file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        qWarning() << "RECEIPT_FILE_NOT_OPENED" << path << opened.errorString();
        return false;
    }
    // The file may have grown since its size was taken.
    content = opened.read(ReceiptPicture::MaxFileBytes + 1);
    if (content.size() > ReceiptPicture::MaxFileBytes) {
        qWarning() << "RECEIPT_FILE_TOO_LARGE" << path << content.size();
        return false;
    }
    if (opened.error() != QFileDevice::NoError) {
        qWarning() << "RECEIPT_FILE_NOT_READ" << path << opened.errorString();
        return false;
    }
    return true;
}

} // namespace

QImage ReceiptPicture::load(const QString &path, int width)
{
    QByteArray content;
    if (!readRegularFile(path, content))
        return QImage();
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size, before anything is decoded; a format that cannot tell it is not
    // trusted with a decode.
    const QSize size = reader.size();
    if (size.isEmpty()) {
        qWarning() << "RECEIPT_PICTURE_LOADED" << false << reader.errorString();
        return QImage();
    }
    if (!fits(size, width)) {
        qWarning() << "RECEIPT_PICTURE_TOO_LARGE" << path << size;
        return QImage();
    }
    QImage picture = reader.read();
    // A header may tell another size than the picture has.
    const bool loaded = !picture.isNull() && fits(picture.size(), width);
    qWarning() << "RECEIPT_PICTURE_LOADED" << loaded << picture.size();
    if (!loaded)
        return QImage();
    picture = picture.scaledToWidth(width, Qt::SmoothTransformation);
    qWarning() << "RECEIPT_PICTURE_SCALED" << picture.size();
    return picture;
}
