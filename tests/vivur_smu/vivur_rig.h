// The bench of the Vivur SMU-manager tests: a bare Vivur device whose CGS
// service is a small SMC of its own (MMIO and SMC-space registers in maps,
// 256 KB of big-endian SMC RAM behind window 11 and the SMC space, a
// mailbox that answers 1 and records each message with its argument), an
// SMU 7 back-end record and version-1.0 tables the test fills, and a video
// BIOS image built by the fixtures.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vivur_smu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace vivur_rig {

namespace pk = orv::pk;
namespace r = orv::regs;
namespace a = sim::atom;
using orv::u8;
using orv::u16;
using orv::u32;
using orv::u64;

// The argument is the one held in the argument register when the message was sent. Equality and
// the stream operator let gtest compare whole sequences of messages and print them on a mismatch.
struct Msg {
  uint16_t id;
  u32 arg;
  bool operator==(const Msg& o) const { return id == o.id && arg == o.arg; }
};
// Switches the stream back to decimal at the end, so numbers printed after a message don't come
// out in hex.
inline std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << "{0x" << std::hex << m.id << ", 0x" << m.arg << std::dec << "}";
}

// Both write logs and msgs only grow, in the order of the writes. A test that checks one stretch
// of a run has to clear them first or compare from a remembered size.
struct Smc {
  std::map<u32, u32> plain;   // MMIO
  std::map<u32, u32> ind;     // SMC space past RAM
  std::vector<uint8_t> ram = std::vector<uint8_t>(r::SMU7_SMC_RAM_END);
  std::vector<Msg> msgs;
  std::vector<std::pair<u32, u32>> ind_writes;    // SMC space, RAM included
  std::vector<std::pair<u32, u32>> plain_writes;
  u32 index11 = 0;
  std::function<void(uint16_t)> on_message;
  std::function<void(u32, u32)> on_ind_write;
  std::map<u32, orv::cgs_firmware_info> fw;

  // Rounds the address down to its dword: with bytes 12 34 56 78 at 0x100, both 0x100 and 0x102
  // read 0x12345678.
  u32 word(u32 addr) const {
    addr &= ~3u;
    return u32(ram[addr]) << 24 | u32(ram[addr + 1]) << 16 | u32(ram[addr + 2]) << 8 | ram[addr + 3];
  }
  // Stores the top byte first and doesn't round the address; write() does that before calling.
  // Called directly, it plants RAM contents without an entry in ind_writes or a call of the hook.
  void set_word(u32 addr, u32 v) {
    for (u32 i = 0; i < 4; i++) ram[addr + i] = uint8_t(v >> (24 - 8 * i));
  }
  // A register past RAM that was never written reads 0, and the lookup creates its map entry,
  // which is why this can't be const.
  u32 read(u32 addr) { return addr < r::SMU7_SMC_RAM_END ? word(addr) : ind[addr]; }
  void write(u32 addr, u32 v) {
    // Logged with the address as given, before RAM rounding: a write to 0x102 changes the dword at
    // 0x100 but is found by writes_to(0x102).
    ind_writes.push_back({addr, v});
    if (addr < r::SMU7_SMC_RAM_END)
      set_word(addr & ~3u, v);
    else
      ind[addr] = v;
    // Runs after the store, so the hook can read the new value back or replace it.
    if (on_ind_write) on_ind_write(addr, v);
  }
  std::vector<u32> writes_to(u32 addr) const {
    std::vector<u32> v;
    for (auto& w : ind_writes)
      if (w.first == addr) v.push_back(w.second);
    return v;
  }
  size_t count_of(uint16_t id) const {
    size_t n = 0;
    for (auto& m : msgs) n += m.id == id;
    return n;
  }
  // Big-endian fields of the RAM.
  uint16_t be16(u32 addr) const { return uint16_t(ram[addr] << 8 | ram[addr + 1]); }
  // Takes the address as it stands, unlike word(): be32(0x102) joins bytes 0x102 to 0x105.
  u32 be32(u32 addr) const { return u32(be16(addr)) << 16 | be16(addr + 2); }
};
// The callbacks below are plain functions and reach the SMC through this pointer, so only one Rig
// can be in use at a time.
inline Smc* g = nullptr;

