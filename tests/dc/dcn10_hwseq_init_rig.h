// A rig for the DCN 1.0 sequencer's tables, cold start, power gating, VGA,
// pipe start-up reset, p-state check and hardware-state log: a `dc` whose
// pool holds recording fakes of every block the sequencer drives, the
// sequencer's own registers on a register file (with a small model of the
// power-gating status: a domain's status follows its gate field unless the
// test makes it stick), real DCN timing-generator records for the OTG
// read-back and a real DCN 1.0 hub arbiter record for its soft reset.
// Every fake call lands in one ordered event list as "block<inst>:op[:arg]".
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_optc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_hwseq_regs.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_optc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dccg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dpp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/mpc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_private.h"
#include "tests/dc/dcn20_pipe_rig.h"
#include "tests/support/call_ref.h"

namespace dcn10seq {

using orv::u32;
using orv::u8;

using Events = std::vector<std::string>;
// Global because the fakes' operations are captureless lambdas stored in plain function pointers
// and cannot carry a pointer to the running test. Dcn10SeqTest points it at its own vector in
// SetUp and nulls it in TearDown; while it is null, ev drops events silently.
inline std::vector<std::string>* g_events = nullptr;
inline void ev(const std::string& s) {
  if (g_events) g_events->push_back(s);
}
// Takes a long so that bools, enums and small integers share one spelling in events: true becomes
// "1", so a blank-bit call on hub 2 reads "hubp2:blank_bit:1".
inline std::string n(long v) { return std::to_string(v); }

// --- The sequencer's registers: dword numbers of this rig's own register map.
constexpr u32 kHwsBase = 0x6800;
// The registers, shifts and masks handed to the sequencer. Until init runs each register number is
// 0, so anything that uses the numbers, such as the write hooks in SetUp, has to come after
// Board::attach.
struct HwseqRegs {
  orv::dcn_hwseq_reg_record regs{};
  orv::dcn_hwseq_field_shift shift{};
  orv::dcn_hwseq_field_mask mask{};
  void init() {
    // Numbers are handed out consecutively, so inserting a register shifts the ones after it. The
    // sequence here runs from 0x6800 to 0x6820, and hws_writes only sees numbers below kHwsBase +
    // 0x100.
    u32 r = kHwsBase;
    regs.DC_IP_REQUEST_CNTL = r++;
    // One config and one status register per power domain, at equal indices: domain 3 has its
    // config at 0x6804 and its status at 0x680C. The write hook in SetUp relies on this pairing.
    for (int d = 0; d < 8; ++d) regs.DOMAIN_PG_CONFIG[d] = r++;
    for (int d = 0; d < 8; ++d) regs.DOMAIN_PG_STATUS[d] = r++;
    for (int i = 0; i < 4; ++i) regs.DVGA_CONTROL[i] = r++;
    regs.VGA_TEST_CONTROL = r++;
    regs.REFCLK_CNTL = r++;
    regs.DCHUBBUB_GLOBAL_TIMER_CNTL = r++;
    regs.DIO_MEM_PWR_CTRL = r++;
    regs.DCCG_GATE_DISABLE_CNTL = r++;
    regs.DCCG_GATE_DISABLE_CNTL2 = r++;
    regs.DCFCLK_CNTL = r++;
    regs.MPC_CRC_RESULT_GB = r++;
    regs.MPC_CRC_RESULT_C = r++;
    regs.MPC_CRC_RESULT_AR = r++;
    regs.DPP_TOP0_DPP_CRC_VAL_R_G = r++;
    regs.DPP_TOP0_DPP_CRC_VAL_B_A = r++;
    // Clears both tables first, so a field that is not set below has mask 0 and shift 0.
    // IP_REQUEST_EN relies on that for its shift, as only its mask is assigned.
    shift = {};
    mask = {};
    mask.IP_REQUEST_EN = 0x1;
    shift.DOMAIN_POWER_FORCEON = 0, mask.DOMAIN_POWER_FORCEON = 0x1;
    shift.DOMAIN_POWER_GATE = 8, mask.DOMAIN_POWER_GATE = 0x100;
    // The status is a two-bit field at the top of the register, so the gated value 2 is stored as
    // 0x80000000 and the powered value 0 as 0.
    shift.DOMAIN_PGFSM_PWR_STATUS = 30, mask.DOMAIN_PGFSM_PWR_STATUS = 0xC0000000;
    shift.VGA_MODE_ENABLE = 0, mask.VGA_MODE_ENABLE = 0x1;
    shift.VGA_TEST_ENABLE = 0, mask.VGA_TEST_ENABLE = 0x1;
    shift.VGA_TEST_RENDER_START = 8, mask.VGA_TEST_RENDER_START = 0x100;
    shift.DCHUBBUB_GLOBAL_TIMER_ENABLE = 12, mask.DCHUBBUB_GLOBAL_TIMER_ENABLE = 0x1000;
    shift.DCFCLK_GATE_DIS = 0, mask.DCFCLK_GATE_DIS = 0x1;
  }
};

// --- Blocks -------------------------------------------------------------------
struct FakeHubp {
  // Must stay the first member: the operations receive a pointer to base and fh casts it back to
  // the enclosing FakeHubp. The other Fake structs that are cast back depend on the same layout.
  orv::hubp base{};  // first
  orv::hubp_readback_state preset{};
  // Counts state reads, which leave no event, so a test can still tell whether the hub was read.
  int reads = 0;
};
inline FakeHubp* fh(orv::hubp* h) { return reinterpret_cast<FakeHubp*>(h); }
inline std::string hn(orv::hubp* h) { return "hubp" + n(h->inst) + ":"; }
// Each table is built by a lambda that runs once at initialization. Slots not assigned stay null
// from f{}, so code under test must either check a slot before calling it or have it filled here.
inline const orv::hubp_funcs kHubpFuncs = [] {
  orv::hubp_funcs f{};
  f.hubp_read_state = [](orv::hubp* h) {
    // The read overwrites the whole of h->state with the preset, so a test has to set preset; a
    // value put straight into state is lost at the next read.
    h->state = fh(h)->preset;
    fh(h)->reads++;
  };
  f.hubp_clear_underflow = [](orv::hubp* h) { ev(hn(h) + "clear_underflow"); };
  f.hubp_set_blank_bit = [](orv::hubp* h, bool b) { ev(hn(h) + "blank_bit:" + n(b)); };
  f.hubp_set_pipe_disable = [](orv::hubp* h, bool d) { ev(hn(h) + "pipe_disable:" + n(d)); };
  return f;
}();

struct FakeDpp {
  orv::dpp base{};
  orv::dcn_dpp_state preset{};
};
inline const orv::dpp_funcs kDppFuncs = [] {
  orv::dpp_funcs f{};
  // Reads copy the preset and record nothing, so logging the hardware state does not disturb the
  // order of the events under test.
  f.dpp_read_state = [](orv::dpp* d, orv::dcn_dpp_state* s) { *s = reinterpret_cast<FakeDpp*>(d)->preset; };
  f.dpp_reset = [](orv::dpp* d) { ev("dpp" + n(d->inst) + ":reset"); };
  return f;
}();

struct FakeMpc {
  orv::mpc base{};
  // Indexed directly by the inst argument of read_mpcc_state, without a bounds check, so inst has
  // to be below MAX_PIPES.
  orv::mpcc_state preset[orv::MAX_PIPES]{};
};
inline const orv::mpc_funcs kMpcFuncs = [] {
  orv::mpc_funcs f{};
  f.read_mpcc_state = [](orv::mpc* m, int inst, orv::mpcc_state* s) { *s = reinterpret_cast<FakeMpc*>(m)->preset[inst]; };
  f.mpc_init_single_inst = [](orv::mpc*, unsigned id) { ev("mpc:init:" + n(id)); };
  return f;
}();

// Instances of the pixel processors that report a blanked pattern generator. It only matters for a
// processor whose funcs point to kOppDpgFuncs; attach installs kOppPlainFuncs, where the
// dpg_is_blanked slot is empty.
inline std::set<int> g_dpg_blanked;
inline const orv::opp_funcs kOppDpgFuncs = [] {
  orv::opp_funcs f{};
  f.dpg_is_blanked = [](orv::output_pixel_processor* o) { return g_dpg_blanked.count(int(o->inst)) > 0; };
  return f;
}();
inline const orv::opp_funcs kOppPlainFuncs{};

// Timing generators: the DCN record (its registers hold the OTG state the
// log reads back), with recording operations.
inline std::set<int> g_tg_enabled;
// Instances that answer true to is_blanked. A recorded set_blank call does not change this set, so
// the answer stays what the test chose.
inline std::set<int> g_tg_blanked;
inline std::string tn(orv::timing_generator* tg) { return "tg" + n(tg->inst) + ":"; }
inline const orv::timing_generator_funcs kTgFuncs = [] {
  orv::timing_generator_funcs f{};
  // Answers from the set, not from OTG_CONTROL. The enable bit that otg_state pokes is independent
  // of it, so a test that needs both views to agree has to set both.
  f.is_tg_enabled = [](orv::timing_generator* tg) { return g_tg_enabled.count(tg->inst) > 0; };
  f.lock = [](orv::timing_generator* tg) { ev(tn(tg) + "lock"); };
  f.unlock = [](orv::timing_generator* tg) { ev(tn(tg) + "unlock"); };
  f.set_blank = [](orv::timing_generator* tg, bool b) { ev(tn(tg) + "blank:" + n(b)); };
  f.is_blanked = [](orv::timing_generator* tg) { return g_tg_blanked.count(tg->inst) > 0; };
  f.tg_init = [](orv::timing_generator* tg) { ev(tn(tg) + "init"); };
  f.clear_optc_underflow = [](orv::timing_generator* tg) { ev(tn(tg) + "clear_underflow"); };
  return f;
}();

// The hub arbiter: answers are set by the test.
struct HubAnswers {
  bool sr_allowed = true;          // is_allow_self_refresh_enabled
  bool sr_after_bios = true;       // its answer once the BIOS gating ran
  bool bios_ran = false;
  std::vector<bool> pstate;        // verify answers in order; empty: true
  orv::dcn_hubbub_wm wm{};
};
inline HubAnswers g_hub;
inline const orv::hubbub_funcs kHubFuncs = [] {
  orv::hubbub_funcs f{};
  f.wm_read_state = [](orv::hubbub*, orv::dcn_hubbub_wm* wm) { *wm = g_hub.wm; };
  // Halves its input where the clock generator fake multiplies by 4, so each stage of the chain
  // has a distinct value: a 27000 crystal gives 108000 from get_dccg_ref_freq, and that gives
  // 54000 here. A stage fed with the wrong input shows up in the event.
  f.get_dchub_ref_freq = [](orv::hubbub*, unsigned dccg, unsigned* out) {
    ev("hub:ref:" + n(dccg));
    *out = dccg / 2;
  };
  // The answer switches from sr_allowed to sr_after_bios once fake_gating has run, which lets a
  // test model firmware gating that changes the self-refresh state.
  f.is_allow_self_refresh_enabled = [](orv::hubbub*) { return g_hub.bios_ran ? g_hub.sr_after_bios : g_hub.sr_allowed; };
  f.set_self_refresh_allowed = [](orv::hubbub*, bool allow) { ev("hub:sr:" + n(allow)); };
  f.verify_allow_pstate_change_high = [](orv::hubbub*) {
    ev("hub:verify");
    // Answers are used up from the front, and an exhausted list means success. With {false, true}
    // the first call fails, the second passes, and later calls pass as well.
    if (g_hub.pstate.empty()) return true;
    const bool r = g_hub.pstate.front();
    g_hub.pstate.erase(g_hub.pstate.begin());
    return r;
  };
  return f;
}();

struct FakeDccg {
  orv::dccg base{};
};
inline const orv::dccg_funcs kDccgFuncs = [] {
  orv::dccg_funcs f{};
  f.dccg_init = [](orv::dccg*) { ev("dccg:init"); };
  // The crystal value is recorded before scaling, so the event shows exactly what the caller
  // passed in.
  f.get_dccg_ref_freq = [](orv::dccg*, unsigned xtal, unsigned* out) {
    ev("dccg:ref:" + n(xtal));
    *out = xtal * 4;
  };
  return f;
}();

inline const orv::clk_mgr_funcs kClkFuncs = [] {
  orv::clk_mgr_funcs f{};
  f.init_clocks = [](orv::clk_mgr*) { ev("clk:init"); };
  f.notify_wm_ranges = [](orv::clk_mgr*) { ev("clk:wm_ranges"); };
  f.set_low_power_state = [](orv::clk_mgr*) { ev("clk:low_power"); };
  return f;
}();

struct FakeLinkEnc {
  orv::link_encoder base{};
  // Starting condition of the link's digital encoder, returned by is_dig_enabled. No fake
  // operation changes it; together with fe it lets a test pose as firmware that left a display
  // lit.
  bool dig_on = false;
  orv::engine_id fe = orv::ENGINE_ID_DIGA;
  orv::link_enc_state preset{};
};
inline FakeLinkEnc* fle(orv::link_encoder* e) { return reinterpret_cast<FakeLinkEnc*>(e); }
// Names the encoder by its transmitter, which attach sets to the link index, so "le1:init" belongs
// to links[1].
inline std::string len(orv::link_encoder* e) { return "le" + n(e->transmitter) + ":"; }
inline const orv::link_encoder_funcs kLeFuncs = [] {
  orv::link_encoder_funcs f{};
  f.hw_init = [](orv::link_encoder* e) { ev(len(e) + "init"); };
  f.is_dig_enabled = [](orv::link_encoder* e) { return fle(e)->dig_on; };
  f.get_dig_frontend = [](orv::link_encoder* e) { return fle(e)->fe; };
  return f;
}();
// The same operations plus read_state, for tests that need the slot present; attach installs the
// table without it. It copies kLeFuncs during initialization, so it must stay defined after that
// table.
inline const orv::link_encoder_funcs kLeReadFuncs = [] {
  orv::link_encoder_funcs f = kLeFuncs;
  f.read_state = [](orv::link_encoder* e, orv::link_enc_state* s) { *s = fle(e)->preset; };
  return f;
}();

struct FakeSe {
  orv::stream_encoder base{};
  orv::enc_state preset{};
};
inline const orv::stream_encoder_funcs kSeFuncs = [] {
  orv::stream_encoder_funcs f{};
  // The id is the engine id that attach assigns from the array index, so the first encoder records
  // "se0:dp_blank".
  f.dp_blank = [](orv::stream_encoder* e) { ev("se" + n(e->id) + ":dp_blank"); };
  return f;
}();
// Adds the state read to a copy of kSeFuncs and therefore must follow it. The plain table leaves
// enc_read_state null, which gives tests both the present and the absent case.
inline const orv::stream_encoder_funcs kSeReadFuncs = [] {
  orv::stream_encoder_funcs f = kSeFuncs;
  f.enc_read_state = [](orv::stream_encoder* e, orv::enc_state* s) { *s = reinterpret_cast<FakeSe*>(e)->preset; };
  return f;
}();

struct FakeDsc {
  orv::display_stream_compressor base{};
  orv::dcn_dsc_state preset{};
};
inline const orv::dsc_funcs kDscFuncs = [] {
  orv::dsc_funcs f{};
  // Copies the whole preset and records no event, like the other state reads.
  f.dsc_read_state = [](orv::display_stream_compressor* d, orv::dcn_dsc_state* s) {
    *s = reinterpret_cast<FakeDsc*>(d)->preset;
  };
  return f;
}();

struct FakePanel {
  orv::panel_cntl base{};
  // The backlight level that hw_init returns. Giving it an unusual value lets a test recognise it
  // again in the argument of "abm:init:<level>".
  u32 level = 0;
};
inline const orv::panel_cntl_funcs kPanelFuncs = [] {
  orv::panel_cntl_funcs f{};
  f.hw_init = [](orv::panel_cntl* p) {
    ev("panel" + n(p->inst) + ":init");
    return reinterpret_cast<FakePanel*>(p)->level;
  };
  return f;
}();

inline const orv::audio_funcs kAudioFuncs = [] {
  orv::audio_funcs f{};
  f.hw_init = [](orv::audio* a) { ev("audio" + n(a->inst) + ":init"); };
  return f;
}();

inline const orv::abm_funcs kAbmFuncs = [] {
  orv::abm_funcs f{};
  // The backlight argument is part of the event, so the test checks the value passed on and not
  // just that the call happened.
  f.abm_init = [](orv::abm*, u32 backlight) { ev("abm:init:" + n(backlight)); };
  return f;
}();

// The answer of is_dmcu_initialized. It is set by the test alone: dmcu_init records its event and
// returns true but leaves this flag as it is.
inline bool g_dmcu_running = true;
inline const orv::dmcu_funcs kDmcuFuncs = [] {
  orv::dmcu_funcs f{};
  f.dmcu_init = [](orv::dmcu*) {
    ev("dmcu:init");
    return true;
  };
  f.is_dmcu_initialized = [](orv::dmcu*) { return g_dmcu_running; };
  return f;
}();

// The answer of is_accelerated_mode; false after every reset_globals, so a test that wants the
// accelerated path sets it after SetUp.
inline bool g_accelerated = false;
inline orv::bios_parser_result fake_gating(orv::dc_bios*, u32 controller, u32 action) {
  ev("bios:gate:" + n(controller) + ":" + n(action));
  // Flips the hub's self-refresh answer from sr_allowed to sr_after_bios. The flag stays set for
  // the rest of the test, however many controllers are gated afterwards.
  g_hub.bios_ran = true;
  return orv::BP_RESULT_OK;
}
inline const orv::dc_vbios_funcs kBiosFuncs = [] {
  orv::dc_vbios_funcs f{};
  f.is_accelerated_mode = [](orv::dc_bios*) { return g_accelerated; };
  f.enable_disp_power_gating = fake_gating;
  return f;
}();

// Test doubles of the slots DCN 2.0 fills and DCN 1.0 leaves empty, and of
// the slots the cold start and the pipe reset call.
namespace slot {
// The prefix tells which table a double stands in: "hws:" for the sequencer's private slots and
// "hwss:" for the public ones, so only() can separate the two.
inline void disable_vga(orv::dce_hwseq*) { ev("hws:disable_vga"); }
inline void golden_init(orv::dc*) { ev("hws:golden_init"); }
inline void init_pipes(orv::dc*, orv::dc_state*) { ev("hws:init_pipes"); }
inline void gating_plane(orv::dce_hwseq*, bool enable) { ev("hws:gating_plane:" + n(enable)); }
inline void dsc_pg(orv::dce_hwseq*, unsigned inst, bool on) { ev("hws:dsc_pg:" + n(inst) + ":" + n(on)); }
inline void init_blank(orv::dc*, orv::timing_generator* tg) { ev("hws:init_blank:" + n(tg->inst)); }
// Two doubles with the same event but opposite answers; a test picks the branch by choosing which
// one to install.
inline bool s0i3_yes(orv::dc*) { ev("hws:s0i3"); return true; }
inline bool s0i3_no(orv::dc*) { ev("hws:s0i3"); return false; }
inline void disconnect(orv::dc*, orv::pipe_ctx* p) { ev("hws:disconnect:" + n(p->pipe_idx)); }
inline void edp_backlight(orv::dc_link* l, bool on) { ev("hws:backlight:" + n(l->link_index) + ":" + n(on)); }
inline void power_down(orv::dc*) { ev("hwss:power_down"); }
inline void edp_power(orv::dc_link* l, bool on) { ev("hwss:edp_power:" + n(l->link_index) + ":" + n(on)); }
inline void disable_plane(orv::dc*, orv::pipe_ctx* p) {
  // Records which generator and hub the pipe context carried at the time of the call, with -1 for
  // a null pointer. Pipe 2 with hub 2 and no generator gives "hwss:disable_plane:2:tg-1:hubp2".
  ev("hwss:disable_plane:" + n(p->pipe_idx) + ":tg" + n(p->stream_res.tg ? p->stream_res.tg->inst : -1) + ":hubp" +
     n(p->plane_res.hubp ? p->plane_res.hubp->inst : -1));
}
}  // namespace slot

// Every fake of the pool, wired into a dc.
struct Board {
  // Sizes the per-pipe arrays here and the timing generators in Dcn10SeqTest, and is also what
  // attach reports as the pool's pipe and generator counts, so the three cannot drift apart.
  static constexpr int kPipes = 4;
  static constexpr int kLinks = 3;
  orv::resource_caps caps{};
  orv::dce_hwseq hws{};
  HwseqRegs hregs;
  FakeHubp hubps[kPipes];
  FakeDpp dpps[kPipes];
  orv::output_pixel_processor opps[kPipes]{};
  FakeMpc mpc;
  FakeDccg dccg;
  orv::clk_mgr clk{};
  orv::dc_bios bios{};
  orv::dc_link links[kLinks]{};
  FakeLinkEnc les[kLinks];
  FakeSe ses[2];
  FakeDsc dscs[2];
  FakePanel panels[kLinks];
  orv::audio audios[2]{};
  orv::abm abm{};
  orv::dmcu dmcu{};
  // Owned here; dc->current_state only borrows it, so the Board has to outlive any use of the dc.
  std::unique_ptr<orv::dc_state> current = std::make_unique<orv::dc_state>();

