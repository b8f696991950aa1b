// Random requests to the "DISPLAY" service entry, on the machine model, from
// two programs of up to two threads each; a thread may end between requests
// and another take its place.  The driver is booted once with a small atomic display (one HDMI
// output with a fixed mode list) whose dumb buffers are buffer objects in
// GTT pages, so the desktop hand-over, desktop mode sets, per-thread DRM
// files, buffer mappings and the window mask all run for real.  Each request
// goes through the registered service entry on the calling program's own
// thread with its request record in that program's memory, as the kernel
// passes it.
//
// Before every request the caller's writable pages are filled with one
// pattern; after it:
//   - the caller's read-only page, the other program's pages and a kernel
//     block are unchanged;
//   - in the caller's writable pages nothing changed outside what the code
//     may write: the input buffer (mode records, DRM records), the 4-byte
//     output of codes 0 and 1, and the mask area of code 46;
//   - codes 0, 1 and 2 answer as they must (computed here from the buffers'
//     places and the display's mode list), every other code outside the DRM
//     range answers -1, and the kernel's screen size is the desktop's.
// After every input the program threads end, one more program makes a
// request (which reaps their DRM files) and releases its own file, and the
// desktop mode is set back when the input changed it; then no DRM file is
// left, no buffer object beyond the desktop's, and memory use is within
// small bounds of the first input's end (see memory_use below).
//
// Determinism: the machine runs one simulated CPU with a fixed scheduling
// order and virtual time, preemption is off, and every input starts from the
// same driver state: fresh programs (new address spaces and windows), no DRM
// file, the desktop at its boot mode, unscaled, with stretching not failed.  A new window raises the kernel's
// window-layout stamp, so no mask stamp of an earlier input still matches.
// What carries over (thread ids, slot numbers, virtual time, where the OS
// puts a program's pages) chooses no path: an input names places and
// offsets within them, never absolute addresses, and the address a map
// request returned is handed back by reference (header bit 3).
//
// Input: up to twelve requests, each an 18-byte header then its record bytes.
//   0     bits 0-1: the caller (0 and 1: threads of program A, 2 and 3:
//         program B); bit 2: the caller's thread ends after the request;
//         bit 3: the record's first 64-bit field becomes the address the
//         last successful map request of the caller's program returned;
//         bit 4: the kernel asks the desktop for a scale of 100 + 25 n
//         (n = byte 11 % 4) before the request
//   1     code: 0 to 199 as it is; 200 and up: 0, 1 or 2 (byte % 4 < 3),
//         else a code far past the DRM range
//   2     input place: bits 0-2 a pointer class, bit 3 the other program's
//         pages, bit 4 no input
//   3     offset within that place, in 4-byte steps
//   4-5   input_size
//   6     output place, as byte 2
//   7     output offset, in 4-byte steps
//   8-9   output_size
//   10    number of record bytes that follow (at most 255); they are written
//         at the input when the caller can write there
//   11    the word written at the output first (code 1: records the caller
//         can take)
//   12-13 slot mask: 32-bit field i of the record becomes a pointer; when the
//         next bit is set too, the pair becomes one 64-bit pointer
//   14-17 pointer seed: class (bit 3: the other program's pages) and offset
//         of each pointer field
// Pointer classes are those of fuzz/program_places.h.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_atomic_state_helper.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/drm/drm_gem_ttm_helper.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_plane.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/drm/ttm/ttm_pool.h"
#include "include/kernel/fs.h"
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "orvgfx/desktop_state.h"
#include "orvgfx/drm_thread_client.h"
#include "orvgfx/startup.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "fuzz/driver_rows.h"
#include "fuzz/gtt_buffers.h"
#include "fuzz/program_places.h"
#include "sim/machine.h"

using namespace orv;

