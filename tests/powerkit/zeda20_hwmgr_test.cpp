// The Zeda20 back end against the fake SMU of zeda_hwmgr_rig.h: DPM start
// (disallowed features, BTC runs, sustainable clocks, power limit), clock
// limits per mask, the PCIe and FCLK levels, listings, sensors, OD8
// overdrive, power profiles, power limit and fan control.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/zeda_hwmgr_rig.h"

namespace zeda20_hwmgr_test {

namespace pk = orv::pk;
using zrig::kNone;
using zrig::Msg;

// Each test builds its own fixture, because start-up results such as allowed features, DPM tables
// and overdrive state live in the back end. The constructor only prepares inputs: the back end
// does not exist until backend_init runs, so d(), t(), od8() and od16() may be used only after
// that or after start().
struct Z20 : zrig::Base {
  pk::zeda20_pptable_info info{};
  // The capability bytes and both limit arrays start as zeros, and in that state the DPM start
  // switches overdrive off. A test that needs overdrive calls with_od8() before start(), since the
  // limits are read during the start.
  uint8_t caps[10] = {};
  uint32_t od_min[14] = {}, od_max[14] = {};
  std::string image;
  pk::zeda20_smumgr mgr{};
  // The buffer the driver reads and writes for activity coefficients. The seven vectors below hold
  // the SMU's side, one per profile 0 to 6, so a test can tell whether an edit really reached the
  // SMU or only the buffer.
  uint8_t activity[128] = {};
  std::vector<uint8_t> activity_smu[7];
  Z20() : Base(orv::CHIP_ZEDA20, 1256) {
    // From here hw() holds pointers into members of this object: the table image, the capability
    // and limit arrays, info and mgr. Changing smc, caps, od_min or od_max in a test therefore
    // changes what the next start reads, and the destructor has to detach info and mgr.
    info.smc_table_image = smc.data();
    info.software_shutdown_temp = 100;
    info.od_feature_capabilities = caps;
    info.od_min_settings = od_min;
    info.od_max_settings = od_max;
    hw()->pptable_info = &info;
    hw()->feature_mask = 0xffffffffu;
    hw()->od_enabled = true;
    // The keys are the SMU's clock ids and the values MHz. The same ids fill the high half of
    // clock messages: 5 is UCLK, so a UCLK value of 800 MHz travels as 5 << 16 | 800. GFXCLK is id
    // 0 and leaves the high half empty.
    s.levels = {{0, {300, 600, 900, 1200, 1800}}, {5, {200, 400, 800}}, {4, {100, 200, 300, 400, 500}},
                {6, {300, 400}},                 {1, {50, 60}},       {2, {70, 80}},
                {3, {90, 95}},                   {10, {500, 700, 900}}};
    // Replies by message id. 0x49 and 0x4a give the two halves of the unique id, 0x2 the firmware
    // version, 0x53 the default power limit, and 0x5f a voltage in quarter millivolts, so 3600
    // means 900 mV.
    s.answers = {{0x49, 0x1111}, {0x4a, 0x2222}, {0x2, 0x282e00}, {0x53, 220}, {0x5f, 3600}};
    // A different number for each id and each source lets a wrong query show in the result: 906
    // can only be the DC maximum of id 6, 1005 the AC maximum of id 5, and 105 the AC minimum of
    // id 5.
    for (uint32_t id = 0; id < 11; id++) {
      s.ac_max[id] = 1000 + id;
      s.ac_min[id] = 100 + id;
      s.dc_max[id] = 900 + id;
    }
    smc[600] = smc[601] = 2;
    smc[602] = smc[603] = 6;
    smc[604] = 0x10, smc[605] = 0x02;   // LCLK 528 and 612 MHz
    smc[606] = 0x64, smc[607] = 0x02;
    // Temperature limits in whole degrees. The thermal range test reads them back in thousandths:
    // 90 becomes 90000, and 105 comes out as a hotspot emergency limit of 110000, five degrees
    // higher.
    smc[40] = 90, smc[42] = 105, smc[44] = 95;
    smc[642] = 105;
    hw()->smu_backend = &mgr;
    // The 8 is the table number that on_send compares with the low half of a transfer message, and
    // activity is the memory both directions copy through. If the two numbers differed, transfers
    // would succeed without moving data.
    mgr.smu_tables[pk::ZEDA20_ACTIVITY_MONITOR_COEFF] = {1, 128, 8, 0x1000, activity, nullptr};
    for (auto& t : activity_smu) t.assign(128, 0);
    // Plays the SMU's part in a coefficient transfer. The low half of the parameter is the table
    // and the high half the profile; 0x14 copies the SMU's copy into the buffer and 0x15 stores
    // the buffer back. Profiles above 6 are dropped, which keeps the index inside activity_smu.
    // The lambda captures this, so the fixture must stay where it was built.
    s.on_send = [this](uint16_t id, uint32_t p) {
      if ((p & 0xffff) != 8 || (p >> 16) > 6) return;
      if (id == 0x14) memcpy(activity, activity_smu[p >> 16].data(), 128);
      if (id == 0x15) activity_smu[p >> 16].assign(activity, activity + 128);
    };
    // In units of 10 kHz: 1350 MHz for GFXCLK and 875 MHz for UCLK. With GFXCLK DPM off, the first
    // of these becomes the only level of its table.
    with_boot_clocks(135000, 87500);
  }
  // The back end goes first, while info and mgr are still attached. Both are members of this
  // struct and are gone before Base is destroyed, so hw() must not keep pointing at them. The atom
  // context is tested because one test destroys it early and sets the pointer to null.
  ~Z20() {
    if (hw()->backend) f().backend_fini(hw());
    hw()->pptable_info = nullptr;
    hw()->smu_backend = nullptr;
    if (b.adev->mode_info.atom_context) orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
  }
  // Builds a small video BIOS image whose data table 4 carries the two clocks at offsets 8 and 12,
  // then parses it. The bytes are kept in the image member and card is static, so both outlive
  // this call along with the parsed context.
  void with_boot_clocks(uint32_t gfx, uint32_t uclk) {
    sim::atom::Image img;
    img.data_tables[4] = sim::atom::DataTable(3, 1, 64).u32(8, gfx).u32(12, uclk).build();
    image = img.build();
    static orv::card_info card{};
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(&card, image.data(), uint32_t(image.size()));
  }
  // OD8 limits that make every GFXCLK, curve and UCLK setting available.
  void with_od8() {
    for (uint32_t i = 0; i < 10; i++) caps[i] = 1;
    // Indexed by OD8 setting: 0 and 1 are the GFXCLK minimum and maximum, 2 to 7 alternate
    // frequency and voltage of the three curve points, 8 is UCLK, 9 the power percentage, 10 and
    // 11 fan speeds, 12 and 13 temperatures. Setting 11 has minimum 0, below the 600 RPM set up
    // further down, so that one setting is not offered.
    const uint32_t mn[14] = {700, 700, 700, 750, 800, 750, 900, 800, 0, 1, 500, 0, 30, 40};
    const uint32_t mx[14] = {1800, 1800, 1000, 1100, 1200, 1150, 1800, 1200, 1000, 50, 3000, 2000, 90, 100};
    memcpy(od_min, mn, sizeof mn);
    memcpy(od_max, mx, sizeof mx);
    smc[76] = 0x80, smc[77] = 0x0b;   // 2944 quarter-mV: 736 mV
    smc[80] = 0x40, smc[81] = 0x13;   // 4928: 1232 mV
    smc[634] = 20, smc[640] = 0xb8, smc[641] = 0x0b;   // 20 % of 3000 RPM
    smc[646] = 1;
    // The overdrive table the SMU hands out as table 9, with 16-bit little-endian fields. The
    // curve points are left at zero on purpose: the DPM start has to fill them from the frequency
    // limits and the 0x5f voltage answers.
    std::vector<uint8_t> od(32, 0);
    auto p16 = [&](uint32_t off, uint16_t v) { od[off] = uint8_t(v), od[off + 1] = uint8_t(v >> 8); };
    p16(0, 800), p16(2, 1800), p16(16, 900), p16(18, 10), p16(20, 2500), p16(24, 70), p16(26, 95);
    s.tables[9] = od;
  }
  static const pk::pp_hwmgr_funcs& f() { return pk::zeda20_hwmgr_funcs; }
  // Valid only once backend_init has set the backend; before that the pointer has nothing to refer
  // to. t() and od8() return references into the same object without checking the index, so writes
  // through them change live driver state.
  pk::zeda20_hwmgr* d() { return static_cast<pk::zeda20_hwmgr*>(hw()->backend); }
  pk::zeda12_dpm_table& t(uint32_t i) { return d()->dpm_tables[i]; }
  pk::zeda20_od8_setting& od8(uint32_t i) { return d()->od8_settings.od8_settings_array[i]; }
  // Joins two bytes of the driver's own overdrive table, low byte first. It shows what an edit
  // left behind even if nothing was uploaded; what the SMU received is in uploaded[9].
  uint32_t od16(uint32_t off) { return d()->od_table[off] | d()->od_table[off + 1] << 8; }
  // Runs init and then the DPM start, which is skipped if init fails. The recorded messages and
  // transfers are cleared at the end, so a test sees just the traffic it causes itself. Tests that
  // check start-up messages call the two steps by hand.
  int start() {
    int r = f().backend_init(hw());
    if (!r) r = f().enable_dpm_tasks(hw());
    s.sent.clear();
    s.transfers.clear();
    return r;
  }
  // Overwrites a live table without asking the SMU, which is the way to reach sizes the fake's own
  // level lists do not have. Each level is enabled and in MHz. The default tables keep their old
  // content, and a rebuild from the SMU would replace these values.
  void set_levels(uint32_t table, std::vector<uint32_t> v) {
    t(table).count = uint32_t(v.size());
    for (uint32_t i = 0; i < v.size(); i++) t(table).levels[i] = {1, v[i], 0};
  }
};

// Copies only the first count entries. Slots after that may hold levels of an earlier, longer
// table and must not take part in a comparison.
std::vector<uint32_t> values(const pk::zeda12_dpm_table& t) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < t.count; i++) v.push_back(t.levels[i].value);
  return v;
}

TEST(Zeda20Hwmgr, the_core_selects_the_back_end_and_its_parser) {
  EXPECT_EQ(pk::pp_hwmgr_tables.zeda20_hwmgr, &pk::zeda20_hwmgr_funcs);
  pk::pp_hwmgr h{};
  h.chip_family = orv::ZEDUVE_FAMILY_AI;
  h.chip_id = orv::CHIP_ZEDA20;
  ASSERT_EQ(pk::hwmgr_early_init(&h), 0);
  EXPECT_EQ(h.hwmgr_funcs, &pk::zeda20_hwmgr_funcs);
  EXPECT_EQ(h.pptable_funcs, &pk::zeda20_pptable_funcs);
  // The init function is enough to attach the function table; it needs no family or chip id,
  // unlike hwmgr_early_init above, which picks the back end from those two.
  pk::pp_hwmgr g{};
  pk::zeda20_hwmgr_init(&g);
  EXPECT_EQ(g.hwmgr_funcs, &pk::zeda20_hwmgr_funcs);
}

