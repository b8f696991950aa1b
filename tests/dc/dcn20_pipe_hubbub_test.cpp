// DCN 1.0 and 2.0 hub arbiter with the DCN 2.0 VMID contexts: watermark
// cycles and the raise/lower rule worked out by hand, self-refresh and
// p-state controls, the DCC capability answers, the apertures, the system
// and VMID contexts against the hub model, the reference clock and the VM
// status read-back.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcn20pipe_hubbub {

using dcn20pipe::kSeg2;
namespace r = orv::regs::dcn20;

// Two hubs, one per generation, are built on the same register records and driven through their
// function tables, so what one programs the other can read back. The model behind the registers
// can delay or withhold the p-state flag and the end of a VMID update. Tests preload registers
// with poke(), run a call inside the machine, then check values with peek() and the write list in
// cgs. Each hub keeps its own copy of the last watermarks, and later programming is decided
// against that copy, so the order of calls within a test matters.
constexpr orv::u32 reg(orv::u32 rel) { return r::hubbub_reg(kSeg2, rel); }
// The same register offset in the block of context id; vreg(0, 0) is where the first block begins,
// which a test below uses as a boundary.
constexpr orv::u32 vreg(orv::u32 id, orv::u32 rel) { return r::vmid_reg(kSeg2, id, rel); }

// Register offsets of watermark set 0..3 (A..D): five registers per set.
constexpr orv::u32 kUrgent = r::HUBBUB_DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_A;
constexpr orv::u32 kPteMeta = r::HUBBUB_DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_A;
constexpr orv::u32 kSrEnter = r::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_A;
constexpr orv::u32 kSrExit = r::HUBBUB_DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_A;
constexpr orv::u32 kDramClk = r::HUBBUB_DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A;
// Steps from set A to the same watermark of another set: set B (1) lies five registers on, set D
// (3) fifteen.
constexpr orv::u32 wm_reg(orv::u32 first, int set) { return reg(first + 5 * orv::u32(set)); }

class Dcn20PipeHubbub : public dcn20pipe::Dcn20PipeTest {
 protected:
  orv::dcn_hubbub_registers hregs{};
  orv::dcn_hubbub_shift shift{};
  orv::dcn_hubbub_mask mask{};
  // One register record per context. The hub keeps their addresses, so they are members of the
  // fixture and not locals of SetUp.
  orv::dcn_vmid_registers vregs[orv::DCN20_VMID_COUNT]{};
  orv::dcn_vmid_shift vshift{};
  orv::dcn_vmid_mask vmask{};
  orv::dcn20_hubbub hub2{};
  orv::dcn10_hubbub hub1{};
  orv::dc dcobj{};
  orv::clk_mgr clk{};

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    // Programming watermarks looks at debug flags and at the clock manager's p-state support, both
    // reached through ctx.dc, so this has to be wired before any test programs them.
    dcobj.clk_mgr = &clk;
    ctx.dc = &dcobj;
    orv::dcn20_hubbub_regs_init(&hregs, kSeg2);
    orv::dcn20_hubbub_shift_mask_init(&shift, &mask);
    orv::dcn20_vmid_shift_mask_init(&vshift, &vmask);
    orv::hubbub2_construct(&hub2, &ctx, &hregs, &shift, &mask);
    for (int i = 0; i < orv::DCN20_VMID_COUNT; ++i) {
      orv::dcn20_vmid_regs_init(&vregs[i], kSeg2, orv::u32(i));
      // The contexts differ only in their registers and share one shift and one mask record.
      hub2.vmid[i] = {&ctx, &vregs[i], &vshift, &vmask};
    }
    orv::hubbub1_construct(&hub1.base, &ctx, &hregs, &shift, &mask);
  }
  orv::hubbub* h2() { return &hub2.hb.base; }
  orv::hubbub* h1() { return &hub1.base; }
  orv::u32 rd(orv::u32 rel) const { return peek(reg(rel)); }

  // Every watermark of every set the same values.
  static orv::dcn_watermark_set uniform(orv::u32 urgent, orv::u32 pte, orv::u32 sr_enter, orv::u32 sr_exit,
                                        orv::u32 pstate) {
    orv::dcn_watermarks w{};
    w.urgent_ns = urgent;
    w.pte_meta_urgent_ns = pte;
    w.cstate_enter_plus_exit_ns = sr_enter;
    w.cstate_exit_ns = sr_exit;
    w.pstate_change_ns = pstate;
    return {w, w, w, w};
  }
  // Returns the hub's own answer: true means that a lower value was held back and the caller has
  // to program again once that is safe.
  bool program(orv::hubbub* h, const orv::dcn_watermark_set& wm, unsigned refclk, bool safe) {
    bool pending = false;
    machine.run_program([&] { pending = h->funcs->program_watermarks(h, &wm, refclk, safe); });
    return pending;
  }
};

// ---------------------------------------------------------------- creation

TEST_F(Dcn20PipeHubbub, dcn20_construct_stores_records_debug_index_and_detile_size) {
  EXPECT_EQ(hub2.hb.regs, &hregs);
  EXPECT_EQ(hub2.hb.base.ctx, &ctx);
  EXPECT_EQ(hub2.hb.debug_test_index_pstate, 11u);
  EXPECT_EQ(hub2.detile_buf_size, 167936u);
  const orv::hubbub_funcs* f = hub2.hb.base.funcs;
  EXPECT_NE(f->init_dchub_sys_ctx, nullptr);
  EXPECT_NE(f->init_vm_ctx, nullptr);
  EXPECT_NE(f->get_dchub_ref_freq, nullptr);
  EXPECT_NE(f->hubbub_read_state, nullptr);
  // DCN 2.0 leaves these two slots null, so code shared between generations has to test them
  // before calling.
  EXPECT_EQ(f->verify_allow_pstate_change_high, nullptr);
  EXPECT_EQ(f->force_pstate_change_control, nullptr);
  // DCN 1.0 has the p-state check but no virtual-memory contexts.
  EXPECT_NE(hub1.base.funcs->verify_allow_pstate_change_high, nullptr);
  EXPECT_EQ(hub1.base.funcs->init_vm_ctx, nullptr);
  EXPECT_EQ(hub1.base.funcs->get_dchub_ref_freq, nullptr);
}

