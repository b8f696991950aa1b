// The simulated machine as the tests drive it: sim::Machine whose calls that
// run a function and wait for it (run_program, run_kernel) take a CallRef,
// so that a test's lambda costs two small functions to compile instead of a
// std::function's dozen.  The machine's own std::function is made once, from
// the CallRef.  Everything else is sim::Machine's; code that takes a
// sim::Machine& takes this one too.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/machine.h"
#include "tests/support/call_ref.h"

namespace orvtest {

class Machine : public sim::Machine {
 public:
  using sim::Machine::Machine;

  uint32_t run_program(CallRef<void()> fn, uint32_t pid_of_process = 0) {
    return sim::Machine::run_program(std::function<void()>(fn), pid_of_process);
  }
  uint32_t run_kernel(CallRef<void()> fn) { return sim::Machine::run_kernel(std::function<void()>(fn)); }
};

}  // namespace orvtest
