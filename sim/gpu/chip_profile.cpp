// Chip profiles built from the family block lists and register tables.
#include "sim/gpu/chip_profile.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ddc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smuio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"

namespace sim {

using namespace orv::regs;

int chip_type_of_device(uint16_t device_id) {
  for (const orv::pci_device_id* r = orv::zeduve_pci_ids; r->vendor; ++r)
    if (r->device == device_id) return int(r->driver_data & orv::ZEDUVE_ASIC_MASK);
  return -1;
}

GpuFamily family_of_chip(uint32_t chip) {
  if (chip <= 4) return GpuFamily::SI;
  if (chip <= 9) return GpuFamily::CIK;
  if (chip <= 18) return GpuFamily::VI;
  if (chip <= 25) return GpuFamily::SOC15;
  return GpuFamily::NV;
}

namespace {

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

void add_blocks(ChipProfile& p) {
  using namespace orv;
  auto& b = p.blocks;
  auto add = [&](uint32_t t, const char* n, uint32_t ma, uint32_t mi, uint32_t rev = 0) {
    b.push_back({t, n, ma, mi, rev});
  };
  const uint32_t c = p.chip;
  const Disp d = display_of(c);
  auto dm = [&] { if (d == Disp::Dc) add(IP_DCE, "dm", 1, 0); };
  switch (p.family) {
    case GpuFamily::SI:
      add(IP_COMMON, "si_common", 1, 0); add(IP_GMC, "gmc_v6_0", 6, 0); add(IP_IH, "si_ih", 1, 0);
      add(IP_GFX, "gfx_v6_0", 6, 0); add(IP_SDMA, "si_dma", 1, 0); add(IP_SMC, "si_dpm", 6, 0);
      if (c != CHIP_DAZEVO) {
        add(IP_DCE, "dce_v6_0", 6, c == CHIP_RIZOV ? 4 : 0);
        add(IP_UVD, "uvd_v3_1", 3, 1);
      }
      break;
    case GpuFamily::CIK: {
      uint32_t gfx_minor = c == CHIP_RAZOZO ? 1 : c == CHIP_VURURI ? 3 : 2;
      uint32_t dce_minor = c == CHIP_ZUVADIV ? 2 : c == CHIP_RAZOZO ? 1 : c == CHIP_VURURI ? 5 : 3;
      bool rz = c == CHIP_RAZOZO || c == CHIP_VAVUZI || c == CHIP_ZODUDEV;
      add(IP_COMMON, "cik_common", 1, 0); add(IP_GMC, "gmc_v7_0", 7, 0); add(IP_IH, "cik_ih", 2, 0);
      add(IP_GFX, "gfx_v7_0", 7, gfx_minor); add(IP_SDMA, "cik_sdma", 2, 0);
      add(IP_SMC, rz ? "rz_dpm" : "powerkit", 1, 0);
      if (d == Disp::Dc) dm(); else add(IP_DCE, "dce_v8_0", 8, dce_minor);
      add(IP_UVD, "uvd_v4_2", 4, 2); add(IP_VCE, "vce_v2_0", 2, 0);
      break;
    }
    case GpuFamily::VI: {
      bool from_deduzuv10 = c >= CHIP_DEDUZUV10;
      add(IP_COMMON, "vi_common", 1, 0);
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
      if (c == CHIP_VIVUR) add(IP_UVD, "uvd_v5_0", 5, 0);
      else add(IP_UVD, "uvd_v6_0", 6, c == CHIP_RERADO ? 2 : from_deduzuv10 ? 3 : 0);
      add(IP_VCE, "vce_v3_0", 3, c == CHIP_ZOZEDEZ ? 1 : (c == CHIP_RERADO || from_deduzuv10) ? 4 : 0);
      break;
    }
    case GpuFamily::SOC15:
      add(IP_COMMON, "soc15_common", 2, 0); add(IP_GMC, "gmc_v9_0", 9, 0);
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

void add_regs(ChipProfile& p) {
  using namespace orv;
  auto& r = p.regs;
  r.push_back({"MM_INDEX", mmMM_INDEX, RegKind::MmIndex});
  r.push_back({"MM_DATA", mmMM_DATA, RegKind::MmData});
  r.push_back({"MM_INDEX_HI", mmMM_INDEX_HI, RegKind::MmIndexHi});
  const uint32_t c = p.chip;
  switch (p.family) {
    case GpuFamily::SI:
      r.push_back({"PCIE_INDEX", si_mmPCIE_INDEX, RegKind::PcieIndex});
      r.push_back({"PCIE_DATA", si_mmPCIE_DATA, RegKind::PcieData});
      r.push_back({"PCIE_PORT_INDEX", si_mmPCIE_PORT_INDEX, RegKind::Plain});
      r.push_back({"PCIE_PORT_DATA", si_mmPCIE_PORT_DATA, RegKind::Plain});
      r.push_back({"SMC_IND_INDEX", si_mmSMC_IND_INDEX, RegKind::SmcIndex});
      r.push_back({"SMC_IND_DATA", si_mmSMC_IND_DATA, RegKind::SmcData});
      break;
    case GpuFamily::CIK:
    case GpuFamily::VI:
      r.push_back({"PCIE_INDEX", vi_mmPCIE_INDEX, RegKind::PcieIndex});
      r.push_back({"PCIE_DATA", vi_mmPCIE_DATA, RegKind::PcieData});
      if (p.family == GpuFamily::CIK) {
        r.push_back({"SMC_IND_INDEX", cik_mmSMC_IND_INDEX, RegKind::SmcIndex});
        r.push_back({"SMC_IND_DATA", cik_mmSMC_IND_DATA, RegKind::SmcData});
      } else if (p.apu) {
        r.push_back({"SMC_IND_INDEX", vi_mmSMC_IND_INDEX_APU, RegKind::SmcIndex});
        r.push_back({"SMC_IND_DATA", vi_mmSMC_IND_DATA_APU, RegKind::SmcData});
      } else {
        r.push_back({"SMC_IND_INDEX", vi_mmSMC_IND_INDEX, RegKind::SmcIndex});
        r.push_back({"SMC_IND_DATA", vi_mmSMC_IND_DATA, RegKind::SmcData});
      }
      if (p.family == GpuFamily::VI) {
        r.push_back({"UVD_CTX_INDEX", vi_mmUVD_CTX_INDEX, RegKind::Plain});
        r.push_back({"UVD_CTX_DATA", vi_mmUVD_CTX_DATA, RegKind::Plain});
        r.push_back({"DIDT_IND_INDEX", vi_mmDIDT_IND_INDEX, RegKind::Plain});
        r.push_back({"DIDT_IND_DATA", vi_mmDIDT_IND_DATA, RegKind::Plain});
        r.push_back({"GC_CAC_IND_INDEX", vi_mmGC_CAC_IND_INDEX, RegKind::Plain});
        r.push_back({"GC_CAC_IND_DATA", vi_mmGC_CAC_IND_DATA, RegKind::Plain});
        if (c == CHIP_VIVUR || c == CHIP_DUVA)
          r.push_back({"BIF_IOV_FUNC_IDENTIFIER", vi_mmBIF_IOV_FUNC_IDENTIFIER, RegKind::IovIdentifier});
      }
      r.push_back({"SRBM_GFX_CNTL", vi_mmSRBM_GFX_CNTL, RegKind::Plain});
      break;
    case GpuFamily::SOC15:
    case GpuFamily::NV: {
      const std::vector<uint32_t>& nbio = p.reg_base[0].segments;
      r.push_back({"PCIE_INDEX2", nbio[NBIO_SEG_PCIE] + nbio_mmPCIE_INDEX2, RegKind::PcieIndex});
      r.push_back({"PCIE_DATA2", nbio[NBIO_SEG_PCIE] + nbio_mmPCIE_DATA2, RegKind::PcieData});
      r.push_back({"RCC_CONFIG_MEMSIZE", nbio[NBIO_SEG_BIF] + nbio_mmRCC_CONFIG_MEMSIZE, RegKind::Memsize});
      bool iov = c == CHIP_ZEDA10 || c == CHIP_ZEDA20 || c == CHIP_VOVUDARU || c == CHIP_DERARERIZ ||
                 c == CHIP_ZIZA10 || c == CHIP_ZIZA12 || c == CHIP_ROROZE_ZARUZOR;
      if (iov) r.push_back({"RCC_IOV_FUNC_IDENTIFIER", soc15_mmRCC_IOV_FUNC_IDENTIFIER, RegKind::IovIdentifier});
      // The ROM window of SMUIO; its offsets move with the SMUIO generation.
      const uint32_t smuio = p.reg_base[3].segments[0];
      const SmuioRom rom = smuio_rom_of_chip(c);
      r.push_back({"ROM_CNTL", smuio + rom.cntl, RegKind::Plain});
      r.push_back({"ROM_INDEX", smuio + rom.index, RegKind::RomIndex});
      r.push_back({"ROM_DATA", smuio + rom.data, RegKind::RomData});
      break;
    }
  }
  // The BIOS scratch registers and the BIOS service window (every family).
  static const char* const scratch[] = {"BIOS_SCRATCH_0", "BIOS_SCRATCH_1", "BIOS_SCRATCH_2", "BIOS_SCRATCH_3",
                                        "BIOS_SCRATCH_4", "BIOS_SCRATCH_5", "BIOS_SCRATCH_6", "BIOS_SCRATCH_7"};
  for (uint32_t i = 0; i < BIOS_SCRATCH_COUNT; i++) r.push_back({scratch[i], mmBIOS_SCRATCH_0 + i, RegKind::Plain});
  static const char* const args[] = {"BIOS_SVC_ARG0", "BIOS_SVC_ARG1", "BIOS_SVC_ARG2", "BIOS_SVC_ARG3"};
  r.push_back({"BIOS_SVC_CMD", mmBIOS_SVC_CMD, RegKind::Plain});
  for (uint32_t i = 0; i < BIOS_SVC_ARG_COUNT; i++) r.push_back({args[i], mmBIOS_SVC_ARG0 + i, RegKind::Plain});
  r.push_back({"BIOS_SVC_DOORBELL", mmBIOS_SVC_DOORBELL, RegKind::Plain});
  r.push_back({"BIOS_SVC_STATUS", mmBIOS_SVC_STATUS, RegKind::Plain});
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
    for (uint32_t l = 0; l < orv::regs::DDC_LINE_COUNT; l++)
      for (uint32_t k = 0; k < 4; k++) r.push_back({ddc[l][k], orv::regs::dc_gpio_ddc_mask(l) + k, RegKind::Plain});
  }
  if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK || p.family == GpuFamily::VI) {
    r.push_back({"CONFIG_MEMSIZE", mmCONFIG_MEMSIZE, RegKind::Memsize});
    r.push_back({"HDP_MEM_COHERENCY_FLUSH_CNTL", mmHDP_MEM_COHERENCY_FLUSH_CNTL, RegKind::Plain});
    r.push_back({"HDP_DEBUG0", mmHDP_DEBUG0, RegKind::Plain});
  }
}

}  // namespace

ChipProfile make_chip_profile(uint32_t chip) {
  ChipProfile p;
  p.chip = chip < orv::CHIP_LAST ? chip : orv::CHIP_ROROZE_ZARUZOR;
  p.family = family_of_chip(p.chip);
  p.apu = chip_is_apu(p.chip);
  p.family_id = family_number(p.chip, p.apu);
  // Register base table (SOC15 and NV): NBIO first, then GC, MMHUB and SMUIO.
  if (p.family == GpuFamily::SOC15 || p.family == GpuFamily::NV) {
    p.reg_base.push_back({13, {0x0, 0x14, 0xD20, 0x10400}});
    p.reg_base.push_back({1, {p.family == GpuFamily::NV ? 0x1260u : 0x2000u, 0xA000}});
    p.reg_base.push_back({11, {0x1A000}});
    p.reg_base.push_back({21, {0x16800, 0x16A00}});
  }
  add_regs(p);
  add_blocks(p);
  // VRAM and BARs.  The oldest family has its registers at BAR 2 and no
  // doorbells; later ones have doorbells at BAR 2 and registers at BAR 5.
  if (p.apu) p.vram_bytes = 512ull << 20;
  else if (p.family == GpuFamily::SI || p.family == GpuFamily::CIK) p.vram_bytes = 2ull << 30;
  else if (p.family == GpuFamily::NV) p.vram_bytes = 8ull << 30;
  else p.vram_bytes = 4ull << 30;
  p.vram_bar_bytes = 256ull << 20;
  if (p.family == GpuFamily::SI) {
    p.mmio_bar = 2;
    p.mmio_bytes = 256u << 10;
    p.doorbell_bar = -1;
    p.doorbell_bytes = 0;
  }
  return p;
}

}  // namespace sim
