// On a booted Zuvadiv board with the display event model's 60 Hz frame
// clock: page flips back to back between two VRAM framebuffers, each with a
// completion event.  Prints the flip-to-event latency in ticks (from the
// vblank that latched the new address to the event, against the 1-tick
// limit, and from the request), and flips per second of virtual time
// against the 100 Hz tick bound.  Beside them, the virtual display's
// vblank rate on a board of its own (a child process, as every machine gets
// one): events per second of a 60 Hz and a 200 Hz mode against the 100 Hz
// tick bound, and how late each event comes after its timer was due, in
// ticks.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/dce_irq_model.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

using namespace orv;

namespace {

namespace d = regs::dce8;

zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* dv = p ? pci_get_drvdata(p) : nullptr;
  return dv ? drm_to_adev(static_cast<drm_device*>(dv)) : nullptr;
}

void flip_regs(zeduve_device* adev, int crtc, u64 base, bool) {
  WREG32(d::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + d::CRTC_OFFSETS[crtc], static_cast<u32>(base >> 32));
  WREG32(d::mmGRPH_PRIMARY_SURFACE_ADDRESS + d::CRTC_OFFSETS[crtc], static_cast<u32>(base));
}
u32 frame_count(zeduve_device* adev, int crtc) { return RREG32(d::mmCRTC_STATUS_FRAME_COUNT + d::CRTC_OFFSETS[crtc]); }
zeduve_display_funcs funcs;
int enable_vblank(drm_crtc*) { return 0; }
void disable_vblank(drm_crtc*) {}
drm_crtc_funcs crtc_funcs;
work_struct warm;
// When the event was sent: the event's completion release runs then.
sim::Machine* machine;
sim::Gpu* machine_gpu;
uint64_t sent_ns;
void record_sent(completion*) { sent_ns = machine->now_ns(); }

// The memory layout, for a board whose memory-controller block did not
// make it (the live GMC 7 does, from its sequencer firmware).
void start_memory(zeduve_device* a) {
  if (a->gmc.funcs) return;   // the live memory-controller block made it
  zeduve_gmc& g = a->gmc;
  pci_dev* p = a->pdev;
  g.aper_base = static_cast<u32>(p->resource[0].start);
  g.aper_size = static_cast<u32>(p->resource[0].end - p->resource[0].start + 1);
  g.reported_vram_size = g.usable_vram_size = g.aper_size;
  g.visible_vram_size = g.aper_size;
  g.mc_addr_max = ZEDUVE_GMC_MC_ADDR_MAX_48;
  g.gart_size = 16ull << 20;
  zeduve_gmc_place_vram(a, &g, 0x8000000000ull);
  zeduve_gmc_place_gart(a, &g);
  zeduve_gmc_place_agp(a, &g);
  if (const int r = zeduve_bo_init(a)) {
    fprintf(stderr, "legacy flip board: memory manager start failed (%d)\n", r);
    abort();
  }
  a->gart.table_size = static_cast<u32>(g.gart_size / 4096 * 8);
  if (zeduve_gart_init(a) || zeduve_gart_table_vram_alloc(a) || zeduve_gart_table_vram_pin(a)) abort();
  a->gart.ready = true;
  // The model reads VRAM through the apertures the layout gives.
  sim::Gpu::McApertures m;
  m.programmed = true;
  m.fb_start = g.fb_start;
  m.fb_end = g.fb_end;
  m.fb_offset = a->vm_manager.vram_base_offset;
  m.sys_low = g.fb_start;
  m.sys_high = g.fb_end;
  machine_gpu->set_mc_apertures(m);
}

// The virtual display: a Zuvadiv board with the virtual-display setting,
// output 0 lit through the in-kernel client with a mode whose frame lasts
// frame_us.  Over one second of virtual time each vblank is watched from its
// wait queue: the rate of events, and how late each wake-up comes after the
// time its timer was due.
struct vkms_result {
  double per_second, mean_late_ticks, max_late_ticks;
};

drm_display_mode* timed_mode(drm_device* dev, int w, int h, int frame_us) {
  drm_display_mode* m = drm_mode_create(dev);
  m->h_display = static_cast<u16>(w);
  m->h_sync_start = static_cast<u16>(w + 16);
  m->h_sync_end = static_cast<u16>(w + 32);
  m->h_total = static_cast<u16>(w + 160);
  m->v_display = static_cast<u16>(h);
  m->v_sync_start = static_cast<u16>(h + 3);
  m->v_sync_end = static_cast<u16>(h + 6);
  m->v_total = static_cast<u16>(h + 20);
  m->clock = static_cast<s32>(s64(m->h_total) * m->v_total * 1000 / frame_us);
  drm_mode_set_name(m);
  drm_mode_set_crtc_timings(m, 0);
  return m;
}

