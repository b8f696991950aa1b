// A sparse fake register file on a dc_context for the GPIO and interrupt
// service tests: every access is logged as "rOFFSET" / "wOFFSET=VALUE"
// (hex), unwritten registers read as their preset value or 0.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/dc/dc_machine.h"

namespace gpiofake {

struct FakeRegs {
  orv::zeduve_cgs_device cgs{};
  std::map<orv::u32, orv::u32> regs;
  std::vector<std::string> ops;

  orv::u32 get(orv::u32 r) const {
    auto it = regs.find(r);
    return it == regs.end() ? 0 : it->second;
  }
  int writes_to(orv::u32 r) const {
    char p[16];
    std::snprintf(p, sizeof p, "w%X=", r);
    int n = 0;
    for (const std::string& o : ops) n += o.rfind(p, 0) == 0;
    return n;
  }
  std::string log() const {
    std::string s;
    for (const std::string& o : ops) s += (s.empty() ? "" : " ") + o;
    return s;
  }
};

inline FakeRegs* fake_of(orv::zeduve_cgs_device* cgs) { return reinterpret_cast<FakeRegs*>(cgs); }

inline orv::u32 fake_read(orv::zeduve_cgs_device* cgs, orv::u32 offset) {
  FakeRegs* f = fake_of(cgs);
  char b[16];
  std::snprintf(b, sizeof b, "r%X", offset);
  f->ops.push_back(b);
  return f->get(offset);
}

inline void fake_write(orv::zeduve_cgs_device* cgs, orv::u32 offset, orv::u32 value) {
  FakeRegs* f = fake_of(cgs);
  char b[32];
  std::snprintf(b, sizeof b, "w%X=%X", offset, value);
  f->ops.push_back(b);
  f->regs[offset] = value;
}

inline constexpr orv::zeduve_cgs_ops kFakeOps = {.read_register = fake_read, .write_register = fake_write};

// A machine with a context whose register access reaches the fake.
class FakeRegTest : public dctest::DcMachineTest {
 protected:
  FakeRegs fake;
  orv::dc_context ctx{};
  void SetUp() override {
    DcMachineTest::SetUp();
    fake.cgs.ops = &kFakeOps;
    ctx.cgs_device = &fake.cgs;
  }
};

}  // namespace gpiofake
