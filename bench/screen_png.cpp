// What the screen-comparing scenarios pay per picture: the kernel's screen
// read back (Machine::screen_pixels) and a scanout picture written as a PNG
// file and read again, at 1024 x 768 and 1920 x 1080, in pictures per second
// and megabytes of pixels per second of the measuring thread's processor
// time (a loaded host changes it less than the wall clock).
#include <stdint.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_status.h"
#include "sim/gpu/display/dce_scanout.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"

namespace {

double now_s() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void report(const char* what, uint32_t w, uint32_t h, int rounds, double s) {
  const double mb = double(w) * h * 4 / 1e6;
  printf("%-28s %4ux%-4u %8.1f pictures/s %9.1f MB/s\n", what, w, h, rounds / s, rounds * mb / s);
}

bool run(uint32_t w, uint32_t h, int rounds) {
  sim::MachineConfig c;
  c.screen_width = w;
  c.screen_height = h;
  c.pci.push_back(sim::make_gpu(0x73BF));
  sim::Machine m(c);
  uint32_t sw = 0, sh = 0;
  std::vector<uint32_t> px;
  double t0 = now_s();
  for (int i = 0; i < rounds; ++i) px = m.screen_pixels(&sw, &sh);
  report("screen_pixels", w, h, rounds, now_s() - t0);
  if (sw != w || sh != h || px.size() != size_t(w) * h || px[size_t(w) + 1] != sim::desktop_pixel(1, 1, w, h)) return false;

  sim::ScanoutPicture pic;
  pic.width = w;
  pic.height = h;
  pic.pixels = px;
  const std::string path = "/tmp/bench_screen_png_" + std::to_string(getpid()) + ".png";
  std::vector<uint32_t> back;
  uint32_t bw = 0, bh = 0;
  bool ok = true;
  double write_s = 0, read_s = 0;
  for (int i = 0; i < rounds && ok; ++i) {
    t0 = now_s();
    ok = sim::write_png(pic, path);
    const double t1 = now_s();
    ok = ok && sim::read_png(path, &bw, &bh, &back);
    read_s += now_s() - t1;
    write_s += t1 - t0;
  }
  unlink(path.c_str());
  if (!ok || back != px) return false;
  report("write_png", w, h, rounds, write_s);
  report("read_png", w, h, rounds, read_s);
  return true;
}

}  // namespace

int main() {
  const bool ok = run(1024, 768, 20) && run(1920, 1080, 10);
  if (!ok) {
    printf("the picture did not come back as it went\n");
    bench::failed = true;
  }
  bench::completed = true;
  return bench::exit_code();
}
