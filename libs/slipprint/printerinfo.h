#pragma once

#include <QList>
#include <QString>

namespace frprint {

// One receipt printer kind the print service drives: its number (1 to 11), the model
// identifier the settings store and the name shown to the user (a product's own name, or
// Russian words).
class PrinterInfo
{
public:
    // The kind that writes receipt images instead of printing; it has no serial port.
    static constexpr quint8 ImageKind = 10;

    PrinterInfo() = default;
    PrinterInfo(quint8 kind, const QString &model, const QString &name);

    quint8 kind() const { return m_kind; }
    QString model() const { return m_model; }
    QString name() const { return m_name; }
    bool isValid() const { return m_kind != 0; }
    bool hasSerialPort() const { return isValid() && m_kind != ImageKind; }

    // Kinds 1 to 11 in ascending order.
    static QList<PrinterInfo> catalogue();
    // Invalid when there is no such kind or model.
    static PrinterInfo byKind(quint8 kind);
    static PrinterInfo byModel(const QString &model);

    bool operator==(const PrinterInfo &other) const;

private:
    quint8 m_kind = 0;
    QString m_model;
    QString m_name;
};

} // namespace frprint
