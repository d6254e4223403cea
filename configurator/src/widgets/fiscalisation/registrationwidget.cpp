/*
 * Fills the registration form from the fiscal core, checks it and sends it back as tagged
 * properties. updateSerial polls the bus on a timer and calls reload when the serial and storage
 * number change from missing to known; reload goes on to load unless edits are pending. load
 * fetches the cashiers, then the registration data, which applyProperty spreads over the fields,
 * while doRegistration sends what registrationProperties collects. The tag and bit tables serve
 * both directions. m_dataRead gates sending; m_readChecks and m_readOfdIndex remember what a load
 * showed, so that a failed one can take it back.
 */
#include "widgets/fiscalisation/registrationwidget.h"
#include "ui_registrationwidget.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "settings/frportsettings.h"
#include "settings/ofdinfo.h"
#include "ui/requestfailuretext.h"
#include "ui/typededits.h"
#include "ui/uiprompts.h"
#include "ui/unreadfields.h"
#include "ui/waitmessagewidget.h"
#include "ventrixtimings.h"

#include "relayd/sharedobjectsstorage.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"
#include "taxpapers/regnumbervalidator.h"
#include "zunderclient/zunderexternalapi.h"
#include "zunderclient/zunderfullstate.h"

#include <QDebug>
#include <QTimer>

namespace {

using Tag = fiscal::PropertyTag;

// The register's factory number in the fiscal storage's status object.
const QString SerialKey = QStringLiteral("frSer");
// The OFD name that an autonomous register is registered with.
const QString NoOfdName = QStringLiteral("0000000000");

// Ties a tag to its line edit. Watching, showing, forgetting and sending the text fields all walk
// the table of these, so a field added there takes part in all four.
struct TextField
{
    Tag tag;
    QLineEdit *edit;
};

struct FlagBox
{
    Tag tag;
    QCheckBox *box;
};

// Ties one bit of a mask property to its check box. The bits within a table must be distinct,
// since packBits joins them with OR and the setters test them one at a time.
struct BitBox
{
    uint bit;
    QCheckBox *box;
};

// The text fields in the order their tags are sent.
QVector<TextField> textFields(const Ui::RegistrationWidget &ui)
{
    return {{Tag::UserInn, ui.leUserInn},        {Tag::UserName, ui.leUserName},
            {Tag::RegNumber, ui.leRegNumber},    {Tag::BoxId, ui.leBoxNumber},
            {Tag::FnsSite, ui.leFnsWebSite},     {Tag::SenderEmail, ui.leSenderEmail},
            {Tag::PaymentAddress, ui.leAddress}, {Tag::PaymentPlace, ui.lePlace}};
}

// The operating flags in the order their tags are sent.
QVector<FlagBox> flagBoxes(const Ui::RegistrationWidget &ui)
{
    return {{Tag::ExciseGoods, ui.cbAkcizeMode},
            {Tag::AutomaticMode, ui.cbAutomatMode},
            {Tag::BsoMode, ui.cbBsoFlag},
            {Tag::Gambling, ui.cbCasinoFlag},
            {Tag::Encryption, ui.cbEncryptingFlag},
            {Tag::PrinterInAutomat, ui.cbExternalPrinter},
            {Tag::InternetOnly, ui.cbInetCalcFlag},
            {Tag::Lottery, ui.cbLohotronFlag},
            {Tag::AutonomousMode, ui.cbSeparateMode},
            {Tag::Services, ui.cbServiceFlag}};
}

// Tag 1057, bit by bit.
QVector<BitBox> agentBoxes(const Ui::RegistrationWidget &ui)
{
    return {{0x01, ui.cbAgentBankPay}, {0x02, ui.cbAgentBankPaySub}, {0x04, ui.cbAgentPay},
            {0x08, ui.cbAgentPaySub},  {0x10, ui.cbAgentPeverenn},   {0x20, ui.cbAgentComissionare},
            {0x40, ui.cbAgentAgent}};
}

// Tag 1062, bit by bit.
QVector<BitBox> taxSystemBoxes(const Ui::RegistrationWidget &ui)
{
    return {{0x01, ui.cbFiscalTraditional},     {0x02, ui.cbFiscalSimple},
            {0x04, ui.cbFiscalSimplePlusMinus}, {0x08, ui.cbFiscalOnce},
            {0x10, ui.cbFiscalOnceSh},          {0x20, ui.cbFiscalPatent}};
}

// Joins the bits of the checked boxes: with the boxes for 0x01 and 0x04 checked the result is
// 0x05, with none checked 0.
uint packBits(const QVector<BitBox> &boxes)
{
    uint flags = 0;
    for (const BitBox &b : boxes) {
        if (b.box->isChecked())
            flags |= b.bit;
    }
    return flags;
}

// An OFD INN as the fiscal storage takes it: an organisation's 10 digits or a person's 12,
// whose leading zeros the number lost.
QString ofdInnText(qint64 inn)
{
    // 123456789 has 9 digits and becomes "0123456789"; 12345678901 has 11 and becomes
    // "012345678901". Numbers of 10 or 12 digits pass unchanged.
    const QString digits = QString::number(inn);
    if (digits.size() < 10)
        return digits.rightJustified(10, QLatin1Char('0'));
    if (digits.size() == 11)
        return QLatin1Char('0') + digits;
    return digits;
}

FrCfgRoot *root()
{
    return RootSingleton<FrCfgRoot>::instance();
}

} // namespace

