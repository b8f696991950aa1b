// Register file: dword registers, sub-dword and 64-bit accesses split or merged.
#include "sim/gpu/register_file.h"

namespace sim {

void RegisterFile::set_reset(uint32_t offset, uint32_t value) {
  reset_[offset & ~3u] = value;
  values_[offset & ~3u] = value;
}

uint32_t RegisterFile::peek(uint32_t offset) const {
  auto it = values_.find(offset & ~3u);
  return it == values_.end() ? 0 : it->second;
}

void RegisterFile::reset() { values_ = reset_; }

uint32_t RegisterFile::read32(uint32_t offset) {
  uint32_t stored = peek(offset);
  auto h = read_hooks_.find(offset);
  return h == read_hooks_.end() ? stored : h->second(offset, stored);
}

void RegisterFile::write32(uint32_t offset, uint32_t value) {
  uint32_t old = peek(offset);
  values_[offset] = value;
  auto h = write_hooks_.find(offset);
  if (h != write_hooks_.end()) h->second(offset, value, old);
}

uint64_t RegisterFile::mmio_read(uint32_t offset, unsigned size) {
  ++accesses_;
  if (offset >= size_) return ~0ull;
  uint32_t base = offset & ~3u;
  if (size == 8) return read32(base) | uint64_t(read32(base + 4)) << 32;
  uint32_t v = read32(base) >> (8 * (offset & 3));
  return size == 4 ? v : v & ((1u << (8 * size)) - 1);
}

void RegisterFile::mmio_write(uint32_t offset, unsigned size, uint64_t value) {
  ++accesses_;
  if (offset >= size_) return;
  uint32_t base = offset & ~3u;
  if (size == 8) {
    auto h = write64_hooks_.find(base);
    if (h != write64_hooks_.end() && !(base & 7)) {
      values_[base] = uint32_t(value);
      values_[base + 4] = uint32_t(value >> 32);
      h->second(base, value);
      return;
    }
    write32(base, uint32_t(value));
    write32(base + 4, uint32_t(value >> 32));
    return;
  }
  if (size == 4) {
    write32(base, uint32_t(value));
    return;
  }
  uint32_t shift = 8 * (offset & 3);
  uint32_t mask = ((1u << (8 * size)) - 1) << shift;
  write32(base, (peek(base) & ~mask) | ((uint32_t(value) << shift) & mask));
}

}  // namespace sim