namespace {

using namespace fuzzplaces;

// ---- the display ------------------------------------------------------------

struct offered_mode {
  int w, h, hz;
  bool preferred;
};
// In list order.  5120x2880 is never listed nor chosen; two 320x240 rates
// tell a refresh match from a size match.  The sizes stay small: every mode
// set fills a new framebuffer.  Only 800x600 and 1024x768 are large enough
// for a scaled desktop (at least 640x360): 800x600 at 125% is stretched from
// 640x480; the plane refuses to stretch on 1024x768 (see plane_check), so
// there the desktop falls back to the lower native 800x600 or 640x480.
constexpr offered_mode kModes[] = {
    {640, 480, 60, true},  {5120, 2880, 60, false}, {1024, 768, 60, false}, {800, 600, 60, false},
    {400, 300, 60, false}, {320, 240, 75, false},   {320, 240, 60, false},  {360, 200, 70, false},
};
constexpr int kBootW = 320, kBootH = 240, kBootHz = 60;

drm_display_mode* make_mode(drm_device* dev, const offered_mode& m) {
  drm_display_mode* mode = drm_mode_create(dev);
  if (!mode) return nullptr;
  mode->h_display = static_cast<u16>(m.w);
  mode->h_sync_start = static_cast<u16>(m.w + 48);
  mode->h_sync_end = static_cast<u16>(m.w + 80);
  mode->h_total = static_cast<u16>(m.w + 200);
  mode->v_display = static_cast<u16>(m.h);
  mode->v_sync_start = static_cast<u16>(m.h + 3);
  mode->v_sync_end = static_cast<u16>(m.h + 8);
  mode->v_total = static_cast<u16>(m.h + 50);
  // Simple blanking: the refresh comes out exactly hz.
  mode->clock = (m.w + 200) * (m.h + 50) / 10 * m.hz / 100;
  mode->type = DRM_MODE_TYPE_DRIVER | (m.preferred ? DRM_MODE_TYPE_PREFERRED : 0);
  drm_mode_set_name(mode);
  return mode;
}

struct display {
  pci_bus bus;
  pci_dev pdev;
  ttm_device bdev;
  address_space mapping;
  drm_device* dev;
  drm_crtc crtc;
  drm_plane primary;
  drm_encoder encoder;
  drm_connector connector;
};
display* disp;
std::atomic<long> live_bos{0};

int fill_modes(drm_connector* connector, u32, u32) {
  drm_display_mode *mode, *t;
  list_for_each_entry_safe(mode, t, &connector->modes, head) {
    list_del(&mode->head);
    drm_mode_destroy(connector->dev, mode);
  }
  connector->status = connector_status_connected;
  int n = 0;
  for (const offered_mode& m : kModes) {
    if (drm_display_mode* mode = make_mode(connector->dev, m)) {
      list_add_tail(&mode->head, &connector->modes);
      n++;
    }
  }
  return n;
}

// A plane that scales only on modes narrower than 1024: a stretched commit
// of a 1024-wide mode fails with -34, so the desktop takes a lower native
// mode and never tries stretching again (until clean_up clears the flag).
int plane_check(drm_plane* plane, drm_atomic_state* state) {
  const drm_plane_state* s = drm_atomic_get_new_plane_state(state, plane);
  if (!s || !s->crtc || !s->fb) return 0;
  const bool scaled = (s->src_w >> 16) != s->crtc_w || (s->src_h >> 16) != s->crtc_h;
  return scaled && s->crtc_w >= 1024 ? -ERANGE : 0;
}
void plane_update(drm_plane*, drm_atomic_state*) {}
void plane_disable(drm_plane*, drm_atomic_state*) {}
constexpr drm_plane_helper_funcs kPlaneHelpers = {
    .atomic_check = plane_check, .atomic_update = plane_update, .atomic_disable = plane_disable};
void crtc_enable(drm_crtc*, drm_atomic_state*) {}
void crtc_disable(drm_crtc*, drm_atomic_state*) {}
constexpr drm_crtc_helper_funcs kCrtcHelpers = {.atomic_enable = crtc_enable, .atomic_disable = crtc_disable};
drm_encoder* best_encoder(drm_connector* connector) { return drm_crtc_helper_single_encoder(connector); }
constexpr drm_connector_helper_funcs kConnectorHelpers = {.best_encoder = best_encoder};
constexpr drm_encoder_funcs kEncoderFuncs = {.destroy = drm_encoder_cleanup};
constexpr drm_crtc_funcs kCrtcFuncs = {.reset = drm_atomic_helper_crtc_reset,
                                       .destroy = drm_crtc_cleanup,
                                       .page_flip = drm_atomic_helper_page_flip,
                                       .atomic_duplicate_state = drm_atomic_helper_crtc_duplicate_state,
                                       .atomic_destroy_state = drm_atomic_helper_crtc_destroy_state};
constexpr drm_plane_funcs kPlaneFuncs = {.update_plane = drm_atomic_helper_update_plane,
                                         .disable_plane = drm_atomic_helper_disable_plane,
                                         .destroy = drm_plane_cleanup,
                                         .reset = drm_atomic_helper_plane_reset,
                                         .atomic_duplicate_state = drm_atomic_helper_plane_duplicate_state,
                                         .atomic_destroy_state = drm_atomic_helper_plane_destroy_state};
constexpr drm_connector_funcs kConnectorFuncs = {.reset = drm_atomic_helper_connector_reset,
                                                 .fill_modes = fill_modes,
                                                 .destroy = drm_connector_cleanup,
                                                 .atomic_duplicate_state =
                                                     drm_atomic_helper_connector_duplicate_state,
                                                 .atomic_destroy_state = drm_atomic_helper_connector_destroy_state};
constexpr drm_mode_config_funcs kConfigFuncs = {
    .fb_create = drm_gem_fb_create, .atomic_check = drm_atomic_helper_check, .atomic_commit = drm_atomic_helper_commit};

// Buffers: buffer objects in GTT pages, mapped into the kernel for the
// desktop and into programs by the map requests.
const ttm_device_funcs& kTtmFuncs = fuzzgtt::funcs<ttm_cached>;

void bo_destroy(ttm_buffer_object* bo) {
  live_bos--;
  drm_gem_object_release(&bo->base);
  kfree(bo);
}
constexpr drm_gem_object_funcs kGemFuncs = {
    .free = fuzzgtt::gem_free, .vmap = drm_gem_ttm_vmap, .vunmap = drm_gem_ttm_vunmap};

int dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args) {
  fuzzgtt::dumb_size(args);
  if (args->size == 0 || args->size > 0x40000000u) return -EINVAL;
  live_bos++;   // bo_destroy counts it down, also when creating fails
  return fuzzgtt::create_gtt_object(&disp->bdev, file, dev, args->size, &kGemFuncs, bo_destroy, &args->handle);
}

