#include "tests/containers/fixture.h"

#include "include/kernel/radix-tree.h"

namespace containers {

void run_booted(sim::Machine& m, const std::function<void()>& fn, bool trees) {
  m.run_program([&] {
    orv::identify_boot_cpu();
    ASSERT_EQ(orv::memory_init(), 0);
    if (trees) orv::radix_tree_init();
    fn();
  });
}

}  // namespace containers
