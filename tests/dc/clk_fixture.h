// A Display Core rig for the clock managers: a fake register file behind a
// CGS device, a dc with its resource pool and current state, a new state
// with streams on pipes, a power bridge (version 2) and a DCCG that record
// what they are asked, and a DMCU that records its PSR wait loop.  Every
// event goes into one ordered trace.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/clk_mgr/dcn20/dcn20_clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/dc/dc_machine.h"

namespace clkfix {

namespace r = orv::regs::clk;

// Holds the hub that every fake callback works through. The callbacks are plain functions without
// captured state, so they reach the live Rig through a global pointer. A test sets clocks and
// streams in the new state, runs the clock code against the wired context, and then inspects the
// trace. Register writes, power bridge calls and DCCG calls share that trace, so a test can check
// their order across all three.
struct Rig;
// Set by the constructor and cleared by the destructor, so only one Rig may be alive at a time: a
// second one would take over the pointer and then null it when destroyed.
inline Rig* g_rig = nullptr;

// The members point at each other (dc at pool, ctx at cgs), so the object must stay where it was
// built. The unique_ptr members and the declared destructor leave it neither copyable nor movable.
struct Rig {
  orv::zeduve_cgs_device cgs{};
  // Keyed by register offset. An offset nobody has written reads as 0, because the lookup inserts
  // a zero entry.
  std::map<orv::u32, orv::u32> regs;
  std::vector<std::string> trace;
  bool dentist_done = true;   // the DENTIST's change-done flags read as set
  // The SMU's display mailbox: busy for this many response reads after a
  // message, then this result; the reply is the parameter unless set.
  int smu_busy_reads = 0;
  // A busy mailbox reads as 0, so a result of 0 here looks the same to the driver as one that
  // never finishes.
  orv::u32 smu_result = 1;
  orv::u32 smu_reply = 0;

  orv::dc_context ctx{};
  orv::dc dc{};
  orv::resource_pool pool{};
  // dc.current_state borrows this pointer. A test that replaces the object must also set
  // dc.current_state again.
  std::unique_ptr<orv::dc_state> current = std::make_unique<orv::dc_state>();
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::dc_stream_state streams[6]{};
  orv::dc_link links[2]{};

  orv::pp_smu_funcs pp{};
  // Written by update_dpp_dto and read back by get_pipe_dppclk_khz, so a test can preset a pipe's
  // earlier rate here.
  int dccg_pipe_khz[6] = {};
  // Stays -1 until set_ref_dppclk is called, which tells "not asked" from a request for 0.
  int ref_dppclk = -1;
  int fifo_level = -1;        // what every stream encoder reports; -1: not offered
  orv::clk_mgr_dccg_ops dccg_ops{};
  orv::dmcu dmcu{};
  orv::dmcu_funcs dmcu_funcs{};
  bool dmcu_ready = true;

  Rig() {
    g_rig = this;
    cgs.ops = &kOps;
    ctx.cgs_device = &cgs;
    ctx.dc = &dc;
    ctx.asic_id.chip_family = 143;
    ctx.asic_id.hw_internal_rev = 1;
    dc.ctx = &ctx;
    dc.res_pool = &pool;
    dc.current_state = current.get();
    pool.pipe_count = 6;
    pool.timing_generator_count = 6;
    pool.pp_smu = &pp;
    pool.dmcu = &dmcu;
    pp.ctx.ver = orv::PP_SMU_VER_2;
    // The bridge callbacks trace the number exactly as it arrives, with no unit conversion, and
    // report OK through note().
    auto& v2 = pp.v2;
    v2.set_display_count = [](orv::pp_smu*, int n) { return note("display_count " + std::to_string(n)); };
    v2.set_hard_min_dcfclk = [](orv::pp_smu*, int m) { return note("hard_min_dcfclk " + std::to_string(m)); };
    v2.set_min_deep_sleep_dcfclk = [](orv::pp_smu*, int m) { return note("min_ds_dcfclk " + std::to_string(m)); };
    v2.set_hard_min_uclk = [](orv::pp_smu*, int m) { return note("hard_min_uclk " + std::to_string(m)); };
    v2.set_hard_min_socclk = [](orv::pp_smu*, int m) { return note("hard_min_socclk " + std::to_string(m)); };
    v2.set_pme_workaround = [](orv::pp_smu*) { return note("pme"); };
    v2.set_voltage_by_clock = [](orv::pp_smu*, orv::pp_smu_nv_clock_id id, int m) {
      return note("voltage " + std::to_string(id) + " " + std::to_string(m));
    };
    v2.set_pstate_handshake_support = [](orv::pp_smu*, bool s) { return note(std::string("pstate ") + (s ? "1" : "0")); };
    dccg_ops.set_ref_dppclk = [](orv::dccg*, int khz) {
      g_rig->ref_dppclk = khz;
      g_rig->trace.push_back("ref_dppclk " + std::to_string(khz));
    };
    dccg_ops.get_pipe_dppclk_khz = [](orv::dccg*, int pipe) { return g_rig->dccg_pipe_khz[pipe]; };
    dccg_ops.update_dpp_dto = [](orv::dccg*, int inst, int khz) {
      g_rig->dccg_pipe_khz[inst] = khz;
      g_rig->trace.push_back("dto " + std::to_string(inst) + " " + std::to_string(khz));
    };
    dccg_ops.set_fifo_errdet_ovr_en = [](orv::dccg*, bool en) { g_rig->trace.push_back(en ? "ovr on" : "ovr off"); };
    dccg_ops.otg_add_pixel = [](orv::dccg*, orv::u32 otg) { g_rig->trace.push_back("add " + std::to_string(otg)); };
    dccg_ops.otg_drop_pixel = [](orv::dccg*, orv::u32 otg) { g_rig->trace.push_back("drop " + std::to_string(otg)); };
    // The pipe is ignored, so every pipe reports the same level.
    dccg_ops.get_fifo_cal_average_level = [](orv::pipe_ctx*) { return g_rig->fifo_level; };
    // The OTG number is the pipe index, so "add 2" in the trace means the stream on pipe 2.
    dccg_ops.otg_inst = [](orv::pipe_ctx* p) { return static_cast<orv::u32>(p->pipe_idx); };
    dmcu_funcs.is_dmcu_initialized = [](orv::dmcu*) { return g_rig->dmcu_ready; };
    dmcu_funcs.psr_wait_loop = [](orv::dmcu*, unsigned int n) { g_rig->trace.push_back("psr_wait " + std::to_string(n)); };
    dmcu.funcs = &dmcu_funcs;
    // Only the new state's pipes are numbered; a test that uses pipes of the current state sets
    // their indices itself.
    for (int i = 0; i < 6; i++) state->res_ctx.pipe_ctx[i].pipe_idx = static_cast<orv::u8>(i);
    for (int i = 0; i < 2; i++) links[i].link_index = static_cast<orv::u32>(i);
  }
  ~Rig() { g_rig = nullptr; }

