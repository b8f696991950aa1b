// The VI family (chip types RUZOR to ZOROV): the block lists, the common
// block "vi_common" (indirect accessors, revision ids, gating masks, golden
// registers, ASPM, doorbell aperture, bus/HDP/ROM/DRM gating) and the VI
// SoC operations.
#include "drivers/gpu/drm/dov/zeduve/vi.h"

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v11_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vi.h"
#include "drivers/gpu/drm/dov/zeduve/legacy_ih.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v2_4.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

// Both macros expect a variable called adev in scope and go through function pointers that
// vi_common_early_init installs, so they cannot be used before that point.
#define RREG32_SMC(reg) adev->smc_rreg(adev, (reg))
#define WREG32_SMC(reg, v) adev->smc_wreg(adev, (reg), (v))

namespace {

// Registers of this file (dword offsets; SMC and PCIE addresses are indirect).
constexpr u32 mmCC_DRM_ID_STRAPS = 0xFC3;           // revision id in bits 28-31 (discrete)
constexpr u32 smnREVISION_APU = vi_smnREVISION_APU;
constexpr u32 mmBIF_DOORBELL_APER_EN = 0x1501;
constexpr u32 mmBUS_CNTL = 0x1508;
constexpr u32 mmD1VGA_CTRL = 0xCC, mmD2VGA_CTRL = 0xCE, mmVGA_RENDER_CTRL = 0xC0;
constexpr u32 smnROM_CNTL = vi_smnROM_CNTL, smnROM_INDEX = vi_smnROM_INDEX, smnROM_DATA = vi_smnROM_DATA;
constexpr u32 smnCG_CLKPIN_CNTL = vi_smnCG_CLKPIN_CNTL, smnCG_CLKPIN_CNTL_2 = vi_smnCG_CLKPIN_CNTL_2;
constexpr u32 smnSMC_SYSCON_RESET_CNTL = vi_smnSMC_SYSCON_RESET_CNTL, smnSMC_PC_C = vi_smnSMC_PC_C;
constexpr u32 pcieCNTL2 = vi_pcieCNTL2, pcieREPLAY0 = vi_pcieREPLAY0, pcieREPLAY1 = vi_pcieREPLAY1;
constexpr u32 pciePERF_CNTL = vi_pciePERF_CNTL, pciePERF_EVENT = vi_pciePERF_EVENT, pciePERF_C0 = vi_pciePERF_COUNT0,
              pciePERF_C1 = vi_pciePERF_COUNT1;
constexpr u32 mmHDP_HOST_PATH_CNTL = 0xB00, mmHDP_MEM_POWER_LS = 0xBD4, mmDRM_LS = 0x157A;
constexpr u32 mmHDP_FLUSH = 0x1520, mmHDP_INVALIDATE = 0xBCC;

bool is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
// A range test on the enum: the chip types from RUZOR to ZOROV have to stay contiguous, and later
// range comparisons in this file depend on their order too.
bool in_family(u32 c) { return c >= CHIP_RUZOR && c <= CHIP_ZOROV; }

// --- Indirect accessors ------------------------------------------------------------------

template <u32 I, u32 D, bool NoKiq>
u32 smc_rreg(zeduve_device* adev, u32 reg) {
  // The index and the data access must form one unit, since another user could otherwise move the
  // index in between. Interrupts are off while the lock is held, so a handler on the same CPU
  // cannot wait for a lock its own CPU already holds.
  u32 flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  u32 v;
  // NoKiq is fixed at compile time by early_init: the discrete register pair uses the NO_KIQ
  // access and the APU pair the ordinary one.
  if (NoKiq) {
    WREG32_NO_KIQ(I, reg);
    v = RREG32_NO_KIQ(D);
  } else {
    WREG32(I, reg);
    v = RREG32(D);
  }
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return v;
}
template <u32 I, u32 D, bool NoKiq>
void smc_wreg(zeduve_device* adev, u32 reg, u32 v) {
  // Uses the same lock as the read, because both move the same index register.
  u32 flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  if (NoKiq) {
    WREG32_NO_KIQ(I, reg);
    WREG32_NO_KIQ(D, v);
  } else {
    WREG32(I, reg);
    WREG32(D, v);
  }
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
}

// The index is read back before the data register is touched, so that the posted index write has
// reached the device by then.
u32 pcie_rreg(zeduve_device* adev, u32 reg) {
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32_NO_KIQ(vi_mmPCIE_INDEX, reg);
  (void)RREG32_NO_KIQ(vi_mmPCIE_INDEX);
  const u32 v = RREG32_NO_KIQ(vi_mmPCIE_DATA);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
  return v;
}
void pcie_wreg(zeduve_device* adev, u32 reg, u32 v) {
  u32 flags;
  spin_lock_irqsave(&adev->pcie_idx_lock, flags);
  WREG32_NO_KIQ(vi_mmPCIE_INDEX, reg);
  (void)RREG32_NO_KIQ(vi_mmPCIE_INDEX);
  // The data write is followed by a read as well, which pushes it out before the lock is released
  // and another caller can change the index.
  WREG32_NO_KIQ(vi_mmPCIE_DATA, v);
  (void)RREG32_NO_KIQ(vi_mmPCIE_DATA);
  spin_unlock_irqrestore(&adev->pcie_idx_lock, flags);
}

// Shared body of the simpler index and data pairs. The caller passes the lock that belongs to its
// pair, so accesses to different pairs do not hold each other up. Mask trims the register number
// to what the index register takes.
template <u32 I, u32 D, u32 Mask>
u32 pair_rreg(zeduve_device* adev, spinlock_t* lock, u32 reg) {
  u32 flags;
  spin_lock_irqsave(lock, flags);
  WREG32(I, reg & Mask);
  const u32 v = RREG32(D);
  spin_unlock_irqrestore(lock, flags);
  return v;
}
template <u32 I, u32 D, u32 Mask>
void pair_wreg(zeduve_device* adev, spinlock_t* lock, u32 reg, u32 v) {
  u32 flags;
  spin_lock_irqsave(lock, flags);
  WREG32(I, reg & Mask);
  WREG32(D, v);
  spin_unlock_irqrestore(lock, flags);
}
// The UVD context index is cut to nine bits: register 0x2A5 would select 0x0A5. The DIDT and GC
// CAC pairs pass a mask of all ones and use the number unchanged.
u32 uvd_ctx_rreg(zeduve_device* a, u32 r) { return pair_rreg<vi_mmUVD_CTX_INDEX, vi_mmUVD_CTX_DATA, 0x1FF>(a, &a->uvd_ctx_idx_lock, r); }
void uvd_ctx_wreg(zeduve_device* a, u32 r, u32 v) {
  pair_wreg<vi_mmUVD_CTX_INDEX, vi_mmUVD_CTX_DATA, 0x1FF>(a, &a->uvd_ctx_idx_lock, r, v);
}
u32 didt_rreg(zeduve_device* a, u32 r) { return pair_rreg<vi_mmDIDT_IND_INDEX, vi_mmDIDT_IND_DATA, ~0u>(a, &a->didt_idx_lock, r); }
void didt_wreg(zeduve_device* a, u32 r, u32 v) {
  pair_wreg<vi_mmDIDT_IND_INDEX, vi_mmDIDT_IND_DATA, ~0u>(a, &a->didt_idx_lock, r, v);
}
u32 gc_cac_rreg(zeduve_device* a, u32 r) {
  return pair_rreg<vi_mmGC_CAC_IND_INDEX, vi_mmGC_CAC_IND_DATA, ~0u>(a, &a->gc_cac_idx_lock, r);
}
void gc_cac_wreg(zeduve_device* a, u32 r, u32 v) {
  pair_wreg<vi_mmGC_CAC_IND_INDEX, vi_mmGC_CAC_IND_DATA, ~0u>(a, &a->gc_cac_idx_lock, r, v);
}

// Read-modify-writes that write only on change.
void rmw_pcie(zeduve_device* adev, u32 reg, u32 clear, u32 set) {
  // The set bits are applied after the clear bits, so a bit in both ends up set. For example
  // 0x1234 with clear 0xFF00 and set 0x10000 becomes 0x10034. If the result equals the old value,
  // no write takes place.
  const u32 o = RREG32_PCIE(reg), n = (o & ~clear) | set;
  if (n != o) WREG32_PCIE(reg, n);
}
void rmw_smc(zeduve_device* adev, u32 reg, u32 clear, u32 set) {
  const u32 o = RREG32_SMC(reg), n = (o & ~clear) | set;
  if (n != o) WREG32_SMC(reg, n);
}
// Here the first mask names the bits to clear, not the bits to keep.
void rmw(zeduve_device* adev, u32 reg, u32 clear, u32 set) {
  const u32 o = RREG32(reg), n = (o & ~clear) | set;
  if (n != o) WREG32(reg, n);
}

// --- Golden registers --------------------------------------------------------------------

constexpr u32 ruzor_golden[] = {0x0E, 0xFFFFFFFF, 0x0140001C, 0x0F, 0x000F0000, 0,
                                0x0088, 0xFFFFFFFF, 0xC060000C, 0x0089, 0xC0000FFF, 0x00000100,
                                0x0C33, 0xC0000FFF, 0x00000104};
// The tables are triples of register, mask and value. Register 0x1579 appears twice with different
// masks, so the order of the entries matters. 21 words make 7 triples.
constexpr u32 vivur_golden[] = {0x1579, 0xFFFFFFFF, 0x00600100, 0x0E, 0xFFFFFFFF, 0x0140001C,
                                0x0F, 0x000F0000, 0, 0x0088, 0xFFFFFFFF, 0xC060000C,
                                0x0089, 0xC0000FFF, 0x00000100, 0x1579, 0xFF000FFF, 0x00000100,
                                0x0C33, 0xC0000FFF, 0x00000104};
constexpr u32 zozedez_golden[] = {0x1579, 0xFFFFFFFF, 0x00600100, 0x0E, 0xFFFFFFFF, 0x0140001C,
                                  0x0F, 0x000F0000, 0, 0x1579, 0xFF000FFF, 0x00000100,
                                  0x0C33, 0xC0000FFF, 0x00000104};
constexpr u32 rerado_golden[] = {0x1579, 0xFFFFFFFF, 0x00000100, 0x0C33, 0xFFFFFFFF, 0x00000104,
                                 0x0B00, 0xFFFFFFFF, 0x0F000027};
// The counts passed in init_golden_registers are plain numbers, and these checks stop the build if
// a table grows or shrinks without them.
static_assert(sizeof(ruzor_golden) / 4 == 15 && sizeof(vivur_golden) / 4 == 21 && sizeof(zozedez_golden) / 4 == 15 &&
              sizeof(rerado_golden) / 4 == 9);

void init_golden_registers(zeduve_device* adev) {
  // A virtual function's settings come from its mailbox, not built here.
  if (zeduve_sriov_vf(adev)) return;
  // The whole sequence runs under the mutex of the GRBM index, so the index cannot be switched by
  // another holder halfway through. Chips without a table fall to the default and program nothing.
  mutex_lock(&adev->grbm_idx_mutex);
  auto apply = [&](const u32* t, u32 n) { zeduve_device_program_register_sequence(adev, t, n); };
  switch (adev->asic_type) {
    case CHIP_RUZOR: apply(ruzor_golden, 15); break;
    case CHIP_VIVUR: case CHIP_DUVA: apply(vivur_golden, 21); break;
    case CHIP_ZOZEDEZ: apply(zozedez_golden, 15); break;
    case CHIP_RERADO: apply(rerado_golden, 9); break;
    default: break;
  }
  mutex_unlock(&adev->grbm_idx_mutex);
}

// --- ASPM ------------------------------------------------------------------------------------

bool aspm_device_exempt(zeduve_device* adev) {
  // Without a PCI device both ids read as 0, which matches neither list, so the answer is false.
  const u16 d = adev->pdev ? adev->pdev->device : 0;
  const u8 r = adev->pdev ? adev->pdev->revision : 0;
  return (d == 0x6987 && (r == 0xC0 || r == 0xC1 || r == 0xC3 || r == 0xC7)) ||
         (d == 0x6981 && (r == 0x00 || r == 0x01 || r == 0x10));
}

void program_aspm(zeduve_device* adev) {
  // Nothing is programmed unless ASPM is in use, the host CPU helper returns true, the chip is
  // discrete and its type is CHIP_DEDUZUV10 or later.
  if (!zeduve_device_use_aspm(adev) || !zeduve_device_host_cpu_not_intel() || is_apu(adev) ||
      adev->asic_type < CHIP_DEDUZUV10)
    return;
  // Bits 8 to 15 are cleared and bit 16 is set for the time of the programming. The later write to
  // the same register clears bit 16 and puts 0x97 into bits 8 to 15, so the steps between the two
  // run with that field at zero.
  rmw_pcie(adev, 0x100100A0, 0x0000FF00, 0x00010000);
  rmw_pcie(adev, 0x100100A3, 0x000000FF, 0x00000124);
  rmw_pcie(adev, 0x100100B5, 0, 0x40000000);
  rmw_pcie(adev, 0x01400040, 0, 0x00000040);
  const u32 c6 = RREG32_PCIE(0x100100C6);
  // Starts at 0 so that a missing PCI device counts as having none of the four low bits set.
  u32 cfg = 0;
  if (adev->pdev) (void)pci_read_config_dword(adev->pdev, 0x378, &cfg);
  // True when bit 0 of the first register is set together with at least one of bits 1 to 4, or
  // when the config dword has any of its low four bits set. It selects the value written to
  // 0x100100B1 below.
  const bool l1ss = ((c6 & 1) && (c6 & 0x1E)) || (cfg & 0xF);
  rmw_pcie(adev, 0x100100BB, 0, 0x00200000);
  rmw_pcie(adev, 0x100100A2, 0, 0x00600000);
  u32 lnkcap = 0;
  if (adev->pdev) (void)pci_read_config_dword(adev->pdev, 0x64, &lnkcap);
  // The clock setup in this branch depends on bit 18 of the config dword at 0x64. Without a PCI
  // device the dword stays 0 and the branch is skipped.
  if (lnkcap & (1u << 18)) {
    rmw_smc(adev, 0xC05001A8, 0x0000FFFF, 0x00000101);
    rmw_smc(adev, 0xC05001AC, 0x00FFFFFF, 0x00200101);
    rmw_smc(adev, 0xC05001A0, 0, 0x2);
    rmw_smc(adev, 0xC05001A4, 0, 0x1);
    rmw_smc(adev, 0xC050019C, 0x0000FF00, 0x00000400);
    rmw_pcie(adev, 0x01400118, 0, 0x01400000);
    rmw_pcie(adev, 0x01400011, 0xF, 0xE);
    rmw(adev, 0x14C5, 0, 0x1);
    rmw_pcie(adev, 0x100100BC, 0, 0x00000400);
    rmw_pcie(adev, 0x01400002, 0, 0x2);
    // With l1ss, bit 17 is cleared and bit 18 set; without it, both bits are set.
    if (l1ss) rmw_pcie(adev, 0x100100B1, 0x00020000, 0x00040000);
    else rmw_pcie(adev, 0x100100B1, 0, 0x00060000);
  }
  rmw_pcie(adev, 0x100100A0, 0x00010000, 0x10009700);
  // When both conditions hold, bits 8 to 11 are taken out again, so the 0x97 written just before
  // becomes 0x90.
  if ((RREG32_PCIE(0x100100A3) >> 24) == 0xFF && (RREG32_PCIE(0x01400028) & 3) == 3)
    rmw_pcie(adev, 0x100100A0, 0x00000F00, 0);
  const u32 c = adev->asic_type;
  // Bit 13 is cleared for two groups: CHIP_DEDUZUV12 devices that are not on the exempt list, and
  // any of the three DEDUZUV types whose external revision is 0x6E or higher.
  if ((c == CHIP_DEDUZUV12 && !aspm_device_exempt(adev)) ||
      (c >= CHIP_DEDUZUV10 && c <= CHIP_DEDUZUV12 && adev->external_rev_id >= 0x6E))
    rmw_pcie(adev, 0x100100A1, 0x00002000, 0);
}

// --- SoC operations --------------------------------------------------------------------------

bool read_disabled_bios(zeduve_device* adev) {
  // Makes the ROM readable for the length of one zeduve_read_bios call. The registers involved are
  // saved first, changed, and put back whether or not the read succeeded.
  const bool dc = adev->num_crtc != 0 || zeduve_device_has_dc_support(adev);
  const u32 bus = RREG32(mmBUS_CNTL);
  u32 d1 = 0, d2 = 0, vga = 0;
  // The VGA registers are touched only on devices with display hardware, and the same flag guards
  // the save, the change and the restore.
  if (dc) {
    d1 = RREG32(mmD1VGA_CTRL);
    d2 = RREG32(mmD2VGA_CTRL);
    vga = RREG32(mmVGA_RENDER_CTRL);
  }
  const u32 rom = RREG32_SMC(smnROM_CNTL);
  // Bit 1 of BUS_CNTL is cleared and bit 1 of ROM_CNTL is set for the read. The changed values are
  // built from the saved copies, so the other bits keep their settings.
  WREG32(mmBUS_CNTL, bus & ~2u);
  if (dc) {
    WREG32(mmD1VGA_CTRL, d1 & ~0x101u);
    WREG32(mmD2VGA_CTRL, d2 & ~0x101u);
    WREG32(mmVGA_RENDER_CTRL, vga & ~0x30000u);
  }
  WREG32_SMC(smnROM_CNTL, rom | 2);
  const bool r = zeduve_read_bios(adev);
  // From here on the saved values go back in the order they were taken, with the result held until
  // all are restored.
  WREG32(mmBUS_CNTL, bus);
  if (dc) {
    WREG32(mmD1VGA_CTRL, d1);
    WREG32(mmD2VGA_CTRL, d2);
    WREG32(mmVGA_RENDER_CTRL, vga);
  }
  WREG32_SMC(smnROM_CNTL, rom);
  return r;
}

bool read_bios_from_rom(zeduve_device* adev, u8* bios, u32 length) {
  // An APU is refused, as are a null buffer and a zero length; in these cases no register is
  // touched.
  if (!bios || !length || is_apu(adev)) return false;
  u32 flags;
  // The index and data registers are driven by hand because the lock is held over the whole
  // transfer. smc_rreg and smc_wreg take the same lock, so calling them in here would deadlock.
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  // First the ROM position is set to 0, then the index is left on the ROM data register, so the
  // helper can fetch the image by reading one data register again and again.
  WREG32(vi_mmSMC_IND_INDEX, smnROM_INDEX);
  WREG32(vi_mmSMC_IND_DATA, 0);
  WREG32(vi_mmSMC_IND_INDEX, smnROM_DATA);
  // (length + 3) / 4 reads; the last dword's bytes past the length are not stored.
  cik_read_rom_dwords(adev, vi_mmSMC_IND_DATA, bios, length);
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return true;
}

// One readable register. Entries that leave out indexed get false; true marks values kept per
// shader engine and shader array.
struct allowed_reg {
  u32 reg;
  bool indexed;
};
// A register that is not in this list cannot be read through read_register.
constexpr allowed_reg allowed[] = {
    {0x2004}, {0x2002}, {0x2005}, {0x2006}, {0x200E}, {0x200F}, {0x394}, {0x393}, {0x395},
    {0x340D}, {0x360D}, {0x21A0}, {0x219D}, {0x219E}, {0x219C}, {0x2088}, {0x2089}, {0x2087},
    {0x2085}, {0x2086}, {0x2084}, {0x263E}, {0x9D8},
    {0x2644}, {0x2645}, {0x2646}, {0x2647}, {0x2648}, {0x2649}, {0x264A}, {0x264B}, {0x264C}, {0x264D},
    {0x264E}, {0x264F}, {0x2650}, {0x2651}, {0x2652}, {0x2653}, {0x2654}, {0x2655}, {0x2656}, {0x2657},
    {0x2658}, {0x2659}, {0x265A}, {0x265B}, {0x265C}, {0x265D}, {0x265E}, {0x265F}, {0x2660}, {0x2661},
    {0x2662}, {0x2663}, {0x2664}, {0x2665}, {0x2666}, {0x2667}, {0x2668}, {0x2669}, {0x266A}, {0x266B},
    {0x266C}, {0x266D}, {0x266E}, {0x266F}, {0x2670}, {0x2671}, {0x2672}, {0x2673},
    {0x263D, true}, {0x26DF, true}, {0x263F}, {0xA0D4, true}, {0xA0D5, true},
};
static_assert(sizeof(allowed) / sizeof(allowed[0]) == 76);

int read_register(zeduve_device* adev, u32 se, u32 sh, u32 reg, u32* value) {
  *value = 0;
  // The value is set to 0 first, so a caller that ignores the error code still sees a defined
  // number. Known configuration registers are answered from the copy in memory, the remaining
  // listed ones from the hardware.
  const zeduve_gfx_config& c = adev->gfx.config;
  for (const allowed_reg& a : allowed) {
    if (a.reg != reg) continue;
    if (!a.indexed) {
      // The tile mode range 0x2644 to 0x2663 covers 32 entries and the macrotile range 0x2664 to
      // 0x2673 covers 16. Register 0x2650, for instance, returns tile_mode_array[12]. The se and
      // sh arguments are not used for these registers.
      if (reg == 0x9D8) *value = c.mc_arb_ramcfg;
      else if (reg == 0x263E) *value = c.gb_addr_config;
      else if (reg >= 0x2644 && reg <= 0x2663) *value = c.tile_mode_array[reg - 0x2644];
      else if (reg >= 0x2664 && reg <= 0x2673) *value = c.macrotile_mode_array[reg - 0x2664];
      else *value = RREG32(reg);
      return 0;
    }
    // All ones is taken as "no particular engine or array" and answered with the values of number
    // 0.
    const u32 s = se == 0xFFFFFFFFu ? 0 : se, h = sh == 0xFFFFFFFFu ? 0 : sh;
    // Checked before the array is indexed: engine numbers up to 3 and array numbers up to 1 are
    // accepted.
    if (s >= 4 || h >= 2) return -EINVAL;
    const zeduve_rb_config& rb = c.rb_config[s][h];
    *value = reg == 0x263D ? rb.rb_backend_disable : reg == 0x26DF ? rb.user_rb_backend_disable
           : reg == 0xA0D4 ? rb.raster_config : rb.raster_config_1;
    return 0;
  }
  return -EINVAL;
}

void set_vga_state(zeduve_device*, bool) {}

int reset_method(zeduve_device* adev) {
  // A method forced by the module setting is returned as it is, without asking whether the chip
  // supports BACO.
  if (zeduve_reset_method == ZEDUVE_RESET_METHOD_LEGACY || zeduve_reset_method == ZEDUVE_RESET_METHOD_BACO)
    return zeduve_reset_method;
  // The value -1 stands for automatic choice. Any other unsupported value causes a warning and is
  // then treated the same way.
  if (zeduve_reset_method != -1)
    dev_warn(adev->dev, "zeduve: Specified reset method:%d isn't supported, using AUTO instead.\n",
             zeduve_reset_method);
  const u32 c = adev->asic_type;
  const bool baco_chip = c == CHIP_RUZOR || c == CHIP_VIVUR || c == CHIP_DUVA || (c >= CHIP_DEDUZUV10 && c <= CHIP_DEDUZUV12);
  // BACO needs both a chip from the list and the power manager's consent; otherwise the PCI config
  // reset is used.
  return baco_chip && zeduve_dpm_is_baco_supported(adev) ? ZEDUVE_RESET_METHOD_BACO : ZEDUVE_RESET_METHOD_LEGACY;
}

int pci_config_reset(zeduve_device* adev) {
  // The engine-hung mark is set in the scratch registers for the duration of the reset and removed
  // on success and on timeout alike.
  zeduve_atomrom_scratch_regs_engine_hung(adev, true);
  // Bus mastering is switched off before the reset so that the device starts no DMA during it. It
  // comes back once the device answers; after a timeout it stays off.
  if (adev->pdev) pci_clear_master(adev->pdev);
  zeduve_device_pci_config_reset(adev);
  udelay(100);
  // This value is returned if the polling below runs out.
  int r = -EINVAL;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    // A device that does not answer on the bus reads as all ones, so any other value means it is
    // back.
    if (RREG32(mmCONFIG_MEMSIZE) != 0xFFFFFFFFu) {
      if (adev->pdev) pci_set_master(adev->pdev);
      adev->has_hw_reset = true;
      r = 0;
      break;
    }
    udelay(1);
  }
  zeduve_atomrom_scratch_regs_engine_hung(adev, false);
  return r;
}

