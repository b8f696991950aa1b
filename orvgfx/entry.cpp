// The driver image's entry, the driver main and the init sequence.
//
// The kernel calls the entry once per start request on its loading thread.
// The driver main acts only for reason 1 and only while no "DISPLAY" service
// exists: it parses the command line, looks for a supported GPU on the
// kernel's PCI list, runs the init sequence on a fresh stack and registers the
// service, which refuses every request until the desktop has been handed over.
// There is no unload path.
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/firmware.h"
#include "include/kernel/i2c.h"
#include "include/kernel/kstrtox.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/siphash.h"
#include "include/kernel/string.h"
#include "orvgfx/build_stamp.h"
#include "orvgfx/desktop_state.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_plane_helper.h"
#include "include/drm/gpu_scheduler.h"
#include "orvgfx/selftest.h"
#include "orvgfx/startup.h"
#include "runtime/os/orvaleos.h"
#include "orvgfx/cursor.h"
#include "include/kernel/interrupt.h"

namespace orv {

constinit char thread_name_prefix[8] = "orv";

constinit display_device_fn display_device_hook = nullptr;

constinit driver_descriptor display_descriptor = {
    .name = "orvgfx",
    .version = "zeduve 3.42.0",
    .thread_prefix = "dov",
    .vendor = PCI_VENDOR_ID_DOV,
    .device_list = nullptr,
    .device_count = 0,
    .id_table = nullptr,
    .pre_init = driver_pre_init,
    .post_probe = post_probe_report,
};

namespace {

constexpr uint32_t kReasonStart = 1;

// The descriptor of the running driver, kept for the init sequence.
constinit const driver_descriptor* init_descriptor = nullptr;

// The init functions of the driver stack, in the order they must run.
constexpr initcall_t kInitcalls[] = {
    initialize_ptr_random,      // pointer-hash key
    i2c_init,                   // I2C core
    dma_buf_init,               // buffer sharing
    drm_core_init,              // DRM core
    drm_display_helper_init,    // display helper library
    drm_sched_fence_slab_init,  // scheduler fences
    zeduve_init,                // the GPU driver: registers its PCI driver, which probes the GPU
};

bool device_accepted(const driver_descriptor* desc, uint16_t device, uint32_t class_code) {
  if (desc->id_table) {
    for (const pci_device_id* id = desc->id_table; id->vendor; ++id)
      if (id->vendor == desc->vendor && (id->device == device || id->device == PCI_ANY_ID)) return true;
    return false;
  }
  if (desc->device_list) {
    for (int32_t i = 0; i < desc->device_count; ++i)
      if (desc->device_list[i] == device) return true;
    return false;
  }
  return ((class_code >> 16) & 0xff) == PCI_BASE_CLASS_DISPLAY;
}

// Walks the kernel's circular PCI list from the head's forward link until a
// null link or the head again.
bool supported_gpu_listed(const driver_descriptor* desc) {
  const os::pci_list_entry* head = os::os_ptr<os::pci_list_entry>(GetPCIList());
  if (!head) return false;
  for (const os::pci_list_entry* e = os::os_ptr<os::pci_list_entry>(head->next); e && e != head;
       e = os::os_ptr<os::pci_list_entry>(e->next)) {
    if (e->vendor == desc->vendor && device_accepted(desc, e->device, e->class_code)) return true;
  }
  return false;
}

// The DRM device that the GPU driver stored in a display controller of the
// vendor, or null.
drm_device* find_drm_device(uint16_t vendor) {
  for (pci_dev* pdev = pci_get_device(vendor, PCI_ANY_ID, nullptr); pdev;
       pdev = pci_get_device(vendor, PCI_ANY_ID, pdev)) {
    uint32_t class_rev;
    if (pci_read_config_dword(pdev, PCI_CLASS_REVISION, &class_rev) != 0) continue;
    if ((class_rev >> 24) != PCI_BASE_CLASS_DISPLAY) continue;
    if (void* ddev = pci_get_drvdata(pdev)) return static_cast<drm_device*>(ddev);
  }
  return nullptr;
}

void run_mode_test(const driver_descriptor* desc, const char* spec) {
  char* end;
  int width = static_cast<int>(simple_strtol(spec, &end, 10));
  int height = *end == 'x' ? static_cast<int>(simple_strtol(end + 1, nullptr, 10)) : 0;
  int r = desktop_mode_test(width, height, 0);
  printk(KERN_INFO "%s: mode test %dx%d: %d\n", desc->name, width, height, r);
}

}  // namespace

void run_initcalls(const driver_descriptor* desc, const initcall_t* calls, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int r = calls[i]();
    if (r) printk(KERN_INFO "%s: initcall %px returned %d\n", desc->name, reinterpret_cast<void*>(calls[i]), r);
  }
}

