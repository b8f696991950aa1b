// The SMU8 back end on a booted Zozedez board: the SMU8 model answers the
// mailbox and moves the clock table, a synthetic video BIOS carries the
// Integrated System Info table and the engine-PLL command table, and the
// dependency tables are set up as the version-0 parser would leave them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/pk_vezerivir_v0.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/smu8_model.h"
#include "tests/powerkit/pk_fixture.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace pk_smu8_hwmgr_test {

namespace pk = orv::pk;
namespace a = sim::atom;
namespace r = orv::regs;
using orv::u32;
using Msgs = std::vector<std::pair<uint16_t, u32>>;

// The board's Integrated System Info table, field by field.
struct SysInfo {
  // The defaults describe a table that smu8_hwmgr_backend_init accepts: revision 1.9, long enough
  // for the last field, and a temperature limit above the hysteresis. A test changes single fields
  // before Rig::run, which calls build.
  uint8_t frev = 1, crev = 9;
  uint16_t size = 372;
  // Clocks here count in units of 10 kHz, as the listings show: 20000 prints as 200Mhz. Bit 3 of
  // flags is the one init turns into nb_dpm_enable; with flags at 0 the northbridge is not
  // steered.
  u32 boot_sclk = 35000, boot_uma = 80000, system_config = 0, flags = 1u << 3;
  uint8_t htc_tmp = 90, htc_hyst = 10;
  // One clock per display level, stored in 6-byte records from offset 166, so entry 7 sits at 166
  // + 42 = 208. The four bytes of the clock come first in the record.
  std::vector<u32> display{10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000};
  u32 nbp_high = 93300, nbp_low = 66700;
  uint16_t boot_nb_voltage = 0x1234;
  // Writes the fields at their fixed offsets, then forces the byte count to size and patches the
  // header to agree. The resize has to come after the writes, because with size 300 the clocks at
  // 324 and 328 lie past the end and must be cut off again.
  std::vector<uint8_t> build() const {
    a::DataTable t(frev, crev, size);
    t.u32(4, boot_sclk).u32(12, boot_uma).u32(56, system_config).u8(66, htc_tmp).u8(67, htc_hyst).u32(72, flags);
    for (size_t i = 0; i < display.size(); i++) t.u32(uint32_t(166 + 6 * i), display[i]);
    t.u32(324, nbp_high).u32(328, nbp_low);
    // The boot voltage takes two bytes at 368, so 370 is the smallest size that still holds it.
    // The shortest accepted table in the init cases uses exactly that size.
    if (size >= 370) t.u16(368, boot_nb_voltage);
    std::vector<uint8_t> v = t.build();
    v.resize(size);   // a short table stays short
    // The first two bytes are the table's own length, low byte first: 372 is 0x174 and becomes
    // 0x74, 0x01. They are rewritten here so that the length the back end reads matches the
    // resized vector.
    v[0] = uint8_t(size);
    v[1] = uint8_t(size >> 8);
    return v;
  }
};

// An engine-PLL command table that answers post divider 7 for any clock.
std::vector<uint8_t> pll_table() {
  a::Code c;
  // The result goes to parameter slot 0 with 7 in its top byte. That byte comes back as the
  // divider of each used row of the clock table, which is how the setup test knows the command
  // table was run.
  c.move(a::ps(0), a::imm(0x07000000u | 12345u));
  c.eot();
  return c.table(0, 4);
}

// Static, so the pointer given to zeduve_atom_parse stays valid after this call and is shared by
// the Rigs of a test run. The object is zero-initialised.
orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

zt::BoardConfig apu_board() {
  zt::BoardConfig c;
  c.device = 0x9870;   // Zozedez
  return c;
}

// The dependency tables, in the kernel heap as the parser leaves them.
struct Tables {
  // Pairs of clock and voltage index. A higher index is a lower voltage: the tests expect 6200 -
  // 25 * index, so index 28 gives 5500 and index 40 gives 5200. Clocks ascend, which the level
  // searches in the forced-level tests rely on.
  std::vector<std::pair<u32, u32>> sclk{{20000, 40}, {30000, 36}, {40000, 32}, {50000, 28}};
  // Two rows shorter than sclk on purpose of coverage: levels 2 and 3 have an engine clock but no
  // VDDGFX entry, and setup must write index 0 for them.
  std::vector<std::pair<u32, u32>> gfx{{20000, 41}, {30000, 37}};
  // The two clocks of a row differ by 1000, so a mix-up of the VCLK and DCLK parts of the clock
  // table shows in the expected values.
  std::vector<std::pair<u32, u32>> uvd{{10000, 11000}, {20000, 21000}, {30000, 31000}};   // vclk, dclk
  std::vector<u32> vce{15000, 25000};
  std::vector<u32> acp{5000, 6000, 7000};
  // Leaves the table pointer null, which is a different case from a table with a count of 0.
  bool no_uvd = false;
};

// Allocates a zeroed table whose type already contains one record, so n records need n - 1 more:
// four levels give sizeof(T) plus three records. For n = 0 the extra part is 0 instead of wrapping
// around, and the header is still there with its count. The caller owns the memory; run frees it
// with kfree.
template <typename T>
T* alloc(size_t n, size_t rec) {
  return static_cast<T*>(orv::kzalloc(sizeof(T) + (n ? n - 1 : 0) * rec, orv::GFP_KERNEL));
}

// One board with one SMU model, set up in two stages. A test first changes info, tables, smu and
// the flags, since run turns them into the BIOS image and the dependency tables before it calls
// the test body; changes to info or tables made inside the body come too late. After run the log
// can still be searched with count.
struct Rig {
  // Must be declared before smu: members are constructed in declaration order, and the model's
  // initialiser dereferences board.gpu.
  zt::Board board{apu_board()};
  sim::Smu8Model smu{*board.gpu};
  SysInfo info;
  Tables tables;
  bool with_bios_table = true;
  // When false, run skips smu8_smumgr_init and smu8_start_smu, and setup then has no clock table
  // to fetch from the SMU.
  bool start_smu = true;
  // The dependency tables come from a VezerIvir table that the core parses.
  bool parsed_tables = false;
  // Used for the image only when parsed_tables is set; otherwise the hand-made Tables apply.
  sim::fixtures::PkV0Spec vezerivir;

  Rig() {
    smu.set_version(0x00190A05);
    // The reply is the highest level index, not a count. Setup turns 2 into max_sclk_level 3 and
    // takes entry 2, 40000, as the maximum, although the table has a fourth entry at 50000.
    smu.replies[pk::SMU8_MSG_GetMaxSclkLevel] = 2;   // three levels
    // Index 1 limits VCLK to the second entry, 20000, below the table's last.
    smu.replies[pk::SMU8_MSG_GetMaxUvdLevel] = 1;
    smu.replies[pk::SMU8_MSG_GetMaxEclkLevel] = 9;   // beyond the VCE table
    smu.replies[pk::SMU8_MSG_GetMaxAclkLevel] = 2;
    // A recognisable filler for the table the SMU hands out. Bytes that setup leaves alone come
    // back as 0xEE, while rows it clears come back as 0, so the two can be told apart.
    for (size_t i = 0; i < smu.clock_table.size(); i++) smu.clock_table[i] = 0xEE;
  }

  // What a test body works with. It exists only while run is inside the booted board, so neither
  // it nor pointers taken from it may be kept past the body. The hardware manager h starts zeroed
  // and is filled by run without the core's early init.
  struct Ctx {
    Rig& rig;
    pk::pp_hwmgr h{};
    orv::zeduve_cgs_device* cgs = nullptr;
    orv::atom_context* saved = nullptr;
    orv::atom_context* mine = nullptr;
    // The BIOS bytes lie next to the atom context parsed from them. The teardown destroys mine
    // first, so the bytes outlive the context.
    std::string image;
    // Reads h.backend anew at each call. It is null before init, after a failed init and after
    // fini, so a test checks the init result before it uses this.
    pk::smu8_hwmgr* d() { return static_cast<pk::smu8_hwmgr*>(h.backend); }
    // Copies the SMU trace into (id, argument) pairs in the order sent, which lets a test compare
    // a whole sequence with ==. Being a copy, the result stays valid after clear.
    Msgs msgs() const {
      Msgs m;
      for (const auto& x : rig.smu.messages()) m.push_back({x.id, x.arg});
      return m;
    }
    // Drops the messages seen so far, so the next msgs shows just the step under test.
    void clear() { rig.smu.clear_traces(); }
    u32 smc(u32 reg) { return rig.board.gpu->smc().peek(reg); }
    void set_smc(u32 reg, u32 v) { rig.board.gpu->smc().poke(reg, v); }
  };

