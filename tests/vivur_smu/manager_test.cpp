// The Vivur SMU manager on the bench's SMC: its instance and place in the
// core, limits and offsets, the firmware header, the SMC start (and a full
// start on a booted board), the run-time updates of the DPM table, the
// MC register sets and arbiter timings, the fan table and the MC register
// table from the video BIOS.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "tests/powerkit/smu7_rig.h"
#include "tests/vivur_smu/vivur_rig.h"

namespace vivur_manager_test {

using namespace vivur_rig;

// --- Instance, limits, offsets ------------------------------------------------------

TEST(VivurSmu, instance_slots_and_the_core_picks_it_for_vivur) {
  // The table is compared slot by slot: some entries are the shared smu7 functions and others are
  // Vivur's own, so moving a function between the two shows up here.
  const pk::pp_smumgr_funcs& f = pk::vivur_smu_funcs;
  EXPECT_STREQ(f.name, "vivur_smu");
  EXPECT_EQ(f.smu_init, pk::vivur_smu_init);
  EXPECT_EQ(f.smu_fini, pk::smu7_smu_fini);
  EXPECT_EQ(f.start_smu, pk::vivur_start_smu);
  EXPECT_EQ(f.check_fw_load_finish, pk::smu7_check_fw_load_finish);
  EXPECT_EQ(f.request_smu_load_fw, pk::smu7_request_smu_load_fw);
  EXPECT_EQ(f.send_msg_to_smc, pk::smu7_send_msg_to_smc);
  EXPECT_EQ(f.init_smc_table, pk::vivur_init_smc_table);
  EXPECT_EQ(f.get_offsetof, pk::vivur_get_offsetof);
  EXPECT_EQ(f.update_dpm_settings, pk::vivur_update_dpm_settings);
  // These five slots stay null, so code that calls through the table has to test them first.
  EXPECT_EQ(f.request_smu_load_specific_fw, nullptr);
  EXPECT_EQ(f.thermal_avfs_enable, nullptr);
  EXPECT_EQ(f.is_hw_avfs_present, nullptr);
  EXPECT_EQ(f.smc_table_manager, nullptr);
  EXPECT_EQ(f.stop_smc, nullptr);
  EXPECT_EQ(pk::pp_smumgr_by_name("vivur_smu"), &pk::vivur_smu_funcs);
  on_machine([&] {
    Rig rig;
    // Cleared first, so the pointer checked afterwards can only have come from hwmgr_early_init.
    rig.h.smumgr_funcs = nullptr;
    ASSERT_EQ(pk::hwmgr_early_init(&rig.h), 0);
    EXPECT_EQ(rig.h.smumgr_funcs, &pk::vivur_smu_funcs);
  });
}

TEST(VivurSmu, limits_and_offsets_with_their_refusal_lines) {
  // One limit per id from 0 to 7. The loop below also asks for id 8, one past the last, which must
  // give 0 and a log line.
  const u32 limits[] = {8, 4, 8, 32, 16, 16, 8, 4};
  u32 got[9] = {};
  // Both start at values that differ from the expected results, so a lookup that never ran would
  // fail the checks.
  u32 boot_in_soft_regs = 1, table_member = 0;
  auto lines = on_machine([&] {
    for (u32 id = 0; id < 9; id++) got[id] = pk::vivur_get_mac_definition(id);
    boot_in_soft_regs = pk::vivur_get_offsetof(pk::smum_type_soft_registers, pk::smum_member_uvd_boot_level);
    table_member = pk::vivur_get_offsetof(pk::smum_type_dpm_table, pk::smum_member_vce_boot_level);
  });
  for (u32 id = 0; id < 8; id++) EXPECT_EQ(got[id], limits[id]) << id;
  EXPECT_EQ(got[8], 0u);
  EXPECT_EQ(count_lines(lines, "zeduve: can't get the mac value 8"), 1);
  // The boot levels exist only in the DPM table.
  EXPECT_EQ(boot_in_soft_regs, 0u);
  // 0x6FD is the second byte of the word at 0x6FC, the word that the boot level updates further
  // down rewrite.
  EXPECT_EQ(table_member, 0x6FDu);
  EXPECT_EQ(count_lines(lines, "zeduve: can't get the offset of type 0 member 7"), 1);
  // This shorter text would match a refusal of either lookup. A count of 1 therefore shows that
  // the DPM table lookup logged nothing.
  EXPECT_EQ(count_lines(lines, "can't get the offset"), 1);
}

TEST(VivurSmu, firmware_header_fills_the_addresses_and_the_back_end) {
  on_machine([&] {
    Rig rig;
    // Pairs of header offset and value. The header is read from SMC RAM at 0x20000, so the pair
    // with 0x34 fills the word at 0x20034, which becomes dpm_table_start.
    const std::pair<u32, u32> words[] = {{0x34, 0x31000}, {0x30, 0x3E800}, {0x44, 0x32000},
                                         {0x38, 0x33000}, {0x48, 0x34000}, {0x14, 0x00071500}};
    for (auto& w : words) rig.smc.set_word(0x20000 + w.first, w.second);
    EXPECT_EQ(pk::vivur_process_firmware_header(&rig.h), 0);
    const pk::smu7_smumgr& s = rig.priv()->smu7_data;
    EXPECT_EQ(s.dpm_table_start, 0x31000u);
    EXPECT_EQ(s.soft_regs_start, 0x3E800u);
    // The soft register address is kept twice, in the manager's record and in the back end, and
    // both copies must agree.
    EXPECT_EQ(rig.d->soft_regs_start, 0x3E800u);
    EXPECT_EQ(s.mc_reg_table_start, 0x32000u);
    EXPECT_EQ(s.fan_table_start, 0x33000u);
    EXPECT_EQ(s.arb_table_start, 0x34000u);
    EXPECT_EQ(rig.h.smc_firmware_version, 0x71500u);
    EXPECT_TRUE(pk::vivur_is_dpm_running(&rig.h) == false);
    // Bit 13 alone decides. Set by itself it means running, and with all other bits set but this
    // one clear the answer is still no.
    rig.smc.set_word(r::vivur_ixFEATURE_STATUS, 1u << 13);
    EXPECT_TRUE(pk::vivur_is_dpm_running(&rig.h));
    rig.smc.set_word(r::vivur_ixFEATURE_STATUS, ~(1u << 13));
    EXPECT_FALSE(pk::vivur_is_dpm_running(&rig.h));
  });
}

// --- Start ------------------------------------------------------------------------------

// A firmware image whose words land in SMC RAM as they lie in the file.
struct Image {
  // info.kptr points into this vector, so the Image must outlive the start call, and a copied
  // Image would still refer to the first one's buffer.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x100);
  orv::cgs_firmware_info info{};
  Image() {
    info.image_size = u32(bytes.size());
    info.kptr = bytes.data();
    info.version = 0x77;
  }
};

TEST(VivurSmu, protection_mode_start_that_the_smu_fails) {
  auto lines = on_machine([&] {
    Rig rig;
    Image img;
    rig.smc.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
    rig.smc.ind[r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0] = 1;   // stopped: clock off
    // This bit selects the protection mode path, the one that clears SMU_STATUS and sends a
    // trigger message.
    rig.smc.ind[r::vivur_ixSMU_FIRMWARE] = r::SMU_FIRMWARE__PROTECTION_MODE;
    rig.smc.ind[r::smu7_ixRCU_UC_EVENTS] = r::RCU_UC_EVENTS__INTERRUPTS_ENABLED;
    // A non-zero leftover. The start has to clear it before the trigger, or old status bits could
    // be taken for the new result.
    rig.smc.ind[r::vivur_ixSMU_STATUS] = 0xFF;
    // Plays the SMU's part: on the trigger it reports done without the pass bit, so the wait ends
    // but the start counts as failed and returns -22.
    rig.smc.on_message = [&](uint16_t id) {
      if (id == pk::smc_msg_trigger_start) rig.smc.ind[r::vivur_ixSMU_STATUS] = r::SMU_STATUS__DONE;   // no pass
    };
    EXPECT_EQ(pk::vivur_start_smu(&rig.h), -22);
    ASSERT_EQ(rig.smc.msgs.size(), 1u);
    EXPECT_EQ(rig.smc.msgs[0], (Msg{0x100, 0x20000}));
    // Reset held for the upload, status cleared, clock on, reset off,
    // auto-start, flags cleared: in that order.
    std::vector<std::pair<u32, u32>> seq;
    // The image words lie below the end of SMC RAM and would drown the sequence, so only registers
    // beyond it are kept, plus the firmware flags, which are picked by name.
    for (auto& w : rig.smc.ind_writes)
      if (w.first >= r::SMU7_SMC_RAM_END || w.first == r::smu7_ixFIRMWARE_FLAGS_VIVUR) seq.push_back(w);
    const std::vector<std::pair<u32, u32>> want = {{r::smu7_ixSMC_SYSCON_RESET_CNTL, 1},
                                                   {r::vivur_ixSMU_STATUS, 0},
                                                   {r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0, 0},
                                                   {r::smu7_ixSMC_SYSCON_RESET_CNTL, 0},
                                                   {r::vivur_ixSMU_INPUT_DATA, 0x80000000u},
                                                   {r::smu7_ixFIRMWARE_FLAGS_VIVUR, 0}};
    EXPECT_EQ(seq, want);
    // The image went in from the header's address.
    EXPECT_EQ(rig.smc.writes_to(0x20000).size(), 1u);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: SMU Firmware start failed"), 1);
}

// No image is registered in fw, so the upload fails on both start paths. Each must hand back that
// -22 and stop before any message. msgs starts at 9, so reading 0 shows that the count was really
// taken.
TEST(VivurSmu, a_start_without_the_image_returns_the_upload_error) {
  for (bool protection : {true, false}) {
    int rc = 0;
    size_t msgs = 9;
    on_machine([&] {
      Rig rig;
      rig.smc.ind[r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0] = 1;
      rig.smc.ind[r::smu7_ixRCU_UC_EVENTS] = r::RCU_UC_EVENTS__BOOT_SEQ_DONE;
      if (protection) rig.smc.ind[r::vivur_ixSMU_FIRMWARE] = r::SMU_FIRMWARE__PROTECTION_MODE;
      rc = pk::vivur_start_smu(&rig.h);
      msgs = rig.smc.msgs.size();
    });
    EXPECT_EQ(rc, -22) << protection;
    EXPECT_EQ(msgs, 0u) << protection;
  }
}

// A Vivur board whose SMC model keeps its load status in the soft registers.
struct VivurBoard : smu7_rig::Board {
  // Static because it runs to build the base class's argument, before the object exists. The
  // address is the soft register block plus 0x6C, the same word that the load test reads back.
  static sim::Smu7SmcModel::Config config() {
    sim::Smu7SmcModel::Config c;
    c.load_status = kSoftRegs + 0x6C;
    return c;
  }
  VivurBoard() : smu7_rig::Board(0x6920, config()) {}
};

TEST(VivurSmu, non_protection_start_runs_the_smc_reads_the_soft_registers_and_loads) {
  VivurBoard b;
  b.run([&](orv::zeduve_device* adev) {
    smu7_rig::Manager m(adev, orv::CHIP_VIVUR, &pk::vivur_smu_funcs);
    // Init comes first because the start stores the addresses it reads in the record that init
    // allocates.
    ASSERT_EQ(pk::vivur_smu_init(&m.h), 0);
    // The image's word at header offset 0x30 names the soft registers.
    smu7_rig::Image img(0x100);
    const u32 soft = kSoftRegs;
    // Laid down low byte first. The image goes to 0x20000, so these four bytes become the word at
    // 0x20030, from which the header reading takes soft_regs_start.
    for (u32 i = 0; i < 4; i++) img.bytes[0x30 + i] = uint8_t(soft >> (8 * i));
    m.cgs.fw[orv::CGS_UCODE_ID_SMU_SK] = img.info;
    // Each firmware gets an address of its own, 64 KiB apart by id: id 10 lands at 0x12300A0000.
    // Two images mixed up would therefore differ in address.
    for (u32 id : {1u, 2u, 3u, 4u, 5u, 6u, 10u}) {
      orv::cgs_firmware_info i{};
      i.image_size = 0x1000;
      i.mc_addr = 0x1230000000ull + (u64(id) << 16);
      m.cgs.fw[pk::smu7_ucode_id_to_cgs_type(id)] = i;
    }
    ASSERT_FALSE(b.smc->running());
    EXPECT_EQ(pk::vivur_start_smu(&m.h), 0);
    EXPECT_TRUE(b.smc->running());
    EXPECT_EQ(pk::vivur_priv(&m.h)->smu7_data.soft_regs_start, kSoftRegs);
    EXPECT_EQ(b.smc->message_ids(), (std::vector<uint16_t>{0x252, 0x253, 0x250, 0x251, 0x254}));
    // The mask has one bit per id loaded above: bits 1 to 6 make 0x7E and bit 10 makes 0x400,
    // together 0x47E. All of them must be reported as loaded.
    EXPECT_EQ(b.smc->sram_word(kSoftRegs + 0x6C) & 0x47E, 0x47Eu);
    // A running SMC is not started again; the load is.
    b.smc->clear_traces();
    EXPECT_EQ(pk::vivur_start_smu(&m.h), 0);
    // 0x20000 is where an upload begins, so no write there means that the image was not sent
    // again.
    for (auto& w : b.smc->sram_writes()) EXPECT_NE(w.address, 0x20000u);
    EXPECT_EQ(b.smc->count_of(0x254), 1u);
    // Fini must also null the back end pointer, so that nothing reaches the released record
    // through the hwmgr.
    pk::smu7_smu_fini(&m.h);
    EXPECT_EQ(m.h.smu_backend, nullptr);
  });
}

TEST(VivurSmu, init_without_memory_for_the_record) {
  on_machine([&] {
    pk::pp_hwmgr h{};
    // The count so far plus one makes the very next allocation fail, which is the record itself.
    // It is set back to 0 afterwards so that later tests can allocate again.
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(pk::vivur_smu_init(&h), -12);
    orv::slab_fail_at = 0;
    EXPECT_EQ(h.smu_backend, nullptr);
  });
}

// --- Run-time updates -------------------------------------------------------------------

pk::phm_ppt_v1_mm_clock_table* mm_table(u32 n) {
  auto* mm = table<pk::phm_ppt_v1_mm_clock_table, pk::phm_ppt_v1_mm_clock_record>(n);
  // The clocks and the voltage rise with the index, so no two records are alike: record 2 has vclk
  // 30000 and vddc 1000. The boot level tests depend on the number of records alone.
  for (u32 i = 0; i < n; i++) {
    mm->entries[i].vclk = 10000 * (i + 1);
    mm->entries[i].dclk = 11000 * (i + 1);
    mm->entries[i].eclk = 12000 * (i + 1);
    mm->entries[i].aclk = 13000 * (i + 1);
    mm->entries[i].vddc = uint16_t(900 + 50 * i);
  }
  return mm;
}

// The boot level is the last record's index, capped at 7, or 0 for an empty table. Three records
// give level 2, so the UVD byte of 0x11223344 becomes 02 and the mask is 1 << 2. Twelve records
// would give 11 and are held at 7.
TEST(VivurSmu, boot_levels_rewrite_their_byte_of_the_shared_word_and_send_masks) {
  struct Case {
    const char* what;
    // Type 0 updates UVD, type 1 updates VCE, and type 2 stands for a type without a boot level,
    // which leaves the word alone and still returns 0.
    u32 type, mm_entries;
    // These decide whether a mask is sent. UVD sends it when its DPM is off or a stable power
    // state is asked for, VCE only for the stable state. The byte in the table is written in all
    // of these cases.
    bool uvd_dpm, stable;
    u32 word;                 // the shared word afterwards
    std::vector<Msg> msgs;
  } cases[] = {
      {"uvd, dpm off", 0, 3, false, false, 0x02223344, {{0x12D, 1u << 2}}},
      {"uvd, dpm on", 0, 3, true, false, 0x02223344, {}},
      {"uvd, stable", 0, 3, true, true, 0x02223344, {{0x12D, 1u << 2}}},
      {"uvd, empty table", 0, 0, false, false, 0x00223344, {{0x12D, 1}}},
      {"uvd, more records than levels", 0, 12, false, false, 0x07223344, {{0x12D, 1u << 7}}},
      {"vce", 1, 3, false, false, 0x11023344, {}},
      {"vce, stable", 1, 4, false, true, 0x11033344, {{0x12E, 1u << 3}}},
      {"vce, empty table", 1, 0, false, true, 0x11003344, {{0x12E, 1}}},
      {"other", 2, 3, false, true, 0x11223344, {}},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig;
      // With zero records the rig's own mm_dep_table stays in place, which is the empty table
      // case.
      if (c.mm_entries) rig.t->mm_dep_table = mm_table(c.mm_entries);
      if (c.uvd_dpm) pk::phm_cap_set(&rig.h, pk::phm_cap_uvd_dpm);
      if (c.stable) pk::phm_cap_set(&rig.h, pk::phm_cap_stable_pstate);
      // Four different bytes, so damage to a neighbour shows. The word is read as big-endian: UVD
      // at 0x6FC is the top byte (0x02223344) and VCE at 0x6FD the next one (0x11023344).
      rig.smc.set_word(kDpm + 0x6FC, 0x11223344);
      EXPECT_EQ(pk::vivur_update_smc_table(&rig.h, c.type), 0) << c.what;
      EXPECT_EQ(rig.smc.word(kDpm + 0x6FC), c.word) << c.what;
      EXPECT_EQ(rig.smc.msgs, c.msgs) << c.what;
    });
  }
}

// A driver MC register table: entries {mclk_max, data...}.
void mc_table(pk::vivur_mc_reg_table& t, u32 regs, u16 valid, std::initializer_list<std::vector<u32>> entries) {
  // last is the number of registers, and validflag has one bit per register, bit 0 for register 0.
  t.last = uint8_t(regs);
  t.validflag = valid;
  t.num_entries = 0;
  for (const auto& e : entries) {
    pk::vivur_mc_reg_entry& x = t.mc_reg_table_entry[t.num_entries++];
    x.mclk_max = e[0];
    // e[0] is the clock, so data word k - 1 comes from e[k]. Entries and words that are not given
    // keep what the table held before.
    for (size_t k = 1; k < e.size(); k++) x.mc_data[k - 1] = e[k];
  }
}

TEST(VivurSmu, register_sets_take_the_entry_covering_each_memory_clock_and_pack_valid_registers) {
  on_machine([&] {
    Rig rig;
    pk::vivur_mc_reg_table& t = rig.priv()->mc_reg_table;
    // Registers 0 and 2 change; register 1 does not.
    mc_table(t, 3, 0b101, {{40000, 0xA0, 7, 0xC0}, {80000, 0xA1, 7, 0xC1}, {120000, 0xA2, 7, 0xC2}});
    // A level takes the first entry whose mclk_max reaches its clock: 80000 takes entry 1 and 5000
    // takes entry 0. The 200000 lies above all entries and falls back to the last one.
    rig.mclk({40000, 80000, 200000, 5000});
    pk::vivur_smc_mc_registers img{};
    EXPECT_EQ(pk::vivur_fill_mc_register_sets(&rig.h, &img), 0);
    // The constant 7 of register 1 is left out and register 2 moves up into column 1. The sets
    // therefore have no gaps, and their columns follow the valid registers rather than the
    // register indexes.
    const u32 want[4][2] = {{0xA0, 0xC0}, {0xA1, 0xC1}, {0xA2, 0xC2}, {0xA0, 0xC0}};
    for (u32 j = 0; j < 4; j++) {
      EXPECT_EQ(img.data[j][0], __builtin_bswap32(want[j][0])) << j;
      EXPECT_EQ(img.data[j][1], __builtin_bswap32(want[j][1])) << j;
      // Two valid registers fill two columns, so the third keeps the zero it started with.
      EXPECT_EQ(img.data[j][2], 0u) << j;
    }
    // An empty driver table gives entry 0's (zero) values.
    t = {};
    t.last = 2;
    t.validflag = 0b11;
    pk::vivur_smc_mc_registers none{};
    // A stale value that the fill must overwrite. Were the set skipped for want of entries, 0x55
    // would remain.
    none.data[0][0] = 0x55;
    EXPECT_EQ(pk::vivur_fill_mc_register_sets(&rig.h, &none), 0);
    EXPECT_EQ(none.data[0][0], 0u);
    // More MCLK levels than the four sets: only four are filled.
    rig.mclk({1, 2, 3, 4, 5, 6});
    mc_table(t, 1, 1, {{100, 9}});
    pk::vivur_smc_mc_registers four{};
    EXPECT_EQ(pk::vivur_fill_mc_register_sets(&rig.h, &four), 0);
    EXPECT_EQ(four.data[3][0], __builtin_bswap32(9));
  });
}

// Command tables that always answer: DRAM timings programmed.
a::Image timing_bios() {
  a::Image img;
  a::Code c;
  // A command table that ends at once: the BIOS call succeeds and changes nothing, so the timings
  // read afterwards are the register values that the test has set. Without this table the call
  // fails.
  c.eot();
  img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = c.table(0, 8);
  return img;
}

TEST(VivurSmu, sclk_threshold_mc_sets_and_arbiter_timings_after_overdrive) {
  on_machine([&] {
    Rig rig(timing_bios());
    pk::phm_cap_set(&rig.h, pk::phm_cap_sclk_throttle_low_notification);
    rig.d->low_sclk_interrupt_threshold = 0x12345;
    rig.sclk({30000, 60000});
    rig.mclk({40000, 80000});
    // Only register 1 is valid, so its value becomes the first word of each set. The 40000 level
    // takes 0xAB, and the 80000 level takes 0xCD from the entry that reaches 90000.
    mc_table(rig.priv()->mc_reg_table, 2, 0b10, {{40000, 1, 0xAB}, {90000, 1, 0xCD}});
    rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING] = 0x11223344;
    rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING2] = 0x55667788;
    rig.smc.plain[r::smu7_mmMC_ARB_BURST_TIME] = 0xFFE5;
    // A pending memory clock change causes both the MC register sets and the arbiter timings to be
    // uploaded.
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_MCLK;
    EXPECT_EQ(pk::vivur_update_sclk_threshold(&rig.h), 0);
    EXPECT_EQ(rig.smc.be32(kDpm + 0x770), 0x12345u);
    // The value sets of the two levels in use, and nothing past them.
    EXPECT_EQ(rig.smc.be32(kMcReg + 68), 0xABu);
    EXPECT_EQ(rig.smc.be32(kMcReg + 68 + 64), 0xCDu);
    EXPECT_EQ(rig.smc.writes_to(kMcReg + 68 + 128).size(), 0u);
    EXPECT_EQ(rig.smc.writes_to(kMcReg).size(), 0u);
    // Arbiter entry [i][j] at 48 i + 12 j, for every level pair.
    for (u32 i = 0; i < 2; i++)
      for (u32 j = 0; j < 2; j++) {
        // A row has room for four memory levels of 12 bytes, hence 48 bytes per SCLK level. Entry
        // [1][1] lies at 48 + 12 = 60, and eight rows make the 384 bytes.
        const u32 e = kArb + 48 * i + 12 * j;
        EXPECT_EQ(rig.smc.be32(e), 0x11223344u);
        EXPECT_EQ(rig.smc.be32(e + 4), 0x55667788u);
        // The burst time is cut down to its low bits: 0xFFE5 in the register is stored as 0x05.
        EXPECT_EQ(rig.smc.ram[e + 8], 0x05);
      }
    // Rows and columns of unused levels are uploaded too, but as zeros.
    EXPECT_EQ(rig.smc.be32(kArb + 48 * 2), 0u);
    EXPECT_EQ(rig.smc.be32(kArb + 24), 0u);   // entry [0][2]: no third memory level
    EXPECT_EQ(rig.smc.writes_to(kArb + 380).size(), 1u);   // the whole 384-byte table
  });
  // Nothing pending, no threshold: nothing written.
  on_machine([&] {
    Rig rig(timing_bios());
    pk::phm_cap_set(&rig.h, pk::phm_cap_sclk_throttle_low_notification);
    rig.sclk({30000});
    rig.mclk({40000});
    EXPECT_EQ(pk::vivur_update_sclk_threshold(&rig.h), 0);
    EXPECT_TRUE(rig.smc.ind_writes.empty());
    // The threshold needs its capability.
    rig.d->low_sclk_interrupt_threshold = 5;
    pk::phm_cap_unset(&rig.h, pk::phm_cap_sclk_throttle_low_notification);
    EXPECT_EQ(pk::vivur_update_sclk_threshold(&rig.h), 0);
    EXPECT_TRUE(rig.smc.ind_writes.empty());
    // An SCLK change re-programs the timings only.
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_SCLK;
    EXPECT_EQ(pk::vivur_update_sclk_threshold(&rig.h), 0);
    EXPECT_EQ(rig.smc.writes_to(kArb).size(), 1u);
    EXPECT_EQ(rig.smc.writes_to(kMcReg + 68).size(), 0u);
  });
}

