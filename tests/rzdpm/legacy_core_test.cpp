// The legacy power-state core on a bare device record: the power-play
// table's shared tables, the thermal controller, the state pick, the
// locked switch and the display queries.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/kernel/list.h"
#include "tests/rzdpm/rz_fixture.h"

namespace {

using rzt::BareDevice;
using rzt::PpReader;
using rzt::RzPowerSpec;

// The test works in two halves. It first checks the fixture's bytes against the spec at fixed
// offsets, then parses them and checks the device record against the same bytes. A failure in the
// first half therefore points at the fixture or its layout, one in the second at the parser.
TEST(LegacyPowerTable, fixture_bytes_follow_the_layout_and_parse_into_its_tables) {
  RzPowerSpec spec;
  rzt::on_machine([&] {
    BareDevice d(spec);
    ASSERT_NE(d->mode_info.atom_context, nullptr);
    const PpReader r{d.pptable};
    // The header as the layout gives it.
    EXPECT_EQ(r.u16(0), d.pptable.size());
    EXPECT_GE(r.u16(19), 88u);
    EXPECT_EQ(r.u32(21), spec.platform_caps);
    EXPECT_EQ(r.u8(25), spec.thermal_type);
    const uint32_t st = r.u16(9);
    // This is an ASSERT because the loop below trusts the count to walk the bytes and index
    // spec.states.
    ASSERT_EQ(r.u8(st), spec.states.size());
    uint32_t at = st + 1;
    for (size_t i = 0; i < spec.states.size(); ++i) {
      ASSERT_EQ(r.u8(at), spec.states[i].clocks.size()) << i;
      for (size_t j = 0; j < spec.states[i].clocks.size(); ++j) EXPECT_EQ(r.u8(at + 2 + j), spec.states[i].clocks[j]);
      // A state is a count byte, one further byte and then one index byte per clock, so its length
      // varies and the next state is found only by walking. A state with two clocks takes 4 bytes.
      at += r.u8(at) + 2;
    }
    // The dependency table is a count byte followed by 5-byte records, a 3-byte clock and then a
    // 16-bit voltage. Record 1 thus has its clock at dep + 6 and its voltage at dep + 9.
    const uint32_t dep = r.u16(54);
    ASSERT_EQ(r.u8(dep), spec.sclk_deps.size());
    for (size_t i = 0; i < spec.sclk_deps.size(); ++i) {
      EXPECT_EQ(r.clk(dep + 1 + 5 * i), spec.sclk_deps[i].clk);
      EXPECT_EQ(r.u16(dep + 4 + 5 * i), spec.sclk_deps[i].v);
    }

    ASSERT_EQ(orv::zeduve_get_platform_caps(d.get()), 0);
    EXPECT_EQ(d->pm.dpm.platform_caps, spec.platform_caps);
    ASSERT_EQ(orv::zeduve_parse_extended_power_table(d.get()), 0);
    // A reference into the live record, not a copy, so the checks after the free at the end see
    // the cleared pointers.
    const orv::zeduve_dpm_dynamic_state& ds = d->pm.dpm.dyn_state;
    // The literal 4 ties this test to the default spec's four sclk entries, and the ASSERT keeps
    // the loop from indexing a shorter parsed array.
    ASSERT_EQ(ds.vddc_dependency_on_sclk.count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ds.vddc_dependency_on_sclk.entries[i].clk, r.clk(dep + 1 + 5 * i));
      EXPECT_EQ(ds.vddc_dependency_on_sclk.entries[i].v, r.u16(dep + 4 + 5 * i));
    }
    // Fan table of format 3.
    const uint32_t fan = r.u16(42);
    EXPECT_EQ(d->pm.dpm.fan.t_hyst, r.u8(fan + 1));
    EXPECT_EQ(d->pm.dpm.fan.t_min, r.u16(fan + 2));
    EXPECT_EQ(d->pm.dpm.fan.pwm_high, r.u16(fan + 12));
    EXPECT_EQ(d->pm.dpm.fan.t_max, r.u16(fan + 14));
    EXPECT_EQ(d->pm.dpm.fan.default_max_fan_pwm, r.u16(fan + 17));
    EXPECT_EQ(d->pm.dpm.fan.fan_output_sensitivity, r.u16(fan + 19));
    // This value and the cycle delay are compared with constants and not with table bytes, so
    // changing the fixture's fan table should not move them.
    EXPECT_EQ(d->pm.dpm.fan.default_fan_output_sensitivity, 4836);
    EXPECT_EQ(d->pm.dpm.fan.cycle_delay, 100000u);
    EXPECT_TRUE(d->pm.dpm.fan.ucode_fan_control);
    // Limits.
    EXPECT_EQ(d->pm.dpm.tdp_limit, r.u32(66));
    EXPECT_EQ(d->pm.dpm.near_tdp_limit, r.u32(70));
    // Straight after parsing, the adjusted limit equals the plain near-TDP limit.
    EXPECT_EQ(d->pm.dpm.near_tdp_limit_adjusted, r.u32(70));
    EXPECT_FALSE(d->pm.dpm.power_control);
    // VCE: each limit takes the clocks of the clock entry it indexes.
    const uint32_t vce = r.sub(10), vclocks = vce + 1, vlimits = vclocks + 1 + 6 * r.u8(vclocks);
    ASSERT_EQ(ds.vce_clock_voltage_dependency_table.count, r.u8(vlimits));
    for (uint32_t i = 0; i < r.u8(vlimits); ++i) {
      // A limit record is 3 bytes, a 16-bit voltage and then the index of a clock entry. The
      // parser has to resolve that index, as the parsed entry holds the clocks themselves.
      const uint32_t idx = r.u8(vlimits + 1 + 3 * i + 2);
      EXPECT_EQ(ds.vce_clock_voltage_dependency_table.entries[i].evclk, r.clk(vclocks + 1 + 6 * idx));
      EXPECT_EQ(ds.vce_clock_voltage_dependency_table.entries[i].ecclk, r.clk(vclocks + 4 + 6 * idx));
      EXPECT_EQ(ds.vce_clock_voltage_dependency_table.entries[i].v, r.u16(vlimits + 1 + 3 * i));
    }
    // The VCE states follow directly after the limits, so a wrong limit count would shift every
    // state read below.
    const uint32_t vstates = vlimits + 1 + 3 * r.u8(vlimits);
    ASSERT_EQ(d->pm.dpm.num_of_vce_states, r.u8(vstates));
    for (uint32_t i = 0; i < d->pm.dpm.num_of_vce_states; ++i) {
      const uint32_t idx = r.u8(vstates + 1 + 2 * i), second = r.u8(vstates + 2 + 2 * i);
      EXPECT_EQ(d->pm.dpm.vce_states[i].evclk, r.clk(vclocks + 1 + 6 * idx));
      EXPECT_EQ(d->pm.dpm.vce_states[i].ecclk, r.clk(vclocks + 4 + 6 * idx));
      // The second byte packs two fields: the low six bits are the clock index and the top two the
      // pstate. For example, 0x83 gives clk_idx 3 and pstate 2.
      EXPECT_EQ(d->pm.dpm.vce_states[i].clk_idx, second & 0x3F);
      EXPECT_EQ(d->pm.dpm.vce_states[i].pstate, second >> 6);
    }
    // UVD limits and the SAMU and ACP tables.
    const uint32_t uvd = r.sub(12), uclocks = uvd + 1, ulimits = uclocks + 1 + 6 * r.u8(uclocks);
    ASSERT_EQ(ds.uvd_clock_voltage_dependency_table.count, r.u8(ulimits));
    for (uint32_t i = 0; i < r.u8(ulimits); ++i) {
      const uint32_t idx = r.u8(ulimits + 3 + 3 * i);
      EXPECT_EQ(ds.uvd_clock_voltage_dependency_table.entries[i].vclk, r.clk(uclocks + 1 + 6 * idx));
      EXPECT_EQ(ds.uvd_clock_voltage_dependency_table.entries[i].dclk, r.clk(uclocks + 4 + 6 * idx));
    }
    const uint32_t samu = r.sub(14), acp = r.sub(18);
    ASSERT_EQ(ds.samu_clock_voltage_dependency_table.count, r.u8(samu + 1));
    // SAMU records are also 5 bytes but put the voltage before the clock, the reverse of the sclk
    // table. Entry 1 starts at samu + 7, so its voltage is there and its clock at samu + 9. The
    // default spec must keep at least two SAMU entries for this index.
    EXPECT_EQ(ds.samu_clock_voltage_dependency_table.entries[1].clk, r.clk(samu + 2 + 5 + 2));
    EXPECT_EQ(ds.samu_clock_voltage_dependency_table.entries[1].v, r.u16(samu + 2 + 5));
    ASSERT_EQ(ds.acp_clock_voltage_dependency_table.count, r.u8(acp + 1));
    ASSERT_NE(ds.cac_tdp_table, nullptr);
    const uint32_t pt = r.sub(20);
    EXPECT_EQ(ds.cac_tdp_table->tdp, r.u16(pt + 1));
    EXPECT_EQ(ds.cac_tdp_table->high_cac_leakage, r.u16(pt + 13));
    EXPECT_EQ(ds.cac_tdp_table->maximum_power_delivery_limit, r.u16(pt + 15));
    // Freeing must also clear the pointers, as the two checks below require, so that the record no
    // longer refers to released tables.
    orv::zeduve_free_extended_power_table(d.get());
    EXPECT_EQ(ds.vddc_dependency_on_sclk.entries, nullptr);
    EXPECT_EQ(ds.cac_tdp_table, nullptr);
  });
}

