// The DCN 3.0 sequencer on the real DCN 3.0 pool: the pool's construct
// installs the DCN 3.0 tables, and the emulation start-up writes the
// sequencer registers at the places the pool's record gives.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"
#include "tests/dcn30_pool/dcn30_pool_rig.h"

namespace dcn30poolseq {

class Dcn30PoolSeq : public dcn30pool::Dcn30PoolRig {};

TEST_F(Dcn30PoolSeq, the_pool_installs_the_dcn30_sequencer) {
  build();
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(dc.hwseq, nullptr);
  EXPECT_EQ(dc.hwss.init_hw, orv::dcn30_init_hw);
  EXPECT_EQ(dc.hwss.apply_idle_power_optimizations, orv::dcn30_apply_idle_power_optimizations);
  EXPECT_EQ(dc.hwseq->funcs.set_output_transfer_func, orv::dcn30_set_output_transfer_func);
  EXPECT_EQ(dc.hwseq->funcs.init_pipes, orv::dcn10_init_pipes);
}

TEST_F(Dcn30PoolSeq, emulation_start_writes_the_pool_record_registers) {
  build(0, orv::DCE_ENV_FPGA_MAXIMUS);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(dc.hwss.init_hw, orv::dcn20_fpga_init_hw);  // the table's emulation start
  dc.res_pool = pool;
  const orv::dcn_hwseq_reg_record* r = orv::dcn_hwseq_regs(dc.hwseq);
  for (const bool gating_off : {true, false}) {
    SCOPED_TRACE(gating_off);
    dc.debug.disable_clock_gate = gating_off;
    poke(r->REFCLK_CNTL, 0x55);
    poke(r->DIO_MEM_PWR_CTRL, 0x77);
    poke(r->DCCG_GATE_DISABLE_CNTL, 0x66);
    poke(r->DCFCLK_CNTL, 0x1);
    machine.run_program([&] { orv::dcn30_init_hw(&dc); });
    EXPECT_EQ(peek(r->REFCLK_CNTL), 0u);
    EXPECT_EQ(peek(r->DIO_MEM_PWR_CTRL), 0u);
    EXPECT_EQ(peek(r->DCCG_GATE_DISABLE_CNTL), gating_off ? 0x66u : 0u);
    EXPECT_EQ(peek(r->DCFCLK_CNTL) & 1u, gating_off ? 1u : 0u);
  }
  EXPECT_NE(peek(r->DCHUBBUB_GLOBAL_TIMER_CNTL) & orv::dcn_hwseq_masks(dc.hwseq)->DCHUBBUB_GLOBAL_TIMER_ENABLE, 0u);
}

}  // namespace dcn30poolseq
