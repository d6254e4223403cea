#pragma once

#include <QWidget>

class QColor;
class QStandardItemModel;

namespace core {
class ZunderExternalApi;
class ZunderFullState;
} // namespace core

namespace fiscal {
class FsStatus;
class RegData;
} // namespace fiscal

namespace Ui {
class ServiceFrStateWidget;
}

// The fiscal core's full state as a read-only table of names and values, in four groups:
// the register, its registration, the fiscal storage and the current shift. Requested only
// when the user asks.
class ServiceFrStateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ServiceFrStateWidget(QWidget *parent = nullptr);
    ~ServiceFrStateWidget() override;

private Q_SLOTS:
    void on_pbGetState_clicked();

private:
    void addStateRow(const QString &name, const QString &value, const QColor &color);
    void addRow(const QString &name, const QString &value);
    // A group's header: a gray row without a value.
    void addGroupRow(const QString &name);
    void addRegistrationRows(const QString &regNumber, const fiscal::RegData &regData);
    void addFsRows(const fiscal::FsStatus &fs);
    void addCycleRows(const core::ZunderFullState &state);

    Ui::ServiceFrStateWidget *ui;
    core::ZunderExternalApi *m_api;
    QStandardItemModel *m_model;
};
