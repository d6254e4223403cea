#pragma once

#include <QDialog>

class QStandardItemModel;

namespace Ui {
class RegReasonDetailSelectDialog;
}

// Lets the user pick the reasons of a re-registration, each a bit of a 32-bit mask, from
// their full wording; OK needs at least one.
class RegReasonDetailSelectDialog : public QDialog
{
    Q_OBJECT
public:
    // The reasons of mask start checked; bits that name no reason are dropped.
    explicit RegReasonDetailSelectDialog(quint32 mask, QWidget *parent = nullptr);
    ~RegReasonDetailSelectDialog() override;

    // The reasons checked now.
    quint32 selectedMask() const;

private Q_SLOTS:
    void on_pbOk_clicked();

private:
    Ui::RegReasonDetailSelectDialog *ui;
    QStandardItemModel *m_model;
};
