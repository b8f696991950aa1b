// The CI SMU manager after the build: the slots it now fills, the header
// read's copy of the soft-register address, the multimedia boot levels and
// level masks, the profile patches of single fields in SMC RAM, the SCLK
// threshold and its MC register and arbiter refresh, and the power-tune
// fuse table with its refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "tests/ci_smu2/ci_rig.h"

namespace ci_patches_test {

using namespace ci_rig;

// The four null slots are operations this manager does not offer, so a caller has to test a slot
// before it calls through it. The last check compares addresses, which means the look-up by name
// must hand out the shared table itself and not a copy.
TEST(CiSmuSlots, the_table_slots_are_filled_and_offered_by_name) {
  const pk::pp_smumgr_funcs& f = pk::ci_smu_funcs;
  EXPECT_EQ(f.init_smc_table, pk::ci_init_smc_table);
  EXPECT_EQ(f.populate_all_graphic_levels, pk::ci_populate_all_graphic_levels);
  EXPECT_EQ(f.populate_all_memory_levels, pk::ci_populate_all_memory_levels);
  EXPECT_EQ(f.update_smc_table, pk::ci_update_smc_table);
  EXPECT_EQ(f.update_sclk_threshold, pk::ci_update_sclk_threshold);
  EXPECT_EQ(f.update_dpm_settings, pk::ci_update_dpm_settings);
  EXPECT_EQ(f.thermal_avfs_enable, nullptr);
  EXPECT_EQ(f.download_pptable_settings, nullptr);
  EXPECT_EQ(f.upload_pptable_settings, nullptr);
  EXPECT_EQ(f.request_smu_load_specific_fw, nullptr);
  EXPECT_EQ(pk::pp_smumgr_by_name("ci_smu"), &f);
}

TEST(CiSmuSlots, header_read_gives_the_back_end_the_soft_registers) {
  on_machine([&] {
    Rig rig;
    // The words at 0x20030 and 0x20034 are header fields that hold addresses: the soft registers'
    // start and the DPM table's start. The first goes to two places, the back end's record and the
    // manager's private data.
    rig.smc.ind[r::smu7_ixSMC_PC_C] = 0x20100;   // running: no upload
    rig.smc.set_word(0x20030, 0x3F100);
    rig.smc.set_word(0x20034, 0x31000);
    EXPECT_EQ(pk::ci_process_firmware_header(&rig.h), 0);
    EXPECT_EQ(rig.d->soft_regs_start, 0x3F100u);
    EXPECT_EQ(rig.priv()->soft_regs_start, 0x3F100u);
    EXPECT_EQ(rig.priv()->dpm_table_start, 0x31000u);
    // Without a back end the manager's own copy is still kept.
    rig.h.backend = nullptr;
    // A second, different address tells a fresh read from a leftover of the first one. rig.d still
    // points at the detached record, so the last check can show that this record kept 0x3F100
    // while the manager's copy moved on to 0x3F200.
    rig.smc.set_word(0x20030, 0x3F200);
    EXPECT_EQ(pk::ci_process_firmware_header(&rig.h), 0);
    EXPECT_EQ(rig.priv()->soft_regs_start, 0x3F200u);
    rig.h.backend = rig.d;
    EXPECT_EQ(rig.d->soft_regs_start, 0x3F100u);
  });
}

// --- Multimedia boot levels and masks -------------------------------------------------

void mm_tables(Rig& rig) {
  // The last number of each record is the voltage that is compared with the AC or DC limit set
  // below. With 900, 1000 and 1100, a limit of 1000 lets records 0 and 1 through (mask 0b011) and
  // a limit of 1100 lets all three through (0b111).
  auto* uvd = table<pk::phm_uvd_clock_voltage_dependency_table, pk::phm_uvd_clock_voltage_dependency_record>(3);
  uvd->entries[0] = {10000, 20000, 900};
  uvd->entries[1] = {11000, 21000, 1000};
  uvd->entries[2] = {12000, 22000, 1100};
  rig.h.uvd_clock_voltage_dependency_table = uvd;
  auto* vce = table<pk::phm_vce_clock_voltage_dependency_table, pk::phm_vce_clock_voltage_dependency_record>(3);
  vce->entries[0] = {30000, 31000, 900};
  vce->entries[1] = {32000, 33000, 1000};
  vce->entries[2] = {34000, 35000, 1100};
  rig.h.vce_clock_voltage_dependency_table = vce;
  rig.h.max_clock_voltage_on_ac.vddc = 1000;
  rig.h.max_clock_voltage_on_dc.vddc = 1100;
}

// The update does two things for one block: it replaces that block's byte in the shared boot-level
// word, and it sends the firmware a mask with one bit for each usable record. With DPM the boot
// level is 0; without it, the boot level is the top record and the mask is cut to that record, if
// the voltage limit lets it through. A forced profile level cuts the mask to the top record too,
// but leaves the boot level at 0.
TEST(CiSmuPatches, multimedia_boot_levels_and_level_masks) {
  struct Case {
    // Type 0 is UVD and type 1 is VCE. The boot byte of the block that is not updated is expected
    // to keep its seed, 0xBB for VCE or 0xAA for UVD.
    u32 type;
    bool dpm, ac;
    u32 forced;
    uint8_t uvd_boot, vce_boot;   // bits 24-31 and 16-23 of the boot word
    u32 mask;
  } cases[] = {
      {0, true, false, pk::PP_LEVEL_AUTO, 0, 0xBB, 0b111},   // DC limit 1100: every record
      {0, true, true, pk::PP_LEVEL_AUTO, 0, 0xBB, 0b011},    // AC limit 1000
      {0, false, false, pk::PP_LEVEL_AUTO, 2, 0xBB, 0b100},  // no UVD DPM: the top record only
      {0, false, true, pk::PP_LEVEL_AUTO, 2, 0xBB, 0b000},   // ... which the AC limit refuses
      {0, true, false, 0x10, 0, 0xBB, 0b100},                // a profile level forced
      {1, true, true, pk::PP_LEVEL_AUTO, 0xAA, 0, 0b011},
      {1, false, false, pk::PP_LEVEL_AUTO, 0xAA, 0, 0b100},
      {1, true, false, 0x80, 0xAA, 0, 0b100},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig;
      mm_tables(rig);
      rig.adev->pm.ac_power = c.ac;
      rig.h.dpm_level = c.forced;
      const u32 cap = c.type == 0 ? pk::phm_cap_uvd_dpm : pk::phm_cap_vce_dpm;
      if (c.dpm) pk::phm_cap_set(&rig.h, cap);
      // Four different bytes make a wrong shift or a lost neighbour visible, as the update has to
      // read the word, change one byte and write it back. For type 0 without DPM the result is
      // 0x02BBCCDD.
      rig.smc.set_word(pk::CI_SMC_DPM_BOOT_LEVELS, 0xAABBCCDD);
      ASSERT_EQ(pk::ci_update_smc_table(&rig.h, c.type), 0);
      const u32 w = rig.smc.word(pk::CI_SMC_DPM_BOOT_LEVELS);
      EXPECT_EQ(w >> 24, c.uvd_boot) << c.type << c.dpm << c.ac;
      EXPECT_EQ((w >> 16) & 0xFF, c.vce_boot) << c.type << c.dpm << c.ac;
      EXPECT_EQ(w & 0xFFFF, 0xCCDDu);
      const uint16_t msg = c.type == 0 ? 0x12D : 0x12E;
      // Comparing the whole message list demands exactly one message, with the mask as its
      // argument. An empty mask is sent as well: the row with no UVD DPM on AC expects message
      // 0x12D with 0.
      EXPECT_EQ(rig.smc.msgs, (std::vector<Msg>{{msg, c.mask}})) << c.type << c.dpm << c.ac << c.forced;
      const pk::smu7_dpm_level_enable_mask& m = rig.d->dpm_level_enable_mask;
      // The back end keeps the mask that was sent, so both must agree.
      EXPECT_EQ(c.type == 0 ? m.uvd_dpm_enable_mask : m.vce_dpm_enable_mask, c.mask);
    });
  }
  // Any other type does nothing; an empty UVD table gives boot level 0 and no levels.
  on_machine([&] {
    Rig rig;
    mm_tables(rig);
    rig.smc.set_word(pk::CI_SMC_DPM_BOOT_LEVELS, 0xAABBCCDD);
    EXPECT_EQ(pk::ci_update_smc_table(&rig.h, 2), 0);
    EXPECT_TRUE(rig.smc.msgs.empty());
    EXPECT_TRUE(rig.smc.ram_writes.empty());
    // UVD DPM is not enabled here, so the boot level would be the index of the last record. With
    // no records, count - 1 would wrap around; the expected byte is 0, which turns 0xAABBCCDD into
    // 0x00BBCCDD.
    rig.h.uvd_clock_voltage_dependency_table->count = 0;
    EXPECT_EQ(pk::ci_update_smc_table(&rig.h, 0), 0);
    EXPECT_EQ(rig.smc.word(pk::CI_SMC_DPM_BOOT_LEVELS), 0x00BBCCDDu);
    EXPECT_EQ(rig.smc.msgs, (std::vector<Msg>{{0x12D, 0}}));
  });
  // A table longer than the firmware's eight levels: the top level is 7.
  on_machine([&] {
    Rig rig;
    auto* uvd = table<pk::phm_uvd_clock_voltage_dependency_table, pk::phm_uvd_clock_voltage_dependency_record>(12);
    for (u32 i = 0; i < 12; i++) uvd->entries[i] = {10000 + i, 20000 + i, uint16_t(900 + i)};
    rig.h.uvd_clock_voltage_dependency_table = uvd;
    // The limit lies above the highest voltage, 911, so the number of levels alone decides the
    // mask: eight bits, 0xFF, for twelve records.
    rig.h.max_clock_voltage_on_dc.vddc = 2000;
    pk::phm_cap_set(&rig.h, pk::phm_cap_uvd_dpm);
    EXPECT_EQ(pk::ci_update_smc_table(&rig.h, 0), 0);
    EXPECT_EQ(rig.smc.msgs, (std::vector<Msg>{{0x12D, 0xFF}}));
    // Without DPM the top level is used alone. It is capped at index 7 and not 11, which gives
    // boot level 7 and the mask 1 << 7 = 0x80.
    pk::phm_cap_unset(&rig.h, pk::phm_cap_uvd_dpm);
    EXPECT_EQ(pk::ci_update_smc_table(&rig.h, 0), 0);
    EXPECT_EQ(rig.smc.word(pk::CI_SMC_DPM_BOOT_LEVELS) >> 24, 7u);
    EXPECT_EQ(rig.smc.msgs.back(), (Msg{0x12D, 0x80}));
  });
}

