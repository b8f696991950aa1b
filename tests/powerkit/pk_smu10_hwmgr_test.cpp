// The SMU10 back end of Daded on a booted SOC15 board whose MP1 model
// answers the SMU10 firmware's numbers: init from the SMU's clock table,
// the forced levels, clock levels and queries, the display requests, GFXOFF
// and the workload messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/mutex.h"
#include "sim/gpu/micro/mp1_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace pk_smu10_hwmgr_test {

namespace pk = orv::pk;
using orv::u32;

// A message and its argument; kAny: a message without parameter, whose
// argument register still holds the last value written.
constexpr uint32_t kAny = ~0u;
// Vector comparisons in the tests go through this equality, so kAny on either side matches
// whatever argument the trace holds. Because of the wildcard it is not transitive, and it suits
// checking an expected list, not sorting or removing duplicates.
struct Sent {
  uint32_t generic, arg;
  bool operator==(const Sent& o) const {
    return generic == o.generic && (arg == o.arg || arg == kAny || o.arg == kAny);
  }
};

// Board and MP1 model for one test, with the values the model reports for clocks and activity. The
// member order matters: mp1 is built from *board.gpu, so board has to come first. The script set
// in the constructor captures this, so a Rig must stay where it was built.
struct Rig {
  zt::Board board;
  sim::Mp1Model mp1;
  u32 gfx_min = 200, gfx_max = 1401, gfx_now = 700, fclk_now = 1200, activity = 40;
  Rig() : mp1(*board.gpu, sim::mp1_daded_numbering()) {
    mp1.start();
    mp1.smu_version = 0x1E4600;
    mp1.if_version = 6;
    // Sizes in bytes by the firmware's table number: 1 is the watermark table that the driver
    // sends, 4 the clock table that it reads. The watermark test checks that exactly 124 bytes
    // arrive.
    mp1.table_bytes = {{1, 124}, {4, 160}};
    set_clocks(true);
    // The script reads the Rig's fields when a message arrives, so a test can change gfx_now,
    // fclk_now or activity between calls and the next query sees the new value. Messages not named
    // here leave the reply as it was.
    mp1.set_script([this](uint32_t g, uint32_t, uint32_t* reply, uint32_t*) {
      if (g == orv::SMU_MSG_GetMinGfxclkFrequency) *reply = gfx_min;
      if (g == orv::SMU_MSG_GetMaxGfxclkFrequency) *reply = gfx_max;
      if (g == orv::SMU_MSG_GetGfxclkFrequency) *reply = gfx_now;
      if (g == orv::SMU_MSG_GetFclkFrequency) *reply = fclk_now;
      if (g == orv::SMU_MSG_GetAverageGfxActivity) *reply = activity;
    });
  }
  // The SMU's clock table: DCEF {300..600}, SOC 8 levels, FCLK {400, 800,
  // 1200, 0}, memory {200, 400, 800, 1600}; without DCEF clocks when `smu`
  // is false.
  void set_clocks(bool smu) {
    // The whole table is zeroed first, so a second call with smu false also removes the DCEF
    // clocks that the constructor's call wrote.
    mp1.smu_tables[4].assign(160, 0);
    const u32 dcef[4] = {300, 400, 500, 600}, fclk[4] = {400, 800, 1200, 0}, mem[4] = {200, 400, 800, 1600};
    for (u32 i = 0; i < 4; i++) {
      if (smu) mp1.set_table32(4, 8 * i, dcef[i]);
      // Each entry is 8 bytes, the clock in MHz at offset 0 and the voltage at offset 4. DCEF
      // entries start at byte 0, SOC at 32, FCLK at 96 and memory at 128. The voltages 2000 + i
      // and 3000 + i differ per table and row, so a value taken from the wrong place shows up.
      mp1.set_table32(4, 8 * i + 4, 2000 + i);
      mp1.set_table32(4, 96 + 8 * i, fclk[i]);
      mp1.set_table32(4, 96 + 8 * i + 4, 3000 + i);
      mp1.set_table32(4, 128 + 8 * i, mem[i]);
    }
    // SOC level i runs at 200 + 100 * i MHz, so level 7 is 900 MHz. Its voltages stay 0.
    for (u32 i = 0; i < 8; i++) mp1.set_table32(4, 32 + 8 * i, 200 + 100 * i);
  }
  std::vector<Sent> sent() const {
    std::vector<Sent> v;
    for (const auto& m : mp1.trace()) v.push_back({m.generic, m.arg});
    return v;
  }
  // Counts the board's log lines that contain the text. A line holding it twice still counts once.
  size_t count(const std::string& needle) const {
    size_t n = 0;
    for (const auto& l : board.machine->board_lines()) n += l.find(needle) != std::string::npos;
    return n;
  }
  // Runs fn on the board with the device posing as CHIP_DADED, then puts back the four fields the
  // tests change. An ASSERT that fails inside fn returns from fn alone, so the restore still
  // happens. Other device fields that a test changes, such as in_suspend, it must reset itself.
  void run(orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    board.run([&] {
      orv::zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      const u32 was = adev->asic_type, flags = adev->apu_flags, feature = adev->pm.pp_feature, pg = adev->pg_flags;
      adev->asic_type = orv::CHIP_DADED;
      fn(adev);
      adev->asic_type = was;
      adev->apu_flags = flags;
      adev->pm.pp_feature = feature;
      adev->pg_flags = pg;
    });
  }
};

// A hardware manager wired up by hand instead of through the core. h.display_config points at the
// member cfg, so a Manager must not be copied or moved; tests set the display's wishes by writing
// to cfg.
struct Manager {
  pk::pp_hwmgr h{};
  orv::zeduve_pp_display_configuration cfg{};
  explicit Manager(orv::zeduve_device* adev, bool init = true) {
    h.adev = adev;
    h.device = orv::zeduve_cgs_create_device(adev);
    h.not_vf = true;
    h.chip_id = orv::CHIP_DADED;
    h.usec_timeout = 3000;
    h.smu_version = 0x1E4600;
    h.smumgr_funcs = &pk::smu10_smu_funcs;
    h.hwmgr_funcs = &pk::smu10_hwmgr_funcs;
    h.display_config = &cfg;
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
    // The SMU side has to be up before backend_init, which fetches the clock table through it.
    // With init false the record h.backend is left for the test to create, so a test can break
    // something first or call the operations without it.
    EXPECT_EQ(pk::smu10_smu_init(&h), 0);
    if (init) EXPECT_EQ(f().backend_init(&h), 0);
  }
  // Tear-down runs in the reverse order of set-up: the back end's record, then the SMU side, then
  // the cgs device that h.device refers to.
  ~Manager() {
    f().backend_fini(&h);
    EXPECT_EQ(h.backend, nullptr);
    pk::smu10_smu_fini(&h);
    orv::zeduve_cgs_destroy_device(h.device);
  }
  const pk::pp_hwmgr_funcs& f() const { return pk::smu10_hwmgr_funcs; }
  pk::smu10_hwmgr* d() { return static_cast<pk::smu10_hwmgr*>(h.backend); }
};

