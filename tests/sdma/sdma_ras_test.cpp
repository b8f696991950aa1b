// The SDMA 4.x error counting: the SDMA 4.0 counter (one bit per memory,
// counted as correctable) and the SDMA 4.4 pair (2-bit counts, counted as
// uncorrectable), their resets, the RAS data callbacks and the block's RAS
// late init and teardown on a Zeda 20 board with the RAS layer up.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_0.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v4_x_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace sdma_ras_test {

using namespace orv;
using zt::Board;

u32 rd(zeduve_device* a, u32 reg) { return zeduve_device_rreg(a, reg, 0); }
void wr(zeduve_device* a, u32 reg, u32 v) { zeduve_device_wreg(a, reg, v, 0); }
size_t lines_since(Board& b, size_t from, const std::string& part) {
  size_t n = 0;
  const std::vector<std::string> l = b.machine->board_lines();
  for (size_t i = from; i < l.size(); ++i) n += l[i].find(part) != std::string::npos;
  return n;
}

// The RAS state as device init brings it up, with the SDMA block enabled.
void ras_up(zeduve_device* a) {
  zeduve_ras_enable_override = 1;
  a->mode_info.firmware_flags |= 0x200;   // SRAM ECC
  // The boot's RAS init added the bus interface's sources; this one adds them again.
  zeduve_irq_remove(a, &a->nbio.ras_controller_irq);
  zeduve_irq_remove(a, &a->nbio.ras_err_event_athub_irq);
  ASSERT_EQ(zeduve_ras_init(a), 0);
  ASSERT_NE(a->ras, nullptr);
  a->ras_hw_enabled |= 1u << ZEDUVE_RAS_BLOCK__SDMA;
  a->ras_enabled |= 1u << ZEDUVE_RAS_BLOCK__SDMA;
}
void ras_down(zeduve_device* a) {
  zeduve_ras_pre_fini(a);
  zeduve_ras_fini(a);
  zeduve_ras_enable_override = -1;
}

}  // namespace sdma_ras_test

namespace sr = sdma_ras_test;
using namespace orv;
using zt::Board;

// SDMA 4.0: bits 0, 2 and 7 give three lines with count 1 and add 3 to the
// correctable count; the uncorrectable count is set to 0 whatever it held;
// bit 1 alone adds nothing and prints nothing.
TEST(SdmaRas, v4_0_counter_bits_are_named_and_counted_as_correctable) {
  Board b(zt::BoardConfig{.device = 0x66A0});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 ctr = sdma_v4_0_reg(a, 1, regs::sdma_mmEDC_COUNTER);
    sr::wr(a, ctr, 0x85);
    zeduve_ras_err_data err{};
    err.ce_count = 2;
    err.ue_count = 9;
    size_t from = b.machine->board_lines().size();
    EXPECT_EQ(sdma_v4_0_ras_funcs.query_ras_error_count(a, 1, &err), 0);
    EXPECT_EQ(err.ce_count, 5u);
    EXPECT_EQ(err.ue_count, 0u);
    for (const char* l : {"[drm] Detected SDMA_UCODE_BUF_SED in SDMA1, SED 1",
                          "[drm] Detected SDMA_RB_CMD_BUF_SED in SDMA1, SED 1",
                          "[drm] Detected SDMA_MBANK_DATA_BUF0_SED in SDMA1, SED 1"})
      EXPECT_EQ(sr::lines_since(b, from, l), 1u) << l << "\n" << b.machine->board();
    EXPECT_EQ(sr::lines_since(b, from, "Detected"), 3u);
    sr::wr(a, ctr, 0x2);
    from = b.machine->board_lines().size();
    EXPECT_EQ(sdma_v4_0_ras_funcs.query_ras_error_count(a, 1, &err), 0);
    EXPECT_EQ(err.ce_count, 5u);
    EXPECT_EQ(sr::lines_since(b, from, "Detected"), 0u);
    // Bit 24, the last memory.
    sr::wr(a, ctr, 1u << 24);
    from = b.machine->board_lines().size();
    EXPECT_EQ(sdma_v4_0_ras_funcs.query_ras_error_count(a, 1, &err), 0);
    EXPECT_EQ(sr::lines_since(b, from, "Detected SDMA_MC_WR_ADDR_FIFO_SED in SDMA1, SED 1"), 1u);
    EXPECT_EQ(err.ce_count, 6u);
  });
}