RegistrationWidget::RegistrationWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RegistrationWidget)
    , m_api(root()->busController()->createZunderApi(this))
    , m_edits(new TypedEdits(tr("Данные регистрации"), this))
{
    ui->setupUi(this);

    // The INN is stored as qint64 item data; selectOfd searches by that number and
    // on_cbOfdName_currentIndexChanged turns it back into text.
    for (const OfdInfo &ofd : supportedOfdList())
        ui->cbOfdName->addItem(ofd.name(), qint64(ofd.inn()));
    // The list's first operator is not the register's.
    ui->cbOfdName->setCurrentIndex(-1);

    ui->pbClearFn->hide();
    ui->pbGenerateRegNumber->hide();

    // The reasons' texts are those of the fiscal document format: never translated.
    ui->cbRegReasonCode->addItem(QStringLiteral("Первичная регистрация"), 0);
    ui->cbRegReasonCode->addItem(QStringLiteral("Замена ФН"), 1);
    ui->cbRegReasonCode->addItem(QStringLiteral("Смена ОФД"), 2);
    ui->cbRegReasonCode->addItem(QStringLiteral("Смена реквизитов пользователя"), 3);
    ui->cbRegReasonCode->addItem(QStringLiteral("Смена настроек ККТ"), 4);

    // Starts the polling as well as showing the first state. If the bus already has the status
    // object, this call can run a whole load, so the form, m_api and m_edits must be ready by now.
    updateSerial();
    checkInput(true);

    // These two modes decide which other fields are enabled and checked, so a toggle by the user
    // or by a load reruns the silent check.
    connect(ui->cbSeparateMode, &QCheckBox::toggled, this, &RegistrationWidget::checkData);
    connect(ui->cbAutomatMode, &QCheckBox::toggled, this, &RegistrationWidget::checkData);

    QList<QWidget *> fields {ui->leOfdInn, ui->cbOfdName, ui->cbRegReasonCode};
    for (const TextField &field : textFields(*ui))
        fields << field.edit;
    for (const FlagBox &flag : flagBoxes(*ui))
        fields << flag.box;
    for (const BitBox &bit : agentBoxes(*ui) + taxSystemBoxes(*ui))
        fields << bit.box;
    // Watching starts last, after the lists have been filled and their initial entries set, so
    // this setup does not reach m_edits as changes of the fields.
    m_edits->watch(fields);
}

RegistrationWidget::~RegistrationWidget()
{
    delete ui;
}

void RegistrationWidget::on_pbDoRegistration_clicked()
{
    doRegistration(false);
}

void RegistrationWidget::checkData()
{
    checkInput(true);
}

void RegistrationWidget::on_pbRefresh_clicked()
{
    // Unlike reload, this does not stop at pending edits by itself: mayReload decides, and load
    // then overwrites whatever the form holds.
    if (TypedEdits::mayReload(this, this))
        load();
}

void RegistrationWidget::on_pbPreviewPrint_clicked()
{
    doRegistration(true);
}

