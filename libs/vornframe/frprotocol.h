#pragma once

#include <QtGlobal>

// The register protocol's vocabulary: the bytes that name a device command, a mode, a
// request to the task buffer, a task's state and a command's result. Both ends of the link
// (the emulated register and the configurator) spell them from here only.

// Device commands, the code byte in front of a command's parameters.
namespace FrCommand {

constexpr quint8 Acknowledge = 0x3C;
constexpr quint8 DeviceState = 0x3F;
constexpr quint8 CheckDiscount = 0x43;
constexpr quint8 StateCode = 0x45;
constexpr quint8 ReadTableCell = 0x46;
constexpr quint8 ExitMode = 0x48;
constexpr quint8 CashIn = 0x49;
constexpr quint8 CloseCheck = 0x4A;
constexpr quint8 SetTime = 0x4B;
constexpr quint8 PrintText = 0x4C;
constexpr quint8 CashInDrawer = 0x4D;
constexpr quint8 CashOut = 0x4F;
constexpr quint8 WriteTableCell = 0x50;
constexpr quint8 EnterMode = 0x56;
constexpr quint8 ShiftTotals = 0x58;
constexpr quint8 CancelCheck = 0x59;
constexpr quint8 ReportWithClearing = 0x5A;
constexpr quint8 FactoryNumber = 0x61;
constexpr quint8 SetDate = 0x64;
constexpr quint8 ReportWithoutClearing = 0x67;
constexpr quint8 FinishTicket = 0x75;
constexpr quint8 CommonClearing = 0x77;
constexpr quint8 CancelDiscount = 0x78;
constexpr quint8 ReadRegister = 0x91;
constexpr quint8 OpenCheck = 0x92;
constexpr quint8 PrintLastCheck = 0x95;
constexpr quint8 Payment = 0x99;
constexpr quint8 OpenShift = 0x9A;
constexpr quint8 PaymentStorno = 0x9B;
constexpr quint8 Version = 0x9D;
constexpr quint8 ReadFiscalStorage = 0xA4;
constexpr quint8 DeviceType = 0xA5;
constexpr quint8 Activation = 0xA6;
constexpr quint8 CloseArchive = 0xA7;
constexpr quint8 RegistrationReport = 0xA8;
constexpr quint8 DocumentByNumber = 0xAB;
constexpr quint8 DocumentByNumberInTags = 0xB6;
constexpr quint8 PositionDiscount = 0xBA;
constexpr quint8 Reserved = 0xBF;
constexpr quint8 SetTimeZone = 0xD1;
constexpr quint8 ReadTimeZone = 0xD2;
constexpr quint8 BuildRegistrationReport = 0xDC;
constexpr quint8 PrintDocument = 0xDE;
constexpr quint8 RegisterPosition = 0xE6;
constexpr quint8 PositionStorno = 0xE7;
constexpr quint8 FiscalTagFragment = 0xE8;
constexpr quint8 ReadFiscalTag = 0xE9;
constexpr quint8 OpenTagBlock = 0xEA;
constexpr quint8 PositionWithTagBlock = 0xEB;

} // namespace FrCommand

// The register's modes, the number a mode change (EnterMode) asks for.
namespace FrMode {

constexpr quint8 Select = 0;
constexpr quint8 Registration = 1;
constexpr quint8 ReportsWithoutClearing = 2;
constexpr quint8 ReportsWithClearing = 3;
constexpr quint8 Programming = 4;
constexpr quint8 FactoryNumberEntry = 5;
constexpr quint8 FiscalStorageAccess = 6;
constexpr quint8 Additional = 7;
// The register has no mode above it.
constexpr quint8 Last = Additional;

} // namespace FrMode

// The register's states as the emulated register keeps them, mode << 4 | sub-mode, in
// which the mode cannot be left (ExitMode answers FrResult::NotInThisMode).
namespace FrBusyState {

// Registration with a payment or more taken: sub-modes 4 to 15.
constexpr quint8 PaymentsFirst = 0x14;
constexpr quint8 PaymentsLast = 0x1F;
constexpr quint8 StatisticsPrinting = 0x22;
constexpr quint8 ShiftReportPrinting = 0x32;
constexpr quint8 CommonClearingRunning = 0x36;
// Factory number entry, sub-mode 1; the one state from which a mode is entered directly.
constexpr quint8 FactoryNumberPassword = 0x51;
constexpr quint8 TablesClearing = 0x71;
constexpr quint8 DateAfterClockFailure = 0x75;
constexpr quint8 TimeAfterClockFailure = 0x76;
constexpr quint8 Initialisation = 0x77;
constexpr quint8 StorageMismatch = 0x79;
constexpr quint8 NotInitialised = 0x7A;
constexpr quint8 DateBeforeLastRecord = 0x7B;
constexpr quint8 DateConfirmation = 0x7C;
// The fiscal-storage and hardware locks, and every state of a mode above the last.
constexpr quint8 LockedFrom = 0x7E;

} // namespace FrBusyState

