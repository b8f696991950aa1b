// The DCE timing generators of DCE 11.0, 8.x, 6.x and 12.0 on a register
// file: the register map against the addresses the hardware documents,
// the per-generation tables, timing validation and programming, the
// waits against a moving raster, and the colour, refresh, trigger, swap
// lock, test pattern and CRC operations, table-driven across generations
// where they share a behaviour.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce120_timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_timing_generator.h"
#include "include/kernel/timer.h"
#include "tests/dc/dce_tg_rig.h"
#include "tests/support/call_ref.h"

namespace dce_tg_timing {

using orv::u32;

// One generation under test: how to construct it, which register map it uses and the limits its
// validation is expected to hold. DCE 8.x and 6.x share the DCE 11.0 map, so for those three the
// tests tell registers apart by offset, not by address table.
struct Gen {
  const char* name;
  void (*construct)(orv::dce110_timing_generator*, orv::dc_context*, u32, const orv::dce110_timing_generator_offsets*);
  const orv::dce_tg_reg_map* map;
  // make() multiplies this by the instance, so instance 2 of DCE 11.0 sits at 0x400. From instance
  // 3 on, the product differs from the real offset table (0x600 against 0x2600). That does not
  // matter here, since construct takes whatever offsets it is handed and r() reads them back from
  // the generator.
  u32 crtc1;   // instance 1's CRTC offset
  // max_total bounds both the horizontal and the vertical total, and min_porch both the front and
  // the back porch. All three are in pixels, except max_total when it is applied to lines.
  u32 max_total, min_blank, min_porch;
};

const Gen kDce11 = {"DCE 11.0", orv::dce110_timing_generator_construct, &orv::dce110_tg_reg_map, 0x200, 16384, 56, 4};
const Gen kDce8 = {"DCE 8.x", orv::dce80_timing_generator_construct, &orv::dce110_tg_reg_map, 0x300, 8192, 56, 4};
const Gen kDce6 = {"DCE 6.x", orv::dce60_timing_generator_construct, &orv::dce110_tg_reg_map, 0x300, 8192, 56, 4};
// A minimum porch of 0 means there is no value below it to test, so the validation test leaves out
// its too-small front porch check for this generation.
const Gen kDce12 = {"DCE 12.0", orv::dce120_timing_generator_construct, &orv::dce120_tg_reg_map, 0x200, 16384, 32, 0};
// Tests compare these pointers, as in g == &kDce12, to choose what they expect, so the list holds
// the addresses of the constants above rather than copies.
const Gen* const kGens[] = {&kDce11, &kDce8, &kDce6, &kDce12};

// Fixture for one generator at a time. A test calls make() first, since r() and m() depend on what
// it stores. Then it sets registers with poke(), calls an operation through the function table
// inside run(), and looks at the result with peek() or in the access log. poke() and peek() go
// straight to the register file, so they leave no trace in that log.
class DceTg : public dcetg::DceRegTest {
 protected:
  // The single generator object, reused by each make(). Pointers returned by earlier calls keep
  // pointing here, and so see the newest generation.
  orv::dce110_timing_generator tg110{};
  // Null until make() has run, and m() dereferences it.
  const Gen* gen = nullptr;

  // Builds generation g as instance inst, with the same offset for its three register blocks. The
  // register file is not reset, so values left by a previous generation in a loop are still there.
  // Tests therefore poke what they rely on.
  orv::timing_generator* make(const Gen& g, u32 inst = 1) {
    gen = &g;
    tg110 = {};
    const orv::dce110_timing_generator_offsets off = {orv::s32(g.crtc1 * inst), orv::s32(g.crtc1 * inst),
                                                      orv::s32(g.crtc1 * inst)};
    g.construct(&tg110, &ctx, inst, &off);
    // Empties the log so that a test which compares the complete list of writes sees the operation
    // it calls and nothing from construction.
    clear_log();
    return &tg110.base;
  }
  orv::timing_generator* tg() { return &tg110.base; }
  // This controller's register of a role.
  u32 r(u32 instance0) const { return instance0 + u32(tg110.offsets.crtc); }
  // The roles in the map are instance 0 addresses. Pass them through r() for a per-controller
  // register, and use them bare for shared ones such as gsl_master_select.
  const orv::dce_tg_reg_map& m() const { return *gen->map; }
  // Operations go through the simulated machine because each register access charges device time
  // to the running kernel, and the waits depend on that clock.
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

// --- the register map ------------------------------------------------------------------------------

TEST(DceTgRegs, maps_pin_the_documented_addresses) {
  // Copied from the hardware's register list, not from the headers.
  struct Pin {
    // A 0 in the dce12 column means that DCE 12.0 has no register for the role. Other tests rely
    // on this, using a nonzero count_reset as the sign that the register exists.
    u32 dce11, dce12;
    // A pointer to member lets one row check the same role in both maps.
    u32 orv::dce_tg_reg_map::* role;
  };
  using M = orv::dce_tg_reg_map;
  const Pin pins[] = {
      {0x1B7A, 0x3BF9, &M::gsl_window}, {0x1B7B, 0x3BFA, &M::gsl_control}, {0x1B80, 0x3B93, &M::h_total},
      {0x1B81, 0x3B94, &M::h_blank_start_end}, {0x1B87, 0x3B9A, &M::v_total}, {0x1B88, 0x3B9B, &M::v_total_min},
      {0x1B89, 0x3B9C, &M::v_total_max}, {0x1B8A, 0x3B9D, &M::v_total_control},
      {0x1B8D, 0x3BA0, &M::v_blank_start_end}, {0x1B8F, 0x3BA2, &M::v_sync_a_cntl}, {0x1B96, 0x3BA9, &M::trigb_cntl},
      {0x1B98, 0x3BAB, &M::force_count_now_cntl}, {0x1B9C, 0x3BAF, &M::crtc_control},
      {0x1B9D, 0x3BB0, &M::blank_control}, {0x1BA3, 0x3BB6, &M::status}, {0x1BA4, 0x3BB7, &M::status_position},
      {0x1BA5, 0x3BB8, &M::nom_vert_position}, {0x1BA6, 0x3BB9, &M::frame_count},
      {0x1BA9, 0, &M::count_control}, {0x1BAC, 0, &M::count_reset}, {0x1BB3, 0x3BC6, &M::start_line_control},
      {0x1BB6, 0x3BC9, &M::double_buffer_control}, {0x1BBA, 0x3BCB, &M::test_pattern_control},
      {0x1BBB, 0x3BCC, &M::test_pattern_parameters}, {0x1BBC, 0x3BCD, &M::test_pattern_color},
      {0x1BBD, 0x3BCE, &M::master_update_lock}, {0x1BBE, 0x3BCF, &M::master_update_mode},
      {0x1BC8, 0x3BD7, &M::overscan_color}, {0x1BCA, 0x3BD9, &M::blank_data_color}, {0x1BCC, 0x3BDB, &M::black_color},
      {0x1BCE, 0x3BDD, &M::vertical_interrupt0_position}, {0x1BD4, 0x3BE3, &M::crc_cntl},
      {0x1BD9, 0x3BE8, &M::crc_data_rg}, {0x1BDA, 0x3BE9, &M::crc_data_b}, {0x1BE7, 0x3BF6, &M::static_screen_control},
      {0x1A90, 0x3A95, &M::dcp_gsl_control}, {0x4826, 0, &M::gsl_master_select}, {0x1B30, 0, &M::pipe_arbitration},
  };
  for (const Pin& p : pins) {
    EXPECT_EQ(orv::dce110_tg_reg_map.*p.role, p.dce11) << std::hex << p.dce11;
    EXPECT_EQ(orv::dce120_tg_reg_map.*p.role, p.dce12) << std::hex << p.dce12;
  }
  // The four CRC window registers are an array in the map, so they cannot be named by the member
  // pointers above. They lie back to back, 0x1BD5 to 0x1BD8 on DCE 11.0, between crc_cntl at
  // 0x1BD4 and crc_data_rg at 0x1BD9.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(orv::dce110_tg_reg_map.crc_window[i], 0x1BD5u + u32(i));
    EXPECT_EQ(orv::dce120_tg_reg_map.crc_window[i], 0x3BE4u + u32(i));
  }
  // The older tables are not evenly spaced: DCE 11.0 jumps from 0x400 to 0x2600 after instance 2,
  // and DCE 8.x from 0x300 to 0x2600 after instance 1. An offset on those parts has to come from
  // the table, while on DCE 12.0 it is 0x200 times the instance.
  const u32 dce11[6] = {0x0, 0x200, 0x400, 0x2600, 0x2800, 0x2A00}, dce8[6] = {0x0, 0x300, 0x2600, 0x2900, 0x2C00, 0x2F00};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(u32(orv::dce110_tg_crtc_offsets[i]), dce11[i]);
    EXPECT_EQ(u32(orv::dce80_tg_crtc_offsets[i]), dce8[i]);
    EXPECT_EQ(u32(orv::dce120_tg_crtc_offsets[i]), 0x200u * u32(i));
  }
}

