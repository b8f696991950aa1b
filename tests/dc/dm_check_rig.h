// A board for the display manager's atomic check: the display manager's
// DRM objects over a Display Core whose pool maps a stream to the first free
// pipe and answers timing, encoder and bandwidth validation from knobs, and
// helpers that light a CRTC (its states made current with a stream and a
// primary plane in the private validation context) and build transactions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_plane_state.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_check.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_modeset_lock.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

namespace dmcheck {

using namespace orv;

struct CheckKnobs {
  bool timing_ok = true;      // the timing generator takes every timing
  bool bandwidth_ok = true;   // the pool's bandwidth validation
  int adds = 0, removes = 0;  // streams the pool mapped and unmapped
};
inline CheckKnobs ck;

inline constexpr u32 kPipes = 4;
inline timing_generator rig_tgs[kPipes];
inline dpp rig_dpps[kPipes];
inline char rig_enc[kPipes][8];
inline char rig_link_enc[8];

inline bool rig_validate_timing(timing_generator*, const dc_crtc_timing*) { return ck.timing_ok; }
inline constexpr timing_generator_funcs kTgFuncs = {.validate_timing = rig_validate_timing};
inline bool rig_taps(dpp*, scaler_data* data, const scaling_taps*) {
  data->taps = {.v_taps = 4, .h_taps = 4, .v_taps_c = 2, .h_taps_c = 2, .integer_scaling = false};
  return true;
}
inline constexpr dpp_funcs kDppFuncs = {.dpp_get_optimal_number_of_taps = rig_taps};

inline dc_status rig_add_stream(dc* dc, dc_state* state, dc_stream_state* stream) {
  ck.adds++;
  for (u32 i = 0; i < kPipes; ++i) {
    pipe_ctx* pipe = &state->res_ctx.pipe_ctx[i];
    if (pipe->stream) continue;
    pipe->stream = stream;
    pipe->pipe_idx = static_cast<u8>(i);
    pipe->stream_res.tg = &rig_tgs[i];
    pipe->plane_res.dpp = &rig_dpps[i];
    pipe->stream_res.stream_enc = reinterpret_cast<stream_encoder*>(rig_enc[i]);
    return DC_OK;
  }
  return DC_NO_CONTROLLER_RESOURCE;
}
inline dc_status rig_remove_stream(dc*, dc_state*, dc_stream_state*) {
  ck.removes++;
  return DC_OK;
}
inline pipe_ctx* rig_idle_pipe(dc_state* state, const resource_pool*, dc_stream_state* stream) {
  for (int i = static_cast<int>(kPipes) - 1; i >= 0; --i) {
    pipe_ctx* pipe = &state->res_ctx.pipe_ctx[i];
    if (pipe->stream) continue;
    pipe->stream = stream;
    pipe->pipe_idx = static_cast<u8>(i);
    pipe->plane_res.dpp = &rig_dpps[i];
    return pipe;
  }
  return nullptr;
}
inline bool rig_bandwidth(dc*, dc_state*, bool) { return ck.bandwidth_ok; }
inline constexpr resource_funcs kPoolFuncs = {
    .destroy = dmstart::fake_pool_destroy,
    .validate_bandwidth = rig_bandwidth,
    .acquire_idle_pipe_for_layer = rig_idle_pipe,
    .add_stream_to_ctx = rig_add_stream,
    .remove_stream_from_ctx = rig_remove_stream,
};

inline bool rig_enc_validate(link_encoder*, const dc_stream_state*) { return true; }
inline dc_status rig_link_validate(const dc_stream_state*, dc_link*, const dc_crtc_timing*) { return DC_OK; }
inline constexpr dc_layer_funcs kLayers = {
    .create_resource_pool = dmstart::fake_create_pool,
    .link_create = dmstart::fake_link_create,
    .link_destroy = dmstart::fake_link_destroy,
    .link_validate_mode_timing = rig_link_validate,
    .link_enc_validate_output_with_stream = rig_enc_validate,
};

// 1920x1080 at 60 Hz (74.25 MHz: 30 Hz).
inline drm_display_mode mode_1080p(int clock = 148500) {
  drm_display_mode m{};
  m.clock = clock;
  m.h_display = 1920;
  m.h_sync_start = 2008;
  m.h_sync_end = 2052;
  m.h_total = 2200;
  m.v_display = 1080;
  m.v_sync_start = 1084;
  m.v_sync_end = 1089;
  m.v_total = 1125;
  drm_mode_set_name(&m);
  // As a mode from a program arrives: with its CRTC timings filled.
  drm_mode_set_crtc_timings(&m, CRTC_INTERLACE_HALVE_V);
  return m;
}

inline void rig_fb_destroy(drm_framebuffer* fb) {
  drm_framebuffer_cleanup(fb);
  kfree(to_zeduve_framebuffer(fb));
}
inline constexpr drm_framebuffer_funcs kFbFuncs = {.destroy = rig_fb_destroy};

class DmCheck : public dmstart::DmStartBoard {
 protected:
  zeduve_device* adev = nullptr;
  drm_device* ddev = nullptr;
  dc* core = nullptr;
  std::vector<drm_framebuffer*> fbs;

