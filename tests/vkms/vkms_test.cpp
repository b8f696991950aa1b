// The virtual display on a booted board: its place in the family list and
// the engine it switches off, the outputs and their masks, the 22 modes,
// the plane check, framebuffer pinning, the timer vblanks, and a block
// without outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v11_0.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_probe_helper.h"
#include "include/kernel/wait.h"
#include "include/kernel/mutex.h"
#include "include/kernel/timer.h"
#include "tests/vkms/vkms_fixture.h"

namespace vkms_test {
namespace {

using namespace orv;
using vkms::Board;
namespace d = orv::regs::dce8;

std::vector<std::string> block_names(zeduve_device* adev) {
  std::vector<std::string> out;
  for (int i = 0; i < adev->num_ip_blocks; i++) out.push_back(adev->ip_blocks[i].version->funcs->name);
  return out;
}

// Three outputs in place of the DCE 8 block: every object's masks name only
// its own CRTC; the engine a CRTC of which the firmware left running is
// switched off by hardware init.
TEST(VkmsBoard, three_outputs_replace_the_dce8_block_which_hw_init_switches_off) {
  Board b("all,3");
  b.gpu->regs().poke(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[1]), d::CRTC_MASTER_EN | 0x100);
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    const std::vector<std::string> names = block_names(adev);
    int vkms = -1;
    for (size_t i = 0; i < names.size(); i++)
      if (names[i] == "zeduve_vkms") vkms = int(i);
    ASSERT_GE(vkms, 0);
    EXPECT_TRUE(adev->ip_blocks[vkms].status.valid);
    EXPECT_TRUE(adev->ip_blocks[vkms].status.sw);
    EXPECT_TRUE(adev->ip_blocks[vkms].status.hw);
    EXPECT_EQ(adev->ip_blocks[vkms].version->major, 1u);
    for (const std::string& n : names) EXPECT_NE(n, "dce_v8_0");
    EXPECT_EQ(b.gpu->regs().peek(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[1])), 0x100u);

    drm_device* dev = Board::dev();
    const drm_mode_config& mc = dev->mode_config;
    EXPECT_EQ(mc.num_crtc, 3);
    EXPECT_EQ(mc.num_connector, 3);
    EXPECT_EQ(mc.num_encoder, 3);
    EXPECT_EQ(mc.num_total_plane, 3);
    EXPECT_EQ(mc.max_width, 16384);
    EXPECT_EQ(mc.max_height, 16384);
    EXPECT_EQ(mc.preferred_depth, 24u);
    EXPECT_EQ(mc.prefer_shadow, 1u);
    EXPECT_EQ(mc.fb_base, adev->gmc.aper_base);
    EXPECT_EQ(dev->max_vblank_count, 0u);
    EXPECT_TRUE(adev->mode_config_initialized);
    for (int i = 0; i < 3; i++) {
      zeduve_vkms_output* o = Board::output(i);
      SCOPED_TRACE(i);
      EXPECT_EQ(adev->mode_info.crtcs[i], &o->crtc);
      EXPECT_EQ(o->crtc.crtc_id, i);
      EXPECT_EQ(o->crtc.pll_id, ZEDUVE_PLL_INVALID);
      EXPECT_EQ(o->crtc.base.primary->possible_crtcs, 1u << i);
      EXPECT_EQ(o->crtc.base.primary->type, DRM_PLANE_TYPE_PRIMARY);
      ASSERT_EQ(o->crtc.base.primary->format_count, 1u);
      EXPECT_EQ(o->crtc.base.primary->format_types[0], DRM_FORMAT_XRGB8888);
      EXPECT_EQ(o->crtc.base.cursor, nullptr);
      EXPECT_EQ(o->encoder.possible_crtcs, 1u << i);
      EXPECT_EQ(o->encoder.encoder_type, DRM_MODE_ENCODER_VIRTUAL);
      EXPECT_EQ(o->connector.connector_type, DRM_MODE_CONNECTOR_VIRTUAL);
      EXPECT_TRUE(drm_connector_has_possible_encoder(&o->connector, &o->encoder));
      EXPECT_FALSE(hrtimer_active(&o->crtc.vblank_timer));
    }
    EXPECT_EQ(adev->mode_info.crtcs[3], nullptr);
  });
}