TEST(VivurSmu, a_failing_bios_timing_call_uploads_nothing) {
  // Both start at the opposite of what is expected, so the checks after the lambda cannot pass
  // unless it set them.
  int rc = 0;
  bool wrote = true;
  auto lines = on_machine([&] {
    Rig rig;   // no command table
    rig.sclk({30000});
    rig.mclk({40000});
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_SCLK;
    rc = pk::vivur_update_sclk_threshold(&rig.h);
    // The table is filled for all level pairs before any of it is sent. A timing call that fails
    // therefore leaves the SMC's copy as it was, with no mix of old and new rows.
    wrote = !rig.smc.ind_writes.empty();
  });
  EXPECT_NE(rc, 0);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(count_lines(lines, "zeduve: Error calling VBIOS to set DRAM_TIMING."), 1);
  EXPECT_EQ(count_lines(lines, "zeduve: Failed to program memory timing parameters !"), 1);
}

TEST(VivurSmu, profile_settings_rewrite_only_the_changed_fields_between_freeze_and_unfreeze) {
  on_machine([&] {
    Rig rig;
    pk::vivur_smc_dpm_table& t = rig.image_table();
    t.graphics_dpm_level_count = 2;
    t.memory_dpm_level_count = 1;
    for (u32 i = 0; i < 2; i++) {
      // The image holds its fields in the SMC's big-endian order, so the 16-bit activity is
      // swapped here and in the comparison below. The one-byte hysteresis fields need no swap.
      t.graphics_levels[i].activity_level = __builtin_bswap16(30);
      t.graphics_levels[i].up_hyst = 0;
      t.graphics_levels[i].down_hyst = 5;
    }
    t.memory_levels[0].activity_level = __builtin_bswap16(16);
    t.memory_levels[0].up_hyst = 0;
    t.memory_levels[0].down_hyst = 5;
    // Neighbouring bytes in SMC RAM stay as they are.
    for (u32 a = kDpm + 0x178; a < kDpm + 0x418; a += 4) rig.smc.set_word(a, 0xA5A5A5A5);
    // Four fields for SCLK, then the same four for MCLK: update, up hysteresis, down hysteresis,
    // activity. SCLK thus changes its activity alone, from 30 to 50, and MCLK its hysteresis
    // alone, from 0 and 5 to 2 and 3.
    pk::smu7_profile_setting s{1, 0, 5, 50, 1, 2, 3, 16};
    EXPECT_EQ(pk::vivur_update_dpm_settings(&rig.h, &s), 0);
    // A freeze and an unfreeze for each of the two clocks, however many of its fields change.
    EXPECT_EQ(rig.smc.msgs, (std::vector<Msg>{{0x189, 0}, {0x18A, 0}, {0x18B, 0}, {0x18C, 0}}));
    for (u32 i = 0; i < 2; i++) {
      const u32 l = kDpm + 0x178 + 44 * i;
      EXPECT_EQ(rig.smc.be16(l + 10), 50) << i;
      // The activity is the lower half of the word at l + 8. SMC RAM is written by whole words, so
      // the upper half has to be read first and put back.
      EXPECT_EQ(rig.smc.be16(l + 8), 0xA5A5) << i;
      EXPECT_EQ(t.graphics_levels[i].activity_level, __builtin_bswap16(50));
      // Hysteresis unchanged: its word untouched.
      EXPECT_EQ(rig.smc.word(l + 40), 0xA5A5A5A5u) << i;
    }
    EXPECT_EQ(rig.smc.word(kDpm + 0x178 + 88 + 8), 0xA5A5A5A5u);   // level 2 is not in use
    const u32 m = kDpm + 0x318;
    EXPECT_EQ(rig.smc.word(m + 24), 0xA5A5A5A5u);                 // activity unchanged
    // Up and down hysteresis are the two top bytes of this word, 2 and 3, and the lower half keeps
    // its old pattern.
    EXPECT_EQ(rig.smc.word(m + 20), 0x0203A5A5u);
    // The driver's image is updated along with SMC RAM. The next call compares against it to find
    // what has changed.
    EXPECT_EQ(t.memory_levels[0].up_hyst, 2);
    EXPECT_EQ(t.memory_levels[0].down_hyst, 3);
  });
  on_machine([&] {
    Rig rig;
    rig.image_table().graphics_dpm_level_count = 1;
    // With SCLK DPM disabled there is nothing to freeze, so no message goes out, yet the new
    // values are still written to SMC RAM.
    rig.d->sclk_dpm_disabled = 1;
    pk::smu7_profile_setting s{1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(pk::vivur_update_dpm_settings(&rig.h, &s), 0);
    EXPECT_TRUE(rig.smc.msgs.empty());
    EXPECT_EQ(rig.smc.be16(kDpm + 0x178 + 10), 1);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x178 + 40], 1);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x178 + 41], 1);
    EXPECT_EQ(pk::vivur_update_dpm_settings(&rig.h, nullptr), -22);
    // Only one hysteresis byte differs: both are rewritten.
    pk::vivur_smc_dpm_table& t = rig.image_table();
    t.memory_dpm_level_count = 1;
    t.memory_levels[0].up_hyst = 4;
    rig.smc.ind_writes.clear();
    // SCLK up stays at 1 while down goes from 1 to 2, and MCLK up stays at 4 while down becomes 6.
    // The 4 was set in the image alone, so finding it in SMC RAM shows that the unchanged byte was
    // written as well.
    pk::smu7_profile_setting down_only{1, 1, 2, 1, 1, 4, 6, 0};
    EXPECT_EQ(pk::vivur_update_dpm_settings(&rig.h, &down_only), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x178 + 41], 2);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x318 + 20], 4);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x318 + 21], 6);
    // The reverse: up moves to 3 for SCLK and 5 for MCLK while both down values stay.
    pk::smu7_profile_setting up_only{1, 3, 2, 1, 1, 5, 6, 0};
    EXPECT_EQ(pk::vivur_update_dpm_settings(&rig.h, &up_only), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x178 + 40], 3);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x318 + 20], 5);
  });
}

