// DCE resource pools: what each generation builds (counts, clock sources,
// block variants, capabilities, plane capabilities), the clock-source
// schemes with and without the BIOS's external DP clock, DCE 12.0's fused
// pipes, and construction failures that release the half-built pool.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table_helper.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_sw.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_transform.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce_hwseq_gens.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mem_input.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_resource.h"
#include "tests/dc/dce_pool_rig.h"

namespace dcepool {
namespace {

namespace rr = orv::regs::dce_resource;

// One row holds what a generation's pool must look like when the BIOS reports an external DP
// clock. pipes leaves out the underlay pipe of DCE 11.0, and clk_srcs leaves out the DP clock
// source, which the pool keeps in a field of its own.
struct GenCase {
  Gen g;
  const char* name;
  u32 pipes, clk_srcs, ddc;
  u32 dp_id;                 // with the external DP clock
  // The ids of the pool's clock sources count up from this one without a gap.
  u32 first_pll_id;
  int dmif_limit;
  // Expected values of the dc.caps fields, except min_hblank's neighbour cursor, which is likewise
  // a cap: all five are compared with dc.caps as they stand, so a 0 here is a real expectation and
  // not a skipped check.
  u32 downscale, i2c_khz, hdcp_khz, cursor, min_hblank;
  bool dual_link, apu, no_dp_share, panel_mode, sw_i2c;
  bool fp16;
  // Expected as both min_width and min_height of every regular plane.
  u32 min_plane;
  int lb_size;               // 0: the transform's own
  // When false, prescaler_on is not checked at all; it does not mean that the prescaler must be
  // on.
  bool prescaler_cleared;
};

constexpr u32 EXT = orv::CLOCK_SOURCE_ID_EXTERNAL, DTO = orv::CLOCK_SOURCE_ID_DP_DTO;
constexpr u32 P0 = orv::CLOCK_SOURCE_ID_PLL0, P1 = orv::CLOCK_SOURCE_ID_PLL1, PHY0 = orv::CLOCK_SOURCE_COMBO_PHY_PLL0;

// The rows differ in how PLLs are shared out. DCE 11.2 and 12.0 have one combo PHY PLL per pipe
// and use the DTO for DP. The others have two or three PLLs and use the external clock for DP; on
// 8.3 and 6.4 the numbering starts at PLL1 instead of PLL0.
const GenCase kGens[] = {
    {G120, "12.0", 6, 6, 6, DTO, PHY0, 0, 200, 100, 100, 128, 80, true, false, false, true, false, true, 0, 5124, false},
    {G112, "11.2", 6, 6, 6, DTO, PHY0, 0, 200, 100, 100, 128, 80, true, false, false, false, false, true, 64, 5124,
     false},
    {G110, "11.0", 3, 2, 3, EXT, P0, 3, 150, 40, 40, 128, 80, false, true, false, false, false, true, 64, 0, false},
    {G100, "10.0", 6, 3, 6, EXT, P0, 2, 200, 40, 0, 128, 80, true, false, true, false, false, true, 0, 0, false},
    {G80, "8.0", 6, 3, 6, EXT, P0, 2, 200, 40, 40, 128, 80, true, false, true, false, true, true, 0, 0, true},
    {G81, "8.1", 4, 3, 6, EXT, P0, 2, 200, 40, 40, 128, 80, false, true, true, false, true, true, 0, 0, true},
    {G83, "8.3", 2, 2, 2, EXT, P1, 2, 200, 40, 40, 128, 80, false, true, true, false, true, true, 0, 0, true},
    {G60, "6.0", 6, 2, 6, EXT, P0, 2, 200, 40, 0, 64, 0, true, false, true, false, true, false, 0, 0, true},
    {G61, "6.1", 4, 3, 6, EXT, P0, 2, 200, 40, 0, 64, 0, false, true, true, false, true, false, 0, 0, true},
    {G64, "6.4", 2, 2, 2, EXT, P1, 2, 200, 40, 0, 64, 0, false, true, true, false, true, false, 0, 0, true},
};

TEST_F(DcePoolTest, each_generation_builds_its_blocks_counts_and_capabilities) {
  for (const GenCase& c : kGens) {
    SCOPED_TRACE(c.name);
    // The same dc serves every generation in the loop. A capability that one construct leaves
    // unset would otherwise keep the value of the generation before it and pass or fail by
    // accident.
    dc.caps = {};
    build(c.g);
    ASSERT_NE(pool, nullptr);
    // DCE 11.0 has its underlay pipe (no IPP) after the regular pipes.
    const u32 underlay = c.g == G110 ? 1 : 0;
    // The underlay counts as a pipe but not as a regular timing generator: DCE 11.0 must report
    // pipe_count 4, timing_generator_count 3 and underlay index 3.
    EXPECT_EQ(pool->pipe_count, c.pipes + underlay);
    EXPECT_EQ(pool->timing_generator_count, c.pipes);
    EXPECT_EQ(pool->underlay_pipe_index, underlay ? c.pipes : orv::NO_UNDERLAY_PIPE);
    // The loop runs to the array size rather than to the pipe count, so it also proves that the
    // slots behind the last pipe are null.
    for (u32 i = 0; i < orv::MAX_PIPES; ++i) {
      const bool used = i < c.pipes + underlay;
      EXPECT_EQ(pool->timing_generators[i] != nullptr, used) << i;
      EXPECT_EQ(pool->mis[i] != nullptr, used) << i;
      EXPECT_EQ(pool->ipps[i] != nullptr, i < c.pipes) << i;
      EXPECT_EQ(pool->transforms[i] != nullptr, used) << i;
      EXPECT_EQ(pool->opps[i] != nullptr, used) << i;
      // The remaining checks hold for regular pipes. The underlay, at index c.pipes, is checked
      // for presence alone.
      if (i >= c.pipes) continue;
      EXPECT_EQ(pool->timing_generators[i]->inst, static_cast<int>(i));
      EXPECT_EQ(pool->mis[i]->single_stream_dmif_limit, c.dmif_limit);
      const orv::dce_transform* xfm = orv::TO_DCE_TRANSFORM(pool->transforms[i]);
      if (c.lb_size) EXPECT_EQ(xfm->lb_memory_size, c.lb_size);
      if (c.prescaler_cleared) EXPECT_FALSE(xfm->prescaler_on);
    }
    for (u32 i = 0; i < orv::MAX_DDC; ++i) {
      EXPECT_EQ(pool->engines[i] != nullptr, i < c.ddc) << i;
      EXPECT_EQ(pool->hw_i2cs[i] != nullptr, i < c.ddc) << i;
      // Software I2C engines exist just on the generations that ask for them; elsewhere each slot
      // must stay null, even below the DDC count.
      EXPECT_EQ(pool->sw_i2cs[i] != nullptr, c.sw_i2c && i < c.ddc) << i;
    }
    ASSERT_NE(pool->dp_clock_source, nullptr);
    EXPECT_EQ(pool->dp_clock_source->id, c.dp_id);
    // This flag tells the DP source apart from the PLLs in clock_sources, which must not carry it.
    EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);
    ASSERT_EQ(pool->clk_src_count, c.clk_srcs);
    for (u32 k = 0; k < c.clk_srcs; ++k) {
      ASSERT_NE(pool->clock_sources[k], nullptr);
      // For DCE 10.0, for example, the three entries must be PLL0, PLL0 + 1 and PLL0 + 2.
      EXPECT_EQ(pool->clock_sources[k]->id, c.first_pll_id + k);
      EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
    }
    // DCE 6.x has no display microcontroller: no DMCU, and no ABM, which
    // is the DMCU's.
    const bool dmcu = c.g != G60 && c.g != G61 && c.g != G64;
    EXPECT_EQ(pool->dmcu != nullptr, dmcu);
    EXPECT_EQ(pool->abm != nullptr, dmcu);
    EXPECT_NE(pool->irqs, nullptr);
    if (dmcu) EXPECT_EQ(pool->dmcu->link_hooks, &orv::dce_pool_dmcu_link_hooks);
    // The endpoint count follows the generation's resource table but stops at six, so a table
    // entry of 7 would still give 6.
    EXPECT_EQ(pool->audio_count, static_cast<u32>(pool->res_cap->num_audio < 6 ? pool->res_cap->num_audio : 6));
    EXPECT_EQ(bios.base.regs->bios_scratch_3, rr::mmBIOS_SCRATCH_3);

    EXPECT_EQ(dc.caps.max_downscale_ratio, c.downscale);
    EXPECT_EQ(dc.caps.i2c_speed_in_khz, c.i2c_khz);
    EXPECT_EQ(dc.caps.i2c_speed_in_khz_hdcp, c.hdcp_khz);
    EXPECT_EQ(dc.caps.max_cursor_size, c.cursor);
    EXPECT_EQ(dc.caps.min_horizontal_blanking_period, c.min_hblank);
    EXPECT_EQ(dc.caps.dual_link_dvi, c.dual_link);
    EXPECT_EQ(dc.caps.is_apu, c.apu);
    EXPECT_EQ(dc.caps.disable_dp_clk_share, c.no_dp_share);
    EXPECT_EQ(dc.caps.psp_setup_panel_mode, c.panel_mode);
    EXPECT_FALSE(dc.caps.extended_aux_timeout_support);

    // The underlay is published as a plane too, at the index behind the regular ones. The loop
    // below stops before it because its type and formats are not those of a DCE_RGB plane row.
    EXPECT_EQ(dc.caps.max_planes, c.pipes + underlay);
    for (u32 i = 0; i < c.pipes; ++i) {
      const orv::dc_plane_cap& p = dc.caps.planes[i];
      EXPECT_EQ(p.type, orv::DC_PLANE_TYPE_DCE_RGB);
      EXPECT_EQ(p.pixel_format_support.argb8888, 1u);
      EXPECT_EQ(p.pixel_format_support.nv12, 0u);
      EXPECT_EQ(p.pixel_format_support.fp16, c.fp16 ? 1u : 0u);
      EXPECT_EQ(p.max_upscale_factor.argb8888, 16000u);
      EXPECT_EQ(p.max_downscale_factor.argb8888, 250u);
      EXPECT_EQ(p.min_width, c.min_plane);
      EXPECT_EQ(p.min_height, c.min_plane);
    }
    // Nothing is published past the pool's pipes.
    if (c.pipes + underlay < orv::MAX_PLANES)
      EXPECT_EQ(dc.caps.planes[c.pipes + underlay].type, orv::DC_PLANE_TYPE_INVALID);
    // The pool has to be released before the next round builds over the pool pointer and over the
    // state that the construct hangs on dc.
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(DcePoolTest, each_generation_installs_its_sequencer) {
  using Prepare = decltype(orv::hw_sequencer_funcs::prepare_bandwidth);
  using Surface = decltype(orv::hw_sequencer_funcs::apply_ctx_for_surface);
  using Gating = decltype(orv::hwseq_private_funcs::enable_display_power_gating);
  // Each row pairs a generation with the functions that tell its sequencer from the others. DCE
  // 8.1 and 6.4 stand for their families here: they take the 8.0 and 6.0 register tables and share
  // the power gating of DCE 10.0.
  struct Case {
    Gen g;
    const orv::dce_hwseq_registers* regs;
    Prepare prepare;
    Surface surface;
    Gating gating;
    // Whether update_dchub must be installed; of these rows, that is DCE 12.0 alone.
    bool dchub;
  } cases[] = {
      {G120, &orv::kDce120HwseqRegs, orv::dce110_prepare_bandwidth, orv::dce110_apply_ctx_for_surface,
       orv::dce120_enable_display_power_gating, true},
      {G112, &orv::kDce112HwseqRegs, orv::dce110_prepare_bandwidth, orv::dce110_apply_ctx_for_surface,
       orv::dce112_enable_display_power_gating, false},
      {G110, &orv::kDce110HwseqRegs, orv::dce110_prepare_bandwidth, orv::dce110_apply_ctx_for_surface,
       orv::dce110_enable_display_power_gating, false},
      {G100, &orv::kDce100HwseqRegs, orv::dce100_prepare_bandwidth, orv::dce110_apply_ctx_for_surface,
       orv::dce100_enable_display_power_gating, false},
      {G81, &orv::kDce80HwseqRegs, orv::dce100_prepare_bandwidth, orv::dce110_apply_ctx_for_surface,
       orv::dce100_enable_display_power_gating, false},
      {G64, &orv::kDce60HwseqRegs, orv::dce100_prepare_bandwidth, orv::dce60_apply_ctx_for_surface,
       orv::dce100_enable_display_power_gating, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.g));
    // DCE 12.0 comes first and installs update_dchub. Without this reset its pointer could linger
    // and make the null check of the next generations fail.
    dc.hwss = {};
    build(c.g);
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(dc.hwseq, nullptr);
    EXPECT_EQ(dc.hwseq->ctx, &ctx);
    // Compared by address: the sequencer must point at the generation's own table, not at one with
    // equal contents.
    EXPECT_EQ(dc.hwseq->regs, c.regs);
    EXPECT_EQ(dc.hwss.init_hw, orv::dce110_init_hw);
    EXPECT_EQ(dc.hwss.prepare_bandwidth, c.prepare);
    EXPECT_EQ(dc.hwss.apply_ctx_for_surface, c.surface);
    EXPECT_EQ(dc.hwss.update_dchub != nullptr, c.dchub);
    EXPECT_EQ(dc.hwseq->funcs.enable_display_power_gating, c.gating);
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(DcePoolTest, revision_ranges_choose_the_smaller_configurations) {
  struct Case {
    Gen g;
    u32 rev, pipes;
  };
  // The rows sit on both sides of each limit. DCE 11.2 has five pipes for revisions 0x5A to 0x6D
  // and six outside; DCE 11.0 has two for 0x61 to 0xFE and three outside.
  const Case cases[] = {{G112, 0x59, 6}, {G112, 0x5A, 5}, {G112, 0x6D, 5}, {G112, 0x6E, 6},
                        {G110, 0x60, 3}, {G110, 0x61, 2}, {G110, 0xFE, 2}, {G110, 0xFF, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.g << " rev " << c.rev);
    build(c.g, c.rev);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->pipe_count, c.pipes + (c.g == G110 ? 1u : 0u));  // DCE 11.0 adds its underlay
    // The resource table counts regular pipes alone, so the underlay that pipe_count includes does
    // not show up here.
    EXPECT_EQ(static_cast<u32>(pool->res_cap->num_timing_generator), c.pipes);
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(DcePoolTest, without_the_external_dp_clock_the_first_pll_serves_dp) {
  // A frequency of 0 is how the BIOS tells that the board has no external DP clock.
  bios.base.fw_info.external_clock_source_frequency_for_dp = 0;
  struct Case {
    Gen g;
    u32 dp_id, count, first_id;
  };
  // The first PLL moves from the general list to DP, so the list is one shorter and starts one id
  // later: DCE 10.0 goes from three sources starting at PLL0 to two starting at PLL1. DCE 11.2 is
  // the counterexample, since its DP source is the DTO and does not depend on the external clock.
  const Case cases[] = {{G100, P0, 2, P1}, {G80, P0, 2, P1}, {G83, P1, 1, orv::CLOCK_SOURCE_ID_PLL2},
                        {G60, P0, 1, P1}, {G64, P1, 1, orv::CLOCK_SOURCE_ID_PLL2}, {G112, DTO, 6, PHY0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g);
    build(c.g);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->dp_clock_source->id, c.dp_id);
    EXPECT_EQ(pool->clk_src_count, c.count);
    EXPECT_EQ(pool->clock_sources[0]->id, c.first_id);
    // The slot behind the last source must be empty, so the PLL given to DP is not listed a second
    // time.
    EXPECT_EQ(pool->clock_sources[c.count], nullptr);
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(DcePoolTest, dce110_requires_the_external_dp_clock) {
  bios.base.fw_info.external_clock_source_frequency_for_dp = 0;
  // build() hands back what was printed during the construct, which lets the test check the reason
  // for the failure as well as the missing pool.
  const std::string board = build(G110);
  EXPECT_EQ(pool, nullptr);
  EXPECT_NE(board.find("DC: failed to create dp clock source!\n"), std::string::npos) << board;
  EXPECT_NE(board.find("dce110_create_resource_pool():"), std::string::npos) << board;
  // The failure comes before any other block: nothing else was made.
  EXPECT_EQ(board.find("failed to create clock sources"), std::string::npos);
}

TEST_F(DcePoolTest, invalid_firmware_information_fails_the_clock_sources) {
  bios.base.fw_info_valid = false;
  struct Case {
    Gen g;
    const char* message;
    const char* creator;
  };
  // The messages differ by where the construct stops. DCE 8.0 gives up at its DP clock source,
  // while 11.2 and 12.0 report the clock sources. The second string is the generation's own
  // creator function, which has to appear in the output too.
  const Case cases[] = {
      {G112, "DC: failed to create clock sources!\n", "dce112_clock_source_create():"},
      {G120, "DC: failed to create clock sources!\n", "dce120_clock_source_create():"},
      {G80, "DC: failed to create dp clock source!\n", "dce80_clock_source_create():"},
  };
  for (const Case& c : cases) {
    const std::string board = build(c.g);
    EXPECT_EQ(pool, nullptr);
    EXPECT_NE(board.find(c.message), std::string::npos) << board;
    EXPECT_NE(board.find(c.creator), std::string::npos) << board;
  }
}

TEST_F(DcePoolTest, dce120_skips_fused_pipes_and_packs_the_rest) {
  // Bits 0 and 2 are set, so pipes 0 and 2 are fused off. The 0xC0 part sets bits 6 and 7, which
  // must neither lower the count nor print a line.
  poke(rr::mmCC_DC_PIPE_DIS, 0xC0 | 0b000101);  // bits above the six pipes are not fuses
  const std::string board = build(G120, 0x28);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->pipe_count, 4u);
  EXPECT_EQ(pool->timing_generator_count, 4u);
  // Blocks are packed to the front of the arrays, but each keeps the number of its hardware pipe.
  // Index 0 therefore holds instance 1 and index 3 holds instance 5; code that takes the array
  // index for the instance would program the wrong pipe.
  const int want[] = {1, 3, 4, 5};
  for (u32 j = 0; j < 4; ++j) {
    ASSERT_NE(pool->timing_generators[j], nullptr);
    EXPECT_EQ(pool->timing_generators[j]->inst, want[j]);
    EXPECT_EQ(pool->mis[j]->inst, want[j]);
  }
  EXPECT_EQ(pool->timing_generators[4], nullptr);
  // Exactly two lines: one for each fused pipe and none for bits 6 and 7.
  EXPECT_EQ(dctest::count_of(board, "DC: skip invalid pipe"), 2);
  EXPECT_NE(board.find("DC: skip invalid pipe 0!\n"), std::string::npos);
  EXPECT_NE(board.find("DC: skip invalid pipe 2!\n"), std::string::npos);
  EXPECT_EQ(dc.caps.max_planes, 4u);
  EXPECT_TRUE(dc.debug.disable_clock_gate);
}

TEST_F(DcePoolTest, dce120_reads_fuses_only_in_its_revision_range) {
  // All six pipes are marked as fused, so a construct that reads the register at all is bound to
  // show it in its pipe count.
  poke(rr::mmCC_DC_PIPE_DIS, 0x3F);
  // 0x27 lies just below the range that has fuses and 0xFF just above it. Both must ignore the
  // register and build six pipes; 0xFE further down is still inside.
  build(G120, 0x27);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->pipe_count, 6u);
  machine.run_program([&] { destroy(); });
  build(G120, 0xFF);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->pipe_count, 6u);
  machine.run_program([&] { destroy(); });
  // All six fused: a pool of no pipes, not a failure.
  build(G120, 0xFE);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->pipe_count, 0u);
  EXPECT_EQ(pool->timing_generators[0], nullptr);
}

TEST_F(DcePoolTest, dce120_resets_the_debug_options) {
  // Options set before the construct do not survive it: DCE 12.0 overwrites the whole set with its
  // defaults, so anything a caller wants to change has to be set after the pool exists.
  dc.debug.sanity_checks = true;
  dc.debug.max_disp_clk = true;
  build(G120);
  ASSERT_NE(pool, nullptr);
  EXPECT_FALSE(dc.debug.sanity_checks);
  EXPECT_FALSE(dc.debug.max_disp_clk);
  EXPECT_TRUE(dc.debug.disable_clock_gate);
}

TEST_F(DcePoolTest, straps_come_from_each_generations_registers) {
  struct Case {
    Gen g;
    rr::straps_regs r;
  };
  // Some generations share a register set: 11.2 with 11.0, and 8.0 with 6.0. The register numbers
  // are turned into byte offsets by the factor of 4 in the pokes.
  const Case cases[] = {{G120, rr::kStrapsDce120}, {G112, rr::kStrapsDce110}, {G110, rr::kStrapsDce110},
                        {G100, rr::kStrapsDce100}, {G80, rr::kStrapsDce80},   {G60, rr::kStrapsDce80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g);
    // Audio stream number 1 (bits 8-10) limits the pool to one endpoint.
    regs.poke(c.r.hdmi_straps * 4, 1u << 8);
    build(c.g);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->audio_count, 1u);
    // Both audio pin strap bits with HDMI enabled: audio over HDMI.
    machine.run_program([&] { destroy(); });
    // The stream number is cleared first, which also leaves bit 6 at 0, so HDMI counts as enabled
    // for the next build.
    regs.poke(c.r.hdmi_straps * 4, 0);
    regs.poke(c.r.pin_straps * 4, 0x2u << 14);
    build(c.g);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->audio_support.hdmi_audio_native);
    machine.run_program([&] { destroy(); });
    // The pin strap keeps its value from the step before, so the flag can drop just because of the
    // HDMI bit.
    regs.poke(c.r.hdmi_straps * 4, 1u << 6);  // HDMI disabled
    build(c.g);
    ASSERT_NE(pool, nullptr);
    EXPECT_FALSE(pool->audio_support.hdmi_audio_native);
    machine.run_program([&] { destroy(); });
    // Both straps go back to 0, since the next generation may read the very same registers and
    // would start with this one's settings.
    regs.poke(c.r.hdmi_straps * 4, 0);
    regs.poke(c.r.pin_straps * 4, 0);
  }
}