  static orv::pp_smu_status note(const std::string& s) {
    g_rig->trace.push_back(s);
    return orv::PP_SMU_RESULT_OK;
  }

  // Puts stream i of the new state on pipe i.
  orv::dc_stream_state* add_stream(int pipe, orv::signal_type signal, bool dpms_off = false, int planes = 1) {
    // The stream slot follows the pipe, while the place in the state's list follows the order of
    // calls. Adding pipe 3 and then pipe 1 gives a list of streams[3], streams[1]. The pipe must
    // be 0 to 5.
    orv::dc_stream_state* s = &streams[pipe];
    s->signal = signal;
    s->dpms_off = dpms_off;
    s->link = &links[0];
    const int n = state->stream_count++;
    state->streams[n] = s;
    state->stream_status[n].plane_count = planes;
    state->res_ctx.pipe_ctx[pipe].stream = s;
    return s;
  }

  // Returns a reference into the new state, so a test writes its requested clocks straight through
  // it.
  orv::dc_clocks& want() { return state->bw_ctx.bw.dcn.clk; }

  std::string joined() const {
    std::string s;
    for (const std::string& t : trace) s += (s.empty() ? "" : ", ") + t;
    return s;
  }
  // Finds the first event that starts with the needle, or -1. It is a prefix match: "display_count
  // 1" also finds "display_count 12".
  int index_of(const std::string& needle) const {
    for (size_t i = 0; i < trace.size(); i++)
      if (trace[i].find(needle) == 0) return static_cast<int>(i);
    return -1;
  }

  static orv::u32 read(orv::zeduve_cgs_device*, orv::u32 off) {
    // Each poll uses up one busy read. With smu_busy_reads at 2, two polls return 0 and the third
    // sees the stored result.
    if (off == r::mmMP1_SMN_C2PMSG_91 && g_rig->smu_busy_reads > 0) {
      g_rig->smu_busy_reads--;
      return 0;
    }
    orv::u32 v = g_rig->regs[off];
    // The flags are added to the returned value only; the stored register keeps what the driver
    // wrote.
    if (off == r::mmDENTIST_DISPCLK_CNTL && g_rig->dentist_done)
      v |= r::DENTIST_DISPCLK_CHG_DONE_MASK | r::DENTIST_DPPCLK_CHG_DONE_MASK;
    return v;
  }
  // Stores the value first, then reacts. A write to the message register completes the exchange at
  // once, so the driver must have written the parameter before it. Writes to the parameter and
  // response registers are stored without a trace entry.
  static void write(orv::zeduve_cgs_device*, orv::u32 off, orv::u32 v) {
    g_rig->regs[off] = v;
    if (off == r::mmDENTIST_DISPCLK_CNTL) {
      g_rig->trace.push_back("dentist disp " + std::to_string(v & r::DENTIST_DISPCLK_WDIVIDER_MASK) + " dpp " +
                             std::to_string((v & r::DENTIST_DPPCLK_WDIVIDER_MASK) >> r::DENTIST_DPPCLK_WDIVIDER_SHIFT));
    } else if (off == r::mmMP1_SMN_C2PMSG_67) {
      // Taken before the reply overwrites the same register two steps below.
      const orv::u32 param = g_rig->regs[r::mmMP1_SMN_C2PMSG_83];
      g_rig->trace.push_back("smu " + std::to_string(v) + " " + std::to_string(param));
      g_rig->regs[r::mmMP1_SMN_C2PMSG_91] = g_rig->smu_result;
      g_rig->regs[r::mmMP1_SMN_C2PMSG_83] = g_rig->smu_reply ? g_rig->smu_reply : param;
    } else if (off != r::mmMP1_SMN_C2PMSG_91 && off != r::mmMP1_SMN_C2PMSG_83) {
      g_rig->trace.push_back("w " + std::to_string(off));
    }
  }
  static constexpr orv::zeduve_cgs_ops kOps = {.read_register = read, .write_register = write};
};

}  // namespace clkfix