constexpr drm_driver kDriver = {
    .dumb_create = dumb_create,
    .major = 1,
    .minor = 2,
    .patchlevel = 3,
    .name = "fuzzdisplay",
    .desc = "fuzz display",
    .date = "20261215",
    .driver_features = DRIVER_GEM | DRIVER_MODESET | DRIVER_ATOMIC,
    .ioctls = fuzzrows::rows,
    .num_ioctls = 5,
};

constexpr u32 kFormats[] = {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888};

// Built on the start-up thread after the init functions, in place of a GPU.
drm_device* build_display() {
  disp = static_cast<display*>(kzalloc(sizeof(display), GFP_KERNEL));
  if (!disp) return nullptr;
  disp->bus.number = 1;
  disp->pdev.bus = &disp->bus;
  disp->pdev.vendor = 0x1234;
  disp->pdev.device = 0x5678;
  disp->pdev.class_ = 0x030000;
  device_initialize(&disp->pdev.dev);
  disp->pdev.dev.init_name = "0000:01:00.0";
  // The start-up's post-probe report reads the device as the GPU driver's
  // record, so the display lives in one (with no Display Core: the kernel
  // keeps its own cursor).
  auto* gpu = static_cast<zeduve_device*>(kzalloc(sizeof(zeduve_device), GFP_KERNEL));
  if (!gpu) return nullptr;
  drm_device* dev = &gpu->ddev;
  if (drm_dev_init(dev, &kDriver, &disp->pdev.dev)) {
    kfree(gpu);
    return nullptr;
  }
  drmm_add_final_kfree(dev, gpu);
  mutex_init(&gpu->dm.dc_lock);
  disp->dev = dev;
  if (ttm_device_init(&disp->bdev, &kTtmFuncs, nullptr, &disp->mapping, dev->vma_offset_manager, false, false))
    return nullptr;
  // Room for the old and the new desktop of the largest mode and more.
  if (ttm_range_man_init(&disp->bdev, TTM_PL_TT, true, 32768)) return nullptr;
  if (drm_mode_config_init(dev)) return nullptr;
  dev->mode_config.funcs = &kConfigFuncs;
  dev->mode_config.min_width = 1;
  dev->mode_config.min_height = 1;
  dev->mode_config.max_width = 8192;
  dev->mode_config.max_height = 8192;
  if (drm_universal_plane_init(dev, &disp->primary, 1, &kPlaneFuncs, kFormats, 2, nullptr, DRM_PLANE_TYPE_PRIMARY,
                               nullptr))
    return nullptr;
  drm_plane_helper_add(&disp->primary, &kPlaneHelpers);
  if (drm_crtc_init_with_planes(dev, &disp->crtc, &disp->primary, nullptr, &kCrtcFuncs, nullptr)) return nullptr;
  drm_crtc_helper_add(&disp->crtc, &kCrtcHelpers);
  if (drm_encoder_init(dev, &disp->encoder, &kEncoderFuncs, DRM_MODE_ENCODER_TMDS, nullptr)) return nullptr;
  disp->encoder.possible_crtcs = 1;
  if (drm_connector_init(dev, &disp->connector, &kConnectorFuncs, DRM_MODE_CONNECTOR_HDMIA)) return nullptr;
  if (drm_connector_attach_encoder(&disp->connector, &disp->encoder)) return nullptr;
  drm_connector_helper_add(&disp->connector, &kConnectorHelpers);
  drm_mode_config_reset(dev);
  if (drm_dev_register(dev, 0)) return nullptr;
  return dev;
}

// ---- programs -----------------------------------------------------------------

sim::Machine* machine;
void note_thread();

// The mode records code 1 must write, in list order.
struct mode_rec {
  u32 w, h, bpp, hz;
};
constexpr u32 kListed = 7;  // modes up to 3840x2160
constexpr mode_rec kList[kListed] = {{640, 480, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}, {400, 300, 32, 60},
                                     {320, 240, 32, 75}, {320, 240, 32, 60},  {360, 200, 32, 70}};