// --- Fan table ------------------------------------------------------------------------

TEST(VivurSmu, fan_table_from_the_fan_curve) {
  on_machine([&] {
    Rig rig;
    pk::phm_cap_set(&rig.h, pk::phm_cap_microcode_fan_control);
    // The duty that stands for 100 % is the low byte, 200. The bits above it are set to show that
    // they are masked off.
    rig.smc.ind[r::smu7_ixCG_FDO_CTRL1] = 0xFF00 | 200;
    // The temperature source sits in bits 20 to 27, so 0xFAB00000 must give 0xAB without the
    // leading F.
    rig.smc.ind[r::vivur_ixCG_MULT_THERMAL_CTRL] = 0xFAB00000u;
    pk::pp_fan_info& f = rig.h.fan_control_parameters;
    // Temperatures are hundredths of a degree and are rounded as (t + 50) / 100. 4049 gives 40,
    // where 4050 would give 41, and 10949 gives 109.
    f.usTMin = 4049;
    f.usTMed = 6550;
    f.usTHigh = 8000;
    f.usTMax = 10949;
    f.usPWMMin = 2000;
    f.usPWMMed = 5000;
    f.usPWMHigh = 8000;
    f.ucTHyst = 3;
    f.ulCycleDelay = 100000;
    EXPECT_EQ(pk::vivur_thermal_setup_fan_table(&rig.h), 0);
    EXPECT_TRUE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_microcode_fan_control));
    // The slopes are 16 times the PWM rise times the full duty over the temperature rise, rounded
    // to hundredths. The first is 9600000 / 2501 = 3838, which becomes 38, and the second is
    // 9600000 / 1450 = 6620, which becomes 66. The later 40 is the minimum duty, 2000 hundredths
    // of a percent of 200, and the 3 is ucTHyst.
    const uint16_t want16[] = {0, 40, 66, 109,
                               uint16_t(((16 * 3000 * 200) / 2501 + 50) / 100),
                               uint16_t(((16 * 3000 * 200) / 1450 + 50) / 100),
                               40, 1, 3, 1, 5, 0, 0, 0};
    for (u32 i = 0; i < 14; i++) EXPECT_EQ(rig.smc.be16(kFan + 2 * i), want16[i]) << i;
    // 100000 is ulCycleDelay, so the refresh period comes to 156250.
    EXPECT_EQ(rig.smc.be32(kFan + 28), 2500u * 100000 / 1600);
    EXPECT_EQ(rig.smc.be16(kFan + 32), 200);
    EXPECT_EQ(rig.smc.ram[kFan + 34], 0xAB);
    EXPECT_EQ(rig.smc.ram[kFan + 35], 1);
  });
}

