// A DCE 8 board ready for legacy mode sets: the board of dce_fixture.h with
// the fixture monitor plugged in and the memory manager running (started by
// the live memory-controller block, or here over VRAM the way such a block
// would place it, with the model's apertures programmed to match), so the
// scanout reaches the surface only through the framebuffer aperture.  Helpers probe the connectors, make framebuffers
// in VRAM and set modes through the CRTC's set_config.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/gpu/display/dce_scanout.h"
#include "tests/dce/dce_fixture.h"

namespace dce {

class ModesetBoard : public Board {
 public:
  explicit ModesetBoard(uint32_t chip = orv::CHIP_ZUVADIV, const std::string& monitor = "") : Board(chip) {
    connector_name = sim::plug_monitor(*gpu, monitor);
  }

  // On the kernel thread, once the driver is up.  A live memory-controller
  // block has done all of this itself (and the model follows its
  // registers); then nothing is left to do.
  void start_memory() {
    using namespace orv;
    zeduve_device* a = adev();
    if (a->gmc.funcs) return;
    zeduve_gmc& g = a->gmc;
    pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
    g.aper_base = static_cast<u32>(p->resource[0].start);
    g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
    g.reported_vram_size = g.usable_vram_size = g.aper_size;
    g.visible_vram_size = g.aper_size;
    g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
    g.gart_size = 16ull << 20;
    zeduve_gmc_place_vram(a, &g, 0x8000000000ull);
    zeduve_gmc_place_gart(a, &g);
    zeduve_gmc_place_agp(a, &g);
    ASSERT_EQ(zeduve_bo_init(a), 0);
    a->gart.table_size = static_cast<u32>(g.gart_size / 4096 * 8);
    ASSERT_EQ(zeduve_gart_init(a), 0);
    ASSERT_EQ(zeduve_gart_table_vram_alloc(a), 0);
    ASSERT_EQ(zeduve_gart_table_vram_pin(a), 0);
    a->gart.ready = true;
    sim::Gpu::McApertures m;
    m.programmed = true;
    m.fb_start = g.fb_start;
    m.fb_end = g.fb_end;
    m.fb_offset = a->vm_manager.vram_base_offset;
    m.sys_low = g.fb_start;
    m.sys_high = g.fb_end;
    gpu->set_mc_apertures(m);
  }

  // Probes every connector; the named one's modes.
  orv::drm_connector* probe() {
    orv::drm_device* d = dev();
    orv::mutex_lock(&d->mode_config.mutex);
    for (orv::drm_connector* c : connectors()) (void)c->funcs->fill_modes(c, 16384, 16384);
    orv::mutex_unlock(&d->mode_config.mutex);
    return connector(connector_name);
  }
  static orv::drm_display_mode* mode_of(orv::drm_connector* c, int w, int h) {
    orv::drm_display_mode* m;
    list_for_each_entry(m, &c->modes, head) if (m->h_display == w && m->v_display == h) return m;
    return nullptr;
  }
  static orv::drm_display_mode* preferred(orv::drm_connector* c) {
    orv::drm_display_mode* m;
    list_for_each_entry(m, &c->modes, head) if (m->type & orv::DRM_MODE_TYPE_PREFERRED) return m;
    return nullptr;
  }

