// The SI family: the IP-block lists, the common block "si_common", the
// indirect accessors with the PCIe-port and PHY pairs, the SoC operations,
// reset, link width and active-state power management.  The PLLs are in
// si_pll.cpp.
#include "drivers/gpu/drm/dov/zeduve/si.h"

#include "drivers/gpu/drm/dov/pm/si_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/legacy_ih.h"
#include "drivers/gpu/drm/dov/zeduve/si_dma.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_reset.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_print.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

bool is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
// Relies on the order of the chip enumeration: every value up to CHIP_DAZEVO has to belong to this
// family. A chip type inserted below it would be accepted by si_set_ip_blocks and
// si_query_video_codecs.
bool is_si(u32 c) { return c <= CHIP_DAZEVO; }

// --- Indirect accessors ---------------------------------------------------------------

u32 pcie_rreg(zeduve_device* adev, u32 reg) {
  return zeduve_device_indirect_rreg(adev, si_mmPCIE_INDEX, si_mmPCIE_DATA, reg);
}
void pcie_wreg(zeduve_device* adev, u32 reg, u32 v) {
  zeduve_device_indirect_wreg(adev, si_mmPCIE_INDEX, si_mmPCIE_DATA, reg, v);
}

// The PCIe port pair: an 8-bit index, read back after it is written; the
// data register is read back after a write.
u32 pciep_rreg(zeduve_device* adev, u32 reg) {
  u32 flags;
  // Index and data are two separate accesses to one shared register pair, so the lock is held
  // across both; otherwise another user could move the index between them and this read would
  // return a different register.
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32(si_mmPCIE_PORT_INDEX, reg & PCIE_PORT_ADDR_MASK);
  (void)RREG32(si_mmPCIE_PORT_INDEX);
  const u32 v = RREG32(si_mmPCIE_PORT_DATA);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
  return v;
}
void pciep_wreg(zeduve_device* adev, u32 reg, u32 v) {
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32(si_mmPCIE_PORT_INDEX, reg & PCIE_PORT_ADDR_MASK);
  (void)RREG32(si_mmPCIE_PORT_INDEX);
  // The write may still be posted on the bus when the call returns. Reading the data register back
  // forces it out to the device before the lock is dropped and before a caller goes on to a
  // dependent step.
  WREG32(si_mmPCIE_PORT_DATA, v);
  (void)RREG32(si_mmPCIE_PORT_DATA);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
}

// The SMC pair has its own lock, so its users don't wait for users of the PCIe port or PHY pairs,
// which share pcie_idx_lock.
u32 smc_rreg(zeduve_device* adev, u32 reg) {
  return cik_pair_read(adev, &adev->smc_idx_lock, si_mmSMC_IND_INDEX, si_mmSMC_IND_DATA, reg);
}
void smc_wreg(zeduve_device* adev, u32 reg, u32 v) {
  cik_pair_write(adev, &adev->smc_idx_lock, si_mmSMC_IND_INDEX, si_mmSMC_IND_DATA, reg, v);
}

// The PHY pairs of the ASPM sequence.
constexpr u32 kPhyIndex[2] = {si_mmPIF_PHY0_INDEX, si_mmPIF_PHY1_INDEX};
constexpr u32 kPhyData[2] = {si_mmPIF_PHY0_DATA, si_mmPIF_PHY1_DATA};
constexpr u32 kPhyPowerdown[] = {phy_PB_PIF_PWRDOWN_0, phy_PB_PIF_PWRDOWN_1, phy_PB_PIF_PWRDOWN_2,
                                 phy_PB_PIF_PWRDOWN_3};
// Clears first and sets afterwards, so a bit named in both masks ends up set. With clear
// 0x000E0000 and set 0x000A0000, an old value of 0x000E0001 becomes 0x000A0001. An unchanged value
// isn't written back.
void phy_rmw(zeduve_device* adev, int phy, u32 reg, u32 clear, u32 set) {
  const u32 old = cik_pair_read(adev, &adev->pcie_idx_lock, kPhyIndex[phy], kPhyData[phy], reg);
  const u32 v = (old & ~clear) | set;
  if (v != old) cik_pair_write(adev, &adev->pcie_idx_lock, kPhyIndex[phy], kPhyData[phy], reg, v);
}

