/*
 * Switches the till's services between two modes by replacing their queue file, and edits the link
 * to the fiscal server. The mode is not stored: detectMode() reads it back from the queue, and the
 * radio buttons are set from that, also to check whether a switch worked. Settings travel a longer
 * way: applyChanges() saves the typed session and asks the server for its configuration,
 * settinsLoaded() merges the answer with the fields into the core's settings, and reloadConfig()
 * shows what the core then holds. A failed request to the server ends in httpError() instead.
 */
#include "widgets/localservices/vemomodewidget.h"
#include "ui_vemomodewidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "settings/profileowner.h"
#include "settings/zunderconfig.h"
#include "ui/profileownernotice.h"
#include "ui/requestfailuretext.h"
#include "ui/typededits.h"
#include "ui/uiprompts.h"
#include "ui/unreadfields.h"
#include "widgets/localservices/servicesmanagerrestart.h"

#include "qtkit/srvmanifest.h"
#include "relayd/secretmask.h"
#include "tillbase/appsession.h"
#include "tillbase/processingsrvaccessmgr.h"
#include "tillbase/tillbaseconfig.h"
#include "zunderclient/zunderexternalapi.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace {

// Detection only reads a queue that is there: no template has this name.
const QString NoTemplate = QStringLiteral(":/run.queue");
// Instances in the queue are recognised by how their names begin: this prefix stands for the base
// mode, the next one for the fiscal-server mode.
const QString CorePrefix = QStringLiteral("zunder");
const QString KovarPrefix = QStringLiteral("kovar");

// Keys of "settings.zunder" that the fiscal-server group keeps.
const QString RemoteCashierKey = QStringLiteral("remoteCashier");
const QString RemoteCashierPswKey = QStringLiteral("remoteCashierPsw");
const QString FsClientIdKey = QStringLiteral("fsClientId");
const QString RemoteInnKey = QStringLiteral("remoteInn");
// Holds a nested map of hosts and ports, which showSettings() takes apart; the other keys here are
// read as plain text.
const QString FsSettingsKey = QStringLiteral("fsSettings");

// Any mode but the fiscal server gets the base queue, so the caller must have sorted out
// InvalidMode before asking.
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
    , m_servicesOwner(new QLabel(this))
{
    ui->setupUi(this);
    // Beside the mode, for an account whose services are another's.
    m_servicesOwner->setObjectName(QStringLiteral("lServicesOwner"));
    m_servicesOwner->setWordWrap(true);
    // Placed right after the mode's group box: with the box at index 0 the label goes to index 1.
    ui->verticalLayout_2->insertWidget(ui->verticalLayout_2->indexOf(ui->groupBox) + 1,
                                       m_servicesOwner);
    m_modeButtons->setExclusive(true);
    // The button ids are the mode values themselves, so idReleased hands changeMode() a mode
    // without any lookup.
    m_modeButtons->addButton(ui->rbInvalid, InvalidMode);
    m_modeButtons->addButton(ui->rbBase, BaseMode);
    m_modeButtons->addButton(ui->rbFiscSrv, FiscalServerMode);
    updateModeButtons();
    // Emitted when the user releases a button, not by setChecked(), so updateModeButtons() can set
    // the buttons without starting another switch.
    connect(m_modeButtons, &QButtonGroup::idReleased, this, &VemoModeWidget::changeMode);

    for (QLineEdit *field : {ui->leCashier, ui->leCashierPassword, ui->leClientId})
        connect(field, &QLineEdit::textChanged, this, &VemoModeWidget::settingsChanged);
    connect(ui->pbApply, &QPushButton::released, this, &VemoModeWidget::applyChanges);
    // The server's port, host and scheme are taken once, when the widget is built.
    const till::TillbaseConfig serverLink;
    m_accessMgr->setPort(serverLink.serverPort());
    m_accessMgr->setHost(serverLink.serverHost());
    m_accessMgr->setScheme(serverLink.serverHttpScheme());
    // getConfig() returns nothing to its caller: its outcome comes through one of these two
    // signals.
    connect(m_accessMgr, &taxgate::ProcessingSrvAccessMgr::settingsDataLoaded, this,
            &VemoModeWidget::settinsLoaded);
    connect(m_accessMgr, &taxgate::ProcessingSrvAccessMgr::error, this, &VemoModeWidget::httpError);
    connect(ui->pbReload, &QPushButton::released, this, &VemoModeWidget::askAndReloadConfig);
    // The constructor shows the detected mode but does not ask the core for its settings;
    // reloadConfig() does that when it is called.
    m_edits = new TypedEdits(ui->gbFsSettings->title(), this);
    m_edits->watch({ui->leCashier, ui->leCashierPassword, ui->leClientId});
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
    // The owner's queue is closed to another account: what it holds is not known here.
    if (!manifest.isValid())
        return ProfileOwner::belongsToAnother() ? UnknownMode : InvalidMode;
    // Two flags and not one, so that a queue holding both kinds, or neither, can be told from a
    // clear answer.
    bool core = false;
    bool kovar = false;
    const QList<qtkit::ExeInstance> instances = manifest.instances();
    for (const qtkit::ExeInstance &instance : instances) {
        const QString name = instance.name().trimmed();
        core = core || name.startsWith(CorePrefix);
        kovar = kovar || name.startsWith(KovarPrefix);
    }
    // Equal flags mean no clear mode. A queue with "zunder" and "kovar" gives true and true, an
    // empty one false and false, and both end as InvalidMode; "zunder" alone gives BaseMode.
    if (core == kovar)
        return InvalidMode;
    return core ? BaseMode : FiscalServerMode;
}

