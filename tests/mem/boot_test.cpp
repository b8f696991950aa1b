// Start-up's memory set-up on a booting driver.
#include "mem_fixture.h"
#include "tests/support/test_machine.h"

namespace {

using memtest::count_of;

TEST(MemBoot, start_up_sets_memory_up_and_goes_on) {
  orvtest::Machine machine;
  machine.boot("-force");
  const std::string b = machine.board();
  EXPECT_EQ(count_of(b, "runtime init failed"), 0) << b;
  // One report of no supported GPU is the expected end: it shows that start-up got past the memory
  // set-up and went on.
  EXPECT_EQ(count_of(b, "no supported GPU initialised"), 1) << b;
  EXPECT_EQ(count_of(b, "WARNING: at "), 0) << b;
}

}  // namespace
