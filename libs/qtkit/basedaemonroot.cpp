/*
 * Carries a background program from its configuration, made at construction, through init(), which
 * obtains the application object and then sets the default locale, to exec(), which runs the event
 * loop.
 */
#include "qtkit/basedaemonroot.h"

#include "qtkit/initconfig.h"

#include <QCoreApplication>

namespace qtkit {

BaseDaemonRoot::BaseDaemonRoot(int &argc, char **argv, const QString &configPath)
    : m_argc(argc)
    , m_argv(argv)
    , m_config(new InitConfig(configPath, true))
{ }

BaseDaemonRoot::~BaseDaemonRoot()
{
    if (m_ownsApp)
        delete m_app;
}

bool BaseDaemonRoot::init()
{
    // A repeated init() keeps the application it has and only sets the locale again.
    if (!m_app && !createApplication())
        return false;
    doSetupLocale(QLocale(m_config->locale()));
    return m_app != nullptr;
}

int BaseDaemonRoot::exec()
{
    return m_app ? m_app->exec() : -1;
}

void BaseDaemonRoot::stop() { }

void BaseDaemonRoot::doSetupLocale(const QLocale &locale)
{
    QLocale::setDefault(locale);
}

bool BaseDaemonRoot::createApplication()
{
    // An application made elsewhere is only borrowed, so the destructor leaves it alone.
    if (QCoreApplication::instance())
        setApplication(QCoreApplication::instance(), false);
    else
        setApplication(new QCoreApplication(m_argc, m_argv), true);
    return true;
}

void BaseDaemonRoot::setApplication(QCoreApplication *app, bool owned)
{
    if (m_ownsApp)
        delete m_app;
    m_app = app;
    m_ownsApp = owned;
}

} // namespace qtkit
