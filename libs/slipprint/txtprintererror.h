#pragma once

#include <QString>
#include <QVariantMap>

namespace frprint {

// The printer state the print service reports: error bits and a text.
class TxtPrinterError
{
public:
    // The print service's bus object with the current state of its printer.
    static const QString OBJECT_NAME;

    enum ErrorBit : quint32 {
        NotConnected = 0x001,
        NoPaper = 0x002,
        MechanicalError = 0x004,
        HeadOverheat = 0x008,
        CutterError = 0x010,
        PaperJam = 0x020,
        HeadError = 0x040,
        Printing = 0x200, // a document is being printed; not an error
        Offline = 0x400,
        CoverOpen = 0x800,
    };

    explicit TxtPrinterError(quint32 errorCode = 0, const QString &errorText = QString());

    quint32 errorCode() const { return m_errorCode; }
    void setErrorCode(quint32 code) { m_errorCode = code; }
    QString errorText() const { return m_errorText; }
    void setErrorText(const QString &text) { m_errorText = text; }
    bool hasError() const { return (m_errorCode & ~quint32(Printing)) != 0; }

    // Keys "errorCode" and "errorText".
    QVariantMap toMap() const;
    void setMap(const QVariantMap &map);

    bool operator==(const TxtPrinterError &other) const;
    bool operator!=(const TxtPrinterError &other) const { return !(*this == other); }

private:
    quint32 m_errorCode;
    QString m_errorText;
};

} // namespace frprint
