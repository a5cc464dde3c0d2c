#pragma once
// Moments in the FILETIME form (100-nanosecond intervals since 1601-01-01 UTC) and the local
// calendar day of a moment, as the age limits of deletions compare them.
#include <cstdint>
#include <ctime>

// 1970-01-01 00:00 UTC as a FILETIME.
inline constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
inline constexpr int64_t kFileTimeTicksPerSecond = 10'000'000;

inline std::time_t UnixTimeFromFileTime(uint64_t fileTime) {
    return static_cast<std::time_t>((static_cast<int64_t>(fileTime) - kUnixEpochAsFileTime) /
                                    kFileTimeTicksPerSecond);
}

// The local calendar date as one comparable number (yyyymmdd).
inline int LocalCalendarDay(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}