// --- Register-read table and codecs -------------------------------------------------------

constexpr cik_allowed_reg si_allowed_read_registers[] = {
    {0x2004, false}, {0x2002, false}, {0x2005, false}, {0x2006, false}, {0x394, false},  {0x393, false},
    {0x340D, false}, {0x360D, false}, {0x21A0, false}, {0x219D, false}, {0x219E, false}, {0x219C, false},
    {0x263E, false}, {0x9D8, false},
    {0x2644, false}, {0x2645, false}, {0x2646, false}, {0x2647, false}, {0x2648, false}, {0x2649, false},
    {0x264A, false}, {0x264B, false}, {0x264C, false}, {0x264D, false}, {0x264E, false}, {0x264F, false},
    {0x2650, false}, {0x2651, false}, {0x2652, false}, {0x2653, false}, {0x2654, false}, {0x2655, false},
    {0x2656, false}, {0x2657, false}, {0x2658, false}, {0x2659, false}, {0x265A, false}, {0x265B, false},
    {0x265C, false}, {0x265D, false}, {0x265E, false}, {0x265F, false}, {0x2660, false}, {0x2661, false},
    {0x2662, false}, {0x2663, false},
    {0x263D, true},  {0x26DF, true},  {0xA0D4, true},
};
// Catches an entry that is added or lost by accident: the count must be changed together with the
// table. The run 0x2644 to 0x2663 alone accounts for 32 of the entries.
static_assert(sizeof(si_allowed_read_registers) / sizeof(si_allowed_read_registers[0]) == 49);

// The fourth number of each row is the product of the second and third: 2048 * 1152 = 2359296.
// Change them together.
constexpr zeduve_video_codec_info si_decode_array[] = {
    {0, 2048, 1152, 2359296, 3},
    {1, 2048, 1152, 2359296, 5},
    {3, 2048, 1152, 2359296, 41},
    {2, 2048, 1152, 2359296, 4},
};
// The 4 repeats the number of rows by hand and nothing checks it, so it has to follow each change
// to si_decode_array.
constexpr zeduve_video_codecs si_decode = {4, si_decode_array};
constexpr zeduve_video_codecs si_empty = {0, nullptr};

// --- SoC operations ---------------------------------------------------------------------------

bool si_read_disabled_bios(zeduve_device* adev) {
  // Works in three phases: save the registers, open the way to the ROM and read it, then put the
  // saved values back. The display registers take part only when the device has display
  // controllers, and the same flag guards all three phases so that nothing unsaved is restored.
  const bool crtcs = adev->num_crtc != 0;
  const u32 bus_cntl = RREG32(mmBUS_CNTL);
  u32 d1 = 0, d2 = 0, vga = 0;
  if (crtcs) {
    d1 = RREG32(mmD1VGA_CONTROL);
    d2 = RREG32(mmD2VGA_CONTROL);
    vga = RREG32(mmVGA_RENDER_CONTROL);
  }
  const u32 rom_cntl = RREG32(si_mmROM_CNTL);
  // The modified values are derived from the saved copies rather than from fresh reads, so the
  // copies stay untouched for the restore below.
  WREG32(mmBUS_CNTL, bus_cntl & ~0x2u);
  if (crtcs) {
    WREG32(mmD1VGA_CONTROL, d1 & ~0x101u);
    WREG32(mmD2VGA_CONTROL, d2 & ~0x101u);
    WREG32(mmVGA_RENDER_CONTROL, vga & ~0x30000u);
  }
  WREG32(si_mmROM_CNTL, rom_cntl | 0x2u);
  const bool r = zeduve_read_bios(adev);
  // The restore runs whether or not zeduve_read_bios succeeded; its result is kept in r and
  // returned afterwards.
  WREG32(mmBUS_CNTL, bus_cntl);
  if (crtcs) {
    WREG32(mmD1VGA_CONTROL, d1);
    WREG32(mmD2VGA_CONTROL, d2);
    WREG32(mmVGA_RENDER_CONTROL, vga);
  }
  WREG32(si_mmROM_CNTL, rom_cntl);
  return r;
}

