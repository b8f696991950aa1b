// Library code that reaches the processor or the OS (the random generator,
// the allocator, warnings on the debug board) runs on a thread of a simulated
// machine, as it does on the target.
#pragma once

#include "sim/machine.h"
#include "tests/support/test_machine.h"

inline void on_machine(orvtest::CallRef<void()> fn, const sim::MachineConfig& config = {}) {
  orvtest::Machine m(config);
  m.run_program(fn);
}
