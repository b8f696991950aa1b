// The Zeda12 back end against the fake SMU of zeda_hwmgr_rig.h: DPM start
// and stop, the feature mask, gating, thermal alert programming, the clock
// limits, forced levels, level listings, display hooks, sensors and the GPU
// metrics record.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_thm_z12.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/zeda_hwmgr_rig.h"

namespace zeda12_hwmgr_test {

namespace pk = orv::pk;
using zrig::Msg;
using zrig::kNone;

// Fixture for one board: the rig of Base with a table info, SMU levels, answers and ranges laid
// over it. The constructor does not start the back end, so a test can still change smc,
// feature_mask or the fake SMU before it calls start() or backend_init itself. Fault injection
// through s.fail can be added before or after init, which decides the step that meets it.
struct Z12 : zrig::Base {
  pk::zeda12_pptable_info info{};
  std::string image;
  Z12() : Base(orv::CHIP_ZEDA12, 980) {
    info.smc_table_image = smc.data();
    info.software_shutdown_temp = 100;
    hw()->pptable_info = &info;
    hw()->feature_mask = 0xffffffffu;
    // Keyed by the SMU's own clock number, with levels in MHz: 0 GFXCLK, 1 VCLK, 2 DCLK, 3 ECLK, 4
    // SOCCLK, 5 UCLK, 6 DCEFCLK. These numbers are neither the feature numbers nor the listing
    // kinds used further down; UCLK, for example, is clock 5, feature 2 and kind 1. The lists
    // differ in content, so a swapped domain shows up as wrong values.
    s.levels = {{0, {300, 600, 900, 1200, 1500}}, {5, {200, 400, 800}},     {4, {100, 200, 300, 400, 500}},
                {6, {300, 400}},                 {1, {50, 60}},            {2, {70, 80}},
                {3, {90, 95}}};
    // Replies to messages that return a value. 0x49 and 0x4a give the low and the high 32 bits of
    // the unique id; 0x4d has to answer 1 for the ACG run to count as passed.
    s.answers = {{0x49, 0x1111}, {0x4a, 0x2222}, {0x4d, 1}};
    // The clock number is part of the value, so a range stored under the wrong clock or taken from
    // the wrong limit is visible: clock 5 has 1005, 105 and 905.
    for (uint32_t id = 0; id < 10; id++) {
      s.ac_max[id] = 1000 + id;
      s.ac_min[id] = 100 + id;
      s.dc_max[id] = 900 + id;
    }
    smc[556] = smc[557] = 2;   // link levels: generation code 2, x16
    smc[558] = smc[559] = 6;
    // Temperature limits in whole degrees, read back by the thermal range test: byte 40 is the
    // edge limit, 42 the hotspot limit and 44 the memory limit. Byte 598 is the value that
    // start_thermal_controller sends with message 0x3f.
    smc[40] = 90, smc[42] = 105, smc[44] = 95;
    smc[598] = 80;
  }
  // The back end is released first, while the table info is still attached. The pointer is then
  // cleared because info is a member of this object and is gone before Base is. The atom context
  // goes last, still ahead of the image member that holds its bytes. A test that never ran
  // backend_init has no back end to release.
  ~Z12() {
    if (hw()->backend) f().backend_fini(hw());
    hw()->pptable_info = nullptr;
    if (b.adev->mode_info.atom_context) orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
  }
  // A video BIOS whose firmware information gives the boot GFXCLK and UCLK.
  void with_boot_clocks(uint32_t gfx, uint32_t uclk) {
    // Call this before start(), which takes over the boot values. The clocks are in 10 kHz units,
    // so 87500 becomes a level of 875 MHz. The image is kept in a member, and the card record is
    // static, so that both last as long as the context parsed from them.
    sim::atom::Image img;
    img.data_tables[4] = sim::atom::DataTable(3, 1, 64).u32(8, gfx).u32(12, uclk).build();
    image = img.build();
    static orv::card_info card{};
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(&card, image.data(), uint32_t(image.size()));
  }
  static const pk::pp_hwmgr_funcs& f() { return pk::zeda12_hwmgr_funcs; }
  // Null until backend_init has run. t() goes through this pointer without a check, so it needs a
  // back end.
  pk::zeda12_hwmgr* d() { return static_cast<pk::zeda12_hwmgr*>(hw()->backend); }
  pk::zeda12_dpm_table& t(uint32_t i) { return d()->dpm_tables[i]; }
  // Brings the board to the running state and then drops the recorded messages and transfers, so
  // later checks see just what the call under test sent. The uploaded tables stay. A test that
  // wants to look at the messages of DPM start itself has to call the two steps directly. If init
  // fails, DPM start is skipped and the init code is returned.
  int start() {
    int r = f().backend_init(hw());
    if (!r) r = f().enable_dpm_tasks(hw());
    s.sent.clear();
    s.transfers.clear();
    return r;
  }
  // Replaces the level list behind the driver's back, with all new levels enabled. The limits and
  // the entries past the new count keep their old contents. There is no bounds check, so v must
  // fit the table, which holds 16 levels.
  void set_levels(uint32_t table, std::vector<uint32_t> v) {
    t(table).count = uint32_t(v.size());
    for (uint32_t i = 0; i < v.size(); i++) t(table).levels[i] = {1, v[i], 0};
  }
};

// Stops at count: entries after it may hold leftovers and are not part of the table.
std::vector<uint32_t> values(const pk::zeda12_dpm_table& t) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < t.count; i++) v.push_back(t.levels[i].value);
  return v;
}

// Two ways lead to the same function tables: the core's choice by family and chip number, and a
// direct call of zeda12_hwmgr_init. The second record is all zero, which shows that the init call
// itself does not depend on the chip number.
TEST(Zeda12Hwmgr, the_core_selects_the_back_end_and_its_parser) {
  EXPECT_EQ(pk::pp_hwmgr_tables.zeda12_hwmgr, &pk::zeda12_hwmgr_funcs);
  pk::pp_hwmgr h{};
  h.chip_family = orv::ZEDUVE_FAMILY_AI;
  h.chip_id = orv::CHIP_ZEDA12;
  ASSERT_EQ(pk::hwmgr_early_init(&h), 0);
  EXPECT_EQ(h.hwmgr_funcs, &pk::zeda12_hwmgr_funcs);
  EXPECT_EQ(h.pptable_funcs, &pk::zeda12_pptable_funcs);
  pk::pp_hwmgr g{};
  pk::zeda12_hwmgr_init(&g);
  EXPECT_EQ(g.hwmgr_funcs, &pk::zeda12_hwmgr_funcs);
  EXPECT_EQ(g.pptable_funcs, &pk::zeda12_pptable_funcs);
}

// Cases vary two inputs. In pg_flags, bit 3 brings caps 92 and 93 and bit 4 brings cap 94. In
// feature_mask, 0xffff7ffb lacks bits 2 and 15: without bit 2 PCIe DPM is off, without bit 15 the
// driver does not use GFXOFF.
TEST(Zeda12Hwmgr, backend_init_sets_the_record_caps_and_unique_id) {
  struct Case {
    uint32_t pg_flags, feature_mask;
    bool uvd_caps, vce_cap, pcie_off, gfxoff;
  } cases[] = {
      {0x18, 0xffffffffu, true, true, false, true},
      {0x08, 0xffff7ffbu, true, false, true, false},
      {0x10, 0, false, true, true, false},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      z.b.adev->pg_flags = c.pg_flags;
      z.hw()->feature_mask = c.feature_mask;
      // Caps are set ahead of init so that the checks for cleared caps mean something on a record
      // that starts out zeroed. Cap 115, for one, must read false afterwards.
      pk::phm_cap_set(z.hw(), pk::phm_cap_power_containment);
      pk::phm_cap_set(z.hw(), 115);
      pk::phm_cap_set(z.hw(), pk::phm_cap_vddci_control);
      ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
      for (uint32_t cap : {9u, 17u, 30u, 66u, 101u, 119u, 122u, 128u, 153u, 162u, 177u, 192u})
        EXPECT_TRUE(pk::phm_cap_enabled(z.hw(), cap)) << cap;
      EXPECT_EQ(pk::phm_cap_enabled(z.hw(), 92), c.uvd_caps);
      EXPECT_EQ(pk::phm_cap_enabled(z.hw(), 93), c.uvd_caps);
      EXPECT_EQ(pk::phm_cap_enabled(z.hw(), 94), c.vce_cap);
      for (uint32_t cap : {55u, 76u, 77u, 111u, 115u, 118u}) EXPECT_FALSE(pk::phm_cap_enabled(z.hw(), cap)) << cap;
      EXPECT_EQ(z.d()->pcie_dpm_off, c.pcie_off);
      EXPECT_EQ(z.d()->driver_gfxoff, c.gfxoff);
      // The answer to 0x4a is the upper word and the answer to 0x49 the lower one: 0x2222 << 32 |
      // 0x1111.
      EXPECT_EQ(z.b.adev->virt.uniq_id, 0x0000222200001111ull);
      EXPECT_EQ(z.hw()->vbios_interrupt_id, 0x20000400u);
      EXPECT_EQ(z.hw()->engine_clock_step, 500u);
      EXPECT_EQ(z.hw()->memory_clock_step, 500u);
      EXPECT_EQ(z.hw()->hw_activity_perf_levels, 2u);
      EXPECT_EQ(z.hw()->min_clocks_reduction_percent, 50u);
      EXPECT_EQ(z.hw()->hw_perf_levels, 2u);
      // Feature numbers and SMU bits map one to one, and all 29 features are allowed even in the
      // case with a feature mask of 0. The driver's mask therefore does not act through the
      // allowed flags.
      for (uint32_t i = 0; i < 29; i++) {
        EXPECT_EQ(z.d()->features[i].feature_id, i);
        EXPECT_EQ(z.d()->features[i].feature_bit, 1ull << i);
        EXPECT_TRUE(z.d()->features[i].allowed);
      }
    });
  }
}

// Either half of the id can fail. The error code comes back unchanged, and the id stays 0 even
// when the first half was read, so a half id is never published. The back end record remains
// allocated, which means the owner still has to call backend_fini; here the fixture's destructor
// does it.
TEST(Zeda12Hwmgr, a_failed_serial_number_read_fails_init_and_keeps_the_record) {
  for (uint16_t msg : {uint16_t(0x49), uint16_t(0x4a)}) {
    auto lines = zrig::printed([&] {
      Z12 z;
      z.s.fail[msg] = -62;
      EXPECT_EQ(Z12::f().backend_init(z.hw()), -62);
      EXPECT_NE(z.d(), nullptr);
      EXPECT_EQ(z.b.adev->virt.uniq_id, 0u);
    });
    EXPECT_TRUE(zrig::has_line(lines, "zeda12_hwmgr_backend_init failed"));
  }
}

