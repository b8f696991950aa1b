// The bench of the Deduzuv table-build tests: the Duva bench (the SMU 7
// back-end bench with SMC RAM behind window 11 and its byte readers) driven
// as a Deduzuv chip, with a zeroed Deduzuv manager record at fixed SMC RAM
// addresses, a crystal clock, and a synthetic video BIOS whose PLL
// command table answers every field of the SCLK setting.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"
#include "tests/duva_smu/duva_rig.h"

namespace dz_rig {

using namespace duva_rig;
using orv::u16;
using orv::u8;

inline constexpr u32 kSoft = 0x14000, kSigma = 0x15000, kOffsets = 0x15100;
inline constexpr u32 kGfx = kDpm + 0xEC, kMem = kDpm + 0x2C4, kLink = kDpm + 0x324;
inline constexpr u32 kGfxSize = 56, kMemSize = 24;

inline u32 g_xclk = 2500;
inline u32 xclk(orv::zeduve_device*) { return g_xclk; }
inline const orv::zeduve_asic_funcs kAsic = [] {
  orv::zeduve_asic_funcs f{};
  f.get_xclk = xclk;
  return f;
}();

// The PLL command table's answer: the DFS words (post divider 2, real clock
// 16) and, for the SCLK setting, FCW 0xC0.0x1234, post divider 4, VCO 3,
// PLL range 5, spread spectrum on, FCW1 0xBF.0x5678, PCC FCW 0xAF, PCC
// slew 0x11 and spread-spectrum slew 0x22.
// The engine-clock query (flag 1 in the top byte) passes 24 bytes, the DFS
// query 12: each gets the words its block holds.
inline std::vector<uint8_t> pll_answer(u32 post_and_clock = 0x02000010) {
  a::Code c;
  const u32 words[6] = {post_and_clock, 0x00C01234, 0x01050304, 0x00BF5678, 0x00AF0000, 0x00110022};
  c.op(a::COMPARE, a::ps(0), a::imm(0x01000000)).jump(a::BELOW, "dfs");
  for (uint8_t i = 0; i < 6; i++) c.move(a::ps(i), a::imm(words[i]));
  c.eot();
  c.label("dfs");
  for (uint8_t i = 0; i < 3; i++) c.move(a::ps(i), a::imm(words[i]));
  c.eot();
  return c.table(0, 12);
}

struct Dz : Duva {
  pk::deduzuv10_smumgr* z = nullptr;
  explicit Dz(u32 chip = orv::CHIP_DEDUZUV10) : Duva(false) {
    h.chip_id = chip;
    adev->asic_type = chip;
    adev->asic_funcs = &kAsic;
    g_xclk = 2500;
    z = static_cast<pk::deduzuv10_smumgr*>(orv::kzalloc(sizeof(pk::deduzuv10_smumgr), orv::GFP_KERNEL));
    z->smu7_data.dpm_table_start = kDpm;
    z->smu7_data.fan_table_start = kFan;
    z->smu7_data.arb_table_start = kArb;
    z->smu7_data.soft_regs_start = kSoft;
    h.smu_backend = z;
  }
  ~Dz() {
    orv::kfree(z);
    h.smu_backend = m;
  }
  // A video BIOS with the given image's tables; the PLL and memory tables
  // answer unless the image has its own.
  void bios(a::Image img = {}) {
    if (!img.command_tables.count(pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL))
      img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] = pll_answer();
    img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = answer(0);
    if (adev->mode_info.atom_context) orv::zeduve_atom_destroy(adev->mode_info.atom_context);
    image = img.build();
    adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
  }
  void board(uint16_t device, uint8_t revision) {
    pdev.device = device;
    pdev.revision = revision;
  }
  pk::deduzuv10_dpm_table& dz() { return z->smc_state_table; }
  // Bytes of the DPM table copy (SMC order).
  uint8_t cbyte(u32 off) { return reinterpret_cast<const uint8_t*>(&z->smc_state_table)[off]; }
  uint16_t cbe16(u32 off) { return uint16_t(cbyte(off) << 8 | cbyte(off + 1)); }
  u32 gfx(u32 level, u32 off) { return kGfx + kGfxSize * level + off; }
  u32 mem(u32 level, u32 off) { return kMem + kMemSize * level + off; }
  bool wrote_ram(u32 from, u32 to) const {
    for (auto& w : bench.writes)
      if (w.space == SMC && w.reg >= from && w.reg < to) return true;
    return false;
  }
};

// A board whose whole build runs to the end: two engine levels, one memory
// level, dependency tables covering them, one multimedia record, SVI2 VDDC
// and VDDCI, no MVDD control, a video BIOS that answers the PLL tables.
inline void ready(Dz& rig) {
  rig.bios();
  rig.levels(rig.d->dpm_table.sclk, {30000, 60000});
  rig.levels(rig.d->dpm_table.mclk, {15000});
  rig.sclk({{30000, 0, 900, 0, 0}, {60000, 0, 1000, 0, 0}});
  rig.mclk({{15000, 0, 950, 850, 1500}});
  rig.mm({{1000, 2000, 3000, 4000, 900}});
  rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  rig.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
  rig.d->vbios_boot_state = {.mvdd_bootup_value = 1500, .vddc_bootup_value = 900, .vddci_bootup_value = 850,
                             .sclk_bootup_value = 60000, .mclk_bootup_value = 15000};
  rig.d->current_profile_setting = {1, 0, 5, 30, 1, 0, 5, 20};
}

}  // namespace dz_rig