TEST_F(DcePoolTest, link_encoder_register_set_of_a_transmitter) {
  struct Case {
    u32 transmitter, index;
  };
  // Transmitters 0 to 5 map to their own number and 9 maps to 6. The rest, 6, 7, 8 and 10, are
  // unknown and fall back to index 0.
  const Case cases[] = {{0, 0}, {3, 3}, {5, 5}, {9, 6}, {6, 0}, {7, 0}, {8, 0}, {10, 0}};
  std::string board;
  for (const Case& c : cases) {
    // 99 is no valid index, so a call that did not run cannot pass for the fallback 0.
    u32 got = 99;
    // The output of all calls is joined, because the warning count below is meant for the four
    // unknown transmitters together.
    board += on_board([&] { got = orv::dce_link_enc_regs_index(c.transmitter); });
    EXPECT_EQ(got, c.index) << c.transmitter;
  }
  // One warning, the first time an unknown transmitter comes.
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
}

// Every allocation of a construct may fail: the construct then returns none
// and releases what it had built (ASan sees any double release or use of a
// released object), and the failing step's message names it.
TEST_F(DcePoolTest, any_failed_allocation_fails_the_construct_cleanly) {
  // The three generations cover different construct paths: 11.0 with its underlay, 8.0 with
  // software I2C engines and 12.0 with the DTO and the fuse check.
  for (const Gen g : {G110, G80, G120}) {
    SCOPED_TRACE(g);
    u64 allocations = 0;
    ctx.dce_version = version_of(g);
    machine.run_program([&] {
      const u64 start = orv::slab_allocations;
      pool = create_pool(g, &dc);
      // Taken before destroy(), so the number covers the construct alone and the loop below can
      // fail each of its allocations once.
      allocations = orv::slab_allocations - start;
      destroy();
    });
    // A guard for the test itself: with a counter that does not move, the loop below would have no
    // rounds and the test would pass without checking anything.
    ASSERT_GT(allocations, 20u);
    for (u64 fail = 1; fail <= allocations; ++fail) {
      orv::resource_pool* p = nullptr;
      const std::string board = on_board([&] {
        // slab_fail_at is a position in the running allocation count, not a distance. With 500
        // allocations so far, fail = 3 makes number 503 fail.
        orv::slab_fail_at = orv::slab_allocations + fail;
        p = create_pool(g, &dc);
        // Switched off at once, so the release and the next rounds run with working allocations.
        orv::slab_fail_at = 0;
      });
      if (p) {
        // An allocation whose loss the construct tolerates (an audio
        // endpoint past the valid ones, a spread-spectrum table).
        pool = p;
        // The construct succeeded, so there is no message to look for, but the pool still has to
        // be released before the next round.
        machine.run_program([&] { destroy(); });
        continue;
      }
      // The pool record itself (the first allocation) fails without a line.
      if (fail > 1) EXPECT_NE(board.find("create_resource_pool():"), std::string::npos) << fail << board;
    }
  }
}

