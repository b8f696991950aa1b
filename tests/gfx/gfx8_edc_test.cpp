// GFX8 late initialisation and error interrupts: the Zozedez register-file
// clearing before EDC goes on, the CP ECC and SQ interrupt enables, and the
// SQ interrupt decoding in interrupt context and in its work item.
#include "tests/gfx/gfx8_fixture.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/engines/cp_engine.h"

using namespace gfx8_test;
namespace g8 = orv::regs::gfx8;

namespace {

// Bit 14 is what enabling the CP ECC interrupt adds to each register below: one that held 0x3 then
// reads 0x4003.
constexpr u32 kEcc = 1u << 14;

// The 13 CP interrupt control registers, five named ones and then eight consecutive pipe
// registers. The order matters: the enable test compares this list with the driver's logged writes
// one for one, so sorting or regrouping it makes that test fail.
std::vector<u32> cp_int_regs() {
  std::vector<u32> r = {g8::mmCP_INT_CNTL, g8::mmCP_INT_CNTL_RING0, g8::mmCP_INT_CNTL_RING0 + 1,
                        g8::mmCP_INT_CNTL_RING0 + 2, g8::mmCPC_INT_CNTL};
  for (u32 i = 0; i < 8; ++i) r.push_back(g8::mmCP_ME1_PIPE0_INT_CNTL + i);
  return r;
}

}  // namespace

// The delayed init work is deliberately left unflushed: it holds the IB tests, which would raise
// the IB count above the one clearing submission. A failed ASSERT leaves just the lambda, so the
// error-line check after the run still executes.
TEST(Gfx8Edc, zozedez_clears_the_register_files_then_turns_edc_on) {
  Gfx8Board b(kZozedez);
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    const orv::zeduve_ring& r = adev->gfx.compute_ring[0];
    sim::CpEngine* e = b.gc().engine(r.me, r.pipe, r.queue);
    ASSERT_NE(e, nullptr);
    // One IB of three dispatches, before the device's own IB tests.
    EXPECT_EQ(e->ibs_run(), 1u);
    EXPECT_EQ(b.reg(g8::mmGB_EDC_MODE), 0x20200000u);
    EXPECT_EQ(b.reg(g8::mmCC_GC_EDC_CONFIG) & 3, 1u);
  });
  b.no_errors();
}

TEST(Gfx8Edc, other_chips_submit_nothing_and_still_enable_both_error_interrupts) {
  Gfx8Board b(kVivur);
  // Bit 0 starts set, so finding it clear after boot proves that late init cleared it and not that
  // the register was zero anyway.
  b.poke(g8::mmSQ_INTERRUPT_MSG_CTRL, 1);
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    const orv::zeduve_ring& r = adev->gfx.compute_ring[0];
    EXPECT_EQ(b.gc().engine(r.me, r.pipe, r.queue)->ibs_run(), 0u);
    EXPECT_EQ(b.reg(g8::mmGB_EDC_MODE), 0u);
    EXPECT_EQ(b.reg(g8::mmSQ_INTERRUPT_MSG_CTRL) & 1, 0u);
    for (u32 reg : cp_int_regs()) EXPECT_EQ(b.reg(reg) & kEcc, kEcc) << std::hex << reg;
  });
}