TEST(Zeda12Hwmgr, dpm_start_sends_the_mask_table_and_reads_levels_and_ranges) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
    // Init has already sent the serial number queries. They are dropped so that m[0] is the first
    // message of DPM start.
    z.s.sent.clear();
    ASSERT_EQ(Z12::f().enable_dpm_tasks(z.hw()), 0);
    const auto& m = z.s.sent;
    // An assertion rather than an expectation, because the lines below index the vector.
    ASSERT_GE(m.size(), 6u);
    // The order is part of the contract: display count 0, allowed mask high word, then low word,
    // the ACG run, and last the enabling of all features. The low word 0x1fffffff has 29 bits set,
    // one for each feature, and the high word is 0.
    EXPECT_EQ(m[0], (Msg{0x47, 0}));
    EXPECT_EQ(m[1], (Msg{0x5, 0}));
    EXPECT_EQ(m[2], (Msg{0x4, 0x1fffffff}));
    EXPECT_EQ(m[3], (Msg{0x4d, kNone}));
    EXPECT_EQ(m[4], (Msg{0x6, kNone}));
    // count() is asserted first because operator[] on the map would create an empty entry for a
    // table that never arrived.
    ASSERT_EQ(z.s.uploaded.count(0), 1u);
    EXPECT_EQ(z.s.uploaded[0], z.smc);
    // Every feature the SMU enabled is mirrored.
    for (uint32_t i = 0; i < 29; i++) EXPECT_TRUE(z.d()->features[i].enabled && z.d()->features[i].supported);
    EXPECT_FALSE(z.d()->uvd_gated);
    EXPECT_FALSE(z.d()->vce_gated);
    EXPECT_FALSE(z.s.got(0x34));   // the link levels already fit the board
    EXPECT_FALSE(z.s.got(0x35));   // no power containment
    for (uint32_t id = 0; id < 10; id++) {
      EXPECT_EQ(z.d()->clock_ranges[id].ac_max, 1000 + id);
      EXPECT_EQ(z.d()->clock_ranges[id].ac_min, 100 + id);
      EXPECT_EQ(z.d()->clock_ranges[id].dc_max, 900 + id);
    }
    // One query per clock, with the clock number in the upper 16 bits of the parameter, so the
    // last of the ten carries 9 << 16.
    EXPECT_EQ(z.s.of(0x2b).size(), 10u);
    EXPECT_EQ(z.s.of(0x2b)[9].param, 9u << 16);
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_SOCCLK)), (std::vector<uint32_t>{100, 200, 300, 400, 500}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_GFXCLK)), (std::vector<uint32_t>{300, 600, 900, 1200, 1500}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_UCLK)), (std::vector<uint32_t>{200, 400, 800}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_ECLK)), (std::vector<uint32_t>{90, 95}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_VCLK)), (std::vector<uint32_t>{50, 60}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_DCLK)), (std::vector<uint32_t>{70, 80}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_DCEFCLK)), (std::vector<uint32_t>{300, 400}));
    // After DPM start the limits are wide open, from 0 to 0xffff. The real bounds come later from
    // the adjust rules or from a forced level.
    for (uint32_t i = 0; i < pk::ZEDA12_DPM_DOMAINS; i++) {
      EXPECT_EQ(z.t(i).limits.soft_min, 0u);
      EXPECT_EQ(z.t(i).limits.soft_max, 0xffffu);
      EXPECT_EQ(z.t(i).limits.hard_max, 0xffffu);
    }
    // The defaults are a byte copy taken after the levels were read, so a raw memory compare is
    // enough.
    EXPECT_EQ(memcmp(z.d()->default_dpm_tables, z.d()->dpm_tables, sizeof(z.d()->dpm_tables)), 0);
  });
}

// The cleared support bits 1, 2 and 9 are the features of GFXCLK, UCLK and DCEFCLK. Without DPM
// the SMU is not asked for levels, and the single level is the boot clock divided by 100: 135000
// gives 1350 and 87500 gives 875. boot_values keeps the undivided number.
TEST(Zeda12Hwmgr, a_domain_without_dpm_has_one_boot_level) {
  zrig::printed([] {
    Z12 z;
    z.with_boot_clocks(135000, 87500);
    z.s.smu_supports = ~((1ull << 1) | (1ull << 2) | (1ull << 9));
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_UCLK)), (std::vector<uint32_t>{875}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_GFXCLK)), (std::vector<uint32_t>{1350}));
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_DCEFCLK).count, 1u);
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_PIXCLK).count, 0u);
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_PHYCLK).count, 0u);
    EXPECT_EQ(z.d()->boot_values.uclk, 87500u);
  });
}

// The fake SMU claims 40 GFXCLK levels while the table has room for 16. The count is cut to 16, so
// the surplus does not run past the array.
TEST(Zeda12Hwmgr, the_smu_level_count_is_bounded_by_the_table) {
  zrig::printed([] {
    Z12 z;
    z.s.level_count[0] = 40;
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).count, 16u);
  });
}

// A parameter holds the level in bits 16 and up, the generation code in bits 8 to 15 and the width
// code in the low byte. The board here allows codes 2 and 6. Generation 3 with width 7 on level 0
// becomes 0x00000206; generation 3 with width 2 on level 1 becomes 0x00010202. A level that
// already fits sends nothing, and lower codes are not raised while PCIe DPM is on.
TEST(Zeda12Hwmgr, pcie_link_levels_are_clamped_to_the_board) {
  struct Case {
    uint32_t feature_mask;
    uint8_t gen[2], width[2];
    std::vector<uint32_t> params;
    bool link_off;
  } cases[] = {
      {0xffffffffu, {2, 2}, {6, 6}, {}, false},
      {0xffffffffu, {3, 1}, {6, 3}, {0x00000206}, false},
      {0xffffffffu, {3, 3}, {7, 2}, {0x00000206, 0x00010202}, false},
      // Without PCIe DPM: the clamps, then both levels at the board maximum.
      {0xfffffffbu, {3, 3}, {7, 7}, {0x00000206, 0x00010206, 0x00000206, 0x00010206}, true},
      {0xfffffffbu, {1, 1}, {4, 4}, {0x00000206, 0x00010206}, true},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      z.hw()->feature_mask = c.feature_mask;
      // The bytes must be in place before DPM start, which compares them with the board and
      // uploads the table.
      z.smc[556] = c.gen[0], z.smc[557] = c.gen[1], z.smc[558] = c.width[0], z.smc[559] = c.width[1];
      ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
      ASSERT_EQ(Z12::f().enable_dpm_tasks(z.hw()), 0);
      std::vector<uint32_t> got;
      for (const auto& m : z.s.of(0x34)) got.push_back(m.param);
      EXPECT_EQ(got, c.params);
      EXPECT_EQ(z.d()->features[8].enabled, !c.link_off);
      EXPECT_EQ(z.d()->features[8].supported, !c.link_off);
      // With PCIe DPM off in the driver's mask, feature 8 is switched off in the SMU by message
      // 0xA, and the record marks it neither enabled nor supported.
      EXPECT_EQ(z.s.of(0xA).size(), c.link_off ? 1u : 0u);
      if (c.link_off) EXPECT_EQ(z.s.of(0xA)[0].param, 1u << 8);
      // The driver's own copy of the table is corrected along with the SMU. With link DPM off both
      // levels hold the board maximum, also where the table asked for less: the last case goes
      // from 1 and 4 to 2 and 6.
      EXPECT_EQ(z.d()->smc_table[556], c.link_off ? 2 : std::min<uint8_t>(c.gen[0], 2));
      EXPECT_EQ(z.d()->smc_table[559], c.link_off ? 6 : std::min<uint8_t>(c.width[1], 6));
    });
  }
}

// The supported speeds and widths are the bits from 16 up, and the highest one decides. Generation
// codes start at 0, so 0x70000 (bits 16 to 18) gives 2. Width codes start at 1, so 0x1f0000 (bits
// 16 to 20) gives 5. An empty mask gives 0 in both, which for the generation is the same code as
// bit 16 alone.
TEST(Zeda12Hwmgr, board_pcie_caps_take_the_highest_supported_codes) {
  struct Case {
    uint32_t gen_mask, width_mask, gen, width;
  } cases[] = {
      {0xf0000, 0x3f0000, 3, 6}, {0x70000, 0x1f0000, 2, 5}, {0x30000, 0x0f0000, 1, 4},
      {0x10000, 0x070000, 0, 3}, {0, 0x030000, 0, 2},       {0, 0x010000, 0, 1}, {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Z12 z;
    z.b.adev->pm.pcie_gen_mask = c.gen_mask;
    z.b.adev->pm.pcie_mlw_mask = c.width_mask;
    // Started at 9, a code outside the expected results, so an output that was not written cannot
    // pass, not even in the all-zero case.
    uint32_t g = 9, w = 9;
    pk::zeda12_board_pcie_caps(z.hw(), &g, &w);
    EXPECT_EQ(g, c.gen) << std::hex << c.gen_mask;
    EXPECT_EQ(w, c.width) << std::hex << c.width_mask;
  }
}

// A failing step is described by a message number or by a table number, where 0 and -1 stand for
// no failure of that kind. The SMU's -5 is not passed on: the feature mask and enable steps turn
// it into -1, the clock range and level steps into -22. Several cases expect more than one line
// because both the step and its callers log.
TEST(Zeda12Hwmgr, dpm_start_steps_that_stop_it_and_steps_that_do_not) {
  struct Case {
    uint16_t fail_msg;
    int fail_table;
    int rc;
    std::vector<std::string> lines;
  } cases[] = {
      {0x5, -1, -1,
       {"[SetAllowedFeaturesMask] Attempt to set allowed features mask (high) failed!",
        "[EnableDPMTasks] Failed to set allowed featuresmask!"}},
      {0x4, -1, -1, {"[SetAllowedFeaturesMask] Attempt to set allowed features mask (low) failed!"}},
      {0x6, -1, -1,
       {"[EnableAllSMUFeatures] Failed to enable all smu features!", "Failed to enable all smu features!"}},
      {0x2b, -1, -22,
       {"[GetClockRanges] Failed to get max ac clock from SMC!", "Failed to get clk range from SMC!",
        "Failed to get all clock ranges!"}},
      {0x2a, -1, -22, {"[GetClockRanges] Failed to get min ac clock from SMC!"}},
      {0x54, -1, -22, {"[GetClockRanges] Failed to get max dc clock from SMC!"}},
      {0x2c, -1, -22,
       {"[GetNumOfDpmLevel] failed to get dpm levels!", "[SetupSingleDpmTable] failed to get clk levels!",
        "[SetupDefaultDpmTable] failed to get socclk dpm levels!", "Failed to setup default DPM tables!"}},
      // Not fatal: the table upload and the ACG run.
      {0, 0, 0, {"Failed to upload PPtable!", "Failed to initialize SMC table!"}},
      {0x4d, -1, 0, {"[Run_ACG_BTC] Attempt to run ACG BTC failed!", "Failed to run ACG BTC!"}},
  };
  for (const auto& c : cases) {
    // An ASSERT inside the lambda leaves just the lambda. The value 99 is no expected code, so a
    // run cut short that way still fails the check on rc below.
    int rc = 99;
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
      // Faults are set after backend_init, so that DPM start is the part that meets them.
      if (c.fail_msg) z.s.fail[c.fail_msg] = -5;
      if (c.fail_table >= 0) z.s.table_fail[uint32_t(c.fail_table)] = -5;
      rc = Z12::f().enable_dpm_tasks(z.hw());
    });
    EXPECT_EQ(rc, c.rc) << std::hex << c.fail_msg;
    for (const auto& l : c.lines) EXPECT_TRUE(zrig::has_line(lines, l)) << l;
  }
}