TEST(Zeda20Hwmgr, disallowed_features_follow_the_firmware_and_the_feature_mask) {
  // The common mask 0xe0041c00 stands for features 10, 11, 12, 18, 29, 30 and 31. Firmware below
  // 0x282100 also loses feature 33, hence the pair 0x2820ff and 0x282100. Each further row clears
  // one feature_mask bit and names the feature that goes with it, for instance bit 8 takes away
  // feature 6. For bit 3 the result equals the common mask, because feature 10 is already in it.
  struct Case {
    uint32_t version, feature_mask;
    uint64_t disallowed;
  } cases[] = {
      {0x2820ff, 0xffffffffu, 0xe0041c00ull | 1ull << 33},
      {0x282100, 0xffffffffu, 0xe0041c00ull},
      {0x282100, ~(1u << 0), 0xe0041c00ull | 1ull << 1},
      {0x282100, ~(1u << 1), 0xe0041c00ull | 1ull << 2},
      {0x282100, ~(1u << 2), 0xe0041c00ull | 1ull << 8},
      {0x282100, ~(1u << 3), 0xe0041c00ull | 1ull << 10},
      {0x282100, ~(1u << 8), 0xe0041c00ull | 1ull << 6},
      {0x282100, ~(1u << 12), 0xe0041c00ull | 1ull << 3},
      {0x282100, ~(1u << 13), 0xe0041c00ull | 1ull << 9},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      z.s.answers[0x2] = c.version;
      // Must be set before backend_init, which works out the disallowed set and the per-feature
      // allowed flags from it. A later change would not be seen by this check.
      z.hw()->feature_mask = c.feature_mask;
      z.hw()->workload_priority[0] = 3;
      ASSERT_EQ(Z20::f().backend_init(z.hw()), 0);
      EXPECT_EQ(z.d()->disallowed_features, c.disallowed) << std::hex << c.version << " " << c.feature_mask;
      // There are 34 features, so the set needs 64 bits: a 32-bit shift would lose 32 and 33. The
      // allowed flag must be the exact complement of the disallowed bit for each of them.
      for (uint32_t i = 0; i < 34; i++) EXPECT_EQ(z.d()->features[i].allowed, !((c.disallowed >> i) & 1)) << i;
      EXPECT_EQ(z.hw()->smu_version, c.version);
      EXPECT_EQ(z.hw()->workload_mask, 1u << 3);
      // Bit 2 of the feature mask does two things: it disallows feature 8 and it sets the separate
      // pcie_dpm_off flag.
      EXPECT_EQ(z.d()->pcie_dpm_off, !(c.feature_mask & 4));
      EXPECT_TRUE(pk::phm_cap_enabled(z.hw(), pk::phm_cap_baco));
      EXPECT_TRUE(pk::phm_cap_enabled(z.hw(), 179));
      EXPECT_FALSE(pk::phm_cap_enabled(z.hw(), 177));
      // The reply to 0x4a forms the upper 32 bits and the reply to 0x49 the lower, so swapping the
      // two queries would give 0x0000111100002222.
      EXPECT_EQ(z.b.adev->virt.uniq_id, 0x0000222200001111ull);
    });
  }
  zrig::printed([] {
    // A workload priority past the mask's 32 bits gives no workload bit.
    Z20 z;
    z.hw()->workload_priority[0] = 40;
    ASSERT_EQ(Z20::f().backend_init(z.hw()), 0);
    EXPECT_EQ(z.hw()->workload_mask, 0u);
    EXPECT_EQ(z.hw()->power_profile_mode, 0u);
    EXPECT_EQ(z.d()->custom_profile_set, 0);
  });
  auto lines = zrig::printed([] {
    Z20 z;
    // The second half of the unique id is read during init. Its error must come back unchanged,
    // which is why the code -5 differs from the -62 used elsewhere.
    z.s.fail[0x4a] = -5;
    EXPECT_EQ(Z20::f().backend_init(z.hw()), -5);
  });
  EXPECT_TRUE(zrig::has_line(lines, "zeda20_hwmgr_backend_init failed"));
}

TEST(Zeda20Hwmgr, dpm_start_runs_every_step) {
  zrig::printed([] {
    Z20 z;
    z.hw()->feature_mask = ~(1u << 0);   // no SCLK DPM: GFXCLK keeps out of the allowed mask
    z.s.dc_max[5] = 0;                   // DC maximum 0: the AC maximum
    // 1700 is above the SOCCLK's 1500, so this row also exercises the cap: the UCLK maximum falls
    // back to 1700 first and is then lowered to 1500.
    z.s.ac_max[5] = 1700;
    z.s.dc_max[4] = 1500;
    ASSERT_EQ(Z20::f().backend_init(z.hw()), 0);
    // Drops the messages of init, so that m[0] below is the first message of the DPM start itself.
    z.s.sent.clear();
    ASSERT_EQ(Z20::f().enable_dpm_tasks(z.hw()), 0);
    const auto& m = z.s.sent;
    // An assertion and not an expectation, because the next lines index m directly and would read
    // past the end of a shorter list.
    ASSERT_GE(m.size(), 6u);
    EXPECT_EQ(m[0], (Msg{0x47, 0}));
    // The 64-bit allowed mask goes out in two halves, high half first. Features 32 and 33 become
    // bits 0 and 1 of the high word, hence 0x3.
    EXPECT_EQ(m[1], (Msg{0x5, 0x3}));   // features 32 and 33 (this firmware) are allowed
    EXPECT_EQ(m[2].id, 0x4);
    EXPECT_EQ(m[2].param & 0x2, 0u);
    // The low word is the inverse of the disallowed set: 0xe0041c00 plus bit 1 for GFXCLK gives
    // 0xe0041c02, and the SMU is sent its complement.
    EXPECT_EQ(m[2].param, ~0xe0041c02u);
    EXPECT_EQ(m[3], (Msg{0x36, 0}));
    EXPECT_TRUE(z.s.got(0x18));
    EXPECT_TRUE(z.s.got(0x57));
    EXPECT_EQ(z.s.of(0x39), (std::vector<Msg>{{0x39, 1}}));
    EXPECT_EQ(z.s.of(0x4e), (std::vector<Msg>{{0x4e, 0}}));
    EXPECT_EQ(z.s.uploaded[0], z.smc);
    EXPECT_TRUE(z.d()->uvd_gated && z.d()->vce_gated);
    EXPECT_FALSE(z.d()->features[1].enabled);
    // With feature 1 off, the SMU's five levels are not used. The table gets one entry from the
    // video BIOS: 135000 in 10 kHz units is 1350 MHz.
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_GFXCLK)), (std::vector<uint32_t>{1350}));
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_UCLK)), (std::vector<uint32_t>{200, 400, 800}));
    EXPECT_EQ(values(z.t(pk::ZEDA20_DPM_FCLK)), (std::vector<uint32_t>{500, 700, 900}));
    // 0xffff is the open upper limit: nothing caps the clock until a level is forced.
    EXPECT_EQ(z.t(pk::ZEDA20_DPM_FCLK).limits.soft_max, 0xffffu);
    const auto& c = z.d()->max_sustainable_clocks;
    // Each maximum comes from the DC query of its own clock id, so SOCCLK shows the 1500 set for
    // id 4, while the display clocks show 906 to 909 for ids 6 to 9.
    EXPECT_EQ(c.soc_clock, 1500u);
    EXPECT_EQ(c.uclk, 1500u);   // 1700 lowered to the SOCCLK
    EXPECT_EQ(c.dcef_clock, 906u);
    EXPECT_EQ(c.display_clock, 907u);
    EXPECT_EQ(c.phy_clock, 909u);
    EXPECT_EQ(c.pixel_clock, 908u);
    EXPECT_EQ(z.hw()->pstate_sclk, 135000u);   // the GFXCLK table has one level
    // 200 MHz in 10 kHz units. UCLK has enough levels for its stable one, but since the GFXCLK
    // table is too short, both clocks fall back to their first level together.
    EXPECT_EQ(z.hw()->pstate_mclk, 20000u);
    EXPECT_EQ(z.hw()->default_power_limit, 220u);
    EXPECT_EQ(z.hw()->power_limit, 220u);
    EXPECT_EQ(z.s.of(0x53), (std::vector<Msg>{{0x53, 0}}));
    EXPECT_EQ(z.s.transfers.back(), (std::pair<uint32_t, bool>{9, false}));   // the OD8 table went back
    // The default tables are a snapshot taken at start. Percentage overdrive measures against
    // them, so they must equal the live tables here and stay unchanged when the live ones are
    // edited.
    EXPECT_EQ(memcmp(z.d()->default_dpm_tables, z.d()->dpm_tables, sizeof(z.d()->dpm_tables)), 0);
  });
  zrig::printed([] {
    Z20 z;   // three GFXCLK levels are not enough for the stable levels
    // The stable GFXCLK level is index 3, and three entries end at index 2. One too short table
    // sends both clocks to level 0: 300 and 200 MHz.
    z.s.levels[0] = {300, 600, 900};
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(z.hw()->pstate_sclk, 30000u);
    EXPECT_EQ(z.hw()->pstate_mclk, 20000u);
  });
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    // With full tables the stable levels are index 3 of GFXCLK (1200 MHz) and index 2 of UCLK (800
    // MHz), here times 100.
    EXPECT_EQ(z.hw()->pstate_sclk, 120000u);
    EXPECT_EQ(z.hw()->pstate_mclk, 80000u);
    EXPECT_EQ(z.d()->max_sustainable_clocks.uclk, 904u);   // the SOCCLK's 904 bounds it
  });
}

TEST(Zeda20Hwmgr, every_dpm_start_step_is_fatal) {
  struct Case {
    // A row fails either a message or a table transfer: msg 0 means no message is failed and table
    // -1 means no table is. The lines listed must all appear, from the inner step's own text to
    // the text of the DPM start that gave up.
    uint16_t msg;
    int table;
    std::vector<std::string> lines;
  } cases[] = {
      {0x5, -1, {"[SetAllowedFeaturesMask] Attempt to set allowed features mask(high) failed!",
                 "[EnableDPMTasks] Failed to set allowed featuresmask!"}},
      {0, 0, {"[InitSMCTable] Failed to upload PPtable!", "[EnableDPMTasks] Failed to initialize SMC table!"}},
      {0x18, -1, {"[EnableDPMTasks] Failed to run btc!"}},
      {0x57, -1, {"[EnableDPMTasks] Failed to run btc afll!"}},
      {0x6, -1, {"[EnableAllSMUFeatures] Failed to enable all smu features!",
                 "[EnableDPMTasks] Failed to enable all smu features!"}},
      {0xC, -1, {"[EnableAllSmuFeatures] Failed to get enabled smc features!"}},
      {0x39, -1, {"[EnableDPMTasks] Failed to notify smc display change!"}},
      {0x4e, -1, {"[EnableDPMTasks] Failed to send clock ratio!"}},
      {0x2c, -1, {"[SetupDefaultDpmTable] failed to get socclk dpm levels!",
                  "[EnableDPMTasks] Failed to setup default DPM tables!"}},
      {0x54, -1, {"[GetMaxSustainableClock] Failed to get max DC clock from SMC!",
                  "[InitMaxSustainableClocks] failed to get max UCLK from SMC!",
                  "[EnableDPMTasks] Failed to get maximum sustainable clocks!"}},
      {0, 9, {"Failed to export over drive table!", "[EnableDPMTasks] Failed to initialize odn settings!"}},
      {0x53, -1, {"[GetPptLimit] get default PPT limit failed!"}},
  };
  for (const auto& c : cases) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(Z20::f().backend_init(z.hw()), 0);
      // Failures are armed after backend_init, so they hit the DPM start and not the queries init
      // makes.
      if (c.msg) z.s.fail[c.msg] = -62;
      if (c.table >= 0) z.s.table_fail[uint32_t(c.table)] = -62;
      rc = Z20::f().enable_dpm_tasks(z.hw());
    });
    EXPECT_NE(rc, 0) << c.lines[0];
    // For the read-back of the enabled features only a nonzero result is required; the other rows
    // must hand the SMU's own code through.
    if (c.msg != 0xC) EXPECT_EQ(rc, -62) << c.lines[0];
    for (const auto& l : c.lines) EXPECT_TRUE(zrig::has_line(lines, l)) << l;
  }
  // Without a video BIOS the boot values are missing: that stops the start too.
  int rc = 0;
  auto lines = zrig::printed([&] {
    Z20 z;
    orv::zeduve_atom_destroy(z.b.adev->mode_info.atom_context);
    // Cleared right after the destroy, otherwise the fixture's destructor would destroy the same
    // context again.
    z.b.adev->mode_info.atom_context = nullptr;
    rc = z.start();
  });
  EXPECT_NE(rc, 0);
  EXPECT_TRUE(zrig::has_line(lines, "[InitSMCTable] Failed to get vbios bootup values!"));
}

