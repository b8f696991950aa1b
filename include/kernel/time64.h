// Calendar time: seconds since 1970-01-01 00:00:00 broken into fields.
#pragma once

#include "include/kernel/types.h"

namespace orv {

using time64_t = s64;

struct tm {
  int tm_sec;   // 0-59
  int tm_min;   // 0-59
  int tm_hour;  // 0-23
  int tm_mday;  // 1-31
  int tm_mon;   // 0-11
  s32 tm_year;  // years since 1900
  int tm_wday;  // 0 Sunday to 6
  int tm_yday;  // 0-365
};

// The calendar record of real-time clocks: the same leading fields.
struct rtc_time {
  int tm_sec;
  int tm_min;
  int tm_hour;
  int tm_mday;
  int tm_mon;
  int tm_year;
  int tm_wday;
  int tm_yday;
  int tm_isdst;
};

// Calendar fields of `totalsecs` seconds since 1970-01-01 plus `offset`
// seconds; negative counts give dates before 1970.
void time64_to_tm(time64_t totalsecs, int offset, tm* result);

}  // namespace orv