// --- Profile patches ----------------------------------------------------------------

// A table image of two graphics and two memory levels as a build leaves it,
// uploaded with every byte 0xEE around the fields.
void levels(Rig& rig) {
  // The activity levels are 16-bit values and are stored in the SMC's byte order; the hysteresis
  // values are single bytes and need no conversion. Every starting value differs from the profiles
  // that the tests apply later, unless a test changes it first.
  pk::ci_smc_dpm_table& t = rig.tab();
  t.sclk_level_count = 2;
  t.mclk_level_count = 2;
  for (u32 i = 0; i < 2; i++) {
    t.sclk_level[i].activity_level = pk::smu7_to_smc16(30);
    t.sclk_level[i].up_hyst = 2;
    t.sclk_level[i].down_hyst = 5;
    t.mclk_level[i].activity_level = pk::smu7_to_smc16(16);
    t.mclk_level[i].up_hyst = 3;
    t.mclk_level[i].down_hyst = 6;
  }
  // RAM and the table image differ on purpose. An update that uploaded whole levels from the image
  // would overwrite the 0xEE bytes between the fields, so the tests can tell a patch of single
  // fields from a copy. The table is 2024 bytes long.
  for (u32 a = kDpm; a < kDpm + 2024; a++) rig.smc.ram[a] = 0xEE;
}

