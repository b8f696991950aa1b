// The xorshift generator against a sequence worked out by hand.
#include <gtest/gtest.h>

#include "include/kernel/random.h"

namespace {

// A counter that answers a fixed list: the seed first, then one value per block.
const uint64_t* g_counter_values;
size_t g_counter_calls;
uint64_t fixed_counter() { return g_counter_values[g_counter_calls++]; }

TEST(random, xorshift_seeds_from_counter_and_mixes_each_block) {
  const uint64_t values[] = {0x1000, 0xAA, 0xBB, 0xCC};
  g_counter_values = values;
  g_counter_calls = 0;
  uint64_t state = 0;
  uint8_t buf[21] = {};
  buf[20] = 0x5a;  // past the end: untouched
  orv::xorshift_fill(&state, buf, 20, fixed_counter);
  // state 0x1001 (the seed with bit 0 set); each step x ^= x<<13, x ^= x>>7,
  // x ^= x<<17; each block is the new state XOR the next counter value,
  // little-endian; the last block gives its low 4 bytes.
  const uint8_t expect[20] = {0xcb, 0x30, 0xc6, 0x62, 0x08, 0x04, 0x00, 0x00, 0xfa, 0x84,
                              0x01, 0x0d, 0x47, 0x01, 0x00, 0x14, 0xc5, 0xb7, 0xe0, 0x9d};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(buf[i], expect[i]) << "byte " << i;
  EXPECT_EQ(buf[20], 0x5a);
  EXPECT_EQ(state, 0x764d56c39de0b709ull);
  EXPECT_EQ(g_counter_calls, 4u);
}

TEST(random, xorshift_keeps_a_running_state_and_zero_length_changes_nothing) {
  const uint64_t values[] = {0, 0};
  g_counter_values = values;
  g_counter_calls = 0;
  uint64_t state = 0x1001;
  uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  orv::xorshift_fill(&state, buf, 0, fixed_counter);
  EXPECT_EQ(state, 0x1001u);
  EXPECT_EQ(g_counter_calls, 0u);
  EXPECT_EQ(buf[0], 1);
  // A non-zero state is not reseeded: one counter read for the one block.
  orv::xorshift_fill(&state, buf, 8, fixed_counter);
  EXPECT_EQ(g_counter_calls, 1u);
  EXPECT_EQ(state, 0x40862C63061ull);
  EXPECT_EQ(buf[0], 0x61);
  EXPECT_EQ(buf[5], 0x04);
}

TEST(random, ready_notifier_reports_already) {
  EXPECT_EQ(orv::register_random_ready_notifier(nullptr), -114);
}

}  // namespace
