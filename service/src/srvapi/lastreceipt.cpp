/*
 * Holds the newest receipt of each path in a process-wide map under one mutex and brings it to
 * disk from a pool thread. keep puts the receipt into the map and queues writeNewest, which takes
 * what the map holds when it runs, not when it was queued. load asks the map first and turns to
 * the file only when the path has no entry. The mutex is held for map access alone, not during
 * file work.
 */
#include "srvapi/lastreceipt.h"

#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/fileconfighelper.h"
#include "qtkit/folderownerrights.h"
#include "qtkit/initconfig.h"
#include "qtkit/jsontext.h"
#include "slipprint/textprinterdocument.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace {

const QString BlocksKey = QStringLiteral("blocks");

// The receipts the living LastReceipts were handed last, by the path of their file.
struct Newest
{
    struct Kept
    {
        frprint::TextPrinterDocument receipt;
        quint64 number = 0;
    };

    QMutex mutex;
    QHash<QString, Kept> kept;
};

Newest &newest()
{
    static Newest instance;
    return instance;
}

} // namespace

QString LastReceipt::defaultPath()
{
    return qtkit::FileConfigHelper::allUsersProfile() + QLatin1Char('/')
           + qtkit::InitConfig::appWorkDir() + QStringLiteral("/lastreceipt.json");
}

LastReceipt::LastReceipt(const QString &path)
    : m_path(path)
{
    // One writer, so that a receipt written late never replaces a later one.
    m_writer.setMaxThreadCount(1);
}

LastReceipt::~LastReceipt()
{
    // Queued runs still need the map entry: were it removed first, they would get a default one
    // numbered 0, and the newest receipt would not reach the file.
    m_writer.waitForDone();
    // From here on the file is the last receipt.
    Newest &all = newest();
    const QMutexLocker locker(&all.mutex);
    all.kept.remove(m_path);
}

void LastReceipt::keep(const frprint::TextPrinterDocument &receipt)
{
    {
        Newest &all = newest();
        const QMutexLocker locker(&all.mutex);
        Newest::Kept &kept = all.kept[m_path];
        kept.receipt = receipt;
        ++kept.number;
    }
    m_writer.start([this] { writeNewest(); });
}

void LastReceipt::writeNewest()
{
    // Three keeps before the first run leave number at 3: that run writes the third receipt and
    // sets m_written to 3, and the two runs after it return at once.
    Newest::Kept kept;
    {
        Newest &all = newest();
        const QMutexLocker locker(&all.mutex);
        kept = all.kept.value(m_path);
    }
    // Receipts that came in a row are written once, as the last of them.
    if (kept.number == m_written)
        return;
    // The rights of the folder's owner are taken once for the folder and the file.
    const qtkit::FolderOwnerRights rights(m_path);
    if (!rights.isHeld()) {
        qCritical().noquote() << "Cannot keep the last receipt:" << rights.errorString();
        return;
    }
    QString error;
    if (!qtkit::DirCreator::checkAndCreate(QFileInfo(m_path).absolutePath())
        || !qtkit::DurableFile::write(m_path, qtkit::JsonText::compact(kept.receipt.toMap()),
                                      &error)) {
        qCritical().noquote() << "Cannot keep the last receipt in" << m_path << error;
        return;
    }
    // Set only after a successful write, so that after a failure the numbers still differ and the
    // next run tries again. It needs no lock, as only the single writer thread touches it.
    m_written = kept.number;
}

bool LastReceipt::load(frprint::TextPrinterDocument &receipt, const QString &path)
{
    {
        Newest &all = newest();
        const QMutexLocker locker(&all.mutex);
        const auto kept = all.kept.constFind(path);
        if (kept != all.kept.constEnd()) {
            receipt = kept->receipt;
            return true;
        }
    }
    const qtkit::FolderOwnerRights rights(path);
    if (!rights.isHeld()) {
        qWarning().noquote() << "The last receipt is not read:" << rights.errorString();
        return false;
    }
    QFile file(path);
    if (!file.exists())
        return false;
    const QJsonDocument json = file.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(file.readAll())
                                       : QJsonDocument();
    const QVariantMap map = json.object().toVariantMap();
    // A file that cannot be opened, is not JSON or holds no object ends up as an empty map, so
    // this one test catches those too, and receipt stays untouched.
    if (map.value(BlocksKey).toList().isEmpty()) {
        qWarning().noquote() << "The last receipt in" << path << "cannot be read";
        return false;
    }
    receipt.setMap(map);
    return true;
}