// For each kind of level the update freezes DPM, compares the profile with the table image,
// patches the fields that differ in both the image and SMC RAM, and unfreezes. The comparison uses
// the image, not RAM, so the two have to change together or a later update would skip a field that
// RAM still holds wrongly.
TEST(CiSmuPatches, profile_changes_patch_single_fields_between_freezes) {
  on_machine([&] {
    Rig rig;
    levels(rig);
    const std::vector<uint8_t> before(rig.smc.ram.begin() + kDpm, rig.smc.ram.begin() + kDpm + 2024);
    // Level 1 of each kind already carries part of the new profile.
    rig.tab().sclk_level[1].activity_level = pk::smu7_to_smc16(0x1234);
    rig.tab().mclk_level[1].up_hyst = 9;
    rig.tab().mclk_level[1].down_hyst = 4;
    // The order is: apply to graphics, up hysteresis 7, down hysteresis 8, activity 0x1234; then
    // the same four for memory with 9, 4 and 0x5678.
    pk::smu7_profile_setting p = {1, 7, 8, 0x1234, 1, 9, 4, 0x5678};
    ASSERT_EQ(pk::ci_update_dpm_settings(&rig.h, &p), 0);
    // 0x189 and 0x18A are the graphics freeze and unfreeze, 0x18B and 0x18C those of memory.
    // Graphics is released before memory is frozen.
    EXPECT_EQ(rig.smc.ids(), (std::vector<uint16_t>{0x189, 0x18A, 0x18B, 0x18C}));
    // Changed bytes, by table offset.
    std::map<u32, uint8_t> want = {
        {296 + 18, 0x12}, {296 + 19, 0x34}, {296 + 48, 7}, {296 + 49, 8},   // graphics 0: both
        {352 + 48, 7}, {352 + 49, 8},                                     // graphics 1: the hysteresis only
        {816 + 32, 0x56}, {816 + 33, 0x78}, {816 + 28, 9}, {816 + 29, 4},   // memory 0: both
        {888 + 32, 0x56}, {888 + 33, 0x78},                               // memory 1: the activity only
    };
    // All 2024 bytes are compared. The patches go out as whole words, so this also shows that the
    // other bytes of a patched word, still 0xEE, are put back unchanged. Level 0 of each kind
    // takes two words and level 1 takes one.
    for (u32 off = 0; off < 2024; off++) {
      auto it = want.find(off);
      EXPECT_EQ(rig.smc.ram[kDpm + off], it == want.end() ? before[off] : it->second) << off;
    }
    // The two hysteresis bytes go in one word write: six words in all.
    EXPECT_EQ(rig.smc.ram_writes.size(), 6u);
    // The image has taken the new values too, and that is why the repeated update below finds
    // nothing to write.
    EXPECT_EQ(rig.tab().sclk_level[0].activity_level, pk::smu7_to_smc16(0x1234));
    EXPECT_EQ(rig.tab().mclk_level[0].up_hyst, 9);
    // The same profile again changes nothing, but still freezes and unfreezes.
    rig.smc.ram_writes.clear();
    rig.smc.msgs.clear();
    ASSERT_EQ(pk::ci_update_dpm_settings(&rig.h, &p), 0);
    EXPECT_TRUE(rig.smc.ram_writes.empty());
    EXPECT_EQ(rig.smc.msgs.size(), 4u);
  });
  // Only the kinds the profile names; no freezes for a disabled DPM.
  struct Case {
    // A disabled DPM drops the freeze messages but not the patches. In the second row memory is
    // disabled, yet its two levels still get two word writes each. In the third row graphics is
    // disabled, so eight writes go out with the memory pair of messages alone.
    bool sclk, mclk, sclk_off, mclk_off;
    std::vector<uint16_t> msgs;
    size_t writes;
  } cases[] = {
      {true, false, false, false, {0x189, 0x18A}, 4},
      {false, true, false, true, {}, 4},
      {true, true, true, false, {0x18B, 0x18C}, 8},
      {false, false, false, false, {}, 0},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig;
      levels(rig);
      rig.d->sclk_dpm_disabled = c.sclk_off;
      rig.d->mclk_dpm_disabled = c.mclk_off;
      // The value 1 differs from every starting value set by levels(), so each named kind writes
      // both of its words on both levels.
      pk::smu7_profile_setting p = {c.sclk, 1, 1, 1, c.mclk, 1, 1, 1};
      ASSERT_EQ(pk::ci_update_dpm_settings(&rig.h, &p), 0);
      EXPECT_EQ(rig.smc.ids(), c.msgs);
      EXPECT_EQ(rig.smc.ram_writes.size(), c.writes);
    });
  }
  on_machine([&] {
    Rig rig;
    EXPECT_EQ(pk::ci_update_dpm_settings(&rig.h, nullptr), -22);
    // A level count past the firmware's levels patches only its eight.
    levels(rig);
    // Graphics levels start at offset 296 and take 56 bytes each, so eight of them end at 296 +
    // 448 = 744. Any write from there on would land in the next part of the table.
    rig.tab().sclk_level_count = 200;
    pk::smu7_profile_setting p = {1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(pk::ci_update_dpm_settings(&rig.h, &p), 0);
    EXPECT_FALSE(rig.smc.written_in(kDpm + 744, kDpm + 2024));
  });
}