TEST(Zeda20Hwmgr, feature_status_mp1_fan_boost_and_dpm_stop) {
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    // Features run from 0 to 33, so bit 34 is outside the set. The whole request is refused before
    // any message, and not just trimmed to the valid bits.
    EXPECT_EQ(Z20::f().set_ppfeature_status(z.hw(), 1ull << 34), -22);
    EXPECT_TRUE(z.s.sent.empty());
    z.s.enabled = 0x3;
    EXPECT_EQ(Z20::f().set_ppfeature_status(z.hw(), 1ull << 33 | 0x1), 0);
    // Only differences are sent. Enabled is 0x3 and wanted is bit 33 plus bit 0: to enable is bit
    // 33, which is 0x2 in the high word (0x9), and to disable is bit 1, which is 0x2 in the low
    // word (0xA). Feature 0 is in both sets and is left alone.
    EXPECT_EQ(z.s.of(0x9), (std::vector<Msg>{{0x9, 0x2}}));
    EXPECT_EQ(z.s.of(0xA), (std::vector<Msg>{{0xA, 0x2}}));
    EXPECT_TRUE(z.d()->features[33].enabled);
    EXPECT_FALSE(z.d()->features[1].enabled);
    EXPECT_TRUE(z.d()->features[1].supported);   // the mask refresh keeps support

    z.s.sent.clear();
    // State and message for the three states that need one. States 0 and 4 succeed without a
    // message, so the list of sent messages must hold exactly these three after five calls.
    const std::pair<uint32_t, uint16_t> states[] = {{1, 0x5a}, {2, 0x40}, {3, 0x59}};
    for (const auto& st : states) EXPECT_EQ(Z20::f().set_mp1_state(z.hw(), st.first), 0);
    EXPECT_EQ(Z20::f().set_mp1_state(z.hw(), 0), 0);
    EXPECT_EQ(Z20::f().set_mp1_state(z.hw(), 4), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x5a, kNone}, {0x40, kNone}, {0x59, kNone}}));
    z.s.fail[0x59] = -62;
    EXPECT_EQ(Z20::f().set_mp1_state(z.hw(), 3), -62);

    z.s.sent.clear();
    EXPECT_EQ(Z20::f().enable_mgpu_fan_boost(z.hw()), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x5d, kNone}}));
    z.s.fail[0x5d] = -62;
    EXPECT_EQ(Z20::f().enable_mgpu_fan_boost(z.hw()), -62);

    z.d()->water_mark_flags = 3;
    EXPECT_EQ(Z20::f().power_off_asic(z.hw()), 0);
    // Bit 1, which the display hooks test finds set after the water mark table went out, is
    // dropped when the DPM stops. Bit 0 stays, so the water marks themselves are not forgotten.
    EXPECT_EQ(z.d()->water_mark_flags, 1u);
    for (uint32_t i = 0; i < 34; i++) EXPECT_FALSE(z.d()->features[i].enabled);
    // Stopping clears the enabled flags only. Support must survive, because later code decides by
    // it which features may be used again.
    EXPECT_TRUE(z.d()->features[2].supported);
    z.s.fail[0x7] = -62;
    EXPECT_EQ(Z20::f().power_off_asic(z.hw()), -62);
    EXPECT_EQ(Z20::f().asic_setup(z.hw()), 0);
    // The value returned below equals the pointer's offset inside its 4096-byte page. Aligning the
    // array makes that offset exactly 100; with an unaligned buffer the expected number would
    // depend on where the array happened to land.
    alignas(4096) static char page[8192];
    EXPECT_EQ(Z20::f().get_ppfeature_status(z.hw(), page + 100), 100);
  });
  EXPECT_TRUE(zrig::has_line(lines, "[PrepareMp1] Failed!"));
  EXPECT_TRUE(zrig::has_line(lines, "[EnableMgpuFan] Failed to enable mgpu fan boost!"));
  EXPECT_TRUE(zrig::has_line(lines, "[DisableDpmTasks] Failed to disable all smu features!"));
  EXPECT_TRUE(zrig::has_line(lines, "[PowerOffAsic] Failed to disable DPM!"));
}

// ASIC setup under runtime BACO tells the SMU where the VezerIvir table is
// and sends the data-fabric flush; a refused flush fails the setup.
TEST(Zeda20Hwmgr, asic_setup_applies_the_baco_flush_while_baco_is_in_use) {
  static const orv::zeduve_asic_funcs baco_funcs = {.supports_baco = [](orv::zeduve_device*) { return true; }};
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    z.s.sent.clear();
    // Chosen so that both halves are nonzero and distinct: the address splits into 0x12 for
    // message 0x10 and 0x34567000 for message 0x11.
    z.mgr.smu_tables[pk::ZEDA20_PPTABLE].mc_addr = 0x12'3456'7000ull;
    z.b.adev->asic_funcs = &baco_funcs;
    EXPECT_EQ(Z20::f().asic_setup(z.hw()), 0);
    EXPECT_TRUE(z.s.sent.empty()) << "no BACO in use, no workaround";
    // Support for BACO alone does nothing; the device must also be in runtime power management
    // before setup sends the three messages.
    z.b.adev->in_runpm = true;
    EXPECT_EQ(Z20::f().asic_setup(z.hw()), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x10, 0x12}, {0x11, 0x34567000}, {0x60, kNone}}));
    z.s.sent.clear();
    z.s.fail[0x60] = -62;
    EXPECT_EQ(Z20::f().asic_setup(z.hw()), -62);
    z.s.sent.clear();
    // Failing the low address word must end the sequence. The flush message 0x60 depends on the
    // address, so it may not follow.
    z.s.fail[0x11] = -62;
    EXPECT_EQ(Z20::f().asic_setup(z.hw()), -62);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x10, 0x12}, {0x11, 0x34567000}})) << "no flush without the address";
    z.b.adev->asic_funcs = nullptr;
    z.b.adev->in_runpm = false;
  });
  EXPECT_TRUE(zrig::has_line(lines, "zeduve: [powerkit] Failed to apply zeda20 baco workaround!"));
}

TEST(Zeda20Hwmgr, uvd_and_vce_gating) {
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    // DPM start leaves both gated.
    Z20::f().powergate_vce(z.hw(), true);
    // Asking for the state the block is already in returns before any message. The same comparison
    // means that a wrong gated flag would make a real request disappear.
    Z20::f().powergate_uvd(z.hw(), true);
    EXPECT_TRUE(z.s.sent.empty());
    Z20::f().powergate_vce(z.hw(), false);
    Z20::f().powergate_uvd(z.hw(), false);
    // Ungating turns a feature on: 5 for VCE and 4 for UVD. Every enable is a pair of messages,
    // low word then high word, even if the high word is 0.
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x8, 1u << 5}, {0x9, 0}, {0x8, 1u << 4}, {0x9, 0}}));
    z.s.fail[0xA] = -5;
    Z20::f().powergate_uvd(z.hw(), true);
    // The call returns nothing, so a refused disable shows only in the log. The enabled flag stays
    // as the SMU has it, while uvd_gated already holds the requested state.
    EXPECT_TRUE(z.d()->features[4].enabled);
    EXPECT_EQ(z.d()->uvd_gated, 1);
  });
  EXPECT_TRUE(zrig::has_line(lines, "[EnableDisableUVDDPM] Attempt to Enable/Disable DPM UVD Failed!"));
}

// Clocks, display and sensors.

TEST(Zeda20Hwmgr, uploads_follow_the_domain_mask) {
  struct Case {
    // The mask uses feature numbers as bit positions: 0x4 is feature 2, UCLK, and 0x10000000 is
    // feature 28, FCLK. VCLK and DCLK share bit 4 and produce two messages. DCEFCLK (0x200) has a
    // hard minimum and no maximum, and bit 0 belongs to no table, so nothing is sent for it.
    uint32_t mask;
    std::vector<Msg> min, max;
  } cases[] = {
      {0x2, {{0x26, 10}}, {{0x27, 20}}},
      {0x4, {{0x26, 5u << 16 | 11}}, {{0x27, 5u << 16 | 21}}},
      {0x10, {{0x26, 1u << 16 | 12}, {0x26, 2u << 16 | 13}}, {{0x27, 1u << 16 | 22}, {0x27, 2u << 16 | 23}}},
      {0x20, {{0x26, 3u << 16 | 14}}, {{0x27, 3u << 16 | 24}}},
      {0x8, {{0x26, 4u << 16 | 15}}, {{0x27, 4u << 16 | 25}}},
      {0x10000000, {{0x26, 10u << 16 | 17}}, {{0x27, 10u << 16 | 27}}},
      {0x200, {{0x28, 6u << 16 | 36}}, {}},
      {0x1, {}, {}},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      // The position in this list decides the test values, and it is not the order of the clock
      // ids: ECLK is at index 4, so its soft minimum is 14, although its clock id is 3.
      const uint32_t tables[] = {pk::ZEDA12_DPM_GFXCLK, pk::ZEDA12_DPM_UCLK, pk::ZEDA12_DPM_VCLK,
                                 pk::ZEDA12_DPM_DCLK,   pk::ZEDA12_DPM_ECLK, pk::ZEDA12_DPM_SOCCLK,
                                 pk::ZEDA12_DPM_DCEFCLK, pk::ZEDA20_DPM_FCLK};
      // In the order soft minimum, soft maximum, hard minimum, hard maximum. The tens digit tells
      // which limit was sent and the units digit which table: 36 is the hard minimum of index 6,
      // DCEFCLK.
      for (uint32_t i = 0; i < 8; i++) z.t(tables[i]).limits = {10 + i, 20 + i, 30 + i, 40 + i};
      ASSERT_EQ(pk::zeda20_upload_dpm_min_level(z.hw(), c.mask), 0);
      EXPECT_EQ(z.s.sent, c.min) << std::hex << c.mask;
      z.s.sent.clear();
      ASSERT_EQ(pk::zeda20_upload_dpm_max_level(z.hw(), c.mask), 0);
      EXPECT_EQ(z.s.sent, c.max) << std::hex << c.mask;
    });
  }
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    z.s.fail[0x26] = -62;
    EXPECT_EQ(pk::zeda20_upload_dpm_min_level(z.hw(), 0x10000000), -62);
    z.s.fail[0x27] = -62;
    EXPECT_EQ(pk::zeda20_upload_dpm_max_level(z.hw(), 0x10000000), -62);
    // A clock whose feature is off is skipped and counts as success, even though 0x26 is still
    // armed to fail.
    z.d()->features[28].enabled = 0;
    z.s.sent.clear();
    EXPECT_EQ(pk::zeda20_upload_dpm_min_level(z.hw(), 0x10000000), 0);
    EXPECT_TRUE(z.s.sent.empty());
  });
  EXPECT_TRUE(zrig::has_line(lines, "Failed to set soft min fclk!"));
  EXPECT_TRUE(zrig::has_line(lines, "Failed to set soft max fclk!"));
}

