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
int vsnprintf(char* buf, size_t size, const char* fmt, va_list args);
int vscnprintf(char* buf, size_t size, const char* fmt, va_list args);
[[gnu::format(printf, 3, 4)]] int snprintf(char* buf, size_t size, const char* fmt, ...);
[[gnu::format(printf, 3, 4)]] int scnprintf(char* buf, size_t size, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] int sprintf(char* buf, const char* fmt, ...);

// Logging (runtime/printk.cpp).
[[gnu::format(printf, 1, 2)]] int printk(const char* fmt, ...);
[[gnu::format(printf, 1, 2)]] int printk_deferred(const char* fmt, ...);
int board_printk(const char* fmt, va_list args);
int console_set_level(int level);
int log_file_open(const char* path);
void klog_end_startup();
int klog_thread(void* unused);

void warn_at(const char* file, int line, int taint, const char* fmt, ...);
[[noreturn]] void bug_at(const char* file, int line);
[[noreturn, gnu::format(printf, 1, 2)]] void panic(const char* fmt, ...);
void dump_stack();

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
