// A board booted as the OS starts the driver, its firmware folder filled as
// the board carries it and the fixture monitor plugged in, for programs
// that submit GPU work once the desktop is up.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/program_submission.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/memory/vm_walker.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace programs {

// Boards with a live graphics ring, one of each graphics generation (GFX 10,
// 7, 6, 8, 9); the first three also stand for the recovery scenarios.
struct Board {
  const char* name;
  uint16_t device;
};
inline const Board kBoards[] = {{"ziza10", 0x7310}, {"zuvadiv", 0x6640}, {"vezizu", 0x6780}};
inline const Board kEveryGfx[] = {{"ziza10", 0x7310}, {"zuvadiv", 0x6640}, {"vezizu", 0x6780},
                                  {"vivur", 0x6920},  {"zeda10", 0x6860}};
inline std::string board_name(const ::testing::TestParamInfo<Board>& i) { return i.param.name; }

struct ProgramBoard {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  uint64_t vram_total = 0;   // the board's VRAM; 0: the chip's
  uint64_t vram_window = 0;  // its CPU window (BAR 0); 0: the chip's
  std::vector<std::string> monitors;   // connectors with a monitor; empty: the board's first
  bool panel_fitted = true;            // a board with a built-in panel has it
  bool lock_faults_abort = true;       // a lock-order cycle stops the process (else Machine::lock_faults)

  void boot(uint16_t device, const char* cmdline = nullptr) {
    sim::GpuConfig g;
    g.device_id = device;
    g.vram_total = vram_total;
    g.vram_bytes = vram_window;
    g.panel_fitted = panel_fitted;
    gpu = std::make_shared<sim::Gpu>(g);
    gpu->set_address(1, 0, 0);
    if (monitors.empty()) (void)sim::plug_monitor(*gpu, "");
    for (const std::string& c : monitors) EXPECT_EQ(sim::plug_monitor(*gpu, c), c) << "no connector " << c;
    sim::MachineConfig c;
    c.abort_on_lock_fault = lock_faults_abort;
    if (gpu->si_cik() && !gpu->profile().apu) c.pci.push_back(gpu->si_cik()->make_bridge());
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    for (const char* chip : {"zeda10", "zeda12", "daded", "daded2", "zuvevuz", "vovudaru", "vazezi", "dezo_varu",
                             "ziza10", "ziza14", "ziza12", "verozud", "vezudo_duro"})
      machine->write_file(sim::gpu_info_path(chip), sim::gpu_info_file());
    const uint32_t chip = gpu->profile().chip;
    for (const auto& f : sim::fixtures::psp_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::mc_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::smc_chip_files(chip)) machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::gfx10_chip_files(chip, device, gpu->config().revision))
      machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::sdma_chip_files(chip)) machine->write_file(f.first, f.second);
    (void)machine->boot(cmdline, 1);
    machine->run_for_ms(200);
  }

  static orv::pci_dev* pdev() { return orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr); }
  static orv::zeduve_device* adev() {
    orv::pci_dev* p = pdev();
    void* dv = p ? orv::pci_get_drvdata(p) : nullptr;
    return dv ? orv::drm_to_adev(static_cast<orv::drm_device*>(dv)) : nullptr;
  }

  // The engine behind GFX ring 0.
  sim::CpEngine* gfx_engine() const {
    if (gpu->gc10()) return gpu->gc10()->queue(0, 0, 0);
    if (gpu->gc_v6_v7()) return gpu->gc_v6_v7()->ring_engine(0);
    return nullptr;
  }
  std::string gfx_state() const {
    sim::CpEngine* e = gfx_engine();
    if (!e) return "no engine";
    return "rptr " + std::to_string(e->rptr()) + " wptr " + std::to_string(e->wptr()) + " error '" + e->error() +
           "' waits " + std::to_string(e->waits_unmet()) + " ibs " + std::to_string(e->ibs_run()) + debug(e);
  }
  std::string debug(sim::CpEngine* e) const {
    std::string s = "\npackets:";
    const auto& p = e->packets();
    for (size_t i = p.size() > 30 ? p.size() - 30 : 0; i < p.size(); ++i)
      s += " " + std::to_string(p[i].opcode) + "/" + std::to_string(p[i].payload) + (p[i].in_ib ? "i" : "");
    if (sim::VmContexts* vc = gpu->vm_contexts()) {
      s += "\nvm base1 " + std::to_string(vc->base(1)) + " flushes " + std::to_string(vc->flushes(1)) + " faults " +
           std::to_string(vc->faults().size());
      for (auto& f : vc->faults()) s += " [" + std::to_string(f.vmid) + " " + std::to_string(f.addr) + "]";
      uint32_t v = 0;
      vc->clear_faults();
      bool ok = vc->read(1, 0x400000, &v, 4);
      s += " read " + std::to_string(ok) + " " + std::to_string(v);
    }
    s += "\nring:";
    char b[16];
    for (uint32_t d = e->rptr() - 40; d != e->rptr() + 8; ++d) {
      uint32_t v = 0;
      gpu->read_back32(e->ring().base + 4ull * (d & (e->ring().size_dw - 1)), &v);
      std::snprintf(b, sizeof b, " %08x", v);
      s += b;
    }
    return s;
  }

  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> out;
    for (const std::string& l : machine->board_lines())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
};

// Lets the machine run until `ended` holds (a tenth of a second at a time,
// at most bound_ms of virtual time), then tail_ms more, so that what the
// programs left armed (a job time-out, a reset) still runs before a test's
// checks: the programs end well within their bound, and the time after
// that held nothing for the test but idle frames.
template <class Ended>
void run_until_ended(sim::Machine& m, Ended ended, uint64_t bound_ms, uint64_t tail_ms) {
  for (uint64_t t = 0; t < bound_ms && !ended(); t += 100) m.run_for_ms(100);
  m.run_for_ms(tail_ms);
}

}  // namespace programs
