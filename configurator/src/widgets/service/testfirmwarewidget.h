#pragma once

#include "ui/waitcommandwidget.h"

#include <QStringList>

namespace Ui {
class TestFirmwareWidget;
}

// Compares the firmware image that the register serves over HTTP with a reference file:
// in the programming mode it reads the register's address list (register 0x31), downloads
// "/zunder" from the first address that delivers it and compares size and MD5 digest.
class TestFirmwareWidget : public WaitCommandWidget
{
    Q_OBJECT
public:
    explicit TestFirmwareWidget(QWidget *parent = nullptr);
    ~TestFirmwareWidget() override;

    void startTest();

protected:
    void frCommandAnswerHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frCommandErrorHandler(quint8 cmdCode, quint8 tid, QByteArray ba) override;
    void frModeChanged(quint8 mode, bool error, quint8 code) override;
    void frLinkFailedHandler() override;

private Q_SLOTS:
    void on_pbSelectFile_clicked();
    void on_pbSavePath_clicked();
    void fileDownloadHandler(QString fileName);

private:
    enum State { Idle = 0, WaitingForMode = 1, Testing = 2 };

    void downloadNext();
    void compare(const QString &downloadedFile);
    void warn(const QString &text);

    Ui::TestFirmwareWidget *ui;
    int m_state = Idle;
    QStringList m_addresses;
    int m_index = 0;
    bool m_downloading = false;
};
