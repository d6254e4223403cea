/*
 * Runs every report button through one small state machine. A click slot calls start(), which
 * stores the action, shows the wait box and asks for a register mode; frModeChanged() then sends
 * the command through send(), and the answer or error handler ends the action. The table behind
 * info() gives each action its mode, expected command code and texts. m_pendingAction and
 * m_pendingPhase are the shared state by which late or foreign mode changes and answers are told
 * from the awaited ones, so only one action is pending at a time.
 */
#include "widgets/reports/reportmodewidget.h"
#include "ui_reportmodewidget.h"

#include "frcfgroot.h"
#include "protocol/byteorder.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frsimpleanswer.h"
#include "ui/uiprompts.h"

#include "taxpapers/propertytag.h"
#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QDebug>
#include <QTextEncoder>

namespace {

// Sub-codes of the fiscal-storage read 0xA4.
constexpr quint8 TicketByFdNumberSubCode = 0x41;
constexpr quint8 NoTicketCountSubCode = 0x42;
constexpr quint8 RegReportByNumberSubCode = 0x43;
constexpr quint8 RegTagSubCode = 0x44;

// Report types of 0x67.
constexpr int CurrentCalculationType = 9;
constexpr int XReportFullType = 1;
constexpr int XReportShortType = 4;

constexpr int LittleEndian = 0;

// Used by the fiscal-storage rows of the table and by the answer handler's fallback, so that both
// confirm a document in the same words.
const char ReportBuilt[] = "Отчет построен";

using Tag = fiscal::PropertyTag;

// Pairs a tag with its label in the combo box. The label is UTF-8 and has to go through text() to
// become a QString.
struct RegTag
{
    Tag tag;
    const char *text;
};

// The order here is the order in the combo box. The tag number travels as item data, so rows can
// be moved or relabelled without changing what is sent.
const RegTag RegTags[] = {
        {Tag::RegNumber, "Регистрационный номер ККТ"},
        {Tag::UserName, "Наименование пользователя"},
        {Tag::UserInn, "ИНН пользователя"},
        {Tag::BoxId, "Номер автомата"},
        {Tag::PaymentAddress, "Адрес установки"},
        {Tag::PaymentPlace, "Место установки"},
        {Tag::OfdInn, "ИНН ОФД"},
        {Tag::OfdName, "Наименование ОФД"},
        {Tag::AgentFlags, "Признак агента"},
        {Tag::TaxSystems, "Система налогообложения"},
        {Tag::AutonomousMode, "Автономный режим"},
        {Tag::Services, "Признак услуги"},
        {Tag::Encryption, "Шифрование"},
};

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// What start(), frModeChanged() and the answer handler need to know about an action. Its command's
// arguments are not here but in send(), so a new action needs both a row and a case there.
struct ReportModeWidget::ActionInfo
{
    quint8 mode;
    // Has to be the code of the command that send() queues for the same action: the answer handler
    // compares the two, and with a wrong code the action would stay pending after its answer.
    quint8 cmdCode;
    const char *waitText;
    const char *message;
    // A question the user must answer Yes before anything happens; null when none.
    const char *questionTitle;
    // Decides whether confirmed() asks at all; the title is used only when this is set.
    const char *question;
};

// Uses the enumerator as an index, so None takes row 0 and OpenCycle row 1. The table is static,
// and the returned reference therefore stays valid after the call.
const ReportModeWidget::ActionInfo &ReportModeWidget::info(Action action)
{
    static const char FnAccess[] = "Перевод ККТ в режим доступа к ФН";
    static const char Statistics[] = "Перевод ККТ в режим снятия статистики";
    static const char StatisticsDone[] = "Формирование статистики выполнено";
    // In the order of Action.
    static const ActionInfo table[] = {
            {FrMode::Select, 0, "", "", nullptr, nullptr},
            {FrMode::Registration, FrCommand::OpenShift, "Перевод ККТ в режим регистрации",
             "Смена успешно открыта", nullptr, nullptr},
            {FrMode::ReportsWithClearing, FrCommand::ReportWithClearing,
             "Перевод ККТ в режим снятия Z отчета", "Смена успешно закрыта", nullptr, nullptr},
            {FrMode::ReportsWithClearing, FrCommand::CommonClearing, "Перевод ККТ в режим",
             "Общее гашение выполнено", "Подтверждение",
             "Внимание! Необнуляемые регистры в ККТ и наличночть будут обнулены. Вы действительно "
             "хотите продолжить?"},
            {FrMode::ReportsWithoutClearing, FrCommand::ReportWithoutClearing,
             "Перевод ККТ в режим снятия отчета", "Формирование отчета выполнено", nullptr,
             nullptr},
            {FrMode::ReportsWithoutClearing, FrCommand::ReportWithoutClearing, Statistics,
             StatisticsDone, nullptr, nullptr},
            {FrMode::ReportsWithoutClearing, FrCommand::ReportWithoutClearing, Statistics,
             StatisticsDone, nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::CloseArchive, FnAccess,
             "Фрхив ФН успешно закрыт", "Внимание!!!",
             "Вы действительно хотите выполнить закрытие архива ФН?"},
            {FrMode::FiscalStorageAccess, FrCommand::DocumentByNumber, FnAccess, ReportBuilt,
             nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::ReadFiscalStorage, FnAccess, ReportBuilt,
             nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::RegistrationReport, FnAccess, ReportBuilt,
             nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::ReadFiscalStorage, FnAccess, ReportBuilt,
             nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::ReadFiscalStorage, FnAccess, ReportBuilt,
             nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::ReadFiscalStorage, FnAccess, ReportBuilt,
             nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::ReadFiscalStorage, FnAccess, ReportBuilt,
             nullptr, nullptr},
            {FrMode::FiscalStorageAccess, FrCommand::DocumentByNumberInTags, FnAccess, ReportBuilt,
             nullptr, nullptr},
    };
    // FdByNumberTlv is 15, so 16 rows are required. The check counts rows but cannot see their
    // order, and it relies on FdByNumberTlv staying the last enumerator.
    static_assert(sizeof(table) / sizeof(table[0]) == FdByNumberTlv + 1,
                  "one row for every action");
    return table[action];
}

ReportModeWidget::ReportModeWidget(QWidget *parent)
    : WaitCommandWidget(parent)
    , ui(new Ui::ReportModeWidget)
{
    // setupUi() also connects the slots named on_..._clicked to the form's buttons by object name.
    // Renaming a button or a slot alone still compiles but cuts the link.
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);
    for (const RegTag &regTag : RegTags)
        ui->cbRegTags->addItem(text(regTag.text), fiscal::tagNumber(regTag.tag));
}

