// DCN 3.1 sequencer: both tables slot by slot (and the emulation variant),
// the cold start on the DCN 1.0 sequencer rig with the DCN 3.1 register
// record (order, memory-power options, emulation writes, boot power-down of
// eDP panels, backlight to the ABMs), the HUBP and DSC power gating and the
// gating force-on, the pipe back-end reset, info frames, the system
// context and the ABM capability test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_hwseq.h"
#include "include/kernel/slab.h"
#include "tests/dc/dcn10_hwseq_init_rig.h"

namespace dcn31seq {
namespace {

using namespace orv;
using dcn10seq::Board;
using dcn10seq::ev;
using dcn10seq::Events;
using dcn10seq::n;
using dcn10seq::only;
namespace rh = regs::dcn20_hwseq;
namespace r31h = regs::dcn31_hwseq;

// Views a function table as a plain array of pointers, so that slot n is its n-th member. This
// holds only while each member is exactly one pointer wide; the static_asserts in the construct
// test pin the table sizes that the loops over this array rely on.
template <typename T>
const void* const* slots(const T& table) {
  return reinterpret_cast<const void* const*>(&table);
}
// Turns a function of whatever signature into an untyped address, so that functions with different
// parameters can stand in one expectation list and be compared with what slots() reads.
template <typename F>
const void* fp(F f) {
  return reinterpret_cast<const void*>(f);
}
// One expected table entry: the zero-based slot number and the address that has to be there. A
// slot with no entry in a list is expected to be null, so a gap in the numbers is a check as well.
struct SlotCase {
  int slot;
  const void* filler;
};

// Starts from the rig's hubbub table and replaces only what DCN 3.1 adds or changes, so the other
// entries act as in the rig. Each replacement appends a line to the shared event list; the tests
// compare that list as a whole, which turns call order and arguments into plain string checks.
inline const hubbub_funcs kHub31Funcs = [] {
  hubbub_funcs f = dcn10seq::kHubFuncs;
  f.init_watermarks = [](hubbub*) { ev("hub:init_wm"); };
  f.force_pstate_change_control = [](hubbub*, bool force, bool allow) {
    ev("hub:force_pstate:" + n(force) + ":" + n(allow));
  };
  f.slot19 = [](hubbub*) { ev("hub:init"); };
  // Logs the page table base, the frame buffer base and the default page in decimal, so a base of
  // 0x9000 shows up as 36864. The system context test reads the address conversion from this line.
  f.init_dchub_sys_ctx = [](hubbub*, const hubbub_phys_addr_config* c) {
    ev("hub:sys_ctx:" + n(long(c->gart_config.page_table_base_addr)) + ":" +
       n(long(c->system_aperture.fb_base)) + ":" + n(long(c->page_table_default_page_addr)));
    return 16;
  };
  return f;
}();
inline const clk_mgr_funcs kClk31Funcs = [] {
  clk_mgr_funcs f = dcn10seq::kClkFuncs;
  f.set_hard_max_memclk = [](clk_mgr*) { ev("clk:hard_max"); };
  return f;
}();

// Power domains DCN 3.1 gates: HUBP 0 to 3 and DSC 0 to 2.
constexpr int kDomains[] = {0, 2, 4, 6, 16, 17, 18};

// Fixture for the DCN 3.1 sequencer on the DCN 1.0 rig. The tests hand the rig's own sequencer
// object, b.hws, to the code under test, while its register addresses, shifts and masks come from
// a real DCN 3.1 record. The private function slots can thus be faked while register traffic goes
// to the DCN 3.1 places.
class Dcn31Seq : public dcn10seq::Dcn10SeqTest {
 protected:
  // Two ABMs, placed at the first two pipes of the pool. That is why the cold start logs abm:init
  // twice, and only once when pipe_count is cut to 1.
  abm abms[2]{};
  dce_hwseq* real = nullptr;  // the DCN 3.1 record of the pool's sequencer
  std::set<int> stuck;        // domains whose status never follows the gate

