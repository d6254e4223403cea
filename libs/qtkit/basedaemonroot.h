#pragma once

#include <QLocale>
#include <QObject>
#include <QScopedPointer>

class QCoreApplication;

namespace qtkit {

class InitConfig;

// Frame of a background program: its application object, its configuration file and
// its event loop. init() fails when createApplication() does.
class BaseDaemonRoot : public QObject
{
    Q_OBJECT
public:
    BaseDaemonRoot(int &argc, char **argv, const QString &configPath);
    ~BaseDaemonRoot() override;

    virtual bool init();
    virtual int exec();
    virtual void stop();

    InitConfig *config() const { return m_config.data(); }
    QCoreApplication *application() const { return m_app; }

protected:
    virtual void doSetupLocale(const QLocale &locale);
    // Creates the application object and hands it to setApplication; the base makes a
    // QCoreApplication unless one exists already.
    virtual bool createApplication();
    void setApplication(QCoreApplication *app, bool owned);
    int &argc() { return m_argc; }
    char **argv() const { return m_argv; }

private:
    int &m_argc;
    char **m_argv;
    QScopedPointer<InitConfig> m_config;
    QCoreApplication *m_app = nullptr;
    bool m_ownsApp = false;
};

} // namespace qtkit