bool si_read_bios_from_rom(zeduve_device* adev, u8* bios, u32 length_bytes) {
  if (!bios || !length_bytes || is_apu(adev)) return false;
  // The helper below receives just the data register, so the starting offset in the ROM has to be
  // set here, before the first read.
  WREG32(si_mmROM_INDEX, 0);
  cik_read_rom_dwords(adev, si_mmROM_DATA, bios, length_bytes);
  return true;
}

int si_read_register(zeduve_device* adev, u32 se_num, u32 sh_num, u32 reg_offset, u32* value) {
  return cik_read_register_table(adev, se_num, sh_num, reg_offset, value, si_allowed_read_registers,
                                 sizeof(si_allowed_read_registers) / sizeof(si_allowed_read_registers[0]));
}

// Not a symmetric switch: false clears bit 0 and sets bit 1, while true merely clears bit 1.
// Starting from 0x3, false gives 0x2, and a following true gives 0x0, with bit 0 still clear.
void si_set_vga_state(zeduve_device* adev, bool state) {
  const u32 v = RREG32(mmCONFIG_CNTL);
  WREG32(mmCONFIG_CNTL, state ? v & ~0x2u : (v & ~0x1u) | 0x2u);
}

// Two outcomes are possible, PCI or LEGACY. The value -1 and an explicit LEGACY select LEGACY
// silently; any other request does so with a warning. si_asic_reset branches on this result.
int si_asic_reset_method(zeduve_device* adev) {
  const int m = zeduve_reset_method;
  if (m == ZEDUVE_RESET_METHOD_PCI) return m;
  if (m != -1 && m != ZEDUVE_RESET_METHOD_LEGACY)
    printk(KERN_WARNING "zeduve: Specified reset method:%d isn't supported, using AUTO instead.\n", m);
  return ZEDUVE_RESET_METHOD_LEGACY;
}

// The register macros pick up the device through the local name adev, which is why these helpers
// take a parameter that the body doesn't seem to use. Renaming it breaks the build.
void set_bits(zeduve_device* adev, u32 reg, u32 bits) { WREG32(reg, RREG32(reg) | bits); }
void clear_bits(zeduve_device* adev, u32 reg, u32 bits) { WREG32(reg, RREG32(reg) & ~bits); }

// Puts the engine clock in bypass and powers the engine PLL down before the
// configuration reset.
void si_spll_powerdown(zeduve_device* adev) {
  // The order matters: the clock is switched to bypass first, so that resetting the PLL and
  // putting it to sleep further down doesn't take away a clock still in use.
  set_bits(adev, si_mmCG_SPLL_FUNC_CNTL, 0x8);             // bypass
  set_bits(adev, si_mmCG_SPLL_FUNC_CNTL_2, 0x800000);      // bypass request
  // Waits about usec_timeout microseconds at most for the status bit. A timeout isn't reported;
  // the sequence continues with the power-down either way.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (RREG32(si_mmCG_SPLL_STATUS) & 0x2) break;
    udelay(1);
  }
  clear_bits(adev, si_mmCG_SPLL_FUNC_CNTL_2, 0x800000 | 0x4000000);
  clear_bits(adev, si_mmSPLL_CNTL_SCLK, 0x800);             // spread spectrum off
  // Software control is taken just for the reset and sleep steps and handed back by the last line,
  // so these four writes belong together in this order.
  set_bits(adev, si_mmMPLL_CNTL_MODE, 0x1);                 // software control
  set_bits(adev, si_mmCG_SPLL_FUNC_CNTL, 0x1);              // reset
  set_bits(adev, si_mmCG_SPLL_FUNC_CNTL, 0x2);              // sleep
  clear_bits(adev, si_mmMPLL_CNTL_MODE, 0x1);
}