// Unlike most steps of DPM start, the PCIe override hands the SMU's code through, here -62. The
// start ends there: the clock range query 0x2b, a later step, is not sent.
TEST(Zeda12Hwmgr, an_override_failure_stops_dpm_start_with_its_code) {
  int rc = 0;
  auto lines = zrig::printed([&] {
    Z12 z;
    // Generation code 3 exceeds the board's 2. Without this no override message would go out, and
    // the injected failure would never be met.
    z.smc[556] = 3;
    ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
    z.s.fail[0x34] = -62;
    rc = Z12::f().enable_dpm_tasks(z.hw());
    EXPECT_FALSE(z.s.got(0x2b));
  });
  EXPECT_EQ(rc, -62);
  EXPECT_TRUE(zrig::has_line(lines, "[OverridePcieParameters] Attempt to override pcie params failed!"));
  EXPECT_TRUE(zrig::has_line(lines, "[EnableDPMTasks] Failed to override pcie parameters!"));
}

// Here message 0x4d itself succeeds and just its answer is wrong. The text about the failed run
// therefore appears twice, while the line about a failed attempt to send, marked [Run_ACG_BTC], is
// absent.
TEST(Zeda12Hwmgr, an_acg_answer_other_than_one_is_logged_and_start_goes_on) {
  int rc = 99;
  auto lines = zrig::printed([&] {
    Z12 z;
    z.s.answers[0x4d] = 0;
    rc = z.start();
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(pkt::count_lines(lines, "Failed to run ACG BTC!"), 2);
  EXPECT_FALSE(zrig::has_line(lines, "[Run_ACG_BTC]"));
}

// init and DPM start are called one by one because start() would clear the very message this test
// looks for. A boot clock of 0 does not suppress the message.
TEST(Zeda12Hwmgr, boot_dcefclk_goes_to_the_smu_as_deep_sleep_clock) {
  zrig::printed([] {
    Z12 z;
    z.with_boot_clocks(100000, 50000);
    ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
    ASSERT_EQ(Z12::f().enable_dpm_tasks(z.hw()), 0);
    ASSERT_EQ(z.s.of(0x36).size(), 1u);   // the boot DCEFCLK comes from a command table the BIOS lacks: 0
    EXPECT_EQ(z.s.of(0x36)[0].param, 0u);
  });
}

// The polarity gives the sign of the adjustment. The parameter is unsigned, so -7 travels in two's
// complement as 0xfffffff9.
TEST(Zeda12Hwmgr, the_tdp_adjustment_is_sent_only_with_power_containment) {
  struct Case {
    bool polarity;
    uint32_t expect;
  } cases[] = {{true, 7}, {false, uint32_t(-7)}};
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
      // Set between init and DPM start, so the cap is in force at the step that reads it, whatever
      // init does to the caps.
      pk::phm_cap_set(z.hw(), pk::phm_cap_power_containment);
      z.hw()->tdp_adjustment = 7;
      z.hw()->tdp_adjustment_polarity = c.polarity;
      ASSERT_EQ(Z12::f().enable_dpm_tasks(z.hw()), 0);
      ASSERT_EQ(z.s.of(0x35).size(), 1u);
      EXPECT_EQ(z.s.of(0x35)[0].param, c.expect);
    });
  }
}

// In water_mark_flags bit 0 means filled and bit 1 means uploaded. Power off takes 3 to 1: the
// ranges are still known, but the SMU has to get them again. This happens even when disabling the
// features fails. In that case the feature mirror stays as it was, because the SMU did not switch
// anything, and the caller gets -1.
TEST(Zeda12Hwmgr, dpm_stop_mirrors_the_mask_and_power_off_unloads_the_water_marks) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    z.d()->water_mark_flags = 3;
    ASSERT_EQ(Z12::f().power_off_asic(z.hw()), 0);
    EXPECT_TRUE(z.s.got(0x7));
    for (uint32_t i = 0; i < 29; i++) EXPECT_FALSE(z.d()->features[i].enabled);
    EXPECT_EQ(z.d()->water_mark_flags, 1u);
  });
  int rc = 0;
  auto lines = zrig::printed([&] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    z.d()->water_mark_flags = 3;
    z.s.fail[0x7] = -5;
    rc = Z12::f().power_off_asic(z.hw());
    EXPECT_TRUE(z.d()->features[1].enabled);
    EXPECT_EQ(z.d()->water_mark_flags, 1u);
  });
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(zrig::has_line(lines, "[DisableAllSMUFeatures] Failed to disable all smu features!"));
  EXPECT_TRUE(zrig::has_line(lines, "[disable_dpm_tasks] Failed to disable DPM!"));
}

// The difference is sent in two steps, first what has to go off and then what has to come on. With
// 0x3 enabled and 0x6 wanted, 0x3 & ~0x6 = 0x1 goes out by 0xA and 0xB (low and high word), then
// 0x6 & ~0x3 = 0x4 by 0x8 and 0x9. A step with an empty difference is skipped altogether.
TEST(Zeda12Hwmgr, ppfeature_status_switches_only_the_differences) {
  struct Case {
    uint64_t enabled, mask;
    int rc;
    std::vector<Msg> switches;
  } cases[] = {
      {0x3, 1ull << 29, -22, {}},
      {0x3, 0x3, 0, {}},
      {0x3, 0x6, 0, {{0xA, 0x1}, {0xB, 0}, {0x8, 0x4}, {0x9, 0}}},
      {0x10000000, 0, 0, {{0xA, 0x10000000}, {0xB, 0}}},
      {0, 0x1fffffff, 0, {{0x8, 0x1fffffff}, {0x9, 0}}},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
      // Replaces the mask the fake SMU reports. The code works from this answer and not from the
      // driver's own feature mirror, which still says nothing useful before DPM start.
      z.s.enabled = c.enabled;
      z.s.sent.clear();
      EXPECT_EQ(Z12::f().set_ppfeature_status(z.hw(), c.mask), c.rc);
      std::vector<Msg> sw;
      // Keeps the four switching messages and leaves out the queries for the current mask. A mask
      // with bit 29 or higher is refused before even those queries, hence the check that nothing
      // at all was sent.
      for (const auto& m : z.s.sent)
        if (m.id >= 0x8 && m.id <= 0xB) sw.push_back(m);
      EXPECT_EQ(sw, c.switches);
      if (c.rc) EXPECT_TRUE(z.s.sent.empty());
    });
  }
}

// The listing is empty, and the return value is the position of the pointer within its 4096-byte
// page: page + 4096 + 24 gives 24 and a null pointer gives 0. The buffer is page aligned so that
// this number is predictable. The SMU's -62 is replaced by -22.
TEST(Zeda12Hwmgr, ppfeature_status_read_gives_the_page_offset) {
  auto lines = zrig::printed([] {
    Z12 z;
    ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
    alignas(4096) static char page[8192];
    EXPECT_EQ(Z12::f().get_ppfeature_status(z.hw(), page + 4096 + 24), 24);
    EXPECT_EQ(Z12::f().get_ppfeature_status(z.hw(), nullptr), 0);
    z.s.fail[0xC] = -62;
    EXPECT_EQ(Z12::f().get_ppfeature_status(z.hw(), page), -22);   // the manager's code
  });
  EXPECT_TRUE(zrig::has_line(lines, "[EnableAllSmuFeatures] Failed to get enabled smc features!"));
}

TEST(Zeda12Hwmgr, uvd_and_vce_gating_follow_the_last_request) {
  struct Case {
    bool vce;
    uint32_t bit;
  } cases[] = {{false, 1u << 4}, {true, 1u << 5}};
  for (const auto& c : cases) {
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      // Picks one of the two hooks, so that UVD (feature 4) and VCE (feature 5) go through the
      // same steps.
      auto gate = [&](bool g) { (c.vce ? Z12::f().powergate_vce : Z12::f().powergate_uvd)(z.hw(), g); };
      const uint32_t feature = c.vce ? 5 : 4;
      gate(false);   // already ungated
      EXPECT_TRUE(z.s.sent.empty());
      gate(true);
      EXPECT_EQ(z.s.of(0xA).size(), 1u);
      EXPECT_EQ(z.s.of(0xA)[0].param, c.bit);
      EXPECT_FALSE(z.d()->features[feature].enabled);
      // Ungating now fails at the SMU. The feature mirror stays off, which is true of the
      // hardware, while the gated flag already shows the new request. The flag records what was
      // asked for, not what was achieved, and the hook has no return value, so the log is the one
      // sign of the failure.
      z.s.fail[0x8] = -5;
      gate(false);
      EXPECT_FALSE(z.d()->features[feature].enabled);
      EXPECT_EQ(c.vce ? z.d()->vce_gated : z.d()->uvd_gated, 0);
      // For a feature the SMU does not support, a gate request sends no message.
      z.d()->features[feature].supported = 0;
      z.s.sent.clear();
      gate(true);
      EXPECT_TRUE(z.s.sent.empty());
    });
    EXPECT_TRUE(zrig::has_line(lines, c.vce ? "Attempt to Enable/Disable DPM VCE Failed!"
                                            : "Attempt to Enable/Disable DPM UVD Failed!"));
  }
}

