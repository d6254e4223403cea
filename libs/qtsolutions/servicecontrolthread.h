#pragma once

#include "qtsolutions/qtservicecontroller.h"

#include <QObject>
#include <QThreadPool>

#include <functional>

// A QtServiceController whose calls run in a thread of their own, so that a services
// manager that is slow to answer never holds up the thread that asks. The calls run one
// after the other, in the order given; each result comes back in this object's thread,
// unless the object has gone by then. Going away cuts a call under way short and waits
// for the thread; an install is left to end, since a half-installed service is worse than
// a slow close.
class ServiceControlThread : public QObject
{
    Q_OBJECT
public:
    // presenceFolder: see QtServiceController.
    explicit ServiceControlThread(const QString &name, const QString &presenceFolder = QString(),
                                  QObject *parent = nullptr);
    ~ServiceControlThread() override;

    // Runs call(controller) in the thread, then done(what it returned) in this object's
    // thread.
    template<typename Call, typename Done>
    void run(Call call, Done done)
    {
        post([call, done](QtServiceController &controller) {
            const auto result = call(controller);
            return std::function<void()>([done, result] { done(result); });
        });
    }

private:
    // Runs in the thread; what it returns runs in this object's thread.
    using Task = std::function<std::function<void()>(QtServiceController &)>;
    void post(Task task);

    QtServiceController m_controller;
    QThreadPool m_pool;
};