  // Boots the board, swaps in an atom context built from the synthetic BIOS, fills h by hand,
  // starts the SMU if asked, runs the body and takes it all down again. Tables and BIOS must be in
  // place before the body, because backend init reads both. The body receives h without a back-end
  // record: each test calls smu8_hwmgr_backend_init itself, which lets the refusal tests watch it
  // fail.
  void run(orvtest::CallRef<void(Ctx&)> fn) {
    board.run([&] {
      orv::zeduve_device* adev = zt::Board::adev();
      // A failed ASSERT returns from this lambda, so the body is not run on a board that did not
      // come up.
      ASSERT_NE(adev, nullptr);
      Ctx c{*this};
      a::Image img;
      // Slot 30 is where init looks for the Integrated System Info table. Leaving it empty gives
      // the case in which the table cannot be retrieved.
      if (with_bios_table) img.data_tables[30] = info.build();
      img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] = pll_table();
      // The VezerIvir table goes in only for the test that runs the core's own parser, together
      // with the firmware info table.
      if (parsed_tables) {
        img.data_tables[15] = sim::fixtures::pk_vezerivir_v0_table(vezerivir);
        img.data_tables[4] = sim::fixtures::pk_firmware_info_table(1, 100, 80000, 90000, 1100);
      }
      c.image = img.build();
      // The board's own context is kept and put back at the end, so the board shuts down with what
      // it booted with.
      c.saved = adev->mode_info.atom_context;
      c.mine = orv::zeduve_atom_parse(null_card(), c.image.data(), uint32_t(c.image.size()));
      adev->mode_info.atom_context = c.mine;
      pk::pp_hwmgr& h = c.h;
      h.adev = adev;
      c.cgs = orv::zeduve_cgs_create_device(adev);
      h.device = c.cgs;
      h.not_vf = true;
      h.chip_id = orv::CHIP_ZOZEDEZ;
      h.chip_family = orv::ZEDUVE_FAMILY_CZ;
      h.usec_timeout = 2000;
      h.smumgr_funcs = &pk::smu8_smu_funcs;
      // Points at the device's own display configuration. What a test writes through
      // h.display_config therefore stays in force for later steps of the same body until it is
      // overwritten.
      h.display_config = &adev->pm.pm_display_cfg;
      orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
      orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
      const Tables& t = tables;
      // With the parser in use these pointers stay null here and are filled when the body runs the
      // core's init. Filling them by hand as well would give the same fields two owners.
      if (!parsed_tables) {
      auto* s = alloc<pk::phm_clock_voltage_dependency_table>(t.sclk.size(), sizeof(pk::phm_clock_voltage_dependency_record));
      s->count = u32(t.sclk.size());
      for (size_t i = 0; i < t.sclk.size(); i++) s->entries[i] = {t.sclk[i].first, t.sclk[i].second};
      h.vddc_dependency_on_sclk = s;
      auto* g = alloc<pk::phm_clock_voltage_dependency_table>(t.gfx.size(), sizeof(pk::phm_clock_voltage_dependency_record));
      g->count = u32(t.gfx.size());
      for (size_t i = 0; i < t.gfx.size(); i++) g->entries[i] = {t.gfx[i].first, t.gfx[i].second};
      h.vdd_gfx_dependency_on_sclk = g;
      // With no_uvd the pointer stays null, which setup must refuse with -22.
      if (!t.no_uvd) {
        auto* u = alloc<pk::phm_uvd_clock_voltage_dependency_table>(t.uvd.size(), sizeof(pk::phm_uvd_clock_voltage_dependency_record));
        u->count = uint8_t(t.uvd.size());
        // Voltage indexes run from 20 for UVD, from 30 for VCE and from 50 for ACP. With a
        // separate range per domain, a row written from the wrong table is caught by its index
        // alone.
        for (size_t i = 0; i < t.uvd.size(); i++) u->entries[i] = {t.uvd[i].first, t.uvd[i].second, uint16_t(20 + i)};
        h.uvd_clock_voltage_dependency_table = u;
      }
      auto* v = alloc<pk::phm_vce_clock_voltage_dependency_table>(t.vce.size(), sizeof(pk::phm_vce_clock_voltage_dependency_record));
      v->count = uint8_t(t.vce.size());
      // The second clock is one above the first, so reading the wrong field would give 15001 where
      // the tests expect 15000.
      for (size_t i = 0; i < t.vce.size(); i++) v->entries[i] = {t.vce[i], t.vce[i] + 1, uint16_t(30 + i)};
      h.vce_clock_voltage_dependency_table = v;
      auto* p = alloc<pk::phm_acp_clock_voltage_dependency_table>(t.acp.size(), sizeof(pk::phm_acp_clock_voltage_dependency_record));
      p->count = u32(t.acp.size());
      for (size_t i = 0; i < t.acp.size(); i++) p->entries[i] = {t.acp[i], uint16_t(50 + i)};
      h.acp_clock_voltage_dependency_table = p;
      }

      if (start_smu) {
        ASSERT_EQ(pk::smu8_smumgr_init(&h), 0);
        ASSERT_EQ(pk::smu8_start_smu(&h), 0);
      }
      // Starting the SMU sends messages of its own. They are dropped here so that a body can
      // compare complete sequences from its first step.
      c.clear();
      fn(c);

      // This also runs when the body has already called fini or when init failed, so fini has to
      // accept a null backend. The SMU manager goes after the back end.
      pk::smu8_hwmgr_backend_fini(&h);
      pk::smu8_smumgr_fini(&h);
      // The parser's tables are released by the parser's own function. The kfree calls below serve
      // the tables allocated above, and a field can be null there, as the UVD one is with no_uvd.
      if (parsed_tables) pk::pp_tables_uninitialize(&h);
      pk::psm_fini_power_state_table(&h);
      orv::kfree(h.vddc_dependency_on_sclk);
      orv::kfree(h.vdd_gfx_dependency_on_sclk);
      orv::kfree(h.uvd_clock_voltage_dependency_table);
      orv::kfree(h.vce_clock_voltage_dependency_table);
      orv::kfree(h.acp_clock_voltage_dependency_table);
      // The device gets its old context back before mine is destroyed, so it does not point at
      // freed memory in between.
      adev->mode_info.atom_context = c.saved;
      orv::zeduve_atom_destroy(c.mine);
      orv::zeduve_cgs_destroy_device(c.cgs);
    });
  }
  // Counts log lines that contain the text, not occurrences: a line with the text twice adds 1.
  // The refusal tests use it after run to check that a message was logged exactly once.
  size_t count(const std::string& needle) const {
    size_t n = 0;
    for (const auto& l : board.machine->board_lines()) n += l.find(needle) != std::string::npos;
    return n;
  }
};

// A power state record with room for the back end's part.
struct State {
  // Raw storage, because the back end's record starts at the hardware member and reaches past the
  // end of pp_power_state. Adding SMU8_POWER_STATE_SIZE leaves room for it, and the 8-byte
  // alignment suits the casts in ps and hw.
  alignas(8) uint8_t bytes[sizeof(pk::pp_power_state) + pk::SMU8_POWER_STATE_SIZE] = {};
  pk::pp_power_state* ps() { return reinterpret_cast<pk::pp_power_state*>(bytes); }
  pk::smu8_power_state* hw() { return reinterpret_cast<pk::smu8_power_state*>(&ps()->hardware); }
  // Without arguments this gives a valid record with no levels and the KEEP action. Each pair is
  // an engine clock and a VDDC index; the two sleep divider fields start at 0. The record has
  // slots 0 to 7, so pass at most eight levels.
  State(std::vector<std::pair<u32, uint8_t>> levels = {}, u32 action = pk::SMU8_ACTION_KEEP) {
    // The back end checks this value before it trusts the record. Tests overwrite it to play a
    // state that belongs to another back end.
    hw()->magic = pk::SMU8_POWER_STATE_MAGIC;
    hw()->action = action;
    hw()->level = u32(levels.size());
    for (size_t i = 0; i < levels.size(); i++) hw()->levels[i] = {levels[i].first, levels[i].second, 0, 0};
  }
};

// Reads a clock from the table as the SMU receives it, most significant byte first: 20000 is
// 0x4E20 and lies as 00 00 4E 20. The bytes are widened to u32 before the shift, so a top byte of
// 0x80 or more does not overflow a signed int.
u32 be32(const std::vector<uint8_t>& t, size_t at) {
  return u32(t[at]) << 24 | u32(t[at + 1]) << 16 | u32(t[at + 2]) << 8 | t[at + 3];
}

// --- Installation and init -------------------------------------------------------

TEST(PkSmu8Hwmgr, the_cz_family_gets_this_back_end_and_the_version0_parser) {
  EXPECT_EQ(pk::pp_hwmgr_tables.smu8_hwmgr, &pk::smu8_hwmgr_funcs);
  pk::pp_hwmgr h{};
  pk::smu8_init_function_pointers(&h);
  EXPECT_EQ(h.hwmgr_funcs, &pk::smu8_hwmgr_funcs);
  EXPECT_EQ(h.pptable_funcs, &pk::pptable_v0_funcs);
  // The northbridge hook in the function table is the same function that the tests below call
  // directly, so their expectations hold for calls through the table too.
  EXPECT_EQ(pk::smu8_hwmgr_funcs.update_nbdpm_pstate, &pk::smu8_set_low_memory_pstate);
  EXPECT_EQ(pk::smu8_hwmgr_funcs.get_power_state_size(&h), 200);
  EXPECT_EQ(pk::smu8_hwmgr_funcs.check_states_equal, nullptr);
  for (u32 chip : {orv::CHIP_ZOZEDEZ, orv::CHIP_RERADO}) {
    pkt::Bare b(orv::ZEDUVE_FAMILY_CZ, chip);
    ASSERT_EQ(pk::hwmgr_early_init(b.hw), 0);
    EXPECT_EQ(b.hw->hwmgr_funcs, &pk::smu8_hwmgr_funcs) << chip;
    EXPECT_EQ(b.hw->pptable_funcs, &pk::pptable_v0_funcs) << chip;
  }
}

TEST(PkSmu8Hwmgr, init_reads_the_board_and_sets_the_limits) {
  Rig rig;
  rig.info.system_config = 1u << 4;
  rig.run([&](Rig::Ctx& c) {
    c.h.adev->pg_flags = 1u << 3;   // UVD power gating only
    // Set up front so that init has something to clear. On a zeroed h the check further down that
    // cap 49 is off would pass even if init did nothing.
    pk::phm_cap_set(&c.h, 49);
    pk::phm_cap_set(&c.h, pk::phm_cap_vce_power_gating);
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    pk::smu8_hwmgr* d = c.d();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->bootup_engine_clock, 35000u);
    EXPECT_EQ(d->bootup_uma_clock, 80000u);
    EXPECT_EQ(d->htc_tmp_lmt, 90);
    EXPECT_EQ(d->htc_hyst_lmt, 10);
    EXPECT_EQ(d->nb_dpm_enable, 1u);
    EXPECT_EQ(d->nbp_memory_clock[0], 93300u);
    EXPECT_EQ(d->nbp_memory_clock[1], 66700u);
    for (u32 i = 0; i < 8; i++) EXPECT_EQ(d->display_clock[i], 10000u * (i + 1)) << i;
    EXPECT_EQ(d->bootup_nb_voltage_index, 0x1234);
    EXPECT_EQ(d->dce_slow_sclk_threshold, 30000u);
    EXPECT_EQ(d->boot_power_level.engine_clock, 35000u);
    // The level keeps only the low byte of the 16-bit boot voltage index: 0x1234 becomes 0x34.
    EXPECT_EQ(d->boot_power_level.vddc_index, 0x34);
    EXPECT_EQ(c.h.hw_activity_perf_levels, 8u);
    for (u32 cap : {49u, 69u, 94u}) EXPECT_FALSE(pk::phm_cap_enabled(&c.h, cap)) << cap;
    for (u32 cap : {71u, 87u, 92u, 96u, 97u, 101u, 125u, 152u}) EXPECT_TRUE(pk::phm_cap_enabled(&c.h, cap)) << cap;
    // The AC limits come from the last engine-clock entry, 50000 with index 28, hence 6200 - 700 =
    // 5500 for the voltage. The memory clock is the higher of the two northbridge clocks.
    EXPECT_EQ(c.h.max_clock_voltage_on_ac.sclk, 50000u);
    EXPECT_EQ(c.h.max_clock_voltage_on_ac.vddc, 6200 - 25 * 28);
    EXPECT_EQ(c.h.max_clock_voltage_on_ac.mclk, 93300u);
    ASSERT_NE(c.h.vddc_dep_on_dal_pwrl, nullptr);
    ASSERT_EQ(c.h.vddc_dep_on_dal_pwrl->count, 8u);
    // The eight rows carry level numbers that start at 1, so row 7 holds 8.
    // smu8_get_dal_power_level later reports this number.
    EXPECT_EQ(c.h.vddc_dep_on_dal_pwrl->entries[7].clk, 8u);
    // Init reads the BIOS and fills the record without talking to the SMU; messages start with
    // setup.
    EXPECT_TRUE(c.msgs().empty());
    ASSERT_EQ(pk::smu8_hwmgr_backend_fini(&c.h), 0);
    EXPECT_EQ(c.h.backend, nullptr);
    EXPECT_EQ(c.h.vddc_dep_on_dal_pwrl, nullptr);
  });
}