TEST_F(DcePoolTest, a_missing_pipe_block_names_itself) {
  // The allocations of the first pipe: TG, memory input, IPP, transform,
  // OPP, in that order, after the pool, clock sources, DMCU, ABM and IRQ.
  u64 before_pipes = 0;
  // Set by hand because this test calls the DCE 10.0 creator directly.
  ctx.dce_version = orv::DCE_VERSION_10_0;
  machine.run_program([&] {
    // Count what comes before the first timing generator by failing it
    // alone: the TG message is the first pipe message on the board.
    const u64 start = orv::slab_allocations;
    pool = orv::dce100_create_resource_pool(0, &dc);
    destroy();
    // Read after both the construct and the release, so the value is the allocation count of a
    // complete run. The loop below therefore fails every allocation of the construct, those of the
    // pipes included, and not just the ones ahead of them.
    before_pipes = orv::slab_allocations - start;
  });
  const char* messages[] = {"DC: failed to create tg!\n", "DC: failed to create memory input!\n",
                            "DC: failed to create input pixel processor!\n", "DC: failed to create transform!\n",
                            "DC: failed to create output pixel processor!\n"};
  // One counter per entry of messages. A round fails a single allocation, so it can add to at most
  // one block's counter for one pipe; the six pipes bring each counter to 6.
  int seen[5] = {};
  for (u64 fail = 1; fail <= before_pipes; ++fail) {
    const std::string board = on_board([&] {
      orv::slab_fail_at = orv::slab_allocations + fail;
      pool = orv::dce100_create_resource_pool(0, &dc);
      orv::slab_fail_at = 0;
    });
    for (int m = 0; m < 5; ++m) seen[m] += dctest::count_of(board, messages[m]);
    // Called whether or not the round produced a pool, since losing some allocations does not stop
    // the construct.
    machine.run_program([&] { destroy(); });
  }
  // Six pipes, each block failing once per pipe.
  for (int m = 0; m < 5; ++m) EXPECT_EQ(seen[m], 6) << messages[m];
}