// With this constructor only DCN 1.01 gets index 0xB; the other versions tried fall back to 7. A
// new hub is built for each row, since the index is chosen at construction.
TEST_F(Dcn20PipeHubbub, dcn10_pstate_debug_index_depends_on_the_variant) {
  const struct {
    orv::dce_version v;
    orv::u32 index;
  } cases[] = {{orv::DCN_VERSION_1_0, 7}, {orv::DCN_VERSION_1_01, 0xB}, {orv::DCN_VERSION_2_0, 7}};
  for (const auto& c : cases) {
    ctx.dce_version = c.v;
    orv::dcn10_hubbub h{};
    orv::hubbub1_construct(&h.base, &ctx, &hregs, &shift, &mask);
    EXPECT_EQ(h.debug_test_index_pstate, c.index) << int(c.v);
  }
}

// -------------------------------------------------------------- watermarks

TEST(Dcn20PipeHubbubConvert, nanoseconds_to_reference_cycles_limited_to_21_bits) {
  // Cycles are ns x MHz / 1000, truncated: 4000 x 100 / 1000 = 400. Anything above 0x1FFFFF is
  // clamped, as with 30000000 ns at 100 MHz, which would be 3,000,000 cycles.
  const struct {
    orv::u32 ns, mhz, cycles;
  } cases[] = {
      {4000, 100, 400},          {1999, 27, 53},      // 53,973 / 1000 truncated
      {0, 100, 0},               {20971, 100, 2097},  // well inside
      {20971520, 100, 0x1FFFFF},                      // 2,097,152 cycles: one above the limit
      {30000000, 100, 0x1FFFFF}, {10000000, 100, 1000000},   // by the formula (see the design notes)
  };
  for (const auto& c : cases)
    EXPECT_EQ(orv::hubbub1_convert_and_clamp(c.ns, c.mhz, 0x1FFFFF), c.cycles) << c.ns << " ns @ " << c.mhz;
}

// At 100 MHz ten nanoseconds make one cycle, so every register holds a tenth of its input. The
// five inputs differ, so a watermark written to the wrong register would show. Nothing is pending
// because every value rises from zero.
TEST_F(Dcn20PipeHubbub, first_programming_writes_every_set_in_reference_cycles) {
  const bool pending = program(h2(), uniform(4000, 2000, 9000, 7000, 12000), 100, false);
  EXPECT_FALSE(pending);
  for (int set = 0; set < 4; ++set) {
    EXPECT_EQ(peek(wm_reg(kUrgent, set)), 400u) << set;
    EXPECT_EQ(peek(wm_reg(kPteMeta, set)), 200u) << set;
    EXPECT_EQ(peek(wm_reg(kSrEnter, set)), 900u) << set;
    EXPECT_EQ(peek(wm_reg(kSrExit, set)), 700u) << set;
    EXPECT_EQ(peek(wm_reg(kDramClk, set)), 1200u) << set;
  }
  // The hub's record stays in nanoseconds, the unit in which the next request is compared.
  EXPECT_EQ(hub2.hb.watermarks.c.urgent_ns, 4000u);
  // Saturation 60 x refclk written whole; outstanding limit 180 in 24:16.
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_SAT_LEVEL), 6000u);
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND), 180u << 16);
  // Self-refresh allowed: force enable and value 0.
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL) & 0x3u, 0u);
}

// The saturation level replaces the whole register (50 x 60 = 3000, then 27 x 60 = 1620), while
// the outstanding limit changes only its own field: 180 on DCN 2.0 and 68 on DCN 1.0, with the
// bits around it kept.
TEST_F(Dcn20PipeHubbub, sat_level_and_outstanding_limit_per_generation) {
  poke(reg(r::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND), 0xFE00FFFFu);   // outside 24:16 kept
  poke(reg(r::HUBBUB_DCHUBBUB_ARB_SAT_LEVEL), 0xFFFFFFFFu);
  program(h2(), uniform(1, 1, 1, 1, 1), 50, false);
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_SAT_LEVEL), 3000u);
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND), 0xFE00FFFFu | 180u << 16);
  program(h1(), uniform(1, 1, 1, 1, 1), 27, false);
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_SAT_LEVEL), 1620u);
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DF_REQ_OUTSTAND), 0xFE00FFFFu | 68u << 16);
}

// One step of a watermark in set B, in nanoseconds. The written flag holds for both hubs; pending
// is the answer of DCN 1.0, which DCN 2.0 shares except for the p-state group.
struct RuleCase {
  orv::u32 before, after;
  bool safe;
  bool written, pending;
};

class Dcn20PipeHubbubRule : public Dcn20PipeHubbub, public ::testing::WithParamInterface<RuleCase> {};

// One watermark of each group in turn goes from `before` to `after`.
TEST_P(Dcn20PipeHubbubRule, raise_at_once_lower_only_when_safe) {
  const RuleCase c = GetParam();
  struct Group {
    // A pointer to member, so that one body can drive all five watermarks in the request and in
    // the hub's record alike.
    orv::u32 orv::dcn_watermarks::*field;
    orv::u32 first_reg;
    // False for the p-state group alone: DCN 2.0 holds a lower value back there as well but does
    // not report it.
    bool pending_counts_on_dcn20;
  } groups[] = {{&orv::dcn_watermarks::urgent_ns, kUrgent, true},
                {&orv::dcn_watermarks::pte_meta_urgent_ns, kPteMeta, true},
                {&orv::dcn_watermarks::cstate_enter_plus_exit_ns, kSrEnter, true},
                {&orv::dcn_watermarks::cstate_exit_ns, kSrExit, true},
                {&orv::dcn_watermarks::pstate_change_ns, kDramClk, false}};
  for (const Group& g : groups) {
    for (orv::hubbub* h : {h1(), h2()}) {
      const bool dcn20 = h == h2();
      orv::dcn_watermark_set wm = uniform(1000, 1000, 1000, 1000, 1000);
      wm.b.*g.field = c.before;
      // The start value is programmed as safe, so it lands whatever the previous group left in the
      // hub.
      program(h, wm, 100, true);
      const orv::u32 reg_b = wm_reg(g.first_reg, 1);
      // Without this start value the checks below would prove nothing, hence the ASSERT. 4000 ns
      // reads back as 400 cycles at 100 MHz.
      ASSERT_EQ(peek(reg_b), c.before / 10);
      cgs.writes.clear();
      wm.b.*g.field = c.after;
      const bool pending = program(h, wm, 100, c.safe);
      const bool written = !writes_to(reg_b).empty();
      EXPECT_EQ(written, c.written) << c.before << "->" << c.after << " reg " << g.first_reg << " dcn20 " << dcn20;
      // Register and record must move together. When 5000 to 4000 is held back, the register stays
      // at 500 and the record at 5000; a record that had already taken 4000 would make the next
      // request look equal, and the lower value would never be written.
      EXPECT_EQ(peek(reg_b), (c.written ? c.after : c.before) / 10);
      const orv::dcn10_hubbub* rec = dcn20 ? &hub2.hb : &hub1;
      EXPECT_EQ(rec->watermarks.b.*g.field, c.written ? c.after : c.before);
      // For the p-state group on DCN 2.0 this is false even when the row says pending.
      const bool expect_pending = c.pending && (!dcn20 || g.pending_counts_on_dcn20);
      EXPECT_EQ(pending, expect_pending) << c.before << "->" << c.after << " reg " << g.first_reg << " dcn20 " << dcn20;
      // The other sets were equal: unless safe, none of theirs is written.
      EXPECT_EQ(writes_to(wm_reg(g.first_reg, 0)).empty(), !c.safe);
      EXPECT_EQ(writes_to(wm_reg(g.first_reg, 3)).empty(), !c.safe);
    }
  }
}

