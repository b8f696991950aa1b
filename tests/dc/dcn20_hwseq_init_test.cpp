// DCN 2.0 sequencer: both tables slot by slot, the emulation start's
// choices, the power domains (order, absent registers, the sixth pipe, the
// IP-request hold), the DCCG and VGA start-up writes, the start-up blank
// and the emulation-environment start.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_init.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw_sequencer_helpers.h"
#include "tests/dc/dcn20_hwseq_init_rig.h"

namespace dcn20hwseq_init {

using namespace dcn20hwseq;
using Strings = std::vector<std::string>;

// Erases the signature of a function pointer so that slots of many different types can be held and
// compared as plain addresses. The cast from function pointer to void* is only conditionally
// supported by C++, so it needs a platform where both have the same size.
template <typename F>
void* fp(F f) {
  return reinterpret_cast<void*>(f);
}

// Position in a function table, counted in pointers from its start rather than in bytes. A null
// filler is allowed and means the same as leaving the slot out of the list.
struct Slot {
  int slot;
  void* filler;
};

// The tables are compared as flat pointer arrays, so these counts must equal the number of members
// in each struct.
constexpr int kPublicSlots = 79;
constexpr int kPrivateSlots = 37;
// Adding or removing a member stops the build here, which forces the slot lists below to be
// renumbered. The equality also lets expect_table copy exactly N pointers without running past the
// struct. Swapping two members keeps the size and is caught only by the slot comparison at run
// time.
static_assert(sizeof(orv::hw_sequencer_funcs) == kPublicSlots * sizeof(void*));
static_assert(sizeof(orv::hwseq_private_funcs) == kPrivateSlots * sizeof(void*));

// Holds the production contents of the public table. An index that is skipped, such as 0, 3, 9 or
// 19, is a claim that the slot is null, so a newly filled slot must be added here. The emulation
// difference is patched in by the construct test.
const std::vector<Slot>& public_slots() {
  static const std::vector<Slot> t = {
      {1, fp(orv::dce110_edp_power_control)},
      {2, fp(orv::dce110_edp_wait_for_hpd_ready)},
      {4, fp(orv::dcn10_init_hw)},
      {5, fp(orv::dcn10_power_down_on_boot)},
      {6, fp(orv::dce110_enable_accelerated_mode)},
      {7, fp(orv::dce110_apply_ctx_to_hw)},
      {8, fp(orv::dcn20_disable_plane)},
      {10, fp(orv::dcn20_program_front_end_for_ctx)},
      {11, fp(orv::dcn10_wait_for_pending_cleared)},
      {12, fp(orv::dcn20_post_unlock_program_front_end)},
      {13, fp(orv::dcn20_update_plane_addr)},
      {14, fp(orv::dcn10_update_dchub)},
      {15, fp(orv::dcn10_wait_for_mpcc_disconnect)},
      {16, fp(orv::dce110_edp_backlight_control)},
      {17, fp(orv::dcn20_program_triple_buffer)},
      {18, fp(orv::dcn10_update_pending_status)},
      {20, fp(orv::dcn20_pipe_control_lock)},
      {21, fp(orv::dcn10_lock_all_pipes)},
      {22, fp(orv::dcn20_set_flip_control_gsl)},
      {23, fp(orv::dcn10_cursor_lock)},
      {24, fp(orv::dcn10_get_position)},
      {25, fp(orv::dcn10_get_vupdate_offset_from_vsync)},
      {26, fp(orv::dcn10_calc_vupdate_position)},
      {27, fp(orv::dcn10_enable_per_frame_crtc_position_reset)},
      {28, fp(orv::dcn10_enable_timing_synchronization)},
      {29, fp(orv::dcn10_enable_vblanks_synchronization)},
      {30, fp(orv::dcn10_setup_periodic_interrupt)},
      {31, fp(orv::dcn10_set_drr)},
      {32, fp(orv::dcn10_set_static_screen_control)},
      {33, fp(orv::dcn20_optimize_timing_for_fsft)},
      {34, fp(orv::dcn20_enable_stream)},
      {35, fp(orv::dce110_disable_stream)},
      {36, fp(orv::dce110_blank_stream)},
      {37, fp(orv::dcn20_unblank_stream)},
      {38, fp(orv::dcn20_prepare_bandwidth)},
      {39, fp(orv::dcn20_update_bandwidth)},
      {40, fp(orv::dcn20_optimize_bandwidth)},
      {41, fp(orv::dce110_set_avmute)},
      {42, fp(orv::dcn10_send_immediate_sdp_message)},
      {43, fp(orv::dce110_update_info_frame)},
      {44, fp(orv::dcn20_set_dmdata_attributes)},
      {45, fp(orv::dcn20_program_dmdata_engine)},
      {46, fp(orv::dcn20_dmdata_status_done)},
      {47, fp(orv::dcn10_set_cursor_position)},
      {48, fp(orv::dcn10_set_cursor_attribute)},
      {49, fp(orv::dcn10_set_cursor_sdr_white_level)},
      {50, fp(orv::dcn10_program_gamut_remap)},
      {51, fp(orv::dcn20_program_output_csc)},
      {52, fp(orv::dcn20_init_sys_ctx)},
      {53, fp(orv::dcn20_init_vm_ctx)},
      {55, fp(orv::dcn20_enable_writeback)},
      {56, fp(orv::dcn20_disable_writeback)},
      {58, fp(orv::dcn10_set_clock)},
      {59, fp(orv::dcn10_get_clock)},
      {62, fp(orv::dce110_enable_audio_stream)},
      {63, fp(orv::dce110_disable_audio_stream)},
      {64, fp(orv::dcn10_setup_stereo)},
      {65, fp(orv::dcn10_log_hw_state)},
      {66, fp(orv::dcn10_get_hw_state)},
      {67, fp(orv::dcn10_clear_status_bits)},
      {68, fp(orv::dce110_set_backlight_level)},
      {69, fp(orv::dce110_set_abm_immediate_disable)},
      {70, fp(orv::dce110_set_pipe)},
      {71, fp(orv::dcn10_get_dcc_en_bits)},
      {75, fp(orv::dcn20_set_disp_pattern_generator)},
      {78, fp(orv::dcn20_update_visual_confirm_color)},
  };
  return t;
}

// Same convention as public_slots: the skipped indices 10, 27, 28, 31 and 36 must be null. Some
// functions sit in both tables, for example dcn20_update_plane_addr at public slot 13 and private
// slot 4, so a change to one of them may need both lists edited.
const std::vector<Slot>& private_slots() {
  static const std::vector<Slot> t = {
      {0, fp(orv::dcn20_disable_stream_gating)},
      {1, fp(orv::dcn20_enable_stream_gating)},
      {2, fp(orv::dcn10_init_pipes)},
      {3, fp(orv::dcn20_reset_hw_ctx_wrap)},
      {4, fp(orv::dcn20_update_plane_addr)},
      {5, fp(orv::dcn10_plane_atomic_disconnect)},
      {6, fp(orv::dcn20_update_mpcc)},
      {7, fp(orv::dcn20_set_input_transfer_func)},
      {8, fp(orv::dcn20_set_output_transfer_func)},
      {9, fp(orv::dce110_power_down)},
      {11, fp(orv::dcn10_dummy_display_power_gating)},
      {12, fp(orv::dcn20_blank_pixel_data)},
      {13, fp(orv::dcn20_enable_stream_timing)},
      {14, fp(orv::dce110_edp_backlight_control)},
      {15, fp(orv::dcn20_setup_vupdate_interrupt)},
      {16, fp(orv::dcn10_did_underflow_occur)},
      {17, fp(orv::dcn20_init_blank)},
      {18, fp(orv::dcn20_disable_vga)},
      {19, fp(orv::dcn10_bios_golden_init)},
      {20, fp(orv::dcn10_plane_atomic_power_down)},
      {21, fp(orv::dcn20_plane_atomic_disable)},
      {22, fp(orv::dcn20_enable_power_gating_plane)},
      {23, fp(orv::dcn20_dpp_pg_control)},
      {24, fp(orv::dcn20_hubp_pg_control)},
      {25, fp(orv::dcn20_dsc_pg_control)},
      {26, fp(orv::dcn20_update_odm)},
      {29, fp(orv::dcn10_set_hdr_multiplier)},
      {30, fp(orv::dcn10_verify_allow_pstate_change_high)},
      {32, fp(orv::dcn20_wait_for_blank_complete)},
      {33, fp(orv::dcn20_dccg_init)},
      {34, fp(orv::dcn20_set_blend_lut)},
      {35, fp(orv::dcn20_set_shaper_3dlut)},
  };
  return t;
}

// Compares a table as raw pointers, which covers slots by position without naming members. N has
// to match the struct size, because the copy length comes from N and not from T.
template <typename T, int N>
void expect_table(const T& table, const std::vector<Slot>& want, const char* what) {
  void* got[N];
  std::memcpy(got, &table, sizeof got);
  // Starts as all null, so each slot missing from the wanted list is checked for being empty.
  void* expect[N] = {};
  for (const Slot& s : want) expect[s.slot] = s.filler;
  // EXPECT rather than ASSERT lets the loop go on, so one run reports all the slots that differ.
  for (int i = 0; i < N; ++i) EXPECT_EQ(got[i], expect[i]) << what << " slot " << i;
}

class Dcn20HwseqInit : public HwseqRig {};

// Every slot, filled or empty, against the tables; slots a previous
// table left filled are cleared.
TEST_F(Dcn20HwseqInit, construct_fills_both_tables_slot_by_slot) {
  for (orv::u32 env : {orv::DCE_ENV_PRODUCTION_DRV, orv::DCE_ENV_FPGA_MAXIMUS}) {
    ctx.dce_environment = env;
    // A non-null fill pattern makes a slot that the constructor forgets to clear show up as a
    // mismatch. With zeroed tables such a slot would pass unnoticed.
    std::memset(&dc->hwss, 0x5A, sizeof dc->hwss);
    std::memset(&hws.funcs, 0x5A, sizeof hws.funcs);
    orv::dcn20_hw_sequencer_construct(dc.get());

    // These are copies on purpose. The lists are function-local statics shared by later calls, so
    // patching them in place would carry the emulation values into other checks.
    std::vector<Slot> pub = public_slots(), priv = private_slots();
    // Emulation differs in two slots: public slot 4 gets its own hardware start, and private slot
    // 2, the pipe initialisation, is left empty.
    if (env == orv::DCE_ENV_FPGA_MAXIMUS) {
      for (Slot& s : pub)
        if (s.slot == 4) s.filler = fp(orv::dcn20_fpga_init_hw);
      for (Slot& s : priv)
        if (s.slot == 2) s.filler = nullptr;
    }
    expect_table<orv::hw_sequencer_funcs, kPublicSlots>(dc->hwss, pub, env ? "emulation" : "production");
    expect_table<orv::hwseq_private_funcs, kPrivateSlots>(hws.funcs, priv, env ? "emulation" : "production");
  }
}

// The private table lives in the sequencer object, so with a null pointer there is nowhere to put
// it. The constructor must skip that part without dereferencing the pointer and still fill the
// public table.
TEST_F(Dcn20HwseqInit, construct_without_sequencer_object_fills_the_public_table) {
  dc->hwseq = nullptr;
  orv::dcn20_hw_sequencer_construct(dc.get());
  EXPECT_EQ(fp(dc->hwss.init_hw), fp(orv::dcn10_init_hw));
}

// --- power gating plane ------------------------------------------------------

bool no_pipe4_pipe5_dpp(int d) { return dcn20_has_config(d) && d != 8 && d != 9; }
// Domain 9 stays present while 8 is missing, so the odd domains have to be handled on their own
// and not be skipped along with their even neighbour.
bool no_upper_hubp(int d) { return dcn20_has_config(d) && d != 8 && d != 10; }
// Domains 0 to 7 are four HUBP and DPP pairs, and 16 to 18 are the three DSCs.
bool four_pipes_three_dscs(int d) { return d < 8 || (d >= 16 && d < 19); }

struct PlaneCase {
  const char* name;
  // Tells fill_record which domains get a config register; a domain without one must be skipped.
  bool (*has_config)(int);
  bool enable;
  std::vector<int> domains;   // written, in order
};

class Dcn20HwseqInitPlane : public HwseqRig, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(Dcn20HwseqInitPlane, force_on_per_domain_in_order) {
  const PlaneCase& c = GetParam();
  fill_record(&rec, c.has_config);
  // Each register starts with the force-on bit opposite to the expected result, so a missed write
  // cannot pass. The 0x40 is an unrelated bit that has to survive: enabling turns kForceOn | 0x40
  // into 0x40, and disabling does the reverse.
  for (int d = 0; d < 22; ++d) poke(kPgConfig + orv::u32(d), c.enable ? (kForceOn | 0x40u) : 0x40u);
  on_board([&] { orv::dcn20_enable_power_gating_plane(&hws, c.enable); });

