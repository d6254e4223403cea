#pragma once

#include <QSize>
#include <QString>

#include <sys/types.h>

// A private X display with a window manager (Xvfb and openbox), for a test whose fault shows
// only where the window system hands the keyboard from window to window: the offscreen
// platform keeps no keyboard focus of its own. Made before the application, which then
// connects to it (DISPLAY, and QT_QPA_PLATFORM "xcb"); both programs end with the object.
class PrivateDisplay
{
public:
    explicit PrivateDisplay(const QSize &screen);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // Empty once the display is up.
    QString errorString() const { return m_error; }

private:
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    QString m_error;
};
