// SI and CIK SoC model: what the common blocks and SoC operations of the two
// oldest families poll and trigger.
#include "sim/gpu/si_cik_soc.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/named_dwords.h"
#include "sim/os/kernel.h"

namespace sim {

using namespace orv::regs;

namespace {

constexpr uint32_t kSpeedMask = LC_CURRENT_DATA_RATE_MASK | LC_INITIATE_LINK_SPEED_CHANGE;
constexpr uint32_t kAck = UPLL_CTLACK | UPLL_CTLACK2;

// Lanes of a link-controller width code.
uint32_t lanes_of(uint32_t code) {
  static const uint32_t lanes[8] = {0, 1, 2, 4, 8, 12, 16, 32};
  return lanes[code & 7];
}

// Follows the capability list from the pointer at config offset 0x34 until ID 0x10, PCI Express,
// turns up. A zero pointer ends the list, and the limit of 48 steps ends one that loops back on
// itself. The result 0 means absent, and the link code below then leaves that function's registers
// alone.
uint8_t find_pcie_cap(const PciFunction& f) {
  uint8_t at = f.raw8(0x34);
  for (int guard = 0; at && guard < 48; ++guard) {
    if (f.raw8(at) == 0x10) return at;
    at = f.raw8(at + 1u);
  }
  return 0;
}

bool is_si(const ChipProfile& p) { return p.family == GpuFamily::SI; }

}  // namespace

void add_si_cik_soc_regs(ChipProfile& p) {
  auto& r = p.regs;
  const bool si = is_si(p);
  NamedDwords known(r);
  auto reg = [&](const char* n, uint32_t d, RegKind k = RegKind::Plain) {
    // Keyed by dword offset, so a register that a block already named keeps its first name and
    // kind.
    if (known.has(d)) return;
    known.add(d);
    r.push_back({n, d, k});
  };
  reg("CC_DRM_ID_STRAPS", mmCC_DRM_ID_STRAPS);
  reg("CONFIG_CNTL", mmCONFIG_CNTL);
  reg("BUS_CNTL", mmBUS_CNTL);
  reg("D1VGA_CONTROL", mmD1VGA_CONTROL);
  reg("D2VGA_CONTROL", mmD2VGA_CONTROL);
  reg("VGA_RENDER_CONTROL", mmVGA_RENDER_CONTROL);
  reg("UVD_CTX_INDEX", cik_mmUVD_CTX_INDEX);
  reg("UVD_CTX_DATA", cik_mmUVD_CTX_DATA);
  if (si) {
    reg("PIF_PHY0_INDEX", si_mmPIF_PHY0_INDEX);
    reg("PIF_PHY0_DATA", si_mmPIF_PHY0_DATA);
    reg("PIF_PHY1_INDEX", si_mmPIF_PHY1_INDEX);
    reg("PIF_PHY1_DATA", si_mmPIF_PHY1_DATA);
    reg("ROM_INDEX", si_mmROM_INDEX, RegKind::RomIndex);
    reg("ROM_DATA", si_mmROM_DATA, RegKind::RomData);
    reg("ROM_CNTL", si_mmROM_CNTL);
    static const struct {
      const char* n;
      uint32_t d;
    } clk[] = {
        {"CG_SPLL_FUNC_CNTL", si_mmCG_SPLL_FUNC_CNTL},     {"CG_SPLL_FUNC_CNTL_2", si_mmCG_SPLL_FUNC_CNTL_2},
        {"CG_SPLL_STATUS", si_mmCG_SPLL_STATUS},           {"MPLL_CNTL_MODE", si_mmMPLL_CNTL_MODE},
        {"CG_UPLL_FUNC_CNTL", si_mmCG_UPLL_FUNC_CNTL},     {"CG_UPLL_FUNC_CNTL_2", si_mmCG_UPLL_FUNC_CNTL_2},
        {"CG_UPLL_FUNC_CNTL_3", si_mmCG_UPLL_FUNC_CNTL_3}, {"CG_UPLL_FUNC_CNTL_4", si_mmCG_UPLL_FUNC_CNTL_4},
        {"CG_UPLL_FUNC_CNTL_5", si_mmCG_UPLL_FUNC_CNTL_5}, {"CG_UPLL_SPREAD_SPECTRUM", si_mmCG_UPLL_SPREAD_SPECTRUM},
        {"CG_FREQ_TRAN_VOTING", si_mmCG_FREQ_TRAN_VOTING}, {"CG_CLKPIN_CNTL", si_mmCG_CLKPIN_CNTL},
        {"CG_CLKPIN_CNTL_2", si_mmCG_CLKPIN_CNTL_2},       {"THM_CLK_CNTL", si_mmTHM_CLK_CNTL},
        {"MISC_CLK_CNTL", si_mmMISC_CLK_CNTL},             {"SPLL_CNTL_SCLK", si_mmSPLL_CNTL_SCLK},
    };
    for (const auto& c : clk) reg(c.n, c.d);
  } else {
    reg("DIDT_IND_INDEX", cik_mmDIDT_IND_INDEX);
    reg("DIDT_IND_DATA", cik_mmDIDT_IND_DATA);
  }
}

void add_si_cik_golden_regs(ChipProfile& p) {
  // The registers the chip's golden tables program that no block names
  // (named last, so that a block's own name of a register stays its name).
  NamedDwords known(p.regs);
  orv::golden_table_ref t[4];
  const uint32_t n = is_si(p) ? orv::si_golden_tables(p.chip, t, 4) : orv::cik_golden_tables(p.chip, t, 4);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t k = 0; k < t[i].triples; ++k) {
      // A table is a flat run of three-word entries with the register's dword offset first, so
      // entry 2 starts at word 6. A register that appears in several entries is named once.
      const uint32_t d = t[i].words[3 * k];
      if (known.has(d)) continue;
      known.add(d);
      p.regs.push_back({"GOLDEN", d, RegKind::Plain});
    }
}