// Each refusal returns 0, because a board without this fan control still works. What tells the
// caller is the capability being cleared. The three temperature cases also log a line.
TEST(VivurSmu, fan_table_refusals_turn_microcode_fan_control_off_without_writing) {
  struct Case {
    const char* what;
    bool no_fan;
    u32 table, duty;
    uint16_t tmin, tmed, thigh;
    bool warns;
  } cases[] = {
      {"no fan", true, kFan, 100, 10, 20, 30, false},
      {"no fan table", false, 0, 100, 10, 20, 30, false},
      {"duty of 100 % is 0", false, kFan, 0x300, 10, 20, 30, false},
      {"flat first segment", false, kFan, 100, 20, 20, 30, true},
      {"falling second segment", false, kFan, 100, 10, 20, 15, true},
      {"flat second segment", false, kFan, 100, 10, 20, 20, true},
  };
  for (const Case& c : cases) {
    bool cap = true, wrote = true;
    auto lines = on_machine([&] {
      Rig rig;
      pk::phm_cap_set(&rig.h, pk::phm_cap_microcode_fan_control);
      rig.h.thermal_controller.no_fan = c.no_fan;
      rig.priv()->smu7_data.fan_table_start = c.table;
      // 0x300 has an empty low byte, so the full duty reads as 0 although the register is not
      // zero.
      rig.smc.ind[r::smu7_ixCG_FDO_CTRL1] = c.duty;
      rig.h.fan_control_parameters.usTMin = c.tmin;
      rig.h.fan_control_parameters.usTMed = c.tmed;
      rig.h.fan_control_parameters.usTHigh = c.thigh;
      EXPECT_EQ(pk::vivur_thermal_setup_fan_table(&rig.h), 0) << c.what;
      cap = pk::phm_cap_enabled(&rig.h, pk::phm_cap_microcode_fan_control);
      wrote = !rig.smc.ind_writes.empty();
    });
    EXPECT_FALSE(cap) << c.what;
    EXPECT_FALSE(wrote) << c.what;
    EXPECT_EQ(count_lines(lines, "Fan table temperatures do not rise"), c.warns ? 1 : 0) << c.what;
  }
  // Without the capability nothing is looked at.
  on_machine([&] {
    Rig rig;
    rig.h.thermal_controller.no_fan = true;
    EXPECT_EQ(pk::vivur_thermal_setup_fan_table(&rig.h), 0);
    EXPECT_TRUE(rig.smc.ind_writes.empty());
  });
}

