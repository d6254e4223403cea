/*
 * Moves the tab's values between the form and their stores: the fiscal core, reached through
 * m_api, for the emulated register's port, shift closing and model data, and WebgateConfig for the
 * HTTP port. A reload shows what was read and lets go of what was not; a save writes, then shows
 * what the write returned or a second read gave. In the network group each setting is tried even
 * when another failed, and the failures are reported together. A TypedEdits object for each group
 * tracks unsaved typing and is settled only after a pass without failures. Shift closing keeps its
 * own "not read" state beside its fields.
 */
#include "widgets/localservices/drvnetworkwidget.h"
#include "ui_drvnetworkwidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "settings/webgateconfig.h"
#include "ui/requestfailures.h"
#include "ui/requestfailuretext.h"
#include "ui/typededits.h"
#include "ui/uiprompts.h"
#include "ui/unreadfields.h"
#include "widgets/localservices/com0comsettingswidget.h"
#include "widgets/localservices/registerportunitsnotice.h"
#include "widgets/localservices/servicesmanagerrestart.h"

#include "zunderclient/zunderbus.h"
#include "zunderclient/zunderexternalapi.h"

#include <QDir>
#include <QHBoxLayout>

namespace {

// The tab changes only these two keys of the core's settings map; a save sends the others back as
// they were read.
const QString AutoCloseCycleKey = QStringLiteral("autoCloseCycle");
const QString CycleClosingTimeKey = QStringLiteral("cycleClosingTime");
// Serves both writing and parsing, so the two must stay alike. The hours run to 23 and seconds are
// dropped: five past nine in the evening is stored as "21:05".
const QString TimeFormat = QStringLiteral("hh:mm");
const QString ModelKey = QLatin1String(core::zunderbus::key::MODEL);
const QString VersionKey = QLatin1String(core::zunderbus::key::VERSION);
const QString NameKey = QLatin1String(core::zunderbus::key::NAME);

UiPrompts &prompts()
{
    return RootSingleton<FrCfgRoot>::instance()->prompts();
}

} // namespace

// None of the tab's own settings is requested here: the fields start unread and are filled by
// reload(), reloadUntyped() or a group's own button.
DrvNetworkWidget::DrvNetworkWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DrvNetworkWidget)
    , m_api(RootSingleton<FrCfgRoot>::instance()->busController()->createZunderApi(this))
{
    ui->setupUi(this);
    // The panel serves its own buttons; the tab only gives it its place.
    auto *com0com = new Com0ComSettingsWidget(ui->wCom0ComContainer);
    auto *com0comLayout = new QHBoxLayout(ui->wCom0ComContainer);
    com0comLayout->setContentsMargins(0, 0, 0, 0);
    com0comLayout->addWidget(com0com);
    // The reload buttons lead to slots that first ask about typed values. reload() calls the
    // reading slot directly and asks nothing.
    connect(ui->pbReload, &QPushButton::released, this, &DrvNetworkWidget::askAndReloadNetwork);
    connect(ui->pbSave, &QPushButton::released, this, &DrvNetworkWidget::saveNetworkSettings);
    connect(ui->pbVornReload, &QPushButton::released, this, &DrvNetworkWidget::askAndReloadVorn);
    connect(ui->pbVornSave, &QPushButton::released, this, &DrvNetworkWidget::saveVornSettings);
    // Until they are read, the ports, the shift closing and the model show no value: the
    // form's are not the fiscal core's. What the user types counts as known.
    UnreadFields::prepare(ui->sbVornPort);
    UnreadFields::prepare(ui->sbHttpPort);
    UnreadFields::prepare(ui->sbVornModel);
    showCycleClosingUnread();
    // Watching starts after the fields took on their unread look, so those changes come before it
    // and need no ProgramChange around them.
    m_networkEdits = new TypedEdits(ui->groupBox_2->title(), this);
    m_networkEdits->watch({ui->sbVornPort, ui->sbHttpPort, ui->cbCloseCycle, ui->teCycleTime});
    m_modelEdits = new TypedEdits(ui->groupBox->title(), this);
    m_modelEdits->watch({ui->sbVornModel, ui->leVornVersion, ui->leVornName});
}

DrvNetworkWidget::~DrvNetworkWidget()
{
    // The generated form object has no parent to delete it; the widgets it points to belong to
    // this widget's tree.
    delete ui;
}

void DrvNetworkWidget::reload()
{
    // The model group is not read along with these: its own reload button does that.
    reloadNetworkSettings();
    ui->wPrinter->reload();
}

