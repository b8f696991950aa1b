// The bench of the ZedaM table tests: the SMU 7 back-end bench with SMC RAM
// behind window 11 (the Duva bench's map), a zeroed ZedaM manager record at
// fixed SMC RAM addresses, and a synthetic video BIOS whose engine PLL,
// memory PLL and memory-timing tables answer with known words.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smumgr.h"
#include "tests/duva_smu/duva_rig.h"

namespace zedam_rig {

using namespace s7;
namespace a = sim::atom;
using orv::u16;
using orv::u8;

inline constexpr u32 kDpm = 0x10000, kArb = 0x12000, kSoft = 0x14000;

// A command table that answers with the three parameter words given.
inline std::vector<uint8_t> answer3(u32 ps0, u32 ps1, u32 ps2, uint8_t bytes) {
  a::Code c;
  c.move(a::ps(0), a::imm(ps0));
  c.move(a::ps(1), a::imm(ps1));
  if (bytes > 8) c.move(a::ps(2), a::imm(ps2));
  c.eot();
  return c.table(0, bytes);
}

// The engine PLL answer: FCW 7.9, post divider 3, VCO 2, range 1, SSC on.
inline constexpr u32 kSclkPs1 = 0x00070009, kSclkPs2 = 0x01010203;
// The memory PLL answer: clock 0x12345, post divider 3, FCW 7.9.
inline constexpr u32 kMpllPs0 = 0x03012345, kMpllPs1 = 0x00070009;

struct Zorov : Rig {
  pk::zorov_smumgr* m = nullptr;
  std::string image;
  // `avfs`: the BIOS also carries an AVFS record (ASIC profiling table).
  explicit Zorov(bool bios = true, bool avfs = false) : Rig(orv::CHIP_ZOROV) {
    cgs.ops = &duva_rig::kWindowOps;
    m = static_cast<pk::zorov_smumgr*>(orv::kzalloc(sizeof(pk::zorov_smumgr), orv::GFP_KERNEL));
    m->smu7_data.dpm_table_start = kDpm;
    m->smu7_data.arb_table_start = kArb;
    m->smu7_data.soft_regs_start = kSoft;
    h.smu_backend = m;
    if (bios) {
      a::Image img;
      img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] = answer3(0, kSclkPs1, kSclkPs2, 24);
      img.command_tables[pk::ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS] = answer3(kMpllPs0, kMpllPs1, 0, 8);
      img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = duva_rig::answer(0);
      if (avfs)
        img.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = a::DataTable(3, 1, 268)
                                                               .u32(196, 0x11111111)       // A constant 0
                                                               .u32(214, 0x0A0B0C0D)       // droop off a0
                                                               .u32(226, 0x01020304)       // droop on a0
                                                               .u32(248, 0x00C0FFEE)       // fuse on m1
                                                               .u16(258, 0x1234)           // maximum voltage
                                                               .u8(260, 1)                 // droop off on
                                                               .u8(261, 1)                 // droop on on
                                                               .u8(263, 1)                 // fuse on on
                                                               .u8(266, 1)                 // CKS-off voltage
                                                               .build();
      image = img.build();
      adev->mode_info.atom_context =
          orv::zeduve_atom_parse(duva_rig::null_card(), image.data(), uint32_t(image.size()));
    }
  }
  ~Zorov() {
    if (adev->mode_info.atom_context) orv::zeduve_atom_destroy(adev->mode_info.atom_context);
    adev->mode_info.atom_context = nullptr;
    orv::kfree(m);
    h.smu_backend = nullptr;
  }
  uint8_t byte(u32 addr) { return uint8_t(bench.smc(addr & ~3u) >> (8 * (3 - (addr & 3)))); }
  u32 be32(u32 addr) { return u32(byte(addr)) << 24 | u32(byte(addr + 1)) << 16 | u32(byte(addr + 2)) << 8 | byte(addr + 3); }
  uint16_t be16(u32 addr) { return uint16_t(byte(addr) << 8 | byte(addr + 1)); }
  void levels(pk::smu7_single_dpm_table& t, const std::vector<u32>& clocks) {
    t.count = u32(clocks.size());
    for (size_t i = 0; i < clocks.size(); i++) t.levels[i] = {true, clocks[i], 0};
  }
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
  pk::zorov_dpm_table& img() { return m->smc_state_table; }
  bool smc_written(u32 from, u32 to) const {
    for (auto& w : bench.writes)
      if (w.space == SMC && w.reg >= from && w.reg < to) return true;
    return false;
  }
};

inline constexpr u32 word(u32 vddc, u32 vddci, u32 phases) { return vddc * 4 | vddci * 4 << 15 | phases << 30; }

}  // namespace zedam_rig