// --- SCLK threshold -------------------------------------------------------------------

TEST(CiSmuPatches, sclk_threshold_and_the_refreshes_it_runs) {
  // The BIOS command table does nothing but end. That is enough for the arbiter refresh, which
  // needs the call to succeed and then reads the timing registers.
  a::Code c;
  c.eot();
  a::Image img;
  img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = c.table(0, 8);
  struct Case {
    // The threshold is written if the capability is on and the value is not 0. The refreshes
    // follow the two OD bits: the memory bit runs the MC register and the arbiter refresh, the
    // engine bit the arbiter refresh alone. The plain update bits of the last row run neither.
    bool cap;
    u32 threshold, need;
    bool threshold_written, mc_written, arb_written;
  } cases[] = {
      {true, 0x12345, 0, true, false, false},
      {true, 0, 0, false, false, false},
      {false, 0x12345, 0, false, false, false},
      {false, 0, pk::DPMTABLE_OD_UPDATE_SCLK, false, false, true},
      {false, 0, pk::DPMTABLE_OD_UPDATE_MCLK, false, true, true},
      {false, 0, pk::DPMTABLE_UPDATE_SCLK | pk::DPMTABLE_UPDATE_MCLK, false, false, false},
  };
  for (const Case& cs : cases) {
    on_machine([&] {
      Rig rig(img);
      if (cs.cap) pk::phm_cap_set(&rig.h, pk::phm_cap_sclk_throttle_low_notification);
      rig.d->low_sclk_interrupt_threshold = cs.threshold;
      rig.d->need_update_dpm_table = cs.need;
      rig.sclk({30000, 60000});
      rig.mclk({40000, 80000});
      rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING] = 0x7777;
      pk::ci_mc_reg_table& mt = rig.priv()->mc_reg_table;
      // Two registers are known, but validflag 0b10 marks just register 1 as changing. Each data
      // set therefore holds one word, packed to its front: 2 from the first entry and 4 from the
      // second.
      mt.last = 2;
      mt.validflag = 0b10;
      mt.num_entries = 2;
      mt.mc_reg_table_entry[0] = {50000, {1, 2}};
      mt.mc_reg_table_entry[1] = {60000, {3, 4}};
      rig.priv()->mc_regs.last = 5;   // the image is rebuilt from zero
      ASSERT_EQ(pk::ci_update_sclk_threshold(&rig.h), 0);
      const Smc& s = rig.smc;
      EXPECT_EQ(s.written(kDpm + 2020), cs.threshold_written);
      if (cs.threshold_written) EXPECT_EQ(s.be32(kDpm + 2020), 0x12345u);
      // The MC register image is 452 bytes: 68 bytes of header and addresses, then data sets of 64
      // bytes. Two memory levels upload 128 bytes, so offset 68 + 124 is the last word written and
      // 68 + 128 is untouched.
      EXPECT_EQ(s.written_in(kMcReg, kMcReg + 452), cs.mc_written);
      if (cs.mc_written) {
        // Only the data sets of the two levels: 40000 takes entry 0, 80000 the last.
        EXPECT_FALSE(s.written_in(kMcReg, kMcReg + 68));
        EXPECT_TRUE(s.written(kMcReg + 68 + 124));
        EXPECT_FALSE(s.written(kMcReg + 68 + 128));
        EXPECT_EQ(s.be32(kMcReg + 68), 2u);
        EXPECT_EQ(s.be32(kMcReg + 68 + 64), 4u);
        EXPECT_EQ(rig.priv()->mc_regs.last, 0);
      }
      EXPECT_EQ(s.written_in(kArb, kArb + 576), cs.arb_written);
      if (cs.arb_written) {
        // An arbiter entry is 12 bytes, so this is the second one: the first engine clock with the
        // second memory clock. The table is uploaded whole, up to its last word at 572.
        EXPECT_EQ(s.be32(kArb + 12), 0x7777u);
        EXPECT_TRUE(s.written(kArb + 572));
      }
    });
  }
  // The refreshes' failures are reported and returned.
  struct Fail {
    // In the first case the data sets would start at 0x3FFC0 + 68 = 0x40004, which the copy
    // refuses. In the second the BIOS image has no command tables, so the memory timing call
    // fails.
    u32 need;
    bool no_bios;
    u32 mc_start;
    const char* line;
  } fails[] = {
      {pk::DPMTABLE_OD_UPDATE_MCLK, false, 0x3FFC0, "zeduve: [powerkit] Failed to upload MC reg table!"},
      {pk::DPMTABLE_OD_UPDATE_SCLK, true, kMcReg, "zeduve: [powerkit] Failed to program memory timing parameters!"},
  };
  for (const Fail& f : fails) {
    int rc = 0;
    auto lines = on_machine([&] {
      Rig rig(f.no_bios ? a::Image{} : img);
      rig.d->need_update_dpm_table = f.need;
      rig.sclk({30000});
      rig.mclk({40000, 80000});
      rig.priv()->mc_reg_table_start = f.mc_start;
      rc = pk::ci_update_sclk_threshold(&rig.h);
      // The memory bit asks for both refreshes, but a failed MC register upload returns before the
      // arbiter refresh. In the second case the arbiter refresh itself fails before its upload.
      EXPECT_FALSE(rig.smc.written_in(kArb, kArb + 576));
    });
    EXPECT_NE(rc, 0) << f.line;
    EXPECT_EQ(count_lines(lines, f.line), 1);
  }
}

