// Logging: printk with level prefixes, formatted printing, warnings and the
// fatal report.  A message may begin with "\001" and a digit (its level) or
// "\001c" (a continuation without level).
#pragma once

#include "include/kernel/types.h"

namespace orv {

#define KERN_EMERG "\0010"
#define KERN_ALERT "\0011"
#define KERN_CRIT "\0012"
#define KERN_ERR "\0013"
#define KERN_WARNING "\0014"
#define KERN_NOTICE "\0015"
#define KERN_INFO "\0016"
#define KERN_DEBUG "\0017"
#define KERN_CONT "\001c"

// Formatted printing (the driver's own engine; see lib/vsprintf.cpp).
//
// vsnprintf stores at most `size` bytes including the NUL and returns the
// length the complete output has; buf may be NULL when size is 0.  The
// scn forms return what was stored.  "%p" prints a keyed hash of the pointer
// ("(ptrval)" until the key is drawn), "%px" the pointer itself; the other
// letters after "p" select the extensions of lib/vsprintf_ptr.cpp.
int vsnprintf(char* buf, size_t size, const char* fmt, va_list args);
int vscnprintf(char* buf, size_t size, const char* fmt, va_list args);
int vsprintf(char* buf, const char* fmt, va_list args);
[[gnu::format(printf, 3, 4)]] int snprintf(char* buf, size_t size, const char* fmt, ...);
[[gnu::format(printf, 3, 4)]] int scnprintf(char* buf, size_t size, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] int sprintf(char* buf, const char* fmt, ...);
// Allocating forms (freed with kfree); NULL when the allocation fails.
[[nodiscard]] char* kvasprintf(gfp_t gfp, const char* fmt, va_list args);
[[nodiscard, gnu::format(printf, 2, 3)]] char* kasprintf(gfp_t gfp, const char* fmt, ...);
// A format without "%" or exactly "%s" is copied without formatting.
[[nodiscard]] const char* kvasprintf_const(gfp_t gfp, const char* fmt, va_list args);

// The nested format of "%pV": a format and the argument list it consumes.
struct va_format {
  const char* fmt;
  va_list* va;
};

// "-EIO" for -5, "EIO" for 5, NULL for a number without a name.
const char* errname(int err);

// Logging (runtime/printk.cpp).  Messages above the console level (6 at
// load) are dropped; messages without a level are always printed.  One
// message is cut to 511 characters.
[[gnu::format(printf, 1, 2)]] int printk(const char* fmt, ...);
[[gnu::format(printf, 1, 2)]] int printk_deferred(const char* fmt, ...);
int vprintk(const char* fmt, va_list args);
int board_printk(const char* fmt, va_list args);
int console_set_level(int level);
int printk_ratelimit();  // always 1
// Opens (truncates or creates) the log file; 1 when it could be opened.
int log_file_open(const char* path);
// Ends the start-up phase of the log writer: the board is copied one last
// time, then only the driver's own messages go to the file.
void klog_end_startup();
// The "klog" thread's body: never returns.
int klog_thread(void* unused);

void warn_at(const char* file, int line, int taint, const char* fmt, ...);
// Reports the broken invariant and stops the calling thread for good.
[[noreturn]] void bug_at(const char* file, int line);
[[noreturn, gnu::format(printf, 1, 2)]] void panic(const char* fmt, ...);
// Prints 24 words of the current stack.
void dump_stack();
// Answered with a message only: nothing is powered off or restarted.
void orderly_poweroff(bool force);
void emergency_restart();

}  // namespace orv

#define pr_err(fmt, ...) ::orv::printk(KERN_ERR fmt, ##__VA_ARGS__)
#define pr_warn(fmt, ...) ::orv::printk(KERN_WARNING fmt, ##__VA_ARGS__)
#define pr_notice(fmt, ...) ::orv::printk(KERN_NOTICE fmt, ##__VA_ARGS__)
#define pr_info(fmt, ...) ::orv::printk(KERN_INFO fmt, ##__VA_ARGS__)
#define pr_debug(fmt, ...) ::orv::printk(KERN_DEBUG fmt, ##__VA_ARGS__)
#define pr_cont(fmt, ...) ::orv::printk(KERN_CONT fmt, ##__VA_ARGS__)

// Warnings go on; one-shot warnings report once per site; BUG stops the thread.
#define WARN_ON(cond)                                              \
  ({                                                               \
    bool __c = !!(cond);                                           \
    if (__builtin_expect(__c, 0)) ::orv::warn_at(__FILE__, __LINE__, 9, nullptr); \
    __c;                                                           \
  })
#define WARN(cond, fmt, ...)                                       \
  ({                                                               \
    bool __c = !!(cond);                                           \
    if (__builtin_expect(__c, 0)) ::orv::warn_at(__FILE__, __LINE__, 9, fmt, ##__VA_ARGS__); \
    __c;                                                           \
  })
#define WARN_ON_ONCE(cond)                                         \
  ({                                                               \
    static bool __warned;                                          \
    bool __c = !!(cond);                                           \
    if (__builtin_expect(__c, 0) && !__warned) {                   \
      __warned = true;                                             \
      ::orv::warn_at(__FILE__, __LINE__, 9, nullptr);              \
    }                                                              \
    __c;                                                           \
  })
#define WARN_ONCE(cond, fmt, ...)                                  \
  ({                                                               \
    static bool __warned;                                          \
    bool __c = !!(cond);                                           \
    if (__builtin_expect(__c, 0) && !__warned) {                   \
      __warned = true;                                             \
      ::orv::warn_at(__FILE__, __LINE__, 9, fmt, ##__VA_ARGS__);   \
    }                                                              \
    __c;                                                           \
  })
#define BUG() ::orv::bug_at(__FILE__, __LINE__)
#define BUG_ON(cond)                                               \
  do {                                                             \
    if (__builtin_expect(!!(cond), 0)) ::orv::bug_at(__FILE__, __LINE__); \
  } while (0)