// An APU reports success without being reset. For the others the choice is made afresh on each
// call by reset_method.
int vi_asic_reset(zeduve_device* adev) {
  if (is_apu(adev)) return 0;
  if (reset_method(adev) == ZEDUVE_RESET_METHOD_BACO) {
    dev_info(adev->dev, "zeduve: BACO reset\n");
    return zeduve_dpm_baco_reset(adev);
  }
  dev_info(adev->dev, "zeduve: PCI CONFIG reset\n");
  return pci_config_reset(adev);
}

// The tests are ordered: APUs are settled first, then bit 8 of CLKPIN_CNTL_2 gives a fixed 1000,
// then bit 1 of CLKPIN_CNTL divides the reference by 4. A reference of 2700 would become 675 in
// the last case.
u32 get_xclk(zeduve_device* adev) {
  const u32 ref = adev->clock.spll.reference_freq;
  if (is_apu(adev)) return adev->asic_type == CHIP_RERADO ? 10000 : ref;
  if (RREG32_SMC(smnCG_CLKPIN_CNTL_2) & (1u << 8)) return 1000;
  if (RREG32_SMC(smnCG_CLKPIN_CNTL) & (1u << 1)) return ref / 4;
  return ref;
}

// Sets one clock in three steps: get the divider from the video BIOS tables, write it, then wait
// for the status bit. Returns the error of the lookup or -ETIMEDOUT. A timeout after the write
// leaves the new divider in place.
int set_one_clock(zeduve_device* adev, u32 clock, u32 cntl, u32 status, bool wait_first) {
  atom_clock_dividers d = {};
  int r = zeduve_atomrom_get_clock_dividers(adev, 0, clock, false, &d);
  if (r) return r;
  const u32 bit = is_apu(adev) ? VI_CLK_STATUS_APU : VI_CLK_STATUS_DISCRETE;
  auto wait = [&]() {
    // One hundred tries with 10 ms of sleep between them, so this may block for a second or longer
    // and must not run in atomic context.
    for (int i = 0; i < 100; ++i) {
      if (RREG32_SMC(status) & bit) return 0;
      msleep(10);
    }
    return -ETIMEDOUT;
  };
  // With wait_first the clock must already report ready before it is changed, and a timeout here
  // leaves the divider untouched.
  if (wait_first && (r = wait())) return r;
  // Discrete chips have bit 8 cleared along with the seven divider bits; on an APU that bit is
  // kept.
  const u32 mask = is_apu(adev) ? 0x7Fu : 0x17Fu;
  WREG32_SMC(cntl, (RREG32_SMC(cntl) & ~mask) | d.post_divider);
  return wait();
}

