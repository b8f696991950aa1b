// The DCN 3.01 resource pool: the pipes the fuses leave (packed slots,
// hardware instances, counts, the mode library's counts, the log line), the
// blocks and their counts, the tables, capabilities and debug profiles, the
// environment-1 construct, the creators' bounds, the bounding-box patch on a
// revision outside the range, failures that unwind the half-built pool, and
// the interrupt service's release with every pipe fused off.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dio_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn301_resource.h"
#include "tests/dcn30_pool/dcn30_pool_rig.h"

namespace dcn301pool {
namespace {

using orv::u32;
using orv::u64;
namespace r301 = orv::regs::dcn301;

// Each test builds a pool through build301, which returns the text logged meanwhile, and then
// checks the pool, the dc it was built for and that log. Construction also changes the shared DCN
// 3.01 bandwidth records, for example the pipe maximum after fusing. The fixture therefore resets
// them before and after every test, so that no result leaks into the next one.
class Dcn301Pool : public dcn30pool::Dcn30PoolRig {
 protected:
  void SetUp() override {
    orv::dcn301_reset_bw_records();
    Dcn30PoolRig::SetUp();
    ctx.dce_version = orv::DCN_VERSION_3_01;
    // Revision 0x01 is the lowest one the bounding-box patch accepts, so a default build does not
    // log the revision message. Tests that need the refusal overwrite this field.
    ctx.asic_id.hw_internal_rev = 0x01;
  }
  void TearDown() override {
    Dcn30PoolRig::TearDown();
    orv::dcn301_reset_bw_records();
  }
  // Sets the fuse register and the environment before the create call, because the construct reads
  // both. The records are reset here as well, since one test may build several times and the
  // previous fuse reduction would otherwise remain. The call overwrites pool, so a test that
  // builds again must destroy the earlier pool first.
  std::string build301(u32 fuses = 0, u32 env = 0) {
    orv::dcn301_reset_bw_records();
    poke(r301::mmCC_DC_PIPE_DIS, fuses);
    ctx.dce_environment = env;
    return on_board([&] { pool = orv::dcn301_create_resource_pool(nullptr, &dc); });
  }
};

TEST_F(Dcn301Pool, unfused_engine_builds_four_pipes_and_every_block) {
  const std::string board = build301(0);
  ASSERT_NE(pool, nullptr) << board;
  EXPECT_EQ(pool->res_cap, &orv::dcn301_res_cap);
  EXPECT_EQ(pool->funcs, &orv::dcn301_res_pool_funcs);
  EXPECT_EQ(pool->pipe_count, 4u);
  EXPECT_EQ(pool->mpcc_count, 4);
  EXPECT_EQ(pool->timing_generator_count, 4u);
  EXPECT_EQ(pool->underlay_pipe_index, orv::NO_UNDERLAY_PIPE);
  // With nothing fused off, the slot number and the hardware instance are the same. The fused test
  // below covers the case where they differ.
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(pool->hubps[i], nullptr);
    EXPECT_EQ(pool->hubps[i]->inst, static_cast<int>(i));
    ASSERT_NE(pool->timing_generators[i], nullptr);
    EXPECT_EQ(pool->timing_generators[i]->inst, static_cast<int>(i));
    EXPECT_NE(pool->engines[i], nullptr);
    EXPECT_NE(pool->hw_i2cs[i], nullptr);
    EXPECT_EQ(pool->sw_i2cs[i], nullptr);
    EXPECT_NE(pool->multiple_abms[i], nullptr);
  }
  // The slot after the last used one must be empty in these arrays, which shows that the construct
  // stopped at four and did not fill the arrays to their full size.
  EXPECT_EQ(pool->hubps[4], nullptr);
  EXPECT_EQ(pool->engines[4], nullptr);
  EXPECT_EQ(pool->multiple_abms[4], nullptr);
  // There are only three stream compressors for the four pipes, so this array has its own bound
  // and cannot be walked with pipe_count.
  for (u32 i = 0; i < 3; ++i) EXPECT_NE(pool->dscs[i], nullptr);
  EXPECT_EQ(pool->dscs[3], nullptr);
  EXPECT_EQ(pool->psr, nullptr);
  EXPECT_EQ(pool->oem_device, nullptr);
  ASSERT_NE(pool->hubbub, nullptr);
  EXPECT_EQ(pool->hubbub->funcs, &orv::hubbub301_funcs);
  EXPECT_EQ(orv::TO_DCN20_HUBBUB(pool->hubbub)->num_vmid, 16);
  EXPECT_NE(orv::TO_DCN20_HUBBUB(pool->hubbub)->vmid[15].regs, nullptr);
  ASSERT_NE(pool->dccg, nullptr);
  EXPECT_EQ(pool->dccg->funcs, &orv::dccg301_funcs);
  EXPECT_NE(pool->irqs, nullptr);
  EXPECT_NE(pool->mpc, nullptr);
  EXPECT_NE(pool->dwbc[0], nullptr);
  EXPECT_NE(pool->mcif_wb[0], nullptr);
  for (u32 i = 1; i < orv::MAX_DWB_PIPES; ++i) {
    EXPECT_EQ(pool->dwbc[i], nullptr);
    EXPECT_EQ(pool->mcif_wb[i], nullptr);
  }
  ASSERT_EQ(pool->clk_src_count, 4u);
  // The ids run on from PLL0 in slot order, so slot 2 must hold CLOCK_SOURCE_COMBO_PHY_PLL0 + 2.
  // None of these four is marked as the DisplayPort source.
  for (u32 k = 0; k < 4; ++k) {
    ASSERT_NE(pool->clock_sources[k], nullptr);
    EXPECT_EQ(pool->clock_sources[k]->id, orv::CLOCK_SOURCE_COMBO_PHY_PLL0 + k);
    EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
  }
  EXPECT_EQ(pool->clock_sources[4], nullptr);
  // The DisplayPort source is kept in a field of its own and is not part of clk_src_count, which
  // stays 4.
  ASSERT_NE(pool->dp_clock_source, nullptr);
  EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);
  EXPECT_EQ(pool->stream_enc_count, 4u);
  EXPECT_EQ(pool->audio_count, 4u);
  EXPECT_EQ(vmh.num_vmid, 16u);
  EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_DCN30);
  EXPECT_EQ(dc.dml.ip.max_num_dpp, 4u);
  EXPECT_EQ(dc.dml.ip.max_num_otg, 4u);
  ASSERT_NE(dc.hwseq, nullptr);
  EXPECT_EQ(dc.hwss.init_hw, &orv::dcn10_init_hw);
  EXPECT_EQ(dc.cap_funcs.get_dcc_compression_cap, orv::dcn20_get_dcc_compression_cap);
  EXPECT_EQ(ctx.dc_bios->regs->bios_scratch_3, 0x4Fu);
  EXPECT_EQ(ctx.dc_bios->regs->bios_scratch_6, 0x52u);
  // The fusing message must be absent here, which gives meaning to the fused test's search for the
  // same text.
  EXPECT_EQ(board.find("fusing pipe"), std::string::npos);
}

