#include "widgets/reports/checkwidget.h"
#include "ui_checkwidget.h"

#include "ventrixtimings.h"
#include "widgets/reports/receiptpicture.h"
#include "widgets/reports/receiptserver.h"
#include "widgets/reports/receiptserverreason.h"

#include <QDebug>
#include <QEvent>
#include <QLocalSocket>
#include <QPixmap>

#include <unistd.h>

namespace {

QString s_serverName = QStringLiteral("receiptFile");

// The socket keeps no more unread bytes than this; the rest waits in the system.
constexpr qint64 ReadBufferBytes = 4 * ReceiptPathReader::MaxPathBytes;

// A socket that has ended is closed, and reading it would only warn.
QByteArray readAvailable(QLocalSocket *socket)
{
    return socket->bytesAvailable() > 0 ? socket->readAll() : QByteArray();
}

} // namespace

CheckWidget::CheckWidget(QWidget *parent)
    : QScrollArea(parent)
    , ui(new Ui::CheckWidget)
    , m_server(new ReceiptServer(s_serverName, this))
{
    ui->setupUi(this);
    m_pauseTimer.setSingleShot(true);
    connect(&m_pauseTimer, &QTimer::timeout, this, &CheckWidget::announcementPaused);
    connect(m_server, &ReceiptServer::newConnection, this, &CheckWidget::newConnection);
    connect(m_server, &ReceiptServer::problemChanged, this, &CheckWidget::showServerProblem);
    showServerProblem();
}

CheckWidget::~CheckWidget()
{
    delete m_socket;
    delete ui;
}

void CheckWidget::setServerNameForTest(const QString &name)
{
    s_serverName = name;
}

void CheckWidget::showServerProblem()
{
    // No picture can have come while the page did not listen. Listening for an account
    // whose programs do not print the shop's receipts, the page says whose ventrix shows
    // them rather than stay blank.
    const QString text = m_server->problem().isEmpty()
                                 ? ReceiptServerReason::foreignProfileText(::geteuid())
                                 : m_server->problem();
    if (text.isEmpty()) {
        ui->label->clear();
        return;
    }
    ui->label->setAlignment(Qt::AlignCenter);
    ui->label->setWordWrap(true);
    ui->label->setText(text);
    ui->label->resize(PictureWidth, ui->label->heightForWidth(PictureWidth));
}

void CheckWidget::newConnection()
{
    qWarning() << "NEW CONNECTION";
    if (m_socket) {
        QLocalSocket *previous = m_socket;
        m_socket = nullptr;
        previous->disconnect(this);
        // What the previous client wrote before it was replaced still counts: its
        // connection ends here.
        previous->waitForReadyRead(0);
        const QStringList paths = m_reader.read(readAvailable(previous)) + m_reader.end();
        m_pauseTimer.stop();
        delete previous;
        showPictures(paths);
    }
    m_socket = m_server->nextPendingConnection();
    if (!m_socket)
        return;
    m_socket->setReadBufferSize(ReadBufferBytes);
    connect(m_socket, &QLocalSocket::readyRead, this, &CheckWidget::readyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &CheckWidget::connectionEnded);
}

void CheckWidget::readyRead()
{
    qWarning() << "READY READ";
    if (!m_socket)
        return;
    const QStringList paths = m_reader.read(m_socket->readAll());
    if (m_reader.isPending())
        m_pauseTimer.start(VentrixTimings::current().announcementPauseMs);
    else
        m_pauseTimer.stop();
    showPictures(paths);
}

void CheckWidget::connectionEnded()
{
    if (!m_socket)
        return;
    QLocalSocket *socket = m_socket;
    m_socket = nullptr;
    const QStringList paths = m_reader.read(readAvailable(socket)) + m_reader.end();
    m_pauseTimer.stop();
    // Deleted later: this runs inside the socket's own signal.
    socket->deleteLater();
    showPictures(paths);
}

void CheckWidget::announcementPaused()
{
    showPictures(m_reader.end());
}

void CheckWidget::showPictures(const QStringList &paths)
{
    for (const QString &path : paths)
        showPicture(path);
}

void CheckWidget::showPicture(const QString &path)
{
    qWarning() << "RECEIPT_PATH" << path;
    const QImage picture = ReceiptPicture::load(path, PictureWidth);
    // The last receipt shown stays rather than an empty page.
    if (picture.isNull())
        return;
    ui->label->setAlignment(Qt::AlignCenter);
    ui->label->setPixmap(QPixmap::fromImage(picture));
    ui->label->setGeometry(0, 0, picture.width(), picture.height());
    Q_EMIT checkRecieved();
}

void CheckWidget::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The label's empty text is meant to empty the page until the next receipt, but
        // QLabel keeps its picture when the text it is given does not change.
        ui->label->clear();
        showServerProblem();
    }
}