// Covers the smallest and largest counts. A request for nine VCE states parses successfully and is
// cut to six, while the dependency count is taken as it stands, zero included.
TEST(LegacyPowerTable, dependency_and_vce_state_counts) {
  struct Case {
    size_t deps;
    uint8_t vce_states;
    uint32_t want_deps, want_vce;
  } cases[] = {{4, 4, 4, 4}, {0, 9, 0, 6}, {1, 6, 1, 6}, {4, 0, 4, 0}};
  rzt::on_machine([&] {
    for (const Case& c : cases) {
      RzPowerSpec spec;
      // Every case asks for at most the four entries of the default spec, so this only shortens
      // the list and the fill value is not used.
      spec.sclk_deps.resize(c.deps, {30000, 1});
      spec.vce_state_count = c.vce_states;
      BareDevice d(spec);
      ASSERT_EQ(orv::zeduve_parse_extended_power_table(d.get()), 0);
      EXPECT_EQ(d->pm.dpm.dyn_state.vddc_dependency_on_sclk.count, c.want_deps) << c.deps;
      // Since entries is non-null even at count 0, code that reads the table has to test the
      // count, not the pointer, to find it empty.
      EXPECT_NE(d->pm.dpm.dyn_state.vddc_dependency_on_sclk.entries, nullptr) << "an empty table owns its allocation";
      EXPECT_EQ(d->pm.dpm.num_of_vce_states, c.want_vce) << int(c.vce_states);
      orv::zeduve_free_extended_power_table(d.get());
    }
  });
}

