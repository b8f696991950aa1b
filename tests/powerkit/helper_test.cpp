// The shared routines: register waits against a scripted register file,
// SMC word patching, VID conversion, voltage tables, single DPM tables, the
// display-level voltage table and the PCIe lane codes.
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/slab.h"
#include "tests/powerkit/pk_fixture.h"

namespace {

using pkt::Bare;
namespace pk = orv::pk;

// A register that reads `before` for `flip` reads, then `after`.
struct Reg {
  // The count goes on rising after the flip, so a test can check how many reads a wait made as
  // well as its result. Each case must start from reg = {}, or reads left from the one before
  // would use up its flip.
  uint32_t reads = 0, flip = 0, before = 0, after = 0;
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  // Offset of the latest read. The indirect waits are checked through it, since their data
  // register is not an argument of the call.
  uint32_t last_read = 0;
} reg;

// The callbacks capture nothing, so that they fit plain function pointers. That is why the
// scripted register lives at namespace scope.
const orv::zeduve_cgs_ops kOps = {
    .read_register = [](orv::zeduve_cgs_device*, uint32_t r) {
      reg.last_read = r;
      return reg.reads++ < reg.flip ? reg.before : reg.after;
    },
    .write_register = [](orv::zeduve_cgs_device*, uint32_t r, uint32_t v) { reg.writes.push_back({r, v}); },
};

// Both polling waits take one read per unit of usec_timeout and stop at the first read that meets
// the condition. They differ in how they report running out: -1 when waiting for a match, -62 when
// waiting for a mismatch.
TEST(Helpers, register_waits) {
  struct Row {
    const char* name;
    uint32_t budget, flip;
    int rc;
    uint32_t reads;
    // Chooses the function under test and, with it, the pair of register values that makes it wait
    // and then finish.
    bool unequal;
  } const rows[] = {
      {"at once", 5, 0, 0, 1, false},
      {"on the last read", 5, 4, 0, 5, false},
      {"never", 5, 5, -1, 5, false},
      {"no budget", 0, 0, -1, 0, false},
      {"unequal at once", 5, 0, 0, 1, true},
      {"unequal last", 3, 2, 0, 3, true},
      {"unequal never", 3, 3, -62, 3, true},
      {"unequal no budget", 0, 0, -62, 0, true},
  };
  pkt::on_machine([&] {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      Bare b;
      orv::zeduve_cgs_device cgs{&kOps, b.adev};
      b.hw->device = &cgs;
      b.hw->usec_timeout = r.budget;
      // Matching means bits 4-7 equal 0x50; the other bits never matter.
      reg = {};
      reg.flip = r.flip;
      // Under the mask 0xF0, 0x0A3F gives 0x30 and 0xFF5F gives 0x50, so the matching wait ends on
      // the second value. For the unequal wait 0xAB5F gives 0x50, which keeps it polling, and
      // 0x1234 gives 0x30, which ends it.
      reg.before = r.unequal ? 0xAB5Fu : 0x0A3Fu;
      reg.after = r.unequal ? 0x1234u : 0xFF5Fu;
      int rc = r.unequal ? pk::phm_wait_for_register_unequal(b.hw, 0x40, 0x50, 0xF0)
                         : pk::phm_wait_on_register(b.hw, 0x40, 0x50, 0xF0);
      EXPECT_EQ(rc, r.rc);
      // With no budget the register is not read at all, so the wait fails even though flip is 0
      // and the first read would have met the condition.
      EXPECT_EQ(reg.reads, r.reads);
    }
    Bare b;
    orv::zeduve_cgs_device cgs{&kOps, b.adev};
    b.hw->device = &cgs;
    b.hw->usec_timeout = 2;
    reg = {};
    reg.after = 7;
    // An indirect wait writes the index 0x1234 to port 0x80 and then polls the register after it,
    // 0x81. The value 7 matches under the mask 0xF.
    EXPECT_EQ(pk::phm_wait_on_indirect_register(b.hw, 0x80, 0x1234, 7, 0xF), 0);
    EXPECT_EQ(reg.writes.size(), 1u);
    EXPECT_EQ(reg.writes[0], (std::pair<uint32_t, uint32_t>{0x80, 0x1234}));
    EXPECT_EQ(reg.last_read, 0x81u);
    reg = {};
    // 6 differs from the awaited 7 under the mask, so the unequal form finishes at once, again
    // reading the port plus one.
    reg.after = 6;
    EXPECT_EQ(pk::phm_wait_for_indirect_register_unequal(b.hw, 0x90, 0x55, 7, 0xF), 0);
    EXPECT_EQ(reg.last_read, 0x91u);
    // A manager without a device and a null manager both give -22, before any register could be
    // reached.
    b.hw->device = nullptr;
    EXPECT_EQ(pk::phm_wait_on_register(b.hw, 0, 0, 0), -22);
    EXPECT_EQ(pk::phm_wait_on_indirect_register(b.hw, 0, 0, 0, 0), -22);
    EXPECT_EQ(pk::phm_wait_for_register_unequal(b.hw, 0, 0, 0), -22);
    EXPECT_EQ(pk::phm_wait_for_indirect_register_unequal(nullptr, 0, 0, 0, 0), -22);
  });
}

