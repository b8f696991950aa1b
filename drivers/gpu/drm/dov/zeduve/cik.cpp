// The CIK family: the IP-block lists, the common block "cik_common", the
// indirect accessors, the SoC operations and active-state power
// management.  The link-speed raise is in cik_pcie.cpp.
#include "drivers/gpu/drm/dov/zeduve/cik.h"

#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/pm/rz_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/cik_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/dce_v8_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_cik_si.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/legacy_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vkms.h"
#include "include/drm/drm_print.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

namespace {

// Brings a CIK chip under the driver. cik_set_ip_blocks picks the blocks for the chip type,
// beginning with the common block, whose early init puts the indirect register accessors, the SoC
// operation table and the gating masks into the device. Hardware init, which also serves as
// resume, then applies the golden registers, raises the link speed and sets up ASPM, in that
// order. Many SoC operations reach the SMC and PCIE spaces through the pointers in adev, so early
// init has to run before them. Discrete chips and APUs part ways in several operations, some of
// which do nothing on an APU.
bool is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }
bool on_root_bus(const zeduve_device* adev) { return !adev->pdev->bus->self; }

// --- Indirect accessors ---------------------------------------------------------------

u32 pcie_rreg(zeduve_device* adev, u32 reg) {
  return zeduve_device_indirect_rreg(adev, vi_mmPCIE_INDEX, vi_mmPCIE_DATA, reg);
}
void pcie_wreg(zeduve_device* adev, u32 reg, u32 v) {
  zeduve_device_indirect_wreg(adev, vi_mmPCIE_INDEX, vi_mmPCIE_DATA, reg, v);
}

// The SMC space has one index/data pair for the whole device, so smc_rreg, smc_wreg and the ROM
// reader all take smc_idx_lock. Code that already holds that lock must use the raw registers,
// since taking it again would deadlock.
u32 smc_rreg(zeduve_device* adev, u32 reg) {
  return cik_pair_read(adev, &adev->smc_idx_lock, cik_mmSMC_IND_INDEX, cik_mmSMC_IND_DATA, reg);
}
void smc_wreg(zeduve_device* adev, u32 reg, u32 v) {
  cik_pair_write(adev, &adev->smc_idx_lock, cik_mmSMC_IND_INDEX, cik_mmSMC_IND_DATA, reg, v);
}
u32 didt_rreg(zeduve_device* adev, u32 reg) {
  return cik_pair_read(adev, &adev->didt_idx_lock, cik_mmDIDT_IND_INDEX, cik_mmDIDT_IND_DATA, reg);
}
void didt_wreg(zeduve_device* adev, u32 reg, u32 v) {
  cik_pair_write(adev, &adev->didt_idx_lock, cik_mmDIDT_IND_INDEX, cik_mmDIDT_IND_DATA, reg, v);
}

// --- Register-read table and codecs -------------------------------------------------------

// The VI table without 0x395, in the same order and with the same four
// indexed entries.
constexpr cik_allowed_reg cik_allowed_read_registers[] = {
    {0x2004, false}, {0x2002, false}, {0x2005, false}, {0x2006, false}, {0x200E, false}, {0x200F, false},
    {0x394, false},  {0x393, false},  {0x340D, false}, {0x360D, false}, {0x21A0, false}, {0x219D, false},
    {0x219E, false}, {0x219C, false}, {0x2088, false}, {0x2089, false}, {0x2087, false}, {0x2085, false},
    {0x2086, false}, {0x2084, false}, {0x263E, false}, {0x9D8, false},
    {0x2644, false}, {0x2645, false}, {0x2646, false}, {0x2647, false}, {0x2648, false}, {0x2649, false},
    {0x264A, false}, {0x264B, false}, {0x264C, false}, {0x264D, false}, {0x264E, false}, {0x264F, false},
    {0x2650, false}, {0x2651, false}, {0x2652, false}, {0x2653, false}, {0x2654, false}, {0x2655, false},
    {0x2656, false}, {0x2657, false}, {0x2658, false}, {0x2659, false}, {0x265A, false}, {0x265B, false},
    {0x265C, false}, {0x265D, false}, {0x265E, false}, {0x265F, false}, {0x2660, false}, {0x2661, false},
    {0x2662, false}, {0x2663, false}, {0x2664, false}, {0x2665, false}, {0x2666, false}, {0x2667, false},
    {0x2668, false}, {0x2669, false}, {0x266A, false}, {0x266B, false}, {0x266C, false}, {0x266D, false},
    {0x266E, false}, {0x266F, false}, {0x2670, false}, {0x2671, false}, {0x2672, false}, {0x2673, false},
    {0x263D, true},  {0x26DF, true},  {0x263F, false}, {0xA0D4, true},  {0xA0D5, true},
};
// Pins the entry count, so a row lost or added by accident stops the build.
// cik_read_register_table scans the rows from the top and refuses an offset that is not listed.
static_assert(sizeof(cik_allowed_read_registers) / sizeof(cik_allowed_read_registers[0]) == 75);

