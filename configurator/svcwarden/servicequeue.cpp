/*
 * Turns the queue file into a list of programs and later finds the file each of them runs. read()
 * takes bytes and owner from QueueFile, has parse() check and store the content, and then makes
 * the paths absolute from the queue's folder. The search for an executable is left to
 * executable(), so it sees the disk as it is at each call.
 */
#include "svcwarden/servicequeue.h"

#include "svcwarden/queuefile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace svcwarden {

namespace {

const QString ExeSuffix = QStringLiteral(".exe");

// A text or null (or missing) becomes a text; anything else is an error.
bool optionalText(const QJsonObject &object, const QString &key, QString *out)
{
    // A missing key gives an undefined value, which is not the same as null, so both are asked
    // for.
    const QJsonValue value = object.value(key);
    if (value.isNull() || value.isUndefined()) {
        out->clear();
        return true;
    }
    if (!value.isString())
        return false;
    *out = value.toString().trimmed();
    return true;
}

bool isProgram(const QString &path)
{
    // Folders usually carry the execute bit too, hence the test for a file.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The name as the queue gives it, then without ".exe": Linux programs have no suffix.
QString inFolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (isProgram(dir.filePath(name)))
        return dir.filePath(name);
    // "Relay.EXE" is looked for as it stands, then as "Relay"; the case of the rest is kept, since
    // it matters to most Linux file systems.
    if (name.endsWith(ExeSuffix, Qt::CaseInsensitive)) {
        const QString bare = dir.filePath(name.left(name.size() - ExeSuffix.size()));
        if (isProgram(bare))
            return bare;
    }
    return QString();
}

// The queue's path taken from its folder; an empty one stays empty.
QString fromFolder(const QDir &folder, const QString &path)
{
    // Made absolute, an empty path would become the folder itself and no longer count as not
    // given.
    return path.isEmpty() ? path : folder.absoluteFilePath(path);
}

// See ServiceQueue::Program::executable.
QString programFile(const ServiceQueue::Program &program, const QString &defaultExePath,
                    const QStringList &folders)
{
    // A given path that leads to no program ends the search: falling back to the name could run a
    // different file.
    if (!program.exePath.isEmpty())
        return isProgram(program.exePath) ? program.exePath : QString();
    // A name with a folder in it could reach outside the folders searched.
    const QString &name = program.name;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        return QString();
    // The default folder replaces the list of folders and is not merely tried before it.
    if (!defaultExePath.isEmpty())
        return inFolder(defaultExePath, name);
    for (const QString &folder : folders) {
        const QString found = inFolder(folder, name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

} // namespace

QString ServiceQueue::Program::executable(const QString &defaultExePath,
                                          const QStringList &folders) const
{
    // Whole, so that the file checked is the one run, also once the program's working
    // folder has been entered.
    return fromFolder(QDir::current(), programFile(*this, defaultExePath, folders));
}

QString ServiceQueue::Program::socketName() const
{
    // "Relay.EXE" and "relay" both give "relay", which is why parse() compares these names to find
    // duplicates.
    const QString bare
            = name.endsWith(ExeSuffix, Qt::CaseInsensitive) ? name.chopped(ExeSuffix.size()) : name;
    return bare.toLower();
}

bool ServiceQueue::Program::operator==(const Program &other) const
{
    // Names are compared exactly here, so a change of case alone makes a row a different program.
    return name == other.name && exePath == other.exePath && workDir == other.workDir
           && params == other.params;
}

ServiceQueue::ServiceQueue()
    : m_owner(::geteuid())
{ }

bool ServiceQueue::read(const QString &path, QString *error)
{
    QueueFile file;
    // Both calls leave this object as it was when they fail, so a refused file does not disturb
    // the queue held before.
    if (!file.read(path, error) || !parse(file.bytes(), error))
        return false;
    // The queue's own, wherever the warden was started.
    const QDir folder = QFileInfo(path).absoluteDir();
    // Must follow parse(), which stores the paths as written; a caller that uses parse() alone
    // keeps them relative, and the owner unchanged.
    m_defaultExePath = fromFolder(folder, m_defaultExePath);
    for (Program &program : m_programs) {
        program.exePath = fromFolder(folder, program.exePath);
        program.workDir = fromFolder(folder, program.workDir);
    }
    m_owner = file.owner();
    return true;
}

bool ServiceQueue::parse(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1 at offset %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return false;
    }
    // A document whose top level is a list gives an empty object here and is refused below for
    // having no services.
    const QJsonObject root = document.object();
    QString defaultExePath;
    if (!optionalText(root, QStringLiteral("defaultExePath"), &defaultExePath)) {
        *error = QStringLiteral("\"defaultExePath\" is neither a text nor null");
        return false;
    }
    const QJsonValue services = root.value(QStringLiteral("services"));
    if (!services.isArray()) {
        *error = QStringLiteral("no list of services");
        return false;
    }
    QList<Program> programs;
    const QJsonArray rows = services.toArray();
    for (int i = 0; i < rows.size(); ++i) {
        // A row that is no object becomes an empty one and fails the test for a name.
        const QJsonObject row = rows.at(i).toObject();
        Program program;
        const QJsonValue name = row.value(QStringLiteral("name"));
        if (!name.isString() || name.toString().trimmed().isEmpty()) {
            *error = QStringLiteral("service %1 has no name").arg(i + 1);
            return false;
        }
        program.name = name.toString().trimmed();
        if (!optionalText(row, QStringLiteral("exePath"), &program.exePath)
            || !optionalText(row, QStringLiteral("workDir"), &program.workDir)) {
            *error = QStringLiteral("service %1 has a path that is no text").arg(i + 1);
            return false;
        }
        const QJsonValue params = row.value(QStringLiteral("params"));
        // Null or missing parameters pass, and toArray() then gives an empty list.
        if (!params.isUndefined() && !params.isNull() && !params.isArray()) {
            *error = QStringLiteral("service %1 has parameters that are no list").arg(i + 1);
            return false;
        }
        for (const QJsonValue &param : params.toArray()) {
            if (!param.isString()) {
                *error = QStringLiteral("service %1 has a parameter that is no text").arg(i + 1);
                return false;
            }
            // Parameters are kept exactly as written, with their blanks and empty texts, unlike
            // names and paths, which are trimmed.
            program.params << param.toString();
        }
        for (const Program &earlier : qAsConst(programs)) {
            // The socket name is the key of the supervisor's listener stores, so two rows sharing
            // it would share one store.
            if (earlier.socketName() == program.socketName()) {
                *error = QStringLiteral("service %1 is named twice").arg(program.name);
                return false;
            }
        }
        programs << program;
    }
    // Stored only once every row has passed, so an error in the last row leaves the earlier queue
    // whole.
    m_defaultExePath = defaultExePath;
    m_programs = programs;
    return true;
}

} // namespace svcwarden