  void SetUp() override {
    // The base set-up has to run first: the lines below replace function tables and pool entries
    // that belong to the rig.
    Dcn10SeqTest::SetUp();
    hub.base.funcs = &kHub31Funcs;
    b.clk.funcs = &kClk31Funcs;
    // With no single pool ABM, the abm:init events can come only from the per-pipe array filled
    // below.
    pool.abm = nullptr;
    for (int i = 0; i < 2; ++i) {
      abms[i].funcs = &dcn10seq::kAbmFuncs;
      pool.multiple_abms[i] = &abms[i];
    }
    real = dcn31_hwseq_create(&ctx);
    // The lines below read through this pointer, so a failed creation has to end the set-up here.
    ASSERT_NE(real, nullptr);
    b.hws.regs = real->regs;
    b.hws.shifts = real->shifts;
    b.hws.masks = real->masks;
    for (const int d : kDomains) {
      // Plays the hardware's part of power gating: a write to a domain's config register sets that
      // domain's status at once, to 2 in the top two bits when the gate bit is set and to 0 when
      // it is clear. Writing 0x103, for example, makes status >> 30 read 2. Without this the waits
      // of the gating functions would run into their time-out. The index is multiplied by 4
      // because the hook takes a byte offset.
      regs.on_write(Reg().DOMAIN_PG_CONFIG[d] * 4, [this, d](u32, u32 v, u32) {
        // Looked up at the time of the write, so a test can add a domain to the set after SetUp
        // and still have its status stay put.
        if (stuck.count(d)) return;
        const u32 gated = (v & rh::DOMAIN_POWER_GATE.mask) ? 2u : 0u;
        poke(Reg().DOMAIN_PG_STATUS[d], gated << rh::DOMAIN_PGFSM_PWR_STATUS.shift);
      });
    }
  }
  void TearDown() override {
    kfree(real);
    Dcn10SeqTest::TearDown();
  }
  // Goes through the created record and not through b.hws, so the expected addresses stay
  // available while a test points b.hws.regs at an altered copy.
  const dcn_hwseq_reg_record& Reg() const { return *dcn_hwseq_regs(real); }
  // Writes to the sequencer's own range (segment 2, relative 0x2000-0x20FF).
  std::vector<std::pair<u32, u32>> seq_writes() const {
    std::vector<std::pair<u32, u32>> out;
    // Both ends are inclusive and absolute. Writes elsewhere, such as those of other blocks, drop
    // out, so a test can compare the full list without knowing the rest of the traffic. The order
    // of the writes is kept.
    const u32 lo = rh::SEG2_BASE + rh::kFirst, hi = rh::SEG2_BASE + rh::kLast;
    for (const auto& w : cgs.writes)
      if (w.first >= lo && w.first <= hi) out.push_back(w);
    return out;
  }
  // Empties the log only. Register contents stay, so a test can prepare values with poke, clear
  // the log and then see just the writes of the call under test.
  void clear_writes() { cgs.writes.clear(); }
};

// Compares the record with addresses built from the segment base plus the register offset. A wrong
// entry here would send the gating code to another register, so the later tests, which take their
// expected addresses from the same record, could not notice it.
TEST_F(Dcn31Seq, the_pool_record_places_the_gated_domains_and_the_memory_power_registers) {
  const u32 s2 = rh::SEG2_BASE;
  for (const int d : kDomains) {
    EXPECT_EQ(Reg().DOMAIN_PG_CONFIG[d], s2 + rh::domain_pg_config(u32(d))) << d;
    EXPECT_EQ(Reg().DOMAIN_PG_STATUS[d], s2 + rh::domain_pg_status(u32(d))) << d;
  }
  // The DPP domains and the fifth pipe's are not DCN 3.1's.
  for (const int d : {1, 3, 5, 7, 8, 9, 19})
    EXPECT_EQ(Reg().DOMAIN_PG_CONFIG[d], 0u) << d;
  EXPECT_EQ(Reg().DC_IP_REQUEST_CNTL, s2 + rh::DC_IP_REQUEST_CNTL);
  EXPECT_EQ(Reg().DMU_MEM_PWR_CNTL, s2 + r31h::DMU_MEM_PWR_CNTL);
  EXPECT_EQ(Reg().ODM_MEM_PWR_CTRL3, s2 + r31h::ODM_MEM_PWR_CTRL3);
  EXPECT_EQ(Reg().MMHUBBUB_MEM_PWR_CNTL, s2 + r31h::MMHUBBUB_MEM_PWR_CNTL);
  EXPECT_EQ(real->ctx, &ctx);
}

TEST_F(Dcn31Seq, construct_fills_both_tables_slot_by_slot_and_clears_the_rest) {
  // The slots left out, 0, 5, 9, 19, 29, 33 and 71 to 73, have to be null after construction. Slot
  // 4 is listed with the normal cold start, but the check below replaces it for each environment.
  const SlotCase pub[] = {
      {1, fp(dce110_edp_power_control)},
      {2, fp(dce110_edp_wait_for_hpd_ready)},
      {3, fp(dce110_edp_wait_for_T12)},
      {4, fp(dcn31_init_hw)},
      {6, fp(dce110_enable_accelerated_mode)},
      {7, fp(dce110_apply_ctx_to_hw)},
      {8, fp(dcn20_disable_plane)},
      {10, fp(dcn20_program_front_end_for_ctx)},
      {11, fp(dcn10_wait_for_pending_cleared)},
      {12, fp(dcn20_post_unlock_program_front_end)},
      {13, fp(dcn20_update_plane_addr)},
      {14, fp(dcn10_update_dchub)},
      {15, fp(dcn10_wait_for_mpcc_disconnect)},
      {16, fp(dce110_edp_backlight_control)},
      {17, fp(dcn20_program_triple_buffer)},
      {18, fp(dcn10_update_pending_status)},
      {20, fp(dcn20_pipe_control_lock)},
      {21, fp(dcn10_lock_all_pipes)},
      {22, fp(dcn20_set_flip_control_gsl)},
      {23, fp(dcn10_cursor_lock)},
      {24, fp(dcn10_get_position)},
      {25, fp(dcn10_get_vupdate_offset_from_vsync)},
      {26, fp(dcn10_calc_vupdate_position)},
      {27, fp(dcn10_enable_per_frame_crtc_position_reset)},
      {28, fp(dcn10_enable_timing_synchronization)},
      {30, fp(dcn10_setup_periodic_interrupt)},
      {31, fp(dcn10_set_drr)},
      {32, fp(dcn10_set_static_screen_control)},
      {34, fp(dcn20_enable_stream)},
      {35, fp(dce110_disable_stream)},
      {36, fp(dce110_blank_stream)},
      {37, fp(dcn20_unblank_stream)},
      {38, fp(dcn20_prepare_bandwidth)},
      {39, fp(dcn20_update_bandwidth)},
      {40, fp(dcn20_optimize_bandwidth)},
      {41, fp(dcn30_set_avmute)},
      {42, fp(dcn10_send_immediate_sdp_message)},
      {43, fp(dcn31_update_info_frame)},
      {44, fp(dcn20_set_dmdata_attributes)},
      {45, fp(dcn30_program_dmdata_engine)},
      {46, fp(dcn20_dmdata_status_done)},
      {47, fp(dcn10_set_cursor_position)},
      {48, fp(dcn10_set_cursor_attribute)},
      {49, fp(dcn10_set_cursor_sdr_white_level)},
      {50, fp(dcn10_program_gamut_remap)},
      {51, fp(dcn20_program_output_csc)},
      {52, fp(dcn31_init_sys_ctx)},
      {53, fp(dcn20_init_vm_ctx)},
      {54, fp(dcn30_update_writeback)},
      {55, fp(dcn30_enable_writeback)},
      {56, fp(dcn30_disable_writeback)},
      {57, fp(dcn30_mmhubbub_warmup)},
      {58, fp(dcn10_set_clock)},
      {59, fp(dcn10_get_clock)},
      {60, fp(dcn21_optimize_pwr_state)},
      {61, fp(dcn21_exit_optimized_pwr_state)},
      {62, fp(dce110_enable_audio_stream)},
      {63, fp(dce110_disable_audio_stream)},
      {64, fp(dcn10_setup_stereo)},
      {65, fp(dcn10_log_hw_state)},
      {66, fp(dcn10_get_hw_state)},
      {67, fp(dcn10_clear_status_bits)},
      {68, fp(dcn21_set_backlight_level)},
      {69, fp(dcn21_set_abm_immediate_disable)},
      {70, fp(dcn21_set_pipe)},
      {74, fp(dcn31_is_abm_supported)},
      {75, fp(dcn30_set_disp_pattern_generator)},
      {76, fp(dcn31_idle_state_restore)},
      {77, fp(dcn31_idle_state_save_init)},
      {78, fp(dcn20_update_visual_confirm_color)},
  };
  // The slots left out here are 10, 23, 28, 31 and 36, and they have to be null. The engine
  // power-down stands in this private table at slot 9; the public table gets none, which matters
  // for the boot power-down.
  const SlotCase priv[] = {
      {0, fp(dcn20_disable_stream_gating)},
      {1, fp(dcn20_enable_stream_gating)},
      {2, fp(dcn10_init_pipes)},
      {3, fp(dcn31_reset_hw_ctx_wrap)},
      {4, fp(dcn20_update_plane_addr)},
      {5, fp(dcn10_plane_atomic_disconnect)},
      {6, fp(dcn20_update_mpcc)},
      {7, fp(dcn30_set_input_transfer_func)},
      {8, fp(dcn30_set_output_transfer_func)},
      {9, fp(dce110_power_down)},
      {11, fp(dcn10_dummy_display_power_gating)},
      {12, fp(dcn20_blank_pixel_data)},
      {13, fp(dcn20_enable_stream_timing)},
      {14, fp(dce110_edp_backlight_control)},
      {15, fp(dcn20_setup_vupdate_interrupt)},
      {16, fp(dcn10_did_underflow_occur)},
      {17, fp(dcn20_init_blank)},
      {18, fp(dcn20_disable_vga)},
      {19, fp(dcn10_bios_golden_init)},
      {20, fp(dcn10_plane_atomic_power_down)},
      {21, fp(dcn20_plane_atomic_disable)},
      {22, fp(dcn31_enable_power_gating_plane)},
      {24, fp(dcn31_hubp_pg_control)},
      {25, fp(dcn31_dsc_pg_control)},
      {26, fp(dcn20_update_odm)},
      {27, fp(dcn30_program_all_writeback_pipes_in_tree)},
      {29, fp(dcn10_set_hdr_multiplier)},
      {30, fp(dcn10_verify_allow_pstate_change_high)},
      {32, fp(dcn20_wait_for_blank_complete)},
      {33, fp(dcn20_dccg_init)},
      {34, fp(dcn30_set_blend_lut)},
      {35, fp(dcn20_set_shaper_3dlut)},
  };
  // Adding or removing a member stops the build here, before the slot numbers above could shift
  // without notice or the loops could read past the end of a table.
  static_assert(sizeof(hw_sequencer_funcs) == 79 * sizeof(void*));
  static_assert(sizeof(hwseq_private_funcs) == 37 * sizeof(void*));

  // Walks every slot, listed or not, and expects null where the list has no entry. The replacement
  // is applied last and so wins over the list; a null replacement means that the slot has to be
  // empty in that environment.
  auto check = [](const char* name, const void* const* got, int count, const SlotCase* want, size_t nwant,
                  int replaced_slot, const void* replacement) {
    for (int s = 0; s < count; ++s) {
      const void* expected = nullptr;
      for (size_t k = 0; k < nwant; ++k)
        if (want[k].slot == s) expected = want[k].filler;
      if (s == replaced_slot) expected = replacement;
      EXPECT_EQ(got[s], expected) << name << " slot " << s;
    }
  };
  for (const u32 env : {DCE_ENV_PRODUCTION_DRV, DCE_ENV_FPGA_MAXIMUS}) {
    SCOPED_TRACE(env);
    ctx.dce_environment = env;
    // Stale slots of the DCN 3.0 table never survive.
    dcn30_hw_sequencer_construct(dc);
    dcn31_hw_sequencer_construct(dc);
    const bool fpga = env == DCE_ENV_FPGA_MAXIMUS;
    // Emulation changes one slot in each table: public slot 4 gets the DCN 2.0 emulation start,
    // and private slot 2, which otherwise sets up the pipes, is left null. The remaining slots
    // have to be the same in both environments.
    check("hw_sequencer_funcs", slots(dc->hwss), 79, pub, std::size(pub), 4,
          fpga ? fp(dcn20_fpga_init_hw) : fp(dcn31_init_hw));
    check("hwseq_private_funcs", slots(b.hws.funcs), 37, priv, std::size(priv), 2,
          fpga ? nullptr : fp(dcn10_init_pipes));
  }
}

// --- cold start ---------------------------------------------------------------

TEST_F(Dcn31Seq, init_hw_runs_the_cold_start_in_order) {
  // Puts recorders into the private table, so steps such as the golden init or the gating plane
  // show up as hws: events and the real functions do not run.
  b.fake_private_slots();
  pool.dccg = &b.dccg.base;
  // The backlight level read from the panel has to reach both ABMs; 0x1234 is 4660 in the expected
  // events.
  b.panels[0].level = 0x1234;
  run([&] { dcn31_init_hw(dc); });
  // The full order is fixed, not just the presence of the steps. The clock manager comes first,
  // the reference clocks are known before the link encoders start, the gating plane follows the
  // encoders, and the hubbub's closing steps come after the ABMs have their backlight level.
  const Events want = {"clk:init",     "hws:golden_init", "hws:disable_vga",     "dccg:init",    "dccg:ref:27000",
                       "hub:ref:108000", "le0:init",      "le1:init",            "le2:init",     "hws:gating_plane:1",
                       "audio0:init",  "audio1:init",     "panel0:init",         "abm:init:4660", "abm:init:4660",
                       "hub:init_wm",  "clk:wm_ranges",   "clk:hard_max",        "hub:force_pstate:0:0", "hub:init"};
  EXPECT_EQ(events, want);
  // Each clock feeds the next: the 27000 kHz crystal goes to the DCCG, whose fake answers 108000,
  // and that value goes to the hubbub, whose fake answers 54000. Three different numbers show that
  // no stage stores the value of another.
  EXPECT_EQ(pool.ref_clocks.xtalin_clock_inKhz, 27000u);
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 108000u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 54000u);
  // With no memory-power option set, these four zero writes are the only ones in the sequencer's
  // range, and they come in this order.
  const std::vector<std::pair<u32, u32>> tail = {{Reg().DIO_MEM_PWR_CTRL, 0},
                                                 {Reg().DCCG_GATE_DISABLE_CNTL, 0},
                                                 {Reg().DCCG_GATE_DISABLE_CNTL2, 0},
                                                 {Reg().DCFCLK_CNTL, 0}};
  EXPECT_EQ(seq_writes(), tail);
}

TEST_F(Dcn31Seq, init_hw_reference_clocks_without_a_dccg_or_with_invalid_firmware_info) {
  b.fake_private_slots();
  // With no DCCG to derive a clock from, both reference clocks fall back to the crystal's 27000
  // kHz.
  run([&] { dcn31_init_hw(dc); });
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 27000u);
  EXPECT_EQ(pool.ref_clocks.dchub_ref_clock_inKhz, 27000u);