// A null table gives an empty list, the same as a table without entries, so a test that cares
// about a missing table has to check the pointer itself.
std::vector<u32> clocks_of(const pk::phm_clock_voltage_dependency_table* t) {
  std::vector<u32> v;
  for (u32 i = 0; t && i < t->count; i++) v.push_back(t->entries[i].clk);
  return v;
}

TEST(PkSmu10Hwmgr, the_core_installs_the_back_end_for_daded) {
  EXPECT_EQ(pk::pp_hwmgr_tables.smu10_hwmgr, &pk::smu10_hwmgr_funcs);
  pk::pp_hwmgr h{};
  h.chip_family = orv::ZEDUVE_FAMILY_RV;
  h.chip_id = orv::CHIP_DADED;
  ASSERT_EQ(pk::hwmgr_early_init(&h), 0);
  EXPECT_EQ(h.hwmgr_funcs, &pk::smu10_hwmgr_funcs);
  // A second manager is set up through the direct call, and it must end with the same pair of
  // function tables as the one that went through the core's early init.
  pk::pp_hwmgr g{};
  pk::smu10_init_function_pointers(&g);
  EXPECT_EQ(g.hwmgr_funcs, &pk::smu10_hwmgr_funcs);
  EXPECT_EQ(g.pptable_funcs, h.pptable_funcs);
  // The size is given as a number, not as a sizeof, so a change in the layout of the power state
  // fails here.
  EXPECT_EQ(pk::smu10_hwmgr_funcs.get_power_state_size(&g), 200);
}

// Init takes the SMU's clocks (x 100) or, without DCEF clocks, the built-in
// tables (no memory table then); the graphics limits drop the last digit.
TEST(PkSmu10Hwmgr, init_builds_the_clock_tables_from_the_smu) {
  for (bool smu : {true, false}) {
    Rig r;
    // Only the DCEF clocks go away in the second round; the model's SOC, FCLK and memory rows stay
    // filled. The expected tables below are still the built-in ones, so missing DCEF clocks switch
    // over the whole set and the two sources are not mixed.
    r.set_clocks(smu);
    r.run([&](orv::zeduve_device* adev) {
      Manager m(adev);
      pk::smu10_hwmgr* d = m.d();
      ASSERT_NE(d, nullptr);
      // Clocks in the record are in units of 10 kHz, so 200 MHz is 20000.
      EXPECT_EQ(d->gfxclk_min_limit, 20000u);
      EXPECT_EQ(d->gfxclk_max_limit, 140000u);   // 1401 MHz -> 140 x 1000
      if (smu) {
        EXPECT_EQ(clocks_of(d->dcefclk_table), (std::vector<u32>{30000, 40000, 50000, 60000}));
        // The zero fourth FCLK entry is kept in the table. Later tests meet it again: the latency
        // list skips it, while get_mclk returns it as the highest clock.
        EXPECT_EQ(clocks_of(d->fclk_table), (std::vector<u32>{40000, 80000, 120000, 0}));
        EXPECT_EQ(clocks_of(d->memclk_table), (std::vector<u32>{20000, 40000, 80000, 160000}));
        EXPECT_EQ(clocks_of(d->socclk_table).size(), 8u);
        EXPECT_EQ(d->fclk_table->entries[1].v, 3001u);
      } else {
        EXPECT_EQ(clocks_of(d->dcefclk_table), (std::vector<u32>{30000, 60000, 60000}));
        EXPECT_EQ(clocks_of(d->socclk_table), (std::vector<u32>{47800, 72200, 72200}));
        EXPECT_EQ(clocks_of(d->fclk_table), (std::vector<u32>{40000, 120000, 120000}));
        // Checked by pointer because clocks_of would return an empty list for an empty table too.
        EXPECT_EQ(d->memclk_table, nullptr);
      }
      // These three tables are the same in both rounds, as they do not depend on what the SMU
      // reports.
      EXPECT_EQ(clocks_of(d->dispclk_table), (std::vector<u32>{43500, 66100, 108600}));
      EXPECT_EQ(clocks_of(d->type9_clock_table), (std::vector<u32>{43500, 66100, 66100}));
      EXPECT_EQ(clocks_of(d->phyclk_table), (std::vector<u32>{54000, 81000, 81000}));
      ASSERT_NE(m.h.vddc_dep_on_dal_pwrl, nullptr);
      EXPECT_EQ(m.h.vddc_dep_on_dal_pwrl->count, 8u);
      EXPECT_EQ(m.h.vddc_dep_on_dal_pwrl->entries[7].clk, 8u);
      EXPECT_EQ(m.h.vddc_dep_on_dal_pwrl->entries[7].v, 7u);
      EXPECT_TRUE(m.h.od_enabled);
      // 700 MHz and 933 MHz, the same clocks that the standard profile level sends to the SMU in
      // the forced-level test.
      EXPECT_EQ(m.h.pstate_sclk, 70000u);
      EXPECT_EQ(m.h.pstate_mclk, 93300u);
      EXPECT_TRUE(pk::phm_cap_enabled(&m.h, pk::phm_cap_powerkit_support));
    });
  }
}

TEST(PkSmu10Hwmgr, a_failed_clock_table_read_leaves_the_tables_absent) {
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev, false);
    // Version 0 makes the copy of the clock table fail. Index 1 is the driver's own slot for that
    // table; the firmware's number for it is 4. The change has to fall between smu10_smu_init and
    // backend_init, hence the Manager without init.
    static_cast<pk::smu10_smumgr*>(m.h.smu_backend)->smu_tables[1].version = 0;
    // Init still succeeds after the failed read. The operations that need a table have to cope
    // with a null one, and the graphics limits stay 0.
    ASSERT_EQ(m.f().backend_init(&m.h), 0);
    EXPECT_EQ(m.d()->fclk_table, nullptr);
    EXPECT_EQ(m.d()->gfxclk_max_limit, 0u);
    pk::pp_clock_levels_with_latency l{};
    EXPECT_EQ(m.f().get_clock_by_type_with_latency(&m.h, 4, &l), -22);
    EXPECT_EQ(m.f().force_clock_level(&m.h, 1, 1), -22);
    // The version is put back before the Manager's destructor tears down the SMU side.
    static_cast<pk::smu10_smumgr*>(m.h.smu_backend)->smu_tables[1].version = 1;
  });
  EXPECT_EQ(r.count("Attempt to copy clock table from smc failed"), 1u);
}