void RegistrationWidget::on_pbGenerateRegNumber_clicked()
{
    UiPrompts &prompts = root()->prompts();
    const QString title = tr("Создание рег. номера");
    // Cancelling gives an empty string, so each caller below treats a cancelled prompt and an
    // empty answer alike and stops without touching the form.
    const auto ask = [&](const QString &label, const QString &initial) {
        bool ok = false;
        const QString answer = prompts.text(this, title, label, QLineEdit::Normal, initial, &ok);
        return ok ? answer : QString();
    };
    const QString ordinal = ask(tr("Введите порядковый номер кассы"), QString());
    if (ordinal.isEmpty())
        return;
    const QString factoryNumber
            = ask(tr("Введите заводской номер кассы"), QString::number(m_serial));
    if (factoryNumber.isEmpty())
        return;
    const QString inn = ask(tr("ИНН"), ui->leUserInn->text());
    if (inn.isEmpty())
        return;
    // Checked before the number is created, so that a wrong INN gets its own message instead of
    // the general one about the source data.
    if (!fiscal::RegNumberValidator::checkInn(inn.toLatin1())) {
        prompts.warning(this, tr("Внимание"), tr("Введен некорректный ИНН пользователя"));
        return;
    }
    const QByteArray number = fiscal::RegNumberValidator::create(
            ordinal.toLatin1(), factoryNumber.toLongLong(), inn.toLatin1());
    if (number.isEmpty()) {
        prompts.warning(this, tr("Внимание"),
                        tr("При генерации номера возникла ошибка. Проверьте исходные данные"));
        return;
    }
    prompts.information(this, tr("REG"), QString::fromLatin1(number));
    ui->leRegNumber->setText(QString::fromLatin1(number));
}

void RegistrationWidget::on_cbOfdName_currentIndexChanged(int idx)
{
    // Index -1, no operator, empties the INN. setText also resets the line edit's modified flag,
    // so isModified in forgetRegistrationData tells whether the user typed an INN after the
    // operator was last set.
    ui->leOfdInn->setText(idx < 0 ? QString()
                                  : ofdInnText(ui->cbOfdName->itemData(idx).toLongLong()));
    checkInput(true);
}

// The button is offered for a fiscal storage that is not a release one, whose clearing
// belongs to the fiscal core's service tools: the configurator has no request for it, so
// the press does nothing.
void RegistrationWidget::on_pbClearFn_clicked() { }

bool RegistrationWidget::serialKnown() const
{
    // A serial that is missing or not a number was converted to 0, so it counts as unknown here,
    // as does a storage number of blanks only.
    return m_serial > 0 && !m_fsStatus.fsNumber().trimmed().isEmpty();
}

void RegistrationWidget::updateSerial()
{
    // Taken before m_serial and m_fsStatus are replaced: comparing it with the new state is what
    // limits the automatic load to the change from missing to known.
    const bool wasMissing = !serialKnown();
    // Each call arms the next one, whether or not the bus has the object, so the status is
    // followed for as long as the widget lives.
    QTimer::singleShot(VentrixTimings::current().serialUpdateMs, this,
                       &RegistrationWidget::updateSerial);

    bus::RelaydObject object;
    if (bus::SharedObjectsStorage().get(fiscal::FsStatus::OBJECT_NAME, object)) {
        const QString serialText = object.content().value(SerialKey).toString();
        m_serial = serialText.toLongLong();
        fiscal::FsStatus status;
        status.setMap(object.content());
        // Both values come from the bus: markup in them is shown as text.
        ui->lSerial->setText(QStringLiteral("<b>%1</b>: %2<br><b>%3</b>: %4")
                                     .arg(tr("Serial"), serialText.toHtmlEscaped(), tr("Fs number"),
                                          status.fsNumber().toHtmlEscaped()));
        m_fsStatus = status;
        m_fsStatusKnown = true;
        // Without the wasMissing test the form would be loaded again on every tick. If the numbers
        // vanish and come back, the load runs once more.
        if (wasMissing && serialKnown())
            reload();
    }
    ui->gbRegistration->setEnabled(serialKnown());
}

