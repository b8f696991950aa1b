// VI boards for the GFX8 block's tests: a board of a device id with its
// firmware folder (the graphics block's files among them), scratch copies
// of the booted device record with another chip, and a recorder of the
// register writes the GPU model sees.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/gfx8_firmware.h"
#include "sim/gpu/engines/gc_v8_model.h"
#include "tests/allowed_error_lines.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gfx8_test {

using orv::u32;
using orv::zeduve_device;

inline constexpr uint16_t kRuzor = 0x6900, kVivur = 0x6920, kDuva = 0x7300, kZozedez = 0x9870, kRerado = 0x98E4,
                          kDeduzuv10 = 0x67DF, kDeduzuv11 = 0x67FF, kDeduzuv12 = 0x699F;

struct Gfx8Board : zt::Board {
  explicit Gfx8Board(uint16_t device, uint8_t revision = 0) : zt::Board(config(device, revision)) {}
  static zt::BoardConfig config(uint16_t device, uint8_t revision) {
    zt::BoardConfig c;
    c.device = device;
    c.revision = revision;
    return c;
  }
  sim::GcV8Model& gc() { return *gpu->gc_v8(); }
  u32 reg(u32 dword) { return gpu->regs().peek(4 * dword); }
  void poke(u32 dword, u32 v) { gpu->regs().poke(4 * dword, v); }
  // The chip's firmware files (with options) under their OS paths.
  void write_gfx8_files(u32 chip, const sim::fixtures::Gfx8FwOptions& o = {}) {
    for (const auto& f : sim::fixtures::gfx8_chip_files(chip, o)) machine->write_file(f.first, f.second);
  }
  void no_errors() {
    for (const std::string& l : lines_with("ERROR")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  }
};

// A scratch copy of the booted record with another chip; its graphics
// record starts blank.
struct Scratch {
  explicit Scratch(u32 chip, bool apu = false) {
    d = static_cast<zeduve_device*>(orv::kzalloc(sizeof(zeduve_device), orv::GFP_KERNEL));
    std::memcpy(static_cast<void*>(d), zt::Board::adev(), sizeof(zeduve_device));
    std::memset(static_cast<void*>(&d->gfx), 0, sizeof(d->gfx));
    std::memset(static_cast<void*>(&d->firmware.ucode), 0, sizeof(d->firmware.ucode));
    d->firmware.fw_size = 0;
    d->asic_type = chip;
    d->flags = (d->flags & ~0xFFFFu & ~orv::ZEDUVE_IS_APU) | chip | (apu ? orv::ZEDUVE_IS_APU : 0u);
  }
  ~Scratch() { orv::kfree(d); }
  zeduve_device* d;
};

// Records the writes of chosen registers in order.
struct WriteLog {
  struct W {
    u32 reg, value;
  };
  std::vector<W> writes;
  void watch(sim::Gpu& gpu, const std::vector<u32>& regs) {
    for (u32 r : regs)
      gpu.regs().on_write(4 * r, [this, r](uint32_t, uint32_t v, uint32_t) { writes.push_back({r, v}); });
  }
  std::vector<u32> values_of(u32 reg) const {
    std::vector<u32> out;
    for (const W& w : writes)
      if (w.reg == reg) out.push_back(w.value);
    return out;
  }
  size_t count(u32 reg) const { return values_of(reg).size(); }
};

}  // namespace gfx8_test