TEST_F(DcePoolTest, dce112_spells_its_pixel_processor_messages) {
  ctx.dce_version = orv::DCE_VERSION_11_2;
  u64 total = 0;
  machine.run_program([&] {
    const u64 start = orv::slab_allocations;
    pool = orv::dce112_create_resource_pool(0, &dc);
    destroy();
    total = orv::slab_allocations - start;
  });
  std::string all;
  // Here the text of all rounds is collected and searched once. The test is about the wording, not
  // about which allocation leads to which line.
  for (u64 fail = 1; fail <= total; ++fail) {
    all += on_board([&] {
      orv::slab_fail_at = orv::slab_allocations + fail;
      pool = orv::dce112_create_resource_pool(0, &dc);
      orv::slab_fail_at = 0;
    });
    machine.run_program([&] { destroy(); });
  }
  // These four lines have no space after "DC:", and the two engine lines end in two exclamation
  // marks. The DMCU and ABM lines use the common form. The text is part of the expected behaviour,
  // so tidying it in a shared helper would break this test.
  EXPECT_NE(all.find("DC:failed to create input pixel processor!\n"), std::string::npos);
  EXPECT_NE(all.find("DC:failed to create output pixel processor!\n"), std::string::npos);
  EXPECT_NE(all.find("DC:failed to create aux engine!!\n"), std::string::npos);
  EXPECT_NE(all.find("DC:failed to create i2c engine!!\n"), std::string::npos);
  EXPECT_NE(all.find("DC: failed to create dmcu!\n"), std::string::npos);
  EXPECT_NE(all.find("DC: failed to create abm!\n"), std::string::npos);
  // The common spelling must not appear, which rules out that DCE 11.2 prints both forms.
  EXPECT_EQ(all.find("DC: failed to create input pixel processor!\n"), std::string::npos);
}

