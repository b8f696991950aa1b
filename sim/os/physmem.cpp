// Physical memory: RAM in one shared-memory file, a frame allocator, and the
// resolution of a physical address to RAM, BAR memory or a register window.
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "sim/gpu/pci_function.h"
#include "sim/os/kernel.h"

namespace sim {

static constexpr uint32_t kFramesPerByte = 8;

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