TEST(PkSmu8Hwmgr, the_board_table_defaults_and_its_refusals) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> setup;
    int rc;
    const char* line;
  };
  // The equal case shows that the limit must lie strictly above the hysteresis. In the last case
  // both fields are 0, which would fail as equal if they were compared as stored; they are
  // replaced by 203 and 5 first.
  const std::vector<Case> cases = {
      {"no table", [](Rig& r) { r.with_bios_table = false; }, -22, "Could not retrieve the Integrated System Info Table!"},
      {"revision 8", [](Rig& r) { r.info.crev = 8; }, -22, "Unsupported IGP table: 1 8"},
      {"limit below hysteresis", [](Rig& r) { r.info.htc_tmp = 10; }, -22, "The htcTmpLmt should be larger than htcHystLmt."},
      {"limit equal to hysteresis", [](Rig& r) { r.info.htc_tmp = 10, r.info.htc_hyst = 10; }, -22,
       "The htcTmpLmt should be larger than htcHystLmt."},
      {"short table", [](Rig& r) { r.info.size = 300; }, -22, "Integrated System Info Table too short"},
      {"defaults, no northbridge DPM, the shortest table",
       [](Rig& r) { r.info.htc_tmp = 0, r.info.htc_hyst = 0, r.info.flags = 0, r.info.size = 370; }, 0,
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new Rig per case, since setup edits the fields before run reads them and the log counts
    // must start from zero.
    Rig rig;
    k.setup(rig);
    rig.run([&](Rig::Ctx& c) {
      EXPECT_EQ(pk::smu8_hwmgr_backend_init(&c.h), k.rc);
      if (k.rc) {
        // Nothing of a failed init stays behind.
        EXPECT_EQ(c.h.backend, nullptr);
        EXPECT_EQ(c.h.vddc_dep_on_dal_pwrl, nullptr);
      } else {
        EXPECT_EQ(c.d()->htc_tmp_lmt, 203);
        EXPECT_EQ(c.d()->htc_hyst_lmt, 5);
        EXPECT_EQ(c.d()->nb_dpm_enable, 0u);
        // Without northbridge DPM the low clock takes the value of the high one, so 93300 is
        // expected although the table says 66700.
        EXPECT_EQ(c.d()->nbp_memory_clock[1], 93300u);
      }
    });
    if (k.line) {
      // A refusal logs two lines, the specific reason and the general failure, and each must
      // appear once. The log is read after run has returned.
      EXPECT_EQ(rig.count(k.line), 1u);
      EXPECT_EQ(rig.count("smu8_get_system_info_data failed"), 1u);
    }
  }
}

// The core's init and teardown with this back end and the version-0 parser.
TEST(PkSmu8Hwmgr, the_core_brings_dpm_up_and_down_through_this_back_end) {
  Rig rig;
  rig.parsed_tables = true;
  // Three levels here, not the four of Tables. Clock-info bytes past the end therefore give 40000
  // in the states below.
  rig.vezerivir.vddc_sclk = {{20000, 40}, {30000, 36}, {40000, 32}};
  rig.smu.feature_status = pk::SMU8_FEATURE_SCLK_DPM;   // the firmware reports DPM running
  rig.run([&](Rig::Ctx& c) {
    pk::smu8_init_function_pointers(&c.h);
    c.h.pp_table_upload_pending = true;
    ASSERT_EQ(pk::hwmgr_hw_init(&c.h), 0);
    EXPECT_TRUE(c.h.pm_en);
    ASSERT_EQ(c.h.num_ps, 3u);
    ASSERT_NE(c.h.boot_ps, nullptr);
    // The boot state is the boot level; the others take their levels from
    // the clock-info entries (first bytes 0x00, 0x10, ...: entry 0, then the
    // table's last).
    auto hw = [&](u32 i) {
      // The states lie back to back at a distance of ps_size, which includes the back end's part.
      // Indexing as an array of pp_power_state would use the wrong stride, so the address is
      // computed in bytes.
      auto* ps = reinterpret_cast<pk::pp_power_state*>(reinterpret_cast<uint8_t*>(c.h.ps) + i * c.h.ps_size);
      return reinterpret_cast<const pk::smu8_power_state*>(&ps->hardware);
    };
    EXPECT_EQ(hw(0)->magic, pk::SMU8_POWER_STATE_MAGIC);
    EXPECT_EQ(hw(0)->level, 1u);
    EXPECT_EQ(hw(0)->levels[0].engine_clock, 35000u);
    EXPECT_EQ(hw(1)->level, 2u);
    EXPECT_EQ(hw(1)->levels[0].engine_clock, 20000u);
    EXPECT_EQ(hw(1)->levels[1].engine_clock, 40000u);
    EXPECT_EQ(hw(2)->levels[0].engine_clock, 40000u);
    EXPECT_EQ(hw(2)->levels[1].engine_clock, 40000u);
    // The video clocks are taken over from the general state into the back end's record; a later
    // test shows the same with 111 and 222.
    EXPECT_EQ(hw(2)->uvd_vclk, 40000u);
    EXPECT_EQ(hw(2)->uvd_dclk, 30000u);
    // Engine-clock rows are 12 bytes with the clock at offset 8, so row 2 has its clock at 32.
    EXPECT_EQ(be32(rig.smu.received_clock_table, 12 * 2 + 8), 40000u);
    EXPECT_EQ(c.smc(r::ixSMU8_DPM_CONTROL), r::SMU8_DPM_CONTROL_ENABLE);
    bool sclk_dpm = false;
    // The core sends other messages around this one, so the loop looks for the exact pair anywhere
    // in the trace. The mask 0x80000 is the engine-clock DPM feature.
    for (const auto& m : c.msgs()) sclk_dpm |= m == std::pair<uint16_t, u32>{pk::SMU8_MSG_EnableFeatures, 0x80000};
    EXPECT_TRUE(sclk_dpm);

    // A display change switches states through the back end.
    c.clear();
    ASSERT_EQ(pk::hwmgr_handle_task(&c.h, orv::ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE, nullptr), 0);
    bool watermark = false;
    for (const auto& m : c.msgs()) watermark |= m.first == pk::SMU8_MSG_SetSclkWatermark;
    EXPECT_TRUE(watermark);
    // The state switch turned northbridge DPM on. The shutdown below sends the 0x800 disable
    // because of this flag.
    EXPECT_EQ(c.d()->is_nb_dpm_enabled, 1u);

    c.clear();
    ASSERT_EQ(pk::hwmgr_hw_fini(&c.h), 0);
    EXPECT_EQ(c.h.backend, nullptr);
    EXPECT_EQ(c.smc(r::ixSMU8_DPM_CONTROL), 0u);
    bool nb_off = false;
    for (const auto& m : c.msgs()) nb_off |= m == std::pair<uint16_t, u32>{pk::SMU8_MSG_DisableFeatures, 0x800};
    EXPECT_TRUE(nb_off);
  });
}

// --- Setup --------------------------------------------------------------------------

TEST(PkSmu8Hwmgr, setup_fills_the_clock_table_and_learns_the_level_limits) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    // Requests the upload, because the checks below read the table the SMU received.
    c.h.pp_table_upload_pending = true;
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    const std::vector<uint8_t>& t = rig.smu.received_clock_table;
    ASSERT_EQ(t.size(), 744u);
    // Engine-clock levels: VDDC and VDDGFX indexes, divider, clock.
    EXPECT_EQ(t[0], 40);
    EXPECT_EQ(t[1], 41);
    EXPECT_EQ(t[2], 7);
    EXPECT_EQ(be32(t, 8), 20000u);
    EXPECT_EQ(t[3], 0xEE);   // bytes the back end does not own keep the SMU's
    EXPECT_EQ(t[12 * 2 + 1], 0);   // past the VDDGFX table
    EXPECT_EQ(t[12 * 2 + 0], 32);
    EXPECT_EQ(be32(t, 12 * 3 + 8), 50000u);
    // Row 4 is past the four engine-clock levels. Its owned bytes must be written as 0 and not
    // left at the filler, or the SMU would keep stale levels.
    EXPECT_EQ(t[12 * 4 + 0], 0);
    EXPECT_EQ(t[12 * 4 + 2], 0);
    EXPECT_EQ(be32(t, 12 * 4 + 8), 0u);
    struct Domain {
      // Byte offset of the domain's first row. The domains start 128 bytes apart and the eight
      // rows of 12 bytes take up 96 of them.
      u32 at;
      std::vector<u32> clocks;
      u32 v0;
    };
    // The UVD table feeds two domains, VCLK at 360 and DCLK at 488, and both carry the same
    // voltage indexes from 20. VCE is at 232 and ACP at 616.
    for (const Domain& dom : {Domain{232, {15000, 25000}, 30}, Domain{360, {10000, 20000, 30000}, 20},
                              Domain{488, {11000, 21000, 31000}, 20}, Domain{616, {5000, 6000, 7000}, 50}}) {
      SCOPED_TRACE(dom.at);
      for (u32 i = 0; i < 8; i++) {
        const size_t l = dom.at + 12 * i;
        const bool in = i < dom.clocks.size();
        // Byte 0 holds the VDDC index in engine-clock rows, but in these domains setup leaves it
        // as the SMU gave it.
        EXPECT_EQ(t[l + 0], 0xEE) << i;
        EXPECT_EQ(t[l + 1], in ? dom.v0 + i : 0) << i;
        EXPECT_EQ(t[l + 2], in ? 7 : 0) << i;
        EXPECT_EQ(be32(t, l + 8), in ? dom.clocks[i] : 0) << i;
      }
    }
    pk::smu8_hwmgr* d = c.d();
    EXPECT_EQ(d->max_sclk_level, 3u);
    // Both minimums start at the first table entry. Both maximums are entry 2, the highest level
    // the SMU reported, and not the table's last clock.
    EXPECT_EQ(d->sclk_dpm.soft_min_clk, 20000u);
    EXPECT_EQ(d->sclk_dpm.hard_min_clk, 20000u);
    EXPECT_EQ(d->sclk_dpm.soft_max_clk, 40000u);
    EXPECT_EQ(d->sclk_dpm.hard_max_clk, 40000u);
    EXPECT_EQ(d->uvd_dpm.soft_max_clk, 20000u);
    // UVD starts with no hard minimum, unlike the engine clock, whose hard minimum is the first
    // level.
    EXPECT_EQ(d->uvd_dpm.hard_min_clk, 0u);
    EXPECT_EQ(d->vce_dpm.hard_max_clk, 25000u);   // reported level beyond the table: the last
    EXPECT_EQ(d->acp_dpm.soft_max_clk, 7000u);
    EXPECT_FALSE(d->uvd_power_gated);
    EXPECT_FALSE(d->vce_power_gated);
    EXPECT_TRUE(d->acp_power_gated);
    const Msgs m = c.msgs();
    // Guards the arithmetic below: with fewer than five messages the iterator would start before
    // the trace and m.size() - 5 would wrap.
    ASSERT_GE(m.size(), 5u);
    const Msgs tail(m.end() - 5, m.end());
    // The expected arguments are copied from the trace itself, so this checks just the ids and
    // their order. These messages take no parameter, and the argument register may hold an older
    // value.
    EXPECT_EQ(tail, (Msgs{{pk::SMU8_MSG_GetMaxSclkLevel, m[m.size() - 5].second},
                          {pk::SMU8_MSG_GetMaxUvdLevel, m[m.size() - 4].second},
                          {pk::SMU8_MSG_GetMaxEclkLevel, m[m.size() - 3].second},
                          {pk::SMU8_MSG_GetMaxAclkLevel, m[m.size() - 2].second},
                          {pk::SMU8_MSG_AcpPowerOff, m[m.size() - 1].second}}));

    // The level count is asked once.
    c.clear();
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    for (const auto& x : c.msgs()) EXPECT_NE(x.first, pk::SMU8_MSG_GetMaxSclkLevel);
  });
}