// The probe lists the 22 sizes, all at 60 Hz, with only 1024x768
// preferred; get_modes reports 22.
TEST(VkmsModes, twenty_two_sizes_at_60hz_with_1024x768_preferred) {
  Board b;
  b.run([&] {
    drm_device* dev = Board::dev();
    drm_connector* c = &Board::output(0)->connector;
    mutex_lock(&dev->mode_config.mutex);
    EXPECT_EQ(c->funcs->fill_modes(c, 16384, 16384), ZEDUVE_VKMS_NUM_MODES);
    std::vector<std::pair<int, int>> sizes, preferred;
    drm_display_mode* m;
    list_for_each_entry(m, &c->modes, head) {
      sizes.push_back({m->h_display, m->v_display});
      EXPECT_NEAR(drm_mode_vrefresh(m), 60, 1) << m->name;   // CVT timings round to 59 or 60
      EXPECT_FALSE(m->flags & DRM_MODE_FLAG_INTERLACE) << m->name;
      if (m->type & DRM_MODE_TYPE_PREFERRED) preferred.push_back({m->h_display, m->v_display});
    }
    mutex_unlock(&dev->mode_config.mutex);
    std::vector<std::pair<int, int>> want;
    for (const zeduve_vkms_mode_size& s : zeduve_vkms_common_modes) want.push_back({s.w, s.h});
    std::sort(sizes.begin(), sizes.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sizes, want);
    EXPECT_EQ(preferred, (std::vector<std::pair<int, int>>{{1024, 768}}));
  });
}

// Plane states against a CRTC of 1024x768 (enabled or not).
struct PlaneCase {
  const char* name;
  bool fb, crtc, enabled;
  int src_w, src_h;             // pixels of the framebuffer shown
  int crtc_x, crtc_y, crtc_w, crtc_h;
  int want;
  bool visible;
};
const PlaneCase kPlaneCases[] = {
    {"no_framebuffer_is_accepted_untouched", false, true, true, 1024, 768, 0, 0, 1024, 768, 0, true},
    {"framebuffer_without_crtc_is_accepted_with_a_warning", true, false, true, 1024, 768, 0, 0, 1024, 768, 0, true},
    {"whole_crtc_unscaled_is_visible", true, true, true, 1024, 768, 0, 0, 1024, 768, 0, true},
    {"disabled_crtc_passes_the_helper_but_is_not_visible", true, true, false, 1024, 768, 0, 0, 1024, 768,
     -EINVAL, false},
    {"scaling_up_is_refused", true, true, true, 512, 384, 0, 0, 1024, 768, -ERANGE, false},
    {"scaling_down_is_refused", true, true, true, 1024, 768, 0, 0, 512, 384, -ERANGE, false},
    {"part_of_the_crtc_is_refused", true, true, true, 512, 384, 0, 0, 512, 384, -EINVAL, true},
    {"an_offset_plane_is_refused", true, true, true, 1024, 768, 16, 8, 1024, 768, -EINVAL, true},
    {"a_plane_wholly_off_the_crtc_is_not_visible", true, true, true, 1024, 768, 2000, 0, 1024, 768, -EINVAL,
     false},
};

TEST(VkmsPlaneCheck, cases_against_a_1024x768_crtc) {
  Board b;
  b.run([&] {
    drm_device* dev = Board::dev();
    drm_crtc* crtc = Board::crtc(0);
    drm_plane* plane = crtc->primary;
    drm_framebuffer fb = {};
    fb.width = 1024;
    fb.height = 768;
    fb.format = drm_format_info_lookup(DRM_FORMAT_XRGB8888);
    for (const PlaneCase& c : kPlaneCases) {
      SCOPED_TRACE(c.name);
      drm_modeset_acquire_ctx ctx;
      drm_modeset_acquire_init(&ctx, 0);
      drm_atomic_state* st = drm_atomic_state_alloc(dev);
      ASSERT_NE(st, nullptr);
      st->acquire_ctx = &ctx;
      drm_plane_state* ps = drm_atomic_get_plane_state(st, plane);
      drm_crtc_state* cs = drm_atomic_get_crtc_state(st, crtc);
      ASSERT_FALSE(IS_ERR(ps));
      ASSERT_FALSE(IS_ERR(cs));
      cs->enable = cs->active = c.enabled;
      cs->mode.h_display = cs->mode.crtc_h_display = 1024;
      cs->mode.v_display = cs->mode.crtc_v_display = 768;
      ps->fb = c.fb ? &fb : nullptr;
      ps->crtc = c.crtc ? crtc : nullptr;
      ps->src_x = ps->src_y = 0;
      ps->src_w = u32(c.src_w) << 16;
      ps->src_h = u32(c.src_h) << 16;
      ps->crtc_x = c.crtc_x;
      ps->crtc_y = c.crtc_y;
      ps->crtc_w = u32(c.crtc_w);
      ps->crtc_h = u32(c.crtc_h);
      ps->visible = true;   // a state the check leaves alone keeps it
      const size_t warnings = b.lines_with("cut here");
      EXPECT_EQ(zeduve_vkms_plane_atomic_check(plane, st), c.want);
      if (c.want != -ERANGE) EXPECT_EQ(ps->visible, c.visible);
      EXPECT_EQ(b.lines_with("cut here") - warnings, c.fb && !c.crtc ? 1u : 0u);
      ps->fb = nullptr;
      ps->crtc = nullptr;
      drm_atomic_state_put(st);
      drm_modeset_drop_locks(&ctx);
      drm_modeset_acquire_fini(&ctx);
    }
  });
}

