// Register file: dword registers, sub-dword and 64-bit accesses split or merged.
#include "sim/gpu/register_file.h"

#include <string.h>

namespace sim {

namespace {
// A chunk is 4096 bytes and must cover every index that kChunkMask can yield.
constexpr uint32_t kChunkDwords = 1024;
}

RegisterFile::RegisterFile(uint32_t size)
    : size_(size), chunks_((uint64_t(size) + kChunkMask) >> kChunkShift), reset_chunks_(chunks_.size()) {
  // One bit per dword: a 32-bit word covers 128 bytes of registers, so 4096 bytes take 32 words.
  for (std::vector<uint32_t>& bits : hooked_) bits.assign((uint64_t(size) + 127) >> 7, 0);
}

RegisterFile::~RegisterFile() = default;

std::unique_ptr<uint32_t[]> RegisterFile::fresh_chunk() { return std::unique_ptr<uint32_t[]>(new uint32_t[kChunkDwords]()); }

uint32_t RegisterFile::peek_far(uint32_t offset) const {
  auto it = far_values_.find(offset & ~3u);
  return it == far_values_.end() ? 0 : it->second;
}

// Changes the current value as well as the one reset() brings back, and runs no hook.
void RegisterFile::set_reset(uint32_t offset, uint32_t value) {
  if (offset < size_) {
    std::unique_ptr<uint32_t[]>& c = reset_chunks_[offset >> kChunkShift];
    if (!c) c = fresh_chunk();
    c[(offset & kChunkMask) >> 2] = value;
    slot(offset) = value;
    return;
  }
  far_reset_[offset & ~3u] = value;
  far_values_[offset & ~3u] = value;
}

// Copies the contents, so later writes do not reach the image; a chunk never touched stays null
// and stands for zeros.
RegisterFile::Image RegisterFile::image() const {
  Image im;
  im.chunks.resize(chunks_.size());
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (!chunks_[i]) continue;
    im.chunks[i] = fresh_chunk();
    memcpy(im.chunks[i].get(), chunks_[i].get(), kChunkDwords * sizeof(uint32_t));
  }
  im.far = far_values_;
  return im;
}

void RegisterFile::restore(const Image& im) {
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (i < im.chunks.size() && im.chunks[i]) {
      if (!chunks_[i]) chunks_[i] = fresh_chunk();
      memcpy(chunks_[i].get(), im.chunks[i].get(), kChunkDwords * sizeof(uint32_t));
    } else if (chunks_[i]) {
      // A chunk made after the image was taken held zeros then, so it is cleared.
      memset(chunks_[i].get(), 0, kChunkDwords * sizeof(uint32_t));
    }
  }
  far_values_ = im.far;
}

// Every register back to its reset value; a register without one reads 0.
void RegisterFile::reset() {
  for (size_t i = 0; i < chunks_.size(); ++i) {
    if (reset_chunks_[i]) {
      if (!chunks_[i]) chunks_[i] = fresh_chunk();
      memcpy(chunks_[i].get(), reset_chunks_[i].get(), kChunkDwords * sizeof(uint32_t));
    } else if (chunks_[i]) {
      memset(chunks_[i].get(), 0, kChunkDwords * sizeof(uint32_t));
    }
  }
  far_values_ = far_reset_;
}

// The hook bit spares unhooked registers the map lookup; a hook receives the stored value and its
// result is what the reader sees.
[[gnu::always_inline]] inline uint32_t RegisterFile::read32(uint32_t offset) {
  uint32_t stored = peek(offset);
  if (!hooked(kReadHook, offset)) return stored;
  return read_hooked(offset, stored);
}

[[gnu::noinline]] uint32_t RegisterFile::read_hooked(uint32_t offset, uint32_t stored) {
  auto h = read_hooks_.find(offset);
  return h == read_hooks_.end() ? stored : h->second(offset, stored);
}

[[gnu::always_inline]] inline void RegisterFile::write32(uint32_t offset, uint32_t value) {
  // The old value is taken before the store, and the hook runs after it, so a hook can overwrite
  // what was just written.
  uint32_t old = peek(offset);
  poke(offset, value);
  if (hooked(kWriteHook, offset)) write_hooked(offset, value, old);
}

[[gnu::noinline]] void RegisterFile::write_hooked(uint32_t offset, uint32_t value, uint32_t old) {
  auto h = write_hooks_.find(offset);
  if (h != write_hooks_.end()) h->second(offset, value, old);
}

uint64_t RegisterFile::mmio_read(uint32_t offset, unsigned size) {
  ++accesses_;
  if (offset >= size_) return ~0ull;
  uint32_t base = offset & ~3u;
  if (size == 8) return read32(base) | uint64_t(read32(base + 4)) << 32;
  // One byte at 0x102 of a dword holding 0x11223344 shifts by 16 and masks to 0x22.
  uint32_t v = read32(base) >> (8 * (offset & 3));
  return size == 4 ? v : v & ((1u << (8 * size)) - 1);
}

void RegisterFile::mmio_write(uint32_t offset, unsigned size, uint64_t value) {
  ++accesses_;
  if (offset >= size_) return;
  uint32_t base = offset & ~3u;
  if (size == 8) {
    // An aligned 64-bit write with its own hook stores both halves first and runs that hook once,
    // in place of the two dword hooks; otherwise the low dword goes first.
    if (hooked(kWrite64Hook, base) && !(base & 7)) {
      auto h = write64_hooks_.find(base);
      if (h != write64_hooks_.end()) {
        poke(base, uint32_t(value));
        poke(base + 4, uint32_t(value >> 32));
        h->second(base, value);
        return;
      }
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
  // Merges with the stored value through peek, so no read hook runs, while a write hook sees the
  // full dword: 0xAB at 0x101 over 0x11223344 gives 0x1122AB44.
  write32(base, (peek(base) & ~mask) | ((uint32_t(value) << shift) & mask));
}

}  // namespace sim
