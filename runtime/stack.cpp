// Running a function on another stack: thread start, the fresh call stacks of
// every entry from the OS, and the interrupt entry.
#include "include/kernel/sched.h"
#include "include/kernel/vmalloc.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {

constexpr size_t kFreshStackSize = 128 * 1024;

struct stack_call {
  int (*fn)(void*);
  void* arg;
};

intptr_t run_stack_call(void* p) {
  const stack_call* call = static_cast<const stack_call*>(p);
  return call->fn(call->arg);
}

}  // namespace

int call_on_stack(int (*fn)(void* arg), void* arg, void* stack_top) {
  stack_call call{fn, arg};
  void* top = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(stack_top) & ~uintptr_t{15});
  return static_cast<int>(cpu::call_on_stack(top, run_stack_call, &call));
}

int call_on_fresh_stack(int (*fn)(void* arg), void* arg) {
  char* stack = static_cast<char*>(vmalloc(kFreshStackSize));
  if (!stack) return -ENOMEM;
  // Only this thread runs on it until the call returns: its locks and
  // current_task find the caller's records from the stack.
  int result = call_on_own_stack(fn, arg, stack);
  vfree(stack);
  return result;
}

}  // namespace orv
