// The pipe blocks of a booted DCN board answered by the display engine:
// on the DCN 1.0 board (Daded) the desktop's HUBP reports the underflow the
// engine latched until it is cleared, the MPC reads back the blending tree
// the boot built, a plane inserted with a stereo mix has it programmed,
// variable refresh arms the timing generator's own manual trigger, and the
// degamma curve goes to the RAM the engine is not reading from; on the DCN
// 2.0 board the dynamic metadata a stream is given is reported sent once
// the engine's next vertical blank has carried it, and the DCC capability
// of a surface follows its size, format, tiling and scan.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "sim/gpu/display/dcn20_model.h"
#include "tests/desktop/dcn_desktop.h"

namespace dcn_pipe_blocks_test {
namespace {

using namespace orv;
namespace r = orv::regs::dcn20;
using dcn_desktop::booted_adev;

class DcnPipeBlocks : public dcn_desktop::DcnDesktop {
 protected:
  // The desktop's head pipe of the booted state.
  pipe_ctx* desktop_pipe() {
    zeduve_device* adev = booted_adev();
    if (!adev || !adev->dm.dc || !adev->dm.dc->current_state) return nullptr;
    for (pipe_ctx& p : adev->dm.dc->current_state->res_ctx.pipe_ctx)
      if (p.stream && p.plane_state && !p.top_pipe && !p.prev_odm_pipe) return &p;
    return nullptr;
  }
  dc* core() { return booted_adev()->dm.dc; }
  uint32_t seg2() const { return gpu->dcn_seg2(); }
  uint32_t peek(uint32_t dword) const { return gpu->regs().peek(4 * dword); }
  static uint32_t fld(uint32_t v, uint32_t shift, uint32_t mask) { return (v & mask) >> shift; }
  uint32_t otg_peek(int inst, uint32_t rel) const { return peek(r::otg_reg(seg2(), uint32_t(inst), rel)); }
  uint32_t mpcc_peek(int inst, uint32_t rel) const { return peek(seg2() + r::mpcc_reg(uint32_t(inst), rel)); }
  uint32_t dpp_peek(int inst, uint32_t rel) const { return peek(seg2() + r::dpp_reg(uint32_t(inst), rel)); }
};

// --- DCN 1.0 ---------------------------------------------------------------

class Dcn10PipeBlocks : public DcnPipeBlocks {
 protected:
  void SetUp() override { boot_row({"daded_hdmi", 0x15DD, "HDMI-A-1"}); }
};

TEST_F(Dcn10PipeBlocks, hubp_underflow_and_mpcc_state_read_back_what_the_engine_holds) {
  expect_shows_kernel(1920, 1080);
  pipe_ctx* p = desktop_pipe();
  ASSERT_NE(p, nullptr);
  hubp* h = p->plane_res.hubp;
  mpc* m = core()->res_pool->mpc;
  ASSERT_NE(h, nullptr);
  ASSERT_NE(m, nullptr);
  const int other = h->inst == 0 ? 1 : 0;   // an HUBP and MPCC the desktop leaves free
  machine->run_kernel([&] {
    // Underflow: the engine's latched status, per HUBP, until cleared.
    EXPECT_EQ(h->funcs->hubp_get_underflow_status(h), 0u);
    gpu->dcn20_model().set_hubp_underflow(h->inst, 1);
    EXPECT_EQ(h->funcs->hubp_get_underflow_status(h), 1u);
    hubp* free_hubp = core()->res_pool->hubps[other];
    EXPECT_EQ(free_hubp->funcs->hubp_get_underflow_status(free_hubp), 0u);
    h->funcs->hubp_clear_underflow(h);
    EXPECT_EQ(h->funcs->hubp_get_underflow_status(h), 0u);

    // The desktop's MPCC blends its DPP alone onto the stream's OPP and is
    // busy; a free one takes nothing and is idle.
    mpcc_state s{};
    m->funcs->read_mpcc_state(m, p->plane_res.mpcc_inst, &s);
    EXPECT_EQ(s.opp_id, uint32_t(p->stream_res.opp->inst));
    EXPECT_EQ(s.dpp_id, uint32_t(p->plane_res.dpp->inst));
    EXPECT_EQ(s.bot_mpcc_id, MPC_NONE_ID);
    EXPECT_EQ(s.mode, uint32_t(MPCC_MODE_TOP_LAYER_ONLY));
    EXPECT_EQ(s.alpha_mode, fld(mpcc_peek(p->plane_res.mpcc_inst, r::mmMPCC_CONTROL), r::MPCC_ALPHA_BLND_MODE__SHIFT,
                                r::MPCC_ALPHA_BLND_MODE_MASK));
    EXPECT_EQ(s.busy, 1u);
    EXPECT_EQ(s.idle, 0u);
    mpcc_state f{};
    m->funcs->read_mpcc_state(m, other, &f);
    EXPECT_EQ(f.dpp_id, MPC_NONE_ID);
    EXPECT_EQ(f.opp_id, MPC_NONE_ID);
    EXPECT_EQ(f.busy, 0u);
    EXPECT_EQ(f.idle, 1u);
  });
}

TEST_F(Dcn10PipeBlocks, stereo_mix_manual_trigger_and_degamma_ram_are_programmed_on_the_engine) {
  expect_shows_kernel(1920, 1080);
  pipe_ctx* p = desktop_pipe();
  ASSERT_NE(p, nullptr);
  timing_generator* tg = p->stream_res.tg;
  dpp* d = p->plane_res.dpp;
  mpc* m = core()->res_pool->mpc;
  const int spare = p->plane_res.mpcc_inst == 3 ? 2 : 3;   // an MPCC, DPP and OPP the desktop leaves free
  machine->run_kernel([&] {
    // A plane inserted with a stereo mix: the MPCC's mix control holds it.
    mpc_tree tree{.opp_id = spare, .opp_list = nullptr};
    mpcc_blnd_cfg blend{};
    blend.alpha_mode = MPCC_ALPHA_BLEND_MODE_GLOBAL_ALPHA;
    blend.global_alpha = 0xFF;
    blend.global_gain = 0xFF;
    mpcc_sm_cfg sm{.enable = true, .sm_mode = 2, .frame_alt = true, .field_alt = false,
                   .force_next_frame_porlarity = 1, .force_next_field_polarity = 2};
    mpcc* inserted = m->funcs->insert_plane(m, &tree, &blend, &sm, nullptr, spare, spare);
    ASSERT_NE(inserted, nullptr);
    const uint32_t mix = mpcc_peek(spare, r::mmMPCC_SM_CONTROL);
    EXPECT_EQ(fld(mix, r::MPCC_SM_EN__SHIFT, r::MPCC_SM_EN_MASK), 1u);
    EXPECT_EQ(fld(mix, r::MPCC_SM_MODE__SHIFT, r::MPCC_SM_MODE_MASK), 2u);
    EXPECT_EQ(fld(mix, r::MPCC_SM_FRAME_ALT__SHIFT, r::MPCC_SM_FRAME_ALT_MASK), 1u);
    EXPECT_EQ(fld(mix, r::MPCC_SM_FIELD_ALT__SHIFT, r::MPCC_SM_FIELD_ALT_MASK), 0u);
    EXPECT_EQ(fld(mix, r::MPCC_SM_FORCE_NEXT_FRAME_POL__SHIFT, r::MPCC_SM_FORCE_NEXT_FRAME_POL_MASK), 1u);
    EXPECT_EQ(fld(mix, r::MPCC_SM_FORCE_NEXT_TOP_POL__SHIFT, r::MPCC_SM_FORCE_NEXT_TOP_POL_MASK), 2u);
    EXPECT_EQ(inserted->sm_cfg.sm_mode, 2);
    m->funcs->remove_mpcc(m, &tree, inserted);

    // Variable refresh between 1125 and 1350 lines: the range, and the
    // OTG's trigger A on the manual flow control of its own instance.
    const drr_params drr{.vertical_total_min = 1125, .vertical_total_max = 1350};
    tg->funcs->set_drr(tg, &drr);
    EXPECT_EQ(otg_peek(tg->inst, r::OTG_OTG_V_TOTAL_MIN), 1124u);
    EXPECT_EQ(otg_peek(tg->inst, r::OTG_OTG_V_TOTAL_MAX), 1349u);
    const uint32_t trig = otg_peek(tg->inst, r::OTG_OTG_TRIGA_CNTL);
    EXPECT_EQ(fld(trig, r::OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_SELECT__SHIFT, r::OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_SELECT_MASK),
              22u);
    EXPECT_EQ(fld(trig, r::OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_PIPE_SELECT__SHIFT,
                  r::OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_PIPE_SELECT_MASK),
              uint32_t(tg->inst));
    EXPECT_EQ(fld(trig, r::OTG_TRIGA_CNTL__OTG_TRIGA_RISING_EDGE_DETECT_CNTL__SHIFT,
                  r::OTG_TRIGA_CNTL__OTG_TRIGA_RISING_EDGE_DETECT_CNTL_MASK),
              1u);
    EXPECT_EQ(fld(trig, r::OTG_TRIGA_CNTL__OTG_TRIGA_FALLING_EDGE_DETECT_CNTL__SHIFT,
                  r::OTG_TRIGA_CNTL__OTG_TRIGA_FALLING_EDGE_DETECT_CNTL_MASK),
              0u);
    EXPECT_EQ(fld(trig, r::OTG_TRIGA_CNTL__OTG_TRIGA_CLEAR__SHIFT, r::OTG_TRIGA_CNTL__OTG_TRIGA_CLEAR_MASK), 1u);
    // The manual flow control select (bits 8-9 of global control 2).
    EXPECT_EQ((otg_peek(tg->inst, r::OTG_OTG_GLOBAL_CONTROL2) >> 8) & 3u, uint32_t(tg->inst));
    tg->funcs->set_drr(tg, nullptr);
    EXPECT_EQ(otg_peek(tg->inst, r::OTG_OTG_V_TOTAL_MAX), 0u);

    // A degamma curve goes to the RAM the engine does not take the curve
    // from, which the next curve then leaves alone.
    pwl_params curve{};
    curve.hw_points_num = 4;
    for (uint32_t i = 0; i < 4; ++i) {
      curve.rgb_resulted[i].red_reg = curve.rgb_resulted[i].green_reg = curve.rgb_resulted[i].blue_reg = 0x100 * i;
      curve.rgb_resulted[i].delta_red_reg = curve.rgb_resulted[i].delta_green_reg = curve.rgb_resulted[i].delta_blue_reg =
          0x100;
    }
    for (const uint32_t want_mode : {4u, 3u, 4u}) {
      SCOPED_TRACE(want_mode);
      d->funcs->dpp_program_degamma_pwl(d, &curve);
      EXPECT_EQ(fld(dpp_peek(d->inst, r::mmCM_DGAM_CONTROL), r::CM_DGAM_LUT_MODE__SHIFT, r::CM_DGAM_LUT_MODE_MASK), want_mode);
      const uint32_t en = dpp_peek(d->inst, r::mmCM_DGAM_LUT_WRITE_EN_MASK);
      EXPECT_EQ(fld(en, r::CM_LUT_WRITE_SEL__SHIFT, r::CM_LUT_WRITE_SEL_MASK), want_mode == 4 ? 1u : 0u);
      EXPECT_EQ(fld(en, r::CM_LUT_WRITE_EN_MASK__SHIFT, r::CM_LUT_WRITE_EN_MASK_MASK), 7u);
      EXPECT_EQ(fld(dpp_peek(d->inst, r::mmCM_IGAM_LUT_RW_CONTROL), r::CM_IGAM_LUT_HOST_EN__SHIFT,
                    r::CM_IGAM_LUT_HOST_EN_MASK),
                0u);
      // The last point's delta word went last into the LUT port.
      EXPECT_EQ(dpp_peek(d->inst, r::mmCM_DGAM_LUT_DATA), 0x100u);
      EXPECT_EQ(fld(dpp_peek(d->inst, r::mmCM_MEM_PWR_CTRL), r::SHARED_MEM_PWR_DIS__SHIFT, r::SHARED_MEM_PWR_DIS_MASK), 0u);
    }
  });
  // The engine still shows the desktop.
  expect_shows_kernel(1920, 1080);
}

// --- DCN 2.0 ---------------------------------------------------------------

// The monitor on the DisplayPort connector: dynamic metadata travels on
// DisplayPort and HDMI streams only (the fixture monitor on the HDMI
// connector is driven as DVI).
class Dcn20PipeBlocks : public DcnPipeBlocks {
 protected:
  void SetUp() override { boot_row({"ziza10_dp", 0x7310, "DP-1"}); }
};

TEST_F(Dcn20PipeBlocks, dynamic_metadata_is_reported_sent_after_the_next_vertical_blank) {
  expect_shows_kernel(1920, 1080);
  pipe_ctx* p = desktop_pipe();
  ASSERT_NE(p, nullptr);
  dc_stream_state* stream = p->stream;
  ASSERT_EQ(stream->signal, SIGNAL_TYPE_DISPLAY_PORT);
  const int otg = p->stream_res.tg->inst;
  uint64_t frame = 0;
  machine->run_kernel([&] {
    // Nothing was asked for since the boot: not done.
    EXPECT_FALSE(dc_stream_dmdata_status_done(core(), stream));
    dc_dmdata_attributes attr{};
    attr.dmdata_mode = DMDATA_HW_MODE;
    attr.dmdata_size = 64;
    attr.address = 0x100000;
    ASSERT_TRUE(dc_stream_set_dynamic_metadata(core(), stream, &attr));
    frame = gpu->dcn20_model().frame_count(otg);
    EXPECT_FALSE(dc_stream_dmdata_status_done(core(), stream));
  });
  machine->run_for_ms(40);
  machine->run_kernel([&] { EXPECT_TRUE(dc_stream_dmdata_status_done(core(), stream)); });
  EXPECT_GT(gpu->dcn20_model().frame_count(otg), frame);
}

TEST_F(Dcn20PipeBlocks, dcc_capability_follows_size_format_tiling_and_scan) {
  struct Case {
    const char* name;
    int width, height;
    u32 format, swizzle, scan;
    bool ok;
    u32 uncompressed, compressed;
    bool independent_64b;
  };
  const Case cases[] = {
      {"1080p ARGB8888 R_X", 1920, 1080, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, DC_SW_64KB_R_X, SCAN_DIRECTION_HORIZONTAL,
       true, 256, 256, false},
      {"too wide for full requests, across", 5760, 1080, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, DC_SW_64KB_R_X,
       SCAN_DIRECTION_HORIZONTAL, true, 256, 64, true},
      {"too wide, scanned down", 5760, 1080, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, DC_SW_64KB_R_X,
       SCAN_DIRECTION_VERTICAL, true, 256, 256, false},
      {"two bytes on R_X", 5760, 1080, SURFACE_PIXEL_FORMAT_GRPH_RGB565, DC_SW_64KB_R_X, SCAN_DIRECTION_HORIZONTAL, true,
       128, 128, false},
      {"linear", 1920, 1080, SURFACE_PIXEL_FORMAT_GRPH_ARGB8888, DC_SW_LINEAR, SCAN_DIRECTION_HORIZONTAL, false, 0, 0,
       false},
      {"invalid format", 1920, 1080, SURFACE_PIXEL_FORMAT_INVALID, DC_SW_64KB_R_X, SCAN_DIRECTION_HORIZONTAL, false, 0,
       0, false},
  };
  machine->run_kernel([&] {
    dc* c = core();
    ASSERT_NE(c->cap_funcs.get_dcc_compression_cap, nullptr);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      const dc_dcc_surface_param in{.surface_width = k.width, .surface_height = k.height, .format = k.format,
                                    .swizzle_mode = k.swizzle, .scan = k.scan};
      dc_surface_dcc_cap out{};
      out.capable = !k.ok;
      EXPECT_EQ(c->cap_funcs.get_dcc_compression_cap(c, &in, &out), k.ok);
      EXPECT_EQ(out.capable, k.ok);
      if (!k.ok) continue;
      EXPECT_EQ(out.grph.max_uncompressed_blk_size, k.uncompressed);
      EXPECT_EQ(out.grph.max_compressed_blk_size, k.compressed);
      EXPECT_EQ(out.grph.independent_64b_blks, k.independent_64b);
      EXPECT_TRUE(out.const_color_support);
    }
  });
}

}  // namespace
}  // namespace dcn_pipe_blocks_test
