// Stand-ins for capabilities that are not in the tree yet.  Each does the
// least that keeps start-up honest and names, in its group's heading, the
// capability that replaces it.  This file shrinks as those capabilities land;
// nothing else in the tree pretends.
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/pci.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "orvgfx/pending.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// --- pending: startup ---

// replaced by formatted printing: a small formatter for %s %c %d %i %u %x %X
// %p %px and %%, with flags '-' and '0', a width and the l/ll/z/h sizes.
namespace {

struct out_buf {
  char* buf;
  size_t size;
  size_t len;
  void put(char c) {
    if (len + 1 < size) buf[len] = c;
    ++len;
  }
};

void put_padded(out_buf* o, const char* s, size_t n, int width, bool left, char pad) {
  int fill = width > static_cast<int>(n) ? width - static_cast<int>(n) : 0;
  if (!left)
    while (fill-- > 0) o->put(pad);
  for (size_t i = 0; i < n; ++i) o->put(s[i]);
  if (left)
    while (fill-- > 0) o->put(' ');
}

void put_number(out_buf* o, uint64_t v, bool negative, unsigned base, bool upper, int width, bool left,
                bool zero) {
  char tmp[24];
  size_t n = 0;
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    tmp[n++] = digits[v % base];
    v /= base;
  } while (v);
  if (negative && zero && !left) {
    o->put('-');
    if (width > 0) --width;
  } else if (negative) {
    tmp[n++] = '-';
  }
  char text[24];
  for (size_t i = 0; i < n; ++i) text[i] = tmp[n - 1 - i];
  put_padded(o, text, n, width, left, zero && !left ? '0' : ' ');
}

}  // namespace

int vsnprintf(char* buf, size_t size, const char* fmt, va_list args) {
  out_buf o{buf, size, 0};
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') {
      o.put(*p);
      continue;
    }
    ++p;
    bool left = false, zero = false;
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') zero = true;
      else break;
    }
    int width = 0;
    if (*p == '*') {
      width = va_arg(args, int);
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    int longs = 0;
    bool size_t_arg = false;
    for (;; ++p) {
      if (*p == 'l') ++longs;
      else if (*p == 'z') size_t_arg = true;
      else if (*p == 'h') continue;
      else break;
    }
    auto get_unsigned = [&]() -> uint64_t {
      if (longs >= 2) return va_arg(args, unsigned long long);
      if (longs == 1) return va_arg(args, unsigned long);
      if (size_t_arg) return va_arg(args, size_t);
      return va_arg(args, unsigned int);
    };
    switch (*p) {
      case 'd':
      case 'i': {
        int64_t v;
        if (longs >= 2) v = va_arg(args, long long);
        else if (longs == 1) v = va_arg(args, long);
        else if (size_t_arg) v = va_arg(args, ssize_t);
        else v = va_arg(args, int);
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        put_number(&o, mag, v < 0, 10, false, width, left, zero);
        break;
      }
      case 'u': put_number(&o, get_unsigned(), false, 10, false, width, left, zero); break;
      case 'x': put_number(&o, get_unsigned(), false, 16, false, width, left, zero); break;
      case 'X': put_number(&o, get_unsigned(), false, 16, true, width, left, zero); break;
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        put_padded(&o, &c, 1, width, left, ' ');
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        put_padded(&o, s, strlen(s), width, left, ' ');
        break;
      }
      case 'p': {
        void* ptr = va_arg(args, void*);
        if (p[1] == 'x') {
          ++p;
          put_number(&o, reinterpret_cast<uintptr_t>(ptr), false, 16, false,
                     static_cast<int>(2 * sizeof(void*)), false, true);
        } else {
          // A plain %p never shows a raw kernel address.
          while (p[1] >= 'a' && p[1] <= 'z') ++p;
          put_padded(&o, "(ptrval)", 8, width, left, ' ');
        }
        break;
      }
      case '%': o.put('%'); break;
      case '\0': --p; break;
      default: o.put('%'); o.put(*p); break;
    }
  }
  if (size) buf[o.len < size ? o.len : size - 1] = '\0';
  return static_cast<int>(o.len);
}

int snprintf(char* buf, size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(buf, size, fmt, args);
  va_end(args);
  return n;
}

// replaced by logging: level prefixes, the console level and the debug board;
// no log file and no "klog" thread yet.
namespace {
constinit int console_level = 6;
}  // namespace

int console_set_level(int level) { return console_level = level; }

int printk(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  const char* text = buf;
  int level = -1;
  while (text[0] == '\001' && ((text[1] >= '0' && text[1] <= '7') || text[1] == 'c')) {
    level = text[1] == 'c' ? -1 : text[1] - '0';
    text += 2;
  }
  if (level >= 0 && level > console_level) return 0;
  SysMsgBoardStr(text);
  return static_cast<int>(strlen(text));
}

int log_file_open(const char*) { return 0; }
void klog_end_startup() {}
int klog_thread(void*) { return 0; }

// replaced by number parsing: decimal, hexadecimal and octal digits, a "0x"
// prefix in base 16 (or chosen by base 0), a leading "-" for the signed form.
unsigned long simple_strtoul(const char* s, char** end, unsigned int base) {
  if (base == 0) {
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16;
    else if (s[0] == '0') base = 8;
    else base = 10;
  }
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  unsigned long v = 0;
  for (;; ++s) {
    unsigned d;
    char c = *s;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    if (d >= base) break;
    v = v * base + d;
  }
  if (end) *end = const_cast<char*>(s);
  return v;
}

long simple_strtol(const char* s, char** end, unsigned int base) {
  if (*s == '-') return -static_cast<long>(simple_strtoul(s + 1, end, base));
  return static_cast<long>(simple_strtoul(s, end, base));
}

