// A board for the display manager's commit tail and cursor planes: the
// display-manager board with an initialised display manager, whose page-flip
// interrupt, vblank enable, vblank counter and scan-out position, Display
// Core interrupt service and state commit are fakes that record, and a
// transaction builder that adds CRTC, plane, connector and private states by
// hand and swaps them in as the commit helpers would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_commit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/timer.h"
#include "tests/dc/dm_start_rig.h"
#include "tests/support/call_ref.h"

namespace dmcommit {

using namespace orv;

// What the fakes saw and answer.
struct Fakes {
  int commits_to_hw = 0;
  std::vector<std::string> irq_sets;       // page-flip interrupt type programming: "type=state"
  std::vector<std::string> dc_irq_sets;    // Display Core sources: "source=on/off"
  bool dc_irq_ok = true;
  std::vector<int> eld_pins;
  void* eld_ptr = nullptr;
  int eld_dev = 0;
  // Scan-out: the vblank counter read by the flip wait, in-vblank answers.
  u32 vblank_counter = 0;
  s64 frame_ns = 0;               // the counter goes up once per frame of virtual time; 0 never
  s64 t0 = 0;
  int scanout_reads = 0;
  bool in_vblank = false;
};
inline Fakes fk;

inline dc_status fake_apply_ctx(dc*, dc_state*) {
  fk.commits_to_hw++;
  return DC_OK;
}
inline int fake_irq_set(zeduve_device*, zeduve_irq_src*, u32 type, u32 state) {
  fk.irq_sets.push_back(std::to_string(type) + "=" + std::to_string(state));
  return 0;
}
inline const zeduve_irq_src_funcs kPflipFuncs = {.set = fake_irq_set};
inline bool fake_dc_irq_set(irq_service*, const irq_source_info* info, bool enable) {
  fk.dc_irq_sets.push_back(std::to_string(info->src_id) + (enable ? "=on" : "=off"));
  return fk.dc_irq_ok;
}
inline bool fake_dc_irq_ack(irq_service*, const irq_source_info*) { return true; }
inline constexpr irq_source_info_funcs kDcIrqFuncs = {.set = fake_dc_irq_set, .ack = fake_dc_irq_ack};
inline u32 fake_vblank_counter(zeduve_device*, int) {
  if (!fk.frame_ns) return fk.vblank_counter;
  return fk.vblank_counter + static_cast<u32>((ktime_get() - fk.t0) / fk.frame_ns);
}
inline int fake_scanoutpos(zeduve_device*, int, u32* vbl, u32* position) {
  fk.scanout_reads++;
  // The beam at 1100 (in the vblank) or at 500.
  *vbl = 1080u;   // vblank from line 1080 to the end of the frame
  *position = fk.in_vblank ? 1100u : 500u;
  return 0;
}
inline const zeduve_display_funcs kDisplayFuncs = {.vblank_get_counter = fake_vblank_counter,
                                                   .page_flip_get_scanoutpos = fake_scanoutpos};
inline int fake_enable_vblank(drm_crtc*) { return 0; }
inline void fake_disable_vblank(drm_crtc*) {}
inline void fake_eld_notify(void* ptr, int port, int dev_id) {
  fk.eld_pins.push_back(port);
  fk.eld_ptr = ptr;
  fk.eld_dev = dev_id;
}
inline const drm_audio_component_audio_ops kAudioOps = {.audio_ptr = &fk, .pin_eld_notify = fake_eld_notify};

// A 1920x1080 60 Hz mode.
inline drm_display_mode mode_1080p() {
  drm_display_mode m{};
  m.clock = 148500;
  m.h_display = 1920;
  m.h_sync_start = 2008;
  m.h_sync_end = 2052;
  m.h_total = 2200;
  m.v_display = 1080;
  m.v_sync_start = 1084;
  m.v_sync_end = 1089;
  m.v_total = 1125;
  m.flags = DRM_MODE_FLAG_PVSYNC;
  drm_mode_set_crtc_timings(&m, 0);
  return m;
}

// One transaction, states added by hand; commit() swaps them in and runs
// the commit tail.
class Txn {
 public:
  explicit Txn(drm_device* dev) : dev_(dev) {
    s = drm_atomic_state_alloc(dev);
    drm_modeset_acquire_init(&ctx_, 0);
    s->acquire_ctx = &ctx_;
  }
  ~Txn() {
    drm_modeset_drop_locks(&ctx_);
    drm_modeset_acquire_fini(&ctx_);
    s->acquire_ctx = nullptr;
    drm_atomic_state_put(s);
  }
  dm_crtc_state* crtc(drm_crtc* c) { return to_dm_crtc_state(drm_atomic_get_crtc_state(s, c)); }
  drm_plane_state* plane(drm_plane* p) { return drm_atomic_get_plane_state(s, p); }
  dm_connector_state* connector(drm_connector* c) {
    return to_dm_connector_state(drm_atomic_get_connector_state(s, c));
  }
  dm_atomic_state* private_state(zeduve_display_manager* dm) {
    return container_of(drm_atomic_get_private_obj_state(s, &dm->atomic_obj), dm_atomic_state, base);
  }
  void swap() {
    for (int i = 0; i < dev_->mode_config.num_crtc; ++i) {
      __drm_crtcs_state& e = s->crtcs[i];
      if (!e.ptr) continue;
      e.ptr->state = e.new_state;
      e.state = e.old_state;
    }
    for (int i = 0; i < dev_->mode_config.num_total_plane; ++i) {
      __drm_planes_state& e = s->planes[i];
      if (!e.ptr) continue;
      e.ptr->state = e.new_state;
      e.state = e.old_state;
    }
    for (int i = 0; i < s->num_connector; ++i) {
      __drm_connnectors_state& e = s->connectors[i];
      if (!e.ptr) continue;
      e.ptr->state = e.new_state;
      e.state = e.old_state;
    }
    for (int i = 0; i < s->num_private_objs; ++i) {
      __drm_private_objs_state& e = s->private_objs[i];
      if (!e.ptr) continue;
      e.ptr->state = e.new_state;
      e.state = e.old_state;
    }
  }
  void commit() {
    swap();
    zeduve_dm_atomic_commit_tail(s);
  }
  drm_atomic_state* s;

