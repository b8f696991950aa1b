// The benchmarks' wall clock: seconds of the monotonic clock.
#pragma once

#include <time.h>

namespace bench {

inline double now_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

}  // namespace bench