// SDMA 4.4: bit 0 and bits 30-31 of the first counter are MBANK_DATA_BUF0
// with 1 and MBANK_DATA_BUF15 with 3 (4 uncorrectable); a count of 2 in
// bits 16-17 of the second is reported and summed under both names that
// share those bits; instance 3's registers lie at 0x1d1a0 of SDMA0's segment.
TEST(SdmaRas, v4_4_two_bit_counts_of_both_counters_are_counted_as_uncorrectable) {
  Board b(zt::BoardConfig{.device = 0x66A0});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_EQ(sdma_v4_4_reg(a, 3, regs::sdma_mmEDC_COUNTER), sdma_v4_0_reg(a, 0, 0) + 0x1d1a0u + 0x36u);
    EXPECT_EQ(sdma_v4_4_reg(a, 1, regs::sdma_mmEDC_COUNTER2), sdma_v4_0_reg(a, 0, 0) + 0x600u + 0x37u);
    EXPECT_EQ(sdma_v4_4_reg(a, 5, regs::sdma_mmEDC_COUNTER), 0u);
    EXPECT_EQ(sdma_v4_4_ras_field_count, 25u);
    EXPECT_EQ(sdma_v4_0_ras_field_count, 24u);
    const u32 c1 = sdma_v4_4_reg(a, 0, regs::sdma_mmEDC_COUNTER), c2 = sdma_v4_4_reg(a, 0, regs::sdma_mmEDC_COUNTER2);
    sr::wr(a, c1, 0xc0000001u);
    sr::wr(a, c2, 0);
    zeduve_ras_err_data err{};
    err.ce_count = 7;
    err.ue_count = 1;
    size_t from = b.machine->board_lines().size();
    EXPECT_EQ(sdma_v4_4_ras_funcs.query_ras_error_count(a, 0, &err), 0);
    EXPECT_EQ(err.ue_count, 5u);
    EXPECT_EQ(err.ce_count, 0u);
    EXPECT_EQ(sr::lines_since(b, from, "zeduve: Detected SDMA_MBANK_DATA_BUF0_SED in SDMA0, SED 1"), 1u)
        << b.machine->board();
    EXPECT_EQ(sr::lines_since(b, from, "zeduve: Detected SDMA_MBANK_DATA_BUF15_SED in SDMA0, SED 3"), 1u);
    EXPECT_EQ(sr::lines_since(b, from, "Detected"), 2u);
    sr::wr(a, c1, 0);
    sr::wr(a, c2, 2u << 16);
    from = b.machine->board_lines().size();
    EXPECT_EQ(sdma_v4_4_ras_funcs.query_ras_error_count(a, 0, &err), 0);
    EXPECT_EQ(err.ue_count, 9u);
    EXPECT_EQ(sr::lines_since(b, from, "Detected SDMA_MC_WR_ADDR_FIFO_SED in SDMA0, SED 2"), 1u);
    EXPECT_EQ(sr::lines_since(b, from, "Detected SDMA_MC_RDRET_BUF_SED in SDMA0, SED 2"), 1u);
    // Bits 10-11 of the second counter belong to no memory.
    sr::wr(a, c2, 3u << 10);
    EXPECT_EQ(sdma_v4_4_ras_funcs.query_ras_error_count(a, 0, &err), 0);
    EXPECT_EQ(err.ue_count, 9u);
  });
}

// The resets act only with the RAS layer up and SDMA enabled in it: 4.4
// writes 0 to both counters of every instance.
TEST(SdmaRas, v4_4_reset_clears_both_counters_only_with_sdma_ras_enabled) {
  Board b(zt::BoardConfig{.device = 0x66A0});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 n = a->sdma.num_instances;
    ASSERT_GE(n, 2u);
    auto plant = [&] {
      for (u32 i = 0; i < n; i++) {
        sr::wr(a, sdma_v4_4_reg(a, i, regs::sdma_mmEDC_COUNTER), 0x11);
        sr::wr(a, sdma_v4_4_reg(a, i, regs::sdma_mmEDC_COUNTER2), 0x22);
      }
    };
    plant();
    sdma_v4_4_ras_funcs.reset_ras_error_count(a);
    EXPECT_EQ(sr::rd(a, sdma_v4_4_reg(a, 1, regs::sdma_mmEDC_COUNTER)), 0x11u) << "RAS is off";
    sr::ras_up(a);
    plant();
    sdma_v4_4_ras_funcs.reset_ras_error_count(a);
    for (u32 i = 0; i < n; i++) {
      EXPECT_EQ(sr::rd(a, sdma_v4_4_reg(a, i, regs::sdma_mmEDC_COUNTER)), 0u) << i;
      EXPECT_EQ(sr::rd(a, sdma_v4_4_reg(a, i, regs::sdma_mmEDC_COUNTER2)), 0u) << i;
    }
    a->ras_enabled &= ~(1u << ZEDUVE_RAS_BLOCK__SDMA);
    plant();
    sdma_v4_4_ras_funcs.reset_ras_error_count(a);
    EXPECT_EQ(sr::rd(a, sdma_v4_4_reg(a, 0, regs::sdma_mmEDC_COUNTER2)), 0x22u) << "SDMA RAS is off";
    sr::ras_down(a);
  });
}