// Raising is allowed at any time, since a larger margin cannot starve the display. Lowering has to
// wait until the caller says it is safe, and a safe call writes without comparing.
INSTANTIATE_TEST_SUITE_P(Cases, Dcn20PipeHubbubRule,
                         ::testing::Values(RuleCase{4000, 5000, false, true, false},    // raised
                                           RuleCase{5000, 4000, false, false, true},    // lower left pending
                                           RuleCase{5000, 4000, true, true, false},     // lowered when safe
                                           RuleCase{4000, 4000, false, false, false},   // equal: nothing
                                           RuleCase{4000, 4000, true, true, false}));   // safe writes anyway

// The exception to the rule above: when p-state support was there before and is gone now, the
// lower mark is written at once. The other three combinations hold it back.
TEST_F(Dcn20PipeHubbub, losing_pstate_support_writes_lower_pstate_marks_when_unsafe) {
  program(h2(), uniform(1000, 1000, 1000, 1000, 9000), 100, true);
  const struct {
    bool prev, now;
    bool written;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
  orv::u32 pstate = 9000;
  for (const auto& c : cases) {
    clk.clks.prev_p_state_change_support = c.prev;
    clk.clks.p_state_change_support = c.now;
    cgs.writes.clear();
    // Every row asks for 1000 ns less than what is programmed. The first goes from 9000 to 8000
    // and is written as 800 cycles; the second asks for 7000, is held back, and returns the
    // variable to 8000, so the third asks for 7000 again.
    pstate -= 1000;
    const bool pending = program(h2(), uniform(1000, 1000, 1000, 1000, pstate), 100, false);
    EXPECT_EQ(!writes_to(wm_reg(kDramClk, 2)).empty(), c.written) << c.prev << c.now;
    if (c.written) {
      EXPECT_EQ(peek(wm_reg(kDramClk, 2)), pstate / 10);
    } else {
      pstate += 1000;   // the programmed value stays
    }
    EXPECT_FALSE(pending);   // the p-state group's pending is not used
  }
}

TEST_F(Dcn20PipeHubbub, stutter_debug_flag_forbids_self_refresh) {
  poke(reg(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL), 0x31u);   // p-state force bits kept, value bit cleared
  dcobj.debug.disable_stutter = true;
  program(h2(), uniform(1, 1, 1, 1, 1), 100, false);
  // From 0x31 the value bit (bit 0) is cleared and the force enable (bit 1) set, while the p-state
  // bits 0x30 stay: 0x32.
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL), 0x32u);
  bool enabled = false;
  machine.run_program([&] { enabled = h2()->funcs->is_allow_self_refresh_enabled(h2()); });
  EXPECT_TRUE(enabled);   // reports the force-enable bit
  // The flag is looked at on each programming, so clearing it and programming again, here through
  // the other hub, drops the force: 0x30.
  dcobj.debug.disable_stutter = false;
  program(h1(), uniform(1, 1, 1, 1, 1), 100, false);
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL), 0x30u);
  machine.run_program([&] { enabled = h1()->funcs->is_allow_self_refresh_enabled(h1()); });
  EXPECT_FALSE(enabled);
}

TEST_F(Dcn20PipeHubbub, watermark_read_back_per_set) {
  orv::dcn_watermark_set wm = uniform(1000, 2000, 3000, 4000, 5000);
  // Only set D differs, so a read that used the wrong set would show 100 in place of 777.
  wm.d.urgent_ns = 7770;
  program(h2(), wm, 100, true);
  // DCN 2.0 did the programming, and both hubs have to read the same cycle counts from the shared
  // registers.
  for (orv::hubbub* h : {h1(), h2()}) {
    orv::dcn_hubbub_wm out{};
    machine.run_program([&] { h->funcs->wm_read_state(h, &out); });
    for (int set = 0; set < 4; ++set) {
      EXPECT_EQ(out.sets[set].wm_set, orv::u32(set));
      EXPECT_EQ(out.sets[set].data_urgent, set == 3 ? 777u : 100u);
      EXPECT_EQ(out.sets[set].pte_meta_urgent, 200u);
      EXPECT_EQ(out.sets[set].sr_enter, 300u);
      EXPECT_EQ(out.sets[set].sr_exit, 400u);
      EXPECT_EQ(out.sets[set].dram_clk_chanage, 500u);
    }
  }
}

// A register offset of 0 stands for a register that does not exist. The read must skip it and
// leave the field 0, not read offset 0: four sets of five make 20 reads, less the two missing, 18.
TEST_F(Dcn20PipeHubbub, read_back_skips_missing_registers) {
  program(h2(), uniform(1000, 2000, 3000, 4000, 5000), 100, true);
  hregs.DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_B = 0;   // a generation without it
  hregs.DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_C = 0;
  orv::dcn_hubbub_wm out{};
  cgs.reads = 0;
  machine.run_program([&] { h2()->funcs->wm_read_state(h2(), &out); });
  EXPECT_EQ(out.sets[1].sr_exit, 0u);
  EXPECT_EQ(out.sets[1].sr_enter, 300u);
  EXPECT_EQ(out.sets[2].pte_meta_urgent, 0u);
  EXPECT_EQ(cgs.reads, 18);
}

// ---------------------------------------------------- p-state check (DCN 1.0)