// Runs through all checks instead of stopping at the first failure, so that one warning can list
// everything. The enabled states and captions are set on silent calls too, which is why the slots
// call it after each change that matters to them.
bool RegistrationWidget::checkInput(bool silent)
{
    const bool autonomous = ui->cbSeparateMode->isChecked();
    const bool automat = ui->cbAutomatMode->isChecked();
    bool valid = true;
    // Failed checks and notes, in the order the warning lists them.
    QStringList lines;
    // Only fail makes the form invalid. Lines added straight to the list are notes: they appear
    // beside a failed check but do not block sending on their own.
    const auto fail = [&](const QString &message) {
        valid = false;
        lines << message;
    };

    const QByteArray userInn = ui->leUserInn->text().toLatin1();
    if (!fiscal::RegNumberValidator::checkInn(userInn))
        fail(tr("Введен некорректный ИНН пользователя"));
    if (!autonomous && !fiscal::RegNumberValidator::checkInn(ui->leOfdInn->text().toLatin1()))
        fail(tr("Введен некорректный ИНН ОФД"));
    for (QWidget *ofdWidget :
         QWidgetList {ui->leOfdInn, ui->lbOfdInn, ui->lbOfdName, ui->cbOfdName})
        ofdWidget->setEnabled(!autonomous);
    // The number is checked against the serial and the user's INN together, so a change of either
    // can invalidate a number that passed before.
    if (!fiscal::RegNumberValidator::check(ui->leRegNumber->text().toLatin1(), m_serial, userInn))
        fail(tr("Введен некорректный регистрационный номер ККТ"));
    if (!autonomous && ui->leOfdInn->text().isEmpty())
        lines << tr("Укажите Наименование и ИНН ОФД");
    if (automat) {
        // A box number of blanks only fails here but gets no further note, because the hint below
        // looks at the untrimmed text.
        if (ui->leBoxNumber->text().trimmed().isEmpty())
            fail(tr("Введен некорректный номер автомата"));
        if (ui->leBoxNumber->text().isEmpty())
            lines << tr("Укажите номер автомата");
    }
    ui->lbBoxNumber->setEnabled(automat);
    ui->leBoxNumber->setEnabled(automat);
    ui->cbExternalPrinter->setEnabled(automat);
    ui->lbAdress->setText(automat ? tr("Адрес установки автомата") : tr("Адрес расчетов"));
    ui->lbPlace->setText(automat ? tr("Место установки автомата") : tr("Место расчетов"));
    if (ui->leAddress->text().isEmpty())
        lines << tr("Укажите адрес расчетов");
    if (ui->lePlace->text().isEmpty())
        lines << tr("Укажите место расчетов");
    if (ui->leFnsWebSite->text().isEmpty())
        lines << tr("Укажите адрес сайта ФНС");
    if (ui->leSenderEmail->text().isEmpty())
        lines << tr("Укажите адрес электронной почты отправителя чека");

    // Sent over the registration data it has not read, the form would register them anew.
    for (QPushButton *button : {ui->pbDoRegistration, ui->pbPreviewPrint}) {
        button->setEnabled(m_dataRead);
        button->setToolTip(m_dataRead ? QString()
                                      : tr("Данные регистрации не загружены: нажмите "
                                           "\"Обновить\"."));
    }

    if (!silent && !valid)
        root()->prompts().warning(this, tr("Внимание"), lines.join(QLatin1Char('\n')));
    return valid;
}

uint RegistrationWidget::agentFlags() const
{
    return packBits(agentBoxes(*ui));
}

void RegistrationWidget::setAgentFlags(uint flags)
{
    // Both mask setters go through showRead, so the boxes are recorded as read and can be taken
    // back. A bit without a box in the table, such as 0x80, is ignored.
    for (const BitBox &b : agentBoxes(*ui))
        showRead(b.box, flags & b.bit);
}

uint RegistrationWidget::taxSystems() const
{
    return packBits(taxSystemBoxes(*ui));
}

void RegistrationWidget::setTaxSystems(uint flags)
{
    for (const BitBox &b : taxSystemBoxes(*ui))
        showRead(b.box, flags & b.bit);
}