// State 2 is the one MP1 state that leads to a message; 0, 1, 3 and 4 succeed without doing
// anything. For GFXOFF, true sends 0x51 and false sends 0x52, and failures of either kind of
// message come back with the SMU's code.
TEST(Zeda12Hwmgr, mp1_gfxoff_and_log_buffer_messages) {
  auto lines = zrig::printed([] {
    Z12 z;
    ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
    z.s.sent.clear();
    for (uint32_t st : {0u, 1u, 3u, 4u}) EXPECT_EQ(Z12::f().set_mp1_state(z.hw(), st), 0);
    EXPECT_TRUE(z.s.sent.empty());
    EXPECT_EQ(Z12::f().set_mp1_state(z.hw(), 2), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x40, kNone}}));
    z.s.fail[0x40] = -62;
    EXPECT_EQ(Z12::f().set_mp1_state(z.hw(), 2), -62);

    z.s.sent.clear();
    EXPECT_EQ(Z12::f().powergate_gfx(z.hw(), true), 0);
    EXPECT_EQ(Z12::f().powergate_gfx(z.hw(), false), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x51, kNone}, {0x52, kNone}}));
    z.s.fail[0x52] = -5;
    EXPECT_EQ(Z12::f().powergate_gfx(z.hw(), false), -5);
    // With the driver's GFXOFF switch off the request is accepted but not forwarded.
    z.d()->driver_gfxoff = 0;
    z.s.sent.clear();
    EXPECT_EQ(Z12::f().powergate_gfx(z.hw(), true), 0);
    EXPECT_TRUE(z.s.sent.empty());

    // Five different numbers make the argument order visible. The address halves arrive high word
    // first but are sent low word first: 1 and 2 go out as 2 by 0x4b and 1 by 0x4c, then 3 and 4
    // likewise, and 5, the size, comes last.
    EXPECT_EQ(Z12::f().notify_smu_buffer_address(z.hw(), 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x4b, 2}, {0x4c, 1}, {0x41, 4}, {0x42, 3}, {0x43, 5}}));
    EXPECT_EQ(Z12::f().asic_setup(z.hw()), 0);
    EXPECT_EQ(Z12::f().patch_boot_state(z.hw(), nullptr), 0);
  });
  EXPECT_TRUE(zrig::has_line(lines, "[PrepareMp1] Failed!"));
}

// Thermal and fan.

TEST(Zeda12Hwmgr, the_thermal_alert_range_and_interrupts) {
  using namespace orv::regs;
  // t_min is in thousandths of a degree and is divided with truncation, so 999 gives 0 and 1000
  // gives 1. The low end is held at 0 and the high end at 255, as for a shutdown temperature of
  // 300. Equal ends, 100 and 100, are accepted. A low end above the high one, 120 over 100, is
  // refused before a register is written or a message is sent.
  struct Case {
    int t_min;
    uint16_t shutdown;
    int rc;
    uint32_t low, high;
  } cases[] = {
      {999, 100, 0, 0, 100},  {1000, 100, 0, 1, 100}, {-273150, 100, 0, 0, 100}, {5000, 300, 0, 5, 255},
      {100000, 100, 0, 100, 100}, {120000, 100, -22, 0, 0},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.info.software_shutdown_temp = c.shutdown;
      // Starting from all ones shows which bits the write leaves alone. For 5000 and 300 the
      // result is 0xbbff0000 | 5 << 8 | 255 = 0xbbff05ff. Presetting does not count as a write, so
      // wrote_thm below still reports just what the driver did.
      z.set_thm(0xb, 0xffffffffu);
      pk::phm_temperature_range range{};
      range.t_min = c.t_min;
      EXPECT_EQ(Z12::f().start_thermal_controller(z.hw(), &range), c.rc) << c.t_min;
      if (c.rc) {
        EXPECT_FALSE(z.wrote_thm(0xb));
        EXPECT_FALSE(z.wrote_thm(0xa));
        EXPECT_FALSE(z.s.got(0x3f));
        return;
      }
      // Bits 16-25 and 27 stay; 26 cleared, 28 set, credit 5.
      EXPECT_EQ(z.thm(0xb), 0xbbff0000u | c.low << 8 | c.high);
      EXPECT_EQ(z.thm(0xa), 0x38u);
      EXPECT_EQ(z.s.of(0x3f), (std::vector<Msg>{{0x3f, 80}}));
    });
  }
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(Z12::f().start_thermal_controller(z.hw(), nullptr), -22);
    // A zeroed range has t_min 0, which is valid, so the call gets as far as message 0x3f and
    // fails there. The SMU's -5 is returned as -22.
    pk::phm_temperature_range range{};
    z.s.fail[0x3f] = -5;
    EXPECT_EQ(Z12::f().start_thermal_controller(z.hw(), &range), -22);
    z.set_thm(0xa, 0x38);
    EXPECT_EQ(Z12::f().stop_thermal_controller(z.hw()), 0);
    EXPECT_EQ(z.thm(0xa), 0u);
    // Armed again, since the stop hook has just cleared the register. Both hooks must end with it
    // at 0.
    z.set_thm(0xa, 0x38);
    EXPECT_EQ(Z12::f().disable_smc_firmware_ctf(z.hw()), 0);
    EXPECT_EQ(z.thm(0xa), 0u);
  });
}

TEST(Zeda12Hwmgr, fan_mode_speed_and_temperature) {
  auto lines = zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(Z12::f().get_fan_control_mode(z.hw()), 2u);
    // Asking for another mode has no effect here. The reported mode follows the mirror of feature
    // 24: 2 while it is enabled, 1 otherwise. Setting mode 2 with the feature off does not switch
    // it on either.
    Z12::f().set_fan_control_mode(z.hw(), 1);
    EXPECT_EQ(Z12::f().get_fan_control_mode(z.hw()), 2u);
    EXPECT_TRUE(z.s.sent.empty());
    z.d()->features[24].enabled = 0;
    Z12::f().set_fan_control_mode(z.hw(), 2);
    EXPECT_EQ(Z12::f().get_fan_control_mode(z.hw()), 1u);

    pk::zeda_fan_speed_info info;
    // Filled with ones so that a field the hook forgets would read as true or as a huge speed
    // instead of passing as zero.
    memset(&info, 0xff, sizeof info);
    EXPECT_EQ(Z12::f().get_fan_speed_info(z.hw(), &info), 0);
    EXPECT_FALSE(info.supports_percent_read || info.supports_percent_write);
    EXPECT_TRUE(info.supports_rpm_read && info.supports_rpm_write);
    EXPECT_EQ(info.max_rpm, 0u);
    EXPECT_EQ(Z12::f().reset_fan_speed_to_default(z.hw()), 0);

    z.s.answers[0x3c] = 1234;
    uint32_t rpm = 0;
    EXPECT_EQ(Z12::f().get_fan_speed_rpm(z.hw(), &rpm), 0);
    EXPECT_EQ(rpm, 1234u);
    EXPECT_EQ(Z12::f().get_fan_speed_rpm(z.hw(), nullptr), -22);
    z.s.fail[0x3c] = -5;
    // A value that must not survive: on a failed query the output is set to 0 in addition to the
    // error return.
    rpm = 7;
    EXPECT_EQ(Z12::f().get_fan_speed_rpm(z.hw(), &rpm), -22);
    EXPECT_EQ(rpm, 0u);

    // The temperature is the 9-bit field in bits 9 to 17, in whole degrees. The bits on both sides
    // are ones, so a wrong mask or shift would change the result. 77 comes out as 77000, in
    // thousandths.
    z.set_thm(0x5a, 0xfffc0000u | 77u << 9 | 0x1ff);
    uint32_t temp = 0;
    int size = 0;
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 10, &temp, &size), 0);
    EXPECT_EQ(temp, 77000u);
    EXPECT_EQ(size, 4);
  });
  EXPECT_TRUE(zrig::has_line(lines, "Attempt to get current RPM from SMC Failed!"));
}

// Clock limits, display configuration and sensors.

TEST(Zeda12Hwmgr, limit_uploads_follow_the_enabled_features) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    const uint32_t tables[] = {pk::ZEDA12_DPM_GFXCLK, pk::ZEDA12_DPM_UCLK, pk::ZEDA12_DPM_VCLK,
                               pk::ZEDA12_DPM_DCLK,   pk::ZEDA12_DPM_ECLK, pk::ZEDA12_DPM_SOCCLK,
                               pk::ZEDA12_DPM_DCEFCLK};
    // Four separate tens tell the limits apart (soft min, soft max, hard min, hard max) and the
    // unit digit tells the domain. Message 0x26 carries a soft min, 0x27 a soft max and 0x28 a
    // hard min, with the clock number in the upper half: UCLK is i = 1, so its hard min is 5 << 16
    // | 31. No upload sends a hard max, and DCEFCLK has nothing but its hard min.
    for (uint32_t i = 0; i < 7; i++) z.t(tables[i]).limits = {10 + i, 20 + i, 30 + i, 40 + i};
    ASSERT_EQ(pk::zeda12_upload_dpm_min_level(z.hw()), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x26, 10},
                                          {0x26, 5u << 16 | 11},
                                          {0x28, 5u << 16 | 31},
                                          {0x26, 1u << 16 | 12},
                                          {0x26, 2u << 16 | 13},
                                          {0x26, 3u << 16 | 14},
                                          {0x26, 4u << 16 | 15},
                                          {0x28, 6u << 16 | 36}}));
    z.s.sent.clear();
    ASSERT_EQ(pk::zeda12_upload_dpm_max_level(z.hw()), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x27, 20},
                                          {0x27, 5u << 16 | 21},
                                          {0x27, 1u << 16 | 22},
                                          {0x27, 2u << 16 | 23},
                                          {0x27, 3u << 16 | 24},
                                          {0x27, 4u << 16 | 25}}));
    // Without the features nothing is sent.
    for (uint32_t f : {1u, 2u, 3u, 4u, 5u, 9u}) z.d()->features[f].enabled = 0;
    z.s.sent.clear();
    EXPECT_EQ(pk::zeda12_upload_dpm_min_level(z.hw()), 0);
    EXPECT_EQ(pk::zeda12_upload_dpm_max_level(z.hw()), 0);
    EXPECT_TRUE(z.s.sent.empty());
  });
  // Clocks share message numbers, so failing 0x26 alone would stop at the first domain. Leaving
  // one feature enabled aims the failure at its domain. Feature 4 covers both VCLK and DCLK, and
  // VCLK comes first. UCLK appears twice for the min upload because it sends a soft and a hard
  // min.
  struct Fail {
    bool max;
    uint32_t feature_on;   // the one feature left enabled
    uint16_t msg;
    const char* line;
  } fails[] = {
      {false, 1, 0x26, "Failed to set soft min gfxclk !"}, {false, 2, 0x26, "Failed to set soft min memclk !"},
      {false, 2, 0x28, "Failed to set hard min memclk !"}, {false, 4, 0x26, "Failed to set soft min vclk!"},
      {false, 5, 0x26, "Failed to set soft min eclk!"},    {false, 3, 0x26, "Failed to set soft min socclk!"},
      {false, 9, 0x28, "Failed to set hard min dcefclk!"}, {true, 1, 0x27, "Failed to set soft max gfxclk!"},
      {true, 2, 0x27, "Failed to set soft max memclk!"},   {true, 4, 0x27, "Failed to set soft max vclk!"},
      {true, 5, 0x27, "Failed to set soft max eclk!"},     {true, 3, 0x27, "Failed to set soft max socclk!"},
  };
  for (const auto& f : fails) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      for (uint32_t i = 0; i < 29; i++) z.d()->features[i].enabled = i == f.feature_on;
      z.s.fail[f.msg] = -62;
      rc = f.max ? pk::zeda12_upload_dpm_max_level(z.hw()) : pk::zeda12_upload_dpm_min_level(z.hw());
    });
    EXPECT_EQ(rc, -62) << f.line;
    EXPECT_TRUE(zrig::has_line(lines, f.line)) << f.line;
  }
}