int si_asic_reset(zeduve_device* adev) {
  if (si_asic_reset_method(adev) == ZEDUVE_RESET_METHOD_PCI) {
    printk(KERN_INFO "zeduve: PCI reset\n");
    return zeduve_device_pci_reset(adev);
  }
  printk(KERN_INFO "zeduve: PCI CONFIG reset\n");
  // The hung mark in the scratch registers brackets the configuration reset and is removed even
  // when the reset fails, with the error still returned in r. The PCI path above leaves before the
  // mark and the PLL power-down.
  zeduve_atomrom_scratch_regs_engine_hung(adev, true);
  si_spll_powerdown(adev);
  const int r = cik_pci_config_reset_wait(adev);
  zeduve_atomrom_scratch_regs_engine_hung(adev, false);
  return r;
}

u32 si_get_xclk(zeduve_device* adev) {
  const u32 ref = adev->clock.spll.reference_freq;
  // The first test takes precedence: with bit 8 set the answer is 1000 whatever the reference
  // clock is. Otherwise bit 1 of the other register selects a quarter of it, for example 2700 / 4
  // = 675.
  if (RREG32(si_mmCG_CLKPIN_CNTL_2) & 0x100) return 1000;
  if (RREG32(si_mmCG_CLKPIN_CNTL) & 0x2) return ref / 4;
  return ref;
}

// Shared by two entries of si_asic_funcs, need_reset_on_init and supports_baco. Changing the
// result for one changes it for both, so give that entry its own function instead.
bool si_false(zeduve_device*) { return false; }
bool si_need_full_reset(zeduve_device*) { return true; }

void si_get_pcie_usage(zeduve_device* adev, u64* count0, u64* count1) {
  // On an APU the counters are left unwritten, so the caller has to initialise them before the
  // call.
  if (is_apu(adev)) return;
  cik_sample_pcie_usage(adev, si_pcie_PERF_COUNT_CNTL, si_pcie_PERF_CNTL_TXCLK, si_pcie_PERF_COUNT0_TXCLK,
                        si_pcie_PERF_COUNT1_TXCLK, count0, count1);
}

u64 si_get_pcie_replay_count(zeduve_device* adev) {
  // The first operand is widened before the addition, so the sum of two 32-bit counters can't
  // wrap: 0xFFFFFFFF + 1 gives 0x100000000 rather than 0.
  return u64{RREG32_PCIE(si_pcie_RX_NUM_NAK)} + RREG32_PCIE(si_pcie_RX_NUM_NAK_GENERATED);
}

void si_pre_asic_init(zeduve_device*) {}

// Every encode query gets the empty list, and so does a decode query on CHIP_DAZEVO, the chip for
// which si_set_ip_blocks adds no UVD block. On -EINVAL the output pointer isn't written.
int si_query_video_codecs(zeduve_device* adev, bool encode, const void** codecs) {
  if (!is_si(adev->asic_type)) return -EINVAL;
  *codecs = encode || adev->asic_type == CHIP_DAZEVO ? &si_empty : &si_decode;
  return 0;
}

// --- Active-state power management --------------------------------------------------------------

