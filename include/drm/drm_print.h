// DRM logging: category-filtered debug lines, error lines and device lines,
// all tagged "[drm:<caller>]", and printers, the output objects that state
// dumps are written into.
#pragma once

#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/types.h"

namespace orv {

struct seq_file;

// Debug categories: bits of the debug mask.
enum drm_debug_category : u32 {
  DRM_UT_CORE = 0x1,      // files, devices, requests
  DRM_UT_DRIVER = 0x2,    // the GPU driver's own lines
  DRM_UT_KMS = 0x4,       // mode setting, probing, in-kernel clients
  DRM_UT_PRIME = 0x8,     // buffer sharing
  DRM_UT_ATOMIC = 0x10,   // atomic transactions
  DRM_UT_VBL = 0x20,      // vertical blanking
  DRM_UT_STATE = 0x40,    // whole atomic states before blocking commits
  DRM_UT_LEASE = 0x80,    // leases
  DRM_UT_DP = 0x100,      // DisplayPort helpers
  DRM_UT_DRMRES = 0x200,  // managed resources
};

// The debug mask (module parameter "orvdrm.debug"): 0 at load, set from the
// command line's d option by the init sequence.  Only read afterwards.
extern constinit u32 drm_debug_mask;

inline bool drm_debug_enabled(u32 category) { return (drm_debug_mask & category) != 0; }

// An output object.  Every operation may run on any thread and in interrupt
// handlers.
struct drm_printer {
  // Writes one formatted message (printed through "%pV").
  void (*printfn)(drm_printer* p, va_format* vaf);
  // Optional: writes one plain string.
  void (*puts)(drm_printer* p, const char* str);
  void* arg;           // the back-end's target
  const char* prefix;  // put before each line by the debug and error printers
};

// The coredump printer's target: only the window [start, start + remain) of
// everything printed lands in data (nothing is stored without data, which
// only counts).
struct drm_print_iterator {
  void* data;
  size_t start;   // offset in the whole text where the window begins
  size_t remain;  // bytes of the window still to fill
  size_t offset;  // bytes of text printed so far
};

// A register set for drm_print_regset32.
struct drm_reg32 {
  const char* name;
  unsigned long offset;  // bytes from the set's base
};
struct drm_regset32 {
  const drm_reg32* regs;
  int nregs;
  const volatile void* base;
};

// Back-ends.
void drm_printer_info_output(drm_printer* p, va_format* vaf);      // info-level device message "[drm] ..."
void drm_printer_debug_output(drm_printer* p, va_format* vaf);     // "<prefix> ..." at debug level
void drm_printer_error_output(drm_printer* p, va_format* vaf);     // "*ERROR* <prefix> ..." at error level
void drm_printer_seq_file_output(drm_printer* p, va_format* vaf);  // to a sequence file
void drm_printer_seq_file_puts(drm_printer* p, const char* str);
void __drm_printfn_coredump(drm_printer* p, va_format* vaf);
void __drm_puts_coredump(drm_printer* p, const char* str);

inline drm_printer drm_info_printer(const device* dev) {
  return {.printfn = drm_printer_info_output, .puts = nullptr, .arg = const_cast<device*>(dev), .prefix = nullptr};
}
inline drm_printer drm_debug_printer(const char* prefix) {
  return {.printfn = drm_printer_debug_output, .puts = nullptr, .arg = nullptr, .prefix = prefix};
}
inline drm_printer drm_err_printer(const char* prefix) {
  return {.printfn = drm_printer_error_output, .puts = nullptr, .arg = nullptr, .prefix = prefix};
}
inline drm_printer drm_seq_file_printer(seq_file* f) {
  return {.printfn = drm_printer_seq_file_output, .puts = drm_printer_seq_file_puts, .arg = f, .prefix = nullptr};
}
inline drm_printer drm_coredump_printer(drm_print_iterator* iter) {
  return {.printfn = __drm_printfn_coredump, .puts = __drm_puts_coredump, .arg = iter, .prefix = nullptr};
}

// Formats once and hands the message to the printer.
[[gnu::format(printf, 2, 3)]] void drm_printer_printf(drm_printer* p, const char* fmt, ...);
void drm_vprintf(drm_printer* p, const char* fmt, va_list* args);
// The printer's puts, else the string through "%s".
void drm_puts(drm_printer* p, const char* str);
// The names of the set bits, comma-separated, or "(none)"; no newline.
void drm_print_bits(drm_printer* p, u32 value, const char* const bits[], unsigned int nbits);
// One "<name> = 0x%08x" line per register, names right-aligned.
void drm_print_regset32(drm_printer* p, const drm_regset32* regset);

// Logging entry points.  Each tags its line with the address in the calling
// function it was called from.
// "[drm:<caller>] ..." at debug level when the category is enabled.
[[gnu::format(printf, 2, 3)]] void drm_print_debug(u32 category, const char* fmt, ...);
// The same as a device message when dev is given.
[[gnu::format(printf, 3, 4)]] void drm_print_dev_debug(const device* dev, u32 category, const char* fmt, ...);
// "[drm:<caller>] *ERROR* ..." at error level, always.
[[gnu::format(printf, 1, 2)]] void drm_print_error(const char* fmt, ...);
// A line at the given level; a device message when dev is given.
[[gnu::format(printf, 3, 4)]] void drm_print_dev_level(const device* dev, const char* level, const char* fmt, ...);

}  // namespace orv

