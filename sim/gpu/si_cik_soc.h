// The SoC pieces of the SI and CIK chips as the common blocks and SoC
// operations meet them: the revision straps, the SMC ROM window (CIK), the
// PCIe-port and PHY index/data spaces (SI), the PCIe link between the GPU
// and the bridge above it with its speed changes and equalization, the SI
// UPLL and VCE PLL handshakes, and the CIK clock status registers.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/gpu/pci_function.h"
#include "sim/gpu/pcie_perf_counters.h"

namespace sim {

class Gpu;
class IndirectSpace;
struct ChipProfile;

// Names the registers of the SI and CIK SoC code in a chip profile.
void add_si_cik_soc_regs(ChipProfile& p);
// Names the registers of the chip's golden tables that nothing else names;
// called once every block of the profile named its registers.
void add_si_cik_golden_regs(ChipProfile& p);

// A board whose ROM decode is off (GpuConfig::rom_decode_off, SI to VI):
// the expansion ROM reads as erased flash while bit 1 of BUS_CNTL is set.
void attach_rom_decode_off(Gpu& gpu);

class SiCikSoc {
 public:
  explicit SiCikSoc(Gpu& gpu);
  ~SiCikSoc();

  // --- PCIe link ----------------------------------------------------------------
  // The link as the board firmware left it.  Generations are 1 (2.5 GT/s),
  // 2 (5 GT/s) and 3 (8 GT/s); widths are the link-status width codes of the
  // link controller (1 x1, 2 x2, 3 x4, 4 x8, 5 x12, 6 x16).
  struct Link {
    int gpu_max_gen = 3;
    int bridge_max_gen = 3;
    int trained_gen = 3;
    uint32_t operating_width = 6;
    uint32_t detected_width = 6;
    uint64_t change_ns = 50'000;   // a speed change completes this long after it starts
    bool never_completes = false;  // fault: a started change never ends
    bool clock_pm = true;          // the bridge's link capabilities offer clock power management
  };
  // Sets the link (and the GPU's PCI Express link registers to match);
  // with a bridge, its capability too.
  void set_link(const Link& l);
  const Link& link() const { return link_; }
  // The root port above the GPU, made for this GPU: it is placed at 00:01.0
  // with the GPU's bus as its secondary bus.
  std::shared_ptr<PciFunction> make_bridge();
  PciFunction* bridge() const { return bridge_; }
  int current_gen() const { return gen_; }
  uint32_t speed_changes() const { return speed_changes_; }   // changes started
  uint32_t equalizations() const { return equalizations_; }   // redo-equalization requests
  // The GPU's device status reports transactions pending.
  void set_transactions_pending(bool on);
  // The PCI Express capability offsets (0 when absent).
  uint8_t gpu_cap() const { return gpu_cap_; }
  uint8_t bridge_cap() const { return bridge_cap_; }

  // The revision the straps report (the PCI revision's low bits unless set).
  void set_strap_revision(uint32_t rev) { strap_revision_ = int(rev & 0xF); }

  // --- PCIe performance counters ------------------------------------------------------
  // The two TXCLK counters: 5 in the count control resets and starts them, 2
  // latches and stops them.
  PciePerfCounters perf;
  uint32_t perf_starts() const { return perf.starts(); }

  // --- SI indirect spaces ---------------------------------------------------------
  IndirectSpace& port();
  IndirectSpace& phy(int i);

  // --- PLLs (SI) -------------------------------------------------------------------
  // Fault: the PLL never acknowledges a request.
  void set_pll_never_locks(bool on) { pll_never_locks_ = on; }
  static constexpr uint64_t kPllAckNs = 2'000'000;   // acknowledge 2 ms after the request
  struct PllWrite {
    bool vce;
    uint32_t reg;
    uint32_t value;
  };
  const std::vector<PllWrite>& pll_writes() const { return pll_writes_; }
  uint32_t pll_requests(bool vce) const { return pll_requests_[vce]; }

  // --- Video clocks (CIK) ------------------------------------------------------------
  // Fault: the VCLK, DCLK and ECLK status registers never show the clock settled.
  void set_clocks_never_settle(bool on) { clocks_never_settle_ = on; }

 private:
  uint64_t now() const;
  void complete_change();
  uint32_t speed_cntl_read(uint32_t stored);
  void speed_cntl_written(uint32_t value);
  uint32_t status1() const;
  void write_link_regs();
  uint32_t pll_read(bool vce, uint32_t stored) const;
  void pll_written(bool vce, uint32_t reg, uint32_t value, uint32_t old);

  Gpu& gpu_;
  bool si_;
  Link link_;
  PciFunction* bridge_ = nullptr;
  uint8_t gpu_cap_ = 0, bridge_cap_ = 0;
  int gen_ = 3;
  bool changing_ = false;
  uint64_t change_due_ = 0;
  uint32_t speed_changes_ = 0, equalizations_ = 0;
  std::unique_ptr<IndirectSpace> port_, phy_[2];
  uint32_t port_index_ = 0, phy_index_[2] = {};
  bool pll_never_locks_ = false;
  bool clocks_never_settle_ = false;
  uint64_t pll_due_[2] = {~0ull, ~0ull};
  uint32_t pll_requests_[2] = {};
  std::vector<PllWrite> pll_writes_;
  uint32_t smc_rom_index_ = 0;
  int strap_revision_ = -1;
};

}  // namespace sim