TEST_F(Dcn301Pool, fused_pipes_are_skipped_and_the_rest_packed_with_their_instances) {
  struct Case {
    // Bit i of the fuse word removes pipe i. 0x2 removes pipe 1 and leaves 0, 2 and 3, while 0x9
    // removes pipes 0 and 3 and leaves 1 and 2. 0x30 sets only bits 4 and 5, which lie past the
    // four pipes and so remove nothing.
    u32 fuses;
    std::vector<int> inst;
  } cases[] = {{0x2, {0, 2, 3}}, {0x30, {0, 1, 2, 3}}, {0x9, {1, 2}}, {0xE, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fuses);
    // The capabilities live in dc and outlast a pool. The second case fills four plane records and
    // the third expects the record at index 2 to be blank, so old records must be cleared before
    // each build.
    dc.caps = {};
    const std::string board = build301(c.fuses);
    ASSERT_NE(pool, nullptr) << board;
    const u32 n = static_cast<u32>(c.inst.size());
    EXPECT_EQ(pool->pipe_count, n);
    EXPECT_EQ(pool->mpcc_count, static_cast<int>(n));
    EXPECT_EQ(pool->timing_generator_count, n);
    EXPECT_EQ(dc.dml.ip.max_num_dpp, n);
    EXPECT_EQ(dc.dml.ip.max_num_otg, n);
    EXPECT_EQ(dc.caps.max_planes, n);
    // Slots are packed but keep the number of their hardware block: for 0x9, slot 0 holds instance
    // 1 and slot 1 holds instance 2. All four block types must agree, or one slot would mix the
    // registers of different pipes.
    for (u32 j = 0; j < n; ++j) {
      ASSERT_NE(pool->hubps[j], nullptr);
      EXPECT_EQ(pool->hubps[j]->inst, c.inst[j]);
      ASSERT_NE(pool->dpps[j], nullptr);
      EXPECT_EQ(pool->dpps[j]->inst, c.inst[j]);
      ASSERT_NE(pool->opps[j], nullptr);
      EXPECT_EQ(pool->opps[j]->inst, c.inst[j]);
      ASSERT_NE(pool->timing_generators[j], nullptr);
      EXPECT_EQ(pool->timing_generators[j]->inst, c.inst[j]);
    }
    // The first slot after the packed ones must be empty, so a fused pipe leaves neither a gap in
    // the middle nor a leftover object at the end.
    EXPECT_EQ(pool->hubps[n], nullptr);
    EXPECT_EQ(pool->timing_generators[n], nullptr);
    // Plane records only for the usable pipes.
    EXPECT_EQ(dc.caps.planes[n].type, orv::dc_plane_type{});
    EXPECT_EQ(dc.caps.planes[n].max_upscale_factor.argb8888, 0u);
    // Every ABM of the four timing generators, fused ones included.
    for (u32 i = 0; i < 4; ++i) EXPECT_NE(pool->multiple_abms[i], nullptr);
    for (u32 i = 0; i < 4; ++i) {
      const bool fused = c.fuses & (1u << i);
      // The comparison works in both directions: a fused pipe must be named in the log, and a
      // working one must not be. With 0x30 no pipe from 0 to 3 is fused, so no such line may
      // appear.
      EXPECT_EQ(board.find("dcn301_resource_construct: fusing pipe " + std::to_string(i)) != std::string::npos, fused)
          << i;
    }
    // The pool has to go before the next round, because build301 overwrites the only pointer to
    // it.
    machine.run_program([&] { destroy(); });
  }
}

