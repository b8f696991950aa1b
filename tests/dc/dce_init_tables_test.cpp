// The DCE sequencer tables of each generation, the DCE 12 hub and XGMI
// helpers and the BIOS pipe power gating of DCE 11.0, 11.2 and 10.0.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce120_dchub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_pipe_gating.h"
#include "tests/dc/dce_init_rig.h"

namespace dceinit {
namespace {

using namespace orv;
namespace pg = regs::dce_pipe_gating;
namespace hub = regs::dce120_dchub;

// Counts the filled slots of a table of function pointers.
template <typename T>
int filled(const T& table) {
  // Views the table as an array of pointers. This holds only while the table consists of nothing
  // but function pointers the size of void*; a member of another kind would spoil the count.
  const void* const* p = reinterpret_cast<const void* const*>(&table);
  int n = 0;
  for (size_t i = 0; i < sizeof(T) / sizeof(void*); ++i) n += p[i] != nullptr;
  return n;
}

TEST_F(DceInitTest, generation_tables_start_from_the_dce110_table_and_override_their_slots) {
  // These fields are the slots in which the generations differ. DCE 11.0, 11.2 and 12 use the
  // dce110 bandwidth pair, and 10, 8 and 6 the dce100 pair. DCE 6 also has its own lock and
  // surface functions, and only DCE 12 fills update_dchub.
  struct Case {
    const char* name;
    // The fixture has a member called dc that hides the type name here, so the type is written
    // with its namespace.
    void (*construct)(orv::dc*);
    decltype(hw_sequencer_funcs::prepare_bandwidth) prepare, optimize;
    decltype(hw_sequencer_funcs::pipe_control_lock) lock;
    decltype(hw_sequencer_funcs::apply_ctx_for_surface) surface;
    decltype(hw_sequencer_funcs::update_dchub) dchub;
    decltype(hwseq_private_funcs::enable_display_power_gating) gating;
  } cases[] = {
      {"dce110", dce110_hw_sequencer_construct, dce110_prepare_bandwidth, dce110_optimize_bandwidth,
       dce_pipe_control_lock, dce110_apply_ctx_for_surface, nullptr, dce110_enable_display_power_gating},
      {"dce112", dce112_hw_sequencer_construct, dce110_prepare_bandwidth, dce110_optimize_bandwidth,
       dce_pipe_control_lock, dce110_apply_ctx_for_surface, nullptr, dce112_enable_display_power_gating},
      {"dce120", dce120_hw_sequencer_construct, dce110_prepare_bandwidth, dce110_optimize_bandwidth,
       dce_pipe_control_lock, dce110_apply_ctx_for_surface, dce120_update_dchub, dce120_enable_display_power_gating},
      {"dce100", dce100_hw_sequencer_construct, dce100_prepare_bandwidth, dce100_optimize_bandwidth,
       dce_pipe_control_lock, dce110_apply_ctx_for_surface, nullptr, dce100_enable_display_power_gating},
      {"dce80", dce80_hw_sequencer_construct, dce100_prepare_bandwidth, dce100_optimize_bandwidth,
       dce_pipe_control_lock, dce110_apply_ctx_for_surface, nullptr, dce100_enable_display_power_gating},
      {"dce60", dce60_hw_sequencer_construct, dce100_prepare_bandwidth, dce100_optimize_bandwidth,
       dce60_pipe_control_lock, dce60_apply_ctx_for_surface, nullptr, dce100_enable_display_power_gating},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stale slots from an earlier table are cleared.
    dc.hwss.power_down = dce110_power_down;
    // None of the constructors fills these slots, so anything left in them after the call would be
    // the stale value. Which function is planted does not matter, only that it is not null.
    dc.hwss.hardware_release = dce110_power_down;
    hws.funcs.dpp_pg_control = [](dce_hwseq*, unsigned, bool) {};
    c.construct(&dc);
    // DCE 12 has one slot more because of update_dchub. A slot added to or removed from the common
    // table changes these totals for every generation.
    EXPECT_EQ(filled(dc.hwss), c.dchub ? 37 : 36);
    EXPECT_EQ(filled(hws.funcs), 10);
    EXPECT_EQ(dc.hwss.power_down, nullptr);
    EXPECT_EQ(dc.hwss.hardware_release, nullptr);
    EXPECT_EQ(dc.hwss.edp_wait_for_T12, nullptr);
    EXPECT_EQ(hws.funcs.dpp_pg_control, nullptr);
    EXPECT_EQ(dc.hwss.init_hw, dce110_init_hw);
    EXPECT_EQ(dc.hwss.enable_accelerated_mode, dce110_enable_accelerated_mode);
    EXPECT_EQ(dc.hwss.apply_ctx_to_hw, dce110_apply_ctx_to_hw);
    EXPECT_EQ(dc.hwss.set_pipe, dce110_set_pipe);
    EXPECT_EQ(dc.hwss.prepare_bandwidth, c.prepare);
    EXPECT_EQ(dc.hwss.optimize_bandwidth, c.optimize);
    EXPECT_EQ(dc.hwss.pipe_control_lock, c.lock);
    // Cursor updates take the same lock function as pipe updates, so a generation that replaces
    // one must replace both.
    EXPECT_EQ(dc.hwss.cursor_lock, c.lock);
    EXPECT_EQ(dc.hwss.apply_ctx_for_surface, c.surface);
    EXPECT_EQ(dc.hwss.update_dchub, c.dchub);
    EXPECT_EQ(hws.funcs.enable_display_power_gating, c.gating);
    // The power-down belongs to the private table. The public slot of the same name was checked to
    // be null above.
    EXPECT_EQ(hws.funcs.power_down, dce110_power_down);
    EXPECT_EQ(hws.funcs.enable_stream_timing, dce110_enable_stream_timing);
  }
}

TEST_F(DceInitTest, a_dc_without_a_sequencer_object_gets_its_public_table) {
  // With no sequencer object there is no private table to fill. The constructor must check for
  // null before touching it and still complete the public table, including the DCE 6 overrides.
  dc.hwseq = nullptr;
  dce60_hw_sequencer_construct(&dc);
  EXPECT_EQ(dc.hwss.pipe_control_lock, dce60_pipe_control_lock);
  EXPECT_EQ(filled(dc.hwss), 36);
}

TEST_F(DceInitTest, dce120_hub_apertures_follow_the_frame_buffer_mode) {
  // The expected register values for one mode. For the ZFB modes the bottom is 0x80000000 >> 22 =
  // 0x200, and the top is the last byte, 0x8FFFFFFF >> 22 = 0x23F, so it is inclusive. The
  // local-only mode puts the bottom above the top, which leaves an empty window. Mode 7 matches no
  // case and writes nothing.
  struct Case {
    u32 mode;
    bool writes_location;
    u32 agp_base, agp_bot, agp_top;
    bool writes_agp;
  } cases[] = {
      // 4 MB units: base 0x1_2340_0000 >> 22 = 0x48D; window 0x8000_0000 + 256 MB.
      {FRAME_BUFFER_MODE_ZFB_ONLY, true, 0x48D, 0x200, 0x23F, true},
      {FRAME_BUFFER_MODE_MIXED_ZFB_AND_LOCAL, false, 0x48D, 0x200, 0x23F, true},
      {FRAME_BUFFER_MODE_LOCAL_ONLY, false, 0, 0x3FFFF, 0, true},
      {7, false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Fill the registers with junk first, so that an expected zero must have been written by the
    // call and is not just a leftover.
    for (u32 r : {hub::mmDCHUB_FB_LOCATION, hub::mmDCHUB_AGP_BASE, hub::mmDCHUB_AGP_BOT, hub::mmDCHUB_AGP_TOP})
      poke(r, 0xDEAD0000u | r);
    clear_log();
    dchub_init_data d{};
    d.zfb_phys_addr_base = 0x123400000ull;
    d.zfb_mc_base_addr = 0x80000000ull;
    d.zfb_size_in_byte = 256ull << 20;
    d.fb_mode = static_cast<dchub_fb_mode>(c.mode);
    d.dchub_info_valid = true;
    machine.run_program([&] { dce120_update_dchub(&hws, &d); });
    // Both flags change in every row, even for the unknown mode: the data counts as consumed
    // whether or not a register was written.
    EXPECT_TRUE(d.dchub_initialized);
    EXPECT_FALSE(d.dchub_info_valid);
    // A base above the top describes an empty local range. Only the ZFB-only mode does this; the
    // mixed mode must leave the local range as it was.
    if (c.writes_location) EXPECT_EQ(peek(hub::mmDCHUB_FB_LOCATION), 0x0000FFFFu);  // top 0, base 0xFFFF
    else EXPECT_TRUE(writes_to(hub::mmDCHUB_FB_LOCATION).empty());
    if (c.writes_agp) {
      EXPECT_EQ(peek(hub::mmDCHUB_AGP_BASE), c.agp_base);
      EXPECT_EQ(peek(hub::mmDCHUB_AGP_BOT), c.agp_bot);
      EXPECT_EQ(peek(hub::mmDCHUB_AGP_TOP), c.agp_top);
    } else {
      EXPECT_TRUE(cgs.writes.empty());
    }
  }
}

TEST_F(DceInitTest, dce121_xgmi_is_the_lfb_region_field) {
  // The result depends on the low three bits alone. 0xFFFFFFF8 sets every other bit and still
  // reads as off, while 1 and 4 each set one bit of the field and read as on.
  for (auto [value, want] : {std::pair<u32, bool>{0, false}, {0xFFFFFFF8u, false}, {1, true}, {4, true}}) {
    poke(hub::mmMC_VM_XGMI_LFB_CNTL, value);
    bool got = !want;
    machine.run_program([&] { got = dce121_xgmi_enabled(&hws); });
    EXPECT_EQ(got, want) << value;
  }
}

TEST_F(DceInitTest, dce120_power_gating_touches_nothing_and_reports_false) {
  clear_log();
  bool r = true;
  // The result starts out true, so the false must come from the call. Even the initialising
  // control reaches neither the BIOS nor a register.
  machine.run_program([&] { r = dce120_enable_display_power_gating(&dc, 0, &bios.base, PIPE_GATING_CONTROL_INIT); });
  EXPECT_FALSE(r);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(cgs.writes.empty());
}

// One gating call: the BIOS commands, the controller register cleared, the
// PTE request register and the result.
struct GatingCase {
  const char* name;
  decltype(hwseq_private_funcs::enable_display_power_gating) fn;
  u8 controller;
  // 0 powers the pipe up, 1 gates it and 2 is the initialisation.
  u32 control;
  std::vector<std::string> bios;  // expected commands
  int cleared_block;              // controller block whose 0x1BBE register is written, -1 none
  bool pte;                       // PTE request register initialised
};

TEST_F(DceInitTest, pipe_power_gating_per_generation) {
  // The BIOS number is the controller plus 1. Initialising any controller but 0 skips the BIOS
  // call and the controller register yet still reports success. On 11.0 and 11.2 the PTE request
  // is set up on initialisation and power-up, not on gating. Block offsets differ by generation:
  // controller 3 is at 0x2C00 on 11.0 and at 0x2600 on 11.2.
  const GatingCase cases[] = {
      // DCE 11.0: controller 0 initialises; others only the PTE registers.
      {"110 init c0", dce110_enable_display_power_gating, 0, 2, {"bios:gate:1:2"}, 0x0, true},
      {"110 init c1", dce110_enable_display_power_gating, 1, 2, {}, -1, true},
      {"110 up c3", dce110_enable_display_power_gating, 3, 0, {"bios:gate:4:0"}, 0x2C00, true},
      {"110 down c2", dce110_enable_display_power_gating, 2, 1, {"bios:gate:3:1"}, 0x400, false},
      // DCE 11.2: six controller blocks.
      {"112 init c0", dce112_enable_display_power_gating, 0, 2, {"bios:gate:1:2"}, 0x0, true},
      {"112 init c4", dce112_enable_display_power_gating, 4, 2, {}, -1, true},
      {"112 up c5", dce112_enable_display_power_gating, 5, 0, {"bios:gate:6:0"}, 0x2A00, true},
      {"112 down c3", dce112_enable_display_power_gating, 3, 1, {"bios:gate:4:1"}, 0x2600, false},
      // DCE 10.0 and older: no PTE initialisation at all.
      {"100 init c0", dce100_enable_display_power_gating, 0, 2, {"bios:gate:1:2"}, 0x0, false},
      {"100 init c1", dce100_enable_display_power_gating, 1, 2, {}, -1, false},
      {"100 up c4", dce100_enable_display_power_gating, 4, 0, {"bios:gate:5:0"}, 0x2800, false},
      {"100 down c1", dce100_enable_display_power_gating, 1, 1, {"bios:gate:2:1"}, 0x200, false},
  };
  for (const GatingCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    // Starting from zero makes the PTE setup necessary, so the register shows afterwards whether
    // the call performed it.
    poke(pg::mmDVMM_PTE_REQ, 0);
    poke(pg::mmDVMM_PTE_CONTROL, 0x1);
    clear_log();
    bool r = false;
    machine.run_program([&] { r = c.fn(&dc, c.controller, &bios.base, c.control); });
    EXPECT_TRUE(r);
    EXPECT_EQ(events, c.bios);
    std::vector<u32> cleared;
    // Collects the written controller blocks as offsets from the first one. The lower bound is
    // tested first because the unsigned subtraction would wrap for smaller addresses, and the PTE
    // control register is left out as it is not a controller block.
    for (const auto& w : cgs.writes)
      if (w.first >= pg::mmDCFE_MEM_PWR_CTRL && (w.first - pg::mmDCFE_MEM_PWR_CTRL) <= 0x2C00 &&
          w.first != pg::mmDVMM_PTE_CONTROL)
        cleared.push_back(w.first - pg::mmDCFE_MEM_PWR_CTRL);
    if (c.cleared_block < 0) EXPECT_TRUE(cleared.empty());
    else EXPECT_EQ(cleared, std::vector<u32>{u32(c.cleared_block)});
    // 0x0404FF holds 4 in each of the two upper fields and the limit 0xFF in the low byte.
    EXPECT_EQ(peek(pg::mmDVMM_PTE_REQ), c.pte ? 0x0404FFu : 0u);
  }
}

TEST_F(DceInitTest, pte_request_already_at_four_and_four_is_left_alone) {
  // The DCE 10.0 function is not in this list because it never sets up the PTE request.
  for (auto fn : {dce110_enable_display_power_gating, dce112_enable_display_power_gating}) {
    // The limit here is 0x10 and not 0xFF, yet nothing is written: only the two fields with the
    // value 4 decide whether the setup is needed.
    poke(pg::mmDVMM_PTE_REQ, 0x040410u);
    clear_log();
    machine.run_program([&] { fn(&dc, 0, &bios.base, PIPE_GATING_CONTROL_DISABLE); });
    EXPECT_TRUE(writes_to(pg::mmDVMM_PTE_REQ).empty());
    // One field off: both fields and the limit are rewritten.
    poke(pg::mmDVMM_PTE_REQ, 0x050410u);
    machine.run_program([&] { fn(&dc, 0, &bios.base, PIPE_GATING_CONTROL_DISABLE); });
    EXPECT_EQ(peek(pg::mmDVMM_PTE_REQ), 0x0404FFu);
  }
}

TEST_F(DceInitTest, pipe_power_gating_reports_a_bios_failure_and_the_underlay_id) {
  g_gating_result = BP_RESULT_FAILURE;
  for (auto fn : {dce110_enable_display_power_gating, dce112_enable_display_power_gating,
                  dce100_enable_display_power_gating}) {
    // Controller 1 with the gating control does reach the BIOS, so its failure must turn the
    // preset true into false.
    bool r = true;
    machine.run_program([&] { r = fn(&dc, 1, &bios.base, PIPE_GATING_CONTROL_ENABLE); });
    EXPECT_FALSE(r);
  }
  // The underlay call below runs against a BIOS that succeeds again.
  g_gating_result = BP_RESULT_OK;
  // The DCE 11.0 underlay pipe is BIOS controller 7 and has no controller
  // register to clear.
  pool.underlay_pipe_index = 3;
  events.clear();
  clear_log();
  machine.run_program([&] { dce110_enable_display_power_gating(&dc, 3, &bios.base, PIPE_GATING_CONTROL_ENABLE); });
  // Without the underlay index, controller 3 would be BIOS controller 4 and its block at 0x2C00
  // would be cleared. Gating needs no PTE setup either, so no write at all is expected.
  EXPECT_EQ(events, std::vector<std::string>{"bios:gate:7:1"});
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DceInitTest, emulation_environment_skips_gating_on_dce110_and_dce112_only) {
  ctx.dce_environment = DCE_ENV_FPGA_MAXIMUS;
  for (auto fn : {dce110_enable_display_power_gating, dce112_enable_display_power_gating}) {
    events.clear();
    // Skipping counts as success, so the call must turn this into true although the BIOS was not
    // asked.
    bool r = false;
    machine.run_program([&] { r = fn(&dc, 0, &bios.base, PIPE_GATING_CONTROL_ENABLE); });
    EXPECT_TRUE(r);
    EXPECT_TRUE(events.empty());
  }
  // The DCE 10.0 function does not look at the environment and still sends the command.
  events.clear();
  machine.run_program([&] { dce100_enable_display_power_gating(&dc, 0, &bios.base, PIPE_GATING_CONTROL_ENABLE); });
  EXPECT_EQ(events, std::vector<std::string>{"bios:gate:1:1"});
}

TEST_F(DceInitTest, dce100_keeps_the_safe_display_marks_after_every_commit) {
  place(next.get(), 0, 0);
  place(next.get(), 2, 2);
  // A computed mark that must not appear in any recording: unlike the dce110 version, this
  // optimize step programs the safe marks again.
  next->bw_ctx.bw.dce.urgent_wm_ns[0].a_mark = 1234;
  machine.run_program([&] {
    dce100_prepare_bandwidth(&dc, next.get());
    dce100_optimize_bandwidth(&dc, next.get());
  });
  EXPECT_EQ(events_of("clk:"), (std::vector<std::string>{"clk:raise", "clk:lower"}));
  for (int p : {0, 2}) {
    // One set comes from the prepare step and one from the optimize step, and both must hold the
    // same safe values.
    ASSERT_EQ(mis[p].marks.size(), 2u) << p;
    for (const Marks& m : mis[p].marks) {
      EXPECT_EQ(m.nbp_a, 0x7FFF);
      EXPECT_EQ(m.exit_a, 0xFFFF);
      EXPECT_EQ(m.entry_a, 0);
      EXPECT_EQ(m.urgent_a, 0xFFFF);
      EXPECT_EQ(m.line_ns, 0xFFFFu);
    }
  }
  // Pipe 1 has no stream, so neither step touches it.
  EXPECT_TRUE(mis[1].marks.empty());
}

TEST_F(DceInitTest, dce60_lock_does_nothing) {
  orv::pipe_ctx* pipe = place(current.get(), 0, 0);
  clear_log();
  machine.run_program([&] {
    dce60_pipe_control_lock(&dc, pipe, true);
    dce60_pipe_control_lock(&dc, pipe, false);
  });
  EXPECT_TRUE(cgs.writes.empty());
  // Reads are checked as well, since a lock that reads a register and then decides not to write
  // would still touch the hardware.
  EXPECT_TRUE(cgs.reads.empty());
}

}  // namespace
}  // namespace dceinit