// Only the offset within its 32-bit word counts, and byte 0 is the lowest. Offset 6 is byte 2, a
// shift of 16, so 0xAB replaces the 0x22 in 0x11223344. Offset 4 is byte 0 of the next word, so a
// two-byte zero clears the low half.
TEST(Helpers, set_field_to_u32) {
  struct Row {
    uint32_t offset, in, field, size, out;
  } const rows[] = {
      {6, 0x11223344, 0xAB, 1, 0x11AB3344}, {2, 0x11223344, 0xBEEF, 2, 0xBEEF3344},
      {0, 0x11223344, 0x55, 1, 0x11223355}, {3, 0x11223344, 0x99, 1, 0x99223344},
      {4, 0xFFFFFFFF, 0x0, 2, 0xFFFF0000},
  };
  for (const Row& r : rows) EXPECT_EQ(pk::phm_set_field_to_u32(r.offset, r.in, r.field, r.size), r.out) << r.offset;
}

// The code falls as the voltage rises, in steps of 6.25 mV down from 1550 mV: (6200 - 4 * 1000) /
// 25 = 88, and back (6200 - 88 * 25) / 4 = 1000. Both directions truncate, so a round trip need
// not return the same voltage: 1549 becomes code 0, which reads back as 1550.
TEST(Helpers, vid_conversion) {
  EXPECT_EQ(pk::convert_to_vid(1550), 0);
  EXPECT_EQ(pk::convert_to_vid(1000), 88);
  EXPECT_EQ(pk::convert_to_vid(1549), 0);   // (6200 - 6196) / 25 truncates
  EXPECT_EQ(pk::convert_to_vid(900), 104);
  EXPECT_EQ(pk::convert_to_vddc(0), 1550);
  EXPECT_EQ(pk::convert_to_vddc(88), 1000);
  EXPECT_EQ(pk::convert_to_vddc(1), 1543);   // 6175 / 4
}

// Builds a table whose smio_low is the original position plus 10, so a test can tell which of
// several equal voltages survived. The count takes the full size of the list, while at most 32
// entries are copied.
pk::atomctrl_voltage_table table_of(std::vector<uint16_t> v) {
  pk::atomctrl_voltage_table t{};
  t.count = uint32_t(v.size());
  t.mask_low = 0x77;
  t.phase_delay = 3;
  for (size_t i = 0; i < v.size() && i < 32; i++) t.entries[i] = {v[i], uint32_t(i + 10)};
  return t;
}

