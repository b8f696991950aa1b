// A rig for the DCN 2.0 hub and timing blocks: a register file with the
// DCN 2.0 hub model on it, reached through a CGS device on a dc_context,
// with a log of the driver's writes; every access costs the device time a
// bus access costs.  The blocks get their register
// records from the DCN 2.0 tables, as the pool will hand them in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/register_file.h"
#include "sim/os/kernel.h"
#include "tests/dc/dc_machine.h"

namespace dcn20pipe {

namespace r = orv::regs::dcn20;
constexpr orv::u32 kSeg2 = r::DCN20_SEG2_BASE;

struct Cgs {
  orv::zeduve_cgs_device dev{};   // first: the block's CGS handle points here
  sim::RegisterFile* regs = nullptr;
  std::vector<std::pair<orv::u32, orv::u32>> writes;   // (dword, value) in order
  int reads = 0;
};

inline orv::u32 cgs_read(orv::zeduve_cgs_device* d, orv::u32 dword) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  ++c->reads;
  sim::g_kernel->device_access();   // an access costs device time, as on the bus
  return orv::u32(c->regs->mmio_read(dword * 4, 4));
}

inline void cgs_write(orv::zeduve_cgs_device* d, orv::u32 dword, orv::u32 value) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->writes.push_back({dword, value});
  sim::g_kernel->device_access();
  c->regs->mmio_write(dword * 4, 4, value);
}

constexpr orv::zeduve_cgs_ops kCgsOps = {.read_register = cgs_read, .write_register = cgs_write};

class Dcn20PipeTest : public dctest::DcMachineTest {
 protected:
  sim::RegisterFile regs{0x20000};
  sim::Dcn20Model model{regs, kSeg2};
  Cgs cgs;
  orv::dc_context ctx{};

  void SetUp() override {
    DcMachineTest::SetUp();
    cgs.regs = &regs;
    cgs.dev.ops = &kCgsOps;
    ctx.cgs_device = &cgs.dev;
    ctx.dce_version = orv::DCN_VERSION_2_0;
  }

  orv::u32 peek(orv::u32 dword) const { return regs.peek(dword * 4); }
  void poke(orv::u32 dword, orv::u32 v) { regs.poke(dword * 4, v); }
  // The values written to one register, in order.
  std::vector<orv::u32> writes_to(orv::u32 dword) const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes)
      if (w.first == dword) out.push_back(w.second);
    return out;
  }
  // The registers written, in order, with repeats collapsed.
  std::vector<orv::u32> write_order() const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes)
      if (out.empty() || out.back() != w.first) out.push_back(w.first);
    return out;
  }
  static orv::u32 field(orv::u32 v, orv::u32 shift, orv::u32 mask) { return (v & mask) >> shift; }
};

}  // namespace dcn20pipe