TEST(Zeda12Hwmgr, clock_adjust_rules) {
  // The display asks in 10 kHz units, so 35000 raises the UCLK hard min to 350. If UCLK may not
  // switch, the hard min becomes the lowest level that reaches the display's floor, provided the
  // display tolerates the switching latency of 25. A floor of 300 then gives 400. A tolerance of
  // 25 is enough; with 10 the top level 800 is taken. Switching is ruled out by several
  // unsynchronised displays or by nb_pstate_switch_disable.
  struct Case {
    const char* name;
    bool stable_cap;
    uint32_t level;
    uint32_t displays;
    bool in_sync, no_pstate;
    uint32_t min_mclk, latency;
    uint32_t gfx_soft_min, gfx_soft_max, mem_soft_min, mem_hard_min, soc_soft_min;
  } cases[] = {
      {"plain", false, 1, 1, false, false, 0, 0, 300, 1500, 200, 200, 100},
      {"stable", true, 0x10, 1, false, false, 0, 0, 1200, 1200, 800, 200, 400},
      {"min sclk", true, 0x20, 1, false, false, 0, 0, 300, 300, 800, 200, 400},
      {"min mclk", true, 0x40, 1, false, false, 0, 0, 1200, 1200, 200, 200, 400},
      {"peak", true, 0x80, 1, false, false, 0, 0, 1500, 1500, 800, 200, 500},
      {"display floor", false, 1, 1, false, false, 35000, 0, 300, 1500, 200, 350, 100},
      {"no switching, latency ok", false, 1, 2, false, false, 30000, 30, 300, 1500, 200, 400, 100},
      {"no switching, latency too short", false, 1, 2, false, false, 0, 10, 300, 1500, 200, 800, 100},
      {"no switching, latency just enough", false, 1, 2, false, false, 0, 25, 300, 1500, 200, 200, 100},
      {"no switching, level at the display floor", false, 1, 2, false, false, 40000, 30, 300, 1500, 200, 400, 100},
      {"synchronised displays switch", false, 1, 2, true, false, 0, 10, 300, 1500, 200, 200, 100},
      {"p-state switch forbidden", false, 1, 1, false, true, 0, 0, 300, 1500, 200, 800, 100},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      if (c.stable_cap) pk::phm_cap_set(z.hw(), pk::phm_cap_stable_pstate_clocks);
      // Levels 0x10 to 0x80 are the fixed profiles. 0x10 takes GFXCLK level 3, UCLK level 2 and
      // SOCCLK level 3, thus 1200, 800 and 400. 0x20 lowers GFXCLK to its first level, 0x40 does
      // the same for UCLK, and 0x80 uses the last level of the tables.
      z.hw()->dpm_level = c.level;
      auto& cfg = *z.hw()->display_config;
      cfg.num_display = c.displays;
      cfg.multi_monitor_in_sync = c.in_sync;
      cfg.nb_pstate_switch_disable = c.no_pstate;
      cfg.min_memory_clock = c.min_mclk;
      cfg.dce_tolerable_mclk_in_active_latency = c.latency;
      // Filled by hand; elsewhere a UCLK listing or a latency query does it. The frequencies are 0
      // and the right level is still found, so the rules take the clock from the DPM table and
      // just the latency from here.
      z.d()->uclk_latency_list.count = 3;
      for (uint32_t i = 0; i < 3; i++) z.d()->uclk_latency_list.entries[i] = {0, 25};
      EXPECT_EQ(Z12::f().apply_clocks_adjust_rules(z.hw()), 0);
      const auto& gfx = z.t(pk::ZEDA12_DPM_GFXCLK).limits;
      const auto& mem = z.t(pk::ZEDA12_DPM_UCLK).limits;
      const auto& soc = z.t(pk::ZEDA12_DPM_SOCCLK).limits;
      EXPECT_EQ(gfx.soft_min, c.gfx_soft_min) << c.name;
      EXPECT_EQ(gfx.soft_max, c.gfx_soft_max) << c.name;
      EXPECT_EQ(gfx.hard_min, 300u) << c.name;
      EXPECT_EQ(gfx.hard_max, 1500u) << c.name;
      EXPECT_EQ(mem.soft_min, c.mem_soft_min) << c.name;
      EXPECT_EQ(mem.hard_min, c.mem_hard_min) << c.name;
      EXPECT_EQ(mem.hard_max, 800u) << c.name;
      EXPECT_EQ(soc.soft_min, c.soc_soft_min) << c.name;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_VCLK).limits.soft_max, c.level == 0x80 ? 60u : 60u) << c.name;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_ECLK).limits.soft_min, c.level == 0x80 ? 95u : 90u) << c.name;
      // The rules just rewrite the limits. Sending them to the SMU is the job of the upload
      // functions.
      EXPECT_TRUE(z.s.sent.empty()) << c.name;
    });
  }
}

TEST(Zeda12Hwmgr, forcing_clock_levels) {
  // The mask selects levels: its lowest bit gives the soft min and its highest bit the soft max,
  // so 0b10110 (bits 1, 2 and 4) gives 600 and 1500. An empty mask acts like level 0. A highest
  // bit past the table is refused before anything is sent. Kind 5, DCEFCLK, has a hard min alone
  // and uses the lowest bit. Kinds 2 and 4 are accepted without effect.
  struct Case {
    uint32_t kind, mask;
    int rc;
    std::vector<Msg> sent;
    const char* line;
  } cases[] = {
      {0, 0, 0, {{0x26, 300}, {0x27, 300}}, nullptr},
      {0, 0b10110, 0, {{0x26, 600}, {0x27, 1500}}, nullptr},
      {0, 1u << 5, -22, {}, "Clock level specified 5 is over max allowed 4"},
      {1, 0b100, 0, {{0x26, 5u << 16 | 800}, {0x28, 5u << 16 | 200}, {0x27, 5u << 16 | 800}}, nullptr},
      {1, 0b1001, -22, {}, "Clock level specified 3 is over max allowed 2"},
      {3, 0b11, 0, {{0x26, 4u << 16 | 100}, {0x27, 4u << 16 | 200}}, nullptr},
      {3, 0b100001, -22, {}, "Clock level specified 5 is over max allowed 4"},
      {5, 0b110, 0, {{0x28, 6u << 16 | 400}}, nullptr},
      {5, 0b100, -22, {}, "Clock level specified 2 is over max allowed 1"},
      {5, 0b101, 0, {{0x28, 6u << 16 | 300}}, nullptr},   // only the lowest bit is tested
      {2, 0b1, 0, {}, nullptr},
      {4, 0b1, 0, {}, nullptr},
  };
  for (const auto& c : cases) {
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      // Only GFXCLK, UCLK, SOCCLK and DCEFCLK keep their features, which keeps the video clocks
      // out of the uploads.
      for (uint32_t i = 0; i < 29; i++) z.d()->features[i].enabled = i == 1 || i == 2 || i == 3 || i == 9;
      // Forcing does not touch the hard min, yet the min upload sends it with the soft min. A
      // known value lets the expected 0x28 message be spelled out.
      z.t(pk::ZEDA12_DPM_UCLK).limits.hard_min = 200;
      EXPECT_EQ(Z12::f().force_clock_level(z.hw(), c.kind, c.mask), c.rc) << c.kind << " " << c.mask;
      // Only the messages of the forced domain (uploads carry the others too).
      std::vector<Msg> mine;
      // Turns the listing kind into the SMU clock number. Kinds 2 and 4 have no clock of their own
      // and fall through to 6, where the check then finds nothing.
      const uint32_t clock = c.kind == 0 ? 0 : c.kind == 1 ? 5 : c.kind == 3 ? 4 : 6;
      for (const auto& m : z.s.sent)
        if (m.param >> 16 == clock) mine.push_back(m);
      EXPECT_EQ(mine, c.sent) << c.kind << " " << c.mask;
    });
    if (c.line) EXPECT_TRUE(zrig::has_line(lines, c.line)) << c.line;
  }
}

// force_clock_level passes the SMU's code on, -62 here. force_dpm_level, tested below, reports the
// same failures as -1.
TEST(Zeda12Hwmgr, a_failed_upload_while_forcing_returns_its_code) {
  struct Case {
    uint32_t kind;
    uint16_t msg;
    const char* line;
  } cases[] = {{0, 0x26, "Failed to upload boot level to lowest!"},
               {0, 0x27, "Failed to upload dpm max level to highest!"},
               {5, 0x28, "Failed to upload boot level to lowest!"}};
  for (const auto& c : cases) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.s.fail[c.msg] = -62;
      rc = Z12::f().force_clock_level(z.hw(), c.kind, 1);
    });
    EXPECT_EQ(rc, -62);
    EXPECT_TRUE(zrig::has_line(lines, c.line));
  }
}

