// Logging: printk with level prefixes and the console-level filter, the
// debug board, the 64 KB message ring and the "klog" thread that copies the
// log to the file named on the command line; warnings, the fatal report, the
// panic, the stack dump and the device messages.
#include <limits.h>

#include "include/kernel/device.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "runtime/klog.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

namespace {

constexpr int kDefaultConsoleLevel = 6;
constexpr size_t kFormatBuffer = 512;  // one message: 511 characters and the NUL
constexpr size_t kPathSize = 256;

constinit int console_loglevel = kDefaultConsoleLevel;

// Log file state.
constinit char log_path[kPathSize] = {};
constinit volatile bool log_is_open = false;
constinit u64 log_pos = 0;
constinit volatile int klog_phase = klog::kPhaseStartup;

// The message ring: free-running counters, a byte lives at counter mod size.
constinit char ring[klog::kRingSize] = {};
constinit volatile u32 ring_w = 0;
constinit volatile u32 ring_r = 0;

// The thread's copy buffer.
constinit char copy_buf[klog::kChunk] = {};

// Appends text up to its NUL; stops when the ring becomes full and adds
// nothing when it is full already.
void ring_append(const char* text) {
  u32 flags = cpu::save_flags_irq_disable();
  u32 w = ring_w;
  const u32 r = ring_r;
  for (; *text && w - r < klog::kRingSize; ++text, ++w) ring[w % klog::kRingSize] = *text;
  ring_w = w;
  cpu::restore_flags(flags);
}

// Takes up to one chunk from the ring into the copy buffer.
u32 ring_take() {
  u32 flags = cpu::save_flags_irq_disable();
  u32 r = ring_r;
  u32 n = ring_w - r;
  if (n > klog::kChunk) n = klog::kChunk;
  for (u32 i = 0; i < n; ++i) copy_buf[i] = ring[(r + i) % klog::kRingSize];
  ring_r = r + n;
  cpu::restore_flags(flags);
  return n;
}

int fs_call(u32 subfunction, u64 value, u32 count, const void* data, u32* result) {
  os::fs_request req = {};
  req.subfunction = subfunction;
  req.value_lo = static_cast<u32>(value);
  req.value_hi = static_cast<u32>(value >> 32);
  req.count = count;
  req.buffer = data ? os::os_addr(data) : 0;
  req.path_flag = 0;
  req.path = os::os_addr(log_path);
  u32 dummy = 0;
  return FS_Service(&req, result ? result : &dummy);
}

// Writes n bytes of the copy buffer at the file position; the position moves
// on by what was asked for, whatever the result (a failed write is lost).
void write_chunk(u32 n) {
  u32 written = 0;
  fs_call(os::kFsWrite, log_pos, n, copy_buf, &written);
  log_pos += n;
}

}  // namespace

// ---------------------------------------------------------------------------
// printk
// ---------------------------------------------------------------------------
int board_printk(const char* fmt, va_list args) {
  char buf[kFormatBuffer];
  int len = vscnprintf(buf, sizeof(buf), fmt, args);

  // Level prefixes: the last one counts; "\001c" means no level.
  const char* text = buf;
  int level = -1;
  while (text[0] == '\001') {
    char c = text[1];
    if (c >= '0' && c <= '7')
      level = c - '0';
    else if (c == 'c')
      level = -1;
    else
      break;
    text += 2;
  }
  if (level >= 0 && level > console_loglevel) return 0;

  SysMsgBoardStr(text);
  if (log_is_open && klog_phase == klog::kPhaseRing) ring_append(text);
  return len - static_cast<int>(text - buf);
}

int vprintk(const char* fmt, va_list args) { return board_printk(fmt, args); }

int printk(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = board_printk(fmt, args);
  va_end(args);
  return n;
}

int printk_deferred(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = board_printk(fmt, args);
  va_end(args);
  return n;
}

int console_set_level(int level) {
  console_loglevel = level;
  return level;
}

int printk_ratelimit() { return 1; }

// ---------------------------------------------------------------------------
// The log file and the "klog" thread
// ---------------------------------------------------------------------------
int log_file_open(const char* path) {
  size_t n = strnlen(path, kPathSize - 1);
  memcpy(log_path, path, n);
  log_path[n] = '\0';
  // Truncate an existing file; create it when that fails.
  bool ok = fs_call(os::kFsSetSize, 0, 0, nullptr, nullptr) == 0 ||
            fs_call(os::kFsCreate, 0, 0, nullptr, nullptr) == 0;
  if (!ok) return 0;
  log_is_open = true;
  return 1;
}

void klog_end_startup() {
  if (klog_phase == klog::kPhaseStartup) klog_phase = log_is_open ? klog::kPhaseLastBoard : klog::kPhaseRing;
}

