// Video memory: a memory file of the chip's whole size, of which only the BAR
// window is mapped into the simulated machine (so the 32-bit build works with
// large VRAM), and the layout record of what the board keeps where.  The
// model's own accesses go through one mapping of the whole file where the
// host has the address space for it (64-bit hosts), else through the file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

class Vram {
 public:
  explicit Vram(uint64_t bytes);
  ~Vram();
  Vram(const Vram&) = delete;
  Vram& operator=(const Vram&) = delete;

  uint64_t size() const { return size_; }
  int fd() const { return fd_; }
  // Offset accessors over the whole VRAM; out-of-range accesses read 0 and
  // write nothing (and return false).
  bool read(uint64_t offset, void* out, uint64_t bytes) const;
  bool write(uint64_t offset, const void* in, uint64_t bytes);
  uint32_t read32(uint64_t offset) const;
  // The bytes [offset, offset + bytes) in place, for a model that keeps
  // structures in VRAM; null when out of range.  Without the whole mapping
  // (32-bit hosts) the range comes through a window of the file mapped on
  // demand; the last kSpanWindows windows stay mapped, so a pointer holds
  // while the caller asks for fewer than that many other windows.
  uint8_t* span(uint64_t offset, uint64_t bytes) const;
  void write32(uint64_t offset, uint32_t value);
  // A mapping of the file's first `bytes` for the GPU's BAR window (null
  // when it cannot be made).  It belongs to the file and goes with it into
  // the next board's hands, so pages the last board's BAR showed (its boot
  // framebuffer) are not faulted in anew by each board.
  uint8_t* bar_window(uint64_t bytes);

 private:
  uint64_t size_;
  int fd_ = -1;
  uint8_t* map_ = nullptr;   // the whole file, or null: pread/pwrite
  // Without the whole mapping: the BAR window's own mapping of the start.
  uint8_t* bar_map_ = nullptr;
  uint64_t bar_bytes_ = 0;
  // The on-demand windows of span(), most recently used first.
  static constexpr uint64_t kSpanChunk = 1ull << 20;
  static constexpr size_t kSpanWindows = 16;
  struct Window {
    uint64_t offset = 0, bytes = 0;
    uint8_t* map = nullptr;
  };
  mutable Window windows_[kSpanWindows];
};

// Where the board keeps things in VRAM.  Regions never overlap and lie
// inside VRAM; the boot framebuffer must also lie inside the BAR window.
class VramLayout {
 public:
  struct Region {
    std::string name;
    uint64_t offset, size;
  };
  VramLayout(uint64_t vram_bytes, uint64_t bar_bytes) : vram_(vram_bytes), bar_(bar_bytes) {}
  // False (and no change) for an empty region, one outside VRAM, or one that
  // overlaps a region already placed.
  bool add(const std::string& name, uint64_t offset, uint64_t size);
  const Region* find(const std::string& name) const;
  const std::vector<Region>& regions() const { return regions_; }
  uint64_t bar_bytes() const { return bar_; }

  // The board's default: the video-BIOS copy at 0, the boot framebuffer
  // above it, the firmware reservation below the discovery table, which
  // takes the top of VRAM.
  static constexpr uint64_t kVbiosBytes = 1ull << 20;
  static constexpr uint64_t kBootFbOffset = kVbiosBytes;
  static constexpr uint64_t kBootFbBytes = 32ull << 20;
  static constexpr uint64_t kDiscoveryBytes = 64ull << 10;
  static constexpr uint64_t kFwReservedBytes = 1ull << 20;
  void add_defaults();

 private:
  uint64_t vram_, bar_;
  std::vector<Region> regions_;
};

}  // namespace sim