void si_program_aspm(zeduve_device* adev) {
  if (!zeduve_device_use_aspm(adev) || is_apu(adev)) return;
  const u32 c = adev->asic_type;
  const bool late = c == CHIP_RIZOV || c == CHIP_DAZEVO;
  // Three helpers with the same clear-then-set arguments, one per access path: the port pair, the
  // PCIe pair and plain registers. Using the wrong one would address a different register with the
  // same number.
  auto port = [adev](u32 reg, u32 clear, u32 set) { cik_rmw(adev, pciep_rreg, pciep_wreg, reg, clear, set); };
  auto pcie = [adev](u32 reg, u32 clear, u32 set) { cik_rmw(adev, pcie_rreg, pcie_wreg, reg, clear, set); };
  auto mm = [adev](u32 reg, u32 clear, u32 set) {
    const u32 old = RREG32(reg);
    const u32 v = (old & ~clear) | set;
    if (v != old) WREG32(reg, v);
  };
  // The set value reaches beyond the clear mask: the low byte is replaced by 0x24, while bit 8 is
  // just added. An old value of 0xFF000050 becomes 0xFF000124, and the top byte survives for the
  // test at the end.
  port(port_LC_N_FTS_CNTL, 0x000000FF, 0x00000124);
  port(port_LC_CNTL3, 0, 0x40000000);
  pcie(si_pcie_P_CNTL, 0, 0x00000040);
  // Bits 8 to 11 and bits 12 to 15 each become 7 and bit 16 is cleared. The last step of this
  // function may set the first of these fields back to 0.
  port(port_LC_CNTL, 0x0001FF00, 0x00007700);
  for (int p = 0; p < 2; p++) {
    phy_rmw(adev, p, phy_PB_PIF_PWRDOWN_0, 0, 0x00001F80);
    phy_rmw(adev, p, phy_PB_PIF_PWRDOWN_1, 0, 0x00001F80);
  }
  if (!late)
    for (int p = 0; p < 2; p++)
      for (u32 reg : kPhyPowerdown) phy_rmw(adev, p, reg, 0x07000000, 0);
  port(port_LC_LINK_WIDTH_CNTL, 0, 0x00600000);
  // The mask covers a three-bit field starting at bit 17. It receives 5 on the two late chips
  // (0xA0000 >> 17) and 0 on the others.
  for (int p = 0; p < 2; p++) phy_rmw(adev, p, phy_PB_PIF_CNTL, 0x000E0000, late ? 0x000A0000 : 0);
  // The bus has no upstream bridge device when it is a root bus, so that pointer is tested before
  // the bridge is asked about clock power management. Without both, the clock sources below keep
  // their settings.
  if (adev->pdev->bus->self && cik_bridge_has_clock_pm(adev)) {
    port(port_LC_CNTL2, 0, 0x00060000);
    mm(si_mmTHM_CLK_CNTL, 0x0000FFFF, 0x00000101);
    mm(si_mmMISC_CLK_CNTL, 0x0000FFFF, 0x00000101);
    mm(si_mmCG_CLKPIN_CNTL, 0x4, 0);
    mm(si_mmCG_CLKPIN_CNTL_2, 0x8, 0);
    mm(si_mmCG_FREQ_TRAN_VOTING, 0x0000FF00, 0x00000400);
    mm(si_mmMPLL_CNTL_MODE, 0x0C000000, 0);
  }
  pcie(si_pcie_CNTL2, 0, 0xD0000);
  // The decision uses values read back from the hardware after the steps above. The field is
  // cleared when the top byte is all ones and both low status bits are set: 0xFF000124 with status
  // 0x3 qualifies, 0xFE000124 doesn't.
  const u32 nfts = pciep_rreg(adev, port_LC_N_FTS_CNTL);
  const u32 st = pcie_rreg(adev, si_pcie_LC_STATUS1);
  if ((nfts & 0xFF000000u) == 0xFF000000u && (st & 0x3u) == 0x3u) port(port_LC_CNTL, 0x00000F00, 0);
}

// --- The common block ---------------------------------------------------------------------------

constexpr cik_pcie_link si_link_regs = {
    .rreg = pciep_rreg,
    .wreg = pciep_wreg,
    .speed_cntl = port_LC_SPEED_CNTL,
    .width_cntl = port_LC_LINK_WIDTH_CNTL,
    .cntl4 = port_LC_CNTL4,
    .status1 = si_pcie_LC_STATUS1,
    .busy_wait = true,
};

