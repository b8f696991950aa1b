#include "tests/containers/fixture.h"

#include "include/kernel/radix-tree.h"
#include "include/kernel/rcupdate.h"
#include "runtime/os/orvaleos.h"
#include "tests/support/call_ref.h"

namespace containers {

namespace {

// Runs the queued RCU callbacks every tick, as the runtime's "ktimer" does
// after start-up, so nodes freed by the XArray, IDR and IDA go back to the
// cache while a test runs.
void rcu_pump() {
  for (;;) {
    orv::rcu_run_callbacks();
    Delay(1);
  }
}

}  // namespace

void run_booted(sim::Machine& m, orvtest::CallRef<void()> fn, bool trees) {
  m.run_program([&] {
    orv::identify_boot_cpu();
    ASSERT_EQ(orv::memory_init(), 0);
    if (trees) orv::radix_tree_init();
    ASSERT_GT(CreateThread(1, rcu_pump), 0);
    fn();
  });
}

}  // namespace containers