// --- MC register table ----------------------------------------------------------------

struct McBlock {
  // One data block: the memory module it is for, its clock, and one value for each register of the
  // index list.
  uint8_t module;
  uint32_t mclk;
  std::vector<uint32_t> values;
};

// VRAM_Info with one memory clock patch table: register indexes (each with
// a value of its own) and the data blocks, closed by a zero word.
std::vector<uint8_t> vram_info(const std::vector<uint16_t>& regs, const std::vector<McBlock>& blocks) {
  // With four registers a block takes 4 + 16 = 20 bytes and the index list 3 * 5 = 15, counting
  // its end mark. The blocks then start at 20 + 4 + 15 = 39, and four of them plus the closing
  // word make a table of 123 bytes.
  const uint16_t block_size = uint16_t(4 + 4 * regs.size());
  const uint32_t patch = 20, index_size = uint32_t(3 * (regs.size() + 1));
  const uint32_t data = patch + 4 + index_size;
  const uint32_t size = data + uint32_t(blocks.size()) * block_size + 4;
  a::DataTable t(2, 1, uint16_t(size));
  t.u16(6, patch).u8(16, 2);
  t.u16(patch, uint16_t(index_size)).u16(patch + 2, block_size);
  uint32_t at = patch + 4;
  for (uint16_t reg : regs) {
    t.u16(at, reg).u8(at + 2, 0x04);
    at += 3;
  }
  // The end mark is an index entry of its own, which is why index_size counts one more than the
  // registers.
  t.u16(at, 0xFFFF).u8(at + 2, 0xFF);
  at = data;
  for (const McBlock& b : blocks) {
    // The module fills the top byte and the clock the 24 bits below it: module 1 at 40000 gives
    // 0x01009C40. A clock above 24 bits would spill into the module.
    t.u32(at, uint32_t(b.module) << 24 | b.mclk);
    for (size_t i = 0; i < b.values.size(); i++) t.u32(at + 4 + 4 * uint32_t(i), b.values[i]);
    at += block_size;
  }
  t.u32(at, 0);
  return t.build();
}

