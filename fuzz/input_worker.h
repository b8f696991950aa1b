// One program thread serves every input of a model fuzz target, so its
// process and pages stay and no thread is started per input: the host hands
// it an input and lets virtual time pass until the thread says it is done.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "include/kernel/timer.h"
#include "sim/machine.h"

namespace fuzzwork {

using run_fn = void (*)(const uint8_t* data, size_t size);

inline std::atomic<int> state{0};  // 0 idle, 1 an input waits, 2 done
inline const uint8_t* input;
inline size_t input_size;
inline run_fn run;

// The program thread's body: runs each input it is handed.
inline void serve() {
  for (;;) {
    if (state.load() == 1) {
      run(input, input_size);
      state.store(2);
    }
    orv::msleep(1);
  }
}

// Starts the serving thread as a program of `machine`.
inline void start(sim::Machine& machine, run_fn fn) {
  run = fn;
  machine.spawn_program(serve);
}

// Hands one input to the serving thread and waits until it has run.
inline void hand_over(sim::Machine& machine, const uint8_t* data, size_t size) {
  input = data;
  input_size = size;
  state.store(1);
  while (state.load() != 2) machine.run_for_ms(10);
  state.store(0);
}

}  // namespace fuzzwork
