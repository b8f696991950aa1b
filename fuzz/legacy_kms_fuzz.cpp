// Random legacy mode requests (SETCRTC, PAGE_FLIP, CURSOR and CURSOR2) as a
// program sends them: each record in the program's memory, through the DRM
// request entry with its command word, on a DCE 8 board (Zuvadiv) booted
// once per process with two framebuffers and two cursor buffers of
// different sizes owned by one DRM file.  The board's display events run
// on their armed frame clock, so a submitted flip is latched and completed
// by its flip-done vector through the interrupt ring.  After every input
// the cursors are hidden and the flips still waiting are completed as
// their vector would; then no cursor buffer stays pinned and no buffer
// holds more pins than there are CRTCs.
//
// Input: up to 32 records of 16 bytes:
//   0     request: 0 SETCRTC, 1 PAGE_FLIP, 2 CURSOR, 3 CURSOR2 (mod 4)
//   1     CRTC (index mod 8: past the chip's count gives an unknown id)
//   2     buffer: framebuffer or cursor handle index (mod 4; 3: unknown)
//   3     flags
//   4-5   x, 6-7 y (signed)
//   8-9   width, 10-11 height
//   12    hot x, 13 hot y (signed)
//   14-15 flip target sequence
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/workqueue.h"
#include "include/uapi/drm_mode.h"
#include "fuzz/model_device.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace {

using namespace orv;

std::shared_ptr<sim::Gpu> gpu;
drm_file* kms_file = nullptr;
u32 fb_ids[2], cursor_handles[2], fb_handles[2];
drm_gem_object* objs[4];

zeduve_device* adev() { return fuzzwork::model_adev(); }

// The layout a memory-controller block would make over BAR 0, where no
// memory-controller block is live.
void start_memory(zeduve_device* a) {
  if (a->gmc.funcs) return;   // the live memory-controller block made it
  zeduve_gmc& g = a->gmc;
  pci_dev* p = a->pdev;
  g.aper_base = static_cast<u32>(p->resource[0].start);
  g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
  g.reported_vram_size = g.usable_vram_size = 64ull << 20;
  g.visible_vram_size = g.aper_size < g.reported_vram_size ? g.aper_size : g.reported_vram_size;
  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
  g.gart_size = 64ull << 20;
  zeduve_gmc_place_vram(a, &g, 0x8000000000ull);
  zeduve_gmc_place_gart(a, &g);
  zeduve_gmc_place_agp(a, &g);
  if (zeduve_bo_init(a)) abort();
  a->gart.table_size = static_cast<u32>(g.gart_size / 4096 * 8);
  if (zeduve_gart_init(a) || zeduve_gart_table_vram_alloc(a) || zeduve_gart_table_vram_pin(a)) abort();
  a->gart.ready = true;
}

u32 handle_of(zeduve_device* a, u64 size, drm_gem_object** obj) {
  if (zeduve_gem_object_create(a, static_cast<unsigned long>(size), ZEDUVE_GEM_DOMAIN_VRAM, 0, obj)) abort();
  u32 h = 0;
  if (drm_gem_handle_create(kms_file, *obj, &h)) abort();
  return h;
}

sim::Machine& board() {
  static sim::Machine m([] {
    sim::GpuConfig g;
    g.device_id = 0x6649;
    g.vram_bytes = 64u << 20;
    gpu = std::make_shared<sim::Gpu>(g);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    return c;
  }());
  static bool up = false;
  if (!up) {
    // The memory controller's sequencer firmware, which the live GMC 7 loads.
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
    m.run_kernel([] {
      if (runtime_init("") || i2c_init() || drm_core_init() || drm_sched_fence_slab_init() || zeduve_init()) abort();
      zeduve_device* a = adev();
      if (!a) abort();
      start_memory(a);
      drm_device* dev = adev_to_drm(a);
      kms_file = drm_open_minor(0);   // the primary node as a program opens it: the master
      if (!kms_file) abort();
      for (int i = 0; i < 2; i++) {
        fb_handles[i] = handle_of(a, 4u << 20, &objs[i]);
        drm_mode_fb_cmd2 cmd = {};
        cmd.width = 1024;
        cmd.height = 768;
        cmd.pixel_format = DRM_FORMAT_XRGB8888;
        cmd.handles[0] = fb_handles[i];
        cmd.pitches[0] = 4096;
        if (drm_mode_addfb2(dev, &cmd, kms_file)) abort();
        fb_ids[i] = cmd.fb_id;
      }
      cursor_handles[0] = handle_of(a, 64u << 10, &objs[2]);
      cursor_handles[1] = handle_of(a, 4u << 10, &objs[3]);
      // The first framebuffer scans out on every CRTC, pinned once.
      drm_crtc* crtc;
      drm_for_each_crtc(crtc, dev) crtc->primary->fb = drm_framebuffer_lookup(dev, kms_file, fb_ids[0]);
      zeduve_bo* b0 = gem_to_zeduve_bo(objs[0]);
      if (zeduve_bo_reserve(b0, false) || zeduve_bo_pin(b0, ZEDUVE_GEM_DOMAIN_VRAM)) abort();
      zeduve_bo_unreserve(b0);
    });
    up = true;
  }
  return m;
}