TEST(Helpers, voltage_tables) {
  pkt::on_machine([] {
    // Trimming keeps the first entry of each voltage, whether or not the duplicates are adjacent.
    // 900 survives from position 0 with smio_low 10 and 950 from position 2 with 12, while the
    // mask and phase delay carry over.
    auto t = table_of({900, 900, 950, 900});
    EXPECT_EQ(pk::phm_trim_voltage_table(&t), 0);
    EXPECT_EQ(t.count, 2u);
    EXPECT_EQ(t.entries[0].value, 900);
    EXPECT_EQ(t.entries[0].smio_low, 10u);
    EXPECT_EQ(t.entries[1].value, 950);
    EXPECT_EQ(t.entries[1].smio_low, 12u);
    EXPECT_EQ(t.mask_low, 0x77u);
    EXPECT_EQ(t.phase_delay, 3u);
    EXPECT_EQ(pk::phm_trim_voltage_table(nullptr), -22);
    // A count beyond the table's room reads only the entries it has.
    auto big = table_of({800, 850});
    big.count = 1000;
    EXPECT_EQ(pk::phm_trim_voltage_table(&big), 0);
    EXPECT_EQ(big.count, 3u);   // 800, 850 and the zeroed rest
    EXPECT_EQ(big.entries[2].value, 0);

    auto f = table_of({700, 750, 800, 850, 900});
    // Fitting drops entries from the low end: five entries with room for three lose the first two,
    // and 800 moves to index 0. The second call finds a table that already fits and leaves it
    // alone.
    pk::phm_trim_voltage_table_to_fit_state_table(3, &f);
    EXPECT_EQ(f.count, 3u);
    EXPECT_EQ(f.entries[0].value, 800);
    EXPECT_EQ(f.entries[2].value, 900);
    pk::phm_trim_voltage_table_to_fit_state_table(3, &f);
    EXPECT_EQ(f.count, 3u);

    auto v = table_of({800, 900, 1000});
    // The lookup returns the index of the first entry at or above the request, so 850 lands on 900
    // at index 1. A request above the whole table gets the last index. An empty or null table also
    // gives 0, which a caller can't tell from a real match at index 0.
    EXPECT_EQ(pk::phm_get_voltage_id(&v, 850), 1);
    EXPECT_EQ(pk::phm_get_voltage_id(&v, 800), 0);
    EXPECT_EQ(pk::phm_get_voltage_id(&v, 1200), 2);
    auto e = table_of({});
    EXPECT_EQ(pk::phm_get_voltage_id(&e, 800), 0);
    EXPECT_EQ(pk::phm_get_voltage_id(nullptr, 800), 0);
    // This one returns a voltage, not an index, and rounds up: 901 becomes 1000. Above the top it
    // settles for the highest entry, and an empty table hands the request back unchanged.
    EXPECT_EQ(pk::phm_find_closest_vddci(&v, 900), 900);
    EXPECT_EQ(pk::phm_find_closest_vddci(&v, 901), 1000);
    EXPECT_EQ(pk::phm_find_closest_vddci(&v, 1100), 1000);
    EXPECT_EQ(pk::phm_find_closest_vddci(&e, 950), 950);
  });
}

// Gives the level array real storage for eight entries. The test casts it to vi_dpm_table, so the
// count and levels must stay laid out as in that type.
struct Dpm {
  uint32_t count;
  pk::vi_dpm_level levels[8];
};

