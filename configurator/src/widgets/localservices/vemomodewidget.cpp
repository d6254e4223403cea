#include "widgets/localservices/vemomodewidget.h"
#include "ui_vemomodewidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "settings/zunderconfig.h"
#include "ui/uiprompts.h"
#include "widgets/localservices/servicesmanagerrestart.h"

#include "qtkit/srvmanifest.h"
#include "tillbase/processingsrvaccessmgr.h"

#include <QButtonGroup>

namespace {

// Detection only reads a queue that is there: no template has this name.
const QString NoTemplate = QStringLiteral(":/run.queue");
const QString CorePrefix = QStringLiteral("zunder");
const QString KovarPrefix = QStringLiteral("kovar");

QString queueTemplate(quint8 mode)
{
#ifdef Q_OS_WIN
    return mode == VemoModeWidget::FiscalServerMode ? QStringLiteral(":/srv/win_fsrv.queue")
                                                    : QStringLiteral(":/srv/win_base.queue");
#else
    return mode == VemoModeWidget::FiscalServerMode ? QStringLiteral(":/srv/linux_fsrv.queue")
                                                    : QStringLiteral(":/srv/linux_base.queue");
#endif
}

UiPrompts &prompts()
{
    return RootSingleton<FrCfgRoot>::instance()->prompts();
}

} // namespace

VemoModeWidget::VemoModeWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VemoModeWidget)
    , m_modeButtons(new QButtonGroup(this))
    , m_accessMgr(new taxgate::ProcessingSrvAccessMgr(this))
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
    m_modeButtons->setExclusive(true);
    m_modeButtons->addButton(ui->rbInvalid, InvalidMode);
    m_modeButtons->addButton(ui->rbBase, BaseMode);
    m_modeButtons->addButton(ui->rbFiscSrv, FiscalServerMode);
    updateModeButtons();
    connect(m_modeButtons, &QButtonGroup::idReleased, this, &VemoModeWidget::changeMode);
}

VemoModeWidget::~VemoModeWidget()
{
    delete ui;
}

void VemoModeWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

quint8 VemoModeWidget::detectMode()
{
    const ZunderConfig config;
    const qtkit::SrvManifest manifest(NoTemplate, config.servicesQueuePath(), config.workDir(),
                                      config.runPath());
    if (!manifest.isValid())
        return InvalidMode;
    bool core = false;
    bool kovar = false;
    const QList<qtkit::ExeInstance> instances = manifest.instances();
    for (const qtkit::ExeInstance &instance : instances) {
        const QString name = instance.name().trimmed();
        core = core || name.startsWith(CorePrefix);
        kovar = kovar || name.startsWith(KovarPrefix);
    }
    if (core == kovar)
        return InvalidMode;
    return core ? BaseMode : FiscalServerMode;
}

quint8 VemoModeWidget::updateModeButtons()
{
    const quint8 mode = detectMode();
    ui->rbInvalid->setChecked(mode == InvalidMode);
    ui->rbBase->setChecked(mode == BaseMode);
    ui->rbFiscSrv->setChecked(mode == FiscalServerMode);
    ui->gbFsSettings->setVisible(mode == FiscalServerMode);
    return mode;
}

void VemoModeWidget::changeMode(int newMode)
{
    quint8 mode = quint8(newMode & 0xFF);
    if (mode > FiscalServerMode)
        mode = InvalidMode;
    if (mode == InvalidMode || mode == detectMode()) {
        updateModeButtons();
        return;
    }

    const ZunderConfig config;
    ServicesManagerRestart manager;
    if (manager.ask(this))
        manager.stop();
    // Replaced, not deleted first: the manager may read the queue at any moment, and a
    // template that cannot be written must not leave the installation without one.
    qtkit::SrvManifest::replace(queueTemplate(mode), config.servicesQueuePath());
    manager.start();

    const QString title = tr("Смена режима работы");
    if (updateModeButtons() != mode) {
        prompts().critical(this, title,
                           tr("Что-то пошло не  так.\nПопробуйте перед применением настроек "
                              "остановить сервисы"));
    } else if (!manager.problem().isEmpty()) {
        prompts().warning(this, title, manager.problem());
    } else {
        const QString target = mode == FiscalServerMode ? tr("фискальным сервером")
                                                        : tr("настоящей кессой лайт");
        prompts().information(this, title,
                              tr("Смена режима прошла успешно.\nТеперь Вы будете работать с "
                                 "%1.\nНе забудьте проверить настройки и работоспособность "
                                 "системы")
                                      .arg(target));
    }
}
