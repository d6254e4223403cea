/*
 * Drives a fiscal register through cash work: shifts, checks, positions, payments, cash in and
 * out, corrections. A button records a PendingAction and asks for the register mode it needs; once
 * that mode is reported the step's command goes out, and its answer ends the step or starts the
 * next. Fiscal tags go as blocks of commands, tracked by task id and repeated on a timer.
 * m_pendingAction is the state of all this and changes through setPendingAction(), so that an
 * abandoned block takes its timer and ids with it. Commissions add up over positions and become
 * one position before payment or closing.
 */
#include "widgets/cash/cashmodewidget.h"
#include "ui_cashmodewidget.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frcyclemoneyanswer.h"
#include "protocol/frmoneyanswer.h"
#include "protocol/frsimpleanswer.h"
#include "settings/frcfgsettings.h"
#include "settings/productitem.h"
#include "ui/uiprompts.h"
#include "ventrixtimings.h"
#include "widgets/cash/agentinformationdialog.h"
#include "widgets/cash/agentkinds.h"
#include "widgets/cash/agentkindselectdialog.h"
#include "widgets/cash/cashrekvbuilder.h"
#include "widgets/cash/productlistdialog.h"
#include "widgets/cash/providercatalogue.h"
#include "widgets/cash/providerinfo.h"

#include "taxpapers/propertytag.h"
#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QEvent>
#include <QTextEncoder>

#include <iterator>

