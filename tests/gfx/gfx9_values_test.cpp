// The GFX 9 block's computed register words: ring and queue sizes, the
// shader-engine selection, the soft-reset mask, the clear-state buffer, the
// register-file clearing layout and the shader watchdog value.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace gfx9_values_test {

using orv::u32;

// Runs fn on a small machine's kernel thread (the warnings need its log).
void on_cpu(orvtest::CallRef<void()> fn) {
  sim::MachineConfig c;
  c.memory_mb = 16;
  orvtest::Machine m(c);
  m.run_kernel(fn);
}

}  // namespace gfx9_values_test

TEST(Gfx9Values, ring_buffer_control_from_the_ring_size) {
  using gfx9_values_test::u32;
  struct Case {
    u32 bytes, cntl;
  } cases[] = {{4096, 0x709}, {8192, 0x80a}, {1024 * 1024, 0xF11}, {64, 0x103}};
  for (const Case& c : cases) EXPECT_EQ(orv::gfx_v9_0_rb_cntl(c.bytes), c.cntl) << c.bytes;
}

// QUEUE_SIZE is log2(dwords) - 1; the other bits: the read value with
// bits 8-13 (block size), 28-29 cleared, and 30-31 set.
TEST(Gfx9Values, queue_control_keeps_the_read_bits_and_sets_size_and_flags) {
  using gfx9_values_test::u32;
  struct Case {
    u32 read, bytes, want;
  } cases[] = {
      {0, 8192, 0xC000000A},
      {0, 4096, 0xC0000009},
      {0xFFFFFFFF, 8192, 0xCFFFC0CA},
      {0x00003F00, 1u << 20, 0xC0000011},
  };
  for (const Case& c : cases) EXPECT_EQ(orv::gfx_v9_0_mqd_pq_control(c.read, c.bytes), c.want) << std::hex << c.read;
}

TEST(Gfx9Values, shader_engine_selection_word) {
  using gfx9_values_test::u32;
  const u32 all = 0xffffffff;
  struct Case {
    u32 se, sh, inst, word;
  } cases[] = {{all, all, all, 0xE0000000}, {1, 0, all, 0x40010000}, {2, 1, 5, 0x00020105}, {all, 3, 0, 0x80000300}};
  for (const Case& c : cases) EXPECT_EQ(orv::gfx_v9_0_select_se_sh_value(c.se, c.sh, c.inst), c.word);
}

TEST(Gfx9Values, soft_reset_mask_from_the_status_words) {
  using gfx9_values_test::u32;
  struct Case {
    u32 status, status2, mask;
  } cases[] = {
      {0, 0, 0},
      {0x20000000, 0, 0x1},                    // CP coherency busy
      {0x10000000, 0, 0x1},                    // CP busy
      {0x20000000, 1u << 24, 0x5},             // and the RLC
      {0, 1u << 24, 0x4},
      {0x00004000, 0, 0x00010001},             // a graphics block busy
      {0x40000000, 0, 0x00010001},
      {0x80000000, 0, 0},                      // GUI active alone is no block
      {0x00002000, 0, 0},
      {0x00004000 | 0x20000000, 1u << 24, 0x00010005},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orv::gfx_v9_0_soft_reset_mask(c.status, c.status2), c.mask) << std::hex << c.status << " " << c.status2;
}

TEST(Gfx9Values, register_file_clearing_layout) {
  struct Case {
    orv::u32 se;
    bool vovudaru;
    orv::u32 rows, vgpr, sgpr, total;
  } cases[] = {{4, false, 10, 512, 768, 824}, {8, true, 14, 768, 3072, 3128}, {1, false, 7, 512, 768, 824}};
  for (const Case& c : cases) {
    const orv::gfx9_gpr_layout l = orv::gfx_v9_0_gpr_layout(c.se, c.vovudaru);
    EXPECT_EQ(l.rows, c.rows) << c.se;
    EXPECT_EQ(l.vgpr_offset, c.vgpr) << c.se;
    EXPECT_EQ(l.sgpr_offset, c.sgpr) << c.se;
    EXPECT_EQ(l.total_size, c.total) << c.se;
  }
}

// Bit 6 is the not-fatal flag; with it the period must be 1 to 35 (else it
// becomes 35, once, in the setting); without it only six bits count.
TEST(Gfx9Values, watchdog_value_and_period_check) {
  struct Case {
    bool not_fatal;
    orv::u32 period, value, period_after;
  } cases[] = {
      {false, 0, 0, 0},         {true, 0, 0x63, 35},     {true, 36, 0x63, 35}, {true, 35, 0x63, 35},
      {true, 1, 0x41, 1},       {false, 0x47, 0x07, 0x47},
  };
  gfx9_values_test::on_cpu([&] {
    for (const Case& c : cases) {
      orv::zeduve_watchdog_timer t = {c.not_fatal, c.period};
      EXPECT_EQ(orv::gfx_v9_4_2_watchdog_value(&t), c.value) << c.not_fatal << " " << c.period;
      EXPECT_EQ(t.period, c.period_after);
    }
  });
}

TEST(Gfx9Values, clear_state_buffer_size_and_head) {
  auto a = std::make_unique<orv::zeduve_device>();
  a->gfx.rlc.cs_data = orv::gfx9_cs_data;
  const orv::u32 n = orv::gfx_v9_0_get_csb_size(a.get());
  EXPECT_EQ(n, 904u);
  std::vector<orv::u32> buf(n + 8, 0xDEADDEAD);
  orv::gfx_v9_0_get_csb_buffer(a.get(), buf.data());
  EXPECT_EQ((std::vector<orv::u32>(buf.begin(), buf.begin() + 7)),
            (std::vector<orv::u32>{0xC0004A00, 0x20000000, 0xC0012800, 0x80000000, 0x80000000, 0xC0D46900, 0}));
  // The tail: end of the preamble, then CLEAR_STATE; nothing beyond the size.
  EXPECT_EQ((std::vector<orv::u32>(buf.begin() + n - 4, buf.begin() + n)),
            (std::vector<orv::u32>{0xC0004A00, 0x30000000, 0xC0001200, 0}));
  EXPECT_EQ(buf[n], 0xDEADDEADu);
  // Without clear-state data nothing is written.
  a->gfx.rlc.cs_data = nullptr;
  std::vector<orv::u32> none(4, 7);
  orv::gfx_v9_0_get_csb_buffer(a.get(), none.data());
  EXPECT_EQ(none, (std::vector<orv::u32>(4, 7)));
}
