// snprintf of typical log lines: the driver's formatter against the host C
// library's in the same run.  Prints both times and their ratio (driver time
// divided by host time: below 1 means the driver's formatter is faster).
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "bench/bench_status.h"
#include "include/kernel/printk.h"
#include "include/kernel/siphash.h"
#include "sim/machine.h"

#pragma GCC diagnostic ignored "-Wformat"

namespace {

double now_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct line_args {
  int crtc;
  unsigned vblank;
  unsigned reg;
  const char* name;
  void* ptr;
  int err;
};

template <typename F>
double run(F fmt, const line_args* args, int n, int rounds, unsigned* sink) {
  char buf[256];
  double t0 = now_s();
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i < n; ++i) *sink += static_cast<unsigned>(fmt(buf, sizeof(buf), args[i]));
  return now_s() - t0;
}

// The lines, in the shapes the driver prints most.
#define LINE1 "[drm] [CRTC:%d:%s] vblank %u, reg 0x%08x\n"
#define LINE2 "zeduve: %s: ring %d test failed (%d), scratch 0x%x\n"
#define LINE3 "orvdrm: %s bo %p size %u domain %x\n"
#define LINE4 "orv: thread %u mapped %u pages at %p (%s)\n"

int orv_lines(char* buf, size_t size, const line_args& a) {
  return orv::snprintf(buf, size, LINE1, a.crtc, a.name, a.vblank, a.reg) +
         orv::snprintf(buf, size, LINE2, a.name, a.crtc, a.err, a.reg) +
         orv::snprintf(buf, size, LINE3, a.name, a.ptr, a.vblank, a.reg) +
         orv::snprintf(buf, size, LINE4, a.vblank, a.reg & 0xfff, a.ptr, a.name);
}

int host_lines(char* buf, size_t size, const line_args& a) {
  return ::snprintf(buf, size, LINE1, a.crtc, a.name, a.vblank, a.reg) +
         ::snprintf(buf, size, LINE2, a.name, a.crtc, a.err, a.reg) +
         ::snprintf(buf, size, LINE3, a.name, a.ptr, a.vblank, a.reg) +
         ::snprintf(buf, size, LINE4, a.vblank, a.reg & 0xfff, a.ptr, a.name);
}

}  // namespace

int measure() {
  static const char* names[] = {"crtc-0", "gfx", "DP-1", "sdma0", "vram", "HDMI-A-1", "kiq_2.1.0", "gtt"};
  constexpr int n = 64;
  line_args args[n];
  uint32_t x = 12345;
  for (int i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    args[i] = {static_cast<int>(x % 6), x >> 8, x, names[i % 8],
               reinterpret_cast<void*>(static_cast<uintptr_t>(0x80000000u + (x & 0xfffff0))),
               -static_cast<int>(x % 130)};
  }
  unsigned sink = 0;
  const int rounds = bench::scaled(20000);
  run(orv_lines, args, n, rounds / 10, &sink);  // warm up
  run(host_lines, args, n, rounds / 10, &sink);
  double t_orv = 1e30, t_host = 1e30;
  // The best of five; the short run takes one.
  for (int rep = 0; rep < (bench::short_run() ? 1 : 5); ++rep) {
    double a = run(orv_lines, args, n, rounds, &sink);
    double b = run(host_lines, args, n, rounds, &sink);
    if (a < t_orv) t_orv = a;
    if (b < t_host) t_host = b;
  }
  double lines = 4.0 * n * rounds;
  printf("driver snprintf: %.1f ns/line\n", t_orv / lines * 1e9);
  printf("host   snprintf: %.1f ns/line\n", t_host / lines * 1e9);
  printf("ratio snprintf of a log line | driver %.1f ns | host %.1f ns | %.2f\n", t_orv / lines * 1e9,
         t_host / lines * 1e9, t_orv / t_host);
  return sink == 0xdeadbeef;  // keeps the work alive
}

int main() {
  // The formatting runs on a thread of a simulated machine, after the key
  // set-up, so "%p" prints hashes as it does after start-up.
  sim::Machine m;
  int r = 0;
  m.run_program([&] {
    orv::initialize_ptr_random();
    r = measure();
  });
  return r;
}