// Without a framebuffer preparation succeeds and says so at debug level
// (mode-setting category); a framebuffer without a buffer object is refused.
TEST(VkmsPrepareFb, no_framebuffer_logs_no_fb_bound_at_debug_level) {
  Board b;
  b.run([&] {
    drm_plane* plane = Board::crtc(0)->primary;
    drm_plane_state st = {};
    EXPECT_EQ(zeduve_vkms_prepare_fb(plane, &st), 0);
    EXPECT_EQ(b.lines_with("No FB bound"), 0u);   // the category is off
    drm_debug_mask = DRM_UT_KMS;
    console_set_level(8);
    EXPECT_EQ(zeduve_vkms_prepare_fb(plane, &st), 0);
    EXPECT_EQ(b.lines_with("No FB bound"), 1u);
    for (const std::string& l : b.machine->board_lines())
      if (l.find("No FB bound") != std::string::npos) {
        EXPECT_EQ(l.rfind("[drm:", 0), 0u) << l;
        EXPECT_EQ(l.substr(l.size() - 13), "] No FB bound") << l;
      }

    zeduve_framebuffer afb = {};
    st.fb = &afb.base;
    EXPECT_EQ(zeduve_vkms_prepare_fb(plane, &st), -EINVAL);
    EXPECT_EQ(b.lines_with("Failed to get obj from framebuffer"), 1u);
    zeduve_vkms_cleanup_fb(plane, &st);   // nothing to release
    EXPECT_EQ(b.lines_with("Failed to get obj from framebuffer"), 2u);
  });
}

// An XR24 commit pins its buffer where the display may scan it and records
// the GPU address in the framebuffer; the next commit's buffer takes over
// the pin, and switching off releases it.
TEST(VkmsCommit, an_xr24_commit_pins_the_buffer_and_the_next_one_moves_the_pin) {
  Board b;
  b.run([&] {
    vkms::Client first;
    first.light();
    zeduve_bo* bo = first.bo();
    EXPECT_EQ(first.buf->fb->format->format, DRM_FORMAT_XRGB8888);
    EXPECT_EQ(bo->tbo.pin_count, 1u);
    const u64 gpu = zeduve_bo_gpu_offset(bo);
    EXPECT_EQ(to_zeduve_framebuffer(first.buf->fb)->address, gpu);
    EXPECT_NE(gpu, 0u);
    EXPECT_EQ(Board::crtc(0)->primary->state->fb, first.buf->fb);

    drm_client_buffer* next =
        drm_client_framebuffer_create(&first.client, first.buf->fb->width, first.buf->fb->height,
                                      DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(next));
    first.client.modesets[0].fb = next->fb;
    ASSERT_EQ(drm_client_modeset_commit(&first.client), 0);
    zeduve_bo* nbo = gem_to_zeduve_bo(next->gem);
    EXPECT_EQ(nbo->tbo.pin_count, 1u);
    EXPECT_EQ(bo->tbo.pin_count, 0u);
    EXPECT_EQ(to_zeduve_framebuffer(next->fb)->address, zeduve_bo_gpu_offset(nbo));

    first.client.modesets[0].fb = first.buf->fb;
    ASSERT_EQ(drm_client_modeset_commit(&first.client), 0);
    EXPECT_EQ(nbo->tbo.pin_count, 0u);
    EXPECT_EQ(bo->tbo.pin_count, 1u);
    drm_client_framebuffer_delete(next);
    first.release();
  });
}

u64 count_after(drm_crtc* crtc, unsigned ms) {
  const u64 c0 = drm_crtc_vblank_count(crtc);
  vkms::sleep_ms(ms);
  return drm_crtc_vblank_count(crtc) - c0;
}

// Timer expiries, counted around the block's own callback.
int expiries = 0;
hrtimer_restart counted_expiry(hrtimer* t) {
  expiries++;
  return zeduve_vkms_vblank_simulate(t);
}

