// The DCN 1.0 resource pool's construct: the pipes built from the unfused
// instances of each variant, the clock sources, engines and counts, the
// capabilities and debug defaults of production and emulation, the mode
// library and calculation records adjusted to the chip, the sequencer
// object, construction failures that release the half-built pool, and a
// destroy that releases every block.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_mpc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dm_pp_smu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "tests/dc/dcn10_pool_rig.h"

#if ORV_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace dcn10pool {
namespace {

namespace r20 = orv::regs::dcn20;
// Added to every register offset the tests hand to the r20 helpers, so the expected values are
// full addresses that can be compared with the blocks' register records directly.
constexpr u32 kBase = r10::DCN10_DISPLAY_BASE;
constexpr u32 PHY0 = 9;  // the first combo-PHY PLL id
// The expected id of the separate DP clock source. It lies one below PHY0, so the PHY ids 9 to 12
// of a four-PLL chip cannot collide with it.
constexpr u32 DTO = 8;

// One chip and the pool expected from it. The length of instances is the expected pipe count;
// fields the chip initialiser leaves out keep Chip's own defaults.
struct VariantCase {
  const char* name;
  Chip chip;
  std::vector<u32> instances;  // of the pipes, packed from index 0
  u32 plls, stream_encs, audios;
};

TEST_F(Dcn10PoolTest, each_variant_builds_its_pipes_from_the_unfused_instances) {
  // A set fuse bit removes the pipe of that number: 0x2 has bit 1 set, so instances 0, 2 and 3
  // remain. 0xF8 sets bits 3 to 7, of which only bit 3 names a pipe. With all four fused the
  // construct must still succeed, with no pipes at all.
  const VariantCase cases[] = {
      {"1.0", {}, {0, 1, 2, 3}, 4, 4, 4},
      {"1.0 pipe 1 fused", {.fuses = 0x2}, {0, 2, 3}, 4, 4, 4},
      {"1.0 fuse bits above pipe 3 ignored", {.fuses = 0xF8}, {0, 1, 2}, 4, 4, 4},
      {"1.0 all fused", {.fuses = 0xF}, {}, 4, 4, 4},
      {"1.01", {.version = orv::DCN_VERSION_1_01}, {0, 1, 2}, 3, 3, 3},
      {"1.01 pipe 0 fused", {.version = orv::DCN_VERSION_1_01, .fuses = 0x1}, {1, 2}, 3, 3, 3},
      {"1.01 fuse of the absent pipe 3", {.version = orv::DCN_VERSION_1_01, .fuses = 0x8}, {0, 1, 2}, 3, 3, 3},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Capabilities, debug flags and record pointers of the previous case would otherwise carry
    // over. The reset also drops the context, so it has to be attached again before the build.
    dc = {};
    dc.ctx = &ctx;
    const std::string board = build(c.chip);
    ASSERT_NE(pool, nullptr) << board;
    const u32 n = static_cast<u32>(c.instances.size());
    EXPECT_EQ(pool->pipe_count, n);
    EXPECT_EQ(pool->timing_generator_count, n);
    // The mode library and the calculation record each keep their own pipe limit, and both must
    // follow the fused count, not the variant's nominal one.
    EXPECT_EQ(dc.dml.ip.max_num_dpp, n);
    ASSERT_NE(dc.dcn_ip, nullptr);
    EXPECT_EQ(dc.dcn_ip->max_num_dpp, static_cast<int>(n));
    EXPECT_EQ(pool->underlay_pipe_index, orv::NO_UNDERLAY_PIPE);
    // The loop runs to the array's full size rather than to n, so a block left in a slot past the
    // last usable pipe is caught as well.
    for (u32 k = 0; k < orv::MAX_PIPES; ++k) {
      if (k >= n) {
        EXPECT_EQ(pool->hubps[k], nullptr) << k;
        EXPECT_EQ(pool->ipps[k], nullptr) << k;
        EXPECT_EQ(pool->dpps[k], nullptr) << k;
        EXPECT_EQ(pool->opps[k], nullptr) << k;
        EXPECT_EQ(pool->timing_generators[k], nullptr) << k;
        continue;
      }
      // k is the slot in the pool, inst the hardware instance behind it. With fuses 0x2, slot 1
      // holds instance 2 and slot 2 holds instance 3, so the two must not be used interchangeably.
      const u32 inst = c.instances[k];
      ASSERT_NE(pool->hubps[k], nullptr) << k;
      EXPECT_EQ(pool->hubps[k]->inst, static_cast<int>(inst));
      EXPECT_EQ(pool->ipps[k]->inst, inst);
      EXPECT_EQ(pool->dpps[k]->inst, static_cast<int>(inst));
      EXPECT_EQ(pool->opps[k]->inst, static_cast<int>(inst));
      EXPECT_EQ(pool->timing_generators[k]->inst, static_cast<int>(inst));
      // Each block on its own instance's registers.
      const orv::dcn10_hubp* h = orv::TO_DCN10_HUBP(pool->hubps[k]);
      // The inst field alone proves little: a block could carry the right number and still have
      // the register record of slot k. The expected address is therefore computed from inst, which
      // differs from k once a lower pipe is fused.
      EXPECT_EQ(h->hubp_regs->DCHUBP_CNTL, r20::hubp_reg(kBase, inst, r20::HUBP_DCHUBP_CNTL));
      EXPECT_EQ(h->hubp_regs->DCSURF_SURFACE_FLIP_INTERRUPT, r10::hubp_flip_interrupt_reg(inst));
      const orv::optc* tg = orv::DCN10TG_FROM_TG(pool->timing_generators[k]);
      EXPECT_EQ(tg->tg_regs->OTG_CONTROL, r20::otg_reg(kBase, inst, r20::OTG_OTG_CONTROL));
      EXPECT_EQ(tg->tg_regs->OTG_TEST_PATTERN_CONTROL, r20::otg_reg(kBase, inst, 0x51));
      // Plane capabilities go by slot, not by instance, so they stay packed from 0 like the pipes.
      EXPECT_EQ(dc.caps.planes[k].type, orv::DC_PLANE_TYPE_DCN_UNIVERSAL);
    }
    EXPECT_EQ(dc.caps.max_planes, n);

    ASSERT_EQ(pool->clk_src_count, c.plls);
    // Clock sources depend on the variant only. Fusing pipes does not reduce them: the case with
    // every pipe fused still expects four.
    for (u32 k = 0; k < orv::MAX_CLOCK_SOURCES; ++k) {
      if (k >= c.plls) {
        EXPECT_EQ(pool->clock_sources[k], nullptr) << k;
        continue;
      }
      ASSERT_NE(pool->clock_sources[k], nullptr) << k;
      // Ids run on from the first PHY PLL: 9 to 12 on 1.0, 9 to 11 on 1.01.
      EXPECT_EQ(pool->clock_sources[k]->id, PHY0 + k);
      EXPECT_FALSE(pool->clock_sources[k]->dp_clk_src);
    }
    // The DP source has its own pointer and is counted neither in clk_src_count nor in the array.
    // It is the one source with dp_clk_src set.
    ASSERT_NE(pool->dp_clock_source, nullptr);
    EXPECT_EQ(pool->dp_clock_source->id, DTO);
    EXPECT_TRUE(pool->dp_clock_source->dp_clk_src);

    EXPECT_EQ(pool->stream_enc_count, c.stream_encs);
    EXPECT_EQ(pool->audio_count, c.audios);
    // Both variants get four AUX engines and four hardware I2C engines, even 1.01 with its three
    // PLLs and three stream encoders. Comparing two booleans checks the filled and the empty slots
    // in one line.
    for (u32 i = 0; i < orv::MAX_DDC; ++i) {
      EXPECT_EQ(pool->engines[i] != nullptr, i < 4) << i;
      EXPECT_EQ(pool->hw_i2cs[i] != nullptr, i < 4) << i;
      EXPECT_EQ(pool->sw_i2cs[i], nullptr) << i;
    }
    ASSERT_NE(pool->mpc, nullptr);
    // Stays 4 for every case, so it must not be derived from the pipe count.
    EXPECT_EQ(orv::TO_DCN10_MPC(pool->mpc)->num_mpcc, 4);
    EXPECT_NE(pool->hubbub, nullptr);
    EXPECT_NE(pool->dmcu, nullptr);
    EXPECT_NE(pool->abm, nullptr);
    EXPECT_NE(pool->irqs, nullptr);
    EXPECT_NE(pool->pp_smu, nullptr);
    // The capability record gives the variant's nominal figure and ignores fuses: with pipe 1
    // fused it still says 4, while timing_generator_count says 3.
    EXPECT_EQ(pool->res_cap->num_timing_generator, static_cast<int>(c.plls));
    // The construct's failure messages begin with this prefix, so a successful build must leave
    // none on the board.
    EXPECT_EQ(board.find("DC:"), std::string::npos) << board;
    destroy();
  }
}

TEST_F(Dcn10PoolTest, capability_records_list_the_variants_counts_in_order) {
  // The initialisers are positional, which makes the field order of resource_caps part of the
  // check. The last value is 4 on both variants, while the first six drop from 4 to 3.
  const orv::resource_caps want10 = {4, 4, 4, 4, 4, 4, 0, 4};
  const orv::resource_caps want101 = {3, 3, 3, 3, 3, 3, 0, 4};
  // Compares the whole record byte by byte. A field added to the struct is zero in the expected
  // records until it is listed there too.
  EXPECT_EQ(memcmp(&orv::dcn10_res_cap, &want10, sizeof want10), 0);
  EXPECT_EQ(memcmp(&orv::dcn101_res_cap, &want101, sizeof want101), 0);
}

TEST_F(Dcn10PoolTest, production_fills_the_capabilities_and_debug_defaults) {
  build();
  ASSERT_NE(pool, nullptr);
  const orv::dc_caps& caps = dc.caps;
  EXPECT_EQ(caps.max_video_width, 3840u);
  EXPECT_EQ(caps.max_downscale_ratio, 200u);
  EXPECT_EQ(caps.i2c_speed_in_khz, 100u);
  EXPECT_EQ(caps.max_cursor_size, 256u);
  EXPECT_EQ(caps.min_horizontal_blanking_period, 80u);
  EXPECT_EQ(caps.max_slave_planes, 1u);
  EXPECT_EQ(caps.max_slave_yuv_planes, 1u);
  EXPECT_EQ(caps.max_slave_rgb_planes, 0u);
  EXPECT_TRUE(caps.is_apu);
  EXPECT_FALSE(caps.post_blend_color_processing);
  EXPECT_FALSE(caps.extended_aux_timeout_support);
  EXPECT_TRUE(caps.force_dp_tps4_for_cp2520);
  EXPECT_TRUE(caps.color.dpp & orv::DC_COLOR_CAPS_DCN_ARCH);
  for (u32 i = 0; i < 4; ++i) {
    const orv::dc_plane_cap& p = caps.planes[i];
    EXPECT_TRUE(p.blends_with_above && p.blends_with_below && p.per_pixel_alpha) << i;
    EXPECT_TRUE(p.pixel_format_support.argb8888 && p.pixel_format_support.nv12 && p.pixel_format_support.fp16 &&
                p.pixel_format_support.p010)
        << i;
    EXPECT_EQ(p.max_upscale_factor.argb8888, 16000u);
    EXPECT_EQ(p.max_upscale_factor.nv12, 16000u);
    // fp16 is a supported format, yet has a factor of 1 in both directions, unlike the other two
    // formats checked here.
    EXPECT_EQ(p.max_upscale_factor.fp16, 1u);
    EXPECT_EQ(p.max_downscale_factor.argb8888, 250u);
    EXPECT_EQ(p.max_downscale_factor.nv12, 250u);
    EXPECT_EQ(p.max_downscale_factor.fp16, 1u);
  }
  const orv::dc_debug_options& d = dc.debug;
  EXPECT_TRUE(d.sanity_checks);
  // The power-management bridge has the PME work-around, which turns the
  // mute-only endpoint handling off again.
  ASSERT_NE(pool->pp_smu, nullptr);
  EXPECT_NE(pool->pp_smu->v1.set_pme_workaround, nullptr);
  EXPECT_FALSE(d.az_endpoint_mute_only);
  EXPECT_FALSE(d.disable_pplib_clock_request);
  EXPECT_FALSE(d.disable_pplib_wm_range);
  EXPECT_FALSE(d.disable_stutter);
  EXPECT_FALSE(d.recovery_enabled);
  EXPECT_FALSE(d.disable_dpp_power_gate);
  EXPECT_FALSE(d.disable_hubp_power_gate);
  EXPECT_FALSE(d.disable_clock_gate);
  EXPECT_FALSE(d.enable_dmub_aux_for_legacy_ddc);
  EXPECT_FALSE(d.disable_dmcu);
  // With the wm ranges reported, the Display Core knows its pool already.
  EXPECT_EQ(dc.res_pool, pool);
  EXPECT_EQ(dc.cap_funcs.get_dcc_compression_cap, orv::dcn10_get_dcc_compression_cap);
  ASSERT_NE(bios.base.regs, nullptr);
  EXPECT_EQ(bios.base.regs->bios_scratch_3, 0x4Fu);
  EXPECT_EQ(bios.base.regs->bios_scratch_6, 0x52u);
}

TEST_F(Dcn10PoolTest, emulation_sets_diagnostic_defaults_and_builds_only_the_sequencer_object) {
  dc.debug.recovery_enabled = true;  // cleared first
  // This environment value selects the emulation defaults: three power-library and stutter
  // features are disabled, and sanity checks are off where production has them on.
  build({.environment = 1});
  ASSERT_NE(pool, nullptr);
  const orv::dc_debug_options& d = dc.debug;
  EXPECT_TRUE(d.disable_pplib_clock_request);
  EXPECT_TRUE(d.disable_pplib_wm_range);
  EXPECT_TRUE(d.disable_stutter);
  EXPECT_FALSE(d.sanity_checks);
  EXPECT_FALSE(d.recovery_enabled);
  // No wm ranges reported: the pool pointer stays the Display Core's to set.
  EXPECT_EQ(dc.res_pool, nullptr);
  // Production on the same default chip has four of each; here the step that creates them is left
  // out, while the sequencer object is still made.
  EXPECT_EQ(pool->stream_enc_count, 0u);
  EXPECT_EQ(pool->audio_count, 0u);
  EXPECT_NE(dc.hwseq, nullptr);
}

TEST_F(Dcn10PoolTest, sequencer_object_has_the_work_arounds_and_the_engines_power_domains) {
  build();
  ASSERT_NE(dc.hwseq, nullptr);
  const orv::dce_hwseq* hws = dc.hwseq;
  EXPECT_EQ(hws->ctx, &ctx);
  EXPECT_TRUE(hws->wa.wa_idle_hubp0_power_on);
  EXPECT_TRUE(hws->wa.wa_false_optc_underflow);
  EXPECT_TRUE(hws->wa.wa_hubbub_wm_change_req);
  const orv::dcn_hwseq_reg_record* r = orv::dcn_hwseq_regs(hws);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->DC_IP_REQUEST_CNTL, 0u);
  // HUBP and DPP 0 to 3 only: no DSC and no fifth pipe.
  for (int d = 0; d < orv::DCN_HWSEQ_PG_DOMAINS; ++d) {
    // Four HUBP domains and four DPP domains make eight, numbers 0 to 7. The record has room for
    // more, and a zero address marks a domain this engine lacks, so the later entries must stay
    // zero.
    EXPECT_EQ(r->DOMAIN_PG_CONFIG[d] != 0, d < 8) << d;
    EXPECT_EQ(r->DOMAIN_PG_STATUS[d] != 0, d < 8) << d;
  }
  EXPECT_EQ(r->DCHUBBUB_GLOBAL_TIMER_CNTL, r20::hubbub_reg(kBase, r20::HUBBUB_DCHUBBUB_GLOBAL_TIMER_CNTL));
  EXPECT_NE(orv::dcn_hwseq_masks(hws)->DOMAIN_POWER_GATE, 0u);
  EXPECT_NE(orv::dcn_hwseq_masks(hws)->DCHUBBUB_GLOBAL_TIMER_ENABLE, 0u);
}