TEST(Zeda20Hwmgr, clock_adjust_rules_and_the_fclk_floor) {
  struct Case {
    // Inputs first, then the four limits expected. UCLK is pinned to its top level of 800 if a
    // display cannot live with a memory clock switch, if P-state switching is forbidden, or if a
    // display needs that clock. In each of these rows the FCLK floor rises with it from 500 to
    // 900.
    const char* name;
    bool stable;
    uint32_t level, displays;
    bool in_sync, no_pstate;
    uint32_t min_mclk, latency;
    uint32_t gfx_soft_min, gfx_soft_max, mem_hard_min, fclk_soft_min;
  } cases[] = {
      {"plain", false, 1, 1, false, false, 0, 0, 300, 0xffff, 200, 500},
      {"stable", true, 0x10, 1, false, false, 0, 0, 1200, 1200, 200, 500},
      {"peak", true, 0x80, 1, false, false, 0, 0, 1800, 1800, 200, 500},
      {"two displays at the top", false, 1, 2, false, false, 0, 10, 300, 0xffff, 800, 900},
      {"two displays, latency ok", false, 1, 2, false, false, 0, 30, 300, 0xffff, 200, 500},
      {"p-state forbidden", false, 1, 1, false, true, 0, 0, 300, 0xffff, 800, 900},
      {"display needs the top memory clock", false, 1, 1, false, false, 80000, 0, 300, 0xffff, 800, 900},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      // The two stable rows set this capability together with the level. 0x10 then pins GFXCLK to
      // its fourth level, 1200, and 0x80 to the highest, 1800.
      if (c.stable) pk::phm_cap_set(z.hw(), pk::phm_cap_stable_pstate_clocks);
      z.hw()->dpm_level = c.level;
      auto& cfg = *z.hw()->display_config;
      cfg.num_display = c.displays;
      cfg.multi_monitor_in_sync = c.in_sync;
      cfg.nb_pstate_switch_disable = c.no_pstate;
      // In 10 kHz units, so 80000 asks for 800 MHz and matches the top UCLK level.
      cfg.min_memory_clock = c.min_mclk;
      cfg.dce_tolerable_mclk_in_active_latency = c.latency;
      z.d()->uclk_latency_list.count = 3;
      // Each UCLK level needs a latency of 25 for a switch. Two displays that tolerate 10 cannot
      // hide it and force the top level; with a tolerance of 30 the minimum may stay at 200.
      for (uint32_t i = 0; i < 3; i++) z.d()->uclk_latency_list.entries[i] = {0, 25};
      EXPECT_EQ(Z20::f().apply_clocks_adjust_rules(z.hw()), 0);
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).limits.soft_min, c.gfx_soft_min) << c.name;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).limits.soft_max, c.gfx_soft_max) << c.name;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).limits.hard_max, 0xffffu) << c.name;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_UCLK).limits.hard_min, c.mem_hard_min) << c.name;
      EXPECT_EQ(z.t(pk::ZEDA20_DPM_FCLK).limits.soft_min, c.fclk_soft_min) << c.name;
      // The FCLK floor is a soft limit only; the hard minimum has to stay at the lowest level in
      // all rows.
      EXPECT_EQ(z.t(pk::ZEDA20_DPM_FCLK).limits.hard_min, 500u) << c.name;
      // SOCCLK follows the same rule as GFXCLK: the peak level takes the last entry, 500, the
      // other stable level takes the fourth, 400, and otherwise the maximum stays open.
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_SOCCLK).limits.soft_max, c.stable ? (c.level == 0x80 ? 500u : 400u) : 0xffffu)
          << c.name;
    });
  }
}

TEST(Zeda20Hwmgr, forcing_clock_levels_including_pcie) {
  struct Case {
    // The lowest set bit picks the minimum level and the highest set bit the maximum: mask 0b110
    // on FCLK gives 700 and 900. An index past the table is refused before anything is sent. PCIe
    // (kind 2) and DCEFCLK (kind 5) use only the lowest bit, as they send just a minimum, and an
    // empty PCIe mask counts as level 0.
    uint32_t kind, mask;
    int rc;
    std::vector<Msg> sent;
    const char* line;
  } cases[] = {
      {2, 0b100, -22, {}, nullptr},
      {2, 0b10, 0, {{0x33, 1}}, nullptr},
      {2, 0, 0, {{0x33, 0}}, nullptr},
      {2, 0b11, 0, {{0x33, 0}}, nullptr},
      {4, 0b1000, -22, {}, "Clock level specified 3 is over max allowed 2"},
      {4, 0b110, 0, {{0x26, 10u << 16 | 700}, {0x27, 10u << 16 | 900}}, nullptr},
      {0, 0b11, 0, {{0x26, 300}, {0x27, 600}}, nullptr},
      {1, 0b100, 0, {{0x26, 5u << 16 | 800}, {0x27, 5u << 16 | 800}}, nullptr},
      {3, 0b100000, -22, {}, "Clock level specified 5 is over max allowed 4"},
      {5, 0b10, 0, {{0x28, 6u << 16 | 400}}, nullptr},
      {5, 0b100, -22, {}, "Clock level specified 2 is over max allowed 1"},
      {6, 0b1, 0, {}, nullptr},
  };
  for (const auto& c : cases) {
    auto lines = zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      EXPECT_EQ(Z20::f().force_clock_level(z.hw(), c.kind, c.mask), c.rc) << c.kind << " " << c.mask;
      EXPECT_EQ(z.s.sent, c.sent) << c.kind << " " << c.mask;
    });
    if (c.line) EXPECT_TRUE(zrig::has_line(lines, c.line)) << c.line;
  }
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    z.s.fail[0x33] = -62;
    EXPECT_EQ(Z20::f().force_clock_level(z.hw(), 2, 1), -62);
  });
  EXPECT_TRUE(zrig::has_line(lines, "Failed to set min link dpm level!"));
}

TEST(Zeda20Hwmgr, forced_performance_levels) {
  struct Case {
    uint32_t level;
    // Expected soft limits. 0x8, 0x4 and 0x1 look for enabled levels, so GFXCLK ends at 600 or
    // 1200 once its outer levels are switched off below. 0x10, 0x20 and 0x80 take a level by
    // position and ignore the enabled flag, which is why 300 and 1800 still appear.
    uint32_t gfx_min, gfx_max, soc_min, soc_max;
  } cases[] = {
      {0x8, 1200, 1200, 500, 500}, {0x4, 600, 600, 100, 100}, {0x1, 600, 1200, 100, 500},
      {0x10, 1200, 1200, 400, 400}, {0x20, 300, 300, 400, 400}, {0x80, 1800, 1800, 500, 500},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      // Switching off the first and last level separates a search for enabled levels from plain
      // first and last indexing.
      z.t(pk::ZEDA12_DPM_GFXCLK).levels[0].enabled = 0;
      z.t(pk::ZEDA12_DPM_GFXCLK).levels[4].enabled = 0;
      EXPECT_EQ(Z20::f().force_dpm_level(z.hw(), c.level), 0);
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).limits.soft_min, c.gfx_min) << std::hex << c.level;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_GFXCLK).limits.soft_max, c.gfx_max) << std::hex << c.level;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_SOCCLK).limits.soft_min, c.soc_min) << std::hex << c.level;
      EXPECT_EQ(z.t(pk::ZEDA12_DPM_SOCCLK).limits.soft_max, c.soc_max) << std::hex << c.level;
      EXPECT_FALSE(z.s.got(0x26) && (z.s.of(0x26)[0].param >> 16) == 10);   // FCLK is not forced
    });
  }
  struct Fail {
    uint32_t level;
    uint16_t msg;
    const char* line;
  } fails[] = {{0x8, 0x26, "Failed to upload boot level to highest!"},
               {0x4, 0x27, "Failed to upload dpm max level to highest!"},
               {0x1, 0x26, "Failed to upload DPM Bootup Levels!"},
               {0x1, 0x27, "Failed to upload DPM Max Levels!"}};
  for (const auto& f : fails) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      z.s.fail[f.msg] = -62;
      rc = Z20::f().force_dpm_level(z.hw(), f.level);
    });
    EXPECT_EQ(rc, -62) << f.line;
    EXPECT_TRUE(zrig::has_line(lines, f.line)) << f.line;
  }
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    // An empty table and one of 17 entries are only logged, and forcing goes on with the other
    // clocks. The calls therefore return 0, and the log is the one place to see it.
    z.t(pk::ZEDA12_DPM_GFXCLK).count = 0;
    EXPECT_EQ(Z20::f().force_dpm_level(z.hw(), 0x8), 0);
    z.t(pk::ZEDA12_DPM_GFXCLK).count = 17;
    EXPECT_EQ(Z20::f().force_dpm_level(z.hw(), 0x8), 0);
  });
  EXPECT_TRUE(zrig::has_line(lines, "[FindHighestDPMLevel] DPM Table has no entry!"));
  EXPECT_TRUE(zrig::has_line(lines, "[FindHighestDPMLevel] DPM Table has too many entries!"));
}

TEST(Zeda20Hwmgr, clock_level_listings) {
  struct Case {
    // kind selects the listing, clock is the id whose current frequency the fake reports, and now
    // is that frequency in MHz. The star goes to the level equal to it. With the GFXCLK feature
    // off, the listing shrinks to a single line holding the current clock.
    uint32_t kind, clock, now;
    bool dpm_off;
    std::string text;
  } cases[] = {
      {0, 0, 600, false, "0: 300Mhz \n1: 600Mhz *\n2: 900Mhz \n3: 1200Mhz \n4: 1800Mhz \n"},
      {0, 0, 650, true, "0: 650Mhz * (DPM disabled)\n"},
      {1, 5, 800, false, "0: 200Mhz \n1: 400Mhz \n2: 800Mhz *\n"},
      {3, 4, 100, false, "0: 100Mhz *\n1: 200Mhz \n2: 300Mhz \n3: 400Mhz \n4: 500Mhz \n"},
      {5, 6, 400, false, "0: 300Mhz \n1: 400Mhz *\n"},
      {4, 10, 700, false, "0: 500Mhz \n1: 700Mhz *\n2: 900Mhz \n"},
      {6, 0, 0, false, ""},
      {7, 0, 0, false, ""},
      {12, 0, 0, false, ""},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      z.s.current[c.clock] = c.now;
      if (c.dpm_off) z.d()->features[1].enabled = 0;
      char buf[4096] = {};
      EXPECT_EQ(Z20::f().print_clock_levels(z.hw(), c.kind, buf), int(c.text.size())) << c.kind;
      EXPECT_EQ(std::string(buf), c.text);
      if (c.kind == 1) {
        // Listing UCLK has a side effect: it refreshes the latency list that the clock adjust
        // rules read later.
        EXPECT_EQ(z.d()->uclk_latency_list.count, 3u);
        EXPECT_EQ(z.d()->uclk_latency_list.entries[2].frequency, 800000u);   // kHz
      }
    });
  }
  struct Pcie {
    // The current link is read from two registers: the speed code in bits 14 and 15, the width
    // code from bit 4 up. A level gets the star only if both codes match. Speed codes 0 to 3 print
    // 2.5 to 16.0 GT/s, width codes 1 to 6 print x1, x2, x4, x8, x12 and x16, and any code outside
    // prints as empty text.
    uint32_t speed_reg, width_reg;
    uint8_t gen[2], width[2];
    std::string text;
  } pcie[] = {
      {2u << 14, 6u << 4, {2, 3}, {6, 4}, "0: 8.0GT/s, x16 528Mhz *\n1: 16.0GT/s, x8 612Mhz \n"},
      {1u << 14, 3u << 4, {0, 1}, {1, 3}, "0: 2.5GT/s, x1 528Mhz \n1: 5.0GT/s, x4 612Mhz *\n"},
      {0, 0, {4, 0}, {7, 2}, "0:   528Mhz \n1: 2.5GT/s, x2 612Mhz \n"},
      {0, 5u << 4, {0, 0}, {5, 0}, "0: 2.5GT/s, x12 528Mhz *\n1: 2.5GT/s,  612Mhz \n"},
  };
  for (const auto& p : pcie) {
    zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      z.r.port[0x11140290] = p.speed_reg;
      z.r.port[0x11140288] = p.width_reg;
      // Written into the back end's own copy of the table, since the start has already run and
      // changes to the fixture's image would come too late.
      z.d()->smc_table[600] = p.gen[0], z.d()->smc_table[601] = p.gen[1];
      z.d()->smc_table[602] = p.width[0], z.d()->smc_table[603] = p.width[1];
      char buf[4096] = {};
      EXPECT_EQ(Z20::f().print_clock_levels(z.hw(), 2, buf), int(p.text.size()));
      EXPECT_EQ(std::string(buf), p.text);
    });
  }
  struct Fail {
    uint32_t kind;
    const char* line;
  } fails[] = {{0, "Attempt to get current gfx clk Failed!"},
               {1, "Attempt to get current mclk freq Failed!"},
               {3, "Attempt to get current socclk freq Failed!"},
               {5, "Attempt to get current dcefclk freq Failed!"},
               {4, "Attempt to get current fclk freq Failed!"}};
  for (const auto& f : fails) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      // All five listings ask for the current frequency through this one message, so each must log
      // the shared error and its own line.
      z.s.fail[0x2d] = -62;
      char buf[4096] = {};
      rc = Z20::f().print_clock_levels(z.hw(), f.kind, buf);
    });
    EXPECT_EQ(rc, -62);
    EXPECT_TRUE(zrig::has_line(lines, "[GetCurrentClkFreq] Attempt to get Current Frequency Failed!"));
    EXPECT_TRUE(zrig::has_line(lines, f.line)) << f.line;
  }
}

