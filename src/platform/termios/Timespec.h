#pragma once
// A time left until a deadline as the timespec that ppoll() takes; a deadline already passed
// gives zero, so the wait only looks. Header only: the burner emulator waits the same way.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>

template <class Rep, class Period> timespec TimespecFor(std::chrono::duration<Rep, Period> left)
{
    const auto nanoseconds =
        std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count(), 0);
    return timespec{static_cast<time_t>(nanoseconds / 1'000'000'000),
                    static_cast<long>(nanoseconds % 1'000'000'000)};
}
