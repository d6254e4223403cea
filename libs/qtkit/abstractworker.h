#pragma once

#include <QObject>

namespace qtkit {

// A unit of work that lives in a thread of its own. The controller calls doStart
// in that thread once it runs and doStop there before the thread ends.
class AbstractWorker : public QObject
{
    Q_OBJECT
public:
    explicit AbstractWorker(QObject *parent = nullptr);

public Q_SLOTS:
    virtual bool doStart();
    virtual bool doStop();
};

} // namespace qtkit