// The SDMA 4.0 callback: with the GFX RAS block on it asks for nothing; an
// entry from an SDMA client asks for one recovery, a second one finds it
// pending; an entry from another client asks for none.
TEST(SdmaRas, data_callback_asks_for_one_recovery_unless_gfx_ras_handles_it) {
  Board b(zt::BoardConfig{.device = 0x66A0});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    sr::ras_up(a);
    zeduve_iv_entry e{};
    e.client_id = 9;   // SDMA1
    zeduve_ras_err_data err{};
    const u32 before = a->ras_recovery_requests;
    a->ras_enabled |= 1u << ZEDUVE_RAS_BLOCK__GFX;
    EXPECT_EQ(sdma_v4_0_process_ras_data_cb(a, &err, &e), 0);
    EXPECT_EQ(a->ras_recovery_requests, before);
    a->ras_enabled &= ~(1u << ZEDUVE_RAS_BLOCK__GFX);
    e.client_id = 2;   // not an SDMA client
    EXPECT_EQ(sdma_v4_0_process_ras_data_cb(a, &err, &e), 0);
    EXPECT_EQ(a->ras_recovery_requests, before);
    e.client_id = 9;
    EXPECT_EQ(sdma_v4_0_process_ras_data_cb(a, &err, &e), 0);
    EXPECT_EQ(sdma_v4_0_process_ras_data_cb(a, &err, &e), 0);
    EXPECT_EQ(a->ras_recovery_requests, before + 1);
    EXPECT_EQ(a->ras_in_recovery, 1);
    if (a->ras->recovery_work.func) flush_work(&a->ras->recovery_work);
    // The first instance's client asks too.
    a->ras_in_recovery = 0;
    e.client_id = 8;   // SDMA0
    EXPECT_EQ(sdma_v4_0_process_ras_data_cb(a, &err, &e), 0);
    EXPECT_EQ(a->ras_recovery_requests, before + 2);
    if (a->ras->recovery_work.func) flush_work(&a->ras->recovery_work);
    sr::ras_down(a);
  });
}

// Late init on a live Zeda 20 board: without handler info -22 and no
// record; with the RAS layer off the record is dropped again (0); with it
// on the record stays, the ECC source of both instances is enabled and a
// second late init (on resume) keeps the same record; teardown frees it.  The ECC
// interrupt without a record does nothing.
TEST(SdmaRas, late_init_keeps_one_record_and_enables_the_ecc_source_of_every_instance) {
  Board b(zt::BoardConfig{.device = 0x66A0, .live_sdma = true});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    ASSERT_EQ(s->funcs, &sdma_v4_0_ras_funcs);
    EXPECT_EQ(s->ras_if, nullptr) << "RAS was off at late init";
    zeduve_iv_entry e{};
    EXPECT_EQ(zeduve_sdma_process_ecc_irq(a, &s->ecc_irq, &e), 0);
    EXPECT_EQ(zeduve_sdma_ras_late_init(a, nullptr), -EINVAL);
    EXPECT_EQ(s->ras_if, nullptr);
    ras_ih_info ih = {};
    ih.cb = sdma_v4_0_process_ras_data_cb;
    EXPECT_EQ(zeduve_sdma_ras_late_init(a, &ih), 0);
    EXPECT_EQ(s->ras_if, nullptr) << "no RAS layer";
    sr::ras_up(a);
    ASSERT_EQ(zeduve_sdma_ras_late_init(a, &ih), 0) << b.machine->board();
    zeduve_ras_block_if* rec = s->ras_if;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->block, static_cast<u32>(ZEDUVE_RAS_BLOCK__SDMA));
    EXPECT_EQ(rec->type, static_cast<u32>(ZEDUVE_RAS_ERROR__MULTI_UNCORRECTABLE));
    EXPECT_EQ(ih.head.block, rec->block);
    for (u32 i = 0; i < 2; i++)
      EXPECT_TRUE(sr::rd(a, sdma_v4_0_reg(a, i, regs::sdma_mmEDC_CONFIG)) & regs::SDMA_EDC_CONFIG_ECC_INT_ENABLE) << i;
    // A late init during resume (the RAS layer keeps its node and handler).
    a->in_suspend = true;
    ASSERT_EQ(zeduve_sdma_ras_late_init(a, &ih), 0);
    a->in_suspend = false;
    EXPECT_EQ(s->ras_if, rec) << "the record is reused";
    // The RAS layer's query asks every instance and adds their counts.
    sr::wr(a, sdma_v4_0_reg(a, 0, regs::sdma_mmEDC_COUNTER), 0x1);
    sr::wr(a, sdma_v4_0_reg(a, 1, regs::sdma_mmEDC_COUNTER), 0xc);
    ras_query_info info = {.head = *rec, .ue_count = 0, .ce_count = 0};
    EXPECT_EQ(zeduve_ras_query_error_status(a, &info), 0);
    EXPECT_EQ(info.ce_count, 3u);
    EXPECT_EQ(info.ue_count, 0u);
    // Two late inits took two references per instance; drop one set here,
    // the other with the teardown's references below.
    for (u32 i = 0; i < 2; i++) (void)zeduve_irq_put(a, &s->ecc_irq, i);
    for (u32 i = 0; i < 2; i++) (void)zeduve_irq_put(a, &s->ecc_irq, i);
    zeduve_sdma_ras_fini(a);
    EXPECT_EQ(s->ras_if, nullptr);
    sr::ras_down(a);
  });
}