// --- construction and tables -----------------------------------------------------------------------

TEST_F(DceTg, construct_sets_limits_controller_and_the_generation_table) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    // Instance 3 keeps the zero-based instance and the one-based controller number apart: inst
    // stays 3 and controller_id becomes 4.
    make(*g, 3);
    EXPECT_EQ(tg()->inst, 3);
    EXPECT_EQ(tg110.controller_id, 4u);
    EXPECT_EQ(tg()->ctx, &ctx);
    EXPECT_EQ(tg()->bp, &bios.base);
    EXPECT_EQ(tg110.max_h_total, g->max_total);
    EXPECT_EQ(tg110.max_v_total, g->max_total);
    EXPECT_EQ(tg110.min_h_blank, g->min_blank);
    EXPECT_EQ(tg110.min_h_front_porch, g->min_porch);
    EXPECT_EQ(tg110.min_h_back_porch, g->min_porch);
    const bool dce12 = g == &kDce12;
    // The sync width and vertical blank minimums exist on DCE 12.0 alone. A 0 on the other
    // generations makes the limit impossible to miss.
    EXPECT_EQ(tg110.min_h_sync_width, dce12 ? 4u : 0u);
    EXPECT_EQ(tg110.min_v_sync_width, dce12 ? 1u : 0u);
    EXPECT_EQ(tg110.min_v_blank, dce12 ? 3u : 0u);
    const orv::timing_generator_funcs* f = tg()->funcs;
    // An operation that a generation does not offer is a null entry in its table, so a caller has
    // to test the pointer before it calls.
    EXPECT_EQ(f->enable_crtc_reset != nullptr, g == &kDce11);
    EXPECT_EQ(f->is_tg_enabled != nullptr, g == &kDce11 || dce12);
    // DCE 6.x has no CRC configuration to offer.
    EXPECT_EQ(f->configure_crc != nullptr, g != &kDce6);
    EXPECT_NE(f->get_crc, nullptr);
    // Locks, stereo and vertical interrupt set-up are the sequencer's.
    EXPECT_EQ(f->lock, nullptr);
    EXPECT_EQ(f->unlock, nullptr);
    EXPECT_EQ(f->program_stereo, nullptr);
    EXPECT_EQ(f->setup_vertical_interrupt0, nullptr);
    EXPECT_TRUE(cgs.writes.empty() && cgs.reads.empty());
  }
  // The variants of the three older generations.
  make(kDce11);
  // The table pointer is saved before the next make() clears tg110. The tables lie outside the
  // generator object, which is why they can still be compared after it has been rebuilt twice.
  const orv::timing_generator_funcs* f11 = tg()->funcs;
  make(kDce8);
  const orv::timing_generator_funcs* f8 = tg()->funcs;
  make(kDce6);
  const orv::timing_generator_funcs* f6 = tg()->funcs;
  EXPECT_EQ(f11->program_timing, orv::dce110_tg_program_timing);
  EXPECT_EQ(f8->program_timing, orv::dce80_timing_generator_program_timing);
  EXPECT_EQ(f6->program_timing, orv::dce60_timing_generator_program_timing);
  EXPECT_EQ(f8->enable_advanced_request, orv::dce80_timing_generator_enable_advanced_request);
  EXPECT_EQ(f6->enable_advanced_request, orv::dce60_timing_generator_enable_advanced_request);
  // Where the hardware behaves alike, the older generations share one function, so a change to the
  // DCE 11.0 version of set_drr or wait_for_state also reaches the ones compared here.
  EXPECT_EQ(f8->set_drr, f11->set_drr);
  EXPECT_EQ(f6->wait_for_state, f11->wait_for_state);
}

// --- validation ------------------------------------------------------------------------------------

TEST_F(DceTg, validate_timing_applies_the_limits_of_each_generation) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    const u32 porch = tg110.min_h_front_porch;
    // One change to a good 1080p timing and the verdict it should get. The limits come from g and
    // porch, so the same rows test a different number on each generation.
    struct Case {
      const char* what;
      std::function<void(orv::dc_crtc_timing&)> change;
      bool ok;
    };
    // The base timing has 2200 - 1920 = 280 pixels of blank: 88 front porch, 44 sync, 148 back
    // porch. The h_total rows move h_addressable along so that the blank stays near 280 and only
    // the total is on trial. With borders on DCE 11.0, 1977 - 1922 leaves 55, one short of 56. On
    // DCE 12.0 a sync of 193 leaves a back porch of -1, and a total of 1900 a blank of -20.
    // Neither may pass as a huge unsigned number.
    const Case cases[] = {
        {"1080p", [](orv::dc_crtc_timing&) {}, true},
        {"interlaced", [](orv::dc_crtc_timing& x) { x.flags.INTERLACE = 1; }, false},
        {"stereo", [](orv::dc_crtc_timing& x) { x.timing_3d_format = orv::TIMING_3D_FORMAT_SIDE_BY_SIDE; }, false},
        {"h_total at the limit", [g](orv::dc_crtc_timing& x) { x.h_total = g->max_total; x.h_addressable = g->max_total - 280; }, true},
        {"h_total above", [g](orv::dc_crtc_timing& x) { x.h_total = g->max_total + 1; x.h_addressable = g->max_total - 279; }, false},
        {"v_total at the limit", [g](orv::dc_crtc_timing& x) { x.v_total = g->max_total; }, true},
        {"v_total above", [g](orv::dc_crtc_timing& x) { x.v_total = g->max_total + 1; }, false},
        {"blank at the minimum", [g](orv::dc_crtc_timing& x) { x.h_total = 1920 + g->min_blank; x.h_front_porch = 4; x.h_sync_width = 4; }, true},
        {"blank below", [g](orv::dc_crtc_timing& x) { x.h_total = 1920 + g->min_blank - 1; x.h_front_porch = 4; x.h_sync_width = 4; }, false},
        {"borders count as active", [g](orv::dc_crtc_timing& x) { x.h_total = 1920 + g->min_blank + 1; x.h_border_left = 1; x.h_border_right = 1; x.h_front_porch = 4; x.h_sync_width = 4; }, false},
        {"front porch at the minimum", [porch](orv::dc_crtc_timing& x) { x.h_front_porch = porch; }, true},
        // The back porch is the blank less front porch and sync.
        {"back porch at the minimum", [porch](orv::dc_crtc_timing& x) { x.h_front_porch = 88; x.h_sync_width = 280 - 88 - porch; }, true},
        {"sync eats the back porch", [porch](orv::dc_crtc_timing& x) { x.h_front_porch = 88; x.h_sync_width = 280 - 88 - porch + 1; }, false},
        {"total below the active width", [](orv::dc_crtc_timing& x) { x.h_total = 1900; }, false},
    };
    for (const Case& c : cases) {
      // A fresh timing for each row, so that one change cannot carry over into the next.
      orv::dc_crtc_timing x = dcetg::timing_1080p();
      c.change(x);
      bool ok = false;
      run([&] { ok = t->funcs->validate_timing(t, &x); });
      EXPECT_EQ(ok, c.ok) << c.what;
    }
    // Guards the porch - 1 below, which would wrap to a huge unsigned value on DCE 12.0, where the
    // minimum is 0.
    if (porch) {
      orv::dc_crtc_timing x = dcetg::timing_1080p();
      x.h_front_porch = porch - 1;
      // Starts true, so the false that is expected has to come from the call.
      bool ok = true;
      run([&] { ok = t->funcs->validate_timing(t, &x); });
      EXPECT_FALSE(ok) << "front porch below";
    }
    // Validation is pure arithmetic on the timing and must not touch the hardware, whose
    // controller may be showing a picture meanwhile.
    EXPECT_TRUE(cgs.reads.empty() && cgs.writes.empty());
  }
}

TEST_F(DceTg, validate_timing_without_a_timing_warns_once) {
  orv::timing_generator* t = make(kDce11);
  bool a = true, b = true;
  // Gathers the text printed during both calls, so that the warnings can be counted.
  const std::string board = on_board([&] {
    a = t->funcs->validate_timing(t, nullptr);
    b = t->funcs->validate_timing(t, nullptr);
  });
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  // The second call is still refused, as checked above, but silently. The warning is limited to
  // once, not the check.
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
}