struct program {
  uint32_t id = 0;  // the process id (the pid of its first thread); 0: none
  int threads = 0;
  places p = {};
  os::service_request* req = nullptr;  // the request record, in its memory
  u64 mapped = 0;                      // the address its last map returned
};
program programs[2];

enum : int { kIdle, kRequest, kDone, kEnd };
struct caller {
  uint32_t pid = 0;  // 0: no thread
  std::atomic<int> state{kIdle};
  os::service_request job = {};
  int32_t result = 0;
};
caller callers[4];
constexpr os::os_rect kWindows[4] = {{16, 16, 143, 79}, {100, 40, 299, 199}, {0, 0, 319, 239}, {200, 100, 400, 300}};

int program_of(int c) { return c / 2; }

[[noreturn]] void fail(const char* what, const os::service_request& r) {
  fprintf(stderr, "code %u (input 0x%08x size %u, output 0x%08x size %u): %s\n", r.code, r.input, r.input_size,
          r.output, r.output_size, what);
  abort();
}

void worker(int c) {
  note_thread();
  program& pr = programs[program_of(c)];
  if (!pr.req) {
    pr.p = make_places();
    pr.req = static_cast<os::service_request*>(UserAlloc(sizeof(os::service_request)));
    if (!pr.req) abort();
  }
  machine->set_window(kWindows[c]);
  caller& me = callers[c];
  for (;;) {
    const int s = me.state.load();
    if (s == kRequest) {
      // The registered entry, called on this thread with the record in the
      // program's memory, after the kernel's own service-call step.
      if (!GetService("DISPLAY")) abort();
      *pr.req = me.job;
      me.result = display_service_entry(pr.req);
      me.state.store(kDone);
    } else if (s == kEnd) {
      if (pr.threads == 1) release_places(pr.p);
      return;
    } else {
      Delay(1);
    }
  }
}

// Runs the machine until the caller's request is answered; a request that
// takes ten virtual minutes hangs.
void wait_done(caller& c) {
  const uint64_t until = machine->now_ns() + 600'000'000'000ull;
  while (c.state.load() != kDone) {
    if (machine->now_ns() > until) fail("no answer", c.job);
    machine->run_for_ms(10);
  }
}

void end_caller(int c) {
  caller& me = callers[c];
  if (!me.pid) return;
  me.state.store(kEnd);
  machine->wait_thread(me.pid);
  me.state.store(kIdle);
  me.pid = 0;
  program& pr = programs[program_of(c)];
  if (--pr.threads == 0) pr = program{};
}

void start_caller(int c) {
  program& pr = programs[program_of(c)];
  callers[c].state.store(kIdle);
  callers[c].pid = machine->spawn_program([c] { worker(c); }, pr.id);
  if (!pr.id) pr.id = callers[c].pid;
  pr.threads++;
}

// ---- what the caller may touch ------------------------------------------------

enum class access { yes, no, unknown };

// Whether the caller can read (write) [at, at + len): its own block is known,
// and so are page 0, kernel addresses and the other program's pages;
// anything else (a page given back, which a mapping may have taken since,
// or past the end of the block) is not known here.
access can(int c, uintptr_t at, uint64_t len, bool write) {
  const places& own = programs[program_of(c)].p;
  const uint64_t end = uint64_t{at} + len;
  if (len == 0) return access::yes;
  if (at < kPage || end > layout::kUserTop) return access::no;
  if (at >= own.block && end <= own.block + 4 * kPage) {
    if (write && at < own.readonly + kPage && end > own.readonly) return access::no;
    return access::yes;
  }
  const program& other = programs[1 - program_of(c)];
  if (other.id && at >= other.p.block && end <= other.p.block + 4 * kPage) return access::no;
  return access::unknown;
}

uintptr_t place_of(int c, uint8_t place, uint32_t offset) {
  if (place & 0x10) return 0;
  const program& other = programs[1 - program_of(c)];
  const places& p = (place & 8) && other.id ? other.p : programs[program_of(c)].p;
  return pointer_of(p, place & 7, offset);
}

// Snapshots: the caller's four pages and the other program's.
u8 own_before[4 * kPage], other_before[4 * kPage], kernel_before[kKernelGuard];

bool in_range(uintptr_t a, uintptr_t from, uint64_t len) { return a >= from && a - from < len; }

// The byte ranges of the caller's memory a request may write.
struct writable_ranges {
  uintptr_t at[3] = {};
  uint64_t len[3] = {};
  bool allows(uintptr_t a) const {
    for (int i = 0; i < 3; ++i)
      if (len[i] && in_range(a, at[i], len[i])) return true;
    return false;
  }
};