// --- mode library and calculation records -------------------------------------------------------

TEST_F(Dcn10PoolTest, mode_library_gets_the_dcn10_records_and_project) {
  build();
  EXPECT_EQ(dc.dml.project, orv::DML_PROJECT_DCN10);
  EXPECT_EQ(dc.dml.soc.sr_exit_time_us, 9.0);
  EXPECT_EQ(dc.dml.soc.dram_rw_turnaround_time_ns, 17.5);
  EXPECT_EQ(dc.dml.soc.writeback_dram_clock_change_latency_us, 23.0);
  EXPECT_EQ(dc.dml.soc.num_states, 0u);
  EXPECT_EQ(dc.dml.ip.line_buffer_size_bits, 589824u);
  // The pool's single-precision calculation record is copied in after.
  EXPECT_EQ(dc.dml.ip.underscan_factor, static_cast<double>(1.1f));
  EXPECT_EQ(dc.dml.ip.max_num_otg, 0u);
  EXPECT_EQ(dc.dml.ip.odm_capable, 0u);
  // The library has its own copy.
  EXPECT_NE(&dc.dml.ip, &orv::dcn10_dml_ip);
}

// A chip and the calculation record expected after adjustment: the four bandwidths by voltage
// level, the two latencies, and the debug flag that some revisions force on.
struct PatchCase {
  const char* name;
  Chip chip;
  int channels;
  float vmax, vnom, vmid, vmin;
  float urgent, dram_change;
  bool disable_dmcu;
};