// Each level's messages, in order, after the fine-grain refresh; g and f
// follow the display's minimums (engine 30000 -> 300 MHz, memory 50000 ->
// 500 MHz over the table's 400).
TEST(PkSmu10Hwmgr, forced_levels_send_their_clock_limits) {
  using namespace orv;
  // One level with the number of displays and the messages expected after the refresh. The display
  // count matters for the automatic level: with 1 display the fabric minimum is the display's 500
  // MHz, with 4 it is the table's first entry, 40000 / 100 = 400 MHz. The graphics maximum is 1400
  // and not 1401, because it comes from the limit that lost its last digit.
  struct Case {
    u32 level, displays;
    std::vector<Sent> want;
  };
  const Case cases[] = {
      {pk::PP_LEVEL_AUTO, 1,
       {{SMU_MSG_SetHardMinGfxClk, 300}, {SMU_MSG_SetHardMinFclkByFreq, 500}, {SMU_MSG_SetHardMinSocclkByFreq, 478},
        {SMU_MSG_SetHardMinVcn, 0x190012C}, {SMU_MSG_SetSoftMaxGfxClk, 1400}, {SMU_MSG_SetSoftMaxFclkByFreq, 1200},
        {SMU_MSG_SetSoftMaxSocclkByFreq, 722}, {SMU_MSG_SetSoftMaxVcn, 0x3C00320}}},
      {pk::PP_LEVEL_AUTO, 4,
       {{SMU_MSG_SetHardMinGfxClk, 300}, {SMU_MSG_SetHardMinFclkByFreq, 400}, {SMU_MSG_SetHardMinSocclkByFreq, 478},
        {SMU_MSG_SetHardMinVcn, 0x190012C}, {SMU_MSG_SetSoftMaxGfxClk, 1400}, {SMU_MSG_SetSoftMaxFclkByFreq, 1200},
        {SMU_MSG_SetSoftMaxSocclkByFreq, 722}, {SMU_MSG_SetSoftMaxVcn, 0x3C00320}}},
      {pk::PP_LEVEL_HIGH, 1,
       {{SMU_MSG_SetHardMinGfxClk, 1400}, {SMU_MSG_SetHardMinFclkByFreq, 1200}, {SMU_MSG_SetHardMinSocclkByFreq, 757},
        {SMU_MSG_SetHardMinVcn, 0x3C00320}, {SMU_MSG_SetSoftMaxGfxClk, 1400}, {SMU_MSG_SetSoftMaxFclkByFreq, 1200},
        {SMU_MSG_SetSoftMaxSocclkByFreq, 757}, {SMU_MSG_SetSoftMaxVcn, 0x3C00320}}},
      {pk::PP_LEVEL_PROFILE_PEAK, 1,
       {{SMU_MSG_SetHardMinGfxClk, 1400}, {SMU_MSG_SetHardMinFclkByFreq, 1200}, {SMU_MSG_SetHardMinSocclkByFreq, 757},
        {SMU_MSG_SetHardMinVcn, 0x3C00320}, {SMU_MSG_SetSoftMaxGfxClk, 1400}, {SMU_MSG_SetSoftMaxFclkByFreq, 1200},
        {SMU_MSG_SetSoftMaxSocclkByFreq, 757}, {SMU_MSG_SetSoftMaxVcn, 0x3C00320}}},
      {pk::PP_LEVEL_PROFILE_STANDARD, 1,
       {{SMU_MSG_SetHardMinGfxClk, 700}, {SMU_MSG_SetHardMinFclkByFreq, 933}, {SMU_MSG_SetHardMinSocclkByFreq, 626},
        {SMU_MSG_SetHardMinVcn, 0x2AD0229}, {SMU_MSG_SetSoftMaxGfxClk, 700}, {SMU_MSG_SetSoftMaxFclkByFreq, 933},
        {SMU_MSG_SetSoftMaxSocclkByFreq, 626}, {SMU_MSG_SetSoftMaxVcn, 0x2AD0229}}},
      {pk::PP_LEVEL_LOW, 1,
       {{SMU_MSG_SetHardMinGfxClk, 200}, {SMU_MSG_SetSoftMaxGfxClk, 200}, {SMU_MSG_SetHardMinFclkByFreq, 500},
        {SMU_MSG_SetSoftMaxFclkByFreq, 500}}},
      {pk::PP_LEVEL_PROFILE_MIN_SCLK, 1, {{SMU_MSG_SetHardMinGfxClk, 300}, {SMU_MSG_SetSoftMaxGfxClk, 300}}},
      {pk::PP_LEVEL_PROFILE_MIN_MCLK, 1, {{SMU_MSG_SetHardMinFclkByFreq, 500}, {SMU_MSG_SetSoftMaxFclkByFreq, 500}}},
      {pk::PP_LEVEL_PROFILE_EXIT, 1, {}},
  };
  Rig r;
  // This has to happen before the Manager is built, since backend_init reads the table once and
  // later changes in the model would not reach the record.
  r.set_clocks(false);   // the built-in tables: SOC 478..722, FCLK 400..1200
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    m.cfg.min_engine_clock = 30000;
    m.cfg.min_memory_clock = 50000;
    for (const Case& c : cases) {
      m.cfg.num_display = c.displays;
      // Set again for each case, so that the check below shows this level cleared it and not an
      // earlier one.
      m.d()->fine_grain_enabled = true;
      r.mp1.clear_trace();
      EXPECT_EQ(m.f().force_dpm_level(&m.h, c.level), 0) << c.level;
      // The refresh asks the SMU for its range before any limit is set. These two queries have no
      // parameter, so their argument is not compared.
      std::vector<Sent> want = {{SMU_MSG_GetMinGfxclkFrequency, kAny}, {SMU_MSG_GetMaxGfxclkFrequency, kAny}};
      want.insert(want.end(), c.want.begin(), c.want.end());
      EXPECT_EQ(r.sent(), want) << c.level << " displays " << c.displays;
      EXPECT_FALSE(m.d()->fine_grain_enabled) << c.level;
      // The refreshed fine-grain maximum keeps the exact 1401 MHz, unlike gfxclk_max_limit.
      EXPECT_EQ(m.d()->fine_grain_max_gfxclk, 1401u);
    }
    r.mp1.clear_trace();
    // The last case left fine_grain_enabled false, so finding it true shows that the manual level
    // turned it on. Manual sends neither limits nor the refresh queries.
    EXPECT_EQ(m.f().force_dpm_level(&m.h, pk::PP_LEVEL_MANUAL), 0);
    EXPECT_TRUE(r.sent().empty());
    EXPECT_TRUE(m.d()->fine_grain_enabled);
  });
}

TEST(PkSmu10Hwmgr, old_firmware_sets_no_level) {
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // The two values lie on either side of the limit: 0x1E36FF is refused and 0x1E3700 is the
    // first to send messages. The refusal still returns 0, so a caller learns of it only from the
    // log line.
    for (u32 v : {0x1E36FFu, 0x1E3700u}) {
      m.h.smu_version = v;
      r.mp1.clear_trace();
      EXPECT_EQ(m.f().force_dpm_level(&m.h, pk::PP_LEVEL_HIGH), 0);
      EXPECT_EQ(r.sent().empty(), v == 0x1E36FFu) << std::hex << v;
    }
  });
  EXPECT_EQ(r.count("smu firmware version too old, can not set dpm level"), 1u);
}