TEST_F(DceTg, dce12_validation_adds_vertical_blank_and_sync_widths) {
  orv::timing_generator* t = make(kDce12);
  struct Case {
    const char* what;
    std::function<void(orv::dc_crtc_timing&)> change;
    bool ok;
  };
  // The limits are 3 lines of blank, 4 pixels of horizontal sync and 1 line of vertical sync. A
  // total of 1082 leaves 1082 - 1080 = 2 lines and fails, while 1083 leaves 3 and passes. A top
  // border of 1 counts as active and brings 1083 back down to 2. A total of 1000 is 80 lines short
  // of the picture and must not wrap into a large blank.
  const Case cases[] = {
      {"2 lines of vertical blank", [](orv::dc_crtc_timing& x) { x.v_total = 1082; x.v_front_porch = 1; x.v_sync_width = 1; }, false},
      {"3 lines", [](orv::dc_crtc_timing& x) { x.v_total = 1083; x.v_front_porch = 1; x.v_sync_width = 1; }, true},
      {"borders take the blank", [](orv::dc_crtc_timing& x) { x.v_total = 1083; x.v_border_top = 1; x.v_front_porch = 1; x.v_sync_width = 1; }, false},
      {"total below the active height", [](orv::dc_crtc_timing& x) { x.v_total = 1000; }, false},
      {"horizontal sync 3", [](orv::dc_crtc_timing& x) { x.h_sync_width = 3; }, false},
      {"horizontal sync 4", [](orv::dc_crtc_timing& x) { x.h_sync_width = 4; }, true},
      {"vertical sync 0", [](orv::dc_crtc_timing& x) { x.v_sync_width = 0; }, false},
      {"front porch 0", [](orv::dc_crtc_timing& x) { x.h_front_porch = 0; }, true},
      {"interlaced", [](orv::dc_crtc_timing& x) { x.flags.INTERLACE = 1; }, false},
  };
  for (const Case& c : cases) {
    orv::dc_crtc_timing x = dcetg::timing_1080p();
    c.change(x);
    bool ok = false;
    run([&] { ok = t->funcs->validate_timing(t, &x); });
    EXPECT_EQ(ok, c.ok) << c.what;
  }
}

// --- timing programming ----------------------------------------------------------------------------

TEST_F(DceTg, program_timing_through_the_bios_fills_the_record_and_the_advanced_request) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    // The fake BIOS is shared by the whole loop, and the size check below expects one record per
    // generation.
    bios.timings.clear();
    orv::timing_generator* t = make(*g, 2);
    orv::dc_crtc_timing x = dcetg::timing_1080p();
    // Four different border sizes, so a swapped pair of sides would show up in the record.
    x.h_border_left = 2;
    x.h_border_right = 3;
    x.v_border_top = 4;
    x.v_border_bottom = 5;
    x.v_front_porch = 0;   // the advanced request sees 1 line
    x.v_sync_width = 3;
    x.flags.HSYNC_POSITIVE_POLARITY = 0;
    x.flags.HORZ_COUNT_BY_TWO = 1;
    poke(r(m().start_line_control), 0);
    // The last argument selects the path through the BIOS. The following test passes false to have
    // the registers written directly.
    run([&] { t->funcs->program_timing(t, &x, 1, 2, 3, 4, 4, true); });
    ASSERT_EQ(bios.timings.size(), 1u);
    const orv::bios_crtc_timing_params& p = bios.timings[0];
    // The BIOS numbers controllers from 1, so instance 2 goes out as 3.
    EXPECT_EQ(p.controller_id, 3u);
    EXPECT_EQ(p.h_total, 2200u);
    EXPECT_EQ(p.h_addressable, 1920u);
    EXPECT_EQ(p.h_overscan_left, 2u);
    EXPECT_EQ(p.h_overscan_right, 3u);
    // Sync starts after the active pixels, the right border and the front porch: 1920 + 3 + 88 =
    // 2011. The left border plays no part.
    EXPECT_EQ(p.h_sync_start, 1920u + 3 + 88);
    EXPECT_EQ(p.h_sync_width, 44u);
    EXPECT_EQ(p.v_total, 1125u);
    EXPECT_EQ(p.v_addressable, 1080u);
    EXPECT_EQ(p.v_overscan_top, 4u);
    EXPECT_EQ(p.v_overscan_bottom, 5u);
    EXPECT_EQ(p.v_sync_start, 1080u + 5 + 0);   // the timing's own front porch
    EXPECT_EQ(p.v_sync_width, 3u);
    // The horizontal polarity was cleared above and the vertical one is still set from the 1080p
    // timing, so one polarity flag appears without the other.
    EXPECT_EQ(p.flags, orv::BP_CRTC_TIMING_VSYNC_POSITIVE | orv::BP_CRTC_TIMING_HORZ_COUNT_BY_TWO);
    const u32 start_line = peek(r(m().start_line_control));
    if (g == &kDce12) {
      // 1125 - 1080 - 5 - 1 lines from sync to active, cut to 10.
      EXPECT_EQ((start_line >> 12) & 0xFF, 10u);
      // On DCE 12.0 the advanced request is the sole register write beside the BIOS command. There
      // is no count_control to program, as its role is 0 in that map.
      EXPECT_EQ(write_order(), (std::vector<u32>{r(m().start_line_control)}));
    } else {
      // HORZ_COUNT_BY_TWO was set in the timing, and the older generations also carry it in bit 0
      // of their own count control register.
      EXPECT_EQ(peek(r(m().count_control)) & 1, 1u);
      // A raised front porch of 1 plus 3 lines of sync is a long lead.
      if (g == &kDce11) EXPECT_EQ((start_line >> 12) & 0xFF, 4u);
      else EXPECT_EQ((start_line >> 16) & 0xF, 4u);
    }
  }
}

TEST_F(DceTg, program_timing_without_the_bios_programs_totals_and_blanking) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    bios.timings.clear();
    orv::timing_generator* t = make(*g);
    const orv::dc_crtc_timing x = dcetg::timing_1080p();
    // Fills the upper half in advance to show that h_total is changed by read-modify-write.
    poke(r(m().h_total), 0xFFFF0000u);   // bits outside the field stay
    run([&] { t->funcs->program_timing(t, &x, 0, 0, 0, 0, 0, false); });
    EXPECT_TRUE(bios.timings.empty());
    // Totals are stored as the count less one: 2200 pixels become 2199, and 1125 lines become
    // 1124.
    EXPECT_EQ(peek(r(m().h_total)), 0xFFFF0000u | 2199);
    // With the minimum and maximum equal to the total, the frame length is fixed. set_drr is what
    // later moves the two apart.
    for (u32 reg : {m().v_total, m().v_total_max, m().v_total_min}) EXPECT_EQ(peek(r(reg)), 1124u);
    // Positions count from the start of sync. Blank starts where the front porch does, at 2200 -
    // 88 = 2112, and ends one picture width earlier, at 2112 - 1920 = 192, which is sync plus back
    // porch (44 + 148). Vertically that is 1125 - 4 = 1121 and 1121 - 1080 = 41.
    EXPECT_EQ(peek(r(m().h_blank_start_end)), 2112u | 192u << 16);
    EXPECT_EQ(peek(r(m().v_blank_start_end)), 1121u | 41u << 16);
    std::vector<u32> order = {r(m().h_total), r(m().v_total), r(m().v_total_max), r(m().v_total_min),
                              r(m().h_blank_start_end), r(m().v_blank_start_end)};
    // DCE 8.x and 6.x first set the pixel duration: 10^10 / 1485000 ps.
    if (g == &kDce8 || g == &kDce6) {
      // The pixel duration goes in front of the expected order because it is written before the
      // totals. Its register is found through the dmif offset, not the CRTC offset that r() adds.
      order.insert(order.begin(), m().pipe_arbitration + tg110.offsets.dmif);
      EXPECT_EQ(peek(m().pipe_arbitration + tg110.offsets.dmif) & 0xFFFF, 6734u);
    }
    EXPECT_EQ(write_order(), order);
  }
}