void DrvNetworkWidget::reloadUntyped()
{
    // The groups are judged apart, so typing in one does not keep the other from being refreshed.
    // Within the network group one typed field holds back both ports and the shift closing.
    if (!m_networkEdits->pending())
        reloadNetworkSettings();
    if (TypedEdits::pendingIn(ui->wPrinter).isEmpty())
        ui->wPrinter->reload();
}

void DrvNetworkWidget::save()
{
    // The printer page reports its own outcome; the notice about the other groups follows whether
    // or not that write succeeded.
    ui->wPrinter->save();
    // The groups above have buttons of their own: what was typed there is still to write.
    QStringList unwritten;
    for (const TypedEdits *edits : {m_networkEdits, m_modelEdits}) {
        if (edits->pending())
            unwritten << QLatin1Char('"') + edits->part() + QLatin1Char('"');
    }
    if (unwritten.isEmpty())
        return;
    // One pending group gives the singular sentence; two give the plural one, with both quoted
    // titles joined by a comma.
    const QString notWritten = unwritten.size() == 1
                                       ? tr("Не записано то, что изменено в группе %1: нажмите "
                                            "\"Записать\" в этой группе.")
                                       : tr("Не записано то, что изменено в группах %1: нажмите "
                                            "\"Записать\" в каждой из них.");
    prompts().warning(this, tr("Конфигурация драйвера"),
                      tr("Эта кнопка \"Записать\" записывает только настройки принтера.")
                              + QLatin1Char(' ')
                              + notWritten.arg(unwritten.join(QStringLiteral(", "))));
}

void DrvNetworkWidget::askAndReloadNetwork()
{
    if (m_networkEdits->mayReload(this))
        reloadNetworkSettings();
}

void DrvNetworkWidget::askAndReloadVorn()
{
    if (m_modelEdits->mayReload(this))
        reloadVornSettings();
}

void DrvNetworkWidget::reloadNetworkSettings()
{
    // Lives until the method returns, because the fields filled below are changed by the program
    // and not by the user.
    const TypedEdits::ProgramChange change(*m_networkEdits);
    RequestFailures failures;
    if (const std::optional<quint16> port = m_api->getVornPort()) {
        UnreadFields::show(ui->sbVornPort, *port);
    } else {
        UnreadFields::forget(ui->sbVornPort);
        failures.add(tr("TCP порт ВОРН 3.1 не получен от ядра."), *m_api);
    }
    const WebgateConfig webgate;
    // This port comes from a file, so it can be shown while the core does not answer, and its
    // failure text carries no request error from m_api.
    if (webgate.portKnown()) {
        UnreadFields::show(ui->sbHttpPort, webgate.port());
    } else {
        UnreadFields::forget(ui->sbHttpPort);
        failures.add(tr("HTTP порт не прочитан: файл %1 закрыт для этой учётной записи.")
                             .arg(QDir::toNativeSeparators(webgate.filePath())));
    }
    if (const std::optional<QVariantMap> settings = m_api->getZunderSettings()) {
        showCycleClosing(*settings);
    } else {
        forgetCycleClosing();
        failures.add(tr("Автоматическое закрытие смены не получено: настройки ядра не прочитаны."),
                     *m_api);
    }
    // After a partial failure a field may still hold what the user typed, so the group stays
    // pending and a later reload still asks.
    if (failures.isEmpty())
        m_networkEdits->settle();
    failures.report(this, tr("Настройки сети"), tr("Обновить"));
}