// Both kinds of bad input must give -22 (-EINVAL): no table at all, and a table whose counts claim
// more records than it has bytes.
TEST(LegacyPowerTable, a_missing_table_or_one_reaching_past_its_end_is_refused) {
  RzPowerSpec none;
  none.has_pptable = false;
  RzPowerSpec spec;
  rzt::on_machine([&] {
    {
      BareDevice d(none);
      EXPECT_EQ(orv::zeduve_get_platform_caps(d.get()), -22);
      EXPECT_EQ(orv::zeduve_parse_extended_power_table(d.get()), -22);
      // This call reports no error to the test, so the refusal shows only in the thermal type
      // staying 0.
      orv::zeduve_add_thermal_controller(d.get());
      EXPECT_EQ(d->pm.int_thermal_type, 0u);
    }
    // Counts past the table's end: nothing is read beyond it and nothing
    // stays allocated.
    BareDevice d(spec);
    sim::fixtures::RzPowerLayout l;
    // The builder runs again on the same spec only to fill in the offsets in l; its returned table
    // is dropped and the bytes come from d.pptable.
    sim::fixtures::rz_vezerivir_table(spec, &l);
    sim::atom::Image img;
    img.device = 0x1309;
    std::vector<uint8_t> t = d.pptable;
    // The UVD limit table's count is its last byte before the SAMU table.
    for (uint32_t off : {l.sclk_dep, l.samu + 1, l.states}) {
      // Each round starts from a fresh copy, so exactly one count is wrong at a time.
      std::vector<uint8_t> bad = t;
      // A count of 255 in the sclk table claims 255 * 5 = 1275 bytes of records.
      bad[off] = 0xFF;
      img.data_tables[15] = bad;
      // The string outlives ctx, which is destroyed at the end of the round, so the bytes stay
      // valid even if the context points into them.
      std::string image = img.build();
      orv::atom_context* ctx = orv::zeduve_atom_parse(rzt::null_card(), image.data(), uint32_t(image.size()));
      ASSERT_NE(ctx, nullptr);
      // The device's own context is set aside and put back before ctx is destroyed, so that the
      // device is never left holding a destroyed context.
      orv::atom_context* keep = d->mode_info.atom_context;
      d->mode_info.atom_context = ctx;
      if (off != l.states) {
        EXPECT_EQ(orv::zeduve_parse_extended_power_table(d.get()), -22) << off;
        // When the SAMU count is the bad one, the sclk table itself is well formed. A null pointer
        // here then shows that a late failure leaves no earlier table behind.
        EXPECT_EQ(d->pm.dpm.dyn_state.vddc_dependency_on_sclk.entries, nullptr);
        EXPECT_EQ(d->pm.dpm.dyn_state.vce_clock_voltage_dependency_table.entries, nullptr);
      }
      d->mode_info.atom_context = keep;
      orv::zeduve_atom_destroy(ctx);
    }
  });
}