TEST_F(DceTg, pixel_duration_keeps_the_low_16_bits_and_skips_a_zero_clock) {
  orv::timing_generator* t = make(kDce8);
  const u32 arb = m().pipe_arbitration + tg110.offsets.dmif;
  orv::dc_crtc_timing x = dcetg::timing_1080p();
  poke(arb, 0xABCD0000u);
  // 10^10 / 100000 gives 100000, or 0x186A0, which does not fit the 16-bit field. What is stored
  // is 0x86A0, beside the untouched 0xABCD in the upper half.
  x.pix_clk_100hz = 100000;   // 10 MHz: 100000 ps
  run([&] { t->funcs->program_timing(t, &x, 0, 0, 0, 0, 0, false); });
  EXPECT_EQ(peek(arb), 0xABCD0000u | (100000u & 0xFFFF));
  clear_log();
  // The duration is a division by the pixel clock, so a clock of 0 has to skip it. The register
  // then keeps its last value.
  x.pix_clk_100hz = 0;
  run([&] { t->funcs->program_timing(t, &x, 0, 0, 0, 0, 0, false); });
  EXPECT_TRUE(writes_to(arb).empty());
  // With the BIOS the pixel duration is left alone.
  x.pix_clk_100hz = 1485000;
  clear_log();
  run([&] { t->funcs->program_timing(t, &x, 0, 0, 0, 0, 0, true); });
  EXPECT_TRUE(writes_to(arb).empty());
}

TEST_F(DceTg, advanced_request_per_generation) {
  // before is what the start line register holds ahead of the call. All ones expose the bits that
  // must be cleared, and all zeros the bits that must be set.
  struct Case {
    const Gen* g;
    bool enable;
    u32 fp, sync;
    u32 before, want_start_line, want_crtc_control;
  };
  // On the older generations, front porch plus sync decides: above 3 lines the start line is 4 and
  // the long flag is set, otherwise it is 3 and the flag is clear. So 1 + 3 gives 4, and 1 + 2
  // gives 3. On DCE 12.0 a front porch of 5 gives 1125 - 1080 - 5 = 40, cut to 10 (0xA), while 39
  // gives 6, which stays as it is.
  const Case cases[] = {
      // DCE 11.0: bit 8 = !enable, start line bits 12-19, bit 2 long, bits 0-1 set.
      {&kDce11, true, 1, 3, 0xFFFFFFFFu, 0xFFF04EFFu, 0},
      {&kDce11, false, 1, 2, 0, 0x00003103u, 0},
      // DCE 8.x: bit 20 = !enable, bits 16-19 start line, bit 28 long, bits 0 and 8.
      {&kDce8, true, 2, 2, 0, 0x10040101u, 0},
      {&kDce8, false, 1, 1, 0xFFFFFFFFu, 0xEFF3FFFFu, 0},
      // DCE 6.x: the enable is not used; the long flag is bit 28 of the CRTC control.
      {&kDce6, false, 2, 2, 0, 0x00040101u, 0x10000000u},
      {&kDce6, true, 1, 2, 0, 0x00030101u, 0},
      // DCE 12.0: bit 8 = !enable and the start line only: 1125 - 1080 - fp
      // lines from sync start to active, at most 10.
      {&kDce12, true, 5, 5, 0xFFFFFFFFu, 0xFFF0AEFFu, 0},
      {&kDce12, false, 39, 5, 0, 0x00006100u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g->name);
    orv::timing_generator* t = make(*c.g);
    orv::dc_crtc_timing x = dcetg::timing_1080p();
    x.v_front_porch = c.fp;
    x.v_sync_width = c.sync;
    poke(r(m().start_line_control), c.before);
    // Starts from 0 so that the DCE 6.x long flag in bit 28 stands out, and so that a stray write
    // to this register by another generation would show.
    poke(r(m().crtc_control), 0);
    run([&] { t->funcs->enable_advanced_request(t, c.enable, &x); });
    EXPECT_EQ(peek(r(m().start_line_control)), c.want_start_line) << std::hex << peek(r(m().start_line_control));
    EXPECT_EQ(peek(r(m().crtc_control)), c.want_crtc_control);
  }
}

// --- enable, disable, read-back --------------------------------------------------------------------

TEST_F(DceTg, enable_and_disable_go_through_the_bios) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    bios.enables.clear();
    // The previous pass of the loop ended with a failing BIOS, so success has to be restored.
    bios.result = orv::BP_RESULT_OK;
    orv::timing_generator* t = make(*g, 1);
    poke(r(m().master_update_mode), 7);
    // The three set bits tell a whole-register clear from a field clear. The older generations
    // write 0, while DCE 12.0 drops bit 16 and leaves 0x101.
    poke(r(m().master_update_lock), 0x10101);
    bool on = false, off = false;
    run([&] { on = t->funcs->enable_crtc(t); });
    EXPECT_TRUE(on);
    EXPECT_EQ(peek(r(m().master_update_mode)), 0u);
    // DCE 12.0 clears only the lock bit.
    EXPECT_EQ(peek(r(m().master_update_lock)), g == &kDce12 ? 0x101u : 0u);
    run([&] { off = t->funcs->disable_crtc(t); });
    EXPECT_TRUE(off);
    // Instance 1 is controller 2 to the BIOS, on both the enable and the disable.
    EXPECT_EQ(bios.enables, (std::vector<std::pair<u32, bool>>{{2, true}, {2, false}}));
    // A failure reported by the BIOS must reach the caller as false, rather than being swallowed
    // once the registers are written.
    bios.result = orv::BP_RESULT_FAILURE;
    run([&] {
      on = t->funcs->enable_crtc(t);
      off = t->funcs->disable_crtc(t);
    });
    EXPECT_FALSE(on);
    EXPECT_FALSE(off);
  }
}

TEST_F(DceTg, a_parser_without_the_crtc_commands_fails_the_enable_and_skips_the_timing) {
  // No parser, a parser without its table, a table without the two slots.
  for (int variant = 0; variant < 3; ++variant) {
    for (const Gen* g : kGens) {
      SCOPED_TRACE(g->name);
      bios.timings.clear();
      bios.enables.clear();
      // The fixture's pointers are set again on each pass, which also undoes the variant before.
      // This has to happen ahead of make(), because construct takes the generator's parser pointer
      // from the context.
      ctx.dc_bios = variant == 0 ? nullptr : &bios.base;
      bios.base.funcs = variant == 1 ? nullptr : &bios.funcs;
      bios.funcs.program_crtc_timing = variant == 2 ? nullptr : dcetg::fake_program_crtc_timing;
      bios.funcs.enable_crtc = variant == 2 ? nullptr : dcetg::fake_enable_crtc;
      orv::timing_generator* t = make(*g);
      const orv::dc_crtc_timing x = dcetg::timing_1080p();
      // Both start true, so the false results below have to come from the calls.
      bool on = true, off = true;
      run([&] {
        t->funcs->program_timing(t, &x, 0, 0, 0, 0, 0, true);
        on = t->funcs->enable_crtc(t);
        off = t->funcs->disable_crtc(t);
      });
      EXPECT_FALSE(on) << variant;
      EXPECT_FALSE(off) << variant;
      // The generator's own part of the timing is still programmed.
      EXPECT_FALSE(writes_to(r(m().start_line_control)).empty()) << variant;
    }
  }
  EXPECT_TRUE(bios.timings.empty());
  EXPECT_TRUE(bios.enables.empty());
}

TEST_F(DceTg, position_counters_and_blank_state_read_back) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    // Line in bits 0-13 and pixel in bits 16-29. The junk in the other bits has to be masked off:
    // 0xC456 becomes 0x0456, and 0xC123 becomes 0x0123.
    poke(r(m().status_position), 0xC123C456u);   // bits 30-31 and 14-15 are not counts
    poke(r(m().nom_vert_position), 0xFFFF0444u);
    // The frame counter is 24 bits wide, so the top byte 0xAB must not appear in the result.
    poke(r(m().frame_count), 0xAB123456u);
    // Blank start sits in the low half, 0x0461, and blank end in the high half, 0x0029. Bit 31 is
    // set to prove that it is masked away.
    poke(r(m().v_blank_start_end), 0x80290461u);
    orv::crtc_position pos{};
    u32 vbs = 0, vbe = 0, hp = 0, vp = 0, frames = 0;
    bool moving = true;
    run([&] {
      t->funcs->get_position(t, &pos);
      t->funcs->get_crtc_scanoutpos(t, &vbs, &vbe, &hp, &vp);
      frames = t->funcs->get_vblank_counter(t);
      moving = t->funcs->is_counter_moving(t);
    });
    EXPECT_EQ(pos.vertical_count, 0x0456);
    EXPECT_EQ(pos.horizontal_count, 0x0123);
    EXPECT_EQ(pos.nominal_vcount, 0x0444);
    EXPECT_EQ(vbs, 0x0461u);
    EXPECT_EQ(vbe, 0x0029u);
    EXPECT_EQ(hp, 0x0123u);
    EXPECT_EQ(vp, 0x0456u);
    EXPECT_EQ(frames, 0x123456u);
    // The stored position is the same on each read, and an unchanging position is what counts as a
    // stopped counter. The waits use the same sign to give up early.
    EXPECT_FALSE(moving);
  }
}

