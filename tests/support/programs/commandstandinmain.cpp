// Stands in for a command-line program in tests (see CommandStandIn). Copied under the
// program's name into a folder of its own, it appends its argument list to "<name>.calls"
// beside itself and answers from "<name>.script" there: a JSON object whose keys are
// argument lists joined by blanks, each with a list of answers
// {"output": text, "errorOutput": text, "exitCode": n, "delayMs": n, "waitFor": path} taken
// one per call, the last repeating; with "waitFor" the run answers once that file exists.
// An argument list without answers exits with 0 and prints nothing.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>

namespace {
constexpr int WaitForLimitMs = 120000;
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QByteArray call
            = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);

    QFile calls(base + QStringLiteral(".calls"));
    int earlier = 0;
    if (calls.open(QIODevice::ReadOnly)) {
        while (!calls.atEnd())
            earlier += calls.readLine().trimmed() == call ? 1 : 0;
        calls.close();
    }
    if (!calls.open(QIODevice::Append) || calls.write(call + '\n') < 0) {
        fprintf(stderr, "cannot record the call\n");
        return 127;
    }
    calls.close();

    QFile scriptFile(base + QStringLiteral(".script"));
    QJsonObject script;
    if (scriptFile.open(QIODevice::ReadOnly))
        script = QJsonDocument::fromJson(scriptFile.readAll()).object();
    const QJsonArray answers = script.value(arguments.join(QLatin1Char(' '))).toArray();
    if (answers.isEmpty())
        return 0;
    const QJsonObject answer = answers.at(qMin(earlier, answers.size() - 1)).toObject();
    QThread::msleep(ulong(answer.value(QStringLiteral("delayMs")).toInt()));
    const QString waitFor = answer.value(QStringLiteral("waitFor")).toString();
    // Bounded, so that a test that never lets it go leaves no program behind for long.
    const QDeadlineTimer waitLimit(WaitForLimitMs);
    while (!waitFor.isEmpty() && !QFileInfo::exists(waitFor) && !waitLimit.hasExpired())
        QThread::msleep(10);
    fputs(answer.value(QStringLiteral("output")).toString().toLocal8Bit().constData(), stdout);
    fputs(answer.value(QStringLiteral("errorOutput")).toString().toLocal8Bit().constData(), stderr);
    return answer.value(QStringLiteral("exitCode")).toInt();
}