TEST(Zeda20Hwmgr, clock_ranges_and_display_requests) {
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    // These calls ask the SMU for the AC minimum or maximum of the clock and ignore the level
    // tables. The fake's 100 MHz for id 0 comes back as 10000, in units of 10 kHz.
    EXPECT_EQ(Z20::f().get_sclk(z.hw(), true), 10000u);
    EXPECT_EQ(Z20::f().get_sclk(z.hw(), false), 100000u);
    EXPECT_EQ(Z20::f().get_mclk(z.hw(), true), 10500u);
    EXPECT_EQ(Z20::f().get_mclk(z.hw(), false), 100500u);
    z.s.fail[0x2b] = -62;
    // The return type is unsigned, so an error code arrives as a huge number; a caller has to
    // convert it to int to recognise it. A clock without DPM gives -1.
    EXPECT_EQ(int(Z20::f().get_sclk(z.hw(), false)), -62);
    z.d()->features[1].enabled = z.d()->features[2].enabled = 0;
    EXPECT_EQ(int(Z20::f().get_sclk(z.hw(), true)), -1);
    EXPECT_EQ(int(Z20::f().get_mclk(z.hw(), true)), -1);
    pk::pp_display_clock_request req{5, 300000};
    z.s.sent.clear();
    EXPECT_EQ(Z20::f().display_clock_voltage_request(z.hw(), &req), -22);
    // Type 7 maps to clock id 9, and the request is in kHz: 300000 becomes 300 MHz in the message.
    // Type 5 has no mapping and must not send anything.
    req.clock_type = 7;
    EXPECT_EQ(Z20::f().display_clock_voltage_request(z.hw(), &req), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x28, 9u << 16 | 300}}));
  });
  EXPECT_TRUE(zrig::has_line(lines, "[GetSclks]: gfxclk dpm not enabled!"));
  EXPECT_TRUE(zrig::has_line(lines, "[MemMclks]: memclk dpm not enabled!"));
  EXPECT_TRUE(zrig::has_line(lines, "[GetSclks]: fail to get max PPCLK_GFXCLK"));
  EXPECT_TRUE(zrig::has_line(lines, "[DisplayClockVoltageRequest]Invalid Clock Type!"));
}

TEST(Zeda20Hwmgr, display_hooks) {
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    auto& cfg = *z.hw()->display_config;
    cfg.min_dcef_set_clk = 60000;
    cfg.min_dcef_deep_sleep_set_clk = 30000;
    cfg.min_memory_clock = 40000;
    // Feature 18 is among the features disallowed at start, so its support flag is set by hand;
    // the deep sleep message 0x36 depends on it.
    z.d()->features[18].supported = 1;
    EXPECT_EQ(Z20::f().notify_smc_display_config_after_ps_adjustment(z.hw()), 0);
    // The order is the DCEFCLK hard minimum, the deep sleep clock, then the UCLK hard minimum. The
    // inputs are in 10 kHz units, so 60000, 30000 and 40000 turn into 600, 300 and 400 MHz.
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x28, 6u << 16 | 600}, {0x36, 300}, {0x28, 5u << 16 | 400}}));
    EXPECT_EQ(z.t(pk::ZEDA12_DPM_UCLK).limits.hard_min, 400u);
    z.s.fail[0x36] = -62;
    EXPECT_EQ(Z20::f().notify_smc_display_config_after_ps_adjustment(z.hw()), -62);

    z.s.sent.clear();
    z.s.fail.clear();
    EXPECT_EQ(Z20::f().pre_display_config_changed(z.hw()), 0);
    // Before a display change the display count is reported as 0, then UCLK and FCLK are raised to
    // their top levels, so memory is at full speed while the displays are reconfigured.
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x47, 0}, {0x28, 5u << 16 | 800}, {0x26, 10u << 16 | 900}}));
    EXPECT_EQ(z.t(pk::ZEDA20_DPM_FCLK).limits.soft_min, 900u);
  });
  struct Case {
    // Eight FCLK levels are the most accepted. Nine levels and an empty table are both refused,
    // since neither gives a valid top level.
    std::vector<uint32_t> fclk;
    int rc;
    const char* line;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8}, 0, nullptr},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, -22, "[SetFclkToHightestDpmLevel] Dpm table has too many entries!"},
      {{}, -22, "[SetFclkToHightestDpmLevel] Dpm table has no entry!"},
  };
  for (const auto& c : cases) {
    auto lines = zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      z.set_levels(pk::ZEDA20_DPM_FCLK, c.fclk);
      EXPECT_EQ(Z20::f().pre_display_config_changed(z.hw()), c.rc);
    });
    if (c.line) EXPECT_TRUE(zrig::has_line(lines, c.line));
  }
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    z.s.fail[0x26] = -62;
    EXPECT_EQ(Z20::f().pre_display_config_changed(z.hw()), -62);
    z.s.fail.clear();
    // UCLK has a tighter bound than FCLK: five levels are already too many for the hook. Listing
    // the same five levels with their latency, further down, is still allowed.
    z.set_levels(pk::ZEDA12_DPM_UCLK, {1, 2, 3, 4, 5});
    EXPECT_EQ(Z20::f().pre_display_config_changed(z.hw()), -22);
    // Water marks: the upload's code, then the display count's result.
    pk::pp_wm_sets_soc15 r{};
    r.num_wm_dmif_sets = r.num_wm_mcif_sets = 1;
    EXPECT_EQ(Z20::f().set_watermarks_for_clocks_ranges(z.hw(), &r), 0);
    z.s.table_fail[1] = -62;
    EXPECT_EQ(Z20::f().display_config_changed(z.hw()), -62);
    z.s.table_fail.clear();
    z.s.fail[0x47] = -5;
    EXPECT_EQ(Z20::f().display_config_changed(z.hw()), -5);
    // The table went out before the display count failed, so both flags stay set although the call
    // returned an error.
    EXPECT_EQ(z.d()->water_mark_flags, 3u);
    pk::pp_clock_levels_with_latency l{};
    EXPECT_EQ(Z20::f().get_clock_by_type_with_latency(z.hw(), 3, &l), 0);
    EXPECT_EQ(l.num_levels, 5u);
    EXPECT_EQ(z.d()->uclk_latency_list.entries[4].frequency, 5000u);
    EXPECT_EQ(Z20::f().get_clock_by_type_with_latency(z.hw(), 7, &l), -22);
  });
  EXPECT_TRUE(zrig::has_line(lines, "[SetFclkToHightestDpmLevel] Set soft min fclk failed!"));
  EXPECT_TRUE(zrig::has_line(lines, "Failed to update WMTABLE!"));
}

// Builds the SMU's metrics table with a distinct value in each field that is read, so a wrong
// offset shows as a wrong number. Two power values are present: 150 at 0x24 and 170 at 0x3e. The
// four bytes at 0x38 form 0x12345678, low byte first.
std::vector<uint8_t> metrics() {
  std::vector<uint8_t> m(96, 0);
  auto p16 = [&](uint32_t off, uint16_t v) { m[off] = uint8_t(v), m[off + 1] = uint8_t(v >> 8); };
  for (uint32_t id = 0; id < 11; id++) p16(2 * id, uint16_t(1000 + id));
  p16(0x16, 1401), p16(0x18, 1402), p16(0x1a, 1403), p16(0x1c, 55), p16(0x1e, 66), p16(0x24, 150);
  for (uint32_t i = 0; i < 6; i++) p16(0x26 + 2 * i, uint16_t(60 + i));
  m[0x38] = 0x78, m[0x39] = 0x56, m[0x3a] = 0x34, m[0x3b] = 0x12;
  p16(0x3e, 170);
  return m;
}

TEST(Zeda20Hwmgr, sensors) {
  struct Case {
    // Clocks come out in 10 kHz units (1401 MHz is 140100), temperatures in thousandths of a
    // degree, and power shifted left by 8. The power source depends on the firmware: exactly
    // 0x282e00 reads 170 from offset 0x3e, while the versions just below and above read 150 from
    // offset 0x24.
    int sensor;
    uint32_t version;
    int rc;
    uint32_t value;
  } cases[] = {
      {0, 0x282e00, 0, 140100}, {7, 0x282e00, 0, 55},    {8, 0x282e00, 0, 66},          {9, 0x282e00, 0, 100500},
      {10, 0x282e00, 0, 60000}, {12, 0x282e00, 0, 62000}, {15, 0x282e00, 0, 170u << 8}, {15, 0x282e01, 0, 150u << 8},
      {15, 0x282dff, 0, 150u << 8}, {11, 0x282e00, 0, 88000}, {13, 0x282e00, 0, 0},    {14, 0x282e00, 0, 1},
      {3, 0x282e00, 0, 1150},   {1, 0x282e00, -95, 0},   {21, 0x282e00, -95, 0},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      z.hw()->smu_version = c.version;
      z.s.tables[6] = metrics();
      // Sensor 11 reads the temperature from this register, with the degrees starting at bit 9,
      // and not from the metrics table: 88 becomes 88000.
      z.set_thm(0x5f, 88u << 9);
      // UVD is marked as running while VCE keeps the gated state of the start, so sensor 14 must
      // report 1 and sensor 13 must report 0.
      z.d()->uvd_gated = 0;
      z.r.regs[0x16800 + 4] = 0x28u << 16;   // VID 0x28: 1550 - 0x28 x 10 ... mV
      uint32_t v = 0;
      int size = 0;
      EXPECT_EQ(Z20::f().read_sensor(z.hw(), c.sensor, &v, &size), c.rc) << c.sensor;
      if (c.rc) return;
      if (c.sensor == 3)
        EXPECT_EQ(v, pk::convert_to_vddc(0x28));
      else
        EXPECT_EQ(v, c.value) << c.sensor << " " << std::hex << c.version;
      EXPECT_EQ(size, 4);
    });
  }
}

TEST(Zeda20Hwmgr, gpu_metrics_record) {
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    z.s.tables[6] = metrics();
    z.s.answers[0x3c] = 2100;
    z.r.port[0x11140288] = 7u << 4;
    // The speed code is in bits 14 and 15. Bit 13 is set as a trap: a field read one bit too wide
    // would no longer give code 3, which is reported as 160, in tenths of GT/s.
    z.r.port[0x11140290] = 3u << 14 | 1u << 13;
    void* out = nullptr;
    ASSERT_EQ(Z20::f().get_gpu_metrics(z.hw(), &out), 80);
    const uint8_t* g = static_cast<const uint8_t*>(out);
    auto g16 = [&](uint32_t off) { return uint32_t(g[off] | g[off + 1] << 8); };
    EXPECT_EQ(g16(0), 80u);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(g16(0x10 + 2 * i), 60 + i);
    EXPECT_EQ(g16(0x1c), 55u);
    EXPECT_EQ(g16(0x1e), 66u);
    // 0xffff marks a field of the record that has no value here.
    EXPECT_EQ(g16(0x20), 0xffffu);
    EXPECT_EQ(g16(0x22), 170u);
    EXPECT_EQ(g16(0x28), 1401u);
    EXPECT_EQ(g16(0x2c), 1403u);
    EXPECT_EQ(g16(0x36), 1000u);
    EXPECT_EQ(g16(0x38), 1004u);
    EXPECT_EQ(g16(0x3a), 1005u);
    EXPECT_EQ(g16(0x3e), 1002u);
    // The 32-bit status is read as two halves, with the lower half at the lower offset.
    EXPECT_EQ(g16(0x44) | g16(0x46) << 16, 0x12345678u);
    EXPECT_EQ(g16(0x48), 2100u);
    EXPECT_EQ(g[0x4a], 0);     // width code 7
    EXPECT_EQ(g[0x4b], 160);   // bits 14-15, not 13
  });
}