TEST(Zeda12Hwmgr, forced_performance_levels) {
  // Levels 0x8 and 0x4 look for the last and the first enabled entry, while the profiles from 0x10
  // up go by position and ignore the enabled marks: 0x80 still gives 1500 although that level is
  // disabled. With UCLK levels 0 and 2 disabled, 400 is both its highest and lowest level. 0x1
  // opens the limits again, and 0x2 leaves limits and SMU alone.
  struct Case {
    uint32_t level;
    uint32_t gfx_min, gfx_max, mem_min, mem_max;
    bool sends;
  } cases[] = {
      {0x8, 1200, 1200, 400, 400, true},  // highest enabled levels (level 4 and 2 disabled)
      {0x4, 600, 600, 400, 400, true},    // lowest enabled levels (level 0 disabled)
      {0x1, 0, 0xffff, 0, 0xffff, true},
      {0x10, 1200, 1200, 800, 800, true},
      {0x20, 300, 300, 800, 800, true},
      {0x40, 1200, 1200, 200, 200, true},
      {0x80, 1500, 1500, 800, 800, true},
      {0x2, 0, 0xffff, 0, 0xffff, false},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.t(pk::ZEDA12_DPM_GFXCLK).levels[4].enabled = 0;
      z.t(pk::ZEDA12_DPM_GFXCLK).levels[0].enabled = 0;
      z.t(pk::ZEDA12_DPM_UCLK).levels[2].enabled = 0;
      z.t(pk::ZEDA12_DPM_UCLK).levels[0].enabled = 0;
      EXPECT_EQ(Z12::f().force_dpm_level(z.hw(), c.level), 0);
      const auto& gfx = z.t(pk::ZEDA12_DPM_GFXCLK).limits;
      const auto& mem = z.t(pk::ZEDA12_DPM_UCLK).limits;
      EXPECT_EQ(gfx.soft_min, c.gfx_min) << std::hex << c.level;
      EXPECT_EQ(gfx.soft_max, c.gfx_max) << std::hex << c.level;
      EXPECT_EQ(mem.soft_min, c.mem_min) << std::hex << c.level;
      EXPECT_EQ(mem.soft_max, c.mem_max) << std::hex << c.level;
      EXPECT_EQ(!z.s.sent.empty(), c.sends) << std::hex << c.level;
    });
  }
}

TEST(Zeda12Hwmgr, forced_levels_on_small_tables_and_failures) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    // Small tables: the profile uses level 0; no enabled level marks level 0.
    z.set_levels(pk::ZEDA12_DPM_GFXCLK, {300, 600, 900});
    // Profile 0x10 wants GFXCLK level 3, which a table of three levels does not have. UCLK then
    // falls back to its level 0 too, 200 instead of 800, though its own table is long enough.
    EXPECT_EQ(Z12::f().force_dpm_level(z.hw(), 0x10), 0);
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).limits.soft_max, 300u);
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_UCLK).limits.soft_max, 200u);
    for (auto& l : z.t(pk::ZEDA12_DPM_GFXCLK).levels) l.enabled = 0;
    // With no level enabled the search ends at level 0 and marks it enabled, so the soft limits
    // come from an entry that counts as usable. The same happens below when searching for the
    // lowest level.
    EXPECT_EQ(Z12::f().force_dpm_level(z.hw(), 0x8), 0);
    EXPECT_TRUE(z.t(pk::ZEDA12_DPM_GFXCLK).levels[0].enabled);
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).limits.soft_max, 300u);
    for (auto& l : z.t(pk::ZEDA12_DPM_GFXCLK).levels) l.enabled = 0;
    EXPECT_EQ(Z12::f().force_dpm_level(z.hw(), 0x4), 0);
    EXPECT_TRUE(z.t(pk::ZEDA12_DPM_GFXCLK).levels[0].enabled);
  });
  struct Case {
    uint32_t level;
    uint16_t msg;
    const char* line;
  } cases[] = {{0x8, 0x26, "Failed to upload boot level to highest!"},
               {0x8, 0x27, "Failed to upload dpm max level to highest!"},
               {0x4, 0x26, "Failed to upload boot level to highest!"},
               {0x1, 0x26, "Failed to upload DPM Bootup Levels!"},
               {0x1, 0x27, "Failed to upload DPM Max Levels!"}};
  for (const auto& c : cases) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.s.fail[c.msg] = -62;
      rc = Z12::f().force_dpm_level(z.hw(), c.level);
    });
    EXPECT_EQ(rc, -1) << c.line;
    EXPECT_TRUE(zrig::has_line(lines, c.line)) << c.line;
  }
}

TEST(Zeda12Hwmgr, clock_level_listings) {
  // The star marks the level equal to the current clock. A clock between two levels, such as 350
  // for DCEFCLK, leaves the list without a star. The return value is the length of the text, and a
  // kind without a list gives an empty text and 0.
  struct Case {
    uint32_t kind;
    uint32_t clock;
    uint32_t now;
    std::string text;
  } cases[] = {
      {0, 0, 900, "0: 300Mhz \n1: 600Mhz \n2: 900Mhz *\n3: 1200Mhz \n4: 1500Mhz \n"},
      {1, 5, 400, "0: 200Mhz \n1: 400Mhz *\n2: 800Mhz \n"},
      {3, 4, 500, "0: 100Mhz \n1: 200Mhz \n2: 300Mhz \n3: 400Mhz \n4: 500Mhz *\n"},
      {5, 6, 350, "0: 300Mhz \n1: 400Mhz \n"},
      {2, 0, 0, ""},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.s.current[c.clock] = c.now;
      char buf[4096] = {};
      EXPECT_EQ(Z12::f().print_clock_levels(z.hw(), c.kind, buf), int(c.text.size()));
      EXPECT_EQ(std::string(buf), c.text);
      // Listing UCLK also refills the latency list that the clock adjust rules read. Its
      // frequencies are in 10 kHz units, so 800 MHz is stored as 80000, with a latency of 25 for
      // the level.
      if (c.kind == 1) {
        EXPECT_EQ(z.d()->uclk_latency_list.count, 3u);
        EXPECT_EQ(z.d()->uclk_latency_list.entries[2].frequency, 80000u);
        EXPECT_EQ(z.d()->uclk_latency_list.entries[2].latency, 25u);
        EXPECT_EQ(z.s.of(0x2d)[0].param, 5u << 16);
      }
    });
  }
  // Two ways to fail: the query for the current clock, or the level list, which is refused while
  // the domain's feature is disabled. A failed query returns -1 for GFXCLK and UCLK but -22 for
  // SOCCLK and DCEFCLK; a refused list returns -1 for all four.
  struct Fail {
    uint32_t kind;
    bool query_fails;
    uint32_t feature;
    int rc;
    const char* line;
  } fails[] = {
      {0, true, 1, -1, "Attempt to get current gfx clk Failed!"},
      {1, true, 2, -1, "Attempt to get current mclk freq Failed!"},
      {3, true, 3, -22, "Attempt to get Current SOCCLK Frequency Failed!"},
      {5, true, 9, -22, "Attempt to get Current DCEFCLK Frequency Failed!"},
      {0, false, 1, -1, "Attempt to get gfx clk levels Failed!"},
      {1, false, 2, -1, "Attempt to get memory clk levels Failed!"},
      {3, false, 3, -1, "Attempt to get soc clk levels Failed!"},
      {5, false, 9, -1, "Attempt to get dcef clk levels Failed!"},
  };
  for (const auto& f : fails) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      if (f.query_fails)
        z.s.fail[0x2d] = -5;
      else
        z.d()->features[f.feature].enabled = 0;
      char buf[4096] = {};
      rc = Z12::f().print_clock_levels(z.hw(), f.kind, buf);
    });
    EXPECT_EQ(rc, f.rc) << f.line;
    EXPECT_TRUE(zrig::has_line(lines, f.line)) << f.line;
  }
}

TEST(Zeda12Hwmgr, sclk_and_mclk_ranges) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    // The numbers come from the AC clock ranges read at DPM start and not from the level tables:
    // ac_min of clock 0 is 100 and gives 10000, while the lowest GFXCLK level is 300. The results
    // are in 10 kHz units. With the feature disabled the return value is 0xffffffff, which callers
    // must not take for a clock.
    EXPECT_EQ(Z12::f().get_sclk(z.hw(), true), 10000u);
    EXPECT_EQ(Z12::f().get_sclk(z.hw(), false), 100000u);
    EXPECT_EQ(Z12::f().get_mclk(z.hw(), true), 10500u);
    EXPECT_EQ(Z12::f().get_mclk(z.hw(), false), 100500u);
    z.d()->features[1].enabled = z.d()->features[2].enabled = 0;
    EXPECT_EQ(Z12::f().get_sclk(z.hw(), true), 0xffffffffu);
    EXPECT_EQ(Z12::f().get_mclk(z.hw(), false), 0xffffffffu);
  });
}

TEST(Zeda12Hwmgr, display_clock_requests) {
  // Requests are in kHz and are cut to whole MHz, so 654321 is sent as 654. The kinds map to SMU
  // clocks out of order: 4 to 6, 1 to 7, 6 to 8 and 7 to 9.
  struct Case {
    uint32_t kind;
    int rc;
    uint32_t clock;   // 0: nothing sent
  } cases[] = {{4, 0, 6}, {1, 0, 7}, {6, 0, 8}, {7, 0, 9}, {2, -1, 0}, {3, -1, 0}, {5, -1, 0}};
  for (const auto& c : cases) {
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      pk::pp_display_clock_request req{c.kind, 654321};
      EXPECT_EQ(Z12::f().display_clock_voltage_request(z.hw(), &req), c.rc) << c.kind;
      if (c.clock)
        EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x28, c.clock << 16 | 654}}));
      else
        EXPECT_TRUE(z.s.sent.empty());
    });
    if (c.rc) EXPECT_TRUE(zrig::has_line(lines, "[DisplayClockVoltageRequest]Invalid Clock Type!"));
  }
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    // With the DCEFCLK feature disabled the hook returns 0 at once, before it looks at the kind:
    // kind 2, refused above, passes here.
    z.d()->features[9].enabled = 0;
    pk::pp_display_clock_request req{2, 1000};
    EXPECT_EQ(Z12::f().display_clock_voltage_request(z.hw(), &req), 0);
    z.d()->features[9].enabled = 1;
    z.s.fail[0x28] = -62;
    req.clock_type = 4;
    EXPECT_EQ(Z12::f().display_clock_voltage_request(z.hw(), &req), -62);
  });
}