  // The firmware info now carries a different crystal, 48000, but is marked invalid, so that
  // number must not turn up. The DCCG is present this time, yet its reference stays at 27000 and
  // does not become 108000: invalid info skips the derived clocks too.
  b.bios.fw_info_valid = false;
  b.bios.fw_info.crystal_frequency = 48000;
  pool.dccg = &b.dccg.base;
  run([&] { dcn31_init_hw(dc); });
  EXPECT_EQ(pool.ref_clocks.xtalin_clock_inKhz, 27000u);
  EXPECT_EQ(pool.ref_clocks.dccg_ref_clock_inKhz, 27000u);
}

TEST_F(Dcn31Seq, init_hw_memory_power_options_follow_the_option_bits) {
  // Each option bit drives one register. Bit 2 alone does nothing to the DMU register; it needs
  // the DMCU disabled in the debug options or in the config, and either one is enough. Bits 6 and
  // 0 need no second condition. The last row sets all the other bits and expects no effect.
  struct Case {
    u32 bits;
    bool dbg_no_dmcu, cfg_no_dmcu;
    u32 dmu, odm, vga;  // expected register values (0: not written)
  } cases[] = {
      {0, true, true, 0, 0, 0},
      {1u << 2, false, false, 0, 0, 0},
      {1u << 2, true, false, 0x300, 0, 0},
      {1u << 2, false, true, 0x300, 0, 0},
      {1u << 6, false, false, 0, 0x103, 0},
      {1u << 0, false, false, 0, 0, 0x2},
      {(1u << 0) | (1u << 2) | (1u << 6), true, false, 0x300, 0x103, 0x2},
      {~((1u << 0) | (1u << 2) | (1u << 6)), true, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits << " " << c.dbg_no_dmcu << c.cfg_no_dmcu);
    b.fake_private_slots();
    // Register values outlive a run, so each case has to start from zero; otherwise a value
    // written by an earlier row would pass for this one.
    for (u32 r : {Reg().DMU_MEM_PWR_CNTL, Reg().ODM_MEM_PWR_CTRL3, Reg().MMHUBBUB_MEM_PWR_CNTL}) poke(r, 0);
    // Bits of the registers outside the fields stay as they were.
    poke(Reg().DMU_MEM_PWR_CNTL, 0x1);
    dc->debug.hw_init_option_bits = c.bits;
    dc->debug.disable_dmcu = c.dbg_no_dmcu;
    dc->config.disable_dmcu = c.cfg_no_dmcu;
    clear_writes();
    run([&] { dcn31_init_hw(dc); });
    // The preset bit 0 has to survive, which shows a read-modify-write: 0x300 in the table is
    // expected as 0x301 in the register.
    EXPECT_EQ(peek(Reg().DMU_MEM_PWR_CNTL), c.dmu | 0x1);
    EXPECT_EQ(peek(Reg().ODM_MEM_PWR_CTRL3), c.odm);
    EXPECT_EQ(peek(Reg().MMHUBBUB_MEM_PWR_CNTL), c.vga);
    // The ODM register is set whole, once; none is written when no option applies.
    const auto w = seq_writes();
    const auto odm_writes = std::count_if(w.begin(), w.end(), [&](auto& x) { return x.first == Reg().ODM_MEM_PWR_CTRL3; });
    EXPECT_EQ(odm_writes, c.odm ? 1 : 0);
  }
}