// A mode faster than the tick gets one vblank per 10 ms tick (the counter
// still advances by the frames of the mode that passed).  Switched off, the
// timer stops and neither expiries nor the count move.
TEST(VkmsVblank, one_event_per_tick_for_a_fast_mode_and_none_while_disabled) {
  Board b;
  b.run([&] {
    vkms::Client cl;
    cl.light(vkms::timed_mode(Board::dev(), 640, 480, 5000));   // 200 Hz
    drm_crtc* crtc = Board::crtc(0);
    zeduve_vkms_output* o = Board::output(0);
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    EXPECT_EQ(o->period_ns, 5000000);
    o->crtc.vblank_timer.function = counted_expiry;
    const size_t warnings = b.lines_with("cut here");
    expiries = 0;
    const u64 n = count_after(crtc, 100);
    EXPECT_GE(expiries, 9);
    EXPECT_LE(expiries, 11);
    EXPECT_GE(n, 2u * u64(expiries) - 2);
    // Each expiry forwards the timer by one tick (the shortest interval).
    EXPECT_EQ(b.lines_with("cut here"), warnings);
    // The timestamp of the last vblank is one period before the timer's next expiry.
    s64 t = 0;
    EXPECT_TRUE(zeduve_vkms_get_vblank_timestamp(crtc, nullptr, &t, false));
    EXPECT_EQ(t, hrtimer_get_expires(&o->crtc.vblank_timer) - o->period_ns);
    drm_crtc_vblank_put(crtc);

    cl.release();
    EXPECT_FALSE(hrtimer_active(&o->crtc.vblank_timer));
    expiries = 0;
    EXPECT_EQ(count_after(crtc, 100), 0u);
    EXPECT_EQ(expiries, 0);
    // Without an enabled vblank the timestamp is the current time.
    const s64 before = ktime_get();
    EXPECT_TRUE(zeduve_vkms_get_vblank_timestamp(crtc, nullptr, &t, false));
    EXPECT_GE(t, before);
    EXPECT_LE(t, ktime_get());
    // An expiry that comes while the vblank is off signals nothing and stops.
    EXPECT_EQ(zeduve_vkms_vblank_simulate(&o->crtc.vblank_timer), HRTIMER_NORESTART);
    EXPECT_EQ(count_after(crtc, 30), 0u);
  });
}

TEST(VkmsVblank, a_60hz_mode_gets_60_events_a_second) {
  Board b;
  b.run([&] {
    vkms::Client cl;
    cl.light(vkms::timed_mode(Board::dev(), 1024, 768, 16667));
    drm_crtc* crtc = Board::crtc(0);
    ASSERT_EQ(drm_crtc_vblank_get(crtc), 0);
    const u64 n = count_after(crtc, 1000);
    EXPECT_GE(n, 59u);
    EXPECT_LE(n, 61u);
    drm_crtc_vblank_put(crtc);
    cl.release();
  });
}

// With no outputs asked for, software init makes none, yet succeeds and
// starts output polling.
TEST(VkmsSwInit, num_crtc_0_creates_no_output_and_still_polls) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    drm_device* dev = Board::dev();
    ASSERT_EQ(zeduve_vkms_sw_fini(adev), 0);
    EXPECT_FALSE(dev->mode_config.poll_enabled);
    EXPECT_FALSE(adev->mode_config_initialized);
    EXPECT_EQ(dev->mode_config.num_crtc, 0);
    EXPECT_EQ(dev->mode_config.num_connector, 0);
    // More outputs than the mode information's CRTC table holds: refused.
    adev->mode_info.num_crtc = ZEDUVE_MAX_CRTCS + 1;
    EXPECT_EQ(zeduve_vkms_sw_init(adev), -EINVAL);
    EXPECT_EQ(adev->vkms_output, nullptr);
    adev->mode_info.num_crtc = 0;
    EXPECT_EQ(zeduve_vkms_sw_init(adev), 0);
    EXPECT_EQ(dev->mode_config.num_crtc, 0);
    EXPECT_EQ(dev->mode_config.num_connector, 0);
    EXPECT_EQ(dev->mode_config.num_encoder, 0);
    EXPECT_EQ(dev->mode_config.num_total_plane, 0);
    EXPECT_TRUE(dev->mode_config.poll_enabled);
    EXPECT_TRUE(adev->mode_config_initialized);
    EXPECT_EQ(adev->mode_info.crtcs[0], nullptr);
  });
}

