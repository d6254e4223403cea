/*
 * Shows the first com0com port pair, lets the user create or remove pairs, and keeps the fiscal
 * core's "hostRs" setting in step with them. Both buttons end in checkPorts, which reads the pairs
 * anew, updates the fields and passes the own port to storeHostRs. controller supplies the library
 * wrapper on demand, and without it the page neither shows ports nor touches the setting.
 */
#include "widgets/localservices/com0comsettingswidget.h"
#include "ui_com0comsettingswidget.h"

#include "bus/cashboxbuscontroller.h"
#include "com0comcontroller.h"
#include "frcfgroot.h"

#include "zunderclient/zunderexternalapi.h"

#include <QDebug>

namespace {

const QString HostRsKey = QStringLiteral("hostRs");

} // namespace

Com0ComSettingsWidget::Com0ComSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Com0ComSettingsWidget)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
    qWarning() << "CREATE";
    setEnabled(controller() != nullptr);
    checkPorts();
    connect(ui->pbInstall, &QPushButton::released, this, &Com0ComSettingsWidget::createPorts);
    connect(ui->pnRemove, &QPushButton::released, this, &Com0ComSettingsWidget::removePorts);
}

Com0ComSettingsWidget::~Com0ComSettingsWidget()
{
    delete ui;
}

void Com0ComSettingsWidget::checkPorts()
{
    Com0ComController *pairs = controller();
    // Without the library nothing is known about the pairs: "hostRs" stays as it is.
    if (!pairs)
        return;
    const Com0ComController::Pairs found = pairs->getPairs();
    qWarning() << "CHEK" << found;
    setEnabled(pairs->isLoaded());

    // The port fields are usable only while a pair exists; without one they are cleared and
    // "hostRs" is removed.
    const bool any = !found.isEmpty();
    const QList<QWidget *> portFields {ui->lClientPort, ui->leClientPort, ui->lOwnPort,
                                       ui->leOwnPort};
    for (QWidget *field : portFields)
        field->setEnabled(any);
    if (any) {
        // Of several pairs only the first counts: its first port is the client's, its second is
        // stored as "hostRs".
        ui->leClientPort->setText(found.first().first);
        ui->leOwnPort->setText(found.first().second);
        storeHostRs(found.first().second);
    } else {
        ui->leClientPort->clear();
        ui->leOwnPort->clear();
        storeHostRs(std::nullopt);
    }
}

void Com0ComSettingsWidget::createPorts()
{
    if (Com0ComController *pairs = controller())
        pairs->installPair();
    // Reads the result back instead of assuming success, so a failed installation shows the pairs
    // as they really are.
    checkPorts();
}

void Com0ComSettingsWidget::removePorts()
{
    if (Com0ComController *pairs = controller())
        pairs->removePairs();
    checkPorts();
}

Com0ComController *Com0ComSettingsWidget::controller()
{
    if (m_controller)
        return m_controller.get();
    // Only a loaded controller is kept. After a failure the next call tries again with a new one.
    auto loaded = std::make_unique<Com0ComController>();
    if (!loaded->isLoaded())
        return nullptr;
    m_controller = std::move(loaded);
    return m_controller.get();
}

void Com0ComSettingsWidget::storeHostRs(const std::optional<QString> &hostRs)
{
    // The whole object goes back: one that was not read would wipe every other setting,
    // the fiscal server's account among them.
    std::optional<QVariantMap> settings = m_api->getZunderSettings();
    if (!settings) {
        qWarning() << "The fiscal core's settings could not be read:" << HostRsKey
                   << "is left as it is";
        return;
    }
    if (hostRs) {
        // An equal value is not written again, which spares the fiscal core a write each time the
        // page checks the ports.
        if (settings->value(HostRsKey) == QVariant(*hostRs))
            return;
        settings->insert(HostRsKey, *hostRs);
    } else if (!settings->remove(HostRsKey)) {
        // The key was not there, so nothing has changed and nothing needs writing.
        return;
    }
    if (!m_api->setZunderSettings(*settings))
        qWarning() << "The fiscal core's settings were not written:" << HostRsKey
                   << "is not stored";
}
