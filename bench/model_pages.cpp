// The machine model's page path against the host's: pages per second that
// the model allocates and maps for the kernel (KernelAlloc of one page, as
// the allocator's classes refill; AllocPage + MapPage into kernel space) and
// unmaps again, each page touched once, printed beside anonymous mmap of
// the same size touched the same way; and a program's end freeing its blocks.
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <chrono>
#include <vector>

#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "include/kernel/slab.h"
#include "runtime/os/orvaleos.h"
#include "sim/machine.h"

namespace {

constexpr int kPages = 20000;
constexpr uint32_t kPg = 4096;

template <typename F>
double pages_per_s(int pages, F fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return pages / s;
}

volatile uint8_t sink;

void report(const char* what, double model, double host) {
  printf("%-44s %10.0f pages/s   mmap %10.0f pages/s   (%.1fx)\n", what, model, host, host / model);
}

}  // namespace

int main() {
  sim::MachineConfig config;
  config.memory_mb = 256;
  sim::Machine machine(config);
  machine.run_program([] {
    // Host: one page per mmap call, as the model maps one page per request.
    std::vector<void*> host(kPages);
    const double host_map = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages; ++i) {
        host[i] = mmap(nullptr, kPg, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        static_cast<volatile uint8_t*>(host[i])[0] = 1;
      }
    });
    const double host_unmap = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages; ++i) munmap(host[i], kPg);
    });

    std::vector<void*> blocks(kPages);
    const double alloc = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages; ++i) {
        blocks[i] = KernelAlloc(kPg);
        static_cast<volatile uint8_t*>(blocks[i])[0] = 1;
      }
    });
    const double free_ = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages; ++i) KernelFree(blocks[i]);
    });
    report("KernelAlloc(4096) + first touch", alloc, host_map);
    report("KernelFree", free_, host_unmap);
    // Again, on frames the host has backed already (as in a long run).
    const double again = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages; ++i) {
        blocks[i] = KernelAlloc(kPg);
        static_cast<volatile uint8_t*>(blocks[i])[0] = 1;
      }
    });
    for (int i = 0; i < kPages; ++i) KernelFree(blocks[i]);
    report("KernelAlloc(4096), frames used before", again, host_map);
    // Blocks of 32 pages at once: the model's path for a heap block of whole frame groups.
    const double big = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages / 32; ++i) {
        blocks[i] = KernelAlloc(32 * kPg);
        for (int j = 0; j < 32; ++j) static_cast<volatile uint8_t*>(blocks[i])[j * kPg] = 1;
      }
    });
    for (int i = 0; i < kPages / 32; ++i) KernelFree(blocks[i]);
    report("KernelAlloc(32 x 4096), frames used before", big, host_map);

    auto* space = static_cast<uint8_t*>(AllocKernelSpace(kPages * kPg));
    std::vector<uint32_t> frames(kPages);
    const double map = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages; ++i) {
        frames[i] = AllocPage();
        MapPage(space + i * kPg, frames[i], orv::os::kPagePresent | orv::os::kPageWritable);
        space[i * kPg] = 1;
      }
    });
    const double unmap = pages_per_s(kPages, [&] {
      for (int i = 0; i < kPages; ++i) {
        MapPage(space + i * kPg, 0, 0);
        FreePage(frames[i]);
      }
    });
    FreeKernelSpace(space);
    report("AllocPage + MapPage + first touch", map, host_map);
    report("unmap + FreePage", unmap, host_unmap);

    // The driver's allocator on top: 1 KB objects, four to a page, each
    // written once, against malloc of the same objects.
    orv::identify_boot_cpu();
    if (orv::memory_init() != 0) return;
    constexpr int kObjects = 4 * kPages;
    std::vector<void*> objs(kObjects);
    const double k = pages_per_s(kPages, [&] {
      for (int i = 0; i < kObjects; ++i) {
        objs[i] = orv::kmalloc(1024, orv::GFP_KERNEL);
        static_cast<volatile uint8_t*>(objs[i])[0] = 1;
      }
    });
    // The peer's blocks are freed once measured (untimed), as fresh memory
    // for every round.
    std::vector<void*> peer_blocks(kObjects);
    const double m = pages_per_s(kPages, [&] {
      for (int i = 0; i < kObjects; ++i) {
        void* p = malloc(1024);
        static_cast<volatile uint8_t*>(p)[0] = 1;
        sink = static_cast<uint8_t*>(p)[0];
        peer_blocks[i] = p;
      }
    });
    for (void* p : peer_blocks) free(p);
    printf("%-44s %10.0f pages/s   malloc %8.0f pages/s   (%.1fx)\n", "kmalloc(1024) x 4 per page, first touch", k, m,
           m / k);
  });

  // A program's end with many blocks of program memory (UserAlloc of one
  // page each, touched once): the time from the program's last step until
  // run_program returns, per block, beside a host munmap of one page.
  constexpr int kBlocks = 5000;
  std::vector<void*> host(kBlocks);
  for (auto& h : host) {
    h = mmap(nullptr, kPg, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<volatile uint8_t*>(h)[0] = 1;
  }
  const double host_unmap = pages_per_s(kBlocks, [&] {
    for (void* h : host) munmap(h, kPg);
  });
  std::chrono::steady_clock::time_point last;
  machine.run_program([&] {
    for (int i = 0; i < kBlocks; ++i) static_cast<volatile uint8_t*>(machine.user_alloc(kPg))[0] = 1;
    last = std::chrono::steady_clock::now();
  });
  const double end = kBlocks / std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count();
  report("program end, 5000 one-page blocks", end, host_unmap);
  return 0;
}