TEST_F(Dcn10PoolTest, calculation_records_are_adjusted_to_variant_revision_and_channels) {
  const float V0 = 38.4f, V1 = 34.133f, V2 = 29.866f, V3 = 25.6f;  // two channels
  // A channel is 64 bits wide, so 128 gives two and 64 gives one; 0 and 32 both divide to zero
  // channels and fall back to two. Revisions 0xF0 to 0xFE raise only the top bandwidth, lower the
  // urgent latency and disable the DMCU; 0xEF and 0xFF pin the range from outside. Variant 1.01
  // differs in the DRAM change latency.
  const PatchCase cases[] = {
      {"two channels", {.vram_width = 128}, 2, V0, V1, V2, V3, 4.0f, 17.0f, false},
      {"one channel", {.vram_width = 64}, 1, 19.2f, 17.066f, 14.933f, 12.8f, 4.0f, 17.0f, false},
      {"width 0 means two", {.vram_width = 0}, 2, V0, V1, V2, V3, 4.0f, 17.0f, false},
      {"width below one channel", {.vram_width = 32}, 2, V0, V1, V2, V3, 4.0f, 17.0f, false},
      {"revision 0xF0", {.rev = 0xF0, .vram_width = 128}, 2, 41.6f, V1, V2, V3, 3.0f, 17.0f, true},
      {"revision 0xFE one channel", {.rev = 0xFE, .vram_width = 64}, 1, 20.8f, 17.066f, 14.933f, 12.8f, 3.0f, 17.0f,
       true},
      {"revision 0xEF", {.rev = 0xEF, .vram_width = 128}, 2, V0, V1, V2, V3, 4.0f, 17.0f, false},
      {"revision 0xFF", {.rev = 0xFF, .vram_width = 64}, 1, 19.2f, 17.066f, 14.933f, 12.8f, 4.0f, 17.0f, false},
      {"1.01", {.version = orv::DCN_VERSION_1_01, .vram_width = 128}, 2, V0, V1, V2, V3, 4.0f, 23.0f, false},
  };
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start from unadjusted records. The 20.8 of a revision 0xFE chip, for example,
    // must not survive into the next row, which expects 19.2.
    dc = {};
    dc.ctx = &ctx;
    build(c.chip);
    ASSERT_NE(pool, nullptr);
    const orv::dcn_soc_bounding_box* soc = dc.dcn_soc;
    ASSERT_NE(soc, nullptr);
    EXPECT_EQ(soc->number_of_channels, c.channels);
    EXPECT_FLOAT_EQ(soc->fabric_and_dram_bandwidth_vmax0p9, c.vmax);
    // The one-channel figure is not exactly half the two-channel one: 34.133 / 2 is 17.0665, but
    // 17.066 is expected, a gap far beyond the few units in the last place that EXPECT_FLOAT_EQ
    // allows.
    EXPECT_FLOAT_EQ(soc->fabric_and_dram_bandwidth_vnom0p8, c.vnom);
    EXPECT_FLOAT_EQ(soc->fabric_and_dram_bandwidth_vmid0p72, c.vmid);
    EXPECT_FLOAT_EQ(soc->fabric_and_dram_bandwidth_vmin0p65, c.vmin);
    EXPECT_FLOAT_EQ(soc->urgent_latency, c.urgent);
    EXPECT_FLOAT_EQ(soc->dram_clock_change_latency, c.dram_change);
    EXPECT_EQ(dc.debug.disable_dmcu, c.disable_dmcu);
    destroy();
  }
}

