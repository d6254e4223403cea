/*
 * Checks the register's firmware in a chain of asynchronous steps, each begun by the callback of
 * the one before. startTest() asks for the programming mode, frModeChanged() then requests the
 * address list, frCommandAnswerHandler() splits it into entries, and downloadNext() and
 * fileDownloadHandler() walk these until one delivers a file for compare(). Between callbacks,
 * m_state tells whether a mode change or an answer belongs to a test, m_index holds the entry
 * being tried, and m_downloading keeps a new start out while a file is fetched.
 */
#include "widgets/service/testfirmwarewidget.h"
#include "ui_testfirmwarewidget.h"

#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "protocol/frsimpleanswer.h"
#include "ui/uiprompts.h"
#include "widgets/service/ipv4text.h"

#include "qtkit/httpfileloader.h"
#include "vornframe/frerrortext.h"
#include "vornframe/frprotocol.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

constexpr quint8 AddressListRegister = 0x31;
constexpr qint64 DownloadBufferSize = 0x40000;

const QString DownloadFileName = QStringLiteral("zunder_device.bin");

// toUInt() alone would also take text such as " 80", so each character must be a digit as well.
// "8080" passes; "0", "65536" and an empty text do not.
bool isPort(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    return ok && port > 0 && port <= 65535
           && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// The firmware's address for one entry of the register's list. Only an IP address (IPv6 in
// brackets) with an optional port is taken: anything else in the register could send the
// download to another host or path. An empty entry is tried as it stands and fails.
std::optional<QUrl> firmwareUrl(const QString &entry)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // Empty, not null: the address keeps its "//", as the register's empty entry gives it.
    url.setHost(QStringLiteral(""));
    url.setPath(QStringLiteral("/zunder"));
    if (entry.isEmpty())
        return url;

    QString host = entry;
    QString port;
    QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::IPv4Protocol;
    // For "[::1]:8080" the closing bracket is at 4, so the host is the 3 characters from 1, "::1",
    // and the rest is ":8080", which loses its colon below. "[::1]80" is refused, since what
    // follows the bracket must start with a colon.
    if (entry.startsWith(QLatin1Char('['))) {
        const int end = entry.indexOf(QLatin1Char(']'));
        if (end < 0)
            return std::nullopt;
        host = entry.mid(1, end - 1);
        port = entry.mid(end + 1);
        if (!port.isEmpty() && !port.startsWith(QLatin1Char(':')))
            return std::nullopt;
        port = port.mid(1);
        protocol = QAbstractSocket::IPv6Protocol;
    } else if (const int colon = entry.indexOf(QLatin1Char(':')); colon >= 0) {
        host = entry.left(colon);
        port = entry.mid(colon + 1);
        if (port.isEmpty())
            return std::nullopt;
    }

    QHostAddress address;
    if (protocol == QAbstractSocket::IPv4Protocol) {
        const std::optional<quint32> ipv4 = ipv4FromText(host);
        if (!ipv4)
            return std::nullopt;
        address.setAddress(*ipv4);
    } else if (!address.setAddress(host) || address.protocol() != protocol) {
        return std::nullopt;
    }
    if (!port.isEmpty() && !isPort(port))
        return std::nullopt;

    // The host is written from the parsed address, not from the register's text, so nothing else
    // in the entry reaches the URL. QUrl puts the brackets back around an IPv6 host.
    url.setHost(address.toString());
    if (!port.isEmpty())
        url.setPort(port.toInt());
    return url;
}

// The entries of the register's address list. The register may join them with "," or
// with "; " (kovar does); blanks around an entry are no part of it. Empty entries stay,
// so that each is tried in its turn.
QStringList addressEntries(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[,;]"));
    QStringList entries = text.split(separator);
    for (QString &entry : entries)
        entry = entry.trimmed();
    return entries;
}

// The whole file, or nothing with the message that says why.
std::optional<QByteArray> readWhole(const QString &fileName, const QString &cannotOpen,
                                    const QString &empty, QString &message)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        message = cannotOpen;
        return std::nullopt;
    }
    // A read that fails at once also returns no bytes and so gets the message for an empty file.
    // The message is left untouched on success.
    const QByteArray contents = file.readAll();
    if (contents.isEmpty()) {
        message = empty;
        return std::nullopt;
    }
    return contents;
}

QByteArray md5Hex(const QByteArray &contents)
{
    return QCryptographicHash::hash(contents, QCryptographicHash::Md5).toHex();
}

} // namespace

TestFirmwareWidget::TestFirmwareWidget(QWidget *parent)
    : WaitCommandWidget(parent)
    , ui(new Ui::TestFirmwareWidget)
{
    ui->setupUi(this);
}

TestFirmwareWidget::~TestFirmwareWidget()
{
    delete ui;
}

// Choosing the reference file also replaces the save path with one in the same folder. A cancelled
// dialog or a file that does not exist leaves both fields as they were.
void TestFirmwareWidget::on_pbSelectFile_clicked()
{
    const QString path
            = root()->prompts().openFileName(this, tr("Выберите файл прошивки"), QString(),
                                             tr("Файлы прошивок (*.bin);;Все файлы (*)"));
    if (path.isEmpty() || !QFile::exists(path))
        return;
    ui->leFileName->setText(path);
    ui->leSavePath->setText(QFileInfo(path).absolutePath() + QDir::separator() + DownloadFileName);
}

void TestFirmwareWidget::on_pbSavePath_clicked()
{
    const QString folder = root()->prompts().existingDirectory(
            this, tr("Выберите каталог для скачивания прошивки с устройства"), QString());
    if (!folder.isEmpty())
        ui->leSavePath->setText(folder + QDir::separator() + DownloadFileName);
}

