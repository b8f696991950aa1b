// Threads, stacks and FPU sections as the rest of the driver calls them.
#pragma once

#include "include/kernel/types.h"

namespace orv {

// Runs fn(arg) on a freshly allocated 128 KB stack; -12 when none can be had.
int call_on_fresh_stack(int (*fn)(void* arg), void* arg);
// Runs fn(arg) with the stack pointer at stack_top rounded down to 16.
int call_on_stack(int (*fn)(void* arg), void* arg, void* stack_top);

// FPU sections: the only places floating-point code may run.  Nestable.
void kernel_fpu_begin();
void kernel_fpu_end();

// Prefix of the OS names of runtime threads: at most 7 characters, "orv" at
// load; the driver main sets it from the driver descriptor.
extern constinit char thread_name_prefix[8];

}  // namespace orv