TEST_F(Dcn10PoolTest, more_than_two_channels_warn_once_and_are_kept) {
  std::string board = build({.vram_width = 256});
  ASSERT_NE(pool, nullptr);
  // 256 / 64 gives 4. The count is reported as unusual but not clamped to two.
  EXPECT_EQ(dc.dcn_soc->number_of_channels, 4);
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 1) << board;
  destroy();
  // Releasing the pool does not rearm the warning, so an identical second build must be silent.
  board = build({.vram_width = 256});
  EXPECT_EQ(dctest::count_of(board, "WARNING: at"), 0) << board;
}

TEST_F(Dcn10PoolTest, display_core_records_are_used_when_it_brings_them) {
  // Both records start zeroed and live on the stack. Values found in them afterwards were written
  // by the construct, and the pool must never free them.
  orv::dcn_soc_bounding_box soc{};
  orv::dcn_ip_params ip{};
  dc.dcn_soc = &soc;
  dc.dcn_ip = &ip;
  build({.vram_width = 64});
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(dc.dcn_soc, &soc);
  // One channel and the 9.0 below show that the caller's record receives both the defaults and the
  // adjustment for this chip, in place.
  EXPECT_EQ(soc.number_of_channels, 1);
  EXPECT_FLOAT_EQ(soc.sr_exit_time, 9.0f);
  EXPECT_EQ(ip.max_num_dpp, 4);
  destroy();
  // Not the pool's: they stay.
  EXPECT_EQ(dc.dcn_soc, &soc);
  EXPECT_EQ(dc.dcn_ip, &ip);
}