// The controller type selects the internal type and the log text, while the fan byte is decoded
// separately. Even the unknown type 25, which leaves the internal type at 0, must have its fan
// fields set.
TEST(LegacyPowerTable, thermal_controller_types) {
  struct Case {
    uint8_t type, fan;
    uint32_t internal;
    const char* text;
  } cases[] = {
      {16, 0x00, orv::THERMAL_TYPE_SI, "[drm] Internal thermal controller with fan control"},
      {16, 0x80, orv::THERMAL_TYPE_SI, "[drm] Internal thermal controller without fan control"},
      {19, 0x02, orv::THERMAL_TYPE_KV, "Internal thermal controller with fan control"},
      {7, 0x00, orv::THERMAL_TYPE_RV6XX, "Internal thermal controller with"},
      {11, 0x80, orv::THERMAL_TYPE_EXTERNAL_GPIO, "External GPIO thermal controller without fan control"},
      {137, 0x00, orv::THERMAL_TYPE_ADT7473_WITH_INTERNAL, "ADT7473 with internal thermal controller with fan"},
      {141, 0x00, orv::THERMAL_TYPE_EMC2103_WITH_INTERNAL, "EMC2103 with internal thermal controller with fan"},
      {1, 0x00, orv::THERMAL_TYPE_EXTERNAL, "Possible lm63 thermal controller at 0x4c with fan control"},
      {25, 0x00, 0, "Unknown thermal controller type 25 at 0x4c with fan control"},
  };
  size_t from = 0;
  auto lines = rzt::on_machine([&] {
    for (const Case& c : cases) {
      RzPowerSpec spec;
      spec.thermal_type = c.type;
      spec.fan_params = c.fan;
      BareDevice d(spec);
      // Taken after the device is built and before the call, so only lines logged by this call are
      // searched. Otherwise a line from an earlier case with similar text could satisfy the check.
      from = sim::Machine::current()->board_lines().size();
      orv::zeduve_add_thermal_controller(d.get());
      EXPECT_EQ(d->pm.int_thermal_type, c.internal) << int(c.type);
      // Bit 7 of the fan byte means there is no fan, and the low four bits are the tachometer
      // pulses per revolution. 0x02 means a fan with 2 pulses, and 0x80 no fan and 0 pulses.
      EXPECT_EQ(d->pm.no_fan, (c.fan & 0x80) != 0);
      EXPECT_EQ(d->pm.fan_pulses_per_revolution, c.fan & 0xFu);
      // A minimum speed is expected only when the pulse count is non-zero.
      EXPECT_EQ(d->pm.fan_min_rpm, (c.fan & 0xF) ? 10u : 0u);
      const std::vector<std::string> all = sim::Machine::current()->board_lines();
      EXPECT_TRUE(rzt::has_line(std::vector<std::string>(all.begin() + long(from), all.end()), c.text)) << int(c.type);
    }
  });
}

TEST(LegacyPowerTable, pcie_generation_and_vce_clock_state) {
  // A third argument of 1 is returned as it is, even with an empty mask. With 3, the last argument
  // is returned if the mask has its bit, 0x40000 for 2 or 0x20000 for 1, and otherwise the result
  // is 0. There is no stepping down: mask 0x20000 with 2 gives 0, not 1.
  EXPECT_EQ(orv::zeduve_get_pcie_gen_support(nullptr, 0, 1, 2), 1u);
  EXPECT_EQ(orv::zeduve_get_pcie_gen_support(nullptr, 0x40000, 3, 2), 2u);
  EXPECT_EQ(orv::zeduve_get_pcie_gen_support(nullptr, 0x20000, 3, 2), 0u);
  EXPECT_EQ(orv::zeduve_get_pcie_gen_support(nullptr, 0x20000, 3, 1), 1u);
  EXPECT_EQ(orv::zeduve_get_pcie_gen_support(nullptr, 0x60000, 3, 0), 0u);
  std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device{});
  adev->pm.dpm.num_of_vce_states = 2;
  EXPECT_EQ(orv::zeduve_get_vce_clock_state(adev.get(), 1), &adev->pm.dpm.vce_states[1]);
  // The bound is the number of states parsed, so an index equal to the count already gives null.
  EXPECT_EQ(orv::zeduve_get_vce_clock_state(adev.get(), 2), nullptr);
}