// The SMU table above gives gfx {200, 700, 1400} and fclk {400, 800, 1200, 0}.
TEST(PkSmu10Hwmgr, forced_clock_levels_pick_the_masked_levels) {
  using namespace orv;
  // The lowest set bit of the mask picks the minimum level and the highest one the maximum. Mask
  // 0x6 on FCLK has bits 1 and 2, which gives 800 to 1200 MHz, and mask 0x3 on graphics gives 200
  // to 700. An empty mask means level 0 for both. In 0x9 the low bit is valid and bit 3 is not,
  // and then nothing is sent, not even the minimum. Type 2 is accepted without effect.
  struct Case {
    u32 type, mask;
    int rc;
    std::vector<Sent> want;
  };
  const Case cases[] = {
      {0, 0x4, 0, {{SMU_MSG_SetHardMinGfxClk, 1400}, {SMU_MSG_SetSoftMaxGfxClk, 1400}}},
      {0, 0x3, 0, {{SMU_MSG_SetHardMinGfxClk, 200}, {SMU_MSG_SetSoftMaxGfxClk, 700}}},
      {0, 0x0, 0, {{SMU_MSG_SetHardMinGfxClk, 200}, {SMU_MSG_SetSoftMaxGfxClk, 200}}},
      {0, 0x8, -22, {}},
      {0, 0x9, -22, {}},
      {1, 0x6, 0, {{SMU_MSG_SetHardMinFclkByFreq, 800}, {SMU_MSG_SetSoftMaxFclkByFreq, 1200}}},
      {1, 0x8, 0, {{SMU_MSG_SetHardMinFclkByFreq, 0}, {SMU_MSG_SetSoftMaxFclkByFreq, 0}}},
      {1, 0x10, -22, {}},
      {1, 0x11, -22, {}},
      {2, 0x1, 0, {}},
  };
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    for (const Case& c : cases) {
      r.mp1.clear_trace();
      EXPECT_EQ(m.f().force_clock_level(&m.h, c.type, c.mask), c.rc) << c.type << " " << c.mask;
      EXPECT_EQ(r.sent(), c.want) << c.type << " " << c.mask;
    }
  });
  // The masks 0x8 and 0x9 log this line once each.
  EXPECT_EQ(r.count("Currently sclk only support 3 levels on DD"), 2u);
}

TEST(PkSmu10Hwmgr, clock_levels_print_with_the_current_one_marked) {
  // Graphics has three lines, and the middle one depends on the current clock: at 200 or 1400 it
  // shows the fixed 700 MHz, at any other clock, such as 900, it shows that clock and carries the
  // mark. The FCLK lines come from the table, and the entry equal to fclk_now is marked. Type 3
  // prints nothing and returns 0.
  struct Case {
    u32 type, gfx_now;
    const char* want;
  };
  const Case cases[] = {
      {0, 1400, "0: 200Mhz \n1: 700Mhz \n2: 1400Mhz *\n"},
      {0, 200, "0: 200Mhz *\n1: 700Mhz \n2: 1400Mhz \n"},
      {0, 900, "0: 200Mhz \n1: 900Mhz *\n2: 1400Mhz \n"},
      {1, 0, "0: 400Mhz \n1: 800Mhz *\n2: 1200Mhz \n3: 0Mhz \n"},
      {8, 0, "OD_SCLK:\n0:        200Mhz\n1:       1401Mhz\n"},
      {11, 0, "OD_RANGE:\nSCLK:     200MHz       1401MHz\n"},
      {3, 0, ""},
  };
  Rig r;
  r.fclk_now = 800;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    for (const Case& c : cases) {
      r.gfx_now = c.gfx_now;
      // A fresh zeroed buffer per case ends the string even when nothing is printed, and keeps
      // text of an earlier case out of the comparison.
      std::vector<char> buf(4096, 0);
      const int n = m.f().print_clock_levels(&m.h, c.type, buf.data());
      EXPECT_EQ(std::string(buf.data()), c.want) << c.type << " " << c.gfx_now;
      // The return value is the number of characters written.
      EXPECT_EQ(n, int(strlen(c.want))) << c.type;
    }
    // The fine-grain range, when set, is what OD_SCLK lists.
    m.d()->fine_grain_min_gfxclk = 300;
    std::vector<char> buf(4096, 0);
    m.f().print_clock_levels(&m.h, 8, buf.data());
    EXPECT_EQ(std::string(buf.data()), "OD_SCLK:\n0:        300Mhz\n1:       1401Mhz\n");
  });
}

// Latency by the fabric clock: 800 MHz 35, 400 MHz 245, 200 MHz 65535; zero
// clocks are skipped, other types report no latency.
TEST(PkSmu10Hwmgr, clock_lists_report_khz_with_latency_and_voltage) {
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    pk::pp_clock_levels_with_latency l{};
    ASSERT_EQ(m.f().get_clock_by_type_with_latency(&m.h, 4, &l), 0);
    // The fourth FCLK entry is 0 and is left out, so four table entries give three levels. The
    // table's 40000 becomes 400000 kHz, a factor of 10.
    ASSERT_EQ(l.num_levels, 3u);
    const u32 khz[3] = {400000, 800000, 1200000}, lat[3] = {245, 35, 35};
    for (u32 i = 0; i < 3; i++) {
      EXPECT_EQ(l.data[i].clocks_in_khz, khz[i]);
      EXPECT_EQ(l.data[i].latency_in_us, lat[i]);
    }
    ASSERT_EQ(m.f().get_clock_by_type_with_latency(&m.h, 3, &l), 0);
    ASSERT_EQ(l.num_levels, 4u);
    EXPECT_EQ(l.data[0].latency_in_us, 65535u);   // 200 MHz
    EXPECT_EQ(l.data[1].latency_in_us, 245u);     // 400 MHz
    EXPECT_EQ(l.data[2].latency_in_us, 35u);      // 800 MHz
    ASSERT_EQ(m.f().get_clock_by_type_with_latency(&m.h, 8, &l), 0);
    // l still holds 65535 here from the memory query, so a zero shows that the call wrote the
    // latency.
    EXPECT_EQ(l.data[0].latency_in_us, 0u);
    EXPECT_EQ(l.data[0].clocks_in_khz, 300000u);
    EXPECT_EQ(m.f().get_clock_by_type_with_latency(&m.h, 9, &l), 0);
    // Type 5, the SOC clock, has no latency list but does have a voltage list below. For type 9 it
    // is the other way round.
    EXPECT_EQ(m.f().get_clock_by_type_with_latency(&m.h, 5, &l), -22);
    EXPECT_EQ(m.f().get_clock_by_type_with_latency(&m.h, 2, &l), -22);

    pk::pp_clock_levels_with_voltage v{};
    ASSERT_EQ(m.f().get_clock_by_type_with_voltage(&m.h, 5, &v), 0);
    EXPECT_EQ(v.num_levels, 8u);
    EXPECT_EQ(v.data[7].clocks_in_khz, 900000u);
    ASSERT_EQ(m.f().get_clock_by_type_with_voltage(&m.h, 4, &v), 0);
    EXPECT_EQ(v.num_levels, 3u);
    // The voltage is passed on as the SMU's table gave it, without scaling.
    EXPECT_EQ(v.data[1].voltage_in_mv, 3001u);
    EXPECT_EQ(m.f().get_clock_by_type_with_voltage(&m.h, 9, &v), -22);

    // True asks for the lowest clock and false for the highest. The memory clock is answered from
    // the ends of the FCLK table.
    EXPECT_EQ(m.f().get_sclk(&m.h, true), 20000u);
    EXPECT_EQ(m.f().get_sclk(&m.h, false), 140000u);
    EXPECT_EQ(m.f().get_mclk(&m.h, true), 40000u);
    EXPECT_EQ(m.f().get_mclk(&m.h, false), 0u);   // the table's last FCLK entry is 0
    pk::phm_performance_level p{};
    pk::pp_hw_power_state st{};
    // Index 1 gives the highest graphics clock and index 0 the lowest. The state has to be
    // non-null, although the empty one used here is enough.
    ASSERT_EQ(m.f().get_performance_level(&m.h, &st, 0, 1, &p), 0);
    EXPECT_EQ(p.coreClock, 140000u);
    ASSERT_EQ(m.f().get_performance_level(&m.h, &st, 0, 0, &p), 0);
    EXPECT_EQ(p.coreClock, 20000u);
    EXPECT_EQ(p.memory_clock, 40000u);
    EXPECT_EQ(m.f().get_performance_level(&m.h, nullptr, 0, 0, &p), -22);
  });
}

