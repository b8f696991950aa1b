// A block of 32-bit device registers: a read returns the last value written
// (or the reset value), and behaviours hang on individual offsets.
#pragma once

#include <stdint.h>

#include <functional>
#include <unordered_map>

#include "sim/gpu/mmio.h"

namespace sim {

class RegisterFile : public MmioHandler {
 public:
  // A read hook gives the value the processor sees (stored: the register's value).
  using ReadHook = std::function<uint32_t(uint32_t offset, uint32_t stored)>;
  // A write hook runs after the value was stored (old: the value before).
  using WriteHook = std::function<void(uint32_t offset, uint32_t value, uint32_t old)>;

  explicit RegisterFile(uint32_t size) : size_(size) {}

  uint32_t size() const { return size_; }
  void set_reset(uint32_t offset, uint32_t value);
  void on_read(uint32_t offset, ReadHook hook) { read_hooks_[offset & ~3u] = std::move(hook); }
  void on_write(uint32_t offset, WriteHook hook) { write_hooks_[offset & ~3u] = std::move(hook); }
  // A 64-bit store at the offset is one event: both dwords are stored, then
  // this hook runs once with the whole value (the 32-bit hooks do not run).
  using Write64Hook = std::function<void(uint32_t offset, uint64_t value)>;
  void on_write64(uint32_t offset, Write64Hook hook) { write64_hooks_[offset & ~7u] = std::move(hook); }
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
  // Model-side access: no hooks run.
  uint32_t peek(uint32_t offset) const;
  void poke(uint32_t offset, uint32_t value) { values_[offset & ~3u] = value; }
  void reset();  // every register back to its reset value
  uint64_t accesses() const { return accesses_; }

  uint64_t mmio_read(uint32_t offset, unsigned size) override;
  void mmio_write(uint32_t offset, unsigned size, uint64_t value) override;

 private:
  uint32_t read32(uint32_t offset);
  void write32(uint32_t offset, uint32_t value);

  uint32_t size_;
  uint64_t accesses_ = 0;
  std::unordered_map<uint32_t, uint32_t> values_;
  std::unordered_map<uint32_t, uint32_t> reset_;
  std::unordered_map<uint32_t, ReadHook> read_hooks_;
  std::unordered_map<uint32_t, WriteHook> write_hooks_;
  std::unordered_map<uint32_t, Write64Hook> write64_hooks_;
};

}  // namespace sim