// --- State pick ------------------------------------------------------------------

constexpr uint32_t BATTERY = 1, PERF = 5;
// This is a bit in a state's caps, whereas BATTERY and PERF above are class values.
constexpr uint32_t SINGLE = orv::ATOM_PPLIB_SINGLE_DISPLAY_ONLY;

struct PickState {
  uint32_t cls, cls2, caps;
};
bool too_short(void*) { return true; }
// Only this one hook is set, so the pick must not call any other entry of the table.
const orv::zeduve_pm_funcs vblank_short_funcs = {.vblank_too_short = too_short};

// Each case lists states in table order and names the one expected. Several types fall back in
// steps: thermal tries thermal, ACPI, battery and then performance. For UVD HD with only battery
// and performance states, no state has the HD class and uvd_ps is null, so performance at index 1
// is taken.
TEST(LegacyPick, states_by_type_with_fall_backs) {
  struct Case {
    const char* what;
    std::vector<PickState> states;
    uint32_t type;
    int crtcs;
    int want;   // index, -1 none, -2 the UVD state, -3 the boot state
    bool short_vblank = false;
    // Indexes of the states that uvd_ps and boot_ps point to; -1 leaves the pointer null. The
    // cases are initialised by position, so one that sets boot must also spell out short_vblank
    // and uvd.
    int uvd = -1, boot = -1;
  } cases[] = {
      {"performance prefers 3D", {{PERF, 0, 0}, {0x100, 0, 0}}, 4, 1, 1},
      {"balanced is performance", {{3, 0, 0}, {PERF, 0, 0}}, 3, 1, 1},
      {"one display takes a single-display state", {{PERF, 0, SINGLE}, {PERF, 0, 0}}, 4, 1, 0},
      {"two displays skip it", {{PERF, 0, SINGLE}, {PERF, 0, 0}}, 4, 2, 1},
      {"a short vblank skips it", {{PERF, 0, SINGLE}, {PERF, 0, 0}}, 4, 1, 1, true},
      {"two displays skip single battery", {{BATTERY, 0, SINGLE}, {BATTERY, 0, 0}}, 2, 2, 1},
      {"only single states with two displays", {{PERF, 0, SINGLE}}, 4, 2, -1},
      {"thermal", {{PERF, 0, 0}, {0x10, 0, 0}}, 11, 1, 1},
      {"thermal falls to ACPI", {{PERF, 0, 0}, {0x1000, 0, 0}}, 11, 1, 1},
      {"then battery", {{PERF, 0, 0}, {BATTERY, 0, 0}}, 11, 1, 1},
      {"then performance", {{PERF, 0, 0}}, 11, 1, 0},
      {"UVD HD takes HD", {{PERF, 0, 0}, {0x4000, 0, 0}}, 7, 1, 1},
      {"UVD HD without HD or UVD: performance", {{BATTERY, 0, 0}, {PERF, 0, 0}}, 7, 1, 1},
      {"UVD HD without HD: the UVD state", {{PERF, 0, 0}, {0x400, 0, 0}}, 7, 1, -2, false, 1},
      {"UVD SD falls to HD", {{PERF, 0, 0}, {0x4000, 0, 0}}, 6, 1, 1},
      {"UVD MVC by class2", {{PERF, 0, 0}, {0, 0x4, 0}}, 9, 1, 1},
      {"ULV by class2", {{PERF, 0, 0}, {0, 0x2, 0}}, 13, 1, 1},
      {"internal UVD", {{PERF, 0, 0}, {0x400, 0, 0}}, 5, 1, -2, false, 1},
      {"boot", {{0x8, 0, 0}, {PERF, 0, 0}}, 10, 1, -3, false, -1, 0},
      {"default matches nothing", {{PERF, 0, 0}}, 0, 1, -1},
      {"no states", {}, 4, 1, -1},
      {"no states, thermal", {}, 11, 1, -1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device{});
    std::vector<orv::zeduve_ps> ps(c.states.size());
    // The state record takes its caps first and then the two classes, so the members of PickState
    // are deliberately reordered here.
    for (size_t i = 0; i < ps.size(); ++i) ps[i] = {c.states[i].caps, c.states[i].cls, c.states[i].cls2};
    // The device borrows the vector's storage, and uvd_ps and boot_ps point into it too, so ps
    // must not grow after this.
    adev->pm.dpm.ps = ps.data();
    adev->pm.dpm.num_ps = int(ps.size());
    adev->pm.dpm.new_active_crtc_count = c.crtcs;
    if (c.uvd >= 0) adev->pm.dpm.uvd_ps = &ps[size_t(c.uvd)];
    if (c.boot >= 0) adev->pm.dpm.boot_ps = &ps[size_t(c.boot)];
    if (c.short_vblank) {
      // In the other cases pp_funcs stays null, so the pick also has to work without a function
      // table.
      adev->pp_funcs = &vblank_short_funcs;
      adev->pp_handle = adev.get();
    }
    orv::zeduve_ps* got = orv::zeduve_dpm_pick_power_state(adev.get(), c.type);
    orv::zeduve_ps* want = c.want >= 0 ? &ps[size_t(c.want)] : c.want == -2 ? adev->pm.dpm.uvd_ps
                                                          : c.want == -3 ? adev->pm.dpm.boot_ps
                                                                         : nullptr;
    EXPECT_EQ(got, want) << c.what;
  }
}