  // A framebuffer of w x h in a VRAM buffer with these tiling flags; its
  // pixels filled with a pattern when asked.  Null on failure.
  struct Fb {
    orv::zeduve_framebuffer* rfb = nullptr;
    orv::drm_gem_object* obj = nullptr;
    orv::drm_framebuffer* fb() const { return rfb ? &rfb->base : nullptr; }
    orv::zeduve_bo* bo() const { return orv::gem_to_zeduve_bo(obj); }
  };
  Fb make_fb(uint32_t format, uint32_t w, uint32_t h, uint64_t tiling = 0, uint32_t pitch = 0) {
    using namespace orv;
    Fb out;
    const drm_format_info* info = drm_format_info_lookup(format);
    if (!info) return out;
    const uint32_t cpp = info->char_per_block[0];
    if (!pitch) pitch = ((w + 255) & ~255u) * cpp;
    const unsigned long size = (static_cast<unsigned long>(pitch) * h + 4095) & ~4095ul;
    drm_gem_object* obj = nullptr;
    if (zeduve_gem_object_create(adev(), size, 0, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED,
                                 ttm_bo_type_device, nullptr, &obj))
      return out;
    if (tiling && zeduve_bo_set_tiling_flags(gem_to_zeduve_bo(obj), tiling)) {
      drm_gem_object_put(obj);
      return out;
    }
    auto* rfb = static_cast<zeduve_framebuffer*>(kzalloc(sizeof(zeduve_framebuffer), GFP_KERNEL));
    drm_mode_fb_cmd2 cmd = {};
    cmd.width = w;
    cmd.height = h;
    cmd.pixel_format = format;
    cmd.pitches[0] = pitch;
    if (zeduve_display_gem_fb_init(dev(), rfb, &cmd, obj)) {
      kfree(rfb);
      drm_gem_object_put(obj);
      return out;
    }
    out.rfb = rfb;
    out.obj = obj;
    return out;
  }
  // Fills the buffer through a kernel mapping: pixel (x, y) gets fn(x, y).
  template <typename Fn>
  void fill32(const Fb& f, Fn fn) {
    using namespace orv;
    zeduve_bo* bo = f.bo();
    ASSERT_EQ(zeduve_bo_reserve(bo, true), 0);
    void* ptr = nullptr;
    ASSERT_EQ(zeduve_bo_kmap(bo, &ptr), 0);
    const drm_framebuffer* fb = f.fb();
    for (uint32_t y = 0; y < fb->height; ++y)
      for (uint32_t x = 0; x < fb->width; ++x)
        static_cast<uint32_t*>(ptr)[(size_t(y) * fb->pitches[0]) / 4 + x] = fn(x, y);
    zeduve_bo_kunmap(bo);
    zeduve_bo_unreserve(bo);
  }
  // The buffer's GPU address while it is pinned.
  static uint64_t address_of(const Fb& f) {
    orv::zeduve_bo* bo = f.bo();
    (void)orv::zeduve_bo_reserve(bo, true);
    const uint64_t a = orv::zeduve_bo_gpu_offset(bo);
    orv::zeduve_bo_unreserve(bo);
    return a;
  }

  // set_config of CRTC `crtc` with the framebuffer, mode and connector
  // (no framebuffer: switch the CRTC off).
  int set(int crtc, orv::drm_framebuffer* fb, orv::drm_display_mode* mode, orv::drm_connector* c, int x = 0,
          int y = 0) {
    using namespace orv;
    drm_device* d = dev();
    drm_crtc* target = nullptr;
    drm_crtc* it;
    drm_for_each_crtc(it, d) if (static_cast<int>(it->index) == crtc) target = it;
    drm_mode_set s = {};
    s.crtc = target;
    s.fb = fb;
    s.mode = fb ? mode : nullptr;
    s.x = static_cast<u32>(x);
    s.y = static_cast<u32>(y);
    drm_connector* list[1] = {c};
    s.connectors = fb ? list : nullptr;
    s.num_connectors = fb ? 1 : 0;
    drm_modeset_lock_all(d);
    const int r = drm_mode_set_config_internal(&s);
    drm_modeset_unlock_all(d);
    return r;
  }

  uint32_t reg(uint32_t dword, int crtc = 0) const {
    return gpu->regs().peek(4 * (dword + orv::regs::dce8::CRTC_OFFSETS[crtc]));
  }
  sim::DceScanout& scanout() const { return *gpu->dce_scanout(); }

  std::string connector_name;
  std::function<void()> on_done = [] {};
};

}  // namespace dce
