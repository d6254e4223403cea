#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTextStream;

// Process-wide log setup. Messages go through Qt's message log; once initLog has run
// they also go, with time, level, file, line and function, to a file under the given path.
// The file is its owner's alone (it may hold what a register or the bus said), and it is
// bounded: past MaxFileSize it is moved aside and a new one begun.
class LoggerManager
{
public:
    enum DebugOut { NoOut = 0, ConsoleOut = 1 };
    static constexpr qint64 MaxFileSize = 2 * 1024 * 1024;

    // ConsoleOut keeps printing to standard error besides the file.
    static void setDebugOuts(int outs);
    // path: folder of the log file; maxFiles: how many old files are kept beside it, the
    // oldest dropped; level: lowest message type that is written.
    static bool initLog(const QString &path, unsigned maxFiles, QtMsgType level);
    static void releaseLog();
    static QString logFilePath();
    // Whether debug lines are written at all: the text of frames and documents, which
    // only they show, is then not worth making.
    static bool isDebugEnabled();
};

// QDebug helpers: qDebug() << logvariant(v) << logtab << logbinary(bytes, "CP866");
struct logvariant
{
    explicit logvariant(const QVariant &v)
        : value(v)
    { }
    QVariant value;
};
struct logbinary
{
    explicit logbinary(const QByteArray &b, const char *codecName = "UTF-8")
        : bytes(b)
        , codec(codecName)
    { }
    QByteArray bytes;
    const char *codec;
};
struct loglist
{
    explicit loglist(const QStringList &l)
        : list(l)
    { }
    QStringList list;
};

QDebug operator<<(QDebug dbg, const logvariant &v);
QDebug operator<<(QDebug dbg, const logbinary &b);
QDebug operator<<(QDebug dbg, const loglist &l);
QTextStream &logtab(QTextStream &stream);
