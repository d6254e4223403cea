#include "support/commandstandin.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

CommandStandIn::CommandStandIn(const QString &name)
    : m_name(name)
{
    const QString original = qEnvironmentVariable("KOVAR_BINARY_DIR")
                             + QStringLiteral("/tests/support/commandstandin");
    // QFile::copy carries the permissions over, so the copy can be executed.
    if (!m_dir.isValid())
        m_error = QStringLiteral("no temporary folder");
    else if (!QFile::copy(original, programPath()))
        m_error = QStringLiteral("cannot copy %1").arg(original);
}

QString CommandStandIn::programPath() const
{
    return m_dir.filePath(m_name);
}

void CommandStandIn::putFirstOnPath()
{
    // Keeps a second call from putting the folder on PATH twice.
    if (m_onPath)
        return;
    m_path.set("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
    m_onPath = true;
}

void CommandStandIn::script(const QStringList &arguments, const QList<Answer> &answers)
{
    QFile file(programPath() + QStringLiteral(".script"));
    QJsonObject script;
    // Earlier answers are read back first, so that scripting one argument list keeps those of the
    // others; a missing file leaves the object empty.
    if (file.open(QIODevice::ReadOnly))
        script = QJsonDocument::fromJson(file.readAll()).object();
    // QFile refuses to open a file that is already open, so it is closed before the write.
    file.close();
    QJsonArray list;
    for (const Answer &answer : answers) {
        list.append(QJsonObject {{QStringLiteral("output"), answer.output},
                                 {QStringLiteral("exitCode"), answer.exitCode},
                                 {QStringLiteral("delayMs"), answer.delayMs},
                                 {QStringLiteral("waitFor"), answer.waitFor},
                                 {QStringLiteral("errorOutput"), answer.errorOutput}});
    }
    // The arguments joined by spaces are the key, such as "is-active shop.service"; scripting the
    // same list again replaces its answers.
    script.insert(arguments.join(QLatin1Char(' ')), list);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(script).toJson());
}

QList<QStringList> CommandStandIn::calls() const
{
    QList<QStringList> runs;
    QFile file(programPath() + QStringLiteral(".calls"));
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    while (!file.atEnd()) {
        QStringList arguments;
        // One JSON array per line and run; a run without arguments, "[]", still adds an empty
        // list, so the count of runs stays right.
        const QJsonArray list = QJsonDocument::fromJson(file.readLine()).array();
        for (const QJsonValue &argument : list)
            arguments << argument.toString();
        runs << arguments;
    }
    return runs;
}

void CommandStandIn::reset()
{
    QFile::remove(programPath() + QStringLiteral(".calls"));
    QFile::remove(programPath() + QStringLiteral(".script"));
}
