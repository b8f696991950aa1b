// A register file for the DCN 3.0 colour-block tests: every register reads
// back its last write (0 before), a test may answer chosen registers
// itself (status fields), and every write and read is logged in order.
// The blocks run on a bare simulated machine so their debug lines reach
// the board; a Display Core object carries the options they read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace cm3test {

struct ColorRegs {
  orv::zeduve_cgs_device cgs{};
  std::map<orv::u32, orv::u32> regs;
  std::vector<std::pair<orv::u32, orv::u32>> writes;
  std::vector<orv::u32> reads;
  // Answers a read of a register in place of the stored value.
  std::map<orv::u32, std::function<orv::u32(orv::u32 stored)>> answer;
};

inline ColorRegs* regs_of(orv::zeduve_cgs_device* cgs) { return reinterpret_cast<ColorRegs*>(cgs); }

inline orv::u32 color_read(orv::zeduve_cgs_device* cgs, orv::u32 offset) {
  ColorRegs* f = regs_of(cgs);
  f->reads.push_back(offset);
  const orv::u32 stored = f->regs.count(offset) ? f->regs[offset] : 0;
  auto a = f->answer.find(offset);
  return a != f->answer.end() ? a->second(stored) : stored;
}

inline void color_write(orv::zeduve_cgs_device* cgs, orv::u32 offset, orv::u32 value) {
  ColorRegs* f = regs_of(cgs);
  f->regs[offset] = value;
  f->writes.emplace_back(offset, value);
}

inline constexpr orv::zeduve_cgs_ops kColorOps = {.read_register = color_read, .write_register = color_write};

class ColorTest : public dctest::DcMachineTest {
 protected:
  ColorRegs fake;
  orv::dc_context ctx{};
  std::unique_ptr<orv::dc> core = std::make_unique<orv::dc>();
  void SetUp() override {
    DcMachineTest::SetUp();
    ASSERT_EQ(static_cast<void*>(&fake.cgs), static_cast<void*>(&fake)) << "hooks cast back";
    fake.cgs.ops = &kColorOps;
    ctx.cgs_device = &fake.cgs;
    ctx.dce_version = orv::DCN_VERSION_3_0;
    ctx.dc = core.get();
  }
  orv::u32 reg(orv::u32 abs) { return fake.regs.count(abs) ? fake.regs[abs] : 0; }
  static orv::u32 field(orv::u32 value, orv::dc_reg_field f) { return (value & f.mask) >> f.shift; }
  // Writes to one register, in order.
  std::vector<orv::u32> writes_to(orv::u32 abs) const {
    std::vector<orv::u32> v;
    for (const auto& w : fake.writes)
      if (w.first == abs) v.push_back(w.second);
    return v;
  }
  // The registers written, in order (repeats kept).
  std::vector<orv::u32> written_regs() const {
    std::vector<orv::u32> v;
    for (const auto& w : fake.writes) v.push_back(w.first);
    return v;
  }
  // Answers a register with a fixed value.
  void answer(orv::u32 abs, orv::u32 value) {
    fake.answer[abs] = [value](orv::u32) { return value; };
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

}  // namespace cm3test
