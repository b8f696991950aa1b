// A rig for the DCN 2.0 sequencer's own operations: a Display Core object
// with a sequencer over a register file (register numbers and fields of
// the rig's own choosing, as a pool hands them in), a pool of recording
// test doubles for the blocks the sequencer drives, and one event log that
// every double writes to, so a test reads the order of the calls.
//
// The register file gates a power domain when its configuration register
// asks for it: the status register follows the gate bit unless a test
// freezes it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dchubbub.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "sim/gpu/register_file.h"
#include "sim/os/kernel.h"
#include "tests/dc/dc_machine.h"

namespace dcn20hwseq {

// Register numbers (dwords) of the rig's sequencer record.
constexpr orv::u32 kIpRequest = 0x100;
// These are dword numbers, while the register file counts in bytes, so they are multiplied by 4 on
// access. The blocks are spaced so that no domain index runs into the next one: domain 16 has its
// configuration at 0x210 and its status at 0x250.
constexpr orv::u32 kPgConfig = 0x200;   // + domain
constexpr orv::u32 kPgStatus = 0x240;   // + domain
constexpr orv::u32 kVga = 0x280;        // + display - 1
constexpr orv::u32 kRefclk = 0x290;
constexpr orv::u32 kGlobalTimer = 0x291;
constexpr orv::u32 kUsDiv = 0x292;
constexpr orv::u32 kMsDiv = 0x293;
constexpr orv::u32 kDispclkChange = 0x294;
constexpr orv::u32 kRbbmTimeout = 0x295;
constexpr orv::u32 kRbbmTimeout2 = 0x296;

// Fields: force-on bit 0, gate bit 8, status bits 24-25, IP request bit 0,
// timer reference divider bits 0-3 and enable bit 12.
constexpr orv::u32 kForceOn = 1u << 0;
constexpr orv::u32 kGate = 1u << 8;
constexpr orv::u32 kStatusShift = 24;
constexpr orv::u32 kTimerEnable = 1u << 12;

// Domains with a configuration register on DCN 2.0: all but the sixth
// pipe's (10 and 11).
inline bool dcn20_has_config(int d) { return d != 10 && d != 11 && (d < 12 || d >= 16); }

// The predicate decides which domains get a configuration register, so one helper can describe
// pools of different sizes. The record is cleared first, and whatever is not assigned afterwards
// keeps register number 0.
inline void fill_record(orv::dcn_hwseq_reg_record* r, bool (*has_config)(int)) {
  *r = {};
  r->DC_IP_REQUEST_CNTL = kIpRequest;
  for (int d = 0; d < orv::DCN_HWSEQ_PG_DOMAINS; ++d) {
    // Domains 12 to 15 get neither register. Domains 10 and 11 are different under
    // dcn20_has_config: they have a status register but no configuration register.
    if (d >= 12 && d < 16) continue;
    if (has_config(d)) r->DOMAIN_PG_CONFIG[d] = kPgConfig + orv::u32(d);
    r->DOMAIN_PG_STATUS[d] = kPgStatus + orv::u32(d);
  }
  for (int i = 0; i < orv::DCN_HWSEQ_VGA_DISPLAYS; ++i) r->DVGA_CONTROL[i] = kVga + orv::u32(i);
  r->REFCLK_CNTL = kRefclk;
  r->DCHUBBUB_GLOBAL_TIMER_CNTL = kGlobalTimer;
  r->MICROSECOND_TIME_BASE_DIV = kUsDiv;
  r->MILLISECOND_TIME_BASE_DIV = kMsDiv;
  r->DISPCLK_FREQ_CHANGE_CNTL = kDispclkChange;
  r->RBBMIF_TIMEOUT_DIS = kRbbmTimeout;
  r->RBBMIF_TIMEOUT_DIS_2 = kRbbmTimeout2;
}

// Each shift and mask pair must describe the same bits, and the masks are already in place: the
// status field has shift 24 and mask 0x03000000. A mismatch would make the sequencer read or
// change neighbouring bits.
inline void fill_fields(orv::dcn_hwseq_field_shift* s, orv::dcn_hwseq_field_mask* m) {
  *s = {};
  *m = {};
  s->IP_REQUEST_EN = 0, m->IP_REQUEST_EN = 1u;
  s->DOMAIN_POWER_FORCEON = 0, m->DOMAIN_POWER_FORCEON = kForceOn;
  s->DOMAIN_POWER_GATE = 8, m->DOMAIN_POWER_GATE = kGate;
  s->DOMAIN_PGFSM_PWR_STATUS = kStatusShift, m->DOMAIN_PGFSM_PWR_STATUS = 3u << kStatusShift;
  s->DCHUBBUB_GLOBAL_TIMER_REFDIV = 0, m->DCHUBBUB_GLOBAL_TIMER_REFDIV = 0xFu;
  s->DCHUBBUB_GLOBAL_TIMER_ENABLE = 12, m->DCHUBBUB_GLOBAL_TIMER_ENABLE = kTimerEnable;
}

// The rig's one log of block calls, in order.
inline std::vector<std::string>& events() {
  static std::vector<std::string> log;
  return log;
}
inline void ev(const std::string& e) { events().push_back(e); }

// Stands between the sequencer and the register file and keeps every access in order, so a test
// can check which registers were written, with what value and how often one was polled.
struct Cgs {
  orv::zeduve_cgs_device dev{};   // first: the context's CGS handle points here
  sim::RegisterFile* regs = nullptr;
  std::vector<std::pair<orv::u32, orv::u32>> writes;   // (dword, value) in order
  std::vector<orv::u32> reads;
};

inline orv::u32 cgs_read(orv::zeduve_cgs_device* d, orv::u32 dword) {
  // The cast is valid only while dev is the first member of Cgs, because the sequencer hands back
  // a pointer to dev and not to the record around it.
  Cgs* c = reinterpret_cast<Cgs*>(d);
  c->reads.push_back(dword);
  sim::g_kernel->device_access();
  // The sequencer passes dword numbers, the register file takes byte offsets: dword 0x240 is read
  // at 0x900, four bytes wide.
  return orv::u32(c->regs->mmio_read(dword * 4, 4));
}
inline void cgs_write(orv::zeduve_cgs_device* d, orv::u32 dword, orv::u32 value) {
  Cgs* c = reinterpret_cast<Cgs*>(d);
  // The write is noted before it takes effect, so it is already in the list when a write hook of
  // the register file changes another register in response.
  c->writes.push_back({dword, value});
  sim::g_kernel->device_access();
  c->regs->mmio_write(dword * 4, 4, value);
}
constexpr orv::zeduve_cgs_ops kCgsOps = {.read_register = cgs_read, .write_register = cgs_write};

// --- block doubles -----------------------------------------------------------

struct FakeTg {
  // Must stay the first member, since tg_of casts the base pointer back to the whole double. The
  // other members are the answers a test can set for the size, the OPP sources and the enabled
  // state.
  orv::timing_generator base{};
  bool enabled = false;
  orv::u32 width = 1920, height = 1080;
  orv::u32 num_opps = 1, opp0 = 0, opp1 = 0xF;
};
inline FakeTg* tg_of(orv::timing_generator* tg) { return reinterpret_cast<FakeTg*>(tg); }
inline std::string tg_name(orv::timing_generator* tg) { return "tg" + std::to_string(tg->inst); }

// The table starts out cleared, so operations not assigned below are null pointers. A test that
// reaches a further operation needs an entry here unless the sequencer checks the slot first. The
// lambdas capture nothing, which lets them convert to plain function pointers.
inline const orv::timing_generator_funcs& fake_tg_funcs() {
  static const orv::timing_generator_funcs f = [] {
    orv::timing_generator_funcs t{};
    // The queries answer from the double's members and write no event, so the log holds only
    // operations that change something.
    t.get_otg_active_size = [](orv::timing_generator* tg, orv::u32* w, orv::u32* h) {
      *w = tg_of(tg)->width;
      *h = tg_of(tg)->height;
      return true;
    };
    t.get_optc_source = [](orv::timing_generator* tg, orv::u32* n, orv::u32* s0, orv::u32* s1) {
      *n = tg_of(tg)->num_opps;
      *s0 = tg_of(tg)->opp0;
      *s1 = tg_of(tg)->opp1;
    };
    t.is_tg_enabled = [](orv::timing_generator* tg) { return tg_of(tg)->enabled; };
    t.lock = [](orv::timing_generator* tg) { ev(tg_name(tg) + ".lock"); };
    t.unlock = [](orv::timing_generator* tg) { ev(tg_name(tg) + ".unlock"); };
    t.tg_init = [](orv::timing_generator* tg) { ev(tg_name(tg) + ".tg_init"); };
    t.program_global_sync = [](orv::timing_generator* tg, int vready, int vstartup, int vupdate_offset,
                               int vupdate_width) {
      // The four numbers follow the argument order: ready, startup, update offset and update
      // width. Swapped arguments in the sequencer therefore show up in the text.
      ev(tg_name(tg) + ".global_sync " + std::to_string(vready) + " " + std::to_string(vstartup) + " " +
         std::to_string(vupdate_offset) + " " + std::to_string(vupdate_width));
    };
    t.set_vtg_params = [](orv::timing_generator* tg, const orv::dc_crtc_timing* timing, bool fp2) {
      ev(tg_name(tg) + ".vtg " + std::to_string(timing->h_total) + (fp2 ? " fp2" : ""));
    };
    t.set_dwb_source = [](orv::timing_generator* tg, orv::u32 inst) {
      ev(tg_name(tg) + ".dwb_source " + std::to_string(inst));
    };
    return t;
  }();
  return f;
}

struct FakeOpp {
  orv::output_pixel_processor base{};
};
inline const orv::opp_funcs& fake_opp_funcs() {
  static const orv::opp_funcs f = [] {
    orv::opp_funcs o{};
    // The event reads pattern, colour space, depth, then red, green and blue, then the size and
    // the offset, for example "opp0.dpg 1 2 3 0,0,0 1920x1080+0".
    o.opp_set_disp_pattern_generator = [](orv::output_pixel_processor* opp, orv::u32 pattern, orv::u32 cs,
                                          orv::u32 depth, const orv::tg_color* c, int w, int h, int offset) {
      ev("opp" + std::to_string(opp->inst) + ".dpg " + std::to_string(pattern) + " " + std::to_string(cs) + " " +
         std::to_string(depth) + " " + std::to_string(c->color_r_cr) + "," + std::to_string(c->color_g_y) + "," +
         std::to_string(c->color_b_cb) + " " + std::to_string(w) + "x" + std::to_string(h) + "+" +
         std::to_string(offset));
    };
    return o;
  }();
  return f;
}

// Keeps the last metadata attributes it was given and answers the status query with dmdata_done,
// which a test sets itself.
struct FakeHubp {
  orv::hubp base{};
  bool dmdata_done = false;
  orv::dc_dmdata_attributes attr{};
};
inline FakeHubp* hubp_of(orv::hubp* h) { return reinterpret_cast<FakeHubp*>(h); }
inline const orv::hubp_funcs& fake_hubp_funcs() {
  static const orv::hubp_funcs f = [] {
    orv::hubp_funcs o{};
    o.hubp_init = [](orv::hubp* h) { ev("hubp" + std::to_string(h->inst) + ".init"); };
    // Only one deadline field and one destination field are logged. They serve as markers: a test
    // gives them distinct values and sees whether the right pipe's parameters arrived. The other
    // two records are ignored.
    o.hubp_setup = [](orv::hubp* h, const orv::dml_dlg_regs* dlg, const orv::dml_ttu_regs*,
                      const orv::dml_rq_regs*, const orv::dml_pipe_dest_params* dest) {
      ev("hubp" + std::to_string(h->inst) + ".setup " + std::to_string(dlg->refcyc_h_blank_end) + " " +
         std::to_string(dest->vstartup_start));
    };
    o.dmdata_set_attributes = [](orv::hubp* h, const orv::dc_dmdata_attributes* a) {
      // Copied by value, so a test can still inspect the attributes after the caller's record is
      // gone.
      hubp_of(h)->attr = *a;
      ev("hubp" + std::to_string(h->inst) + ".dmdata_attr");
    };
    // Answers without an event, so a caller that polls it does not fill the log.
    o.dmdata_status_done = [](orv::hubp* h) { return hubp_of(h)->dmdata_done; };
    return o;
  }();
  return f;
}

inline const orv::dpp_funcs& fake_dpp_funcs() {
  static const orv::dpp_funcs f = [] {
    orv::dpp_funcs o{};
    o.dpp_reset = [](orv::dpp* d) { ev("dpp" + std::to_string(d->inst) + ".reset"); };
    return o;
  }();
  return f;
}

struct FakeMpc {
  orv::mpc base{};
};
// Two tables, one without set_bg_color, let a test choose whether the background colour operation
// exists. Both are built once and live until the program ends, so the doubles can keep pointers to
// them.
inline const orv::mpc_funcs& fake_mpc_funcs(bool with_bg) {
  static const orv::mpc_funcs with = [] {
    orv::mpc_funcs o{};
    o.mpc_init = [](orv::mpc*) { ev("mpc.init"); };
    o.set_bg_color = [](orv::mpc*, orv::tg_color* c, int id) {
      ev("mpc.bg " + std::to_string(c->color_r_cr) + "," + std::to_string(c->color_g_y) + "," +
         std::to_string(c->color_b_cb) + " mpcc" + std::to_string(id));
    };
    return o;
  }();
  static const orv::mpc_funcs without = [] {
    orv::mpc_funcs o{};
    o.mpc_init = [](orv::mpc*) { ev("mpc.init"); };
    return o;
  }();
  return with_bg ? with : without;
}

struct FakeHubbub {
  orv::hubbub base{};
  bool wm_result = false;
};
inline FakeHubbub* hubbub_of(orv::hubbub* h) { return reinterpret_cast<FakeHubbub*>(h); }
// Returns the table by value, unlike its neighbours, so a test can change single entries for
// itself. The caller must keep the copy alive as long as the double points at it, which the rig
// does with hubbub_funcs_rec.
inline orv::hubbub_funcs make_hubbub_funcs(bool with_compbuf) {
  orv::hubbub_funcs o{};
  // One value, the urgent watermark of set a, stands for the whole set in the event. " lower"
  // means that values may be reduced, " raise" that they may only go up. The returned wm_result is
  // the test's choice.
  o.program_watermarks = [](orv::hubbub* h, const orv::dcn_watermark_set* wm, unsigned int refclk_mhz,
                            bool safe_to_lower) {
    ev("hubbub.wm " + std::to_string(wm->a.urgent_ns) + " " + std::to_string(refclk_mhz) +
       (safe_to_lower ? " lower" : " raise"));
    return hubbub_of(h)->wm_result;
  };
  o.init_vm_ctx = [](orv::hubbub*, const orv::hubbub_virt_addr_config* c, int vmid) {
    ev("hubbub.vm " + std::to_string(vmid) + " " + std::to_string(c->page_table_start_addr) + " " +
       std::to_string(c->page_table_end_addr) + " " + std::to_string(c->page_table_block_size_in_bytes) + " " +
       std::to_string(c->page_table_depth) + " " + std::to_string(c->page_table_base_addr));
  };
  // The aperture comes first in the event, then the page table, then the default page. The result
  // is always 2, so a test can check that the sequencer passes on what it got.
  o.init_dchub_sys_ctx = [](orv::hubbub*, const orv::hubbub_phys_addr_config* c) {
    ev("hubbub.sys " + std::to_string(c->system_aperture.fb_top) + " " +
       std::to_string(c->system_aperture.fb_offset) + " " + std::to_string(c->system_aperture.fb_base) + " " +
       std::to_string(c->system_aperture.agp_top) + " " + std::to_string(c->system_aperture.agp_bot) + " " +
       std::to_string(c->system_aperture.agp_base) + " " + std::to_string(c->gart_config.page_table_start_addr) +
       " " + std::to_string(c->gart_config.page_table_end_addr) + " " +
       std::to_string(c->gart_config.page_table_base_addr) + " " + std::to_string(c->page_table_default_page_addr));
    return 2;
  };
  // Without this the slot stays null, as on hardware without a compressed buffer to size, and the
  // sequencer's other path can be tested.
  if (with_compbuf)
    o.program_compbuf_size = [](orv::hubbub*, unsigned kb, bool safe) {
      ev("hubbub.compbuf " + std::to_string(kb) + (safe ? " lower" : " raise"));
    };
  o.slot19 = [](orv::hubbub*) { ev("hubbub.buffer_sizes"); };
  return o;
}

inline const orv::clk_mgr_funcs& fake_clk_funcs() {
  static const orv::clk_mgr_funcs f = [] {
    orv::clk_mgr_funcs o{};
    // Uses the same words, lower and raise, as the watermark event, which makes it easy to check
    // on which side of a clock change the watermarks are programmed.
    o.update_clocks = [](orv::clk_mgr*, orv::dc_state*, bool safe_to_lower) {
      ev(std::string("clk.update") + (safe_to_lower ? " lower" : " raise"));
    };
    o.init_clocks = [](orv::clk_mgr*) { ev("clk.init"); };
    return o;
  }();
  return f;
}

inline const orv::dccg_funcs& fake_dccg_funcs() {
  static const orv::dccg_funcs f = [] {
    orv::dccg_funcs o{};
    o.dccg_init = [](orv::dccg*) { ev("dccg.init"); };
    return o;
  }();
  return f;
}

struct FakeEnc {
  orv::stream_encoder base{};
};
inline const orv::stream_encoder_funcs& fake_enc_funcs(bool with_dmdata) {
  static const orv::stream_encoder_funcs with = [] {
    orv::stream_encoder_funcs o{};
    // Records the state, the HUBP number and the mode, for example "enc.dmdata on hubp2 mode1".
    // The second table has no operations at all and stands for an encoder without dynamic
    // metadata.
    o.set_dynamic_metadata = [](orv::stream_encoder*, bool enable, orv::u32 hubp, orv::dynamic_metadata_mode mode) {
      ev(std::string("enc.dmdata ") + (enable ? "on" : "off") + " hubp" + std::to_string(hubp) + " mode" +
         std::to_string(unsigned(mode)));
    };
    return o;
  }();
  static const orv::stream_encoder_funcs without{};
  return with_dmdata ? with : without;
}

// --- the rig -----------------------------------------------------------------

class HwseqRig : public dctest::DcMachineTest {
 protected:
  static constexpr int kPipes = 6;

