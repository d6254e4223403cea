#include "qtkit/softassert.h"

#include <QMessageLogger>

namespace qtkit {

void softAssertFailed(const char *condition, const char *file, int line, const char *function)
{
    // The caller's place goes into the text too: the log file shows the context, the
    // console may not.
    QMessageLogger(file, line, function)
            .critical("Soft assertion \"%s\" failed in %s:%d", condition, file, line);
}

} // namespace qtkit