std::optional<core::Cashier> RegistrationWidget::registrationCashier() const
{
    // A password that is not a number counts as 0, as the register reads it.
    const int password = FrPortSettings().connPassword().toInt();
    // The connection password is the key: with password 30 only the cashier entered under 30 is
    // found, and without one doRegistration refuses to send.
    const auto found = m_cashiers.constFind(password);
    if (found == m_cashiers.constEnd())
        return std::nullopt;
    return *found;
}

void RegistrationWidget::enterCashiers(const QList<core::Cashier> &list)
{
    // If two cashiers share a password, the later one in the list replaces the earlier.
    for (const core::Cashier &cashier : list)
        m_cashiers.insert(int(cashier.password()), cashier);
}

// Must be called anew for each request that shows a box, since it moves the progress signals of
// m_api from the former box to the new one.
void RegistrationWidget::showWaitBox(const QString &text)
{
    // Only the box just shown follows the progress; earlier ones stay hidden.
    disconnect(m_api, &core::ZunderExternalApi::progressRange, nullptr, nullptr);
    disconnect(m_api, &core::ZunderExternalApi::progressValue, nullptr, nullptr);
    // May give no box; the request then runs without visible progress, with the old connections
    // already cut.
    WaitMessageWidget *box = root()->showWaitWidget(text);
    if (!box)
        return;
    connect(m_api, &core::ZunderExternalApi::progressRange, box, &WaitMessageWidget::progressRange);
    connect(m_api, &core::ZunderExternalApi::progressValue, box, &WaitMessageWidget::progressValue);
}

void RegistrationWidget::reload()
{
    if (m_edits->pending()) {
        qInfo() << "The registration form holds edits not sent: it is not loaded over them";
        return;
    }
    load();
}

void RegistrationWidget::load()
{
    // Lives until load returns, so it spans every change that load and the methods it calls make
    // to the fields.
    const TypedEdits::ProgramChange change(*m_edits);
    ui->pbClearFn->hide();
    ui->pbGenerateRegNumber->hide();
    showWaitBox(tr("Loading Registration Data"));

    // What could not be loaded, for the user; empty while everything came.
    QString failed;
    // Normally updateSerial has the numbers from the bus already. Only when it has not are they
    // asked from the fiscal core, and a failure there ends the load before any further request.
    if (!serialKnown()) {
        core::ZunderFullState state;
        if (m_api->getFullZunderState(state)) {
            m_fsStatus = state.fsStatus();
            m_serial = state.serial().toLongLong();
            m_fsStatusKnown = true;
        } else {
            failed = tr("Заводской номер ККТ и состояние ФН не получены: данные регистрации не "
                        "загружены, и регистрация недоступна.");
        }
    }
    // The buttons are for a storage known not to be a release one, never for one unknown.
    const bool testStorage = m_fsStatusKnown && !m_fsStatus.isRelease();
    ui->pbClearFn->setVisible(testStorage);
    ui->pbGenerateRegNumber->setVisible(testStorage);

    // After a failure the next request would fail alike, after the same wait.
    bool loaded = false;
    if (failed.isEmpty()) {
        // The cashiers come first because loadRegistrationInfo sends its request in the name of
        // the one that registrationCashier picks from them. An empty list leaves loaded false
        // without a message of its own; the buttons are then disabled and their tooltip points to
        // the refresh.
        QList<core::Cashier> list;
        if (!m_api->getCashiers(list)) {
            failed = tr("Список кассиров не получен: данные регистрации не загружены.");
        } else if (!list.isEmpty()) {
            m_cashiers.clear();
            enterCashiers(list);
            loaded = loadRegistrationInfo();
        }
    }
    if (!loaded)
        forgetRegistrationData();
    // Has to be set before checkInput, which enables or disables the two sending buttons by it.
    m_dataRead = loaded;

    checkInput(true);
    // After a failed load the user's entries are still in the form, so they remain pending and a
    // later reload does not overwrite them.
    if (loaded)
        m_edits->settle();
    // The wait box goes before the message appears. A failure inside loadRegistrationInfo has been
    // reported there and leaves failed empty, so the user does not get a second message.
    root()->closeWaitWidget();
    if (!failed.isEmpty()) {
        root()->prompts().critical(this, tr("Reg info loading error"),
                                   RequestFailureText::forRequest(failed, *m_api, tr("Обновить")));
    }
}

