// The bench of the CI DPM table tests: a bare Zuvadiv device whose CGS
// service is a small SMC of its own (MMIO registers in a map, 256 KB of
// big-endian SMC RAM behind window 0 with the CI auto-increment bit and
// behind the SMC space, a mailbox that answers 1 and records each message
// with its argument), an SMU 7 back-end record, version-0 tables the test
// fills on the hardware manager, and a video BIOS built by the fixtures.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace ci_rig {

namespace pk = orv::pk;
namespace r = orv::regs;
namespace a = sim::atom;
using orv::u16;
using orv::u32;
using orv::u8;

struct Msg {
  uint16_t id;
  u32 arg;
  bool operator==(const Msg& o) const { return id == o.id && arg == o.arg; }
};
inline std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << "{0x" << std::hex << m.id << ", 0x" << m.arg << std::dec << "}";
}

// ram_writes and msgs only grow, in the order things happened, and nothing here clears them. A
// test that cares about one step must compare against their sizes before it, or clear them itself.
struct Smc {
  std::map<u32, u32> plain;   // MMIO
  std::map<u32, u32> ind;     // SMC space past RAM
  std::vector<uint8_t> ram = std::vector<uint8_t>(r::SMU7_SMC_RAM_END);
  std::vector<Msg> msgs;
  std::vector<std::pair<u32, u32>> ram_writes;   // SMC RAM words written, either way
  u32 index0 = 0;

  // Rounds the address down to its dword, so 0x30002 reads the bytes 0x30000 to 0x30003, the
  // lowest one as the top byte. No bounds check here: the address must lie below SMU7_SMC_RAM_END,
  // which read() and write() test first.
  u32 word(u32 addr) const {
    addr &= ~3u;
    return u32(ram[addr]) << 24 | u32(ram[addr + 1]) << 16 | u32(ram[addr + 2]) << 8 | ram[addr + 3];
  }
  // Stores 0x11223344 as 11 22 33 44 from the lowest address up. It leaves ram_writes alone, so
  // words a test seeds this way don't count as written.
  void set_word(u32 addr, u32 v) {
    for (u32 i = 0; i < 4; i++) ram[(addr & ~3u) + i] = uint8_t(v >> (24 - 8 * i));
  }
  // Past RAM the map lookup inserts a zero for an address not written before, hence no const.
  u32 read(u32 addr) { return addr < r::SMU7_SMC_RAM_END ? word(addr) : ind[addr]; }
  void write(u32 addr, u32 v) {
    if (addr < r::SMU7_SMC_RAM_END) {
      // Logged under the aligned address, and again on a repeat, even with the same value.
      ram_writes.push_back({addr & ~3u, v});
      set_word(addr, v);
    } else {
      ind[addr] = v;
    }
  }
  // Matches the logged aligned address exactly: after a write to 0x30002 it is 0x30000 that counts
  // as written, and asking for 0x30002 gives false.
  bool written(u32 addr) const {
    for (auto& w : ram_writes)
      if (w.first == addr) return true;
    return false;
  }
  // Half-open, and judged by where a word starts: a word at 0x30000 is not found from 0x30002 on,
  // though it covers that byte.
  bool written_in(u32 from, u32 to) const {
    for (auto& w : ram_writes)
      if (w.first >= from && w.first < to) return true;
    return false;
  }
  std::vector<uint16_t> ids() const {
    std::vector<uint16_t> v;
    for (auto& m : msgs) v.push_back(m.id);
    return v;
  }
  // Works on single bytes, so a 16-bit field in the upper or lower half of a dword reads directly,
  // without the rounding word() does.
  uint16_t be16(u32 addr) const { return uint16_t(ram[addr] << 8 | ram[addr + 1]); }
  u32 be32(u32 addr) const { return u32(be16(addr)) << 16 | be16(addr + 2); }
  // The same bytes in the other order: 78 56 34 12 gives 0x12345678.
  u32 le32(u32 addr) const { return u32(ram[addr]) | u32(ram[addr + 1]) << 8 | u32(ram[addr + 2]) << 16 | u32(ram[addr + 3]) << 24; }
};
// The callbacks below reach the SMC through this pointer alone, so only one Rig may live at a
// time: a second would take it over, and its destructor would leave the first with null.
inline Smc* g = nullptr;

