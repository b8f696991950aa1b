// A bench for the SMU 7 back end: a bare device record, a CGS service whose
// plain and indirect registers are maps (every write seen), and a fake SMU
// manager that records the messages and calls it gets and answers them from
// the test's script.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services_types.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace s7 {

namespace pk = orv::pk;
namespace r = orv::regs;
using orv::u32;

// It is a marker and not reserved: a real parameter of 0xdeadbeef would look the same in sent.
inline constexpr u32 kNone = 0xdeadbeef;   // a message sent without parameter
inline constexpr u32 SMC = orv::CGS_IND_REG__SMC, PCIE = orv::CGS_IND_REG__PCIE, DIDT = orv::CGS_IND_REG__DIDT,
                     GCCAC = orv::CGS_IND_REG_GC_CAC;
inline constexpr u32 kSoftRegs = 0x3F000;   // where the fake SMU puts its soft-register block

struct Msg {
  uint16_t id;
  u32 param;
  bool operator==(const Msg& o) const { return id == o.id && param == o.param; }
};
// Lets the test framework print messages when a comparison fails; the stream is set back to
// decimal at the end because hex would otherwise stick.
inline std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << "{0x" << std::hex << m.id << ", 0x" << m.param << std::dec << "}";
}

struct Write {
  u32 space;   // 0xFFFFFFFF: plain register
  u32 reg, value;
};
inline constexpr u32 kPlain = 0xFFFFFFFF;

// Register maps are read with operator[], so a register nobody set reads as 0. The test fills
// fail, answers and call_rc before the call; sent, calls and writes grow in order and are not
// cleared between calls.
struct Bench {
  // Registers.
  std::map<u32, u32> plain;
  std::map<std::pair<u32, u32>, u32> ind;
  std::vector<Write> writes;
  // SMU manager.
  std::vector<Msg> sent;
  std::vector<std::string> calls;
  // An id listed here makes the send return that code; answers instead gives the argument read
  // back after a successful send.
  std::map<uint16_t, int> fail;
  std::map<uint16_t, u32> answers;
  std::map<std::string, int> call_rc;
  bool dpm_running = true;
  bool with_stop = false;
  u32 mac[9] = {8, 4, 8, 0, 16, 16, 16, 16, 0x400};
  std::vector<pk::smu7_profile_setting> profiles;
  u32 answer = 0;

  std::vector<Msg> of(uint16_t id) const {
    std::vector<Msg> v;
    for (const auto& m : sent)
      if (m.id == id) v.push_back(m);
    return v;
  }
  bool got(uint16_t id) const { return !of(id).empty(); }
  // Position of the first message with this id, so that comparing two positions tests the sending
  // order. A missing message gives -1, which would sort before all others.
  int index_of(uint16_t id) const {
    for (size_t i = 0; i < sent.size(); i++)
      if (sent[i].id == id) return int(i);
    return -1;
  }
  bool called(const std::string& s) const {
    for (auto& c : calls)
      if (c == s) return true;
    return false;
  }
  // Returns a reference, which serves both to preset a register and to read it. A preset bypasses
  // writes, so wrote() and writes_to() see just what went through the register hooks.
  u32& smc(u32 reg) { return ind[{SMC, reg}]; }
  u32& in(u32 space, u32 reg) { return ind[{space, reg}]; }
  bool wrote(u32 space, u32 reg) const {
    for (auto& w : writes)
      if (w.space == space && w.reg == reg) return true;
    return false;
  }
  // Keeps each value in order, where the map holds just the last one written.
  std::vector<u32> writes_to(u32 space, u32 reg) const {
    std::vector<u32> v;
    for (auto& w : writes)
      if (w.space == space && w.reg == reg) v.push_back(w.value);
    return v;
  }
};
// The hooks below are plain functions with no pointer to the test, so they find the bench here.
// The Rig sets it and its destructor clears it; one bench is served at a time.
inline Bench* g = nullptr;

inline u32 rreg(orv::zeduve_cgs_device*, u32 reg) { return g->plain[reg]; }
inline void wreg(orv::zeduve_cgs_device*, u32 reg, u32 v) {
  g->writes.push_back({kPlain, reg, v});
  g->plain[reg] = v;
}
inline u32 rind(orv::zeduve_cgs_device*, u32 space, u32 reg) { return g->ind[{space, reg}]; }
inline void wind(orv::zeduve_cgs_device*, u32 space, u32 reg, u32 v) {
  g->writes.push_back({space, reg, v});
  g->ind[{space, reg}] = v;
}
inline const orv::zeduve_cgs_ops kCgsOps = {rreg, wreg, rind, wind, nullptr};