void TestFirmwareWidget::startTest()
{
    // A second download into the same file would spoil the comparison of the first.
    if (m_downloading) {
        qInfo() << "FIRMWARE_TEST_ALREADY_RUNNING";
        return;
    }
    if (ui->leFileName->text().isEmpty()) {
        warn(tr("Выберите файл эталонной прошивки"));
        return;
    }
    if (ui->leSavePath->text().isEmpty()) {
        warn(tr("Укажите путь для сохранения прошивки с ККТ"));
        return;
    }
    // Set before the mode is requested, because frModeChanged() goes on with the test only when it
    // finds this state.
    m_state = WaitingForMode;
    ui->lbStatus->setText(tr("Перевод ККТ в режим программирования"));
    changeFrMode(FrMode::Programming);
}

// A failed change still asks: the register may give its addresses in any mode.
void TestFirmwareWidget::frModeChanged(quint8 mode, bool error, quint8 code)
{
    WaitCommandWidget::frModeChanged(mode, error, code);
    ui->lbStatus->clear();
    // Mode changes that no test waits for stop here. So does a second report of the same change,
    // since the first has moved the state on to Testing, and the address list is requested once
    // per start.
    if (m_state != WaitingForMode || mode != FrMode::Programming)
        return;
    ui->lbStatus->setText(tr("Получение списка IP адресов"));
    m_state = Testing;
    addWaitTid(commandsController()->sendRegisterReadCommand(AddressListRegister));
}

void TestFirmwareWidget::frCommandAnswerHandler(quint8 cmdCode, quint8, QByteArray ba)
{
    if (m_state != Testing || cmdCode != FrCommand::ReadRegister)
        return;
    ui->lbStatus->clear();
    // The answer is a marker byte, a result byte that must be 0, and then the text. The size is
    // checked first, so that at() stays inside the array and at least one byte of text is there.
    if (ba.size() > 2 && ba.at(0) == FrResult::ResultMarker && ba.at(1) == 0) {
        QByteArray list = ba.mid(2);
        const int end = list.indexOf('\0');
        if (end >= 0)
            list.truncate(end);
        const QString text = QString::fromLatin1(list);
        ui->leIpList->setText(text);
        m_addresses = addressEntries(text);
        // A repeated test starts again at the first address, wherever the previous one stopped.
        m_index = 0;
        downloadNext();
    }
    qDebug() << "FIRMWARE_ADDRESS_LIST_ANSWER" << ba.toHex();
}

// Going back to Idle makes the handlers above ignore a mode change or a register answer that still
// arrives after the error.
void TestFirmwareWidget::frCommandErrorHandler(quint8, quint8, QByteArray ba)
{
    ui->lbStatus->clear();
    m_state = Idle;
    warn(frErrorText(FrSimpleAnswer(ba, 3).code()));
    commandsController()->sendClearBufferCommand();
}

// The address list will not come: the status of its request goes, and so does the test.
void TestFirmwareWidget::frLinkFailedHandler()
{
    ui->lbStatus->clear();
    m_state = Idle;
}

void TestFirmwareWidget::downloadNext()
{
    ui->lbStatus->clear();
    for (; m_index < m_addresses.size(); ++m_index) {
        const std::optional<QUrl> url = firmwareUrl(m_addresses.at(m_index));
        if (!url) {
            qWarning() << "FIRMWARE_ADDRESS_SKIPPED: not an IP address with an optional port"
                       << m_addresses.at(m_index);
            continue;
        }
        ui->lbStatus->setText(tr("Скачиваю файл: %1").arg(url->toString()));
        m_downloading = true;
        // The slot is named as text, so the compiler does not check it: renaming
        // fileDownloadHandler() or changing its parameter needs the same change here.
        qtkit::HttpFileLoader::download(*url, ui->leSavePath->text(), this,
                                        SLOT(fileDownloadHandler(QString)), DownloadBufferSize);
        return;
    }
    warn(tr("Не удалось получить файл прошивки с устройства"));
}

// An empty name means that the download failed, and the next entry gets its turn. The flag is
// cleared first, because downloadNext() sets it again when it starts another download.
void TestFirmwareWidget::fileDownloadHandler(QString fileName)
{
    m_downloading = false;
    if (fileName.isEmpty()) {
        ++m_index;
        downloadNext();
        return;
    }
    ui->lbStatus->setText(tr("Проверка завершена"));
    compare(fileName);
}

void TestFirmwareWidget::compare(const QString &downloadedFile)
{
    const QString referenceFile = ui->leFileName->text();
    // The sizes come from the file system, so images of different length are told apart before
    // either is read into memory.
    if (QFileInfo(referenceFile).size() != QFileInfo(ui->leSavePath->text()).size()) {
        warn(tr("Размеры прошивок не совпадают"));
        return;
    }
    QString message;
    const std::optional<QByteArray> downloaded
            = readWhole(downloadedFile, tr("Не удалось прочитать скачанный файл прошивки"),
                        tr("Не удалось прочитать скачанный файл прошивки. Код 2"), message);
    if (!downloaded) {
        warn(message);
        return;
    }
    const std::optional<QByteArray> reference
            = readWhole(referenceFile, tr("Не удалось прочитать эталонный файл прошивки"),
                        tr("Не удалось прочитать эталонный файл прошивки. Код 2"), message);
    if (!reference) {
        warn(message);
        return;
    }
    if (md5Hex(*downloaded) == md5Hex(*reference))
        root()->prompts().information(this, tr("Результат проверки"),
                                      tr("Эталонная и скачанная прошивки идентичны"));
    else
        warn(tr("Контрольные суммы прошивок не совпадают"));
}

void TestFirmwareWidget::warn(const QString &text)
{
    root()->prompts().warning(this, tr("Внимание"), text);
}