// The cached setters send once per new value; SOCCLK requests always go.
TEST(PkSmu10Hwmgr, display_requests_send_only_changed_values) {
  using namespace orv;
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    r.mp1.clear_trace();
    // Each request is a clock type and a frequency in kHz; 600000 goes out as 600 MHz. Type 1 has
    // no message and is refused.
    pk::pp_display_clock_request dcef{8, 600000}, fclk{4, 800000}, soc{5, 400000}, bad{1, 1000};
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(m.f().display_clock_voltage_request(&m.h, &dcef), 0);
      EXPECT_EQ(m.f().display_clock_voltage_request(&m.h, &fclk), 0);
      EXPECT_EQ(m.f().display_clock_voltage_request(&m.h, &soc), 0);
      // The cached count starts at 0, so this call sends nothing in the first round. In the second
      // round the cache holds 2, and the 0 goes out.
      EXPECT_EQ(m.f().set_active_display_count(&m.h, 0), 0);
      EXPECT_EQ(m.f().set_active_display_count(&m.h, 2), 0);
      // A zero deep-sleep clock is dropped without touching the cache. If it were stored, the
      // second round would have to send 800 again.
      EXPECT_EQ(m.f().set_min_deep_sleep_dcefclk(&m.h, 0), 0);
      EXPECT_EQ(m.f().set_min_deep_sleep_dcefclk(&m.h, 800), 0);
      EXPECT_EQ(m.f().set_hard_min_fclk_by_freq(&m.h, 1200), 0);
    }
    EXPECT_EQ(m.f().display_clock_voltage_request(&m.h, &bad), -22);
    // The second round: DCEF and the deep-sleep clock are unchanged; the
    // fabric minimum alternates between its two setters; a display count of
    // 0 is sent too; SOCCLK requests are not cached.
    const std::vector<Sent> want = {
        {SMU_MSG_SetHardMinDcfclkByFreq, 600}, {SMU_MSG_SetHardMinFclkByFreq, 800}, {SMU_MSG_SetHardMinSocclkByFreq, 400},
        {SMU_MSG_NumOfDisplays, 2},            {SMU_MSG_SetMinDeepSleepDcefclk, 800}, {SMU_MSG_SetHardMinFclkByFreq, 1200},
        {SMU_MSG_SetHardMinFclkByFreq, 800},   {SMU_MSG_SetHardMinSocclkByFreq, 400}, {SMU_MSG_NumOfDisplays, 0},
        {SMU_MSG_NumOfDisplays, 2},            {SMU_MSG_SetHardMinFclkByFreq, 1200}};
    EXPECT_EQ(r.sent(), want);

    // The power-state task asks for the display's DCEF minimum (10 kHz).
    m.cfg.min_dcef_set_clk = 70000;
    r.mp1.clear_trace();
    EXPECT_EQ(m.f().set_power_state_tasks(&m.h, nullptr), 0);
    EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_SetHardMinDcfclkByFreq, 700}}));
  });
  EXPECT_EQ(r.count("[DisplayClockVoltageRequest]Invalid Clock Type!"), 1u);
}

TEST(PkSmu10Hwmgr, fine_grain_edits_need_manual_and_stay_in_range) {
  using namespace orv;
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // For type 0 the first value selects the end of the range, 0 for the minimum and 1 for the
    // maximum, and the second is the clock in MHz.
    long edit[2] = {0, 300};
    EXPECT_EQ(m.f().set_fine_grain_clk_vol(&m.h, 0, edit, 2), -22);   // not manual
    m.f().force_dpm_level(&m.h, pk::PP_LEVEL_MANUAL);
    // Edits have to lie within the SMU's 200 to 1401 MHz, both ends included. Type 0 needs exactly
    // two values and type 4 needs none; an index of 2 and type 6 are refused.
    struct Case {
      u32 type;
      long w0, w1;
      u32 count;
      int rc;
    };
    const Case cases[] = {{0, 0, 199, 2, -22}, {0, 0, 200, 2, 0},   {0, 1, 1402, 2, -22}, {0, 1, 1401, 2, 0},
                          {0, 2, 500, 2, -22}, {0, 0, 300, 1, -22}, {4, 0, 0, 1, -22},    {6, 0, 0, 0, -22}};
    for (const Case& c : cases) {
      long in[2] = {c.w0, c.w1};
      EXPECT_EQ(m.f().set_fine_grain_clk_vol(&m.h, c.type, in, c.count), c.rc) << c.type << " " << c.w0 << " " << c.w1;
    }
    // The refused edits left no trace: had the one with a count of 1 been applied, the minimum
    // would now be 300.
    EXPECT_EQ(m.d()->fine_grain_min_gfxclk, 200u);
    EXPECT_EQ(m.d()->fine_grain_max_gfxclk, 1401u);
    // Written straight into the record, because an edit to 1500 would be refused as above 1401.
    // This way the commit's own check of minimum against maximum is reached.
    m.d()->fine_grain_min_gfxclk = 1500;
    EXPECT_EQ(m.f().set_fine_grain_clk_vol(&m.h, 5, nullptr, 0), -22);   // minimum above maximum
    m.d()->fine_grain_min_gfxclk = 600;
    r.mp1.clear_trace();
    // Type 5 commits the range: the minimum goes out as a hard minimum and the maximum as a soft
    // maximum. Edits alone only change the record.
    EXPECT_EQ(m.f().set_fine_grain_clk_vol(&m.h, 5, nullptr, 0), 0);
    EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_SetHardMinGfxClk, 600}, {SMU_MSG_SetSoftMaxGfxClk, 1401}}));
    // Type 4 discards the edit and takes the SMU's own minimum again, 200 in place of 600.
    EXPECT_EQ(m.f().set_fine_grain_clk_vol(&m.h, 4, nullptr, 0), 0);
    EXPECT_EQ(m.d()->fine_grain_min_gfxclk, 200u);

    // Resume sends the range again; a plain enable sends nothing.
    r.mp1.clear_trace();
    EXPECT_EQ(m.f().enable_dpm_tasks(&m.h), 0);
    EXPECT_TRUE(r.sent().empty());
    // Set and cleared by hand, since Rig::run does not restore this flag.
    adev->in_suspend = true;
    EXPECT_EQ(m.f().enable_dpm_tasks(&m.h), 0);
    adev->in_suspend = false;
    EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_SetHardMinGfxClk, 200}, {SMU_MSG_SetSoftMaxGfxClk, 1401}}));
  });
  EXPECT_EQ(r.count("is less than the minimum allowed (200) MHz"), 1u);
  EXPECT_EQ(r.count("is greater than the maximum allowed (1401) MHz"), 1u);
  EXPECT_EQ(r.count("not in manual mode"), 1u);
}