// The message is recorded before the failure script is looked up, so failed sends appear in sent
// too. A failure leaves answer as the previous message set it; a success without a scripted answer
// resets it to 0.
inline int send_to(uint16_t msg, u32 p) {
  g->sent.push_back({msg, p});
  auto f = g->fail.find(msg);
  if (f != g->fail.end()) return f->second;
  auto a = g->answers.find(msg);
  g->answer = a != g->answers.end() ? a->second : 0;
  return 0;
}
inline int f_send(pk::pp_hwmgr*, uint16_t msg) { return send_to(msg, kNone); }
inline int f_send_p(pk::pp_hwmgr*, uint16_t msg, u32 p) { return send_to(msg, p); }
inline u32 f_arg(pk::pp_hwmgr*) { return g->answer; }
// Call order ends up in calls, and call_rc can turn a call into a failure by its name; without an
// entry it returns 0.
inline int logged(const char* name) {
  g->calls.push_back(name);
  auto it = g->call_rc.find(name);
  return it != g->call_rc.end() ? it->second : 0;
}
inline int f_update_smc_table(pk::pp_hwmgr*, u32 type) {
  return logged(type == 0 ? "update_smc_table 0" : type == 1 ? "update_smc_table 1" : "update_smc_table 2");
}
inline int f_header(pk::pp_hwmgr*) { return logged("process_firmware_header"); }
inline int f_threshold(pk::pp_hwmgr*) { return logged("update_sclk_threshold"); }
inline int f_fan_table(pk::pp_hwmgr*) { return logged("thermal_setup_fan_table"); }
inline int f_avfs(pk::pp_hwmgr*) { return logged("thermal_avfs_enable"); }
inline int f_init_table(pk::pp_hwmgr*) { return logged("init_smc_table"); }
inline int f_gfx_levels(pk::pp_hwmgr*) { return logged("populate_all_graphic_levels"); }
inline int f_mem_levels(pk::pp_hwmgr*) { return logged("populate_all_memory_levels"); }
inline int f_mc_table(pk::pp_hwmgr*) { return logged("initialize_mc_reg_table"); }
// Soft registers are laid out four bytes apart, so member 3 has offset 12; for other types the
// offset is 0.
inline u32 f_offsetof(u32 type, u32 member) { return type == pk::smum_type_soft_registers ? 4 * member : 0; }
inline u32 f_mac(u32 v) { return v < 9 ? g->mac[v] : 0; }
inline bool f_running(pk::pp_hwmgr*) { return g->dpm_running; }
inline int f_dpm_settings(pk::pp_hwmgr*, void* p) {
  // Copied, so the test can examine the settings after the caller's object is gone.
  g->profiles.push_back(*static_cast<pk::smu7_profile_setting*>(p));
  return logged("update_dpm_settings");
}
inline int f_stop(pk::pp_hwmgr*) { return logged("stop_smc"); }

inline const pk::pp_smumgr_funcs kSmu = {
    .name = "fake_smu7",
    .get_argument = f_arg,
    .send_msg_to_smc = f_send,
    .send_msg_to_smc_with_parameter = f_send_p,
    .update_smc_table = f_update_smc_table,
    .process_firmware_header = f_header,
    .update_sclk_threshold = f_threshold,
    .thermal_setup_fan_table = f_fan_table,
    .thermal_avfs_enable = f_avfs,
    .init_smc_table = f_init_table,
    .populate_all_graphic_levels = f_gfx_levels,
    .populate_all_memory_levels = f_mem_levels,
    .initialize_mc_reg_table = f_mc_table,
    .get_offsetof = f_offsetof,
    .get_mac_definition = f_mac,
    .is_dpm_running = f_running,
    .update_dpm_settings = f_dpm_settings,
};
// kSmu leaves stop_smc null. This copy differs in that one pointer, for tests that need the back
// end to find the call.
inline const pk::pp_smumgr_funcs kSmuWithStop = [] {
  pk::pp_smumgr_funcs f = kSmu;
  f.stop_smc = f_stop;
  return f;
}();

template <typename T, typename E>
T* table(u32 n) {
  // T already contains one entry, hence n - 1 more: three rows take sizeof(T) + 2 * sizeof(E), and
  // zero rows still get a whole T. The memory is zeroed, so the caller has to set count.
  auto* t = static_cast<T*>(orv::kzalloc(sizeof(T) + (n ? n - 1 : 0) * sizeof(E), orv::GFP_KERNEL));
  return t;
}