int si_common_early_init(zeduve_device* adev) {
  // The accessors are installed before anything else here, so they are in place for code that
  // reaches these registers through the device.
  adev->smc_rreg = smc_rreg;
  adev->smc_wreg = smc_wreg;
  adev->pcie_rreg = pcie_rreg;
  adev->pcie_wreg = pcie_wreg;
  adev->pciep_rreg = pciep_rreg;
  adev->pciep_wreg = pciep_wreg;
  adev->uvd_ctx_rreg = cik_uvd_ctx_rreg;
  adev->uvd_ctx_wreg = cik_uvd_ctx_wreg;
  // This family has no DIDT accessors of its own; the slots get handlers for invalid access
  // instead of staying unset.
  adev->didt_rreg = zeduve_device_invalid_read;
  adev->didt_wreg = zeduve_device_invalid_write;
  adev->asic_funcs = &si_asic_funcs;
  // No mask is needed after the shift as long as the revision is the topmost field of the 32-bit
  // register.
  const u32 rev = RREG32(mmCC_DRM_ID_STRAPS) >> DRM_ID_STRAPS_REV_SHIFT;
  adev->rev_id = rev;
  adev->external_rev_id = 0xFF;
  u32 cg;
  switch (adev->asic_type) {
    case CHIP_VEZIZU:
      cg = 0x1FA5B;
      // Revisions 0 and 1 map to 0x01 and 0x05, and everything from 2 up to 0x06. The next two
      // chips add a base instead, for example revision 1 of CHIP_ROVAZAZI gives 0x15, and the last
      // two use a fixed number.
      adev->external_rev_id = rev == 0 ? 0x01 : rev == 1 ? 0x05 : 0x06;
      break;
    case CHIP_ROVAZAZI:
      cg = 0x1FBDB;
      adev->external_rev_id = rev + 0x14;
      break;
    case CHIP_VODEZ:
      cg = 0x1FF7B;
      adev->external_rev_id = rev + 0x28;
      break;
    case CHIP_RIZOV:
      cg = 0x1BBDB;
      adev->external_rev_id = 0x3C;
      break;
    case CHIP_DAZEVO:
      cg = 0x19BDB;
      adev->external_rev_id = 0x46;
      break;
    default:
      // Leaves before cg_flags and pg_flags are assigned, though the accessors and asic_funcs are
      // already installed and external_rev_id stays 0xFF.
      return -EINVAL;
  }
  adev->cg_flags = cg;
  adev->pg_flags = 0;
  return 0;
}

// Also serves as the resume hook, so each step must be repeatable on a device that has been set up
// before.
int si_common_hw_init(zeduve_device* adev) {
  const int rq = pcie_get_readrq(adev->pdev);
  // The size is 128 shifted left by a three-bit field, of which PCIe defines the values 0 to 5.
  // 8192 and 16384 come from the reserved values 6 and 7; they and the minimum of 128 are replaced
  // by 512.
  if (rq == 128 || rq == 8192 || rq == 16384) (void)pcie_set_readrq(adev->pdev, 512);
  golden_table_ref t[4];
  const u32 n = si_golden_tables(adev->asic_type, t, 4);
  // The length argument counts words, and each table entry has three: 7 triples are passed as 21.
  for (u32 i = 0; i < n; i++) zeduve_device_program_register_sequence(adev, t[i].words, t[i].triples * 3);
  cik_pcie_gen3_enable(adev, si_link_regs);
  // Comes after the link speed setup because it ends with a choice based on the link status, which
  // should reflect the link as it will be used.
  si_program_aspm(adev);
  return 0;
}

int si_common_nop(zeduve_device*) { return 0; }
bool si_common_is_idle(zeduve_device*) { return true; }
// Both gating hooks report success without doing anything, so a caller walking all blocks doesn't
// stop at this one.
int si_common_set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int si_common_set_pg(zeduve_device*, dov_powergating_state) { return 0; }

constexpr zeduve_ip_funcs si_common_ip_funcs = {
    .name = "si_common",
    .early_init = si_common_early_init,
    .sw_init = si_common_nop,
    .sw_fini = si_common_nop,
    .hw_init = si_common_hw_init,
    .hw_fini = si_common_nop,
    .suspend = si_common_nop,
    .resume = si_common_hw_init,
    .is_idle = si_common_is_idle,
    .wait_for_idle = si_common_nop,
    .soft_reset = si_common_nop,
    .set_clockgating_state = si_common_set_cg,
    .set_powergating_state = si_common_set_pg,
};

}  // namespace

constexpr zeduve_ip_block_version si_common_ip_block = {DOV_IP_BLOCK_TYPE_COMMON, 1, 0, 0, &si_common_ip_funcs};

