#include "widgets/service/ofdserversettingswidget.h"
#include "ui_ofdserversettingswidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "ui/uiprompts.h"

#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/regdata.h"
#include "zunderclient/zunderexternalapi.h"

namespace {

FrCfgRoot *root()
{
    return RootSingleton<FrCfgRoot>::instance();
}

} // namespace

OfdServerSettingsWidget::OfdServerSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::OfdServerSettingsWidget)
    , m_api(root()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
    // The fiscal core's settings do not carry the channel: the choice is shown, never saved.
    ui->cbChannel->addItem(tr("Not set"), 0);
    ui->cbChannel->addItem(tr("Ethernet"), 2);
    ui->cbChannel->addItem(tr("WiFi"), 3);
    ui->cbChannel->addItem(tr("GSM modem"), 4);
    connect(ui->pbFromInn, &QPushButton::released, this, &OfdServerSettingsWidget::setByInn);
}

OfdServerSettingsWidget::~OfdServerSettingsWidget()
{
    delete ui;
}

void OfdServerSettingsWidget::load()
{
    root()->showWaitWidget(tr("Loading ofd settings"), false);
    core::OfdSettings settings;
    if (m_api->getOfdSettings(settings)) {
        showSettings(settings);
        m_loaded = true;
        root()->closeWaitWidget();
        return;
    }
    root()->closeWaitWidget();
    root()->prompts().failure(
            this, tr("Ofd settings loading"), m_api->refusal(),
            root()->busProblemOr(tr("Settings loading timeout. Check services are started.")));
}

void OfdServerSettingsWidget::save()
{
    if (!m_loaded) {
        root()->prompts().warning(this, tr("Ofd settings saving"),
                                  tr("The settings have not been loaded yet. Load them before "
                                     "saving."));
        return;
    }
    root()->showWaitWidget(tr("Saving ofd settings"), false);
    m_settings.setAddress(ui->leServer->text());
    m_settings.setPort(quint16(ui->sbPort->value()));
    m_settings.setQueryInterval(quint16(ui->sbInterval->value()));
    m_settings.setUrl(ui->lePrefix->text());
    const bool saved = m_api->setOfdSettings(m_settings);
    root()->closeWaitWidget();
    if (saved) {
        load();
        return;
    }
    root()->prompts().failure(
            this, tr("Ofd settings saving"), m_api->refusal(),
            root()->busProblemOr(tr("Settings saving timeout. Check services are started.")));
}

void OfdServerSettingsWidget::setByInn()
{
    bus::RelaydObject object;
    if (!bus::SharedObjectsStorage().get(fiscal::RegData::BUS_OBJECT_NAME, object))
        return;
    fiscal::RegData regData;
    regData.setMap(object.content());
    const auto known = core::OfdSettings::SUPPORTED_OFD.constFind(regData.ofdInn().trimmed());
    if (known != core::OfdSettings::SUPPORTED_OFD.constEnd())
        showSettings(*known);
}

void OfdServerSettingsWidget::showSettings(const core::OfdSettings &settings)
{
    ui->lePrefix->setText(settings.url());
    ui->leServer->setText(settings.address());
    ui->sbInterval->setValue(settings.queryInterval());
    ui->sbPort->setValue(settings.port());
    m_settings = settings;
}