TEST(Zeda20Hwmgr, xgmi_df_cstate_and_i2c) {
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(Z20::f().set_xgmi_pstate(z.hw(), 3), 0);
    EXPECT_EQ(Z20::f().set_xgmi_pstate(z.hw(), 0), 0);
    // The message takes a flag and not the P-state: 3 goes out as 1, and 0 stays 0.
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x56, 1}, {0x56, 0}}));
    z.s.sent.clear();
    // The version is packed one byte per part: 0x2831ff is 40.49.255, the last version refused,
    // and 0x283200 is 40.50.0, the first accepted.
    z.hw()->smu_version = 0x2831ff;
    EXPECT_EQ(Z20::f().set_df_cstate(z.hw(), 1), -22);
    EXPECT_TRUE(z.s.sent.empty());
    z.hw()->smu_version = 0x283200;
    EXPECT_EQ(Z20::f().set_df_cstate(z.hw(), 1), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x63, 1}}));
    z.s.sent.clear();
    EXPECT_EQ(Z20::f().smu_i2c_bus_access(z.hw(), true), 0);
    EXPECT_TRUE(z.s.sent.empty());   // the SMC is not running
    // This register tells whether the SMC is running. While it reads 0, a bus request succeeds
    // without a message, because nobody is there to share the bus with. Afterwards 0x19 takes the
    // bus and 0x1a gives it back.
    z.r.regs[0x3B10028 / 4] = 1;
    EXPECT_EQ(Z20::f().smu_i2c_bus_access(z.hw(), true), 0);
    EXPECT_EQ(Z20::f().smu_i2c_bus_access(z.hw(), false), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x19, kNone}, {0x1a, kNone}}));
    z.s.fail[0x19] = -62;
    EXPECT_EQ(Z20::f().smu_i2c_bus_access(z.hw(), true), -62);
    z.s.fail[0x56] = -62;
    EXPECT_EQ(Z20::f().set_xgmi_pstate(z.hw(), 1), -62);
    z.s.fail[0x63] = -62;
    EXPECT_EQ(Z20::f().set_df_cstate(z.hw(), 0), -62);
  });
  EXPECT_TRUE(zrig::has_line(lines, "Df cstate control is supported with 40.50 and later SMC fw!"));
  EXPECT_TRUE(zrig::has_line(lines, "[SmuI2CAccessBus] Failed to access bus!"));
  EXPECT_TRUE(zrig::has_line(lines, "SetXgmiPstate failed!"));
  EXPECT_TRUE(zrig::has_line(lines, "SetDfCstate failed!"));
}

// OD8 overdrive and power profiles.

TEST(Zeda20Hwmgr, od8_defaults_at_dpm_start) {
  zrig::printed([] {
    Z20 z;
    z.with_od8();
    // The two steps are called directly, because start() would clear the messages and the three
    // 0x5f queries could no longer be counted.
    ASSERT_EQ(Z20::f().backend_init(z.hw()), 0);
    ASSERT_EQ(Z20::f().enable_dpm_tasks(z.hw()), 0);
    // Setting 8's minimum becomes the UCLK level before the last (400); power
    // percentage needs both limits in 1-100; the fan minimum 600 RPM.
    EXPECT_EQ(z.d()->od8_settings.overdrive8_capabilities, 0x3ffu & ~(1u << 5));
    EXPECT_EQ(z.od8(0).default_value, 800u);
    EXPECT_EQ(z.od8(1).default_value, 1800u);
    EXPECT_EQ(z.od8(2).default_value, 800u);
    // The middle curve point is halfway between the limits: (800 + 1800) / 2 = 1300. The outer
    // points take the limits themselves.
    EXPECT_EQ(z.od8(4).default_value, 1300u);
    EXPECT_EQ(z.od8(6).default_value, 1800u);
    EXPECT_EQ(z.od8(3).default_value, 900u);   // 3600 / 4
    EXPECT_EQ(z.od16(pk::OD_FREQ2), 1300u);
    // The table keeps curve voltages in quarter millivolts, whereas the settings and user input
    // use whole millivolts: 3600 here, 900 there.
    EXPECT_EQ(z.od16(pk::OD_VOLT3), 3600u);
    EXPECT_EQ(z.s.of(0x5f).size(), 3u);
    EXPECT_EQ(z.s.of(0x5f)[1].param, 85u << 16 | 1300);
    EXPECT_EQ(z.od8(8).min_value, 400u);
    EXPECT_EQ(z.od8(8).default_value, 900u);
    EXPECT_EQ(z.od8(8).current_value, 900u);
    EXPECT_EQ(z.od8(9).default_value, 10u);
    EXPECT_EQ(z.od8(10).default_value, 2500u);
    EXPECT_EQ(z.od8(11).setting_feature, 0u);
    EXPECT_EQ(z.od8(11).default_value, 0u);
    EXPECT_EQ(z.od8(12).default_value, 70u);
    EXPECT_EQ(z.od8(13).default_value, 95u);
    EXPECT_EQ(z.od8(13).setting_feature, 1u << 7);
    EXPECT_EQ(z.od8(0).min_value, 700u);
    EXPECT_EQ(z.od8(1).max_value, 1800u);
    EXPECT_TRUE(z.hw()->od_enabled);
    ASSERT_EQ(z.s.uploaded.count(9), 1u);
    EXPECT_EQ(z.s.uploaded[9], std::vector<uint8_t>(z.d()->od_table, z.d()->od_table + 32));
  });
  zrig::printed([] {
    Z20 z;   // no capabilities: no overdrive
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(z.d()->od8_settings.overdrive8_capabilities, 0u);
    // The fixture asked for overdrive, but with no capability left the start turns the flag off,
    // so later code need not look at each setting.
    EXPECT_FALSE(z.hw()->od_enabled);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(z.od8(i).setting_feature, 0u);
  });
  struct Case {
    const char* name;
    // Each row spoils one limit and names the capability bit that must disappear. A min of 0 means
    // the minimum from with_od8() is kept. The start itself still succeeds: a bad limit removes an
    // offer and is not an error.
    uint32_t setting;
    uint32_t min, max;
    uint32_t lost_flag;
  } cases[] = {
      {"gfx max below min", 1, 0, 600, 1u << 0},
      {"curve voltage under the SMC minimum", 3, 700, 0, 1u << 1},
      {"uclk max below the level before the last", 8, 0, 300, 1u << 2},
      {"power percentage over 100", 9, 1, 101, 1u << 3},
      {"acoustic limit zero", 10, 0, 0, 1u << 4},
      {"fan target max below min", 12, 30, 20, 1u << 6},
  };
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      z.with_od8();
      // This row lowers a minimum and leaves the maximum alone, so the max column, 0 here, must
      // not be written.
      if (c.setting == 3) {
        z.od_min[3] = 700;   // under 736 mV
      } else {
        if (c.min) z.od_min[c.setting] = c.min;
        z.od_max[c.setting] = c.max;
        if (c.setting == 1) z.od_min[0] = 700;
      }
      ASSERT_EQ(z.start(), 0);
      EXPECT_EQ(z.d()->od8_settings.overdrive8_capabilities & c.lost_flag, 0u) << c.name;
    });
  }
  zrig::printed([] {
    Z20 z;   // a curve whose voltage range is a single point is still offered
    z.with_od8();
    // The lowest voltage of the first point and the highest of the third become equal. A
    // comparison that also refused equality would drop the curve.
    z.od_min[3] = z.od_max[7] = 800;
    ASSERT_EQ(z.start(), 0);
    EXPECT_NE(z.d()->od8_settings.overdrive8_capabilities & 2u, 0u);
  });
  auto lines = zrig::printed([] {
    Z20 z;
    z.with_od8();
    z.s.fail[0x5f] = -5;
    ASSERT_EQ(z.start(), 0);
    // A failed voltage query is only logged: the start goes on and the default voltage is 0. A
    // failed read of the overdrive table, tried next, is fatal.
    EXPECT_EQ(z.od8(3).default_value, 0u);
    z.s.table_fail[9] = -62;
    EXPECT_EQ(pk::zeda20_od8_initialize_default_settings(z.hw()), -62);
  });
  EXPECT_TRUE(zrig::has_line(lines, "[GetBaseVoltage] failed to get GFXCLK AVFS voltage from SMU!"));
  EXPECT_TRUE(zrig::has_line(lines, "Failed to get Base clock voltage from SMU!"));
}

TEST(Zeda20Hwmgr, od8_edits) {
  struct Case {
    uint32_t type;
    // For type 0 and 1 the input is pairs of index and frequency, for type 3 triples of point,
    // frequency and voltage. Groups are applied one after another, and earlier ones stay when a
    // later one is refused: {1, 1700, 0, 100} fails but leaves the maximum at 1700. The last three
    // columns check the table after the call for this reason.
    std::vector<long> input;
    int rc;
    std::vector<std::string> lines;
    uint32_t gfx_min, gfx_max, uclk_max;
  } cases[] = {
      {0, {0, 500, 1, 2000}, -22, {"clock freq 500 is not within allowed range [700 - 1800]"}, 800, 1800, 900},
      {0, {0, 750, 1, 1700}, 0, {}, 750, 1700, 900},
      {0, {1, 1700, 0, 100}, -22, {"clock freq 100 is not within allowed range"}, 800, 1700, 900},
      {0, {2, 900}, -22, {"Invalid index 2", "Support min/max sclk frequency setting only which index by 0/1"}, 800,
       1800, 900},
      {0, {0, 750, 1}, -22, {"invalid number of input parameters 3"}, 750, 1800, 900},
      {0, {}, 0, {}, 800, 1800, 900},
      {1, {0, 950}, -22, {"Invalid index 0", "Support max Mclk frequency setting only which index by 1"}, 800, 1800,
       900},
      {1, {1, 950}, 0, {}, 800, 1800, 950},
      {1, {1, 1001}, -22, {"clock freq 1001 is not within allowed range [400 - 1000]"}, 800, 1800, 900},
      {3, {3, 900, 900}, -22, {"Setting for point 4 is not supported", "Three supported points index by 0, 1, 2"},
       800, 1800, 900},
      {3, {0, 900, 1200}, -22, {"clock voltage 1200 is not within allowed range [750 - 1100]"}, 800, 1800, 900},
      {3, {0, 700, 750}, 0, {}, 800, 1800, 900},   // both bounds are allowed
      {3, {1, 700, 800}, -22, {"clock freq 700 is not within allowed range [800 - 1200]"}, 800, 1800, 900},
      {2, {0, 1}, -22, {}, 800, 1800, 900},
      {6, {0, 1}, -22, {}, 800, 1800, 900},
  };
  for (const auto& c : cases) {
    int rc = 0;
    auto lines = zrig::printed([&] {
      Z20 z;
      z.with_od8();
      ASSERT_EQ(z.start(), 0);
      std::vector<long> in = c.input;
      // Keeps in.data() from being null for the empty row, as a null input is refused with -22 and
      // would hide the result for zero parameters. The count passed on leaves this extra element
      // out.
      in.push_back(0);
      rc = Z20::f().odn_edit_dpm_table(z.hw(), c.type, in.data(), uint32_t(c.input.size()));
      EXPECT_EQ(z.od16(pk::OD_GFXCLK_FMIN), c.gfx_min);
      EXPECT_EQ(z.od16(pk::OD_GFXCLK_FMAX), c.gfx_max);
      EXPECT_EQ(z.od16(pk::OD_UCLK_FMAX), c.uclk_max);
    });
    EXPECT_EQ(rc, c.rc) << c.type;
    for (const auto& l : c.lines) EXPECT_TRUE(zrig::has_line(lines, l)) << l;
  }
  auto lines = zrig::printed([] {
    Z20 z;
    z.with_od8();
    ASSERT_EQ(z.start(), 0);
    long curve[] = {2, 1500, 1000, 0};
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 3, curve, 3), 0);
    EXPECT_EQ(z.od16(pk::OD_FREQ3), 1500u);
    // The 1000 mV given by the user are stored as 4000 quarter millivolts. A curve edit changes no
    // frequency limit, so the GFXCLK table is not marked for a rebuild.
    EXPECT_EQ(z.od16(pk::OD_VOLT3), 4000u);
    EXPECT_FALSE(z.d()->od_gfxclk_changed);
    // A restore after edits clears both flags: the commit rebuilds nothing.
    long sclk[] = {1, 1700, 0};
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 0, sclk, 2), 0);
    long mclk[] = {1, 950, 0};
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 1, mclk, 2), 0);
    EXPECT_TRUE(z.d()->od_gfxclk_changed && z.d()->od_uclk_changed);
    long none[] = {0};
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 4, none, 0), 0);
    EXPECT_FALSE(z.d()->od_gfxclk_changed || z.d()->od_uclk_changed);
    EXPECT_EQ(z.od16(pk::OD_GFXCLK_FMAX), 1800u);
    z.s.sent.clear();
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 5, none, 0), 0);
    EXPECT_FALSE(z.s.got(0x2c));
    // A committed change rebuilds its table from the SMU.
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 0, sclk, 2), 0);
    // The fake now offers different levels, so a rebuilt table can be told from one that was left
    // alone.
    z.s.levels[0] = {300, 1700};
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 5, none, 0), 0);
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_GFXCLK)), (std::vector<uint32_t>{300, 1700}));
    EXPECT_FALSE(z.s.of(0x2c).empty());
    // Only GFXCLK was edited after the restore, so all level queries must carry clock id 0 in the
    // high half; a UCLK query would show as 5.
    for (const auto& m : z.s.of(0x2c)) EXPECT_EQ(m.param >> 16, 0u);
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 0, nullptr, 0), -22);
    // Table 9 moves in both directions, so one armed failure covers the upload of a commit as well
    // as the read of a restore.
    z.s.table_fail[9] = -62;
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 5, none, 0), -62);
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 4, none, 0), -62);
  });
  EXPECT_TRUE(zrig::has_line(lines, "NULL user input for clock and voltage"));
  EXPECT_TRUE(zrig::has_line(lines, "Failed to import overdrive table!"));
  EXPECT_TRUE(zrig::has_line(lines, "Failed to export overdrive table!"));
  auto refused = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    long in[] = {0, 800, 0};
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 0, in, 2), -95);
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 1, in, 2), -95);
    EXPECT_EQ(Z20::f().odn_edit_dpm_table(z.hw(), 3, in, 2), -95);
  });
  EXPECT_TRUE(zrig::has_line(refused, "Sclk min/max frequency overdrive not supported"));
  EXPECT_TRUE(zrig::has_line(refused, "Mclk max frequency overdrive not supported"));
  EXPECT_TRUE(zrig::has_line(refused, "Voltage curve calibrate not supported"));
}

