/*
 * Decodes a register's answer about the state of its FN and turns the coded fields into Russian
 * display text. The constructor checks the marker and the result code, and passes the bytes after
 * them to readState only when the result is 0. There a field is read only if the data reaches it,
 * so a short answer fills the leading fields and leaves the rest as initialised. The text methods
 * work from the stored codes alone.
 */
#include "protocol/fnstateanswer.h"

#include "qtkit/loggermanager.h"
#include "vornframe/frprotocol.h"

#include <QtEndian>

namespace {

constexpr int YearBase = 2000;
constexpr int FnNumberOffset = 10;
constexpr int FnNumberSize = 16;
constexpr int LastDocumentOffset = 26;

// The cast keeps bytes from 0x80 up positive where char is signed; the caller must have checked
// that pos is inside the array.
quint8 at(const QByteArray &bytes, int pos)
{
    return quint8(bytes.at(pos));
}

} // namespace

FnStateAnswer::FnStateAnswer(const QByteArray &answer)
{
    // At least one byte must follow the marker and the result code; otherwise even m_result stays
    // as initialised.
    if (answer.size() <= 2 || answer.at(0) != FrResult::ResultMarker)
        return;
    m_result = at(answer, 1);
    if (m_result == 0)
        readState(answer.mid(2));
}

void FnStateAnswer::readState(const QByteArray &state)
{
    qDebug() << "FN_STATE" << logbinary(state);
    // Offsets count from the byte after the result code, and each size needed is the last index
    // read plus one. Byte 3 is not read.
    const int size = state.size();
    if (size >= 1)
        m_phase = at(state, 0);
    if (size >= 2)
        m_currentDocument = at(state, 1);
    if (size >= 3)
        m_documentData = at(state, 2);
    if (size >= 5)
        m_warnings = at(state, 4);
    // Plain binary bytes, not BCD: a year byte of 0x1A gives 2026. An impossible date makes the
    // QDateTime invalid.
    if (size >= 10) {
        m_dateTime = QDateTime(QDate(at(state, 5) + YearBase, at(state, 6), at(state, 7)),
                               QTime(at(state, 8), at(state, 9)));
    }
    if (size >= FnNumberOffset + FnNumberSize) {
        const QByteArray number = state.mid(FnNumberOffset, FnNumberSize);
        // A number shorter than its 16 bytes ends at the first zero byte; without one all 16 are
        // taken.
        const int end = number.indexOf('\0');
        m_fnNumber = QString::fromLatin1(end < 0 ? number : number.left(end));
    }
    // Needs 30 bytes; 2A 01 00 00 reads as 298.
    if (size >= LastDocumentOffset + 4)
        m_lastDocumentNumber = qFromLittleEndian<quint32>(state.constData() + LastDocumentOffset);
}

QString FnStateAnswer::phaseText() const
{
    // Matched as a whole value, not bit by bit: 2 has no text and gives an empty string.
    switch (m_phase) {
    case 0:
        return QStringLiteral("Настройка");
    case 1:
        return QStringLiteral("Готовность фискализации");
    case 3:
        return QStringLiteral("Фискальный режим");
    case 7:
        return QStringLiteral("Постфискальный режим, идет передача ФД в ОФД");
    case 15:
        return QStringLiteral("Чтение данных из архива ФН");
    default:
        return QString();
    }
}

QString FnStateAnswer::currentDocumentText() const
{
    switch (m_currentDocument) {
    case 0x00:
        return QStringLiteral("Нет открытого документа");
    case 0x01:
        return QStringLiteral("Отчет о регистрации ККТ");
    case 0x02:
        return QStringLiteral("Отчет об открытии смены");
    case 0x04:
        return QStringLiteral("Кассовый чек");
    case 0x08:
        return QStringLiteral("Отчет о закрытии смены");
    case 0x10:
        return QStringLiteral("Отчет о закрытии фискального режима");
    case 0x11:
        return QStringLiteral("БСО");
    case 0x12:
        return QStringLiteral("Отчет об изменении параметров регистрации ККТ в связи с заменой ФН");
    case 0x13:
        return QStringLiteral("Отчет об изменении параметров регистрации ККТ");
    case 0x14:
        return QStringLiteral("Кассовый чек коррекции");
    case 0x15:
        return QStringLiteral("БСО коррекции");
    case 0x17:
        return QStringLiteral("Отчет о текущем состоянии расчетов");
    default:
        return QString();
    }
}

QString FnStateAnswer::documentDataText() const
{
    switch (m_documentData) {
    case 0:
        return QStringLiteral("нет данных");
    case 1:
        return QStringLiteral("получены");
    default:
        return QString();
    }
}

QString FnStateAnswer::warningsText() const
{
    static const struct
    {
        quint8 bit;
        const char *text;
    } warnings[] = {
            {0x80, "Критическая ошибка ФН"},
            {0x01, "Срочная замена КС"},
            {0x02, "Исчерпание ресурса КС"},
            {0x04, "Переполнение памяти ФН"},
            {0x08, "Превышено время ожидания ответа ОФД"},
    };
    QStringList texts;
    for (const auto &warning : warnings) {
        // Bits combine in table order, so 0x81 names the critical error first, then the 0x01 text.
        if (m_warnings & warning.bit)
            texts.append(QString::fromUtf8(warning.text));
    }
    return texts.isEmpty() ? QStringLiteral("нет") : texts.join(QStringLiteral(". "));
}