TEST(Helpers, single_dpm_tables) {
  Dpm d{};
  auto* t = reinterpret_cast<pk::vi_dpm_table*>(&d);
  for (auto& l : d.levels) l.enabled = true;
  // The requested count of 10 is capped at the maximum of 6, and only those six levels are
  // disabled.
  EXPECT_EQ(pk::phm_reset_single_dpm_table(t, 10, 6), 0);
  EXPECT_EQ(d.count, 6u);
  EXPECT_FALSE(d.levels[5].enabled);
  EXPECT_TRUE(d.levels[6].enabled);   // beyond the count: untouched
  pk::phm_reset_single_dpm_table(t, 3, 6);
  EXPECT_EQ(d.count, 3u);
  pk::phm_setup_pcie_table_entry(t, 0, 2, 16);
  pk::phm_setup_pcie_table_entry(t, 2, 3, 8);
  EXPECT_EQ(d.levels[2].value, 3u);
  EXPECT_EQ(d.levels[2].param1, 8u);
  // Levels 0 and 2 were enabled by their setup and level 1 was not, so bits 0 and 2 give 0x5.
  EXPECT_EQ(pk::phm_get_dpm_level_enable_mask_value(t), 0x5u);
  d.count = 0x80000000u;   // negative as a signed count
  EXPECT_EQ(pk::phm_get_dpm_level_enable_mask_value(t), 0u);
  d.count = 3;
  // Levels 1 and 2 now both hold 3. The search does not stop at the first match, and when nothing
  // matches it returns -22 without touching the output.
  d.levels[1].value = 3;
  uint32_t boot = 99;
  EXPECT_EQ(pk::phm_find_boot_level(t, 3, &boot), 0);
  EXPECT_EQ(boot, 2u);   // the last match
  EXPECT_EQ(pk::phm_find_boot_level(t, 7, &boot), -22);
  EXPECT_EQ(boot, 2u);
  // The result is the position of the lowest set bit: 0x28 has bits 3 and 5, which gives 3. An
  // empty mask gives 0, the same as a mask with bit 0 set.
  EXPECT_EQ(pk::phm_get_lowest_enabled_level(nullptr, 0x28), 3u);
  EXPECT_EQ(pk::phm_get_lowest_enabled_level(nullptr, 0x1), 0u);
  EXPECT_EQ(pk::phm_get_lowest_enabled_level(nullptr, 0), 0u);
}

TEST(Helpers, dal_power_level_voltages) {
  struct Row {
    uint32_t chip;
    uint32_t v[4];
  } const rows[] = {
      {orv::CHIP_VIVUR, {0, 720, 810, 900}},     {orv::CHIP_DEDUZUV10, {700, 740, 800, 900}},
      {orv::CHIP_ZOROV, {700, 740, 800, 900}},   {orv::CHIP_ZEDA10, {0, 720, 810, 900}},
      {orv::CHIP_ZOZEDEZ, {0, 720, 810, 900}},
  };
  pkt::on_machine([&] {
    for (const Row& r : rows) {
      Bare b;
      // The chip must be set before the table is built, because it selects which of the two
      // voltage sets is used.
      b.hw->chip_id = r.chip;
      ASSERT_EQ(pk::phm_init_vddc_dep_on_dal_pwrl(b.hw), 0);
      auto* t = b.hw->vddc_dep_on_dal_pwrl;
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->count, 4u);
      for (uint32_t i = 0; i < 4; i++) {
        // The clk field holds the display level, 1 to 4, rather than a frequency.
        EXPECT_EQ(t->entries[i].clk, i + 1);
        EXPECT_EQ(t->entries[i].v, r.v[i]) << r.chip << " " << i;
      }
      orv::kfree(t);
    }
  });
}

