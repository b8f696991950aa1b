// Start-up of the kernel-services runtime and the init functions of the
// driver stack.
#pragma once

#include "include/kernel/types.h"

namespace orv {

using initcall_t = int (*)();

// Brings up the runtime: log file, CPU identification, memory, the runtime
// threads and the PCI scan.  0, or the result of the first step that failed.
int runtime_init(const char* log_path);

}  // namespace orv
