/*
 * Collects failures through the two add overloads and shows them with report, which leaves the
 * collection as it was.
 */
#include "ui/requestfailures.h"

#include "frcfgroot.h"
#include "ui/requestfailuretext.h"
#include "ui/uiprompts.h"

void RequestFailures::add(const QString &what, const core::ZunderExternalApi &api)
{
    m_what << what;
    // One failure worth repeating is enough to keep the button, whatever refusals come before or
    // after it.
    m_againHelps = m_againHelps || RequestFailureText::againHelps(api);
    const QString cause
            = RequestFailureText::cause(RootSingleton<FrCfgRoot>::instance()->busProblem(), api);
    if (!m_causes.contains(cause))
        m_causes << cause;
}

void RequestFailures::add(const QString &what)
{
    m_what << what;
    m_againHelps = true;
}

void RequestFailures::report(QWidget *parent, const QString &title, const QString &button) const
{
    if (m_what.isEmpty())
        return;
    // The things not done share one line; each cause gets its own.
    RootSingleton<FrCfgRoot>::instance()->prompts().critical(
            parent, title,
            RequestFailureText::text(m_what.join(QLatin1Char(' ')),
                                     m_causes.join(QLatin1Char('\n')),
                                     m_againHelps ? button : QString()));
}