TEST_F(DceTg, counter_moves_when_either_count_changes) {
  orv::timing_generator* t = make(kDce11);
  // A step of 1 moves the line alone, and a step of 1 << 16 the pixel alone, so comparing just one
  // of the two counts would fail one of the passes.
  for (u32 step : {1u, 1u << 16}) {
    u32 v = 0;
    // The handler holds a reference to v, which lives for one pass of the loop. The register must
    // not be read after that pass until a new handler is in place.
    regs.on_read(r(m().status_position) * 4, [&v, step](u32, u32) { return v += step; });
    bool moving = false;
    run([&] { moving = t->funcs->is_counter_moving(t); });
    EXPECT_TRUE(moving) << step;
  }
}

TEST_F(DceTg, blank_unblank_and_early_control) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    run([&] { t->funcs->set_blank(t, true); });
    // Double buffering is set up first and the blank requested second. The comparison covers the
    // complete log, so an extra write or a swapped order fails.
    EXPECT_EQ(cgs.writes, (std::vector<std::pair<u32, u32>>{{r(m().double_buffer_control), 0x10000},
                                                            {r(m().blank_control), 0x100}}));
    // Blanked only once the hardware reports it.
    bool blanked = true;
    run([&] { blanked = t->funcs->is_blanked(t); });
    EXPECT_FALSE(blanked);
    // Bit 8 is the request and bit 0 the state the hardware reports. Blanked means both: 0x100 is
    // a request still pending, 0x001 a state without a request, and just 0x101 counts.
    poke(r(m().blank_control), 0x101);
    run([&] { blanked = t->funcs->is_blanked(t); });
    EXPECT_TRUE(blanked);
    poke(r(m().blank_control), 0x001);
    run([&] { blanked = t->funcs->is_blanked(t); });
    EXPECT_FALSE(blanked);
    clear_log();
    run([&] { t->funcs->set_blank(t, false); });
    EXPECT_EQ(writes_to(r(m().blank_control)), (std::vector<u32>{0}));
    poke(r(m().crtc_control), 0xFFFFFFFFu);
    run([&] { t->funcs->set_early_control(t, 0x2); });
    // The early control field is bits 20-22, cleared before the new value goes in. From all ones,
    // a value of 2 leaves 0xFFAFFFFF.
    EXPECT_EQ(peek(r(m().crtc_control)), 0xFF8FFFFFu | 0x2u << 20);
  }
}

TEST_F(DceTg, disable_vga_clears_the_controller_bits) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    // One register per controller, at addresses without a common stride. They are used as they
    // stand, without the CRTC offset, hence no r().
    const u32 vga[6] = {0xCC, 0xCE, 0xF8, 0xF9, 0xFA, 0xFB};
    for (u32 inst = 0; inst < 6; ++inst) {
      orv::timing_generator* t = make(*g, inst);
      poke(vga[inst], 0xFFFFFFFFu);
      run([&] { t->funcs->disable_vga(t); });
      // Bits 0, 8, 9 and 16 are cleared and the rest of the register is preserved.
      EXPECT_EQ(peek(vga[inst]), 0xFFFEFCFEu) << inst;
      EXPECT_EQ(write_order(), (std::vector<u32>{vga[inst]}));
    }
    // A controller number the table has no register for.
    orv::timing_generator* t = make(*g, 0);
    // Changed after make(), since construct would set it again from the instance. DCE 12.0 still
    // clears the register of instance 0, so its choice does not depend on this number. The older
    // generations leave that register alone.
    tg110.controller_id = 9;
    poke(vga[0], 0xFFFFFFFFu);
    run([&] { t->funcs->disable_vga(t); });
    EXPECT_EQ(peek(vga[0]), g == &kDce12 ? 0xFFFEFCFEu : 0xFFFFFFFFu);
  }
}

// --- waits -----------------------------------------------------------------------------------------

TEST_F(DceTg, wait_for_vblank_returns_at_the_start_of_the_next_blank) {
  for (const Gen* g : {&kDce11, &kDce12}) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    attach_raster(r(m().status), r(m().status_position));
    // Halfway through a blank.
    run([&] { orv::udelay(u32(ns_to_line(1100) / 1000)); });
    ASSERT_GE(raster.line(), 1100u);
    run([&] { t->funcs->wait_for_state(t, orv::CRTC_STATE_VBLANK); });
    EXPECT_EQ(raster.line(), 1080u);
    // Waiting for the picture from a blank: returns at line 0.
    run([&] { t->funcs->wait_for_state(t, orv::CRTC_STATE_VACTIVE); });
    // Allows a line of slack, because the status is polled and the raster moves on between two
    // reads.
    EXPECT_LT(raster.line(), 2u);
    // In the picture that wait returns at once, a vblank wait at its start.
    run([&] { orv::udelay(300); });
    const u32 line = raster.line();
    run([&] { t->funcs->wait_for_state(t, orv::CRTC_STATE_VACTIVE); });
    // Still on the same line, so the active wait saw the picture already on and returned without
    // waiting for another frame.
    EXPECT_EQ(raster.line(), line);
    run([&] { t->funcs->wait_for_state(t, orv::CRTC_STATE_VBLANK); });
    EXPECT_EQ(raster.line(), 1080u);
    // Unknown states return at once.
    clear_log();
    run([&] { t->funcs->wait_for_state(t, orv::crtc_state(5)); });
    EXPECT_TRUE(cgs.reads.empty());
  }
}

TEST_F(DceTg, waits_end_on_a_stopped_generator_and_on_a_stuck_status) {
  orv::timing_generator* t = make(kDce11);
  attach_raster(r(m().status), r(m().status_position));
  raster.running = false;
  // With the raster stopped, both registers return their stored values, so the status says blank
  // for good and the position never moves.
  poke(r(m().status), 1);   // a blank that never ends, counters standing still
  const orv::u64 t0 = sim::g_kernel->now;
  run([&] { t->funcs->wait_for_state(t, orv::CRTC_STATE_VBLANK); });
  // Under 100 microseconds: the wait ended because the counters stand still. The time bound tested
  // below is a thousand times longer.
  EXPECT_LT(sim::g_kernel->now - t0, 100000u);
  // Counters that move while the status never changes: the wait gives up
  // after its bound instead of hanging.
  u32 v = 0;
  // Takes over from the raster on the position register, so the generator now looks alive, while
  // the status still reads as the blank stored above. That leaves the time bound as the sole way
  // out of the wait.
  regs.on_read(r(m().status_position) * 4, [&v](u32, u32) { return ++v; });
  const orv::u64 t1 = sim::g_kernel->now;
  const std::string board = on_board([&] { t->funcs->wait_for_state(t, orv::CRTC_STATE_VACTIVE); });
  // The bound lies between 100 ms and 200 ms of virtual time, which is longer than several frames
  // of about 17 ms, so a slow but working mode does not run into it.
  EXPECT_GE(sim::g_kernel->now - t1, 100000000u);
  EXPECT_LT(sim::g_kernel->now - t1, 200000000u);
  EXPECT_NE(board.find("timed out"), std::string::npos) << board;
}

// --- colours ---------------------------------------------------------------------------------------

TEST_F(DceTg, colours_pack_ten_bits_per_component) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    const orv::tg_color c = {0x7FF /* red, cut to 10 bits */, 0x040, 0x1F4};
    // The first component goes to bits 20-29, the second to bits 10-19 and the third to bits 0-9.
    // The 0x7FF is cut to 0x3FF, as otherwise it would spill into bit 30.
    const u32 packed = 0x1F4u | 0x040u << 10 | 0x3FFu << 20;
    run([&] { t->funcs->set_overscan_color_black(t, &c); });
    EXPECT_EQ(cgs.writes, (std::vector<std::pair<u32, u32>>{{r(m().overscan_color), packed},
                                                            {r(m().black_color), packed},
                                                            {r(m().blank_data_color), packed}}));
    // The blank colour keeps its other bits; the blank data colour gets its
    // whole value; the overscan colour is written whole.
    poke(r(m().black_color), 0xC0000000u);
    clear_log();
    run([&] { t->funcs->program_blank_color(t, &c); });
    EXPECT_EQ(peek(r(m().black_color)), 0xC0000000u | packed);
    poke(r(m().black_color), 0x80000000u);
    clear_log();
    const orv::tg_color o = {1, 2, 3};
    run([&] { t->funcs->set_colors(t, &c, &o); });
    // The blank data colour receives the merged value of the black colour register, including the
    // kept bit 31, and not just the packed colour.
    EXPECT_EQ(peek(r(m().blank_data_color)), 0x80000000u | packed);
    EXPECT_EQ(peek(r(m().overscan_color)), 3u | 2u << 10 | 1u << 20);
    clear_log();
    // A null colour leaves out the registers that belong to it, so either colour can be changed
    // without disturbing the other.
    run([&] { t->funcs->set_colors(t, nullptr, &o); });
    EXPECT_EQ(write_order(), (std::vector<u32>{r(m().overscan_color)}));
    clear_log();
    run([&] { t->funcs->set_colors(t, &c, nullptr); });
    EXPECT_EQ(write_order(), (std::vector<u32>{r(m().black_color), r(m().blank_data_color)}));
  }
}

