// DCN 3.02 and 3.03 sequencers: the DCN 3.0 tables with their own gating
// slots; DCN 3.02's five HUBP, DPP and DSC domains on the DCN 2.0
// sequencer rig (a domain's status follows its gate), DCN 3.03's no-ops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dcn302/dcn302_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn303/dcn303_hwseq.h"
#include "tests/dc/dcn20_hwseq_init_rig.h"

namespace dcn302seq {

using namespace dcn20hwseq;
using orv::u32;

// DCN 3.02: HUBP and DPP domains of pipes 0 to 4 (0 to 9), DSC 0 to 4 (16 to 20).
inline bool dcn302_has_config(int d) { return d < 10 || (d >= 16 && d < 21); }

// Runs the sequencers on the rig's register record, which is refilled here to hold the domains
// that dcn302_has_config accepts. The refill comes after the base SetUp so that nothing the base
// puts into rec can replace it.
class Dcn302Hwseq : public HwseqRig {
 protected:
  void SetUp() override {
    HwseqRig::SetUp();
    fill_record(&rec, dcn302_has_config);
  }
};

// Turns a table of function pointers into a vector, so that EXPECT_EQ compares it slot by slot and
// a failure shows which index differs. T must be trivially copyable and its size a multiple of the
// pointer size: the element count is rounded down, while memcpy copies the full sizeof(T).
template <typename T>
std::vector<const void*> words(const T& t) {
  std::vector<const void*> w(sizeof(T) / sizeof(void*));
  std::memcpy(w.data(), &t, sizeof(T));
  return w;
}

TEST_F(Dcn302Hwseq, constructs_keep_the_dcn30_tables_but_their_gating_slots) {
  orv::dcn30_hw_sequencer_construct(dc.get());
  const auto pub30 = words(dc->hwss);
  // A copy by value, because the next construct call writes into hws.funcs itself.
  orv::hwseq_private_funcs want = hws.funcs;

  orv::dcn302_hw_sequencer_construct(dc.get());
  EXPECT_EQ(words(dc->hwss), pub30);
  want.dpp_pg_control = orv::dcn302_dpp_pg_control;
  want.hubp_pg_control = orv::dcn302_hubp_pg_control;
  want.dsc_pg_control = orv::dcn302_dsc_pg_control;
  // With three slots patched in want, a change in any other private slot fails here too.
  EXPECT_EQ(words(hws.funcs), words(want));

  orv::dcn303_hw_sequencer_construct(dc.get());
  EXPECT_EQ(words(dc->hwss), pub30);
  // Builds the DCN 3.0 baseline again before copying it, since hws.funcs has by now been through
  // two other constructs.
  orv::dcn30_hw_sequencer_construct(dc.get());
  want = hws.funcs;
  orv::dcn303_hw_sequencer_construct(dc.get());
  // This slot has no counterpart in the DCN 3.02 block above, where it keeps its DCN 3.0 value.
  want.enable_power_gating_plane = orv::dcn303_enable_power_gating_plane;
  want.dpp_pg_control = orv::dcn303_dpp_pg_control;
  want.hubp_pg_control = orv::dcn303_hubp_pg_control;
  want.dsc_pg_control = orv::dcn303_dsc_pg_control;
  EXPECT_EQ(words(hws.funcs), words(want));
}

// HUBP and DPP domains interleave: pipe n has its HUBP at domain 2n and its DPP at 2n + 1, so
// instance 4 maps to 8 and 9.
TEST_F(Dcn302Hwseq, hubp_and_dpp_gate_their_domain_and_wait) {
  const struct {
    bool hubp;
    unsigned inst;
    bool on;
    int domain;  // -1: nothing touched, traced
  } cases[] = {{true, 0, false, 0}, {true, 4, true, 8},  {true, 2, false, 4}, {true, 5, false, -1},
               {false, 0, true, 1}, {false, 4, false, 9}, {false, 5, true, -1}, {false, 7, false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hubp << " " << c.inst << " " << c.on);
    clear_io();
    // Domains 8 and 9, the pair of pipe 4, start with the gate bit opposite to the expected
    // result, so a call that leaves the bit alone is caught.
    poke(kPgConfig + 8, c.on ? kGate : 0);
    poke(kPgConfig + 9, c.on ? kGate : 0);
    const char* fn = c.hubp ? "dcn302_hubp_pg_control():" : "dcn302_dpp_pg_control():";
    const std::string board = on_board([&] {
      if (c.hubp)
        orv::dcn302_hubp_pg_control(&hws, c.inst, c.on);
      else
        orv::dcn302_dpp_pg_control(&hws, c.inst, c.on);
    });
    // Instance 5 and above has no domain: no register may be read or written, and the function's
    // name in the board output is the sole sign of the call.
    if (c.domain < 0) {
      EXPECT_TRUE(cgs.writes.empty());
      EXPECT_TRUE(cgs.reads.empty());
      EXPECT_NE(board.find(fn), std::string::npos) << board;
      continue;
    }
    const u32 cfg = kPgConfig + u32(c.domain);
    EXPECT_EQ(written_regs(), std::vector<u32>{cfg});
    // Powering on clears the gate bit and powering off sets it.
    EXPECT_EQ(peek(cfg) & kGate, c.on ? 0u : kGate);
    // The rig's status follows the gate, so the first poll already succeeds and a second read
    // would mean a wrong wait value.
    EXPECT_EQ(reads_of(kPgStatus + u32(c.domain)), 1);
    EXPECT_EQ(board.find(fn), std::string::npos) << board;
  }
}

TEST_F(Dcn302Hwseq, gating_off_by_option_or_without_the_first_domain_touches_nothing) {
  struct Case {
    const char* name;
    void (*setup)(orv::dc*, orv::dcn_hwseq_reg_record*);
  } cases[] = {
      {"hubp option", [](orv::dc* d, orv::dcn_hwseq_reg_record*) { d->debug.disable_hubp_power_gate = true; }},
      {"dpp option", [](orv::dc* d, orv::dcn_hwseq_reg_record*) { d->debug.disable_dpp_power_gate = true; }},
      {"dsc option", [](orv::dc* d, orv::dcn_hwseq_reg_record*) { d->debug.disable_dsc_power_gate = true; }},
      {"no hubp 0", [](orv::dc*, orv::dcn_hwseq_reg_record* r) { r->DOMAIN_PG_CONFIG[0] = 0; }},
      {"no dpp 0", [](orv::dc*, orv::dcn_hwseq_reg_record* r) { r->DOMAIN_PG_CONFIG[1] = 0; }},
      {"no dsc 0", [](orv::dc*, orv::dcn_hwseq_reg_record* r) { r->DOMAIN_PG_CONFIG[16] = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case: the record gets its zeroed register back and the debug options
    // return to their defaults.
    fill_record(&rec, dcn302_has_config);
    dc->debug = orv::dc_debug_options{};
    c.setup(dc.get(), &rec);
    const std::string n = c.name;
    // The case name is data as well as a label: the block it mentions is the one expected to stay
    // silent, so renaming a case can change what is checked.
    const bool hubp_off = n.find("hubp") != std::string::npos, dpp_off = n.find("dpp") != std::string::npos,
               dsc_off = n.find("dsc") != std::string::npos;
    poke(kIpRequest, 1);
    clear_io();
    // Instance 1 is used although the setups zero the register of instance 0. Its own domain
    // register is intact, so silence shows that the first domain decides for the whole block.
    on_board([&] { orv::dcn302_hubp_pg_control(&hws, 1, false); });
    // Comparing with the flag checks both directions: the named block touches nothing, and the
    // other two still reach their registers.
    EXPECT_EQ(cgs.writes.empty() && cgs.reads.empty(), hubp_off);
    clear_io();
    on_board([&] { orv::dcn302_dpp_pg_control(&hws, 1, false); });
    EXPECT_EQ(cgs.writes.empty() && cgs.reads.empty(), dpp_off);
    clear_io();
    on_board([&] { orv::dcn302_dsc_pg_control(&hws, 1, false); });
    EXPECT_EQ(cgs.writes.empty() && cgs.reads.empty(), dsc_off);
  }
}

// DSC instance n sits at domain 16 + n. The request register is raised just when it was 0 on
// entry, and put back afterwards, even when the instance has no domain.
TEST_F(Dcn302Hwseq, dsc_raises_and_restores_the_ip_request_around_its_domain) {
  const struct {
    u32 ip_on_entry;
    unsigned inst;
    bool on;
    std::vector<u32> writes;
    bool traced;
  } cases[] = {
      {0, 0, false, {kIpRequest, kPgConfig + 16, kIpRequest}, false},
      {0, 4, true, {kIpRequest, kPgConfig + 20, kIpRequest}, false},
      {1, 2, false, {kPgConfig + 18}, false},
      {0, 5, false, {kIpRequest, kIpRequest}, true},  // no such domain: enable raised and restored
      {1, 5, true, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ip_on_entry << " " << c.inst);
    poke(kIpRequest, c.ip_on_entry);
    poke(kPgConfig + 16 + c.inst, c.on ? kGate : 0);
    clear_io();
    const std::string board = on_board([&] { orv::dcn302_dsc_pg_control(&hws, c.inst, c.on); });
    EXPECT_EQ(written_regs(), c.writes);
    // Two writes to the same register do not show their order of values in written_regs, so the
    // values are checked here: 1 before the domain is touched, 0 after.
    if (c.ip_on_entry == 0) EXPECT_EQ(writes_to(kIpRequest), (std::vector<u32>{1, 0}));
    EXPECT_EQ(peek(kIpRequest), c.ip_on_entry);
    if (c.inst < 5) {
      EXPECT_EQ(peek(kPgConfig + 16 + c.inst) & kGate, c.on ? 0u : kGate);
      EXPECT_EQ(reads_of(kPgStatus + 16 + c.inst), 1);
    }
    EXPECT_EQ(board.find("dcn302_dsc_pg_control():") != std::string::npos, c.traced) << board;
  }
}

TEST_F(Dcn302Hwseq, a_domain_that_never_answers_ends_the_wait_after_its_tries) {
  // The status stays at the poked 0 although gating is requested, so the wait for domain 3 (DPP of
  // pipe 1) cannot be met.
  freeze_status = true;
  poke(kPgStatus + 3, 0);
  const std::string board = on_board([&] { orv::dcn302_dpp_pg_control(&hws, 1, false); });
  // One read more than the 1000 tries named in the message.
  EXPECT_EQ(reads_of(kPgStatus + 3), 1001);
  EXPECT_NE(board.find("REG_WAIT timeout 1us * 1000 tries"), std::string::npos) << board;
  // A timeout does not roll the request back; the gate bit stays set.
  EXPECT_EQ(peek(kPgConfig + 3) & kGate, kGate);
}

// The record still describes the DCN 3.02 domains, so the silence comes from the functions
// themselves and not from absent registers.
TEST_F(Dcn302Hwseq, dcn303_gating_requests_do_nothing) {
  on_board([&] {
    orv::dcn303_enable_power_gating_plane(&hws, true);
    orv::dcn303_enable_power_gating_plane(&hws, false);
    for (unsigned i = 0; i < 6; ++i) {
      orv::dcn303_dpp_pg_control(&hws, i, false);
      orv::dcn303_hubp_pg_control(&hws, i, true);
      orv::dcn303_dsc_pg_control(&hws, i, false);
    }
  });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_TRUE(cgs.reads.empty());
}

}  // namespace dcn302seq