TEST_F(DcePoolTest, the_display_core_dispatches_to_the_dce_pools) {
  // The dispatch passes the virtual links and, for DCE 11.0, the ASIC id.
  orv::dc_init_data init{};
  // 0x61 is the first revision with two regular pipes. If the id were lost on the way, the count
  // below would not come out as 3.
  init.asic_id.hw_internal_rev = 0x61;
  ctx.dce_version = orv::DCE_VERSION_11_0;
  machine.run_program([&] { pool = orv::dc_create_resource_pool(&dc, &init, orv::DCE_VERSION_11_0); });
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->pipe_count, 3u);  // two regular pipes and the underlay
  EXPECT_EQ(pool->ref_clocks.xtalin_clock_inKhz, bios.base.fw_info.crystal_frequency);
}

}  // namespace
}  // namespace dcepool

// Adding a stream to a state on a built pool: resources, clock source and
// pixel-clock parameters; the DCE 11.0 underlay refuses a graphics surface.

namespace dcepool {
namespace {

// Holds the two facts about a link encoder that these tests need. Its address is passed around as
// a link_encoder pointer and cast back by the two functions below, so nothing may read it as a
// real link_encoder.
struct Enc {
  orv::engine_id preferred;
  u32 transmitter;
};
orv::engine_id enc_preferred(const orv::link_encoder* e) { return reinterpret_cast<const Enc*>(e)->preferred; }
u32 enc_transmitter(const orv::link_encoder* e) { return reinterpret_cast<const Enc*>(e)->transmitter; }
// Every stream encoder reports DIGA, the same engine that the test's link encoder prefers, so the
// search for a matching encoder succeeds.
orv::engine_id stream_enc_id(const orv::stream_encoder*) { return orv::ENGINE_ID_DIGA; }
constexpr orv::dc_layer_funcs kLayers = {
    .stream_enc_id = stream_enc_id,
    .link_enc_preferred_engine = enc_preferred,
    .link_enc_transmitter = enc_transmitter,
};

// Adds an HDMI link, a 1080p stream and a state holding that stream to the pool fixture. A test
// builds a pool, points dc.res_pool at it and calls add(); after that the state carries the
// placement, so a further attempt needs a fresh state.
class DcePoolPlace : public DcePoolTest {
 protected:
  Enc lenc{orv::ENGINE_ID_DIGA, 1};
  std::unique_ptr<orv::dc_link> link = std::make_unique<orv::dc_link>();
  std::unique_ptr<orv::dc_stream_state> s = std::make_unique<orv::dc_stream_state>();
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();

