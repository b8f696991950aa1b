// The power-state manager: building the table, finding the boot,
// performance and user states, and the readjustment pass.
#include "tests/powerkit/pk_fixture.h"

namespace {

using pkt::Bare;
namespace pk = orv::pk;

// Returns the second 32-bit word of the back end's part of a state. In these tests that word holds
// the entry's position in the table, and it survives copying, so it tells which entry current_ps
// and request_ps were copied from when comparing pointers could not.
uint32_t hw_index(const pk::pp_power_state* s) {
  return reinterpret_cast<const uint32_t*>(&s->hardware)[1];
}

// A back end's state of a size that is not a multiple of the generic
// record's alignment still gives aligned states, each holding its bytes.
TEST(Psm, states_of_an_odd_size_stay_aligned) {
  pkt::on_machine([] {
    // 12 and 20 are multiples of 4 but not of 8, so a stride rounded only to 4 bytes would show up
    // where the record needs 8.
    for (int odd : {1, 12, 20}) {
      Bare b;
      b.use_test_layers();
      b.script.entries = 3;
      b.script.state_size = odd;
      ASSERT_EQ(pk::psm_init_power_state_table(b.hw), 0) << odd;
      // A lower bound, because rounding the stride up may add padding after the back end's bytes.
      EXPECT_GE(b.hw->ps_size, sizeof(pk::pp_power_state) + size_t(odd)) << odd;
      EXPECT_EQ(b.hw->ps_size % alignof(pk::pp_power_state), 0u) << odd;
      for (uint32_t i = 0; i < 3; i++) {
        // The step between states is ps_size, known only at run time, so the walk goes in bytes.
        // Indexing b.hw->ps as an array would step by the generic record alone and land inside an
        // entry.
        auto* s = reinterpret_cast<pk::pp_power_state*>(reinterpret_cast<uint8_t*>(b.hw->ps) + i * b.hw->ps_size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % alignof(pk::pp_power_state), 0u) << odd;
        // Ids count from 1 while positions count from 0: the entry at i = 2 has id 3.
        EXPECT_EQ(s->id, i + 1) << odd;
      }
      EXPECT_EQ(pk::psm_fini_power_state_table(b.hw), 0);
    }
  });
}

TEST(Psm, table_build_marks_boot_and_uvd_states) {
  auto lines = pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    b.script.entries = 4;
    b.script.labels = {2, 4, 1, 0};
    b.script.flags = {0x200, 0, 0x200, 0x1};   // boot last, two UVD states
    ASSERT_EQ(pk::psm_init_power_state_table(b.hw), 0);
    EXPECT_EQ(b.hw->num_ps, 4u);
    // state_size is left at the script's default here, 8 bytes, and the sum needs no padding.
    EXPECT_EQ(b.hw->ps_size, sizeof(pk::pp_power_state) + 8);
    auto* third = reinterpret_cast<pk::pp_power_state*>(reinterpret_cast<uint8_t*>(b.hw->ps) + 2 * b.hw->ps_size);
    auto* last = reinterpret_cast<pk::pp_power_state*>(reinterpret_cast<uint8_t*>(b.hw->ps) + 3 * b.hw->ps_size);
    EXPECT_EQ(b.hw->boot_ps, last);
    // Entries 0 and 2 both carry 0x200. The later one replaces the earlier, so uvd_ps ends at the
    // third state.
    EXPECT_EQ(b.hw->uvd_ps, third);
    EXPECT_EQ(last->id, 4u);
    // The current and the requested state both start out as the boot state, entry 3.
    EXPECT_EQ(hw_index(b.hw->current_ps), 3u);
    EXPECT_EQ(hw_index(b.hw->request_ps), 3u);
    EXPECT_NE(b.hw->current_ps, last);   // copies, not pointers into the table
    EXPECT_EQ(pk::psm_fini_power_state_table(b.hw), 0);
    EXPECT_EQ(b.hw->ps, nullptr);
    EXPECT_EQ(b.hw->request_ps, nullptr);
    // The first fini cleared the pointers, so a second one finds nothing to release and still
    // returns 0. Only a null manager is refused, with -22 (-EINVAL).
    EXPECT_EQ(pk::psm_fini_power_state_table(b.hw), 0);
    EXPECT_EQ(pk::psm_fini_power_state_table(nullptr), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Please check whether"), 0);
}

TEST(Psm, back_ends_without_states_run_without_a_table) {
  // A copy of the full back end with one slot cleared. It is static because the rows, and through
  // them each Bare, keep only a pointer to it.
  static const pk::pp_hwmgr_funcs no_count = [] {
    pk::pp_hwmgr_funcs f = pkt::kFullBackend;
    f.get_num_of_pp_table_entries = nullptr;
    return f;
  }();
  // A back end without the counting callback is silent. One that has it but answers 0 or -1
  // entries, or a state size of -4, costs one warning line. All four rows end in the same
  // condition: success and no table.
  struct Row {
    const pk::pp_hwmgr_funcs* f;
    int entries, size;
    int warnings;
  } const rows[] = {
      {&no_count, 3, 8, 0}, {&pkt::kFullBackend, 0, 8, 1}, {&pkt::kFullBackend, -1, 8, 1},
      {&pkt::kFullBackend, 3, -4, 1},
  };
  for (const Row& r : rows) {
    auto lines = pkt::on_machine([&] {
      Bare b;
      b.use_test_layers(r.f);
      b.script.entries = r.entries;
      b.script.state_size = r.size;
      EXPECT_EQ(pk::psm_init_power_state_table(b.hw), 0);
      EXPECT_EQ(b.hw->ps, nullptr);
      EXPECT_EQ(b.hw->num_ps, 0u);
      EXPECT_EQ(b.hw->ps_size, 0u);
      // Without a table the lookups succeed and the adjust pass takes the clock rules.
      EXPECT_EQ(pk::psm_set_boot_states(b.hw), 0);
      EXPECT_EQ(pk::psm_set_performance_states(b.hw), 0);
      // A marker address that is never dereferenced. It is still in place after the call, so a
      // return of 0 without a table does not mean that a state was stored; a caller has to
      // initialise its pointer.
      pk::pp_power_state* out = reinterpret_cast<pk::pp_power_state*>(0x10);
      EXPECT_EQ(pk::psm_set_user_performance_state(b.hw, 1, &out), 0);
      EXPECT_EQ(out, reinterpret_cast<pk::pp_power_state*>(0x10));
      EXPECT_EQ(pk::psm_adjust_power_state_dynamic(b.hw, true, nullptr), 0);
      EXPECT_EQ(b.script.calls, (std::vector<std::string>{"clocks_adjust", "force 1"}));
    });
    EXPECT_EQ(pkt::count_lines(lines, "Please check whether power state management is supported on this asic"),
              r.warnings);
  }
}

TEST(Psm, a_failing_entry_discards_the_table) {
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    b.script.entry_fail_at = 2;
    EXPECT_EQ(pk::psm_init_power_state_table(b.hw), -22);
    // An error in one entry fails the whole build. No pointer may outlive the freed memory, and
    // that includes boot_ps, which points into the table rather than to a copy.
    EXPECT_EQ(b.hw->ps, nullptr);
    EXPECT_EQ(b.hw->current_ps, nullptr);
    EXPECT_EQ(b.hw->request_ps, nullptr);
    EXPECT_EQ(b.hw->boot_ps, nullptr);
  });
}

