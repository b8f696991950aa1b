// A rig for the DCN 3.0 output blocks (packet generator, audio formatter,
// stream and link encoders, writeback and its memory interface): a
// register file where every register reads back its last write (0
// before), chosen registers answered by the test (status fields), every
// write and read logged in order; the blocks run on a bare simulated
// machine so their warnings and debug lines reach the board.  The records
// come from the DCN 3.0 tables, as the pool hands them in.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/dc/dc_machine.h"
#include "tests/support/call_ref.h"

namespace dcn30out {

constexpr orv::u32 kSeg2 = 0x34C0;   // segment 2 of the display engine on the NV base tables

struct Regs {
  orv::zeduve_cgs_device cgs{};   // first: the blocks' CGS handle points here
  std::map<orv::u32, orv::u32> regs;
  std::vector<std::pair<orv::u32, orv::u32>> writes;
  std::vector<orv::u32> reads;
  std::map<orv::u32, std::function<orv::u32(orv::u32 stored)>> answer;
};

inline Regs* regs_of(orv::zeduve_cgs_device* cgs) { return reinterpret_cast<Regs*>(cgs); }

inline orv::u32 rig_read(orv::zeduve_cgs_device* cgs, orv::u32 dword) {
  Regs* f = regs_of(cgs);
  f->reads.push_back(dword);
  const orv::u32 stored = f->regs.count(dword) ? f->regs[dword] : 0;
  auto a = f->answer.find(dword);
  return a != f->answer.end() ? a->second(stored) : stored;
}

inline void rig_write(orv::zeduve_cgs_device* cgs, orv::u32 dword, orv::u32 value) {
  Regs* f = regs_of(cgs);
  f->regs[dword] = value;
  f->writes.emplace_back(dword, value);
}

inline constexpr orv::zeduve_cgs_ops kRigOps = {.read_register = rig_read, .write_register = rig_write};

// A video-BIOS parser stand-in: records the encoder-control requests and
// answers the encoder-control and capability queries as told.
struct FakeBios {
  orv::dc_bios bios{};   // first: the encoders hand this pointer back
  orv::dc_vbios_funcs funcs{};
  std::vector<orv::bios_encoder_control> enc;
  orv::bios_parser_result enc_result = orv::BP_RESULT_OK;
  orv::bios_parser_result cap_result = orv::BP_RESULT_OK;
  orv::u32 cap_bits = 0;

  static FakeBios* of(orv::dc_bios* b) { return reinterpret_cast<FakeBios*>(b); }
  static orv::bios_parser_result encoder_control(orv::dc_bios* b, orv::bios_encoder_control* c) {
    of(b)->enc.push_back(*c);
    return of(b)->enc_result;
  }
  static orv::bios_parser_result get_encoder_cap_info(orv::dc_bios* b, orv::graphics_object_id,
                                                      orv::bios_encoder_cap* cap) {
    cap->bits = of(b)->cap_bits;
    return of(b)->cap_result;
  }
  FakeBios() {
    funcs.encoder_control = encoder_control;
    funcs.get_encoder_cap_info = get_encoder_cap_info;
    bios.funcs = &funcs;
  }
};

class Dcn30OutTest : public dctest::DcMachineTest {
 protected:
  Regs fake;
  FakeBios fb;
  orv::dc_context ctx{};
  std::unique_ptr<orv::dc> core = std::make_unique<orv::dc>();

  void SetUp() override {
    DcMachineTest::SetUp();
    ASSERT_EQ(static_cast<void*>(&fake.cgs), static_cast<void*>(&fake)) << "hooks cast back";
    static_assert(offsetof(FakeBios, bios) == 0);
    fake.cgs.ops = &kRigOps;
    ctx.cgs_device = &fake.cgs;
    ctx.dce_version = orv::DCN_VERSION_3_0;
    ctx.dc = core.get();
    ctx.dc_bios = &fb.bios;
  }
  orv::u32 reg(orv::u32 dword) const {
    auto it = fake.regs.find(dword);
    return it == fake.regs.end() ? 0 : it->second;
  }
  void poke(orv::u32 dword, orv::u32 v) { fake.regs[dword] = v; }
  static orv::u32 field(orv::u32 value, orv::u32 shift, orv::u32 mask) { return (value & mask) >> shift; }
  std::vector<orv::u32> writes_to(orv::u32 dword) const {
    std::vector<orv::u32> v;
    for (const auto& w : fake.writes)
      if (w.first == dword) v.push_back(w.second);
    return v;
  }
  std::vector<orv::u32> written_regs() const {
    std::vector<orv::u32> v;
    for (const auto& w : fake.writes) v.push_back(w.first);
    return v;
  }
  int reads_of(orv::u32 dword) const {
    int n = 0;
    for (orv::u32 r : fake.reads) n += r == dword;
    return n;
  }
  void answer(orv::u32 dword, orv::u32 value) {
    fake.answer[dword] = [value](orv::u32) { return value; };
  }
  void clear_log() {
    fake.writes.clear();
    fake.reads.clear();
  }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
};

}  // namespace dcn30out
