#pragma once

#include "taxpapers/fsstatus.h"
#include "zunderclient/cashier.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QWidget>

#include <optional>

namespace core {
class ZunderExternalApi;
}

namespace fiscal {
class FiscalDocPropertyBase;
}

namespace Ui {
class RegistrationWidget;
}

class QCheckBox;
class TypedEdits;

// The fiscalisation page: the user fills in the registration data and has the fiscal core
// register or re-register the register with it, or handle it as a preview. The page
// follows the fiscal storage's status object on the bus: the registration data can be
// edited only once the register's serial and fiscal-storage numbers are known. A load that
// fails lets go of the data an earlier one showed; what the user entered since stays, and
// registration waits for the next load. No operator is shown until one is read or chosen.
class RegistrationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RegistrationWidget(QWidget *parent = nullptr);
    ~RegistrationWidget() override;

public Q_SLOTS:
    // Loads the registration data that the fiscal storage holds into the form, unless the
    // form holds what the user typed and has not sent: the page was only shown.
    void reload();

private Q_SLOTS:
    void on_pbDoRegistration_clicked();
    void checkData();
    void on_pbRefresh_clicked();
    void on_pbPreviewPrint_clicked();
    void on_pbGenerateRegNumber_clicked();
    void on_cbOfdName_currentIndexChanged(int idx);
    void on_pbClearFn_clicked();
    void updateSerial();

private:
    // Both the serial and the fiscal-storage number are known.
    bool serialKnown() const;
    // Sets the enabled states and captions; false, with a warning unless silent, when the
    // form cannot be sent.
    bool checkInput(bool silent);

    uint agentFlags() const;
    void setAgentFlags(uint flags);
    uint taxSystems() const;
    void setTaxSystems(uint flags);

    // The fiscal core's cashier, of those the last load read, whose password is the
    // connection password. The form is sent only after a load that read them.
    std::optional<core::Cashier> registrationCashier() const;
    void enterCashiers(const QList<core::Cashier> &list);
    // Loads whatever the form holds.
    void load();
    // False, having told the user when that is due, when the data did not come; a storage
    // not registered yet has none, and counts as read.
    bool loadRegistrationInfo();
    // Lets go of the registration data read; what the user entered since stays.
    void forgetRegistrationData();
    void showRead(QCheckBox *box, bool checked);
    void applyProperty(const fiscal::FiscalDocPropertyBase &property);
    void selectOfd(const QString &inn);
    void doRegistration(bool preview);
    QList<QSharedPointer<fiscal::FiscalDocPropertyBase>> registrationProperties() const;
    // The wait box, fed by the fiscal core's progress while it is shown.
    void showWaitBox(const QString &text);

    Ui::RegistrationWidget *ui;
    core::ZunderExternalApi *m_api;
    qint64 m_serial = 0;
    fiscal::FsStatus m_fsStatus;
    // m_fsStatus came from the fiscal core or the bus, rather than being the default.
    bool m_fsStatusKnown = false;
    // The fiscal core's cashiers by password.
    QMap<int, core::Cashier> m_cashiers;
    // The boxes the registration data read last set, and how.
    QHash<QCheckBox *, bool> m_readChecks;
    // The operator the registration data read last chose; -1 for none.
    int m_readOfdIndex = -1;
    // The last load read the registration data, or found none to read: the form may be
    // sent.
    bool m_dataRead = false;
    TypedEdits *m_edits;
};