// The fourth number of each row is the product of the second and third: 2048 * 1152 = 2359296. A
// change to one has to be carried into the other.
constexpr zeduve_video_codec_info cik_decode_array[] = {
    {0, 2048, 1152, 2359296, 3},
    {1, 2048, 1152, 2359296, 5},
    {3, 2048, 1152, 2359296, 41},
    {2, 2048, 1152, 2359296, 4},
};
// The leading count must equal the number of rows in the array, as nothing here derives it.
constexpr zeduve_video_codecs cik_decode = {4, cik_decode_array};
constexpr zeduve_video_codec_info cik_encode_array[] = {{3, 2048, 1152, 2359296, 0}};
constexpr zeduve_video_codecs cik_encode = {1, cik_encode_array};

// A range test, so it holds only while the family's chip types stay contiguous in the enumeration,
// with CHIP_ZUVADIV first and CHIP_ZODUDEV last.
bool is_cik(u32 c) { return c >= CHIP_ZUVADIV && c <= CHIP_ZODUDEV; }

// --- SoC operations ---------------------------------------------------------------------------

bool cik_read_disabled_bios(zeduve_device* adev) {
  const bool crtcs = adev->num_crtc != 0;
  const u32 bus_cntl = RREG32(mmBUS_CNTL);
  u32 d1 = 0, d2 = 0, vga = 0;
  if (crtcs) {
    d1 = RREG32(mmD1VGA_CONTROL);
    d2 = RREG32(mmD2VGA_CONTROL);
    vga = RREG32(mmVGA_RENDER_CONTROL);
  }
  // Every register is saved before the first one is changed, so the restore below writes back the
  // state found on entry.
  const u32 rom_cntl = adev->smc_rreg(adev, smc_ROM_CNTL);
  WREG32(mmBUS_CNTL, bus_cntl & ~0x2u);
  if (crtcs) {
    WREG32(mmD1VGA_CONTROL, d1 & ~0x101u);
    WREG32(mmD2VGA_CONTROL, d2 & ~0x101u);
    WREG32(mmVGA_RENDER_CONTROL, vga & ~0x30000u);
  }
  adev->smc_wreg(adev, smc_ROM_CNTL, rom_cntl | 0x2u);
  // The result is kept rather than returned at once, because the registers below must be restored
  // on failure too.
  const bool r = zeduve_read_bios(adev);
  WREG32(mmBUS_CNTL, bus_cntl);
  if (crtcs) {
    WREG32(mmD1VGA_CONTROL, d1);
    WREG32(mmD2VGA_CONTROL, d2);
    WREG32(mmVGA_RENDER_CONTROL, vga);
  }
  adev->smc_wreg(adev, smc_ROM_CNTL, rom_cntl);
  return r;
}

// (length + 3) / 4 dwords through the SMC ROM window.
bool cik_read_bios_from_rom(zeduve_device* adev, u8* bios, u32 length_bytes) {
  // A null buffer, a zero length or an APU gives false before any register is touched.
  if (!bios || !length_bytes || is_apu(adev)) return false;
  u32 flags;
  // The lock is held over the whole read, because the data register must go on pointing at
  // smc_ROM_DATA between dwords. Another SMC access in the middle would move the index and the
  // rest of the image would come from the wrong place.
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  // First the ROM position is set to 0, then the index is left on smc_ROM_DATA. The reader fetches
  // the same data register again and again and never writes an address, so it relies on the
  // position advancing with each read.
  WREG32(cik_mmSMC_IND_INDEX, smc_ROM_INDEX);
  WREG32(cik_mmSMC_IND_DATA, 0);
  WREG32(cik_mmSMC_IND_INDEX, smc_ROM_DATA);
  cik_read_rom_dwords(adev, cik_mmSMC_IND_DATA, bios, length_bytes);
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return true;
}

