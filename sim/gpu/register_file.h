// A block of 32-bit device registers: a read returns the last value written
// (or the reset value), and behaviours hang on individual offsets.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sim/gpu/mmio.h"

namespace sim {

class RegisterFile : public MmioHandler {
 public:
  // A read hook gives the value the processor sees (stored: the register's value).
  using ReadHook = std::function<uint32_t(uint32_t offset, uint32_t stored)>;
  // A write hook runs after the value was stored (old: the value before).
  using WriteHook = std::function<void(uint32_t offset, uint32_t value, uint32_t old)>;

  explicit RegisterFile(uint32_t size);
  ~RegisterFile() override;
  RegisterFile(const RegisterFile&) = delete;
  RegisterFile& operator=(const RegisterFile&) = delete;

  uint32_t size() const { return size_; }
  void set_reset(uint32_t offset, uint32_t value);
  void on_read(uint32_t offset, ReadHook hook) {
    mark(kReadHook, offset);
    read_hooks_[offset & ~3u] = std::move(hook);
  }
  void on_write(uint32_t offset, WriteHook hook) {
    mark(kWriteHook, offset);
    write_hooks_[offset & ~3u] = std::move(hook);
  }
  // A 64-bit store at the offset is one event: both dwords are stored, then
  // this hook runs once with the whole value (the 32-bit hooks do not run).
  using Write64Hook = std::function<void(uint32_t offset, uint64_t value)>;
  void on_write64(uint32_t offset, Write64Hook hook) {
    mark(kWrite64Hook, offset & ~7u);
    write64_hooks_[offset & ~7u] = std::move(hook);
  }
  // The hooks now on an offset (empty when none), for a model that takes
  // over an offset only for a while and hands the other writes on.
  WriteHook write_hook(uint32_t offset) const {
    const auto it = write_hooks_.find(offset & ~3u);
    return it == write_hooks_.end() ? WriteHook() : it->second;
  }
  Write64Hook write64_hook(uint32_t offset) const {
    const auto it = write64_hooks_.find(offset & ~7u);
    return it == write64_hooks_.end() ? Write64Hook() : it->second;
  }
  // Model-side access: no hooks run.  The small accessors here are always
  // inlined: the sanitizers' object-size checks make each too costly for the
  // inliner otherwise, and a call per register access was a tenth of a
  // register-polling loop's time.
  [[gnu::always_inline]] uint32_t peek(uint32_t offset) const {
    if (offset < size_) {
      const uint32_t* c = chunks_[offset >> kChunkShift].get();
      return c ? c[(offset & kChunkMask) >> 2] : 0;
    }
    return peek_far(offset);
  }
  [[gnu::always_inline]] void poke(uint32_t offset, uint32_t value) {
    if (offset < size_)
      slot(offset) = value;
    else
      far_values_[offset & ~3u] = value;
  }
  void reset();  // every register back to its reset value
  // Every register's value now (an image a later restore goes back to: the
  // chip's state at power-on, with what its models set up then).
  struct Image {
    std::vector<std::unique_ptr<uint32_t[]>> chunks;
    std::unordered_map<uint32_t, uint32_t> far;
  };
  Image image() const;
  void restore(const Image& image);
  uint64_t accesses() const { return accesses_; }

  uint64_t mmio_read(uint32_t offset, unsigned size) override;
  void mmio_write(uint32_t offset, unsigned size, uint64_t value) override;

 private:
  uint32_t read32(uint32_t offset);
  void write32(uint32_t offset, uint32_t value);
  // The hooks' look-ups, out of line so that an access to a register without
  // a hook sets up no frame for them.
  uint32_t read_hooked(uint32_t offset, uint32_t stored);
  void write_hooked(uint32_t offset, uint32_t value, uint32_t old);

  // The registers inside the file's size are chunks of 1,024 dwords, made
  // at a chunk's first store (a chunk never stored reads all zero); the
  // hooks' presence is a bit per dword, so an access to a register without
  // a hook makes no look-up.  Offsets past the size (only the model's own
  // peeks and pokes reach them) keep a map.
  static constexpr uint32_t kChunkShift = 12, kChunkMask = (1u << kChunkShift) - 1;
  enum HookKind { kReadHook, kWriteHook, kWrite64Hook, kHookKinds };
  [[gnu::always_inline]] uint32_t& slot(uint32_t offset) {
    std::unique_ptr<uint32_t[]>& c = chunks_[offset >> kChunkShift];
    if (!c) c = fresh_chunk();
    return c[(offset & kChunkMask) >> 2];
  }
  static std::unique_ptr<uint32_t[]> fresh_chunk();
  uint32_t peek_far(uint32_t offset) const;
  [[gnu::always_inline]] void mark(HookKind kind, uint32_t offset) {
    if (offset < size_) hooked_[kind][offset >> 7] |= uint32_t{1} << (offset >> 2 & 31);
  }
  [[gnu::always_inline]] bool hooked(HookKind kind, uint32_t offset) const {
    return offset >= size_ || (hooked_[kind][offset >> 7] >> (offset >> 2 & 31) & 1);
  }

  uint32_t size_;
  uint64_t accesses_ = 0;
  std::vector<std::unique_ptr<uint32_t[]>> chunks_;
  std::vector<std::unique_ptr<uint32_t[]>> reset_chunks_;
  std::vector<uint32_t> hooked_[kHookKinds];
  std::unordered_map<uint32_t, uint32_t> far_values_;
  std::unordered_map<uint32_t, uint32_t> far_reset_;
  std::unordered_map<uint32_t, ReadHook> read_hooks_;
  std::unordered_map<uint32_t, WriteHook> write_hooks_;
  std::unordered_map<uint32_t, Write64Hook> write64_hooks_;
};

}  // namespace sim