int set_uvd_clocks(zeduve_device* adev, u32 vclk, u32 dclk) {
  const bool apu = is_apu(adev);
  // The two clocks are set one after the other. If VCLK fails, DCLK is not tried; if DCLK fails,
  // VCLK keeps its new value.
  int r = set_one_clock(adev, vclk, apu ? vi_smnCG_VCLK_CNTL_APU : vi_smnCG_VCLK_CNTL,
                        apu ? vi_smnCG_VCLK_STATUS_APU : vi_smnCG_VCLK_STATUS, false);
  if (r) return r;
  return set_one_clock(adev, dclk, apu ? vi_smnCG_DCLK_CNTL_APU : vi_smnCG_DCLK_CNTL,
                       apu ? vi_smnCG_DCLK_STATUS_APU : vi_smnCG_DCLK_STATUS, false);
}

// The first clock argument is ignored, since only ecclk is programmed here. Unlike the UVD clocks,
// this one waits for a ready status before changing the divider.
int set_vce_clocks(zeduve_device* adev, u32, u32 ecclk) {
  const bool apu = is_apu(adev);
  return set_one_clock(adev, ecclk, apu ? vi_smnCG_ECLK_CNTL_APU : vi_smnCG_ECLK_CNTL,
                       apu ? vi_smnCG_ECLK_STATUS_APU : vi_smnCG_ECLK_STATUS, true);
}