// An empty pool is still a valid result: the create call returns an object with a pipe count of 0,
// and the blocks that do not belong to a pipe are built and must be released.
TEST_F(Dcn301Pool, every_pipe_fused_builds_an_empty_pool_and_the_release_frees_the_interrupt_service) {
  build301(0xF);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->pipe_count, 0u);
  EXPECT_NE(pool->irqs, nullptr);
  machine.run_program([&] {
    // The destruct function is called directly because it releases the blocks but leaves the pool
    // structure itself allocated. That allows the cleared pointers to be read afterwards; the
    // structure is then freed by hand and pool set to null so that it is not released twice.
    orv::dcn301_resource_destruct(pool);
    EXPECT_EQ(pool->irqs, nullptr);
    EXPECT_EQ(pool->hubbub, nullptr);
    EXPECT_EQ(pool->dccg, nullptr);
    // Slot 3 must be cleared although pipe_count is 0, so the release of the ABMs cannot take its
    // bound from the pipe count.
    EXPECT_EQ(pool->multiple_abms[3], nullptr);
    orv::kfree(pool);
    pool = nullptr;
  });
}

TEST_F(Dcn301Pool, revision_outside_the_range_logs_and_keeps_the_built_in_box_with_the_fuse_reduction) {
  // The counter is static because a lambda used as a plain function pointer cannot capture locals.
  // It is set to 0 separately, since a static keeps its value if the test runs again in the same
  // process.
  static int asked;
  asked = 0;
  bios.funcs.get_soc_bb_info = [](orv::dc_bios*, orv::bios_soc_bb_info*) {
    ++asked;
    return orv::BP_RESULT_OK;
  };
  // These are the two values just outside the accepted range of 0x01 to 0xFE.
  for (u32 rev : {0x00u, 0xFFu}) {
    ctx.asic_id.hw_internal_rev = rev;
    const std::string board = build301(0x2);
    ASSERT_NE(pool, nullptr);
    EXPECT_NE(board.find("init_soc_bounding_box: not valid soc bounding box"), std::string::npos);
    // The BIOS must not be asked at all for a refused revision. The counter is not reset between
    // the two rounds, so 0 here covers both.
    EXPECT_EQ(asked, 0);
    // The fuse reduction does not depend on the revision: four pipes less the one in fuse word 0x2
    // leave 3.
    EXPECT_EQ(dc.dml.ip.max_num_dpp, 3u);
    machine.run_program([&] { destroy(); });
  }
}