TEST(PkSmu8Hwmgr, setup_refusals) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> setup;
    bool pending;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"nine engine-clock levels",
       [](Rig& r) {
         // Five more on top of the four defaults make nine, one above the eight rows a domain has.
         for (u32 i = 0; i < 5; i++) r.tables.sclk.push_back({60000 + i, 20});
       },
       true, "Dependency table entry exceeds max limit!"},
      {"nine ACP levels", [](Rig& r) { r.tables.acp.resize(9, 8000); }, true, "Dependency table entry exceeds max limit!"},
      {"nine UVD levels", [](Rig& r) { r.tables.uvd.resize(9, {8000, 8000}); }, true,
       "Dependency table entry exceeds max limit!"},
      {"no clock table from the SMU", [](Rig& r) { r.start_smu = false; }, true, "Fail to get clock table from SMU!"},
      {"no UVD table", [](Rig& r) { r.tables.no_uvd = true; }, false, nullptr},
      {"no VCE levels", [](Rig& r) { r.tables.vce.clear(); }, false, nullptr},
      {"no engine-clock levels", [](Rig& r) { r.tables.sclk.clear(); }, false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig rig;
    k.setup(rig);
    rig.run([&](Rig::Ctx& c) {
      ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
      // The cases with a missing or empty table run with no upload pending and must still fail, so
      // the dependency tables are checked independently of the upload.
      c.h.pp_table_upload_pending = k.pending;
      c.clear();
      EXPECT_EQ(pk::smu8_setup_asic_task(&c.h), -22);
      // Nothing reached the SMU's clock table, and ACP stays as it was.
      EXPECT_TRUE(rig.smu.received_clock_table.empty());
      for (const auto& x : c.msgs()) {
        EXPECT_NE(x.first, pk::SMU8_MSG_ClkTableToSmu);
        EXPECT_NE(x.first, pk::SMU8_MSG_AcpPowerOff);
      }
    });
    if (k.line) EXPECT_EQ(rig.count(k.line), 1u);
  }
}

// Eight levels per domain fit the clock table; an SMU with one engine-clock
// level keeps the maximum at the first clock.
TEST(PkSmu8Hwmgr, eight_levels_fit_and_one_sclk_level_is_the_first) {
  Rig rig;
  rig.tables.sclk = {{20000, 40}, {21000, 40}, {22000, 40}, {23000, 40}, {24000, 40}, {25000, 40}, {26000, 40}, {27000, 40}};
  rig.tables.gfx = rig.tables.sclk;
  rig.tables.acp.resize(8, 9000);
  rig.tables.vce.resize(8, 9000);
  rig.tables.uvd.resize(8, {9000, 9000});
  // A reply of 0 is a valid answer and means one level, index 0. The count becomes 1 and the
  // maximum is the first clock, 20000, even though the table has eight.
  rig.smu.replies[pk::SMU8_MSG_GetMaxSclkLevel] = 0;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    c.h.pp_table_upload_pending = true;
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    // Row 7 is the last that fits; its clock lies at 84 + 8 = 92.
    EXPECT_EQ(be32(rig.smu.received_clock_table, 12 * 7 + 8), 27000u);
    EXPECT_EQ(c.d()->max_sclk_level, 1u);
    EXPECT_EQ(c.d()->sclk_dpm.soft_max_clk, 20000u);
  });
}

TEST(PkSmu8Hwmgr, a_level_query_that_is_never_answered_stops_setup) {
  Rig rig;
  rig.smu.never_answer.insert(pk::SMU8_MSG_GetMaxEclkLevel);
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    // The queries go out in the order engine clock, UVD, VCE, ACP. The third fails here, so setup
    // must return at once, before the ACP query and before ACP is powered off.
    EXPECT_NE(pk::smu8_setup_asic_task(&c.h), 0);
    for (const auto& x : c.msgs()) {
      EXPECT_NE(x.first, pk::SMU8_MSG_GetMaxAclkLevel);
      EXPECT_NE(x.first, pk::SMU8_MSG_AcpPowerOff);
    }
  });
}

// --- DPM start and stop -------------------------------------------------------------

TEST(PkSmu8Hwmgr, dpm_start_and_stop) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    // Setup has not run, so the limits come from the boot clock and not from the SMU's level
    // count.
    ASSERT_EQ(pk::smu8_enable_dpm_tasks(&c.h), 0);
    EXPECT_EQ(c.smc(r::ixSMU8_DPM_CONTROL), r::SMU8_DPM_CONTROL_ENABLE);
    EXPECT_EQ(c.d()->dpm_flags, pk::SMU8_DPM_SCLK);
    // Boot clock 35000: first level at least it is 2, last at most it is 1.
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_EnableFeatures, 0x80000},
                              {pk::SMU8_MSG_SetSclkSoftMin, 2},
                              {pk::SMU8_MSG_SetSclkSoftMax, 1}}));
    // The limits keep the exact boot clock. Rounding to a table level happens only in the index
    // that is sent.
    EXPECT_EQ(c.d()->sclk_dpm.soft_min_clk, 35000u);
    EXPECT_EQ(c.d()->sclk_dpm.soft_max_clk, 35000u);

    // Set by hand, since no state switch has run that would turn northbridge DPM on.
    c.d()->is_nb_dpm_enabled = 1;
    c.clear();
    ASSERT_EQ(pk::smu8_disable_dpm_tasks(&c.h), 0);
    EXPECT_EQ(c.smc(r::ixSMU8_DPM_CONTROL), 0u);
    // The memory request comes ahead of the 0x800 disable: smu8_set_low_memory_pstate sends
    // nothing once is_nb_dpm_enabled is 0. Engine-clock DPM goes last.
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_AllowLowMemoryPstate, 1},
                              {pk::SMU8_MSG_DisableFeatures, 0x800},
                              {pk::SMU8_MSG_DisableFeatures, 0x80000}}));
    EXPECT_EQ(c.d()->is_nb_dpm_enabled, 0u);
    EXPECT_EQ(c.d()->dpm_flags, 0u);
    // A second stop has nothing left to switch off.
    c.clear();
    ASSERT_EQ(pk::smu8_disable_dpm_tasks(&c.h), 0);
    EXPECT_TRUE(c.msgs().empty());

    // Power-off resets the CPU coordination state.
    pk::smu8_store_cc6_data(&c.h, 77, true, true, true);
    c.d()->is_nb_dpm_enabled = 1;
    ASSERT_EQ(pk::smu8_power_off_asic(&c.h), 0);
    const pk::smu8_cc6_settings& s = c.d()->cc6_settings;
    EXPECT_FALSE(s.cc6_setting_changed);
    EXPECT_EQ(s.cpu_pstate_separation_time, 0u);
    EXPECT_FALSE(s.cpu_cc6_disable);
    EXPECT_FALSE(s.cpu_pstate_disable);
    EXPECT_EQ(c.d()->is_nb_dpm_enabled, 0u);
  });
}

TEST(PkSmu8Hwmgr, a_failed_feature_switch_fails_the_start_with_the_flag_set) {
  Rig rig;
  rig.smu.never_answer.insert(pk::SMU8_MSG_EnableFeatures);
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    EXPECT_EQ(pk::smu8_enable_dpm_tasks(&c.h), -22);
    // The flag is set before the SMU has confirmed the feature. After a failure it therefore says
    // that the start was attempted, not that DPM is running.
    EXPECT_EQ(c.d()->dpm_flags & pk::SMU8_DPM_SCLK, pk::SMU8_DPM_SCLK);
    // The soft limits are not sent once the feature switch has failed.
    EXPECT_EQ(c.msgs().size(), 1u);
  });
}

// --- Levels -------------------------------------------------------------------------

TEST(PkSmu8Hwmgr, forced_levels_send_the_limits_as_level_indexes) {
  struct Case {
    // The order within sent matters, because the traces are compared as sequences: the low levels
    // send the maximum first, the high levels the minimum. Manual and the lowest-memory-clock
    // profile succeed without a message.
    u32 level;
    Msgs sent;
  };
  // Limits as setup leaves them: soft min 20000 (index 0), soft max 40000 (index 2).
  const std::vector<Case> cases = {
      {pk::PP_LEVEL_AUTO, {{pk::SMU8_MSG_SetSclkSoftMin, 0}, {pk::SMU8_MSG_SetSclkSoftMax, 2}}},
      {pk::PP_LEVEL_LOW, {{pk::SMU8_MSG_SetSclkSoftMax, 0}, {pk::SMU8_MSG_SetSclkSoftMin, 0}}},
      {pk::PP_LEVEL_PROFILE_STANDARD, {{pk::SMU8_MSG_SetSclkSoftMax, 0}, {pk::SMU8_MSG_SetSclkSoftMin, 0}}},
      {pk::PP_LEVEL_PROFILE_MIN_SCLK, {{pk::SMU8_MSG_SetSclkSoftMax, 0}, {pk::SMU8_MSG_SetSclkSoftMin, 0}}},
      {pk::PP_LEVEL_HIGH, {{pk::SMU8_MSG_SetSclkSoftMin, 2}, {pk::SMU8_MSG_SetSclkSoftMax, 2}}},
      {pk::PP_LEVEL_PROFILE_PEAK, {{pk::SMU8_MSG_SetSclkSoftMin, 2}, {pk::SMU8_MSG_SetSclkSoftMax, 2}}},
      {pk::PP_LEVEL_MANUAL, {}},
      {pk::PP_LEVEL_PROFILE_MIN_MCLK, {}},
  };
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    for (const Case& k : cases) {
      c.clear();
      // Marker values, so that the AUTO case can show it wrote both fields: the first engine
      // clock, 20000, and 0 for memory.
      c.h.pstate_sclk = 1;
      c.h.pstate_mclk = 1;
      EXPECT_EQ(pk::smu8_dpm_force_dpm_level(&c.h, k.level), 0) << k.level;
      EXPECT_EQ(c.msgs(), k.sent) << k.level;
      if (k.level == pk::PP_LEVEL_AUTO) {
        EXPECT_EQ(c.h.pstate_sclk, 20000u);
        EXPECT_EQ(c.h.pstate_mclk, 0u);
      }
    }
    // Between two levels: the soft minimum goes up, the maximum down.
    c.d()->sclk_dpm.soft_min_clk = 25000;
    c.d()->sclk_dpm.soft_max_clk = 45000;
    c.clear();
    pk::smu8_dpm_force_dpm_level(&c.h, pk::PP_LEVEL_LOW);
    // With the limit at 25000, the maximum is the last level not above it, index 0 (20000), and
    // the minimum is the first level not below it, index 1 (30000).
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_SetSclkSoftMax, 0}, {pk::SMU8_MSG_SetSclkSoftMin, 1}}));
    c.clear();
    pk::smu8_dpm_force_dpm_level(&c.h, pk::PP_LEVEL_HIGH);
    // For 45000 the first level not below it is index 3 (50000) and the last not above it is index
    // 2 (40000).
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_SetSclkSoftMin, 3}, {pk::SMU8_MSG_SetSclkSoftMax, 2}}));
  });
}