u32 crtc_id(zeduve_device* a, u8 b) {
  const int i = b % 8;
  if (i >= a->mode_info.num_crtc) return 0x7fff0000u + i;
  return a->mode_info.crtcs[i]->base.base.id;
}


// Request numbers of the DRM request entry.
constexpr u32 NR_SETCRTC = 0xa2, NR_CURSOR = 0xa3, NR_PAGE_FLIP = 0xb0, NR_CURSOR2 = 0xbb;

// Sends one request with its record copied into the program's memory.
template <typename Rec>
void request(u32 nr, const Rec& rec) {
  auto* u = static_cast<Rec*>(board().user_alloc(sizeof(Rec)));
  if (!u) abort();
  memcpy(u, &rec, sizeof(Rec));
  (void)drm_ioctl_entry(kms_file, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, nr, sizeof(Rec)), user_ptr<void>(u));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Machine& m = board();
  m.run_program([&] {
    zeduve_device* a = adev();
    for (size_t at = 0; at + 16 <= size && at < 32 * 16; at += 16) {
      const uint8_t* r = data + at;
      const s16 x = static_cast<s16>(r[4] | r[5] << 8), y = static_cast<s16>(r[6] | r[7] << 8);
      const u32 w = r[8] | r[9] << 8, h = r[10] | r[11] << 8;
      const u8 which = r[2] % 4;
      switch (r[0] % 4) {
        case 0: {
          drm_mode_crtc req = {};
          req.crtc_id = crtc_id(a, r[1]);
          req.fb_id = which < 2 ? fb_ids[which] : which == 2 ? 0xffffffffu : 12345;
          req.x = static_cast<u16>(x);
          req.y = static_cast<u16>(y);
          req.mode_valid = r[3] & 1;
          req.mode.clock = 65000;
          req.mode.h_display = static_cast<u16>(w);
          req.mode.v_display = static_cast<u16>(h);
          req.mode.h_total = static_cast<u16>(w + 320);
          req.mode.v_total = static_cast<u16>(h + 38);
          request(NR_SETCRTC, req);
          break;
        }
        case 1: {
          drm_mode_crtc_page_flip_target req = {};
          req.crtc_id = crtc_id(a, r[1]);
          req.fb_id = which < 2 ? fb_ids[which] : 777;
          req.flags = r[3] & 0x7;
          req.sequence = r[14] | r[15] << 8;
          request(NR_PAGE_FLIP, req);
          break;
        }
        case 2: {
          drm_mode_cursor req = {};
          req.flags = r[3] & 0x3;
          req.crtc_id = crtc_id(a, r[1]);
          req.x = x;
          req.y = y;
          req.width = w & 0x1ff;
          req.height = h & 0x1ff;
          req.handle = which < 2 ? cursor_handles[which] : which == 2 ? 0 : 999;
          request(NR_CURSOR, req);
          break;
        }
        case 3: {
          drm_mode_cursor2 req = {};
          req.flags = r[3] & 0x3;
          req.crtc_id = crtc_id(a, r[1]);
          req.x = x;
          req.y = y;
          req.width = w & 0x1ff;
          req.height = h & 0x1ff;
          req.handle = which < 2 ? cursor_handles[which] : which == 2 ? 0 : 999;
          req.hot_x = static_cast<s8>(r[12]);
          req.hot_y = static_cast<s8>(r[13]);
          request(NR_CURSOR2, req);
          break;
        }
      }
    }
  });
  m.run_kernel([&] {
    zeduve_device* a = adev();
    drm_device* dev = adev_to_drm(a);
    // Hide every cursor; complete every flip still waiting as its vector would.
    drm_crtc* crtc;
    drm_for_each_crtc(crtc, dev) {
      if (crtc->funcs->cursor_set2 && crtc->funcs->cursor_set2(crtc, kms_file, 0, 0, 0, 0, 0)) abort();
      zeduve_crtc* zc = to_zeduve_crtc(crtc);
      if (zc->pflip_status == ZEDUVE_FLIP_SUBMITTED) {
        zeduve_iv_entry e = {};
        e.src_id = 8 + 2 * static_cast<u32>(zc->crtc_id);
        (void)dce_v8_0_pageflip_irq(a, &a->pageflip_irq, &e);
      }
      if (zc->cursor_bo) abort();
    }
    flush_scheduled_work();
    for (int i = 2; i < 4; i++)
      if (gem_to_zeduve_bo(objs[i])->tbo.pin_count) abort();
    for (int i = 0; i < 2; i++)
      if (gem_to_zeduve_bo(objs[i])->tbo.pin_count > static_cast<u32>(a->mode_info.num_crtc)) abort();
  });
  return 0;
}