a::Image mc_bios(const std::vector<uint16_t>& regs, const std::vector<McBlock>& blocks) {
  a::Image img;
  // With both lists empty the image has no VRAM_Info at all. Blocks without registers still
  // produce a table.
  if (!regs.empty() || !blocks.empty()) img.data_tables[pk::ATOMCTRL_VRAM_INFO] = vram_info(regs, blocks);
  return img;
}

TEST(VivurSmu, mc_register_table_with_shadows_special_registers_and_valid_flags) {
  for (bool gddr5 : {true, false}) {
    on_machine([&] {
      const std::vector<uint16_t> regs = {0xA28, 0xA81, 0xA82, 0x123};
      Rig rig(mc_bios(regs, {{0, 10000, {9, 9, 9, 9}},
                             {1, 40000, {0x11, 0xAAAA5555, 0x00001234, 7}},
                             {1, 80000, {0x22, 0xBBBB5555, 0x00001234, 7}},
                             {1, 90000, {0x22, 0xBBBB6666, 0x00005678, 7}}}));
      rig.d->is_gddr5 = gddr5;
      // The board's module number is taken from bits 16 and up, here 1, and the set low bits must
      // not matter. The module 0 block with its 9s is therefore skipped and three entries remain.
      rig.smc.plain[0x5CD] = 1u << 16 | 0xFFFF;
      rig.smc.plain[0xA28] = 0x2828;
      rig.smc.plain[0xD8E] = 0x8E8E;
      rig.smc.plain[0xAD5] = 0xD5D5;
      // The low halves are all ones so that the merge shows: the high half of the live register is
      // kept, and the low half is replaced by table data.
      rig.smc.plain[0xA83] = 0x83830000 | 0xFFFF;
      rig.smc.plain[0xAAB] = 0xABAB0000 | 0xFFFF;
      rig.smc.plain[0xAD1] = 0xD1D10000 | 0xFFFF;
      ASSERT_EQ(pk::vivur_initialize_mc_reg_table(&rig.h), 0);
      // Shadows primed in their order.
      EXPECT_EQ(rig.smc.plain[0xA9B], 0x2828u);
      EXPECT_EQ(rig.smc.plain[0xD8F], 0x8E8Eu);
      EXPECT_EQ(rig.smc.plain[0xAD6], 0xD5D5u);
      EXPECT_EQ(rig.smc.plain_writes.front().first, 0xA9Bu);
      EXPECT_EQ(rig.smc.plain_writes[2].first, 0xD8Fu);
      EXPECT_EQ(rig.smc.plain_writes[19].first, 0xAD6u);
      const pk::vivur_mc_reg_table& t = rig.priv()->mc_reg_table;
      ASSERT_EQ(t.num_entries, 3);
      EXPECT_EQ(t.mc_reg_table_entry[0].mclk_max, 40000u);
      // Each pair is the address to write, s0, and the register it stands for, s1. 0xA28 is
      // redirected to its shadow 0xA9B, while 0x123 has none and keeps its own address. 0xA81 adds
      // the pairs for 0xA83 and 0xAAB, and 0xA82 adds the one for 0xAD1.
      std::vector<std::pair<u32, u32>> want = {{0xA9B, 0xA28}, {0xA81, 0xA81}, {0xA82, 0xA82}, {0x123, 0x123},
                                               {0xAA1, 0xA83}, {0xAA2, 0xAAB}};
      // The extra register exists only without GDDR5, and it moves the 0xAD1 column from 6 to 7.
      if (!gddr5) want.push_back({0xA34, 0xA34});
      want.push_back({0xAD2, 0xAD1});
      ASSERT_EQ(t.last, want.size());
      for (u32 i = 0; i < t.last; i++) {
        EXPECT_EQ(t.mc_reg_address[i].s0, want[i].first) << i;
        EXPECT_EQ(t.mc_reg_address[i].s1, want[i].second) << i;
      }
      const u32 misc1[3] = {0xAAAA5555, 0xBBBB5555, 0xBBBB6666};
      const u32 reserve[3] = {0x1234, 0x1234, 0x5678};
      for (u32 k = 0; k < 3; k++) {
        const u32* dd = t.mc_reg_table_entry[k].mc_data;
        // For the first entry this is 0x8383AAAA: the live high half and the upper half of the
        // 0xA81 value.
        EXPECT_EQ(dd[4], 0x83830000 | misc1[k] >> 16) << k;
        // Without GDDR5, bit 8 is set as well. 0x5555 already has it, so the third entry is the
        // one that shows it: 0x6666 becomes 0x6766.
        EXPECT_EQ(dd[5], 0xABAB0000 | (misc1[k] & 0xFFFF) | (gddr5 ? 0 : 0x100)) << k;
        if (!gddr5) EXPECT_EQ(dd[6], misc1[k] >> 16) << k;
        EXPECT_EQ(dd[gddr5 ? 6 : 7], 0xD1D10000 | reserve[k]) << k;
      }
      // A register is valid when its value differs between entries. 0x123 holds 7 throughout, so
      // bit 3 is clear in both masks, and the appended registers all change.
      EXPECT_EQ(t.validflag, gddr5 ? 0b1110111u : 0b11110111u);
      // Entries past the table's are left alone.
      for (u32 k = 0; k < pk::VIVUR_MAX_MC_REGISTERS; k++) EXPECT_EQ(t.mc_reg_table_entry[3].mc_data[k], 0u) << k;
    });
  }
}

