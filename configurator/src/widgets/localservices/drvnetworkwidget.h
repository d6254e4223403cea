#pragma once

#include <QTime>
#include <QVariantMap>
#include <QWidget>

#include <optional>

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class DrvNetworkWidget;
}

class TypedEdits;

// The driver's settings tab: the emulated register's TCP port, the HTTP access port,
// automatic shift closing, the emulated model data and the printer; below them the virtual
// port pair panel, which serves its own buttons. Every read fills the fields and every write
// takes them; a field shows no value until one is read, and a value that could not be read
// is never written back in its place. A read that fails lets go of what an earlier one
// showed; what the user typed since stays, and a reload asks before it goes.
class DrvNetworkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DrvNetworkWidget(QWidget *parent = nullptr);
    ~DrvNetworkWidget() override;

public Q_SLOTS:
    // Reads the network settings and the printer settings again.
    void reload();
    // As reload, leaving a group that holds what the user typed as it is: the tab was
    // only shown.
    void reloadUntyped();

    // Writes the printer settings; the other settings have buttons of their own, and the
    // user is told what of theirs was not written.
    void save();

private Q_SLOTS:
    void saveNetworkSettings();
    void reloadNetworkSettings();
    void reloadVornSettings();
    void saveVornSettings();
    void askAndReloadNetwork();
    void askAndReloadVorn();

private:
    void applyCycleClosing(const QVariantMap &settings);
    // Shows the shift closing read, and keeps it as read.
    void showCycleClosing(const QVariantMap &settings);
    // Back to "not read", unless the user has changed the shift closing since it was read.
    void forgetCycleClosing();
    void showCycleClosingUnread();
    void showModelData(const QVariantMap &modelData);
    // Lets go of the model data read; what the user typed since stays.
    void forgetModelData();
    // The version field's five groups of two digits run together.
    QString versionDigits() const;

    Ui::DrvNetworkWidget *ui;
    core::ZunderExternalApi *m_api;
    TypedEdits *m_networkEdits;
    TypedEdits *m_modelEdits;
    // The shift closing as the last read showed it; none while the box shows none read.
    std::optional<bool> m_cycleClosingRead;
    // The box shows a closing read, or one the user chose since.
    bool m_cycleClosingKnown = false;
    QTime m_cycleTimeRead;
};