inline u32 f_rreg(orv::zeduve_cgs_device*, u32 reg) {
  // Reads through the index last written to window 0 and leaves that index where it is; other
  // registers come from the map, 0 if never written.
  if (reg == r::smu7_mmSMC_IND_DATA_0) return g->read(g->index0);
  return g->plain[reg];
}
inline void f_wreg(orv::zeduve_cgs_device*, u32 reg, u32 v) {
  if (reg == r::smu7_mmSMC_IND_INDEX_0) {
    g->index0 = v;
  } else if (reg == r::smu7_mmSMC_IND_DATA_0) {
    g->write(g->index0, v);
    // Steps after the store: with the bit set, index 0x30000 and two data writes fill 0x30000 and
    // 0x30004.
    if (g->plain[r::ci_mmSMC_IND_ACCESS_CNTL] & r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0) g->index0 += 4;
  } else if (reg == r::smu7_mmSMC_MESSAGE_0) {
    // The argument is taken at the moment the message arrives, so it has to be in its register
    // before the message is written.
    g->msgs.push_back({uint16_t(v), g->plain[r::smu7_mmSMC_MSG_ARG_0]});
    g->plain[r::smu7_mmSMC_RESP_0] = 1;
  } else {
    g->plain[reg] = v;
  }
}
inline u32 f_rind(orv::zeduve_cgs_device*, u32 space, u32 index) {
  return space == orv::CGS_IND_REG__SMC ? g->read(index) : 0;
}
inline void f_wind(orv::zeduve_cgs_device*, u32 space, u32 index, u32 v) {
  if (space == orv::CGS_IND_REG__SMC) g->write(index, v);
}
inline int f_fw(orv::zeduve_cgs_device*, u32, orv::cgs_firmware_info*) { return -22; }
// Filled by position, so the order must follow the members of zeduve_cgs_ops.
inline const orv::zeduve_cgs_ops kOps = {f_rreg, f_wreg, f_rind, f_wind, f_fw};

inline orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

template <typename T, typename E>
T* table(u32 n) {
  // T already holds one entry, so three rows need two more; the test on n keeps n - 1 from
  // wrapping at zero. The memory is zeroed and belongs to the caller, or to the Rig once hung on
  // its h.
  auto* t = static_cast<T*>(orv::kzalloc(sizeof(T) + (n ? n - 1 : 0) * sizeof(E), orv::GFP_KERNEL));
  t->count = decltype(t->count)(n);
  return t;
}
inline pk::phm_clock_voltage_dependency_table* dep(std::initializer_list<std::pair<u32, u32>> rows) {
  auto* t = table<pk::phm_clock_voltage_dependency_table, pk::phm_clock_voltage_dependency_record>(u32(rows.size()));
  u32 i = 0;
  for (auto& row : rows) t->entries[i++] = {row.first, row.second};
  return t;
}

// The SMC RAM addresses the firmware header names in every test.
inline constexpr u32 kDpm = 0x30000, kMcReg = 0x3C000, kArb = 0x3B000, kFuses = 0x3A000, kSoftRegs = 0x3F000;

// A bare Zuvadiv hardware manager with the manager's record.  Built and
// used inside a machine run.
struct Rig {
  Smc smc;
  orv::zeduve_device* adev = nullptr;
  orv::pci_dev pdev{};
  orv::zeduve_cgs_device cgs{};
  pk::pp_hwmgr h{};
  pk::smu7_hwmgr* d = nullptr;
  std::string image;
  uint8_t pptable[20] = {};