TEST(Gfx8Edc, interrupt_enables_and_refused_states) {
  Gfx8Board b(kVivur);
  WriteLog log;
  std::vector<u32> watched = cp_int_regs();
  watched.push_back(g8::mmSQ_INTERRUPT_MSG_CTRL);
  log.watch(*b.gpu, watched);
  b.run([&] {
    Scratch s(orv::CHIP_VIVUR);
    // The watch was in place during boot, so the boot's own writes have to be dropped before the
    // log can show that a refused state touches no register.
    log.writes.clear();
    EXPECT_EQ(orv::gfx_v8_0_cp_ecc_error_irq_funcs.set(s.d, nullptr, 0, 2), -22);
    EXPECT_EQ(orv::gfx_v8_0_sq_irq_funcs.set(s.d, nullptr, 0, 2), -22);
    EXPECT_TRUE(log.writes.empty());
    // Pokes do not appear in the log, so the order check below sees the driver's writes alone. The
    // value 0x3 gives each register bits that enabling and disabling must both preserve.
    for (u32 reg : cp_int_regs()) b.poke(reg, 0x3);
    EXPECT_EQ(orv::gfx_v8_0_cp_ecc_error_irq_funcs.set(s.d, nullptr, 0, 1), 0);
    std::vector<u32> order;
    for (const WriteLog::W& w : log.writes) order.push_back(w.reg);
    EXPECT_EQ(order, cp_int_regs());
    for (u32 reg : cp_int_regs()) EXPECT_EQ(b.reg(reg), 0x3u | kEcc) << std::hex << reg;
    EXPECT_EQ(orv::gfx_v8_0_cp_ecc_error_irq_funcs.set(s.d, nullptr, 0, 0), 0);
    for (u32 reg : cp_int_regs()) EXPECT_EQ(b.reg(reg), 0x3u) << std::hex << reg;
    // Bit 0 of the SQ message control holds messages back.
    b.poke(g8::mmSQ_INTERRUPT_MSG_CTRL, 0x10);
    // The sense is inverted compared with the CP registers: disabling sets bit 0 (0x10 becomes
    // 0x11) and enabling clears it again. Bit 4 must survive both.
    EXPECT_EQ(orv::gfx_v8_0_sq_irq_funcs.set(s.d, nullptr, 0, 0), 0);
    EXPECT_EQ(b.reg(g8::mmSQ_INTERRUPT_MSG_CTRL), 0x11u);
    EXPECT_EQ(orv::gfx_v8_0_sq_irq_funcs.set(s.d, nullptr, 0, 1), 0);
    EXPECT_EQ(b.reg(g8::mmSQ_INTERRUPT_MSG_CTRL), 0x10u);
  });
}