u32 get_config_memsize(zeduve_device* adev) { return RREG32(mmCONFIG_MEMSIZE); }

void hdp_write(zeduve_device* adev, zeduve_ring* ring, u32 reg) {
  // With a ring that can emit register writes, the write is queued and takes its place among the
  // ring's other commands. Otherwise it is done directly and read back, which forces the posted
  // write out to the device.
  if (ring && ring->funcs && ring->funcs->emit_wreg) {
    ring->funcs->emit_wreg(ring, reg, 1);
    return;
  }
  WREG32(reg, 1);
  (void)RREG32(reg);
}
void flush_hdp(zeduve_device* adev, zeduve_ring* ring) { hdp_write(adev, ring, mmHDP_FLUSH); }
void invalidate_hdp(zeduve_device* adev, zeduve_ring* ring) { hdp_write(adev, ring, mmHDP_INVALIDATE); }

bool need_full_reset(zeduve_device* adev) {
  return adev->asic_type != CHIP_ZOZEDEZ && adev->asic_type != CHIP_RERADO;
}

// Measures for one second and sleeps meanwhile. An APU returns without storing anything, so the
// caller has to initialise both counters.
void get_pcie_usage(zeduve_device* adev, u64* count0, u64* count1) {
  if (is_apu(adev)) return;
  WREG32_PCIE(pciePERF_EVENT, 0x6828);
  WREG32_PCIE(pciePERF_CNTL, 5);
  msleep(1000);
  WREG32_PCIE(pciePERF_CNTL, 2);
  // The event register also holds the upper eight bits of each counter: bits 16 to 23 for the
  // first and 24 to 31 for the second. A value of 0x02016828 adds 1 << 32 to count0 and 2 << 32 to
  // count1.
  const u32 perf = RREG32_PCIE(pciePERF_EVENT);
  *count0 = RREG32_PCIE(pciePERF_C0) | static_cast<u64>((perf >> 16) & 0xFF) << 32;
  *count1 = RREG32_PCIE(pciePERF_C1) | static_cast<u64>((perf >> 24) & 0xFF) << 32;
}