  // Room for 0x1000 registers of four bytes. The highest number in use, 0x296, lies well inside.
  sim::RegisterFile regs{0x1000 * 4};
  Cgs cgs;
  bool freeze_status = false;   // the domains' status stops following the gates

  orv::dc_context ctx{};
  std::unique_ptr<orv::dc> dc = std::make_unique<orv::dc>();
  std::unique_ptr<orv::dc_state> state = std::make_unique<orv::dc_state>();
  orv::dce_hwseq hws{};
  orv::dcn_hwseq_reg_record rec{};
  orv::dcn_hwseq_field_shift shifts{};
  orv::dcn_hwseq_field_mask masks{};

  orv::resource_pool pool{};
  orv::resource_caps caps{};
  orv::resource_funcs pool_funcs{};
  FakeTg tgs[kPipes];
  FakeOpp opps[kPipes];
  FakeHubp hubps[kPipes];
  orv::dpp dpps[kPipes]{};
  FakeMpc mpc;
  FakeHubbub hubbub;
  orv::hubbub_funcs hubbub_funcs_rec{};
  orv::clk_mgr clk{};
  orv::dccg dccg{};

  void SetUp() override {
    // The base fixture comes first, because the register callbacks use the simulated kernel on
    // every access.
    DcMachineTest::SetUp();
    events().clear();
    cgs.regs = &regs;
    cgs.dev.ops = &kCgsOps;
    ctx.cgs_device = &cgs.dev;
    ctx.dce_version = orv::DCN_VERSION_2_0;
    // Context and Display Core point at each other, and code may start from either one, so both
    // links have to be set.
    ctx.dc = dc.get();
    dc->ctx = &ctx;
    dc->current_state = state.get();
    dc->hwseq = &hws;
    dc->res_pool = &pool;
    dc->clk_mgr = &clk;

    fill_record(&rec, dcn20_has_config);
    fill_fields(&shifts, &masks);
    hws.ctx = &ctx;
    // The sequencer object carries generic pointer types for its registers, shifts and masks. The
    // casts pass the rig's DCN records through them, and the members must outlive every call since
    // only pointers are stored.
    hws.regs = reinterpret_cast<const orv::dce_hwseq_registers*>(&rec);
    hws.shifts = reinterpret_cast<const orv::dce_hwseq_shift*>(&shifts);
    hws.masks = reinterpret_cast<const orv::dce_hwseq_mask*>(&masks);
    for (int d = 0; d < orv::DCN_HWSEQ_PG_DOMAINS; ++d) {
      // Installs one hook per domain, so the status follows right after the write. Writing 0x100
      // (gate bit set) to domain 3 at dword 0x203 puts 2 into the status field, so dword 0x243
      // reads 0x02000000. Clearing the gate bit brings it back to 0.
      regs.on_write(kPgConfig * 4 + orv::u32(d) * 4, [this, d](orv::u32, orv::u32 v, orv::u32) {
        // The poke goes straight into the register file and so does not appear among the recorded
        // writes. With freeze_status set the old status remains, which lets a test follow a wait
        // that never sees the expected value.
        if (!freeze_status) regs.poke((kPgStatus + orv::u32(d)) * 4, (v & kGate ? 2u : 0u) << kStatusShift);
      });
    }

    // The capability counts and the pool's own counts are separate fields and must match the
    // doubles that exist, otherwise a loop over them would meet null entries.
    caps.num_timing_generator = kPipes;
    caps.num_opp = kPipes;
    pool.res_cap = &caps;
    pool.funcs = &pool_funcs;
    pool.pipe_count = kPipes;
    pool.timing_generator_count = kPipes;
    // 100000 kHz is 100 MHz, a round number that makes derived values such as a reference clock in
    // MHz easy to check.
    pool.ref_clocks.dchub_ref_clock_inKhz = 100000;
    // Instance number and array index are equal for every block, and each timing generator reports
    // the OPP of the same index as its first source. A test that needs another mapping changes it
    // after SetUp.
    for (int i = 0; i < kPipes; ++i) {
      tgs[i].base.funcs = &fake_tg_funcs();
      tgs[i].base.inst = i;
      tgs[i].opp0 = orv::u32(i);
      pool.timing_generators[i] = &tgs[i].base;
      opps[i].base.funcs = &fake_opp_funcs();
      opps[i].base.inst = orv::u32(i);
      pool.opps[i] = &opps[i].base;
      hubps[i].base.funcs = &fake_hubp_funcs();
      hubps[i].base.inst = i;
      pool.hubps[i] = &hubps[i].base;
      dpps[i].funcs = &fake_dpp_funcs();
      dpps[i].inst = i;
      pool.dpps[i] = &dpps[i];
    }
    mpc.base.funcs = &fake_mpc_funcs(true);
    pool.mpc = &mpc.base;
    // The rig starts with the background colour operation but without the compressed buffer one. A
    // test that needs the other variant swaps the table.
    hubbub_funcs_rec = make_hubbub_funcs(false);
    hubbub.base.funcs = &hubbub_funcs_rec;
    pool.hubbub = &hubbub.base;
    clk.funcs = &fake_clk_funcs();
    dccg.funcs = &fake_dccg_funcs();
    pool.dccg = &dccg;
  }

  // Goes to the register file directly, so looking at a register in a test does not count as a
  // read by the sequencer.
  orv::u32 peek(orv::u32 dword) const { return regs.peek(dword * 4); }
  void poke(orv::u32 dword, orv::u32 v) { regs.poke(dword * 4, v); }
  // Keeps the order and lists a register again for each further write, so a test can compare the
  // complete sequence.
  std::vector<orv::u32> written_regs() const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes) out.push_back(w.first);
    return out;
  }
  std::vector<orv::u32> writes_to(orv::u32 dword) const {
    std::vector<orv::u32> out;
    for (const auto& w : cgs.writes)
      if (w.first == dword) out.push_back(w.second);
    return out;
  }
  // Counts repeated reads of one register, which shows how often a status was polled.
  int reads_of(orv::u32 dword) const {
    int n = 0;
    for (orv::u32 r : cgs.reads) n += r == dword;
    return n;
  }
  // Empties the three logs but leaves register contents and hooks alone. Calling it after a
  // preparing step means that only the operation under test is seen.
  void clear_io() {
    cgs.writes.clear();
    cgs.reads.clear();
    events().clear();
  }
};

}  // namespace dcn20hwseq
