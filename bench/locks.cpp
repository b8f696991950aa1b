// Uncontended lock pairs on a simulated machine: spin_lock/spin_unlock,
// mutex_lock/mutex_unlock and a bare interrupt-masking section, in OS calls
// per pair and host time per pair.
#include <stdio.h>

#include <chrono>

#include "include/kernel/init.h"
#include "include/kernel/mutex.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "sim/machine.h"

namespace {

constexpr int kPairs = 2'000'000;

template <typename Pair>
void measure(sim::Machine& m, const char* name, Pair pair) {
  pair();  // first use: the caller's task record
  const uint64_t calls0 = m.service_calls();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPairs; ++i) pair();
  const auto end = std::chrono::steady_clock::now();
  const double calls = double(m.service_calls() - calls0) / kPairs;
  const double ns = std::chrono::duration<double, std::nano>(end - start).count() / kPairs;
  printf("%-28s %6.2f OS calls/pair  %8.1f ns/pair\n", name, calls, ns);
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([&] {
    if (orv::runtime_init(nullptr) != 0) {
      printf("runtime set-up failed\n");
      return;
    }
    static orv::spinlock_t lock;
    static orv::mutex mtx;
    orv::mutex_init(&mtx);
    measure(machine, "irq_masked section", [] { orv::irq_masked masked; });
    measure(machine, "spin_lock/spin_unlock", [] {
      orv::spin_lock(&lock);
      orv::spin_unlock(&lock);
    });
    measure(machine, "spin_lock_irqsave/restore", [] {
      orv::u32 flags;
      spin_lock_irqsave(&lock, flags);
      spin_unlock_irqrestore(&lock, flags);
    });
    measure(machine, "mutex_lock/mutex_unlock", [] {
      orv::mutex_lock(&mtx);
      orv::mutex_unlock(&mtx);
    });
    measure(machine, "mutex_trylock/mutex_unlock", [] {
      orv::mutex_trylock(&mtx);
      orv::mutex_unlock(&mtx);
    });
  });
  return 0;
}
