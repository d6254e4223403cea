/*
 * Keeps each closed check in a numbered JSON file from the close until its receipt is out. An
 * entry from entryFor() gets its file in add(); setRegistered() and countRefusal() then rewrite
 * that file whole from the entry, and load() rebuilds the entries after a restart. An entry ends
 * in remove(), or in setAside(), which writes a copy with the server's answer to the refused
 * folder and then removes the pending file. File numbers run across both folders.
 */
#include "srvapi/checkspool.h"

#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/fileconfighelper.h"
#include "qtkit/folderownerrights.h"
#include "qtkit/initconfig.h"
#include "qtkit/jsontext.h"
#include "taxpapers/basecheck.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace {

const QString SessionIdKey = QStringLiteral("sessionId");
const QString BodyKey = QStringLiteral("body");
const QString CheckKey = QStringLiteral("check");
const QString BsoKey = QStringLiteral("bso");
const QString ClosedKey = QStringLiteral("closed");
const QString AnswerKey = QStringLiteral("answer");
const QString RefusedKey = QStringLiteral("refused");
const QString RegisteredKey = QStringLiteral("registered");
const QString RefusalsKey = QStringLiteral("refusals");
const QString HttpStatusKey = QStringLiteral("httpStatus");
const QString AnswerTextKey = QStringLiteral("answerText");

// Twelve digits with leading zeros make the order by name the order by number: check-000000000009
// comes before check-000000000010.
const QRegularExpression FileName(QStringLiteral("^check-(\\d{12})\\.json$"));

QStringList checkFiles(const QDir &folder)
{
    QStringList files = folder.entryList({QStringLiteral("check-*.json")}, QDir::Files, QDir::Name);
    // The wildcard also lets through names such as check-12.json, which have no valid sequence
    // number; they are dropped here.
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

// The answer and the registered mark are left out, and the callers that need them add them.
// Writing this content alone over the file of a registered check would lose both, and a restart
// would send the check again.
QVariantMap contentOf(const CheckSpool::Entry &entry)
{
    QVariantMap content {{SessionIdKey, entry.sessionId},
                         {BodyKey, entry.body},
                         {CheckKey, entry.check},
                         {BsoKey, entry.bso}};
    if (!entry.closed.isEmpty())
        content.insert(ClosedKey, entry.closed);
    if (entry.refusals > 0)
        content.insert(RefusalsKey, entry.refusals);
    return content;
}

QString now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

} // namespace

QString CheckSpool::defaultFolder()
{
    return qtkit::FileConfigHelper::allUsersProfile() + QLatin1Char('/')
           + qtkit::InitConfig::appWorkDir() + QStringLiteral("/checks");
}

CheckSpool::Entry CheckSpool::entryFor(const fiscal::BaseCheck &check, bool bso)
{
    Entry entry;
    entry.bso = bso;
    entry.body = check.toMap(bso, false);
    entry.check = check.toMap(bso, true);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(qtkit::JsonText::compact(entry.body));
    hash.addData(now().toUtf8());
    // Two sales of the same content in the same second are two checks all the same.
    hash.addData(QUuid::createUuid().toRfc4122());
    // The 20 bytes of SHA-1 make 28 characters of Base64. The id is stored with the entry and not
    // worked out again: the time and the random UUID would give another one, and the server would
    // see a new check.
    entry.sessionId = QString::fromLatin1(hash.result().toBase64());
    return entry;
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
    const qtkit::FolderOwnerRights rights(m_pending.path());
    if (!rights.isHeld()) {
        qCritical().noquote() << "Cannot keep the closed check:" << rights.errorString();
        return false;
    }
    if (!qtkit::DirCreator::checkAndCreate(m_pending.path())) {
        qCritical().noquote() << "Cannot create the folder of closed checks" << m_pending.path();
        return false;
    }
    // Sequence 42 gives check-000000000042.json. A number whose write fails is not given back, so
    // gaps are normal.
    const QString file = m_pending.filePath(
            QStringLiteral("check-%1.json").arg(nextSequence(), 12, 10, QLatin1Char('0')));
    // Set before the content is made, since contentOf() takes it from the entry. It is cleared
    // again on failure, so that an empty time still means "not on disk".
    entry.closed = now();
    if (!write(file, contentOf(entry))) {
        entry.closed.clear();
        return false;
    }
    entry.file = file;
    return true;
}

