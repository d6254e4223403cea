#pragma once

#include "taxpapers/checkoperation.h"
#include "taxpapers/checkpayment.h"
#include "taxpapers/fiscaldocpropertylist.h"
#include "taxpapers/paymenttype.h"

#include "qtkit/fixnumber.h"

#include <QMetaType>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>

namespace fiscal {

class BaseCheck;
typedef QSharedPointer<BaseCheck> PBaseCheck;

// Check type bytes a check can be opened with: 1 to 6 sale checks, 7 to 9 corrections.
extern const QSet<quint8> VALID_CHECK_TYPES;

// What the sale checks and the correction checks share: positions, payments, printable
// lines and fiscal tags, and the sums that follow from them (MoneyRule):
// - operationsTotal: what the check is worth;
// - balance: what is still due, never below 0;
// - change: what was paid beyond the total, never below 0.
// Copies are deep: a copy shares nothing with its original.
class BaseCheck
{
public:
    // The payment state byte.
    enum PaymentState : quint8 {
        NothingToPay = 0, // no positions, or a total of 0 or less
        PaymentDue = 1,
        FullyPaid = 2,
        Overpaid = 3,
    };

    BaseCheck();
    virtual ~BaseCheck();

    // A check of the kind the type byte asks for (a correction check above 6), as restored
    // from toMap(..., true); null when the map holds no "document".
    static PBaseCheck fromMap(const QVariantMap &map);

    bool isPrintable() const { return m_printable; }
    void setPrintable(bool printable) { m_printable = printable; }
    bool isOpened() const { return m_opened; }
    void setIsOpened(bool opened) { m_opened = opened; }
    quint8 checkType() const { return m_checkType; }
    void setCheckType(quint8 checkType) { m_checkType = checkType; }
    PaymentType type() const { return m_type; }
    void setType(PaymentType type) { m_type = type; }
    QString cashier() const { return m_cashier; }
    void setCashier(const QString &cashier) { m_cashier = cashier; }
    QString cashierInn() const { return m_cashierInn; }
    void setCashierInn(const QString &inn) { m_cashierInn = inn; }
    QString userInn() const { return m_userInn; }
    void setUserInn(const QString &inn) { m_userInn = inn; }
    QString regNumber() const { return m_regNumber; }
    void setRegNumber(const QString &regNumber) { m_regNumber = regNumber; }

    // Positions in the order they were added.
    QList<CheckOperation> operations() const { return m_operations; }
    void setOperations(const QList<CheckOperation> &operations) { m_operations = operations; }
    void addOperation(const CheckOperation &operation) { m_operations << operation; }
    // Takes the quantity back from the last position equal to the given one and drops the
    // position when nothing is left of it; false, changing nothing, when there is no such
    // position or it holds less.
    bool stornoOperation(const CheckOperation &operation);
    // The last position of the same item name, or a default position.
    CheckOperation findOperation(const CheckOperation &operation) const;

    // One entry per money type, in the order of the first payment of each.
    QList<CheckPayment> payments() const { return m_payments; }
    void addPayment(const CheckPayment &payment);
    // Takes back a sum paid with one money type; false, changing nothing, when less was
    // paid with it.
    bool stornoPayment(const CheckPayment &payment);
    // What was paid with that money type.
    CheckPayment payment(MoneyType moneyType) const;
    qtkit::FixNumber paid() const;

    QStringList printableStrings() const { return m_printableStrings; }
    void addPrintableString(const QString &text) { m_printableStrings << text; }

    // The check's own fiscal tags (not the positions').
    QList<PFiscalDocProperty> properties() const { return m_properties.list(); }

    virtual PBaseCheck copy() const = 0;
    virtual bool isCorrection() const = 0;
    virtual bool hasOperations() const;
    // Whether discounts and surcharges are refused now.
    virtual bool discountsBlocked() const;
    virtual quint8 paymentState() const;
    virtual qtkit::FixNumber operationsTotal() const;
    virtual qtkit::FixNumber balance() const;
    virtual qtkit::FixNumber change() const;
    // Each position's part of operationsTotal, in position order.
    virtual QList<qtkit::FixNumber> operationTotals() const;
    // The last position takes a position tag; false when there is none or the tag is not one.
    virtual bool offerPropertyToOperations(const PFiscalDocProperty &property);
    // Takes a check tag. 1059 becomes a position; 1021, 1203, 1018 and 1037 set the cashier,
    // the cashier's INN, the user's INN and the registration number. False for an empty
    // property, a position tag, and a tag that does not belong to this kind of check.
    virtual bool addProperty(const PFiscalDocProperty &property);

    // The check as the remote fiscal server receives it: {"document": {...}} with the keys
    // "checkType", "paymentType", "bso", "userInn", "regNumber", "cashier", "cashierInn",
    // "positions" (CheckOperation maps, each with "amount", its part of the total),
    // "payments" (CheckPayment maps), "total", "change" (qtkit::FixNumber maps) and
    // "properties" (property maps). With full set it also holds "opened", "printable" and
    // "strings" (the printable lines), all fromMap needs to restore the check.
    virtual QVariantMap toMap(bool bso, bool full) const;

protected:
    BaseCheck(const BaseCheck &other) = default;
    BaseCheck &operator=(const BaseCheck &other) = default;

    // Whether a check tag that is not a position's belongs to this kind of check.
    virtual bool acceptsProperty(PropertyTag tag) const = 0;
    // Reads what the kind adds to the document map.
    virtual void setDocumentMap(const QVariantMap &document);
    // The last position, or null when there is none.
    CheckOperation *lastOperation();
    bool sameAs(const BaseCheck &other) const;

private:
    void readDocument(const QVariantMap &document);

    bool m_printable = false;
    bool m_opened = false;
    quint8 m_checkType = 0;
    PaymentType m_type = PaymentTypeUnknown;
    QString m_cashier;
    QString m_cashierInn;
    QString m_userInn;
    QString m_regNumber;
    QList<CheckOperation> m_operations;
    QList<CheckPayment> m_payments;
    QStringList m_printableStrings;
    FiscalDocPropertyList m_properties;
};

} // namespace fiscal

Q_DECLARE_METATYPE(fiscal::PBaseCheck)