TEST_F(Dcn20PipeHubbub, pstate_check_polls_the_debug_flag) {
  // The flag is polled once per microsecond. A delay of n reads means success on read n + 1, so
  // 199 is the longest delay that still passes within 200 polls. The message about a long wait
  // starts above 180: 180 is quiet, 181 is not.
  const struct {
    int delay_reads;
    bool took_longer;
  } cases[] = {{0, false}, {150, false}, {180, false}, {181, true}, {189, true}, {199, true}};
  for (const auto& c : cases) {
    model.delay_pstate_allow(c.delay_reads);
    cgs.writes.clear();
    cgs.reads = 0;
    bool ok = false;
    const std::string board = on_board([&] { ok = h1()->funcs->verify_allow_pstate_change_high(h1()); });
    EXPECT_TRUE(ok) << c.delay_reads;
    // The debug index is selected once and not on every poll.
    EXPECT_EQ(writes_to(reg(r::HUBBUB_DCHUBBUB_TEST_DEBUG_INDEX)), std::vector<orv::u32>{7});
    EXPECT_EQ(cgs.reads, c.delay_reads + 1);
    const std::string line = "pstate took longer than expected ~" + std::to_string(c.delay_reads) + "us";
    EXPECT_EQ(board.find(line) != std::string::npos, c.took_longer) << board;
    // A check that succeeds must not leave the p-state force bits set, even after a long wait.
    EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL) & 0x30u, 0u);
  }
}

TEST_F(Dcn20PipeHubbub, pstate_never_allowed_forces_it_until_the_next_check) {
  model.hold_pstate_allow(true);
  // A recognisable value in the debug data register, because the failure message has to print what
  // was last read.
  poke(reg(r::HUBBUB_DCHUBBUB_TEST_DEBUG_DATA), 0x1234u);
  bool ok = true;
  const uint64_t t0 = machine.now_ns();
  std::string board = on_board([&] { ok = h1()->funcs->verify_allow_pstate_change_high(h1()); });
  EXPECT_FALSE(ok);
  EXPECT_GE(machine.now_ns() - t0, 200u * 1000u);   // 200 x 1 us
  // After 200 polls in vain both force bits are set, so that the memory clock change can go on.
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL) & 0x30u, 0x30u);
  EXPECT_NE(board.find("pstate TEST_DEBUG_DATA: 0x1234"), std::string::npos) << board;
  // The next check releases the force first, then finds the flag.
  model.hold_pstate_allow(false);
  // Cleared so that front() below is the first write of the second check and not one left from the
  // first.
  cgs.writes.clear();
  board = on_board([&] { ok = h1()->funcs->verify_allow_pstate_change_high(h1()); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL) & 0x30u, 0u);
  ASSERT_FALSE(cgs.writes.empty());
  // The release has to come first: while the force is still on, the flag would tell nothing about
  // the hardware's own state.
  EXPECT_EQ(cgs.writes.front().first, reg(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL));
  // And the one after that leaves the control alone.
  cgs.writes.clear();
  // The hub remembers whether it forced the p-state, so a third check has nothing to release and
  // writes no control register.
  machine.run_program([&] { ok = h1()->funcs->verify_allow_pstate_change_high(h1()); });
  EXPECT_TRUE(writes_to(reg(r::HUBBUB_DCHUBBUB_ARB_DRAM_STATE_CNTL)).empty());
}

// The request is taken on a rising edge, so bit 8 is first written as 0 and then as 1. The other
// bits (0x1005) are carried through both writes. The soft reset likewise changes bit 0 only and
// keeps 0xF0.
TEST_F(Dcn20PipeHubbub, watermark_change_pulse_and_soft_reset) {
  poke(reg(r::HUBBUB_DCHUBBUB_ARB_WATERMARK_CHANGE_CNTL), 0x1005u);
  machine.run_program([&] { orv::hubbub1_pulse_watermark_change_request(h1()); });
  EXPECT_EQ(writes_to(reg(r::HUBBUB_DCHUBBUB_ARB_WATERMARK_CHANGE_CNTL)),
            (std::vector<orv::u32>{0x1005u & ~0x100u, 0x1105u}));
  poke(reg(r::HUBBUB_DCHUBBUB_SOFT_RESET), 0xF0u);
  machine.run_program([&] { orv::hubbub1_soft_reset(h1(), true); });
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_SOFT_RESET), 0xF1u);
  machine.run_program([&] { orv::hubbub1_soft_reset(h1(), false); });
  EXPECT_EQ(rd(r::HUBBUB_DCHUBBUB_SOFT_RESET), 0xF0u);
}

// ----------------------------------------------------------- DCC capability

struct DccCase {
  // The label is printed when a row fails. The block sizes and the independent flag are looked at
  // only for a generation that reports the surface as capable.
  const char* what;
  int w, h;
  orv::u32 format, swizzle, scan;
  bool dcn10_capable, dcn20_capable;
  orv::u32 uncompressed, compressed;   // when capable (both generations agree here)
  bool independent;
};

class Dcn20PipeHubbubDcc : public Dcn20PipeHubbub, public ::testing::WithParamInterface<DccCase> {};

TEST_P(Dcn20PipeHubbubDcc, capability_by_format_swizzle_and_swath) {
  const DccCase c = GetParam();
  const orv::dc_dcc_surface_param in{c.w, c.h, c.format, c.swizzle, c.scan};
  for (orv::hubbub* h : {h1(), h2()}) {
    const bool dcn20 = h == h2();
    orv::dc_surface_dcc_cap out{};
    // Stale values are planted so that a refusal is seen to have zeroed the answer; a caller
    // reading only the struct must not find an old yes.
    out.capable = true;   // zeroed first
    out.grph.max_compressed_blk_size = 99;
    bool ok = false;
    machine.run_program([&] { ok = h->funcs->get_dcc_compression_cap(h, &in, &out); });
    const bool expect = dcn20 ? c.dcn20_capable : c.dcn10_capable;
    EXPECT_EQ(ok, expect) << c.what << " dcn20 " << dcn20;
    EXPECT_EQ(out.capable, expect) << c.what;
    if (!expect) {
      EXPECT_EQ(out.grph.max_compressed_blk_size, 0u) << c.what;
      continue;
    }
    EXPECT_EQ(out.grph.max_uncompressed_blk_size, c.uncompressed) << c.what << " dcn20 " << dcn20;
    EXPECT_EQ(out.grph.max_compressed_blk_size, c.compressed) << c.what << " dcn20 " << dcn20;
    EXPECT_EQ(out.grph.independent_64b_blks, c.independent) << c.what;
    // The one field in which the generations differ for a surface both accept.
    EXPECT_EQ(out.const_color_support, dcn20) << c.what;
  }
}