bool RegistrationWidget::loadRegistrationInfo()
{
    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties;
    int code = 0;
    QString text;
    // With no matching cashier a default one is used: reading goes ahead, while doRegistration
    // insists on a real match.
    if (!m_api->getRegistrationInfo(registrationCashier().value_or(core::Cashier()), properties,
                                    code, text)) {
        root()->closeWaitWidget();
        // A register that is not registered yet has no registration data to give.
        if (!m_fsStatus.fiscalized()
            && m_api->failure() == core::ZunderExternalApi::Failure::Refused) {
            // Returning true lets load set m_dataRead, which makes a first registration possible.
            // A refusal by a fiscalized storage, or any other kind of failure, is reported below
            // instead.
            forgetRegistrationData();
            return true;
        }
        root()->prompts().critical(
                this, tr("Reg info loading error"),
                RequestFailureText::forRequest(tr("Данные регистрации не загружены."), *m_api,
                                               tr("Обновить")));
        return false;
    }
    // A flag whose tag is absent from the data thus shows as off, rather than keeping its state
    // from an earlier load.
    for (const FlagBox &flag : flagBoxes(*ui))
        showRead(flag.box, false);
    for (const auto &property : qAsConst(properties)) {
        if (property)
            applyProperty(*property);
    }
    return true;
}

void RegistrationWidget::forgetRegistrationData()
{
    for (const TextField &field : textFields(*ui))
        UnreadFields::forget(field.edit);
    // A box that still stands as it was read is unchecked; one that differs was changed since and
    // stays. Read as checked and left so, it is cleared; read as unchecked and then checked by the
    // user, it remains checked.
    for (auto read = m_readChecks.cbegin(); read != m_readChecks.cend(); ++read) {
        if (read.key()->isChecked() == read.value())
            read.key()->setChecked(false);
    }
    m_readChecks.clear();
    // No operator, unless the user chose another since.
    if (m_readOfdIndex >= 0 && ui->cbOfdName->currentIndex() == m_readOfdIndex
        && !ui->leOfdInn->isModified())
        ui->cbOfdName->setCurrentIndex(-1);
    // Reset even if the user's own operator was kept, so that a later failed load does not take
    // that choice for one that was read.
    m_readOfdIndex = -1;
}

void RegistrationWidget::showRead(QCheckBox *box, bool checked)
{
    // Records the state together with setting it. Setting a box directly during a load would leave
    // forgetRegistrationData unaware of it.
    box->setChecked(checked);
    m_readChecks.insert(box, checked);
}

void RegistrationWidget::applyProperty(const fiscal::FiscalDocPropertyBase &property)
{
    // Text fields are tried first, then flags, then the tags that need a conversion of their own.
    // A tag known to none of them is only logged, and the load goes on.
    const Tag tag = property.tag();
    const QVariant value = property.value();
    for (const TextField &field : textFields(*ui)) {
        if (field.tag == tag) {
            UnreadFields::show(field.edit, value.toString().trimmed());
            return;
        }
    }
    for (const FlagBox &flag : flagBoxes(*ui)) {
        if (flag.tag == tag) {
            showRead(flag.box, value.toBool());
            return;
        }
    }
    switch (tag) {
    case Tag::AgentFlags:
        setAgentFlags(value.toUInt());
        return;
    case Tag::TaxSystems:
        setTaxSystems(value.toUInt());
        return;
    case Tag::OfdInn:
        selectOfd(value.toString().trimmed());
        return;
    case Tag::OfdName:
        // The operator's name comes with its entry in the list.
        return;
    default:
        qWarning() << "Registration data property not shown:" << property.toMap();
    }
}

