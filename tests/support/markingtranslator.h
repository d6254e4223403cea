#pragma once

#include <QByteArray>
#include <QString>
#include <QTranslator>

// A translator that marks every text of one context and leaves the others alone, so that a
// test sees in which context a text passes through the translators:
//
//     MarkingTranslator translator("DrvNetworkWidget");
//     QCoreApplication::installTranslator(&translator);
//     ... the page shows "#Конфигурация драйвера" ...
//     QCoreApplication::removeTranslator(&translator);
class MarkingTranslator : public QTranslator
{
public:
    explicit MarkingTranslator(const char *context)
        : m_context(context)
    { }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (m_context != context)
            return QString();
        return QStringLiteral("#") + QString::fromUtf8(sourceText);
    }
    bool isEmpty() const override { return false; }

private:
    const QByteArray m_context;
};