TEST_F(Dcn31Seq, emulation_start_writes_the_timer_and_gating_registers_only) {
  b.fake_private_slots();
  ctx.dce_environment = DCE_ENV_FPGA_MAXIMUS;
  // All option bits are on and the DMCU is disabled, which would write the three memory-power
  // registers in a production start. That none of them appears below is therefore due to the
  // emulation environment alone.
  dc->debug.hw_init_option_bits = ~0u;
  dc->debug.disable_dmcu = true;
  run([&] { dcn31_init_hw(dc); });
  EXPECT_EQ(events, (Events{"clk:init", "hws:gating_plane:1"}));
  const std::vector<std::pair<u32, u32>> want = {{Reg().REFCLK_CNTL, 0},
                                                 {Reg().DCHUBBUB_GLOBAL_TIMER_CNTL, rh::DCHUBBUB_GLOBAL_TIMER_ENABLE.mask},
                                                 {Reg().DIO_MEM_PWR_CTRL, 0},
                                                 {Reg().DCCG_GATE_DISABLE_CNTL, 0},
                                                 {Reg().DCCG_GATE_DISABLE_CNTL2, 0},
                                                 {Reg().DCFCLK_CNTL, 0}};
  std::vector<std::pair<u32, u32>> got;
  // REFCLK_CNTL is picked by a condition of its own, because the range test of seq_writes() is not
  // relied on to include it. The result keeps the order in which the registers were written.
  for (const auto& w : cgs.writes)
    if (w.first == Reg().REFCLK_CNTL || (w.first >= rh::SEG2_BASE + rh::kFirst && w.first <= rh::SEG2_BASE + rh::kLast))
      got.push_back(w);
  EXPECT_EQ(got, want);

  // With clock gating kept off: only the DIO memory power after the timer.
  cgs.writes.clear();
  events.clear();
  // The clears of the two DCCG gating registers and of DCFCLK_CNTL have to disappear now, which
  // makes the DIO memory power write the last one in the range.
  dc->debug.disable_clock_gate = true;
  run([&] { dcn31_init_hw(dc); });
  got.clear();
  for (const auto& w : cgs.writes)
    if (w.first >= rh::SEG2_BASE + rh::kFirst && w.first <= rh::SEG2_BASE + rh::kLast) got.push_back(w);
  EXPECT_EQ(got.back(), (std::pair<u32, u32>{Reg().DIO_MEM_PWR_CTRL, 0}));
}