QList<CheckSpool::Entry> CheckSpool::load()
{
    QList<Entry> entries;
    const qtkit::FolderOwnerRights rights(m_pending.path());
    if (!rights.isHeld()) {
        qCritical().noquote() << "The closed checks are not read:" << rights.errorString();
        return entries;
    }
    for (const QString &name : checkFiles(m_pending)) {
        const QString file = m_pending.filePath(name);
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            // Not damaged, only not open to this program now: it stays to be sent later.
            qCritical().noquote() << "The closed check" << file
                                  << "cannot be opened; it stays where it is:" << in.errorString();
            continue;
        }
        // Text that is not valid JSON gives an empty map here, and the test for an empty session
        // id or body below catches it.
        const QJsonDocument json = QJsonDocument::fromJson(in.readAll());
        // Closed before a possible rename, which Windows refuses while the file is open.
        in.close();
        const QVariantMap content = json.object().toVariantMap();
        Entry entry;
        entry.sessionId = content.value(SessionIdKey).toString();
        entry.body = content.value(BodyKey).toMap();
        entry.check = content.value(CheckKey).toMap();
        entry.bso = content.value(BsoKey).toBool();
        entry.closed = content.value(ClosedKey).toString();
        entry.refusals = qMax(0, content.value(RefusalsKey).toInt());
        // The mark itself counts, not the answer, so a check registered with an empty answer is
        // not sent again.
        entry.registered = content.contains(RegisteredKey);
        entry.answer = content.value(AnswerKey).toMap();
        entry.file = file;
        if (entry.sessionId.isEmpty() || entry.body.isEmpty()) {
            qCritical().noquote() << "The closed check" << file << "cannot be read; it is moved to"
                                  << m_refused.path();
            // rename() does not replace an existing file. If the move fails, the file stays in the
            // pending folder, is left out of the result and is tried again at the next load.
            if (!qtkit::DirCreator::checkAndCreate(m_refused.path())
                || !QFile::rename(file, m_refused.filePath(name)))
                qCritical().noquote() << "Cannot move" << file;
            continue;
        }
        entries << entry;
    }
    return entries;
}

bool CheckSpool::setRegistered(Entry &entry, const QVariantMap &answer)
{
    // The entry is marked before the write, so the running program goes on to the receipt whatever
    // the disk does. False tells that the file does not have the answer.
    entry.registered = true;
    entry.answer = answer;
    QVariantMap content = contentOf(entry);
    content.insert(AnswerKey, answer);
    content.insert(RegisteredKey, now());
    return !entry.file.isEmpty() && write(entry.file, content);
}

bool CheckSpool::countRefusal(Entry &entry)
{
    ++entry.refusals;
    return !entry.file.isEmpty() && write(entry.file, contentOf(entry));
}

bool CheckSpool::remove(const Entry &entry)
{
    // An entry that was not written has nothing to remove, which counts as success. A file that
    // has already gone does not: QFile::remove() fails on it.
    if (entry.file.isEmpty())
        return true;
    const qtkit::FolderOwnerRights rights(entry.file);
    if (rights.isHeld() && QFile::remove(entry.file))
        return true;
    qCritical().noquote() << "Cannot remove the finished check" << entry.file
                          << rights.errorString();
    return false;
}

// The refused copy is written before the pending file is removed, so a stop in between leaves the
// check in both folders rather than in neither. False can therefore also mean that the copy exists
// and the pending file could not be removed.
bool CheckSpool::setAside(const Entry &entry, const Answer &answer)
{
    const qtkit::FolderOwnerRights rights(m_refused.path());
    if (!rights.isHeld()) {
        qCritical().noquote() << "Cannot set the refused check aside:" << rights.errorString();
        return false;
    }
    if (!qtkit::DirCreator::checkAndCreate(m_refused.path())) {
        qCritical().noquote() << "Cannot create the folder of refused checks" << m_refused.path();
        return false;
    }
    QVariantMap content = contentOf(entry);
    content.insert(AnswerKey, answer.json);
    if (answer.httpStatus != 0)
        content.insert(HttpStatusKey, answer.httpStatus);
    if (!answer.text.isEmpty())
        content.insert(AnswerTextKey, answer.text);
    content.insert(RefusedKey, now());
    // The copy keeps its file name and with it its place in the order, so the entry needs to have
    // a file.
    if (!write(m_refused.filePath(QFileInfo(entry.file).fileName()), content))
        return false;
    return remove(entry);
}

// The folders are searched on the first call and the number is then counted in memory, so a second
// spool adding to the same folder could hand out the same number. Refused files count too: with
// pending empty and 7 the highest in refused, the next is 8, and a later refusal cannot overwrite
// an earlier one.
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

bool CheckSpool::write(const QString &file, const QVariantMap &content)
{
    QString error;
    if (qtkit::DurableFile::write(file, qtkit::JsonText::compact(content), &error))
        return true;
    qCritical().noquote() << "Cannot write the closed check:" << error;
    return false;
}
