#pragma once

#include <QByteArray>

namespace core {

// What the program that runs the register tells the core about the register's
// identity and state.
class IVornValueFormatterImpl
{
public:
    // The device state record (29 bytes) that answers the state request.
    virtual QByteArray stateData() = 0;
    // Makes sure that the formatter has a model, a name and a version.
    virtual void refresh() = 0;
    virtual ~IVornValueFormatterImpl();
};

} // namespace core
