// A rig for the DCN 2.1 and 3.0 hub blocks: the DCN 2.0 pipe rig's
// register file, hub model and context, with the DCN 2.1 host-VM model on
// the same registers and a Display Core record for the debug options.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_hub.h"
#include "sim/gpu/display/dcn21_hub_model.h"
#include "tests/dc/dcn20_pipe_rig.h"

namespace dcnhub {

namespace r20 = orv::regs::dcn20;
namespace r21 = orv::regs::dcn21;
namespace r30 = orv::regs::dcn30;
using orv::u32;
using dcn20pipe::kSeg2;

class HubTest : public dcn20pipe::Dcn20PipeTest {
 protected:
  sim::Dcn21HubModel hvm{regs, kSeg2};
  orv::dc core{};

  void SetUp() override {
    Dcn20PipeTest::SetUp();
    core.ctx = &ctx;
    ctx.dc = &core;
  }
  static constexpr u32 hubp(int inst, u32 rel) { return r20::hubp_reg(kSeg2, u32(inst), rel); }
  static constexpr u32 hubbub(u32 rel) { return r20::hubbub_reg(kSeg2, rel); }
  // The registers written since the log was cleared, in order, repeats kept.
  std::vector<u32> written() const {
    std::vector<u32> out;
    for (const auto& w : cgs.writes) out.push_back(w.first);
    return out;
  }
  // The last value written to a register (the register's value otherwise).
  u32 last(u32 dword) const {
    const auto all = writes_to(dword);
    return all.empty() ? peek(dword) : all.back();
  }
};

}  // namespace dcnhub