inline u32 f_rreg(orv::zeduve_cgs_device*, u32 reg) {
  if (reg == r::smu7_mmSMC_IND_DATA_11) return g->read(g->index11);
  return g->plain[reg];
}
// Window and mailbox writes are logged in plain_writes too. A data write through window 11 goes on
// to Smc::write, so it appears in both logs.
inline void f_wreg(orv::zeduve_cgs_device*, u32 reg, u32 v) {
  g->plain_writes.push_back({reg, v});
  if (reg == r::smu7_mmSMC_IND_INDEX_11) {
    g->index11 = v;
  } else if (reg == r::smu7_mmSMC_IND_DATA_11) {
    g->write(g->index11, v);
    // With the bit set and the index at 0x30000, three data writes land at 0x30000, 0x30004 and
    // 0x30008. With it clear, all three hit 0x30000.
    if (g->plain[r::smu7_mmSMC_IND_ACCESS_CNTL] & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11) g->index11 += 4;
  } else if (reg == r::smu7_mmSMC_MESSAGE_0) {
    // The argument is picked up here, so it must be in its register before the message id is
    // written.
    g->msgs.push_back({uint16_t(v), g->plain[r::smu7_mmSMC_MSG_ARG_0]});
    // The answer is set before the hook runs, so on_message can overwrite it to play a refusal or
    // a mailbox that stays silent.
    g->plain[r::smu7_mmSMC_RESP_0] = 1;
    if (g->on_message) g->on_message(uint16_t(v));
  } else {
    g->plain[reg] = v;
  }
}
// Indirect spaces other than the SMC read as 0, and f_wind drops writes to them.
inline u32 f_rind(orv::zeduve_cgs_device*, u32 space, u32 index) {
  return space == orv::CGS_IND_REG__SMC ? g->read(index) : 0;
}
inline void f_wind(orv::zeduve_cgs_device*, u32 space, u32 index, u32 v) {
  if (space == orv::CGS_IND_REG__SMC) g->write(index, v);
}
inline int f_fw(orv::zeduve_cgs_device*, u32 type, orv::cgs_firmware_info* info) {
  auto it = g->fw.find(type);
  // -22 is -EINVAL; info is left untouched for a type the test didn't register.
  if (it == g->fw.end()) return -22;
  *info = it->second;
  return 0;
}
inline const orv::zeduve_cgs_ops kOps = {f_rreg, f_wreg, f_rind, f_wind, f_fw};

inline u32 xclk_of(orv::zeduve_device*) { return 2500; }
inline const orv::zeduve_asic_funcs kAsic = {.get_xclk = xclk_of};

inline orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

// T already includes one E, so n rows need n - 1 more: 3 rows take sizeof(T) + 2 * sizeof(E). The
// test for 0 keeps the unsigned n - 1 from wrapping.
template <typename T, typename E>
T* table(u32 n) {
  auto* t = static_cast<T*>(orv::kzalloc(sizeof(T) + (n ? n - 1 : 0) * sizeof(E), orv::GFP_KERNEL));
  t->count = n;
  return t;
}

// The SMC RAM addresses the firmware header names in every test.
inline constexpr u32 kSoftRegs = 0x3F000, kDpm = 0x30000, kFan = 0x3D000, kMcReg = 0x3C000, kArb = 0x3B000,
                     kFuses = 0x3A000;

// A bare Vivur hardware manager with the manager's record (smu7_init is
// not run: it needs GPU buffers).  Built and used inside a machine run.
struct Rig {
  Smc smc;
  orv::zeduve_device* adev = nullptr;
  orv::pci_dev pdev{};
  orv::zeduve_cgs_device cgs{};
  pk::pp_hwmgr h{};
  pk::smu7_hwmgr* d = nullptr;
  pk::phm_ppt_v1_table_info* t = nullptr;
  std::string image;

