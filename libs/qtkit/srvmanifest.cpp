/*
 * Loads the services queue from a JSON file and creates that file from a template first when it
 * does not exist. The constructor drives the order: the FolderOwnerRights must be held, then
 * replace() runs for a missing file, then read() fills the list and its result becomes m_valid.
 * Template and queue pass through the same readAll() and parseQueue(), so both are held to the
 * same rules. Those helpers only hand back an error text; their callers log it together with the
 * path.
 */
#include "qtkit/srvmanifest.h"

#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/folderownerrights.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qtkit {

namespace {

// The services of a queue, or an error text when the bytes are no queue.
bool parseQueue(const QByteArray &bytes, QList<ExeInstance> *instances, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1 at offset %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return false;
    }
    // A document whose top level is an array gives an empty object here, so it is reported as
    // having no list of services.
    const QJsonValue services = document.object().value(QLatin1String("services"));
    if (!services.isArray()) {
        *error = QStringLiteral("no list of services");
        return false;
    }
    const QJsonArray rows = services.toArray();
    // An empty array passes, so a queue without services is valid. The message counts from 1: a
    // bad rows[0] is reported as service 1.
    for (int i = 0; i < rows.size(); ++i) {
        // A row that is no object becomes an empty object and fails the same test as an object
        // without a name.
        const QJsonValue name = rows.at(i).toObject().value(QLatin1String("name"));
        if (!name.isString()) {
            *error = QStringLiteral("service %1 has no name").arg(i + 1);
            return false;
        }
        // Rows ahead of a bad one are already appended when the parse fails, so a caller must pass
        // a list it can throw away.
        instances->append(ExeInstance(name.toString()));
    }
    return true;
}

bool readAll(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    // A read that breaks off still returns the bytes it got; only the error state tells that from
    // a complete file.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

SrvManifest::SrvManifest(const QString &templatePath, const QString &filePath, const QString &,
                         const QString &)
{
    const FolderOwnerRights rights(filePath);
    if (!rights.isHeld()) {
        qWarning().noquote() << "Services queue" << filePath
                             << "is not read:" << rights.errorString();
        return;
    }
    // A file that exists is not written again here, even when read() then finds it invalid.
    if (!QFileInfo::exists(filePath) && !replace(templatePath, filePath))
        return;
    m_valid = read(filePath);
}

bool SrvManifest::replace(const QString &templatePath, const QString &filePath)
{
    QByteArray bytes;
    QString error;
    // The template is parsed only to prove that it is a queue; what gets written is its raw bytes.
    QList<ExeInstance> ignored;
    if (!readAll(templatePath, &bytes, &error)) {
        qWarning().noquote() << "Services queue" << filePath << "is not written: its template"
                             << templatePath << "cannot be read:" << error;
        return false;
    }
    if (!parseQueue(bytes, &ignored, &error)) {
        qWarning().noquote() << "Services queue template" << templatePath
                             << "is not valid:" << error;
        return false;
    }
    // The manager may read the queue at any time: it must never see half a file.
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!DirCreator::checkAndCreate(folder)) {
        qWarning().noquote() << "Services queue" << filePath << "cannot be written: no folder"
                             << folder;
        return false;
    }
    if (!DurableFile::write(filePath, bytes, &error)) {
        qWarning().noquote() << "Services queue" << filePath << "cannot be written:" << error;
        return false;
    }
    return true;
}

bool SrvManifest::read(const QString &filePath)
{
    QByteArray bytes;
    QString error;
    if (!readAll(filePath, &bytes, &error)) {
        qWarning().noquote() << "Services queue" << filePath << "cannot be read:" << error;
        return false;
    }
    // Parsing into a local list keeps m_instances as it was when the file is not valid.
    QList<ExeInstance> instances;
    if (!parseQueue(bytes, &instances, &error)) {
        qWarning().noquote() << "Services queue" << filePath << "is not valid:" << error;
        return false;
    }
    m_instances = instances;
    return true;
}

} // namespace qtkit