TEST_F(Dcn301Pool, pool_table_is_the_dcn30_table_with_six_slots_changed) {
  const orv::resource_funcs& f = orv::dcn301_res_pool_funcs;
  EXPECT_EQ(f.destroy, orv::dcn301_destroy_resource_pool);
  EXPECT_EQ(f.panel_cntl_create, orv::dcn301_panel_cntl_create);
  EXPECT_EQ(f.link_enc_create, orv::dcn301_link_encoder_create);
  EXPECT_EQ(f.calculate_wm_and_dlg, orv::dcn301_calculate_wm_and_dlg);
  EXPECT_EQ(f.patch_unknown_plane_state, nullptr);
  EXPECT_EQ(f.update_bw_bounding_box, orv::dcn301_update_bw_bounding_box);
  EXPECT_EQ(f.validate_bandwidth, orv::dcn30_validate_bandwidth);
  EXPECT_EQ(f.update_soc_for_wm_a, orv::dcn30_update_soc_for_wm_a);
  EXPECT_EQ(f.populate_dml_pipes, orv::dcn30_populate_dml_pipes_slot);
  // Every other slot as the DCN 3.0 pool's.
  build(0);
  ASSERT_NE(pool, nullptr);
  // Both tables are compared as plain arrays of pointers. This works only while resource_funcs
  // consists of pointers of the same size; a member of another kind would upset the count or the
  // slot positions.
  const void* const* a = reinterpret_cast<const void* const*>(&f);
  const void* const* b = reinterpret_cast<const void* const*>(pool->funcs);
  int differing = 0;
  for (size_t i = 0; i < sizeof(orv::resource_funcs) / sizeof(void*); ++i)
    if (a[i] != b[i]) ++differing;
  // Six is the number of slots in the first group of expectations above, from destroy to
  // update_bw_bounding_box. The three after them hold DCN 3.0 functions. Giving another slot its
  // own DCN 3.01 function changes this total, so both places must be updated together.
  EXPECT_EQ(differing, 6);
}