// GFXOFF only with the feature bit; leaving it waits for the power status,
// a bounded number of times.
TEST(PkSmu10Hwmgr, leaving_gfxoff_waits_for_gfx_power_bounded) {
  using namespace orv;
  for (bool powers_up : {true, false}) {
    Rig r;
    r.run([&](orv::zeduve_device* adev) {
      Manager m(adev);
      // soc15_reg gives an index of 32-bit registers, while the model's poke takes a byte offset,
      // hence the factor 4.
      const u32 reg = 4 * orv::soc15_reg(adev, PWR_HWIP, 0, 0, regs::pwr_mmPWR_MISC_CNTL_STATUS);
      r.board.gpu->regs().poke(reg, 0);
      // This replaces the Rig's script, so the model no longer answers the clock queries. It must
      // come after the Manager, whose init needs those answers.
      r.mp1.set_script([&](uint32_t g, uint32_t, uint32_t*, uint32_t*) {
        // The status field starts at bit 1, and the value 2 in it is what the driver waits for.
        // The field changes only when the message arrives, so the wait runs after the message has
        // been sent.
        if (g == SMU_MSG_DisallowGfxOff && powers_up) r.board.gpu->regs().poke(reg, 2u << 1);
      });
      // Bit 15 is the GFXOFF feature bit. Without it the request returns 0 and sends nothing.
      adev->pm.pp_feature &= ~(1u << 15);
      r.mp1.clear_trace();
      EXPECT_EQ(m.f().powergate_gfx(&m.h, true), 0);
      EXPECT_TRUE(r.sent().empty());
      adev->pm.pp_feature |= 1u << 15;
      EXPECT_EQ(m.f().powergate_gfx(&m.h, true), 0);
      // If the status does not change, the wait gives up with -62 and logs the line counted below,
      // and both messages have gone out by then.
      EXPECT_EQ(m.f().powergate_gfx(&m.h, false), powers_up ? 0 : -62);
      EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_AllowGfxOff, kAny}, {SMU_MSG_DisallowGfxOff, kAny}}));
    });
    EXPECT_EQ(r.count("GFX did not power up"), powers_up ? 0u : 1u);
  }
}

TEST(PkSmu10Hwmgr, workload_modes_notify_the_smu) {
  using namespace orv;
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    adev->pm.pp_feature |= 1u << 15;
    adev->apu_flags = ZEDUVE_APU_IS_DADED;
    // From 0x41E2B on, this variant wraps the workload message in leaving and re-entering GFXOFF.
    // With 0x41E2A below, the message goes out alone.
    m.h.smu_version = 0x41E2B;
    const u32 reg = 4 * orv::soc15_reg(adev, PWR_HWIP, 0, 0, regs::pwr_mmPWR_MISC_CNTL_STATUS);
    // The status already reads as powered up, so the wait after DisallowGfxOff ends at once.
    r.board.gpu->regs().poke(reg, 2u << 1);
    long in[1] = {3};
    r.mp1.clear_trace();
    // The last argument is the index of the mode within the values, not their number, so 0 picks
    // in[0]. Mode 3 is sent as bit 2.
    EXPECT_EQ(m.f().set_power_profile_mode(&m.h, in, 0), 0);
    EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_DisallowGfxOff, kAny},
                                           {SMU_MSG_ActiveProcessNotify, 1u << 2},
                                           {SMU_MSG_AllowGfxOff, kAny}}));
    EXPECT_EQ(m.h.power_profile_mode, 3u);
    // The flag marks GFXOFF as held off by the workload change, and it is clear again once GFXOFF
    // has been allowed.
    EXPECT_FALSE(m.h.gfxoff_changed_by_workload);
    r.mp1.clear_trace();
    EXPECT_EQ(m.f().set_power_profile_mode(&m.h, in, 0), 0);   // unchanged
    EXPECT_TRUE(r.sent().empty());
    // Index 1 picks the 5, which goes out as bit 4. The leading 0 would be used if the index were
    // ignored.
    long five[2] = {0, 5};
    m.h.smu_version = 0x41E2A;
    EXPECT_EQ(m.f().set_power_profile_mode(&m.h, five, 1), 0);
    EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_ActiveProcessNotify, 1u << 4}}));
    long one[1] = {1};
    r.mp1.clear_trace();
    EXPECT_EQ(m.f().set_power_profile_mode(&m.h, one, 0), 0);
    EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_ActiveProcessNotify, 1}}));
    EXPECT_EQ(m.h.power_profile_mode, 1u);
    for (long bad : {6L, -1L}) {
      long b[1] = {bad};
      EXPECT_EQ(m.f().set_power_profile_mode(&m.h, b, 0), -22) << bad;
    }
    // A refused mode leaves the last accepted one in place.
    EXPECT_EQ(m.h.power_profile_mode, 1u);
  });
  EXPECT_EQ(r.count("Invalid power profile mode 6"), 1u);
}

