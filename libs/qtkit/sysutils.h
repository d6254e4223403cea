#pragma once

#include <QDateTime>
#include <QString>

namespace qtkit {

// The computer's clock and time zone. Behind it sits a process-wide backend: the
// real one sets the clock and zone (needs root); QTKIT_SYSTEM_CLOCK=fake selects
// one that records every call and changes nothing.
class SysUtils
{
public:
    class Backend
    {
    public:
        virtual ~Backend() = default;
        virtual bool setDateTime(const QDateTime &dateTime) = 0;
        // hours east of UTC
        virtual bool setTimeZone(int hours) = 0;
        virtual bool getTimeZone(int &hours) = 0;
    };

    static void catchSystemExceptions();
    static bool unlockPort(const QString &port, bool force);

    static bool setDate(const QDate &date);
    static bool setTime(const QTime &time);
    static bool setDateTime(const QDateTime &dateTime);
    static bool setTimeZone(int hours);
    static bool getTimeZone(int &hours);

    static Backend *backend();
    // For tests: replaces the backend; the caller keeps ownership. nullptr restores the default.
    static void setBackend(Backend *backend);
};

// Records calls; the zone it reports is the last one set (initially the machine's).
class FakeClockBackend : public SysUtils::Backend
{
public:
    FakeClockBackend();
    bool setDateTime(const QDateTime &dateTime) override;
    bool setTimeZone(int hours) override;
    bool getTimeZone(int &hours) override;

    QList<QDateTime> dateTimes;
    QList<int> timeZones;

private:
    int m_zone;
};

} // namespace qtkit