constexpr orv::u32 H = orv::SCAN_DIRECTION_HORIZONTAL, V = orv::SCAN_DIRECTION_VERTICAL,
                   U = orv::SCAN_DIRECTION_UNKNOWN;

// Twice the swath is compared with the 167,936-byte detile buffer. If it fits, full 256-byte
// requests are used. If not, the segment order along the scan decides: contiguous gives 128/128,
// non-contiguous 256/64 with independent 64-byte blocks. One pixel tips the 2-byte case: 2 x 5249
// x 8 x 2 = 167,968. An unknown scan direction takes the worse of the two.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20PipeHubbubDcc,
    ::testing::Values(
        // 2 x 3840 x 8 x 4 = 245,760 > 167,936: half requests, non-contiguous -> 256/64.
        DccCase{"3840 4-byte standard horizontal", 3840, 2160, 6, 5, H, true, true, 256, 64, true},
        DccCase{"1920x1080 4-byte", 1920, 1080, 6, 5, H, true, true, 256, 256, false},
        // Vertical: 2 x 2160 x 8 x 4 = 138,240 fits.
        DccCase{"3840x2160 vertical", 3840, 2160, 6, 5, V, true, true, 256, 256, false},
        // Vertical swath too big, vertical order contiguous -> 128/128.
        DccCase{"tall vertical", 1080, 3840, 6, 5, V, true, true, 128, 128, false},
        DccCase{"wide unknown scan", 3840, 1080, 6, 5, U, true, true, 256, 64, true},
        DccCase{"tall unknown scan", 1080, 3840, 6, 5, U, true, true, 128, 128, false},
        // 2-byte: 2 x 5248 x 8 x 2 = 167,936 is not above the buffer.
        DccCase{"2-byte at the limit", 5248, 100, 1, 5, H, true, true, 256, 256, false},
        DccCase{"2-byte above the limit", 5249, 100, 1, 5, H, true, true, 256, 64, true},
        // 8-byte standard: horizontal order n/a is not contiguous -> 256/64 when too wide.
        DccCase{"8-byte standard wide", 3840, 100, 8, 5, H, true, true, 256, 64, true},
        DccCase{"8-byte display swizzle", 1920, 1080, 10, 6, H, true, true, 256, 256, false},
        DccCase{"4-byte display swizzle", 1920, 1080, 6, 6, H, false, false, 0, 0, false},
        DccCase{"format 7 refused", 1920, 1080, 7, 5, H, false, false, 0, 0, false},
        DccCase{"format 0 refused", 1920, 1080, 0, 5, H, false, false, 0, 0, false},
        DccCase{"format 12 only on DCN 2.0", 1920, 1080, 12, 5, H, false, true, 256, 256, false},
        DccCase{"format 18 refused", 1920, 1080, 18, 5, H, false, false, 0, 0, false},
        DccCase{"linear swizzle refused", 1920, 1080, 6, 0, H, false, false, 0, 0, false},
        // Swizzle 27 (DCN 2.0 only): 2 bytes always 128/128.
        DccCase{"R_X 2-byte small", 640, 480, 1, 27, H, false, true, 128, 128, false},
        DccCase{"R_X 4-byte wide", 3840, 2160, 6, 27, H, false, true, 256, 64, true},
        DccCase{"R_X 8-byte wide", 3840, 100, 8, 27, H, false, true, 128, 128, false}));

// The half-request option refuses any surface that would need less than full 256/256 requests: the
// wide one (256/64) and the small 2-byte one with swizzle 27 (128/128). The 1920-wide surface
// still passes. DCC_DISABLE refuses even that.
TEST_F(Dcn20PipeHubbub, dcc_debug_settings) {
  const orv::dc_dcc_surface_param wide{3840, 2160, 6, 5, H};
  const orv::dc_dcc_surface_param full{1920, 1080, 6, 5, H};
  const orv::dc_dcc_surface_param rx16{640, 480, 1, 27, H};
  const struct {
    orv::dcc_option opt;
    const orv::dc_dcc_surface_param* in;
    bool capable;
  } cases[] = {{orv::DCC_DISABLE, &full, false},
               {orv::DCC_HALF_REQ_DISALBE, &wide, false},
               {orv::DCC_HALF_REQ_DISALBE, &full, true},
               {orv::DCC_HALF_REQ_DISALBE, &rx16, false},
               {orv::DCC_ENABLE, &wide, true}};
  for (const auto& c : cases) {
    dcobj.debug.disable_dcc = c.opt;
    orv::dc_surface_dcc_cap out{};
    bool ok = true;
    machine.run_program([&] { ok = h2()->funcs->get_dcc_compression_cap(h2(), c.in, &out); });
    EXPECT_EQ(ok, c.capable) << int(c.opt) << " " << c.in->surface_width;
    EXPECT_EQ(out.capable, c.capable);
  }
}

TEST(Dcn20PipeHubbubTables, swizzle_segment_orders) {
  // The segment orders are the same in both generations where both support a swizzle, so one pair
  // of columns serves for the two. Swizzle 27 exists for DCN 2.0 only and is refused there too at
  // 1 byte per element.
  const struct {
    orv::u32 swizzle, bpe;
    bool dcn10_ok, dcn20_ok;
    orv::segment_order horz, vert;
  } cases[] = {
      {5, 1, true, true, orv::segment_order__contiguous, orv::segment_order__na},
      {9, 2, true, true, orv::segment_order__non_contiguous, orv::segment_order__contiguous},
      {29, 4, true, true, orv::segment_order__non_contiguous, orv::segment_order__contiguous},
      {13, 8, true, true, orv::segment_order__na, orv::segment_order__contiguous},
      {30, 8, true, true, orv::segment_order__contiguous, orv::segment_order__non_contiguous},
      {22, 4, false, false, orv::segment_order__na, orv::segment_order__na},
      {27, 1, false, false, orv::segment_order__na, orv::segment_order__na},
      {27, 2, false, true, orv::segment_order__contiguous, orv::segment_order__contiguous},
      {27, 4, false, true, orv::segment_order__non_contiguous, orv::segment_order__contiguous},
      {27, 8, false, true, orv::segment_order__contiguous, orv::segment_order__non_contiguous},
      {1, 4, false, false, orv::segment_order__na, orv::segment_order__na},
  };
  for (const auto& c : cases) {
    for (bool dcn20 : {false, true}) {
      orv::segment_order h = orv::segment_order__na, v = orv::segment_order__na;
      const bool ok = dcn20 ? orv::hubbub2_dcc_support_swizzle(c.swizzle, c.bpe, &h, &v)
                            : orv::hubbub1_dcc_support_swizzle(c.swizzle, c.bpe, &h, &v);
      EXPECT_EQ(ok, dcn20 ? c.dcn20_ok : c.dcn10_ok) << c.swizzle << "/" << c.bpe << " dcn20 " << dcn20;
      // On a refusal the two orders mean nothing, so they are not compared.
      if (ok) {
        EXPECT_EQ(h, c.horz) << c.swizzle << "/" << c.bpe;
        EXPECT_EQ(v, c.vert) << c.swizzle << "/" << c.bpe;
      }
    }
  }
}