  explicit Rig(const a::Image& bios = a::Image{}) {
    g = &smc;
    adev = new orv::zeduve_device{};
    pdev.device = 0x67DF;
    adev->pdev = &pdev;
    adev->family = orv::ZEDUVE_FAMILY_VI;
    adev->asic_type = orv::CHIP_VIVUR;
    adev->asic_funcs = &kAsic;
    // Kept in a member so the bytes handed to the parser live as long as the rig.
    image = bios.build();
    adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
    cgs.ops = &kOps;
    cgs.adev = adev;
    h.adev = adev;
    h.device = &cgs;
    h.chip_family = orv::ZEDUVE_FAMILY_VI;
    h.chip_id = orv::CHIP_VIVUR;
    h.not_vf = true;
    h.usec_timeout = 50;
    h.smumgr_funcs = &pk::vivur_smu_funcs;
    h.display_config = &adev->pm.pm_display_cfg;
    h.pp_table_version = 1;
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
    // The mailbox starts out as if an earlier message had been answered.
    smc.plain[r::smu7_mmSMC_RESP_0] = 1;
    h.smu_backend = orv::kzalloc(sizeof(pk::vivur_smumgr), orv::GFP_KERNEL);
    d = static_cast<pk::smu7_hwmgr*>(orv::kzalloc(sizeof(pk::smu7_hwmgr), orv::GFP_KERNEL));
    h.backend = d;
    t = static_cast<pk::phm_ppt_v1_table_info*>(orv::kzalloc(sizeof(pk::phm_ppt_v1_table_info), orv::GFP_KERNEL));
    h.pptable_info = t;
    // priv() casts h.smu_backend, so this has to follow its allocation. The section starts are
    // filled in by hand here; kFuses is not among them.
    pk::smu7_smumgr& s = priv()->smu7_data;
    s.soft_regs_start = kSoftRegs;
    s.dpm_table_start = kDpm;
    s.fan_table_start = kFan;
    s.mc_reg_table_start = kMcReg;
    s.arb_table_start = kArb;
  }
  // Tables hung on t belong to the rig and must come from kzalloc, as those of table(), dep() and
  // lookup() do. Fields left null are fine for kfree, but one table must not sit in two fields, or
  // it is freed twice. They go before t, which holds their pointers.
  ~Rig() {
    orv::kfree(t->vdd_dep_on_sclk);
    orv::kfree(t->vdd_dep_on_mclk);
    orv::kfree(t->mm_dep_table);
    orv::kfree(t->vddc_lookup_table);
    orv::kfree(t->vddgfx_lookup_table);
    orv::kfree(t->pcie_table);
    orv::kfree(t->cac_dtp_table);
    orv::kfree(t);
    orv::kfree(d);
    orv::kfree(h.smu_backend);
    orv::zeduve_atom_destroy(adev->mode_info.atom_context);
    delete adev;
    g = nullptr;
  }
  pk::vivur_smumgr* priv() { return static_cast<pk::vivur_smumgr*>(h.smu_backend); }
  pk::vivur_smc_dpm_table& image_table() { return priv()->smc_state_table; }

  void sclk(std::initializer_list<u32> clocks) { set(d->dpm_table.sclk, clocks); }
  void mclk(std::initializer_list<u32> clocks) { set(d->dpm_table.mclk, clocks); }
  // Replaces the earlier levels by restarting the count; entries past the new count keep their old
  // contents. The list must fit the levels array.
  static void set(pk::smu7_single_dpm_table& tab, std::initializer_list<u32> clocks) {
    tab.count = 0;
    for (u32 c : clocks) tab.levels[tab.count++] = {true, c, 0};
  }
  // A dependency table of {clock, vddc} records.
  static pk::phm_ppt_v1_clock_voltage_table* dep(std::initializer_list<std::pair<u32, uint16_t>> rows) {
    // Rows keep the order given, and fields other than clk and vddc stay zero.
    auto* tab = table<pk::phm_ppt_v1_clock_voltage_table, pk::phm_ppt_v1_clock_voltage_record>(u32(rows.size()));
    u32 i = 0;
    for (auto& row : rows) {
      tab->entries[i].clk = row.first;
      tab->entries[i].vddc = row.second;
      i++;
    }
    return tab;
  }
  static pk::phm_ppt_v1_voltage_lookup_table* lookup(std::initializer_list<uint16_t> volts) {
    auto* l = static_cast<pk::phm_ppt_v1_voltage_lookup_table*>(
        orv::kzalloc(sizeof(pk::phm_ppt_v1_voltage_lookup_table), orv::GFP_KERNEL));
    for (uint16_t v : volts) {
      pk::phm_ppt_v1_voltage_lookup_record& e = l->entries[l->count++];
      e.us_vdd = v;
      // 900 gives 850, 900 and 950. The arithmetic is cut to 16 bits, so a voltage under 50 wraps:
      // 0 gives a low value of 65486.
      e.us_cac_low = uint16_t(v - 50);
      e.us_cac_mid = v;
      e.us_cac_high = uint16_t(v + 50);
    }
    return l;
  }
  static void volts(orv::pk::atomctrl_voltage_table& vt, std::initializer_list<uint16_t> mv, u32 smio_step = 0) {
    vt.count = 0;
    for (uint16_t v : mv) {
      vt.entries[vt.count].value = v;
      // Uses the count before it is raised: a step of 8 gives 8, 16, 24, and the default step
      // leaves every smio_low at 0.
      vt.entries[vt.count].smio_low = smio_step * (vt.count + 1);
      vt.count++;
    }
  }
};

inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program(fn);
  // Read after the program has ended, so lines logged while a Rig inside fn was torn down are
  // included.
  return m.board_lines();
}

// Counts lines, not occurrences: a line holding the needle twice adds one.
inline int count_lines(const std::vector<std::string>& lines, const std::string& needle) {
  int n = 0;
  for (auto& l : lines)
    if (l.find(needle) != std::string::npos) n++;
  return n;
}

}  // namespace vivur_rig