bool need_reset_on_init(zeduve_device* adev) {
  if (is_apu(adev)) return false;
  // True when bit 0 of the reset control is clear and the program counter has reached 0x20100 or
  // more; both conditions are needed. APUs are never reset for this reason.
  return !(RREG32_SMC(smnSMC_SYSCON_RESET_CNTL) & 1) && RREG32_SMC(smnSMC_PC_C) >= 0x20100;
}

u64 get_pcie_replay_count(zeduve_device* adev) {
  // One operand is widened before the addition, so the sum of two 32-bit counters cannot wrap.
  return static_cast<u64>(RREG32_PCIE(pcieREPLAY0)) + RREG32_PCIE(pcieREPLAY1);
}

bool supports_baco(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  // The same chips as in reset_method, so the two lists should be changed together. This one
  // additionally answers no while the device is in S3.
  const bool chip = c == CHIP_RUZOR || c == CHIP_VIVUR || c == CHIP_DUVA || (c >= CHIP_DEDUZUV10 && c <= CHIP_DEDUZUV12);
  return chip && zeduve_dpm_is_baco_supported(adev) && !adev->in_s3;
}

void pre_asic_init(zeduve_device*) {}

// The order matters: decode_basic takes the first four entries of this array and decode_full all
// six. The fourth number of each entry is the product of the two sizes, 4096 x 4096 = 16777216.
constexpr zeduve_video_codec_info decode_full_array[] = {
    {0, 4096, 4096, 16777216, 3}, {1, 4096, 4096, 16777216, 5},   {3, 4096, 4096, 16777216, 52},
    {2, 4096, 4096, 16777216, 4}, {4, 4096, 4096, 16777216, 186}, {5, 4096, 4096, 16777216, 0},
};
constexpr zeduve_video_codecs decode_full = {6, decode_full_array};
constexpr zeduve_video_codecs decode_basic = {4, decode_full_array};
constexpr zeduve_video_codec_info encode_array[] = {{3, 4096, 2304, 9437184, 0}, {4, 4096, 2304, 9437184, 0}};
// Uses the first entry of encode_array alone, so the entry with codec 3 has to stay in front.
constexpr zeduve_video_codecs encode_h264 = {1, encode_array};
constexpr zeduve_video_codecs encode_h264_hevc = {2, encode_array};
constexpr zeduve_video_codecs no_codecs = {0, nullptr};