TEST(PkSmu8Hwmgr, auto_without_engine_clock_levels_fails) {
  Rig rig;
  // The table still exists but has a count of 0, so there is no entry from which to take a minimum
  // or to which a mask could be clamped.
  rig.tables.sclk.clear();
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    EXPECT_EQ(pk::smu8_dpm_force_dpm_level(&c.h, pk::PP_LEVEL_AUTO), -22);
    EXPECT_EQ(pk::smu8_force_clock_level(&c.h, 0, 1), -22);
    EXPECT_TRUE(c.msgs().empty());
  });
}

TEST(PkSmu8Hwmgr, a_level_mask_becomes_the_soft_limits) {
  struct Case {
    // Type 0 is the engine clock, with bit n standing for level n. The lowest set bit gives the
    // soft minimum and the highest the soft maximum: 0x9 gives 0 and 3, and the gap between them
    // is not excluded. For 0xF0 the bits are 4 and 7, both clamped to the last level, 3. An empty
    // mask is refused, and the memory clock is accepted without effect.
    u32 type, mask;
    int rc;
    Msgs sent;
  };
  const std::vector<Case> cases = {
      {0, 0x2, 0, {{pk::SMU8_MSG_SetSclkSoftMin, 1}, {pk::SMU8_MSG_SetSclkSoftMax, 1}}},
      {0, 0x6, 0, {{pk::SMU8_MSG_SetSclkSoftMin, 1}, {pk::SMU8_MSG_SetSclkSoftMax, 2}}},
      {0, 0x9, 0, {{pk::SMU8_MSG_SetSclkSoftMin, 0}, {pk::SMU8_MSG_SetSclkSoftMax, 3}}},
      {0, 0xF0, 0, {{pk::SMU8_MSG_SetSclkSoftMin, 3}, {pk::SMU8_MSG_SetSclkSoftMax, 3}}},   // past the last
      {0, 0, -22, {}},
      {1, 0x3, 0, {}},
  };
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    // No setup here: the clamp follows the four entries of the dependency table, not the SMU's
    // level count.
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    for (const Case& k : cases) {
      c.clear();
      EXPECT_EQ(pk::smu8_force_clock_level(&c.h, k.type, k.mask), k.rc) << k.mask;
      EXPECT_EQ(c.msgs(), k.sent) << k.type << " " << k.mask;
    }
  });
}

// --- Power states -------------------------------------------------------------------

TEST(PkSmu8Hwmgr, the_adjustment_rules_pick_the_northbridge_action) {
  struct Case {
    u32 current_action;
    u32 min_mclk, displays;
    bool stable;
    // The action depends on the need and on what the current state did. A new need gives
    // FORCE_HIGH, a need that ends after FORCE_HIGH gives CANCEL_FORCE_HIGH, and an unchanged
    // situation gives KEEP. In the stable case the need is the AC memory clock, 93300, which is
    // above 66700.
    u32 want;
  };
  // nbp low clock 66700: a need above it, or three displays, is "high".
  const std::vector<Case> cases = {
      {pk::SMU8_ACTION_KEEP, 0, 1, false, pk::SMU8_ACTION_KEEP},
      {pk::SMU8_ACTION_KEEP, 66700, 1, false, pk::SMU8_ACTION_KEEP},
      {pk::SMU8_ACTION_KEEP, 66701, 1, false, pk::SMU8_ACTION_FORCE_HIGH},
      {pk::SMU8_ACTION_KEEP, 0, 3, false, pk::SMU8_ACTION_FORCE_HIGH},
      {pk::SMU8_ACTION_KEEP, 0, 2, false, pk::SMU8_ACTION_KEEP},
      {pk::SMU8_ACTION_CANCEL_FORCE_HIGH, 0, 3, false, pk::SMU8_ACTION_FORCE_HIGH},
      {pk::SMU8_ACTION_FORCE_HIGH, 0, 1, false, pk::SMU8_ACTION_CANCEL_FORCE_HIGH},
      {pk::SMU8_ACTION_FORCE_HIGH, 70000, 1, false, pk::SMU8_ACTION_KEEP},
      {pk::SMU8_ACTION_KEEP, 0, 1, true, pk::SMU8_ACTION_FORCE_HIGH},   // stable: the AC memory clock
  };
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    for (const Case& k : cases) {
      State cur({}, k.current_action), req({}, 0);
      c.h.display_config->min_memory_clock = k.min_mclk;
      c.h.display_config->num_display = k.displays;
      // The capability outlives a case, so it has to be set or cleared each time, just as both
      // display fields are rewritten.
      if (k.stable)
        pk::phm_cap_set(&c.h, pk::phm_cap_stable_pstate);
      else
        pk::phm_cap_unset(&c.h, pk::phm_cap_stable_pstate);
      EXPECT_EQ(pk::smu8_apply_state_adjust_rules(&c.h, req.ps(), cur.ps()), 0);
      EXPECT_EQ(req.hw()->action, k.want) << k.current_action << " " << k.min_mclk << " " << k.displays;
    }
    // The profile levels only hold the northbridge high and keep the action.
    c.d()->is_nb_dpm_enabled = 1;
    for (auto [level, lock] : {std::pair{pk::PP_LEVEL_PROFILE_PEAK, 0u}, std::pair{pk::PP_LEVEL_PROFILE_STANDARD, 1u}}) {
      c.h.request_dpm_level = level;
      // Three displays would give FORCE_HIGH under the normal rules. Getting KEEP shows that the
      // profile levels bypass them.
      c.h.display_config->num_display = 3;
      State cur({}, pk::SMU8_ACTION_KEEP), req({}, 0);
      c.clear();
      EXPECT_EQ(pk::smu8_apply_state_adjust_rules(&c.h, req.ps(), cur.ps()), 0);
      EXPECT_EQ(req.hw()->action, pk::SMU8_ACTION_KEEP);
      EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_DisallowLowMemoryPstate, lock}}));
    }
    State good, bad;
    // A foreign marker in either of the two states must be refused, so both argument positions are
    // tried.
    bad.hw()->magic = 0x20130307;
    EXPECT_EQ(pk::smu8_apply_state_adjust_rules(&c.h, bad.ps(), good.ps()), -22);
    EXPECT_EQ(pk::smu8_apply_state_adjust_rules(&c.h, good.ps(), bad.ps()), -22);
  });
}

TEST(PkSmu8Hwmgr, a_state_switch_sends_the_limits_and_steers_the_northbridge) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    c.h.display_config->min_engine_clock = 30000;
    // With no self-refresh minimum given, the deep-sleep message falls back to 800. The second
    // pass sets 1234 and expects that value unchanged.
    c.h.display_config->min_engine_clock_in_sr = 0;
    pk::phm_cap_set(&c.h, pk::phm_cap_sclk_deep_sleep);
    State cur, next({}, pk::SMU8_ACTION_FORCE_HIGH);
    // Holds pointers into cur and next, so later edits of next's action or magic take effect
    // without building the input again.
    pk::phm_set_power_state_input in{&cur.ps()->hardware, &next.ps()->hardware};
    c.clear();
    ASSERT_EQ(pk::smu8_set_power_state_tasks(&c.h, &in), 0);
    // The minimum of 30000 is level index 1. The watermark is the soft maximum as a clock, 40000,
    // not as an index. Northbridge DPM must be on before the low memory state is disallowed, hence
    // the last two in this order.
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_SetSclkHardMin, 1},
                              {pk::SMU8_MSG_SetMinDeepSleepSclk, 800},
                              {pk::SMU8_MSG_SetSclkWatermark, 40000},
                              {pk::SMU8_MSG_EnableFeatures, 0x800},
                              {pk::SMU8_MSG_DisallowLowMemoryPstate, 0}}));
    EXPECT_EQ(c.d()->is_nb_dpm_enabled, 1u);
    EXPECT_EQ(c.d()->sclk_dpm.hard_min_clk, 30000u);

    // Second pass: same hard minimum, northbridge DPM already on; stable
    // state pins the engine clock at 75% of the AC memory clock.
    pk::phm_cap_set(&c.h, pk::phm_cap_stable_pstate);
    c.h.display_config->min_engine_clock_in_sr = 1234;
    // The last argument is the northbridge switch lock. It becomes the parameter of the
    // memory-state messages, which is why the steps below expect 1 where the first pass had 0.
    pk::smu8_store_cc6_data(&c.h, 0, false, false, true);
    struct Step {
      u32 action;
      Msgs nb;
    };
    for (const Step& s : {Step{pk::SMU8_ACTION_CANCEL_FORCE_HIGH, {{pk::SMU8_MSG_AllowLowMemoryPstate, 1}}},
                          Step{pk::SMU8_ACTION_KEEP, {{pk::SMU8_MSG_DisallowLowMemoryPstate, 1}}}}) {
      next.hw()->action = s.action;
      c.clear();
      ASSERT_EQ(pk::smu8_set_power_state_tasks(&c.h, &in), 0);
      // The pinned clock is 93300 * 75 / 100 = 69975. The search for a minimum finds no level that
      // high and ends at 4, the number of entries; the search for a maximum stops at 3. No hard
      // minimum is sent, since it is still 30000.
      Msgs want{{pk::SMU8_MSG_SetSclkSoftMin, 4},   // 69975 is past every level
                {pk::SMU8_MSG_SetSclkSoftMax, 3},
                {pk::SMU8_MSG_SetMinDeepSleepSclk, 1234},
                {pk::SMU8_MSG_SetSclkWatermark, 69975}};
      want.insert(want.end(), s.nb.begin(), s.nb.end());
      EXPECT_EQ(c.msgs(), want) << s.action;
    }
    // Without the lock a state of another back end lets the northbridge go low.
    pk::smu8_store_cc6_data(&c.h, 0, false, false, false);
    next.hw()->magic = 1;
    c.clear();
    ASSERT_EQ(pk::smu8_set_power_state_tasks(&c.h, &in), 0);
    EXPECT_EQ(c.msgs().back(), (std::pair<uint16_t, u32>{pk::SMU8_MSG_AllowLowMemoryPstate, 0}));
  });
}

