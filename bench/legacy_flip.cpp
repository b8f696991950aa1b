// On the Zuvadiv desktop board, booted as the OS starts the driver, with
// the display event model's 60 Hz frame clock: a program's page flips back
// to back between the desktop's framebuffer and a second one in VRAM, each
// with a completion event.  Prints the flip-to-event latency in ticks (from
// the vblank that latched the new address to the program's read of the
// event, against the 1-tick limit, and from the request), and flips per
// second of virtual time against the 100 Hz tick bound.  Beside them, the
// virtual display's vblank rate on a board of its own (a child process, as
// every machine gets one): events per second of a 60 Hz and a 200 Hz mode
// against the 100 Hz tick bound, and how late each event comes after its
// timer was due, in ticks.  A board that does not come up, or a flip that
// fails, ends the run with failure.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_gem.h"
#include "include/drm/gpu_scheduler.h"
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
#include "include/uapi/drm_mode.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/display/dce_irq_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"

using namespace orv;

namespace {

zeduve_device* board_adev() {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* dv = p ? pci_get_drvdata(p) : nullptr;
  return dv ? drm_to_adev(static_cast<drm_device*>(dv)) : nullptr;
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
    // The scheduler's fence cache too, as the driver entry starts it: the
    // per-file VM clears its page tables through the copy engine.
    if (runtime_init("") || i2c_init() || drm_core_init() || drm_sched_fence_slab_init() || zeduve_init()) abort();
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

// The flip figures of the desktop board, as the OS started it: a program's
// PAGE_FLIP requests with events between the desktop's framebuffer and a
// second one in VRAM, through the DRM request entry of a master file.  Each
// flip waits in a blocking read of its event; the latency is taken from the
// vblank at which the board latched the new address to the read's return.
struct flip_result {
  double latch_mean_ticks, latch_max_ticks;
  uint64_t latch_max_ns;
  double request_mean_ticks;
  uint32_t request_max_ticks;
  double per_second;
};

constexpr u32 NR_PAGE_FLIP = 0xb0;

long page_flip(sim::Machine& m, drm_file* file, u32 crtc_id, u32 fb_id, u64 user_data) {
  drm_mode_crtc_page_flip_target pf = {};
  pf.crtc_id = crtc_id;
  pf.fb_id = fb_id;
  pf.flags = DRM_MODE_PAGE_FLIP_EVENT;
  pf.user_data = user_data;
  auto* u = static_cast<drm_mode_crtc_page_flip_target*>(m.user_alloc(sizeof pf));
  memcpy(u, &pf, sizeof pf);
  return drm_ioctl_entry(file, drm_ioc(DRM_IOC_IN | DRM_IOC_OUT, NR_PAGE_FLIP, sizeof pf), user_ptr<void>(u));
}

// A framebuffer of the program's file on a fresh 1024x768 VRAM buffer.
bool add_framebuffer(drm_device* dev, zeduve_device* adev, drm_file* file, u32* fb_id) {
  drm_gem_object* obj = nullptr;
  if (zeduve_gem_object_create(adev, 1024 * 768 * 4, ZEDUVE_GEM_DOMAIN_VRAM, 0, &obj)) return false;
  u32 handle = 0;
  const int r = drm_gem_handle_create(file, obj, &handle);
  drm_gem_object_put(obj);
  if (r) return false;
  drm_mode_fb_cmd2 cmd = {};
  cmd.width = 1024;
  cmd.height = 768;
  cmd.pixel_format = DRM_FORMAT_XRGB8888;
  cmd.handles[0] = handle;
  cmd.pitches[0] = 1024 * 4;
  if (drm_mode_addfb2(dev, &cmd, file)) return false;
  *fb_id = cmd.fb_id;
  return true;
}

// Runs on a program thread of the booted board; false with a line on
// stdout when the flips cannot run.
bool measure_flips(sim::Machine& m, sim::DceIrqModel& model, flip_result* out) {
  pci_dev* p = pci_get_device(0x1002, PCI_ANY_ID, nullptr);
  void* dv = p ? pci_get_drvdata(p) : nullptr;
  if (!dv) {
    printf("legacy flip board: no DRM device on the GPU\n");
    return false;
  }
  drm_device* dev = static_cast<drm_device*>(dv);
  zeduve_device* adev = drm_to_adev(dev);
  drm_crtc* crtc = nullptr;
  drm_crtc* c;
  drm_for_each_crtc(c, dev) if (!crtc && c->primary->fb) crtc = c;
  if (!crtc) {
    printf("legacy flip board: no CRTC scans out the desktop\n");
    return false;
  }
  drm_file* file = drm_open_minor(0);
  if (!file) {
    printf("legacy flip board: the primary node did not open\n");
    return false;
  }
  const u32 desktop_fb = crtc->primary->fb->base.id;
  u32 second_fb = 0;
  bool ok = add_framebuffer(dev, adev, file, &second_fb);
  if (!ok) printf("legacy flip board: the second framebuffer could not be made\n");
  const int index = static_cast<int>(to_zeduve_crtc(crtc)->crtc_id);
  auto* events = static_cast<u8*>(m.user_alloc(4096));
  constexpr int kFlips = 120;
  constexpr double kTickNs = 10e6;
  uint64_t latch_sum = 0, latch_max = 0;
  uint32_t request_sum = 0, request_max = 0;
  const uint64_t t0 = m.now_ns();
  for (int i = 0; ok && i < kFlips; i++) {
    const u32 start = jiffies;
    long r = page_flip(m, file, crtc->base.id, i % 2 ? desktop_fb : second_fb, u64(i));
    if (r) {
      printf("legacy flip board: flip %d refused (%ld)\n", i, r);
      ok = false;
      break;
    }
    file->nonblock = false;
    r = drm_read(file, user_ptr<void>(events), 4096);
    const uint64_t seen = m.now_ns();
    drm_event_vblank e;
    memcpy(&e, events, sizeof e);
    if (r < long(sizeof e) || e.base.type != DRM_EVENT_FLIP_COMPLETE || e.user_data != u64(i)) {
      printf("legacy flip board: flip %d gave no completion event (%ld)\n", i, r);
      ok = false;
      break;
    }
    const uint64_t latency = seen - model.latched_at(index);
    latch_sum += latency;
    latch_max = latency > latch_max ? latency : latch_max;
    const u32 ticks = jiffies - start;
    request_sum += ticks;
    request_max = ticks > request_max ? ticks : request_max;
  }
  const double seconds = double(m.now_ns() - t0) / 1e9;
  drm_release_file(file);
  if (!ok) return false;
  *out = {double(latch_sum) / kFlips / kTickNs,
          double(latch_max) / kTickNs,
          latch_max,
          double(request_sum) / kFlips,
          request_max,
          kFlips / seconds};
  return true;
}

}  // namespace

int main() {
  int status = 1;   // a benchmark that cannot run fails
  static char vkms_lines[512];
  run_vkms_child(vkms_lines, sizeof(vkms_lines));
  // The desktop board as the tests boot it: a Zuvadiv behind its PCIe
  // bridge with the monitor on its first digital connector, the memory
  // controller's sequencer firmware in the firmware folder, and the driver
  // started as the OS starts it.
  sim::GpuConfig g;
  g.device_id = 0x6649;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  const std::string monitor = sim::plug_monitor(*gpu, "");
  sim::MachineConfig c;
  c.pci.push_back(gpu->si_cik()->make_bridge());
  c.pci.push_back(gpu);
  sim::Machine m(c);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  (void)m.boot("-m1024x768@60", 1);
  m.run_for_ms(200);
  if (monitor.empty() || m.board().find("[drm] orv: desktop 1024x768@60") == std::string::npos) {
    printf("legacy flip board: no desktop was handed over; its log:\n%s", m.board().c_str());
    fputs(vkms_lines, stdout);
    return status;
  }
  sim::DceIrqModel* model = gpu->dce_events();
  if (!model) {
    printf("legacy flip board: the board has no display event model\n");
    return status;
  }
  flip_result r = {};
  bool ok = false;
  m.run_program([&] { ok = measure_flips(m, *model, &r); });
  if (ok) {
    printf("flip-to-event latency (latched vblank to the program's read of the event): mean %.4f ticks, "
           "max %.4f ticks = %llu ns (limit 1 tick)\n",
           r.latch_mean_ticks, r.latch_max_ticks, static_cast<unsigned long long>(r.latch_max_ns));
    printf("request-to-event latency: mean %.2f ticks, max %u ticks\n", r.request_mean_ticks, r.request_max_ticks);
    printf("flips per second: %.1f (frame clock 60 Hz; tick bound 100 Hz)\n", r.per_second);
    status = 0;
  }
  fputs(vkms_lines, stdout);
  if (strstr(vkms_lines, "failed")) status = 1;
  return status;
}
