// The selftest's floating-point series.  It runs inside an FPU section and
// uses the x87 unit's extended precision only (no SSE), so it also runs on a
// processor without SSE, where the section saves the state with FNSAVE.
#include "orvgfx/selftest.h"

namespace orv {

int selftest_fpu_series() {
  volatile long double x = 1.0L;  // volatile: computed at run time, on the FPU
  for (int i = 0; i < 10; ++i) x = x * 1.5L + 0.25L;
  const long double scaled = x * 1000.0L;
  return static_cast<int>(scaled);
}

}  // namespace orv