  void SetUp() override {
    DmStartBoard::SetUp();
    ck = CheckKnobs{};
    dc_set_layers(&kLayers);
    orv::drm_debug_mask = DRM_UT_DRIVER | DRM_UT_KMS | DRM_UT_ATOMIC;
  }

  // Runs fn over an initialised display manager whose pool is the rig's.
  void with_dm(orvtest::CallRef<void()> fn) {
    board.run([&] {
      adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(dm_init(adev), 0);
      ddev = adev_to_drm(adev);
      core = adev->dm.dc;
      // The primary planes scale as a universal pipe does: up to 16 times
      // larger, down to a quarter.
      core->caps.planes[0].max_upscale_factor.argb8888 = 16000;
      core->caps.planes[0].max_downscale_factor.argb8888 = 250;
      resource_pool* pool = core->res_pool;
      pool->funcs = &kPoolFuncs;
      pool->timing_generator_count = kPipes;
      for (u32 i = 0; i < kPipes; ++i) {
        rig_tgs[i] = {};
        rig_tgs[i].inst = static_cast<int>(i);
        rig_tgs[i].funcs = &kTgFuncs;
        rig_dpps[i] = {};
        rig_dpps[i].inst = static_cast<int>(i);
        rig_dpps[i].funcs = &kDppFuncs;
        pool->timing_generators[i] = &rig_tgs[i];
      }
      for (u32 i = 0; i < core->link_count; ++i) core->links[i]->link_enc = reinterpret_cast<link_encoder*>(rig_link_enc);
      fn();
      for (drm_framebuffer* fb : fbs) drm_framebuffer_put(fb);
      fbs.clear();
      for (u32 i = 0; i < core->link_count; ++i) core->links[i]->link_enc = nullptr;
      // A connector on a CRTC holds a reference of its own: unlink it so the
      // teardown frees it.
      drm_connector_list_iter iter;
      drm_connector* c;
      drm_connector_list_iter_begin(ddev, &iter);
      drm_for_each_connector_iter(c, &iter) {
        if (c->funcs != &zeduve_dm_connector_funcs || !c->state || !c->state->crtc) continue;
        c->state->crtc = nullptr;
        drm_connector_put(c);
      }
      drm_connector_list_iter_end(&iter);
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      adev->mode_info.num_crtc = 6;
    });
  }

  drm_crtc* crtc(int i) { return &adev->mode_info.crtcs[i]->base; }
  drm_plane* overlay() {
    drm_plane* p;
    drm_for_each_plane(p, ddev) if (p->type == DRM_PLANE_TYPE_OVERLAY) return p;
    return nullptr;
  }
  zeduve_dm_connector* connector(int link) {
    return static_cast<zeduve_dm_connector*>(core->links[link]->priv);
  }

  // A framebuffer the test owns one reference of (dropped at the end).
  drm_framebuffer* make_fb(u32 width, u32 height, u32 format = fourcc_code('X', 'R', '2', '4'), u32 pitch_px = 0,
                           u64 tiling = 0, u32 flags = 0) {
    auto* afb = static_cast<zeduve_framebuffer*>(kzalloc(sizeof(zeduve_framebuffer), GFP_KERNEL));
    afb->base.dev = ddev;
    afb->base.format = __drm_format_info(format);
    afb->base.width = width;
    afb->base.height = height;
    afb->base.pitches[0] = (pitch_px ? pitch_px : width) * afb->base.format->char_per_block[0];
    afb->base.flags = flags;
    afb->tiling_flags = tiling;
    EXPECT_EQ(drm_framebuffer_init(ddev, &afb->base, &kFbFuncs), 0) << board.machine->board().substr(board.machine->board().size() > 3000 ? board.machine->board().size() - 3000 : 0);
    fbs.push_back(&afb->base);
    return &afb->base;
  }

