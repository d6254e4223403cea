// Writes a file as root's programs do (qtkit::DurableFile), once, then again after each
// command it is given has run: "durablewriter <file> [<command>]...", each command one
// argument, a program and its arguments split at spaces. It says of each write, one line
// each, "written" or "refused: <why>", all within one process, which keeps whatever it
// found out at the first write; a command that fails ends it with "failed: <command>".
#include "qtkit/durablefile.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace {

void write(const QString &file)
{
    QString error;
    const bool written = qtkit::DurableFile::write(file, "written\n", &error);
    std::printf("%s\n", written ? "written" : qPrintable(QStringLiteral("refused: ") + error));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: durablewriter <file> [<command>]...\n");
        return 2;
    }
    const QString file = arguments.first();
    write(file);
    for (const QString &command : arguments.mid(1)) {
        QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString program = words.isEmpty() ? QString() : words.takeFirst();
        QProcess process;
        // What it tells is not among the writes'.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, words);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            std::printf("failed: %s\n", qPrintable(command));
            return 1;
        }
        write(file);
    }
    return 0;
}