// Requests to the register's task buffer, the first byte of a frame's data.
namespace FrTaskRequest {

constexpr quint8 Add = 0xC1;
constexpr quint8 Acknowledge = 0xC2;
constexpr quint8 Result = 0xC3;
constexpr quint8 Clear = 0xC4;
constexpr quint8 AcknowledgeAndAdd = 0xC5;

// An add request: Add, its flags, the task id, two zero bytes, then the command.
constexpr int AddedCommandOffset = 5;

} // namespace FrTaskRequest

// The state byte of the buffer's answers: a task's state, or the buffer's own refusal.
namespace FrTaskState {

constexpr quint8 Waiting = 0xA1;
constexpr quint8 InProgress = 0xA2;
constexpr quint8 Done = 0xA3;
constexpr quint8 Failed = 0xA4;
constexpr quint8 Stopped = 0xA5;
constexpr quint8 Overflow = 0xB1;
constexpr quint8 AlreadyExists = 0xB2;
constexpr quint8 NotFound = 0xB3;
constexpr quint8 IllegalValue = 0xB4;

} // namespace FrTaskState

// First bytes of the frames on the asynchronous channel (FrWire::AsyncFrameId).
namespace FrAsync {

constexpr quint8 Result = 0xA6;
constexpr quint8 Error = 0xA7;

} // namespace FrAsync

// A command's one-byte result, 0 for success. A refusal is answered as ResultMarker, the
// code and a zero byte.
namespace FrResult {

constexpr char ResultMarker = 'U';

constexpr quint8 Ok = 0x00;
// A price or any other sum.
constexpr quint8 WrongSum = 0x08;
constexpr quint8 WrongQuantity = 0x0A;
constexpr quint8 StornoImpossible = 0x0C;
constexpr quint8 RepeatedDiscount = 0x0F;
constexpr quint8 DiscountImpossible = 0x10;
constexpr quint8 WrongProduct = 0x11;
constexpr quint8 WrongFormat = 0x13;
constexpr quint8 WrongLength = 0x14;
constexpr quint8 ModeLocked = 0x1E;
constexpr quint8 CheckBufferFull = 0x3F;
constexpr quint8 StornoQuantityTooBig = 0x41;
constexpr quint8 NotSold = 0x43;
constexpr quint8 NotInThisMode = 0x66;
constexpr quint8 NoPaper = 0x67;
constexpr quint8 NoPrinter = 0x68;
constexpr quint8 PrinterFailure = 0x69;
constexpr quint8 WrongCheckType = 0x6A;
constexpr quint8 WrongRegister = 0x6C;
constexpr quint8 StornoSumTooBig = 0x70;
constexpr quint8 PaymentsBelowTotal = 0x72;
constexpr quint8 PaymentsOverflow = 0x75;
// What the command depends on is still under way.
constexpr quint8 PreviousOperationUnfinished = 0x76;
constexpr quint8 UnknownCommand = 0x7A;
constexpr quint8 WrongDiscount = 0x7B;
constexpr quint8 WrongSection = 0x7D;
constexpr quint8 WrongMoneyType = 0x7E;
constexpr quint8 MultiplicationOverflow = 0x7F;
constexpr quint8 TotalOverflow = 0x81;
constexpr quint8 WrongPassword = 0x8C;
constexpr quint8 WrongTable = 0x91;
constexpr quint8 WrongRow = 0x92;
constexpr quint8 WrongField = 0x93;
constexpr quint8 WrongDate = 0x94;
constexpr quint8 WrongTime = 0x95;
constexpr quint8 CheckClosed = 0x9A;
constexpr quint8 CheckOpen = 0x9B;
constexpr quint8 WrongReportType = 0xA3;
constexpr quint8 UnacceptablePassword = 0xA4;
constexpr quint8 UnacceptableFactoryNumber = 0xA5;
// The check asked for is not in the register's journal.
constexpr quint8 NoSuchCheck = 0xAC;
constexpr quint8 CannotCancelDiscount = 0xB2;
constexpr quint8 MoreThanOneRegistration = 0xCB;
constexpr quint8 NoData = 0xDA;
constexpr quint8 TagBufferFull = 0xDC;
constexpr quint8 WrongTax = 0xE0;
// The register's storage failed: what the command brought could not be kept.
constexpr quint8 StorageError = 0xE5;

} // namespace FrResult