 private:
  drm_device* dev_;
  drm_modeset_acquire_ctx ctx_;
};

class DmCommitBoard : public dmstart::DmStartBoard {
 protected:
  // Runs fn over an initialised display manager with the fakes in place,
  // then tears everything down.
  void with_dm(orvtest::CallRef<void(zeduve_device*)> fn) {
    board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_EQ(dm_init(adev), 0);
      fk = Fakes{};
      const zeduve_irq_src saved_pflip = adev->pageflip_irq;
      const bool saved_installed = adev->irq.installed;
      const zeduve_display_funcs* saved_funcs = adev->mode_info.funcs;
      int enabled[6] = {};
      adev->pageflip_irq = zeduve_irq_src{6, enabled, &kPflipFuncs};
      adev->irq.installed = true;
      adev->mode_info.funcs = &kDisplayFuncs;
      crtc_funcs = zeduve_dm_crtc_funcs;
      crtc_funcs.enable_vblank = fake_enable_vblank;
      crtc_funcs.disable_vblank = fake_disable_vblank;
      for (int i = 0; i < adev->mode_info.num_crtc; ++i)
        if (adev->mode_info.crtcs[i]) adev->mode_info.crtcs[i]->base.funcs = &crtc_funcs;
      dc* dc = adev->dm.dc;
      dc->hwss.apply_ctx_to_hw = fake_apply_ctx;
      for (int i = 0; i < DAL_IRQ_SOURCES_NUMBER; ++i) {
        irq_info[i] = irq_source_info{};
        irq_info[i].src_id = static_cast<u32>(i);
        irq_info[i].funcs = &kDcIrqFuncs;
      }
      irqs.info = irq_info;
      irqs.ctx = dc->ctx;
      irq_service* saved_irqs = dc->res_pool->irqs;
      dc->res_pool->irqs = &irqs;
      audio_component = drm_audio_component{};
      audio_component.audio_ops = &kAudioOps;
      drm_audio_component* saved_audio = adev->dm.audio_component;
      adev->dm.audio_component = &audio_component;

      fn(adev);

      // Streams the CRTCs' interrupt data still hold.
      for (int i = 0; i < adev->mode_info.num_crtc; ++i) {
        zeduve_crtc* acrtc = adev->mode_info.crtcs[i];
        if (!acrtc) continue;
        if (acrtc->dm_irq_params.stream) dc_stream_release(acrtc->dm_irq_params.stream);
        acrtc->dm_irq_params.stream = nullptr;
        if (acrtc->event) kfree(acrtc->event);
        acrtc->event = nullptr;
        acrtc->base.funcs = &zeduve_dm_crtc_funcs;
      }
      adev->dm.audio_component = saved_audio;
      dc->res_pool->irqs = saved_irqs;
      adev->mode_info.funcs = saved_funcs;
      adev->irq.installed = saved_installed;
      adev->pageflip_irq = saved_pflip;
      zeduve_dm_fini(adev);
      destroy_objects(adev);
      for (zeduve_framebuffer* f : fbs) kfree(f);
      fbs.clear();
      adev->mode_info.num_crtc = 6;
    });
  }


  // A stream on the link of a connector, with a 1080p timing.
  static dc_stream_state* make_stream(zeduve_dm_connector* ac, dc_sink** sink_out) {
    dc_sink_init_data init{SIGNAL_TYPE_HDMI_TYPE_A, ac->dc_link, 0, false};
    dc_sink* sink = dc_sink_create(&init);
    dc_stream_state* stream = sink ? dc_create_stream_for_sink(sink) : nullptr;
    if (stream) {
      stream->timing.h_total = 2200;
      stream->timing.v_total = 1125;
      stream->timing.h_addressable = 1920;
      stream->timing.v_addressable = 1080;
      stream->timing.pix_clk_100hz = 1485000;
    }
    *sink_out = sink;
    return stream;
  }

  // A validation state copied from the current one, with `stream` added
  // as a committed stream would be: its OTG and audio endpoint given.
  static dc_state* context_with(dc* dc, dc_stream_state* stream, int otg, int audio) {
    dc_state* ctx = dc_create_state(dc);
    dc_resource_state_copy_construct_current(dc, ctx);
    if (!stream) return ctx;
    dc_stream_retain(stream);
    const u32 i = ctx->stream_count++;
    ctx->streams[i] = stream;
    ctx->stream_status[i] = dc_stream_status{};
    ctx->stream_status[i].primary_otg_inst = otg;
    ctx->stream_status[i].audio_inst = audio;
    return ctx;
  }

  // A framebuffer the planes can show: not counted (no release callback),
  // freed when the display manager is gone.
  drm_framebuffer* make_fb(zeduve_device* adev, u64 address, u32 width, u32 pitch) {
    auto* afb = static_cast<zeduve_framebuffer*>(kzalloc(sizeof(zeduve_framebuffer), GFP_KERNEL));
    afb->address = address;
    afb->base.dev = adev_to_drm(adev);
    afb->base.format = drm_format_info_lookup(fourcc_code('A', 'R', '2', '4'));
    afb->base.width = width;
    afb->base.height = width;
    afb->base.pitches[0] = pitch;
    fbs.push_back(afb);
    return &afb->base;
  }
  std::vector<zeduve_framebuffer*> fbs;

  // A pending event the test can watch.
  static drm_pending_vblank_event* make_event(completion* done) {
    auto* e = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
    init_completion(done);
    e->base.completion = done;
    return e;
  }

  drm_crtc_funcs crtc_funcs{};
  irq_source_info irq_info[DAL_IRQ_SOURCES_NUMBER]{};
  irq_service irqs{};
  drm_audio_component audio_component{};
};

}  // namespace dmcommit