  std::vector<orv::u32> want;
  for (int d : c.domains) want.push_back(kPgConfig + orv::u32(d));
  // Comparing the complete list of written registers checks the order and also proves that absent
  // domains were left alone.
  EXPECT_EQ(written_regs(), want) << c.name;
  for (int d : c.domains) {
    // Read-modify-write: the other bits stay.
    EXPECT_EQ(peek(kPgConfig + orv::u32(d)), c.enable ? 0x40u : (kForceOn | 0x40u)) << c.name << " domain " << d;
    EXPECT_EQ(reads_of(kPgConfig + orv::u32(d)), 1) << c.name << " domain " << d;
  }
}

// The expected order is the even HUBP domains, then the odd DPP domains, then the DSC domains from
// 16 up. Domains 10 and 11, which would belong to a sixth pipe, appear in none of the lists.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20HwseqInitPlane,
    ::testing::Values(
        PlaneCase{"dcn20 enable", dcn20_has_config, true, {0, 2, 4, 6, 8, 1, 3, 5, 7, 9, 16, 17, 18, 19, 20, 21}},
        PlaneCase{"dcn20 disable", dcn20_has_config, false, {0, 2, 4, 6, 8, 1, 3, 5, 7, 9, 16, 17, 18, 19, 20, 21}},
        PlaneCase{"no domain 8 or 9", no_pipe4_pipe5_dpp, true, {0, 2, 4, 6, 1, 3, 5, 7, 16, 17, 18, 19, 20, 21}},
        PlaneCase{"no domain 8 or 10", no_upper_hubp, true, {0, 2, 4, 6, 1, 3, 5, 7, 9, 16, 17, 18, 19, 20, 21}},
        PlaneCase{"four pipes, three DSCs", four_pipes_three_dscs, false, {0, 2, 4, 6, 1, 3, 5, 7, 16, 17, 18}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "dcn20
      // enable" becomes "dcn20_enable". Case names must stay distinct after this replacement.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// --- HUBP and DPP domains ----------------------------------------------------

struct PgCase {
  // Selects the function under test: HUBP when true, DPP when false.
  bool hubp;
  // HUBP instance n maps to domain 2n and DPP instance n to 2n + 1, so HUBP 3 is domain 6 and DPP
  // 2 is domain 5.
  unsigned int inst;
  bool power_on;
  int domain;      // -1: nothing programmed
  bool logs;       // the break-to-debugger trace
};

class Dcn20HwseqInitPg : public HwseqRig, public ::testing::WithParamInterface<PgCase> {};

TEST_P(Dcn20HwseqInitPg, gate_and_wait_for_the_state_machine) {
  const PgCase& c = GetParam();
  const char* fn = c.hubp ? "dcn20_hubp_pg_control" : "dcn20_dpp_pg_control";
  const std::string board = on_board([&] {
    if (c.hubp)
      orv::dcn20_hubp_pg_control(&hws, c.inst, c.power_on);
    else
      orv::dcn20_dpp_pg_control(&hws, c.inst, c.power_on);
  });
  // An instance without a domain must not even poll a status register, since nothing would ever
  // answer for it.
  if (c.domain < 0) {
    EXPECT_TRUE(cgs.writes.empty()) << fn << " " << c.inst;
    EXPECT_TRUE(cgs.reads.empty()) << fn << " " << c.inst;
  } else {
    const orv::u32 cfg = kPgConfig + orv::u32(c.domain), st = kPgStatus + orv::u32(c.domain);
    EXPECT_EQ(written_regs(), std::vector<orv::u32>{cfg});
    // The gate bit has the opposite sense of the argument: it is set to power the domain off and
    // cleared to power it on.
    EXPECT_EQ(peek(cfg) & kGate, c.power_on ? 0u : kGate);
    EXPECT_EQ(reads_of(st), 1) << "the status is read until it matches";
  }
  // The trace is recognised by the function name followed by "():". It is expected for instances 6
  // and 9, while instance 5 is accepted silently even though nothing is programmed.
  EXPECT_EQ(board.find(std::string(fn) + "():") != std::string::npos, c.logs) << board;
  EXPECT_EQ(board.find("REG_WAIT timeout"), std::string::npos) << board;
}

// Instance 4 is the last one with a domain here, giving 8 for HUBP and 9 for DPP. Instance 5 is
// the quiet no-op, and from 6 on the call is also reported.
INSTANTIATE_TEST_SUITE_P(Cases, Dcn20HwseqInitPg,
                         ::testing::Values(PgCase{true, 0, false, 0, false}, PgCase{true, 0, true, 0, false},
                                           PgCase{true, 3, false, 6, false}, PgCase{true, 4, true, 8, false},
                                           PgCase{true, 5, false, -1, false}, PgCase{true, 6, false, -1, true},
                                           PgCase{true, 9, true, -1, true}, PgCase{false, 0, false, 1, false},
                                           PgCase{false, 2, true, 5, false}, PgCase{false, 4, false, 9, false},
                                           PgCase{false, 5, true, -1, false}, PgCase{false, 6, true, -1, true}));

// Domain 0 stands for HUBP gating as a whole and domain 1 for DPP gating. If the first register is
// absent, the control function does nothing for any instance, even when that instance has a
// register of its own.
TEST_F(Dcn20HwseqInit, pg_control_off_by_debug_option_or_without_first_domain) {
  struct Case {
    const char* name;
    void (*setup)(orv::dc*, orv::dcn_hwseq_reg_record*);
  };
  const Case cases[] = {
      {"debug hubp", [](orv::dc* d, orv::dcn_hwseq_reg_record*) { d->debug.disable_hubp_power_gate = true; }},
      {"debug dpp", [](orv::dc* d, orv::dcn_hwseq_reg_record*) { d->debug.disable_dpp_power_gate = true; }},
      {"no domain 0", [](orv::dc*, orv::dcn_hwseq_reg_record* r) { r->DOMAIN_PG_CONFIG[0] = 0; }},
      {"no domain 1", [](orv::dc*, orv::dcn_hwseq_reg_record* r) { r->DOMAIN_PG_CONFIG[1] = 0; }},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so the registers and both debug flags are restored before each
    // setup; otherwise an earlier case would keep its kind switched off.
    fill_record(&rec, dcn20_has_config);
    dc->debug.disable_hubp_power_gate = dc->debug.disable_dpp_power_gate = false;
    c.setup(dc.get(), &rec);
    clear_io();
    // The expected result is derived from the case name, so renaming a case can silently change
    // what is checked.
    const bool hubp_off = std::string(c.name).find("hubp") != std::string::npos || std::string(c.name) == "no domain 0";
    // Instance 1 is used because its own domains, 2 and 3, still have registers in all four cases.
    // A skipped write can then come only from the option or from the missing first domain.
    on_board([&] {
      orv::dcn20_hubp_pg_control(&hws, 1, false);
      orv::dcn20_dpp_pg_control(&hws, 1, false);
    });
    // The other kind still gates its domain: HUBP 1 is domain 2, DPP 1 domain 3.
    const std::vector<orv::u32> want = {hubp_off ? kPgConfig + 3 : kPgConfig + 2};
    EXPECT_EQ(written_regs(), want) << c.name;
  }
}

TEST_F(Dcn20HwseqInit, pg_wait_ends_after_its_tries) {
  freeze_status = true;   // the state machine never answers
  const std::string board = on_board([&] { orv::dcn20_hubp_pg_control(&hws, 2, false); });
  // HUBP 2 is domain 4. The status is read once more than the 1000 tries named in the trace, so a
  // change to the wait loop's bounds shows up here.
  EXPECT_EQ(reads_of(kPgStatus + 4), 1001);
  EXPECT_NE(board.find("REG_WAIT timeout 1us * 1000 tries"), std::string::npos) << board;
}

// --- DSC domains -------------------------------------------------------------

struct DscCase {
  // Zero means the control function has to raise the request itself and drop it afterwards. With 1
  // the request is already held, and it must be left alone so that the earlier holder does not
  // lose it.
  orv::u32 ip_on_entry;
  unsigned int inst;
  bool power_on;
  std::vector<orv::u32> writes;   // registers written, in order
};

class Dcn20HwseqInitDsc : public HwseqRig, public ::testing::WithParamInterface<DscCase> {};

TEST_P(Dcn20HwseqInitDsc, ip_request_held_around_the_gate) {
  const DscCase& c = GetParam();
  poke(kIpRequest, c.ip_on_entry);
  const std::string board = on_board([&] { orv::dcn20_dsc_pg_control(&hws, c.inst, c.power_on); });
  // The order matters: the gate write has to fall between raising and dropping the request.
  EXPECT_EQ(written_regs(), c.writes);
  EXPECT_EQ(peek(kIpRequest), c.ip_on_entry) << "the IP request is as it was";
  if (c.ip_on_entry == 0) EXPECT_EQ(writes_to(kIpRequest), (std::vector<orv::u32>{1, 0}));
  // DSC instance n uses domain 16 + n, so instance 5 is domain 21. Larger instances have no gate
  // to check and are only reported.
  if (c.inst < 6) {
    EXPECT_EQ(peek(kPgConfig + 16 + c.inst) & kGate, c.power_on ? 0u : kGate);
    EXPECT_EQ(reads_of(kPgStatus + 16 + c.inst), 1);
  }
  EXPECT_EQ(board.find("dcn20_dsc_pg_control():") != std::string::npos, c.inst >= 6) << board;
}

// An unknown instance does not shorten the sequence: instance 6 with the request low still raises
// and drops it, with no gate write between. Instance 7 with the request already held writes
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, Dcn20HwseqInitDsc,
                         ::testing::Values(DscCase{0, 0, false, {kIpRequest, kPgConfig + 16, kIpRequest}},
                                           DscCase{1, 0, false, {kPgConfig + 16}},
                                           DscCase{1, 5, true, {kPgConfig + 21}},
                                           DscCase{0, 3, true, {kIpRequest, kPgConfig + 19, kIpRequest}},
                                           DscCase{0, 6, false, {kIpRequest, kIpRequest}},
                                           DscCase{1, 7, true, {}}));

// Gating is off either through the debug option or because domain 16 is absent. In the second
// variant instance 2 still has its own register at domain 18, yet the first domain decides for all
// of them.
TEST_F(Dcn20HwseqInit, dsc_gating_off_touches_nothing) {
  for (int variant = 0; variant < 2; ++variant) {
    fill_record(&rec, dcn20_has_config);
    dc->debug.disable_dsc_power_gate = variant == 0;
    if (variant == 1) rec.DOMAIN_PG_CONFIG[16] = 0;
    clear_io();
    on_board([&] { orv::dcn20_dsc_pg_control(&hws, 2, false); });
    EXPECT_TRUE(cgs.writes.empty()) << variant;
    EXPECT_TRUE(cgs.reads.empty()) << "not even the IP request is read: " << variant;
  }
}

// --- DCCG time bases and VGA --------------------------------------------------

TEST_F(Dcn20HwseqInit, dccg_init_writes_the_three_time_bases_in_order) {
  on_board([&] { orv::dcn20_dccg_init(&hws); });
  const std::vector<std::pair<orv::u32, orv::u32>> want = {
      {kUsDiv, 0x120264}, {kMsDiv, 0x1186A0}, {kDispclkChange, 0xE01003C}};
  EXPECT_EQ(cgs.writes, want);
}

TEST_F(Dcn20HwseqInit, disable_vga_writes_all_six_even_when_off) {
  // Only one of the six starts non-zero, so a version that cleared just the active ones would
  // write a single register and fail.
  for (int i = 0; i < 6; ++i) poke(kVga + orv::u32(i), i == 2 ? 1u : 0u);
  on_board([&] { orv::dcn20_disable_vga(&hws); });
  std::vector<std::pair<orv::u32, orv::u32>> want;
  for (orv::u32 i = 0; i < 6; ++i) want.push_back({kVga + i, 0});
  EXPECT_EQ(cgs.writes, want);
  EXPECT_TRUE(cgs.reads.empty()) << "written without reading";
}

// --- start-up blank -----------------------------------------------------------

struct BlankCase {
  const char* name;
  // An OPP index must be below the pool's num_opp. The cases use 0xF for an OPP that is not
  // selected.
  orv::u32 num_opps, opp0, opp1;
  // An empty list means that neither a pattern nor a wait is expected.
  Strings events;
};

class Dcn20HwseqInitBlank : public HwseqRig, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(Dcn20HwseqInitBlank, solid_black_on_the_timing_generators_opps) {
  const BlankCase& c = GetParam();
  // With four OPPs the valid indices are 0 to 3, so the value 4 in the cases is the first one out
  // of range.
  caps.num_opp = 4;
  // Replaces the real wait with one that records which OPP was waited for, so its place after the
  // pattern writes can be checked.
  hws.funcs.wait_for_blank_complete = [](orv::output_pixel_processor* opp) {
    ev("wait_blank opp" + std::to_string(opp->inst));
  };
  FakeTg& tg = tgs[1];
  tg.width = 3840;
  tg.height = 2160;
  tg.num_opps = c.num_opps;
  tg.opp0 = c.opp0;
  tg.opp1 = c.opp1;
  on_board([&] { orv::dcn20_init_blank(dc.get(), &tg.base); });
  EXPECT_EQ(events(), c.events) << c.name;
}

// Takes the expected colour from the same conversion function the driver library offers, so the
// cases hold no hard-coded component values.
orv::tg_color srgb_black() {
  orv::tg_color b{};
  orv::color_space_to_black_color(nullptr, orv::COLOR_SPACE_SRGB, &b);
  return b;
}
// Joins the components as R/Cr, G/Y, B/Cb, the order in which the recorded pattern events print
// them.
std::string black_text() {
  const orv::tg_color b = srgb_black();
  return std::to_string(b.color_r_cr) + "," + std::to_string(b.color_g_y) + "," + std::to_string(b.color_b_cb);
}

// With two OPPs the width is halved, 3840 becoming 1920 on each, while the height stays whole, and
// only the first OPP is waited for. One bad index cancels everything: in "second out of range" OPP
// 0 is valid but still receives no pattern.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dcn20HwseqInitBlank,
    ::testing::Values(
        BlankCase{"one", 1, 2, 0xF, {"opp2.dpg 12 3 0 " + black_text() + " 3840x2160+0", "wait_blank opp2"}},
        BlankCase{"odm",
                  2,
                  1,
                  3,
                  {"opp1.dpg 12 3 0 " + black_text() + " 1920x2160+0", "opp3.dpg 12 3 0 " + black_text() + " 1920x2160+0",
                   "wait_blank opp1"}},
        BlankCase{"first out of range", 1, 4, 0xF, {}},
        BlankCase{"second out of range", 2, 0, 4, {}},
        BlankCase{"none selected", 2, 0xF, 0xF, {}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// --- emulation start ----------------------------------------------------------

TEST_F(Dcn20HwseqInit, emulation_start_runs_the_sequence_in_order) {
  constexpr int kN = 2;
  pool.pipe_count = kN;
  pool.timing_generator_count = kN;
  caps.num_opp = kN;
  caps.num_dwb = 0;
  tgs[1].enabled = true;   // the firmware left OTG 1 running
  tgs[1].opp0 = 1;
  // Has to be set before the constructor runs, because the choice of init_hw is made there.
  ctx.dce_environment = orv::DCE_ENV_FPGA_MAXIMUS;
  orv::dcn20_hw_sequencer_construct(dc.get());
  EXPECT_EQ(fp(dc->hwss.init_hw), fp(orv::dcn20_fpga_init_hw));
  // The recording stubs go in after construction, since the constructor writes both tables and
  // would replace them.
  hws.funcs.enable_power_gating_plane = [](orv::dce_hwseq*, bool en) { ev(std::string("pg_plane ") + (en ? "on" : "off")); };
  hws.funcs.wait_for_blank_complete = [](orv::output_pixel_processor* opp) {
    ev("wait_blank opp" + std::to_string(opp->inst));
  };
  // Prints the state as it is at the moment of the call. The expected "pending1" shows that the
  // start marks the disconnect as pending before it calls this hook.
  hws.funcs.plane_atomic_disconnect = [](orv::dc*, orv::pipe_ctx* p) {
    ev("disconnect " + std::to_string(p->pipe_idx) + " opp" +
       std::to_string(p->stream_res.opp ? int(p->stream_res.opp->inst) : -1) + " mpcc" +
       std::to_string(p->plane_res.mpcc_inst) + " pending" +
       std::to_string(p->stream_res.opp ? p->stream_res.opp->mpcc_disconnect_pending[p->plane_res.mpcc_inst] : 0));
  };
  // Records whether the timing generator and HUBP are still attached. Both must be present here,
  // although the start clears them from the pipe afterwards.
  dc->hwss.disable_plane = [](orv::dc*, orv::pipe_ctx* p) {
    ev("disable_plane " + std::to_string(p->pipe_idx) + (p->stream_res.tg ? " tg" : " -") +
       (p->plane_res.hubp ? " hubp" : " -"));
  };
  dpps[1].inst = 1;
  // Index 3 lies beyond the two pipes in use, so clearing only the flags of active pipes would
  // leave it set.
  opps[0].base.mpcc_disconnect_pending[3] = true;
  opps[0].base.mpc_tree_params.opp_id = 7;
  opps[1].base.mpc_tree_params.opp_list = &mpc.base.mpcc_array[0];   // a tree the firmware left
  hubps[0].base.power_gated = true;
  hubps[0].base.opp_id = 2;
  // This hook is optional. With it null the expected list has no hubbub event, whereas the next
  // test keeps it and expects one at the end.
  hubbub_funcs_rec.slot19 = nullptr;

  const std::string board = on_board([&] { dc->hwss.init_hw(dc.get()); });

  // Only OTG 1 was running, so only its OPP is blanked and only it is locked. The disconnects fall
  // inside that lock, the planes are disabled after the unlock, and both timing generators are
  // initialised last.
  const Strings want = {"clk.init",
                        "dccg.init",
                        "pg_plane on",
                        "opp1.dpg 12 3 0 " + black_text() + " 1920x1080+0",
                        "wait_blank opp1",
                        "tg1.lock",
                        "dpp0.reset",
                        "dpp1.reset",
                        "mpc.init",
                        "hubp0.init",
                        "disconnect 0 opp0 mpcc0 pending1",
                        "hubp1.init",
                        "disconnect 1 opp1 mpcc1 pending1",
                        "tg1.unlock",
                        "disable_plane 0 tg hubp",
                        "disable_plane 1 tg hubp",
                        "tg0.tg_init",
                        "tg1.tg_init"};
  EXPECT_EQ(events(), want) << board;

  // The global timer is written twice: first its value, then the same value with the enable bit,
  // so it is configured before it starts. The time bases come from the DCCG step, between the
  // timeouts and the timer.
  const std::vector<std::pair<orv::u32, orv::u32>> want_writes = {
      {kRbbmTimeout, 0xFFFFFFFF}, {kRbbmTimeout2, 0xFFFFFFFF}, {kUsDiv, 0x120264},  {kMsDiv, 0x1186A0},
      {kDispclkChange, 0xE01003C}, {kGlobalTimer, 2},          {kGlobalTimer, 2 | kTimerEnable}, {kRefclk, 0}};
  EXPECT_EQ(cgs.writes, want_writes);

  // The timing generator and HUBP were attached only for the duration of the start, while the DPP
  // and OPP stay attached to the pipe. The stale values planted above must have been replaced,
  // with 0xF marking a HUBP that feeds no OPP.
  for (int i = 0; i < kN; ++i) {
    const orv::pipe_ctx& p = state->res_ctx.pipe_ctx[i];
    EXPECT_EQ(p.stream_res.tg, nullptr);
    EXPECT_EQ(p.plane_res.hubp, nullptr);
    EXPECT_EQ(p.plane_res.dpp, &dpps[i]);
    EXPECT_EQ(p.stream_res.opp, &opps[i].base);
    EXPECT_EQ(hubps[i].base.mpcc_id, i);
    EXPECT_EQ(hubps[i].base.opp_id, 0xF);
    EXPECT_FALSE(hubps[i].base.power_gated);
    EXPECT_EQ(opps[i].base.mpc_tree_params.opp_id, i);
    EXPECT_EQ(opps[i].base.mpc_tree_params.opp_list, nullptr);
  }
  EXPECT_FALSE(opps[0].base.mpcc_disconnect_pending[3]) << "stale pending flags are cleared";
}

// Also: a pool with fewer OPPs than pipes leaves the extra pipe without an
// OPP, and a timing generator past the count is never looked at.
TEST_F(Dcn20HwseqInit, emulation_start_skips_absent_steps) {
  pool.pipe_count = 2;
  pool.timing_generator_count = 1;
  caps.num_opp = 1;
  // This generator counts as running but lies outside the pool's count of 1, so no blank, lock or
  // init event may appear for it.
  tgs[1].enabled = true;
  // A zero address marks the register as absent, and the REFCLK write of the full sequence must
  // then be left out.
  rec.REFCLK_CNTL = 0;
  clk.funcs = nullptr;
  // Value-initialised, so its hooks are null. It is static because dccg.funcs keeps only a pointer
  // to it.
  static const orv::dccg_funcs no_init{};
  dccg.funcs = &no_init;
  hws.funcs = {};   // no power-gating plane slot (as on Ziza 12), no disconnect
  dc->hwss = {};
  // Called directly, because the public table was just cleared and its init_hw slot is null.
  on_board([&] { orv::dcn20_fpga_init_hw(dc.get()); });
  const Strings want = {"dpp0.reset", "dpp1.reset", "mpc.init", "hubp0.init", "hubp1.init", "tg0.tg_init",
                        "hubbub.buffer_sizes"};
  EXPECT_EQ(events(), want);
  EXPECT_TRUE(writes_to(kRefclk).empty());
  EXPECT_EQ(state->res_ctx.pipe_ctx[0].stream_res.opp, &opps[0].base);
  // Pipe 1 has no OPP of its own in this pool, so its pointer must stay null and must not refer to
  // a neighbouring one.
  EXPECT_EQ(state->res_ctx.pipe_ctx[1].stream_res.opp, nullptr);
  // OPP 1 exists in the rig but not in the pool, so a pending flag set on it would mean the start
  // had indexed past the OPP count.
  EXPECT_FALSE(opps[1].base.mpcc_disconnect_pending[1]);
}

}  // namespace dcn20hwseq_init