// -------------------------------------------------------------- apertures

TEST_F(Dcn20PipeHubbub, update_dchub_by_frame_buffer_mode) {
  const orv::u32 kFbTop = r::HUBBUB_DCHUBBUB_SDPIF_FB_TOP, kFbBase = r::HUBBUB_DCHUBBUB_SDPIF_FB_BASE,
                 kAgpBase = r::HUBBUB_DCHUBBUB_SDPIF_AGP_BASE, kAgpBot = r::HUBBUB_DCHUBBUB_SDPIF_AGP_BOT,
                 kAgpTop = r::HUBBUB_DCHUBBUB_SDPIF_AGP_TOP;
  // Chosen so that each address gives a different number after the shift. The top is inclusive:
  // start plus size minus 1, which is why it ends in 3F on DCN 2.0 and FF on DCN 1.0.
  constexpr orv::u64 kPhys = 0x0000000123000000ull, kMc = 0x0000008000000000ull, kSize = 0x40000000ull;
  // Mode 0 closes the AGP aperture by putting its bottom above its top and leaves the frame buffer
  // alone. Mode 1 closes the frame buffer in the same way and opens AGP. Mode 2 opens AGP and
  // keeps the frame buffer. Any other value writes nothing.
  const struct {
    bool dcn20;
    orv::u32 mode;
    orv::u32 fb_top, fb_base, agp_base, agp_bot, agp_top;
  } cases[] = {
      // Shift 24 on DCN 2.0: phys 0x123000000 >> 24 = 0x123; mc 0x80_0000_0000 >> 24 = 0x8000;
      // top (0x80_3FFF_FFFF) >> 24 = 0x803F.
      {true, 0, 0xAAAA, 0xBBBB, 0, 0xFFFFFF, 0},
      {true, 1, 0, 0xFFFFFF, 0x123, 0x8000, 0x803F},
      {true, 2, 0xAAAA, 0xBBBB, 0x123, 0x8000, 0x803F},
      {true, 3, 0xAAAA, 0xBBBB, 0x5555, 0x5555, 0x5555},
      // Shift 22 on DCN 1.0: 0x48C, 0x20000, 0x200FF.
      {false, 0, 0xAAAA, 0xBBBB, 0, 0x3FFFF, 0},
      {false, 1, 0, 0xFFFF, 0x48C, 0x20000, 0x200FF},
      {false, 2, 0xAAAA, 0xBBBB, 0x48C, 0x20000, 0x200FF},
      {false, 7, 0xAAAA, 0xBBBB, 0x5555, 0x5555, 0x5555},
  };
  for (const auto& c : cases) {
    // Preloaded marks: a register that still holds its mark afterwards was not written.
    poke(reg(kFbTop), 0xAAAA);
    poke(reg(kFbBase), 0xBBBB);
    for (orv::u32 a : {kAgpBase, kAgpBot, kAgpTop}) poke(reg(a), 0x5555);
    cgs.writes.clear();
    orv::dchub_init_data d{kPhys, kMc, kSize, orv::dchub_fb_mode(c.mode), false, true};
    orv::hubbub* h = c.dcn20 ? h2() : h1();
    machine.run_program([&] { h->funcs->update_dchub(h, &d); });
    const std::string what = std::to_string(c.dcn20) + "/" + std::to_string(c.mode);
    EXPECT_EQ(rd(kFbTop), c.fb_top) << what;
    EXPECT_EQ(rd(kFbBase), c.fb_base) << what;
    EXPECT_EQ(rd(kAgpBase), c.agp_base) << what;
    EXPECT_EQ(rd(kAgpBot), c.agp_bot) << what;
    EXPECT_EQ(rd(kAgpTop), c.agp_top) << what;
    if (c.mode > 2) EXPECT_TRUE(cgs.writes.empty()) << what;
    // The two flags flip in every mode, even an unknown one: the data counts as used and must not
    // be applied a second time.
    EXPECT_TRUE(d.dchub_initialized) << what;
    EXPECT_FALSE(d.dchub_info_valid) << what;
  }
}

