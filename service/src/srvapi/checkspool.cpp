#include "srvapi/checkspool.h"

#include "qtkit/fileconfighelper.h"
#include "qtkit/initconfig.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString SessionIdKey = QStringLiteral("sessionId");
const QString BodyKey = QStringLiteral("body");
const QString CheckKey = QStringLiteral("check");
const QString BsoKey = QStringLiteral("bso");
const QString ClosedKey = QStringLiteral("closed");
const QString AnswerKey = QStringLiteral("answer");
const QString RefusedKey = QStringLiteral("refused");

const QRegularExpression FileName(QStringLiteral("^check-(\\d{12})\\.json$"));

QStringList checkFiles(const QDir &folder)
{
    QStringList files = folder.entryList({QStringLiteral("check-*.json")}, QDir::Files, QDir::Name);
    files.erase(
            std::remove_if(files.begin(), files.end(),
                           [](const QString &name) { return !FileName.match(name).hasMatch(); }),
            files.end());
    return files;
}

quint64 sequenceOf(const QString &name)
{
    return FileName.match(name).captured(1).toULongLong();
}

} // namespace

QString CheckSpool::defaultFolder()
{
    return qtkit::FileConfigHelper::allUsersProfile() + QLatin1Char('/')
           + qtkit::InitConfig::appWorkDir() + QStringLiteral("/checks");
}

CheckSpool::CheckSpool(const QString &folder)
    : m_pending(folder + QStringLiteral("/pending"))
    , m_refused(folder + QStringLiteral("/refused"))
{ }

QString CheckSpool::pendingFolder() const
{
    return m_pending.path();
}

QString CheckSpool::refusedFolder() const
{
    return m_refused.path();
}

bool CheckSpool::add(Entry &entry)
{
    if (!m_pending.mkpath(QStringLiteral("."))) {
        qCritical().noquote() << "Cannot create the folder of closed checks" << m_pending.path();
        return false;
    }
    const QString file = m_pending.filePath(
            QStringLiteral("check-%1.json").arg(nextSequence(), 12, 10, QLatin1Char('0')));
    const QVariantMap content {{SessionIdKey, entry.sessionId},
                               {BodyKey, entry.body},
                               {CheckKey, entry.check},
                               {BsoKey, entry.bso},
                               {ClosedKey, QDateTime::currentDateTime().toString(Qt::ISODate)}};
    if (!write(file, content))
        return false;
    entry.file = file;
    return true;
}

QList<CheckSpool::Entry> CheckSpool::load()
{
    QList<Entry> entries;
    for (const QString &name : checkFiles(m_pending)) {
        const QString file = m_pending.filePath(name);
        QFile in(file);
        const QJsonDocument json = in.open(QIODevice::ReadOnly)
                                           ? QJsonDocument::fromJson(in.readAll())
                                           : QJsonDocument();
        in.close();
        const QVariantMap content = json.object().toVariantMap();
        Entry entry;
        entry.sessionId = content.value(SessionIdKey).toString();
        entry.body = content.value(BodyKey).toMap();
        entry.check = content.value(CheckKey).toMap();
        entry.bso = content.value(BsoKey).toBool();
        entry.file = file;
        if (entry.sessionId.isEmpty() || entry.body.isEmpty()) {
            qCritical().noquote() << "The closed check" << file << "cannot be read; it is moved to"
                                  << m_refused.path();
            if (!m_refused.mkpath(QStringLiteral("."))
                || !QFile::rename(file, m_refused.filePath(name)))
                qCritical().noquote() << "Cannot move" << file;
            continue;
        }
        entries << entry;
    }
    return entries;
}

bool CheckSpool::remove(const Entry &entry)
{
    if (entry.file.isEmpty() || QFile::remove(entry.file))
        return true;
    qCritical().noquote() << "Cannot remove the registered check" << entry.file;
    return false;
}

bool CheckSpool::setAside(const Entry &entry, const QVariantMap &answer)
{
    if (!m_refused.mkpath(QStringLiteral("."))) {
        qCritical().noquote() << "Cannot create the folder of refused checks" << m_refused.path();
        return false;
    }
    const QString name = entry.file.isEmpty()
                                 ? QStringLiteral("check-%1.json")
                                           .arg(nextSequence(), 12, 10, QLatin1Char('0'))
                                 : QFileInfo(entry.file).fileName();
    const QVariantMap content {{SessionIdKey, entry.sessionId},
                               {BodyKey, entry.body},
                               {CheckKey, entry.check},
                               {BsoKey, entry.bso},
                               {AnswerKey, answer},
                               {RefusedKey, QDateTime::currentDateTime().toString(Qt::ISODate)}};
    if (!write(m_refused.filePath(name), content))
        return false;
    return remove(entry);
}

quint64 CheckSpool::nextSequence()
{
    if (m_lastSequence == 0) {
        for (const QDir &folder : {m_pending, m_refused}) {
            const QStringList files = checkFiles(folder);
            for (const QString &name : files)
                m_lastSequence = qMax(m_lastSequence, sequenceOf(name));
        }
    }
    return ++m_lastSequence;
}

bool CheckSpool::write(const QString &file, const QVariantMap &content) const
{
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)
        && out.write(QJsonDocument(QJsonObject::fromVariantMap(content)).toJson()) >= 0
        && out.commit())
        return true;
    qCritical().noquote() << "Cannot write the closed check" << file << out.errorString();
    return false;
}
