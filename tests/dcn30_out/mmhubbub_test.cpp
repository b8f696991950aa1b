// The DCN 3.0 writeback memory interface: buffer addresses and their
// rounding, sizes and pitches, arbitration and watermark sets, the
// warm-up and its bounded wait, and the DCN 2.0 operations on the DCN 3.0
// registers.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_mmhubbub.h"
#include "tests/dcn30_out/dcn30_out_rig.h"

namespace dcn30out {
namespace {

using orv::u32;
using orv::u64;

// Programs the writeback memory interface through its function table and compares the registers
// with values worked out by hand. SetUp builds the register, shift and mask tables for instance 0
// and constructs the interface on them. Most tests fill a parameter record, run one operation on
// the simulated machine and then check final values, the write order, or both. The warm-up tests
// also control the status register that the code polls, either answering done at once or leaving
// it unset until the wait runs out.
class MmhubbubTest : public Dcn30OutTest {
 protected:
  orv::dcn30_mmhubbub_registers regs{};
  orv::dcn30_mmhubbub_shift shift{};
  orv::dcn30_mmhubbub_mask mask{};
  orv::dcn30_mmhubbub mcif{};
  // Short name for the DCN 2.0 part inside the DCN 3.0 table. It is a reference, so it sees the
  // numbers SetUp fills in later, and regs must stay declared above it.
  const orv::dcn20_mmhubbub_registers& r = regs.r20;

