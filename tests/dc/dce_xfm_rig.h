// A register file for the DCE pixel-path block tests (transform, output
// and input pixel processors, frame-buffer compressor): every register
// reads back its last write (0 before), a test may answer chosen registers
// itself (status bits, counters), and every write is logged in order.  The
// blocks run on a bare simulated machine so their messages reach the board.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace dcexfm {

struct Regs {
  orv::zeduve_cgs_device cgs{};
  std::map<orv::u32, orv::u32> regs;
  std::vector<std::pair<orv::u32, orv::u32>> writes;
  std::map<orv::u32, std::function<orv::u32(orv::u32 stored)>> answer;
  std::map<orv::u32, int> reads;
};

inline Regs* regs_of(orv::zeduve_cgs_device* cgs) { return reinterpret_cast<Regs*>(cgs); }

inline orv::u32 rig_read(orv::zeduve_cgs_device* cgs, orv::u32 offset) {
  Regs* f = regs_of(cgs);
  ++f->reads[offset];
  const orv::u32 stored = f->regs.count(offset) ? f->regs[offset] : 0;
  auto a = f->answer.find(offset);
  return a != f->answer.end() ? a->second(stored) : stored;
}

inline void rig_write(orv::zeduve_cgs_device* cgs, orv::u32 offset, orv::u32 value) {
  Regs* f = regs_of(cgs);
  f->regs[offset] = value;
  f->writes.emplace_back(offset, value);
}

inline constexpr orv::zeduve_cgs_ops kRigOps = {.read_register = rig_read, .write_register = rig_write};

class Rig : public dctest::DcMachineTest {
 protected:
  Regs fake;
  orv::dc_context ctx{};
  void SetUp() override {
    DcMachineTest::SetUp();
    ASSERT_EQ(static_cast<void*>(&fake.cgs), static_cast<void*>(&fake)) << "hooks cast back";
    fake.cgs.ops = &kRigOps;
    ctx.cgs_device = &fake.cgs;
    ctx.dce_version = orv::DCE_VERSION_11_0;
  }
  orv::u32 at(orv::u32 addr) { return fake.regs.count(addr) ? fake.regs[addr] : 0; }
  static orv::u32 field(orv::u32 value, orv::u32 shift, orv::u32 mask) { return (value & mask) >> shift; }
  std::vector<orv::u32> writes_to(orv::u32 addr) const {
    std::vector<orv::u32> v;
    for (const auto& w : fake.writes)
      if (w.first == addr) v.push_back(w.second);
    return v;
  }
  // The registers written, in order, with repeats collapsed.
  std::vector<orv::u32> write_order() const {
    std::vector<orv::u32> out;
    for (const auto& w : fake.writes)
      if (out.empty() || out.back() != w.first) out.push_back(w.first);
    return out;
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

// A field of a value, by its DCE 8 layout name (or another namespace's).
#define XFM_FIELD(value, name) ::dcexfm::Rig::field((value), ::orv::regs::dce8::name##__SHIFT, ::orv::regs::dce8::name##_MASK)
#define XFM_FIELD_NS(ns, value, name) ::dcexfm::Rig::field((value), ::orv::regs::ns::name##__SHIFT, ::orv::regs::ns::name##_MASK)

}  // namespace dcexfm