// Hands out pointers to constant tables, which the caller must not free. On an unknown chip type
// -EINVAL is returned and *codecs is left as it was.
int query_video_codecs(zeduve_device* adev, bool encode, const void** codecs) {
  const u32 c = adev->asic_type;
  if (c == CHIP_RUZOR) *codecs = &no_codecs;
  else if (c == CHIP_VIVUR) *codecs = encode ? &encode_h264 : &decode_basic;
  else if (c == CHIP_DUVA || c == CHIP_ZOZEDEZ || c == CHIP_RERADO) *codecs = encode ? &encode_h264 : &decode_full;
  else if (c >= CHIP_DEDUZUV10 && c <= CHIP_ZOROV) *codecs = encode ? &encode_h264_hevc : &decode_full;
  else return -EINVAL;
  return 0;
}

// Installed by vi_common_early_init as the device's chip operations. The entries set to nullptr
// have no implementation for this family.
constexpr zeduve_asic_funcs vi_asic_funcs = {
    .read_disabled_bios = read_disabled_bios,
    .read_bios_from_rom = read_bios_from_rom,
    .read_register = read_register,
    .set_vga_state = set_vga_state,
    .reset = vi_asic_reset,
    .reset_method = reset_method,
    .get_xclk = get_xclk,
    .set_uvd_clocks = set_uvd_clocks,
    .set_vce_clocks = set_vce_clocks,
    .get_pcie_lanes = nullptr,
    .set_pcie_lanes = nullptr,
    .get_config_memsize = get_config_memsize,
    .flush_hdp = flush_hdp,
    .invalidate_hdp = invalidate_hdp,
    .need_full_reset = need_full_reset,
    .init_doorbell_index = vi_init_doorbell_index,
    .get_pcie_usage = get_pcie_usage,
    .need_reset_on_init = need_reset_on_init,
    .get_pcie_replay_count = get_pcie_replay_count,
    .supports_baco = supports_baco,
    .pre_asic_init = pre_asic_init,
    .update_umd_stable_pstate = nullptr,
    .query_video_codecs = query_video_codecs,
};

// --- The common block ---------------------------------------------------------------------------

struct gating {
  // The support masks for clock and power gating and the amount added to the revision to form the
  // external one.
  u32 cg, pg, ext_add;   // ext_add ~0u: fixed 0x01
};

int vi_common_early_init(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (!in_family(c)) return -EINVAL;
  // The accessors are chosen first, because the revision of an APU is read through RREG32_SMC,
  // which calls the pointer set here.
  const bool apu = is_apu(adev);
  if (apu) {
    adev->smc_rreg = smc_rreg<vi_mmSMC_IND_INDEX_APU, vi_mmSMC_IND_DATA_APU, false>;
    adev->smc_wreg = smc_wreg<vi_mmSMC_IND_INDEX_APU, vi_mmSMC_IND_DATA_APU, false>;
  } else {
    adev->smc_rreg = smc_rreg<vi_mmSMC_IND_INDEX, vi_mmSMC_IND_DATA, true>;
    adev->smc_wreg = smc_wreg<vi_mmSMC_IND_INDEX, vi_mmSMC_IND_DATA, true>;
  }
  adev->pcie_rreg = pcie_rreg;
  adev->pcie_wreg = pcie_wreg;
  adev->uvd_ctx_rreg = uvd_ctx_rreg;
  adev->uvd_ctx_wreg = uvd_ctx_wreg;
  adev->didt_rreg = didt_rreg;
  adev->didt_wreg = didt_wreg;
  adev->gc_cac_rreg = gc_cac_rreg;
  adev->gc_cac_wreg = gc_cac_wreg;
  adev->asic_funcs = &vi_asic_funcs;
  // On an APU the revision is the four bits from bit 9 up in an SMC register; on a discrete chip
  // it is the top four bits of the strap register. Both give 0 to 15.
  adev->rev_id = apu ? (RREG32_SMC(smnREVISION_APU) >> 9) & 0xF : RREG32(mmCC_DRM_ID_STRAPS) >> 28;
  adev->external_rev_id = 0xFF;
  gating g = {};
  switch (c) {
    case CHIP_RUZOR: g = {0, 0, ~0u}; break;
    case CHIP_VIVUR: g = {0x7BF0D, 0, 0x14}; break;
    case CHIP_DUVA: g = {0x3BFFF, 0, 0x3C}; break;
    case CHIP_ZOZEDEZ: {
      const u8 pr = adev->pdev ? adev->pdev->revision : 0;
      // Power gating is offered on any revision other than 0, and on revision 0 only when the PCI
      // revision lies in 0xC8 to 0xCE or 0xE1 to 0xE6.
      const bool pg = adev->rev_id != 0 || (pr >= 0xC8 && pr <= 0xCE) || (pr >= 0xE1 && pr <= 0xE6);
      g = {0x1FCFF, pg ? 0x103Au : 0u, 0x01};
      break;
    }
    case CHIP_RERADO: g = {0x1FCFB, 0x103B, 0x61}; break;
    case CHIP_DEDUZUV10: g = {0x3FFFCD, 0, 0x50}; break;
    case CHIP_DEDUZUV11: g = {0x3FFFCD, 0, 0x5A}; break;
    case CHIP_DEDUZUV12: g = {0x3FFFCD, 0, 0x64}; break;
    default: g = {0, 0, 0x6E}; break;   // ZOROV
  }
  adev->cg_flags = g.cg;
  adev->pg_flags = g.pg;
  // Normally the chip's base is added to the revision: VIVUR at revision 1 gives 0x15. RUZOR
  // carries ~0 as a marker and gets 0x01 whatever its revision.
  adev->external_rev_id = g.ext_add == ~0u ? 0x01 : adev->rev_id + g.ext_add;
  // Runs after the gating masks are assigned, so that the assignments above cannot overwrite what
  // the virtual-function setup changes.
  if (zeduve_sriov_vf(adev)) {
    zeduve_virt_init_settings(adev);
    xgpu_vi_mailbox_set_irq_funcs(adev);
  }
  return 0;
}