// What DRM code writes.
#define DRM_INFO(fmt, ...) ::orv::printk(KERN_INFO "[drm] " fmt, ##__VA_ARGS__)
#define DRM_NOTE(fmt, ...) ::orv::printk(KERN_NOTICE "[drm] " fmt, ##__VA_ARGS__)
#define DRM_WARN(fmt, ...) ::orv::printk(KERN_WARNING "[drm] " fmt, ##__VA_ARGS__)
#define DRM_ERROR(fmt, ...) ::orv::drm_print_error(fmt, ##__VA_ARGS__)
#define DRM_DEV_INFO(dev, fmt, ...) ::orv::drm_print_dev_level(dev, KERN_INFO, fmt, ##__VA_ARGS__)
#define DRM_DEV_ERROR(dev, fmt, ...) ::orv::drm_print_dev_level(dev, KERN_ERR, "*ERROR* " fmt, ##__VA_ARGS__)

#define DRM_DEBUG(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_CORE, fmt, ##__VA_ARGS__)
#define DRM_DEBUG_DRIVER(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_DRIVER, fmt, ##__VA_ARGS__)
#define DRM_DEBUG_KMS(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_KMS, fmt, ##__VA_ARGS__)
#define DRM_DEBUG_PRIME(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_PRIME, fmt, ##__VA_ARGS__)
#define DRM_DEBUG_ATOMIC(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_ATOMIC, fmt, ##__VA_ARGS__)
#define DRM_DEBUG_VBL(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_VBL, fmt, ##__VA_ARGS__)
#define DRM_DEBUG_LEASE(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_LEASE, fmt, ##__VA_ARGS__)
#define DRM_DEBUG_DP(fmt, ...) ::orv::drm_print_debug(::orv::DRM_UT_DP, fmt, ##__VA_ARGS__)
#define DRM_DEV_DEBUG(dev, fmt, ...) ::orv::drm_print_dev_debug(dev, ::orv::DRM_UT_CORE, fmt, ##__VA_ARGS__)
#define DRM_DEV_DEBUG_DRIVER(dev, fmt, ...) ::orv::drm_print_dev_debug(dev, ::orv::DRM_UT_DRIVER, fmt, ##__VA_ARGS__)
#define DRM_DEV_DEBUG_KMS(dev, fmt, ...) ::orv::drm_print_dev_debug(dev, ::orv::DRM_UT_KMS, fmt, ##__VA_ARGS__)