vkms_result measure_vkms(drm_device* dev, zeduve_device* adev, int frame_us) {
  drm_client_dev client = {};
  if (drm_client_init(dev, &client, "bench", nullptr) || drm_client_modeset_probe(&client, 0, 0)) abort();
  drm_mode_set* set = &client.modesets[0];
  if (!set->crtc || !set->mode) abort();
  drm_mode_destroy(dev, set->mode);
  set->mode = timed_mode(dev, 1024, 768, frame_us);
  drm_client_buffer* buf = drm_client_framebuffer_create(&client, 1024, 768, DRM_FORMAT_XRGB8888);
  if (IS_ERR(buf)) abort();
  set->fb = buf->fb;
  if (drm_client_modeset_commit(&client)) abort();
  drm_crtc* crtc = &adev->vkms_output[0].crtc.base;
  if (drm_crtc_vblank_get(crtc)) abort();
  wait_queue_head* q = drm_crtc_vblank_waitqueue(crtc);
  constexpr double kTickNs = 10e6;
  const s64 t0 = ktime_get();
  // The timer was due one forward interval (the period, at least a tick)
  // before its present expiry.
  const hrtimer* timer = &adev->vkms_output[0].crtc.vblank_timer;
  const s64 period = adev->vkms_output[0].period_ns;
  const s64 interval = period < s64(kTickNs) ? s64(kTickNs) : period;
  u64 seen = drm_crtc_vblank_count(crtc);
  u64 events = 0;
  double late_sum = 0, late_max = 0;
  while (ktime_get() - t0 < 1000000000) {
    (void)wait_event_timeout(*q, drm_crtc_vblank_count(crtc) != seen, 10);
    const u64 now_count = drm_crtc_vblank_count(crtc);
    if (now_count == seen) continue;
    const double late = double(ktime_get() - (hrtimer_get_expires(timer) - interval)) / kTickNs;
    late_sum += late;
    late_max = late > late_max ? late : late_max;
    seen = now_count;
    events++;
  }
  const double seconds = double(ktime_get() - t0) / 1e9;
  drm_crtc_vblank_put(crtc);
  set->fb = nullptr;
  drm_client_framebuffer_delete(buf);
  drm_client_release(&client);
  return {double(events) / seconds, events ? late_sum / double(events) : 0, late_max};
}

// Runs in a child process; the printed lines come back through fd.
void vkms_child(int fd) {
  sim::GpuConfig g;
  g.device_id = 0x6649;
  g.vram_bytes = 64u << 20;
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  zeduve_virtual_display = "all,1";
  m.run_kernel([&] {
    if (runtime_init("") || i2c_init() || drm_core_init() || zeduve_init()) abort();
    zeduve_device* adev = board_adev();
    if (!adev || !adev->vkms_output) abort();
    const vkms_result r60 = measure_vkms(adev_to_drm(adev), adev, 16667);
    const vkms_result r200 = measure_vkms(adev_to_drm(adev), adev, 5000);
    dprintf(fd,
            "virtual display vblanks per second: %.1f at 60 Hz, %.1f at 200 Hz (tick bound 100 Hz)\n"
            "virtual display vblank lateness: 60 Hz mean %.2f max %.2f ticks, 200 Hz mean %.2f max %.2f ticks "
            "(limit 1 tick)\n",
            r60.per_second, r200.per_second, r60.mean_late_ticks, r60.max_late_ticks, r200.mean_late_ticks,
            r200.max_late_ticks);
  });
}

// The child's lines, or a note why there are none.
void run_vkms_child(char* out, size_t size) {
  out[0] = 0;
  int fds[2];
  if (pipe(fds)) return;
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    vkms_child(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  size_t n = 0;
  ssize_t got;
  while (n + 1 < size && (got = read(fds[0], out + n, size - 1 - n)) > 0) n += size_t(got);
  out[n] = 0;
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status))
    ::snprintf(out + n, size - n, "virtual display measurement failed\n");
}

}  // namespace