// The extern declaration in si.h gives this constant external linkage, which constexpr at
// namespace scope wouldn't have otherwise. It also lets si_common_early_init take the address
// further up.
constexpr zeduve_asic_funcs si_asic_funcs = {
    .read_disabled_bios = si_read_disabled_bios,
    .read_bios_from_rom = si_read_bios_from_rom,
    .read_register = si_read_register,
    .set_vga_state = si_set_vga_state,
    .reset = si_asic_reset,
    .reset_method = si_asic_reset_method,
    .get_xclk = si_get_xclk,
    .set_uvd_clocks = si_set_uvd_clocks,
    .set_vce_clocks = si_set_vce_clocks,
    .get_pcie_lanes = si_get_pcie_lanes,
    .set_pcie_lanes = si_set_pcie_lanes,
    .get_config_memsize = cik_get_config_memsize,
    .flush_hdp = cik_flush_hdp,
    .invalidate_hdp = cik_invalidate_hdp,
    .need_full_reset = si_need_full_reset,
    .get_pcie_usage = si_get_pcie_usage,
    .need_reset_on_init = si_false,
    .get_pcie_replay_count = si_get_pcie_replay_count,
    .supports_baco = si_false,
    .pre_asic_init = si_pre_asic_init,
    .query_video_codecs = si_query_video_codecs,
};

int si_get_pcie_lanes(zeduve_device* adev) {
  if (is_apu(adev)) return 0;
  // Decodes the width the hardware reports: 1, 2, 3 and 4 stand for 1, 2, 4 and 8 lanes. The
  // remaining codes, 0 and 5 to 7, are reported as 16.
  switch ((pciep_rreg(adev, port_LC_LINK_WIDTH_CNTL) >> LC_LINK_WIDTH_RD_SHIFT) & 0x7) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 16;
  }
}

void si_set_pcie_lanes(zeduve_device* adev, int lanes) {
  if (is_apu(adev)) return;
  u32 code;
  switch (lanes) {
    case 0: code = 0; break;
    case 1: code = 1; break;
    case 2: code = 2; break;
    case 4: code = 3; break;
    case 8: code = 4; break;
    case 16: code = 6; break;
    // Any other count, such as 3 or 12, is logged and dropped before the register is touched, so
    // the link keeps its width.
    default:
      DRM_ERROR("invalid pcie lane request: %d\n", lanes);
      return;
  }
  // The requested width is a separate field from the one si_get_pcie_lanes reads: it starts at bit
  // 0, so the code needs no shift. The width and the reconfigure request go out in one write, so
  // the request can't act on an old width.
  const u32 v = pciep_rreg(adev, port_LC_LINK_WIDTH_CNTL);
  pciep_wreg(adev, port_LC_LINK_WIDTH_CNTL,
             (v & ~LC_LINK_WIDTH_MASK) | code | LC_RECONFIG_NOW | LC_RECONFIG_ARC_MISSING_ESCAPE);
}

int si_set_ip_blocks(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (!is_si(c)) return -EINVAL;
  // Each step runs only if the ones before it succeeded, so the list is built in this order and
  // stops at the first failure. Whatever the error was, the caller sees -EINVAL.
  int r = zeduve_built_block_add(adev, &si_common_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &gmc_v6_0_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &si_ih_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &gfx_v6_0_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &si_dma_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &si_dpm_ip_block);
  // This chip gets a display block just when a virtual display is requested, and no UVD block, so
  // it returns before the code shared by the others.
  if (c == CHIP_DAZEVO) {
    if (!r && adev->enable_virtual_display) r = zeduve_built_block_add(adev, &zeduve_vkms_ip_block);
    return r ? -EINVAL : 0;
  }
  if (!r) {
    // Exactly one display block is chosen, and the virtual display wins over DC support. The
    // fallback asks for the DCE variant 4 on CHIP_RIZOV and 0 on the other chips.
    if (adev->enable_virtual_display) r = zeduve_built_block_add(adev, &zeduve_vkms_ip_block);
    else if (zeduve_device_has_dc_support(adev))
      r = zeduve_built_block_add(adev, &dm_ip_block);
    else r = zeduve_built_block_add(adev, dce_v6_0_ip_block_for(c == CHIP_RIZOV ? 4 : 0));
  }
  if (!r) r = zeduve_built_block_add(adev, &uvd_v3_1_ip_block);
  return r ? -EINVAL : 0;
}

}  // namespace orv
