// A small SMU for the Zeda12 and Zeda20 back ends: a fake SMU manager that
// answers the firmware's messages from a script (DPM levels, clock ranges,
// the feature mask, serial number, current clocks), keeps the tables the
// back end uploads and hands out the ones it downloads, and a register map
// behind the device's indirect register path for the THM block and the
// PCIe port registers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "tests/powerkit/pk_fixture.h"
#include "tests/support/call_ref.h"

namespace zrig {

namespace pk = orv::pk;
using orv::u32;

constexpr uint32_t kNone = 0xdeadbeef;   // a message sent without parameter

struct Msg {
  uint16_t id;
  uint32_t param;
  bool operator==(const Msg& o) const { return id == o.id && param == o.param; }
};
inline std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << "{0x" << std::hex << m.id << ", 0x" << m.param << std::dec << "}";
}

struct Smu {
  std::vector<Msg> sent;
  std::map<uint16_t, int> fail;            // message -> code it fails with
  std::map<uint16_t, uint32_t> answers;    // message -> fixed answer
  std::map<uint32_t, std::vector<uint32_t>> levels;   // clock id -> MHz levels
  std::map<uint32_t, uint32_t> level_count;           // clock id -> count reported (default: levels size)
  std::map<uint32_t, uint32_t> ac_max, ac_min, dc_max, current;   // by clock id
  uint64_t allowed = 0, enabled = 0;
  uint64_t smu_supports = ~0ull;           // what EnableAllSmuFeatures switches on (within the allowed)
  std::map<uint32_t, std::vector<uint8_t>> tables;     // by id, what a download gives
  std::map<uint32_t, std::vector<uint8_t>> uploaded;   // by id, last upload
  std::vector<std::pair<uint32_t, bool>> transfers;   // id, download
  std::map<uint32_t, int> table_fail;
  uint32_t answer = 0;
  std::function<void(uint16_t, uint32_t)> on_send;   // runs after each accepted message

  uint32_t respond(uint16_t id, uint32_t p) {
    const uint32_t clock = p >> 16;
    switch (id) {
      case 0x4: allowed = (allowed & ~0xffffffffull) | p; break;
      case 0x5: allowed = (allowed & 0xffffffffull) | uint64_t(p) << 32; break;
      case 0x6: enabled = allowed & smu_supports; break;
      case 0x7: enabled = 0; break;
      case 0x8: enabled |= p; break;
      case 0x9: enabled |= uint64_t(p) << 32; break;
      case 0xA: enabled &= ~uint64_t(p); break;
      case 0xB: enabled &= ~(uint64_t(p) << 32); break;
      case 0xC: return uint32_t(enabled);
      case 0xD: return uint32_t(enabled >> 32);
      case 0x2a: return ac_min[clock];
      case 0x2b: return ac_max[clock];
      case 0x54: return dc_max[clock];
      case 0x2d: return current[clock];
      case 0x2c: {
        const auto& l = levels[clock];
        if ((p & 0xffff) == 0xff) return level_count.count(clock) ? level_count[clock] : uint32_t(l.size());
        return (p & 0xffff) < l.size() ? l[p & 0xffff] : 0;
      }
      default: break;
    }
    auto a = answers.find(id);
    return a != answers.end() ? a->second : 0;
  }
  int send(uint16_t id, uint32_t p) {
    sent.push_back({id, p});
    auto f = fail.find(id);
    if (f != fail.end()) return f->second;
    answer = respond(id, p);
    if (on_send) on_send(id, p);
    return 0;
  }
  std::vector<Msg> of(uint16_t id) const {
    std::vector<Msg> v;
    for (const auto& m : sent)
      if (m.id == id) v.push_back(m);
    return v;
  }
  bool got(uint16_t id) const { return !of(id).empty(); }
};
inline Smu* smu = nullptr;