// --- The locked switch ---------------------------------------------------------------

struct Calls {
  std::vector<std::string> seq;
  int pre_result = 0;
  bool equal = false;
  std::vector<uint32_t> levels;
};
// The hooks are plain function pointers and cannot capture, so they share this record and
// switch_dev. Both are set again for each case.
Calls calls;
orv::zeduve_device* switch_dev;
// The call is recorded before the result is returned, so a failing pre-set still appears in the
// sequence.
int f_pre(void*) {
  calls.seq.push_back("pre");
  return calls.pre_result;
}
int f_set(void*) {
  calls.seq.push_back("set");
  return 0;
}
// Only this hook moves current_ps here, which is how the test tells a completed switch from one
// that stopped early.
void f_post(void*) {
  calls.seq.push_back("post");
  switch_dev->pm.dpm.current_ps = switch_dev->pm.dpm.requested_ps;
}
void f_display(void*) { calls.seq.push_back("display"); }
// Answers through the out parameter and is not recorded, so the equal-states case shows only
// "display" and "pre".
int f_equal(void*, orv::zeduve_ps*, orv::zeduve_ps*, bool* eq) {
  *eq = calls.equal;
  return 0;
}
// Overwrites forced_level with the level asked for, so the thermal case finds the old level
// afterwards only if the switch itself puts it back.
int f_force(void*, uint32_t level) {
  calls.levels.push_back(level);
  switch_dev->pm.dpm.forced_level = level;
  return 0;
}
const orv::zeduve_pm_funcs switch_funcs = {
    .pre_set_power_state = f_pre,
    .set_power_state = f_set,
    .post_set_power_state = f_post,
    .display_configuration_changed = f_display,
    .check_state_equal = f_equal,
    .force_performance_level = f_force,
};

