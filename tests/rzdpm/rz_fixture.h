// Fixtures of the RZ power tests: a bare device record whose video BIOS
// context holds an RZ board's power tables (no boot), a reader of the
// power-play table written from its layout, and a booted RZ board with
// rz_dpm live (the blocks not built yet stay switched off).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/rz_dpm.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/rz_power_tables.h"
#include "sim/gpu/micro/rz_smc_model.h"
#include "tests/dce/dce_fixture.h"
#include "tests/support/test_machine.h"

namespace rzt {

using sim::fixtures::RzPowerSpec;

// A little-endian reader of the power-play table, from its layout alone.
struct PpReader {
  const std::vector<uint8_t>& t;
  uint32_t u8(uint32_t o) const { return t.at(o); }
  uint32_t u16(uint32_t o) const { return t.at(o) | t.at(o + 1) << 8; }
  uint32_t u32(uint32_t o) const { return u16(o) | u16(o + 2) << 16; }
  uint32_t clk(uint32_t o) const { return u16(o) | t.at(o + 2) << 16; }
  uint32_t ext() const { return u16(44); }
  uint32_t sub(uint32_t at) const { return u16(ext() + at); }
};

inline orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

// A device record holding only an ATOM context of an image with the
// board's power tables; run inside a machine thread (allocation).
struct BareDevice {
  std::string image;
  std::unique_ptr<orv::zeduve_device> adev;
  std::vector<uint8_t> pptable;
  explicit BareDevice(const RzPowerSpec& spec, uint32_t chip = orv::CHIP_RAZOZO) {
    sim::atom::Image img;
    img.device = 0x1309;
    pptable = sim::fixtures::rz_vezerivir_table(spec);
    if (spec.has_pptable) img.data_tables[15] = pptable;
    if (spec.has_igp) img.data_tables[30] = sim::fixtures::rz_igp_table(spec);
    img.command_tables[60] = sim::fixtures::rz_clock_dividers_table();
    image = img.build();
    adev.reset(new orv::zeduve_device{});
    adev->asic_type = chip;
    adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
  }
  ~BareDevice() {
    if (adev && adev->mode_info.atom_context) orv::zeduve_atom_destroy(adev->mode_info.atom_context);
  }
  orv::zeduve_device* operator->() { return adev.get(); }
  orv::zeduve_device* get() { return adev.get(); }
};

inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program(fn);
  return m.board_lines();
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

inline uint16_t device_of(uint32_t chip) { return dce::device_of(chip); }

// An RZ board's video BIOS with these power tables.
inline std::string vbios_of(uint32_t chip, const RzPowerSpec& spec) {
  sim::fixtures::SyntheticBios b;
  b.chip = chip;
  b.apu = true;
  b.device = device_of(chip);
  b.rz_power = &spec;
  return sim::fixtures::synthetic_vbios(b);
}

// The SMC model of the board's GPU.
inline sim::RzSmcModel& smc(dce::Board& b) { return *b.gpu->rz_smc(); }

// The big-endian DPM table the SMC holds, decoded from the SRAM bytes.
struct SramTable {
  const uint8_t* m;
  uint32_t base;
  uint32_t b(uint32_t o) const { return m[base + o]; }
  uint32_t w(uint32_t o) const { return b(o) << 8 | b(o + 1); }
  uint32_t d(uint32_t o) const { return w(o) << 16 | w(o + 2); }
};

// An RZ board booted as start-up boots it, with rz_dpm live.
class RzBoard : public dce::Board {
 public:
  explicit RzBoard(uint32_t chip = orv::CHIP_RAZOZO, const RzPowerSpec* spec = nullptr, uint32_t preempt = 0)
      : dce::Board(chip, spec ? vbios_of(chip, *spec) : "") {
    if (preempt) {
      sim::MachineConfig c;
      c.pci.push_back(gpu);
      c.preempt_every = preempt;
      machine.reset();
      machine = std::make_unique<orvtest::Machine>(c);
      // The new machine's firmware folder is empty: the board's files again.
      for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) machine->write_file(f.first, f.second);
    }
  }
  sim::RzSmcModel& smc() { return *gpu->rz_smc(); }
  static orv::rz_power_info* pi() { return orv::rz_get_pi(adev()); }
  std::vector<uint16_t> message_ids() const {
    std::vector<uint16_t> out;
    for (const auto& m : gpu->rz_smc()->messages()) out.push_back(m.id);
    return out;
  }
  SramTable table() { return SramTable{smc().sram(), sim::RzSmcModel::kDpmTable}; }
};

}  // namespace rzt