// A version-1.0 dependency record set: {clock, vdd index}.
struct DepRow {
  u32 clk;
  uint8_t vdd_index;
  // The order matters for brace lists: {15000, 0, 0, 900, 1350} means vddc 0, vddci 900 and mvdd
  // 1350. Omitted values take these defaults.
  uint16_t vddc = 0, vddci = 0, mvdd = 0, vdd_offset = 0;
  uint8_t cks_enable = 1;
};

// A bare device with the back end's record on it (allocated as
// backend_init would, but without running it), on chip `chip`.
struct Rig {
  Bench bench;
  orv::zeduve_device* adev = nullptr;
  orv::pci_dev pdev{};
  orv::zeduve_cgs_device cgs{};
  pk::pp_hwmgr h{};
  pk::smu7_hwmgr* d = nullptr;
  pk::phm_ppt_v1_table_info* v1 = nullptr;

  // Pass false for with_record when the test runs backend_init, which makes its own record; one
  // placed here would be lost. Registers and messages are served from this Rig's bench as soon as
  // it is constructed.
  explicit Rig(u32 chip = orv::CHIP_DEDUZUV10, bool with_record = true) {
    g = &bench;
    adev = new orv::zeduve_device{};
    adev->pdev = &pdev;
    adev->asic_type = chip;
    // The family follows from the order of the chip constants: up to and including CHIP_VURURI is
    // CI, later ones are VI.
    adev->family = chip <= orv::CHIP_VURURI ? orv::ZEDUVE_FAMILY_CI : orv::ZEDUVE_FAMILY_VI;
    adev->pm.pcie_gen_mask = 0x70007;
    adev->pm.pcie_mlw_mask = 0x3F0000;
    cgs.ops = &kCgsOps;
    cgs.adev = adev;
    h.adev = adev;
    h.chip_id = chip;
    h.chip_family = adev->family;
    h.not_vf = true;
    h.device = &cgs;
    h.usec_timeout = 100;
    h.smumgr_funcs = &kSmu;
    h.hwmgr_funcs = &pk::smu7_hwmgr_funcs;
    h.feature_mask = 0xFFFFFFFF;
    h.hw_activity_perf_levels = 2;
    h.display_config = &adev->pm.pm_display_cfg;
    h.fan_default_mode = true;
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&adev->grbm_idx_mutex, "&adev->grbm_idx_mutex");
    if (with_record) {
      d = static_cast<pk::smu7_hwmgr*>(orv::kzalloc(sizeof(pk::smu7_hwmgr), orv::GFP_KERNEL));
      d->sclk_cap = 0xFFFFFFFF;
      d->force_pcie_gen = 0xFFFF;
      d->soft_regs_start = kSoftRegs;
      h.backend = d;
    }
  }
  // Frees what the tests hung on the handle, so a test must not free these tables itself or store
  // one under two pointers. Members that were never set go to kfree as null.
  ~Rig() {
    if (v1) {
      orv::kfree(v1->vdd_dep_on_sclk);
      orv::kfree(v1->vdd_dep_on_mclk);
      orv::kfree(v1->vddc_lookup_table);
      orv::kfree(v1->vddgfx_lookup_table);
      orv::kfree(v1->mm_dep_table);
      orv::kfree(v1->pcie_table);
      orv::kfree(v1->cac_dtp_table);
      orv::kfree(v1);
    }
    for (auto* t : {h.vddc_dependency_on_sclk, h.vddc_dependency_on_mclk, h.vddci_dependency_on_mclk,
                    h.mvdd_dependency_on_mclk, h.vddc_dep_on_dal_pwrl, h.vddc_dependency_on_display_clock})
      orv::kfree(t);
    orv::kfree(h.cac_leakage_table);
    orv::kfree(h.backend);
    delete adev;
    g = nullptr;
  }
  pk::pp_hwmgr* hw() { return &h; }

  // Version-1.0 tables.
  pk::phm_ppt_v1_table_info& tables() {
    // The first call also switches the handle to version 1, and sclk(), mclk(), the lookup
    // setters, pcie() and cac() come through here; a test of version 0 fills its tables through
    // dep0() instead.
    if (!v1) {
      v1 = static_cast<pk::phm_ppt_v1_table_info*>(orv::kzalloc(sizeof(*v1), orv::GFP_KERNEL));
      h.pptable_info = v1;
      h.pp_table_version = 1;
    }
    return *v1;
  }
  static pk::phm_ppt_v1_clock_voltage_table* dep(const std::vector<DepRow>& rows) {
    auto* t = table<pk::phm_ppt_v1_clock_voltage_table, pk::phm_ppt_v1_clock_voltage_record>(u32(rows.size()));
    t->count = u32(rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
      auto& e = t->entries[i];
      e.clk = rows[i].clk;
      e.vdd_index = rows[i].vdd_index;
      e.vddc = rows[i].vddc;
      e.vddci = rows[i].vddci;
      e.mvdd = rows[i].mvdd;
      e.vdd_offset = rows[i].vdd_offset;
      e.cks_enable = rows[i].cks_enable;
    }
    return t;
  }
  void sclk(const std::vector<DepRow>& rows) {
    orv::kfree(tables().vdd_dep_on_sclk);
    tables().vdd_dep_on_sclk = dep(rows);
  }
  void mclk(const std::vector<DepRow>& rows) {
    orv::kfree(tables().vdd_dep_on_mclk);
    tables().vdd_dep_on_mclk = dep(rows);
  }
  static pk::phm_ppt_v1_voltage_lookup_table* lookup(const std::vector<uint16_t>& v) {
    // This record has its entries array at full size inside it, so nothing is added for the rows;
    // v has to fit into that array.
    auto* t = static_cast<pk::phm_ppt_v1_voltage_lookup_table*>(orv::kzalloc(sizeof(pk::phm_ppt_v1_voltage_lookup_table), orv::GFP_KERNEL));
    t->count = u32(v.size());
    for (size_t i = 0; i < v.size(); i++) t->entries[i].us_vdd = v[i];
    return t;
  }
  void vddc_lookup(const std::vector<uint16_t>& v) {
    orv::kfree(tables().vddc_lookup_table);
    tables().vddc_lookup_table = lookup(v);
  }
  void vddgfx_lookup(const std::vector<uint16_t>& v) {
    orv::kfree(tables().vddgfx_lookup_table);
    tables().vddgfx_lookup_table = lookup(v);
  }
  void pcie(const std::vector<std::pair<uint8_t, uint8_t>>& rows) {
    orv::kfree(tables().pcie_table);
    auto* t = table<pk::phm_ppt_v1_pcie_table, pk::phm_ppt_v1_pcie_record>(u32(rows.size()));
    t->count = u32(rows.size());
    for (size_t i = 0; i < rows.size(); i++) t->entries[i] = {rows[i].first, rows[i].second, 0, 0, 0};
    tables().pcie_table = t;
  }
  pk::phm_cac_tdp_limits& cac() {
    if (!tables().cac_dtp_table)
      tables().cac_dtp_table = static_cast<pk::phm_cac_tdp_limits*>(orv::kzalloc(sizeof(pk::phm_cac_tdp_limits), orv::GFP_KERNEL));
    return *tables().cac_dtp_table;
  }
  // Version-0 dependency tables {clock, voltage}.
  static pk::phm_clock_voltage_dependency_table* dep0(const std::vector<std::pair<u32, u32>>& rows) {
    auto* t = table<pk::phm_clock_voltage_dependency_table, pk::phm_clock_voltage_dependency_record>(u32(rows.size()));
    t->count = u32(rows.size());
    for (size_t i = 0; i < rows.size(); i++) t->entries[i] = {rows[i].first, rows[i].second};
    return t;
  }

  void set_cap(u32 cap, bool on = true) {
    if (on)
      pk::phm_cap_set(&h, cap);
    else
      pk::phm_cap_unset(&h, cap);
  }
  // Follows the layout of f_offsetof: base plus 4 * member, so member 3 is at 0x3F00C. It holds
  // for a record whose soft_regs_start is kSoftRegs.
  u32 soft(u32 member) { return bench.smc(kSoftRegs + 4 * member); }
};

// Runs `fn` on a machine and gives back the lines it printed.
template <typename F>
std::vector<std::string> on_machine(F fn) {
  // A failing ASSERT in fn leaves just fn, so the caller still gets the lines and runs its own
  // checks.
  orvtest::Machine m;
  m.run_program([&] { fn(); });
  return m.board_lines();
}
inline int count_lines(const std::vector<std::string>& lines, const std::string& needle) {
  // Counts a line once if it contains needle anywhere, so a short needle also matches longer
  // messages.
  int n = 0;
  for (auto& l : lines)
    if (l.find(needle) != std::string::npos) n++;
  return n;
}

}  // namespace s7
