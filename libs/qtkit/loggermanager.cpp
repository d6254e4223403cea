/*
 * Takes over Qt's message handler and writes the messages that pass the level as lines to a log
 * file, to standard error or to both. initLog() prepares the folder, moves older logs aside, opens
 * the file and only then installs writeMessage(); releaseLog() puts the earlier handler back and
 * closes the file. They share one LogState under one mutex, since messages come from several
 * threads. A write that brings the file to MaxFileSize also rotates it, inside writeMessage()
 * itself.
 */
#include "qtkit/loggermanager.h"

#include "qtkit/dircreator.h"
#include "qtkit/folderownerrights.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LogState
{
    QMutex mutex;
    QFile file;
    // Stays set after the file is closed, so logFilePath() asks the file, not this, whether there
    // is a log.
    QString path;
    unsigned maxFiles = 0;
    int outs = LoggerManager::ConsoleOut;
    QtMsgType level = QtDebugMsg;
    QtMessageHandler previous = nullptr;
    // Keeps a second initLog() from installing again: Qt would then return writeMessage itself as
    // the previous handler, and releaseLog() could not restore the real one.
    bool installed = false;
};

LogState &state()
{
    // Built at first use, so it is ready even for a call made while other static objects are still
    // being constructed.
    static LogState s;
    return s;
}

// QtMsgType is not ordered by severity: QtInfoMsg (4) ranks between debug and warning.
int severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    return 0;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "";
}

// Keeps at most maxFiles old logs beside the current one: name.log.1 is the newest.
void rotate(const QString &path, unsigned maxFiles)
{
    if (!QFileInfo::exists(path))
        return;
    if (maxFiles == 0) {
        QFile::remove(path);
        return;
    }
    // Works from the oldest down, so that each target name is free, as QFile::rename does not
    // overwrite. With maxFiles 3: .3 is removed, .2 becomes .3, .1 becomes .2, and the current log
    // becomes .1.
    QFile::remove(QStringLiteral("%1.%2").arg(path).arg(maxFiles));
    for (unsigned i = maxFiles; i > 1; --i)
        QFile::rename(QStringLiteral("%1.%2").arg(path).arg(i - 1),
                      QStringLiteral("%1.%2").arg(path).arg(i));
    QFile::rename(path, path + QStringLiteral(".1"));
}

// Owner-only from its creation on; a file an older version left readable to all is
// closed to them.
bool openFile(LogState &s)
{
    const int fd = ::open(QFile::encodeName(s.path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // The mode given to open() counts only for a file it creates, hence the fchmod. QFile owns the
    // descriptor only once its open() succeeds; until then it is closed by hand.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0
        || !s.file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                        QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void writeMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &s = state();
    QMutexLocker locker(&s.mutex);
    // With the level at QtInfoMsg (1), debug (0) is dropped and a warning (2) passes. The raw enum
    // values would drop the warning, being 1 against 4.
    if (severity(type) < severity(s.level) && type != QtFatalMsg)
        return;
    // The arg() with several strings fills all places in one pass, so a "%1" inside the message
    // stays as it is. File and function are null where Qt is built to leave out the context.
    const QString line
            = QStringLiteral("%1 %2 [%3] %4:%5 %6: %7\n")
                      .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                           QLatin1String(levelName(type)),
                           QString::number(quintptr(QThread::currentThreadId()), 16),
                           QLatin1String(context.file ? context.file : ""),
                           QString::number(context.line),
                           QLatin1String(context.function ? context.function : ""), message);
    const QByteArray bytes = line.toUtf8();
    if (s.file.isOpen()) {
        s.file.write(bytes);
        // Flushed line by line, so that the last ones survive a crash or the abort that follows a
        // fatal message.
        s.file.flush();
        // Checked after the write, so the line that crosses the limit (2097152 bytes) stays whole
        // in the old file.
        if (s.file.size() >= LoggerManager::MaxFileSize) {
            s.file.close();
            const qtkit::FolderOwnerRights rights(s.path);
            if (rights.isHeld()) {
                rotate(s.path, s.maxFiles);
                openFile(s);
            }
        }
    }
    // Standard error also stands in when no file is open, even with NoOut, so that a failed
    // reopening loses no messages.
    if (s.outs & LoggerManager::ConsoleOut || !s.file.isOpen()) {
        fputs(bytes.constData(), stderr);
        fflush(stderr);
    }
}

} // namespace

void LoggerManager::setDebugOuts(int outs)
{
    QMutexLocker locker(&state().mutex);
    state().outs = outs;
}

bool LoggerManager::initLog(const QString &path, unsigned maxFiles, QtMsgType level)
{
    LogState &s = state();
    {
        QMutexLocker locker(&s.mutex);
        s.level = level;
        if (s.file.isOpen())
            s.file.close();
        // Held to the end of the block, so that making the folder, rotating and opening all happen
        // under these rights.
        const qtkit::FolderOwnerRights rights(path);
        if (!rights.isHeld() || !qtkit::DirCreator::checkAndCreate(path))
            return false;
        const QString name = QCoreApplication::applicationName().isEmpty()
                                     ? QStringLiteral("app")
                                     : QCoreApplication::applicationName();
        s.path = QDir(path).filePath(name + QStringLiteral(".log"));
        s.maxFiles = maxFiles;
        rotate(s.path, maxFiles);
        if (!openFile(s))
            return false;
        if (!s.installed) {
            s.previous = qInstallMessageHandler(writeMessage);
            s.installed = true;
        }
    }
    return true;
}

void LoggerManager::releaseLog()
{
    LogState &s = state();
    QMutexLocker locker(&s.mutex);
    if (s.installed) {
        qInstallMessageHandler(s.previous);
        s.installed = false;
    }
    s.file.close();
}

QString LoggerManager::logFilePath()
{
    QMutexLocker locker(&state().mutex);
    return state().file.isOpen() ? state().path : QString();
}

bool LoggerManager::isDebugEnabled()
{
    if (!QLoggingCategory::defaultCategory()->isDebugEnabled())
        return false;
    LogState &s = state();
    QMutexLocker locker(&s.mutex);
    // Without the handler installed, the level set here filters nothing, so only Qt's category
    // decides.
    return !s.installed || severity(s.level) <= severity(QtDebugMsg);
}

QDebug operator<<(QDebug dbg, const logvariant &v)
{
    dbg << v.value;
    return dbg;
}

QDebug operator<<(QDebug dbg, const logbinary &b)
{
    // An unknown codec name gives null; the bytes are then read as Latin-1, which has a character
    // for every byte.
    QTextCodec *codec = QTextCodec::codecForName(b.codec);
    const QString text = codec ? codec->toUnicode(b.bytes) : QString::fromLatin1(b.bytes);
    QDebugStateSaver saver(dbg);
    dbg.noquote() << text << "[" << b.bytes.toHex(' ') << "]";
    return dbg;
}

QDebug operator<<(QDebug dbg, const loglist &l)
{
    QDebugStateSaver saver(dbg);
    dbg.noquote() << l.list.join(QStringLiteral(", "));
    return dbg;
}

QTextStream &logtab(QTextStream &stream)
{
    return stream << '\t';
}
