#pragma once

#include <QVariantMap>
#include <QWidget>

class QButtonGroup;
class QLabel;
class TypedEdits;

namespace core {
class ZunderExternalApi;
}

namespace taxgate {
class ProcessingSrvAccessMgr;
}

namespace Ui {
class VemoModeWidget;
}

// The driver's operating mode: the services manager runs the fiscal core, which works with
// the local register, or kovar, which registers checks on the fiscal server. The mode lives
// only in the manager's queue file: the box reads it anew for every display and changes it
// by writing the queue from a template and restarting the manager. The builds for Windows
// write the Windows templates, whose programs end in ".exe"; the others write the Linux
// ones. Both name the core services alike, so either is recognised. An account whose
// services are another's (the profile's owner) is told so beside the mode, and changes
// nothing; where the owner's queue is closed to it, it is shown no mode, which it cannot
// know.
//
// The same box holds the fiscal-server group, shown in mode 2 only: the remote cashier, the
// password and the client id are sent to the fiscal-server manager, and what it allows (the
// first INN, the first server's endpoints) is stored with them in "settings.zunder", which
// kovar reads at its next start. The group shows what that object holds, never a copy.
class VemoModeWidget : public QWidget
{
    Q_OBJECT
public:
    // UnknownMode: the queue is hidden from this account.
    enum Mode : quint8 { InvalidMode = 0, BaseMode = 1, FiscalServerMode = 2, UnknownMode = 3 };

    explicit VemoModeWidget(QWidget *parent = nullptr);
    ~VemoModeWidget() override;

public Q_SLOTS:
    // Shows the fiscal-server settings the fiscal core holds.
    void reloadConfig();
    // As reloadConfig, after asking over what the user typed and has not saved.
    void askAndReloadConfig();

protected:
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    void changeMode(int newMode);
    // The typed account differs from the stored one until it is saved.
    void settingsChanged();
    // Asks the fiscal-server manager with the typed account.
    void applyChanges();
    // The manager's answer: stored with the typed account.
    void settinsLoaded(const QVariantMap &settings);
    void httpError(const QVariantMap &error);

private:
    static quint8 detectMode();
    // That the services and their queue are the profile owner's, for an account that is
    // neither that owner nor root; empty otherwise.
    static QString servicesOwnerNote();
    // Checks the button of the detected mode and returns that mode.
    quint8 updateModeButtons();
    void showSettings(const QVariantMap &settings);

    Ui::VemoModeWidget *ui;
    QButtonGroup *m_modeButtons;
    taxgate::ProcessingSrvAccessMgr *m_accessMgr;
    core::ZunderExternalApi *m_api;
    QLabel *m_servicesOwner;
    TypedEdits *m_edits;
};