TEST_F(Dcn301Pool, capabilities_plane_records_and_debug_profiles) {
  build301(0);
  ASSERT_NE(pool, nullptr);
  const orv::dc_caps& c = dc.caps;
  EXPECT_EQ(c.i2c_speed_in_khz, 100u);
  EXPECT_EQ(c.i2c_speed_in_khz_hdcp, 5u);
  EXPECT_EQ(c.mall_size_per_mem_channel, 0u);
  EXPECT_EQ(c.mall_size_total, 0u);
  EXPECT_EQ(c.cursor_cache_size, 0u);
  EXPECT_FALSE(c.vbios_lttpr_aware);
  EXPECT_FALSE(c.vbios_lttpr_enable);
  EXPECT_TRUE(c.extended_aux_timeout_support);
  // The mask keeps the low six capability bits; 0x17 means that bits 0, 1, 2 and 4 are set and
  // bits 3 and 5 are clear.
  EXPECT_EQ(c.color.dgam_rom_caps & 0x3Fu, 0x17u);
  EXPECT_EQ(c.max_planes, 4u);
  for (u32 i = 0; i < 4; ++i) {
    const orv::dc_plane_cap& p = c.planes[i];
    EXPECT_EQ(p.type, orv::DC_PLANE_TYPE_DCN_UNIVERSAL);
    // Each flag adds at most 1, so a sum of 3 requires all three to be set. The pixel formats
    // below are checked in the same way.
    EXPECT_EQ(p.blends_with_above + p.blends_with_below + p.per_pixel_alpha, 3u);
    EXPECT_EQ(p.pixel_format_support.argb8888 + p.pixel_format_support.nv12 + p.pixel_format_support.fp16, 3u);
    EXPECT_EQ(p.max_upscale_factor.nv12, 16000u);
    EXPECT_EQ(p.max_downscale_factor.fp16, 167u);
    EXPECT_EQ(p.min_width, 64u);
    EXPECT_EQ(p.min_height, 64u);
  }
  EXPECT_EQ(dc.debug.max_downscale_src_width, 7680u);
  EXPECT_EQ(dc.debug.pipe_split_policy, orv::MPC_SPLIT_AVOID);
  EXPECT_EQ(dc.debug.underflow_assert_delay_us, 0xFFFFFFFFu);
  EXPECT_FALSE(dc.debug.disable_stutter);
  // The first pool is released before the second build takes over the pointer. The debug profile
  // depends on the environment, so the same fields are then checked again with other expected
  // values.
  machine.run_program([&] { destroy(); });

  build301(0, orv::DCE_ENV_FPGA_MAXIMUS);
  ASSERT_NE(pool, nullptr);
  EXPECT_TRUE(dc.debug.disable_stutter);
  EXPECT_TRUE(dc.debug.disable_clock_gate);
  EXPECT_FALSE(dc.debug.disable_dpp_power_gate);
  EXPECT_FALSE(dc.debug.disable_hubp_power_gate);
  // Environment 1: no stream encoders or audio endpoints of its own, the
  // DCN 1.0 start-up still.
  EXPECT_EQ(pool->stream_enc_count, 0u);
  EXPECT_EQ(pool->audio_count, 0u);
  EXPECT_EQ(dc.hwss.init_hw, &orv::dcn10_init_hw);
}

