// The driver's entry and start-up sequence: the driver descriptor, the
// command-line options, the driver main and the init sequence.
#pragma once

#include "include/kernel/init.h"
#include "include/kernel/pci.h"
#include "include/kernel/types.h"

namespace orv {

struct drm_device;

// What the entry hands to the driver main.  The init sequence keeps a pointer
// to it for the life of the system.
struct driver_descriptor {
  const char* name;           // first word of most start-up messages
  const char* version;        // printed in the banner
  const char* thread_prefix;  // prefix of OS thread names
  uint16_t vendor;            // PCI vendor id served
  const uint16_t* device_list;  // devices accepted when there is no id table
  int32_t device_count;
  const pci_device_id* id_table;  // devices accepted; set at entry
  int (*pre_init)();              // before the desktop is parked; result ignored
  void (*post_probe)(drm_device* dev);  // once the GPU's DRM device exists
};

// The command-line settings.  All zero at load but the console level.
struct driver_options {
  bool force;             // "-force": start without a listed GPU
  bool selftest;          // "-selftest"
  char modetest[32];      // rest of a "-modetest" token
  char firmware_dir[256]; // option f
  char log_path[256];     // option l
  uint32_t drm_debug;     // option d (hexadecimal): DRM debug categories
  int32_t console_level;  // option v, default 6
  int32_t mode_width;     // option m: width[x height][x|@ refresh]; 0 = not given
  int32_t mode_height;
  int32_t mode_refresh;
  uint32_t file_budget_mb; // option b (decimal MB): each program's DRM memory budget; 0 = default
};

inline constexpr driver_options kDefaultOptions = {.console_level = 6};

extern constinit driver_descriptor display_descriptor;
extern constinit driver_options display_options;

// Parses a command line into opts (tokens separated by blanks, each cut
// after 255 characters).  A null line changes nothing.
void driver_parse_cmdline(driver_options* opts, const char* cmdline);

// Acts for reason 1 when no "DISPLAY" service exists: parses the command
// line, looks for a supported GPU, runs the init sequence and registers the
// service.  0 when it did nothing, else RegService's result.
int32_t display_driver_main(driver_descriptor* desc, uint32_t reason, const char* cmdline);

// For scenario tests only (null on the target): called by the init
// sequence after the init functions, on the start-up thread; a device it
// returns is handed the desktop instead of the GPU's DRM device.  The
// post-probe report reads it as the GPU driver's record, so the DRM device
// must be the one inside a `zeduve_device`.
using display_device_fn = drm_device* (*)();
extern constinit display_device_fn display_device_hook;

// The init sequence, run on a fresh stack; 0 or a negative error number.
int display_driver_init(void* unused);

// The descriptor's pre-init hook: sets the GPU driver's parameters; returns 1.
int driver_pre_init();

// Calls each init function in turn; a failing one is reported with the
// descriptor's name and does not stop the next.
void run_initcalls(const driver_descriptor* desc, const initcall_t* calls, size_t count);

}  // namespace orv
