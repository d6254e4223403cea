#pragma once

#include "widgets/reports/receiptpathreader.h"

#include <QScrollArea>
#include <QTimer>

class QLocalSocket;
class ReceiptServer;

namespace Ui {
class CheckWidget;
}

// The last-receipt page. Another local program of the same account announces each new
// receipt picture by connecting to the local socket "receiptFile" in the account's runtime
// folder (ReceiptServer) and writing the picture's path; the page shows the picture
// PictureWidth pixels wide and emits checkRecieved, on which the main window shows the
// page. One client at a time: a new connection replaces the one before. While the page
// cannot listen, it says why in place of a picture; run by another account than the
// profile folder's owner (root, for one), whose programs announce the shop's receipts, it
// says whose ventrix shows them until a receipt comes.
class CheckWidget : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int PictureWidth = 600;

    explicit CheckWidget(QWidget *parent = nullptr);
    ~CheckWidget() override;

    // Tests only, for the pages built afterwards: a socket name of their own in the runtime
    // folder, so that test processes running side by side never take each other's
    // announcements.
    static void setServerNameForTest(const QString &name);

Q_SIGNALS:
    void checkRecieved();

private Q_SLOTS:
    void newConnection();
    void readyRead();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showServerProblem();
    void connectionEnded();
    void announcementPaused();
    void showPictures(const QStringList &paths);
    void showPicture(const QString &path);

    Ui::CheckWidget *ui;
    ReceiptServer *m_server;
    QLocalSocket *m_socket = nullptr;
    ReceiptPathReader m_reader;
    QTimer m_pauseTimer;
};
