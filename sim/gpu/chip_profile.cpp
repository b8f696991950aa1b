// Chip profiles built from the family block lists and register tables.
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/named_dwords.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn10_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_panel_cntl.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"

#include "sim/gpu/engines/gc_v8_model.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "sim/gpu/engines/gc_v9_model.h"
#include "sim/gpu/micro/rz_smc_model.h"
#include "sim/gpu/micro/si_smc_model.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "sim/gpu/si_cik_soc.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "sim/gpu/engines/legacy_sdma_model.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <set>
#include <unordered_set>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_osssys.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ddc.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "sim/gpu/display/dce_layout.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ih_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_umc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_reg_base.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_reg_base_nv.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z12.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce120_dchub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"

namespace sim {

using namespace orv::regs;

// Walks the driver's PCI id table up to the entry whose vendor is 0, which ends it, and returns
// the chip type of the first row with this device id. The vendor of a row is not compared, so the
// caller must know that the device belongs to this driver. The mask strips the other bits of
// driver_data, and -1 means the id is not in the table.
int chip_type_of_device(uint16_t device_id) {
  for (const orv::pci_device_id* r = orv::zeduve_pci_ids; r->vendor; ++r)
    if (r->device == device_id) return int(r->driver_data & orv::ZEDUVE_ASIC_MASK);
  return -1;
}

// Maps a chip type to its family by position in the driver's chip enumeration: 0-4 SI, 5-9 CIK,
// 10-18 VI, 19-25 SOC15, 26 and up NV. The limits are plain numbers, so a chip inserted into the
// enumeration shifts the types after it and the limits have to move too. There is no upper check;
// build_chip_profile replaces out-of-range types before it asks.
GpuFamily family_of_chip(uint32_t chip) {
  if (chip <= 4) return GpuFamily::SI;
  if (chip <= 9) return GpuFamily::CIK;
  if (chip <= 18) return GpuFamily::VI;
  if (chip <= 25) return GpuFamily::SOC15;
  return GpuFamily::NV;
}

// Looks up the dword base of one segment of a hardware block; the first row for the ip and
// instance decides. A missing row and a segment past the row's end both give 0, and callers such
// as add_osssys_regs read 0 as the block being absent. add_bases must have filled reg_base before
// a register row is computed from a base, or the row would land at its bare offset.
uint32_t ChipProfile::base(uint32_t ip, uint32_t instance, uint32_t segment) const {
  for (const RegBaseRow& r : reg_base)
    if (r.ip == ip && r.instance == instance) return segment < r.segments.size() ? r.segments[segment] : 0;
  return 0;
}

namespace {

// Lists the chips treated as APUs; a type not listed counts as a discrete board. The flag later
// picks the family number, the NBIO version of SOC15 chips, the SMC index pair of VI chips, the
// VRAM size and the memory type.
bool chip_is_apu(uint32_t c) {
  switch (c) {
    case orv::CHIP_RAZOZO: case orv::CHIP_VAVUZI: case orv::CHIP_ZODUDEV:
    case orv::CHIP_ZOZEDEZ: case orv::CHIP_RERADO: case orv::CHIP_DADED:
    case orv::CHIP_VAZEZI: case orv::CHIP_VUDAZI_ROZEV: case orv::CHIP_VEROZUD:
    case orv::CHIP_VEZUDO_DURO:
      return true;
    default:
      return false;
  }
}

// The display block of a chip with the built-in settings (no virtual
// display, bare metal): "dm" where the display core drives it, the legacy
// block where it does not, none on chips without a display core choice.
enum class Disp { Legacy, Dc, None };
// A chip that is not listed gets Dc, so a new chip type takes the display core unless it is added
// to one of the two lists. add_blocks reads the result through its dm helper; for CIK chips Legacy
// selects dce_v8_0, while the SI branch tests the chip itself and not this result.
Disp display_of(uint32_t c) {
  using namespace orv;
  switch (c) {
    case CHIP_DAZEVO: case CHIP_RUZOR: case CHIP_VOVUDARU: case CHIP_DERARERIZ: case CHIP_VUDAZI_ROZEV:
      return Disp::None;
    case CHIP_VEZIZU: case CHIP_ROVAZAZI: case CHIP_VODEZ: case CHIP_RIZOV:
    case CHIP_ZUVADIV: case CHIP_RAZOZO: case CHIP_VAVUZI: case CHIP_ZODUDEV:
      return Disp::Legacy;
    default:
      return Disp::Dc;
  }
}

// The profile's lists grow through these out-of-line calls: every block and
// register row below is then a call, not an inlined copy of the vector's
// growth path and of a name's construction (with the sanitizers' checks,
// about a quarter of this file's code).
__attribute__((noinline)) void push_reg(std::vector<NamedReg>& r, NamedReg x) { r.push_back(x); }

__attribute__((noinline)) void push_block(std::vector<IpBlockDesc>& b, uint32_t t, const char* n, uint32_t ma,
                                          uint32_t mi, uint32_t rev) {
  b.push_back({t, n, ma, mi, rev});
}

// Appends the chip's IP blocks with type, name and version, family by family. The order of the
// calls is the order of the rows in p.blocks, and it differs between chips: Ziza 10 has its
// display block before graphics, Doriv Urov after SDMA. Reordering the calls therefore changes the
// profile.
void add_blocks(ChipProfile& p) {
  using namespace orv;
  auto& b = p.blocks;
  // The revision defaults to 0; the PSP of Vudazi Rozev is the one block here that passes another
  // value, 8.
  auto add = [&](uint32_t t, const char* n, uint32_t ma, uint32_t mi, uint32_t rev = 0) {
    push_block(b, t, n, ma, mi, rev);
  };
  const uint32_t c = p.chip;
  const Disp d = display_of(c);
  auto dm = [&] { if (d == Disp::Dc) add(IP_DCE, "dm", 1, 0); };
  switch (p.family) {
    case GpuFamily::SI:
      add(IP_COMMON, "si_common", 1, 0); add(IP_GMC, "gmc_v6_0", 6, 0); add(IP_IH, "si_ih", 1, 0);
      add(IP_GFX, "gfx_v6_0", 6, 0); add(IP_SDMA, "si_dma", 1, 0); add(IP_SMC, "si_dpm", 6, 0);
      // Dazevo gets neither a display nor a UVD block, which matches its None in display_of. Of
      // the others, Rizov takes DCE 6.4 and the rest 6.0.
      if (c != CHIP_DAZEVO) {
        add(IP_DCE, "dce_v6_0", 6, c == CHIP_RIZOV ? 4 : 0);
        add(IP_UVD, "uvd_v3_1", 3, 1);
      }
      break;
    case GpuFamily::CIK: {
      uint32_t gfx_minor = c == CHIP_RAZOZO ? 1 : c == CHIP_VURURI ? 3 : 2;
      uint32_t dce_minor = c == CHIP_ZUVADIV ? 2 : c == CHIP_RAZOZO ? 1 : c == CHIP_VURURI ? 5 : 3;
      // These three APUs take the rz_dpm power block in place of powerkit. add_regs tests the same
      // three before it calls add_rz_smc_regs, so the two lists must stay equal, or a power block
      // would lack its registers.
      bool rz = c == CHIP_RAZOZO || c == CHIP_VAVUZI || c == CHIP_ZODUDEV;
      add(IP_COMMON, "cik_common", 1, 0); add(IP_GMC, "gmc_v7_0", 7, 0); add(IP_IH, "cik_ih", 2, 0);
      add(IP_GFX, "gfx_v7_0", 7, gfx_minor); add(IP_SDMA, "cik_sdma", 2, 0);
      add(IP_SMC, rz ? "rz_dpm" : "powerkit", 1, 0);
      // A CIK chip gets a display block either way, the display core's dm or the legacy dce_v8_0;
      // Zuvadiv, for example, is Legacy and gets version 8.2.
      if (d == Disp::Dc) dm(); else add(IP_DCE, "dce_v8_0", 8, dce_minor);
      add(IP_UVD, "uvd_v4_2", 4, 2); add(IP_VCE, "vce_v2_0", 2, 0);
      break;
    }
    case GpuFamily::VI: {
      // Compares positions in the chip enumeration: the types from Deduzuv 10 to the end of the VI
      // range share later minors, with GMC 8.1, SDMA 3.1, UVD 6.3 and VCE 3.4. A VI type added
      // after Deduzuv 10 would inherit these.
      bool from_deduzuv10 = c >= CHIP_DEDUZUV10;
      add(IP_COMMON, "vi_common", 1, 0);
      // Ruzor is the exception of this family: it pairs GFX 8 with GMC 7.4, the vuzera_ih 2.4
      // interrupt block and SDMA 2.4, and it leaves the branch before the display, UVD and VCE
      // rows.
      if (c == CHIP_RUZOR) add(IP_GMC, "gmc_v7_0", 7, 4);
      else add(IP_GMC, "gmc_v8_0", 8, c == CHIP_DUVA ? 5 : from_deduzuv10 ? 1 : 0);
      if (c == CHIP_RUZOR) add(IP_IH, "vuzera_ih", 2, 4);
      else if (c == CHIP_ZOZEDEZ || c == CHIP_RERADO) add(IP_IH, "zz_ih", 3, 0);
      else add(IP_IH, "vivur_ih", 3, 0);
      add(IP_GFX, "gfx_v8_0", 8, c == CHIP_RERADO ? 1 : 0);
      if (c == CHIP_RUZOR) add(IP_SDMA, "sdma_v2_4", 2, 4);
      else add(IP_SDMA, "sdma_v3_0", 3, from_deduzuv10 ? 1 : 0);
      add(IP_SMC, "powerkit", 1, 0);
      if (c == CHIP_RUZOR) break;
      dm();
      // Vivur alone has UVD 5.0. Among the 6.x parts Rerado is tested before the Deduzuv 10 range,
      // giving 6.2 there, 6.3 from Deduzuv 10 on and 6.0 for the rest.
      if (c == CHIP_VIVUR) add(IP_UVD, "uvd_v5_0", 5, 0);
      else add(IP_UVD, "uvd_v6_0", 6, c == CHIP_RERADO ? 2 : from_deduzuv10 ? 3 : 0);
      add(IP_VCE, "vce_v3_0", 3, c == CHIP_ZOZEDEZ ? 1 : (c == CHIP_RERADO || from_deduzuv10) ? 4 : 0);
      break;
    }
    case GpuFamily::SOC15:
      add(IP_COMMON, "soc15_common", 2, 0); add(IP_GMC, "gmc_v9_0", 9, 0);
      // Common and GMC are the same for the family; the interrupt, security, power and media
      // blocks differ per chip. The three Zeda boards have the powerkit power block with UVD and
      // VCE, Daded has VCN alone, and the remaining chips pair VCN with JPEG.
      switch (c) {
        case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_ZEDA20:
          if (c == CHIP_ZEDA20) { add(IP_IH, "zeda20_ih", 4, 2); add(IP_PSP, "psp", 11, 0); }
          else { add(IP_IH, "zeda10_ih", 4, 0); add(IP_PSP, "psp", 3, 1); }
          add(IP_GFX, "gfx_v9_0", 9, 0); add(IP_SDMA, "sdma_v4_0", 4, 0); add(IP_SMC, "powerkit", 1, 0);
          dm(); add(IP_UVD, "uvd_v7_0", 7, 0); add(IP_VCE, "vce_v4_0", 4, 0);
          break;
        case CHIP_DADED:
          add(IP_IH, "zeda10_ih", 4, 0); add(IP_PSP, "psp", 10, 0); add(IP_GFX, "gfx_v9_0", 9, 0);
          add(IP_SDMA, "sdma_v4_0", 4, 0); add(IP_SMC, "powerkit", 1, 0); dm(); add(IP_VCN, "vcn_v1_0", 1, 0);
          break;
        case CHIP_VOVUDARU:
          // There is no dm call here or in the default case: display_of answers None for Vovudaru
          // and Derareriz, and they have no display row.
          add(IP_IH, "zeda20_ih", 4, 2); add(IP_PSP, "psp", 11, 0); add(IP_GFX, "gfx_v9_0", 9, 0);
          add(IP_SDMA, "sdma_v4_0", 4, 0); add(IP_SMC, "smu", 11, 0);
          add(IP_VCN, "vcn_v2_5", 2, 5); add(IP_JPEG, "jpeg_v2_5", 2, 5);
          break;
        case CHIP_VAZEZI:
          add(IP_IH, "zeda10_ih", 4, 0); add(IP_PSP, "psp", 12, 0); add(IP_SMC, "smu", 12, 0);
          add(IP_GFX, "gfx_v9_0", 9, 0); add(IP_SDMA, "sdma_v4_0", 4, 0); dm();
          add(IP_VCN, "vcn_v2_0", 2, 0); add(IP_JPEG, "jpeg_v2_0", 2, 0);
          break;
        default:  // DERARERIZ
          add(IP_IH, "zeda20_ih", 4, 2); add(IP_PSP, "psp", 13, 0); add(IP_GFX, "gfx_v9_0", 9, 0);
          add(IP_SDMA, "sdma_v4_0", 4, 0); add(IP_SMC, "smu", 13, 0);
          add(IP_VCN, "vcn_v2_6", 2, 6); add(IP_JPEG, "jpeg_v2_6", 2, 6);
          break;
      }
      break;
    case GpuFamily::NV: {
      add(IP_COMMON, "nv_common", 1, 0); add(IP_GMC, "gmc_v10_0", 10, 0); add(IP_IH, "ziza10_ih", 5, 0);
      auto gfx = [&] { add(IP_GFX, "gfx_v10_0", 10, 0); };
      auto vcn3 = [&] { add(IP_VCN, "vcn_v3_0", 3, 0); };
      switch (c) {
        case CHIP_ZIZA10: case CHIP_ZIZA14: case CHIP_ZIZA12:
          add(IP_PSP, "psp", 11, 0); add(IP_SMC, "smu", 11, 0); dm(); gfx(); add(IP_SDMA, "sdma_v5_0", 5, 0);
          add(IP_VCN, "vcn_v2_0", 2, 0); add(IP_JPEG, "jpeg_v2_0", 2, 0);
          break;
        case CHIP_VUDAZI_ROZEV:
          add(IP_PSP, "psp", 11, 0, 8); add(IP_SMC, "smu", 11, 0); gfx(); add(IP_SDMA, "sdma_v5_0", 5, 0);
          break;
        case CHIP_DORIV_UROV:
          add(IP_PSP, "psp", 11, 0); add(IP_SMC, "smu", 11, 0); gfx(); add(IP_SDMA, "sdma_v5_2", 5, 2); dm(); vcn3();
          break;
        case CHIP_VEZUDO_DURO:
          add(IP_PSP, "psp", 13, 0); add(IP_SMC, "smu", 13, 0); gfx(); add(IP_SDMA, "sdma_v5_2", 5, 2); dm();
          vcn3(); add(IP_JPEG, "jpeg_v3_0", 3, 0);
          break;
        default:  // ROROZE_ZARUZOR, DARA_ZUDIVEVO, VEROZUD, REDIZAV_UZUVIVEZ
          add(IP_PSP, "psp", 11, 0); add(IP_SMC, "smu", 11, 0); dm(); gfx(); add(IP_SDMA, "sdma_v5_2", 5, 2);
          vcn3(); add(IP_JPEG, "jpeg_v3_0", 3, 0);
          break;
      }
      break;
    }
  }
}

// Dword offsets inside the SMUIO segment, not addresses: add_regs adds the SMUIO base before it
// makes the three ROM rows.
struct SmuioRom {
  uint32_t cntl, index, data;
};
// Zeda 10, 12, Daded and Vazezi; Zeda 20, Vovudaru and Ziza 1x; the rest
// (Derareriz and Ziza 2x).
SmuioRom smuio_rom_of_chip(uint32_t c) {
  using namespace orv;
  switch (c) {
    case CHIP_ZEDA10: case CHIP_ZEDA12: case CHIP_DADED: case CHIP_VAZEZI:
      return {smuio_zeda_mmROM_CNTL, smuio_zeda_mmROM_INDEX, smuio_zeda_mmROM_DATA};
    case CHIP_ZEDA20: case CHIP_VOVUDARU: case CHIP_ZIZA10: case CHIP_VUDAZI_ROZEV: case CHIP_ZIZA14:
    case CHIP_ZIZA12:
      return {smuio_z20_mmROM_CNTL, smuio_z20_mmROM_INDEX, smuio_z20_mmROM_DATA};
    default:
      return {smuio_z2x_mmROM_CNTL, smuio_z2x_mmROM_INDEX, smuio_z2x_mmROM_DATA};
  }
}

// Gives the number stored as the profile's family_id. The APU flag matters for CIK, VI and SOC15;
// in the NV branch the chip itself decides, so Vudazi Rozev, an APU, still gets 143 while Verozud
// gets 144 and Vezudo Duro 146.
uint32_t family_number(uint32_t c, bool apu) {
  switch (family_of_chip(c)) {
    case GpuFamily::SI: return 110;
    case GpuFamily::CIK: return apu ? 125 : 120;
    case GpuFamily::VI: return apu ? 135 : 130;
    case GpuFamily::SOC15: return apu ? 142 : 141;
    case GpuFamily::NV: return c == orv::CHIP_VEROZUD ? 144 : c == orv::CHIP_VEZUDO_DURO ? 146 : 143;
  }
  return 0;
}

// The NBIO register layouts that nbio_of tells apart and add_nbio_regs acts on. V61, V70 and V74
// are chosen for SOC15 chips, V23 and V72 for NV chips.
enum class Nbio { V61, V70, V74, V23, V72 };
Nbio nbio_of(const ChipProfile& p) {
  using namespace orv;
  const uint32_t c = p.chip;
  if (p.family == GpuFamily::SOC15) {
    // The APU test comes first, so Daded and Vazezi get V70. Of the discrete boards, Zeda 10 and
    // 12 fall through to V61.
    if (p.apu) return Nbio::V70;
    if (c == CHIP_ZEDA20 || c == CHIP_VOVUDARU || c == CHIP_DERARERIZ) return Nbio::V74;
    return Nbio::V61;
  }
  return c == CHIP_VEROZUD || c == CHIP_VEZUDO_DURO ? Nbio::V72 : Nbio::V23;
}

// The bus-interface registers of the chip's NBIO version (segment 2 unless
// said).
void add_nbio_regs(ChipProfile& p) {
  using namespace orv;
  auto& r = p.regs;
  const uint32_t c = p.chip;
  const Nbio v = nbio_of(p);
  // Three segments are resolved once. The bif helper works in segment 2, the SYSHUB pair in
  // segment 0 and the PCIe port pair in segment 1; a row built on the wrong one would name a
  // different dword.
  const uint32_t s0 = p.base(NBIO_HWIP, 0, 0), s1 = p.base(NBIO_HWIP, 0, 1), s2 = p.base(NBIO_HWIP, 0, 2);
  auto bif = [&](const char* n, uint32_t off, RegKind k = RegKind::Plain) { push_reg(r, {n, s2 + off, k}); };
  bif("GPU_HDP_FLUSH_REQ", nbio_mmGPU_HDP_FLUSH_REQ);
  bif("GPU_HDP_FLUSH_DONE", nbio_mmGPU_HDP_FLUSH_DONE);
  // Derareriz and Vezudo Duro have the strap register at another offset than the chips that share
  // their NBIO version, so the version alone does not settle it. V61 and V70 have an offset of
  // their own, then come these two exceptions, and the rest use the common one.
  const bool alt_rev = (v == Nbio::V74 && c == CHIP_DERARERIZ) || (v == Nbio::V72 && c == CHIP_VEZUDO_DURO);
  const uint32_t rev = v == Nbio::V61 || v == Nbio::V70 ? nbio_mmRCC_DEV0_EPF0_STRAP0_v6
                       : alt_rev                         ? nbio_mmRCC_DEV0_EPF0_STRAP0_alt
                                                         : nbio_mmRCC_DEV0_EPF0_STRAP0;
  bif("RCC_DEV0_EPF0_STRAP0", rev, RegKind::Revision);
  // Derareriz uses the common frame-buffer enable offset although its strap offset is the
  // alternative one; the two exceptions are separate, and alt_rev cannot stand in for this test.
  bif("BIF_FB_EN", v == Nbio::V72 && c == CHIP_VEZUDO_DURO ? nbio_mmBIF_FB_EN_alt : nbio_mmBIF_FB_EN);
  bif("RCC_DOORBELL_APER_EN", nbio_mmRCC_DOORBELL_APER_EN);
  bif("SELFRING_BASE_HIGH", nbio_mmSELFRING_BASE_HIGH);
  bif("SELFRING_BASE_LOW", nbio_mmSELFRING_BASE_LOW);
  bif("SELFRING_CNTL", nbio_mmSELFRING_CNTL);
  bif("INTERRUPT_CNTL", nbio_mmINTERRUPT_CNTL);
  bif("INTERRUPT_CNTL2", nbio_mmINTERRUPT_CNTL2);
  bif("REMAP_HDP_MEM_FLUSH_CNTL", nbio_mmREMAP_HDP_MEM_FLUSH_CNTL);
  bif("REMAP_HDP_REG_FLUSH_CNTL", nbio_mmREMAP_HDP_REG_FLUSH_CNTL);
  // V72 chips get no doorbell-range rows; the other versions share the SDMA0, SDMA1 and IH
  // offsets. MMSCH0 is added for V70, V74 and V23 but not for V61.
  if (v != Nbio::V72) {
    bif("BIF_SDMA0_DOORBELL_RANGE", nbio_mmBIF_SDMA0_DOORBELL_RANGE);
    bif("BIF_SDMA1_DOORBELL_RANGE", nbio_mmBIF_SDMA1_DOORBELL_RANGE);
    bif("BIF_IH_DOORBELL_RANGE", nbio_mmBIF_IH_DOORBELL_RANGE);
    if (v != Nbio::V61) bif("BIF_MMSCH0_DOORBELL_RANGE", nbio_mmBIF_MMSCH0_DOORBELL_RANGE);
  }
  if (v == Nbio::V74) {
    static const char* const sdma[] = {"BIF_SDMA2_DOORBELL_RANGE", "BIF_SDMA3_DOORBELL_RANGE",
                                       "BIF_SDMA4_DOORBELL_RANGE", "BIF_SDMA5_DOORBELL_RANGE",
                                       "BIF_SDMA6_DOORBELL_RANGE", "BIF_SDMA7_DOORBELL_RANGE"};
    const bool deraz = c == CHIP_DERARERIZ;
    // Covers the SDMA engines after the first two: i runs over 2-4 on Derareriz and 2-7 on the
    // other V74 chips, and sdma[i - 2] turns engine 2 into the table's first name. Engine 4 on
    // Derareriz breaks the regular base + i run and takes its own offset. Engines 0 and 1 were
    // named above; starting lower would index before the table.
    for (uint32_t i = 2; i < (deraz ? 5u : 8u); ++i)
      bif(sdma[i - 2], i == 4 && deraz ? nbio_mmBIF_SDMA4_DOORBELL_RANGE_deraz : nbio_v74_SDMA_RANGE_BASE + i);
    bif("BIF_MMSCH1_DOORBELL_RANGE", deraz ? nbio_mmBIF_MMSCH1_DOORBELL_RANGE : nbio_mmBIF_MMSCH1_DOORBELL_RANGE_v74);
    bif("BIF_DOORBELL_INT_CNTL", deraz ? nbio_mmBIF_DOORBELL_INT_CNTL_alt : nbio_mmBIF_DOORBELL_INT_CNTL);
    bif("BIF_INTR_CNTL", deraz ? nbio_mmBIF_INTR_CNTL_alt : nbio_mmBIF_INTR_CNTL);
  }
  if (v == Nbio::V23) {
    bif("BIF_SDMA2_DOORBELL_RANGE", nbio_mmBIF_SDMA2_DOORBELL_RANGE_v23);
    bif("BIF_SDMA3_DOORBELL_RANGE", nbio_mmBIF_SDMA3_DOORBELL_RANGE_v23);
    bif("BIF_MMSCH1_DOORBELL_RANGE", nbio_mmBIF_MMSCH1_DOORBELL_RANGE);
    bif("BIF_BX_PF_MAILBOX_INT_STS", nbio_mmBIF_BX_PF_MAILBOX_INT_STS);
    bif("BIF_DOORBELL_INT_CNTL", nbio_mmBIF_DOORBELL_INT_CNTL);
  }
  if (v == Nbio::V70) {
    push_reg(r, {"SYSHUB_INDEX", s0 + nbio_mmSYSHUB_INDEX, RegKind::Plain});
    push_reg(r, {"SYSHUB_DATA", s0 + nbio_mmSYSHUB_DATA, RegKind::Plain});
  }
  if (v == Nbio::V72) {
    // On V72 this pair has the kinds PortIndex and PortData. SI chips have rows with the same two
    // names in add_regs, of kind Plain, so a search by name must not assume the kind.
    push_reg(r, {"PCIE_PORT_INDEX", s1 + nbio_mmPCIE_PORT_INDEX, RegKind::PortIndex});
    push_reg(r, {"PCIE_PORT_DATA", s1 + nbio_mmPCIE_PORT_DATA, RegKind::PortData});
  }
}

// The SOC15 SoC code's own registers: MP0's DRM gating and sign of life,
// the graphics bank select and index/data pairs, the registers user space
// may read and the UVD context pair.
// The security processor's message registers (MP0 segment 0).
const struct {
  const char* name;
  // Offset from the MP0 segment base. Register 81 is not in this list because both users of the
  // list add it themselves.
  uint32_t off;
} kPspRegs[] = {
    {"MP0_SMN_C2PMSG_33", orv::regs::mp0_mmMP0_SMN_C2PMSG_33},   {"MP0_SMN_C2PMSG_35", orv::regs::mp0_mmMP0_SMN_C2PMSG_35},
    {"MP0_SMN_C2PMSG_36", orv::regs::mp0_mmMP0_SMN_C2PMSG_36},   {"MP0_SMN_C2PMSG_64", orv::regs::mp0_mmMP0_SMN_C2PMSG_64},
    {"MP0_SMN_C2PMSG_67", orv::regs::mp0_mmMP0_SMN_C2PMSG_67},   {"MP0_SMN_C2PMSG_69", orv::regs::mp0_mmMP0_SMN_C2PMSG_69},
    {"MP0_SMN_C2PMSG_70", orv::regs::mp0_mmMP0_SMN_C2PMSG_70},   {"MP0_SMN_C2PMSG_71", orv::regs::mp0_mmMP0_SMN_C2PMSG_71},
    {"MP0_SMN_C2PMSG_101", orv::regs::mp0_mmMP0_SMN_C2PMSG_101}, {"MP0_SMN_C2PMSG_102", orv::regs::mp0_mmMP0_SMN_C2PMSG_102},
    {"MP0_SMN_C2PMSG_103", orv::regs::mp0_mmMP0_SMN_C2PMSG_103},
};

// The NV chips' security processor: the message registers and the SOS's sign of life.
void add_psp_regs(ChipProfile& p) {
  const uint32_t mp0 = p.base(orv::MP0_HWIP, 0, 0);
  push_reg(p.regs, {"MP0_SMN_C2PMSG_81", mp0 + orv::regs::mp0_mmMP0_SMN_C2PMSG_81, RegKind::Plain});
  for (const auto& e : kPspRegs) push_reg(p.regs, {e.name, mp0 + e.off, RegKind::Plain});
}

void add_soc15_regs(ChipProfile& p) {
  using namespace orv;
  auto& r = p.regs;
  // The graphics rows below are offsets in GC segment 0 and the MP0 rows in MP0 segment 0; the
  // SDMA and UVD rows resolve their own bases, the UVD pair in segment 1.
  const uint32_t mp0 = p.base(MP0_HWIP, 0, 0), gc = p.base(GC_HWIP, 0, 0);
  push_reg(r, {"MP0_MISC_CGTT_CTRL0", mp0 + mp0_mmMP0_MISC_CGTT_CTRL0, RegKind::Plain});
  push_reg(r, {"MP0_MISC_LIGHT_SLEEP_CTRL", mp0 + mp0_mmMP0_MISC_LIGHT_SLEEP_CTRL, RegKind::Plain});
  push_reg(r, {"MP0_SMN_C2PMSG_81", mp0 + mp0_mmMP0_SMN_C2PMSG_81, RegKind::Plain});
  for (const auto& e : kPspRegs) push_reg(r, {e.name, mp0 + e.off, RegKind::Plain});
  static const struct {
    const char* name;
    uint32_t off;
  } gc_regs[] = {
      {"GRBM_GFX_CNTL", gc_mmGRBM_GFX_CNTL},         {"DIDT_IND_INDEX", gc_mmDIDT_IND_INDEX},
      {"DIDT_IND_DATA", gc_mmDIDT_IND_DATA},         {"GC_CAC_IND_INDEX", gc_mmGC_CAC_IND_INDEX},
      {"GC_CAC_IND_DATA", gc_mmGC_CAC_IND_DATA},     {"SE_CAC_IND_INDEX", gc_mmSE_CAC_IND_INDEX},
      {"SE_CAC_IND_DATA", gc_mmSE_CAC_IND_DATA},     {"SQ_CONFIG", gc_mmSQ_CONFIG},
      {"TA_CNTL_AUX", gc_mmTA_CNTL_AUX},             {"CB_HW_CONTROL", gc_mmCB_HW_CONTROL},
      {"PA_SC_ENHANCE", gc_mmPA_SC_ENHANCE},         {"GRBM_STATUS", gc_mmGRBM_STATUS},
      {"GRBM_STATUS2", gc_mmGRBM_STATUS2},           {"GRBM_STATUS_SE0", gc_mmGRBM_STATUS_SE0},
      {"GRBM_STATUS_SE1", gc_mmGRBM_STATUS_SE1},     {"GRBM_STATUS_SE2", gc_mmGRBM_STATUS_SE2},
      {"GRBM_STATUS_SE3", gc_mmGRBM_STATUS_SE3},     {"CP_STAT", gc_mmCP_STAT},
      {"CP_STALLED_STAT1", gc_mmCP_STALLED_STAT1},   {"CP_STALLED_STAT2", gc_mmCP_STALLED_STAT2},
      {"CP_STALLED_STAT3", gc_mmCP_STALLED_STAT3},   {"CP_CPF_BUSY_STAT", gc_mmCP_CPF_BUSY_STAT},
      {"CP_CPF_STALLED_STAT1", gc_mmCP_CPF_STALLED_STAT1}, {"CP_CPF_STATUS", gc_mmCP_CPF_STATUS},
      {"CP_CPC_BUSY_STAT", gc_mmCP_CPC_BUSY_STAT},   {"CP_CPC_STALLED_STAT1", gc_mmCP_CPC_STALLED_STAT1},
      {"CP_CPC_STATUS", gc_mmCP_CPC_STATUS},         {"GB_ADDR_CONFIG", gc_mmGB_ADDR_CONFIG},
      {"DB_DEBUG2", gc_mmDB_DEBUG2},
  };
  for (const auto& g : gc_regs) push_reg(r, {g.name, gc + g.off, RegKind::Plain});
  // The status register has one offset inside an SDMA instance, and the instance's base tells
  // SDMA0 from SDMA1. add_sdma4_regs adds STATUS_REG from instance 2 on because of these two rows,
  // so removing one here loses the register.
  push_reg(r, {"SDMA0_STATUS_REG", p.base(SDMA0_HWIP, 0, 0) + sdma_mmSDMA_STATUS_REG, RegKind::Plain});
  push_reg(r, {"SDMA1_STATUS_REG", p.base(SDMA1_HWIP, 0, 0) + sdma_mmSDMA_STATUS_REG, RegKind::Plain});
  const uint32_t uvd1 = p.base(UVD_HWIP, 0, 1);
  push_reg(r, {"UVD_CTX_INDEX", uvd1 + uvd_mmUVD_CTX_INDEX, RegKind::Plain});
  push_reg(r, {"UVD_CTX_DATA", uvd1 + uvd_mmUVD_CTX_DATA, RegKind::Plain});
}

// The interrupt handler's OSSSYS registers: ring 0 on every chip, rings 1
// and 2 where the chip's IH block has them (zeda10_ih and zeda20_ih place
// them differently), and the control, gating and routing registers.
// The legacy memory controller and VM registers and the other registers the
// SI, CIK and VI common and memory-controller blocks touch (golden settings,
// HDP surfaces, gating); a dword another header names keeps that name.
void add_legacy_mc_regs(ChipProfile& p) {
  static std::vector<std::string>* names = new std::vector<std::string>();
  // Remembers one name per dword across the profiles built in the process, so later profiles reuse
  // the string pointer. The map outlives the call because the rows keep bare pointers. It has no
  // lock of its own and relies on chip_profile building under its lock.
  static std::map<uint32_t, const char*>* by_dword = new std::map<uint32_t, const char*>();
  // Seeded with the rows present at this moment. A register that should have a better name than
  // these generic ones has to be pushed before this call, as the DCE and interrupt rows are; rows
  // pushed later are not seen here.
  NamedDwords known(p.regs);
  auto named = [&](uint32_t dword, const std::string& n) {
    if (known.has(dword)) return;   // another header names it already
    // Recording the dword at once also settles overlaps within this function: the first name given
    // wins. Dword 0x570 lies in the VM_REG_ range below and, if it was free, is already VM_REG_112
    // when the MC_MISC_ list asks for it.
    known.add(dword);
    auto it = by_dword->find(dword);
    if (it == by_dword->end()) {
      names->push_back(n);
      it = by_dword->emplace(dword, nullptr).first;
    }
    if (!it->second) {
      // The strings are held through unique_ptr so that their addresses stay put while the vector
      // grows. With plain strings in the vector, the c_str() pointer of a short name stored inside
      // the string object would dangle after a reallocation.
      static std::vector<std::unique_ptr<std::string>>* keep = new std::vector<std::unique_ptr<std::string>>();
      keep->push_back(std::make_unique<std::string>(n));
      it->second = keep->back()->c_str();
    }
    push_reg(p.regs, {it->second, dword, RegKind::Plain});
  };
  auto range = [&](const char* prefix, uint32_t first, uint32_t count) {
    // Names count from the start of the range and not by address: dword 0xA35 becomes MC_SEQ_5.
    for (uint32_t i = 0; i < count; ++i) named(first + i, std::string(prefix) + std::to_string(i));
  };
  // VM and MC (0x500-0x5FF, 0x800-0x82F, the sequencer, HDP).
  range("VM_REG_", 0x500, 0x80);
  range("MC_REG_", 0x800, 0x30);
  // Single registers, whose suffix is the dword itself in decimal: 0x830 is named MC_MISC_2096,
  // unlike the counted suffixes of the ranges.
  for (uint32_t d : {0x830u, 0x848u, 0x860u, 0x875u, 0x91Eu, 0x992u, 0x993u, 0x994u, 0x9D8u, 0x9E1u, 0xCD4u, 0x570u})
    named(d, "MC_MISC_" + std::to_string(d));
  range("MC_SEQ_", 0xA30, 0x70);
  range("HDP_REG_", 0xB00, 0xD8);
  range("ATC_VMID_PASID_", 0xCE7, 16);
  range("IH_VMID_LUT_", 0xE00, 16);
  range("IH_VMID_LUT_CIK_", 0xF50, 16);
  named(0x619, "CHUB_CONTROL");
  // The same decimal naming: 0xC0 is LEGACY_192. Dwords that a chip's earlier rows already name
  // are skipped, so one list can serve all three legacy families.
  for (uint32_t d : {0xC0u, 0xCAu, 0xCCu, 0xCEu, 0x88u, 0x89u, 0x1501u, 0x1508u, 0x1524u, 0x1528u, 0x14C5u, 0x1579u,
                     0x157Au, 0xC33u, 0xFC3u, 0x1B5Du, 0x393u, 0x395u})
    named(d, "LEGACY_" + std::to_string(d));
}

// The single-ring IH of the SI, CIK and VI families and the SRBM pair.
void add_legacy_ih_regs(ChipProfile& p) {
  using namespace orv::regs;
  auto& r = p.regs;
  const bool vi = p.family == GpuFamily::VI;
  // The ring registers keep their order across the legacy families and move as a block, so one set
  // of offsets serves with either the VI or the CIK base; SI chips use the CIK base.
  const uint32_t b = vi ? vi_IH_BASE : cik_IH_BASE;
  push_reg(r, {"IH_RB_CNTL", b + ihl_RB_CNTL, RegKind::Plain});
  push_reg(r, {"IH_RB_BASE", b + ihl_RB_BASE, RegKind::Plain});
  push_reg(r, {"IH_RB_RPTR", b + ihl_RB_RPTR, RegKind::Plain});
  push_reg(r, {"IH_RB_WPTR", b + ihl_RB_WPTR, RegKind::Plain});
  push_reg(r, {"IH_RB_WPTR_ADDR_HI", b + ihl_RB_WPTR_ADDR_HI, RegKind::Plain});
  push_reg(r, {"IH_RB_WPTR_ADDR_LO", b + ihl_RB_WPTR_ADDR_LO, RegKind::Plain});
  push_reg(r, {"IH_CNTL", b + ihl_CNTL, RegKind::Plain});
  if (vi) push_reg(r, {"IH_DOORBELL_RPTR", vi_mmIH_DOORBELL_RPTR, RegKind::Plain});
  push_reg(r, {"SRBM_STATUS", mmSRBM_STATUS, RegKind::Plain});
  push_reg(r, {"SRBM_SOFT_RESET", mmSRBM_SOFT_RESET, RegKind::Plain});
  push_reg(r, {"INTERRUPT_CNTL", mmINTERRUPT_CNTL, RegKind::Plain});
  push_reg(r, {"INTERRUPT_CNTL2", mmINTERRUPT_CNTL2, RegKind::Plain});
  // Runs last so that the generic memory-controller names do not take dwords that the rows above
  // name.
  add_legacy_mc_regs(p);
}

void add_osssys_regs(ChipProfile& p) {
  using namespace orv;
  const uint32_t b = p.base(OSSSYS_HWIP, 0, 0);
  // A chip whose base table has no OSSSYS segment gets no interrupt rows at all; without the
  // return the rows would land at their bare offsets.
  if (!b) return;
  auto& r = p.regs;
  auto reg = [&](const char* n, uint32_t off) { push_reg(r, {n, b + off, RegKind::Plain}); };
  const uint32_t c = p.chip;
  const bool nv = p.family == GpuFamily::NV;
  // Picks the chips whose interrupt block is zeda20_ih in add_blocks. A chip moved between the two
  // interrupt blocks must change in both places, because the ring 1 and 2 registers sit at other
  // offsets.
  const bool z20 = c == CHIP_ZEDA20 || c == CHIP_VOVUDARU || c == CHIP_DERARERIZ;
  reg("IH_RB_CNTL", ih_mmIH_RB_CNTL);
  reg("IH_RB_BASE", ih_mmIH_RB_BASE);
  reg("IH_RB_BASE_HI", ih_mmIH_RB_BASE_HI);
  reg("IH_RB_RPTR", ih_mmIH_RB_RPTR);
  reg("IH_RB_WPTR", ih_mmIH_RB_WPTR);
  reg("IH_RB_WPTR_ADDR_HI", ih_mmIH_RB_WPTR_ADDR_HI);
  reg("IH_RB_WPTR_ADDR_LO", ih_mmIH_RB_WPTR_ADDR_LO);
  reg("IH_DOORBELL_RPTR", ih_mmIH_DOORBELL_RPTR);
  // For rings 1 and 2 an NV chip names the control registers alone, with no base or pointer rows,
  // at the z20 offsets. Flood and storm control appear only in this branch, the client
  // configuration pair only in the next.
  if (nv) {
    reg("IH_RB_CNTL_RING1", ih_z20_mmIH_RB_CNTL_RING1);
    reg("IH_RB_CNTL_RING2", ih_z20_mmIH_RB_CNTL_RING2);
    reg("IH_CNTL2", ih_mmIH_CNTL2);
    reg("IH_INT_FLOOD_CNTL", ih_mmIH_INT_FLOOD_CNTL);
    reg("IH_STORM_CLIENT_LIST_CNTL", ih_mmIH_STORM_CLIENT_LIST_CNTL);
  } else if (z20) {
    reg("IH_RB_CNTL_RING1", ih_z20_mmIH_RB_CNTL_RING1);
    reg("IH_RB_BASE_RING1", ih_z20_mmIH_RB_BASE_RING1);
    reg("IH_RB_BASE_HI_RING1", ih_z20_mmIH_RB_BASE_HI_RING1);
    reg("IH_RB_RPTR_RING1", ih_z20_mmIH_RB_RPTR_RING1);
    reg("IH_RB_WPTR_RING1", ih_z20_mmIH_RB_WPTR_RING1);
    reg("IH_DOORBELL_RPTR_RING1", ih_z20_mmIH_DOORBELL_RPTR_RING1);
    reg("IH_RB_CNTL_RING2", ih_z20_mmIH_RB_CNTL_RING2);
    reg("IH_RB_BASE_RING2", ih_z20_mmIH_RB_BASE_RING2);
    reg("IH_RB_BASE_HI_RING2", ih_z20_mmIH_RB_BASE_HI_RING2);
    reg("IH_RB_RPTR_RING2", ih_z20_mmIH_RB_RPTR_RING2);
    reg("IH_RB_WPTR_RING2", ih_z20_mmIH_RB_WPTR_RING2);
    reg("IH_DOORBELL_RPTR_RING2", ih_z20_mmIH_DOORBELL_RPTR_RING2);
    reg("IH_CLIENT_CFG_INDEX", ih_mmIH_CLIENT_CFG_INDEX);
    reg("IH_CLIENT_CFG_DATA", ih_mmIH_CLIENT_CFG_DATA);
  } else {
    reg("IH_RB_CNTL_RING1", ih_mmIH_RB_CNTL_RING1);
    reg("IH_RB_BASE_RING1", ih_mmIH_RB_BASE_RING1);
    reg("IH_RB_BASE_HI_RING1", ih_mmIH_RB_BASE_HI_RING1);
    reg("IH_RB_RPTR_RING1", ih_mmIH_RB_RPTR_RING1);
    reg("IH_RB_WPTR_RING1", ih_mmIH_RB_WPTR_RING1);
    reg("IH_DOORBELL_RPTR_RING1", ih_mmIH_DOORBELL_RPTR_RING1);
    reg("IH_RB_CNTL_RING2", ih_mmIH_RB_CNTL_RING2);
    reg("IH_RB_BASE_RING2", ih_mmIH_RB_BASE_RING2);
    reg("IH_RB_BASE_HI_RING2", ih_mmIH_RB_BASE_HI_RING2);
    reg("IH_RB_RPTR_RING2", ih_mmIH_RB_RPTR_RING2);
    reg("IH_RB_WPTR_RING2", ih_mmIH_RB_WPTR_RING2);
    reg("IH_DOORBELL_RPTR_RING2", ih_mmIH_DOORBELL_RPTR_RING2);
  }
  reg("IH_CLK_CTRL", ih_mmIH_CLK_CTRL);
  reg("IH_CHICKEN", ih_mmIH_CHICKEN);
  reg("IH_CHICKEN_ALT", ih_mmIH_CHICKEN_alt);
}

// Names the profile builds at run time (contexts, engines), kept for the
// life of the program.
const char* intern(const std::string& n) {
  // A node-based set: inserting another name never moves the strings already there, so the
  // returned pointers stay valid, and equal names from different chips share one string. There is
  // no lock; callers run while chip_profile holds its own.
  static std::set<std::string> names;
  return names.insert(n).first->c_str();
}

// Adds a Plain row whether or not the dword or the name is already in the list; unlike
// add_legacy_mc_regs, it makes no duplicate check.
__attribute__((noinline)) void push_interned(std::vector<NamedReg>& r, const std::string& n, uint32_t dw) {
  r.push_back({intern(n), dw, RegKind::Plain});
}
__attribute__((noinline)) void push_interned(std::vector<NamedReg>& r, const char* n, uint32_t dw) {
  push_interned(r, std::string(n), dw);
}

// The memory controller's registers on a SOC15 chip: HDP (with the remap
// hole), the data fabric, ATHUB, the MM hub golden and gating registers,
// every register of the GFX and MM hubs' maps (16 contexts, 18 engines),
// the display registers the GMC block reads, the IH's VMID lookup and the
// UMC ECC controls inside the aperture.
void add_gmc9_regs(ChipProfile& p) {
  using namespace orv;
  using namespace orv::regs;
  auto& r = p.regs;
  const uint32_t c = p.chip;
  // Generic over the name's type so that literals and built strings each reach the matching
  // push_interned overload. It takes a finished dword, so the caller has to add the block's base.
  auto reg = [&](const auto& n, uint32_t dw) { push_interned(r, n, dw); };
  const uint32_t hdp = p.base(HDP_HWIP, 0, 0);
  static const std::pair<const char*, uint32_t> hdp_regs[] = {
      {"HDP_NONSURFACE_BASE", hdp_mmHDP_NONSURFACE_BASE}, {"HDP_NONSURFACE_BASE_HI", hdp_mmHDP_NONSURFACE_BASE_HI},
      {"HDP_READ_CACHE_INVALIDATE", hdp_mmHDP_READ_CACHE_INVALIDATE}, {"HDP_MISC_CNTL", hdp_mmHDP_MISC_CNTL},
      {"HDP_MEM_POWER_CTRL", hdp_mmHDP_MEM_POWER_CTRL}, {"HDP_MMHUB_CNTL", hdp_mmHDP_MMHUB_CNTL},
      {"HDP_EDC_CNT", hdp_mmHDP_EDC_CNT}, {"HDP_CLK_CNTL", hdp_mmHDP_CLK_CNTL}};
  for (const auto& e : hdp_regs) reg(e.first, hdp + e.second);
  reg("HDP_MEM_FLUSH_CNTL_REMAP", mmHDP_MEM_FLUSH_CNTL_REMAP);
  const uint32_t df = p.base(DF_HWIP, 0, 0);
  reg("DF_DRAM_BASE_ADDR0", df + df_mmDRAM_BASE_ADDR0);
  if (c == CHIP_DERARERIZ) reg("DF_DRAM_BASE_ADDR0_DERAZ", df + df_mmDRAM_BASE_ADDR0_deraz);
  reg("DF_GLOBAL_CLK_GATER", df + df_mmGLOBAL_CLK_GATER);
  reg("DF_GLOBAL_CTRL", df + df_mmGLOBAL_CTRL);
  reg("DF_CS_MODE_CTRL", df + df_mmCS_MODE_CTRL);
  reg("DF_FABRIC_CONFIG_ACCESS_CNTL", df + df_mmFABRIC_CONFIG_ACCESS_CNTL);
  const uint32_t athub = p.base(ATHUB_HWIP, 0, 0);
  reg("ATHUB_MISC_CNTL", athub + athub_mmATHUB_MISC_CNTL);
  reg("RPB_ARB_CNTL", athub + athub_mmRPB_ARB_CNTL);
  reg("RPB_ARB_CNTL2", athub + athub_mmRPB_ARB_CNTL2);
  for (uint32_t v = 0; v < 16; ++v)
    reg("ATC_VMID" + std::to_string(v) + "_PASID_MAPPING", athub + athub_mmATC_VMID0_PASID_MAPPING + v);
  const uint32_t oss = p.base(OSSSYS_HWIP, 0, 0);
  for (uint32_t v = 0; v < 16; ++v) {
    reg("IH_VMID_" + std::to_string(v) + "_LUT", oss + osssys_mmIH_VMID_0_LUT + v);
    reg("IH_VMID_" + std::to_string(v) + "_LUT_MM", oss + osssys_mmIH_VMID_0_LUT_MM + v);
  }
  // The hubs.
  const bool vov = c == CHIP_VOVUDARU, deraz = c == CHIP_DERARERIZ;
  // Vovudaru's MM hub registers count from segment 1 of the MMHUB row, the others' from segment 0.
  // mm0 stays on segment 0 and serves the golden and gating rows of the chips other than Vovudaru.
  const uint32_t mm = p.base(MMHUB_HWIP, 0, vov ? 1 : 0), mm0 = p.base(MMHUB_HWIP, 0, 0);
  struct hub {
    const char* prefix;
    const vmhub_map* map;
    uint32_t base;
  };
  // The graphics hub uses one map for all SOC15 chips, while the MM hub's map follows the chip.
  // The prefix keeps equal names apart: the same register is GCVM_L2_CNTL in one hub and
  // MMVM_L2_CNTL in the other.
  std::vector<hub> hubs = {{"GCVM_", &gfxhub_v1_0_map, p.base(GC_HWIP, 0, 0)},
                           {"MMVM_", vov ? &mmhub_v9_4_map : deraz ? &mmhub_v1_7_map : &mmhub_v1_0_map, mm}};
  // Vovudaru has two MM hubs with the same layout, the second a fixed stride behind the first, so
  // the same map serves with another base.
  if (vov) hubs.push_back({"MMVM1_", &mmhub_v9_4_map, mm + MMHUB_V9_4_INSTANCE_STRIDE});
  for (const hub& h : hubs) {
    const vmhub_map& m = *h.map;
    const std::string x = h.prefix;
    // An offset of 0 means the hub lacks that register, and no row is made. The test sees the sum
    // it is given: for an array of registers, a missing entry plus an index above 0 is no longer 0
    // and would pass.
    auto one = [&](const char* n, uint32_t off) {
      if (off) reg(x + n, h.base + off);
    };
    one("L2_CNTL", m.l2_cntl); one("L2_CNTL2", m.l2_cntl2); one("L2_CNTL3", m.l2_cntl3); one("L2_CNTL4", m.l2_cntl4);
    one("L2_PROTECTION_FAULT_CNTL", m.fault_cntl); one("L2_PROTECTION_FAULT_CNTL2", m.fault_cntl2);
    one("L2_PROTECTION_FAULT_STATUS", m.fault_status);
    one("L2_PROTECTION_FAULT_DEFAULT_ADDR_LO", m.fault_default_lo);
    one("L2_PROTECTION_FAULT_DEFAULT_ADDR_HI", m.fault_default_hi);
    static const char* const ident[] = {"IDENTITY_LOW_LO", "IDENTITY_LOW_HI", "IDENTITY_HIGH_LO",
                                        "IDENTITY_HIGH_HI", "IDENTITY_OFFSET_LO", "IDENTITY_OFFSET_HI"};
    // Six consecutive dwords from the low half of the low address on. The name table has to keep
    // this order: low, high and offset, each as LO then HI.
    for (uint32_t k = 0; k < 6; ++k) one(ident[k], m.identity_lo_lo + k);
    one("FB_OFFSET", m.fb_offset); one("DEFAULT_PAGE_LO", m.default_page_lo); one("DEFAULT_PAGE_HI", m.default_page_hi);
    one("FB_LOCATION_BASE", m.fb_base); one("FB_LOCATION_TOP", m.fb_top);
    one("AGP_TOP", m.agp_top); one("AGP_BOT", m.agp_bot); one("AGP_BASE", m.agp_base);
    one("SYSTEM_APERTURE_LOW", m.sys_low); one("SYSTEM_APERTURE_HIGH", m.sys_high);
    one("L1_TLB_CNTL", m.l1_tlb_cntl); one("CGTT_CLK_CTRL", m.cg_cntl);
    // The XGMI rows belong to the graphics hub, which is recognised by its map's address.
    // Derareriz has the two registers elsewhere, so its offsets override those of the shared map.
    if (h.map == &gfxhub_v1_0_map) {
      one("XGMI_REGION_CNTL", deraz ? gfxhub_mmXGMI_REGION_CNTL_deraz : m.xgmi_region_cntl);
      one("XGMI_REGION_SIZE", deraz ? gfxhub_mmXGMI_REGION_SIZE_deraz : m.xgmi_region_size);
    }
    // Context control registers are one dword apart, while the page-table base, start and end
    // addresses are LO/HI pairs and advance by two. Context 3's PT_BASE_LO is thus at ctx0_base_lo
    // + 6.
    for (uint32_t i = 0; i < VMHUB_CONTEXTS; ++i) {
      const std::string ctx = "CONTEXT" + std::to_string(i) + "_";
      one((ctx + "CNTL").c_str(), m.ctx0_cntl + i);
      one((ctx + "PT_BASE_LO").c_str(), m.ctx0_base_lo + 2 * i);
      one((ctx + "PT_BASE_HI").c_str(), m.ctx0_base_hi + 2 * i);
      one((ctx + "PT_START_LO").c_str(), m.ctx0_start_lo + 2 * i);
      one((ctx + "PT_START_HI").c_str(), m.ctx0_start_hi + 2 * i);
      one((ctx + "PT_END_LO").c_str(), m.ctx0_end_lo + 2 * i);
      one((ctx + "PT_END_HI").c_str(), m.ctx0_end_hi + 2 * i);
    }
    for (uint32_t e = 0; e < VMHUB_ENGINES; ++e) {
      const std::string eng = "INVALIDATE_ENG" + std::to_string(e) + "_";
      // The semaphore is optional. The check has to be on the map's entry itself: with eng0_sem at
      // 0, engine 1 would pass offset 1 and one() would accept it.
      if (m.eng0_sem) one((eng + "SEM").c_str(), m.eng0_sem + e);
      one((eng + "REQ").c_str(), m.eng0_req + e);
      one((eng + "ACK").c_str(), m.eng0_ack + e);
      one((eng + "ADDR_RANGE_LO").c_str(), m.eng0_addr_lo + 2 * e);
      one((eng + "ADDR_RANGE_HI").c_str(), m.eng0_addr_hi + 2 * e);
    }
  }
  // MM hub golden and client gating registers.
  if (!vov && !deraz) {
    reg("DAGB0_CNTL_MISC2", mm0 + mmhub_mmDAGB0_CNTL_MISC2);
    reg("MMEA1_DRAM_WR_CLI2GRP_MAP0", mm0 + mmhub_mmMMEA1_DRAM_WR_CLI2GRP_MAP0);
    // Daded has the gating register at its own offset and gets no DAGB1 row.
    if (c == CHIP_DADED) reg("DAGB0_CNTL_MISC2_CG", mm0 + mmhub_v1_0_mmDAGB0_CNTL_MISC2_CG_daded);
    else {
      reg("DAGB0_CNTL_MISC2_CG", mm0 + mmhub_v1_0_mmDAGB0_CNTL_MISC2_CG);
      reg("DAGB1_CNTL_MISC2_CG", mm0 + mmhub_v1_0_mmDAGB1_CNTL_MISC2_CG);
    }
  } else if (vov) {
    // Names the gating register of nine DAGBs, five in hub instance 0 and four in instance 1, 0x80
    // dwords apart within an instance. DAGB 2 of instance 1 is one instance stride plus 0x100
    // after the first.
    for (uint32_t inst = 0; inst < 2; ++inst)
      for (uint32_t j = 0; j < (inst ? 4u : 5u); ++j)
        reg("MMHUB" + std::to_string(inst) + "_DAGB" + std::to_string(j) + "_CNTL_MISC2_CG",
            mm + inst * MMHUB_V9_4_INSTANCE_STRIDE + mmhub_v9_4_mmDAGB0_CNTL_MISC2_CG + 0x80 * j);
  } else {
    reg("DAGB0_CNTL_MISC2_CG", mm0 + mmhub_v1_7_mmDAGB0_CNTL_MISC2_CG);
    reg("DAGB1_CNTL_MISC2_CG", mm0 + mmhub_v1_7_mmDAGB1_CNTL_MISC2_CG);
  }
  // Display registers (chips with a display block).
  if (p.base(DCE_HWIP, 0, 1)) {
    // Segment 1 of the display row holds the VGA registers and segment 2 the pipe registers. The
    // base of segment 1 doubles as the test for a display block: it is 0 when the table has no
    // such row.
    reg("VGA_RENDER_CONTROL", p.base(DCE_HWIP, 0, 1) + dce_mmVGA_RENDER_CONTROL);
    reg("VGA_HDP_CONTROL", p.base(DCE_HWIP, 0, 1) + dce_mmVGA_HDP_CONTROL);
    reg("VGA_CONTROL", p.base(DCE_HWIP, 0, 1) + dce_mmVGA_CONTROL);
    const uint32_t vp = c == CHIP_DADED ? dce_mmVIEWPORT_SIZE_daded
                        : c == CHIP_VAZEZI ? dce_mmVIEWPORT_SIZE_vazezi : dce_mmVIEWPORT_SIZE;
    reg("HUBP0_VIEWPORT_SIZE", p.base(DCE_HWIP, 0, 2) + vp);
    if (c == CHIP_DADED) reg("HUBP0_SDPIF_CNTL", p.base(DCE_HWIP, 0, 2) + dce_mmHUBP0_SDPIF_CNTL_daded);
  }
  // UMC ECC controls of Zeda 10 and Zeda 12 inside the aperture.
  if (c == CHIP_ZEDA10 || c == CHIP_ZEDA12)
    for (uint32_t u = 0; u < 8; ++u)
      for (uint32_t ch = 0; ch < 4; ++ch) {
        // Both strides are in dwords. Unit 2, channel 3 gives 2 x the instance stride + 3 x the
        // channel stride, and its rows begin with UMC2_3_.
        const uint32_t off = u * UMC_INSTANCE_STRIDE + ch * UMC_CHANNEL_STRIDE;
        // mmio_bytes counts bytes and the register numbers are dwords, hence the division.
        // Channels past the register aperture are left out, since a direct access cannot reach
        // them.
        if (umc_mmECC_CTRL_MASK0 + off >= p.mmio_bytes / 4) continue;
        const std::string id = std::to_string(u) + "_" + std::to_string(ch);
        reg("UMC" + id + "_ECC_CTRL", umc_mmECC_CTRL0 + off);
        reg("UMC" + id + "_ECC_CTRL_MASK", umc_mmECC_CTRL_MASK0 + off);
      }
  // The UMC 6.0 start-up register of Zeda 10's 4 x 4 channels inside the aperture.
  if (c == CHIP_ZEDA10)
    for (uint32_t u = 0; u < 4; ++u)
      for (uint32_t ch = 0; ch < 4; ++ch) {
        // These constants are byte addresses, unlike the ECC ones above, so the whole sum is
        // divided by 4 to get the dword.
        const uint32_t dw = (umc_v6_0_INIT_REG_BYTE + u * umc_v6_0_INIT_INSTANCE_BYTES + ch * umc_v6_0_INIT_CHANNEL_BYTES) / 4;
        if (dw >= p.mmio_bytes / 4) continue;
        reg("UMC" + std::to_string(u) + "_" + std::to_string(ch) + "_V6_0_INIT", dw);
      }
}

// The NV memory controller's and SoC code's registers: HDP, ATHUB, the
// IH's VMID lookup, every register of the GFX and MM hubs' maps (16
// contexts, 18 engines at the member's strides), the MM hub's gating
// registers, the shader-array and harvest registers, the display registers
// the GMC 10 block reads and the graphics registers of the SoC operations
// (MP0's are the security processor's, add_psp_regs).
void add_nv_regs(ChipProfile& p) {
  using namespace orv;
  using namespace orv::regs;
  auto& r = p.regs;
  const uint32_t c = p.chip;
  auto reg = [&](const auto& n, uint32_t dw) { push_interned(r, n, dw); };
  const uint32_t hdp = p.base(HDP_HWIP, 0, 0);
  static const std::pair<const char*, uint32_t> hdp_regs[] = {
      {"HDP_NONSURFACE_BASE", hdp_mmHDP_NONSURFACE_BASE}, {"HDP_NONSURFACE_BASE_HI", hdp_mmHDP_NONSURFACE_BASE_HI},
      {"HDP_READ_CACHE_INVALIDATE", hdp_mmHDP_READ_CACHE_INVALIDATE}, {"HDP_MISC_CNTL", hdp_mmHDP_MISC_CNTL},
      {"HDP_MEM_POWER_CTRL", hdp_mmHDP_MEM_POWER_CTRL}, {"HDP_MMHUB_CNTL", hdp_mmHDP_MMHUB_CNTL},
      {"HDP_EDC_CNT", hdp_mmHDP_EDC_CNT}, {"HDP_CLK_CNTL", hdp_mmHDP_CLK_CNTL}};
  for (const auto& e : hdp_regs) reg(e.first, hdp + e.second);
  reg("HDP_MEM_FLUSH_CNTL_REMAP", mmHDP_MEM_FLUSH_CNTL_REMAP);
  const uint32_t athub = p.base(ATHUB_HWIP, 0, 0);
  // Splits the family by enumeration order: types from Roroze Zaruzor on use the 2.1 offsets for
  // ATHUB and the graphics hub, those before it the earlier ones. The VMID mapping offset does not
  // depend on it.
  const bool v21 = c >= CHIP_ROROZE_ZARUZOR;
  reg("ATHUB_MISC_CNTL", athub + (v21 ? athub_v2_1_mmMISC_CNTL : athub_v1_mmMISC_CNTL));
  for (uint32_t v = 0; v < 16; ++v)
    reg("ATC_VMID" + std::to_string(v) + "_PASID_MAPPING", athub + athub_mmATC_VMID0_PASID_MAPPING + v);
  const uint32_t oss = p.base(OSSSYS_HWIP, 0, 0);
  for (uint32_t v = 0; v < 16; ++v) {
    reg("IH_VMID_" + std::to_string(v) + "_LUT", oss + osssys_mmIH_VMID_0_LUT + v);
    reg("IH_VMID_" + std::to_string(v) + "_LUT_MM", oss + osssys_mmIH_VMID_0_LUT_MM + v);
  }
  // The hubs.
  const bool mm23 = c == CHIP_VEROZUD || c == CHIP_VEZUDO_DURO;
  // Unlike the hub record in add_gmc9_regs, this one carries the strides between contexts and
  // engines, which depend on the map, and the L2_CNTL5 offset, which is kept apart from the map.
  struct hub {
    const char* prefix;
    const vmhub_map* map;
    vmhub_strides st;
    uint32_t l2_cntl5;
    uint32_t base;
  };
  const uint32_t gc = p.base(GC_HWIP, 0, 0);
  const hub hubs[] = {
      v21 ? hub{"GCVM_", &gfxhub_v2_1_map, VMHUB_STRIDES_DEFAULT, gfxhub_v2_1_mmL2_CNTL5, gc}
          : hub{"GCVM_", &gfxhub_v2_0_map, VMHUB_STRIDES_DEFAULT, gfxhub_v2_0_mmL2_CNTL5, gc},
      mm23 ? hub{"MMVM_", &mmhub_v2_3_map, VMHUB_STRIDES_MM_2_3, mmhub_v2_3_mmL2_CNTL5, p.base(MMHUB_HWIP, 0, 1)}
           : hub{"MMVM_", &mmhub_v2_0_map, VMHUB_STRIDES_DEFAULT, mmhub_v2_0_mmL2_CNTL5, p.base(MMHUB_HWIP, 0, 0)}};
  for (const hub& h : hubs) {
    const vmhub_map& m = *h.map;
    const std::string x = h.prefix;
    auto one = [&](const std::string& n, uint32_t off) {
      if (off) reg(x + n, h.base + off);
    };
    one("L2_CNTL", m.l2_cntl); one("L2_CNTL2", m.l2_cntl2); one("L2_CNTL3", m.l2_cntl3); one("L2_CNTL4", m.l2_cntl4);
    one("L2_CNTL5", h.l2_cntl5);
    one("L2_PROTECTION_FAULT_CNTL", m.fault_cntl); one("L2_PROTECTION_FAULT_CNTL2", m.fault_cntl2);
    one("L2_PROTECTION_FAULT_STATUS", m.fault_status);
    one("L2_PROTECTION_FAULT_DEFAULT_ADDR_LO", m.fault_default_lo);
    one("L2_PROTECTION_FAULT_DEFAULT_ADDR_HI", m.fault_default_hi);
    static const char* const ident[] = {"IDENTITY_LOW_LO", "IDENTITY_LOW_HI", "IDENTITY_HIGH_LO",
                                        "IDENTITY_HIGH_HI", "IDENTITY_OFFSET_LO", "IDENTITY_OFFSET_HI"};
    for (uint32_t k = 0; k < 6; ++k) one(ident[k], m.identity_lo_lo + k);
    one("FB_OFFSET", m.fb_offset); one("DEFAULT_PAGE_LO", m.default_page_lo); one("DEFAULT_PAGE_HI", m.default_page_hi);
    one("FB_LOCATION_BASE", m.fb_base); one("FB_LOCATION_TOP", m.fb_top);
    one("AGP_TOP", m.agp_top); one("AGP_BOT", m.agp_bot); one("AGP_BASE", m.agp_base);
    one("SYSTEM_APERTURE_LOW", m.sys_low); one("SYSTEM_APERTURE_HIGH", m.sys_high);
    one("L1_TLB_CNTL", m.l1_tlb_cntl);
    one("XGMI_REGION_CNTL", m.xgmi_region_cntl);
    // Vezudo Duro has the harvested-group bypass where the XGMI region size sits.
    if (c != CHIP_VEZUDO_DURO) one("XGMI_REGION_SIZE", m.xgmi_region_size);
    // The strides come from the hub: ctx separates the control registers and ctx_addr the address
    // pairs, so context i is i strides after context 0. Fixed steps of 1 and 2, as in the SOC15
    // loop, would tie the rows to one layout.
    for (uint32_t i = 0; i < VMHUB_CONTEXTS; ++i) {
      const std::string ctx = "CONTEXT" + std::to_string(i) + "_";
      one(ctx + "CNTL", m.ctx0_cntl + h.st.ctx * i);
      one(ctx + "PT_BASE_LO", m.ctx0_base_lo + h.st.ctx_addr * i);
      one(ctx + "PT_BASE_HI", m.ctx0_base_hi + h.st.ctx_addr * i);
      one(ctx + "PT_START_LO", m.ctx0_start_lo + h.st.ctx_addr * i);
      one(ctx + "PT_START_HI", m.ctx0_start_hi + h.st.ctx_addr * i);
      one(ctx + "PT_END_LO", m.ctx0_end_lo + h.st.ctx_addr * i);
      one(ctx + "PT_END_HI", m.ctx0_end_hi + h.st.ctx_addr * i);
    }
    for (uint32_t e = 0; e < VMHUB_ENGINES; ++e) {
      const std::string eng = "INVALIDATE_ENG" + std::to_string(e) + "_";
      one(eng + "SEM", m.eng0_sem + h.st.eng * e);
      one(eng + "REQ", m.eng0_req + h.st.eng * e);
      one(eng + "ACK", m.eng0_ack + h.st.eng * e);
      one(eng + "ADDR_RANGE_LO", m.eng0_addr_lo + h.st.eng_addr * e);
      one(eng + "ADDR_RANGE_HI", m.eng0_addr_hi + h.st.eng_addr * e);
    }
  }
  // MM hub gating registers.
  const bool rz = c == CHIP_ROROZE_ZARUZOR || c == CHIP_DARA_ZUDIVEVO || c == CHIP_REDIZAV_UZUVIVEZ ||
                  c == CHIP_DORIV_UROV;
  if (mm23) {
    const uint32_t mm1 = p.base(MMHUB_HWIP, 0, 1);
    reg("MMHUB_CGTT_CLK_CTRL", mm1 + mmhub_v2_3_mmCGTT_CLK_CTRL);
    reg("MMHUB_DAGB0_CNTL_MISC2", mm1 + mmhub_v2_3_mmDAGB0_CNTL_MISC2);
    reg("MMHUB_DAGB0_WR_CGTT_CLK_CTRL", mm1 + mmhub_v2_3_mmDAGB0_WR_CGTT_CLK_CTRL);
    reg("MMHUB_DAGB0_RD_CGTT_CLK_CTRL", mm1 + mmhub_v2_3_mmDAGB0_RD_CGTT_CLK_CTRL);
  } else {
    const uint32_t mm0 = p.base(MMHUB_HWIP, 0, 0);
    reg("MMHUB_CGTT_CLK_CTRL", mm0 + (rz ? mmhub_v2_0_mmCGTT_CLK_CTRL_rz : mmhub_v2_0_mmCGTT_CLK_CTRL));
    reg("MMHUB_DAGB0_CNTL_MISC2", mm0 + (rz ? mmhub_v2_0_mmDAGB0_CNTL_MISC2_rz : mmhub_v2_0_mmDAGB0_CNTL_MISC2));
  }
  // Shader arrays and the UTCL2 harvest bypass.
  reg("CC_GC_SA_UNIT_DISABLE", gc + gc_mmCC_GC_SA_UNIT_DISABLE);
  reg("GC_USER_SA_UNIT_DISABLE", gc + gc_mmGC_USER_SA_UNIT_DISABLE);
  if (c == CHIP_VEZUDO_DURO) reg("GCUTCL2_HARVEST_BYPASS_GROUPS", gc + gc_mmGCUTCL2_HARVEST_BYPASS_GROUPS);
  // Display registers.
  if (p.base(DCE_HWIP, 0, 1)) {
    reg("VGA_CONTROL", p.base(DCE_HWIP, 0, 1) + dce_mmVGA_CONTROL);
    reg("HUBP0_DCSURF_PRI_VIEWPORT_DIMENSION", p.base(DCE_HWIP, 0, 2) + dce_mmHUBP0_DCSURF_PRI_VIEWPORT_DIMENSION);
    reg("HUBPREQ0_DCSURF_SURFACE_PITCH", p.base(DCE_HWIP, 0, 2) + dce_mmHUBPREQ0_DCSURF_SURFACE_PITCH);
  }
  // The graphics registers of the SoC operations.
  static const std::pair<const char*, uint32_t> gc_regs[] = {
      {"GRBM_GFX_CNTL", nv_gc_mmGRBM_GFX_CNTL},       {"DIDT_IND_INDEX", nv_gc_mmDIDT_IND_INDEX},
      {"DIDT_IND_DATA", nv_gc_mmDIDT_IND_DATA},       {"GB_ADDR_CONFIG", nv_gc_mmGB_ADDR_CONFIG},
      {"GRBM_STATUS", nv_gc_mmGRBM_STATUS},           {"GRBM_STATUS2", nv_gc_mmGRBM_STATUS2},
      {"GRBM_STATUS_SE0", nv_gc_mmGRBM_STATUS_SE0},   {"GRBM_STATUS_SE1", nv_gc_mmGRBM_STATUS_SE1},
      {"GRBM_STATUS_SE2", nv_gc_mmGRBM_STATUS_SE2},   {"GRBM_STATUS_SE3", nv_gc_mmGRBM_STATUS_SE3},
      {"SDMA0_STATUS_REG", nv_sdma0_mmSDMA0_STATUS_REG}, {"SDMA1_STATUS_REG", nv_sdma1_mmSDMA1_STATUS_REG},
      {"CP_STAT", nv_gc_mmCP_STAT},                   {"CP_STALLED_STAT1", nv_gc_mmCP_STALLED_STAT1},
      {"CP_STALLED_STAT2", nv_gc_mmCP_STALLED_STAT2}, {"CP_STALLED_STAT3", nv_gc_mmCP_STALLED_STAT3},
      {"CP_CPF_BUSY_STAT", nv_gc_mmCP_CPF_BUSY_STAT}, {"CP_CPF_STALLED_STAT1", nv_gc_mmCP_CPF_STALLED_STAT1},
      {"CP_CPF_STATUS", nv_gc_mmCP_CPF_STATUS},       {"CP_CPC_BUSY_STAT", nv_gc_mmCP_CPC_BUSY_STAT},
      {"CP_CPC_STALLED_STAT1", nv_gc_mmCP_CPC_STALLED_STAT1}, {"CP_CPC_STATUS", nv_gc_mmCP_CPC_STATUS}};
  for (const auto& e : gc_regs) reg(e.first, gc + e.second);
  add_gc_v10_regs(p);
}

// The SDMA 5.x engines' registers: each instance's engine, queue and
// golden-setting registers and its microcode pair (instances 0 and 1 in GC
// segment 0, 2 and 3 in segment 2), and SDMA 5.2's GRBM soft reset.  The
// status registers of instances 0 and 1 are the SoC operations' rows.
void add_sdma5_regs(ChipProfile& p) {
  using namespace orv;
  using namespace orv::regs;
  const uint32_t c = p.chip;
  // The number of SDMA instances: two by default, four on Roroze Zaruzor, one on Verozud, Doriv
  // Urov and Vezudo Duro. Too high a count would name dwords as SDMA registers that the chip does
  // not have there.
  uint32_t n = 2;
  if (c == CHIP_ROROZE_ZARUZOR) n = 4;
  else if (c == CHIP_VEROZUD || c == CHIP_DORIV_UROV || c == CHIP_VEZUDO_DURO) n = 1;
  static const std::pair<const char*, uint32_t> rows[] = {
      {"POWER_CNTL", sdma_mmPOWER_CNTL}, {"CLK_CTRL", sdma_mmCLK_CTRL}, {"CNTL", sdma_mmCNTL},
      {"CHICKEN_BITS", sdma_mmCHICKEN_BITS}, {"SEM_WAIT_FAIL_TIMER_CNTL", sdma_mmSEM_WAIT_FAIL_TIMER_CNTL},
      {"F32_CNTL", sdma_mmF32_CNTL}, {"PHASE0_QUANTUM", sdma_mmPHASE0_QUANTUM},
      {"PHASE1_QUANTUM", sdma_mmPHASE1_QUANTUM}, {"EDC_CONFIG", sdma_mmEDC_CONFIG}, {"UTCL1_CNTL", sdma_mmUTCL1_CNTL},
      {"UTCL1_TIMEOUT", sdma_mmUTCL1_TIMEOUT}, {"UTCL1_PAGE", sdma_mmUTCL1_PAGE},
      {"PHASE2_QUANTUM", sdma_mmPHASE2_QUANTUM}, {"PUB_DUMMY_REG2", sdma_mmPUB_DUMMY_REG2},
      {"ULV_CNTL", sdma_mmULV_CNTL}, {"GFX_RB_CNTL", sdma_mmGFX_RB_CNTL}, {"GFX_RB_BASE", sdma_mmGFX_RB_BASE},
      {"GFX_RB_BASE_HI", sdma_mmGFX_RB_BASE_HI}, {"GFX_RB_RPTR", sdma_mmGFX_RB_RPTR},
      {"GFX_RB_RPTR_HI", sdma_mmGFX_RB_RPTR_HI}, {"GFX_RB_WPTR", sdma_mmGFX_RB_WPTR},
      {"GFX_RB_WPTR_HI", sdma_mmGFX_RB_WPTR_HI}, {"GFX_RB_WPTR_POLL_CNTL", sdma_mmGFX_RB_WPTR_POLL_CNTL},
      {"GFX_RB_RPTR_ADDR_HI", sdma_mmGFX_RB_RPTR_ADDR_HI}, {"GFX_RB_RPTR_ADDR_LO", sdma_mmGFX_RB_RPTR_ADDR_LO},
      {"GFX_IB_CNTL", sdma_mmGFX_IB_CNTL}, {"GFX_DOORBELL", sdma_mmGFX_DOORBELL},
      {"GFX_DOORBELL_OFFSET", sdma_mmGFX_DOORBELL_OFFSET}, {"GFX_PREEMPT", sdma_mmGFX_PREEMPT},
      {"GFX_RB_WPTR_POLL_ADDR_HI", sdma_mmGFX_RB_WPTR_POLL_ADDR_HI},
      {"GFX_RB_WPTR_POLL_ADDR_LO", sdma_mmGFX_RB_WPTR_POLL_ADDR_LO},
      {"GFX_MINOR_PTR_UPDATE", sdma_mmGFX_MINOR_PTR_UPDATE}, {"PAGE_RB_WPTR_POLL_CNTL", sdma_mmPAGE_RB_WPTR_POLL_CNTL}};
  auto& r = p.regs;
  for (uint32_t i = 0; i < n; ++i) {
    // Instances 0 and 1 count from GC segment 0, 2 and 3 from segment 2, and in each pair the
    // second adds its own delta. Instance 3 is therefore segment 2 plus sdma5_INSTANCE3_DELTA, not
    // three times a stride.
    const uint32_t b = i < 2 ? p.base(GC_HWIP, 0, 0) + (i ? sdma5_INSTANCE1_DELTA : 0)
                             : p.base(GC_HWIP, 0, 2) + (i == 3 ? sdma5_INSTANCE3_DELTA : 0);
    const std::string x = "SDMA" + std::to_string(i) + "_";
    // The table's names lack the instance, so the prefix is added and the result interned: the row
    // outlives the temporary string x + e.first.
    for (const auto& e : rows) push_reg(r, {intern(x + e.first), b + e.second, RegKind::Plain});
    // The user queues' poll controls that SDMA 5.0's golden settings touch.
    if (c < CHIP_ROROZE_ZARUZOR)
      for (uint32_t q = 0; q < SDMA_RLC_QUEUES; ++q)
        push_reg(r, {intern(x + "RLC" + std::to_string(q) + "_RB_WPTR_POLL_CNTL"), b + sdma_mmRLC_RB_WPTR_POLL_CNTL(q),
                     RegKind::Plain});
    if (i >= 2) push_reg(r, {intern(x + "STATUS_REG"), b + sdma_mmSTATUS_REG, RegKind::Plain});
    // The microcode pair does not sit with the engine registers: it lies in GC segment 1, one
    // fixed stride per instance, with no split between the instance pairs.
    const uint32_t u = p.base(GC_HWIP, 0, 1) + sdma5_UCODE_STRIDE * i;
    push_reg(r, {intern(x + "UCODE_ADDR"), u + sdma5_mmUCODE_ADDR, RegKind::Plain});
    push_reg(r, {intern(x + "UCODE_DATA"), u + sdma5_mmUCODE_DATA, RegKind::Plain});
  }
  // SDMA 5.2's soft reset goes through GRBM_SOFT_RESET, which the GC 10
  // registers already name on every NV chip.
}

// The registers of the SOC15 chips' SDMA 4.0 instances: each its own block,
// the gfx and page queues, the user queues' controls the golden settings
// touch and the microcode pair at the start of the block.
void add_sdma4_regs(ChipProfile& p) {
  using namespace orv;
  using namespace orv::regs;
  const uint32_t c = p.chip;
  // Eight instances on Vovudaru, five on Derareriz, one on the two APUs and two on the Zeda
  // boards. The doorbell-range rows of add_nbio_regs stop at the same engine for Vovudaru and
  // Derareriz, so the counts change together.
  const uint32_t n = c == CHIP_VOVUDARU ? 8 : c == CHIP_DERARERIZ ? 5 : (c == CHIP_DADED || c == CHIP_VAZEZI) ? 1 : 2;
  static const std::pair<const char*, uint32_t> rows[] = {
      {"UCODE_ADDR", sdma_mmUCODE_ADDR}, {"UCODE_DATA", sdma_mmUCODE_DATA},
      {"POWER_CNTL", sdma_mmPOWER_CNTL}, {"CLK_CTRL", sdma_mmCLK_CTRL}, {"CNTL", sdma_mmCNTL},
      {"CHICKEN_BITS", sdma_mmCHICKEN_BITS}, {"GB_ADDR_CONFIG", sdma_mmGB_ADDR_CONFIG},
      {"GB_ADDR_CONFIG_READ", sdma_mmGB_ADDR_CONFIG_READ},
      {"SEM_WAIT_FAIL_TIMER_CNTL", sdma_mmSEM_WAIT_FAIL_TIMER_CNTL},
      {"F32_CNTL", sdma_mmF32_CNTL}, {"PHASE0_QUANTUM", sdma_mmPHASE0_QUANTUM},
      {"PHASE1_QUANTUM", sdma_mmPHASE1_QUANTUM}, {"EDC_CONFIG", sdma_mmEDC_CONFIG}, {"UTCL1_CNTL", sdma_mmUTCL1_CNTL},
      {"UTCL1_TIMEOUT", sdma_mmUTCL1_TIMEOUT}, {"UTCL1_PAGE", sdma_mmUTCL1_PAGE},
      {"PHASE2_QUANTUM", sdma_mmPHASE2_QUANTUM}, {"PUB_DUMMY_REG2", sdma_mmPUB_DUMMY_REG2},
      {"ULV_CNTL", sdma_mmULV_CNTL}, {"RD_BURST_CNTL", sdma_mmRD_BURST_CNTL},
      {"CHICKEN_BITS_2", sdma_mmCHICKEN_BITS_2}, {"UTCL1_WATERMK", sdma_mmUTCL1_WATERMK},
      {"UTCL1_RD_XNACK0", sdma_mmUTCL1_RD_XNACK0}, {"UTCL1_RD_XNACK1", sdma_mmUTCL1_RD_XNACK1},
      {"UTCL1_WR_XNACK0", sdma_mmUTCL1_WR_XNACK0}, {"UTCL1_WR_XNACK1", sdma_mmUTCL1_WR_XNACK1},
      {"UTCL1_INV0", sdma_mmUTCL1_INV0}, {"UTCL1_INV1", sdma_mmUTCL1_INV1}, {"UTCL1_INV2", sdma_mmUTCL1_INV2},
      {"PUB_DUMMY_REG3", sdma_mmPUB_DUMMY_REG3}};
  // One description for two queues: the loop below makes a GFX_ and a PAGE_ row from each entry,
  // the page queue having the gfx queue's layout moved by SDMA_PAGE_QUEUE_DELTA. An entry added
  // here appears in both.
  static const std::pair<const char*, uint32_t> queue[] = {
      {"RB_CNTL", sdma_mmGFX_RB_CNTL}, {"RB_BASE", sdma_mmGFX_RB_BASE}, {"RB_BASE_HI", sdma_mmGFX_RB_BASE_HI},
      {"RB_RPTR", sdma_mmGFX_RB_RPTR}, {"RB_RPTR_HI", sdma_mmGFX_RB_RPTR_HI}, {"RB_WPTR", sdma_mmGFX_RB_WPTR},
      {"RB_WPTR_HI", sdma_mmGFX_RB_WPTR_HI}, {"RB_WPTR_POLL_CNTL", sdma_mmGFX_RB_WPTR_POLL_CNTL},
      {"RB_RPTR_ADDR_HI", sdma_mmGFX_RB_RPTR_ADDR_HI}, {"RB_RPTR_ADDR_LO", sdma_mmGFX_RB_RPTR_ADDR_LO},
      {"IB_CNTL", sdma_mmGFX_IB_CNTL}, {"DOORBELL", sdma_mmGFX_DOORBELL},
      {"DOORBELL_OFFSET", sdma_mmGFX_DOORBELL_OFFSET}, {"RB_WPTR_POLL_ADDR_HI", sdma_mmGFX_RB_WPTR_POLL_ADDR_HI},
      {"RB_WPTR_POLL_ADDR_LO", sdma_mmGFX_RB_WPTR_POLL_ADDR_LO}, {"MINOR_PTR_UPDATE", sdma_mmGFX_MINOR_PTR_UPDATE}};
  auto& r = p.regs;
  for (uint32_t i = 0; i < n; ++i) {
    // Relies on the SDMA hardware ids being consecutive from SDMA0_HWIP on. Instances 0 and 1 use
    // segment 0 of their row, the later ones segment 1.
    const uint32_t b = p.base(SDMA0_HWIP + i, 0, i < 2 ? 0 : 1);
    const std::string x = "SDMA" + std::to_string(i) + "_";
    for (const auto& e : rows) push_reg(r, {intern(x + e.first), b + e.second, RegKind::Plain});
    for (const auto& e : queue) {
      push_reg(r, {intern(x + "GFX_" + e.first), b + e.second, RegKind::Plain});
      push_reg(r, {intern(x + "PAGE_" + e.first), b + e.second + SDMA_PAGE_QUEUE_DELTA, RegKind::Plain});
    }
    // Two controls per user queue, the write-pointer poll control and the IB control.
    // add_sdma5_regs names just the first of them, and only for chips before Roroze Zaruzor.
    for (uint32_t q = 0; q < SDMA4_RLC_QUEUES; ++q) {
      push_reg(r, {intern(x + "RLC" + std::to_string(q) + "_RB_WPTR_POLL_CNTL"), b + sdma_mmRLC_RB_WPTR_POLL_CNTL(q),
                   RegKind::Plain});
      push_reg(r, {intern(x + "RLC" + std::to_string(q) + "_IB_CNTL"), b + sdma_mmRLC_IB_CNTL(q), RegKind::Plain});
    }
    // Instances 0 and 1's status registers are named with the common block's.
    if (i >= 2) push_reg(r, {intern(x + "STATUS_REG"), b + sdma_mmSTATUS_REG, RegKind::Plain});
  }
}

// The register base table of a SOC15 or NV chip from the shared constant
// tables (the NV chips' legacy tables).
template <int Inst, int Seg, size_t N>
void add_bases(ChipProfile& p, const orv::regs::block_bases<Inst, Seg> (&t)[N]) {
  // Flattens the driver's block table into reg_base rows, one per block and instance. The instance
  // and segment counts are deduced from the table's type, so tables of different shapes go through
  // the same code.
  for (const auto& b : t)
    for (int i = 0; i < Inst; ++i) {
      std::vector<uint32_t> segs(b.base[i], b.base[i] + Seg);
      bool any = false;
      for (uint32_t v : segs) any |= v != 0;
      // Instance 0 is kept even when all its segments are 0, so the block still has a row; base()
      // answers 0 for it either way. A block with one real instance in a table sized for six thus
      // yields a single row.
      if (!any && i > 0) continue;   // an all-zero instance record names nothing
      RegBaseRow row{b.ip, segs, uint32_t(i)};
      if (b.ip == orv::NBIO_HWIP && i == 0) p.reg_base.insert(p.reg_base.begin(), row);
      else p.reg_base.push_back(row);
    }
  // Ziza 10's SDMA rows are its GC row.
  if (p.family == GpuFamily::NV)
    for (uint32_t ip : {uint32_t(orv::SDMA0_HWIP), uint32_t(orv::SDMA1_HWIP)})
      p.reg_base.push_back({ip, std::vector<uint32_t>{p.base(orv::GC_HWIP, 0, 0), p.base(orv::GC_HWIP, 0, 1)}, 0});
}

// Chooses the driver's base table for the chip; chips that share a table, as Roroze Zaruzor and
// Dara Zudivevo do, share the block bases in it. Call it once per profile and before add_regs: a
// second call would append the same rows again.
void add_reg_base(ChipProfile& p) {
  using namespace orv;
  switch (p.chip) {
    case CHIP_ZEDA20: add_bases(p, regs::zeda20_bases); break;
    case CHIP_VOVUDARU: add_bases(p, regs::vovudaru_bases); break;
    case CHIP_DERARERIZ: add_bases(p, regs::derareriz_bases); break;
    case CHIP_ZIZA14: case CHIP_ZIZA12: add_bases(p, regs::ziza1x_bases); break;
    case CHIP_ROROZE_ZARUZOR: case CHIP_DARA_ZUDIVEVO: add_bases(p, regs::roroze_zaruzor_bases); break;
    case CHIP_REDIZAV_UZUVIVEZ: case CHIP_DORIV_UROV: add_bases(p, regs::redizav_bases); break;
    case CHIP_VEROZUD: add_bases(p, regs::verozud_bases); break;
    case CHIP_VEZUDO_DURO: add_bases(p, regs::vezudo_duro_bases); break;
    case CHIP_VUDAZI_ROZEV: add_bases(p, regs::vudazi_rozev_bases); break;
    default:
      // Zeda 10, Zeda 12, Daded and Vazezi have no case and use the Zeda 10 table; an NV chip
      // without a case, such as Ziza 10, uses the Ziza 10 one. A new chip type lands here too
      // until it gets a case.
      if (p.family == GpuFamily::SOC15) add_bases(p, regs::zeda10_bases);
      else add_bases(p, regs::ziza10_bases);
      break;
  }
}

// The legacy display engine's registers (DCE 6 on the SI chips, DCE 8 on
// the CIK chips, DCE 10/11 on the VI chips), each instance under its own
// name.  DCE 6 has its own line-buffer, interrupt and priority registers in
// place of DCE 8's, six digital encoders and audio pins, the second audio
// clock and the DisplayPort secondary-data registers.  The per-CRTC
// registers have the same CRTC-0 offsets in both headers; the instances,
// hot-plug, endpoint, status and formatter registers come from the
// generation's layout and header.
#define ORV_DCE_AFMT_ROWS(d)                                                                                      \
  {"HDMI_CONTROL", d::mmHDMI_CONTROL}, {"HDMI_AUDIO_PACKET_CONTROL", d::mmHDMI_AUDIO_PACKET_CONTROL},            \
      {"HDMI_ACR_PACKET_CONTROL", d::mmHDMI_ACR_PACKET_CONTROL},                                                  \
      {"HDMI_VBI_PACKET_CONTROL", d::mmHDMI_VBI_PACKET_CONTROL},                                                  \
      {"HDMI_INFOFRAME_CONTROL0", d::mmHDMI_INFOFRAME_CONTROL0},                                                  \
      {"HDMI_INFOFRAME_CONTROL1", d::mmHDMI_INFOFRAME_CONTROL1}, {"HDMI_GC", d::mmHDMI_GC},                        \
      {"AFMT_AUDIO_PACKET_CONTROL2", d::mmAFMT_AUDIO_PACKET_CONTROL2}, {"AFMT_AVI_INFO0", d::mmAFMT_AVI_INFO0},   \
      {"AFMT_AVI_INFO1", d::mmAFMT_AVI_INFO0 + 1}, {"AFMT_AVI_INFO2", d::mmAFMT_AVI_INFO0 + 2},                    \
      {"AFMT_AVI_INFO3", d::mmAFMT_AVI_INFO0 + 3}, {"HDMI_ACR_32_0", d::mmHDMI_ACR_32_0},                          \
      {"HDMI_ACR_32_1", d::mmHDMI_ACR_32_1}, {"HDMI_ACR_44_0", d::mmHDMI_ACR_44_0},                                \
      {"HDMI_ACR_44_1", d::mmHDMI_ACR_44_1}, {"HDMI_ACR_48_0", d::mmHDMI_ACR_48_0},                                \
      {"HDMI_ACR_48_1", d::mmHDMI_ACR_48_1}, {"AFMT_60958_0", d::mmAFMT_60958_0}, {"AFMT_60958_1", d::mmAFMT_60958_1}, \
      {"AFMT_AUDIO_CRC_CONTROL", d::mmAFMT_AUDIO_CRC_CONTROL}, {"AFMT_RAMP_CONTROL0", d::mmAFMT_RAMP_CONTROL0},     \
      {"AFMT_RAMP_CONTROL1", d::mmAFMT_RAMP_CONTROL0 + 1}, {"AFMT_RAMP_CONTROL2", d::mmAFMT_RAMP_CONTROL0 + 2},     \
      {"AFMT_RAMP_CONTROL3", d::mmAFMT_RAMP_CONTROL0 + 3}, {"AFMT_60958_2", d::mmAFMT_60958_2},                    \
      {"AFMT_AUDIO_PACKET_CONTROL", d::mmAFMT_AUDIO_PACKET_CONTROL},                                              \
      {"AFMT_INFOFRAME_CONTROL0", d::mmAFMT_INFOFRAME_CONTROL0},                                                  \
  {                                                                                                               \
    "AFMT_AUDIO_SRC_CONTROL", d::mmAFMT_AUDIO_SRC_CONTROL                                                         \
  }
struct DceNamedReg {
  const char* name;
  uint32_t reg;
};
// Serves DCE 6 as well as DCE 8: add_dce_regs picks the other table only for generation 10. The
// macro keeps the names of the two tables identical while the offsets come from the given header
// namespace.
const DceNamedReg kDce8AfmtRegs[] = {ORV_DCE_AFMT_ROWS(orv::regs::dce8)};
const DceNamedReg kDce10AfmtRegs[] = {ORV_DCE_AFMT_ROWS(orv::regs::dce10)};
#undef ORV_DCE_AFMT_ROWS

// The DCE 12 display engine (the Zeda chips): its registers fill the
// display segment from its base (0x34C0) to 0x6000, which no other block of
// these chips uses; every dword there that no other row names is a plain
// display register.  The Display Core's DCE 12 pool reaches several hundred
// of them, through the headers it shares with the model.
void add_dce12_window(ChipProfile& p) {
  // A snapshot of the named dwords, so this function must run after those that name registers in
  // these ranges individually. A row added later for a dword in the window would be a second row
  // for it.
  std::unordered_set<uint32_t> taken;
  for (const NamedReg& r : p.regs) taken.insert(r.dword);
  // With a base of 0x34C0 the loop visits 0x2B40 dwords, 11072 in all, and adds the free ones
  // under one shared name, so these rows can be told apart by address only.
  const uint32_t first = p.base(orv::DCE_HWIP, 0, 2);
  for (uint32_t d = first; d < 0x6000; ++d)
    if (!taken.count(d)) push_reg(p.regs, {"DCE12_DISPLAY", d, RegKind::Plain});
  // Below the window, the engine's first segment (clock and hub controls)
  // and the display-clock and VGA DDC runs of its second, as far as the
  // pool reaches them.
  static const std::pair<uint32_t, uint32_t> runs[] = {{0xC0, 0x100}, {0x15A0, 0x15A2}, {0x1600, 0x1630},
                                                        {0x17A0, 0x17D0}};
  // The runs are half-open: {0x15A0, 0x15A2} covers two dwords. They overlap neither each other
  // nor the window, which starts at 0x34C0, so taken needs no update in between.
  for (const auto& [lo, hi] : runs)
    for (uint32_t d = lo; d < hi; ++d)
      if (!taken.count(d)) push_reg(p.regs, {"DCE12_DISPLAY", d, RegKind::Plain});
  // DCE 12.1 asks the memory hub whether the frame buffer is shared over
  // XGMI; a single board's reads zero.
  if (p.chip == orv::CHIP_ZEDA20 && !taken.count(orv::regs::dce120_dchub::mmMC_VM_XGMI_LFB_CNTL))
    push_reg(p.regs, {"MC_VM_XGMI_LFB_CNTL", orv::regs::dce120_dchub::mmMC_VM_XGMI_LFB_CNTL, RegKind::Plain});
}

// The DCN display of the SOC15 APUs (Daded on DCN 1.0, Vazezi on DCN 2.1):
// every dword of the engine's ranges that no other row names is a plain
// display register, as on the DCE 12 chips.  DCN 1.0: its DCE-layout,
// interrupt, GPIO and strap registers (0x3580-0x3BFF, 0x5000-0x5DFF) and
// the DCN-layout blocks at its own base (0x6000-0x9FFF); DCN 2.1: segment 2
// and the DCN 2.0 layout in it (0x34C0-0x74BF, DMCUB and GPIO included) and
// the clock generator's CLK1 block.  Both: the display-clock and VGA DDC
// runs, the BIOS scratch registers, the SMU's display mailbox and the eDP
// panel control.
void add_dcn_apu_window(ChipProfile& p) {
  namespace ck = orv::regs::clk;
  std::unordered_set<uint32_t> taken;
  for (const NamedReg& r : p.regs) taken.insert(r.dword);
  std::vector<std::pair<uint32_t, uint32_t>> runs = {{0x4F, 0x53}, {0xC0, 0x100}, {0x1600, 0x1630}, {0x17A0, 0x17D0},
                                                     {ck::mmMP1_SMN_C2PMSG_67, ck::mmMP1_SMN_C2PMSG_67 + 1},
                                                     {ck::mmMP1_SMN_C2PMSG_83, ck::mmMP1_SMN_C2PMSG_83 + 1},
                                                     {ck::mmMP1_SMN_C2PMSG_91, ck::mmMP1_SMN_C2PMSG_91 + 1}};
  // The eDP panel's power sequencer and backlight PWM (the panel control).
  namespace pc = orv::regs::dce11_panel_cntl;
  runs.push_back({pc::mmLVTMA_PWRSEQ_CNTL, pc::mmLVTMA_PWRSEQ_REF_DIV + 1});
  if (p.chip == orv::CHIP_DADED) {
    runs.push_back({0x3580, 0x3C00});
    runs.push_back({0x5000, 0x5E00});
    runs.push_back({orv::regs::dcn10::DCN10_DISPLAY_BASE, 0xA000});
  } else {
    const uint32_t seg2 = p.base(orv::DCE_HWIP, 0, 2);
    runs.push_back({seg2, seg2 + 0x4000});
    // Widens the clock range to whole blocks of 0x100 dwords. A first register at 0x1234 would
    // give a start of 0x1200, and a last one at 0x1310 an exclusive end of 0x1400.
    runs.push_back({ck::mmCLK1_CLK_PLL_REQ & ~0xFFu, (ck::mmCLK1_CLK3_CURRENT_CNT | 0xFFu) + 1});
  }
  for (const auto& [lo, hi] : runs)
    for (uint32_t d = lo; d < hi; ++d)
      if (!taken.count(d)) {
        // Recording the dword as it is added keeps a second run that overlaps an earlier one from
        // naming it twice.
        taken.insert(d);
        push_reg(p.regs, {"DCN_APU_DISPLAY", d, RegKind::Plain});
      }
}

// Builds the display rows in two steps: each() collects names and dwords in a local list, then the
// last line copies the names into a pool that lives as long as the process and pushes the rows.
// The layout supplies the instance offsets and the generation; 6 and 10 have their own cases, and
// the rest is treated as DCE 8.
void add_dce_regs(ChipProfile& p, const sim::DceLayout& l) {
  namespace d = orv::regs::dce8;
  namespace d6 = orv::regs::dce6;
  // The rows keep pointers into the pool; nodes of a set never move.
  static std::mutex pool_lock;
  static std::set<std::string> pool;
  struct Row {
    std::string name;
    uint32_t dword;
  };
  std::vector<Row> rows;
  // Makes one row per instance: CRTC_CONTROL with l.crtc_offsets and a count of 6 yields
  // CRTC_CONTROL_0 to CRTC_CONTROL_5, at reg plus the matching offset. Registers that exist once
  // also go through it, with a zero offset, and so carry the suffix _0.
  auto each = [&](const char* base, uint32_t reg, const uint32_t* offsets, size_t n) {
    for (size_t i = 0; i < n; i++) rows.push_back({std::string(base) + "_" + std::to_string(i), reg + offsets[i]});
  };
  static const struct {
    const char* name;
    uint32_t reg;
  } crtc_regs[] = {
      {"GRPH_ENABLE", d::mmGRPH_ENABLE}, {"GRPH_CONTROL", d::mmGRPH_CONTROL},
      {"GRPH_LUT_10BIT_BYPASS", d::mmGRPH_LUT_10BIT_BYPASS}, {"GRPH_SWAP_CNTL", d::mmGRPH_SWAP_CNTL},
      {"GRPH_PRIMARY_SURFACE_ADDRESS", d::mmGRPH_PRIMARY_SURFACE_ADDRESS},
      {"GRPH_SECONDARY_SURFACE_ADDRESS", d::mmGRPH_SECONDARY_SURFACE_ADDRESS}, {"GRPH_PITCH", d::mmGRPH_PITCH},
      {"GRPH_PRIMARY_SURFACE_ADDRESS_HIGH", d::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH},
      {"GRPH_SECONDARY_SURFACE_ADDRESS_HIGH", d::mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH},
      {"GRPH_SURFACE_OFFSET_X", d::mmGRPH_SURFACE_OFFSET_X}, {"GRPH_SURFACE_OFFSET_Y", d::mmGRPH_SURFACE_OFFSET_Y},
      {"GRPH_X_START", d::mmGRPH_X_START}, {"GRPH_Y_START", d::mmGRPH_Y_START}, {"GRPH_X_END", d::mmGRPH_X_END},
      {"GRPH_Y_END", d::mmGRPH_Y_END}, {"INPUT_GAMMA_CONTROL", d::mmINPUT_GAMMA_CONTROL},
      {"GRPH_FLIP_CONTROL", d::mmGRPH_FLIP_CONTROL}, {"GRPH_INTERRUPT_STATUS", d::mmGRPH_INTERRUPT_STATUS},
      {"GRPH_INTERRUPT_CONTROL", d::mmGRPH_INTERRUPT_CONTROL}, {"PRESCALE_GRPH_CONTROL", d::mmPRESCALE_GRPH_CONTROL},
      {"PRESCALE_OVL_CONTROL", d::mmPRESCALE_OVL_CONTROL}, {"INPUT_CSC_CONTROL", d::mmINPUT_CSC_CONTROL},
      {"OUTPUT_CSC_CONTROL", d::mmOUTPUT_CSC_CONTROL}, {"DENORM_CONTROL", d::mmDENORM_CONTROL},
      {"DEGAMMA_CONTROL", d::mmDEGAMMA_CONTROL}, {"GAMUT_REMAP_CONTROL", d::mmGAMUT_REMAP_CONTROL},
      {"CUR_CONTROL", d::mmCUR_CONTROL}, {"CUR_SURFACE_ADDRESS", d::mmCUR_SURFACE_ADDRESS},
      {"CUR_SIZE", d::mmCUR_SIZE}, {"CUR_SURFACE_ADDRESS_HIGH", d::mmCUR_SURFACE_ADDRESS_HIGH},
      {"CUR_POSITION", d::mmCUR_POSITION}, {"CUR_HOT_SPOT", d::mmCUR_HOT_SPOT}, {"CUR_UPDATE", d::mmCUR_UPDATE},
      {"DC_LUT_RW_MODE", d::mmDC_LUT_RW_MODE}, {"DC_LUT_RW_INDEX", d::mmDC_LUT_RW_INDEX},
      {"DC_LUT_30_COLOR", d::mmDC_LUT_30_COLOR}, {"DC_LUT_WRITE_EN_MASK", d::mmDC_LUT_WRITE_EN_MASK},
      {"DC_LUT_CONTROL", d::mmDC_LUT_CONTROL}, {"DC_LUT_BLACK_OFFSET_BLUE", d::mmDC_LUT_BLACK_OFFSET_BLUE},
      {"DC_LUT_BLACK_OFFSET_GREEN", d::mmDC_LUT_BLACK_OFFSET_GREEN},
      {"DC_LUT_BLACK_OFFSET_RED", d::mmDC_LUT_BLACK_OFFSET_RED},
      {"DC_LUT_WHITE_OFFSET_BLUE", d::mmDC_LUT_WHITE_OFFSET_BLUE},
      {"DC_LUT_WHITE_OFFSET_GREEN", d::mmDC_LUT_WHITE_OFFSET_GREEN},
      {"DC_LUT_WHITE_OFFSET_RED", d::mmDC_LUT_WHITE_OFFSET_RED}, {"REGAMMA_CONTROL", d::mmREGAMMA_CONTROL},
      {"ALPHA_CONTROL", d::mmALPHA_CONTROL}, {"LB_DATA_FORMAT", d::mmLB_DATA_FORMAT},
      {"DPG_WATERMARK_MASK_CONTROL", d::mmDPG_WATERMARK_MASK_CONTROL},
      {"DPG_PIPE_URGENCY_CONTROL", d::mmDPG_PIPE_URGENCY_CONTROL}, {"VIEWPORT_START", d::mmVIEWPORT_START},
      {"VIEWPORT_SIZE", d::mmVIEWPORT_SIZE}, {"CRTC_V_BLANK_START_END", d::mmCRTC_V_BLANK_START_END},
      {"CRTC_CONTROL", d::mmCRTC_CONTROL}, {"CRTC_STATUS_POSITION", d::mmCRTC_STATUS_POSITION},
      {"CRTC_STATUS_FRAME_COUNT", d::mmCRTC_STATUS_FRAME_COUNT}, {"CRTC_STATUS_HV_COUNT", d::mmCRTC_STATUS_HV_COUNT},
      {"CRTC_UPDATE_LOCK", d::mmCRTC_UPDATE_LOCK}, {"MASTER_UPDATE_MODE", d::mmMASTER_UPDATE_MODE},
      {"FMT_BIT_DEPTH_CONTROL", d::mmFMT_BIT_DEPTH_CONTROL},
  };
  // The CRTC count is fixed at 6, so crtc_offsets must hold six entries in every layout; the
  // encoder and audio-pin counts come from the layout instead.
  for (const auto& c : crtc_regs) each(c.name, c.reg, l.crtc_offsets, 6);
  static const struct {
    const char* name;
    uint32_t reg;
  } lb_crtc_regs[] = {
      {"LB_MEMORY_CTRL", d::mmLB_MEMORY_CTRL}, {"LB_DESKTOP_HEIGHT", d::mmLB_DESKTOP_HEIGHT},
      {"LB_INTERRUPT_MASK", d::mmLB_INTERRUPT_MASK}, {"LB_VLINE_STATUS", d::mmLB_VLINE_STATUS},
      {"LB_VBLANK_STATUS", d::mmLB_VBLANK_STATUS},
  }, dce6_crtc_regs[] = {
      {"LB_MEMORY_CTRL", d6::mmLB_MEMORY_CTRL}, {"LB_DESKTOP_HEIGHT", d6::mmLB_DESKTOP_HEIGHT},
      {"PRIORITY_A_CNT", d6::mmPRIORITY_A_CNT}, {"PRIORITY_B_CNT", d6::mmPRIORITY_B_CNT},
      {"INT_MASK", d6::mmINT_MASK}, {"VLINE_STATUS", d6::mmVLINE_STATUS}, {"VBLANK_STATUS", d6::mmVBLANK_STATUS},
  };
  // The timing-generator and memory-input registers of the Display Core's
  // DCE blocks.  On DCE 10/11 CRTC 0's double-buffer control is the golden
  // settings' register, named below.
  static const struct {
    const char* name;
    uint32_t reg;
  } dc_crtc_regs[] = {
      {"CRTC_GSL_WINDOW", d::mmCRTC_GSL_WINDOW}, {"CRTC_GSL_CONTROL", d::mmCRTC_GSL_CONTROL},
      {"CRTC_H_TOTAL", d::mmCRTC_H_TOTAL}, {"CRTC_H_BLANK_START_END", d::mmCRTC_H_BLANK_START_END},
      {"CRTC_V_TOTAL", d::mmCRTC_V_TOTAL}, {"CRTC_V_TOTAL_MIN", d::mmCRTC_V_TOTAL_MIN},
      {"CRTC_V_TOTAL_MAX", d::mmCRTC_V_TOTAL_MAX}, {"CRTC_V_TOTAL_CONTROL", d::mmCRTC_V_TOTAL_CONTROL},
      {"CRTC_V_SYNC_A_CNTL", d::mmCRTC_V_SYNC_A_CNTL}, {"CRTC_TRIGB_CNTL", d::mmCRTC_TRIGB_CNTL},
      {"CRTC_FORCE_COUNT_NOW_CNTL", d::mmCRTC_FORCE_COUNT_NOW_CNTL}, {"CRTC_BLANK_CONTROL", d::mmCRTC_BLANK_CONTROL},
      {"CRTC_STATUS", d::mmCRTC_STATUS}, {"CRTC_NOM_VERT_POSITION", d::mmCRTC_NOM_VERT_POSITION},
      {"CRTC_COUNT_CONTROL", d::mmCRTC_COUNT_CONTROL}, {"CRTC_COUNT_RESET", d::mmCRTC_COUNT_RESET},
      {"CRTC_START_LINE_CONTROL", d::mmCRTC_START_LINE_CONTROL},
      {"CRTC_TEST_PATTERN_CONTROL", d::mmCRTC_TEST_PATTERN_CONTROL},
      {"CRTC_TEST_PATTERN_PARAMETERS", d::mmCRTC_TEST_PATTERN_PARAMETERS},
      {"CRTC_TEST_PATTERN_COLOR", d::mmCRTC_TEST_PATTERN_COLOR},
      {"CRTC_MASTER_UPDATE_LOCK", d::mmCRTC_MASTER_UPDATE_LOCK}, {"CRTC_OVERSCAN_COLOR", d::mmCRTC_OVERSCAN_COLOR},
      {"CRTC_BLANK_DATA_COLOR", d::mmCRTC_BLANK_DATA_COLOR}, {"CRTC_BLACK_COLOR", d::mmCRTC_BLACK_COLOR},
      {"CRTC_VERTICAL_INTERRUPT0_POSITION", d::mmCRTC_VERTICAL_INTERRUPT0_POSITION},
      {"CRTC_CRC_CNTL", d::mmCRTC_CRC_CNTL}, {"CRTC_CRC0_WINDOWA_X_CONTROL", d::mmCRTC_CRC0_WINDOWA_X_CONTROL},
      {"CRTC_CRC0_WINDOWA_Y_CONTROL", d::mmCRTC_CRC0_WINDOWA_Y_CONTROL},
      {"CRTC_CRC0_WINDOWB_X_CONTROL", d::mmCRTC_CRC0_WINDOWB_X_CONTROL},
      {"CRTC_CRC0_WINDOWB_Y_CONTROL", d::mmCRTC_CRC0_WINDOWB_Y_CONTROL}, {"CRTC_CRC0_DATA_RG", d::mmCRTC_CRC0_DATA_RG},
      {"CRTC_CRC0_DATA_B", d::mmCRTC_CRC0_DATA_B}, {"CRTC_STATIC_SCREEN_CONTROL", d::mmCRTC_STATIC_SCREEN_CONTROL},
      {"DCP_GSL_CONTROL", d::mmDCP_GSL_CONTROL}, {"DMIF_PG_PIPE_ARBITRATION_CONTROL1", d::mmDMIF_PG_PIPE_ARBITRATION_CONTROL1},
      {"GRPH_UPDATE", d::mmGRPH_UPDATE}, {"GRPH_PIPE_OUTSTANDING_REQUEST_LIMIT", d::mmGRPH_PIPE_OUTSTANDING_REQUEST_LIMIT},
      {"DVMM_PTE_CONTROL", d::mmDVMM_PTE_CONTROL}, {"DVMM_PTE_ARB_CONTROL", d::mmDVMM_PTE_ARB_CONTROL},
      {"HW_ROTATION", d::mmHW_ROTATION}, {"DPG_PIPE_STUTTER_CONTROL", d::mmDPG_PIPE_STUTTER_CONTROL},
      {"DPG_PIPE_NB_PSTATE_CHANGE_CONTROL", d::mmDPG_PIPE_NB_PSTATE_CHANGE_CONTROL},
  };
  for (const auto& c : dc_crtc_regs) each(c.name, c.reg, l.crtc_offsets, 6);
  if (l.generation == 10)
    each("CRTC_DOUBLE_BUFFER_CONTROL", d::mmCRTC_DOUBLE_BUFFER_CONTROL, l.crtc_offsets + 1, 5);
  else
    each("CRTC_DOUBLE_BUFFER_CONTROL", d::mmCRTC_DOUBLE_BUFFER_CONTROL, l.crtc_offsets, 6);
  // The two lists share names such as LB_MEMORY_CTRL but take them from different headers, so just
  // one of them may be added. DCE 6 also has its status registers as VLINE_STATUS and
  // VBLANK_STATUS, without the LB_ prefix.
  if (l.generation == 6)
    for (const auto& c : dce6_crtc_regs) each(c.name, c.reg, l.crtc_offsets, 6);
  else
    for (const auto& c : lb_crtc_regs) each(c.name, c.reg, l.crtc_offsets, 6);
  for (const DceNamedReg& a : l.generation == 10 ? kDce10AfmtRegs : kDce8AfmtRegs)
    each(a.name, a.reg, l.dig_offsets, size_t(l.num_dig));
  if (l.generation == 6) {
    each("DP_SEC_CNTL", d6::mmDP_SEC_CNTL, l.dig_offsets, size_t(l.num_dig));
    each("DP_SEC_TIMESTAMP", d6::mmDP_SEC_TIMESTAMP, l.dig_offsets, size_t(l.num_dig));
  }
  each("DC_HPD_INT_STATUS", l.hpd_int_status, l.hpd_offsets, 6);
  each("DC_HPD_INT_CONTROL", l.hpd_int_control, l.hpd_offsets, 6);
  each("DC_HPD_CONTROL", l.hpd_control, l.hpd_offsets, 6);
  // Zero here means the layout has no toggle filter register; without the test six rows would be
  // made at the bare pin offsets.
  if (l.hpd_toggle_filter) each("DC_HPD_TOGGLE_FILT_CNTL", l.hpd_toggle_filter, l.hpd_offsets, 6);
  each("AUDIO_F0_CODEC_ENDPOINT_INDEX", l.endpoint_index, l.audio_pin_offsets, size_t(l.num_audio_pins));
  each("AUDIO_F0_CODEC_ENDPOINT_DATA", l.endpoint_data, l.audio_pin_offsets, size_t(l.num_audio_pins));
  static const uint32_t zero[6] = {};
  // The base is 0 because disp_status holds complete dword addresses, not offsets; the VGA_CONTROL
  // call works the same way with the header's array.
  each("DISP_INTERRUPT_STATUS", 0, l.disp_status, 6);
  each("VGA_CONTROL", 0, d::VGA_CONTROL, 6);
  // The layout gives this register as a base and a stride, so the offsets are made here to fit
  // each(): pipe 4 sits at dmif_base + 4 x dmif_stride.
  const uint32_t dmif[6] = {0, l.dmif_stride, 2 * l.dmif_stride, 3 * l.dmif_stride, 4 * l.dmif_stride,
                            5 * l.dmif_stride};
  each("PIPE_DMIF_BUFFER_CONTROL", l.dmif_base, dmif, 6);
  each("VGA_RENDER_CONTROL", d::mmVGA_RENDER_CONTROL, zero, 1);
  each("VGA_HDP_CONTROL", d::mmVGA_HDP_CONTROL, zero, 1);
  each("DC_GPIO_HPD_A", l.gpio_hpd, zero, 1);
  each("MC_SHARED_CHMAP", d::mmMC_SHARED_CHMAP, zero, 1);
  each("DCIO_GSL_MASTER_SELECT", d::mmDCIO_GSL_MASTER_SELECT, zero, 1);
  each("MC_HUB_RDREQ_DMIF_LIMIT", d::mmMC_HUB_RDREQ_DMIF_LIMIT, zero, 1);
  each("DCCG_AUDIO_DTO_SOURCE", d::mmDCCG_AUDIO_DTO_SOURCE, zero, 1);
  each("DCCG_AUDIO_DTO0_PHASE", d::mmDCCG_AUDIO_DTO0_PHASE, zero, 1);
  each("DCCG_AUDIO_DTO0_MODULE", d::mmDCCG_AUDIO_DTO0_MODULE, zero, 1);
  if (l.generation == 6) {
    each("DCCG_AUDIO_DTO1_PHASE", d6::mmDCCG_AUDIO_DTO1_PHASE, zero, 1);
    each("DCCG_AUDIO_DTO1_MODULE", d6::mmDCCG_AUDIO_DTO1_MODULE, zero, 1);
  }
  if (l.generation == 10) {
    // The registers only the golden settings touch.
    namespace g = orv::regs::dce10;
    each("DC_GOLDEN_3E4", g::mmDC_GOLDEN_3E4, zero, 1);
    each("DC_GOLDEN_3E6", g::mmDC_GOLDEN_3E6, zero, 1);
    each("DC_GOLDEN_319", g::mmDC_GOLDEN_319, zero, 1);
    each("DC_GOLDEN_29C", g::mmDC_GOLDEN_29C, zero, 1);
    each("DC_GOLDEN_2A2", g::mmDC_GOLDEN_2A2, zero, 1);
    each("DC_GOLDEN_287", g::mmDC_GOLDEN_287, zero, 1);
    each("DC_GOLDEN_1BB6", g::mmDC_GOLDEN_1BB6, zero, 1);
  }
  // SRBM_SOFT_RESET is named with the interrupt handler's registers.
  std::lock_guard<std::mutex> hold(pool_lock);
  // insert() returns the stored copy for a new name and for a known one, and the row keeps that
  // copy's c_str(). The strings in the local list die when this function returns, so a pointer
  // into them would dangle.
  for (const Row& row : rows) push_reg(p.regs, {pool.insert(row.name).first->c_str(), row.dword, RegKind::Plain});
}

// Fills p.regs in layers: the index and data windows first, then the family's own registers, the
// BIOS and display rows, and the catch-all fillers near the end. The order matters, because
// add_legacy_mc_regs and the display windows skip dwords that already have a row, while push_reg
// itself adds without looking.
void add_regs(ChipProfile& p) {
  using namespace orv;
  auto& r = p.regs;
  push_reg(r, {"MM_INDEX", mmMM_INDEX, RegKind::MmIndex});
  push_reg(r, {"MM_DATA", mmMM_DATA, RegKind::MmData});
  push_reg(r, {"MM_INDEX_HI", mmMM_INDEX_HI, RegKind::MmIndexHi});
  const uint32_t c = p.chip;
  switch (p.family) {
    case GpuFamily::SI:
      push_reg(r, {"PCIE_INDEX", si_mmPCIE_INDEX, RegKind::PcieIndex});
      push_reg(r, {"PCIE_DATA", si_mmPCIE_DATA, RegKind::PcieData});
      push_reg(r, {"PCIE_PORT_INDEX", si_mmPCIE_PORT_INDEX, RegKind::Plain});
      push_reg(r, {"PCIE_PORT_DATA", si_mmPCIE_PORT_DATA, RegKind::Plain});
      push_reg(r, {"SMC_IND_INDEX", si_mmSMC_IND_INDEX, RegKind::SmcIndex});
      push_reg(r, {"SMC_IND_DATA", si_mmSMC_IND_DATA, RegKind::SmcData});
      break;
    case GpuFamily::CIK:
    case GpuFamily::VI:
      // CIK and VI share the PCIe index pair, so the VI constants serve both; the SMC pair is
      // where they part.
      push_reg(r, {"PCIE_INDEX", vi_mmPCIE_INDEX, RegKind::PcieIndex});
      push_reg(r, {"PCIE_DATA", vi_mmPCIE_DATA, RegKind::PcieData});
      // Three places for one pair: CIK chips, VI APUs and VI discrete boards each have their own
      // constants under the same two names, so code that searches by name need not know the chip.
      if (p.family == GpuFamily::CIK) {
        push_reg(r, {"SMC_IND_INDEX", cik_mmSMC_IND_INDEX, RegKind::SmcIndex});
        push_reg(r, {"SMC_IND_DATA", cik_mmSMC_IND_DATA, RegKind::SmcData});
      } else if (p.apu) {
        push_reg(r, {"SMC_IND_INDEX", vi_mmSMC_IND_INDEX_APU, RegKind::SmcIndex});
        push_reg(r, {"SMC_IND_DATA", vi_mmSMC_IND_DATA_APU, RegKind::SmcData});
      } else {
        push_reg(r, {"SMC_IND_INDEX", vi_mmSMC_IND_INDEX, RegKind::SmcIndex});
        push_reg(r, {"SMC_IND_DATA", vi_mmSMC_IND_DATA, RegKind::SmcData});
      }
      if (p.family == GpuFamily::VI) {
        push_reg(r, {"UVD_CTX_INDEX", vi_mmUVD_CTX_INDEX, RegKind::Plain});
        push_reg(r, {"UVD_CTX_DATA", vi_mmUVD_CTX_DATA, RegKind::Plain});
        push_reg(r, {"DIDT_IND_INDEX", vi_mmDIDT_IND_INDEX, RegKind::Plain});
        push_reg(r, {"DIDT_IND_DATA", vi_mmDIDT_IND_DATA, RegKind::Plain});
        push_reg(r, {"GC_CAC_IND_INDEX", vi_mmGC_CAC_IND_INDEX, RegKind::Plain});
        push_reg(r, {"GC_CAC_IND_DATA", vi_mmGC_CAC_IND_DATA, RegKind::Plain});
        if (c == CHIP_VIVUR || c == CHIP_DUVA)
          push_reg(r, {"BIF_IOV_FUNC_IDENTIFIER", vi_mmBIF_IOV_FUNC_IDENTIFIER, RegKind::IovIdentifier});
      }
      push_reg(r, {"SRBM_GFX_CNTL", vi_mmSRBM_GFX_CNTL, RegKind::Plain});
      break;
    case GpuFamily::SOC15:
    case GpuFamily::NV: {
      const uint32_t s0 = p.base(orv::NBIO_HWIP, 0, NBIO_SEG_PCIE), s2 = p.base(orv::NBIO_HWIP, 0, NBIO_SEG_BIF);
      push_reg(r, {"PCIE_INDEX2", s0 + nbio_mmPCIE_INDEX2, RegKind::PcieIndex});
      push_reg(r, {"PCIE_DATA2", s0 + nbio_mmPCIE_DATA2, RegKind::PcieData});
      push_reg(r, {"RCC_CONFIG_MEMSIZE", s2 + nbio_mmRCC_CONFIG_MEMSIZE, RegKind::Memsize});
      // The chips with an IOV identifier row. The list does not follow the NBIO version: Zeda 10
      // and Zeda 12 share V61, yet only Zeda 10 is in it. The row's address is absolute, without a
      // segment base.
      bool iov = c == CHIP_ZEDA10 || c == CHIP_ZEDA20 || c == CHIP_VOVUDARU || c == CHIP_DERARERIZ ||
                 c == CHIP_ZIZA10 || c == CHIP_ZIZA12 || c == CHIP_ROROZE_ZARUZOR;
      if (iov) push_reg(r, {"RCC_IOV_FUNC_IDENTIFIER", soc15_mmRCC_IOV_FUNC_IDENTIFIER, RegKind::IovIdentifier});
      // The ROM window of SMUIO; its offsets move with the SMUIO generation.
      const uint32_t smuio = p.base(orv::SMUIO_HWIP, 0, 0);
      const SmuioRom rom = smuio_rom_of_chip(c);
      push_reg(r, {"ROM_CNTL", smuio + rom.cntl, RegKind::Plain});
      push_reg(r, {"ROM_INDEX", smuio + rom.index, RegKind::RomIndex});
      push_reg(r, {"ROM_DATA", smuio + rom.data, RegKind::RomData});
      // Zeda 20's SMU I2C controller (the board EEPROM's bus).
      if (c == CHIP_ZEDA20) {
        static const std::pair<const char*, uint32_t> i2c_regs[] = {
            {"CKSVII2C_IC_CON", smuio_z20_mmCKSVII2C_IC_CON},
            {"CKSVII2C_IC_TAR", smuio_z20_mmCKSVII2C_IC_TAR},
            {"CKSVII2C_IC_DATA_CMD", smuio_z20_mmCKSVII2C_IC_DATA_CMD},
            {"CKSVII2C_IC_SS_SCL_HCNT", smuio_z20_mmCKSVII2C_IC_SS_SCL_HCNT},
            {"CKSVII2C_IC_SS_SCL_LCNT", smuio_z20_mmCKSVII2C_IC_SS_SCL_LCNT},
            {"CKSVII2C_IC_INTR_STAT", smuio_z20_mmCKSVII2C_IC_INTR_STAT},
            {"CKSVII2C_IC_CLR_INTR", smuio_z20_mmCKSVII2C_IC_CLR_INTR},
            {"CKSVII2C_IC_CLR_ACTIVITY", smuio_z20_mmCKSVII2C_IC_CLR_ACTIVITY},
            {"CKSVII2C_IC_ENABLE", smuio_z20_mmCKSVII2C_IC_ENABLE},
            {"CKSVII2C_IC_STATUS", smuio_z20_mmCKSVII2C_IC_STATUS},
            {"CKSVII2C_IC_SDA_HOLD", smuio_z20_mmCKSVII2C_IC_SDA_HOLD},
            {"CKSVII2C_IC_TX_ABRT_SOURCE", smuio_z20_mmCKSVII2C_IC_TX_ABRT_SOURCE},
            {"CKSVII2C_IC_ENABLE_STATUS", smuio_z20_mmCKSVII2C_IC_ENABLE_STATUS},
            {"CKSVII2C_IC_FS_SPKLEN", smuio_z20_mmCKSVII2C_IC_FS_SPKLEN},
            {"SMUIO_PWRMGT", smuio_z20_mmSMUIO_PWRMGT},
        };
        for (const auto& t : i2c_regs) push_reg(r, {t.first, smuio + t.second, RegKind::Plain});
      }
      // Derareriz's multi-chip module word (die, socket, host link): a
      // single-die board on socket 0 reads zero.
      if (c == CHIP_DERARERIZ) push_reg(r, {"MCM_CONFIG", smuio + smuio_mmMCM_CONFIG, RegKind::Plain});
      // The MP1 mailbox (the MP1 model hangs its behaviour on them).
      const uint32_t mp1 = p.base(orv::MP1_HWIP, 0, 0);
      push_reg(r, {"MP1_SMN_C2PMSG_66", mp1 + mmMP1_SMN_C2PMSG_66, RegKind::Plain});
      push_reg(r, {"MP1_SMN_C2PMSG_82", mp1 + mmMP1_SMN_C2PMSG_82, RegKind::Plain});
      push_reg(r, {"MP1_SMN_C2PMSG_90", mp1 + mmMP1_SMN_C2PMSG_90, RegKind::Plain});
      // The SMU's thermal block (temperature limits, fan duty, tachometer),
      // its voltage telemetry and software interrupt, and the BIF strap.
      const uint32_t thm = p.base(orv::THM_HWIP, 0, 0);
      // Offsets relative to the thermal block's base. They hold for the chips other than Zeda 10,
      // which has its own table below.
      static const std::pair<const char*, uint32_t> thm_regs[] = {
          {"THM_THERMAL_INT_ENA", 10}, {"THM_THERMAL_INT_CTRL", 11}, {"CG_FDO_CTRL0", 103}, {"CG_FDO_CTRL1", 104},
          {"CG_FDO_CTRL2", 105},       {"CG_TACH_CTRL", 106},        {"CG_TACH_STATUS", 107}, {"THM_FDO_STATUS", 108},
          {"THM_BACO_CNTL", 129}};
      // Zeda 10's SMU 9 thermal block has its own layout; Zeda 12 and 20
      // add their status register to the common one.
      if (thm && c == CHIP_ZEDA10) {
        static const std::pair<const char*, uint32_t> z10[] = {
            {"THM_THERMAL_INT_ENA", thm_z10_mmTHM_THERMAL_INT_ENA},
            {"THM_THERMAL_INT_CTRL", thm_z10_mmTHM_THERMAL_INT_CTRL},
            {"CG_MULT_THERMAL_STATUS", thm_z10_mmCG_MULT_THERMAL_STATUS},
            {"CG_FDO_CTRL0", thm_z10_mmCG_FDO_CTRL0},
            {"CG_FDO_CTRL1", thm_z10_mmCG_FDO_CTRL1},
            {"CG_FDO_CTRL2", thm_z10_mmCG_FDO_CTRL2},
            {"CG_TACH_CTRL", thm_z10_mmCG_TACH_CTRL},
            {"CG_TACH_STATUS", thm_z10_mmCG_TACH_STATUS},
            {"CG_THERMAL_STATUS", thm_z10_mmCG_THERMAL_STATUS},
            {"THM_BACO_CNTL", 129}};
        for (const auto& t : z10) push_reg(r, {t.first, thm + t.second, RegKind::Plain});
      } else if (thm) {
        for (const auto& t : thm_regs) push_reg(r, {t.first, thm + t.second, RegKind::Plain});
        if (c == CHIP_ZEDA12)
          push_reg(r, {"CG_MULT_THERMAL_STATUS", thm + thm_z12_mmCG_MULT_THERMAL_STATUS, RegKind::Plain});
        if (c == CHIP_ZEDA20)
          push_reg(r, {"CG_MULT_THERMAL_STATUS", thm + thm_z20_mmCG_MULT_THERMAL_STATUS, RegKind::Plain});
      }
      // Without a SMUIO base this row would name dword 4 itself.
      if (smuio) push_reg(r, {"SMUIO_SVI0_PLANE0_CURRENTVID", smuio + 4, RegKind::Plain});
      push_reg(r, {"MP1_SMN_IH_SW_INT", mp1 + 706, RegKind::Plain});
      push_reg(r, {"MP1_SMN_IH_SW_INT_CTRL", mp1 + 707, RegKind::Plain});
      push_reg(r, {"RCC_BIF_STRAP0", s2, RegKind::Plain});
      add_nbio_regs(p);
      // Two sets of functions fill the same roles: SoC, memory controller, graphics and SDMA. The
      // graphics rows of SOC15 come from add_gc9_regs directly, those of NV from add_gc_v10_regs,
      // which add_nv_regs calls at its end.
      if (p.family == GpuFamily::SOC15) {
        add_soc15_regs(p);
        add_gmc9_regs(p);
        add_gc9_regs(p);
        add_sdma4_regs(p);
      } else {
        add_nv_regs(p);
        add_sdma5_regs(p);
      }
      if (p.family == GpuFamily::NV) add_psp_regs(p);
      add_osssys_regs(p);
      break;
    }
  }
  // The BIOS scratch registers and the BIOS service window (every family).
  static const char* const scratch[] = {"BIOS_SCRATCH_0", "BIOS_SCRATCH_1", "BIOS_SCRATCH_2", "BIOS_SCRATCH_3",
                                        "BIOS_SCRATCH_4", "BIOS_SCRATCH_5", "BIOS_SCRATCH_6", "BIOS_SCRATCH_7"};
  // The name table must have at least BIOS_SCRATCH_COUNT entries, and args at least
  // BIOS_SVC_ARG_COUNT; a larger count needs more names first, or the loops read past the tables.
  for (uint32_t i = 0; i < BIOS_SCRATCH_COUNT; i++) push_reg(r, {scratch[i], mmBIOS_SCRATCH_0 + i, RegKind::Plain});
  static const char* const args[] = {"BIOS_SVC_ARG0", "BIOS_SVC_ARG1", "BIOS_SVC_ARG2", "BIOS_SVC_ARG3"};
  push_reg(r, {"BIOS_SVC_CMD", mmBIOS_SVC_CMD, RegKind::Plain});
  for (uint32_t i = 0; i < BIOS_SVC_ARG_COUNT; i++) push_reg(r, {args[i], mmBIOS_SVC_ARG0 + i, RegKind::Plain});
  push_reg(r, {"BIOS_SVC_DOORBELL", mmBIOS_SVC_DOORBELL, RegKind::Plain});
  push_reg(r, {"BIOS_SVC_STATUS", mmBIOS_SVC_STATUS, RegKind::Plain});
  push_reg(r, {"BIOS_SVC_DATA", mmBIOS_SVC_DATA, RegKind::Plain});
  // The DDC pins of the legacy display (chips with a classic video BIOS).
  if (p.chip < orv::CHIP_ZEDA10) {
    static const char* const ddc[orv::regs::DDC_LINE_COUNT][4] = {
        {"DC_GPIO_DDC1_MASK", "DC_GPIO_DDC1_A", "DC_GPIO_DDC1_EN", "DC_GPIO_DDC1_Y"},
        {"DC_GPIO_DDC2_MASK", "DC_GPIO_DDC2_A", "DC_GPIO_DDC2_EN", "DC_GPIO_DDC2_Y"},
        {"DC_GPIO_DDC3_MASK", "DC_GPIO_DDC3_A", "DC_GPIO_DDC3_EN", "DC_GPIO_DDC3_Y"},
        {"DC_GPIO_DDC4_MASK", "DC_GPIO_DDC4_A", "DC_GPIO_DDC4_EN", "DC_GPIO_DDC4_Y"},
        {"DC_GPIO_DDC5_MASK", "DC_GPIO_DDC5_A", "DC_GPIO_DDC5_EN", "DC_GPIO_DDC5_Y"},
        {"DC_GPIO_DDC6_MASK", "DC_GPIO_DDC6_A", "DC_GPIO_DDC6_EN", "DC_GPIO_DDC6_Y"},
    };
    // The four registers of a line are consecutive dwords in the order MASK, A, EN, Y, which is
    // the column order of the name table. Where the first line starts depends on the chip and
    // comes from ddc1_mask_of.
    for (uint32_t l = 0; l < orv::regs::DDC_LINE_COUNT; l++)
      for (uint32_t k = 0; k < 4; k++) push_reg(r, {ddc[l][k], orv::regs::dc_gpio_ddc_mask(l, sim::ddc1_mask_of(p.chip)) + k, RegKind::Plain});
    // The CRTC and pixel-PLL registers the board BIOS's tables program.
    using namespace orv::regs;
    static const char* const crtc_names[BIOS_CRTC_REG_COUNT] = {"H_ACTIVE", "V_ACTIVE", "H_SYNC",      "V_SYNC",
                                                                "MISC",     "CONTROL",  "OVERSCAN_LR", "OVERSCAN_BT",
                                                                "DP_CLOCK", "PLL"};
    static const char* const pll_names[BIOS_PPLL_REG_COUNT] = {"FB_DIV", "FRAC", "REF_POST", "CLOCK",
                                                               "CNTL",   "SS",   "SS_CNTL"};
    static std::deque<std::string> names;   // the profile keeps the pointers
    // Filled once and never grown again, so the pointers handed out stay valid; the names depend
    // on the counts and not on the chip. Like intern()'s set, it counts on chip_profile's lock.
    if (names.empty()) {
      for (uint32_t c = 0; c < BIOS_CRTC_COUNT; c++)
        for (uint32_t k = 0; k < BIOS_CRTC_REG_COUNT; k++)
          names.push_back("BIOS_CRTC" + std::to_string(c) + "_" + crtc_names[k]);
      // PLLs past the first bank are renumbered from 0 under another name: number
      // BIOS_PPLL_BANK0_COUNT becomes BIOS_COMBO_PLL0.
      for (uint32_t pl = 0; pl < BIOS_PPLL_COUNT; pl++)
        for (uint32_t k = 0; k < BIOS_PPLL_REG_COUNT; k++)
          names.push_back((pl < BIOS_PPLL_BANK0_COUNT ? "BIOS_PPLL" + std::to_string(pl)
                                                      : "BIOS_COMBO_PLL" + std::to_string(pl - BIOS_PPLL_BANK0_COUNT)) +
                          "_" + pll_names[k]);
      names.push_back("BIOS_DISPCLK");
    }
    // The walk below repeats the order in which the names were made: CRTCs, PLLs, display clock,
    // with the register index innermost. n ties the two together, so a change to one loop needs
    // the same change in the other; otherwise names shift onto wrong registers.
    size_t n = 0;
    for (uint32_t c = 0; c < BIOS_CRTC_COUNT; c++)
      for (uint32_t k = 0; k < BIOS_CRTC_REG_COUNT; k++)
        push_reg(r, {names[n++].c_str(), bios_crtc_reg(c, k), RegKind::Plain});
    for (uint32_t pl = 0; pl < BIOS_PPLL_COUNT; pl++)
      for (uint32_t k = 0; k < BIOS_PPLL_REG_COUNT; k++)
        push_reg(r, {names[n++].c_str(), bios_ppll_reg(pl, k), RegKind::Plain});
    push_reg(r, {names[n++].c_str(), mmBIOS_DISPCLK, RegKind::Plain});
  }
  // A chip without a legacy layout gets a null pointer and no rows. The call comes before
  // add_legacy_ih_regs, whose generic memory-controller names then skip the dwords named here.
  if (const sim::DceLayout* l = sim::dce_layout_of(p.chip)) add_dce_regs(p, *l);
  if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK || p.family == GpuFamily::VI) {
    push_reg(r, {"CONFIG_MEMSIZE", mmCONFIG_MEMSIZE, RegKind::Memsize});
    push_reg(r, {"HDP_MEM_COHERENCY_FLUSH_CNTL", mmHDP_MEM_COHERENCY_FLUSH_CNTL, RegKind::Plain});
    push_reg(r, {"HDP_DEBUG0", mmHDP_DEBUG0, RegKind::Plain});
    add_legacy_ih_regs(p);
  }
  if (p.family == GpuFamily::VI) add_gfx8_regs(p);
  if (p.family == GpuFamily::VI) add_sdma_vi_regs(p);
  if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK) add_si_cik_soc_regs(p);
  if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK) add_gc_v6_v7_regs(p);
  if (p.chip == orv::CHIP_RAZOZO || p.chip == orv::CHIP_VAVUZI || p.chip == orv::CHIP_ZODUDEV) add_rz_smc_regs(p);
  if (p.family == GpuFamily::SI) add_si_smc_regs(p);
  // Zuvadiv and Vururi are the CIK chips with the powerkit block, so this test complements the one
  // for the three rz_dpm APUs.
  if (p.chip == orv::CHIP_ZUVADIV || p.chip == orv::CHIP_VURURI) add_smu7_smc_regs(p);
  if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK) add_legacy_sdma_regs(p);
  // A range over the enumeration: a type placed between Zeda 10 and Zeda 20 would get the window
  // too. By now the other rows of these chips are complete, so the window fills just the gaps.
  if (p.chip >= orv::CHIP_ZEDA10 && p.chip <= orv::CHIP_ZEDA20) add_dce12_window(p);
  if (p.chip == orv::CHIP_DADED || p.chip == orv::CHIP_VAZEZI) add_dcn_apu_window(p);
  if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK) add_si_cik_golden_regs(p);
}