inline int fake_send(pk::pp_hwmgr*, uint16_t msg) { return smu->send(msg, kNone); }
inline int fake_send_param(pk::pp_hwmgr*, uint16_t msg, uint32_t p) { return smu->send(msg, p); }
inline uint32_t fake_argument(pk::pp_hwmgr*) { return smu->answer; }
inline uint32_t table_size(uint16_t id, bool zeda20) {
  switch (id) {
    case 0: return zeda20 ? 1256 : 980;
    case 1: return 124;
    case 6: return zeda20 ? 96 : 88;
    case 9: return 32;
    default: return 0;
  }
}
inline bool g_zeda20 = false;
inline int fake_table(pk::pp_hwmgr*, uint8_t* table, uint16_t id, bool read) {
  smu->transfers.push_back({id, read});
  auto f = smu->table_fail.find(id);
  if (f != smu->table_fail.end()) return f->second;
  const uint32_t n = table_size(id, g_zeda20);
  if (read) {
    auto& t = smu->tables[id];
    t.resize(n);
    memcpy(table, t.data(), n);
  } else {
    smu->uploaded[id].assign(table, table + n);
  }
  return 0;
}
inline const pk::pp_smumgr_funcs kFakeSmu = {
    .name = "fake_smu",
    .get_argument = fake_argument,
    .send_msg_to_smc = fake_send,
    .send_msg_to_smc_with_parameter = fake_send_param,
    .smc_table_manager = fake_table,
};

// The registers behind the indirect path (dword index) and the PCIe port.
struct Regs {
  std::map<uint32_t, uint32_t> regs;
  std::vector<uint32_t> writes;
  std::map<uint32_t, uint32_t> port;
};
inline Regs* regs = nullptr;
inline uint32_t rreg(orv::zeduve_device*, uint32_t byte) { return regs->regs[byte / 4]; }
inline void wreg(orv::zeduve_device*, uint32_t byte, uint32_t v) {
  regs->writes.push_back(byte / 4);
  regs->regs[byte / 4] = v;
}
inline uint32_t port_rreg(orv::zeduve_device*, uint32_t reg) { return regs->port[reg]; }

inline const uint32_t kThm[1] = {0x16600};
inline const uint32_t kSmuio[2] = {0x16800, 0x16A00};
constexpr uint32_t kThmBase = 0x16600;

// A bare device with the fake SMU and registers, on chip `chip`.
struct Base {
  Smu s;
  Regs r;
  pkt::Bare b;
  std::vector<uint8_t> smc;
  explicit Base(uint32_t chip, uint32_t smc_bytes) : b(orv::ZEDUVE_FAMILY_AI, chip), smc(smc_bytes, 0) {
    smu = &s;
    regs = &r;
    g_zeda20 = chip == orv::CHIP_ZEDA20;
    b.hw->smumgr_funcs = &kFakeSmu;
    b.hw->usec_timeout = 1000;
    b.adev->rmmio_size = 0;
    b.adev->pcie_rreg = rreg;
    b.adev->pcie_wreg = wreg;
    b.adev->pciep_rreg = port_rreg;
    b.adev->reg_offset[orv::THM_HWIP][0] = kThm;
    b.adev->reg_offset[orv::SMUIO_HWIP][0] = kSmuio;
    b.adev->pm.pcie_gen_mask = 0x70000;   // up to generation 3 (code 2)
    b.adev->pm.pcie_mlw_mask = 0x3f0000;  // up to x16 (code 6)
  }
  ~Base() {
    smu = nullptr;
    regs = nullptr;
  }
  pk::pp_hwmgr* hw() { return b.hw; }
  uint32_t thm(uint32_t off) { return r.regs[kThmBase + off]; }
  void set_thm(uint32_t off, uint32_t v) { r.regs[kThmBase + off] = v; }
  bool wrote_thm(uint32_t off) const {
    for (uint32_t w : r.writes)
      if (w == kThmBase + off) return true;
    return false;
  }
};

// Runs `fn` on a machine and gives back the lines it printed.
inline std::vector<std::string> printed(orvtest::CallRef<void()> fn) {
  return pkt::on_machine(fn);
}
inline bool has_line(const std::vector<std::string>& lines, const std::string& needle) {
  return pkt::count_lines(lines, needle) > 0;
}

}  // namespace zrig