// replaced by kernel threads: no runtime thread can be created yet.
task_record* kthread_create(int (*)(void*), void*, int, const char*, ...) { return ERR_PTR<task_record>(-ENOMEM); }
int wake_up_process(task_record*) { return 0; }

// replaced by the radix tree, bit waits, timers, work queues, SRCU and
// tasklets: nothing is started, so no runtime thread runs.
void radix_tree_init() {}
void wait_bit_init() {}
int timer_init() { return 0; }
int workqueue_init() { return 0; }
void srcu_init() {}
int ksoftirqd_init() { return 0; }

// replaced by the PCI layer: no device records exist, so nothing is probed
// and no device is found.
int pci_startup_scan() { return 0; }
int pci_register_driver(pci_driver*) { return 0; }
pci_dev* pci_get_device(uint32_t, uint32_t, pci_dev*) { return nullptr; }
void* pci_get_drvdata(pci_dev*) { return nullptr; }
int pci_read_config_dword(const pci_dev*, int, uint32_t* value) {
  *value = 0xffffffffu;
  return 0x87;
}

// replaced by firmware loading
constinit const char* firmware_folder = nullptr;

// replaced by the built-in selftest: no checks run.
int runtime_selftest() { return 0; }

// replaced by the desktop hand-over: the desktop stays on the boot
// framebuffer; without a hand-over a mode test answers -19.
int desktop_park() { return 0; }
void desktop_restore() {}
int desktop_handoff(drm_device*) { return -ENODEV; }
int desktop_mode_test(int, int, int) { return -ENODEV; }

// replaced by pointer hashing, the I2C core, dma-buf, the DRM core, the DRM
// helper library and the scheduler fences: their init functions do nothing.
int initialize_ptr_random() { return 0; }
int i2c_init() { return 0; }
int dma_buf_init() { return 0; }
int drm_core_init() { return 0; }
int drm_kms_helper_init() { return 0; }
int drm_sched_fence_slab_init() { return 0; }

// replaced by the DRM core (never reached: no DRM device exists yet)
const char* drm_dev_driver_name(const drm_device*) { return ""; }

// replaced by the display service: every request is refused.
int32_t display_service_entry(os::service_request*) { return -1; }

// replaced by the GPU report glue and interrupt attachment
void post_probe_report(drm_device*) {}
bool ih_irq_prefilter(unsigned int, void*) { return false; }
constinit irq_prefilter_fn irq_prefilter = nullptr;

// replaced by the GPU device core: empty caches, no compute driver, and a
// probe that binds nothing.
int zeduve_sync_init() { return 0; }
void zeduve_sync_fini() {}
int zeduve_fence_slab_init() { return 0; }
void zeduve_register_atpx_handler() {}
int zeduve_kcd_init() { return -ENOENT; }
int zeduve_pci_probe(pci_dev*, const pci_device_id*) { return -ENODEV; }
void zeduve_pci_remove(pci_dev*) {}

// --- pending: mem ---

// replaced by task records, kernel threads and interrupt masking: the context
// word, spin locks as interrupt-masking sections with a nesting depth per OS
// slot (masking for real), and the page-fault-disable counter (nothing faults
// here, so it counts nothing).
constinit u32 context_count = 0;

namespace {
struct irq_nesting_record {
  uint32_t owner_pid;
  int32_t depth;
  uint32_t saved_flags;
};
constinit irq_nesting_record irq_nesting[layout::kSlotCount] = {};
constinit irq_nesting_record hardirq_nesting = {};
constinit bool unlock_warned = false;

irq_nesting_record* nesting_record() {
  if (in_hardirq()) return &hardirq_nesting;
  const uint32_t slot = (GetCurrSlot() - layout::kSlotRecordBase) / layout::kSlotRecordSize;
  if (slot < 1 || slot >= layout::kSlotCount) return &irq_nesting[0];
  irq_nesting_record* r = &irq_nesting[slot];
  const uint32_t pid = GetPid();
  if (r->owner_pid != pid) {
    r->owner_pid = pid;
    r->depth = 0;
  }
  return r;
}
}  // namespace

void spin_lock(spinlock_t*) {
  const uint32_t flags = cpu::save_flags_irq_disable();
  irq_nesting_record* r = nesting_record();
  if (r->depth++ == 0) r->saved_flags = flags;
}

void spin_unlock(spinlock_t*) {
  const uint32_t flags = cpu::save_flags_irq_disable();
  irq_nesting_record* r = nesting_record();
  if (r->depth <= 0) {
    r->depth = 0;
    cpu::restore_flags(flags);
    if (!unlock_warned) {
      unlock_warned = true;
      warn_at("runtime/task", 160, 9, nullptr);
    }
    return;
  }
  if (--r->depth == 0)
    cpu::restore_flags(r->saved_flags);
  else
    cpu::restore_flags(flags);
}

void pagefault_disable() {}
void pagefault_enable() {}

// replaced by logging: the warning report, the fatal report and the panic
// report, printed on the debug board; the fatal ones stop the calling thread
// for good (no stack dump yet).
void warn_at(const char* file, int line, int, const char* fmt, ...) {
  printk(KERN_WARNING "------------[ cut here ]------------\n");
  printk(KERN_WARNING "WARNING: at %s:%d\n", file, line);
  if (fmt) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    printk(KERN_WARNING "%s", buf);
  }
}

void bug_at(const char* file, int line) {
  printk(KERN_EMERG "orvdrm: BUG at %s:%d\n", file, line);
  for (;;) Delay(100);
}

void panic(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  printk(KERN_EMERG "Kernel panic - not syncing: ");
  printk(KERN_CONT "%s", buf);
  for (;;) Delay(100);
}

}  // namespace orv