int cik_read_register(zeduve_device* adev, u32 se_num, u32 sh_num, u32 reg_offset, u32* value) {
  return cik_read_register_table(adev, se_num, sh_num, reg_offset, value, cik_allowed_read_registers,
                                 sizeof(cik_allowed_read_registers) / sizeof(cik_allowed_read_registers[0]));
}

void cik_set_vga_state(zeduve_device* adev, bool state) {
  const u32 v = RREG32(mmCONFIG_CNTL);
  // Bit 1 works as a disable bit: it is cleared to turn VGA access on and set to turn it off.
  WREG32(mmCONFIG_CNTL, state ? v & ~0x2u : v | 0x2u);
}

bool baco_chip(const zeduve_device* adev) {
  // These are also the chips that cik_set_ip_blocks gives powerkit instead of rz_dpm.
  return adev->asic_type == CHIP_ZUVADIV || adev->asic_type == CHIP_VURURI;
}

bool cik_supports_baco(zeduve_device* adev) {
  return baco_chip(adev) && !adev->in_s3 && zeduve_dpm_is_baco_supported(adev);
}

// An explicit legacy or BACO setting is returned as given, ahead of the chip checks. Of the rest,
// -1 quietly means automatic, while other values are logged and then treated as automatic.
int cik_asic_reset_method(zeduve_device* adev) {
  const int m = zeduve_reset_method;
  if (m == ZEDUVE_RESET_METHOD_LEGACY || m == ZEDUVE_RESET_METHOD_BACO) return m;
  if (m != -1) printk(KERN_WARNING "zeduve: Specified reset:%d isn't supported, using AUTO instead.\n", m);
  return baco_chip(adev) && zeduve_dpm_is_baco_supported(adev) ? ZEDUVE_RESET_METHOD_BACO
                                                               : ZEDUVE_RESET_METHOD_LEGACY;
}

int cik_asic_reset(zeduve_device* adev) {
  // An APU reports success without a reset.
  if (is_apu(adev)) return 0;
  if (cik_asic_reset_method(adev) == ZEDUVE_RESET_METHOD_BACO) {
    printk(KERN_INFO "zeduve: BACO reset\n");
    return zeduve_dpm_baco_reset(adev);
  }
  printk(KERN_INFO "zeduve: PCI CONFIG reset\n");
  // The scratch registers carry the hung mark for the length of the reset. The result is held in r
  // so that the mark is taken off again even when the wait times out.
  zeduve_atomrom_scratch_regs_engine_hung(adev, true);
  const int r = cik_pci_config_reset_wait(adev);
  zeduve_atomrom_scratch_regs_engine_hung(adev, false);
  return r;
}

// Derives the clock from the SPLL reference and a divider bit in the SMC space. An APU halves it
// when bit 31 is set; a discrete chip quarters it when bit 1 is set, so a reference of 10000 gives
// 2500.
u32 cik_get_xclk(zeduve_device* adev) {
  const u32 ref = adev->clock.spll.reference_freq;
  if (is_apu(adev)) return adev->smc_rreg(adev, smc_GENERAL_PWRMGT) & 0x80000000u ? ref / 2 : ref;
  return adev->smc_rreg(adev, smc_CG_CLKPIN_CNTL) & 0x2u ? ref / 4 : ref;
}

// Waits for bit 0 of an SMC status register: 100 polls, 10 ms apart.
int wait_clock_status(zeduve_device* adev, u32 status) {
  // The bit is tested before the first sleep, so a clock that is already settled costs no delay.
  // The worst case is about a second, and the caller must be able to sleep.
  for (int i = 0; i < 100; i++) {
    if (adev->smc_rreg(adev, status) & 0x1u) return 0;
    msleep(10);
  }
  return -ETIMEDOUT;
}