TEST(PkSmu10Hwmgr, sensors_and_power_islands) {
  using namespace orv;
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    u32 v = 0;
    int size = 0;
    ASSERT_EQ(m.f().read_sensor(&m.h, 0, &v, &size), 0);
    // The model reports 700 MHz, and the sensor returns it in units of 10 kHz. Size comes back as
    // 4 bytes.
    EXPECT_EQ(v, 70000u);
    EXPECT_EQ(size, 4);
    ASSERT_EQ(m.f().read_sensor(&m.h, 9, &v, &size), 0);
    EXPECT_EQ(v, 120000u);
    // The top byte 0x2A is 42, and the sensor returns 42 * 1000. The bits below it do not show in
    // the result. This sensor also leaves size untouched, which is why size is reset to 0 first.
    r.board.gpu->regs().poke(4 * orv::soc15_reg(adev, THM_HWIP, 0, 0, 0), 0x2A123456);
    size = 0;
    ASSERT_EQ(m.f().read_sensor(&m.h, 10, &v, &size), 0);
    EXPECT_EQ(v, 42000u);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(m.f().read_sensor(&m.h, 11, &v, &size), -95);
    // GPU load: by variant and firmware.
    struct Load {
      u32 flags, version;
      int rc;
    };
    // Above 100 on purpose: the sensor has to cap the SMU's answer at 100.
    r.activity = 140;
    for (const Load& c : {Load{ZEDUVE_APU_IS_DADED, 0x1E54FF, -95}, Load{ZEDUVE_APU_IS_DADED, 0x1E5500, 0},
                          Load{ZEDUVE_APU_IS_ZUVEVUZ, 0x41E3A, -95}, Load{ZEDUVE_APU_IS_ZUVEVUZ, 0x41E3B, 0},
                          Load{ZEDUVE_APU_IS_DADED2, 0x1E5500, -95}}) {
      adev->apu_flags = c.flags;
      m.h.smu_version = c.version;
      v = 0;
      EXPECT_EQ(m.f().read_sensor(&m.h, 7, &v, &size), c.rc) << c.flags << " " << c.version;
      if (c.rc == 0) EXPECT_EQ(v, 100u);
    }
    // VCN: gated after set-up; ungating and gating send their messages.
    adev->pg_flags |= 1u;
    r.mp1.clear_trace();
    EXPECT_EQ(m.f().asic_setup(&m.h), 0);
    ASSERT_EQ(m.f().read_sensor(&m.h, 23, &v, &size), 0);
    EXPECT_EQ(v, 0u);
    m.f().powergate_uvd(&m.h, false);
    ASSERT_EQ(m.f().read_sensor(&m.h, 23, &v, &size), 0);
    EXPECT_EQ(v, 1u);
    m.f().powergate_uvd(&m.h, true);
    m.f().powergate_sdma(&m.h, true);
    m.f().powergate_sdma(&m.h, false);
    m.f().powergate_mmhub(&m.h);
    EXPECT_EQ(m.f().asic_reset(&m.h, 2), 0);
    EXPECT_EQ(m.f().gfx_state_change(&m.h, 1), 0);
    // The sensor 23 reads add no message to this list, so the VCN state comes from what the driver
    // recorded and not from the SMU.
    EXPECT_EQ(r.sent(), (std::vector<Sent>{{SMU_MSG_SetGfxCGPG, 1},
                                           {SMU_MSG_PowerUpVcn, 0},
                                           {SMU_MSG_PowerDownVcn, 0},
                                           {SMU_MSG_PowerDownSdma, kAny},
                                           {SMU_MSG_PowerUpSdma, kAny},
                                           {SMU_MSG_PowerGateMmHub, kAny},
                                           {SMU_MSG_GfxDeviceDriverReset, 2},
                                           {SMU_MSG_GpuChangeState, 1}}));
  });
}

// Watermark rows: display sets in set 1 (from byte 48), memory sets in set
// 0, MHz; the second Daded variant clears byte 9 of every row.
TEST(PkSmu10Hwmgr, watermarks_go_out_as_table_1) {
  for (u32 flags : {0u, orv::ZEDUVE_APU_IS_DADED2}) {
    Rig r;
    r.run([&](orv::zeduve_device* adev) {
      Manager m(adev);
      adev->apu_flags = flags;
      // Rows the ranges do not name keep what they held, also the padding
      // after the eight rows.
      for (uint8_t& b : m.d()->watermarks_table) b = 0x77;
      pk::pp_wm_sets_soc15 w{};
      w.num_wm_dmif_sets = 1;
      w.dmif[0] = {3, 300000, 600000, 400000, 1600000};
      w.num_wm_mcif_sets = 1;
      w.mcif[0] = {2, 200000, 900000, 400000, 1600000};
      EXPECT_EQ(m.f().set_watermarks_for_clocks_ranges(&m.h, &w), 0);
      // Table number 1 on the firmware's side, received once.
      ASSERT_EQ(r.mp1.received.count(1), 1u);
      const std::vector<uint8_t>& t = r.mp1.received[1];
      ASSERT_EQ(t.size(), 124u);
      // A row is 12 bytes: four 16-bit values in MHz, low byte first, then the set number in byte
      // 8. For the display row 44 + 1 * 256 = 300, 88 + 2 * 256 = 600, 144 + 256 = 400 and 64 + 6
      // * 256 = 1600. The input is in kHz, so it was divided by 1000.
      const uint8_t set1[9] = {44, 1, 88, 2, 144, 1, 64, 6, 3}, set0[9] = {200, 0, 132, 3, 144, 1, 64, 6, 2};
      for (u32 i = 0; i < 9; i++) {
        EXPECT_EQ(t[48 + i], set1[i]) << i;
        EXPECT_EQ(t[i], set0[i]) << i;
      }
      EXPECT_EQ(t[9], flags ? 0 : 0x77);
      EXPECT_EQ(t[48 + 9], flags ? 0 : 0x77);
      EXPECT_EQ(t[60], 0x77);    // row 1 of set 1
      EXPECT_EQ(t[105], 0x77);   // past the last row
    });
  }
  pk::pp_wm_sets_soc15 w{};
  uint8_t table[124] = {};
  // Each kind has room for four rows, so a count of 5 is refused. The display count goes back to 4
  // before the memory count is tried, so that the second refusal comes from the memory count.
  w.num_wm_dmif_sets = 5;
  EXPECT_EQ(pk::smu_set_watermarks_for_clocks_ranges(table, &w), -22);
  w.num_wm_dmif_sets = 4;
  w.num_wm_mcif_sets = 5;
  EXPECT_EQ(pk::smu_set_watermarks_for_clocks_ranges(table, &w), -22);
  EXPECT_EQ(pk::smu_set_watermarks_for_clocks_ranges(nullptr, &w), -22);
}

