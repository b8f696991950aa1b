// The kernel's life: power-on in the order the parts depend on each other,
// and teardown (every thread stopped and joined, then the memory released).
#include "sim/os/kernel.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#include "sim/gpu/pci_function.h"

#if defined(__i386__) && !defined(ORV_ASAN) && defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sim {

#if defined(__i386__) && !defined(ORV_ASAN) && defined(__GLIBC__)
// The 32-bit C library maps every block above 512 KB afresh and unmaps it
// when freed, so each picture, screen copy or PNG buffer of a desktop test
// (8 MB at 1920x1080) cost the host a fault for every page, every time: most
// of those tests' system time.  Blocks come from the heap instead (which the
// library still leaves for a mapping when the heap cannot grow, and for a
// thread's own arena), and the heap keeps what was freed for the next one.
[[gnu::constructor]] static void keep_large_blocks_in_the_heap() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}
#endif

Kernel* g_kernel = nullptr;
constinit thread_local Context* t_ctx = nullptr;

void fatal(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fprintf(stderr, "sim: fatal: ");
  vfprintf(stderr, fmt, ap);
  fprintf(stderr, "\n");
  va_end(ap);
  abort();
}

void misuse(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  fprintf(stderr, "sim: misuse: %s\n", buf);
  if (g_kernel) {
    g_kernel->misuses.push_back(buf);
    if (g_kernel->config.abort_on_misuse) abort();
  }
}

void service_without_thread() { fatal("an OS service was called from a host thread that is no OS thread"); }

// In a 32-bit process the address space is small, and the emulator places a
// new mapping below the last one it placed, wherever the earlier ones went:
// machines booted one after another in one process would scatter their RAM
// and BAR windows over it until no hole fits the next machine's RAM (a 768 MB
// machine after five 256 MB ones with a GPU each found none).  There the
// model's large windows are therefore placed first fit from the kernel
// range's end upwards, so each machine takes the places the one before gave
// back, and anywhere else only when that space is taken.
void* host_map_shared(int fd, uint64_t bytes) {
#if defined(__i386__) && !defined(ORV_ASAN)
  constexpr uint64_t kStep = 16u << 20, kTop = uint64_t(1) << 32;
  if (bytes >= kStep) {
    for (uint64_t at = kKernelEnd; at + bytes <= kTop; at += kStep) {
      void* want = reinterpret_cast<void*>(uintptr_t(at));
      void* p = mmap(want, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED_NOREPLACE, fd, 0);
      if (p == want) return p;
      if (p != MAP_FAILED) munmap(p, size_t(bytes));  // a kernel that took the flag as a hint
    }
  }
#endif
  return mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

Kernel::Kernel(const MachineConfig& cfg) : config(cfg) {
  if (g_kernel) fatal("a second sim::Machine while one exists");
  g_kernel = this;
  t_ctx = &controller;
  owner = &controller;

  if (const char* f = getenv("ORV_SIM_COST_TRACE"); f && *f) {
    cost_trace_file = f;
    cost_tracing = true;
  }
  uint32_t mb = config.memory_mb;
  if (mb < 16 || mb > 3072) fatal("memory_mb must lie between 16 and 3072, not %u", mb);
  ram_bytes = mb << 20;
  const MemoryFile kept = take_kept_memory(MemoryKind::Ram, ram_bytes);
  if (kept.fd >= 0) {
    ram_fd = kept.fd;
    ram_host = kept.host;
  } else {
    ram_fd = memfd_create("orv-ram", 0);
    if (ram_fd < 0 || ftruncate(ram_fd, ram_bytes) != 0) fatal("cannot create %u MB of RAM", mb);
    void* host = host_map_shared(ram_fd, ram_bytes);
    if (host == MAP_FAILED) fatal("cannot map %u MB of RAM", mb);
    ram_host = static_cast<uint8_t*>(host);
  }
  frame_bitmap.assign(ram_bytes / kPage / 8, 0);
  // A kept file was cleared through the model's mapping, which holds its pages.
  frame_junked.assign(ram_bytes / kPage / 8, kept.fd >= 0 ? 0xFF : 0);
  frame_host_held.assign(ram_bytes / kPage / 8, kept.fd >= 0 ? 0xFF : 0);
  frames_free = ram_bytes / kPage;
  frame_hint = 0;
  table_hint = uint32_t(frame_bitmap.size()) - 1;
  frame_reserve(0, kLowReserved);
  {
    uint64_t a = config.cpu_hz, b = 1'000'000'000;
    while (b) a = std::exchange(b, a % b);  // a: the greatest common divisor
    tsc_per_ns_num = a ? config.cpu_hz / a : 0;
    tsc_per_ns_den = a ? 1'000'000'000 / a : 1;
  }
  rdrand_state = config.seed * 0x9E3779B97F4A7C15ull + 1;
  preempt_rng = config.seed * 0xD1B54A32D192ED03ull + 7;
  set_preemption(config.preempt_every);
  port_map.assign(65536, -1);

  // The firmware's tables take the top of RAM before the page tables, which
  // come from the top down, are made.
  acpi_init();
  vmem_init();
  auto kp = std::make_unique<Process>();
  kp->kernel = true;
  kp->pd = kernel_pd;
  processes.push_back(std::move(kp));
  kernel_process = processes.back().get();

  idle = create_thread(kernel_process, [this] {
    for (;;) {
      deliver_irqs(idle);
      block(idle, WaitKind::Idle, kNever);
    }
  }, "OS/IDLE", true);
  idle->state = ThreadState::Blocked;
  idle->wait = WaitKind::Idle;

  files_init();
  pci_init();
  display_init();
  update_next_check();
}

Kernel::~Kernel() {
  kill_all();
  if (cost_tracing) {
    FILE* f = fopen(cost_trace_file.c_str(), "w");
    if (!f || fwrite(cost_trace.data(), 1, cost_trace.size(), f) != cost_trace.size() || fclose(f) != 0)
      fatal("cannot write the cost trace %s", cost_trace_file.c_str());
  }
  for (auto& f : pci) f->detach();
  files_fini();
  vmem_fini();
  // No mapping but the model's own is left: the next machine may take it.
  give_back_memory(MemoryKind::Ram, MemoryFile{ram_fd, ram_host, ram_bytes, ram_bytes});
  g_kernel = nullptr;
  t_ctx = nullptr;
  // The driver's globals point into the memory that just went: the next
  // machine starts the driver as never run.
  driver_image_restore();
}

}  // namespace sim