void attach_rom_decode_off(Gpu& gpu) {
  // The copy has to be taken before the memset below wipes the ROM. The write hook shares
  // ownership of it, so it lives as long as the hook does.
  auto image = std::make_shared<std::string>(reinterpret_cast<const char*>(gpu.rom_host()), gpu.rom_size());
  memset(gpu.rom_host(), 0xFF, gpu.rom_size());
  gpu.regs().set_reset(4 * mmBUS_CNTL, BUS_CNTL_BIOS_ROM_DIS);
  Gpu* g = &gpu;
  gpu.regs().on_write(4 * mmBUS_CNTL, [g, image](uint32_t, uint32_t v, uint32_t old) {
    const bool off = v & BUS_CNTL_BIOS_ROM_DIS;
    // Acts on a change of the disable bit alone; a write that alters other bits leaves the ROM
    // contents as they are.
    if (off == bool(old & BUS_CNTL_BIOS_ROM_DIS)) return;
    if (off) {
      memset(g->rom_host(), 0xFF, g->rom_size());
    } else {
      g->note_rom_decode_open();
      memcpy(g->rom_host(), image->data(), image->size());
    }
  });
}

SiCikSoc::SiCikSoc(Gpu& gpu)
    : gpu_(gpu),
      si_(is_si(gpu.profile())),
      port_(std::make_unique<IndirectSpace>()),
      phy_{std::make_unique<IndirectSpace>(), std::make_unique<IndirectSpace>()} {
  RegisterFile& rf = gpu_.regs();
  gpu_cap_ = find_pcie_cap(gpu_);
  // The chip revision in the straps.
  rf.on_read(4 * mmCC_DRM_ID_STRAPS, [this](uint32_t, uint32_t) {
    const uint32_t rev = strap_revision_ >= 0 ? uint32_t(strap_revision_) : gpu_.config().revision & 0xFu;
    return rev << DRM_ID_STRAPS_REV_SHIFT;
  });

  IndirectSpace& pcie = gpu_.pcie();
  // On SI the speed and equalization registers sit in the port space, while LC_STATUS1 is in the
  // PCIe space for both families. On CIK both read hooks therefore land on the same space, and
  // each returns false for an address that is not its own.
  IndirectSpace& link_space = si_ ? *port_ : pcie;
  const uint32_t speed = si_ ? port_LC_SPEED_CNTL : pcie_LC_SPEED_CNTL;
  const uint32_t cntl4 = si_ ? port_LC_CNTL4 : pcie_LC_CNTL4;
  const uint32_t st1 = si_ ? si_pcie_LC_STATUS1 : pcie_LC_STATUS1;
  IndirectSpace* ls = &link_space;
  ls->on_read([this, speed, ls](uint32_t a, uint32_t* v) {
    if (a != speed) return false;
    *v = speed_cntl_read(ls->peek(a));
    return true;
  });
  ls->on_write([this, speed, cntl4, ls](uint32_t a, uint32_t v) {
    if (a == speed) speed_cntl_written(v);
    // A redo-equalization request clears itself once the link took it.
    if (a == cntl4 && (v & LC_REDO_EQ)) {
      ++equalizations_;
      ls->poke(a, v & ~LC_REDO_EQ);
    }
  });
  pcie.on_read([this, st1](uint32_t a, uint32_t* v) {
    if (a != st1) return false;
    *v = status1();
    return true;
  });
  // The performance counters.
  perf.attach(gpu_, pcie,
              si_ ? PciePerfRegs{si_pcie_PERF_COUNT_CNTL, 5, 2, si_pcie_PERF_CNTL_TXCLK, si_pcie_PERF_COUNT0_TXCLK,
                                 si_pcie_PERF_COUNT1_TXCLK}
                  : PciePerfRegs{pcie_PERF_COUNT_CNTL, 5, 2, pcie_PERF_CNTL_TXCLK, pcie_PERF_COUNT0_TXCLK,
                                 pcie_PERF_COUNT1_TXCLK});

  if (si_) {
    // The port pair (8-bit index) and the two PHY pairs.
    RegisterFile* regs = &rf;
    // Makes an index/data pair: the index register just stores, and an access to the data register
    // looks the index up at that moment. The inner hooks capture by value because they outlive
    // this lambda and its parameters. Offsets are in dwords and the register file takes bytes,
    // hence the factor 4.
    auto pair = [regs](uint32_t index, uint32_t data, IndirectSpace* space, uint32_t mask) {
      regs->on_read(4 * data, [regs, index, space, mask](uint32_t, uint32_t) {
        return space->read(regs->peek(4 * index) & mask);
      });
      regs->on_write(4 * data, [regs, index, space, mask](uint32_t, uint32_t v, uint32_t) {
        space->write(regs->peek(4 * index) & mask, v);
      });
    };
    pair(si_mmPCIE_PORT_INDEX, si_mmPCIE_PORT_DATA, port_.get(), PCIE_PORT_ADDR_MASK);
    pair(si_mmPIF_PHY0_INDEX, si_mmPIF_PHY0_DATA, phy_[0].get(), 0xFFFF);
    pair(si_mmPIF_PHY1_INDEX, si_mmPIF_PHY1_DATA, phy_[1].get(), 0xFFFF);
    // The UPLL and its registers.
    rf.on_read(4 * si_mmCG_UPLL_FUNC_CNTL, [this](uint32_t, uint32_t stored) { return pll_read(false, stored); });
    for (uint32_t d : {si_mmCG_UPLL_FUNC_CNTL, si_mmCG_UPLL_FUNC_CNTL_2, si_mmCG_UPLL_FUNC_CNTL_3,
                       si_mmCG_UPLL_FUNC_CNTL_4, si_mmCG_UPLL_FUNC_CNTL_5, si_mmCG_UPLL_SPREAD_SPECTRUM})
      rf.on_write(4 * d, [this, d](uint32_t, uint32_t v, uint32_t old) { pll_written(false, d, v, old); });
    // The VCE PLL in the SMC space.
    IndirectSpace* smc = &gpu_.smc();
    smc->on_read([this, smc](uint32_t a, uint32_t* v) {
      if (a != smc_CG_VCEPLL_FUNC_CNTL) return false;
      *v = pll_read(true, smc->peek(a));
      return true;
    });
    smc->on_write([this](uint32_t a, uint32_t v) {
      // The whole run of VCE PLL registers is passed on so that pll_written can log it. The old
      // value is given as 0 because pll_written ignores it.
      if (a >= smc_CG_VCEPLL_FUNC_CNTL && a <= smc_CG_VCEPLL_SPREAD_SPECTRUM) pll_written(true, a, v, 0);
    });
  } else {
    // The ROM window and the clock status registers behind the SMC pair.
    IndirectSpace* smc = &gpu_.smc();
    smc->on_write([this](uint32_t a, uint32_t v) {
      if (a == smc_ROM_INDEX) smc_rom_index_ = v;
    });
    smc->on_read([this](uint32_t a, uint32_t* v) {
      if (a == smc_ROM_DATA) {
        *v = gpu_.rom_dword(smc_rom_index_);
        // A read of the data register moves the index, so a driver sets it once and streams: index
        // 0x100 yields the dwords at 0x100, 0x104 and so on.
        smc_rom_index_ += 4;
        return true;
      }
      if (a == smc_CG_VCLK_STATUS || a == smc_CG_DCLK_STATUS || a == smc_CG_ECLK_STATUS) {
        *v = clocks_never_settle_ ? 0 : 1;   // the clock settled
        return true;
      }
      return false;
    });
  }
  // Needs gpu_cap_ from above. No bridge exists yet, so this fills in the GPU's end; make_bridge
  // does the other.
  set_link(link_);
}

