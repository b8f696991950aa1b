// The bench of the Duva SMU-manager tests: the SMU 7 back-end bench with
// SMC RAM reachable through window 11 (the same map the indirect SMC space
// reads), a zeroed Duva manager record at fixed SMC RAM addresses, and a
// synthetic video BIOS whose PLL, DFS and memory-timing tables answer.
#pragma once

#include <array>

#include "drivers/gpu/drm/dov/pm/powerkit/duva_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_duva.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace duva_rig {

using namespace s7;
namespace a = sim::atom;

inline constexpr u32 kDpm = 0x10000, kFan = 0x11000, kArb = 0x12000, kFuse = 0x13000;

// Window 11: the index register names an SMC RAM word of the bench's map.
inline u32 w_rreg(orv::zeduve_cgs_device* dv, u32 reg) {
  if (reg == r::smu7_mmSMC_IND_DATA_11) return g->ind[{SMC, g->plain[r::smu7_mmSMC_IND_INDEX_11]}];
  return rreg(dv, reg);
}
inline void w_wreg(orv::zeduve_cgs_device* dv, u32 reg, u32 v) {
  if (reg == r::smu7_mmSMC_IND_DATA_11) {
    u32& at = g->plain[r::smu7_mmSMC_IND_INDEX_11];
    g->ind[{SMC, at}] = v;
    g->writes.push_back({SMC, at, v});
    if (g->plain[r::smu7_mmSMC_IND_ACCESS_CNTL] & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11) at += 4;
    return;
  }
  wreg(dv, reg, v);
}
// The SMC firmware image the start uploads (eight bytes); other types are refused.
inline uint8_t g_image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
inline int w_fw(orv::zeduve_cgs_device*, u32 type, orv::cgs_firmware_info* info) {
  if (type != orv::CGS_UCODE_ID_SMU && type != orv::CGS_UCODE_ID_SMU_SK) return -22;
  *info = {};
  info->kptr = g_image;
  info->image_size = sizeof(g_image);
  info->ucode_start_address = 0x20000;
  info->version = 0x1234;
  return 0;
}
inline const orv::zeduve_cgs_ops kWindowOps = {w_rreg, w_wreg, rind, wind, w_fw};

inline std::vector<uint8_t> answer(u32 out, uint8_t bytes = 8) {
  a::Code c;
  c.move(a::ps(0), a::imm(out));
  if (bytes > 4) c.move(a::ps(1), a::imm(0));
  c.eot();
  return c.table(0, bytes);
}
inline orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

struct Duva : Rig {
  pk::duva_smumgr* m = nullptr;
  std::string image;
  explicit Duva(bool bios = true) : Rig(orv::CHIP_DUVA) {
    cgs.ops = &kWindowOps;
    m = static_cast<pk::duva_smumgr*>(orv::kzalloc(sizeof(pk::duva_smumgr), orv::GFP_KERNEL));
    m->smu7_data.dpm_table_start = kDpm;
    m->smu7_data.fan_table_start = kFan;
    m->smu7_data.arb_table_start = kArb;
    h.smu_backend = m;
    if (bios) {
      a::Image img;
      img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] = answer(0x02000010, 12);
      img.command_tables[pk::ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS] = answer(0x03000000);
      img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = answer(0);
      image = img.build();
      adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
    }
  }
  ~Duva() {
    if (adev->mode_info.atom_context) orv::zeduve_atom_destroy(adev->mode_info.atom_context);
    adev->mode_info.atom_context = nullptr;
    orv::kfree(m);
    h.smu_backend = nullptr;
  }
  // A byte of SMC RAM (big-endian words).
  uint8_t byte(u32 addr) { return uint8_t(bench.smc(addr & ~3u) >> (8 * (3 - (addr & 3)))); }
  u32 be32(u32 addr) { return u32(byte(addr)) << 24 | u32(byte(addr + 1)) << 16 | u32(byte(addr + 2)) << 8 | byte(addr + 3); }
  uint16_t be16(u32 addr) { return uint16_t(byte(addr) << 8 | byte(addr + 1)); }
  void mm(const std::vector<std::array<u32, 5>>& rows) {   // {dclk, vclk, eclk, aclk, vddc}
    orv::kfree(tables().mm_dep_table);
    auto* t = table<pk::phm_ppt_v1_mm_clock_table, pk::phm_ppt_v1_mm_clock_record>(u32(rows.size()));
    t->count = u32(rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
      t->entries[i].dclk = rows[i][0];
      t->entries[i].vclk = rows[i][1];
      t->entries[i].eclk = rows[i][2];
      t->entries[i].aclk = rows[i][3];
      t->entries[i].vddc = uint16_t(rows[i][4]);
    }
    tables().mm_dep_table = t;
  }
  void levels(pk::smu7_single_dpm_table& t, const std::vector<u32>& clocks) {
    t.count = u32(clocks.size());
    for (size_t i = 0; i < clocks.size(); i++) t.levels[i] = {true, clocks[i], 0};
  }
  pk::duva_smc_dpm_table& img() { return m->smc_state_table; }
};

}  // namespace duva_rig