// --- Power-tune fuses ---------------------------------------------------------------

void fuse_board(Rig& rig, u32 n) {
  // The CAC table and the VDDC-on-SCLK table both get n records, because the fuse build insists on
  // equal counts. Each field has its own base value, so a mix-up of two fields shows in the VIDs.
  auto* cac = table<pk::phm_cac_leakage_table, pk::phm_cac_leakage_record>(n);
  for (u32 i = 0; i < n; i++) {
    cac->entries[i].vddc = uint16_t(900 + 10 * i);
    cac->entries[i].leakage = 1000 + 10 * i;
    cac->entries[i].vddc1 = uint16_t(800 + 10 * i);
    cac->entries[i].vddc2 = uint16_t(850 + 10 * i);
    cac->entries[i].vddc3 = uint16_t(1200 + 10 * i);
  }
  rig.h.cac_leakage_table = cac;
  auto* d = table<pk::phm_clock_voltage_dependency_table, pk::phm_clock_voltage_dependency_record>(n);
  for (u32 i = 0; i < n; i++) d->entries[i] = {30000 * (i + 1), 900 + 10 * i};
  rig.h.vddc_dependency_on_sclk = d;
  Rig::volts(rig.d->vddc_voltage_table, {900, 1000});
  rig.priv()->power_tune_defaults = pk::ci_power_tune_defaults_for(0x6640);
  // The fuse table has one word that is read back from SMC RAM first. The build replaces its first
  // byte and keeps the other three.
  rig.smc.set_word(kFuses + 32, 0x11223344);
}