quint8 VemoModeWidget::updateModeButtons()
{
    const quint8 mode = detectMode();
    // An exclusive group keeps one button checked: a mode not known checks none.
    m_modeButtons->setExclusive(false);
    // Each button is set outright, also to unchecked, because with exclusivity off checking one no
    // longer clears the others. It is switched on again before the user can click.
    ui->rbInvalid->setChecked(mode == InvalidMode);
    ui->rbBase->setChecked(mode == BaseMode);
    ui->rbFiscSrv->setChecked(mode == FiscalServerMode);
    m_modeButtons->setExclusive(true);
    ui->gbFsSettings->setVisible(mode == FiscalServerMode);
    QString owner = servicesOwnerNote();
    // detectMode() gives UnknownMode only where the profile belongs to another account, and there
    // the note already has text, so this sentence continues it.
    if (mode == UnknownMode)
        owner += QLatin1Char(' ') + tr("Какой режим выбран, этой учётной записи не видно.");
    m_servicesOwner->setText(owner);
    m_servicesOwner->setVisible(!owner.isEmpty());
    // Returned so that changeMode() can compare what the queue now says with what it wanted.
    return mode;
}

QString VemoModeWidget::servicesOwnerNote()
{
    // An empty note doubles as the answer "this account may change the mode", which changeMode()
    // relies on.
    if (!ProfileOwner::belongsToAnother())
        return QString();
    const std::optional<uid_t> owner = ProfileOwner::find();
    return tr("Службы кассы и их очередь %1 принадлежат %2: режим работы меняет он.")
            .arg(QDir::toNativeSeparators(ZunderConfig().servicesQueuePath()),
                 ProfileOwnerNotice::ownerName(*owner));
}

void VemoModeWidget::changeMode(int newMode)
{
    // The signal carries an int and modes are quint8: an id of -1 becomes 255 here, and whatever
    // lies above the last mode is treated as InvalidMode.
    quint8 mode = quint8(newMode & 0xFF);
    if (mode > FiscalServerMode)
        mode = InvalidMode;
    // There is no queue for InvalidMode, and the present mode needs no switch. The click has
    // already moved the check mark, so the buttons are set back from the queue.
    if (mode == InvalidMode || mode == detectMode()) {
        updateModeButtons();
        return;
    }
    // The queue and the manager are not this account's to change: it is told so, rather
    // than asked to restart a manager it may not touch and told to stop the services.
    const QString owner = servicesOwnerNote();
    if (!owner.isEmpty()) {
        // Undoes the click before the box appears, so that the page does not show a mode that was
        // not taken.
        updateModeButtons();
        prompts().critical(this, tr("Смена режима работы"),
                           tr("Режим работы не изменён.") + QLatin1Char('\n') + owner);
        return;
    }

    const ZunderConfig config;
    // One object for the whole switch: it carries from ask() and stop() to start() and problem()
    // what went on with the manager.
    ServicesManagerRestart manager;
    if (manager.ask(this, tr("Конфигурация драйвера"),
                    tr("Для применения настроек необходимо перезапустить службу. "
                       "Перезапустить?")))
        manager.stop();
    // Replaced, not deleted first: the manager may read the queue at any moment, and a
    // template that cannot be written must not leave the installation without one.
    qtkit::SrvManifest::replace(queueTemplate(mode), config.servicesQueuePath());
    // Called whatever the user answered: a manager that was not running is started with the new
    // queue, and one that ask() found running outside is left alone.
    manager.start();

    const QString title = tr("Смена режима работы");
    // Success is judged by reading the queue back, not by what the replacement returned. If the
    // old queue is still there, the old mode is detected, the buttons return to it and the user is
    // told.
    if (updateModeButtons() != mode) {
        prompts().critical(this, title,
                           tr("Что-то пошло не  так.\nПопробуйте перед применением настроек "
                              "остановить сервисы"));
        return;
    }
    // The group has just become visible and needs its values, but text typed and not yet applied
    // must not be overwritten by a load nobody asked for.
    if (mode == FiscalServerMode && !m_edits->pending())
        reloadConfig();
    // The queue is already in place here, so a manager that did not restart earns a warning
    // instead of the success message; the mode is not rolled back.
    if (!manager.problem().isEmpty()) {
        prompts().warning(this, title, manager.problem());
        return;
    }
    const QString target
            = mode == FiscalServerMode ? tr("фискальным сервером") : tr("настоящей кессой лайт");
    prompts().information(this, title,
                          tr("Смена режима прошла успешно.\nТеперь Вы будете работать с "
                             "%1.\nНе забудьте проверить настройки и работоспособность "
                             "системы")
                                  .arg(target));
}