SiCikSoc::~SiCikSoc() = default;

// Without a kernel time stands at 0, so a link change or PLL acknowledge with a delay above zero
// does not come due.
uint64_t SiCikSoc::now() const {
  Kernel* k = gpu_.kernel();
  return k ? k->now : 0;
}

IndirectSpace& SiCikSoc::port() { return *port_; }
IndirectSpace& SiCikSoc::phy(int i) { return *phy_[i & 1]; }

// --- PCIe link ----------------------------------------------------------------------------

void SiCikSoc::write_link_regs() {
  // Link status layout: speed in bits 0-3, lane count from bit 4. Generation 3 with width code 6
  // gives 3 | 16 << 4 = 0x103. Both ends get the same value, as they share one link.
  const uint16_t sta = uint16_t(gen_ | lanes_of(link_.operating_width) << 4);
  auto caps = [&](PciFunction& f, uint8_t cap, int max_gen, bool clock_pm) {
    if (!cap) return;
    uint32_t lnkcap = uint32_t(max_gen) | lanes_of(link_.detected_width) << 4;
    if (clock_pm) lnkcap |= 1u << 18;
    f.set_config32(cap + 0x0Cu, lnkcap);
    uint32_t vec = 0;
    // In the supported-speeds vector generation g is bit g and bit 0 stays clear: a maximum of 3
    // gives 0xE.
    for (int g = 1; g <= max_gen; ++g) vec |= 1u << g;
    f.set_config32(cap + 0x2Cu, vec);
    f.set_config16(cap + 0x12u, sta);
  };
  caps(gpu_, gpu_cap_, link_.gpu_max_gen, false);
  if (bridge_) caps(*bridge_, bridge_cap_, link_.bridge_max_gen, link_.clock_pm);
}