ReportModeWidget::~ReportModeWidget()
{
    // Frees only the generated struct of pointers; the widgets in it are children of this page and
    // go with the QWidget base.
    delete ui;
}

bool ReportModeWidget::confirmed(Action action)
{
    const ActionInfo &row = info(action);
    if (!row.question)
        return true;
    // Both questions are about what cannot be undone.
    return root()->prompts().confirmIrreversible(this, text(row.questionTitle), text(row.question));
}

void ReportModeWidget::start(Action action)
{
    // Asked before anything is stored, so a refusal leaves an action that was already pending as
    // it was.
    if (!confirmed(action))
        return;
    // The last press wins: whatever was pending is forgotten.
    m_pendingAction = action;
    // The state is complete before changeFrMode() is called, so frModeChanged() finds it however
    // soon the change is reported.
    m_pendingPhase = AwaitingMode;
    root()->showWaitWidget(text(info(action).waitText));
    changeFrMode(info(action).mode);
}

void ReportModeWidget::frModeChanged(quint8 mode, bool error, quint8 code)
{
    // The base handles the change first; the rest of this method then decides whether the change
    // is the one the pending action waits for.
    WaitCommandWidget::frModeChanged(mode, error, code);
    root()->closeWaitWidget();
    if (error) {
        // Dropped whichever mode failed, so that a later successful change cannot set off a report
        // the user has already seen fail.
        m_pendingAction = None;
        // A failed change into the Z report's mode has a message of its own.
        if (mode == FrMode::ReportsWithClearing)
            root()->prompts().warning(
                    this, QStringLiteral("Внмиание"),
                    QStringLiteral("Ошибка перевода ККТ в режимя снятия Z отчета"));
        return;
    }
    // All three tests are needed. If the user presses the Z report and then an X report, the
    // pending action is the X report; arrival in ReportsWithClearing does not match its
    // ReportsWithoutClearing, so nothing is sent and the action goes on waiting. The phase test
    // keeps a repeated notice of the same mode from sending the command twice.
    if (m_pendingAction == None || m_pendingPhase != AwaitingMode
        || info(m_pendingAction).mode != mode)
        return;
    m_pendingPhase = AwaitingAnswer;
    addWaitTid(send(m_pendingAction));
}

