// Library code that reaches the processor or the OS (the random generator,
// the allocator, warnings on the debug board) runs on a thread of a simulated
// machine, as it does on the target.
#pragma once

#include "sim/machine.h"

template <typename F>
void on_machine(F fn, const sim::MachineConfig& config = {}) {
  sim::Machine m(config);
  m.run_program([&] { fn(); });
}