// An accelerated BIOS means that the display is already running, so the golden init, the VGA
// disable and the watermark init are left out and the pipes are set up instead. A boot power-down
// on a BIOS that is not accelerated takes both ways. The number after hub:sr is the self-refresh
// permission, the inverse of disable_stutter.
TEST_F(Dcn31Seq, init_hw_after_an_accelerated_bios_or_a_boot_power_down) {
  struct Case {
    bool accelerated, power_down, disable_stutter;
    Events want;
  } cases[] = {
      {false, false, false, {"hws:golden_init", "hws:disable_vga", "hub:init_wm"}},
      {true, false, false, {"hws:init_pipes", "hub:sr:1"}},
      {true, false, true, {"hws:init_pipes", "hub:sr:0"}},
      {false, true, false, {"hws:golden_init", "hws:disable_vga", "hws:init_pipes", "hub:sr:1", "hub:init_wm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.accelerated << c.power_down << c.disable_stutter);
    events.clear();
    b.fake_private_slots();
    dcn10seq::g_accelerated = c.accelerated;
    dc->config.power_down_display_on_boot = c.power_down;
    dc->debug.disable_stutter = c.disable_stutter;
    run([&] { dcn31_init_hw(dc); });
    // Keeps only the steps that differ between the cases; the full order is the subject of the
    // cold start test.
    Events got;
    for (const auto& e : events)
      if (e == "hws:disable_vga" || e == "hws:golden_init" || e == "hws:init_pipes" || e.rfind("hub:sr", 0) == 0 ||
          e == "hub:init_wm")
        got.push_back(e);
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(Dcn31Seq, boot_power_down_turns_off_every_lit_edp_panel_or_the_engine_once) {
  // A second eDP panel on link 1.
  b.links[1].connector_signal = SIGNAL_TYPE_EDP;
  // The flags say which encoders are lit and whether the backlight step exists. Each lit eDP panel
  // goes through backlight off, engine power-down and panel power off, in that order, before the
  // next panel starts. With no lit eDP panel, or without the backlight step, a lit encoder leads
  // to a single engine power-down.
  struct Case {
    const char* name;
    bool edp0, edp1, hdmi, with_steps;
    Events want;
  } cases[] = {
      {"both eDP lit", true, true, false, true,
       {"hws:backlight:0:0", "hwss:power_down", "hwss:edp_power:0:0", "hws:backlight:1:0", "hwss:power_down",
        "hwss:edp_power:1:0"}},
      {"second eDP lit", false, true, true, true, {"hws:backlight:1:0", "hwss:power_down", "hwss:edp_power:1:0"}},
      {"eDP dark, HDMI lit", false, false, true, true, {"hwss:power_down"}},
      {"nothing lit", false, false, false, true, {}},
      {"lit eDP, no backlight step", true, false, false, false, {"hwss:power_down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    b.fake_private_slots();
    dc->config.power_down_display_on_boot = true;
    b.les[0].dig_on = c.edp0;
    b.les[1].dig_on = c.edp1;
    b.les[2].dig_on = c.hdmi;
    // These public slots are set by hand for every case: the backlight slot is the one that a case
    // may leave null to force the fallback, and the DCN 3.1 table would offer no power_down.
    dc->hwss.edp_backlight_control = c.with_steps ? dcn10seq::slot::edp_backlight : nullptr;
    dc->hwss.power_down = dcn10seq::slot::power_down;
    dc->hwss.edp_power_control = dcn10seq::slot::edp_power;
    run([&] { dcn31_init_hw(dc); });
    Events got;
    for (const auto& e : events)
      if (e.rfind("hwss:", 0) == 0 || e.rfind("hws:backlight", 0) == 0) got.push_back(e);
    EXPECT_EQ(got, c.want);
  }
  // The DCN 3.1 table itself has no power_down slot: nothing is powered down.
  events.clear();
  // Construction refills the public and the private table, so the recorders have to be put back
  // into the private one before the next start.
  dcn31_hw_sequencer_construct(dc);
  b.fake_private_slots();
  b.les[0].dig_on = true;
  run([&] { dcn31_init_hw(dc); });
  EXPECT_TRUE(of("hwss:").empty());
}

TEST_F(Dcn31Seq, without_links_every_abm_starts_at_full_backlight_and_the_last_panel_wins) {
  b.fake_private_slots();
  dc->link_count = 0;
  run([&] { dcn31_init_hw(dc); });
  // With no link there is no panel to ask, so the level keeps its starting value of 65535, which
  // is 0xFFFF.
  EXPECT_EQ(of("abm"), (Events{"abm:init:65535", "abm:init:65535"}));
  EXPECT_TRUE(of("le").empty());

  events.clear();
  dc->link_count = 3;
  // Links 0 and 2 both have a panel now. The level is overwritten while the links are walked, so
  // the 20 of the later panel reaches both ABMs and the 10 of the first is lost.
  b.links[2].panel_cntl = &b.panels[2].base;
  b.panels[0].level = 10;
  b.panels[2].level = 20;
  run([&] { dcn31_init_hw(dc); });
  EXPECT_EQ(of("abm"), (Events{"abm:init:20", "abm:init:20"}));

  // Only the pool's pipes' ABMs.
  events.clear();
  pool.pipe_count = 1;
  run([&] { dcn31_init_hw(dc); });
  EXPECT_EQ(of("abm"), (Events{"abm:init:20"}));
}

TEST_F(Dcn31Seq, boot_power_down_looks_only_at_the_counted_links) {
  b.fake_private_slots();
  dc->config.power_down_display_on_boot = true;
  // All the power-down steps are available here, so an empty log can only come from the link count
  // and not from a missing function.
  dc->hwss.power_down = dcn10seq::slot::power_down;
  dc->hwss.edp_backlight_control = dcn10seq::slot::edp_backlight;
  dc->hwss.edp_power_control = dcn10seq::slot::edp_power;
  dc->link_count = 2;  // link 2 is not counted
  // Both signal kinds are tried because eDP panels and other lit encoders are handled separately,
  // and each of the two searches has to stop at the count.
  for (const signal_type s : {SIGNAL_TYPE_HDMI_TYPE_A, SIGNAL_TYPE_EDP}) {
    SCOPED_TRACE(int(s));
    events.clear();
    b.links[2].connector_signal = s;
    b.les[2].dig_on = true;
    run([&] { dcn31_init_hw(dc); });
    EXPECT_TRUE(of("hwss:").empty());
    EXPECT_TRUE(of("hws:backlight").empty());
  }
}

TEST_F(Dcn31Seq, init_hw_gates_each_dsc_by_its_instance_before_the_gating_plane) {
  b.fake_private_slots();
  b.caps.num_dsc = 2;
  // Array index and instance are made to differ on purpose: the DSC at index 0 is instance 2. The
  // events have to read 2 and then 0, so the array is walked in order but the instance number is
  // what gets passed on.
  b.dscs[0].base.inst = 2;
  b.dscs[1].base.inst = 0;
  b.hws.funcs.dsc_pg_control = dcn10seq::slot::dsc_pg;
  run([&] { dcn31_init_hw(dc); });
  EXPECT_EQ(of("hws:dsc_pg"), (Events{"hws:dsc_pg:2:0", "hws:dsc_pg:0:0"}));
  {
    // Only the counted DSCs and audio endpoints.
    Events saved = events;
    events.clear();
    b.caps.num_dsc = 1;
    pool.audio_count = 1;
    run([&] { dcn31_init_hw(dc); });
    EXPECT_EQ(of("hws:dsc_pg"), Events{"hws:dsc_pg:2:0"});
    EXPECT_EQ(of("audio"), Events{"audio0:init"});
    events = saved;
  }
  // Gives the position of an event in the log; one that is missing gets the position behind the
  // last entry.
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("le2:init"), at("hws:dsc_pg:2:0"));
  EXPECT_LT(at("hws:dsc_pg:0:0"), at("hws:gating_plane:1"));
}

// --- power gating ---------------------------------------------------------------

TEST_F(Dcn31Seq, dsc_power_gating_opens_the_request_window_only_when_it_was_closed) {
  for (const bool was_open : {false, true}) {
    SCOPED_TRACE(was_open);
    poke(Reg().DC_IP_REQUEST_CNTL, was_open ? 1u : 0u);
    // DSC gating changes only the gate bit, so 0x3 has to become 0x103. DSC instance 1 belongs to
    // domain 17, as the DSC domains start at 16.
    poke(Reg().DOMAIN_PG_CONFIG[17], 0x3);  // force-on bits stay
    clear_writes();
    run([&] { dcn31_dsc_pg_control(&b.hws, 1, false); });
    std::vector<std::pair<u32, u32>> want;
    // The request register is written only by a call that found it closed. Such a call opens it
    // before the domain write and closes it afterwards; if it was already open, it is left open
    // for whoever opened it.
    if (!was_open) want.push_back({Reg().DC_IP_REQUEST_CNTL, 1});
    want.push_back({Reg().DOMAIN_PG_CONFIG[17], 0x103});
    if (!was_open) want.push_back({Reg().DC_IP_REQUEST_CNTL, 0});
    EXPECT_EQ(seq_writes(), want);
    EXPECT_EQ(peek(Reg().DC_IP_REQUEST_CNTL), was_open ? 1u : 0u);
    EXPECT_EQ(peek(Reg().DOMAIN_PG_STATUS[17]) >> 30, 2u);
  }
  // Powering on clears the gate of that DSC's own domain.
  clear_writes();
  run([&] { dcn31_dsc_pg_control(&b.hws, 2, true); });
  EXPECT_EQ(peek(Reg().DOMAIN_PG_CONFIG[18]) & rh::DOMAIN_POWER_GATE.mask, 0u);
  // The very first write is the domain register because the last round of the loop left the
  // request window open.
  EXPECT_EQ(seq_writes()[0], (std::pair<u32, u32>{Reg().DOMAIN_PG_CONFIG[18], 0}));
}

TEST_F(Dcn31Seq, dsc_power_gating_skips_when_disabled_and_for_an_unknown_instance) {
  dc->debug.disable_dsc_power_gate = true;
  clear_writes();
  cgs.reads = 0;
  std::string log = board([&] { dcn31_dsc_pg_control(&b.hws, 0, false); });
  EXPECT_TRUE(cgs.writes.empty());
  // Not even a read takes place, so the option has to be checked before the request register is
  // looked at.
  EXPECT_EQ(cgs.reads, 0);

  dc->debug.disable_dsc_power_gate = false;
  clear_writes();
  run([&] { dcn31_dsc_pg_control(&b.hws, 3, false); });
  // Only the request window, opened and closed.
  EXPECT_EQ(seq_writes(), (std::vector<std::pair<u32, u32>>{{Reg().DC_IP_REQUEST_CNTL, 1},
                                                            {Reg().DC_IP_REQUEST_CNTL, 0}}));
}

TEST_F(Dcn31Seq, a_domain_that_never_reports_its_state_ends_the_wait_and_the_sequence_goes_on) {
  // Domain 16 belongs to DSC 0 and domain 4 to HUBP 2. Their status stays at its old value, so
  // both waits have to end by time-out, and the log has to name the function that gave up.
  stuck.insert(16);
  stuck.insert(4);
  const std::string log = board([&] {
    dcn31_dsc_pg_control(&b.hws, 0, false);
    dcn31_hubp_pg_control(&b.hws, 2, false);
  });
  EXPECT_NE(log.find("dcn31_dsc_pg_control"), std::string::npos) << log;
  EXPECT_NE(log.find("dcn31_hubp_pg_control"), std::string::npos) << log;
  EXPECT_EQ(peek(Reg().DC_IP_REQUEST_CNTL), 0u);  // closed again after the time-out
}

TEST_F(Dcn31Seq, hubp_power_gating_writes_the_whole_register_of_that_hubp_domain) {
  // HUBP n sits in domain 2n, so instance 3 is domain 6. Unlike the DSC case, the value is written
  // whole: the preset 0x3 is lost and the register ends as 0x100 or 0.
  struct Case {
    unsigned int inst;
    bool on;
    int domain;
  } cases[] = {{0, false, 0}, {1, false, 2}, {2, true, 4}, {3, false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inst);
    poke(Reg().DOMAIN_PG_CONFIG[c.domain], 0x3);  // the force-on is overwritten
    clear_writes();
    run([&] { dcn31_hubp_pg_control(&b.hws, c.inst, c.on); });
    EXPECT_EQ(seq_writes(),
              (std::vector<std::pair<u32, u32>>{{Reg().DOMAIN_PG_CONFIG[c.domain], c.on ? 0u : 0x100u}}));
    EXPECT_EQ(peek(Reg().DOMAIN_PG_STATUS[c.domain]) >> 30, c.on ? 0u : 2u);
  }
  // Beyond HUBP 3, with the option set, or without the HUBP 0 register: nothing.
  clear_writes();
  run([&] { dcn31_hubp_pg_control(&b.hws, 4, false); });
  EXPECT_TRUE(seq_writes().empty());
  dc->debug.disable_hubp_power_gate = true;
  run([&] { dcn31_hubp_pg_control(&b.hws, 0, false); });
  EXPECT_TRUE(cgs.writes.empty());
  dc->debug.disable_hubp_power_gate = false;
  cgs.reads = 0;
  // An address of 0 means that the record does not have the register. The call is for instance 1,
  // yet only the HUBP 0 entry is cleared: that entry decides for all the instances, and the
  // function has to return before it reads or writes.
  dcn_hwseq_reg_record no_pg = Reg();
  no_pg.DOMAIN_PG_CONFIG[0] = 0;
  b.hws.regs = reinterpret_cast<const dce_hwseq_registers*>(&no_pg);
  run([&] { dcn31_hubp_pg_control(&b.hws, 1, false); });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_EQ(cgs.reads, 0);
  // The altered copy is a local of this test, so the pointer has to go back to the real record
  // before the copy goes out of scope.
  b.hws.regs = real->regs;
}

TEST_F(Dcn31Seq, gating_plane_sets_the_force_on_of_the_seven_domains_in_order) {
  for (const int d : kDomains) poke(Reg().DOMAIN_PG_CONFIG[d], 0x100);
  clear_writes();
  run([&] { dcn31_enable_power_gating_plane(&b.hws, false); });
  // The HUBP domains are written as 0, 4, 2, 6 and not in rising order, followed by the three DSC
  // domains. Passing false sets the force-on bit and keeps the gate bit, so 0x100 becomes 0x101;
  // passing true takes the bit away again.
  const int order[] = {0, 4, 2, 6, 16, 17, 18};
  std::vector<std::pair<u32, u32>> want;
  for (const int d : order) want.push_back({Reg().DOMAIN_PG_CONFIG[d], 0x101});
  EXPECT_EQ(seq_writes(), want);
  run([&] { dcn31_enable_power_gating_plane(&b.hws, true); });
  for (const int d : kDomains) EXPECT_EQ(peek(Reg().DOMAIN_PG_CONFIG[d]), 0x100u) << d;
}

// --- info frames, system context, ABM ------------------------------------------------

struct InfoEnc {
  stream_encoder base{};
};
// Only the two info packet functions are filled in; the other slots stay null. The event tells
// which of the two ways a signal took.
inline const stream_encoder_funcs kInfoFuncs = [] {
  stream_encoder_funcs f{};
  f.update_hdmi_info_packets = [](stream_encoder*, const encoder_info_frame*) { ev("se:hdmi"); };
  f.update_dp_info_packets = [](stream_encoder*, const encoder_info_frame*) { ev("se:dp"); };
  return f;
}();

TEST_F(Dcn31Seq, info_frames_go_to_the_encoder_slot_of_the_stream_signal) {
  InfoEnc enc;
  enc.base.funcs = &kInfoFuncs;
  dc_stream_state stream{};
  pipe_ctx pipe{};
  pipe.stream = &stream;
  pipe.stream_res.stream_enc = &enc.base;
  // HDMI has its own packet function and the three DisplayPort kinds share the other. DVI and
  // virtual signals carry no info frames, so a null entry means that nothing may be sent.
  const struct {
    signal_type s;
    const char* want;
  } cases[] = {{SIGNAL_TYPE_HDMI_TYPE_A, "se:hdmi"}, {SIGNAL_TYPE_DISPLAY_PORT, "se:dp"},
               {SIGNAL_TYPE_DISPLAY_PORT_MST, "se:dp"}, {SIGNAL_TYPE_EDP, "se:dp"},
               {SIGNAL_TYPE_DVI_SINGLE_LINK, nullptr},  {SIGNAL_TYPE_VIRTUAL, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.s));
    events.clear();
    stream.signal = c.s;
    dcn31_update_info_frame(&pipe);
    EXPECT_EQ(events, c.want ? Events{c.want} : Events{});
  }
  // No stream: a warning and nothing sent; no encoder: nothing.
  events.clear();
  pipe.stream = nullptr;
  board([&] { dcn31_update_info_frame(&pipe); });
  pipe.stream = &stream;
  pipe.stream_res.stream_enc = nullptr;
  dcn31_update_info_frame(&pipe);
  EXPECT_TRUE(events.empty());
}

// A base given as a memory controller address is moved by the frame buffer's position: 0x9000 -
// 0x8000 + 0x1000 = 0x2000, logged as 8192. Without the flag the base passes unchanged as 36864.
// The aperture base and the default page are the same in both cases.
TEST_F(Dcn31Seq, system_context_turns_an_mc_page_table_base_into_a_physical_one) {
  dc_phy_addr_space_config pa{};
  pa.system_aperture.fb_base = 0x8000;
  pa.system_aperture.fb_offset = 0x1000;
  pa.gart_config.page_table_base_addr = 0x9000;
  pa.page_table_default_page_addr = 7;
  dcn31_init_sys_ctx(&b.hws, dc, &pa);
  pa.gart_config.base_addr_is_mc_addr = true;
  dcn31_init_sys_ctx(&b.hws, dc, &pa);
  EXPECT_EQ(events, (Events{"hub:sys_ctx:36864:32768:7", "hub:sys_ctx:8192:32768:7"}));
}

TEST_F(Dcn31Seq, abm_is_supported_for_a_stream_on_a_pipe_without_odm_neighbours) {
  dc_stream_state s{}, other{};
  auto st = std::make_unique<dc_state>();
  EXPECT_FALSE(dcn31_is_abm_supported(dc, st.get(), &s));
  st->res_ctx.pipe_ctx[0].stream = &other;
  st->res_ctx.pipe_ctx[1].stream = &s;
  // Pipes 1 and 2 form an ODM pair for the stream. One has only a next neighbour and the other
  // only a previous one, so this state shows that either link alone rules a pipe out.
  st->res_ctx.pipe_ctx[1].next_odm_pipe = &st->res_ctx.pipe_ctx[2];
  st->res_ctx.pipe_ctx[2].stream = &s;
  st->res_ctx.pipe_ctx[2].prev_odm_pipe = &st->res_ctx.pipe_ctx[1];
  EXPECT_FALSE(dcn31_is_abm_supported(dc, st.get(), &s));
  // Pipe 3 carries the same stream without neighbours, which is enough: the search has to go on
  // past the pipes that were ruled out.
  st->res_ctx.pipe_ctx[3].stream = &s;
  EXPECT_TRUE(dcn31_is_abm_supported(dc, st.get(), &s));
  pool.pipe_count = 3;  // pipe 3 is not the pool's
  EXPECT_FALSE(dcn31_is_abm_supported(dc, st.get(), &s));
}

// --- back-end reset -------------------------------------------------------------------

inline const timing_generator_funcs kResetTgFuncs = [] {
  timing_generator_funcs f = dcn10seq::kTgFuncs;
  f.set_dsc_config = [](timing_generator* tg, u32 mode, u32 bpp, u32 w) {
    ev("tg" + n(tg->inst) + ":dsc:" + n(mode) + ":" + n(bpp) + ":" + n(w));
  };
  f.disable_crtc = [](timing_generator* tg) {
    ev("tg" + n(tg->inst) + ":disable_crtc");
    return true;
  };
  f.enable_optc_clock = [](timing_generator* tg, bool on) { ev("tg" + n(tg->inst) + ":optc_clock:" + n(on)); };
  f.set_odm_bypass = [](timing_generator* tg, const dc_crtc_timing*) { ev("tg" + n(tg->inst) + ":odm_bypass"); };
  f.set_drr = [](timing_generator* tg, const drr_params* p) { ev("tg" + n(tg->inst) + ":drr:" + n(p == nullptr)); };
  return f;
}();
inline const clock_source_funcs kCsFuncs = [] {
  clock_source_funcs f{};
  f.cs_power_down = [](clock_source*) {
    ev("cs:power_down");
    return true;
  };
  return f;
}();

// Fixture for the change from the current state to a new one. A test lights pipes in the current
// state, describes the new state in next and then looks at the events and at what is left in the
// current state.
class Dcn31Reset : public Dcn31Seq {
 protected:
  std::unique_ptr<dc_state> next = std::make_unique<dc_state>();
  dc_stream_state streams[Board::kPipes]{};
  stream_encoder senc{};
  clock_source cs{};

  void SetUp() override {
    Dcn31Seq::SetUp();
    ctx.dce_environment = DCE_ENV_FPGA_MAXIMUS;  // no link layer below the reset
    cs.funcs = &kCsFuncs;
    for (int i = 0; i < Board::kPipes; ++i) otg[i].base.funcs = &kResetTgFuncs;
    // These two slots are recorders so that the first step of a pipe's reset and the gating after
    // its back end can be seen in the log.
    dc->hwss.set_abm_immediate_disable = [](pipe_ctx* p) { ev("abm_off:" + n(p->pipe_idx)); };
    b.hws.funcs.enable_stream_gating = [](orv::dc*, pipe_ctx* p) { ev("gating:" + n(p->pipe_idx)); };
  }
  pipe_ctx& cur(int i) { return b.current->res_ctx.pipe_ctx[i]; }
  // Makes pipe i look active in the current state. In the new state it sets only the index and
  // leaves the stream null, so unless a test fills in more, the pipe counts as going dark. The
  // encoder and the clock source are shared by all the lit pipes.
  void lit(int i) {
    pipe_ctx& p = cur(i);
    p.pipe_idx = u8(i);
    p.stream = &streams[i];
    p.stream_res.stream_enc = &senc;
    p.stream_res.tg = &otg[i].base;
    p.clock_source = &cs;
    next->res_ctx.pipe_ctx[i].pipe_idx = u8(i);
  }
};

TEST_F(Dcn31Reset, a_pipe_going_dark_is_reset_from_the_highest_pipe_down) {
  lit(0);
  lit(2);
  const std::string log = board([&] { dcn31_reset_hw_ctx_wrap(dc, next.get()); });
  // Pipe 2 is finished completely before pipe 0 begins. Within a pipe the ABM is turned off first,
  // then DSC, the CRTC, its clock, the ODM setting and the variable refresh are undone, and only
  // after that come the stream gating and the power-down of the old clock source.
  const Events want = {"abm_off:2", "tg2:dsc:0:0:0", "tg2:disable_crtc", "tg2:optc_clock:0", "tg2:odm_bypass",
                       "tg2:drr:1", "gating:2",      "cs:power_down",    "abm_off:0",         "tg0:dsc:0:0:0",
                       "tg0:disable_crtc", "tg0:optc_clock:0", "tg0:odm_bypass", "tg0:drr:1", "gating:0",
                       "cs:power_down"};
  EXPECT_EQ(events, want);
  EXPECT_EQ(cur(0).stream, nullptr);
  EXPECT_EQ(cur(2).stream, nullptr);
  EXPECT_NE(log.find("Reset back end for pipe 2, tg:2"), std::string::npos) << log;
}

inline const audio_funcs kResetAudioFuncs = [] {
  audio_funcs f{};
  f.az_disable = [](audio* a) { ev("audio" + n(a->inst) + ":az_disable"); };
  return f;
}();

TEST_F(Dcn31Reset, a_stream_already_off_on_an_idle_link_only_stops_its_audio) {
  // Undoes the emulation setting of the fixture, because the link and audio part of the reset has
  // to run here.
  ctx.dce_environment = DCE_ENV_PRODUCTION_DRV;
  dc_link link{};
  lit(1);
  // The stream is already off and the zeroed link has nothing going on, so the reset must not turn
  // the stream off again. What is left to do is the audio stream.
  streams[1].dpms_off = true;
  streams[1].link = &link;
  audio aud{};
  aud.funcs = &kResetAudioFuncs;
  aud.inst = 1;
  pool.audios[1] = &aud;
  pool.audio_count = 2;
  cur(1).stream_res.audio = &aud;
  dc->hwss.disable_audio_stream = [](pipe_ctx* p) { ev("audio_stream_off:" + n(p->pipe_idx)); };
  for (const bool dynamic : {false, true}) {
    SCOPED_TRACE(dynamic);
    events.clear();
    // The run before cleared the pipe's stream, so the pipe has to be lit again for each round;
    // the audio and its acquired flag are restored for the same reason.
    lit(1);
    cur(1).stream_res.audio = &aud;
    dc->caps.dynamic_audio = dynamic;
    b.current->res_ctx.is_audio_acquired[1] = true;
    run([&] { dcn31_reset_hw_ctx_wrap(dc, next.get()); });
    const Events want = {"abm_off:1",      "tg1:dsc:0:0:0", "tg1:disable_crtc", "tg1:optc_clock:0",
                         "tg1:odm_bypass", "tg1:drr:1",     "audio_stream_off:1", "audio1:az_disable",
                         "gating:1",       "cs:power_down"};
    EXPECT_EQ(events, want);
    // With dynamic audio the endpoint goes back to the pool: the pipe forgets it and its acquired
    // flag is cleared. Without it both stay, although the endpoint is disabled in either case.
    EXPECT_EQ(cur(1).stream_res.audio, dynamic ? nullptr : &aud);
    EXPECT_EQ(b.current->res_ctx.is_audio_acquired[1], !dynamic);
  }
}

TEST_F(Dcn31Reset, a_pipe_whose_new_stream_needs_reprogramming_is_reset) {
  lit(0);
  dc_stream_state other{};
  // Copies the whole pipe first, so the stream set below is the only difference between the two
  // states. Its h_total of 2200 against 0 in the old stream is what asks for reprogramming.
  next->res_ctx.pipe_ctx[0] = cur(0);
  other.timing.h_total = 2200;  // a new timing: reprogram
  next->res_ctx.pipe_ctx[0].stream = &other;
  run([&] { dcn31_reset_hw_ctx_wrap(dc, next.get()); });
  EXPECT_EQ(of("tg0:disable_crtc"), Events{"tg0:disable_crtc"});
  EXPECT_EQ(cur(0).stream, nullptr);
}

// Four reasons why a pipe is left alone, one per pipe. The empty event list shows that not even
// the first step, turning the ABM off, was reached, and the log must not mention a back-end reset.
TEST_F(Dcn31Reset, pipes_kept_secondary_or_without_an_encoder_are_not_reset) {
  lit(0);  // kept: the same stream in the new state
  next->res_ctx.pipe_ctx[0] = cur(0);
  lit(1);  // a secondary (ODM) pipe
  cur(1).prev_odm_pipe = &cur(0);
  lit(2);  // below another plane
  cur(2).top_pipe = &cur(0);
  lit(3);  // no stream encoder: only its stream is cleared
  cur(3).stream_res.stream_enc = nullptr;
  cur(3).clock_source = nullptr;
  // Pipe 3 still passes through the outer loop with its old stream, so a null gating slot and a
  // null clock source have to be accepted there.
  b.hws.funcs.enable_stream_gating = nullptr;
  const std::string log = board([&] { dcn31_reset_hw_ctx_wrap(dc, next.get()); });
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(cur(3).stream, nullptr);
  EXPECT_NE(cur(0).stream, nullptr);
  EXPECT_NE(cur(1).stream, nullptr);
  EXPECT_NE(cur(2).stream, nullptr);
  EXPECT_EQ(log.find("Reset back end"), std::string::npos) << log;
}

}  // namespace
}  // namespace dcn31seq