TEST(Zeda20Hwmgr, percentage_overdrive) {
  zrig::printed([] {
    Z20 z;
    z.with_od8();
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(Z20::f().get_sclk_od(z.hw()), 0);
    // Only the live table is changed. The percentage compares its top level with the top of the
    // default table: (1890 - 1800) x 100 / 1800 = 5.
    z.t(pk::ZEDA12_DPM_GFXCLK).levels[4].value = 1890;
    EXPECT_EQ(Z20::f().get_sclk_od(z.hw()), 5);
    z.t(pk::ZEDA12_DPM_GFXCLK).levels[4].value = 1801;
    EXPECT_EQ(Z20::f().get_sclk_od(z.hw()), 1);   // rounded up
    z.t(pk::ZEDA12_DPM_UCLK).levels[2].value = 880;
    EXPECT_EQ(Z20::f().get_mclk_od(z.hw()), 10);

    // 0 % keeps 1800 (within [700, 1800]); 10 % would be 1980.
    z.s.levels[0] = {300, 1800};
    EXPECT_EQ(Z20::f().set_sclk_od(z.hw(), 0), 0);
    EXPECT_EQ(z.s.uploaded[9][2] | z.s.uploaded[9][3] << 8, 1800);
    EXPECT_EQ(values(z.t(pk::ZEDA12_DPM_GFXCLK)), (std::vector<uint32_t>{300, 1800}));
    EXPECT_EQ(Z20::f().set_sclk_od(z.hw(), 10), -22);
    // UCLK: 800 + 25 % = 1000 is the setting's maximum.
    EXPECT_EQ(Z20::f().set_mclk_od(z.hw(), 25), 0);
    EXPECT_EQ(z.s.uploaded[9][16] | z.s.uploaded[9][17] << 8, 1000);
    // 26 % of 800 on top gives 1008, above the maximum of 1000. The request is refused and not
    // lowered to the limit.
    EXPECT_EQ(Z20::f().set_mclk_od(z.hw(), 26), -22);
    z.d()->default_dpm_tables[pk::ZEDA12_DPM_UCLK].count = 0;
    EXPECT_EQ(Z20::f().get_mclk_od(z.hw()), 0);   // no default top level
  });
  auto lines = zrig::printed([] {
    Z20 z;
    z.with_od8();
    ASSERT_EQ(z.start(), 0);
    z.s.table_fail[9] = -62;
    EXPECT_EQ(Z20::f().set_sclk_od(z.hw(), 0), -62);
    z.s.table_fail.clear();
    // The upload now works and the level query after it fails, so the error and its log line come
    // from the refresh step.
    z.s.fail[0x2c] = -5;
    EXPECT_EQ(Z20::f().set_mclk_od(z.hw(), 0), -5);
  });
  EXPECT_TRUE(zrig::has_line(lines, "[SetSclkOD] failed to set od gfxclk!"));
  EXPECT_TRUE(zrig::has_line(lines, "[SetMclkOD] failed to refresh memclk table!"));
}

TEST(Zeda20Hwmgr, od_printouts) {
  zrig::printed([] {
    Z20 z;
    z.with_od8();
    ASSERT_EQ(z.start(), 0);
    struct Case {
      uint32_t kind;
      std::string text;
    } cases[] = {
        {8, "OD_SCLK:\n0:        800Mhz\n1:       1800Mhz\n"},
        {9, "OD_MCLK:\n1:        900Mhz\n"},
        {10, "OD_VDDC_CURVE:\n0:        800Mhz        900mV\n1:       1300Mhz        900mV\n2:       1800Mhz        900mV\n"},
        {11, "OD_RANGE:\nSCLK:     700Mhz       1800Mhz\nMCLK:     400Mhz       1000Mhz\n"
             "VDDC_CURVE_SCLK[0]:     700Mhz       1000Mhz\nVDDC_CURVE_VOLT[0]:     750mV        1100mV\n"
             "VDDC_CURVE_SCLK[1]:     800Mhz       1200Mhz\nVDDC_CURVE_VOLT[1]:     750mV        1150mV\n"
             "VDDC_CURVE_SCLK[2]:     900Mhz       1800Mhz\nVDDC_CURVE_VOLT[2]:     800mV        1200mV\n"},
    };
    for (const auto& c : cases) {
      char buf[4096] = {};
      EXPECT_EQ(Z20::f().print_clock_levels(z.hw(), c.kind, buf), int(c.text.size())) << c.kind;
      EXPECT_EQ(std::string(buf), c.text);
    }
  });
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    for (uint32_t kind = 8; kind <= 11; kind++) {
      char buf[4096] = {};
      EXPECT_EQ(Z20::f().print_clock_levels(z.hw(), kind, buf), 0) << kind;
    }
  });
}

TEST(Zeda20Hwmgr, power_profiles) {
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    long in[11] = {};
    // The mode is the element after the parameters, at index size. With size 0 that is the first
    // element, so the array must always hold one more entry than the count says.
    in[0] = 3;
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), in, 0), 0);
    EXPECT_EQ(z.hw()->power_profile_mode, 3u);
    EXPECT_EQ(z.s.of(0xe), (std::vector<Msg>{{0xe, 1u << 3}}));
    in[0] = 7;
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), in, 0), -22);
    in[0] = 6;
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), in, 0), -22);   // no custom profile yet
    // Ten parameters and then mode 6, the custom profile. The first parameter selects the block to
    // edit; 4 names none, so the call fails after the read and must not write anything back.
    long custom[11] = {4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6};
    z.s.sent.clear();
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), custom, 10), -22);
    EXPECT_TRUE(z.s.got(0x14));   // the current table was read first
    EXPECT_FALSE(z.s.got(0x15));
    custom[0] = 2;
    // Needs all four bytes, which proves that this parameter is stored as a 32-bit value, low byte
    // first.
    custom[7] = 0x11223344;
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), custom, 10), 0);
    const auto& t = z.activity_smu[6];
    // Selector 2 puts the values at byte 64 and after. The order in the table differs from the
    // order of the input: parameters 1, 2 and 3 go to bytes 2, 5 and 3 of the block, and parameter
    // 4 takes two bytes at 6.
    EXPECT_EQ(t[64 + 2], 1);
    EXPECT_EQ(t[64 + 5], 2);
    EXPECT_EQ(t[64 + 3], 3);
    EXPECT_EQ(t[64 + 6] | t[64 + 7] << 8, 4);
    EXPECT_EQ(t[64 + 4], 5);
    EXPECT_EQ(t[64 + 8] | t[64 + 9] << 8, 6);
    EXPECT_EQ(uint32_t(t[64 + 20] | t[64 + 21] << 8 | t[64 + 22] << 16 | t[64 + 23] << 24), 0x11223344u);
    EXPECT_EQ(t[64 + 24], 8);
    EXPECT_EQ(t[64 + 28], 9);
    EXPECT_EQ(z.hw()->power_profile_mode, 6u);
    EXPECT_EQ(z.s.of(0xe).back(), (Msg{0xe, 1u << 6}));
    // Passes only the mode. After one successful custom upload it is accepted without parameters,
    // whereas the same request was refused before.
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), custom + 10, 0), 0);   // now set: reuses it
    long odd[6] = {0, 0, 0, 0, 0, 6};
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), odd, 5), -22);
    alignas(4096) static char page[8192];
    z.s.sent.clear();
    EXPECT_EQ(Z20::f().get_power_profile_mode(z.hw(), page + 64), 64);
    // The listing reads the coefficients of each of the seven profiles from the SMU and keeps none
    // from earlier calls.
    EXPECT_EQ(z.s.of(0x14).size(), 7u);
    EXPECT_EQ(Z20::f().get_power_profile_mode(z.hw(), nullptr), -22);
    z.s.fail[0x14] = -62;
    EXPECT_EQ(Z20::f().get_power_profile_mode(z.hw(), page), -62);
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), custom, 10), -62);
    z.s.fail.clear();
    z.s.fail[0x15] = -62;
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), custom, 10), -62);
    // Without the SMU manager's record the coefficients cannot be reached.
    z.hw()->smu_backend = nullptr;
    EXPECT_EQ(Z20::f().set_power_profile_mode(z.hw(), custom, 10), -22);
    EXPECT_EQ(Z20::f().get_power_profile_mode(z.hw(), page), -22);
    // Put back so that the destructor's backend_fini runs with the same wiring as in the other
    // tests.
    z.hw()->smu_backend = &z.mgr;
  });
  EXPECT_TRUE(zrig::has_line(lines, "Invalid power profile mode 7"));
  EXPECT_TRUE(zrig::has_line(lines, "[GetPowerProfile] Failed to get activity monitor!"));
  EXPECT_TRUE(zrig::has_line(lines, "[SetPowerProfile] Failed to get activity monitor!"));
  EXPECT_TRUE(zrig::has_line(lines, "[SetPowerProfile] Failed to set activity monitor!"));
}