// Some controller calls return only the task number, which is paired here with the command code;
// others return the whole CommandSendInfo. This runs when the mode has been reached, not at the
// click, so an input changed in between is sent with its new value.
CommandSendInfo ReportModeWidget::send(Action action)
{
    FrCommandsController *controller = commandsController();
    // Taken for every action though only the two tag reports use it; without a selected item the
    // data is invalid and the number is 0.
    const auto tag = quint16(ui->cbRegTags->currentData().toUInt());
    switch (action) {
    case OpenCycle:
        // The comment was stored by the button's slot, since the input box is long closed when the
        // mode is reached.
        return {controller->sendOpenCycleCommand(cp866Encoder()->fromUnicode(m_cycleOpenComment)),
                FrCommand::OpenShift};
    case CloseCycle:
        return {controller->sendCloseCycleCommand(), FrCommand::ReportWithClearing};
    case CommonGash:
        return controller->sendCommonGashCommand();
    case CurrentCalculation:
        // This and the next two cases send the same command and differ only in the report type: 9,
        // 1 and 4. The answer's command code cannot tell them apart, so the message comes from the
        // pending action.
        return {controller->sendReportWithoutGashCommand(CurrentCalculationType),
                FrCommand::ReportWithoutClearing};
    case XReportFull:
        return {controller->sendReportWithoutGashCommand(XReportFullType),
                FrCommand::ReportWithoutClearing};
    case XReportShort:
        return {controller->sendReportWithoutGashCommand(XReportShortType),
                FrCommand::ReportWithoutClearing};
    case CloseFnArchive:
        return controller->sendFnCloseArchiveCommand();
    case FdByNumber:
        return controller->sendFdByNumberReportCommand(ui->sbFdByNumber->value());
    case TicketByFdNumber:
        return controller->sendFnReadCommand(
                TicketByFdNumberSubCode,
                uint32ToBytes(quint32(ui->sbFdNumberForTicket->value()), LittleEndian));
    case RegReport:
        return controller->sendRegistrationReportCommand();
    case Reg2Report:
        return controller->sendFnReadCommand(
                RegReportByNumberSubCode,
                uint32ToBytes(quint32(ui->sbRegNumberReport->value()), LittleEndian));
    case NoTicketReport:
        return controller->sendFnReadCommand(NoTicketCountSubCode);
    case RegTagReport:
        return controller->sendFnReadCommand(RegTagSubCode, uint16ToBytes(tag, LittleEndian));
    case RegTagReport2:
        // Same sub-code as the case above, but the data starts with one byte for the report's
        // number, followed by the tag. The order of the two parts is what the register receives,
        // so they cannot be swapped.
        return controller->sendFnReadCommand(RegTagSubCode,
                                             QByteArray(1, char(ui->sbRegTagRepNum->value() & 0xFF))
                                                     + uint16ToBytes(tag, LittleEndian));
    case FdByNumberTlv:
        return controller->sendFdByNumberTLVReportCommand(ui->sbFdByNumberTLV->value());
    case None:
        break;
    }
    // frModeChanged() returns early for None, so this point is not reached from there. A new
    // action without a case above would arrive here, which is undefined behaviour rather than a
    // harmless empty command.
    Q_UNREACHABLE();
    return {};
}