// Suspend saves the lit output's state and switches it off; resume switches
// the real engine off again and puts the output back.  The other hooks have
// nothing to do.
TEST(VkmsBlock, suspend_switches_off_and_resume_restores_after_switching_the_engine_off) {
  Board b;
  b.run([&] {
    zeduve_device* adev = Board::adev();
    const zeduve_ip_funcs* f = &zeduve_vkms_ip_funcs;
    EXPECT_EQ(f->early_init, nullptr);
    EXPECT_TRUE(f->is_idle(adev));
    EXPECT_EQ(f->wait_for_idle(adev), 0);
    EXPECT_EQ(f->soft_reset(adev), 0);
    EXPECT_EQ(f->set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(f->set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(f->hw_fini(adev), 0);

    vkms::Client cl;
    cl.light();
    drm_crtc* crtc = Board::crtc(0);
    ASSERT_TRUE(crtc->state->active);
    ASSERT_EQ(f->suspend(adev), 0);
    EXPECT_FALSE(crtc->state->active);
    EXPECT_EQ(cl.bo()->tbo.pin_count, 0u);
    b.gpu->regs().poke(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[0]), d::CRTC_MASTER_EN);
    ASSERT_EQ(f->resume(adev), 0);
    EXPECT_EQ(b.gpu->regs().peek(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[0])), 0u);
    EXPECT_TRUE(crtc->state->active);
    EXPECT_EQ(crtc->primary->state->fb, cl.buf->fb);
    EXPECT_EQ(cl.bo()->tbo.pin_count, 1u);
    cl.release();
  });
}

// Which real engine hardware init switches off, for every chip type.
TEST(VkmsHwInit, each_chip_type_switches_off_its_own_engine_or_none) {
  struct Row {
    u32 first, last;
    zeduve_vkms_disable_fn want;
  };
  const Row rows[] = {
      {0, 3, dce_v6_0_disable_dce},   {4, 4, nullptr},
      {5, 9, dce_v8_0_disable_dce},   {10, 10, nullptr},
      {11, 12, dce_v10_0_disable_dce}, {13, 18, dce_v11_0_disable_dce},
      {19, 40, nullptr},
  };
  for (const Row& r : rows)
    for (u32 c = r.first; c <= r.last; c++) EXPECT_EQ(zeduve_vkms_disable_dce_for(c), r.want) << "chip type " << c;
}

// On the SI desktop board the DCE 6 engine goes off the same way.
TEST(VkmsBoard, on_the_si_board_hw_init_switches_the_dce6_engine_off) {
  Board b("all,1", 0x6798);
  b.gpu->regs().poke(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[1]), d::CRTC_MASTER_EN | 0x100);
  b.run([&] {
    zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_EQ(adev->asic_type, u32(CHIP_VEZIZU));
    ASSERT_NE(adev->vkms_output, nullptr);
    for (const std::string& n : block_names(adev)) EXPECT_NE(n, "dce_v6_0");
    EXPECT_EQ(b.gpu->regs().peek(4 * (d::mmCRTC_CONTROL + d::CRTC_OFFSETS[1])), 0x100u);
  });
}

// A page flip's event is armed for the next simulated vblank, not sent at
// once: when the commit's hardware part is done its flip is still pending.
// The flipped framebuffer takes over the pin.
TEST(VkmsFlip, a_page_flip_completes_its_event_at_the_next_vblank) {
  Board b;
  b.run([&] {
    vkms::Client cl;
    cl.light();
    drm_crtc* crtc = Board::crtc(0);
    drm_client_buffer* next = drm_client_framebuffer_create(&cl.client, 1024, 768, DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(IS_ERR(next));
    auto* e = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
    drm_modeset_acquire_ctx ctx;
    drm_modeset_acquire_init(&ctx, 0);
    ASSERT_EQ(crtc->funcs->page_flip(crtc, next->fb, e, 0, &ctx), 0);
    drm_crtc_commit* commit = drm_crtc_commit_get(crtc->state->commit);
    drm_modeset_drop_locks(&ctx);
    drm_modeset_acquire_fini(&ctx);
    ASSERT_GT(wait_for_completion_timeout(&commit->hw_done, 100), 0);
    EXPECT_FALSE(completion_done(&commit->flip_done));
    EXPECT_GT(wait_for_completion_timeout(&commit->flip_done, 100), 0);
    drm_crtc_commit_put(commit);
    EXPECT_EQ(crtc->primary->state->fb, next->fb);
    EXPECT_EQ(gem_to_zeduve_bo(next->gem)->tbo.pin_count, 1u);
    EXPECT_EQ(cl.bo()->tbo.pin_count, 0u);

    cl.client.modesets[0].fb = cl.buf->fb;
    ASSERT_EQ(drm_client_modeset_commit(&cl.client), 0);
    drm_client_framebuffer_delete(next);
    cl.release();
  });
}

}  // namespace
}  // namespace vkms_test