  void reset_globals() {
    // The answers live in globals and would otherwise carry over from one test to the next.
    // g_events is not touched here, since the fixture manages it.
    g_hub = HubAnswers{};
    g_accelerated = false;
    g_dmcu_running = true;
    g_tg_enabled.clear();
    g_tg_blanked.clear();
    g_dpg_blanked.clear();
  }

  void attach(orv::dc* dc, orv::resource_pool* pool, orv::dc_context* ctx) {
    // Comes first, so answers set by a test before attach are lost; they have to be set
    // afterwards. The rest stores pointers into this Board, which must therefore not be copied or
    // moved once attached.
    reset_globals();
    hregs.init();
    ctx->dc = dc;
    ctx->dc_bios = &bios;
    dc->ctx = ctx;
    dc->res_pool = pool;
    dc->hwseq = &hws;
    dc->current_state = current.get();
    dc->clk_mgr = &clk;
    hws.ctx = ctx;
    // The generic sequencer struct declares these pointers with the DCE types, while the objects
    // behind them are the DCN records. They are only meaningful to code that casts them back to
    // the DCN types.
    hws.regs = reinterpret_cast<const orv::dce_hwseq_registers*>(&hregs.regs);
    hws.shifts = reinterpret_cast<const orv::dce_hwseq_shift*>(&hregs.shift);
    hws.masks = reinterpret_cast<const orv::dce_hwseq_mask*>(&hregs.mask);
    clk.funcs = &kClkFuncs;
    clk.ctx = ctx;
    bios.funcs = &kBiosFuncs;
    bios.ctx = ctx;
    bios.fw_info_valid = true;
    // Start of the reference clock chain; the clock generator fake turns 27000 into 108000.
    bios.fw_info.crystal_frequency = 27000;

    caps.num_opp = kPipes;
    caps.num_timing_generator = kPipes;
    pool->res_cap = &caps;
    pool->pipe_count = kPipes;
    pool->timing_generator_count = kPipes;
    pool->underlay_pipe_index = orv::NO_UNDERLAY_PIPE;
    for (int i = 0; i < kPipes; ++i) {
      hubps[i].base.funcs = &kHubpFuncs;
      hubps[i].base.ctx = ctx;
      hubps[i].base.inst = i;
      // 0xF matches none of the four pipe indices. The same value goes into the hub, the pixel
      // processor's tree parameters and the MPC presets, so at the start the blocks agree that
      // nothing is connected.
      hubps[i].base.opp_id = 0xF;
      hubps[i].base.mpcc_id = 0xF;
      pool->hubps[i] = &hubps[i].base;
      dpps[i].base.funcs = &kDppFuncs;
      dpps[i].base.ctx = ctx;
      dpps[i].base.inst = i;
      pool->dpps[i] = &dpps[i].base;
      // Starts without dpg_is_blanked; a test that wants the slot filled swaps in kOppDpgFuncs for
      // the processors concerned.
      opps[i].funcs = &kOppPlainFuncs;
      opps[i].ctx = ctx;
      opps[i].inst = u32(i);
      opps[i].mpc_tree_params.opp_id = 0xF;
      pool->opps[i] = &opps[i];
      mpc.preset[i].opp_id = 0xF;
    }
    mpc.base.funcs = &kMpcFuncs;
    mpc.base.ctx = ctx;
    pool->mpc = &mpc.base;
    dccg.base.funcs = &kDccgFuncs;
    // Only two stream encoders, compressors and audio blocks exist against four pipes, so loops
    // over these must use their own counts and not pipe_count.
    for (int i = 0; i < 2; ++i) {
      ses[i].base.funcs = &kSeFuncs;
      ses[i].base.id = static_cast<orv::engine_id>(i);
      pool->stream_enc[i] = &ses[i].base;
      dscs[i].base.funcs = &kDscFuncs;
      dscs[i].base.ctx = ctx;
      dscs[i].base.inst = i;
      pool->dscs[i] = &dscs[i].base;
      audios[i].funcs = &kAudioFuncs;
      audios[i].inst = u32(i);
      pool->audios[i] = &audios[i];
    }
    pool->stream_enc_count = 2;
    pool->audio_count = 2;
    abm.funcs = &kAbmFuncs;
    dmcu.funcs = &kDmcuFuncs;
    pool->abm = &abm;
    pool->dmcu = &dmcu;

    // Links: eDP (0), DP (1), HDMI (2); their encoders' transmitters are
    // their indices.
    const orv::signal_type sig[kLinks] = {orv::SIGNAL_TYPE_EDP, orv::SIGNAL_TYPE_DISPLAY_PORT,
                                          orv::SIGNAL_TYPE_HDMI_TYPE_A};
    for (int i = 0; i < kLinks; ++i) {
      les[i].base.funcs = &kLeFuncs;
      les[i].base.ctx = ctx;
      les[i].base.transmitter = static_cast<orv::transmitter>(i);
      links[i].link_enc = &les[i].base;
      links[i].ctx = ctx;
      links[i].dc = dc;
      links[i].link_index = u32(i);
      links[i].connector_signal = sig[i];
      panels[i].base.funcs = &kPanelFuncs;
      panels[i].base.inst = u32(i);
      dc->links[i] = &links[i];
    }
    // Only the eDP link gets a panel. The other two keep a null panel_cntl, which exercises the
    // path for links without one, although their panel fakes are prepared and can be attached by a
    // test.
    links[0].panel_cntl = &panels[0].base;
    dc->link_count = kLinks;
  }

