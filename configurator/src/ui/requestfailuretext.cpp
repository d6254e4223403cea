#include "ui/requestfailuretext.h"

#include <QTextDocument>

QString RequestFailureText::commandCause(const QString &busProblem, const QString &refusal)
{
    if (!busProblem.isEmpty())
        return busProblem;
    if (!refusal.isEmpty())
        return tr("Фискальное ядро отказало: %1").arg(refusal);
    return tr("Фискальное ядро не ответило: проверьте, что службы запущены.");
}

QString RequestFailureText::objectCause(const QString &busProblem)
{
    if (!busProblem.isEmpty())
        return busProblem;
    return tr("Шина сообщений не ответила вовремя, или её ответ не удалось прочитать; "
              "подробности записаны в журнал конфигуратора.");
}

QString RequestFailureText::text(const QString &what, const QString &cause, const QString &button)
{
    const QString text = what + QLatin1Char('\n') + cause + QLatin1Char('\n')
                         + tr("Затем нажмите \"%1\" ещё раз.").arg(button);
    // The fiscal core's words come from outside: markup in them is shown as text.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}