void DrvNetworkWidget::saveNetworkSettings()
{
    const TypedEdits::ProgramChange change(*m_networkEdits);
    RequestFailures failures;
    // The whole map goes back: one that was not read would wipe every other setting.
    if (std::optional<QVariantMap> settings = m_api->getZunderSettings()) {
        // Shift closing that was never read stays as the fiscal core holds it.
        if (m_cycleClosingKnown) {
            // Switched off is stored as the absence of both keys, not as false. Unticking a
            // closing set for "22:00" sends the map back without either of them.
            settings->remove(AutoCloseCycleKey);
            settings->remove(CycleClosingTimeKey);
        }
        // An unread box is unchecked and disabled, so it adds nothing here and the map returns
        // just as it was read.
        if (ui->cbCloseCycle->checkState() == Qt::Checked) {
            settings->insert(AutoCloseCycleKey, true);
            if (ui->teCycleTime->time().isValid())
                settings->insert(CycleClosingTimeKey, ui->teCycleTime->time().toString(TimeFormat));
        }
        if (!m_api->setZunderSettings(*settings))
            failures.add(tr("Автоматическое закрытие смены не записано."), *m_api);
        // Read back after a failed write too, so the box shows what the core holds rather than
        // what was asked of it.
        if (const std::optional<QVariantMap> stored = m_api->getZunderSettings()) {
            showCycleClosing(*stored);
        } else {
            forgetCycleClosing();
            failures.add(tr("Автоматическое закрытие смены не прочитано после записи."), *m_api);
        }
    } else {
        failures.add(tr("Настройки ядра не получены: автоматическое закрытие смены не записано."),
                     *m_api);
    }

    // Gets a value only when the core accepted the port; the notice at the end depends on that.
    std::optional<quint16> port;
    if (!UnreadFields::hasValue(ui->sbVornPort)) {
        failures.add(tr("TCP порт ВОРН 3.1 не записан: он не был получен от ядра. Обновите "
                        "настройки или введите порт."));
    } else {
        // The cast wraps above 65535, so the form must keep the box within that range: 70000 would
        // go out as 4464. The port shown afterwards is the one the core answered with.
        port = m_api->setVornPort(quint16(ui->sbVornPort->value()));
        if (port)
            UnreadFields::show(ui->sbVornPort, *port);
        else
            failures.add(tr("TCP порт ВОРН 3.1 не записан."), *m_api);
    }

    WebgateConfig webgate;
    if (!UnreadFields::hasValue(ui->sbHttpPort)) {
        failures.add(tr("HTTP порт не записан: он не был прочитан. Обновите настройки или "
                        "введите порт."));
    } else if (!webgate.setPort(quint16(ui->sbHttpPort->value()))) {
        failures.add(tr("HTTP порт не записан в файл %1.").arg(webgate.filePath()));
    } else {
        // setPort() tells only success or failure, so the field's own value is shown again as the
        // one now stored.
        UnreadFields::show(ui->sbHttpPort, ui->sbHttpPort->value());
    }
    if (failures.isEmpty())
        m_networkEdits->settle();
    failures.report(this, tr("Настройки сети"), tr("Записать"));

    const QString title = tr("Конфигурация драйвера");
    ServicesManagerRestart restart;
    // Asked even after failures were reported, since some of the settings may have been written
    // all the same.
    if (restart.ask(this, title,
                    tr("Для применения настроек необходимо перезапустить службу. "
                       "Перезапустить?"))) {
        // The problem is looked at after both steps, so the pair gives one warning at most.
        restart.stop();
        restart.start();
        if (!restart.problem().isEmpty())
            prompts().warning(this, title, restart.problem());
    }
    // The register takes a port only from the system, whenever it starts.
    const QString units = port ? RegisterPortUnitsNotice::text(*port) : QString();
    // Worked out after the restart question, so the socket units are looked up as they stand by
    // then. A port the core did not accept gives no text.
    if (!units.isEmpty())
        prompts().information(this, title, units);
}

void DrvNetworkWidget::reloadVornSettings()
{
    const TypedEdits::ProgramChange change(*m_modelEdits);
    const std::optional<QVariantMap> modelData = m_api->getVornModelData();
    // One request carries all three fields, so they are shown or let go of together.
    if (!modelData) {
        forgetModelData();
        prompts().critical(this, tr("Получение версии и модели"),
                           RequestFailureText::forRequest(tr("Ошибка получения версии и модели"),
                                                          *m_api, tr("Обновить")));
        return;
    }
    showModelData(*modelData);
    m_modelEdits->settle();
}

void DrvNetworkWidget::saveVornSettings()
{
    const QString title = tr("Запись версии и модели");
    // Model number 0 is refused just like an unread one. Nothing is sent until the number and the
    // name have both passed; the version is not checked.
    if (!UnreadFields::hasValue(ui->sbVornModel) || ui->sbVornModel->value() == 0) {
        prompts().critical(this, title, tr("Не корректный номер модели"));
        return;
    }
    if (ui->leVornName->text().isEmpty()) {
        prompts().critical(this, title, tr("Не корректное наименование модели"));
        return;
    }
    const QVariantMap modelData {{ModelKey, ui->sbVornModel->value()},
                                 {VersionKey, versionDigits()},
                                 {NameKey, ui->leVornName->text()}};
    const std::optional<QVariantMap> stored = m_api->setVornModelData(modelData);
    if (!stored) {
        // What the user entered stays for another try.
        prompts().critical(this, title,
                           RequestFailureText::forRequest(tr("Ошибка Записи версии и модели"),
                                                          *m_api, tr("Записать")));
        return;
    }
    showModelData(*stored);
    m_modelEdits->settle();
}