// A full switch runs display, pre, set and post, then forces a level. A failing pre-set or equal
// states stop it after "pre", and disabled DPM stops it before any hook.
TEST(LegacySwitch, pre_set_failure_equal_states_thermal_force_and_disabled_dpm) {
  struct Case {
    const char* what;
    bool enabled;
    int pre;
    bool equal;
    bool thermal;
    std::vector<std::string> seq;
    bool switched;
    std::vector<uint32_t> levels;
  } cases[] = {
      {"switch", true, 0, false, false, {"display", "pre", "set", "post"}, true, {0x8}},
      {"pre-set fails", true, -22, false, false, {"display", "pre"}, false, {}},
      {"equal states", true, 0, true, false, {"display", "pre"}, false, {}},
      {"thermal forces low", true, 0, false, true, {"display", "pre", "set", "post"}, true, {0x4}},
      {"dpm off", false, 0, false, false, {}, false, {}},
  };
  rzt::on_machine([&] {
    for (const Case& c : cases) {
      std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device{});
      switch_dev = adev.get();
      mutex_init(&adev->pm.lock);
      orv::zeduve_ps ps[2] = {};
      ps[0].class_ = BATTERY;
      ps[1].class_ = PERF;
      adev->pm.dpm.ps = ps;
      adev->pm.dpm.num_ps = 2;
      adev->pm.dpm.current_ps = &ps[0];
      // The state starts as battery while the user asks for performance, so ps[1] is expected
      // unless the thermal case replaces the state below.
      adev->pm.dpm.state = orv::POWER_STATE_TYPE_BATTERY;
      adev->pm.dpm.user_state = orv::POWER_STATE_TYPE_PERFORMANCE;
      adev->pm.dpm.forced_level = 0x8;
      adev->pm.dpm.thermal_active = c.thermal;
      if (c.thermal) adev->pm.dpm.state = orv::POWER_STATE_TYPE_INTERNAL_THERMAL;
      adev->pm.dpm.vce_active = true;
      adev->dpm_enabled = c.enabled;
      adev->pp_funcs = &switch_funcs;
      adev->pp_handle = adev.get();
      // The reset has to come before the two assignments below, or it would wipe the results
      // chosen for this case.
      calls = {};
      calls.pre_result = c.pre;
      calls.equal = c.equal;
      orv::zeduve_dpm_change_power_state_locked(adev.get());
      EXPECT_EQ(calls.seq, c.seq) << c.what;
      EXPECT_EQ(calls.levels, c.levels) << c.what;
      // Thermal with no thermal state falls back to ACPI, battery: ps[0].
      orv::zeduve_ps* picked = c.thermal ? &ps[0] : &ps[1];
      if (c.enabled) {
        // The request and its VCE flag are expected even where the switch stops early, so they
        // must be set before pre-set can fail or the states compare equal.
        EXPECT_EQ(adev->pm.dpm.requested_ps, picked) << c.what;
        EXPECT_TRUE(picked->vce_active) << c.what;
      }
      // In the thermal case the picked state is already the current one, so this check cannot show
      // the switch there; the call sequence does.
      EXPECT_EQ(adev->pm.dpm.current_ps, c.switched ? picked : &ps[0]) << c.what;
      // The hook saw only 0x4, so the old level 0x8 comes back by a plain write to the field and
      // not by a second force call.
      if (c.thermal) EXPECT_EQ(adev->pm.dpm.forced_level, 0x8u) << "the forced level is restored";
    }
  });
}

// --- Display queries ----------------------------------------------------------------

struct Mode {
  // The first flag goes into the embedded DRM record and the second into the driver's own CRTC
  // record. They are separate so that cases can make them disagree.
  bool drm_enabled, enabled;
  int clock, htotal, vdisplay, vblank_end, vtotal;
  uint32_t v_border;
};

// Links one CRTC per mode into the device's list. The list nodes sit inside the elements of crtcs,
// so the caller must keep that vector alive and unresized while the device is queried.
uint32_t displays(orv::zeduve_device* adev, std::vector<orv::zeduve_crtc>& crtcs, const std::vector<Mode>& modes) {
  INIT_LIST_HEAD(&adev->ddev.mode_config.crtc_list);
  // The vector gets its final size before any element is linked, because a later reallocation
  // would leave the list pointing at freed nodes.
  crtcs.assign(modes.size(), orv::zeduve_crtc{});
  for (size_t i = 0; i < modes.size(); ++i) {
    orv::zeduve_crtc& c = crtcs[i];
    c.crtc_id = int(i);
    c.enabled = modes[i].enabled;
    c.base.enabled = modes[i].drm_enabled;
    c.v_border = modes[i].v_border;
    orv::drm_display_mode& m = c.base.hwmode;
    m.clock = modes[i].clock;
    m.crtc_clock = modes[i].clock;
    m.h_total = m.crtc_h_total = uint16_t(modes[i].htotal);
    m.h_display = uint16_t(modes[i].htotal - 100);
    m.v_display = m.crtc_v_display = uint16_t(modes[i].vdisplay);
    m.crtc_v_blank_end = uint16_t(modes[i].vblank_end);
    m.v_total = m.crtc_v_total = uint16_t(modes[i].vtotal);
    list_add_tail(&c.base.head, &adev->ddev.mode_config.crtc_list);
  }
  adev->mode_info.num_crtc = int(modes.size());
  adev->mode_info.mode_config_initialized = true;
  return 0;
}