TEST(Zeda12Hwmgr, display_config_after_adjustment) {
  // Message 0x39 tells the SMU whether UCLK may switch quickly. It is 0 just for several displays
  // that are not in sync while nb_pstate_switch_disable is off. Both DCEFCLK minimums go from 10
  // kHz units to MHz, 60000 to 600 and 30000 to 300.
  struct Case {
    uint32_t displays;
    bool in_sync, no_pstate;
    uint32_t fast_switch;
  } cases[] = {{1, false, false, 1}, {2, false, false, 0}, {2, true, false, 1}, {2, false, true, 1}};
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      auto& cfg = *z.hw()->display_config;
      cfg.num_display = c.displays;
      cfg.multi_monitor_in_sync = c.in_sync;
      cfg.nb_pstate_switch_disable = c.no_pstate;
      cfg.min_dcef_set_clk = 60000;
      cfg.min_dcef_deep_sleep_set_clk = 30000;
      EXPECT_EQ(Z12::f().notify_smc_display_config_after_ps_adjustment(z.hw()), 0);
      EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x39, c.fast_switch}, {0x28, 6u << 16 | 600}, {0x36, 300}}));
    });
  }
  int rc = 0;
  auto lines = zrig::printed([&] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    // A refused hard min is logged, the deep sleep divider is left out and the call still returns
    // 0. A refused divider, by contrast, makes the call return -1.
    z.s.fail[0x28] = -5;
    EXPECT_EQ(Z12::f().notify_smc_display_config_after_ps_adjustment(z.hw()), 0);
    EXPECT_FALSE(z.s.got(0x36));
    z.s.fail.clear();
    z.s.fail[0x36] = -5;
    rc = Z12::f().notify_smc_display_config_after_ps_adjustment(z.hw());
    z.s.sent.clear();
    // Feature 18 off means no divider message, and feature 2 off means no fast switch message. The
    // hard min for DCEFCLK remains, with 0 as its value because this run sets no display minimum.
    z.d()->features[18].supported = 0;
    z.d()->features[2].enabled = 0;
    EXPECT_EQ(Z12::f().notify_smc_display_config_after_ps_adjustment(z.hw()), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x28, 6u << 16}}));
  });
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(zrig::has_line(lines, "Attempt to set Hard Min for DCEFCLK Failed!"));
  EXPECT_TRUE(zrig::has_line(lines, "Attempt to set divider for DCEFCLK Failed!"));
}

TEST(Zeda12Hwmgr, before_a_display_change_uclk_goes_to_its_top_level) {
  // The hook takes the last level of the table as hard min and needs between one and four levels;
  // none or five is refused with -22. On success the display count is first reset to 0, then the
  // hard min goes out, and the new value is also kept in the limits.
  struct Case {
    std::vector<uint32_t> uclk;
    int rc;
    const char* line;
  } cases[] = {
      {{200, 400, 800}, 0, nullptr},
      {{200, 400, 600, 800}, 0, nullptr},
      {{}, -22, "[SetUclkToHightestDpmLevel] Dpm table has no entry!"},
      {{100, 200, 400, 600, 800}, -22, "[SetUclkToHightestDpmLevel] Dpm table has too many entries!"},
  };
  for (const auto& c : cases) {
    auto lines = zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.set_levels(pk::ZEDA12_DPM_UCLK, c.uclk);
      EXPECT_EQ(Z12::f().pre_display_config_changed(z.hw()), c.rc);
      if (!c.rc) {
        EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x47, 0}, {0x28, 5u << 16 | 800}}));
        EXPECT_EQ(z.t(pk::ZEDA12_DPM_UCLK).limits.hard_min, 800u);
      }
    });
    if (c.line) EXPECT_TRUE(zrig::has_line(lines, c.line)) << c.line;
  }
  auto lines = zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    z.s.fail[0x28] = -5;
    EXPECT_EQ(Z12::f().pre_display_config_changed(z.hw()), -22);
    // Without UCLK DPM the hard min step is skipped, so the failure still armed on 0x28 no longer
    // matters and the call succeeds.
    z.d()->features[2].enabled = 0;
    z.s.sent.clear();
    EXPECT_EQ(Z12::f().pre_display_config_changed(z.hw()), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x47, 0}}));
  });
  EXPECT_TRUE(zrig::has_line(lines, "[SetUclkToHightestDpmLevel] Set hard min uclk failed!"));
}

// One range for each of the two groups, with clocks in kHz. A test changes a count afterwards to
// build a request that no longer fits.
pk::pp_wm_sets_soc15 two_sets() {
  pk::pp_wm_sets_soc15 r{};
  r.num_wm_dmif_sets = r.num_wm_mcif_sets = 1;
  r.dmif[0] = {0, 100000, 600000, 200000, 800000};
  r.mcif[0] = {0, 100000, 500000, 200000, 800000};
  return r;
}

TEST(Zeda12Hwmgr, water_marks_are_filled_then_uploaded_once) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    auto r = two_sets();
    // Neither the table nor the display count is sent while no ranges are known: the single 0x47
    // message checked below comes from the second call.
    EXPECT_EQ(Z12::f().display_config_changed(z.hw()), 0);
    EXPECT_TRUE(z.s.transfers.empty());   // nothing to upload yet
    EXPECT_EQ(Z12::f().set_watermarks_for_clocks_ranges(z.hw(), &r), 0);
    EXPECT_EQ(z.d()->water_mark_flags, 1u);
    z.hw()->display_config->num_display = 2;
    EXPECT_EQ(Z12::f().display_config_changed(z.hw()), 0);
    EXPECT_EQ(z.s.transfers, (std::vector<std::pair<uint32_t, bool>>{{1, false}}));
    // 3 is filled plus uploaded. With the second bit set, the next display change does not
    // transfer the table again.
    EXPECT_EQ(z.d()->water_mark_flags, 3u);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x47, 2}}));
    // The expected table is built by the shared fill function in a zeroed buffer, so the
    // comparison covers all 124 bytes, including those that no range touches.
    uint8_t expect[124] = {};
    ASSERT_EQ(pk::smu_set_watermarks_for_clocks_ranges(expect, &r), 0);
    EXPECT_EQ(z.s.uploaded[1], std::vector<uint8_t>(expect, expect + 124));
    EXPECT_EQ(Z12::f().display_config_changed(z.hw()), 0);
    EXPECT_EQ(z.s.transfers.size(), 1u);
    // New ranges need a new upload.
    EXPECT_EQ(Z12::f().set_watermarks_for_clocks_ranges(z.hw(), &r), 0);
    EXPECT_EQ(z.d()->water_mark_flags, 1u);
  });
  auto lines = zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    auto r = two_sets();
    EXPECT_EQ(Z12::f().set_watermarks_for_clocks_ranges(z.hw(), &r), 0);
    // After a failed transfer the flags stay at 1, filled but not uploaded, so the next display
    // change can try again. The SMU's code is returned as -22.
    z.s.table_fail[1] = -5;
    EXPECT_EQ(Z12::f().display_config_changed(z.hw()), -22);
    EXPECT_EQ(z.d()->water_mark_flags, 1u);
    // Ranges the table cannot hold are refused and leave the flags.
    r.num_wm_dmif_sets = 5;
    EXPECT_EQ(Z12::f().set_watermarks_for_clocks_ranges(z.hw(), &r), -22);
    EXPECT_EQ(z.d()->water_mark_flags, 1u);
    // Without DCEFCLK DPM support nothing is kept.
    z.d()->water_mark_flags = 0;
    // Ranges are ignored with a return value of 0 when DCEFCLK DPM is not supported, and the flags
    // stay 0, so no later upload follows.
    z.d()->features[9].supported = 0;
    r.num_wm_dmif_sets = 1;
    EXPECT_EQ(Z12::f().set_watermarks_for_clocks_ranges(z.hw(), &r), 0);
    EXPECT_EQ(z.d()->water_mark_flags, 0u);
  });
  EXPECT_TRUE(zrig::has_line(lines, "Failed to update WMTABLE!"));
}

TEST(Zeda12Hwmgr, clock_lists_for_the_display) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    pk::pp_clock_levels_with_latency l{};
    // A sentinel behind the last valid entry. The hook fills num_levels entries and must not clear
    // the rest of the array.
    l.data[3] = {7, 7};   // past the three levels: untouched
    EXPECT_EQ(Z12::f().get_clock_by_type_with_latency(z.hw(), 3, &l), 0);
    ASSERT_EQ(l.num_levels, 3u);
    EXPECT_EQ(l.data[3].clocks_in_khz, 7u);
    EXPECT_EQ(l.data[2].clocks_in_khz, 800000u);
    EXPECT_EQ(l.data[2].latency_in_us, 25u);
    EXPECT_EQ(z.d()->uclk_latency_list.count, 3u);
    // The display gets kHz but the internal list keeps 10 kHz units, so the 400 MHz level is
    // 400000 in the one and 40000 in the other.
    EXPECT_EQ(z.d()->uclk_latency_list.entries[1].frequency, 40000u);
    struct Kind {
      // Kind 2 is GFXCLK, 4 is DCEFCLK and 5 is SOCCLK; the level counts and first values match
      // the fake SMU's lists. UCLK alone carries a latency. An unknown kind returns -22, a
      // disabled feature -1.
      uint32_t kind, n, first_khz;
    } kinds[] = {{2, 5, 300000}, {4, 2, 300000}, {5, 5, 100000}};
    for (const auto& k : kinds) {
      l = {};
      EXPECT_EQ(Z12::f().get_clock_by_type_with_latency(z.hw(), k.kind, &l), 0);
      EXPECT_EQ(l.num_levels, k.n) << k.kind;
      EXPECT_EQ(l.data[0].clocks_in_khz, k.first_khz) << k.kind;
      EXPECT_EQ(l.data[0].latency_in_us, 0u) << k.kind;
    }
    EXPECT_EQ(Z12::f().get_clock_by_type_with_latency(z.hw(), 1, &l), -22);
    EXPECT_EQ(Z12::f().get_clock_by_type_with_latency(z.hw(), 6, &l), -22);
    z.d()->features[9].enabled = 0;
    EXPECT_EQ(Z12::f().get_clock_by_type_with_latency(z.hw(), 4, &l), -1);
    pk::pp_clock_levels_with_voltage v{};
    // A stale count that must be reset. The call returns 0 in any case, so a caller has to look at
    // num_levels to see that there are no voltage levels.
    v.num_levels = 7;
    EXPECT_EQ(Z12::f().get_clock_by_type_with_voltage(z.hw(), 3, &v), 0);
    EXPECT_EQ(v.num_levels, 0u);
    // DPM start ran with no display, so one display calls for an update and zero displays do not.
    z.hw()->display_config->num_display = 1;
    EXPECT_TRUE(Z12::f().check_smc_update_required_for_display_configuration(z.hw()));
    z.hw()->display_config->num_display = 0;
    EXPECT_FALSE(Z12::f().check_smc_update_required_for_display_configuration(z.hw()));
    EXPECT_EQ(Z12::f().get_dal_power_level(z.hw(), nullptr), 0);
    EXPECT_EQ(Z12::f().get_performance_level(z.hw(), nullptr, 0, 0, nullptr), 0);
  });
}

