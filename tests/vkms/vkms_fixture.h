// A Zuvadiv board (CIK, DCE 8.2 engine) started with the virtual-display
// setting "all,N", as a virtual function would get it: the family list
// carries the live virtual display in place of the DCE 8 block, the memory
// controller runs, the blocks not built yet stay switched off.  Helpers
// drive the outputs through the in-kernel atomic client.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/i2c.h"
#include "include/kernel/init.h"
#include "include/kernel/mm.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace vkms {

class Board {
 public:
  explicit Board(const char* setting = "all,1", uint16_t device = 0x6649) {
    sim::GpuConfig g;
    g.device_id = device;
    g.vram_bytes = 64u << 20;
    gpu = std::make_shared<sim::Gpu>(g);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
    orv::zeduve_virtual_display = setting;
  }
  ~Board() {
    orv::zeduve_virtual_display = nullptr;
    orv::drm_debug_mask = 0;
  }

  // Brings the runtime, the DRM core and the GPU driver up, then runs fn on
  // the same kernel thread.
  void run(orvtest::CallRef<void()> fn = {}) {
    machine->run_kernel([&] {
      if (!up) {
        ASSERT_EQ(orv::runtime_init(""), 0);
        ASSERT_EQ(orv::i2c_init(), 0);
        ASSERT_EQ(orv::drm_core_init(), 0);
        // The scheduler's fence cache, which the driver entry starts too:
        // buffer moves and page-table updates on the copy engines need it.
        ASSERT_EQ(orv::drm_sched_fence_slab_init(), 0);
        ASSERT_EQ(orv::zeduve_init(), 0);
        up = true;
      }
      if (fn) fn();
    });
  }

  static orv::zeduve_device* adev() {
    orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
    void* d = p ? orv::pci_get_drvdata(p) : nullptr;
    return d ? orv::drm_to_adev(static_cast<orv::drm_device*>(d)) : nullptr;
  }
  static orv::drm_device* dev() { return adev() ? orv::adev_to_drm(adev()) : nullptr; }
  static orv::zeduve_vkms_output* output(int i) { return &adev()->vkms_output[i]; }
  static orv::drm_crtc* crtc(int i) { return &output(i)->crtc.base; }

  size_t lines_with(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : machine->board_lines()) n += l.find(part) != std::string::npos;
    return n;
  }
  uint64_t held_pages() const {
    return uint64_t(machine->free_pages()) + machine->page_table_pages() + orv::page_record_pages() +
           orv::slab_class_pages();
  }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  bool up = false;
};

// Virtual time on the kernel thread.
inline void sleep_ms(unsigned ms) { orv::schedule_timeout_uninterruptible(orv::msecs_to_jiffies(ms)); }

// A timing of w x h whose frame lasts frame_us microseconds exactly.
inline orv::drm_display_mode* timed_mode(orv::drm_device* dev, int w, int h, int frame_us) {
  orv::drm_display_mode* m = orv::drm_mode_create(dev);
  m->h_display = static_cast<uint16_t>(w);
  m->h_sync_start = static_cast<uint16_t>(w + 16);
  m->h_sync_end = static_cast<uint16_t>(w + 32);
  m->h_total = static_cast<uint16_t>(w + 160);
  m->v_display = static_cast<uint16_t>(h);
  m->v_sync_start = static_cast<uint16_t>(h + 3);
  m->v_sync_end = static_cast<uint16_t>(h + 6);
  m->v_total = static_cast<uint16_t>(h + 20);
  // clock (kHz) = pixels per frame / frame time.
  m->clock = static_cast<int32_t>(int64_t(m->h_total) * m->v_total * 1000 / frame_us);
  orv::drm_mode_set_name(m);
  orv::drm_mode_set_crtc_timings(m, 0);
  return m;
}

// The in-kernel client with output 0 lit on its preferred mode (or `mode`,
// which the client then owns) and an XR24 framebuffer of that size.
struct Client {
  orv::drm_client_dev client = {};
  orv::drm_client_buffer* buf = nullptr;

  void light(orv::drm_display_mode* mode = nullptr) {
    ASSERT_EQ(orv::drm_client_init(Board::dev(), &client, "vkms-test", nullptr), 0);
    ASSERT_EQ(orv::drm_client_modeset_probe(&client, 0, 0), 0);
    orv::drm_mode_set* m = client.modesets;
    ASSERT_NE(m[0].crtc, nullptr);
    ASSERT_NE(m[0].mode, nullptr);
    if (mode) {
      orv::drm_mode_destroy(Board::dev(), m[0].mode);
      m[0].mode = mode;
    }
    buf = orv::drm_client_framebuffer_create(&client, m[0].mode->h_display, m[0].mode->v_display,
                                             orv::DRM_FORMAT_XRGB8888);
    ASSERT_FALSE(orv::IS_ERR(buf));
    m[0].fb = buf->fb;
    ASSERT_EQ(orv::drm_client_modeset_commit(&client), 0);
  }
  orv::zeduve_bo* bo() const { return orv::gem_to_zeduve_bo(buf->gem); }
  // Switches the outputs off, then drops the framebuffer and the client.
  void release() {
    if (client.modesets) {
      EXPECT_EQ(orv::drm_client_modeset_dpms(&client, orv::DRM_MODE_DPMS_OFF), 0);
      for (orv::drm_mode_set* m = client.modesets; m->crtc; m++) m->fb = nullptr;
    }
    if (buf) orv::drm_client_framebuffer_delete(buf);
    buf = nullptr;
    if (client.dev) orv::drm_client_release(&client);
  }
};

}  // namespace vkms