namespace klog {

int phase() { return klog_phase; }
bool log_open() { return log_is_open; }
u32 ring_used() { return ring_w - ring_r; }
u64 file_position() { return log_pos; }

bool step() {
  if (klog_phase != kPhaseRing) {
    // Drain the debug board a byte at a time.
    u32 n = 0;
    u8 byte;
    while (n < kChunk && os::sys_debug_board_read(&byte)) copy_buf[n++] = static_cast<char>(byte);
    if (n == kChunk) {
      write_chunk(n);
      return false;  // more may be waiting: no sleep
    }
    if (n)
      write_chunk(n);
    else if (klog_phase == kPhaseLastBoard)
      klog_phase = kPhaseRing;
    return true;
  }
  u32 n = ring_take();
  if (!n) return true;
  write_chunk(n);
  return n < kChunk;
}

}  // namespace klog

int klog_thread(void*) {
  for (;;)
    if (klog::step()) Delay(1);
}

// ---------------------------------------------------------------------------
// Warnings, the fatal report, the panic, the stack dump
// ---------------------------------------------------------------------------
namespace {
// Prints a report's message as one whole line: a line end is added when the
// format does not carry its own, so the next message starts a line of its own.
void print_line(const char* fmt, va_list args) {
  char buf[kFormatBuffer];
  size_t n = static_cast<size_t>(vscnprintf(buf, sizeof(buf) - 1, fmt, args));
  n = strnlen(buf, n);  // a NUL character ends the text here as on the board
  if (n && buf[n - 1] != '\n') buf[n++] = '\n';
  buf[n] = '\0';
  printk("%s", buf);
}
}  // namespace

void warn_at(const char* file, int line, int taint, const char* fmt, ...) {
  printk("\0014------------[ cut here ]------------\n");
  printk("\0014WARNING: at %s:%d\n", file, line);
  if (fmt) {
    va_list args;
    va_start(args, fmt);
    print_line(fmt, args);
    va_end(args);
  }
}

namespace {
[[noreturn]] void stop_thread() {
  for (;;) Delay(100);
}
}  // namespace

void bug_at(const char* file, int line) {
  printk("\0010orvdrm: BUG at %s:%d\n", file, line);
  dump_stack();
  stop_thread();
}

void panic(const char* fmt, ...) {
  printk("\0010Kernel panic - not syncing: ");
  va_list args;
  va_start(args, fmt);
  print_line(fmt, args);
  va_end(args);
  dump_stack();
  stop_thread();
}

// The words are read from the live stack above this function's frame (its
// saved frame pointer and return address first), which the memory checker
// would otherwise take for overruns of the callers' locals.
[[gnu::noinline, gnu::no_sanitize_address]] void dump_stack() {
  printk("\0013stack:");
  const volatile u32* sp = static_cast<const volatile u32*>(__builtin_frame_address(0));
  for (int i = 0; i < 24; ++i) printk("\001c %08lx", static_cast<unsigned long>(sp[i]));
  printk("\001c\n");
}

void orderly_poweroff(bool) { printk("\0010orvdrm: GPU critical temperature, power off now\n"); }

void emergency_restart() { printk("\0010orvdrm: emergency_restart ignored\n"); }

// ---------------------------------------------------------------------------
// Device messages
// ---------------------------------------------------------------------------
const char* dev_driver_string(const device* dev) {
  if (dev->driver && dev->driver->name) return dev->driver->name;
  if (dev->bus && dev->bus->name) return dev->bus->name;
  if (dev->class_ && dev->class_->name) return dev->class_->name;
  return "";
}

void __dev_printk(const char* level, const device* dev, va_format* vaf) {
  if (dev)
    printk("%s%s %s: %pV", level, dev_driver_string(dev), dev_name(dev), vaf);
  else
    printk("%s(NULL device *): %pV", level, vaf);
}

void dev_printk(const char* level, const device* dev, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_format vaf = {fmt, &args};
  __dev_printk(level, dev, &vaf);
  va_end(args);
}

#define ORV_DEFINE_DEV_PRINTK(func, level)                 \
  void func(const device* dev, const char* fmt, ...) {     \
    va_list args;                                          \
    va_start(args, fmt);                                   \
    va_format vaf = {fmt, &args};                          \
    __dev_printk(level, dev, &vaf);                        \
    va_end(args);                                          \
  }

ORV_DEFINE_DEV_PRINTK(dev_emerg, KERN_EMERG)
ORV_DEFINE_DEV_PRINTK(dev_alert, KERN_ALERT)
ORV_DEFINE_DEV_PRINTK(dev_crit, KERN_CRIT)
ORV_DEFINE_DEV_PRINTK(dev_err, KERN_ERR)
ORV_DEFINE_DEV_PRINTK(dev_warn, KERN_WARNING)
ORV_DEFINE_DEV_PRINTK(dev_notice, KERN_NOTICE)
ORV_DEFINE_DEV_PRINTK(dev_info, KERN_INFO)

#undef ORV_DEFINE_DEV_PRINTK

}  // namespace orv