void VemoModeWidget::settingsChanged()
{
    ui->pbApply->setVisible(true);
}

void VemoModeWidget::askAndReloadConfig()
{
    // A reload replaces what the fields hold, so pending edits get their say first. The other
    // callers of reloadConfig() come without this question.
    if (m_edits->mayReload(this))
        reloadConfig();
}

void VemoModeWidget::reloadConfig()
{
    // A named local, so that it lasts until the function returns and spans the changes to the
    // fields on both paths; a temporary would be gone at the end of its line.
    const TypedEdits::ProgramChange change(*m_edits);
    if (const std::optional<QVariantMap> settings = m_api->getZunderSettings()) {
        showSettings(*settings);
        // Only a successful read settles the edits, and only once the fields show its values; the
        // failure path leaves them as they were.
        m_edits->settle();
        return;
    }
    qWarning() << "The fiscal core's settings could not be read; the fiscal-server group"
                  " shows only what the user typed";
    for (QLineEdit *field : {ui->leCashier, ui->leCashierPassword, ui->leClientId})
        UnreadFields::forget(field);
    // Unlike the fields, this label holds nothing the user typed, so after a failed read it is
    // emptied rather than left showing an earlier answer.
    ui->lFsInfo->clear();
    prompts().critical(this, tr("Настройки связи с ФС"),
                       RequestFailureText::forRequest(
                               tr("Настройки связи с ФС не загружены: в полях осталось только "
                                  "введённое."),
                               *m_api, tr("Загрузить")));
}

void VemoModeWidget::applyChanges()
{
    // Starts from the current session and changes three values, so whatever else it holds is kept.
    till::AppSession session = till::AppSession::currentSession();
    session.setLogin(ui->leCashier->text());
    session.setPassword(ui->leCashierPassword->text());
    session.setOwnSerial(ui->leClientId->text());
    // Not a reason to stop: the values hold until the program closes, so the request below still
    // goes out with them.
    if (!till::AppSession::setCurrentSession(session)) {
        prompts().warning(this, tr("Настройки связи с ФС"),
                          tr("Кассир и ид клиента не сохранены в настройках связи с сервером: "
                             "они действуют до закрытия программы."));
    }
    // The fields are not written to the core yet; that waits for the server's answer in
    // settinsLoaded().
    m_accessMgr->getConfig();
}