int main() {
  int status = 1;   // a benchmark that cannot run fails
  static char vkms_lines[512];
  run_vkms_child(vkms_lines, sizeof(vkms_lines));
  sim::GpuConfig g;
  g.device_id = 0x6649;
  g.vram_bytes = 64u << 20;
  auto gpu = std::make_shared<sim::Gpu>(g);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  sim::Machine m(c);
  machine = &m;
  machine_gpu = gpu.get();
  // The memory controller's sequencer firmware, which the live GMC 7 loads.
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  sim::DceIrqModel& model = *gpu->dce_events();
  m.run_kernel([&] {
    const int up = runtime_init("") ? 1 : i2c_init() ? 2 : drm_core_init() ? 3 : 0;
    if (up) {
      printf("legacy flip board: start-up step %d failed\n", up);
      return;
    }
    if (const int r = zeduve_init()) {
      printf("legacy flip board: driver init failed (%d)\n", r);
      return;
    }
    zeduve_device* adev = board_adev();
    if (!adev) {
      printf("legacy flip board did not come up\n");
      fputs(vkms_lines, stdout);
      return;
    }
    drm_device* dev = adev_to_drm(adev);
    start_memory(adev);
    if (!drm_dev_has_vblank(dev) && drm_vblank_init(dev, static_cast<u32>(adev->mode_info.num_crtc))) abort();
    INIT_WORK(&warm, [](work_struct*) {});
    schedule_work(&warm);
    flush_work(&warm);
    funcs = *adev->mode_info.funcs;
    funcs.page_flip = flip_regs;
    funcs.vblank_get_counter = frame_count;
    adev->mode_info.funcs = &funcs;
    zeduve_crtc* zc = adev->mode_info.crtcs[0];
    crtc_funcs = *zc->base.funcs;
    crtc_funcs.enable_vblank = enable_vblank;
    crtc_funcs.disable_vblank = disable_vblank;
    zc->base.funcs = &crtc_funcs;
    zc->enabled = true;
    zeduve_framebuffer fbs[2] = {};
    for (auto& fb : fbs) {
      drm_gem_object* obj = nullptr;
      if (zeduve_gem_object_create(adev, 4u << 20, ZEDUVE_GEM_DOMAIN_VRAM, 0, &obj)) abort();
      fb.base.format = drm_format_info_lookup(DRM_FORMAT_XRGB8888);
      fb.base.width = 1024;
      fb.base.height = 768;
      fb.base.pitches[0] = 4096;
      fb.base.obj[0] = obj;
    }
    zc->base.primary->fb = &fbs[0].base;
    zeduve_bo* b0 = gem_to_zeduve_bo(fbs[0].base.obj[0]);
    if (zeduve_bo_reserve(b0, false) || zeduve_bo_pin(b0, ZEDUVE_GEM_DOMAIN_VRAM)) abort();
    zeduve_bo_unreserve(b0);
    WREG32(d::mmCRTC_CONTROL, RREG32(d::mmCRTC_CONTROL) | d::CRTC_MASTER_EN);
    model.start();

    constexpr int kFlips = 120;
    const s64 t0 = ktime_get();
    u64 latch_to_event_ns_max = 0, latch_to_event_ns_sum = 0;
    u32 request_to_event_max = 0, request_to_event_sum = 0;
    for (int i = 0; i < kFlips; i++) {
      completion done;
      auto* e = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
      init_completion(&done);
      e->base.completion = &done;
      e->base.completion_release = record_sent;
      if (drm_crtc_vblank_get(&zc->base)) abort();
      const u32 start = jiffies;
      const u32 target = static_cast<u32>(drm_crtc_vblank_count(&zc->base)) + 1;
      if (zeduve_display_crtc_page_flip_target(&zc->base, &fbs[(i + 1) % 2].base, e, 0, target, nullptr)) abort();
      while (!completion_done(&done)) schedule_timeout_uninterruptible(1);
      const u64 latency = sent_ns - model.latched_at(0);
      latch_to_event_ns_max = latency > latch_to_event_ns_max ? latency : latch_to_event_ns_max;
      latch_to_event_ns_sum += latency;
      const u32 ticks = jiffies - start;
      request_to_event_max = ticks > request_to_event_max ? ticks : request_to_event_max;
      request_to_event_sum += ticks;
    }
    const double seconds = double(ktime_get() - t0) / 1e9;
    model.stop();
    constexpr double kTickNs = 10e6;
    printf("flip-to-event latency (latched vblank to event): mean %.4f ticks, max %.4f ticks = %llu ns "
           "(limit 1 tick)\n",
           double(latch_to_event_ns_sum) / kFlips / kTickNs, double(latch_to_event_ns_max) / kTickNs,
           static_cast<unsigned long long>(latch_to_event_ns_max));
    printf("request-to-event latency: mean %.2f ticks, max %u ticks\n", double(request_to_event_sum) / kFlips,
           request_to_event_max);
    printf("flips per second: %.1f (frame clock 60 Hz; tick bound 100 Hz)\n", kFlips / seconds);
    fputs(vkms_lines, stdout);
    status = 0;
  });
  return status;
}
