#pragma once

#include "protocol/frcommandparams.h"

#include "qtkit/fixnumber.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

// The parameter bytes of the configurator's device commands, the part of a task that
// follows the command code. Stateless: the command controller queues what these build. A
// value that its field cannot hold refuses the parameters with the register's own result
// code for it.
class FrCommandEncoder
{
public:
    // Version request: the register's own version.
    static FrCommandParams version();
    // Mode entry with the connection password, given as decimal text (0 when it is none).
    static FrCommandParams enterMode(quint8 mode, const QString &password);
    static FrCommandParams readTableCell(quint8 table, quint8 row, quint8 col);
    // An empty value is sent as a single zero byte when zeroByteIfNullData is set.
    static FrCommandParams writeTableCell(quint8 table, quint8 row, quint8 col,
                                          const QByteArray &value, bool zeroByteIfNullData);
    static FrCommandParams date(const QDate &date);
    static FrCommandParams time(const QTime &time);
    static FrCommandParams timeZoneOffset(int offset);
    static FrCommandParams openCheck(quint8 checkKind);
    // Check close and payment: the payment type and the sum.
    static FrCommandParams payment(int type, const qtkit::FixNumber &sum);
    static FrCommandParams openShift(const QByteArray &text);
    // Cash in and cash out.
    static FrCommandParams cashOperation(const qtkit::FixNumber &sum);
    static FrCommandParams reportType(int reportType);
    static FrCommandParams buildRegistrationReport(uint docNumber);
    static FrCommandParams readFiscalTag(ushort tag);
    static FrCommandParams position(const QByteArray &name, const qtkit::FixNumber &price,
                                    const qtkit::FixNumber &quantity, quint8 discountType,
                                    const qtkit::FixNumber &discountSum, quint8 discountSumType,
                                    quint8 taxNumber, quint8 section, const QByteArray &barcode);
    // A fiscal document number, for the document reports.
    static FrCommandParams documentNumber(int number);
    // The fiscal-storage read and the register read: a sub-code and its data.
    static FrCommandParams subCommand(quint8 code, const QByteArray &data);
    // The factory number, given as decimal text (0 when it is none).
    static FrCommandParams factoryNumber(const QString &number);
};