TEST(PkSmu10Hwmgr, cc6_data_and_state_queries) {
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev);
    // These values equal the stored ones apart from the fourth, so nothing counts as changed.
    EXPECT_EQ(m.f().store_cc6_data(&m.h, 0, false, false, true), 0);
    EXPECT_FALSE(m.d()->cc6_settings.cc6_setting_changed);   // the fourth value is ignored
    EXPECT_EQ(m.f().store_cc6_data(&m.h, 5, true, false, false), 0);
    EXPECT_TRUE(m.d()->cc6_settings.cc6_setting_changed);
    EXPECT_EQ(m.d()->cc6_settings.cpu_pstate_separation_time, 5u);
    EXPECT_EQ(m.f().power_off_asic(&m.h), 0);
    // Powering off clears the stored settings; the disable flag was true after the call above.
    EXPECT_FALSE(m.d()->cc6_settings.cpu_cc6_disable);
    EXPECT_EQ(m.f().get_dal_power_level(&m.h, nullptr), -22);
    // The memory value is preset to 1234 to show that only the engine clock is filled in.
    pk::phm_simple_clock_info c{0, 1234, 0};
    EXPECT_EQ(m.f().get_max_high_clocks(&m.h, &c), 0);
    EXPECT_EQ(c.engine_max_clock, 80000u);
    EXPECT_EQ(c.memory_max_clock, 1234u);
    pk::smu10_power_state ps{};
    ps.level = 2;
    // The last value is a power-of-two divider for shallow sleep. The minimum comes from the first
    // level, 40000 >> 2 = 10000, and the maximum from the last, 80000 >> 1 = 40000.
    ps.levels[0] = {40000, 0, 0, 2};
    ps.levels[1] = {80000, 0, 0, 1};
    pk::phm_clock_info info{};
    ASSERT_EQ(m.f().get_current_shallow_sleep_clocks(&m.h, reinterpret_cast<pk::pp_hw_power_state*>(&ps), &info), 0);
    EXPECT_EQ(info.min_eng_clk, 10000u);
    EXPECT_EQ(info.max_eng_clk, 40000u);
    EXPECT_EQ(m.f().get_power_profile_mode(&m.h, nullptr), -22);
    // The returned size starts at the buffer's offset within its page, so the buffer has to be
    // page-aligned for the first call to return 0. At page + 12 the result is 12, which means no
    // text was added.
    alignas(4096) static char page[4096];
    EXPECT_EQ(m.f().get_power_profile_mode(&m.h, page), 0);
    EXPECT_EQ(m.f().get_power_profile_mode(&m.h, page + 12), 12);
    // Takes MHz and also updates the cached limit, 1000 * 100 = 100000.
    EXPECT_EQ(pk::smu10_set_soft_max_gfxclk_by_freq(&m.h, 1000), 0);
    EXPECT_EQ(m.d()->gfxclk_max_limit, 100000u);
  });
}

// The power states come from Daded's built-in table through the version-0
// parser; they carry no clocks, only their level count (and the deep-sleep
// dividers with capability 70).
TEST(PkSmu10Hwmgr, power_states_come_from_the_built_in_table) {
  for (bool deep_sleep : {false, true}) {
    Rig r;
    r.run([&](orv::zeduve_device* adev) {
      Manager m(adev);
      m.h.pptable_funcs = &pk::pptable_v0_funcs;
      // The capability has to be set before the table is parsed, since the divider indices are
      // filled in during parsing.
      if (deep_sleep) pk::phm_cap_set(&m.h, pk::phm_cap_sclk_deep_sleep);
      EXPECT_EQ(m.f().get_num_of_pp_table_entries(&m.h), 2);
      ASSERT_EQ(pk::psm_init_power_state_table(&m.h), 0);
      ASSERT_EQ(m.h.num_ps, 2u);
      ASSERT_NE(m.h.boot_ps, nullptr);
      // The generic state ends in a hardware part that the back end lays out itself; the magic
      // value confirms that the cast fits.
      const auto* hw = reinterpret_cast<const pk::smu10_power_state*>(&m.h.ps->hardware);
      EXPECT_EQ(hw->magic, pk::SMU10_MAGIC);
      EXPECT_EQ(hw->level, 2u);
      EXPECT_EQ(hw->levels[1].engine_clock, 0u);
      EXPECT_EQ(hw->levels[1].ds_divider_index, deep_sleep ? 5 : 0);
      EXPECT_EQ(hw->levels[1].ss_divider_index, deep_sleep ? 5 : 0);
      EXPECT_EQ(pk::psm_fini_power_state_table(&m.h), 0);
    });
  }
}

// Before init (or after a failed one) there is no record: the operations
// refuse instead of reaching through it, and nothing is sent.
TEST(PkSmu10Hwmgr, without_a_record_the_operations_refuse) {
  Rig r;
  r.run([&](orv::zeduve_device* adev) {
    Manager m(adev, false);
    const pk::pp_hwmgr_funcs& f = m.f();
    pk::pp_hwmgr* h = &m.h;
    pk::pp_display_clock_request req{8, 600000};
    pk::pp_wm_sets_soc15 w{};
    pk::pp_clock_levels_with_latency l{};
    pk::phm_performance_level p{};
    pk::pp_hw_power_state st{};
    char buf[64] = {};
    long in[2] = {0, 300};
    r.mp1.clear_trace();
    // The initialisers in the braces run in order, and the index printed on a failure tells which
    // operation did not refuse.
    const int results[] = {
        f.asic_setup(h),
        f.force_dpm_level(h, pk::PP_LEVEL_HIGH),
        f.set_power_state_tasks(h, nullptr),
        f.display_clock_voltage_request(h, &req),
        f.store_cc6_data(h, 1, true, true, false),
        f.set_watermarks_for_clocks_ranges(h, &w),
        f.get_clock_by_type_with_latency(h, 4, &l),
        f.get_performance_level(h, &st, 0, 0, &p),
        f.force_clock_level(h, 0, 1),
        f.print_clock_levels(h, 0, buf),
        f.set_fine_grain_clk_vol(h, 0, in, 2),
        f.set_active_display_count(h, 2),
        f.set_hard_min_fclk_by_freq(h, 800),
        pk::smu10_set_soft_max_gfxclk_by_freq(h, 1000),
        pk::smu10_set_hard_min_gfxclk_by_freq(h, 1000),
        f.get_current_shallow_sleep_clocks(h, &st, nullptr),
        f.set_power_profile_mode(h, nullptr, 0),
        f.get_clock_by_type_with_voltage(h, 4, nullptr),
        f.get_pp_table_entry(h, 0, nullptr),
    };
    for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); i++) EXPECT_EQ(results[i], -22) << i;
    EXPECT_TRUE(r.sent().empty());
    // Set-up without GFX power gating sends nothing either.
    ASSERT_EQ(f.backend_init(h), 0);
    adev->pg_flags &= ~1u;
    r.mp1.clear_trace();
    EXPECT_EQ(f.asic_setup(h), 0);
    EXPECT_TRUE(r.sent().empty());
  });
  EXPECT_EQ(r.count("Attempt to set DCF Clock Failed!"), 1u);
}

}  // namespace pk_smu10_hwmgr_test
