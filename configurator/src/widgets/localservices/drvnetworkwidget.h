#pragma once

#include <QVariantMap>
#include <QWidget>

namespace core {
class ZunderExternalApi;
}

namespace Ui {
class DrvNetworkWidget;
}

// The driver's settings tab: the emulated register's TCP port, the HTTP access port,
// automatic shift closing, the emulated model data and the printer; below them the virtual
// port pair panel, which serves its own buttons. Every read fills the fields and every write
// takes them; a field shows no value until one is read, and a value that could not be read
// is never written back in its place.
class DrvNetworkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DrvNetworkWidget(QWidget *parent = nullptr);
    ~DrvNetworkWidget() override;

public Q_SLOTS:
    // Reads the network settings and the printer settings again.
    void reload();

    // Writes the printer settings; the other settings have buttons of their own.
    void save();

private Q_SLOTS:
    void saveNetworkSettings();
    void reloadNetworkSettings();
    void reloadVornSettings();
    void saveVornSettings();

private:
    void showCycleClosing(const QVariantMap &settings);
    void showModelData(const QVariantMap &modelData);
    // The version field's five groups of two digits run together.
    QString versionDigits() const;
    void reportNetworkFailures(const QStringList &failures);

    Ui::DrvNetworkWidget *ui;
    core::ZunderExternalApi *m_api;
};