// EVV decides which CAC fields become the VIDs: vddc2, vddc1 and vddc3 with it, leakage and vddc
// without it, when the third group stays 0. The fan sensitivity counts as unset if it is 0 or has
// bit 15 set, and the default 0x4444 replaces it; 0x7FFF is the largest value that is kept.
TEST(CiSmuPatches, fuse_table_with_evv_and_the_fan_sensitivity_sign) {
  struct Case {
    bool evv;
    uint16_t sensitivity;
    uint16_t delta;
  } cases[] = {{true, 0x0010, 0x0010}, {false, 0x8000, 0x4444}, {false, 0, 0x4444}, {true, 0x7FFF, 0x7FFF}};
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig;
      fuse_board(rig, 2);
      if (c.evv) pk::phm_cap_set(&rig.h, pk::phm_cap_evv);
      rig.h.fan_control_parameters.usFanOutputSensitivity = c.sensitivity;
      rig.h.fan_control_parameters.usDefaultFanOutputSensitivity = 0x4444;
      ASSERT_EQ(pk::ci_populate_pm_fuses(&rig.h), 0);
      const Smc& s = rig.smc;
      for (u32 i = 0; i < 2; i++) {
        EXPECT_EQ(s.ram[kFuses + i], pk::convert_to_vid(uint16_t(c.evv ? 850 + 10 * i : 1000 + 10 * i))) << i;
        EXPECT_EQ(s.ram[kFuses + 8 + i], pk::convert_to_vid(uint16_t(c.evv ? 800 + 10 * i : 900 + 10 * i))) << i;
        EXPECT_EQ(s.ram[kFuses + 36 + i], c.evv ? pk::convert_to_vid(uint16_t(1200 + 10 * i)) : 0) << i;
      }
      EXPECT_EQ(s.ram[kFuses + 2], 0);
      EXPECT_EQ(s.ram[kFuses + 16], pk::convert_to_vid(900));
      EXPECT_EQ(s.ram[kFuses + 17], pk::convert_to_vid(1000));
      // Set 1 of the defaults; bytes 33 to 35 kept from SMC RAM.
      const uint8_t b[12] = {1, 15, 3, 0, 0, 0, 253, 25, 5, 0x22, 0x33, 0x44};
      for (u32 i = 0; i < 12; i++) EXPECT_EQ(s.ram[kFuses + 24 + i], b[i]) << i;
      EXPECT_EQ(s.be16(kFuses + 48), c.delta);
      // Bytes 68 and 69 are the largest and the smallest VID of both groups. Unused slots hold 0,
      // as the check of slot 2 shows, and must be left out of the search or the smallest would
      // come out as 0.
      const u8 all[4] = {s.ram[kFuses], s.ram[kFuses + 1], s.ram[kFuses + 8], s.ram[kFuses + 9]};
      EXPECT_EQ(s.ram[kFuses + 68], *std::max_element(all, all + 4));
      EXPECT_EQ(s.ram[kFuses + 69], *std::min_element(all, all + 4));
    });
  }
}