namespace {

using fiscal::tagNumber;
using Tag = fiscal::PropertyTag;

// Parts per whole in the fixed-point numbers sent to the register: hundredths for money and
// percentages, thousandths for quantities, so a count of 1.5 is 1500 thousandths.
constexpr unsigned MoneyScale = 100;
constexpr unsigned QuantityScale = 1000;

// Indexes of cbPosCommissionKind, which fillForm() fills with the percent sign first and roubles
// second. Its items carry no data, so the index is all there is to compare.
constexpr int CommissionPercent = 0;
constexpr int CommissionRoubles = 1;
// An index too, not the item's data: the first entry of DiscountSumTypes stands at 0 but carries
// 1, the value that goes into the command.
constexpr int DiscountBySum = 0;
constexpr double MaxSum = 1000000.0;
constexpr double MaxPercent = 100.0;

// Entry i names bit i of the agent kind, in the order of AgentKindSelectDialog::boxes(); a kind of
// 0x05 reads "Банк пл агент, пл агент". Reordering one list without the other would show a kind
// under the wrong name.
const char *const AgentKindNames[]
        = {"Банк пл агент", "Банк пл суб", "пл агент", "пл субагент", "повер", "комис", "агент"};

const QString InfoTitle = QStringLiteral("Инфо");
const QString WarningTitle = QStringLiteral("Внимание");
const QString ErrorTitle = QStringLiteral("Внмиание!");
const QString NotSet = QStringLiteral("не задано");
const char RegistrationWait[] = "Перевод ККТ в кассовый режим(регистрации)";

// One combo box entry: a UTF-8 label and the number kept as the item's data. sendCommand() passes
// on that number, not the row's place, so the third check type goes out as 4 and rows can be
// reordered unless an index constant refers to them.
struct ComboItem
{
    const char *text;
    int data;
};

const ComboItem CheckTypes[] = {{"Чек продажи(приход)", 1},
                                {"Чек возврата продажи", 2},
                                {"Чек покупки(расход)", 4},
                                {"Чек возврата покупки", 5}};
// One bit per tax system. The number is also what the settings remember and fillForm() looks up
// again, so changing it would lose or misread a remembered choice.
const ComboItem TaxSystems[] = {{"Общая", 1},
                                {"Упрощенная доход", 2},
                                {"Упрощенная доход минус расход", 4},
                                {"Единый налог на вмененный доход", 8},
                                {"Единый с/х налог", 16},
                                {"Патентная система", 32}};
// Both kinds of buyer contact go as the one tag Tag::CustomerContact.
const ComboItem ContactKinds[] = {{"Телефон покупателя", 1}, {"Email покупателя", 1}};
const ComboItem DiscountTypes[] = {{"Скидка", 0}, {"Наценка", 1}};
const ComboItem DiscountSumTypes[] = {{"Суммовая", 1}, {"Процентная", 0}};
const ComboItem PaymentMethods[] = {{"Предоплата 100%", 1},
                                    {"Предоплата", 2},
                                    {"Аванс", 3},
                                    {"Полный расчет", 4},
                                    {"Частичный расчет и кредит", 5},
                                    {"Передача в кредит", 6},
                                    {"Оплата кредита", 7}};
const ComboItem PaymentSubjects[] = {{"Товар", 1},
                                     {"Подакцизный товар", 2},
                                     {"Работа", 3},
                                     {"Услуга", 4},
                                     {"Ставка азартной игрый", 5},
                                     {"Выигрыш азартной игры", 6},
                                     {"Лотерейный билет", 7},
                                     {"Выигрыш лотереи", 8},
                                     {"Предоставление РИД", 9},
                                     {"Платеж или выплата", 10},
                                     {"Агентское вознаграждение", 11},
                                     {"Составной предмет расчета", 12},
                                     {"Иной предмет расчета", 13}};
const ComboItem PaymentTypes[] = {{"Наличные", 1},
                                  {"Карта, электронные деньги", 2},
                                  {"Предоплата, аванс", 3},
                                  {"Постоплата, кредит", 4},
                                  {"Встречным предоставлением", 5}};
const ComboItem CorrectionCheckTypes[] = {{"Коррекция прихода", 7}, {"Коррекция расхода", 9}};
const ComboItem CorrectionTypes[]
        = {{"Самостоятельная операция", 0}, {"Операция по предписанию", 1}};
// Index 3 of both lists: a full payment for a service.
constexpr int DefaultPaymentMethod = 3;
constexpr int DefaultPaymentSubject = 3;

template<std::size_t N>
void addItems(QComboBox *combo, const ComboItem (&items)[N])
{
    for (const ComboItem &item : items)
        combo->addItem(QString::fromUtf8(item.text), item.data);
}

// Gives 0 when nothing is selected, because currentData() is then an invalid QVariant. fillForm()
// can leave cbFiscalSystem in that state.
int comboValue(const QComboBox *combo)
{
    return combo->currentData().toInt();
}

qtkit::FixNumber money(const QDoubleSpinBox *box)
{
    return qtkit::FixNumber(MoneyScale, box->value());
}

FrCfgRoot *cfgRoot()
{
    return RootSingleton<FrCfgRoot>::instance();
}

UiPrompts &prompts()
{
    return cfgRoot()->prompts();
}

// What the page keeps for the next check lives in the configurator's settings file; when
// that cannot be written the user hears so, and the file keeps what it had.
void tellNotStored(QWidget *page, bool stored)
{
    if (!stored) {
        prompts().warning(page, WarningTitle,
                          CashModeWidget::tr("Не удалось сохранить настройки кассы"));
    }
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// A row of the table in step(): one command exchange, from the request through the mode change to
// the answer. The action moves from requested to sent when the command goes out, which keeps a
// second mode report from sending it again.
struct CashModeWidget::Step
{
    // The value a button records.
    PendingAction requested;
    // The value while the step's command is on its way.
    PendingAction sent;
    // frModeChanged() holds the command back until the register reports exactly this mode.
    quint8 mode;
    // The command whose answer ends the step.
    quint8 cmdCode;
    // Shown by requestAction() while the mode changes; null in the rows that have no request and
    // so never get there.
    const char *waitText;
    // Shown when the answer comes, before continueAfter goes on with the next step; null
    // where the next step is all.
    const char *message;
};

// A row of the table in tagBlock(): how to send one block of fiscal tags again, and what to do
// when its repeats are used up.
struct CashModeWidget::TagBlock
{
    PendingAction block;
    // Called with true for a repeat, which keeps the repeat count, and with false for a fresh
    // start, which resets it.
    void (CashModeWidget::*send)(bool repeat);
    // Asked, with the unanswered tags, when the block has failed for good: Yes sends it
    // anew, No requests the action given. Null where the user is only told.
    const char *retryQuestion;
    // Goes to requestAction(), so it must have a request row in step(). None accompanies a null
    // retryQuestion, where this field is not read.
    PendingAction declined;
};

// Finds the row whose requested or sent column holds the action, as the flag chooses, or gives
// null. The first match wins, so a value has to be unique in its column; None repeats among the
// requests and is kept away by requestedStep().
const CashModeWidget::Step *CashModeWidget::step(PendingAction action, bool requested)
{
    // A row per action. The check's tag block goes as 0xE8 commands, whose answers are
    // counted by task id, not matched here. The last three rows have no request: an answer
    // or a button sends their command at once, in whatever mode the register is.
    static const Step steps[] = {
            {PendingAction::Introduction, PendingAction::IntroductionSent, FrMode::Registration,
             FrCommand::CashIn, RegistrationWait, "Внесение выполнено"},
            {PendingAction::Encashment, PendingAction::EncashmentSent, FrMode::Registration,
             FrCommand::CashOut, RegistrationWait, "Выплата выполнена"},
            {PendingAction::CheckPayment, PendingAction::CheckPaymentSent, FrMode::Registration,
             FrCommand::Payment, RegistrationWait, "Оплата зарегистрирована"},
            {PendingAction::CheckOpen, PendingAction::CheckOpenSent, FrMode::Registration,
             FrCommand::OpenCheck, RegistrationWait, "Чек успешно открыт"},
            {PendingAction::CancelCheck, PendingAction::CancelCheckSent, FrMode::Registration,
             FrCommand::CancelCheck, RegistrationWait, "Чек успешно отменен(аннулирован)"},
            {PendingAction::CloseCheck, PendingAction::CloseCheckSent, FrMode::Registration,
             FrCommand::CloseCheck, RegistrationWait, "Чек успешно закрыт"},
            {PendingAction::RegPosition, PendingAction::RegPositionSent, FrMode::Registration,
             FrCommand::RegisterPosition, RegistrationWait, nullptr},
            {PendingAction::PosCancel, PendingAction::PosCancelSent, FrMode::Registration,
             FrCommand::PositionStorno, RegistrationWait, "Отмена позиции выполнена"},
            {PendingAction::CommissionPosition, PendingAction::CommissionPositionSent,
             FrMode::Registration, FrCommand::RegisterPosition, RegistrationWait, nullptr},
            {PendingAction::CycleOpen, PendingAction::CycleOpenSent, FrMode::Registration,
             FrCommand::OpenShift, "Перевод ККТ в режим регистрации", "Смена успешно открыта"},
            {PendingAction::CloseCycle, PendingAction::CloseCycleSent, FrMode::ReportsWithClearing,
             FrCommand::ReportWithClearing, "Перевод ККТ в режим закрытия смены",
             "Смена успешно закрыта"},
            {PendingAction::CorrectionCheck, PendingAction::CorrectionOpenSent,
             FrMode::Registration, FrCommand::OpenCheck, RegistrationWait, nullptr},
            {PendingAction::SendMainRekv, PendingAction::MainRekvsSending, FrMode::Registration,
             FrCommand::FiscalTagFragment, RegistrationWait, nullptr},
            {PendingAction::None, PendingAction::CorrectionPositionSent, FrMode::Registration,
             FrCommand::RegisterPosition, nullptr, nullptr},
            {PendingAction::None, PendingAction::CorrectionCloseSent, FrMode::Registration,
             FrCommand::CloseCheck, nullptr, "Создание чека коррекции выполнено"},
            {PendingAction::None, PendingAction::PrintLastCheckSent, FrMode::Registration,
             FrCommand::PrintLastCheck, nullptr, "Последний чек был успешно напечатан"},
    };
    for (const Step &row : steps) {
        if ((requested ? row.requested : row.sent) == action)
            return &row;
    }
    return nullptr;
}

// None needs its own check: the last three rows have it as their request, so without the check an
// idle page would find the CorrectionPositionSent row, and a switch to registration mode would try
// to send it.
const CashModeWidget::Step *CashModeWidget::requestedStep(PendingAction action)
{
    return action == PendingAction::None ? nullptr : step(action, true);
}

// Null for None, which no row has as its sent value, and for the tag blocks other than the
// check's, which are not in that table.
const CashModeWidget::Step *CashModeWidget::sentStep(PendingAction action)
{
    return step(action, false);
}

// Null for an action that is no tag block; isRekvBlock() is built on that. The %1 in a question
// takes the numbers of the unanswered tags.
const CashModeWidget::TagBlock *CashModeWidget::tagBlock(PendingAction action)
{
    static const TagBlock blocks[] = {
            {PendingAction::PositionRekvsSending, &CashModeWidget::sendPositionRekvs,
             "При отправке реквизитов %1 позиции возникла ошибка. Повторить отправку реквизитов?",
             PendingAction::PosCancel},
            {PendingAction::MainRekvsSending, &CashModeWidget::sendCheckMainRekvs, nullptr,
             PendingAction::None},
            {PendingAction::CommissionRekvsSending, &CashModeWidget::sendCommissionPositionRekvs,
             nullptr, PendingAction::None},
            {PendingAction::CorrectionRekvsSending, &CashModeWidget::sendCorrectionRekvs,
             "При отправке реквизитов %1 коррекции возникла ошибка. Повторить отправку реквизитов?",
             PendingAction::CancelCheck},
    };
    for (const TagBlock &row : blocks) {
        if (row.block == action)
            return &row;
    }
    return nullptr;
}

CashModeWidget::CashModeWidget(QWidget *parent)
    : WaitCommandWidget(parent)
    , ui(new Ui::CashModeWidget)
{
    connect(&m_rekvTimer, &QTimer::timeout, this, &CashModeWidget::sendRekvsTimeout);
    ui->setupUi(this);
    // Comes after setupUi(), which has bound the on_... slots by name: filling the combo boxes can
    // already run their index slots, and those set the limits of the discount and commission
    // boxes.
    fillForm();
}

CashModeWidget::~CashModeWidget()
{
    delete ui;
}

void CashModeWidget::changeEvent(QEvent *event)
{
    WaitCommandWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void CashModeWidget::fillForm()
{
    ui->mainTabWidget->setCurrentWidget(ui->tabMainRekvs);
    ui->pbProductList->hide();
    // The check's tags can go out only between opening a check, which enables the button, and its
    // first completed position, which disables it again.
    ui->pbSendMainRekv->setEnabled(false);

    addItems(ui->cbFiscalSystem, TaxSystems);
    addItems(ui->cbCorrectionCheckFiscalSystem, TaxSystems);
    addItems(ui->cbPhoneOrEmail, ContactKinds);
    addItems(ui->cbDiscountType, DiscountTypes);
    addItems(ui->cbDiscountSummType, DiscountSumTypes);

    const FrCfgSettings settings;
    const QString taxSystem = settings.rekvHistory(tagNumber(Tag::TaxSystem));
    // Without a remembered system nothing is selected, and findData() likewise gives -1 for a
    // number it does not know. A remembered "4" selects row 2, whose data is 4.
    ui->cbFiscalSystem->setCurrentIndex(
            taxSystem.isEmpty() ? -1 : ui->cbFiscalSystem->findData(taxSystem.toInt()));
    ui->lePhoneOrEmail->setText(settings.rekvHistory(tagNumber(Tag::CustomerContact)));
    // The stored contact does not say which kind it is, and both entries carry the same data, so
    // the at sign decides.
    if (ui->lePhoneOrEmail->text().contains(QLatin1Char('@')))
        ui->cbPhoneOrEmail->setCurrentIndex(1);
    ui->leAddRekvName->setText(settings.rekvHistory(tagNumber(Tag::ExtraPropertyName)));
    ui->leAddRekvValue->setText(settings.rekvHistory(tagNumber(Tag::ExtraPropertyValue)));
    ui->leAddBsoRekv->setText(settings.rekvHistory(tagNumber(Tag::ExtraCheckProperty)));

    addItems(ui->cbCheckType, CheckTypes);
    addItems(ui->cbSposobRascheta, PaymentMethods);
    ui->cbSposobRascheta->setCurrentIndex(DefaultPaymentMethod);
    addItems(ui->cbPredmetRascheta, PaymentSubjects);
    ui->cbPredmetRascheta->setCurrentIndex(DefaultPaymentSubject);
    ui->cbPosCommissionKind->addItems({QStringLiteral("%"), QStringLiteral("руб")});
    addItems(ui->cbCheckPayType, PaymentTypes);
    addItems(ui->cbCheckCorrectionPayType, PaymentTypes);
    addItems(ui->cbCloseCheckPayType, PaymentTypes);
    addItems(ui->cbCorrectionCheckType, CorrectionCheckTypes);
    addItems(ui->cbCorrectionType, CorrectionTypes);

    ui->dtCorrectionReason->setDateTime(QDateTime::currentDateTime());

    const QList<ProviderInfo> providers = loadProviders();
    for (const ProviderInfo &provider : providers) {
        // Into the map before the combo box: adding the first item changes the current index, and
        // on_cbPosProviderName_currentIndexChanged() then looks the id up in m_providers.
        m_providers.insert(provider.id(), provider);
        ui->cbPosProviderName->addItem(provider.name(), provider.id());
    }

    // updateAgentKindView() refreshes the agent and provider views too, but before their data is
    // loaded, so each of them is refreshed again after its own assignment.
    m_agentKind = quint8(settings.positionAgentKind());
    updateAgentKindView();
    m_agentData = settings.positionAgentData();
    updateAgentInfoView();
    m_providerData = settings.positionProviderData();
    updateProviderView();
    ui->lePositionEdinica->setText(settings.rekvHistory(tagNumber(Tag::Unit)));
    // Called directly because setCurrentWidget() above reports no change when that tab was already
    // the current one.
    updateActionButtons();
}

bool CashModeWidget::isRekvBlock(PendingAction action)
{
    return tagBlock(action) != nullptr;
}

// Whatever replaces a tag block ends it: the answers of its tags that are still to come
// no longer count, and it is not sent again.
void CashModeWidget::setPendingAction(PendingAction action)
{
    if (isRekvBlock(m_pendingAction) && !isRekvBlock(action)) {
        m_rekvTimer.stop();
        m_rekvTids.clear();
    }
    m_pendingAction = action;
}

// Starts an action that needs a mode change. It is recorded first, so that frModeChanged() finds
// it, and the command goes out only from there. An action still pending is replaced. Only actions
// with a request row in step() may come here; any other trips the assertion in a debug build.
void CashModeWidget::requestAction(PendingAction action)
{
    setPendingAction(action);
    const Step *step = requestedStep(action);
    Q_ASSERT(step);
    cfgRoot()->showWaitWidget(text(step->waitText));
    changeFrMode(step->mode);
}

void CashModeWidget::on_pbCycleOpen_clicked()
{
    // Commission gathered before this belongs to no check of the new shift.
    m_commissionSum = qtkit::FixNumber(MoneyScale);
    // A cancelled comment opens the shift all the same, without one.
    m_cycleOpenComment
            = prompts().text(this, QStringLiteral("Открытие смены"),
                             QStringLiteral("Введите комментарий для отчета об открытии смены"),
                             QLineEdit::Normal, QString(), nullptr);
    requestAction(PendingAction::CycleOpen);
}

// Clears what the last check left behind: closing sum and payment type, gathered commission and
// the mark that its tags were sent. This happens with the click, not with the register's answer.
void CashModeWidget::on_pbCheckOpen_clicked()
{
    ui->cbCloseCheckPayType->setCurrentIndex(0);
    ui->sbCloseCheckSumm->setValue(0);
    m_commissionSum = qtkit::FixNumber(MoneyScale);
    requestAction(PendingAction::CheckOpen);
    ui->pbSendMainRekv->setEnabled(true);
    // on_pbRegPosition_clicked() turns positions away until rekvsComplete() sets this again for
    // the new check.
    m_checkRekvsSent = false;
}

void CashModeWidget::on_pbCancelCheck_clicked()
{
    requestAction(PendingAction::CancelCheck);
}

void CashModeWidget::on_pbSendMainRekv_clicked()
{
    if (rekvsFit(rekvBuilder().mainRekvs()))
        requestAction(PendingAction::SendMainRekv);
}

void CashModeWidget::on_pbRegPosition_clicked()
{
    // Comes first so that the tags built below carry the provider fields as they stand on the
    // form. The fields are saved even when the position is then refused.
    storeProviderData();
    if (!m_checkRekvsSent) {
        prompts().warning(this, WarningTitle,
                          QStringLiteral("Перед регистрацией первой позиции необходимо выполнить "
                                         "отправку реквизитов чека"));
        ui->mainTabWidget->setCurrentWidget(ui->tabMainRekvs);
        return;
    }
    // The tags follow only after the position has been registered, so an overlong value has to be
    // stopped here, while nothing has gone to the register yet.
    if (rekvsFit(rekvBuilder().positionRekvs(m_agentKind, m_agentData, m_providerData)))
        requestAction(PendingAction::RegPosition);
}

void CashModeWidget::on_pbPosCancel_clicked()
{
    requestAction(PendingAction::PosCancel);
}

// Gathered commission is first registered as a position with tags of its own, and rekvsComplete()
// then requests the payment. Two positions with 15.00 and 5.00 of commission give one position of
// 20.00 before the payment; the sum is zero after that, so closing the check goes straight
// through.
void CashModeWidget::on_pbRegCheckPayment_clicked()
{
    if (ui->sbCheckPaySumm->value() <= 0) {
        prompts().warning(this, WarningTitle, QStringLiteral("Введите корректную сумму оплаты"));
        return;
    }
    if (m_commissionSum.value() <= 0) {
        requestAction(PendingAction::CheckPayment);
        return;
    }
    m_afterCommissionAction = AfterCommission::Payment;
    requestAction(PendingAction::CommissionPosition);
}

void CashModeWidget::on_pbCloseCheck_clicked()
{
    if (m_commissionSum.value() <= 0) {
        requestAction(PendingAction::CloseCheck);
        return;
    }
    // Tells rekvsComplete() which of the two actions to carry on with once the commission's tags
    // are through.
    m_afterCommissionAction = AfterCommission::CloseCheck;
    requestAction(PendingAction::CommissionPosition);
}

void CashModeWidget::on_pbCloseCycle_clicked()
{
    requestAction(PendingAction::CloseCycle);
}

void CashModeWidget::on_pbIntroduction_clicked()
{
    requestAction(PendingAction::Introduction);
}

void CashModeWidget::on_pbEncashment_clicked()
{
    requestAction(PendingAction::Encashment);
}

void CashModeWidget::on_pbCorrectionCheck_clicked()
{
    // Only a correction by prescription needs a reason and a document number; the sum is required
    // for both kinds. The first problem found is the one shown.
    const bool byPrescription = comboValue(ui->cbCorrectionType) == 1;
    QString problem;
    if (byPrescription && ui->leCorrectionReasonName->text().isEmpty())
        problem = QStringLiteral("Введите основание для коррекции");
    else if (byPrescription && ui->leCorrectionReasonDocNumber->text().isEmpty())
        problem = QStringLiteral("Введите номер документа основания для коррекции");
    else if (ui->sbCorrectionCheckSumm->value() <= 0)
        problem = QStringLiteral("Введите корректную сумму коррекции");
    if (!problem.isEmpty()) {
        prompts().warning(this, WarningTitle, problem);
        return;
    }
    // What follows is a chain in which each answer starts the next command: open, position, tags,
    // close. The tags come third, so their length is checked before the check is opened.
    if (rekvsFit(rekvBuilder().correctionRekvs()))
        requestAction(PendingAction::CorrectionCheck);
}

// Needs a link but no particular mode, so it goes round requestAction() and records the sent value
// itself; the answer is then matched by the last row of step().
void CashModeWidget::on_pbPrintLastCheck_clicked()
{
    withLink([this] {
        setPendingAction(PendingAction::PrintLastCheckSent);
        addWaitTid(commandsController()->sendPrintLastCheckCommand());
    });
}

void CashModeWidget::on_cbDiscountSummType_currentIndexChanged(int index)
{
    // The limit follows the kind: 1000000 for a sum, 100 for a percentage. setMaximum() also
    // lowers a value above the new limit, so 250 becomes 100 on the switch to percent.
    ui->sbDiscauntSumm->setMaximum(index == DiscountBySum ? MaxSum : MaxPercent);
}

void CashModeWidget::on_cbPosCommissionKind_currentIndexChanged(int index)
{
    ui->sbPosCommission->setMaximum(index == CommissionPercent ? MaxPercent : MaxSum);
}

void CashModeWidget::on_mainTabWidget_currentChanged(int)
{
    updateActionButtons();
    // Asked on a visit with a link and then not again; a visit without a link leaves the flag up
    // for a later one.
    if (ui->mainTabWidget->currentWidget() == ui->tabInOutMoney && m_moneyAutoRequest
        && commandsController()->isConnected()) {
        m_moneyAutoRequest = false;
        doKktMoneyRequest();
        doKktCycleMoneyRequest();
    }
}

// Enables the buttons that act on the visible tab's fields and disables the rest. pbSendMainRekv
// is left out because it depends on the state of the check, not on the tab.
void CashModeWidget::updateActionButtons()
{
    const QWidget *tab = ui->mainTabWidget->currentWidget();
    ui->pbRegPosition->setEnabled(tab == ui->tabRegPosition);
    ui->pbRegCheckPayment->setEnabled(tab == ui->tabPayment);
    ui->pbIntroduction->setEnabled(tab == ui->tabInOutMoney);
    ui->pbEncashment->setEnabled(tab == ui->tabInOutMoney);
    ui->pbCorrectionCheck->setEnabled(tab == ui->tabCorrectionCheck);
}

void CashModeWidget::frModeChanged(quint8 mode, bool error, quint8 errorCode)
{
    WaitCommandWidget::frModeChanged(mode, error, errorCode);
    cfgRoot()->closeWaitWidget();
    if (error) {
        // The mode was not reached, so the request is dropped; otherwise some later mode report
        // would still send its command.
        setPendingAction(PendingAction::None);
        if (mode == FrMode::ReportsWithClearing)
            prompts().warning(this, QStringLiteral("Внмиание"),
                              QStringLiteral("Ошибка перевода ККТ в режимя снятия Z отчета"));
        return;
    }
    // With nothing requested the mode change was another page's, or an action is in flight.
    const Step *step = requestedStep(m_pendingAction);
    // A report of another mode leaves the request waiting; its command goes out once its own mode
    // is reached.
    if (step && mode == step->mode)
        sendRequestedCommand(*step);
}

// Whatever was on its way is lost with the link; a tag block is not sent again.
void CashModeWidget::frLinkFailedHandler()
{
    setPendingAction(PendingAction::None);
}

// The action takes its sent value before the command goes out, so the answer finds its row and a
// further mode report finds no request. The check's tags go their own way, since sendRekvBlock()
// sends many commands and sets the state itself.
void CashModeWidget::sendRequestedCommand(const Step &step)
{
    if (step.requested == PendingAction::SendMainRekv) {
        sendCheckMainRekvs(false);
        return;
    }
    setPendingAction(step.sent);
    addWaitTid(sendCommand(step.requested), step.cmdCode);
}

// Reads the form as it is now, after the mode change, not as it was at the click, and returns the
// task id for addWaitTid(). It takes request values only; SendMainRekv does not arrive here
// because sendRequestedCommand() handles it first.
quint8 CashModeWidget::sendCommand(PendingAction requested)
{
    FrCommandsController *controller = commandsController();
    switch (requested) {
    case PendingAction::Introduction:
        return controller->sendIntroductionCommand(money(ui->sbInOutSumm));
    case PendingAction::Encashment:
        return controller->sendEncashmentCommand(money(ui->sbInOutSumm));
    case PendingAction::CheckPayment:
        return controller->sendCheckPaymentCommand(money(ui->sbCheckPaySumm),
                                                   comboValue(ui->cbCheckPayType));
    case PendingAction::CheckOpen:
        return controller->sendCheckOpenCommand(quint8(comboValue(ui->cbCheckType)));
    case PendingAction::CancelCheck:
        return controller->sendCheckCancelCommand();
    case PendingAction::CloseCheck:
        return controller->sendCheckCloseCommand(money(ui->sbCloseCheckSumm),
                                                 comboValue(ui->cbCloseCheckPayType));
    case PendingAction::RegPosition:
        return sendPosition(false).tid();
    case PendingAction::PosCancel:
        return sendPosition(true).tid();
    case PendingAction::CommissionPosition:
        return sendCommissionPosition().tid();
    case PendingAction::CycleOpen:
        return controller->sendOpenCycleCommand(cp866Encoder()->fromUnicode(m_cycleOpenComment));
    case PendingAction::CloseCycle:
        return controller->sendCloseCycleCommand();
    case PendingAction::CorrectionCheck:
        return controller->sendCheckOpenCommand(quint8(comboValue(ui->cbCorrectionCheckType)));
    default:
        break;
    }
    Q_UNREACHABLE();
    return 0;
}

// Registering and cancelling differ only in the storno flag: a cancellation sends the form's
// present values, not those kept from the registration. The fiscal number and section are cut to
// one byte, so their spin boxes have to stay within 0 to 255.
CommandSendInfo CashModeWidget::sendPosition(bool storno)
{
    return commandsController()->sendRegPostionCommand(
            cp866Encoder()->fromUnicode(positionName()), money(ui->sbPositionSumm),
            qtkit::FixNumber(QuantityScale, ui->sbPositionProductCount->value()),
            quint8(comboValue(ui->cbDiscountType)), money(ui->sbDiscauntSumm),
            quint8(comboValue(ui->cbDiscountSummType)), quint8(ui->sbFiscalNumber->value()),
            quint8(ui->sbSection->value()), cp866Encoder()->fromUnicode(ui->leBarcode->text()),
            storno);
}

// Takes nothing from the form: the price is the commission gathered in m_commissionSum, with no
// discount and no barcode. The sum is zeroed only when this position's tags are through.
CommandSendInfo CashModeWidget::sendCommissionPosition()
{
    return commandsController()->sendRegPostionCommand(
            cp866Encoder()->fromUnicode(QStringLiteral("Комиссия")), m_commissionSum,
            qtkit::FixNumber(QuantityScale, qint64(QuantityScale)), 0, qtkit::FixNumber(MoneyScale),
            0, 0, 0, QByteArray(), false);
}

// A correction check gets a single position with the whole correction sum; continueAfter() sends
// it once the check is open.
CommandSendInfo CashModeWidget::sendCorrectionPosition()
{
    return commandsController()->sendRegPostionCommand(
            cp866Encoder()->fromUnicode(QStringLiteral("Чек коррекции")),
            money(ui->sbCorrectionCheckSumm), qtkit::FixNumber(QuantityScale, 1.0), 0,
            qtkit::FixNumber(MoneyScale), 0, quint8(ui->sbCorrectionFiscalNumber->value()),
            quint8(ui->sbCorrectionSection->value()), QByteArray(), false);
}

void CashModeWidget::frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba)
{
    // Goes by task id first, because the tags of all blocks share one command code and only the id
    // tells a tag of the current send from one of an abandoned send.
    if (m_rekvTids.contains(tid)) {
        rekvAnswered(tid);
        return;
    }
    // Money answers are shown whatever m_pendingAction says: their requests do not set it, so no
    // step waits for them.
    if (cmdCode == FrCommand::CashInDrawer || cmdCode == FrCommand::ShiftTotals) {
        cfgRoot()->closeWaitWidget();
        if (cmdCode == FrCommand::CashInDrawer)
            kktMoneyRequestHandlel(ba);
        else
            kktCycleMoneyRequestHandlel(ba);
        return;
    }
    // An answer to a command the page no longer waits for shows nothing.
    const Step *step = sentStep(m_pendingAction);
    // MainRekvsSending has a row in step() as well; without the last test a late answer from an
    // earlier send of its tags would end the block here.
    const bool awaited = step && step->cmdCode == cmdCode && !isRekvBlock(step->sent);
    if (cmdCode == FrCommand::CloseCheck) {
        // Whatever the page waited for, a closed check ends it; the message comes first.
        if (awaited)
            information(text(step->message));
        setPendingAction(PendingAction::None);
        return;
    }
    if (!awaited)
        return;
    // Cleared before continueAfter(), which records the next step; clearing afterwards would wipe
    // that out. The row is static, so it can still be read.
    setPendingAction(PendingAction::None);
    if (step->message)
        information(text(step->message));
    continueAfter(step->sent);
}

// Carries on the flows of more than one command. A correction goes from opening to its position
// and then to its tags, after which rekvsComplete() closes it; a position and the commission go on
// to their tags. Other actions end with their message. Answers to a closing do not come here,
// since frCommandAnswerHandler() returns before.
void CashModeWidget::continueAfter(PendingAction answered)
{
    switch (answered) {
    case PendingAction::IntroductionSent:
    case PendingAction::EncashmentSent:
        doKktMoneyRequest();
        break;
    case PendingAction::RegPositionSent:
        sendPositionRekvs(false);
        break;
    case PendingAction::CommissionPositionSent:
        sendCommissionPositionRekvs(false);
        break;
    case PendingAction::CorrectionOpenSent:
        setPendingAction(PendingAction::CorrectionPositionSent);
        addWaitTid(sendCorrectionPosition());
        break;
    case PendingAction::CorrectionPositionSent:
        sendCorrectionRekvs(false);
        break;
    default:
        break;
    }
}

void CashModeWidget::frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba)
{
    // Both values are read before setPendingAction(), which empties m_rekvTids when it leaves a
    // tag block.
    const PendingAction pending = m_pendingAction;
    const bool rekvRefused = m_rekvTids.contains(tid);
    // Every flow of the page ends with an error; what it did so far stays done.
    setPendingAction(PendingAction::None);
    cfgRoot()->closeWaitWidget();
    FrCommandsController *controller = commandsController();
    // An answer of this form has its code in the second byte. What the branches inside do not
    // settle, such as a longer answer with another code, goes on to FrSimpleAnswer below.
    if (ba.size() >= 2 && ba.at(0) == FrResult::ResultMarker) {
        const quint8 code = quint8(ba.at(1));
        // Applies to an ordinary closing; the closing of a correction check has its own pending
        // value and gets the general treatment.
        if (code == FrResult::WrongTax && pending == PendingAction::CloseCheckSent) {
            prompts().warning(this, ErrorTitle,
                              QStringLiteral("Для чека выбрана некорректная система "
                                             "налогообложения"));
            return;
        }
        // The codes from NoPaper to PrinterFailure are taken as one range, so the order of these
        // constants matters.
        if (code >= FrResult::NoPaper && code <= FrResult::PrinterFailure) {
            controller->sendClearBufferCommand();
            prompts().warning(this, ErrorTitle,
                              frErrorText(code)
                                      + QStringLiteral(" Для печати чека нажмите кнопку 'Печать "
                                                       "последнего чека'"));
            return;
        }
        if (ba.size() == 2 && code != 0) {
            const QString text
                    = rekvRefused ? QStringLiteral("Не удалось отправить реквизиты. ") : QString();
            prompts().warning(this, ErrorTitle, text + frErrorText(code));
            return;
        }
    }
    const quint8 code = FrSimpleAnswer(ba, 3).code();
    if (code == 0)
        return;
    if (code == FrResult::CheckOpen) {
        // On consent only the cancellation is carried out; the refused action is not taken up
        // again and has to be started anew.
        if (prompts().confirmIrreversible(
                    this, ErrorTitle,
                    QStringLiteral("Операция невозможна при открытом чеке. Выполнить отмену "
                                   "текущего чека сейчас?")))
            requestAction(PendingAction::CancelCheck);
        return;
    }
    const QString prefix = cmdCode == FrCommand::OpenCheck
                                   ? QStringLiteral("Ошибка открытия чека. ")
                                   : QString();
    prompts().warning(this, ErrorTitle, prefix + frErrorText(code));
    controller->sendClearBufferCommand();
    qDebug() << "CLEAR_COMMAND_BUFFER_AFTER_ERROR";
}

CashRekvBuilder CashModeWidget::rekvBuilder() const
{
    return CashRekvBuilder(*ui, cp866Encoder());
}

// A tag number of 0 means that everything fits. Otherwise the warning names the tag and the caller
// drops its action, before any command of that action has gone to the register.
bool CashModeWidget::rekvsFit(const RekvBlock &block)
{
    const quint16 tag = CashRekvBuilder::overlongTag(block);
    if (tag == 0)
        return true;
    prompts().warning(this, WarningTitle,
                      QStringLiteral("Значение реквизита %1 слишком длинное: в реквизит "
                                     "помещается не более %2 байт")
                              .arg(tag)
                              .arg(CashRekvBuilder::MaxValueSize));
    return false;
}

// Like the other block senders, builds its tags anew on a repeat and sends the whole block, not
// just the tags left without an answer.
void CashModeWidget::sendCheckMainRekvs(bool repeat)
{
    qDebug() << "SEND_CHECK_MAIN_REKVS" << (repeat ? "true" : "false");
    sendRekvBlock(PendingAction::MainRekvsSending, rekvBuilder().mainRekvs(),
                  QStringLiteral("Отправка реквизитов"), repeat);
}

void CashModeWidget::sendPositionRekvs(bool repeat)
{
    qDebug() << "SEND_POSITION_REKVS" << (repeat ? "true" : "false");
    // Taken with the position's first send, so that a change on the form while its tags
    // are on their way does not change what the position cost.
    if (!repeat)
        m_positionCommission = positionCommission();
    sendRekvBlock(PendingAction::PositionRekvsSending,
                  rekvBuilder().positionRekvs(m_agentKind, m_agentData, m_providerData),
                  QStringLiteral("Отправка реквизитов позиции"), repeat);
}

void CashModeWidget::sendCorrectionRekvs(bool repeat)
{
    qDebug() << "SEND_CORRECTION_REKVS" << (repeat ? "true" : "false");
    sendRekvBlock(PendingAction::CorrectionRekvsSending, rekvBuilder().correctionRekvs(),
                  QStringLiteral("Отправка реквизитов коррекции"), repeat);
}

void CashModeWidget::sendCommissionPositionRekvs(bool repeat)
{
    qDebug() << "SEND_COMMISSION_POSITION_REKVS" << (repeat ? "true" : "false");
    // The empty wait text keeps sendRekvBlock() from putting up a wait message of its own, and
    // these tags are built without the form.
    sendRekvBlock(PendingAction::CommissionRekvsSending, CashRekvBuilder::commissionRekvs(),
                  QString(), repeat);
}

// Sends a whole block and makes its task ids the ones that count. A fresh block resets the repeat
// count and stores the values to remember; a repeat does neither, or the repeats would never run
// out. The block then ends through rekvAnswered() or the timer.
void CashModeWidget::sendRekvBlock(PendingAction block, const RekvBlock &rekvs,
                                   const QString &waitText, bool repeat)
{
    // A repeat goes from a block to the same block, which setPendingAction() does not clear, so
    // the ids of the earlier send have to be dropped here.
    m_rekvTids.clear();
    if (!repeat) {
        m_rekvRepeatCount = 0;
        // Remembered once, before the wait starts, so that a warning about it holds up no
        // answer.
        FrCfgSettings settings;
        bool stored = true;
        // setRekvHistory() stands to the left of && so that it runs for each value even after one
        // has failed; the other way round, the first failure would skip the rest.
        for (auto it = rekvs.remembered.cbegin(); it != rekvs.remembered.cend(); ++it)
            stored = settings.setRekvHistory(it.key(), it.value()) && stored;
        tellNotStored(this, stored);
    }
    setPendingAction(block);
    if (!waitText.isEmpty())
        cfgRoot()->showWaitWidget(waitText);
    // Started with the block, so that one whose tags are never answered still ends. A block
    // without tags ends this way too: the map is empty when the timer fires, which counts as
    // complete.
    restartRekvTimer();
    for (const FrTlv &tag : rekvs.tags)
        sendRekv(tag);
}

void CashModeWidget::sendRekv(const FrTlv &tag)
{
    const quint8 tid = commandsController()->sendFrSetRekvCommand(tag.value());
    addWaitTid(tid, FrCommand::FiscalTagFragment);
    // The tag number is kept under the task id so that rekvsFailed() can name the tags left
    // without an answer.
    m_rekvTids.insert(tid, tag.tag());
}

// The wait counts from the last answer, not from the start of the block: with 5000 ms, an answer
// after 4 s moves the repeat to 9 s.
void CashModeWidget::restartRekvTimer()
{
    m_rekvTimer.stop();
    m_rekvTimer.start(VentrixTimings::current().rekvRepeatMs);
}

// Takes the answered tag off the map. The last answer does not wait for the timer but calls its
// slot at once, which finds the map empty and completes the block.
void CashModeWidget::rekvAnswered(quint8 tid)
{
    m_rekvTids.remove(tid);
    if (m_rekvTids.isEmpty())
        sendRekvsTimeout();
    else
        restartRekvTimer();
}

// Ends a round of sending, on the timer or on the last answer. Nothing left open completes the
// block; otherwise it is repeated until the count is used up. As the count starts at 0, a block
// goes out at most MaxRekvRepeats + 1 times before rekvsFailed().
void CashModeWidget::sendRekvsTimeout()
{
    cfgRoot()->closeWaitWidget();
    // Stopped before the branches, because repeatRekvs() starts the timer anew and a later stop
    // would end that wait.
    m_rekvTimer.stop();
    if (m_rekvTids.isEmpty())
        rekvsComplete();
    else if (m_rekvRepeatCount >= MaxRekvRepeats)
        rekvsFailed();
    else
        repeatRekvs();
}

void CashModeWidget::repeatRekvs()
{
    qDebug() << "SEND_REKV_REPEAT" << m_rekvRepeatCount;
    // Raised before the text is made, so the first repeat shows as attempt 1. Passing true below
    // keeps this count and writes nothing to the settings again.
    ++m_rekvRepeatCount;
    cfgRoot()->showWaitWidget(
            QStringLiteral("Отправка реквизитов. Попытка %1").arg(m_rekvRepeatCount));
    if (const TagBlock *block = tagBlock(m_pendingAction))
        (this->*block->send)(true);
}

void CashModeWidget::rekvsFailed()
{
    // The list is made first, since sending anew or leaving the block empties the map it comes
    // from. On Yes the block starts afresh with its full number of repeats; on No the position or
    // the whole check is cancelled, as the row says.
    QStringList tags;
    for (quint16 tag : qAsConst(m_rekvTids))
        tags << QString::number(tag);
    const QString list = tags.join(QStringLiteral(", "));
    const TagBlock *block = tagBlock(m_pendingAction);
    if (block && block->retryQuestion) {
        if (prompts().question(this, WarningTitle, text(block->retryQuestion).arg(list))
            == QMessageBox::Yes)
            (this->*block->send)(false);
        else
            requestAction(block->declined);
        return;
    }
    // The block has failed: an answer that still comes completes nothing.
    setPendingAction(PendingAction::None);
    prompts().warning(this, WarningTitle,
                      QStringLiteral("При отправке реквизитов %1 возникла ошибка").arg(list));
}

void CashModeWidget::rekvsComplete()
{
    switch (m_pendingAction) {
    case PendingAction::PositionRekvsSending:
        // Counted only now, so a position whose tags failed adds no commission to the check.
        m_commissionSum += m_positionCommission;
        ui->pbSendMainRekv->setEnabled(false);
        information(QStringLiteral("Позиция зарегистрирована"));
        setPendingAction(PendingAction::None);
        break;
    case PendingAction::CommissionRekvsSending:
        // Zeroed before the payment or closing is requested, so that closing after a payment does
        // not register the same commission a second time.
        m_commissionSum = qtkit::FixNumber(MoneyScale);
        if (m_afterCommissionAction == AfterCommission::CloseCheck) {
            qDebug() << "CLOSING_CHECK_AFTER_REG_COMISSION";
            requestAction(PendingAction::CloseCheck);
        } else {
            qDebug() << "START_PAYMENT_AFTER_REG_COMISSION";
            requestAction(PendingAction::CheckPayment);
        }
        break;
    case PendingAction::CorrectionRekvsSending:
        qDebug() << "ALL_CORRECTION_REKVS_SENT";
        // Last link of the correction; the message for the user comes from the CorrectionCloseSent
        // row when the closing is answered.
        setPendingAction(PendingAction::CorrectionCloseSent);
        addWaitTid(commandsController()->sendCheckCloseCommand(
                           qtkit::FixNumber(MoneyScale), comboValue(ui->cbCheckCorrectionPayType)),
                   FrCommand::CloseCheck);
        break;
    default:
        // Only the check's own tags are left for this branch. From here on
        // on_pbRegPosition_clicked() lets positions through.
        m_checkRekvsSent = true;
        information(QStringLiteral("Реквизиты успешно отправлены"));
        break;
    }
}

// A rouble amount counts once per position whatever the quantity; a percentage is taken of price
// times quantity, with the discount left aside. 5 percent on 1.5 units at 200.00 is 5 * 300 / 100
// = 15.00. Zero or less means no commission.
qtkit::FixNumber CashModeWidget::positionCommission() const
{
    const double commission = ui->sbPosCommission->value();
    if (commission <= 0)
        return qtkit::FixNumber(MoneyScale);
    if (ui->cbPosCommissionKind->currentIndex() == CommissionRoubles)
        return qtkit::FixNumber(MoneyScale, commission);
    const double positionSum = ui->sbPositionSumm->value() * ui->sbPositionProductCount->value();
    return qtkit::FixNumber(MoneyScale, commission * positionSum / 100);
}

// Takes the typed name, then the placeholder that on_cbPosProviderName_currentIndexChanged() makes
// from the provider's group, and without either a default, to which an agent's position adds the
// provider's name.
QString CashModeWidget::positionName() const
{
    if (!ui->lePosProductName->text().isEmpty())
        return ui->lePosProductName->text();
    if (!ui->lePosProductName->placeholderText().isEmpty())
        return ui->lePosProductName->placeholderText();
    QString name = QStringLiteral("Олата");
    if (m_agentKind != 0 && !m_providerData.name().isEmpty())
        name += QLatin1Char(' ') + m_providerData.name();
    return name;
}

void CashModeWidget::on_pbResetAgentKind_clicked()
{
    // Only the kind is reset; the agent and provider data stay as they are for the next kind
    // chosen.
    m_agentKind = 0;
    updateAgentKindView();
    tellNotStored(this, FrCfgSettings().setPositionAgentKind(0));
}

// Shows the kind and what hangs on it. Without a kind the agent and provider fields are disabled
// and the provider's parameters hidden. updateAgentInfoView() has to follow a change of kind,
// because the kind decides which entries it lists.
void CashModeWidget::updateAgentKindView()
{
    QStringList names;
    for (int bit = 0; bit < int(std::size(AgentKindNames)); ++bit) {
        if (m_agentKind & (1 << bit))
            names << QString::fromUtf8(AgentKindNames[bit]);
    }
    if (names.isEmpty())
        names << NotSet;
    const bool agent = m_agentKind != 0;
    // The casts give the list one element type; the loop could not deduce one from a braced list
    // of different widget pointers.
    for (QWidget *widget : {static_cast<QWidget *>(ui->lePositionAgentInfo),
                            static_cast<QWidget *>(ui->lbPositionAgentInfo),
                            static_cast<QWidget *>(ui->pbPositionAgentInfo),
                            static_cast<QWidget *>(ui->lbPosProviderName),
                            static_cast<QWidget *>(ui->cbPosProviderName),
                            static_cast<QWidget *>(ui->lbPosProviderInn),
                            static_cast<QWidget *>(ui->lePosProviderInn),
                            static_cast<QWidget *>(ui->lbPosProviderPhone),
                            static_cast<QWidget *>(ui->lePosProviderPhone)})
        widget->setEnabled(agent);
    ui->wgPosProviderParams->setVisible(agent);
    ui->lePositionAgentKind->setText(names.join(QStringLiteral(", ")));
    updateAgentInfoView();
    updateProviderView();
}

// Sums up the agent data as far as the kind uses it: 0x01 gives the transfer operator and the
// paying agent with its operation, 0x04 the paying agent without an operation and the receiving
// operator's phone, and 0 just the text for nothing set.
void CashModeWidget::updateAgentInfoView()
{
    QStringList entries;
    QString operation;
    if (m_agentKind & AgentKinds::BankPaymentAgents) {
        // One arg() call takes all four values, so a percent sign and digit typed into one of them
        // is not replaced by the next, as it could be in chained calls.
        entries << QStringLiteral("Оператор перевода[%1, телефон: %2, адрес: %3, ИНН: %4]")
                           .arg(m_agentData.payOperatorName(), m_agentData.payOperatorPhone(),
                                m_agentData.payOperatorAddress(), m_agentData.payOperatorInn());
        operation = QStringLiteral(", операция: %1").arg(m_agentData.payAgentOperation());
    }
    // 0x03 and 0x7C together cover all seven kind bits, so this entry appears for each kind.
    if (m_agentKind & (AgentKinds::BankPaymentAgents | AgentKinds::AllButBankPaymentAgents))
        entries << QStringLiteral("Платежный агент[телефон:%1%2]")
                           .arg(m_agentData.payAgentPhone(), operation);
    if (m_agentKind & AgentKinds::AllButBankPaymentAgents)
        entries << QStringLiteral("Телефон оператора по приему платежей: %1")
                           .arg(m_agentData.payReceiverPhone());
    if (entries.isEmpty())
        entries << NotSet;
    ui->lePositionAgentInfo->setText(entries.join(QStringLiteral(", ")));
    // setText() leaves the cursor at the end; moving it back brings the beginning of a long line
    // into view.
    ui->lePositionAgentInfo->setCursorPosition(0);
}

void CashModeWidget::on_pbChangeAgentKind_clicked()
{
    // Opened as exclusive, so an accepted dialog gives at most one kind bit. A rejected one
    // changes neither the page nor the settings.
    AgentKindSelectDialog dialog(m_agentKind, true, nullptr);
    if (prompts().dialog(&dialog) != QDialog::Accepted)
        return;
    m_agentKind = dialog.agentKind();
    updateAgentKindView();
    tellNotStored(this, FrCfgSettings().setPositionAgentKind(m_agentKind));
}

void CashModeWidget::on_pbPositionAgentInfo_clicked()
{
    AgentInformationDialog dialog(m_agentKind, m_agentData, this);
    if (prompts().dialog(&dialog) != QDialog::Accepted)
        return;
    // Includes the rows the dialog had hidden, so data entered for one kind is still there after
    // editing under another.
    m_agentData = dialog.agentData();
    updateAgentInfoView();
    tellNotStored(this, FrCfgSettings().setPositionAgentData(m_agentData));
}

void CashModeWidget::updateProviderView()
{
    // A provider that was never stored or is not in the catalogue leaves the form as it is.
    const qint64 id = m_providerData.providerId();
    if (id <= 0 || !m_providers.contains(id))
        return;
    const ProviderInfo provider = m_providers.value(id);
    if (provider.id() <= 0)
        return;
    // Moving the index can run on_cbPosProviderName_currentIndexChanged(), which sets the provider
    // as well; the lines below cover the case where the index does not move.
    ui->cbPosProviderName->setCurrentIndex(ui->cbPosProviderName->findText(
            provider.name(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->lePosProviderInn->setText(m_providerData.inn());
    ui->lePosProviderPhone->setText(m_providerData.phone());
    ui->wgPosProviderParams->setProvider(provider);
    ui->wgPosProviderParams->setValues(m_providerData.payDetails());
}

void CashModeWidget::on_cbPosProviderName_currentIndexChanged(int)
{
    const qint64 id = ui->cbPosProviderName->currentData().toLongLong();
    if (!m_providers.contains(id))
        return;
    const ProviderInfo provider = m_providers.value(id);
    ui->wgPosProviderParams->setProvider(provider);
    if (!m_providerData.payDetails().isEmpty())
        ui->wgPosProviderParams->setValues(m_providerData.payDetails());
    // Just a suggestion for the user, but positionName() does use the placeholder while the name
    // is left empty.
    if (ui->lePosProductName->text().isEmpty())
        ui->lePosProductName->setPlaceholderText(
                QStringLiteral("Оплата %1").arg(provider.groupName()));
}

void CashModeWidget::storeProviderData()
{
    // With no provider selected the item data is empty and reads as 0, so the earlier provider
    // data is kept.
    const qint64 id = ui->cbPosProviderName->currentData().toLongLong();
    if (id <= 0)
        return;
    m_providerData.setProviderId(id);
    m_providerData.setInn(ui->lePosProviderInn->text());
    m_providerData.setPhone(ui->lePosProviderPhone->text());
    m_providerData.setPayDetails(ui->wgPosProviderParams->values(false));
    tellNotStored(this, FrCfgSettings().setPositionProviderData(m_providerData));
}

void CashModeWidget::on_pbProductList_clicked()
{
    ProductListDialog dialog;
    if (prompts().dialog(&dialog) != QDialog::Accepted)
        return;
    // Fills in the position's fields and sends nothing; the user can still change them before
    // registering.
    const ProductItem product = dialog.selectedProduct();
    ui->lePosProductName->setText(product.name());
    ui->sbPositionSumm->setValue(product.price().toDouble());
    ui->lePositionEdinica->setText(product.unit());
}

void CashModeWidget::on_pbKKTMoneyRequest_clicked()
{
    // Up at once, as for the page's other buttons: a link offered first takes a while to come.
    cfgRoot()->showWaitWidget(QStringLiteral("Запрос информации о наличных"));
    withLink([this] { doKktFullMoneyRequest(); });
}

void CashModeWidget::doKktFullMoneyRequest()
{
    // Two independent requests; frCommandAnswerHandler() tells their answers apart by command
    // code, so their order does not matter.
    doKktMoneyRequest();
    doKktCycleMoneyRequest();
}

// Leaves m_pendingAction alone, so it can follow a cash-in or cash-out in continueAfter() without
// counting as a step.
void CashModeWidget::doKktMoneyRequest()
{
    cfgRoot()->showWaitWidget(QStringLiteral("Запрос информации о наличных"));
    addWaitTid(commandsController()->sendGetFrMoneyCommand());
}

void CashModeWidget::doKktCycleMoneyRequest()
{
    cfgRoot()->showWaitWidget(QStringLiteral("Запрос информации о сумме за смену"));
    addWaitTid(commandsController()->sendGetFrCycleMoneyCommand());
}

void CashModeWidget::kktMoneyRequestHandlel(const QByteArray &ba)
{
    const FrMoneyAnswer answer(ba);
    // An answer that cannot be read leaves the earlier amount on the form; the wait message is
    // already closed by then.
    if (!answer.isValid()) {
        qDebug() << "ERROR_GET_MONEY_RESULT" << ba.toHex();
        return;
    }
    ui->leKKTCurrentMoney->setText(answer.money().toFixedString());
}

void CashModeWidget::kktCycleMoneyRequestHandlel(const QByteArray &ba)
{
    const FrCycleMoneyAnswer answer(ba);
    if (!answer.isValid()) {
        qDebug() << "ERROR_GET_CYCLE_MONEY_RESULT" << ba.toHex();
        return;
    }
    ui->leKktCycleSumm1->setText(answer.sales().toFixedString());
    ui->leKktCycleSumm2->setText(answer.purchases().toFixedString());
}

void CashModeWidget::information(const QString &text)
{
    prompts().information(this, InfoTitle, text);
}