TEST(PkSmu8Hwmgr, a_board_without_northbridge_dpm_is_never_steered) {
  Rig rig;
  rig.info.flags = 0;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    for (u32 action : {pk::SMU8_ACTION_FORCE_HIGH, pk::SMU8_ACTION_CANCEL_FORCE_HIGH, pk::SMU8_ACTION_KEEP}) {
      State cur, next({}, action);
      pk::phm_set_power_state_input in{&cur.ps()->hardware, &next.ps()->hardware};
      c.clear();
      ASSERT_EQ(pk::smu8_set_power_state_tasks(&c.h, &in), 0);
      for (const auto& x : c.msgs()) {
        EXPECT_NE(x.first, pk::SMU8_MSG_AllowLowMemoryPstate);
        EXPECT_NE(x.first, pk::SMU8_MSG_DisallowLowMemoryPstate);
      }
    }
    // The memory-clock listing shows the one clock twice.
    char buf[4096];
    c.set_smc(r::ixSMU8_CURRENT_PROFILE_INDEX, 1u << 8);
    const int n = pk::smu8_print_clock_levels(&c.h, 1, buf);
    EXPECT_EQ(std::string(buf, size_t(n)), "0: 933Mhz \n1: 933Mhz *\n");
  });
}

TEST(PkSmu8Hwmgr, a_failed_northbridge_switch_fails_the_state_switch) {
  Rig rig;
  rig.smu.never_answer.insert(pk::SMU8_MSG_EnableFeatures);
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    State cur, next({}, pk::SMU8_ACTION_FORCE_HIGH);
    pk::phm_set_power_state_input in{&cur.ps()->hardware, &next.ps()->hardware};
    EXPECT_NE(pk::smu8_set_power_state_tasks(&c.h, &in), 0);
    // This flag is set only after the feature switch succeeded, unlike the engine-clock bit in
    // dpm_flags. A failed switch therefore leaves northbridge DPM marked off and the memory
    // request is not sent.
    EXPECT_EQ(c.d()->is_nb_dpm_enabled, 0u);
    EXPECT_NE(c.msgs().back().first, pk::SMU8_MSG_DisallowLowMemoryPstate);
  });
}

TEST(PkSmu8Hwmgr, state_entries_take_their_levels_from_the_clock_info_bytes) {
  Rig rig;
  // Entries 4 to 8 get 60000 to 100000. The ninth, 100000, must not turn up in the cases below:
  // bytes 8 and 0xFF are limited to index 7, which is 90000.
  for (u32 i = 0; i < 5; i++) rig.tables.sclk.push_back({60000 + 10000 * i, 20 - i});   // nine levels
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    State s;
    struct Case {
      // The slot to fill in the state. Slots run from 0 to 7, so 8 is refused before anything is
      // written.
      unsigned index;
      uint8_t byte;
      int rc;
      u32 clock;
    };
    for (const Case& k : {Case{0, 1, 0, 30000}, Case{1, 7, 0, 90000}, Case{2, 8, 0, 90000}, Case{3, 0xFF, 0, 90000},
                          Case{8, 0, -22, 0}}) {
      const int rc = pk::smu8_get_clock_info(&c.h, &s.ps()->hardware, k.index, &k.byte);
      EXPECT_EQ(rc, k.rc) << k.index;
      if (rc) continue;
      EXPECT_EQ(s.hw()->levels[k.index].engine_clock, k.clock) << k.index;
      // The level count follows the index just written, so the entries must be read in ascending
      // order for the count to end up right.
      EXPECT_EQ(s.hw()->level, k.index + 1);
      EXPECT_EQ(s.hw()->levels[k.index].ds_divider_index, 0);
    }
    EXPECT_EQ(s.hw()->levels[0].vddc_index, 36);
    pk::phm_cap_set(&c.h, pk::phm_cap_sclk_deep_sleep);
    const uint8_t zero = 0;
    ASSERT_EQ(pk::smu8_get_clock_info(&c.h, &s.ps()->hardware, 0, &zero), 0);
    // Both sleep dividers become 5 when the deep-sleep capability is on; without it they are 0, as
    // the loop above checked.
    EXPECT_EQ(s.hw()->levels[0].ds_divider_index, 5);
    EXPECT_EQ(s.hw()->levels[0].ss_divider_index, 5);
    State other;
    other.hw()->magic = 0;
    EXPECT_EQ(pk::smu8_get_clock_info(&c.h, &other.ps()->hardware, 0, &zero), -22);

    // The boot state is the boot level alone.
    ASSERT_EQ(pk::smu8_dpm_patch_boot_state(&c.h, &s.ps()->hardware), 0);
    // The count drops from the value left by the earlier calls to 1, so old levels in the record
    // no longer take part.
    EXPECT_EQ(s.hw()->level, 1u);
    EXPECT_EQ(s.hw()->levels[0].engine_clock, 35000u);
    EXPECT_EQ(s.hw()->levels[0].vddc_index, 0x34);
    EXPECT_EQ(pk::smu8_dpm_patch_boot_state(&c.h, &other.ps()->hardware), -22);

    // Without a VezerIvir table there are no entries.
    EXPECT_EQ(pk::smu8_dpm_get_num_of_pp_table_entries(&c.h), 0);
    State e;
    e.ps()->uvd_vclk = 111;
    e.ps()->uvd_dclk = 222;
    e.hw()->magic = 0;
    // The call fails for lack of an entry, yet the marker and the video clocks have been filled in
    // by then. A non-zero result does not mean the record was left untouched.
    EXPECT_NE(pk::smu8_dpm_get_pp_table_entry(&c.h, 0, e.ps()), 0);
    EXPECT_EQ(e.hw()->magic, pk::SMU8_POWER_STATE_MAGIC);
    EXPECT_EQ(e.hw()->uvd_vclk, 111u);
    EXPECT_EQ(e.hw()->uvd_dclk, 222u);
    EXPECT_EQ(pk::smu8_dpm_get_pp_table_entry(&c.h, 0, nullptr), -22);
  });
}

// --- Power islands ------------------------------------------------------------------

TEST(PkSmu8Hwmgr, power_islands_and_multimedia_dpm) {
  struct Case {
    const char* name;
    // The first decides whether the island itself may be switched; the second, whether ungating
    // asks for the highest level.
    bool pg_cap, stable;
    std::function<void(pk::pp_hwmgr*)> act;
    Msgs sent;
  };
  using M = std::pair<uint16_t, u32>;
  (void)sizeof(M);
  // Gating stops the DPM feature first and then cuts power; ungating restores power first and then
  // starts the feature. Without the gating capability the power message is left out and the
  // feature is still switched. In the stable state the hard minimum is the last table level, index
  // 2 of three for UVD and index 1 of two for VCE.
  const std::vector<Case> cases = {
      {"uvd gate", true, false, [](pk::pp_hwmgr* h) { pk::smu8_dpm_powergate_uvd(h, true); },
       {{pk::SMU8_MSG_DisableFeatures, 0x10000}, {pk::SMU8_MSG_UvdPowerOff, 0}}},
      {"uvd gate without the cap", false, false, [](pk::pp_hwmgr* h) { pk::smu8_dpm_powergate_uvd(h, true); },
       {{pk::SMU8_MSG_DisableFeatures, 0x10000}}},
      {"uvd ungate", true, false, [](pk::pp_hwmgr* h) { pk::smu8_dpm_powergate_uvd(h, false); },
       {{pk::SMU8_MSG_UvdPowerOn, 0}, {pk::SMU8_MSG_EnableFeatures, 0x10000}}},
      {"uvd ungate stable", false, true, [](pk::pp_hwmgr* h) { pk::smu8_dpm_powergate_uvd(h, false); },
       {{pk::SMU8_MSG_SetUvdHardMin, 2}, {pk::SMU8_MSG_EnableFeatures, 0x10000}}},
      {"vce gate", true, false, [](pk::pp_hwmgr* h) { pk::smu8_dpm_powergate_vce(h, true); },
       {{pk::SMU8_MSG_DisableFeatures, 0x400000}, {pk::SMU8_MSG_VcePowerOff, 0}}},
      {"vce ungate", true, false, [](pk::pp_hwmgr* h) { pk::smu8_dpm_powergate_vce(h, false); },
       {{pk::SMU8_MSG_VcePowerOn, 0},
        {pk::SMU8_MSG_SetEclkHardMin, 0},
        {pk::SMU8_MSG_VceStablePstateOff, 1},
        {pk::SMU8_MSG_EnableFeatures, 0x400000}}},
      {"vce ungate stable", false, true, [](pk::pp_hwmgr* h) { pk::smu8_dpm_powergate_vce(h, false); },
       {{pk::SMU8_MSG_SetEclkHardMin, 1}, {pk::SMU8_MSG_EnableFeatures, 0x400000}}},
      {"powerdown uvd", true, false, [](pk::pp_hwmgr* h) { EXPECT_EQ(pk::smu8_dpm_powerdown_uvd(h), 0); },
       {{pk::SMU8_MSG_UvdPowerOff, 0}}},
      {"powerdown uvd without the cap", false, false,
       [](pk::pp_hwmgr* h) { EXPECT_EQ(pk::smu8_dpm_powerdown_uvd(h), 0); }, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig rig;
    rig.run([&](Rig::Ctx& c) {
      // Must be set before init, because init derives the UVD and VCE gating capabilities from
      // these bits.
      c.h.adev->pg_flags = k.pg_cap ? (1u << 3 | 1u << 4) : 0;
      ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
      if (k.stable) pk::phm_cap_set(&c.h, pk::phm_cap_stable_pstate);
      c.clear();
      k.act(&c.h);
      Msgs got = c.msgs();
      // Messages without a parameter carry whatever the argument register held.
      for (auto& m : got)
        if (m.first == pk::SMU8_MSG_UvdPowerOff || m.first == pk::SMU8_MSG_VcePowerOff ||
            m.first == pk::SMU8_MSG_VcePowerOn)
          m.second = 0;
      EXPECT_EQ(got, k.sent);
    });
  }
}

TEST(PkSmu8Hwmgr, gating_flags_and_their_sensors) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    auto sensor = [&](int s) {
      // A marker that no expected reading uses, so a sensor that returns 0 without writing its
      // value is noticed.
      u32 v = 99;
      int size = 4;
      EXPECT_EQ(pk::smu8_read_sensor(&c.h, s, &v, &size), 0) << s;
      return v;
    };
    // The low bits hold the UVD level, here 2, and bits from 8 the VCE level, here 1. That selects
    // 30000 and 31000 from the UVD table and 25000 from the VCE table.
    c.set_smc(r::ixSMU8_CURRENT_PROFILE_INDEX_2, 2u | 1u << 8);
    EXPECT_EQ(sensor(14), 1u);
    EXPECT_EQ(sensor(4), 30000u);
    EXPECT_EQ(sensor(5), 31000u);
    EXPECT_EQ(sensor(6), 25000u);
    pk::smu8_dpm_powergate_uvd(&c.h, true);
    EXPECT_TRUE(c.d()->uvd_power_gated);
    // The register still holds level 2. The sensors report 0 because the gated flag takes
    // precedence over it, and VCE stays unaffected until it is gated itself.
    EXPECT_EQ(sensor(14), 0u);
    EXPECT_EQ(sensor(4), 0u);
    EXPECT_EQ(sensor(5), 0u);
    EXPECT_EQ(sensor(13), 1u);
    pk::smu8_dpm_powergate_vce(&c.h, true);
    EXPECT_EQ(sensor(13), 0u);
    EXPECT_EQ(sensor(6), 0u);
    pk::smu8_dpm_powergate_uvd(&c.h, false);
    EXPECT_FALSE(c.d()->uvd_power_gated);

    // ACP: setup gated it; only a change is sent, and the flag is setup's.
    c.clear();
    pk::smu8_dpm_powergate_acp(&c.h, true);
    EXPECT_TRUE(c.msgs().empty());
    pk::smu8_dpm_powergate_acp(&c.h, false);
    ASSERT_EQ(c.msgs().size(), 1u);
    EXPECT_EQ(c.msgs()[0].first, pk::SMU8_MSG_AcpPowerOn);
    EXPECT_TRUE(c.d()->acp_power_gated);
  });
}