void DrvNetworkWidget::applyCycleClosing(const QVariantMap &settings)
{
    const bool wasUnread = !m_cycleClosingKnown;
    m_cycleClosingKnown = true;
    ui->cbCloseCycle->setEnabled(true);
    // The special text stands in for the minimum time. Left in place, a real closing time equal to
    // that minimum would show as a dash.
    ui->teCycleTime->setSpecialValueText(QString());
    ui->cbCloseCycle->setChecked(settings.value(AutoCloseCycleKey).toBool());
    // Leaving "not read" for off is no toggle; the time follows the box all the same.
    if (wasUnread)
        ui->teCycleTime->setEnabled(ui->cbCloseCycle->isChecked());
    // With closing off, or on without a stored time, the time field keeps what it showed before.
    // The same holds for text that does not parse as hours and minutes.
    if (!ui->cbCloseCycle->isChecked() || !settings.contains(CycleClosingTimeKey))
        return;
    const QTime time
            = QTime::fromString(settings.value(CycleClosingTimeKey).toString(), TimeFormat);
    if (time.isValid())
        ui->teCycleTime->setTime(time);
}

void DrvNetworkWidget::showCycleClosing(const QVariantMap &settings)
{
    // Must come first: the values remembered below are taken from the fields, not from the map. A
    // missing or unreadable time then compares equal to what the field really shows.
    applyCycleClosing(settings);
    m_cycleClosingRead = ui->cbCloseCycle->isChecked();
    m_cycleTimeRead = ui->teCycleTime->time();
}

// Compares the fields with the last read to tell whether the user changed them. Read as on at
// 23:30 and since set to 22:00, they stay and can still be saved; left at 23:30, they go back to
// unread.
void DrvNetworkWidget::forgetCycleClosing()
{
    // What the user chose since, or before any read, stays.
    if (!m_cycleClosingRead || *m_cycleClosingRead != ui->cbCloseCycle->isChecked()
        || m_cycleTimeRead != ui->teCycleTime->time())
        return;
    showCycleClosingUnread();
}

void DrvNetworkWidget::showCycleClosingUnread()
{
    m_cycleClosingRead.reset();
    m_cycleClosingKnown = false;
    // Neither on nor off, and nothing to choose until the fiscal core's settings are read:
    // without them it could not be written anyway. A partly checked box would pass for on.
    ui->cbCloseCycle->setChecked(false);
    ui->cbCloseCycle->setEnabled(false);
    // Its time shows a dash as long as the box is unread.
    ui->teCycleTime->setSpecialValueText(QStringLiteral("—"));
    // The dash appears only while the field stands at its minimum, so the time has to be moved
    // there as well.
    ui->teCycleTime->setTime(ui->teCycleTime->minimumTime());
    ui->teCycleTime->setEnabled(false);
}

void DrvNetworkWidget::showModelData(const QVariantMap &modelData)
{
    // A key missing from the map comes out as 0 or empty text. A model number of 0 shown this way
    // is refused by saveVornSettings() until the user enters another.
    UnreadFields::show(ui->sbVornModel, int(modelData.value(ModelKey).toUInt()));
    UnreadFields::show(ui->leVornName, modelData.value(NameKey).toString());
    UnreadFields::show(ui->leVornVersion, modelData.value(VersionKey).toString());
}

void DrvNetworkWidget::forgetModelData()
{
    UnreadFields::forget(ui->sbVornModel);
    UnreadFields::forget(ui->leVornName);
    UnreadFields::forget(ui->leVornVersion);
}

QString DrvNetworkWidget::versionDigits() const
{
    QString text = ui->leVornVersion->text();
    // A star counts as 0 in its own place: "*3.1*.**.12.05" becomes "03.10.00.12.05" and is
    // returned as "0310001205". So "1*" gives 10, not 01.
    text.replace(QLatin1Char('*'), QLatin1Char('0'));
    // Empty groups are kept and padded to "00"; dropping them would move the later groups forward.
    // "3..1" gives "030001". A group longer than two characters is not cut.
    QStringList groups = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (QString &group : groups)
        group = group.rightJustified(2, QLatin1Char('0'));
    return groups.join(QString());
}