TEST_F(Dcn301Pool, creators_refuse_engines_transmitters_and_panels_past_the_engine) {
  // Engine ids 0 to 3 are valid, so 4 is the first one past the end. The value -1 catches a check
  // that tests only the upper bound on a signed number and would then index before the register
  // table.
  for (int id : {4, 5, 6, -1}) {
    // The pointer starts as a dummy non-null value, so a null afterwards must have come from the
    // create call. It is never dereferenced. The link encoder and panel checks below use the same
    // method.
    orv::stream_encoder* enc = reinterpret_cast<orv::stream_encoder*>(1);
    machine.run_program([&] { enc = orv::dcn301_stream_encoder_create(static_cast<orv::engine_id>(id), &ctx); });
    EXPECT_EQ(enc, nullptr) << id;
  }
  for (int id : {0, 3}) {
    orv::stream_encoder* enc = nullptr;
    machine.run_program([&] { enc = orv::dcn301_stream_encoder_create(static_cast<orv::engine_id>(id), &ctx); });
    ASSERT_NE(enc, nullptr) << id;
    EXPECT_NE(enc->vpg, nullptr);
    machine.run_program([&] {
      // The encoder holds two further allocations, which are freed before it because their
      // pointers are read from the encoder itself.
      orv::kfree(enc->vpg);
      orv::kfree(enc->afmt);
      orv::kfree(enc);
    });
  }

  orv::encoder_init_data init{};
  init.ctx = &ctx;
  init.transmitter = orv::TRANSMITTER_UNIPHY_A;
  orv::link_encoder* le = reinterpret_cast<orv::link_encoder*>(1);
  // One past the six link register sets, in each of the three numbers.
  struct Bad {
    int phy, aux, hpd;
  } bad[] = {{6, 0, 0}, {0, 6, 0}, {0, 0, 6}, {0, 9, 0}};
  // Each round puts one number out of range and leaves the other two at 0, so a missing check on
  // any one of the three shows up by itself. The dummy pointer is set again each time, as the
  // previous round left it null.
  for (const Bad& b : bad) {
    init.transmitter = static_cast<orv::transmitter>(b.phy);
    init.channel = static_cast<orv::channel_id>(b.aux);
    init.hpd_source = static_cast<orv::hpd_source_id>(b.hpd);
    le = reinterpret_cast<orv::link_encoder*>(1);
    machine.run_program([&] { le = orv::dcn301_link_encoder_create(&init); });
    EXPECT_EQ(le, nullptr) << b.phy << b.aux << b.hpd;
  }
  // Index 5 is the last of the six register sets, so the largest allowed value must work for all
  // three numbers at once.
  init.transmitter = static_cast<orv::transmitter>(5);
  init.channel = static_cast<orv::channel_id>(5);
  init.hpd_source = static_cast<orv::hpd_source_id>(5);
  machine.run_program([&] { le = orv::dcn301_link_encoder_create(&init); });
  ASSERT_NE(le, nullptr);
  EXPECT_EQ(le->funcs, &orv::dcn301_link_enc_funcs);
  EXPECT_EQ(le->features.max_hdmi_pixel_clock, 600000u);
  machine.run_program([&] { le->funcs->destroy(&le); });

  // Only panel instance 0 exists, so instance 1 is already past the end.
  orv::panel_cntl_init_data pinit{.ctx = &ctx, .inst = 1};
  orv::panel_cntl* pc = reinterpret_cast<orv::panel_cntl*>(1);
  machine.run_program([&] { pc = orv::dcn301_panel_cntl_create(&pinit); });
  EXPECT_EQ(pc, nullptr);
  pinit.inst = 0;
  machine.run_program([&] { pc = orv::dcn301_panel_cntl_create(&pinit); });
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->funcs, &orv::dcn301_panel_cntl_funcs);
  machine.run_program([&] { pc->funcs->destroy(&pc); });
}

TEST_F(Dcn301Pool, straps_read_the_two_audio_bits) {
  // The constant has bits 14 and 15 clear and all others set, and the OR then sets bit 14. The
  // two-bit field therefore reads 1, and a wrong shift or mask would pick up neighbouring ones and
  // give another value.
  poke(r301::mmDC_PINSTRAPS, 0xFFFF3FFF | (1u << 14));
  orv::resource_straps straps{};
  machine.run_program([&] { orv::dcn301_read_dce_straps(&ctx, &straps); });
  EXPECT_EQ(straps.dc_pinstraps_audio, 1u);
}