TEST(VivurSmu, mc_register_tables_that_do_not_fit) {
  struct Case {
    const char* what;
    u32 plain;
    // The position of 0xA81, or -1 for none. It matters because the table must have room whenever
    // another register is looked at. With fourteen registers and 0xA81 at 13, the two appends
    // reach sixteen and the walk ends. At 12, register 13 is still to come and the table is
    // refused.
    int misc1_at;
    bool gddr5;
    int rc;
  } cases[] = {
      {"seventeen registers", 17, -1, true, -22},
      {"sixteen registers, refused before any append", 16, -1, true, -22},
      {"fifteen with nothing to add", 15, -1, true, 0},
      {"fifteen, the mode register's second append would be the seventeenth", 15, 14, true, -22},
      {"fourteen, the mode register fills the table", 14, 13, true, 0},
      {"fourteen, the auto command does not fit", 14, 13, false, -22},
      {"fourteen, the table is full with a register left", 14, 12, true, -22},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> regs;
    // Addresses from 0x300 up have no special handling, so nothing but 0xA81 makes the table grow.
    for (u32 i = 0; i < c.plain; i++) regs.push_back(uint16_t(int(i) == c.misc1_at ? 0xA81 : 0x300 + i));
    int rc = 99;
    auto lines = on_machine([&] {
      Rig rig(mc_bios(regs, {{0, 40000, std::vector<uint32_t>(regs.size(), 1)},
                             {0, 80000, std::vector<uint32_t>(regs.size(), 2)}}));
      rig.d->is_gddr5 = c.gddr5;
      rc = pk::vivur_initialize_mc_reg_table(&rig.h);
    });
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_EQ(count_lines(lines, "zeduve: Invalid VramInfo table."), c.rc ? 1 : 0) << c.what;
  }
  // Sixteen entries fit; a seventeenth does not.
  for (u32 n : {16u, 17u}) {
    std::vector<McBlock> blocks;
    // The clock starts at 10000, so even the first block, whose values are all zero, has a header
    // word that is not taken for the closing zero.
    for (u32 k = 0; k < n; k++) blocks.push_back({0, 10000 * (k + 1), {k, 2 * k}});
    int rc = 99;
    auto lines = on_machine([&] {
      Rig rig(mc_bios({0x300, 0x301}, blocks));
      rc = pk::vivur_initialize_mc_reg_table(&rig.h);
      if (rc) return;
      const pk::vivur_mc_reg_table& t = rig.priv()->mc_reg_table;
      EXPECT_EQ(t.num_entries, 16);
      EXPECT_EQ(t.mc_reg_table_entry[15].mclk_max, 160000u);
      // Entry 15 holds 2 * 15 = 30 in its second register. Both registers change from entry to
      // entry, hence the valid mask 0x3.
      EXPECT_EQ(t.mc_reg_table_entry[15].mc_data[1], 30u);
      EXPECT_EQ(t.validflag, 0x3);
    });
    EXPECT_EQ(rc, n == 16 ? 0 : -22) << n;
    EXPECT_EQ(count_lines(lines, "zeduve: Invalid VramInfo table."), n == 16 ? 0 : 1) << n;
  }
  // A table without registers stops after the copy.
  on_machine([&] {
    // The blocks hold just their clock word here. With no registers there is nothing to append or
    // to mark as valid.
    Rig rig(mc_bios({}, {{0, 40000, {}}, {0, 80000, {}}}));
    EXPECT_EQ(pk::vivur_initialize_mc_reg_table(&rig.h), 0);
    EXPECT_EQ(rig.priv()->mc_reg_table.last, 0);
    EXPECT_EQ(rig.priv()->mc_reg_table.validflag, 0);
  });
  // No memory for the BIOS table's copy; no VRAM_Info at all.
  on_machine([&] {
    Rig rig(mc_bios({0x300}, {{0, 40000, {1}}}));
    // Set after the rig is built, so that the allocation that fails is the one made by the call
    // below.
    orv::slab_fail_at = orv::slab_allocations + 1;
    EXPECT_EQ(pk::vivur_initialize_mc_reg_table(&rig.h), -12);
    orv::slab_fail_at = 0;
    // The copy is allocated before the shadow registers are primed, so this failure leaves the
    // memory controller untouched.
    EXPECT_TRUE(rig.smc.plain_writes.empty());
  });
  on_machine([&] {
    Rig rig;
    EXPECT_EQ(pk::vivur_initialize_mc_reg_table(&rig.h), -22);
  });
}

}  // namespace vivur_manager_test