  void SetUp() override {
    DcePoolTest::SetUp();
    // Installed before a test builds its pool, so that the construct and the later placement use
    // the same functions.
    orv::dc_set_layers(&kLayers);
    link->link_enc = reinterpret_cast<orv::link_encoder*>(&lenc);
    link->connector_signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    s->link = link.get();
    s->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    s->timing.h_total = 2200;
    s->timing.v_total = 1125;
    s->timing.h_addressable = 1920;
    s->timing.v_addressable = 1080;
    // In units of 100 Hz: 2200 * 1125 pixels at 60 frames a second are 148.5 MHz, hence 1485000.
    s->timing.pix_clk_100hz = 1485000;
    s->timing.display_color_depth = orv::COLOR_DEPTH_888;
    s->timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
    state->streams[0] = s.get();
    state->stream_count = 1;
  }
  void TearDown() override {
    // The table is global state. It is taken back here so that later tests do not run with these
    // encoder functions.
    orv::dc_set_layers(nullptr);
    DcePoolTest::TearDown();
  }
  // One stream encoder in the pool (the destruct frees it).
  orv::dc_status add() {
    // Starts as an error, so a program that ends before the assignment is not mistaken for DC_OK.
    orv::dc_status r = orv::DC_ERROR_UNEXPECTED;
    machine.run_program([&] { r = pool->funcs->add_stream_to_ctx(&dc, state.get(), s.get()); });
    return r;
  }
};

TEST_F(DcePoolPlace, dce112_places_an_hdmi_stream_on_its_transmitters_pll) {
  build(G112);
  ASSERT_NE(pool, nullptr);
  dc.res_pool = pool;
  EXPECT_EQ(pool->stream_enc_count, 6u);  // one DIG stream encoder per controller
  ASSERT_EQ(add(), orv::DC_OK);
  const orv::pipe_ctx& pipe = state->res_ctx.pipe_ctx[0];
  // Transmitter 1 selects source 1: on DCE 11.2 a non-DP stream uses the PLL that belongs to its
  // transmitter, not the first free one.
  EXPECT_EQ(pipe.clock_source, pool->clock_sources[1]);
  EXPECT_EQ(state->res_ctx.clock_source_ref_count[1], 1);
  // The controller id counts from 1, so pipe 0 gives 1.
  EXPECT_EQ(pipe.stream_res.pix_clk_params.controller_id, 1u);
  EXPECT_EQ(pipe.stream_res.pix_clk_params.requested_pix_clk_100hz, 1485000u);
  // A transmitter without a PLL of its own: no clock source.
  state = std::make_unique<orv::dc_state>();
  state->streams[0] = s.get();
  state->stream_count = 1;
  // The transmitter is read during the placement, so changing it after the pool was built is
  // enough.
  lenc.transmitter = 7;
  EXPECT_EQ(add(), orv::DC_NO_CLOCK_SOURCE_RESOURCE);
  dc.res_pool = nullptr;
}

TEST_F(DcePoolPlace, dce110_underlay_pipe_refuses_a_stream_without_a_video_surface) {
  build(G110);
  ASSERT_NE(pool, nullptr);
  dc.res_pool = pool;
  ASSERT_EQ(add(), orv::DC_OK);
  // Unlike DCE 11.2, the transmitter does not decide here: it is still 1, yet the stream gets
  // source 0.
  EXPECT_EQ(state->res_ctx.pipe_ctx[0].clock_source, pool->clock_sources[0]);
  // With the head pipe at the underlay index, a stream without a plane or
  // with a graphics plane is refused.
  pool->underlay_pipe_index = 0;
  orv::dc_plane_state plane{};
  for (orv::dc_plane_state* p : {static_cast<orv::dc_plane_state*>(nullptr), &plane}) {
    // Each attempt starts from an empty state, because the earlier one may have left the stream on
    // a pipe.
    state = std::make_unique<orv::dc_state>();
    state->streams[0] = s.get();
    state->stream_count = 1;
    state->res_ctx.pipe_ctx[0].plane_state = p;
    plane.format = orv::SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    EXPECT_EQ(add(), orv::DC_SURFACE_PIXEL_FORMAT_UNSUPPORTED);
  }
  state = std::make_unique<orv::dc_state>();
  state->streams[0] = s.get();
  state->stream_count = 1;
  // Same pipe, same stream: the video format alone turns the refusal into DC_OK.
  plane.format = orv::SURFACE_PIXEL_FORMAT_VIDEO_420_YCBCR;
  state->res_ctx.pipe_ctx[0].plane_state = &plane;
  EXPECT_EQ(add(), orv::DC_OK);
  pool->underlay_pipe_index = orv::NO_UNDERLAY_PIPE;
  dc.res_pool = nullptr;
}

TEST_F(DcePoolPlace, dce110_builds_the_compressor_when_configured_and_frees_it_with_the_pool) {
  // Set before the build, because the construct decides by this flag whether to make the
  // compressor.
  dc.config.fbc_support = true;
  build(G110);
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(dc.fbc_compressor, nullptr);
  machine.run_program([&] { destroy(); });
  // dc outlives the pool, so the release has to clear the pointer as well as free the object;
  // otherwise dc would keep the address of freed memory.
  EXPECT_EQ(dc.fbc_compressor, nullptr);
  dc.config.fbc_support = false;
  build(G110);
  EXPECT_EQ(dc.fbc_compressor, nullptr);
}

}  // namespace
}  // namespace dcepool