void check_memory(int c, const os::service_request& r, const writable_ranges& may) {
  const program& own = programs[program_of(c)];
  const program& other = programs[1 - program_of(c)];
  const u8* now = reinterpret_cast<const u8*>(own.p.block);
  for (uint32_t i = 0; i < 4 * kPage; ++i) {
    if (now[i] == own_before[i]) continue;
    const uintptr_t a = own.p.block + i;
    if (in_range(a, own.p.readonly, kPage)) fail("wrote into the caller's read-only page", r);
    if (!may.allows(a)) {
      fprintf(stderr, "byte at 0x%08lx changed\n", static_cast<unsigned long>(a));
      fail("wrote outside what the request may write", r);
    }
  }
  if (other.id && memcmp(other_before, reinterpret_cast<const u8*>(other.p.block), 4 * kPage) != 0)
    fail("wrote into the other program's memory", r);
  if (memcmp(kernel_before, kernel_guard, kKernelGuard) != 0) fail("wrote into kernel memory", r);
}

u32 word_at(uintptr_t a) {
  u32 v;
  memcpy(&v, reinterpret_cast<const void*>(a), 4);
  return v;
}

// What codes 0 to 2 must answer, checked after the request.
void check_answer(int c, const os::service_request& r, int32_t result, u32 count_on_entry, const mode_rec& asked,
                  const int before[3]) {
  if (r.code > 2) {
    if (!is_drm_request(r.code) && result != -1) fail("a code of no request answered other than -1", r);
    return;
  }
  if (r.code == 0) {
    if (!r.output || r.output_size != 4) {
      if (result != -1) fail("version without a 4-byte output answered", r);
      return;
    }
    const access a = can(c, r.output, 4, true);
    if (a == access::unknown) return;
    if (a == access::no && result != -1) fail("version into memory the caller cannot write answered", r);
    if (a == access::yes && (result != 0 || word_at(r.output) != kDisplayInterfaceVersion))
      fail("version not answered", r);
    return;
  }
  if (r.code == 1) {
    if (!r.output || r.output_size != 4) {
      if (result != -1) fail("mode list without a 4-byte output answered", r);
      return;
    }
    const access out = can(c, r.output, 4, true);
    if (out == access::unknown) return;
    if (out == access::no) {
      if (result != -1) fail("mode list with an output the caller cannot write answered", r);
      return;
    }
    u32 room = r.input ? count_on_entry : 0;
    if (room > r.input_size / 16) room = r.input_size / 16;
    if (room) {
      const access in = can(c, r.input, uint64_t{room} * 16, true);
      if (in == access::unknown) return;
      if (in == access::no) {
        if (result != -1) fail("mode list into records the caller cannot write answered", r);
        return;
      }
    }
    const u32 n = room ? (room < kListed ? room : kListed) : kListed;
    if (result != 0) fail("mode list refused", r);
    if (word_at(r.output) != n) fail("mode list wrote a wrong count", r);
    for (u32 i = 0; i < n && room; ++i)
      for (u32 k = 0; k < 4; ++k) {
        const uintptr_t a = r.input + i * 16 + k * 4;
        if (a + 4 > r.output && a < r.output + 4) continue;  // the count went over it
        const u32 want = (&kList[i].w)[k];
        if (word_at(a) != want) fail("mode list wrote a wrong record", r);
      }
    return;
  }
  // Code 2.
  if (!r.input || r.input_size != 16) {
    if (result != -1) fail("mode set without a 16-byte input answered", r);
    return;
  }
  const access in = can(c, r.input, 16, false);
  if (in == access::unknown) return;
  if (in == access::no) {
    if (result != -1) fail("mode set from memory the caller cannot read answered", r);
    return;
  }
  const int w = static_cast<int>(asked.w), h = static_cast<int>(asked.h), hz = static_cast<int>(asked.hz);
  int want_w = 0, want_h = 0, want_hz = 0;
  bool offered = false;
  if (w < 0 || h < 0 || hz < 0) {
    offered = false;
  } else if (w == before[0] && h == before[1] && (hz == 0 || hz == before[2])) {
    offered = true, want_w = before[0], want_h = before[1], want_hz = before[2];
  } else if (w == 0 || h == 0) {
    offered = true, want_w = 640, want_h = 480, want_hz = 60;
  } else {
    for (const mode_rec& m : kList)
      if (static_cast<int>(m.w) == w && static_cast<int>(m.h) == h && (hz == 0 || static_cast<int>(m.hz) == hz)) {
        offered = true, want_w = w, want_h = h, want_hz = static_cast<int>(m.hz);
        break;
      }
  }
  if (offered != (result == 0)) fail(offered ? "an offered mode was refused" : "a mode not offered was set", r);
  const int now[3] = {desktop.mode_width, desktop.mode_height, desktop.mode_refresh};
  if (offered && (now[0] != want_w || now[1] != want_h || now[2] != want_hz)) fail("mode set to another mode", r);
  if (!offered && (now[0] != before[0] || now[1] != before[1] || now[2] != before[2]))
    fail("a refused mode set changed the desktop mode", r);
}