// Vblank time is htotal * (vblank_end - vdisplay + 2 * border) * 1000 / clock, in microseconds and
// cut to a whole number: 1080p60 gives 666. The refresh rate is rounded instead, as 33.75 Hz is
// expected as 34. With no usable CRTC the vblank time is 0xffffffff, which reads as unlimited, and
// the refresh rate is 0.
TEST(LegacyDisplay, vblank_time_refresh_and_active_crtcs) {
  struct Case {
    const char* what;
    std::vector<Mode> modes;
    uint32_t vblank, refresh, mask;
    int count;
  } cases[] = {
      {"no CRTC", {}, 0xffffffffu, 0, 0, 0},
      {"1080p60", {{true, true, 148500, 2200, 1080, 1125, 1125, 0}}, 2200u * 45 * 1000 / 148500, 60, 1, 1},
      {"borders add twice", {{true, true, 148500, 2200, 1080, 1125, 1125, 2}}, 2200u * 49 * 1000 / 148500, 60, 1, 1},
      // 4400 x 1000 x 1000 overflows 32 bits.
      {"tall blanking", {{true, true, 297000, 4400, 1000, 2000, 2000, 0}}, 14814, 34, 1, 1},
      {"disabled in the DRM record",
       {{false, true, 148500, 2200, 1080, 1125, 1125, 0}, {true, true, 74250, 1650, 720, 750, 750, 0}},
       1650u * 30 * 1000 / 74250,
       60,
       3,
       2},
      {"driver record off", {{true, false, 148500, 2200, 1080, 1125, 1125, 0}}, 0xffffffffu, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device{});
    std::vector<orv::zeduve_crtc> crtcs;
    displays(adev.get(), crtcs, c.modes);
    if (c.modes.empty()) adev->mode_info.num_crtc = 0;
    EXPECT_EQ(orv::zeduve_dpm_get_vblank_time(adev.get()), c.vblank) << c.what;
    EXPECT_EQ(orv::zeduve_dpm_get_vrefresh(adev.get()), c.refresh) << c.what;
    orv::zeduve_dpm_get_active_displays(adev.get());
    // Bit i stands for CRTC i and follows the driver's flag alone. The case with a CRTC disabled
    // in the DRM record still expects mask 3 and count 2.
    EXPECT_EQ(adev->pm.dpm.new_active_crtcs, c.mask) << c.what;
    EXPECT_EQ(adev->pm.dpm.new_active_crtc_count, c.count) << c.what;
  }
}

orv::zeduve_pp_display_configuration seen_cfg;
int f_cfg(void*, const orv::zeduve_pp_display_configuration* cfg) {
  // Copied whole, so the test does not depend on how long the caller's structure lives.
  seen_cfg = *cfg;
  return 0;
}
int tasks = 0;
int f_tasks(void*, uint32_t task, uint32_t*) {
  // The comparison adds 1 or 0, so only display configuration changes are counted and other tasks
  // pass unnoticed.
  tasks += task == orv::ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE;
  return 0;
}
const orv::zeduve_pm_funcs task_funcs = {.dispatch_tasks = f_tasks, .display_configuration_change = f_cfg};

// At 148500 kHz the refresh rate is 60 Hz and the vblank time is passed on. At 300000 kHz it is
// 300000 * 1000 / (2200 * 1125), about 121 Hz, and 0 is expected instead of the 330 microseconds
// the formula would give.
TEST(LegacyDisplay, newer_managers_get_the_display_configuration) {
  struct Case {
    int refresh_clock;
    uint32_t want_vblank;
  } cases[] = {{148500, 2200u * 45 * 1000 / 148500}, {300000, 0}};   // 121 Hz: 0
  rzt::on_machine([&] {
    for (const Case& c : cases) {
      std::unique_ptr<orv::zeduve_device> adev(new orv::zeduve_device{});
      mutex_init(&adev->pm.lock);
      std::vector<orv::zeduve_crtc> crtcs;
      displays(adev.get(), crtcs, {{true, true, c.refresh_clock, 2200, 1080, 1125, 1125, 0}});
      adev->pp_funcs = &task_funcs;
      adev->pp_handle = adev.get();
      tasks = 0;
      seen_cfg = {};
      // dpm_enabled is still false and there are no power states, yet the task must be dispatched.
      // This path therefore does not depend on the check that stops the legacy switch.
      orv::zeduve_dpm_change_power_state_locked(adev.get());
      EXPECT_EQ(tasks, 1);
      EXPECT_EQ(seen_cfg.num_display, 1u);
      EXPECT_EQ(seen_cfg.min_vblank_time, c.want_vblank) << c.refresh_clock;
    }
  });
}

}  // namespace