// --- refresh and static screen ---------------------------------------------------------------------

TEST_F(DceTg, drr_on_and_off) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    const bool dce12 = g == &kDce12;
    orv::timing_generator* t = make(*g);
    poke(r(m().v_total_min), 0xC0000000u);
    poke(r(m().v_total_max), 0xC0000000u);
    poke(r(m().v_total_control), 0xFFFFFFFFu);
    poke(r(m().static_screen_control), 0x00FF0000u);
    const orv::drr_params on = {1125, 2000, 0, 0};
    run([&] { t->funcs->set_drr(t, &on); });
    // The limits are in lines and stored less one, 1125 as 1124 and 2000 as 1999. Bits 30-31 lie
    // outside the fields and are kept.
    EXPECT_EQ(peek(r(m().v_total_min)), 0xC0000000u | 1124);
    EXPECT_EQ(peek(r(m().v_total_max)), 0xC0000000u | 1999);
    // Bits 0 and 4 on, 8, 12 and 15-31 off; DCE 12.0 starts from 0.
    EXPECT_EQ(peek(r(m().v_total_control)), dce12 ? 0x11u : 0x6EFFu);
    // DCE 12.0 also puts 0x180 in the low half of the static screen control while variable refresh
    // is on, and clears that half when it is switched off. The frame count above it is untouched.
    EXPECT_EQ(peek(r(m().static_screen_control)), dce12 ? 0x00FF0180u : 0x00FF0000u);
    if (!dce12)
      EXPECT_EQ(write_order(), (std::vector<u32>{r(m().v_total_min), r(m().v_total_max), r(m().v_total_control)}));
    // A minimum of 0 switches it off; so does no record.
    for (int i = 0; i < 2; ++i) {
      poke(r(m().v_total_control), 0xFFFFFFFFu);
      // The maximum is still 2000 here, yet both limits must come back as 0: a minimum of 0 alone
      // decides that variable refresh is off.
      const orv::drr_params off = {0, 2000, 0, 0};
      run([&] { t->funcs->set_drr(t, i == 0 ? &off : nullptr); });
      EXPECT_EQ(peek(r(m().v_total_min)), 0xC0000000u);
      // A frame length range left in place would outlive the mode it was set for, so the maximum
      // is cleared along with the minimum.
      EXPECT_EQ(peek(r(m().v_total_max)), 0xC0000000u);
      // Off keeps bit 15 and the other low bits on the older generations.
      EXPECT_EQ(peek(r(m().v_total_control)), dce12 ? 0u : 0x0000EEEEu);
      EXPECT_EQ(peek(r(m().static_screen_control)), 0x00FF0000u);
    }
  }
}

TEST_F(DceTg, static_screen_frames_are_capped_at_255) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    poke(r(m().static_screen_control), 0xFF000000u);
    run([&] { t->funcs->set_static_screen_control(t, 0x1234, 300); });
    // The frame count has eight bits, 16-23. Without the cap, 300 (0x12C) would spill a bit into
    // the top byte, which has to stay as it was.
    EXPECT_EQ(peek(r(m().static_screen_control)), 0xFF000000u | 255u << 16 | 0x1234);
    run([&] { t->funcs->set_static_screen_control(t, 0x5, 2); });
    // The second call replaces both fields, so nothing of 0x1234 or 255 may remain.
    EXPECT_EQ(peek(r(m().static_screen_control)), 0xFF000000u | 2u << 16 | 0x5);
  }
}

// --- synchronisation -------------------------------------------------------------------------------

TEST_F(DceTg, global_swap_lock_set_up_and_tear_down) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    const bool dce12 = g == &kDce12;
    orv::timing_generator* t = make(*g, 1);
    // This register belongs to another block and uses the dcp offset, which need not equal the
    // CRTC offset that r() adds.
    const u32 dcp = m().dcp_gsl_control + u32(tg110.offsets.dcp);
    // The generator is instance 1, so the first pass makes it the master of the group and the
    // second pass a follower of instance 0.
    for (int master : {1, 0}) {
      poke(dcp, 0x0300F00Eu);   // bits 24-25 and the delay field set, other bits kept
      // Bits 30-31 are not part of the total. The field 0x45F is 1119, so 1120 lines, and the
      // check line expected below is 1120 - 4 = 1116 = 0x45C, with the 4 itself in the field from
      // bit 16.
      poke(r(m().v_total), 0xC000045Fu);   // 1119 + 1 lines
      poke(r(m().gsl_control), 0xFFFFFFFFu);
      poke(r(m().gsl_window), 0xFFFFFFFFu);
      const orv::dcp_gsl_params p = {0, master};
      run([&] { t->funcs->setup_global_swap_lock(t, &p); });
      const u32 m_bit = master == 1 ? 1u : 0u;
      if (dce12) {
        // The two layouts differ: DCE 12.0 has the master flag in bit 20 and the value 2 from bit
        // 4, the older parts have them in bit 16 and from bit 12.
        EXPECT_EQ(peek(dcp), 0x6800000Fu | m_bit << 20 | 2u << 4) << std::hex << peek(dcp);
        EXPECT_EQ(peek(r(m().gsl_control)), 0x45Cu | 4u << 16);
      } else {
        EXPECT_EQ(peek(dcp), 0x6800000Fu | m_bit << 16 | 2u << 12) << std::hex << peek(dcp);
        // One select register serves all controllers, so it is read without r(). It names the
        // master's instance and not this generator's own. DCE 12.0 has no such register.
        EXPECT_EQ(peek(m().gsl_master_select), u32(master));
        // The older parts replace bits 0-13 and 16-20 and keep the rest of the all-ones value. DCE
        // 12.0 writes the register whole, so nothing of it survives there.
        EXPECT_EQ(peek(r(m().gsl_control)), 0xFFE0C000u | 0x45Cu | 4u << 16);
      }
      EXPECT_EQ(peek(r(m().gsl_window)), 0u);
    }
    clear_log();
    run([&] { t->funcs->tear_down_global_swap_lock(t); });
    // Tear-down writes fixed values without regard to what set-up left behind, so it works no
    // matter which instance was master.
    EXPECT_EQ(cgs.writes, (std::vector<std::pair<u32, u32>>{{dcp, dce12 ? 0x60000020u : 0x60002000u},
                                                            {r(m().gsl_control), 0x20000}}));
  }
}

TEST_F(DceTg, gsl_master_select_keeps_three_bits) {
  orv::timing_generator* t = make(kDce11, 2);
  const orv::dcp_gsl_params p = {0, 10};
  run([&] { t->funcs->setup_global_swap_lock(t, &p); });
  // 10 is 1010 in binary, and its low three bits are 2.
  EXPECT_EQ(peek(m().gsl_master_select), 2u);
}

TEST_F(DceTg, reset_trigger_follows_the_sync_polarity) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    for (u32 polarity : {0u, 1u}) {
      poke(r(m().v_sync_a_cntl), polarity);
      poke(r(m().trigb_cntl), 0x7F3FFFFFu & ~0x33000u);   // everything but the edge fields and bit 31
      poke(r(m().force_count_now_cntl), 0x00000001u);
      run([&] { t->funcs->enable_reset_trigger(t, 3); });
      // The trigger has one field per edge, and the polarity of the sync signal decides which one
      // is set: bit 16 when it reads 1, bit 12 when it reads 0.
      const u32 edges = polarity ? 1u << 16 : 1u << 12;
      // From the poked value, 0x600CCF00 survives the masks. Source 3 arrives as 16 in the low
      // byte, then come the edge and bit 31.
      EXPECT_EQ(peek(r(m().trigb_cntl)), (0x7F3FFFFFu & ~0x33000u & ~0x1FF000FFu & ~0x300000u) | 16u | edges | 1u << 31)
          << std::hex << peek(r(m().trigb_cntl));
      // The low field goes from 1 to 2, so the old mode is replaced and not merged with the new
      // one.
      EXPECT_EQ(peek(r(m().force_count_now_cntl)), 2u | 1u << 8 | 1u << 24);
    }
    // Disable: force-count mode 0 (bit 24 set), the second reset control
    // where there is one, trigger source and bits 5-7 cleared, bit 31 set.
    poke(r(m().force_count_now_cntl), 0x00000103u);
    poke(r(m().trigb_cntl), 0x000000FFu);
    // Where the role is 0, r() would give the address of some unrelated register, so the map has
    // to be asked before this register is touched.
    if (m().count_reset) poke(r(m().count_reset), 0x00030000u);
    clear_log();
    run([&] { t->funcs->disable_reset_trigger(t); });
    EXPECT_EQ(peek(r(m().force_count_now_cntl)), 0x01000100u);
    EXPECT_EQ(peek(r(m().trigb_cntl)), 0x80000000u);
    // Bits 16-17 are cleared and bit 8 is set, which takes 0x30000 to 0x100.
    if (m().count_reset) EXPECT_EQ(peek(r(m().count_reset)), 0x100u);
    EXPECT_EQ(write_order().size(), m().count_reset ? 3u : 2u);
  }
}