int set_post_divider(zeduve_device* adev, u32 clock, u32 cntl, u32* post) {
  // Zeroed first, so *post has a defined value even if the lookup fails. Callers still check the
  // result before they use it.
  atom_clock_dividers dividers = {};
  const int r = zeduve_atomrom_get_clock_dividers(adev, 0, clock, false, &dividers);
  *post = dividers.post_divider;
  return r;
}

int set_one_clock(zeduve_device* adev, u32 clock, u32 cntl, u32 status) {
  u32 post;
  const int r = set_post_divider(adev, clock, cntl, &post);
  if (r) return r;
  // Bits 0-6 and bit 8 are cleared before the new divider goes in; the other control bits keep
  // their value. A failed lookup has returned by now, leaving the register as it was.
  adev->smc_wreg(adev, cntl, (adev->smc_rreg(adev, cntl) & ~(0x7Fu | 0x100u)) | post);
  return wait_clock_status(adev, status);
}

// The two clocks are set one after the other. If vclk fails, dclk is not attempted; if dclk fails,
// the new vclk stays in place.
int cik_set_uvd_clocks(zeduve_device* adev, u32 vclk, u32 dclk) {
  const int r = set_one_clock(adev, vclk, smc_CG_VCLK_CNTL, smc_CG_VCLK_STATUS);
  return r ? r : set_one_clock(adev, dclk, smc_CG_DCLK_CNTL, smc_CG_DCLK_STATUS);
}

int cik_set_vce_clocks(zeduve_device* adev, u32, u32 ecclk) {
  u32 post;
  int r = set_post_divider(adev, ecclk, smc_CG_ECLK_CNTL, &post);
  if (r) return r;
  // Unlike the UVD clocks, this one must report ready before its divider is changed as well as
  // after. A time-out here leaves the control register unwritten.
  if ((r = wait_clock_status(adev, smc_CG_ECLK_STATUS))) return r;
  adev->smc_wreg(adev, smc_CG_ECLK_CNTL, (adev->smc_rreg(adev, smc_CG_ECLK_CNTL) & ~(0x7Fu | 0x100u)) | post);
  return wait_clock_status(adev, smc_CG_ECLK_STATUS);
}

bool cik_need_full_reset(zeduve_device*) { return true; }

void cik_get_pcie_usage(zeduve_device* adev, u64* count0, u64* count1) {
  // On an APU the two counts are left untouched, so the caller has to give them starting values.
  // On other chips the call sleeps for the one-second sample.
  if (is_apu(adev)) return;
  cik_sample_pcie_usage(adev, pcie_PERF_COUNT_CNTL, pcie_PERF_CNTL_TXCLK, pcie_PERF_COUNT0_TXCLK,
                        pcie_PERF_COUNT1_TXCLK, count0, count1);
}

bool cik_need_reset_on_init(zeduve_device* adev) {
  if (is_apu(adev)) return false;
  const bool held = adev->smc_rreg(adev, smc_SMC_SYSCON_RESET_CNTL) & 0x1u;
  // True only when the reset bit is clear and the SMC program counter is at 0x20100 or beyond,
  // which points to firmware already running from an earlier start. The counter is not read while
  // the reset bit is set.
  return !held && adev->smc_rreg(adev, smc_SMC_PC_C) >= 0x20100;
}

u64 cik_get_pcie_replay_count(zeduve_device* adev) {
  // The first count is widened before the addition, so the sum can pass 32 bits: 0xFFFFFFFF + 1
  // gives 0x100000000 rather than 0.
  return u64{RREG32_PCIE(pcie_RX_NUM_NAK)} + RREG32_PCIE(pcie_RX_NUM_NAK_GENERATED);
}

void cik_pre_asic_init(zeduve_device*) {}

int cik_query_video_codecs(zeduve_device* adev, bool encode, const void** codecs) {
  // On this error *codecs is not written. On success it points at a constant table that the caller
  // must not free or change.
  if (!is_cik(adev->asic_type)) return -EINVAL;
  *codecs = encode ? &cik_encode : &cik_decode;
  return 0;
}