// --- Reports ------------------------------------------------------------------------

TEST(PkSmu8Hwmgr, sensors) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    struct Case {
      const char* name;
      int sensor;
      std::function<void()> setup;
      int rc;
      u32 value;
    };
    // Returns an action that writes the register later, when its case runs. The register and value
    // are captured by copy, since the parameters are gone by then.
    auto smc = [&](u32 reg, u32 v) { return [&c, reg, v] { c.set_smc(reg, v); }; };
    auto load = [&](u32 v) { return [&rig, v] { rig.smu.replies[pk::SMU8_MSG_GetAverageGraphicsActivity] = v; }; };
    // Voltage indexes come from bit 24 up: 40 gives (6200 - 1000) >> 2 = 1300. Temperatures are in
    // thousandths of a degree; with bit 19 set the reading is shifted down by 49, so 60 gives
    // 11000 and 20 gives -29000, which the u32 carries as its bit pattern. Sensors that the back
    // end does not provide give -95.
    const std::vector<Case> cases = {
        {"sclk index 3", 0, smc(r::ixSMU8_CURRENT_PROFILE_INDEX, 3u << 16), 0, 50000},
        {"sclk index past the table", 0, smc(r::ixSMU8_CURRENT_PROFILE_INDEX, 5u << 16), -22, 99},
        {"sclk index above 7", 0, smc(r::ixSMU8_CURRENT_PROFILE_INDEX, 8u << 16), -22, 99},
        {"nb voltage", 2, smc(r::ixSMU8_NB_VOLTAGE, 40u << 24 | 0xFFFFFF), 0, (6200 - 25 * 40) >> 2},
        {"gfx voltage", 3, smc(r::ixSMU8_GFX_VOLTAGE, 8u << 24), 0, (6200 - 25 * 8) >> 2},
        {"uvd index above 7", 4, smc(r::ixSMU8_CURRENT_PROFILE_INDEX_2, 9), -22, 99},
        {"uvd index past the table", 5, smc(r::ixSMU8_CURRENT_PROFILE_INDEX_2, 3), -22, 99},
        {"vce index past the table", 6, smc(r::ixSMU8_CURRENT_PROFILE_INDEX_2, 2u << 8), -22, 99},
        {"load 42", 7, load(42), 0, 42},
        {"load 100", 7, load(100), 0, 100},
        {"load 250 is capped", 7, load(250), 0, 100},
        {"temperature", 10, smc(r::ixSMU8_THM_TEMPERATURE, 60u << 24), 0, 60000},
        {"temperature, low range", 10, smc(r::ixSMU8_THM_TEMPERATURE, 60u << 24 | 1u << 19), 0, 11000},
        {"temperature below zero", 10, smc(r::ixSMU8_THM_TEMPERATURE, 20u << 24 | 1u << 19), 0, u32(-29000)},
        {"memory load", 8, [] {}, -95, 99},
        {"hotspot", 11, [] {}, -95, 99},
    };
    for (const Case& k : cases) {
      k.setup();
      u32 v = 99;
      int size = 8;
      EXPECT_EQ(pk::smu8_read_sensor(&c.h, k.sensor, &v, &size), k.rc) << k.name;
      EXPECT_EQ(v, k.value) << k.name;
      // The size in use is reported as 4 even when the reading fails, while the value keeps its 99
      // in that case. A buffer size below 4 is refused, as checked after the loop.
      EXPECT_EQ(size, 4) << k.name;
    }
    u32 v = 0;
    int small = 3;
    EXPECT_EQ(pk::smu8_read_sensor(&c.h, 7, &v, &small), -22);
  });
}

// Level 7 is the last the SMU has: it is read from a table that long, and
// index 8 is refused even when a (longer) table has an entry there.
TEST(PkSmu8Hwmgr, sensor_levels_end_at_seven) {
  Rig rig;
  for (u32 i = 0; i < 5; i++) rig.tables.sclk.push_back({60000 + 10000 * i, 20});
  rig.tables.vce = {1, 2, 3, 4, 5, 6, 7, 8};
  // Three defaults plus six make nine, so level 7 is the fifth added one: 100 + 4 = 104. Level 8
  // has an entry as well and is still refused.
  for (u32 i = 0; i < 6; i++) rig.tables.uvd.push_back({100 + i, 200 + i});   // nine
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    struct Case {
      u32 reg, value;
      int sensor, rc;
      u32 out;
    };
    for (const Case& k : {Case{r::ixSMU8_CURRENT_PROFILE_INDEX, 7u << 16, 0, 0, 90000},
                          Case{r::ixSMU8_CURRENT_PROFILE_INDEX, 8u << 16, 0, -22, 0},
                          Case{r::ixSMU8_CURRENT_PROFILE_INDEX_2, 7u << 8, 6, 0, 8},
                          Case{r::ixSMU8_CURRENT_PROFILE_INDEX_2, 7u, 4, 0, 104},
                          Case{r::ixSMU8_CURRENT_PROFILE_INDEX_2, 8u, 4, -22, 0}}) {
      c.set_smc(k.reg, k.value);
      u32 v = 0;
      int size = 4;
      EXPECT_EQ(pk::smu8_read_sensor(&c.h, k.sensor, &v, &size), k.rc) << k.sensor << " " << k.value;
      EXPECT_EQ(v, k.out) << k.sensor << " " << k.value;
    }
  });
}

TEST(PkSmu8Hwmgr, an_unanswered_activity_query_is_an_io_error) {
  Rig rig;
  rig.smu.never_answer.insert(pk::SMU8_MSG_GetAverageGraphicsActivity);
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    u32 v = 0;
    int size = 4;
    // Here the SMU's silence is reported as -5, which a caller can tell from the -22 of a bad
    // argument.
    EXPECT_EQ(pk::smu8_read_sensor(&c.h, 7, &v, &size), -5);
  });
}

TEST(PkSmu8Hwmgr, clock_reports) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    ASSERT_EQ(pk::smu8_setup_asic_task(&c.h), 0);
    State s({{20000, 40}, {25000, 36}, {45000, 32}});
    // The dividers are shift counts for the shallow-sleep clocks checked below: the first level
    // gives 20000 >> 1 = 10000 and the last 45000 >> 2 = 11250.
    s.hw()->levels[0].ss_divider_index = 1;
    s.hw()->levels[2].ss_divider_index = 2;

    // Engine clock of the requested state.
    EXPECT_EQ(pk::smu8_dpm_get_sclk(&c.h, true), u32(-22));
    c.h.request_ps = s.ps();
    EXPECT_EQ(pk::smu8_dpm_get_sclk(&c.h, true), 20000u);
    EXPECT_EQ(pk::smu8_dpm_get_sclk(&c.h, false), 45000u);
    // The memory clock is the boot clock from the board table for both the low and the high
    // question, regardless of the levels in the state.
    EXPECT_EQ(pk::smu8_dpm_get_mclk(&c.h, true), 80000u);
    EXPECT_EQ(pk::smu8_dpm_get_mclk(&c.h, false), 80000u);
    State bad;
    bad.hw()->magic = 3;
    c.h.request_ps = bad.ps();
    EXPECT_EQ(pk::smu8_dpm_get_sclk(&c.h, true), u32(-22));
    // The states are local objects. The pointer is taken out so that the teardown in run does not
    // find one to a stack object that is gone.
    c.h.request_ps = nullptr;

    struct Perf {
      // An index past the last level is clamped, so 9 gives the third level. Only index 0 pairs
      // with the low memory clock. Designation 1 takes the first engine clock above 30000, here
      // 45000, but keeps memory clock and voltage of the given index. The voltage is rounded by
      // adding 2 before the division by 4: index 36 gives 5302 >> 2 = 1325.
      u32 designation, index, clock, mclk, vddc;
    };
    for (const Perf& p : {Perf{0, 0, 20000, 66700, (6202 - 25 * 40) >> 2}, Perf{0, 1, 25000, 93300, (6202 - 25 * 36) >> 2},
                          Perf{0, 9, 45000, 93300, (6202 - 25 * 32) >> 2}, Perf{1, 0, 45000, 66700, (6202 - 25 * 40) >> 2}}) {
      pk::phm_performance_level l{};
      ASSERT_EQ(pk::smu8_get_performance_level(&c.h, &s.ps()->hardware, p.designation, p.index, &l), 0);
      EXPECT_EQ(l.coreClock, p.clock) << p.designation << " " << p.index;
      EXPECT_EQ(l.memory_clock, p.mclk) << p.index;
      EXPECT_EQ(l.vddc, p.vddc) << p.index;
    }
    pk::phm_performance_level l{};
    EXPECT_EQ(pk::smu8_get_performance_level(&c.h, nullptr, 0, 0, &l), -22);
    EXPECT_EQ(pk::smu8_get_performance_level(&c.h, &bad.ps()->hardware, 0, 0, &l), -22);
    EXPECT_EQ(pk::smu8_get_performance_level(&c.h, &s.ps()->hardware, 0, 0, nullptr), -22);
    // Power containment skips a level at the threshold itself.
    State at({{20000, 40}, {30000, 36}, {45000, 32}});
    ASSERT_EQ(pk::smu8_get_performance_level(&c.h, &at.ps()->hardware, 1, 0, &l), 0);
    EXPECT_EQ(l.coreClock, 45000u);
    // Power containment with one level keeps that level.
    State one({{20000, 40}});
    ASSERT_EQ(pk::smu8_get_performance_level(&c.h, &one.ps()->hardware, 1, 0, &l), 0);
    EXPECT_EQ(l.coreClock, 20000u);

    pk::phm_clock_info ci{};
    ASSERT_EQ(pk::smu8_get_current_shallow_sleep_clocks(&c.h, &s.ps()->hardware, &ci), 0);
    EXPECT_EQ(ci.min_eng_clk, 10000u);
    EXPECT_EQ(ci.max_eng_clk, 11250u);

    pk::phm_simple_clock_info sc{};
    ASSERT_EQ(pk::smu8_get_dal_power_level(&c.h, &sc), 0);
    EXPECT_EQ(sc.engine_max_clock, 50000u);
    EXPECT_EQ(sc.memory_max_clock, 93300u);
    EXPECT_EQ(sc.level, 8u);
    c.h.max_clock_voltage_on_ac.vddc = 3;   // only entries 0-3 fit
    ASSERT_EQ(pk::smu8_get_dal_power_level(&c.h, &sc), 0);
    EXPECT_EQ(sc.level, 4u);
    c.h.max_clock_voltage_on_ac.vddc = 0;   // entry 0 is never the answer
    EXPECT_EQ(pk::smu8_get_dal_power_level(&c.h, &sc), -22);
    // Puts the real limit back, so the remaining checks do not run with a voltage of 0.
    c.h.max_clock_voltage_on_ac.vddc = 6200 - 25 * 28;

    // Cleared first, since the values left by the previous call could otherwise satisfy the
    // checks.
    sc = {};
    ASSERT_EQ(pk::smu8_get_max_high_clocks(&c.h, &sc), 0);
    EXPECT_EQ(sc.engine_max_clock, 40000u);
    EXPECT_EQ(sc.memory_max_clock, 93300u);
    EXPECT_EQ(pk::smu8_get_max_high_clocks(&c.h, nullptr), -22);
    EXPECT_EQ(pk::smu8_get_dal_power_level(&c.h, nullptr), -22);

    orv::pk::zeduve_clock_list list{};
    // Types are 1 for display, 2 for engine and 3 for memory clocks. Results are ten times the
    // internal value, 20000 becoming 200000, which is kHz. The memory list starts with the low
    // clock.
    ASSERT_EQ(pk::smu8_get_clock_by_type(&c.h, 2, &list), 0);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.clock[0], 200000u);
    EXPECT_EQ(list.clock[2], 400000u);
    ASSERT_EQ(pk::smu8_get_clock_by_type(&c.h, 3, &list), 0);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(list.clock[0], 667000u);
    EXPECT_EQ(list.clock[1], 933000u);
    ASSERT_EQ(pk::smu8_get_clock_by_type(&c.h, 1, &list), 0);
    // The display list is also cut to the SMU's engine level count, 3, although the board table
    // names eight clocks.
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.clock[2], 300000u);
    EXPECT_EQ(pk::smu8_get_clock_by_type(&c.h, 4, &list), -1);
    // The SMU's level count never reaches past a source.
    c.d()->max_sclk_level = 12;
    ASSERT_EQ(pk::smu8_get_clock_by_type(&c.h, 2, &list), 0);
    EXPECT_EQ(list.count, 4u);
    ASSERT_EQ(pk::smu8_get_clock_by_type(&c.h, 1, &list), 0);
    EXPECT_EQ(list.count, 8u);
    EXPECT_EQ(list.clock[7], 800000u);
    ASSERT_EQ(pk::smu8_get_max_high_clocks(&c.h, &sc), 0);
    EXPECT_EQ(sc.engine_max_clock, 50000u);

    char buf[4096];
    c.set_smc(r::ixSMU8_CURRENT_PROFILE_INDEX, 2u << 16);
    int n = pk::smu8_print_clock_levels(&c.h, 0, buf);
    EXPECT_EQ(std::string(buf, size_t(n)), "0: 200Mhz \n1: 300Mhz \n2: 400Mhz *\n3: 500Mhz \n");
    n = pk::smu8_print_clock_levels(&c.h, 1, buf);
    EXPECT_EQ(std::string(buf, size_t(n)), "0: 667Mhz *\n1: 933Mhz \n");
    EXPECT_EQ(pk::smu8_print_clock_levels(&c.h, 2, buf), 0);
  });
}