// A virtual function registers its mailbox interrupts at software init and
// takes them at late init.
int common_sw_init(zeduve_device* adev) { return zeduve_sriov_vf(adev) ? xgpu_vi_mailbox_add_irq_id(adev) : 0; }
int common_late_init(zeduve_device* adev) { return zeduve_sriov_vf(adev) ? xgpu_vi_mailbox_get_irq(adev) : 0; }

// Also serves as the resume handler, so the golden registers, ASPM and the doorbell aperture are
// programmed again after each suspend.
int vi_common_hw_init(zeduve_device* adev) {
  init_golden_registers(adev);
  program_aspm(adev);
  if (!is_apu(adev)) WREG32(mmBIF_DOORBELL_APER_EN, RREG32(mmBIF_DOORBELL_APER_EN) | 1);
  return 0;
}

// Also the suspend handler. It closes the doorbell aperture that hw_init opened and gives back the
// mailbox interrupt that late_init took.
int common_hw_fini(zeduve_device* adev) {
  if (!is_apu(adev)) WREG32(mmBIF_DOORBELL_APER_EN, RREG32(mmBIF_DOORBELL_APER_EN) & ~1u);
  if (zeduve_sriov_vf(adev)) xgpu_vi_mailbox_put_irq(adev);
  return 0;
}

int common_noop(zeduve_device*) { return 0; }
bool common_is_idle(zeduve_device*) { return true; }

// Bits of cg_flags, matching the masks chosen in early_init. VIVUR's 0x7BF0D, for example,
// contains each of these except CG_BIF_MGCG, and DUVA's 0x3BFFF lacks CG_DRM_LS as well.
constexpr u32 CG_MC_LS = 1u << 8, CG_MC_MGCG = 1u << 9, CG_SDMA_LS = 1u << 10, CG_SDMA_MGCG = 1u << 11,
              CG_BIF_LS = 1u << 12, CG_HDP_LS = 1u << 15, CG_HDP_MGCG = 1u << 16, CG_ROM_MGCG = 1u << 17,
              CG_DRM_LS = 1u << 18, CG_BIF_MGCG = 1u << 19;

void bif_ls(zeduve_device* adev, bool enable) {
  // Bits 16, 18 and 19 are switched together. They are cleared both when gating is turned off and
  // when the chip lacks support.
  rmw_pcie(adev, pcieCNTL2, 0xD0000, enable && (adev->cg_flags & CG_BIF_LS) ? 0xD0000 : 0);
}
void hdp_mgcg(zeduve_device* adev, bool enable) {
  // Bit 23 works the other way round: set means gating is off. A chip without support therefore
  // ends up with the bit set.
  if (enable && (adev->cg_flags & CG_HDP_MGCG)) rmw(adev, mmHDP_HOST_PATH_CNTL, 1u << 23, 0);
  else rmw(adev, mmHDP_HOST_PATH_CNTL, 0, 1u << 23);
}
void hdp_ls(zeduve_device* adev, bool enable) {
  rmw(adev, mmHDP_MEM_POWER_LS, 1, enable && (adev->cg_flags & CG_HDP_LS) ? 1 : 0);
}

// Applies the gating of the bus, HDP, DRM and ROM parts in one of three ways: messages to the SMU,
// direct register writes, or nothing for the remaining chips. A virtual function leaves it alone
// and reports success.
int vi_common_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (zeduve_sriov_vf(adev)) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  const u32 f = adev->cg_flags;
  switch (adev->asic_type) {
    case CHIP_VIVUR: case CHIP_DEDUZUV10: case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: case CHIP_ZOROV: {
      auto msg = [&](u32 block, u32 ls, u32 cg) {
        // No message is sent for a block with neither feature. Otherwise the word carries the
        // block number from bit 8, the supported features from bit 4 and the wanted state in the
        // low bits. HDP with both features gives 0x20001033 to gate and 0x20001030 to ungate.
        if (!(f & (ls | cg))) return;
        const u32 support = (f & ls ? 2u : 0u) | (f & cg ? 1u : 0u);
        const u32 st = gate ? support : 0;
        zeduve_dpm_set_clockgating_by_smu(adev, 2u << 28 | block << 8 | support << 4 | st);
      };
      msg(0x02, CG_MC_LS, CG_MC_MGCG);
      msg(0x20, CG_SDMA_LS, CG_SDMA_MGCG);
      msg(0x10, CG_HDP_LS, CG_HDP_MGCG);
      // These messages have the same form with the fields filled in. The two bus features are sent
      // separately, each naming itself as the only supported one.
      if (f & CG_BIF_LS) zeduve_dpm_set_clockgating_by_smu(adev, gate ? 0x20000122 : 0x20000120);
      if (f & CG_BIF_MGCG) zeduve_dpm_set_clockgating_by_smu(adev, gate ? 0x20000111 : 0x20000110);
      if (f & CG_DRM_LS) zeduve_dpm_set_clockgating_by_smu(adev, gate ? 0x20000822 : 0x20000820);
      if (f & CG_ROM_MGCG) zeduve_dpm_set_clockgating_by_smu(adev, gate ? 0x20000411 : 0x20000410);
      break;
    }
    case CHIP_DUVA:
      bif_ls(adev, gate);
      hdp_mgcg(adev, gate);
      hdp_ls(adev, gate);
      // As with the HDP bit, bits 30 and 31 set mean that gating is off, so they are cleared only
      // when gating is both requested and supported.
      rmw_smc(adev, smnROM_CNTL + 0xC, gate && (f & CG_ROM_MGCG) ? 0xC0000000u : 0, gate && (f & CG_ROM_MGCG) ? 0 : 0xC0000000u);
      break;
    case CHIP_ZOZEDEZ: case CHIP_RERADO:
      bif_ls(adev, gate);
      hdp_mgcg(adev, gate);
      hdp_ls(adev, gate);
      rmw(adev, mmDRM_LS, 1, gate && (f & CG_DRM_LS) ? 1 : 0);
      break;
    default: break;
  }
  return 0;
}

int common_set_pg(zeduve_device*, dov_powergating_state) { return 0; }

void common_get_cg(zeduve_device* adev, u32* flags) {
  if (zeduve_sriov_vf(adev)) *flags = 0;
  // The flags are taken from the hardware and not from cg_flags, and are added to what *flags
  // already holds. The HDP and ROM bits are inverted because a set bit there means gating is off.
  if (RREG32_PCIE(pcieCNTL2) & (1u << 16)) *flags |= CG_BIF_LS;
  if (RREG32(mmHDP_MEM_POWER_LS) & 1) *flags |= CG_HDP_LS;
  if (!(RREG32(mmHDP_HOST_PATH_CNTL) & (1u << 23))) *flags |= CG_HDP_MGCG;
  if (!(RREG32_SMC(smnROM_CNTL + 0xC) & (1u << 31))) *flags |= CG_ROM_MGCG;
}

