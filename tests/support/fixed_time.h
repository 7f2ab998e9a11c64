// One fixed local time for tests of printed dates and times: Thursday,
// 17 December 2026, 09:05:07.
#ifndef QUENTA_TESTS_SUPPORT_FIXED_TIME_H
#define QUENTA_TESTS_SUPPORT_FIXED_TIME_H

#include <ctime>

inline std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_wday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

#endif