// Builds a profile from scratch: identity first, then the base table, registers and blocks, then
// memory sizes and BARs. The order follows what later steps read: family needs chip, family_id
// needs apu, and the register rows need family, apu and reg_base.
ChipProfile build_chip_profile(uint32_t chip) {
  ChipProfile p;
  // An unknown type is treated as Roroze Zaruzor, and p.chip holds the replacement, so the rest of
  // the build sees a valid type. The number the caller passed is not kept in the profile.
  p.chip = chip < orv::CHIP_LAST ? chip : orv::CHIP_ROROZE_ZARUZOR;
  p.family = family_of_chip(p.chip);
  p.apu = chip_is_apu(p.chip);
  p.family_id = family_number(p.chip, p.apu);
  // Register base table (SOC15 and NV): NBIO first, then GC, MMHUB and SMUIO.
  if (p.family == GpuFamily::SOC15 || p.family == GpuFamily::NV) add_reg_base(p);
  // Reads p.mmio_bytes through the UMC rows of Zeda 10 and 12, at the value the profile starts
  // with; the SI branch below changes that field later, which does not affect those chips.
  add_regs(p);
  add_blocks(p);
  // VRAM and BARs.  The oldest family has its registers at BAR 2 and no
  // doorbells; later ones have doorbells at BAR 2 and registers at BAR 5.
  if (p.apu) p.vram_bytes = 512ull << 20;
  else if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK) p.vram_bytes = 2ull << 30;
  else if (p.family == GpuFamily::NV) p.vram_bytes = 8ull << 30;
  else p.vram_bytes = 4ull << 30;
  // One 256 MiB aperture for all chips, smaller than the VRAM of each: 512 MiB on an APU, 2 GiB on
  // SI and CIK boards, 4 GiB on VI and SOC15, 8 GiB on NV. The APU test comes first, so a CIK APU
  // has 512 MiB and not 2 GiB.
  p.vram_bar_bytes = 256ull << 20;
  // The discrete boards of the legacy families carry GDDR5.
  const bool legacy = p.family == GpuFamily::SI || p.family == GpuFamily::CIK || p.family == GpuFamily::VI;
  if (legacy && !p.apu) p.memory_type = orv::regs::MC_SEQ_MISC0_MEMORY_GDDR5;
  if (p.family == GpuFamily::SI) {
    // The SI register aperture is 256 KiB, or 0x10000 dwords. A doorbell BAR of -1 with size 0
    // stands for no doorbells.
    p.mmio_bar = 2;
    p.mmio_bytes = 256u << 10;
    p.doorbell_bar = -1;
    p.doorbell_bytes = 0;
  }
  return p;
}

}  // namespace

// A profile depends on the chip type alone, so each is built once per
// process (a few milliseconds of string building and look-ups under the
// sanitizers, for every GPU a test makes) and kept to the process's end:
// the map is never freed and its entries never move, so a reference to one
// stays good.
const ChipProfile& chip_profile(uint32_t chip) {
  static std::mutex lock;
  static auto* built = new std::map<uint32_t, ChipProfile>();
  // Held through the build as well, so two threads asking for the same new chip build it once, and
  // the unlocked name caches in this file are touched by one thread at a time. The build must not
  // call chip_profile itself: the mutex is not recursive and the call would deadlock.
  std::lock_guard<std::mutex> hold(lock);
  // The key is the number as passed, so two unknown types get separate entries with equal
  // contents.
  auto it = built->find(chip);
  if (it == built->end()) it = built->emplace(chip, build_chip_profile(chip)).first;
  return it->second;
}

// Returns a copy the caller may change, for instance to vary a size, without touching the shared
// entry. The name pointers in the copy are shared with that entry.
ChipProfile make_chip_profile(uint32_t chip) { return chip_profile(chip); }

}  // namespace sim