TEST_F(DceTg, crtc_reset_by_event_and_delay) {
  orv::timing_generator* t = make(kDce11);
  struct Case {
    u32 event, delay;
    u32 edges, force, reset;
    // Tells a register that was left alone from one rewritten with its old value, which peek()
    // cannot do.
    bool reset_written;
  };
  // The last row uses numbers that are neither a known event nor a known delay: the trigger then
  // gets no edge, and both reset registers keep what was poked.
  const Case cases[] = {
      {orv::CRTC_EVENT_VSYNC_RISING, orv::TRIGGER_DELAY_NEXT_PIXEL, 1u << 12, 2u | 1u << 8 | 1u << 24, 0x100u, true},
      {orv::CRTC_EVENT_VSYNC_FALLING, orv::TRIGGER_DELAY_NEXT_LINE, 1u << 16, 1u << 24, 0x30000u, false},
      {7, 5, 0, 0x103u, 0x30000u, false},
  };
  for (const Case& c : cases) {
    // Starts with both edge fields and bits 5-7 set, to show that leftovers of an earlier trigger
    // are cleared before the new source and edge go in.
    poke(r(m().trigb_cntl), 0x000330E0u);
    poke(r(m().force_count_now_cntl), 0x103u);
    poke(r(m().count_reset), 0x30000u);
    poke(r(m().master_update_mode), 0xF8u);
    orv::crtc_trigger_info info{};
    info.event = c.event;
    info.delay = c.delay;
    clear_log();
    run([&] { t->funcs->enable_crtc_reset(t, 4, &info); });
    EXPECT_EQ(peek(r(m().trigb_cntl)), 4u | c.edges | 1u << 31) << c.event;
    EXPECT_EQ(peek(r(m().force_count_now_cntl)), c.force) << c.delay;
    EXPECT_EQ(peek(r(m().count_reset)), c.reset);
    EXPECT_EQ(writes_to(r(m().count_reset)).size(), c.reset_written ? 1u : 0u);
    // The low three bits become 2 and the bits above them are kept, 0xF8 to 0xFA.
    EXPECT_EQ(peek(r(m().master_update_mode)), 0xFAu);
  }
}

TEST_F(DceTg, triggered_reset_reads_both_status_bits_where_they_exist) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    struct Case {
      u32 force, reset;
      bool want;
    };
    const bool second = m().count_reset != 0;
    // Bit 16 of the force-count register reports the reset, and 0xFFFEFFFF proves that no other
    // bit does. Bit 0 of the second register counts just on the parts that have one.
    const Case cases[] = {{0, 0, false}, {0x10000, 0, true}, {0xFFFEFFFF, 0, false}, {0, 1, second}};
    for (const Case& c : cases) {
      poke(r(m().force_count_now_cntl), c.force);
      if (second) poke(r(m().count_reset), c.reset);
      // Starts as the opposite of the expected answer, so a call that returned nothing useful
      // could not pass.
      bool got = !c.want;
      run([&] { got = t->funcs->did_triggered_reset_occur(t); });
      EXPECT_EQ(got, c.want) << std::hex << c.force << " " << c.reset;
    }
  }
}

// --- test patterns ---------------------------------------------------------------------------------