// --- failures and release ----------------------------------------------------------------------

// Every allocation of the construct may fail: the construct then returns
// none, releases what it built (ASan sees a double release or a use of a
// released object) and leaves the Display Core no pointer into it.
TEST_F(Dcn10PoolTest, any_failed_allocation_fails_the_construct_cleanly) {
  for (const orv::dce_version v : {orv::DCN_VERSION_1_0, orv::DCN_VERSION_1_01}) {
    SCOPED_TRACE(v);
    u64 allocations = 0;
    set_chip({.version = v});
    machine.run_program([&] {
      // slab_allocations is a running total, so the construct's own share is the difference taken
      // around the call, before the destroy.
      const u64 start = orv::slab_allocations;
      pool = orv::dcn10_create_resource_pool(nullptr, &dc);
      allocations = orv::slab_allocations - start;
      destroy();
    });
    // Guards the loop below: with a count near zero it would test next to nothing and still pass.
    ASSERT_GT(allocations, 30u);
    int tolerated_bridge = 0;
    // Fails the first allocation, then the second, and so on, one per construct, so that every
    // partly built state is released once.
    for (u64 fail = 1; fail <= allocations; ++fail) {
      dc.res_pool = nullptr;
      const std::string board = on_board([&] {
        // The failing allocation is given as an absolute number. If 100 have been made so far,
        // fail = 3 arms number 103, the third one of this construct.
        orv::slab_fail_at = orv::slab_allocations + fail;
        pool = orv::dcn10_create_resource_pool(nullptr, &dc);
        // Zero disarms the failure, so that the release and the next round allocate normally.
        orv::slab_fail_at = 0;
      });
      if (pool) {
        // Only the power-management bridge may go missing; the mute-only
        // endpoint handling then stays on.
        if (!pool->pp_smu) {
          ++tolerated_bridge;
          EXPECT_TRUE(dc.debug.az_endpoint_mute_only);
        }
        machine.run_program([&] { destroy(); });
        continue;
      }
      EXPECT_EQ(dc.res_pool, nullptr) << fail;
      // The pool's own records go with the half-built pool; a pointer left here would dangle and
      // be taken by the next construct for a record the Display Core brought.
      EXPECT_EQ(dc.dcn_soc, nullptr) << fail;
      EXPECT_EQ(dc.dcn_ip, nullptr) << fail;
      // The pool record itself (the first allocation) fails without a line.
      if (fail > 1) EXPECT_NE(board.find("dcn10_create_resource_pool():"), std::string::npos) << fail << board;
      else EXPECT_EQ(board, "");
    }
    // Exactly one of the failures may be survived by going without the bridge.
    EXPECT_EQ(tolerated_bridge, 1);
  }
}