TEST(Psm, lookups) {
  // A label is a bit mask, and the first state sharing a bit with it is returned. Label 0 shares a
  // bit with nothing and gives -22. Label 1 alone has a second try, with 5: in {2, 4, 2} no state
  // has bit 0, but 4 & 5 is not 0, so entry 1 is found.
  struct Row {
    std::vector<uint32_t> labels;
    uint32_t label;
    int rc;
    int index;   // state returned
  } const rows[] = {
      {{2, 4, 1}, 1, 0, 2},
      {{2, 4, 1}, 4, 0, 1},
      {{2, 4, 2}, 1, 0, 1},   // no battery state: the first sharing a bit with 5
      {{2, 2, 4}, 3, 0, 0},   // 3 shares bit 1 with 2
      {{8, 8, 8}, 3, -22, -1},
      {{2, 4, 1}, 0, -22, -1},
      {{2, 8, 8}, 8, 0, 1},
      {{2, 2, 2}, 4, -22, -1},   // no fallback for other labels
  };
  pkt::on_machine([&] {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.label);
      Bare b;
      b.use_test_layers();
      b.script.labels = r.labels;
      ASSERT_EQ(pk::psm_init_power_state_table(b.hw), 0);
      pk::pp_power_state* out = nullptr;
      EXPECT_EQ(pk::psm_set_user_performance_state(b.hw, r.label, &out), r.rc);
      if (r.index >= 0)
        EXPECT_EQ(out ? int(hw_index(out)) : -1, r.index);
      else
        EXPECT_EQ(out, nullptr);
    }
    // The performance state is the first whose label shares a bit with 5.
    Bare p;
    p.use_test_layers();
    // 2 & 5 and 8 & 5 are both 0, while 1 & 5 is 1, so the search passes two entries and stops at
    // index 2.
    p.script.labels = {2, 8, 1};
    ASSERT_EQ(pk::psm_init_power_state_table(p.hw), 0);
    EXPECT_EQ(pk::psm_set_performance_states(p.hw), 0);
    EXPECT_EQ(hw_index(p.hw->request_ps), 2u);
    p.script.labels = {2, 8, 2};
    // New script labels reach the states only through a build, so the old table is torn down and
    // another is made.
    pk::psm_fini_power_state_table(p.hw);
    ASSERT_EQ(pk::psm_init_power_state_table(p.hw), 0);
    EXPECT_EQ(pk::psm_set_performance_states(p.hw), -22);
    // No boot state: the boot lookup fails and the request stays.
    p.script.flags = {0, 0, 0};
    pk::psm_fini_power_state_table(p.hw);
    ASSERT_EQ(pk::psm_init_power_state_table(p.hw), 0);
    EXPECT_EQ(pk::psm_set_boot_states(p.hw), -22);
  });
}

