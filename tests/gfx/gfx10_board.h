// A booted NV board for the GFX10 tests: the machine orvsim boots (GPU
// information, security-processor, memory-controller, SMU and graphics
// files), with graphics files left out or replaced, and what the GC 10
// model's engines saw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/support/test_machine.h"

namespace gfx10_board {

struct Options {
  uint16_t device = 0x731F;
  uint8_t revision = 0;
  std::vector<std::string> skip;                  // graphics files (name parts) left out
  std::map<std::string, std::string> replace;     // graphics file path -> content
  std::vector<uint32_t> discovery_gc;             // the GC info words; empty: the fixture's
};

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  bool has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // The error-level lines besides the allowed ones, message sites removed.
  std::vector<std::string> errors() const {
    static const std::regex site(R"(^\[drm:0x[0-9a-f]+\] )");
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("*ERROR*") != std::string::npos && !orv_test::is_allowed_error_line(l))
        out.push_back(std::regex_replace(l, site, "[drm] "));
    return out;
  }
};

class Board {
 public:
  explicit Board(const Options& o = {}) {
    sim::GpuConfig g;
    g.device_id = o.device;
    g.revision = o.revision;
    g.discovery_gc = o.discovery_gc;
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    for (const char* chip : {"ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro"})
      machine->write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
    const uint32_t chip = gpu->profile().chip;
    for (const auto& f : sim::fixtures::psp_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::mc_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::smc_chip_files(chip)) machine->write_file(f.first, f.second);
    // The copy engines are live on the NV boards too.
    for (const auto& f : sim::fixtures::sdma_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::gfx10_chip_files(chip, o.device, o.revision)) {
      const bool left_out = std::any_of(o.skip.begin(), o.skip.end(),
                                        [&](const std::string& s) { return f.first.find(s) != std::string::npos; });
      if (left_out) continue;
      const auto r = o.replace.find(f.first);
      machine->write_file(f.first, r == o.replace.end() ? f.second : r->second);
    }
  }
  Booted boot(uint64_t ms = 1000) {
    machine->boot(nullptr);
    machine->run_for_ms(ms);
    return {machine->board_lines(), machine->board()};
  }
  sim::Gc10Model& gc() { return *gpu->gc10(); }

  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
};

}  // namespace gfx10_board
