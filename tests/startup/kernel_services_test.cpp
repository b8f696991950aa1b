// The small kernel services with fixed answers and the bounded buffer copy.
#include <gtest/gtest.h>

#include <string.h>

#include "include/kernel/kernel_services.h"

namespace {

struct read_case {
  int64_t pos;
  size_t count;
  ssize_t result;
  int64_t pos_after;
  const char* copied;  // what lands in the destination
};

TEST(kernel_services, memory_read_from_buffer_cases) {
  const char src[] = "abcdefgh";  // 8 bytes available
  const read_case cases[] = {
      {0, 3, 3, 3, "abc"},       // plain copy from the start
      {5, 10, 3, 8, "fgh"},      // cut at the end of the data
      {8, 4, 0, 8, ""},          // at the end: nothing, position kept
      {12, 4, 0, 12, ""},        // past the end
      {-1, 4, -22, -1, ""},      // negative position
      {2, 0, 0, 2, ""},          // nothing asked
  };
  for (const read_case& c : cases) {
    char dst[16] = {};
    orv::loff_t pos = c.pos;
    EXPECT_EQ(orv::memory_read_from_buffer(dst, c.count, &pos, src, 8), c.result) << "pos " << c.pos;
    EXPECT_EQ(pos, c.pos_after) << "pos " << c.pos;
    EXPECT_STREQ(dst, c.copied) << "pos " << c.pos;
  }
}

int g_started_cpu = -1;
int record_cpu(unsigned int cpu) {
  g_started_cpu = static_cast<int>(cpu);
  return -5;
}

TEST(kernel_services, cpuhp_setup_invokes_startup_for_cpu0_only_when_asked) {
  EXPECT_EQ(orv::cpuhp_setup_state(1, "lib/radix:dead", false, record_cpu, nullptr), 0);
  EXPECT_EQ(g_started_cpu, -1);
  EXPECT_EQ(orv::cpuhp_setup_state(1, "lib/radix:dead", true, nullptr, nullptr), 0);
  EXPECT_EQ(orv::cpuhp_setup_state(1, "lib/radix:dead", true, record_cpu, nullptr), 0);
  EXPECT_EQ(g_started_cpu, 0);
}

TEST(kernel_services, fixed_answers) {
  char buf[8];
  EXPECT_EQ(orv::PTR_ERR(orv::file_path(nullptr, buf, sizeof(buf))), -36);
  EXPECT_EQ(orv::PTR_ERR(orv::dynamic_dname(nullptr, buf, sizeof(buf), "%s", "x")), -36);
  EXPECT_EQ(orv::get_cmdline(nullptr, buf, sizeof(buf)), 0);
  char dummy = 0;
  char* option = &dummy;
  EXPECT_EQ(orv::fb_get_options("DP-1", &option), 0);
  EXPECT_EQ(option, nullptr);
  EXPECT_EQ(orv::fwnode_count_parents(nullptr), 0u);
  EXPECT_STREQ(orv::fwnode_get_name(nullptr), "");
  EXPECT_STREQ(orv::fwnode_get_name_prefix(nullptr), "");
  EXPECT_EQ(orv::fwnode_get_nth_parent(nullptr, 1), nullptr);
}

}  // namespace
