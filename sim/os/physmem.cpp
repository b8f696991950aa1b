// Physical memory: RAM in one shared-memory file, a frame allocator, and the
// resolution of a physical address to RAM, BAR memory or a register window.
#include <algorithm>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "sim/gpu/pci_function.h"
#include "sim/os/kernel.h"

namespace sim {

static constexpr uint32_t kFramesPerByte = 8;

// --- Memory files kept from one machine for the next -------------------------
//
// Most of what a short test costs the host is page faults: every page of RAM
// or VRAM first touched in a machine's life is a new page of its memory file,
// which the host allocates and clears in the fault (about 6 us a page on the
// build machines, against 0.3 us to clear a page the file holds already).
// Tests boot machine after machine in one process, so a machine's memory
// files, and their mappings of the whole file, outlive it: the next machine
// of the same kind and size takes one back with every page that holds data
// cleared, so it reads as a new file does, and touches those pages without a
// fault.  A file holding too much is not kept (the process would keep it to
// its end); a child process never takes what its parent kept.
namespace {

constexpr size_t kKeptFiles = 4;
constexpr uint64_t kKeptFileMax = 96ull << 20;    // data bytes a kept file may hold
constexpr uint64_t kKeptTotalMax = 192ull << 20;  // and all of them together

struct Kept {
  MemoryKind kind;
  MemoryFile file;
  uint64_t data;
  pid_t pid;
};
Kept g_kept[kKeptFiles];
size_t g_kept_count = 0;

void release(const MemoryFile& f) {
  if (f.host) munmap(f.host, size_t(f.host_bytes));
  if (f.fd >= 0) close(f.fd);
}

// Calls fn(offset, bytes) for every run of the file that holds pages (the
// rest are holes, which read zero); false when the file cannot say.
template <typename Fn>
bool each_data_run(const MemoryFile& f, Fn fn) {
  off64_t at = 0;
  while (uint64_t(at) < f.bytes) {
    const off64_t data = lseek64(f.fd, at, SEEK_DATA);
    if (data < 0) return errno == ENXIO;   // no data past `at`
    off64_t hole = lseek64(f.fd, data, SEEK_HOLE);
    if (hole < 0) return false;
    if (uint64_t(hole) > f.bytes) hole = off64_t(f.bytes);
    if (!fn(uint64_t(data), uint64_t(hole - data))) return false;
    at = hole;
  }
  return true;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

bool clear_file(const MemoryFile& f) {
  static const uint8_t kZeros[64 << 10] = {};
  return each_data_run(f, [&f](uint64_t at, uint64_t bytes) {
    if (f.host && at < f.host_bytes) {
      // Most of the file's pages were reached through the driver's own
      // mappings, not this one: entered in one call, not a host fault each
      // (a host that lacks the call faults them in as before).
      const uint64_t n = bytes < f.host_bytes - at ? bytes : f.host_bytes - at;
      (void)madvise(f.host + at, size_t(n), MADV_POPULATE_WRITE);
      memset(f.host + at, 0, size_t(n));
      at += n, bytes -= n;
    }
    while (bytes) {
      const size_t n = bytes < sizeof kZeros ? size_t(bytes) : sizeof kZeros;
      const ssize_t done = pwrite64(f.fd, kZeros, n, off64_t(at));
      if (done <= 0) return false;
      at += uint64_t(done), bytes -= uint64_t(done);
    }
    return true;
  });
}

// Files a parent process kept are its own: a child unmaps its copies.
void drop_foreign() {
  const pid_t self = getpid();
  size_t n = 0;
  for (size_t i = 0; i < g_kept_count; ++i) {
    if (g_kept[i].pid == self) g_kept[n++] = g_kept[i];
    else release(g_kept[i].file);
  }
  g_kept_count = n;
}

}  // namespace

MemoryFile take_kept_memory(MemoryKind kind, uint64_t bytes) {
  drop_foreign();
  for (size_t i = 0; i < g_kept_count; ++i) {
    if (g_kept[i].kind != kind || g_kept[i].file.bytes != bytes) continue;
    const MemoryFile f = g_kept[i].file;
    for (size_t j = i + 1; j < g_kept_count; ++j) g_kept[j - 1] = g_kept[j];
    --g_kept_count;
    return f;
  }
  return MemoryFile{};
}

void give_back_memory(MemoryKind kind, MemoryFile file) {
  if (file.fd < 0) return;
  drop_foreign();
  // ORV_SIM_KEEP_MEMORY=0: every machine starts on new files, as before.
  static const bool keep = [] {
    const char* v = getenv("ORV_SIM_KEEP_MEMORY");
    return !v || strcmp(v, "0") != 0;
  }();
  if (!keep) {
    release(file);
    return;
  }
  uint64_t data = 0;
  const bool known = each_data_run(file, [&data](uint64_t, uint64_t bytes) {
    data += bytes;
    return true;
  });
  if (!known || data > kKeptFileMax || !clear_file(file)) {
    release(file);
    return;
  }
  // The oldest files make room: the next machine is most like the last.
  uint64_t total = data;
  for (size_t i = 0; i < g_kept_count; ++i) total += g_kept[i].data;
  while (g_kept_count && (g_kept_count == kKeptFiles || total > kKeptTotalMax)) {
    total -= g_kept[0].data;
    release(g_kept[0].file);
    for (size_t j = 1; j < g_kept_count; ++j) g_kept[j - 1] = g_kept[j];
    --g_kept_count;
  }
  g_kept[g_kept_count++] = Kept{kind, file, data, getpid()};
}

uint32_t Kernel::frame_alloc() {
  uint32_t bytes = uint32_t(frame_bitmap.size());
  for (uint32_t i = frame_hint; i < bytes; ++i) {
    uint8_t b = frame_bitmap[i];
    if (b == 0xFF) continue;
    int bit = __builtin_ctz(~b & 0xFF);
    frame_bitmap[i] = uint8_t(b | (1u << bit));
    frame_hint = i;
    --frames_free;
    return (i * kFramesPerByte + bit) * kPage;
  }
  frame_hint = bytes;
  return 0;
}

uint32_t Kernel::frames_alloc_run(uint32_t count) {
  uint32_t groups = count / kFramesPerByte;
  uint32_t bytes = uint32_t(frame_bitmap.size());
  uint32_t run = 0;
  for (uint32_t i = kLowReserved / kPage / kFramesPerByte; i < bytes; ++i) {
    run = frame_bitmap[i] == 0 ? run + 1 : 0;
    if (run == groups) {
      uint32_t first = i + 1 - groups;
      memset(&frame_bitmap[first], 0xFF, groups);
      frames_free -= count;
      return first * kFramesPerByte * kPage;
    }
  }
  return 0;
}

bool Kernel::frame_used(uint32_t phys) const {
  uint32_t f = phys / kPage;
  return phys < ram_bytes && (frame_bitmap[f / 8] >> (f % 8) & 1);
}

void Kernel::frame_free(uint32_t phys) {
  if (phys % kPage || phys >= ram_bytes || phys < kLowReserved) {
    misuse("FreePage(0x%x): not a page of RAM the OS hands out", phys);
    return;
  }
  if (!frame_used(phys)) {
    misuse("FreePage(0x%x): the page is free already", phys);
    return;
  }
  uint32_t f = phys / kPage;
  frame_bitmap[f / 8] = uint8_t(frame_bitmap[f / 8] & ~(1u << (f % 8)));
  if (f / 8 < frame_hint) frame_hint = f / 8;
  if (f / 8 > table_hint) table_hint = f / 8;
  ++frames_free;
}

void Kernel::frame_reserve(uint32_t phys, uint32_t bytes) {
  for (uint32_t a = phys & ~(kPage - 1); a < phys + bytes && a < ram_bytes; a += kPage) {
    uint32_t f = a / kPage;
    if (!(frame_bitmap[f / 8] >> (f % 8) & 1)) --frames_free;
    frame_bitmap[f / 8] = uint8_t(frame_bitmap[f / 8] | (1u << (f % 8)));
  }
}

uint32_t Kernel::frame_alloc_zeroed() {
  uint32_t p = frame_alloc();
  if (p) memset(ram_host + p, 0, kPage);
  return p;
}

uint32_t Kernel::table_frame_alloc() {
  const uint32_t low = kLowReserved / kPage / kFramesPerByte;
  for (uint32_t i = std::min(table_hint, uint32_t(frame_bitmap.size()) - 1); i >= low; --i) {
    uint8_t b = frame_bitmap[i];
    if (b == 0xFF) continue;
    int bit = 31 - __builtin_clz(~b & 0xFFu);
    frame_bitmap[i] = uint8_t(b | (1u << bit));
    table_hint = i;
    --frames_free;
    uint32_t p = (i * kFramesPerByte + bit) * kPage;
    memset(ram_host + p, 0, kPage);
    return p;
  }
  table_hint = 0;
  return 0;
}

Backing Kernel::resolve(uint32_t phys) {
  Backing b;
  if (phys < ram_bytes) {
    b.kind = Backing::Ram;
    b.fd = ram_fd;
    b.offset = phys;
    b.host = ram_host + phys;
    b.extent = ram_bytes - phys;
    return b;
  }
  for (auto& f : pci) {
    for (int i = 0; i < 6; ++i) {
      const PciFunction::Bar& bar = f->bar(i);
      if (bar.kind != PciFunction::Bar::Mem32 && bar.kind != PciFunction::Bar::Mem64) continue;
      uint64_t a = f->bar_address(i);
      if (a == 0 || phys < a || phys - a >= bar.size) continue;
      uint64_t off = phys - a;
      b.extent = bar.size - off;
      if (bar.host) {
        b.kind = Backing::Memory;
        b.fd = bar.fd;
        b.offset = off;
        b.host = bar.host + off;
      } else {
        b.kind = Backing::Registers;
        b.regs = bar.regs;
        b.reg_offset = uint32_t(off);
      }
      return b;
    }
    const PciFunction::Bar& rom = f->rom_bar();
    uint32_t ra = f->rom_address();
    if (f->rom_size() && ra && phys >= ra && phys - ra < f->rom_size()) {
      b.kind = Backing::Memory;
      b.fd = rom.fd;
      b.offset = phys - ra;
      b.host = rom.host + b.offset;
      b.extent = f->rom_size() - b.offset;
      return b;
    }
  }
  return b;
}

uint8_t* Kernel::phys_host(uint32_t phys, uint32_t len) {
  Backing b = resolve(phys);
  if ((b.kind != Backing::Ram && b.kind != Backing::Memory) || b.extent < len) return nullptr;
  return b.host;
}

}  // namespace sim