// Left on another operator, a re-registration would send that operator's INN and name.
void RegistrationWidget::selectOfd(const QString &inn)
{
    if (inn.isEmpty())
        return;
    bool number = false;
    // Going through a number drops leading zeros on this side as well: "0123456789" becomes
    // 123456789, the form in which the list holds it. Text that is not a number leads to index -1
    // and changes nothing.
    const qint64 value = inn.toLongLong(&number);
    const int index = number ? ui->cbOfdName->findData(value) : -1;
    if (index < 0) {
        qWarning().noquote() << "The registered OFD" << inn << "is not in the operator list";
        return;
    }
    // A change of index fills in the INN through on_cbOfdName_currentIndexChanged, but setting the
    // index already selected emits no signal, hence the explicit show below.
    ui->cbOfdName->setCurrentIndex(index);
    // The INN field may have been edited while the operator stayed the same.
    UnreadFields::show(ui->leOfdInn, ofdInnText(value));
    // Remembered so that forgetRegistrationData can tell the operator that was read from one the
    // user picked afterwards.
    m_readOfdIndex = index;
}

void RegistrationWidget::doRegistration(bool preview)
{
    const std::optional<core::Cashier> cashier = registrationCashier();
    // Not silent: the user sees here what is wrong with the form, and nothing is sent.
    if (!checkInput(false))
        return;
    UiPrompts &prompts = root()->prompts();
    if (!cashier) {
        // Without the fiscal core's cashier the registration would go out in nobody's name.
        prompts.warning(this, tr("Внимание"),
                        tr("Нет кассира, пароль которого совпадает с паролем подключения к ККТ. "
                           "Проверьте пароль подключения и список кассиров."));
        return;
    }

    showWaitBox(tr("Cashbox registration"));
    int code = 0;
    QString text;
    // A preview sends the same cashier and properties as a registration; only the flag differs. A
    // successful preview leaves the edits pending and loads nothing.
    const bool done = m_api->activate(*cashier, preview, registrationProperties(), code, text);
    root()->closeWaitWidget();
    if (!done) {
        // The form keeps what the user entered for another try.
        prompts.critical(
                this, tr("Registration error"),
                RequestFailureText::forRequest(preview ? tr("Предварительная печать не выполнена.")
                                                       : tr("Регистрация не выполнена."),
                                               *m_api,
                                               preview ? ui->pbPreviewPrint->text()
                                                       : ui->pbDoRegistration->text()));
    } else if (!preview) {
        // What the form showed is registered: the load shows what the storage now holds.
        m_edits->settle();
        load();
    }
    checkInput(true);
}

QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> RegistrationWidget::registrationProperties()
        const
{
    const bool autonomous = ui->cbSeparateMode->isChecked();
    const bool automat = ui->cbAutomatMode->isChecked();
    QVector<QPair<Tag, QVariant>> values;
    for (const TextField &field : textFields(*ui)) {
        // The box number is sent only in automatic mode, because its disabled field may still hold
        // text from before the mode was switched off.
        if (field.tag != Tag::BoxId || automat)
            values.append({field.tag, field.edit->text().trimmed()});
    }
    // An autonomous register sends no OFD INN at all, and the fixed zero name in place of the
    // operator's, whatever the list shows.
    if (!autonomous)
        values.append({Tag::OfdInn, ui->leOfdInn->text().trimmed()});
    values.append({Tag::OfdName, autonomous ? NoOfdName : ui->cbOfdName->currentText().trimmed()});
    values.append({Tag::AgentFlags, agentFlags()});
    values.append({Tag::TaxSystems, taxSystems()});
    for (const FlagBox &flag : flagBoxes(*ui)) {
        // The printer box may keep a check from a load while it is disabled.
        const bool set = flag.box->isChecked() && (flag.tag != Tag::PrinterInAutomat || automat);
        values.append({flag.tag, set});
    }
    // Entry 0, the first registration, sends no reason tag. Any later entry sends its code: the
    // third one, a change of OFD, sends 2.
    if (ui->cbRegReasonCode->currentIndex() > 0)
        values.append({Tag::ReregistrationReason, ui->cbRegReasonCode->currentData().toInt()});

    const fiscal::FiscalDocPropertyTemplateLoader loader;
    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> properties;
    // Each pair becomes a property made from the loader's template for its tag. A tag without a
    // template is skipped silently and a refused value is logged, so the result can be shorter
    // than values.
    for (const auto &value : qAsConst(values)) {
        const auto property = loader[value.first];
        if (!property)
            continue;
        if (property->setValue(value.second))
            properties.append(property);
        else
            qWarning() << "Registration property" << int(value.first) << "refused" << value.second;
    }
    return properties;
}
