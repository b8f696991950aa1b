// A register file for the pixel-side DCN block tests: every register the
// blocks touch reads back its last write (0 before), a test may answer
// chosen registers itself (status bits), and every write is logged in
// order.  The blocks run on a bare simulated machine so their warnings
// and debug lines reach the board.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_reg_base_nv.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace pixtest {

// The absolute dword offset of segment 2 of the display block (its NV
// base table entry).
inline constexpr orv::u32 kSeg = 0x34C0;

struct PixRegs {
  orv::zeduve_cgs_device cgs{};
  std::map<orv::u32, orv::u32> regs;
  std::vector<std::pair<orv::u32, orv::u32>> writes;
  // Answers a read of a register in place of the stored value.
  std::map<orv::u32, std::function<orv::u32(orv::u32 stored)>> answer;
  int reads = 0;
};

inline PixRegs* pix_of(orv::zeduve_cgs_device* cgs) { return reinterpret_cast<PixRegs*>(cgs); }

inline orv::u32 pix_read(orv::zeduve_cgs_device* cgs, orv::u32 offset) {
  PixRegs* f = pix_of(cgs);
  ++f->reads;
  const orv::u32 stored = f->regs.count(offset) ? f->regs[offset] : 0;
  auto a = f->answer.find(offset);
  return a != f->answer.end() ? a->second(stored) : stored;
}

inline void pix_write(orv::zeduve_cgs_device* cgs, orv::u32 offset, orv::u32 value) {
  PixRegs* f = pix_of(cgs);
  f->regs[offset] = value;
  f->writes.emplace_back(offset, value);
}

inline constexpr orv::zeduve_cgs_ops kPixOps = {.read_register = pix_read, .write_register = pix_write};

class PixTest : public dctest::DcMachineTest {
 protected:
  PixRegs fake;
  orv::dc_context ctx{};
  void SetUp() override {
    DcMachineTest::SetUp();
    ASSERT_EQ(static_cast<void*>(&fake.cgs), static_cast<void*>(&fake)) << "hooks cast back";
    fake.cgs.ops = &kPixOps;
    ctx.cgs_device = &fake.cgs;
    ctx.dce_version = orv::DCN_VERSION_2_0;
  }
  orv::u32 reg(orv::u32 abs) { return fake.regs.count(abs) ? fake.regs[abs] : 0; }
  // A field of a register's last written value.
  static orv::u32 field(orv::u32 value, orv::u32 shift, orv::u32 mask) { return (value & mask) >> shift; }
  // Writes to one register, in order.
  std::vector<orv::u32> writes_to(orv::u32 abs) const {
    std::vector<orv::u32> v;
    for (const auto& w : fake.writes)
      if (w.first == abs) v.push_back(w.second);
    return v;
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

#define PIX_FIELD(value, name) \
  ::pixtest::PixTest::field((value), ::orv::regs::dcn20::name##__SHIFT, ::orv::regs::dcn20::name##_MASK)

}  // namespace pixtest