TEST_F(Dcn10PoolTest, each_failed_block_names_itself) {
  u64 allocations = 0;
  set_chip({});
  machine.run_program([&] {
    const u64 start = orv::slab_allocations;
    pool = orv::dcn10_create_resource_pool(nullptr, &dc);
    allocations = orv::slab_allocations - start;
    destroy();
  });
  // Collects the output of every failing run, so a message's count equals the number of
  // allocations whose failure leads to it.
  std::string all;
  for (u64 fail = 1; fail <= allocations; ++fail) {
    all += on_board([&] {
      orv::slab_fail_at = orv::slab_allocations + fail;
      pool = orv::dcn10_create_resource_pool(nullptr, &dc);
      orv::slab_fail_at = 0;
    });
    // Runs after failed constructs too, when pool is null, and after the tolerated failure, when
    // there is a pool to release.
    machine.run_program([&] { destroy(); });
  }
  // The counts are those of a default four-pipe chip: one message per pipe or engine. Clock
  // sources come to 5, four PHY PLLs plus the DP source.
  struct Want {
    const char* line;
    int times;
  } wants[] = {
      {"DC: failed to create memory input!\n", 4},
      {"DC: failed to create input pixel processor!\n", 4},
      {"DC: failed to create dpp!\n", 4},
      {"DC: failed to create output pixel processor!\n", 4},
      {"DC: failed to create tg!\n", 4},
      {"dcn10_ipp_create():", 4},
      {"dcn10_opp_create():", 4},
      {"DC:failed to create aux engine!!\n", 4},
      {"DC:failed to create hw i2c!!\n", 4},
      {"DC: failed to create clock sources!\n", 5},
      {"DC: failed to create dmcu!\n", 1},
      {"DC: failed to create abm!\n", 1},
      {"DC: failed to create mpc!\n", 1},
      {"DC: failed to create hubbub!\n", 1},
  };
  for (const Want& w : wants) EXPECT_EQ(dctest::count_of(all, w.line), w.times) << w.line;
  // Every block message is followed by the construct's own line.
  EXPECT_GE(dctest::count_of(all, "dcn10_resource_construct():"), 37) << all;
}