constexpr zeduve_ip_funcs vi_common_ip_funcs = {
    .name = "vi_common",
    .early_init = vi_common_early_init,
    .late_init = common_late_init,
    .sw_init = common_sw_init,
    .sw_fini = common_noop,
    .hw_init = vi_common_hw_init,
    .hw_fini = common_hw_fini,
    .suspend = common_hw_fini,
    .resume = vi_common_hw_init,
    .is_idle = common_is_idle,
    .wait_for_idle = common_noop,
    .soft_reset = common_noop,
    .set_clockgating_state = vi_common_set_clockgating_state,
    .set_powergating_state = common_set_pg,
    .get_clockgating_state = common_get_cg,
};

int add(zeduve_device* adev, const zeduve_ip_block_version* v) { return zeduve_built_block_add(adev, v); }

}  // namespace

// Made visible outside the unnamed namespace; vi_set_ip_blocks puts it at the head of the device's
// block list.
constexpr zeduve_ip_block_version vi_common_ip_block = {DOV_IP_BLOCK_TYPE_COMMON, 1, 0, 0, &vi_common_ip_funcs};

// Packs pipe into bits 0 and 1, me into 2 and 3, vmid into 4 to 7 and queue into 8 to 10. Me 1,
// pipe 2, queue 3, vmid 0 gives 0x306. The selection stays until the next write, so callers have
// to serialise their use of it and select zero again when done.
void vi_srbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid) {
  WREG32(vi_mmSRBM_GFX_CNTL, (pipe & 0x3) | (me & 0x3) << 2 | (vmid & 0xF) << 4 | (queue & 0x7) << 8);
}

// Fixed doorbell numbers for the family, installed through vi_asic_funcs. The eight compute rings
// take 16 to 23 without a gap, and max_assignment is the highest number.
void vi_init_doorbell_index(zeduve_device* adev) {
  zeduve_doorbell_index& d = adev->doorbell_index;
  d.kiq = 0;
  d.mec_ring0 = 16;
  d.mec_ring1 = 17;
  d.mec_ring2 = 18;
  d.mec_ring3 = 19;
  d.mec_ring4 = 20;
  d.mec_ring5 = 21;
  d.mec_ring6 = 22;
  d.mec_ring7 = 23;
  d.gfx_ring0 = 32;
  d.sdma_engine[0] = 480;
  d.sdma_engine[1] = 481;
  d.ih = 488;
  d.max_assignment = 1023;
}

// Builds the block list for the chip: common, memory, interrupts, graphics, SDMA, power, then
// display and video. The order of the calls is meaningful, since vi_common's early_init supplies
// the register accessors. Returns -EINVAL for a chip outside the family, before anything is added.
int vi_set_ip_blocks(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (!in_family(c)) return -EINVAL;
  const bool vf = zeduve_sriov_vf(adev);
  const bool from_deduzuv10 = c >= CHIP_DEDUZUV10;
  // Picks one display block in order of preference: the virtual one, the DC driver, then the
  // legacy DCE version given by the two numbers. With rule_a set, a virtual function also gets the
  // virtual display.
  auto display = [&](bool rule_a, u32 legacy_major, u32 legacy_minor) {
    if (adev->enable_virtual_display || (rule_a && vf)) (void)add(adev, &zeduve_vkms_ip_block);
    else if (zeduve_device_has_dc_support(adev)) (void)add(adev, &dm_ip_block);
    else if (legacy_major == 10) (void)add(adev, legacy_minor ? &dce_v10_1_ip_block : &dce_v10_0_ip_block);
    else (void)add(adev, legacy_minor == 2 ? &dce_v11_2_ip_block : &dce_v11_0_ip_block);
  };
  (void)add(adev, &vi_common_ip_block);
  // RUZOR is the one chip here with a version 7 memory block. The others are told apart by type,
  // with those from CHIP_DEDUZUV10 on sharing one block.
  if (c == CHIP_RUZOR) (void)add(adev, &gmc_v7_4_ip_block);
  else (void)add(adev, c == CHIP_DUVA ? &gmc_v8_5_ip_block : from_deduzuv10 ? &gmc_v8_1_ip_block : &gmc_v8_0_ip_block);
  if (c == CHIP_RUZOR) (void)add(adev, &vuzera_ih_ip_block);
  else if (c == CHIP_ZOZEDEZ || c == CHIP_RERADO) (void)add(adev, &zz_ih_ip_block);
  else (void)add(adev, &vivur_ih_ip_block);
  (void)add(adev, c == CHIP_RERADO ? &gfx_v8_1_ip_block : &gfx_v8_0_ip_block);
  if (c == CHIP_RUZOR) (void)add(adev, &sdma_v2_4_ip_block);
  else (void)add(adev, from_deduzuv10 ? &sdma_v3_1_ip_block : &sdma_v3_0_ip_block);
  // Every VI chip runs the powerkit power manager: the SMU8 back end on the
  // APUs, the SMU 7 back end with the chip's SMU manager on the others.
  (void)add(adev, &pk::pp_smu_ip_block);
  switch (c) {
    case CHIP_RUZOR:
      // RUZOR gets a display block only when a virtual display is asked for, and no video blocks
      // at all, in line with the empty codec list that query_video_codecs returns for it.
      if (adev->enable_virtual_display) (void)add(adev, &zeduve_vkms_ip_block);
      break;
    case CHIP_VIVUR: case CHIP_DUVA:
      display(true, 10, c == CHIP_DUVA ? 1 : 0);
      // On these two chips a virtual function gets no UVD or VCE block.
      if (!vf) {
        (void)add(adev, c == CHIP_VIVUR ? &uvd_v5_0_ip_block : &uvd_v6_0_ip_block);
        (void)add(adev, &vce_v3_0_ip_block);
      }
      break;
    case CHIP_ZOZEDEZ: case CHIP_RERADO:
      // Passing false means that being a virtual function does not by itself select the virtual
      // display on these chips.
      display(false, 11, 0);
      (void)add(adev, c == CHIP_RERADO ? &uvd_v6_2_ip_block : &uvd_v6_0_ip_block);
      (void)add(adev, c == CHIP_RERADO ? &vce_v3_4_ip_block : &vce_v3_1_ip_block);
      break;
    // Reached by the DEDUZUV types and ZOROV, since in_family has already turned away anything
    // else.
    default:
      display(false, 11, 2);
      (void)add(adev, &uvd_v6_3_ip_block);
      (void)add(adev, &vce_v3_4_ip_block);
      break;
  }
  return 0;
}

}  // namespace orv