// A refused part makes the build return -22 and upload nothing, yet the remaining parts still fill
// the manager's own copy of the table. That copy is thus no sign of success; the return value is.
TEST(CiSmuPatches, fuse_table_refusals_copy_nothing) {
  struct Case {
    // The fuse table's address comes from the header word at 0x2004C. With 0x3FFE0 there, the word
    // at offset 32 would lie at 0x40000, and the read fails.
    const char* what;
    std::function<void(Rig&)> setup;
    const char* line;
  } cases[] = {
      {"no CAC table", [](Rig& rig) {
         orv::kfree(rig.h.cac_leakage_table);
         rig.h.cac_leakage_table = nullptr;
       }, "The CAC Leakage table does not exist!"},
      {"nine CAC records", [](Rig& rig) {
         orv::kfree(rig.h.cac_leakage_table);
         orv::kfree(rig.h.vddc_dependency_on_sclk);
         rig.h.cac_leakage_table = nullptr;
         rig.h.vddc_dependency_on_sclk = nullptr;
         // Both tables get nine records, so their counts agree and the limit of eight is what
         // refuses them. The old tables are freed first because fuse_board replaces the pointers.
         fuse_board(rig, 9);
       }, "There should never be more than 8 entries for BapmVddcVid!!!"},
      {"counts differ", [](Rig& rig) { rig.h.vddc_dependency_on_sclk->count = 1; },
       "CACLeakageTable->count and VddcDependencyOnSCLk->count not equal"},
      {"nine VDDC levels", [](Rig& rig) { Rig::volts(rig.d->vddc_voltage_table, {900, 901, 902, 903, 904, 905, 906, 907, 908}); },
       "There should never be more than 8 entries for VddcVid!!!"},
      {"fuse word past SMC RAM", [](Rig& rig) { rig.smc.set_word(0x2004C, 0x3FFE0); },
       "Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!"},
      {"all VIDs 0", [](Rig& rig) {
         for (u32 i = 0; i < 2; i++) {
           // Without EVV the VIDs come from vddc and leakage. With both at VID 0 there is no
           // nonzero VID from which to take a largest and a smallest, and this case logs no line
           // that the test looks for.
           rig.h.cac_leakage_table->entries[i].vddc = 1550;   // VID 0
           rig.h.cac_leakage_table->entries[i].leakage = 1550;
         }
       }, nullptr},
  };
  for (const Case& c : cases) {
    int rc = 0;
    auto lines = on_machine([&] {
      Rig rig;
      fuse_board(rig, 2);
      c.setup(rig);
      // Writes recorded during the set-up are dropped, so that the list holds those of the build
      // alone.
      rig.smc.ram_writes.clear();
      rc = pk::ci_populate_pm_fuses(&rig.h);
      EXPECT_TRUE(rig.smc.ram_writes.empty()) << c.what;
      // The later parts still ran.
      EXPECT_EQ(rig.priv()->power_tune_table.svi_load_line_trim, 3) << c.what;
      EXPECT_EQ(rig.priv()->power_tune_table.tdc_mawt, 25) << c.what;
    });
    EXPECT_EQ(rc, -22) << c.what;
    if (c.line) EXPECT_EQ(count_lines(lines, std::string("zeduve: [powerkit] ") + c.line), 1) << c.what;
  }
}

}  // namespace ci_patches_test