  void SetUp() override {
    Dcn30OutTest::SetUp();
    orv::dcn30_mmhubbub_regs_init(&regs, kSeg2, 0);
    orv::dcn30_mmhubbub_shift_mask_init(&shift, &mask);
    orv::dcn30_mmhubbub_construct(&mcif, &ctx, &regs, &shift, &mask, 0);
  }
  orv::mcif_wb* base() { return &mcif.base.base; }
};

TEST_F(MmhubbubTest, buffer_addresses_round_up_from_the_third_byte_and_keep_bits_40_to_47) {
  struct Case {
    u64 address;
    // The results match adding 0xFE before dropping the low 8 bits: 0x1001 gives 0x10FF and stays
    // at 0x10, while 0x1002 gives 0x1100 and moves to 0x11. The high register takes bits 40 to 47
    // only, so 0xABCD123456000000 leaves 0x12 there and the bits above are lost.
    u32 low, high;
  } cases[] = {{0x1000, 0x10, 0}, {0x1001, 0x10, 0}, {0x1002, 0x11, 0}, {0x10FF, 0x11, 0},
               {0xABCD123456000000ull, 0x34560000, 0x12}, {0xFFFFFFFF00ull, 0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    orv::mcif_buf_params p{};
    for (int i = 0; i < 4; ++i) p.luma_address[i] = p.chroma_address[i] = c.address;
    run([&] { base()->funcs->config_mcif_buf(base(), &p, 1); });
    const u32 lows[] = {r.MCIF_WB_BUF_1_ADDR_Y, r.MCIF_WB_BUF_2_ADDR_C, r.MCIF_WB_BUF_4_ADDR_Y};
    for (u32 reg_no : lows) EXPECT_EQ(reg(reg_no), c.low) << std::hex << c.address;
    EXPECT_EQ(reg(r.MCIF_WB_BUF_3_ADDR_Y_HIGH), c.high) << std::hex << c.address;
    EXPECT_EQ(reg(r.MCIF_WB_BUF_4_ADDR_C_HIGH), c.high) << std::hex << c.address;
  }
}

TEST_F(MmhubbubTest, buffers_in_order_then_sizes_fence_and_pitches) {
  orv::mcif_buf_params p{};
  for (int i = 0; i < 4; ++i) {
    p.luma_address[i] = 0x100000ull * (i + 1);
    p.chroma_address[i] = 0x100000ull * (i + 1) + 0x80000;
  }
  p.luma_pitch = 7680;
  p.chroma_pitch = 3840;
  // Ones are planted outside the two pitch fields to show that they survive: the result is
  // 0x0FFF1EFF.
  poke(r.MCIF_WB_BUF_PITCH, 0x00FF00FF);
  run([&] { base()->funcs->config_mcif_buf(base(), &p, 1080); });
  EXPECT_EQ(reg(r.MCIF_WB_BUF_2_ADDR_Y), 0x2000u);
  EXPECT_EQ(reg(r.MCIF_WB_BUF_2_ADDR_C), 0x2800u);
  // Pitches count in units of 256 bytes, so 7680 becomes 30 and 3840 becomes 15. The sizes are
  // that pitch times the height of 1080 lines, 32400 and 16200.
  EXPECT_EQ(reg(r.MCIF_WB_BUF_LUMA_SIZE), 30u * 1080u);
  EXPECT_EQ(reg(r.MCIF_WB_BUF_CHROMA_SIZE), 15u * 1080u);
  EXPECT_EQ(reg(r.MCIF_WB_BUFMGR_SW_CONTROL), 1u << 24);
  EXPECT_EQ(reg(r.MCIF_WB_BUF_PITCH), 0x00FF00FFu | (30u << 8) | (15u << 24));
  std::vector<u32> want;
  const u32 bufs[4][4] = {{r.MCIF_WB_BUF_1_ADDR_Y, r.MCIF_WB_BUF_1_ADDR_Y_HIGH, r.MCIF_WB_BUF_1_ADDR_C,
                           r.MCIF_WB_BUF_1_ADDR_C_HIGH},
                          {r.MCIF_WB_BUF_2_ADDR_Y, r.MCIF_WB_BUF_2_ADDR_Y_HIGH, r.MCIF_WB_BUF_2_ADDR_C,
                           r.MCIF_WB_BUF_2_ADDR_C_HIGH},
                          {r.MCIF_WB_BUF_3_ADDR_Y, r.MCIF_WB_BUF_3_ADDR_Y_HIGH, r.MCIF_WB_BUF_3_ADDR_C,
                           r.MCIF_WB_BUF_3_ADDR_C_HIGH},
                          {r.MCIF_WB_BUF_4_ADDR_Y, r.MCIF_WB_BUF_4_ADDR_Y_HIGH, r.MCIF_WB_BUF_4_ADDR_C,
                           r.MCIF_WB_BUF_4_ADDR_C_HIGH}};
  // Sixteen address writes, low before high and luma before chroma for each buffer, come ahead of
  // the four shared registers. The whole log is compared, so an extra write fails too.
  for (const auto& b : bufs) want.insert(want.end(), b, b + 4);
  want.insert(want.end(), {r.MCIF_WB_BUF_LUMA_SIZE, r.MCIF_WB_BUF_CHROMA_SIZE, r.MCIF_WB_BUFMGR_SW_CONTROL,
                           r.MCIF_WB_BUF_PITCH});
  EXPECT_EQ(written_regs(), want);
}

TEST_F(MmhubbubTest, arbitration_selects_each_set_before_its_watermark) {
  orv::mcif_arb_params p{};
  p.time_per_pixel = 0x123;
  for (u32 i = 0; i < 4; ++i) {
    p.cli_watermark[i] = 0x1000 + i;
    p.pstate_watermark[i] = 0x2000 + i;
  }
  p.arbitration_slice = 2;
  p.slice_lines = 32;
  p.max_scaled_time = 0x3FFFFF;
  p.dram_speed_change_duration = 0x4321;
  run([&] { base()->funcs->config_mcif_arb(base(), &p); });
  // Each set takes two writes: the first moves the selector in bits 24 and up and still carries
  // the previous watermark, the second puts in the new one. The third value, set 1 with 0x1000,
  // shows that intermediate state.
  EXPECT_EQ(writes_to(r.MCIF_WB_WATERMARK),
            (std::vector<u32>{0u << 24, (0u << 24) | 0x1000, (1u << 24) | 0x1000, (1u << 24) | 0x1001,
                              (2u << 24) | 0x1001, (2u << 24) | 0x1002, (3u << 24) | 0x1002, (3u << 24) | 0x1003}));
  EXPECT_EQ(reg(r.MCIF_WB_NB_PSTATE_LATENCY_WATERMARK), (3u << 24) | 0x2003);
  EXPECT_EQ(writes_to(r.MCIF_WB_NB_PSTATE_LATENCY_WATERMARK).size(), 8u);
  EXPECT_EQ(reg(r.MCIF_WB_ARBITRATION_CONTROL), (0x123u << 20) | 2u);
  // The register holds the number of slice lines minus one, so 32 is written as 31.
  EXPECT_EQ(field(reg(r.MCIF_WB_BUFMGR_VCE_CONTROL), 16, 0x1FFF0000), 31u);
  EXPECT_EQ(reg(r.MULTI_LEVEL_QOS_CTRL), 0x3FFFFFu);
  EXPECT_EQ(reg(regs.MCIF_WB_DRAM_SPEED_CHANGE_DURATION), 0x4321u);
  // Time per pixel first, the arbitration slice last; the duration before
  // the scaled time.
  const std::vector<u32> order = written_regs();
  EXPECT_EQ(order.front(), r.MCIF_WB_ARBITRATION_CONTROL);
  EXPECT_EQ(order.back(), r.MCIF_WB_ARBITRATION_CONTROL);
  // One write for the time per pixel and sixteen for the two watermark registers take indexes 0 to
  // 16, so the duration is at 17.
  EXPECT_EQ(order[17], regs.MCIF_WB_DRAM_SPEED_CHANGE_DURATION);
  EXPECT_EQ(order[18], r.MULTI_LEVEL_QOS_CTRL);
  EXPECT_EQ(order[19], r.MCIF_WB_BUFMGR_VCE_CONTROL);
}

TEST_F(MmhubbubTest, warmup_programs_32_byte_units_and_waits_for_done) {
  struct Case {
    u64 start;
    // The address is divided by 32 and split at 32 bits. 0x2000000000 is 1 << 37, which becomes 1
    // << 32: high 1, low 0. The last case fills all 35 bits that remain.
    u32 high, low;
  } cases[] = {{0x100000040ull, 0, 0x08000002}, {0x2000000000ull, 1, 0}, {0xFFFFFFFFE0ull, 7, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    fake.regs.clear();
    clear_log();
    poke(regs.MMHUBBUB_WARMUP_BASE_ADDR_HIGH, 0xFFFFF800);
    // Answers replace the stored value for reads only; the writes are still logged, so the start
    // word can be checked although it never reads back.
    answer(regs.MMHUBBUB_WARMUP_CONTROL_STATUS, 1u << 5);   // done at once
    orv::mcif_warmup_params p{};
    p.start_address.quad_part = c.start;
    p.region_size = 4096;
    p.address_increment = 64;
    run([&] { base()->funcs->warmup_mcif(base(), &p); });
    EXPECT_EQ(reg(regs.MMHUBBUB_WARMUP_BASE_ADDR_HIGH), c.high) << std::hex << c.start;   // a whole write
    EXPECT_EQ(reg(regs.MMHUBBUB_WARMUP_BASE_ADDR_LOW), c.low) << std::hex << c.start;
    EXPECT_EQ(reg(regs.MMHUBBUB_WARMUP_ADDR_REGION), 128u);
    const std::vector<u32> ctl = writes_to(regs.MMHUBBUB_WARMUP_CONTROL_STATUS);
    ASSERT_EQ(ctl.size(), 3u);
    // An increment of 64 bytes is 2 units of 32, placed at bit 8, next to the enable in bit 0 and
    // bit 4. The region of 4096 bytes is 128 such units.
    EXPECT_EQ(ctl[0], (2u << 8) | (1u << 4) | 1u);
    EXPECT_EQ(ctl[1] & (1u << 6), 1u << 6);   // acknowledge
    EXPECT_EQ(ctl[2] & 1u, 0u);               // then off
    EXPECT_EQ(written_regs()[0], regs.MMHUBBUB_WARMUP_BASE_ADDR_HIGH);
    EXPECT_EQ(written_regs()[1], regs.MMHUBBUB_WARMUP_BASE_ADDR_LOW);
  }
}

TEST_F(MmhubbubTest, warmup_without_done_polls_100_times_and_still_switches_off) {
  orv::mcif_warmup_params p{};
  // No answer is set for the status register, so reads return what was last written and the done
  // bit 5 never appears.
  p.region_size = 1 << 20;
  const uint64_t t0 = machine.now_ns();
  run([&] { base()->funcs->warmup_mcif(base(), &p); });
  const uint64_t waited = machine.now_ns() - t0;
  // The first read, 100 polls, then the two read-modify-writes.
  EXPECT_EQ(reads_of(regs.MMHUBBUB_WARMUP_CONTROL_STATUS), 1 + 100 + 2);
  // At least 20 microseconds pass per poll, so the simulated clock must move on by 2 ms or more
  // before the code gives up.
  EXPECT_GE(waited, 100u * 20u * 1000u);
  const std::vector<u32> ctl = writes_to(regs.MMHUBBUB_WARMUP_CONTROL_STATUS);
  ASSERT_EQ(ctl.size(), 3u);
  // Here the status register reads back the start word with bit 0 set, so the enable has to be
  // cleared explicitly even though the wait ran out.
  EXPECT_EQ(ctl[2] & 1u, 0u);
}

TEST_F(MmhubbubTest, dcn20_operations_run_on_the_dcn30_registers) {
  orv::mcif_irq_params irq{};
  irq.sw_int_en = 1;
  irq.vce_slice_int_en = 1;
  run([&] {
    base()->funcs->enable_mmhubbub(base());
    base()->funcs->config_mcif_irq(base(), &irq);
  });
  // Enable sets bit 0 and the interrupt setup adds bit 16 to the same register, so the second call
  // must keep what the first one wrote.
  EXPECT_EQ(reg(r.MCIF_WB_BUFMGR_SW_CONTROL), 1u | (1u << 16));
  EXPECT_EQ(reg(r.MCIF_WB_BUFMGR_VCE_CONTROL), 1u << 1);
  EXPECT_EQ(r.MCIF_WB_BUFMGR_SW_CONTROL, kSeg2 + orv::regs::dcn30::MCIF_WB_BASE);
  // The DCN 2.0 roles DCN 3.0 lacks stay 0 and are never written.
  EXPECT_EQ(r.MCIF_WB_BUF_1_ADDR_Y_OFFSET, 0u);
  EXPECT_EQ(r.MCIF_WB_SCLK_CHANGE, 0u);
  run([&] { base()->funcs->disable_mmhubbub(base()); });
  // Disabling clears the enable alone and leaves the interrupt bit as configured.
  EXPECT_EQ(reg(r.MCIF_WB_BUFMGR_SW_CONTROL), 1u << 16);
  // A role without a register has number 0, so a write to it would land on register 0. The log was
  // never cleared, so this covers all the operations above.
  for (const auto& w : fake.writes) EXPECT_NE(w.first, 0u);
}

}  // namespace
}  // namespace dcn30out
