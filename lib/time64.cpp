// Conversion of a second count to calendar fields.
#include "include/kernel/time64.h"

namespace orv {

namespace {

constexpr s64 SECS_PER_DAY = 86400;

// Floored division and its non-negative remainder.
inline s64 floor_div(s64 a, s64 b, s64* rem) {
  s64 q = a / b, r = a % b;
  if (r < 0) {
    r += b;
    --q;
  }
  *rem = r;
  return q;
}

inline bool is_leap(s64 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

void time64_to_tm(time64_t totalsecs, int offset, tm* result) {
  s64 rem;
  s64 days = floor_div(totalsecs, SECS_PER_DAY, &rem);
  rem += offset;
  while (rem < 0) {
    rem += SECS_PER_DAY;
    --days;
  }
  while (rem >= SECS_PER_DAY) {
    rem -= SECS_PER_DAY;
    ++days;
  }
  result->tm_hour = static_cast<int>(rem / 3600);
  rem %= 3600;
  result->tm_min = static_cast<int>(rem / 60);
  result->tm_sec = static_cast<int>(rem % 60);

  s64 wday;
  floor_div(4 + days, 7, &wday);  // 1970-01-01 was a Thursday
  result->tm_wday = static_cast<int>(wday);

  // Neri and Schneider: a computational calendar whose years begin on
  // March 1, day 0 being 0000-03-01 (719468 days before 1970-01-01).
  s64 n = days + 719468;
  s64 n1 = 4 * n + 3;
  s64 rem_c;
  s64 century = floor_div(n1, 146097, &rem_c);
  u32 day_of_century = static_cast<u32>(rem_c / 4);
  u32 n2 = 4 * day_of_century + 3;
  u64 p2 = static_cast<u64>(2939745u) * n2;
  u32 year_of_century = static_cast<u32>(p2 >> 32);
  u32 day_of_year = static_cast<u32>(p2 & 0xffffffffu) / 2939745u / 4;
  u32 n3 = 2141 * day_of_year + 132377;
  u32 month = n3 >> 16;            // 2 (March) .. 13 (February), 0-based
  u32 day = (n3 & 0xffff) / 2141;  // 0-based

  bool jan_or_feb = day_of_year >= 306;
  s64 year = 100 * century + year_of_century + (jan_or_feb ? 1 : 0);
  if (jan_or_feb) month -= 12;

  result->tm_year = static_cast<s32>(year - 1900);
  result->tm_mon = static_cast<int>(month);
  result->tm_mday = static_cast<int>(day + 1);
  result->tm_yday = static_cast<int>(jan_or_feb ? day_of_year - 306 : day_of_year + 59 + (is_leap(year) ? 1 : 0));
}

}  // namespace orv