namespace dcepool {
namespace {

// Virtual links need virtual stream encoders from the common construct:
// without them the pool fails and is released; with them the pool holds
// one per link behind its hardware encoders and frees them with the pool.
TEST_F(DcePoolTest, virtual_links_get_virtual_stream_encoders) {
  ctx.dce_version = orv::DCE_VERSION_10_0;
  // An empty table offers no way to make a virtual stream encoder, which forces the failure.
  const orv::dc_layer_funcs none = {};
  orv::dc_set_layers(&none);
  std::string board = on_board([&] { pool = orv::dce100_create_resource_pool(2, &dc); });
  // The table is a local object, so it must be taken out again. The second build below succeeds
  // without any table set.
  orv::dc_set_layers(nullptr);
  EXPECT_EQ(pool, nullptr);
  EXPECT_NE(board.find("DC: failed to create stream_encoder!\n"), std::string::npos) << board;
  EXPECT_NE(board.find("dce100_create_resource_pool():"), std::string::npos) << board;

  on_board([&] { pool = orv::dce100_create_resource_pool(2, &dc); });
  ASSERT_NE(pool, nullptr);
  // Also protects the loop below: the count is unsigned, and with fewer than two encoders the
  // subtraction would wrap to a huge start index.
  ASSERT_GE(pool->stream_enc_count, 2u);
  // The virtual encoders are the last two entries, so with n encoders the loop visits n - 2 and n
  // - 1.
  for (u32 i = pool->stream_enc_count - 2; i < pool->stream_enc_count; ++i) {
    ASSERT_NE(pool->stream_enc[i], nullptr);
    EXPECT_EQ(pool->stream_enc[i]->id, orv::ENGINE_ID_VIRTUAL);
    EXPECT_EQ(pool->stream_enc[i]->bp, ctx.dc_bios);
  }
  machine.run_program([&] { destroy(); });
}

}  // namespace
}  // namespace dcepool
