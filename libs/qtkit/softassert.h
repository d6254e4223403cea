#pragma once

#include <QtGlobal>

// A check of something that must hold but whose failure the program lives through:
// unlike Q_ASSERT it stays in release builds and never aborts. A failed check is logged
// as a critical message with its condition, file and line, and then the action runs,
// for example:
//     QTKIT_ASSERT(QThread::currentThread() == thread(), return false);
// The condition is evaluated exactly once.
#define QTKIT_ASSERT(cond, action) \
    if (Q_LIKELY(cond)) { \
    } else { \
        qtkit::softAssertFailed(#cond, __FILE__, __LINE__, Q_FUNC_INFO); \
        action; \
    } \
    do { \
    } while (false)

namespace qtkit {

// Logs a failed QTKIT_ASSERT.
void softAssertFailed(const char *condition, const char *file, int line, const char *function);

} // namespace qtkit