int driver_pre_init() {
  zeduve_gpu_recovery = 0;
  zeduve_aspm = 0;
  zeduve_ras_enable = 0;
  zeduve_runpm = 0;
  zeduve_num_kcq = 1;
  return 1;
}

int display_driver_init(void*) {
  const driver_descriptor* desc = init_descriptor;
  const driver_options& opts = display_options;

  int r = runtime_init(opts.log_path);
  if (r) {
    SysMsgBoardStr("orvdrm: runtime init failed\n");
    return r;
  }
  console_set_level(opts.console_level);
  drm_debug_mask = opts.drm_debug;
  drm_file_budget_mb = opts.file_budget_mb;
  if (opts.firmware_dir[0]) firmware_folder = opts.firmware_dir;
  printk(KERN_INFO "%s (%s), built %s %s\n", desc->name, desc->version, driver_build_date, driver_build_time);
  if (opts.selftest) (void)runtime_selftest();
  if (desc->pre_init) (void)desc->pre_init();
  r = desktop_park();
  if (r) printk(KERN_WARNING "%s: cannot park the desktop (%d)\n", desc->name, r);

  kernel_fpu_begin();
  run_initcalls(desc, kInitcalls, ARRAY_SIZE(kInitcalls));
  kernel_fpu_end();

  drm_device* ddev = display_device_hook ? display_device_hook() : nullptr;
  if (!ddev) ddev = find_drm_device(desc->vendor);
  if (!ddev) {
    printk(KERN_INFO "%s: no supported GPU initialised\n", desc->name);
    desktop_restore();
    desktop_release();
    return -ENODEV;
  }
  printk(KERN_INFO "%s: %s ready\n", desc->name, drm_dev_driver_name(ddev));
  if (desc->post_probe) desc->post_probe(ddev);

  r = desktop_handoff(ddev);
  if (r) {
    desktop_restore();
    desktop_release();
    return r;
  }
  if (opts.modetest[0]) run_mode_test(desc, opts.modetest);
  return 0;
}

int32_t display_driver_main(driver_descriptor* desc, uint32_t reason, const char* cmdline) {
  if (reason != kReasonStart) return 0;
  if (GetService("DISPLAY")) return 0;

  init_descriptor = desc;
  strlcpy(thread_name_prefix, desc->thread_prefix ? desc->thread_prefix : "orv", sizeof(thread_name_prefix));
  driver_parse_cmdline(&display_options, cmdline);

  if (!supported_gpu_listed(desc) && !display_options.force) {
    char msg[96];
    snprintf(msg, sizeof(msg), "%s: no supported GPU\n", desc->name);
    SysMsgBoardStr(msg);
    return 0;
  }

  int r = call_on_fresh_stack(display_driver_init, nullptr);
  klog_end_startup();
  if (r) printk(KERN_ERR "%s: init failed (%d), driver stays idle\n", desc->name, r);
  return static_cast<int32_t>(RegService("DISPLAY", display_service_entry));
}

}  // namespace orv

// The image's entry point: completes the descriptor, installs the GPU's
// interrupt pre-filter and runs the driver main.
extern "C" int32_t driver_entry(uint32_t reason, const char* cmdline) {
  orv::display_descriptor.id_table = orv::zeduve_pci_ids;
  orv::irq_prefilter = orv::ih_irq_prefilter;
  return orv::display_driver_main(&orv::display_descriptor, reason, cmdline);
}