// ---- one input --------------------------------------------------------------------

long baseline_bos = -1;
size_t board_seen = 0;

// Memory at the end of an input, against what was in use after the first
// input.  Some of the driver's and the OS's stores keep what they once took
// and are bounded.  The OS's page tables and the runtime's window of page
// records (a page of 72-byte records per 56 frames, backed the first time
// one of them is handed out and kept: an input's large buffers back many,
// up to one per 56 frames of RAM) count with the free pages.  The OS's heap
// grows in steps, the ID allocators keep a reserve of tree nodes, the
// runtime keeps an FPU save area per OS slot (taken for every slot before
// the first input).  So pages outside the kernel allocator's size classes
// may fall, and objects within each class may grow, by a few only over the
// whole run; a leak per input soon passes either bound (an input that ends a
// run this way leaks each time it runs: run it some twenty times to see it
// again).  The runtime keeps one task record per slot that called into the
// driver (a later thread of the slot frees it and gets a new one), so those
// stay within the bound.
struct memory_use {
  int64_t other_pages = 0;
  long objects[KMALLOC_CLASSES] = {};
  // What other_pages is made of, for the report.
  int64_t free_pages = 0, table_pages = 0, heap_pages = 0, class_pages = 0, record_pages = 0, pool_pages = 0;
};
memory_use baseline_use;
constexpr int64_t kPageSlack = 64;
constexpr long kObjectSlack = 16;
bool baseline_taken = false;

// Runs on an OS thread.
memory_use memory_now() {
  u32 pages[KMALLOC_CLASSES], free_objects[KMALLOC_CLASSES];
  kmalloc_class_usage(pages, free_objects);
  memory_use u;
  u.free_pages = machine->free_pages();
  u.table_pages = machine->page_table_pages();
  u.heap_pages = machine->heap_class_pages();
  u.record_pages = page_record_pages();
  u.pool_pages = static_cast<int64_t>(ttm_pool_allocated_pages);
  u.other_pages = u.free_pages + u.table_pages + u.record_pages;
  for (int c = 0; c < KMALLOC_CLASSES; ++c) {
    u.other_pages += pages[c];
    u.class_pages += pages[c];
    u.objects[c] = long{pages[c]} * static_cast<long>(4096u / (16u << c)) - long{free_objects[c]};
  }
  return u;
}

// Every thread started here makes its task record first, so it has exactly
// one whatever it then calls.
void note_thread() { (void)current_task(); }

void check_board() {
  const std::string b = machine->board();
  if (b.size() < board_seen) board_seen = 0;
  if (b.find("WARNING: at", board_seen) != std::string::npos || b.find("BUG at", board_seen) != std::string::npos ||
      b.find("Kernel panic", board_seen) != std::string::npos) {
    fprintf(stderr, "%s\n", b.c_str() + (board_seen > 4000 ? b.size() - 4000 : 0));
    fprintf(stderr, "a warning or bug report on the board\n");
    abort();
  }
  board_seen = b.size();
}

