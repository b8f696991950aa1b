#include "tests/containers/fixture.h"

namespace containers {

void run_booted(sim::Machine& m, const std::function<void()>& fn, bool trees) {
  m.run_program([&] {
    orv::identify_boot_cpu();
    ASSERT_EQ(orv::memory_init(), 0);
    (void)trees;
    fn();
  });
}

}  // namespace containers