TEST(Helpers, dal_minimum_voltage_request_picks_the_first_engine_voltage_at_or_above_it) {
  // Engine-clock records of 700, 810 and 950 mV; the Vivur minimums per
  // display level are 0, 720, 810 and 900 mV (level 3's is met exactly).
  struct Row {
    // Levels 0 and 5 lie outside the four table entries and send nothing. The parameter is in
    // quarter millivolts: level 2 needs 720, skips 700, takes 810 and sends 3240.
    uint32_t level;
    uint16_t msg;
    uint32_t param;
  } const rows[] = {{1, 0x15F, 700 * 4}, {2, 0x15F, 810 * 4}, {3, 0x15F, 810 * 4},
                    {4, 0x15F, 950 * 4}, {0, 0, 0},         {5, 0, 0}};
  std::vector<std::string> lines = pkt::on_machine([&] {
    // The records follow the table header directly, so one zeroed buffer holds the header and all
    // three.
    std::vector<uint8_t> mem(sizeof(pk::phm_ppt_v1_clock_voltage_table) + 3 * sizeof(pk::phm_ppt_v1_clock_voltage_record));
    auto* sclk = reinterpret_cast<pk::phm_ppt_v1_clock_voltage_table*>(mem.data());
    sclk->count = 3;
    const uint16_t volts[3] = {700, 810, 950};
    for (uint32_t i = 0; i < 3; i++) sclk->entries[i].vddc = volts[i];
    pk::phm_ppt_v1_table_info info{};
    info.vdd_dep_on_sclk = sclk;
    for (const Row& r : rows) {
      Bare b;
      b.use_test_layers();
      b.hw->pptable_info = &info;
      ASSERT_EQ(pk::phm_init_vddc_dep_on_dal_pwrl(b.hw), 0);
      b.hw->dal_power_level = r.level;
      pk::phm_apply_dal_min_voltage_request(b.hw);
      EXPECT_EQ(b.script.last_msg, r.msg) << r.level;
      EXPECT_EQ(b.script.last_param, r.param) << r.level;
      orv::kfree(b.hw->vddc_dep_on_dal_pwrl);
      b.hw->vddc_dep_on_dal_pwrl = nullptr;
      b.hw->pptable_info = nullptr;
    }
    // Nothing high enough, or no engine-clock table: no request, one line each.
    Bare b;
    b.use_test_layers();
    // With one record left, 700 mV can't meet the 900 mV of level 4.
    sclk->count = 1;
    b.hw->pptable_info = &info;
    ASSERT_EQ(pk::phm_init_vddc_dep_on_dal_pwrl(b.hw), 0);
    b.hw->dal_power_level = 4;
    pk::phm_apply_dal_min_voltage_request(b.hw);
    info.vdd_dep_on_sclk = nullptr;
    pk::phm_apply_dal_min_voltage_request(b.hw);
    EXPECT_EQ(b.script.last_msg, 0);
    orv::kfree(b.hw->vddc_dep_on_dal_pwrl);
    b.hw->vddc_dep_on_dal_pwrl = nullptr;
    b.hw->pptable_info = nullptr;
  });
  // The count covers the whole run, so it also shows that levels 0 and 5 printed no such line.
  EXPECT_EQ(pkt::count_lines(lines, "DAL requested level can not found a available voltage in VDDC DPM Table"), 2);
}

TEST(Helpers, gating_wishes_and_lane_codes) {
  Bare b;
  // Each wish follows its own capability bit: setting 92 turns on the first and leaves the second
  // off until 94 is set.
  EXPECT_FALSE(pk::phm_cf_want_uvd_power_gating(b.hw));
  pk::phm_cap_set(b.hw, 92);
  EXPECT_TRUE(pk::phm_cf_want_uvd_power_gating(b.hw));
  EXPECT_FALSE(pk::phm_cf_want_vce_power_gating(b.hw));
  pk::phm_cap_set(b.hw, 94);
  EXPECT_TRUE(pk::phm_cf_want_vce_power_gating(b.hw));
  // Indexed by lane count. Widths without a code give 0, and code 0 decodes to 16 lanes, so a
  // width of 3 would come back as 16.
  const uint16_t enc[17] = {0, 1, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6};
  for (uint32_t i = 0; i <= 16; i++) EXPECT_EQ(pk::encode_pcie_lane_width(i), enc[i]) << i;
  const uint16_t dec[8] = {16, 1, 2, 4, 8, 12, 16, 0};
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(pk::decode_pcie_lane_width(i), dec[i]) << i;
  EXPECT_EQ(pk::decode_pcie_lane_width(8), 0);
}

}  // namespace