// --- CPU coordination, buffer, thermal range -----------------------------------------

TEST(PkSmu8Hwmgr, cpu_power_state_data_goes_out_once_per_change) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    // Nothing has been stored yet, so there is no change to send.
    ASSERT_EQ(pk::smu8_set_cpu_power_state(&c.h), 0);
    EXPECT_TRUE(c.msgs().empty());
    pk::smu8_store_cc6_data(&c.h, 0x12345, true, false, false);
    ASSERT_EQ(pk::smu8_set_cpu_power_state(&c.h), 0);
    ASSERT_EQ(pk::smu8_set_cpu_power_state(&c.h), 0);
    // The separation time keeps just its low 16 bits, so 0x12345 goes out as 0x2345. Bit 16
    // carries the CC6 disable. The second call sends nothing because the first cleared the change
    // mark.
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_SetCpuPowerStateData, 1u << 16 | 0x2345}}));
    // The same data again is no change; each field alone is one.
    struct Case {
      u32 sep;
      bool cc6, ps, sw;
      bool changed;
    };
    // From the second row on, one field differs from the row before, so each comparison inside
    // smu8_store_cc6_data is exercised alone. The order of the rows matters.
    for (const Case& k : {Case{0x12345, true, false, false, false}, Case{1, true, false, false, true},
                          Case{1, false, false, false, true}, Case{1, false, true, false, true},
                          Case{1, false, true, true, true}}) {
      pk::smu8_store_cc6_data(&c.h, k.sep, k.cc6, k.ps, k.sw);
      EXPECT_EQ(c.d()->cc6_settings.cc6_setting_changed, k.changed) << k.sep << k.cc6 << k.ps << k.sw;
      // Cleared by hand because nothing is sent in this loop; otherwise the mark of one row would
      // hide the result of the next.
      c.d()->cc6_settings.cc6_setting_changed = false;
    }
    c.d()->cc6_settings.cc6_setting_changed = true;
    c.clear();
    pk::smu8_set_cpu_power_state(&c.h);
    // Bit 24 carries the P-state disable and the low bits the separation time of 1. The
    // northbridge switch lock counts as a change but is not part of this message.
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_SetCpuPowerStateData, 1u << 24 | 1}}));
    EXPECT_TRUE(c.d()->cc6_settings.nb_pstate_switch_disable);
  });
}

TEST(PkSmu8Hwmgr, buffer_address_thermal_range_and_the_low_memory_pstate) {
  Rig rig;
  rig.run([&](Rig::Ctx& c) {
    ASSERT_EQ(pk::smu8_hwmgr_backend_init(&c.h), 0);
    // Five different values, so a swapped pair would show. The arguments come as CPU low, CPU
    // high, GPU low, GPU high and size, while the messages go out with the GPU address first and
    // the high half before the low.
    ASSERT_EQ(pk::smu8_notify_smu_buffer_address(&c.h, 0x11, 0x22, 0x33, 0x44, 0x55), 0);
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_SetDramBufferGpuAddrHi, 0x44},
                              {pk::SMU8_MSG_SetDramBufferGpuAddrLo, 0x33},
                              {pk::SMU8_MSG_SetDramBufferCpuAddrHi, 0x22},
                              {pk::SMU8_MSG_SetDramBufferCpuAddrLo, 0x11},
                              {pk::SMU8_MSG_SetDramBufferSize, 0x55}}));
    pk::phm_temperature_range t{};
    ASSERT_EQ(pk::smu8_get_thermal_temperature_range(&c.h, &t), 0);
    EXPECT_EQ(t.t_min, -273150);
    // The limit is the board table's 90 degrees in thousandths, and -273150 on the same scale is
    // absolute zero.
    EXPECT_EQ(t.t_max, 90000);
    EXPECT_EQ(t.edge_emergency_max, 99000);
    EXPECT_EQ(t.hotspot_min, -273150);
    EXPECT_EQ(t.hotspot_crit_max, 99000);
    EXPECT_EQ(t.mem_emergency_max, 99000);

    c.clear();
    // With northbridge DPM off the call succeeds and sends nothing, so callers need not check the
    // flag first.
    EXPECT_EQ(pk::smu8_set_low_memory_pstate(&c.h, true, true), 0);
    EXPECT_TRUE(c.msgs().empty());
    c.d()->is_nb_dpm_enabled = 1;
    // The first argument picks the message, allow or disallow, and the second becomes its
    // parameter.
    EXPECT_EQ(pk::smu8_set_low_memory_pstate(&c.h, true, false), 0);
    EXPECT_EQ(pk::smu8_set_low_memory_pstate(&c.h, false, true), 0);
    EXPECT_EQ(c.msgs(), (Msgs{{pk::SMU8_MSG_AllowLowMemoryPstate, 0}, {pk::SMU8_MSG_DisallowLowMemoryPstate, 1}}));
  });
}

// Before init (or after a failed one) there is no record: every operation
// refuses; outputs that are missing are refused too.
TEST(PkSmu8Hwmgr, without_a_record_or_an_output_nothing_is_done) {
  // A zeroed manager with no board behind it. Each call has to return before it reaches a device
  // or register, as there is none here.
  pk::pp_hwmgr h{};
  pk::phm_temperature_range range{};
  pk::zeduve_clock_list list{};
  pk::phm_simple_clock_info sc{};
  char buf[16];
  u32 v = 0;
  int size = 4;
  EXPECT_EQ(pk::smu8_setup_asic_task(&h), -22);
  EXPECT_EQ(pk::smu8_enable_dpm_tasks(&h), -22);
  EXPECT_EQ(pk::smu8_disable_dpm_tasks(&h), -22);
  EXPECT_EQ(pk::smu8_power_off_asic(&h), -22);
  EXPECT_EQ(pk::smu8_dpm_force_dpm_level(&h, pk::PP_LEVEL_AUTO), -22);
  EXPECT_EQ(pk::smu8_force_clock_level(&h, 0, 1), -22);
  EXPECT_EQ(pk::smu8_set_power_state_tasks(&h, nullptr), -22);
  EXPECT_EQ(pk::smu8_get_thermal_temperature_range(&h, &range), -22);
  EXPECT_EQ(pk::smu8_get_clock_by_type(&h, 2, &list), -22);
  EXPECT_EQ(pk::smu8_get_max_high_clocks(&h, &sc), -22);
  EXPECT_EQ(pk::smu8_print_clock_levels(&h, 0, buf), -22);
  EXPECT_EQ(pk::smu8_read_sensor(&h, 10, &v, &size), -22);
  EXPECT_EQ(pk::smu8_store_cc6_data(&h, 1, true, true, true), -22);
  EXPECT_EQ(pk::smu8_set_cpu_power_state(&h), -22);
  // The one call here that succeeds without a record: no northbridge DPM is running, so there is
  // nothing to steer.
  EXPECT_EQ(pk::smu8_set_low_memory_pstate(&h, true, true), 0);
  pk::smu8_hwmgr d{};
  // A zeroed record is enough for the argument checks. It lives on the stack, so the pointer is
  // taken out again at the end and must not reach a function that frees it.
  h.backend = &d;
  EXPECT_EQ(pk::smu8_get_thermal_temperature_range(&h, nullptr), -22);
  EXPECT_EQ(pk::smu8_get_clock_by_type(&h, 3, nullptr), -22);
  EXPECT_EQ(pk::smu8_read_sensor(&h, 13, &v, nullptr), -22);
  EXPECT_EQ(pk::smu8_read_sensor(&h, 13, nullptr, &size), -22);
  // Sensor 13 answers from the gated flag alone. The flag is false in a zeroed record, so the
  // reading is 1 without a register access.
  EXPECT_EQ(pk::smu8_read_sensor(&h, 13, &v, &size), 0);
  EXPECT_EQ(v, 1u);
  h.backend = nullptr;
}

}  // namespace pk_smu8_hwmgr_test