TEST_F(Dcn20PipeHubbub, update_dchub_without_frame_buffer_register) {
  // Offset 0 marks the register as absent. The call gives up before any write and leaves both
  // flags as they were, so the data is still marked as waiting.
  hregs.DCHUBBUB_SDPIF_FB_TOP = 0;
  orv::dchub_init_data d{};
  d.dchub_info_valid = true;
  std::string board = on_board([&] { h1()->funcs->update_dchub(h1(), &d); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;   // DCN 1.0 warns
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_FALSE(d.dchub_initialized);
  EXPECT_TRUE(d.dchub_info_valid);
}

// ------------------------------------------------------ system and VMID contexts

TEST_F(Dcn20PipeHubbub, system_context_apertures_default_page_and_gart_as_vmid0) {
  // The aperture registers take address bits from 24 up: 0x80FF000000 becomes 0x80FF. The default
  // page is stored by page number split in two: 0xA12345678000 is page 0xA12345678, of which 0xA
  // goes to the high register and 0x12345678 to the low one.
  orv::hubbub_phys_addr_config pa{};
  pa.system_aperture.fb_base = 0x0000008000000000ull;
  pa.system_aperture.fb_top = 0x00000080FF000000ull;
  pa.system_aperture.fb_offset = 0x0000000012000000ull;
  pa.system_aperture.agp_bot = 0x0000000100000000ull;
  pa.system_aperture.agp_top = 0x00000001FF000000ull;
  pa.system_aperture.agp_base = 0x0000000034000000ull;
  pa.page_table_default_page_addr = 0x0000A12345678000ull;
  pa.gart_config.page_table_start_addr = 0x0000000C00000000ull;
  pa.gart_config.page_table_end_addr = 0x0000000C3FFFF000ull;
  pa.gart_config.page_table_base_addr = 0x00000012ABCDE000ull;
  int n = 0;
  machine.run_program([&] { n = h2()->funcs->init_dchub_sys_ctx(h2(), &pa); });
  // The return value is the number of VMID contexts, which the caller can hand out.
  EXPECT_EQ(n, 16);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_FB_LOCATION_BASE), 0x8000u);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_FB_LOCATION_TOP), 0x80FFu);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_FB_OFFSET), 0x12u);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_AGP_BOT), 0x100u);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_AGP_TOP), 0x1FFu);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_AGP_BASE), 0x34u);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_DEFAULT_ADDR_MSB), 0xAu);          // bits 47:44
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_DEFAULT_ADDR_LSB), 0x12345678u);   // bits 43:12
  // GART: page numbers 0xC00000 .. 0xC3FFFF, depth 0, 4 KB blocks.
  EXPECT_EQ(peek(vreg(0, r::VMID_PAGE_TABLE_START_ADDR_HI32)), 0u);
  EXPECT_EQ(peek(vreg(0, r::VMID_PAGE_TABLE_START_ADDR_LO32)), 0xC00000u);
  EXPECT_EQ(peek(vreg(0, r::VMID_PAGE_TABLE_END_ADDR_LO32)), 0xC3FFFFu);
  EXPECT_EQ(peek(vreg(0, r::VMID_CNTL)), 0u);
  EXPECT_EQ(peek(vreg(0, r::VMID_PAGE_TABLE_BASE_ADDR_HI32)), 0x12u);
  EXPECT_EQ(peek(vreg(0, r::VMID_PAGE_TABLE_BASE_ADDR_LO32)), 0xABCDE000u | 1u);   // taken
}

// Start equal to end means that there is no GART. The apertures and the default page are still
// programmed and the count is still 16, but context 0 is left alone.
TEST_F(Dcn20PipeHubbub, system_context_with_empty_gart_programs_no_vmid) {
  orv::hubbub_phys_addr_config pa{};
  pa.system_aperture.fb_base = 0x0000008000000000ull;
  pa.gart_config.page_table_start_addr = 0x1000;
  pa.gart_config.page_table_end_addr = 0x1000;
  pa.page_table_default_page_addr = 0x5000;
  int n = 0;
  machine.run_program([&] { n = h2()->funcs->init_dchub_sys_ctx(h2(), &pa); });
  EXPECT_EQ(n, 16);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_FB_LOCATION_BASE), 0x8000u);
  EXPECT_EQ(rd(r::HUBBUB_DCN_VM_DEFAULT_ADDR_LSB), 5u);
  for (const auto& w : cgs.writes) {
    // The VMID blocks lie above the system registers, so any write below the first block cannot
    // belong to a context.
    EXPECT_LT(w.first, vreg(0, 0));
  }
  // Six aperture registers and the two halves of the default page address.
  EXPECT_EQ(cgs.writes.size(), 8u);
}

// The block code is the power of two above 4 KB (32768 is 3, 65536 is 4) and the depth code is the
// depth minus 1. Anything outside the known values gets code 0 and a warning, and the context is
// still programmed.
struct VmCase {
  orv::u32 block_bytes, depth;
  orv::u32 block_code, depth_code;
  bool warns;
};

class Dcn20PipeHubbubVm : public Dcn20PipeHubbub, public ::testing::WithParamInterface<VmCase> {};

TEST_P(Dcn20PipeHubbubVm, vm_context_codes_addresses_and_write_order) {
  const VmCase c = GetParam();
  orv::hubbub_virt_addr_config va{};
  va.page_table_start_addr = 0x0000001234567000ull;   // page 0x1234567
  va.page_table_end_addr = 0x000034FFFFFFF000ull;     // page 0x3_4FFFFFFF: high 4 bits 3
  va.page_table_block_size_in_bytes = c.block_bytes;
  va.page_table_depth = c.depth;
  va.page_table_base_addr = 0x0000007700FED000ull;
  const std::string board = on_board([&] { h2()->funcs->init_vm_ctx(h2(), &va, 5); });
  // Depth sits from bit 1 and block size from bit 3: 64 KB with two levels gives 1 << 1 | 4 << 3 =
  // 0x22.
  EXPECT_EQ(peek(vreg(5, r::VMID_CNTL)), c.depth_code << 1 | c.block_code << 3) << c.block_bytes << "/" << c.depth;
  EXPECT_EQ(peek(vreg(5, r::VMID_PAGE_TABLE_START_ADDR_HI32)), 0u);
  EXPECT_EQ(peek(vreg(5, r::VMID_PAGE_TABLE_START_ADDR_LO32)), 0x1234567u);
  EXPECT_EQ(peek(vreg(5, r::VMID_PAGE_TABLE_END_ADDR_HI32)), 3u);
  EXPECT_EQ(peek(vreg(5, r::VMID_PAGE_TABLE_END_ADDR_LO32)), 0x4FFFFFFFu);
  EXPECT_EQ(peek(vreg(5, r::VMID_PAGE_TABLE_BASE_ADDR_HI32)), 0x77u);
  // The address written ends in 0; bit 0 is set by the hardware model once it has taken the
  // update, which is what the call waits for.
  EXPECT_EQ(peek(vreg(5, r::VMID_PAGE_TABLE_BASE_ADDR_LO32)), 0x00FED001u);
  const std::vector<orv::u32> order = write_order();
  // The low word of the base address has to be last. It is the write that starts the update, so
  // range, depth and block size must already be in place; within each address the high word goes
  // before the low one.
  const std::vector<orv::u32> expected = {
      vreg(5, r::VMID_PAGE_TABLE_START_ADDR_HI32), vreg(5, r::VMID_PAGE_TABLE_START_ADDR_LO32),
      vreg(5, r::VMID_PAGE_TABLE_END_ADDR_HI32),   vreg(5, r::VMID_PAGE_TABLE_END_ADDR_LO32),
      vreg(5, r::VMID_CNTL),                       vreg(5, r::VMID_PAGE_TABLE_BASE_ADDR_HI32),
      vreg(5, r::VMID_PAGE_TABLE_BASE_ADDR_LO32)};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(board.find("WARNING") != std::string::npos, c.warns) << board;
  EXPECT_EQ(board.find("Timeout"), std::string::npos) << board;
}