void one_request(const uint8_t* h, const uint8_t* bytes, size_t len) {
  const int c = h[0] & 3;
  if (!callers[c].pid) start_caller(c);
  // The caller's program gets its places on the thread's first run.
  if (!programs[program_of(c)].req) {
    callers[c].state.store(kIdle);
    while (!programs[program_of(c)].req) machine->run_for_ms(10);
  }
  const places& own = programs[program_of(c)].p;
  const program& other = programs[1 - program_of(c)];

  u8 rec[256];
  memcpy(rec, bytes, len);
  const uint32_t seed = static_cast<uint32_t>(h[14] | (h[15] << 8) | (h[16] << 16) | (uint32_t{h[17]} << 24));
  const unsigned mask = h[12] | (h[13] << 8);
  for (unsigned slot = 0; slot < 16 && slot * 4 + 4 <= len; ++slot) {
    if (!(mask & (1u << slot))) continue;
    const uint32_t pr = pick(seed, slot);
    const u64 ptr = place_of(c, static_cast<uint8_t>(pr & 15), pr >> 4);
    if ((mask & (2u << slot)) && slot * 4 + 8 <= len) {
      memcpy(rec + slot * 4, &ptr, 8);
      ++slot;
    } else {
      const u32 low = static_cast<u32>(ptr);
      memcpy(rec + slot * 4, &low, 4);
    }
  }

  if ((h[0] & 8) && len >= 8) memcpy(rec, &programs[program_of(c)].mapped, 8);

  os::service_request r = {};
  const uint8_t code = h[1];
  r.code = code < 200 ? code : (code % 4 < 3 ? code % 4u : 0x100u | (u32{code} << 24));
  const uintptr_t in = place_of(c, h[2], uint32_t{h[3]} * 4);
  const uintptr_t out = place_of(c, h[6], uint32_t{h[7]} * 4);
  r.input = static_cast<u32>(in);
  r.input_size = static_cast<u32>(h[4] | (h[5] << 8));
  r.output = static_cast<u32>(out);
  r.output_size = static_cast<u32>(h[8] | (h[9] << 8));
  // The caller's writable pages start each request with one pattern, so a
  // write of what an earlier request left there still shows.
  memset(reinterpret_cast<void*>(own.block), 0xA5, 2 * kPage);
  memset(reinterpret_cast<void*>(own.readonly + kPage), 0xA5, kPage);
  if (in) {
    if (const size_t w = writable_at(own, in, len)) memcpy(reinterpret_cast<void*>(in), rec, w);
  }
  if (out) {
    const u32 count = h[11];
    if (writable_at(own, out, 4) == 4) memcpy(reinterpret_cast<void*>(out), &count, 4);
  }

  // What the request found, for the checks after it.
  const u32 count_on_entry = out && writable_at(own, out, 4) == 4 ? word_at(out) : 0;
  mode_rec asked = {};
  if (in && can(c, in, 16, false) == access::yes) memcpy(&asked, reinterpret_cast<const void*>(in), 16);
  writable_ranges may;
  if (r.code == 1 || is_drm_request(r.code)) may.at[0] = in, may.len[0] = r.input_size;
  if (r.code <= 1) may.at[1] = out, may.len[1] = r.output_size;
  if (r.code == DRM_THREAD_MASK && in && writable_at(own, in, 32) == 32) {
    drm_thread_mask_rec m;
    memcpy(&m, reinterpret_cast<const void*>(in), sizeof(m));
    may.at[2] = m.mask, may.len[2] = u64{m.height} * m.stride;
  }
  int before[3] = {desktop.mode_width, desktop.mode_height, desktop.mode_refresh};
  memcpy(own_before, reinterpret_cast<const void*>(own.block), 4 * kPage);
  if (other.id) memcpy(other_before, reinterpret_cast<const void*>(other.p.block), 4 * kPage);
  memcpy(kernel_before, kernel_guard, kKernelGuard);

  // Bit 4: the kernel asks the desktop for a scale first (100 + 25 n, n
  // from byte 11), as its own scale setting would.
  if (h[0] & 0x10) {
    const int32_t scale = 100 + 25 * (h[11] % 4);
    machine->run_kernel([&] { (void)desktop_scale_hook(scale); });
    before[0] = desktop.mode_width, before[1] = desktop.mode_height, before[2] = desktop.mode_refresh;
  }
  caller& me = callers[c];
  me.job = r;
  me.state.store(kRequest);
  wait_done(me);
  me.state.store(kIdle);

  // DISPLAY_FUZZ_TRACE=1 lists every request, its answer and the desktop
  // after it.
  static const bool trace = getenv("DISPLAY_FUZZ_TRACE") != nullptr;
  if (trace)
  {
    fprintf(stderr, "caller %d code %u input 0x%08x/%u output 0x%08x/%u: %d", c, r.code, r.input, r.input_size,
            r.output, r.output_size, me.result);
    if (writable_at(own, in, 32) == 32)
      for (int i = 0; i < 8; ++i) fprintf(stderr, " %08x", word_at(in + 4 * i));
    fprintf(stderr, "; desktop %dx%d@%d, framebuffer %ux%u, scale %d%s%s%s\n", desktop.mode_width,
            desktop.mode_height, desktop.mode_refresh, desktop.fb_width, desktop.fb_height, desktop.scale,
            desktop.stretched ? ", stretched" : "", desktop.lower_mode ? ", lower mode" : "",
            desktop.stretch_failed ? ", stretch failed" : "");
  }
  check_memory(c, r, may);
  check_answer(c, r, me.result, count_on_entry, asked, before);
  const uint32_t address_at = r.code == DRM_THREAD_MAP_HANDLE ? 24 : r.code == DRM_THREAD_MAP ? 16 : 0;
  if (address_at && me.result == 0 && writable_at(own, in, address_at + 8) == address_at + 8)
    memcpy(&programs[program_of(c)].mapped, reinterpret_cast<const void*>(in + address_at), 8);
  const os::display_record* d = machine->display();
  if (d->width != desktop.fb_width || d->height != desktop.fb_height) fail("the screen is not the desktop", r);
  if (h[0] & 4) end_caller(c);
}