TEST_F(DceTg, dce11_test_patterns_write_the_documented_values) {
  for (const Gen* g : {&kDce11, &kDce8, &kDce6}) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    const u32 ctl = r(m().test_pattern_control), par = r(m().test_pattern_parameters),
              col = r(m().test_pattern_color);
    using P = orv::controller_dp_test_pattern;
    struct Case {
      P pattern;
      u32 depth;
      std::vector<std::pair<u32, u32>> writes;
    };
    // Bits 24 and up of the control hold the depth (0 for 6 bits, 1 for 8, 2 for 10, 3 for 12),
    // bits 8-10 the pattern mode, bit 16 the CEA range and bit 0 the enable. For the bars, a
    // one-hot bit from 16 to 21 picks the colour entry, and the low half is full scale aligned to
    // the top: 0x3FF << 6 = 0xFFC0 for 10 bits, 0x3F << 10 = 0xFC00 for 6. The control comes last
    // when a pattern starts and first when video mode returns.
    const Case cases[] = {
        {orv::CONTROLLER_DP_TEST_PATTERN_COLORSQUARES, orv::COLOR_DEPTH_888, {{par, 0x6600}, {ctl, 1u << 24 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA, orv::COLOR_DEPTH_666, {{par, 0x6600}, {ctl, 1u << 16 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_VERTICALBARS, orv::COLOR_DEPTH_101010,
         {{par, 0}, {col, 0x10000}, {col, 0x20000 | 0xFFC0}, {col, 0x40000 | 0xFFC0}, {col, 0x80000 | 0xFFC0},
          {col, 0x100000}, {col, 0x200000}, {col, 0x200000}, {ctl, 2u << 24 | 3u << 8 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_HORIZONTALBARS, orv::COLOR_DEPTH_666,
         {{par, 0}, {col, 0x10000}, {col, 0x20000 | 0xFC00}, {col, 0x40000 | 0xFC00}, {col, 0x80000 | 0xFC00},
          {col, 0x100000}, {col, 0x200000}, {col, 0x200000}, {ctl, 0u << 24 | 4u << 8 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_666, {{par, 0x660A}, {col, 0}, {ctl, 5u << 8 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_888, {{par, 0x8608}, {col, 0}, {ctl, 1u << 24 | 5u << 8 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_101010,
         {{par, 0x60008586}, {col, 0}, {ctl, 2u << 24 | 6u << 8 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_121212, {{par, 0}, {col, 0}, {ctl, 3u << 24 | 5u << 8 | 1}}},
        // Any other depth counts as 8 bits.
        {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_161616, {{par, 0x8608}, {col, 0}, {ctl, 1u << 24 | 5u << 8 | 1}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_VIDEOMODE, orv::COLOR_DEPTH_888, {{ctl, 0}, {col, 0}, {par, 0}}},
        {orv::CONTROLLER_DP_TEST_PATTERN_RESERVED_9, orv::COLOR_DEPTH_888, {}},
        {orv::CONTROLLER_DP_TEST_PATTERN_PRBS7, orv::COLOR_DEPTH_888, {}},
    };
    for (const Case& c : cases) {
      clear_log();
      run([&] { t->funcs->set_test_pattern(t, c.pattern, c.depth); });
      EXPECT_EQ(cgs.writes, c.writes) << c.pattern << " depth " << c.depth;
    }
    // At 12 bits per component the bars keep 8 bits.
    clear_log();
    run([&] { t->funcs->set_test_pattern(t, orv::CONTROLLER_DP_TEST_PATTERN_VERTICALBARS, orv::COLOR_DEPTH_121212); });
    // Index 1 is the first bar entry with a nonzero level. 0xFF << 8 gives 0xFF00, the 8-bit
    // scale, although the control still says 12 bits.
    EXPECT_EQ(writes_to(col)[1], 0x20000u | 0xFF00u);
  }
}

TEST_F(DceTg, dce12_test_patterns_change_fields) {
  orv::timing_generator* t = make(kDce12);
  const u32 ctl = r(m().test_pattern_control), par = r(m().test_pattern_parameters), col = r(m().test_pattern_color);
  struct Case {
    orv::controller_dp_test_pattern pattern;
    u32 depth;
    u32 want_ctl, want_par;
  };
  // The control keeps bits outside enable, mode, CEA and depth; the
  // parameters keep what the pattern does not set.
  const Case cases[] = {
      {orv::CONTROLLER_DP_TEST_PATTERN_COLORSQUARES, orv::COLOR_DEPTH_101010, 0x00FEF8FEu | 2u << 24 | 1, 0xFFFF66FFu},
      {orv::CONTROLLER_DP_TEST_PATTERN_COLORSQUARES_CEA, orv::COLOR_DEPTH_888, 0x00FEF8FEu | 1u << 24 | 1u << 16 | 1, 0xFFFF66FFu},
      {orv::CONTROLLER_DP_TEST_PATTERN_VERTICALBARS, orv::COLOR_DEPTH_888, 0x00FEF8FEu | 1u << 24 | 3u << 8 | 1, 0},
      {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_666, 5u << 8 | 1, 0x0000660Au},
      {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_888, 1u << 24 | 5u << 8 | 1, 0x00008608u},
      {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_101010, 2u << 24 | 6u << 8 | 1, 0x60008586u},
      // 12 bits per component: the parameters are left as they are.
      {orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP, orv::COLOR_DEPTH_121212, 3u << 24 | 5u << 8 | 1, 0xFFFFFFFFu},
      {orv::CONTROLLER_DP_TEST_PATTERN_VIDEOMODE, orv::COLOR_DEPTH_888, 0, 0},
      {orv::CONTROLLER_DP_TEST_PATTERN_RESERVED_8, orv::COLOR_DEPTH_888, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    // All ones in the three registers separate the patterns that change fields from those that
    // write whole values. 0x00FEF8FE is what remains when enable, mode, CEA and the top byte are
    // replaced. The colour ramp keeps none of it.
    poke(ctl, 0xFFFFFFFFu);
    poke(par, 0xFFFFFFFFu);
    poke(col, 0xFFFFFFFFu);
    clear_log();
    run([&] { t->funcs->set_test_pattern(t, c.pattern, c.depth); });
    EXPECT_EQ(peek(ctl), c.want_ctl) << c.pattern << " " << std::hex << peek(ctl);
    EXPECT_EQ(peek(par), c.want_par) << c.pattern << " " << std::hex << peek(par);
    // The registers still hold all ones in this case, which alone would not exclude a write of the
    // same value, so the log is checked too.
    if (c.pattern == orv::CONTROLLER_DP_TEST_PATTERN_RESERVED_8) EXPECT_TRUE(cgs.writes.empty());
    if (c.pattern == orv::CONTROLLER_DP_TEST_PATTERN_COLORRAMP) EXPECT_EQ(peek(col), 0u);
  }
  // Bars: the seven colour writes.
  clear_log();
  run([&] { t->funcs->set_test_pattern(t, orv::CONTROLLER_DP_TEST_PATTERN_HORIZONTALBARS, orv::COLOR_DEPTH_101010); });
  // The last entry is written twice, which makes seven writes for six entries. Both belong to the
  // expected sequence.
  EXPECT_EQ(writes_to(col), (std::vector<u32>{0x10000, 0x2FFC0, 0x4FFC0, 0x8FFC0, 0x100000, 0x200000, 0x200000}));
  EXPECT_EQ((peek(ctl) >> 8) & 7, 4u);
}

// --- vertical interrupt, state and CRC -------------------------------------------------------------

TEST_F(DceTg, arm_vert_intr_needs_a_programmed_blank) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    const u32 vi = r(m().vertical_interrupt0_position);
    // Nothing programmed, then a start without an end, then an end without a start. The call needs
    // both halves, since the interrupt position is derived from the blank start.
    for (u32 vb : {0u, 0x438u, 0x29u << 16}) {
      poke(r(m().v_blank_start_end), vb);
      clear_log();
      bool ok = true;
      run([&] { ok = t->funcs->arm_vert_intr(t, 3); });
      EXPECT_FALSE(ok) << vb;
      EXPECT_TRUE(cgs.writes.empty());
    }
    poke(r(m().v_blank_start_end), 0x438u | 0x29u << 16);
    poke(vi, 0xC000C000u);
    bool ok = false;
    run([&] { ok = t->funcs->arm_vert_intr(t, 3); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(peek(vi), 0xC000C000u | 0x438u | (0x438u + 3) << 16);
  }
}

TEST_F(DceTg, crc_configuration_and_results) {
  for (const Gen* g : kGens) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    const u32 cntl = r(m().crc_cntl);
    orv::crc_params p{};
    p.windowa_x_start = 0x4001;   // masked to 14 bits
    p.windowa_x_end = 1920;
    p.windowa_y_start = 2;
    p.windowa_y_end = 1080;
    p.windowb_x_start = 3;
    p.windowb_x_end = 4;
    p.windowb_y_start = 5;
    p.windowb_y_end = 6;
    p.selection = 0xD;
    p.continuous_mode = true;
    p.enable = true;
    bool ok = true;
    // DCE 6.x has no configure function, so calling it there would go through a null pointer.
    // Reading results is still tested for that generation further down.
    if (t->funcs->configure_crc) {
      // Bit 16 of the CRTC control is the running state. On a stopped controller the call must
      // refuse before it touches the CRC control, whose 0x55 is left in place.
      poke(r(m().crtc_control), 0);
      poke(cntl, 0x55);
      run([&] { ok = t->funcs->configure_crc(t, &p); });
      EXPECT_FALSE(ok);
      EXPECT_TRUE(cgs.writes.empty());
      poke(r(m().crtc_control), 0x10000);
      run([&] { ok = t->funcs->configure_crc(t, &p); });
      EXPECT_TRUE(ok);
      // The control is cleared first and enabled again in one write at the end, so the new windows
      // do not apply to a running calculation. The selection has three bits: 0xD is cut to 5.
      EXPECT_EQ(writes_to(cntl), (std::vector<u32>{0, 1u | 1u << 4 | 5u << 20}));
      // Each window register holds a start in the low half and an end in the high half, in the
      // order window A x, A y, B x, B y. The start of 0x4001 is masked to 1, as bit 14 lies
      // outside the field.
      EXPECT_EQ(peek(r(m().crc_window[0])), 1u | 1920u << 16);
      EXPECT_EQ(peek(r(m().crc_window[1])), 2u | 1080u << 16);
      EXPECT_EQ(peek(r(m().crc_window[2])), 3u | 4u << 16);
      EXPECT_EQ(peek(r(m().crc_window[3])), 5u | 6u << 16);
      // Not enabled: the control is cleared and nothing more.
      p.enable = false;
      clear_log();
      run([&] { ok = t->funcs->configure_crc(t, &p); });
      EXPECT_TRUE(ok);
      EXPECT_EQ(cgs.writes, (std::vector<std::pair<u32, u32>>{{cntl, 0}}));
    }
    u32 red = 7, green = 8, blue = 9;
    // Bit 4, continuous mode, without bit 0: the CRC is not enabled, so there is no result to
    // give.
    poke(cntl, 0x10);
    poke(r(m().crc_data_rg), 0x12345678u);
    poke(r(m().crc_data_b), 0xABCD9876u);
    run([&] { ok = t->funcs->get_crc(t, &red, &green, &blue); });
    EXPECT_FALSE(ok);
    // The three outputs still add up to 7 + 8 + 9. A failed read leaves the caller's values alone.
    EXPECT_EQ(red + green + blue, 24u);
    poke(cntl, 1);
    run([&] { ok = t->funcs->get_crc(t, &red, &green, &blue); });
    EXPECT_TRUE(ok);
    // Red is the low half and green the high half of the first data register. Blue has the second
    // register to itself, and its upper half 0xABCD is dropped.
    EXPECT_EQ(red, 0x5678u);
    EXPECT_EQ(green, 0x1234u);
    EXPECT_EQ(blue, 0x9876u);
  }
}

TEST_F(DceTg, running_state_is_the_current_master_enable) {
  for (const Gen* g : {&kDce11, &kDce12}) {
    SCOPED_TRACE(g->name);
    orv::timing_generator* t = make(*g);
    // Bit 16 alone, then all bits except 16, so the answer cannot rest on a neighbouring bit.
    for (u32 v : {0x10000u, 0xFFFEFFFFu}) {
      poke(r(m().crtc_control), v);
      bool on = false;
      run([&] { on = t->funcs->is_tg_enabled(t); });
      EXPECT_EQ(on, v == 0x10000u);
    }
  }
  make(kDce6);
  poke(r(m().crtc_control), 0x10000u);
  bool on = false;
  // Called by name because the DCE 6.x table leaves is_tg_enabled null.
  run([&] { on = orv::dce60_is_tg_enabled(tg()); });
  EXPECT_TRUE(on);
}

}  // namespace dce_tg_timing