  // Fills the private slots the cold start calls with recording doubles.
  void fake_private_slots() {
    // Kept apart from attach so that a test can leave the real functions in place. attach does not
    // touch hws.funcs, so the two can be called in either order; other private slots are assigned
    // by the test itself.
    hws.funcs.disable_vga = slot::disable_vga;
    hws.funcs.bios_golden_init = slot::golden_init;
    hws.funcs.init_pipes = slot::init_pipes;
    hws.funcs.enable_power_gating_plane = slot::gating_plane;
  }
};

// The events that start with `prefix`, in order.
inline std::vector<std::string> only(const std::vector<std::string>& events, const std::string& prefix) {
  std::vector<std::string> out;
  // rfind with position 0 can only match at the start of the string. End the prefix with the colon
  // to pick a single block: "hub:" skips "hubp0:clear_underflow", while "hub" would include it.
  for (const auto& e : events)
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

// The rig on the DCN 2.0 register file: the sequencer registers at kHwsBase,
// real timing-generator records and a real hub arbiter record (for its
// soft reset, recorded as "hub:soft_reset:<v>").
class Dcn10SeqTest : public dcn20pipe::Dcn20PipeTest {
 protected:
  std::vector<std::string> events;
  // Declared before dc, because members initialize in declaration order and dc takes its value
  // from this pointer.
  std::unique_ptr<orv::dc> dcp = std::make_unique<orv::dc>();
  orv::dc* dc = dcp.get();
  orv::resource_pool pool{};
  Board b;
  orv::dcn_optc_registers tg_regs[Board::kPipes]{};
  orv::dcn_optc_shift tg_shift{};
  orv::dcn_optc_mask tg_mask{};
  // The records embed the generic timing generator as base. The pool gets &otg[i].base, and code
  // that goes back to the enclosing record finds real register numbers there.
  orv::optc otg[Board::kPipes]{};
  orv::dcn_hubbub_registers hub_regs{};
  orv::dcn_hubbub_shift hub_shift{};
  orv::dcn_hubbub_mask hub_mask{};
  orv::dcn10_hubbub hub{};
  std::set<int> stuck_domains;  // status never follows the gate field

  void SetUp() override {
    // Runs first because the lines below use the ctx and register file that come from the base
    // fixture.
    Dcn20PipeTest::SetUp();
    g_events = &events;
    // Has to precede the hooks below: it assigns the register numbers they are keyed on. The
    // generators and the hub arbiter are not part of the Board and are added to the pool
    // afterwards.
    b.attach(dc, &pool, &ctx);
    // One shift and mask table serves all four generators, since only the register numbers differ
    // per instance.
    orv::dcn20_optc_shift_mask_init(&tg_shift, &tg_mask);
    for (int i = 0; i < Board::kPipes; ++i) {
      orv::dcn20_optc_regs_init(&tg_regs[i], dcn20pipe::kSeg2, u32(i));
      otg[i].base.ctx = &ctx;
      otg[i].base.inst = i;
      otg[i].tg_regs = &tg_regs[i];
      otg[i].tg_shift = &tg_shift;
      otg[i].tg_mask = &tg_mask;
      otg[i].opp_count = 1;
      // Recording operations on top of a real register record: calls through funcs become events,
      // while direct register reads go to the register file.
      otg[i].base.funcs = &kTgFuncs;
      pool.timing_generators[i] = &otg[i].base;
    }
    orv::dcn20_hubbub_regs_init(&hub_regs, dcn20pipe::kSeg2);
    orv::dcn20_hubbub_shift_mask_init(&hub_shift, &hub_mask);
    orv::hubbub1_construct(&hub.base, &ctx, &hub_regs, &hub_shift, &hub_mask);
    // Set after hubbub1_construct so that the recording table is the one in force, whatever the
    // constructor installed. The register pointers given to the constructor remain in use for the
    // soft reset.
    hub.base.funcs = &kHubFuncs;
    pool.hubbub = &hub.base;
    // Hooks are keyed by byte address while the records hold dword numbers, hence the factor 4.
    // Only bit 0 of the written value is recorded, so asserting and releasing the reset give 1 and
    // 0.
    regs.on_write(hub_regs.DCHUBBUB_SOFT_RESET * 4, [](u32, u32 v, u32) { ev("hub:soft_reset:" + n(v & 1)); });
    // The power-gating status follows the gate field: 2 gated, 0 on.
    for (int d = 0; d < 8; ++d) {
      // Writing 0x100 to a domain's config sets the gate field, so its status becomes 2 << 30 =
      // 0x80000000; writing 0 brings it back to 0. The update happens within the write, so a poll
      // that follows sees the new status on its first read.
      regs.on_write(b.hregs.regs.DOMAIN_PG_CONFIG[d] * 4, [this, d](u32, u32 v, u32) {
        // Looked up at each write, so a test can add or remove a domain at any time. A stuck
        // domain keeps its last status, which lets a wait for the change run into its timeout.
        if (stuck_domains.count(d)) return;
        const u32 gated = (v & b.hregs.mask.DOMAIN_POWER_GATE) ? 2u : 0u;
        // poke takes a dword number, unlike on_write above, and replaces the whole status
        // register.
        poke(b.hregs.regs.DOMAIN_PG_STATUS[d], gated << b.hregs.shift.DOMAIN_PGFSM_PWR_STATUS);
      });
    }
  }
  // The vector belongs to this fixture and dies with it, so the global pointer must not outlast
  // the test.
  void TearDown() override { g_events = nullptr; }

  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  std::string board(orvtest::CallRef<void()> fn) { return on_board(fn); }
  std::vector<std::string> of(const std::string& prefix) const { return only(events, prefix); }
  const orv::dcn_hwseq_reg_record& R() const { return b.hregs.regs; }

  // Registers written, by dword, with their values, in order; only the
  // sequencer's own registers.
  std::vector<std::pair<u32, u32>> hws_writes() const {
    std::vector<std::pair<u32, u32>> out;
    // Filters the recorded writes to dwords 0x6800 to 0x68FF, dropping traffic to the other blocks
    // on the same register file. Repeated writes to one register are all kept, so sequences can be
    // compared exactly.
    for (const auto& w : cgs.writes)
      if (w.first >= kHwsBase && w.first < kHwsBase + 0x100) out.push_back(w);
    return out;
  }

  // Puts the OTG state of generator i into its registers.
  void otg_state(int i, bool enabled, u32 v_blank_start, u32 h_total, bool underflow) {
    // The index must be below Board::kPipes. Each poke replaces a full register, so bits outside
    // the named field become 0.
    const orv::dcn_optc_registers& t = tg_regs[i];
    poke(t.OTG_CONTROL, enabled ? tg_mask.OTG_MASTER_EN : 0);
    // The arguments are raw field values, shifted into place and cut to the field's mask; no
    // conversion is applied, so a test expects the same numbers back from a raw read.
    poke(t.OTG_V_BLANK_START_END, (v_blank_start << tg_shift.OTG_V_BLANK_START) & tg_mask.OTG_V_BLANK_START);
    poke(t.OTG_H_TOTAL, (h_total << tg_shift.OTG_H_TOTAL) & tg_mask.OTG_H_TOTAL);
    model.set_otg_underflow(i, underflow);  // the model derives the status bit
  }
};

}  // namespace dcn10seq