// Bits 26-27 of the word choose the decoding: 0 is general purpose, 1 an instruction, 2 an EDC/ECC
// error and 3 is invalid. Bits 24-25 give the engine. In 0x0A5DAF00 the encoding is 2 and the
// engine 2; below them come compute unit 5 (bits 20-23), SIMD 3 (18-19), wave 6 (14-17), VM 11
// (10-13), trap (9) and array 1 (8).
TEST(Gfx8Edc, sq_words_decode_by_encoding) {
  struct Case {
    u32 word;
    bool from_work;
    u32 edc_info;
    std::string line;
  } const cases[] = {
      {0x010000A5, false, 0,
       "[drm] SQ general purpose intr detected:se_id 1, immed_overflow 1, host_reg_overflow 0,host_cmd_overflow 1, "
       "cmd_timestamp 0,reg_timestamp 0, thread_trace_buff_full 1,wlt 0, thread_trace 1."},
      // In interrupt context the EDC source is not read.
      {0x09000000, false, 3u << 6,
       "[drm] SQ EDC/ECC error detected: se_id 1, sh_id 0, cu_id 0, simd_id 0, wave_id 0, vm_id 0 trap false, "
       "sq_ed_info.source unavailable."},
      {0x0A5DAF00 | 1u << 9, true, 3u << 6,
       "[drm] SQ EDC/ECC error detected: se_id 2, sh_id 1, cu_id 5, simd_id 3, wave_id 6, vm_id 11 trap true, "
       "sq_ed_info.source SQ_EDC_INFO_SOURCE_VGPR: EDC source is VGPR."},
      {0x04000000, true, 6u << 6,
       "[drm] SQ instruction intr detected: se_id 0, sh_id 0, cu_id 0, simd_id 0, wave_id 0, vm_id 0 trap false, "
       "sq_ed_info.source SQ_EDC_INFO_SOURCE_TA: EDC source is TA."},
      // Source 7 has no name.
      {0x08000000, true, 7u << 6,
       "[drm] SQ EDC/ECC error detected: se_id 0, sh_id 0, cu_id 0, simd_id 0, wave_id 0, vm_id 0 trap false, "
       "sq_ed_info.source unknown."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    // Each case gets a fresh board, so the count of one matching line cannot include output from
    // an earlier case.
    Gfx8Board b(kVivur);
    u32 index_at_read = 0;
    int reads = 0;
    b.gpu->regs().on_read(4 * g8::mmSQ_EDC_INFO, [&](uint32_t, uint32_t) {
      // The index has to be sampled during the read, because the driver puts the broadcast value
      // back before it returns.
      index_at_read = b.reg(g8::mmGRBM_GFX_INDEX);
      ++reads;
      // The low bits are noise: the source is taken from bits 6-8, so 3 << 6 must still decode as
      // VGPR with 0x3 mixed in.
      return c.edc_info | 0x3;
    });
    b.run([&] {
      Scratch s(orv::CHIP_VIVUR);
      orv::gfx_v8_0_parse_sq_irq(s.d, c.word, c.from_work);
    });
    EXPECT_EQ(b.lines_with(c.line).size(), 1u) << b.machine->board();
    // The source register is read once, and just when the work item decodes an instruction or EDC
    // word. General purpose words and interrupt context must leave it alone.
    EXPECT_EQ(reads, c.from_work && (c.word >> 26 & 3) ? 1 : 0);
    if (reads) {
      // The wave's engine, array and compute unit were selected for the read.
      EXPECT_EQ(index_at_read, (c.word >> 24 & 3) << 16 | (c.word >> 8 & 1) << 8 | (c.word >> 20 & 0xF));
      EXPECT_EQ(b.reg(g8::mmGRBM_GFX_INDEX), g8::GRBM_GFX_INDEX_BROADCAST);
    }
    EXPECT_TRUE(b.lines_with("SQ invalid encoding").empty());
  }
  Gfx8Board b(kVivur);
  b.run([&] {
    Scratch s(orv::CHIP_VIVUR);
    // 0x0C000000 >> 26 is 3, the one encoding without a decoder, so an error line must appear in
    // place of a decoded one.
    orv::gfx_v8_0_parse_sq_irq(s.d, 0x0C000000, true);
  });
  EXPECT_EQ(b.lines_with("*ERROR* SQ invalid encoding type").size(), 1u);
  EXPECT_TRUE(b.lines_with("SQ EDC").empty());
  EXPECT_TRUE(b.lines_with("SQ instruction").empty());
}

TEST(Gfx8Edc, a_second_sq_interrupt_while_the_work_is_pending_is_decoded_at_once) {
  Gfx8Board b(kVivur);
  b.gpu->regs().on_read(4 * g8::mmSQ_EDC_INFO, [](uint32_t, uint32_t) { return 2u << 6; });
  size_t direct = 0;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    orv::zeduve_iv_entry first{}, second{};
    first.src_data[0] = 0x09000000;    // engine 1
    second.src_data[0] = 0x0A000000;   // engine 2
    // The first call just queues the work with its word. The second finds that work pending and
    // decodes its own word on the spot, without the EDC source.
    EXPECT_EQ(orv::gfx_v8_0_sq_irq_funcs.process(adev, &adev->gfx.sq_irq, &first), 0);
    EXPECT_EQ(orv::gfx_v8_0_sq_irq_funcs.process(adev, &adev->gfx.sq_irq, &second), 0);
    // Counted before the flush, so this line can only come from the direct decode and not from the
    // work item.
    direct = b.lines_with("se_id 2, sh_id 0, cu_id 0, simd_id 0, wave_id 0, vm_id 0 trap false, "
                          "sq_ed_info.source unavailable.")
                 .size();
    EXPECT_TRUE(b.lines_with("se_id 1,").empty());   // still pending
    orv::flush_work(&adev->gfx.sq_work.work);
  });
  EXPECT_EQ(direct, 1u);
  // The work item still reports engine 1, so the second interrupt did not overwrite the stored
  // word. Running outside interrupt context, it can also name the source: 2 << 6 is SGPR.
  EXPECT_EQ(b.lines_with("se_id 1, sh_id 0, cu_id 0, simd_id 0, wave_id 0, vm_id 0 trap false, "
                         "sq_ed_info.source SQ_EDC_INFO_SOURCE_SGPR: EDC source is SGPR or SQC data return.")
                .size(),
            1u)
      << b.machine->board();
}
