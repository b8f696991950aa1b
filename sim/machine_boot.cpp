// Machine::boot, apart from the rest so that only programs that boot the
// driver need its entry point.
#include <stdio.h>
#include <string.h>

#include "sim/machine.h"
#include "sim/os/kernel.h"

namespace sim {

int32_t Machine::boot(const char* cmdline, uint32_t reason) {
  Kernel& k = *g_kernel;
  if (k.current_thread()) fatal("boot is for the test, not for OS threads");
  // The kernel passes the driver its own copy of the command line.
  char* line = nullptr;
  if (cmdline) {
    line = static_cast<char*>(k.kzalloc(uint32_t(strlen(cmdline) + 1)));
    strcpy(line, cmdline);
  }
  auto state = std::make_shared<std::pair<bool, int32_t>>(false, 0);
  OsThread* t = k.create_thread(k.kernel_process, [state, reason, line] {
    state->second = driver_entry(reason, line);
    state->first = true;
  }, "OS/LOADER");
  if (!t) fatal("no free OS slot for the loading thread");
  Kernel::Goal g;
  g.thread = t;
  g.limit = k.now + kBootGuardNs;
  k.run(g);
  if (!state->first) {
    fprintf(stderr, "sim: driver_entry has not returned after %llu virtual seconds%s\n",
            static_cast<unsigned long long>(kBootGuardNs / 1'000'000'000),
            k.stalled ? " (every thread waits forever)" : "");
    return INT32_MIN;
  }
  return state->second;
}

}  // namespace sim