// Power limit, thermal and fan.

TEST(Zeda20Hwmgr, fan_pwm) {
  struct Case {
    // The duty is speed x duty100 / 255, with speeds above 255 cut to 255: 128 x 200 / 255 gives
    // 100, rounded down, and 300 gives the full 200. A duty100 of 0 cannot serve as a scale, so
    // the call returns -22.
    uint32_t duty100, speed;
    int rc;
    uint32_t duty;
  } cases[] = {{200, 300, 0, 200}, {200, 255, 0, 200}, {200, 128, 0, 100}, {255, 0, 0, 0}, {0, 100, -22, 0}};
  for (const auto& c : cases) {
    zrig::printed([&] {
      Z20 z;
      ASSERT_EQ(z.start(), 0);
      pk::phm_cap_set(z.hw(), pk::phm_cap_microcode_fan_control);
      // Only the low 8 bits hold the full-speed duty. The ones above them would spoil the result
      // if the field were not masked.
      z.set_thm(0x68, 0xffffff00u | c.duty100);
      z.set_thm(0x67, 0xabcdef00u);
      z.set_thm(0x69, 0xffffffffu);
      EXPECT_EQ(Z20::f().set_fan_speed_pwm(z.hw(), c.speed), c.rc);
      EXPECT_FALSE(z.d()->features[24].enabled);   // the SMC lets go of the fan first
      EXPECT_EQ(z.s.of(0xA), (std::vector<Msg>{{0xA, 1u << 24}}));
      if (c.rc) {
        // The fan feature has already been taken from the SMC at this point, but neither the duty
        // nor the mode register may be touched.
        EXPECT_FALSE(z.wrote_thm(0x67));
        EXPECT_FALSE(z.wrote_thm(0x69));
        uint32_t out = 0;
        EXPECT_EQ(Z20::f().get_fan_speed_pwm(z.hw(), &out), -22);
        return;
      }
      EXPECT_EQ(z.thm(0x67), 0xabcdef00u | c.duty);
      // The low byte is cleared and bits 11 to 13 are set to mode 1; the other bits keep the ones
      // written before the call.
      EXPECT_EQ(z.thm(0x69), 0xffffc700u | 1u << 11);
    });
  }
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    struct Read {
      // The reverse calculation: duty x 255 / duty100, so 100 of 200 gives 127. A duty above full
      // speed, 255 of 100, is limited to 255.
      uint32_t duty100, duty, out;
    } reads[] = {{200, 100, 127}, {200, 200, 255}, {100, 255, 255}, {255, 0, 0}};
    for (const auto& r : reads) {
      z.set_thm(0x68, r.duty100);
      // The current duty is in bits 9 to 16, and all other bits are ones to show that they are
      // ignored.
      z.set_thm(0x6c, 0xfffe01ffu | r.duty << 9);
      uint32_t out = 7;
      EXPECT_EQ(Z20::f().get_fan_speed_pwm(z.hw(), &out), 0);
      EXPECT_EQ(out, r.out) << r.duty100 << " " << r.duty;
    }
    // Without microcode fan control the SMC keeps its feature.
    z.set_thm(0x68, 200);
    EXPECT_EQ(Z20::f().set_fan_speed_pwm(z.hw(), 10), 0);
    EXPECT_FALSE(z.s.got(0xA));
  });
}

TEST(Zeda20Hwmgr, fan_rpm_and_modes) {
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    pk::phm_cap_set(z.hw(), pk::phm_cap_microcode_fan_control);
    z.b.adev->clock.spll.reference_freq = 2500;
    z.set_thm(0x6a, 0x5);
    EXPECT_EQ(Z20::f().set_fan_speed_rpm(z.hw(), 0), -22);
    // 0x20000000 times 8 is 2^32, which is 0 in 32 bits and would become the divisor. Speed 0 is
    // refused for the same reason, and neither call may reach the register.
    EXPECT_EQ(Z20::f().set_fan_speed_rpm(z.hw(), 0x20000000), -22);
    EXPECT_FALSE(z.wrote_thm(0x6a));
    EXPECT_EQ(Z20::f().set_fan_speed_rpm(z.hw(), 1), 0);
    // The period is reference frequency x 600000 / (8 x rpm), stored from bit 3 up. The three low
    // bits, 0x5 here, must survive. Mode 5 in register 0x69 selects speed control, against mode 1
    // for a fixed duty.
    EXPECT_EQ(z.thm(0x6a), uint32_t(2500u * 600000u / 8u) << 3 | 0x5);
    EXPECT_EQ((z.thm(0x69) >> 11) & 7, 5u);
    // The product wraps in 32 bits.
    z.b.adev->clock.spll.reference_freq = 10000;
    EXPECT_EQ(Z20::f().set_fan_speed_rpm(z.hw(), 3), 0);
    // 10000 x 600000 is 6000000000, which leaves 1705032704 in 32 bits; divided by 24 that is
    // 71043029. The expected value repeats the unsigned arithmetic, so the test holds the driver
    // to the wrapped result.
    EXPECT_EQ(z.thm(0x6a) >> 3, (10000u * 600000u) / 24u & 0x1fffffffu);

    // Setting a speed took the fan from the SMC, so the mode now reads 1, manual. Mode 2 gives it
    // back, and mode 0 writes the full duty by hand.
    EXPECT_EQ(Z20::f().get_fan_control_mode(z.hw()), 1u);
    Z20::f().set_fan_control_mode(z.hw(), 2);
    EXPECT_EQ(Z20::f().get_fan_control_mode(z.hw()), 2u);
    Z20::f().set_fan_control_mode(z.hw(), 1);
    EXPECT_EQ(Z20::f().get_fan_control_mode(z.hw()), 1u);
    z.set_thm(0x68, 180);
    z.set_thm(0x67, 0);
    Z20::f().set_fan_control_mode(z.hw(), 0);
    EXPECT_EQ(z.thm(0x67), 180u);
    EXPECT_EQ((z.thm(0x69) >> 11) & 7, 1u);
    z.set_thm(0x68, 0);
    z.r.writes.clear();
    Z20::f().set_fan_control_mode(z.hw(), 0);
    // With a full-speed duty of 0 there is nothing to scale to, and the duty register stays as it
    // was. This setter returns nothing, so the missing write is the only sign.
    EXPECT_FALSE(z.wrote_thm(0x67));
    z.s.sent.clear();
    Z20::f().set_fan_control_mode(z.hw(), 5);
    EXPECT_TRUE(z.s.sent.empty());

    pk::zeda_fan_speed_info info{};
    EXPECT_EQ(Z20::f().get_fan_speed_info(z.hw(), &info), 0);
    EXPECT_TRUE(info.supports_percent_read && info.supports_percent_write && info.supports_rpm_read &&
                info.supports_rpm_write);
  });
  auto lines = zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    pk::phm_cap_set(z.hw(), pk::phm_cap_microcode_fan_control);
    z.s.fail[0xA] = -62;
    EXPECT_EQ(Z20::f().set_fan_speed_rpm(z.hw(), 1000), -62);
    z.s.fail[0x8] = -62;
    Z20::f().set_fan_control_mode(z.hw(), 2);
    z.s.fail[0x3c] = -62;
    uint32_t rpm = 5;
    EXPECT_EQ(Z20::f().get_fan_speed_rpm(z.hw(), &rpm), -62);
    // The output is set to 0 even when the query fails, so the 5 put there beforehand must be
    // gone.
    EXPECT_EQ(rpm, 0u);
  });
  EXPECT_TRUE(zrig::has_line(lines, "Disable FAN CONTROL feature Failed!"));
  EXPECT_TRUE(zrig::has_line(lines, "Enable FAN CONTROL feature Failed!"));
  EXPECT_TRUE(zrig::has_line(lines, "Attempt to get current RPM from SMC Failed!"));
}

TEST(Zeda20Hwmgr, power_limit_and_thermal_alert) {
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    EXPECT_EQ(Z20::f().set_power_limit(z.hw(), 180), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0xf, 180}}));
    z.s.fail[0xf] = -62;
    EXPECT_EQ(Z20::f().set_power_limit(z.hw(), 180), -62);
    // Without feature 13 the limit is not sent, yet the call reports success, even with 0xf still
    // armed to fail.
    z.d()->features[13].enabled = 0;
    z.s.sent.clear();
    EXPECT_EQ(Z20::f().set_power_limit(z.hw(), 180), 0);
    EXPECT_TRUE(z.s.sent.empty());

    pk::phm_temperature_range range{};
    range.t_min = 5000;
    z.set_thm(0xb, 0);
    EXPECT_EQ(Z20::f().start_thermal_controller(z.hw(), &range), 0);
    // The low byte is the high threshold, 100, taken from software_shutdown_temp, and the next
    // byte is the low threshold: 5000 thousandths are 5 degrees.
    EXPECT_EQ(z.thm(0xb), 0xb0000000u | 5u << 8 | 100u);
    EXPECT_EQ(z.thm(0xa), 0x38u);
    EXPECT_EQ(z.s.of(0x3f), (std::vector<Msg>{{0x3f, 105}}));
    // 200 degrees as the lower end is above the upper threshold of 100, so the range is refused.
    range.t_min = 200000;
    EXPECT_EQ(Z20::f().start_thermal_controller(z.hw(), &range), -22);
    range.t_min = 0;
    z.s.fail[0x3f] = -62;
    // A failed message is reported as -22 here and not with the SMU's own -62, unlike in most
    // calls of this file.
    EXPECT_EQ(Z20::f().start_thermal_controller(z.hw(), &range), -22);
    EXPECT_EQ(Z20::f().start_thermal_controller(z.hw(), nullptr), -22);
    uint32_t* no_rpm = nullptr;
    EXPECT_EQ(Z20::f().get_fan_speed_rpm(z.hw(), no_rpm), -22);
    EXPECT_EQ(Z20::f().stop_thermal_controller(z.hw()), 0);
    EXPECT_EQ(z.thm(0xa), 0u);

    pk::phm_temperature_range r{};
    EXPECT_EQ(Z20::f().get_thermal_temperature_range(z.hw(), &r), 0);
    EXPECT_EQ(r.t_max, 90000);
    EXPECT_EQ(r.hotspot_emergency_max, 110000);
    EXPECT_EQ(r.mem_crit_max, 95000);

    // Power containment is cleared at init; set, it sends the adjustment.
    pk::phm_cap_set(z.hw(), pk::phm_cap_power_containment);
    z.hw()->tdp_adjustment = 5;
    z.hw()->tdp_adjustment_polarity = false;
    z.s.sent.clear();
    EXPECT_EQ(pk::zeda20_power_control_set_level(z.hw()), 0);
    // The polarity flag false makes the adjustment negative, so 5 is sent as the 32-bit two's
    // complement of -5.
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{0x35, uint32_t(-5)}}));
  });
}

// The SMU buffer slot hands the firmware the buffer's CPU address (high
// word first), then its GPU address and size for the log.
TEST(Zeda20Hwmgr, buffer_notice_sends_the_addresses_and_the_size) {
  zrig::printed([] {
    Z20 z;
    ASSERT_EQ(z.start(), 0);
    z.s.sent.clear();
    // The arguments come low word before high word, the opposite of the order of the messages.
    // Five different values make any swap visible.
    EXPECT_EQ(Z20::f().notify_smu_buffer_address(z.hw(), 0x11, 0x22, 0x33, 0x44, 0x1000), 0);
    EXPECT_EQ(z.s.sent, (std::vector<Msg>{{pk::ZEDA12_MSG_SetSystemVirtualDramAddrHigh, 0x22},
                                          {pk::ZEDA12_MSG_SetSystemVirtualDramAddrLow, 0x11},
                                          {pk::ZEDA12_MSG_DramLogSetDramAddrHigh, 0x44},
                                          {pk::ZEDA12_MSG_DramLogSetDramAddrLow, 0x33},
                                          {pk::ZEDA12_MSG_DramLogSetDramSize, 0x1000}}));
  });
}

}  // namespace zeda20_hwmgr_test
