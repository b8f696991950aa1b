// The driver's writable data as the process loaded it, and putting it back.
//
// The driver keeps state in its globals for the life of the system: the
// allocator's free lists and page-information table, registered drivers,
// device lists, minors, work queues.  All of it points into the memory of
// the machine it ran on, which goes with that machine.  So when a machine is
// torn down, the driver's data goes back to its load-time image (initialised
// data as loaded, zero-initialised data zero), and the next machine in the
// same process starts a driver that has never run, as a fresh boot would.
//
// The build gives the driver library's data and zero-initialised data
// sections of their own (orv_driver_data, orv_driver_bss), whose bounds the
// linker provides.  A program linked without them restores nothing.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "sim/os/kernel.h"

extern "C" {
extern char __start_orv_driver_data[] __attribute__((weak));
extern char __stop_orv_driver_data[] __attribute__((weak));
extern char __start_orv_driver_bss[] __attribute__((weak));
extern char __stop_orv_driver_bss[] __attribute__((weak));
}

namespace sim {

namespace {

unsigned char* g_data_image = nullptr;
size_t g_data_bytes = 0;

// The sanitizer's red zones between the driver's globals are poisoned, so
// the copies go byte by byte past its checks (volatile, so the compiler does
// not turn the loops into library calls, which it would check).  A word is
// stored only where it differs: most of the driver's data is tables no run
// writes, and a page of them left unwritten stays the program file's page
// (no copy of it for the process, no fault, no store).  The loops also go
// without the undefined-behaviour checks and the fuzzer's coverage counters
// of every comparison, which made them about a tenth of a short machine's
// life.
#if defined(__clang__)
#define ORV_PLAIN_LOOP __attribute__((no_sanitize("address", "undefined", "coverage"), noinline))
#else
#define ORV_PLAIN_LOOP __attribute__((no_sanitize("address", "undefined"), noinline))
#endif
ORV_PLAIN_LOOP void copy_bytes(volatile unsigned char* to,
                                                            const volatile unsigned char* from, size_t n) {
  size_t i = 0;
  if ((reinterpret_cast<uintptr_t>(to) | reinterpret_cast<uintptr_t>(from)) % 8 == 0) {
    for (; i + 8 <= n; i += 8) {
      auto* t = reinterpret_cast<volatile uint64_t*>(to + i);
      const uint64_t v = *reinterpret_cast<const volatile uint64_t*>(from + i);
      if (*t != v) *t = v;
    }
  }
  for (; i < n; ++i)
    if (to[i] != from[i]) to[i] = from[i];
}

ORV_PLAIN_LOOP void zero_bytes(volatile unsigned char* to, size_t n) {
  size_t i = 0;
  if (reinterpret_cast<uintptr_t>(to) % 8 == 0)
    for (; i + 8 <= n; i += 8) {
      auto* t = reinterpret_cast<volatile uint64_t*>(to + i);
      if (*t) *t = 0;
    }
  for (; i < n; ++i)
    if (to[i]) to[i] = 0;
}

// Before main: the driver has no dynamic initialisers, so its data is still
// exactly what the program file holds.
[[gnu::constructor]] void save_driver_image() {
  if (!__start_orv_driver_data || +__stop_orv_driver_data <= +__start_orv_driver_data) return;
  const size_t n = size_t(__stop_orv_driver_data - __start_orv_driver_data);
  g_data_image = static_cast<unsigned char*>(malloc(n));
  if (!g_data_image) return;
  copy_bytes(g_data_image, reinterpret_cast<unsigned char*>(__start_orv_driver_data), n);
  g_data_bytes = n;
}

}  // namespace

void driver_image_restore() {
  if (g_data_image)
    copy_bytes(reinterpret_cast<unsigned char*>(__start_orv_driver_data), g_data_image, g_data_bytes);
  if (__start_orv_driver_bss && +__stop_orv_driver_bss > +__start_orv_driver_bss)
    zero_bytes(reinterpret_cast<unsigned char*>(__start_orv_driver_bss),
               size_t(__stop_orv_driver_bss - __start_orv_driver_bss));
}

}  // namespace sim