// --- Active-state power management --------------------------------------------------------------

void cik_program_aspm(zeduve_device* adev) {
  // Link power states need a bridge on the other end of the link, so the root bus and APUs are
  // left out, as is a device for which ASPM is not to be used.
  if (!zeduve_device_use_aspm(adev) || on_root_bus(adev) || is_apu(adev)) return;
  // Both helpers clear first, then set, and skip the write when nothing changes. They go through
  // the accessors that early init installed.
  auto pcie = [adev](u32 reg, u32 clear, u32 set) { cik_rmw(adev, adev->pcie_rreg, adev->pcie_wreg, reg, clear, set); };
  auto smc = [adev](u32 reg, u32 clear, u32 set) { cik_rmw(adev, adev->smc_rreg, adev->smc_wreg, reg, clear, set); };
  // The low byte is replaced and bit 8 is added on top: an old value of 0xAA000055 becomes
  // 0xAA000124.
  pcie(pcie_LC_N_FTS_CNTL, 0x000000FF, 0x00000124);
  pcie(pcie_LC_CNTL3, 0, 0x40000000);
  pcie(pcie_PCIE_P_CNTL, 0, 0x00000040);
  // Clears bits 8-16, then puts 7 into bits 8-11 and 7 into bits 12-15. The last line of this
  // function may take the first of these out again.
  pcie(pcie_LC_CNTL, 0x0001FF00, 0x00007700);
  pcie(pcie_PIF0_PAIRING, 0, 0x00001F80);
  pcie(pcie_PIF0_PWRDOWN, 0, 0x00001F80);
  pcie(pcie_PIF1_PAIRING, 0, 0x00001F80);
  pcie(pcie_PIF1_PWRDOWN, 0, 0x00001F80);
  pcie(pcie_LC_LINK_WIDTH_CNTL, 0, 0x00600000);
  // The clock changes in this branch depend on the bridge coping with clock power management, so
  // they are skipped when its link capabilities do not offer it.
  if (cik_bridge_has_clock_pm(adev)) {
    pcie(pcie_LC_CNTL2, 0, 0x00060000);
    smc(smc_THM_CLK_CNTL, 0x0000FFFF, 0x00000101);
    smc(smc_MISC_CLK_CTRL, 0x0000FFFF, 0x00000101);
    // Clears bit 2 alone; bit 1 of the same register, from which cik_get_xclk picks its divider,
    // is preserved.
    smc(smc_CG_CLKPIN_CNTL, 0x4, 0);
    smc(smc_CG_CLKPIN_CNTL_2, 0x8, 0);
    smc(smc_CG_FREQ_TRAN_VOTING, 0x0000FF00, 0x00000400);
  }
  pcie(pcie_PCIE_CNTL2, 0, 0xD0000);
  const u32 nfts = RREG32_PCIE(pcie_LC_N_FTS_CNTL);
  const u32 st = RREG32_PCIE(pcie_LC_STATUS1);
  // When the top byte is all ones and both low status bits are set, bits 8-11 go back to 0,
  // turning 0x7700 into 0x7000. This has to come after the earlier write to pcie_LC_CNTL, which
  // would otherwise set them again.
  if ((nfts & 0xFF000000u) == 0xFF000000u && (st & 0x3u) == 0x3u) pcie(pcie_LC_CNTL, 0x00000F00, 0);
}

// --- The common block ---------------------------------------------------------------------------

struct chip_masks {
  u32 cg, pg;
};