// The register's answer is not read: it has printed the report, and the page confirms it.
void ReportModeWidget::frCommandAnswerHandler(quint8 cmdCode, quint8, QByteArray)
{
    QString message;
    // An answer counts for the pending action only after its command has been sent and only if the
    // code matches. The two document commands are confirmed even without a matching action; an
    // answer with another code returns below and leaves the pending action waiting.
    if (m_pendingAction != None && m_pendingPhase == AwaitingAnswer
        && info(m_pendingAction).cmdCode == cmdCode)
        message = text(info(m_pendingAction).message);
    else if (cmdCode == FrCommand::DocumentByNumber || cmdCode == FrCommand::DocumentByNumberInTags)
        message = text(ReportBuilt);
    else
        return;
    // The action ends before the box is shown, so it no longer matches an answer that comes later.
    m_pendingAction = None;
    root()->prompts().information(this, QStringLiteral("Инфо"), message);
}

void ReportModeWidget::frCommandErrorHandler(quint8, quint8, QByteArray ba)
{
    // The command code is not compared, so an error of whatever command reaches this handler ends
    // the pending action, even when the code read below is 0.
    m_pendingAction = None;
    const quint8 code = FrSimpleAnswer(ba, 3).code();
    // Code 0 ends here without a message and without the clear command further down.
    if (code == 0)
        return;
    root()->prompts().warning(this, QStringLiteral("Внмиание!"), frErrorText(code));
    commandsController()->sendClearBufferCommand();
    qDebug() << "CLEAR_COMMAND_BUFFER_AFTER_ERROR";
}

void ReportModeWidget::on_pbCurrentCalculationReport_clicked()
{
    start(CurrentCalculation);
}

void ReportModeWidget::on_pbOpenCycleReport_clicked()
{
    bool accepted = false;
    // A cancelled input opens the shift all the same, without a comment.
    m_cycleOpenComment = root()->prompts().text(
            this, QStringLiteral("Открытие смены"),
            QStringLiteral("Введите комментарий для отчета об открытии смены"), QLineEdit::Normal,
            QString(), &accepted);
    // The comment has to be stored before this call, because send() reads it once the register has
    // changed mode.
    start(OpenCycle);
}

void ReportModeWidget::on_pbCloseCycleReport_clicked()
{
    start(CloseCycle);
}

void ReportModeWidget::on_pbXReportFull_clicked()
{
    start(XReportFull);
}

void ReportModeWidget::on_pbXReportShort_clicked()
{
    start(XReportShort);
}

void ReportModeWidget::on_pbCloseFnArchive_clicked()
{
    // One of the two actions that ask first: start() goes no further unless the user confirms.
    start(CloseFnArchive);
}

void ReportModeWidget::on_pbFdByNumberReport_clicked()
{
    start(FdByNumber);
}

void ReportModeWidget::on_pbFdByNumberTLVReport_clicked()
{
    start(FdByNumberTlv);
}

void ReportModeWidget::on_pbTicketByFdNumber_clicked()
{
    start(TicketByFdNumber);
}

void ReportModeWidget::on_pbRegReport_clicked()
{
    start(RegReport);
}

void ReportModeWidget::on_pbNoTicketReport_clicked()
{
    start(NoTicketReport);
}

void ReportModeWidget::on_pbReg2Report_clicked()
{
    start(Reg2Report);
}

void ReportModeWidget::on_pbRegTagReport_clicked()
{
    // Sends the tag selected in cbRegTags alone; the slot below uses the same selection together
    // with a report number.
    start(RegTagReport);
}

void ReportModeWidget::on_pbRegTagReport2_clicked()
{
    start(RegTagReport2);
}

void ReportModeWidget::on_pushButton_clicked()
{
    // This button starts the common clearing, the other action that has to be confirmed before the
    // register is touched.
    start(CommonGash);
}