void VemoModeWidget::settinsLoaded(const QVariantMap &settings)
{
    // The answer can carry secrets, so it is masked before it reaches the log.
    qWarning().noquote() << "Fiscal-server settings received:" << bus::maskedText(settings);

    const QString title = tr("Настройки связи с ФС");
    // The whole map goes back: one that was not read would wipe every other setting.
    std::optional<QVariantMap> zunderSettings = m_api->getZunderSettings();
    // Tested as an optional, not for emptiness: an empty map that was read is a valid start, a
    // failed read is not.
    if (!zunderSettings) {
        prompts().critical(
                this, title,
                RequestFailureText::forRequest(
                        tr("Настройки ядра не получены: настройки связи с ФС не сохранены."),
                        *m_api, ui->pbApply->text()));
        return;
    }
    // The fields are read when the answer arrives, not when the request was sent.
    zunderSettings->insert(RemoteCashierKey, ui->leCashier->text());
    zunderSettings->insert(RemoteCashierPswKey, ui->leCashierPassword->text());
    zunderSettings->insert(FsClientIdKey, ui->leClientId->text());

    const QVariantList inns
            = settings.value(taxgate::ProcessingSrvAccessMgr::ALLOWED_INNS_KEY).toList();
    // Without an allowed INN the key is removed, so that one from an earlier server does not stay
    // in force. The test also guards constFirst(), which needs a list that is not empty.
    if (inns.isEmpty())
        zunderSettings->remove(RemoteInnKey);
    else
        zunderSettings->insert(RemoteInnKey, inns.constFirst());

    const QVariantList servers
            = settings.value(taxgate::ProcessingSrvAccessMgr::ALLOWED_SERVERS_KEY).toList();
    // Handled like the INNs: the first server counts, and the rest are ignored. With two servers
    // in the answer, only the first one's connection parameters are stored; with none, the old
    // ones go.
    if (servers.isEmpty())
        zunderSettings->remove(FsSettingsKey);
    else
        zunderSettings->insert(FsSettingsKey,
                               servers.constFirst().toMap().value(
                                       taxgate::ProcessingSrvAccessMgr::CONNECTION_PARAMS_KEY));

    // The map is written in one call. On failure the fields are not reloaded, so the user's text
    // is still there for another try.
    if (!m_api->setZunderSettings(*zunderSettings)) {
        prompts().critical(this, title,
                           RequestFailureText::forRequest(
                                   tr("Настройки связи с ФС не записаны в настройки ядра."), *m_api,
                                   ui->pbApply->text()));
        return;
    }
    // The write counts once the bus holds the new copy, so there is nothing to wait for.
    reloadConfig();
}

void VemoModeWidget::httpError(const QVariantMap &error)
{
    qWarning().noquote() << "The fiscal-server manager failed:" << bus::maskedText(error);
    const QString descriptionKey = till::HttpsAccessManager::RESULT_DESCRIPTION_KEY;
    // An error without a description still gets a box, with a general text in place of the missing
    // one.
    const QString text = error.contains(descriptionKey) ? error.value(descriptionKey).toString()
                                                        : tr("Весьма странная ошибка");
    prompts().critical(this, tr("Ошибка получения настроек к ФС"), text);
}

void VemoModeWidget::showSettings(const QVariantMap &settings)
{
    UnreadFields::show(ui->leCashier, settings.value(RemoteCashierKey).toString());
    UnreadFields::show(ui->leCashierPassword, settings.value(RemoteCashierPswKey).toString());
    UnreadFields::show(ui->leClientId, settings.value(FsClientIdKey).toString());

    // A missing or unsuitable value gives an empty map, and then both endpoints below read as not
    // set.
    const QVariantMap endpoints = settings.value(FsSettingsKey).toMap();
    // The values come from the bus and the server: markup in them is shown as text. kovar
    // takes an endpoint only with both its host and its port.
    const auto endpoint = [&endpoints](const char *hostKey, const char *portKey) -> QString {
        const QString host = endpoints.value(QLatin1String(hostKey)).toString().trimmed();
        // toUInt() gives 0 for a missing value or one that is no number, so 0 stands for "no port"
        // in the checks below.
        const uint port = endpoints.value(QLatin1String(portKey)).toUInt();
        // Must come before the two single checks: with both parts missing, the next one would
        // otherwise report a port 0.
        if (host.isEmpty() && port == 0)
            return tr("не задан");
        if (host.isEmpty())
            return tr("адрес не задан, порт %1").arg(port);
        if (port == 0)
            return tr("%1, порт не задан").arg(host.toHtmlEscaped());
        // Host "till" with port 7000 reads "till:7000"; the same host without a port gets the text
        // above instead.
        return host.toHtmlEscaped() + QLatin1Char(':') + QString::number(port);
    };
    // Each line takes its value by an arg() call of its own, so a percent sign inside one value
    // cannot be taken for the place of another.
    const QStringList lines {QStringLiteral("<div><b>ID: </b>%1</div>")
                                     .arg(settings.value(FsClientIdKey).toString().toHtmlEscaped()),
                             QStringLiteral("<div><b>Локальная сеть: </b>%1</div>")
                                     .arg(endpoint("localIP", "localPort")),
                             QStringLiteral("<div><b>Через интернет: </b>%1</div>")
                                     .arg(endpoint("globalIP", "globalPort"))};
    ui->lFsInfo->setText(lines.join(QLatin1Char('\n')));
}