int cik_common_early_init(zeduve_device* adev) {
  // The accessors go in before anything else, as later code calls through them without a null
  // check.
  adev->smc_rreg = smc_rreg;
  adev->smc_wreg = smc_wreg;
  adev->pcie_rreg = pcie_rreg;
  adev->pcie_wreg = pcie_wreg;
  adev->uvd_ctx_rreg = cik_uvd_ctx_rreg;
  adev->uvd_ctx_wreg = cik_uvd_ctx_wreg;
  adev->didt_rreg = didt_rreg;
  adev->didt_wreg = didt_wreg;
  adev->asic_funcs = &cik_asic_funcs;
  const u32 rev = RREG32(mmCC_DRM_ID_STRAPS) >> DRM_ID_STRAPS_REV_SHIFT;
  adev->rev_id = rev;
  // The fallback for a revision with no case of its own, such as CHIP_VAVUZI with a strap revision
  // above 2.
  adev->external_rev_id = 0xFF;
  // Has no initial value: each chip case must fill it, and the default case returns before it is
  // read.
  chip_masks m;
  switch (adev->asic_type) {
    case CHIP_ZUVADIV:
      m = {0x1FF7B, 0};
      // The external number is an offset on the strap revision: revision 1 gives 0x15 here, and
      // 0xA2 for CHIP_ZODUDEV.
      adev->external_rev_id = rev + 0x14;
      break;
    case CHIP_RAZOZO: {
      m = {0x1FC7B, 0x18};
      const u16 d = adev->pdev->device;
      // The PCI device id decides here, not the strap revision: the three listed ids give 0x41 and
      // others 0x01.
      adev->external_rev_id = d == 0x1312 || d == 0x1316 || d == 0x1317 ? 0x41 : 0x01;
      break;
    }
    case CHIP_VAVUZI:
      m = {0x1FC7B, 0x08};
      if (rev == 0) adev->external_rev_id = 0x81;
      else if (rev == 1) adev->external_rev_id = 0x82;
      else if (rev == 2) adev->external_rev_id = 0x85;
      break;
    case CHIP_VURURI:
      m = {0x1FF5B, 0};
      adev->external_rev_id = 0x28;
      break;
    case CHIP_ZODUDEV:
      m = {0x1FC7B, 0x08};
      adev->external_rev_id = rev + 0xA1;
      break;
    default:
      return -EINVAL;
  }
  adev->cg_flags = m.cg;
  adev->pg_flags = m.pg;
  return 0;
}

void cik_init_golden_registers(zeduve_device* adev) {
  golden_table_ref t[4];
  const u32 n = cik_golden_tables(adev->asic_type, t, 4);
  // The tables write the broadcast select at 0xC200, both near their start and in their last row.
  // The mutex spans all of them, so that no other holder can change the selection halfway through.
  mutex_lock(&adev->grbm_idx_mutex);
  // The length is passed in words, three to a row: a table of 82 rows is 246 words. Outside the
  // family n is 0 and nothing is written.
  for (u32 i = 0; i < n; i++) zeduve_device_program_register_sequence(adev, t[i].words, t[i].triples * 3);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// Succeeds even if the link keeps its old speed, since neither the link nor the ASPM step reports
// a result.
int cik_common_hw_init(zeduve_device* adev) {
  cik_init_golden_registers(adev);
  cik_pcie_gen3_enable(adev, cik_link_regs);
  cik_program_aspm(adev);
  return 0;
}

int cik_common_nop(zeduve_device*) { return 0; }
bool cik_common_is_idle(zeduve_device*) { return true; }
int cik_common_set_cg(zeduve_device*, dov_clockgating_state) { return 0; }
int cik_common_set_pg(zeduve_device*, dov_powergating_state) { return 0; }

// Resume points at hardware init, so the golden registers, link speed and ASPM setup are applied
// again after a suspend. The gating hooks accept a request and do nothing.
constexpr zeduve_ip_funcs cik_common_ip_funcs = {
    .name = "cik_common",
    .early_init = cik_common_early_init,
    .sw_init = cik_common_nop,
    .sw_fini = cik_common_nop,
    .hw_init = cik_common_hw_init,
    .hw_fini = cik_common_nop,
    .suspend = cik_common_nop,
    .resume = cik_common_hw_init,
    .is_idle = cik_common_is_idle,
    .wait_for_idle = cik_common_nop,
    .soft_reset = cik_common_nop,
    .set_clockgating_state = cik_common_set_cg,
    .set_powergating_state = cik_common_set_pg,
};


}  // namespace

const cik_pcie_link cik_link_regs = {
    .rreg = pcie_rreg,
    .wreg = pcie_wreg,
    .speed_cntl = pcie_LC_SPEED_CNTL,
    .width_cntl = pcie_LC_LINK_WIDTH_CNTL,
    .cntl4 = pcie_LC_CNTL4,
    .status1 = pcie_LC_STATUS1,
    .busy_wait = false,
};