void SiCikSoc::set_link(const Link& l) {
  link_ = l;
  gen_ = std::min({l.trained_gen, l.gpu_max_gen, l.bridge_max_gen});
  changing_ = false;
  write_link_regs();
}

std::shared_ptr<PciFunction> SiCikSoc::make_bridge() {
  // The bridge takes the GPU's bus as its secondary bus, so the GPU must have an address first.
  if (!gpu_.has_address()) gpu_.set_address(1, 0, 0);
  auto b = make_pci_bridge(0, 1, 0, gpu_.bus());
  // This plain pointer does not own the bridge, yet write_link_regs uses it on later link changes,
  // so the bridge must stay alive that long.
  bridge_ = b.get();
  bridge_cap_ = find_pcie_cap(*b);
  write_link_regs();
  return b;
}

void SiCikSoc::set_transactions_pending(bool on) {
  if (!gpu_cap_) return;
  const uint16_t sta = gpu_.raw16(gpu_cap_ + 0x0Au);
  gpu_.set_config16(gpu_cap_ + 0x0Au, on ? sta | 0x20 : sta & ~0x20);
}

// Finishes a speed change once its time is up. No timer drives this: it runs when the speed
// control register is read, so current_gen() and the config registers show the old speed until
// then. With 50'000 ns, a change started at 100 is still pending for a read at 50'099 and done for
// one at 50'100.
void SiCikSoc::complete_change() {
  if (!changing_ || link_.never_completes || now() < change_due_) return;
  changing_ = false;
  // The GPU's target link speed (link control 2 bits 0-3), as both ends allow.
  int target = gpu_cap_ ? gpu_.raw16(gpu_cap_ + 0x30u) & 0xF : 0;
  // A target of 0 means no wish and falls back to the GPU's maximum. The target is read at
  // completion, not when the change began. Target 3 with a bridge limited to 2 ends at generation
  // 2.
  if (!target) target = link_.gpu_max_gen;
  gen_ = std::min({target, link_.gpu_max_gen, link_.bridge_max_gen});
  write_link_regs();
}

