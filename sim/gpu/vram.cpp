// VRAM memory file and layout record.
#include "sim/gpu/vram.h"

#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "sim/os/kernel.h"

namespace sim {

// Either the whole file ends up mapped in map_, or map_ stays null and every accessor takes its
// slower path through the file.
Vram::Vram(uint64_t bytes) : size_(bytes) {
  // An earlier board's file of the same size, cleared, if one was kept.
  const MemoryFile kept = take_kept_memory(MemoryKind::Vram, bytes);
  if (kept.fd >= 0) {
    fd_ = kept.fd;
    if (kept.host && kept.host_bytes == bytes) {
      map_ = kept.host;
    } else {
      bar_map_ = kept.host;
      bar_bytes_ = kept.host_bytes;
    }
    return;
  }
  fd_ = memfd_create("orv-vram", 0);
  if (fd_ < 0 || ftruncate64(fd_, off64_t(bytes)) != 0) fatal("cannot create %llu bytes of VRAM", (unsigned long long)bytes);
  if (sizeof(void*) == 8) {
    void* p = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd_, 0);
    // A failed mapping is not fatal, since the file descriptor alone is enough to work with.
    if (p != MAP_FAILED) map_ = static_cast<uint8_t*>(p);
  }
}

// The span windows are unmapped here because only the file and its one main mapping are handed on
// to a later board.
Vram::~Vram() {
  for (Window& w : windows_)
    if (w.map) munmap(w.map, size_t(w.bytes));
  if (map_) give_back_memory(MemoryKind::Vram, MemoryFile{fd_, map_, size_, size_});
  else give_back_memory(MemoryKind::Vram, MemoryFile{fd_, bar_map_, size_, bar_bytes_});
}

uint8_t* Vram::bar_window(uint64_t bytes) {
  if (bytes > size_) return nullptr;
  if (map_) return map_;
  if (bar_map_ && bar_bytes_ == bytes) return bar_map_;
  // Asking for another size unmaps the old window, so pointers from the earlier call become
  // invalid.
  if (bar_map_) munmap(bar_map_, size_t(bar_bytes_));
  bar_map_ = nullptr;
  bar_bytes_ = 0;
  void* p = host_map_shared(fd_, bytes);
  if (p == MAP_FAILED) return nullptr;
  bar_map_ = static_cast<uint8_t*>(p);
  bar_bytes_ = bytes;
  return bar_map_;
}

uint8_t* Vram::span(uint64_t offset, uint64_t bytes) const {
  // Subtracting after the first test keeps the check right for huge values, where offset + bytes
  // could wrap around.
  if (offset > size_ || bytes > size_ - offset) return nullptr;
  if (map_) return map_ + offset;
  // A window of whole chunks around the range, reused while it covers it.
  size_t hit = kSpanWindows;
  for (size_t i = 0; i < kSpanWindows && hit == kSpanWindows; ++i) {
    const Window& w = windows_[i];
    if (w.map && offset >= w.offset && offset + bytes <= w.offset + w.bytes) hit = i;
  }
  if (hit == kSpanWindows) {
    const uint64_t first = offset / kSpanChunk * kSpanChunk;
    // Rounding out to 1 MiB chunks lets a range cross a boundary: 0x20 bytes at 0xFFFF0 map 0 to
    // 0x200000.
    uint64_t end = (offset + bytes + kSpanChunk - 1) / kSpanChunk * kSpanChunk;
    if (end == first) end = first + kSpanChunk;   // an empty range on a chunk boundary
    if (end > size_) end = size_;
    // An empty range at the very end of a VRAM made of whole chunks has nothing to map and gives
    // null.
    if (end <= first || end - first > SIZE_MAX) return nullptr;
    // The new window is mapped before an old one is dropped, so a failure leaves the existing
    // windows and their pointers intact.
    void* p = mmap64(nullptr, size_t(end - first), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, off64_t(first));
    if (p == MAP_FAILED) return nullptr;
    hit = kSpanWindows - 1;   // the least recently used one goes
    Window& old = windows_[hit];
    if (old.map) munmap(old.map, size_t(old.bytes));
    old = Window{first, end - first, static_cast<uint8_t*>(p)};
  }
  const Window w = windows_[hit];
  // Moving the hit to the front keeps the array in order of use, which is what makes the last slot
  // the one to evict.
  for (size_t i = hit; i > 0; --i) windows_[i] = windows_[i - 1];
  windows_[0] = w;
  return w.map + (offset - w.offset);
}

bool Vram::read(uint64_t offset, void* out, uint64_t bytes) const {
  if (offset > size_ || bytes > size_ - offset) {
    // The whole buffer is cleared even if only its tail lies outside VRAM; no partial data is
    // returned.
    memset(out, 0, bytes);
    return false;
  }
  if (map_) {
    memcpy(out, map_ + offset, bytes);
    return true;
  }
  auto* p = static_cast<uint8_t*>(out);
  while (bytes) {
    // One call may transfer fewer bytes than asked, so the loop advances until all have arrived.
    ssize_t n = pread64(fd_, p, bytes, off64_t(offset));
    if (n <= 0) fatal("VRAM read at 0x%llx failed", (unsigned long long)offset);
    p += n, offset += uint64_t(n), bytes -= uint64_t(n);
  }
  return true;
}

bool Vram::write(uint64_t offset, const void* in, uint64_t bytes) {
  // A range that crosses the end is refused whole, with no bytes written.
  if (offset > size_ || bytes > size_ - offset) return false;
  if (map_) {
    memcpy(map_ + offset, in, bytes);
    return true;
  }
  auto* p = static_cast<const uint8_t*>(in);
  while (bytes) {
    ssize_t n = pwrite64(fd_, p, bytes, off64_t(offset));
    if (n <= 0) fatal("VRAM write at 0x%llx failed", (unsigned long long)offset);
    p += n, offset += uint64_t(n), bytes -= uint64_t(n);
  }
  return true;
}

uint32_t Vram::read32(uint64_t offset) const {
  uint32_t v = 0;
  read(offset, &v, 4);
  return v;
}

void Vram::write32(uint64_t offset, uint32_t value) { write(offset, &value, 4); }

bool VramLayout::add(const std::string& name, uint64_t offset, uint64_t size) {
  // The size test is written as a subtraction so that the sums in the overlap test below cannot
  // wrap. Regions are half-open, so one may start exactly where another ends.
  if (size == 0 || offset > vram_ || size > vram_ - offset) return false;
  for (const Region& r : regions_)
    if (offset < r.offset + r.size && r.offset < offset + size) return false;
  regions_.push_back({name, offset, size});
  return true;
}

// The pointer goes into the vector, so a later add() may invalidate it.
const VramLayout::Region* VramLayout::find(const std::string& name) const {
  for (const Region& r : regions_)
    if (r.name == name) return &r;
  return nullptr;
}

void VramLayout::add_defaults() {
  add("vbios", 0, kVbiosBytes);
  // The framebuffer is cut to fit the BAR: a 16 MiB BAR leaves 15 MiB above the BIOS copy. Results
  // of add() are ignored here, so a region that overlaps an earlier one is left out and find()
  // returns null for it.
  add("boot_fb", kBootFbOffset, kBootFbBytes < bar_ - kBootFbOffset ? kBootFbBytes : bar_ - kBootFbOffset);
  add("discovery", vram_ - kDiscoveryBytes, kDiscoveryBytes);
  add("fw_reserved", vram_ - kDiscoveryBytes - kFwReservedBytes, kFwReservedBytes);
}

}  // namespace sim
