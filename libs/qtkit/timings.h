#pragma once

#include <mutex>

namespace qtkit {

// The one copy of how long a part of a program waits. T is a struct of named waits, in
// milliseconds, whose members hold the program's values, and derives from Timings<T>:
//
//     struct LinkTimings : qtkit::Timings<LinkTimings>
//     {
//         // A command without an answer is sent again this long after it went.
//         int resendMs = 2000;
//     };
//
//     timer->start(LinkTimings::current().resendMs);
//
// The programs only read; tests set shorter waits, before or while the code waits. Any
// thread may read and set.
template<typename T>
class Timings
{
public:
    static T current()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        return value();
    }

    // Tests only.
    static void setCurrent(const T &timings)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        value() = timings;
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex guard;
        return guard;
    }

    static T &value()
    {
        static T timings;
        return timings;
    }
};

} // namespace qtkit