  // A transaction with its own acquire context.
  struct Txn {
    drm_atomic_state* state;
    drm_modeset_acquire_ctx ctx;
  };
  Txn* begin() {
    auto* t = new Txn{};
    drm_modeset_acquire_init(&t->ctx, 0);
    t->state = drm_atomic_state_alloc(ddev);
    t->state->acquire_ctx = &t->ctx;
    return t;
  }
  static void end(Txn* t) {
    drm_atomic_state_put(t->state);
    drm_modeset_drop_locks(&t->ctx);
    drm_modeset_acquire_fini(&t->ctx);
    delete t;
  }
  static void show(drm_plane_state* ps, drm_crtc* c, drm_framebuffer* fb, int x, int y, u32 w, u32 h) {
    EXPECT_EQ(drm_atomic_link_plane_to_crtc(ps, c), 0);
    drm_atomic_set_plane_fb(ps, fb);
    ps->crtc_x = x;
    ps->crtc_y = y;
    ps->crtc_w = w;
    ps->crtc_h = h;
    ps->src_x = ps->src_y = 0;
    ps->src_w = fb->width << 16;
    ps->src_h = fb->height << 16;
  }

  // Makes CRTC i current as lit: the mode on the connector of `link`, the
  // primary plane showing a full-screen framebuffer, and the private
  // context holding the stream and the plane.  Returns the stream.
  dc_stream_state* light(int i, int link, const drm_display_mode& mode = mode_1080p()) {
    Txn* t = begin();
    drm_crtc* c = crtc(i);
    drm_crtc_state* cs = drm_atomic_get_crtc_state(t->state, c);
    EXPECT_FALSE(IS_ERR(cs));
    EXPECT_EQ(drm_atomic_set_crtc_mode(cs, &mode), 0);
    cs->active = true;
    zeduve_dm_connector* con = connector(link);
    drm_connector_state* conn = drm_atomic_get_connector_state(t->state, &con->base);
    EXPECT_EQ(drm_atomic_link_connector_to_crtc(conn, c), 0);
    drm_plane_state* ps = drm_atomic_get_plane_state(t->state, c->primary);
    show(ps, c, make_fb(1920, 1080), 0, 0, 1920, 1080);
    EXPECT_EQ(drm_atomic_helper_check_modeset(ddev, t->state), 0) << board.machine->board().substr(board.machine->board().size() > 1500 ? board.machine->board().size() - 1500 : 0);

    const dc_sink_init_data init = {.sink_signal = SIGNAL_TYPE_HDMI_TYPE_A, .link = con->dc_link};
    dc_sink* sink = dc_sink_create(&init);
    dc_stream_state* stream = dc_create_stream_for_sink(sink);
    dc_sink_release(sink);
    stream->timing.h_addressable = 1920;
    stream->timing.v_addressable = 1080;
    stream->timing.h_total = 2200;
    stream->timing.v_total = 1125;
    stream->timing.pix_clk_100hz = 1485000;
    stream->src = stream->dst = {0, 0, 1920, 1080};
    stream->dm_stream_context = con;
    to_dm_crtc_state(cs)->stream = stream;

    dc_plane_state* plane = dc_create_plane_state(core);
    plane->src_rect = plane->dst_rect = plane->clip_rect = {0, 0, 1920, 1080};
    plane->format = SURFACE_PIXEL_FORMAT_GRPH_ARGB8888;
    plane->visible = true;
    to_dm_plane_state(ps)->dc_state = plane;

    dm_atomic_state* dm_state = nullptr;
    EXPECT_EQ(dm_check_get_private_state(t->state, &dm_state), 0);
    EXPECT_EQ(dc_add_stream_to_ctx(core, dm_state->context, stream), DC_OK);
    EXPECT_TRUE(dc_add_plane_to_context(core, stream, plane, dm_state->context));
    EXPECT_EQ(drm_atomic_helper_swap_state(t->state, false), 0);
    end(t);
    ck.adds = ck.removes = 0;
    return stream;
  }

  // The number of private-object entries of the transaction.
  static int private_objs(const drm_atomic_state* s) { return s->num_private_objs; }
  dc_state* current_context() {
    return container_of(adev->dm.atomic_obj.state, dm_atomic_state, base)->context;
  }
  static int refs(const refcount_t& r) { return static_cast<int>(refcount_read(&r)); }
};

}  // namespace dmcheck