// Builds the 88-byte metrics table as the SMU would deliver it, little endian. It opens with a
// 16-bit current clock per clock number, followed by averages, activity, power, temperatures and a
// 32-bit status word at 0x34. All values differ, so a wrong offset in the driver gives a wrong
// number.
std::vector<uint8_t> metrics() {
  std::vector<uint8_t> m(88, 0);
  auto p16 = [&](uint32_t off, uint16_t v) { m[off] = uint8_t(v), m[off + 1] = uint8_t(v >> 8); };
  for (uint32_t id = 0; id < 10; id++) p16(2 * id, uint16_t(1000 + id));
  p16(0x14, 1401), p16(0x16, 1402), p16(0x18, 1403), p16(0x1a, 55), p16(0x1c, 66), p16(0x22, 150);
  p16(0x24, 61), p16(0x26, 72), p16(0x28, 83), p16(0x2a, 94), p16(0x2c, 45);
  m[0x34] = 0x78, m[0x35] = 0x56, m[0x36] = 0x34, m[0x37] = 0x12;
  return m;
}

TEST(Zeda12Hwmgr, sensors) {
  // Clock sensors ask the SMU directly and scale to 10 kHz units, so 1234 MHz reads as 123400. The
  // others come from the metrics table: temperatures in thousandths, 72 to 72000, and power
  // shifted left by 8, 150 to 38400. An unknown sensor number returns -95.
  struct Case {
    int sensor;
    int rc;
    uint32_t value;
  } cases[] = {
      {0, 0, 123400}, {9, 0, 56700}, {7, 0, 55}, {8, 0, 66}, {11, 0, 72000}, {12, 0, 83000},
      {15, 0, 150u << 8}, {13, 0, 1}, {14, 0, 0}, {1, -95, 0}, {16, -95, 0}, {23, -95, 0},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.s.tables[6] = metrics();
      z.s.current[0] = 1234;
      z.s.current[5] = 567;
      // One of the two gated flags is raised so that sensors 13 and 14 have to give different
      // results.
      z.d()->uvd_gated = 1;
      uint32_t v = 0;
      int size = 0;
      EXPECT_EQ(Z12::f().read_sensor(z.hw(), c.sensor, &v, &size), c.rc) << c.sensor;
      if (!c.rc) {
        EXPECT_EQ(v, c.value) << c.sensor;
        EXPECT_EQ(size, 4) << c.sensor;
      }
    });
  }
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    // Sensor 20 writes 64 bits, where the sensors above write 32, so the caller's buffer must be
    // large enough. The size output says how much was written.
    z.s.enabled = 0x1234567ull;
    uint64_t mask = 0;
    int size = 0;
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 20, &mask, &size), 0);
    EXPECT_EQ(mask, 0x1234567ull);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 7, nullptr, &size), -22);
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 7, &mask, nullptr), -22);
    // The metrics are read once and served from the cache within a tick.
    z.s.tables[6] = metrics();
    uint32_t v = 0;
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 7, &v, &size), 0);
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 8, &v, &size), 0);
    EXPECT_EQ(z.s.transfers.size(), 1u);
    EXPECT_EQ(v, 66u);
    // Moves the cached copy two ticks into the past. It then counts as stale, and the next read
    // downloads the table again.
    z.d()->metrics_tick -= 2;
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 8, &v, &size), 0);
    EXPECT_EQ(z.s.transfers.size(), 2u);
    z.s.fail[0x2d] = -5;
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 0, &v, &size), -5);
  });
  auto lines = zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    z.s.table_fail[6] = -62;
    uint32_t v = 0;
    int size = 0;
    EXPECT_EQ(Z12::f().read_sensor(z.hw(), 7, &v, &size), -62);
  });
  EXPECT_TRUE(zrig::has_line(lines, "Failed to export SMU metrics table!"));
}

TEST(Zeda12Hwmgr, thermal_ranges_from_the_smc_table) {
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(Z12::f().backend_init(z.hw()), 0);
    // This test runs init without DPM start, so the driver's copy of the table is filled by hand.
    memcpy(z.d()->smc_table, z.smc.data(), 980);
    pk::phm_temperature_range r{};
    EXPECT_EQ(Z12::f().get_thermal_temperature_range(z.hw(), &r), 0);
    EXPECT_EQ(r.t_min, -273150);
    EXPECT_EQ(r.t_max, 90000);
    // Emergency limits are the table's limit plus 5 degrees: 90 gives 95000, 105 gives 110000 and
    // 95 gives 100000. The minimums are fixed at absolute zero, -273150.
    EXPECT_EQ(r.edge_emergency_max, 95000);
    EXPECT_EQ(r.hotspot_min, -273150);
    EXPECT_EQ(r.hotspot_crit_max, 105000);
    EXPECT_EQ(r.hotspot_emergency_max, 110000);
    EXPECT_EQ(r.mem_min, -273150);
    EXPECT_EQ(r.mem_crit_max, 95000);
    EXPECT_EQ(r.mem_emergency_max, 100000);
    EXPECT_EQ(Z12::f().get_thermal_temperature_range(z.hw(), nullptr), -22);
  });
}

TEST(Zeda12Hwmgr, gpu_metrics_record) {
  struct Case {
    // Width codes 1, 3, 5 and 6 stand for 1, 4, 12 and 16 lanes; 0 and 7 give 0. Speeds are in
    // tenths of GT/s, so code 3 is 160.
    uint32_t width_code, speed_code, lanes, speed;
  } cases[] = {{0, 0, 0, 25}, {1, 1, 1, 50}, {3, 2, 4, 80}, {5, 3, 12, 160}, {6, 0, 16, 25}, {7, 1, 0, 50}};
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z12 z;
      ASSERT_EQ(z.start(), 0);
      z.s.tables[6] = metrics();
      z.s.answers[0x3c] = 2100;
      // The width code sits in bits 4 to 6 of the first register and the speed code in bits 13 and
      // 14 of the second. All other bits are ones, which would spoil the result if the driver did
      // not mask them.
      z.r.port[0x11140288] = 0xffffff8fu | c.width_code << 4;
      z.r.port[0x11140290] = 0xffff9fffu | c.speed_code << 13;
      void* out = nullptr;
      ASSERT_EQ(Z12::f().get_gpu_metrics(z.hw(), &out), 80);
      // The record lives in the back end and is handed out by pointer. The caller must not free
      // it, and the next call reuses it.
      ASSERT_EQ(out, z.d()->gpu_metrics);
      const uint8_t* g = static_cast<const uint8_t*>(out);
      auto g16 = [&](uint32_t off) { return uint32_t(g[off] | g[off + 1] << 8); };
      // The header holds the record's own size, then format 1 and content 0. Fields this chip
      // cannot supply read 0xffff, which tells them apart from a real 0.
      EXPECT_EQ(g16(0), 80u);
      EXPECT_EQ(g[2], 1);
      EXPECT_EQ(g[3], 0);
      EXPECT_EQ(g16(0x10), 61u);
      EXPECT_EQ(g16(0x12), 72u);
      EXPECT_EQ(g16(0x14), 83u);
      EXPECT_EQ(g16(0x16), 94u);
      EXPECT_EQ(g16(0x18), 0xffffu);   // no SOC VR temperature
      EXPECT_EQ(g16(0x1a), 45u);
      EXPECT_EQ(g16(0x1c), 55u);
      EXPECT_EQ(g16(0x1e), 66u);
      EXPECT_EQ(g16(0x20), 0xffffu);
      EXPECT_EQ(g16(0x22), 0xffffu);
      EXPECT_EQ(g16(0x28), 1401u);
      EXPECT_EQ(g16(0x2a), 1402u);
      EXPECT_EQ(g16(0x2c), 1403u);
      EXPECT_EQ(g16(0x2e), 0xffffu);
      EXPECT_EQ(g16(0x36), 1000u);
      EXPECT_EQ(g16(0x38), 1004u);
      EXPECT_EQ(g16(0x3a), 1005u);
      EXPECT_EQ(g16(0x3c), 1001u);
      EXPECT_EQ(g16(0x3e), 1002u);
      EXPECT_EQ(g16(0x40), 0xffffu);
      EXPECT_EQ(g16(0x44) | g16(0x46) << 16, 0x12345678u);
      // The fan speed is not part of the metrics table; it comes from message 0x3c.
      EXPECT_EQ(g16(0x48), 2100u);
      EXPECT_EQ(g[0x4a], c.lanes);
      EXPECT_EQ(g[0x4b], c.speed);
      // The download bypasses the cache.
      ASSERT_EQ(Z12::f().get_gpu_metrics(z.hw(), &out), 80);
      // Both calls fall close together, where a sensor read would be served from the cache, yet
      // each one downloads the table.
      EXPECT_EQ(z.s.transfers.size(), 2u);
    });
  }
  zrig::printed([] {
    Z12 z;
    ASSERT_EQ(z.start(), 0);
    z.s.table_fail[6] = -62;
    void* out = nullptr;
    EXPECT_EQ(Z12::f().get_gpu_metrics(z.hw(), &out), -62);
    // On a failed download the caller's pointer is left as it was, so it has to be set to null
    // beforehand to be of use as a check.
    EXPECT_EQ(out, nullptr);
  });
}

}  // namespace zeda12_hwmgr_test
