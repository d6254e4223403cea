/*
 * Words a failed bus request for the user. forRequest joins the steps: cause picks the reason,
 * againHelps decides whether the button is named, and text puts the lines together. The reason is
 * found by precedence: first what the fiscal core or the bus definitely reported, then a known bus
 * problem, then the kinds of silence.
 */
#include "ui/requestfailuretext.h"

#include "frcfgroot.h"

#include "zunderclient/zunderexternalapi.h"

#include <QTextDocument>

QString RequestFailureText::cause(const QString &busProblem, const core::ZunderExternalApi &api,
                                  const QString &silence)
{
    using Failure = core::ZunderExternalApi::Failure;
    // The cases that return here win over busProblem, since each already says what happened to
    // this request.
    switch (api.failure()) {
    case Failure::Refused:
        return tr("Фискальное ядро отказало: %1").arg(api.refusal());
    case Failure::Unreadable:
        return tr("Ответ фискального ядра не удалось прочитать; подробности записаны в журнал "
                  "конфигуратора.");
    case Failure::Absent:
        // Nothing was waited for: the bus knows that nobody answers for the fiscal core.
        return tr("Фискального ядра нет на шине сообщений: его служба не запущена или "
                  "перезапускается. Проверьте, что службы запущены.");
    case Failure::Busy:
        return tr("Предыдущий запрос к фискальному ядру ещё не завершён.");
    case Failure::None:
    case Failure::Silent:
    case Failure::BusSilent:
    case Failure::Unreachable:
        break;
    }
    // The bus is the cause of what did not come, while the status bar names a problem of it.
    if (!busProblem.isEmpty())
        return busProblem;
    // Reached only when busProblem is empty. The two bus failures get their own words; None and
    // Silent go on to the page's words or the general sentence.
    switch (api.failure()) {
    case Failure::BusSilent:
        return tr("Шина сообщений не ответила вовремя; подробности записаны в журнал "
                  "конфигуратора.");
    case Failure::Unreachable:
        return tr("Шина сообщений недоступна; подробности записаны в журнал конфигуратора.");
    default:
        break;
    }
    if (!silence.isEmpty())
        return silence;
    return tr("Фискальное ядро не ответило вовремя: проверьте, что службы запущены.");
}

QString RequestFailureText::text(const QString &what, const QString &cause, const QString &button)
{
    // With a cause and a button this makes three lines; with neither, what stands alone.
    QStringList lines {what};
    if (!cause.isEmpty())
        lines << cause;
    if (!button.isEmpty())
        lines << tr("Затем нажмите \"%1\" ещё раз.").arg(button);
    // Joined before the markup check, so the check and the conversion cover the whole message, and
    // the conversion keeps its line breaks.
    const QString text = lines.join(QLatin1Char('\n'));
    // The fiscal core's words come from outside: markup in them is shown as text.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

bool RequestFailureText::againHelps(const core::ZunderExternalApi &api)
{
    return api.failure() != core::ZunderExternalApi::Failure::Refused;
}

QString RequestFailureText::forRequest(const QString &what, const core::ZunderExternalApi &api,
                                       const QString &button, const QString &silence)
{
    // An empty button is how text is told to leave out the advice to press it again.
    return text(what, cause(RootSingleton<FrCfgRoot>::instance()->busProblem(), api, silence),
                againHelps(api) ? button : QString());
}