TEST(Psm, adjust_switches_only_when_states_differ_or_the_smc_asks) {
  // Differing states are enough for a switch. With equal states the SMC's wish for an update
  // decides: the second row stays at entry 0, the third switches.
  struct Row {
    bool equal, smc_update;
    bool switched;
  } const rows[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  pkt::on_machine([&] {
    for (const Row& r : rows) {
      Bare b;
      b.use_test_layers();
      ASSERT_EQ(pk::psm_init_power_state_table(b.hw), 0);
      // Moves the request to entry 1 while the current state stays at entry 0, which gives the
      // adjust pass something to switch.
      ASSERT_EQ(pk::psm_set_performance_states(b.hw), 0);
      b.script.states_equal = r.equal;
      b.script.smc_update = r.smc_update;
      EXPECT_EQ(pk::psm_adjust_power_state_dynamic(b.hw, false, nullptr), 0);
      EXPECT_EQ(b.script.called("set_ps 0->1"), r.switched);
      EXPECT_EQ(hw_index(b.hw->current_ps), r.switched ? 1u : 0u);
      // With false as the second argument the display notice comes before everything else, even in
      // the row where no switch follows.
      EXPECT_EQ(b.script.calls.front(), "display_changed");
    }
  });
}

TEST(Psm, adjust_levels_and_workload_profile) {
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    ASSERT_EQ(pk::psm_init_power_state_table(b.hw), 0);
    // The back end refuses the level: the old one stays in force.
    b.hw->request_dpm_level = pk::PP_LEVEL_HIGH;
    b.script.force_rc = -22;
    pk::psm_adjust_power_state_dynamic(b.hw, true, nullptr);
    EXPECT_EQ(b.hw->dpm_level, pk::PP_LEVEL_AUTO);
    b.script.force_rc = 0;
    // The refused request was kept, so this pass reaches the high level without anyone asking
    // again.
    pk::psm_adjust_power_state_dynamic(b.hw, true, nullptr);
    EXPECT_EQ(b.hw->dpm_level, pk::PP_LEVEL_HIGH);
    // The highest set bit of the mask selects the setting: 0x14 has bits 2 and 4, so index 4. A
    // call is made only if that setting differs from profile_mode: 0x24 selects index 5, and with
    // mode 5 in force nothing is sent.
    struct Row {
      uint32_t mask, profile_mode;
      const char* call;   // null: no profile change
    } const rows[] = {
        {0, 0, nullptr},          // empty mask: setting 0 already in force
        {0, 3, "profile 0 0"},
        {0x1, 4, "profile 0 0"},
        {0x14, 0, "profile 4 0"},   // the highest bit wins
        {0x20, 0, "profile 5 0"},
        {0x40, 1, "profile 0 0"},   // beyond the table: index 0
        {0x24, 5, nullptr},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.mask);
      // Each setting equals its index, so the first number in "profile 4 0" is the index that was
      // chosen.
      for (uint32_t i = 0; i < 6; i++) b.hw->workload_setting[i] = i;
      b.hw->workload_mask = r.mask;
      b.hw->power_profile_mode = r.profile_mode;
      b.script.calls.clear();
      pk::psm_adjust_power_state_dynamic(b.hw, true, nullptr);
      // The level is forced on each pass, even when it is already in force, and the profile call
      // comes after it. Without a profile change "force 8" is therefore the last entry.
      EXPECT_EQ(b.script.calls.back(), r.call ? r.call : "force 8");
    }
    // A manual level keeps the profile as it is.
    b.hw->request_dpm_level = pk::PP_LEVEL_MANUAL;
    // Bit 2 would select setting 2, and the last row left mode 5 in force, so under any other
    // level this mask would cause a profile call.
    b.hw->workload_mask = 0x4;
    b.script.calls.clear();
    pk::psm_adjust_power_state_dynamic(b.hw, true, nullptr);
    EXPECT_EQ(b.script.calls.back(), "force 2");
  });
}

TEST(Psm, virtual_function_only_applies_levels) {
  pkt::on_machine([] {
    Bare b;
    b.use_test_layers();
    ASSERT_EQ(pk::psm_init_power_state_table(b.hw), 0);
    b.hw->not_vf = false;
    // The second argument is false, yet there is neither a display notice nor a state switch: the
    // level is the only thing passed on.
    EXPECT_EQ(pk::psm_adjust_power_state_dynamic(b.hw, false, nullptr), 0);
    EXPECT_EQ(b.script.calls, (std::vector<std::string>{"force 1"}));
  });
}

}  // namespace

namespace {

TEST(Psm, a_back_end_state_of_size_zero_still_gets_generic_records) {
  pkt::on_machine([] {
    pkt::Bare b;
    b.use_test_layers();
    // Size 0 is valid, unlike the -4 above: the table is built, and its stride is the generic
    // record alone.
    b.script.state_size = 0;
    b.script.entries = 2;
    ASSERT_EQ(orv::pk::psm_init_power_state_table(b.hw), 0);
    EXPECT_EQ(b.hw->num_ps, 2u);
    EXPECT_EQ(b.hw->ps_size, sizeof(orv::pk::pp_power_state));
  });
}

}  // namespace
