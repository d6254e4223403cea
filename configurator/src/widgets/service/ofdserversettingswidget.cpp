/*
 * Shows the fiscal core's OFD access settings and writes them back as one record. load() fetches
 * the record, showSettings() fills the fields and keeps the whole of it in m_settings, and save()
 * puts the four edited values into that copy and sends it. m_loaded guards this order: nothing is
 * saved until a load has succeeded. setByInn() fills the fields from a table of known operators,
 * but the core receives them only through save().
 */
#include "widgets/service/ofdserversettingswidget.h"
#include "ui_ofdserversettingswidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "ui/requestfailuretext.h"
#include "ui/typededits.h"
#include "ui/uiprompts.h"
#include "ui/unreadfields.h"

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
    , m_edits(new TypedEdits(tr("Доступ к ОФД"), this))
{
    ui->setupUi(this);
    // The fiscal core's settings do not carry the channel: the choice is shown, never saved.
    ui->cbChannel->addItem(tr("Not set"), 0);
    ui->cbChannel->addItem(tr("Ethernet"), 2);
    ui->cbChannel->addItem(tr("WiFi"), 3);
    ui->cbChannel->addItem(tr("GSM modem"), 4);
    // No channel is the fiscal core's.
    ui->cbChannel->setCurrentIndex(-1);
    UnreadFields::prepare(ui->sbPort);
    UnreadFields::prepare(ui->sbInterval);
    connect(ui->pbFromInn, &QPushButton::released, this, &OfdServerSettingsWidget::setByInn);
    m_edits->watch({ui->leServer, ui->lePrefix, ui->sbPort, ui->sbInterval});
}

OfdServerSettingsWidget::~OfdServerSettingsWidget()
{
    delete ui;
}

bool OfdServerSettingsWidget::load()
{
    // Lives until load() returns, so filling the fields and clearing them both happen while it is
    // in force.
    const TypedEdits::ProgramChange change(*m_edits);
    root()->showWaitWidget(tr("Loading ofd settings"));
    core::OfdSettings settings;
    const bool loaded = m_api->getOfdSettings(settings);
    root()->closeWaitWidget();
    if (loaded) {
        showSettings(settings);
        m_loaded = true;
        m_edits->settle();
        return true;
    }
    // The settings are one record: what was shown of an earlier one is not written back.
    ui->leServer->clear();
    ui->lePrefix->clear();
    UnreadFields::clear(ui->sbPort);
    UnreadFields::clear(ui->sbInterval);
    // Blocks save() until the next successful load, since the cleared fields would otherwise be
    // written over the core's settings.
    m_loaded = false;
    root()->prompts().critical(
            this, tr("Ofd settings loading"),
            RequestFailureText::forRequest(
                    tr("Настройки ОФД не загружены: поля очищены и недоступны до загрузки."),
                    *m_api, tr("Обновить"),
                    tr("Settings loading timeout. Check services are started.")));
    return false;
}

void OfdServerSettingsWidget::save()
{
    if (!m_loaded) {
        root()->prompts().warning(this, tr("Ofd settings saving"),
                                  tr("Настройки ОФД ещё не загружены из фискального ядра, поэтому "
                                     "ничего не записано. Нажмите \"Обновить\", внесите изменения "
                                     "и нажмите \"Записать\"."));
        return;
    }
    root()->showWaitWidget(tr("Saving ofd settings"));
    // Only these four values are replaced; whatever else the record holds stays as showSettings()
    // last stored it.
    m_settings.setAddress(ui->leServer->text());
    m_settings.setPort(quint16(ui->sbPort->value()));
    m_settings.setQueryInterval(quint16(ui->sbInterval->value()));
    m_settings.setUrl(ui->lePrefix->text());
    const bool saved = m_api->setOfdSettings(m_settings);
    root()->closeWaitWidget();
    if (saved) {
        // Reads the record back, so the fields show what the core now holds and not merely what
        // was typed.
        load();
        return;
    }
    root()->prompts().critical(this, tr("Ofd settings saving"),
                               RequestFailureText::forRequest(
                                       tr("Настройки ОФД не записаны: в полях осталось введённое."),
                                       *m_api, tr("Записать"),
                                       tr("Settings saving timeout. Check services are started.")));
}

void OfdServerSettingsWidget::setByInn()
{
    bus::RelaydObject object;
    // Without registration data on the bus the fields stay as they are.
    if (!bus::SharedObjectsStorage().get(fiscal::RegData::BUS_OBJECT_NAME, object))
        return;
    fiscal::RegData regData;
    regData.setMap(object.content());
    // The lookup ignores spaces around the INN. An iterator tells an unknown operator from an
    // empty record, so an unknown INN does not wipe the fields.
    const auto known = core::OfdSettings::SUPPORTED_OFD.constFind(regData.ofdInn().trimmed());
    if (known != core::OfdSettings::SUPPORTED_OFD.constEnd())
        showSettings(*known);
}

void OfdServerSettingsWidget::showSettings(const core::OfdSettings &settings)
{
    ui->lePrefix->setText(settings.url());
    ui->leServer->setText(settings.address());
    UnreadFields::show(ui->sbInterval, settings.queryInterval());
    UnreadFields::show(ui->sbPort, settings.port());
    // Keeps the full record for save(). m_loaded is not touched, so after setByInn() alone, before
    // a successful load, save() still refuses.
    m_settings = settings;
}