uint32_t SiCikSoc::speed_cntl_read(uint32_t stored) {
  complete_change();
  // The rate field counts from 0, so generation 3 reads as 2, and gen_ must be at least 1. The
  // stored rate and initiate bits are masked out because the model's own state decides them.
  uint32_t v = (stored & ~kSpeedMask) | uint32_t(gen_ - 1) << LC_CURRENT_DATA_RATE_SHIFT;
  if (changing_) v |= LC_INITIATE_LINK_SPEED_CHANGE;
  return v;
}

void SiCikSoc::speed_cntl_written(uint32_t value) {
  // A further request during a change is neither counted nor allowed to push back the due time.
  if (!(value & LC_INITIATE_LINK_SPEED_CHANGE) || changing_) return;
  changing_ = true;
  ++speed_changes_;
  change_due_ = now() + link_.change_ns;
}

uint32_t SiCikSoc::status1() const {
  return (link_.operating_width & 7) << LC_OPERATING_LINK_WIDTH_SHIFT |
         (link_.detected_width & 7) << LC_DETECTED_LINK_WIDTH_SHIFT;
}

// --- PLLs ------------------------------------------------------------------------------------

uint32_t SiCikSoc::pll_read(bool vce, uint32_t stored) const {
  // Stored acknowledge bits are dropped, so a driver can't set them by writing. They appear when
  // the request bit is stored and its delay has passed. The flag indexes the arrays: 0 for the
  // UPLL, 1 for the VCE PLL.
  uint32_t v = stored & ~kAck;
  if (!pll_never_locks_ && (stored & UPLL_CTLREQ) && now() >= pll_due_[vce]) v |= kAck;
  return v;
}

void SiCikSoc::pll_written(bool vce, uint32_t reg, uint32_t value, uint32_t) {
  pll_writes_.push_back({vce, reg, value});
  const uint32_t cntl = vce ? smc_CG_VCEPLL_FUNC_CNTL : si_mmCG_UPLL_FUNC_CNTL;
  if (reg != cntl) return;
  if (!(value & UPLL_CTLREQ)) {
    // All ones marks that no request is open. Only a write that finds this mark starts the clock:
    // a request at 1'000'000 ns is due at 3'000'000, and writing the request bit again before
    // dropping it changes neither the due time nor the count.
    pll_due_[vce] = ~0ull;
  } else if (pll_due_[vce] == ~0ull) {
    pll_due_[vce] = now() + kPllAckNs;
    ++pll_requests_[vce];
  }
}

}  // namespace sim