TEST_F(Dcn10PoolTest, destroy_releases_every_block_and_clears_the_pointer) {
  build();
  ASSERT_NE(pool, nullptr);
  // The addresses are gathered before the release, because afterwards the pool can no longer be
  // read to find them.
  std::vector<const void*> held = {pool, pool->mpc, pool->hubbub, pool->dmcu, pool->abm, pool->irqs,
                                   pool->pp_smu, pool->dp_clock_source};
  for (u32 i = 0; i < pool->pipe_count; ++i)
    for (const void* p : {static_cast<const void*>(pool->hubps[i]), static_cast<const void*>(pool->ipps[i]),
                          static_cast<const void*>(pool->dpps[i]), static_cast<const void*>(pool->opps[i]),
                          static_cast<const void*>(pool->timing_generators[i])})
      held.push_back(p);
  for (u32 i = 0; i < 4; ++i) {
    held.push_back(pool->engines[i]);
    held.push_back(pool->hw_i2cs[i]);
    held.push_back(pool->clock_sources[i]);
    held.push_back(pool->stream_enc[i]);
    held.push_back(pool->audios[i]);
  }
  // A null entry would mean that a block was never built, and its release would then go untested.
  for (const void* p : held) ASSERT_NE(p, nullptr);
  EXPECT_NE(dc.dcn_soc, nullptr);
  // The destroy function takes the address of the pointer so that it can clear the caller's copy.
  machine.run_program([&] { pool->funcs->destroy(&pool); });
  EXPECT_EQ(pool, nullptr);
  EXPECT_EQ(dc.dcn_soc, nullptr);
  EXPECT_EQ(dc.dcn_ip, nullptr);
  EXPECT_EQ(dc.res_pool, nullptr);
#if ORV_ASAN
  // ASan keeps freed memory poisoned while it is in quarantine, so a block that was not released
  // still counts as addressable and fails here. Only the addresses are tested; nothing is read
  // through them.
  for (const void* p : held) EXPECT_TRUE(__asan_address_is_poisoned(p)) << p;
#endif
}

TEST_F(Dcn10PoolTest, factory_builds_the_pool_of_both_variants) {
  for (const orv::dce_version v : {orv::DCN_VERSION_1_0, orv::DCN_VERSION_1_01}) {
    // The chip and the version passed to the factory are set separately and have to agree.
    set_chip({.version = v});
    orv::dc_init_data init{};
    init.num_virtual_links = 1;
    machine.run_program([&] { pool = orv::dc_create_resource_pool(&dc, &init, v); });
    ASSERT_NE(pool, nullptr) << v;
    EXPECT_EQ(pool->funcs->destroy, orv::dcn10_destroy_resource_pool);
    // The virtual link's encoder after the engine's own.
    EXPECT_EQ(pool->stream_enc_count, v == orv::DCN_VERSION_1_0 ? 5u : 4u);
    machine.run_program([&] { destroy(); });
  }
}

}  // namespace
}  // namespace dcn10pool
