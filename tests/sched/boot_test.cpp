// Start-up: runtime init starts the runtime threads, named after the
// descriptor's prefix, and with the l option the log writer fills the file.
#include <gtest/gtest.h>

#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

std::string names(const sim::Machine& m) {
  std::string all;
  for (const sim::ThreadInfo& t : m.threads()) all += t.name + ",";
  return all;
}

TEST(runtime_boot, start_up_starts_the_runtime_threads) {
  orvtest::Machine m;
  m.boot("-force");
  m.run_for_ms(100);
  const std::string all = names(m);
  EXPECT_NE(all.find("@dov-ktimer,"), std::string::npos) << all;
  EXPECT_NE(all.find("@dov-sirq,"), std::string::npos) << all;
  EXPECT_EQ(all.find("@dov-klog,"), std::string::npos) << all;
}

TEST(runtime_boot, a_boot_with_l_leaves_the_log_file) {
  orvtest::Machine m;
  m.boot("-force -l/orvgfx.log");
  m.run_for_ms(200);
  const std::string all = names(m);
  EXPECT_NE(all.find("@dov-klog,"), std::string::npos) << all;
  const std::string log = m.read_file("/orvgfx.log");
  EXPECT_NE(log.find("orvgfx (zeduve 3.42.0), built "), std::string::npos) << log;
  EXPECT_EQ(log, m.board().substr(0, log.size()));
}

}  // namespace