// After the input: the programs end, their DRM files are reaped, the desktop
// goes back to its boot mode, and nothing is left behind.
void clean_up() {
  for (int c = 0; c < 4; ++c) end_caller(c);
  // A scale the input asked for is taken back first, and a stretch that
  // failed is tried again by the next input.
  if (desktop.scale) machine->run_kernel([] { (void)desktop_scale_hook(100); });
  desktop.stretch_failed = false;
  const bool reset = desktop.mode_width != kBootW || desktop.mode_height != kBootH || desktop.mode_refresh != kBootHz;
  int32_t reap = 0, release = 0, mode = 0;
  machine->run_program([&] {
    note_thread();
    u32* buf = static_cast<u32*>(UserAlloc(64));
    buf[0] = 0;
    reap = machine->call_service("DISPLAY", 21, buf, 4, nullptr, 0);
    release = machine->call_service("DISPLAY", DRM_THREAD_RELEASE, nullptr, 0, nullptr, 0);
    if (reset) {
      const u32 m[4] = {kBootW, kBootH, 32, kBootHz};
      memcpy(buf, m, 16);
      mode = machine->call_service("DISPLAY", 2, buf, 16, nullptr, 0);
    }
  });
  if (reap != -EINVAL || release != 0 || mode != 0) {
    fprintf(stderr, "clean-up: code 21 %d, release %d, mode set %d\n", reap, release, mode);
    abort();
  }
  // Deferred frees (RCU callbacks, work items) run before anything is counted.
  machine->run_for_ms(50);
  unsigned files = 1;
  memory_use now;
  machine->run_kernel([&] {
    note_thread();
    files = drm_thread_client_count();
    now = memory_now();
  });
  if (files != 0) {
    fprintf(stderr, "%u DRM files left after every program ended\n", files);
    abort();
  }
  if (live_bos.load() != baseline_bos) {
    fprintf(stderr, "%ld buffer objects left, %ld expected\n", live_bos.load(), baseline_bos);
    abort();
  }
  if (!baseline_taken) {
    baseline_use = now;
    baseline_taken = true;
  }
  bool leaked = now.other_pages < baseline_use.other_pages - kPageSlack;
  for (int c = 0; c < KMALLOC_CLASSES; ++c)
    leaked |= now.objects[c] - baseline_use.objects[c] > kObjectSlack;
  if (leaked) {
    fprintf(stderr, "memory left behind: %lld pages outside the size classes (free pages %+lld, page tables %+lld, "
            "size-class pages %+lld, the OS heap's class pages %+lld, page records %+lld, buffer pool %+lld);",
            static_cast<long long>(baseline_use.other_pages - now.other_pages),
            static_cast<long long>(now.free_pages - baseline_use.free_pages),
            static_cast<long long>(now.table_pages - baseline_use.table_pages),
            static_cast<long long>(now.class_pages - baseline_use.class_pages),
            static_cast<long long>(now.heap_pages - baseline_use.heap_pages),
            static_cast<long long>(now.record_pages - baseline_use.record_pages),
            static_cast<long long>(now.pool_pages - baseline_use.pool_pages));
    for (int c = 0; c < KMALLOC_CLASSES; ++c)
      fprintf(stderr, " %u-byte objects %+ld", 16u << c,
              now.objects[c] - baseline_use.objects[c]);
    fprintf(stderr, "\n");
    abort();
  }
  check_board();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static sim::MachineConfig config;
  config.boot_framebuffer_in_ram = true;
  config.desktop_scaling = true;   // the desktop takes the kernel's scale requests
  config.memory_mb = 128;
  config.screen_width = kBootW;
  config.screen_height = kBootH;
  static sim::Machine m(config);
  machine = &m;
  display_device_hook = build_display;
  const std::string cmdline = "-force -m" + std::to_string(kBootW) + "x" + std::to_string(kBootH) + "@" +
                              std::to_string(kBootHz);
  machine->boot(cmdline.c_str());
  if (!desktop.ready || desktop.mode_width != kBootW || desktop.mode_height != kBootH) {
    fprintf(stderr, "%s\nthe desktop was not handed over\n", machine->board().c_str());
    abort();
  }
  machine->run_kernel([] { make_kernel_guard(); });
  // The runtime gives each OS slot an FPU save area on its first FPU section
  // and keeps it: sixteen programs at once take one for every slot the
  // inputs' threads can get, before anything is counted.
  uint32_t warm[16];
  std::atomic<int> answered{0};
  for (uint32_t& pid : warm)
    pid = machine->spawn_program([&] {
      u32* v = static_cast<u32*>(UserAlloc(4));
      if (machine->call_service("DISPLAY", 0, nullptr, 0, v, 4) != 0) abort();
      answered++;
      while (answered.load() < 16) Delay(1);
    });
  for (uint32_t pid : warm) machine->wait_thread(pid);
  baseline_bos = live_bos.load();
  board_seen = machine->board().size();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int n = 0; n < 12 && size >= 18; ++n) {
    const uint8_t* h = data;
    data += 18;
    size -= 18;
    size_t len = h[10];
    if (len > size) len = size;
    one_request(h, data, len);
    data += len;
    size -= len;
  }
  clean_up();
  return 0;
}