constexpr zeduve_ip_block_version cik_common_ip_block = {DOV_IP_BLOCK_TYPE_COMMON, 1, 0, 0, &cik_common_ip_funcs};

constexpr zeduve_asic_funcs cik_asic_funcs = {
    .read_disabled_bios = cik_read_disabled_bios,
    .read_bios_from_rom = cik_read_bios_from_rom,
    .read_register = cik_read_register,
    .set_vga_state = cik_set_vga_state,
    .reset = cik_asic_reset,
    .reset_method = cik_asic_reset_method,
    .get_xclk = cik_get_xclk,
    .set_uvd_clocks = cik_set_uvd_clocks,
    .set_vce_clocks = cik_set_vce_clocks,
    .get_config_memsize = cik_get_config_memsize,
    .flush_hdp = cik_flush_hdp,
    .invalidate_hdp = cik_invalidate_hdp,
    .need_full_reset = cik_need_full_reset,
    .init_doorbell_index = vi_init_doorbell_index,   // the same fixed layout
    .get_pcie_usage = cik_get_pcie_usage,
    .need_reset_on_init = cik_need_reset_on_init,
    .get_pcie_replay_count = cik_get_pcie_replay_count,
    .supports_baco = cik_supports_baco,
    .pre_asic_init = cik_pre_asic_init,
    .query_video_codecs = cik_query_video_codecs,
};

void cik_srbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid) {
  // Each argument is masked to its field, so one that is too large wraps: queue 8 selects queue 0.
  // For example, me 1, pipe 2, queue 3 and vmid 0 give 0x306. The selection stays until the
  // register is written again.
  WREG32(vi_mmSRBM_GFX_CNTL, (pipe & 0x3) | (me & 0x3) << 2 | (vmid & 0xF) << 4 | (queue & 0x7) << 8);
}

int cik_set_ip_blocks(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (!is_cik(c)) return -EINVAL;
  const u32 gfx_minor = c == CHIP_RAZOZO ? 1 : c == CHIP_VURURI ? 3 : 2;
  // CHIP_VAVUZI and CHIP_ZODUDEV fall through to 3. The number is used only if the display choice
  // below reaches the dce_v8_0 block.
  const u32 dce_minor = c == CHIP_ZUVADIV ? 2 : c == CHIP_RAZOZO ? 1 : c == CHIP_VURURI ? 5 : 3;
  const bool rz = c == CHIP_RAZOZO || c == CHIP_VAVUZI || c == CHIP_ZODUDEV;
  // Each later step runs only while r is 0, so the first failure stops the list. Blocks added
  // before it are not taken back, and the caller sees -EINVAL whatever the cause.
  int r = zeduve_built_block_add(adev, &cik_common_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &gmc_v7_0_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &cik_ih_ip_block);
  if (!r) {
    r = zeduve_built_block_add(adev, gfx_minor == 1   ? &gfx_v7_0_ip_block_7_1
                                     : gfx_minor == 3 ? &gfx_v7_0_ip_block_7_3
                                                      : &gfx_v7_0_ip_block_7_2);
  }
  if (!r) r = zeduve_built_block_add(adev, &cik_sdma_ip_block);
  // The RZ APUs run their own power manager, the discrete chips powerkit.
  if (!r) r = zeduve_built_block_add(adev, rz ? &rz_dpm_ip_block : &pk::pp_smu_ip_block);
  if (!r) {
    // Virtual display wins over real display hardware; after it comes the DC block where
    // supported, with dce_v8_0 as the fallback.
    if (adev->enable_virtual_display) r = zeduve_built_block_add(adev, &zeduve_vkms_ip_block);
    else if (zeduve_device_has_dc_support(adev))
      r = zeduve_built_block_add(adev, &dm_ip_block);
    else r = zeduve_built_block_add(adev, dce_v8_0_ip_block_for(dce_minor));
  }
  if (!r) r = zeduve_built_block_add(adev, &uvd_v4_2_ip_block);
  if (!r) r = zeduve_built_block_add(adev, &vce_v2_0_ip_block);
  return r ? -EINVAL : 0;
}

}  // namespace orv