  explicit Rig(const a::Image& bios = a::Image{}, uint16_t device = 0x6649) {
    // Must precede any call through kOps, since the callbacks dereference g unchecked.
    g = &smc;
    adev = new orv::zeduve_device{};
    pdev.device = device;
    adev->pdev = &pdev;
    adev->family = orv::ZEDUVE_FAMILY_CI;
    adev->asic_type = orv::CHIP_ZUVADIV;
    // Kept as a member so the bytes handed to the parser outlive the atom context, which the
    // destructor body destroys.
    image = bios.build();
    adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
    cgs.ops = &kOps;
    cgs.adev = adev;
    h.adev = adev;
    h.device = &cgs;
    h.chip_family = orv::ZEDUVE_FAMILY_CI;
    h.chip_id = orv::CHIP_ZUVADIV;
    h.not_vf = true;
    h.usec_timeout = 50;
    h.smumgr_funcs = &pk::ci_smu_funcs;
    h.pp_table_version = 0;
    h.pp_table_image = pptable;
    h.pp_table_image_size = sizeof(pptable);
    h.dpm_level = pk::PP_LEVEL_AUTO;
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
    // Makes the mailbox look answered before the first message; the register would otherwise read
    // 0.
    smc.plain[r::smu7_mmSMC_RESP_0] = 1;
    EXPECT_EQ(pk::ci_smu_init(&h), 0);
    d = static_cast<pk::smu7_hwmgr*>(orv::kzalloc(sizeof(pk::smu7_hwmgr), orv::GFP_KERNEL));
    h.backend = d;
    // Valid only after ci_smu_init, which supplies the smu_backend that priv() casts.
    pk::ci_smumgr* p = priv();
    p->soft_regs_start = kSoftRegs;
    p->dpm_table_start = kDpm;
    p->mc_reg_table_start = kMcReg;
    p->arb_table_start = kArb;
    smc.set_word(r::SMU7_FIRMWARE_HEADER_LOCATION + r::SMU7_HEADER_PM_FUSE_TABLE, kFuses);
  }
  // Frees the tables a test hung on h; those left null are skipped by kfree. Each must come from
  // table(), dep() or kzalloc and sit under one pointer only, or it is freed twice.
  ~Rig() {
    orv::kfree(h.vddc_dependency_on_sclk);
    orv::kfree(h.vddc_dependency_on_mclk);
    orv::kfree(h.vddci_dependency_on_mclk);
    orv::kfree(h.mvdd_dependency_on_mclk);
    orv::kfree(h.cac_leakage_table);
    orv::kfree(h.vddc_phase_shed_limits_table);
    orv::kfree(h.uvd_clock_voltage_dependency_table);
    orv::kfree(h.vce_clock_voltage_dependency_table);
    orv::kfree(h.acp_clock_voltage_dependency_table);
    orv::kfree(h.ppm_parameter_table);
    orv::kfree(h.dyn_cac_dtp_table);
    orv::kfree(d);
    pk::ci_smu_fini(&h);
    orv::zeduve_atom_destroy(adev->mode_info.atom_context);
    delete adev;
    // Last, so that register access during the teardown above still finds the SMC.
    g = nullptr;
  }
  pk::ci_smumgr* priv() { return static_cast<pk::ci_smumgr*>(h.smu_backend); }
  pk::ci_smc_dpm_table& tab() { return priv()->smc_state_table; }

  void sclk(std::initializer_list<u32> clocks) { set(d->dpm_table.sclk, clocks); }
  void mclk(std::initializer_list<u32> clocks) { set(d->dpm_table.mclk, clocks); }
  // Replaces the list, each level enabled; levels past the new count keep their old contents. The
  // clocks must fit the levels array.
  static void set(pk::smu7_single_dpm_table& t, std::initializer_list<u32> clocks) {
    t.count = 0;
    for (u32 c : clocks) t.levels[t.count++] = {true, c, 0};
  }
  static void volts(pk::atomctrl_voltage_table& vt, std::initializer_list<uint16_t> mv, u32 smio_step = 0) {
    vt.count = 0;
    for (uint16_t v : mv) {
      vt.entries[vt.count].value = v;
      // A step of 2 gives 2, 4, 6 for three voltages; the default 0 gives every entry 0.
      vt.entries[vt.count].smio_low = smio_step * (vt.count + 1);
      vt.count++;
    }
  }
  // The ULV voltage of the VezerIvir table (its back-bias time).
  void ulv(uint16_t mv) {
    // Low byte first: 900 (0x0384) puts 0x84 in byte 15 and 0x03 in byte 16.
    pptable[15] = uint8_t(mv);
    pptable[16] = uint8_t(mv >> 8);
  }
};

// The lines are fetched after fn has finished, so a Rig built inside it is already gone, its
// teardown included.
inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program(fn);
  return m.board_lines();
}

// Counts lines, not occurrences: a line holding the needle twice adds one.
inline int count_lines(const std::vector<std::string>& lines, const std::string& needle) {
  int n = 0;
  for (auto& l : lines)
    if (l.find(needle) != std::string::npos) n++;
  return n;
}

}  // namespace ci_rig