INSTANTIATE_TEST_SUITE_P(Cases, Dcn20PipeHubbubVm,
                         ::testing::Values(VmCase{65536, 2, 4, 1, false},   // 64 KB, 2 levels
                                           VmCase{4096, 1, 0, 0, false},
                                           VmCase{32768, 3, 3, 2, false},
                                           VmCase{65536, 4, 4, 3, false},
                                           VmCase{8192, 2, 0, 1, true},     // unknown size: 4 KB code
                                           VmCase{4096, 0, 0, 0, true},     // depth out of range
                                           VmCase{4096, 5, 0, 0, true}));

// 16 is one past the last context and -1 is below the first. Both have to be refused before they
// index the sixteen register records; the configuration itself is valid, so the index is the only
// reason.
TEST_F(Dcn20PipeHubbub, vm_context_outside_the_sixteen_is_refused) {
  orv::hubbub_virt_addr_config va{};
  va.page_table_block_size_in_bytes = 4096;
  va.page_table_depth = 1;
  for (int vmid : {16, -1}) {
    const std::string board = on_board([&] { h2()->funcs->init_vm_ctx(h2(), &va, vmid); });
    EXPECT_TRUE(cgs.writes.empty()) << vmid;
  }
}

// The wait polls up to 10000 times, 5 us apart, which makes the 50 ms. It then reports once and
// returns, so a stuck context does not hang the caller.
TEST_F(Dcn20PipeHubbub, vm_context_update_that_never_completes_times_out_after_50ms) {
  model.hold_vmid_update(true);
  orv::hubbub_virt_addr_config va{};
  va.page_table_block_size_in_bytes = 4096;
  va.page_table_depth = 1;
  va.page_table_base_addr = 0x1000;
  cgs.reads = 0;
  const uint64_t t0 = machine.now_ns();
  const std::string board = on_board([&] { h2()->funcs->init_vm_ctx(h2(), &va, 3); });
  EXPECT_EQ(cgs.reads, 10000);
  EXPECT_GE(machine.now_ns() - t0, 50u * 1000u * 1000u);
  EXPECT_EQ(dctest::count_of(board, "[drm] Timeout while waiting for GPUVM context update"), 1) << board;
  EXPECT_NE(board.find("WARNING"), std::string::npos);
  // Released: the next set-up completes on the first read.
  model.hold_vmid_update(false);
  // The read count is the measure here: a model that answers at once must cost a single poll and
  // no delay.
  cgs.reads = 0;
  machine.run_program([&] { h2()->funcs->init_vm_ctx(h2(), &va, 3); });
  EXPECT_EQ(cgs.reads, 1);
}

// -------------------------------------------------- reference clock, VM status

TEST_F(Dcn20PipeHubbub, dchub_reference_frequency) {
  // The clock is halved only when the timer is enabled and the divider is 2; otherwise it passes
  // through. The warning depends on the result: 40000 and 60000 are quiet, while 39999, 24000 and
  // 100000 warn. The value is returned in either case.
  const struct {
    orv::u32 cntl;   // enable bit 12, divider 3:0
    unsigned dccg_khz, dchub_khz;
    bool warns;
  } cases[] = {
      {0x1002, 100000, 50000, false}, {0x1001, 100000, 100000, true}, {0x1001, 48000, 48000, false},
      {0x1002, 48000, 24000, true},   {0x0002, 100000, 100000, true}, {0x1003, 60000, 60000, false},
      {0x1002, 120000, 60000, false}, {0x1002, 80000, 40000, false},  {0x1002, 79998, 39999, true},
  };
  for (const auto& c : cases) {
    poke(reg(r::HUBBUB_DCHUBBUB_GLOBAL_TIMER_CNTL), c.cntl);
    unsigned out = 0;
    const std::string board = on_board([&] { h2()->funcs->get_dchub_ref_freq(h2(), c.dccg_khz, &out); });
    EXPECT_EQ(out, c.dchub_khz) << std::hex << c.cntl << std::dec << " " << c.dccg_khz;
    EXPECT_EQ(board.find("WARNING") != std::string::npos, c.warns) << c.dccg_khz << board;
  }
}

TEST_F(Dcn20PipeHubbub, vm_status_read_back) {
  poke(reg(r::HUBBUB_DCHUBBUB_VM_STATUS0), 0x0000ABCDu);
  poke(reg(r::HUBBUB_DCHUBBUB_VM_STATUS1), 0x12345678u);
  // The bits between the named fields are set as well (F at the top, A in 23:20), so a mask that
  // is too wide would spoil the pipe or the VMID.
  poke(reg(r::HUBBUB_DCN_VM_FAULT_STATUS), 0xF7A9BEEFu);   // pipe 7 (27:24), VMID 9 (19:16), status 0xBEEF
  // The mode is bit 1 of this register, so 0x2 must come back as 1.
  poke(reg(r::HUBBUB_DCN_VM_FAULT_CNTL), 0x2u);
  orv::dcn_hubbub_state st{};
  machine.run_program([&] { h2()->funcs->hubbub_read_state(h2(), &st); });
  EXPECT_EQ(st.vm_fault_addr_msb, 0xABCDu);
  EXPECT_EQ(st.vm_fault_addr_lsb, 0x12345678u);
  EXPECT_EQ(st.vm_error_status, 0xBEEFu);
  EXPECT_EQ(st.vm_error_vmid, 9u);
  EXPECT_EQ(st.vm_error_pipe, 7u);
  EXPECT_EQ(st.vm_error_mode, 1u);
  // Registers a generation lacks leave their words alone.
  hregs.DCN_VM_FAULT_STATUS = 0;
  hregs.DCHUBBUB_VM_STATUS1 = 0;
  orv::dcn_hubbub_state st2{};
  // Nonzero starting values, since a word that was skipped and one that was read as 0 would
  // otherwise look alike. The fault address's high word, whose register is still there, must be
  // read as before.
  st2.vm_error_pipe = 42;
  st2.vm_fault_addr_lsb = 43;
  machine.run_program([&] { h2()->funcs->hubbub_read_state(h2(), &st2); });
  EXPECT_EQ(st2.vm_error_pipe, 42u);
  EXPECT_EQ(st2.vm_fault_addr_lsb, 43u);
  EXPECT_EQ(st2.vm_fault_addr_msb, 0xABCDu);
}

}  // namespace dcn20pipe_hubbub
