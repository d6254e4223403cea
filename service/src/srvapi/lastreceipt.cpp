#include "srvapi/lastreceipt.h"

#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/fileconfighelper.h"
#include "qtkit/initconfig.h"
#include "qtkit/jsontext.h"
#include "slipprint/textprinterdocument.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString BlocksKey = QStringLiteral("blocks");

} // namespace

QString LastReceipt::defaultPath()
{
    return qtkit::FileConfigHelper::allUsersProfile() + QLatin1Char('/')
           + qtkit::InitConfig::appWorkDir() + QStringLiteral("/lastreceipt.json");
}

LastReceipt::LastReceipt(const QString &path)
    : m_path(path)
{
    // One writer: the receipts land in the order they were kept.
    m_writer.setMaxThreadCount(1);
}

LastReceipt::~LastReceipt()
{
    m_writer.waitForDone();
}

void LastReceipt::keep(const frprint::TextPrinterDocument &receipt)
{
    const QString path = m_path;
    m_writer.start([path, receipt] {
        QString error;
        if (!qtkit::DirCreator::checkAndCreate(QFileInfo(path).absolutePath())
            || !qtkit::DurableFile::write(path, qtkit::JsonText::compact(receipt.toMap()), &error))
            qCritical().noquote() << "Cannot keep the last receipt in" << path << error;
    });
}

bool LastReceipt::load(frprint::TextPrinterDocument &receipt, const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    const QJsonDocument json = file.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(file.readAll())
                                       : QJsonDocument();
    const QVariantMap map = json.object().toVariantMap();
    if (map.value(BlocksKey).toList().isEmpty()) {
        qWarning().noquote() << "The last receipt in" << path << "cannot be read";
        return false;
    }
    receipt.setMap(map);
    return true;
}