// Every allocation of the construct may fail: the construct then returns
// none and releases what it built (ASan sees a double release or a use of a
// released object), and the failing step names itself.
TEST_F(Dcn301Pool, any_failed_allocation_fails_the_construct_cleanly_and_names_the_block) {
  u64 allocations = 0;
  poke(r301::mmCC_DC_PIPE_DIS, 0x2);
  machine.run_program([&] {
    // The allocation counter only needs to be compared with itself, so the difference gives the
    // number of allocations in one successful construct. That number sets the limit of the loop
    // below.
    const u64 start = orv::slab_allocations;
    pool = orv::dcn301_create_resource_pool(nullptr, &dc);
    allocations = orv::slab_allocations - start;
    destroy();
  });
  // A lower bound guards the loop: if the counter did not move, the loop would run no rounds and
  // check nothing.
  ASSERT_GT(allocations, 40u);
  std::string all;
  for (u64 fail = 1; fail <= allocations; ++fail) {
    orv::resource_pool* p = nullptr;
    const std::string board = on_board([&] {
      // The failure point is an absolute count. If 1000 allocations have been made and fail is 3,
      // number 1003 fails, which is the third one of this construct. It is set back to 0 straight
      // after the call so that later work is not affected.
      orv::slab_fail_at = orv::slab_allocations + fail;
      p = orv::dcn301_create_resource_pool(nullptr, &dc);
      orv::slab_fail_at = 0;
    });
    all += board;
    // A pool that is returned despite the failed allocation is released here, and the round ends
    // without the check on the log.
    if (p) {
      pool = p;
      machine.run_program([&] { destroy(); });
      continue;
    }
    // The very first allocation is left out of this check; from the second on, a failed construct
    // must leave the create function's name in the log.
    if (fail > 1) EXPECT_NE(board.find("dcn301_create_resource_pool():"), std::string::npos) << fail << board;
  }
  // One round logs only the step that failed in it, so these texts are looked up in the joined log
  // of all rounds. The ABM message for pipe 3 is expected although fuse word 0x2 leaves three
  // pipes, because ABMs are built for all four timing generators.
  const char* msgs[] = {"DC: failed to create clock sources!\n",
                        "DC: failed to create dccg!\n",
                        "DC: failed to create hubbub!\n",
                        "DC: failed to create hubps!\n",
                        "DC: failed to create dpps!\n",
                        "DC: failed to create output pixel processor!\n",
                        "DC: failed to create tg!\n",
                        "DC: failed to create abm for pipe 0!\n",
                        "DC: failed to create abm for pipe 3!\n",
                        "DC: failed to create mpc!\n",
                        "DC: failed to create display stream compressor 2!\n",
                        "DC: failed to create dwbc30!\n",
                        "DC: failed to create dwbc!\n",
                        "DC: failed to create mcif_wb30!\n",
                        "DC: failed to create mcif_wb!\n",
                        "DC:failed to create aux engine!!\n",
                        "DC:failed to create hw i2c!!\n",
                        "dcn301_resource_construct():",
                        "dcn301_hubp_create():",
                        "dcn301_dpp_create():",
                        "dcn301_opp_create():",
                        "dcn301_dsc_create():",
                        "dccg301_create():"};
  for (const char* m : msgs) EXPECT_NE(all.find(m), std::string::npos) << m;
}

TEST_F(Dcn301Pool, create_without_a_context_gives_nothing) {
  // Both levels of missing input are tried: a dc without a context, and then no dc at all. The
  // context is put back at the end because dc belongs to the fixture and is still used in
  // teardown.
  dc.ctx = nullptr;
  orv::resource_pool* p = reinterpret_cast<orv::resource_pool*>(1);
  machine.run_program([&] { p = orv::dcn301_create_resource_pool(nullptr, &dc); });
  EXPECT_EQ(p, nullptr);
  machine.run_program([&] { p = orv::dcn301_create_resource_pool(nullptr, nullptr); });
  EXPECT_EQ(p, nullptr);
  dc.ctx = &ctx;
}

TEST_F(Dcn301Pool, destroy_clears_the_callers_pointer_and_tolerates_none) {
  build301();
  ASSERT_NE(pool, nullptr);
  machine.run_program([&] {
    // The first call releases the pool and clears the pointer, the second finds that pointer
    // already null, and the third gets no pointer to clear. A missing null check would crash in
    // one of the last two.
    orv::dcn301_destroy_resource_pool(&pool);
    orv::dcn301_destroy_resource_pool(&pool);
    orv::dcn301_destroy_resource_pool(nullptr);
  });
  EXPECT_EQ(pool, nullptr);
}

}  // namespace
}  // namespace dcn301pool
