// The Duva SMU manager: firmware header, run-time table updates, the fan
// table, the MC shadows, offsets and limits.
#include "tests/duva_smu/duva_rig.h"

namespace duva_smu_test {

using namespace duva_rig;

// Each header word gets a different value, so an address read from the wrong offset lands in the
// wrong field and fails. The soft-register start must reach both the manager record and the back
// end, since the two keep separate copies. The rig has no BIOS because only SMC RAM is read here.
TEST(DuvaSmu, firmware_header_fills_addresses_and_version) {
  on_machine([&] {
    Duva rig(false);
    const u32 base = r::SMU7_FIRMWARE_HEADER_LOCATION;
    rig.bench.smc(base + 0x34) = 0x1111;
    rig.bench.smc(base + 0x30) = 0x2220;
    rig.bench.smc(base + 0x44) = 0x3330;
    rig.bench.smc(base + 0x38) = 0x4440;
    rig.bench.smc(base + 0x48) = 0x5550;
    rig.bench.smc(base + 0x14) = 0x00771234;
    EXPECT_EQ(pk::duva_process_firmware_header(rig.hw()), 0);
    EXPECT_EQ(rig.m->smu7_data.dpm_table_start, 0x1111u);
    EXPECT_EQ(rig.m->smu7_data.soft_regs_start, 0x2220u);
    EXPECT_EQ(rig.d->soft_regs_start, 0x2220u);
    EXPECT_EQ(rig.m->smu7_data.mc_reg_table_start, 0x3330u);
    EXPECT_EQ(rig.m->smu7_data.fan_table_start, 0x4440u);
    EXPECT_EQ(rig.m->smu7_data.arb_table_start, 0x5550u);
    EXPECT_EQ(rig.h.smu_version, 0x00771234u);
  });
}

// The boot levels share one big-endian word at 0x5A8 of the DPM table: the UVD level is its top
// byte and the VCE level the next one. Three multimedia entries give level 3 - 1 = 2, and the
// enabled mask holds just that level, 1 << 2 = 4.
TEST(DuvaSmu, uvd_and_vce_boot_levels_land_in_their_bytes) {
  on_machine([&] {
    Duva rig(false);
    rig.mm({{1, 2, 3, 4, 900}, {1, 2, 3, 4, 900}, {1, 2, 3, 4, 900}});
    rig.bench.smc(kDpm + 0x5A8) = 0x11223344;
    rig.set_cap(pk::phm_cap_uvd_dpm, false);
    rig.set_cap(pk::phm_cap_stable_pstate);
    EXPECT_EQ(pk::duva_update_smc_table(rig.hw(), 0), 0);
    // Only the top byte changes, 0x11 to 0x02; the other three must survive because the word is
    // shared with other fields.
    EXPECT_EQ(rig.bench.smc(kDpm + 0x5A8), 0x02223344u);
    EXPECT_EQ(rig.img().uvd_boot_level, 2);
    EXPECT_EQ(pk::duva_update_smc_table(rig.hw(), 1), 0);
    // The second update keeps the 0x02 that the first one stored and replaces 0x22, so the word is
    // read again before each change.
    EXPECT_EQ(rig.bench.smc(kDpm + 0x5A8), 0x02023344u);
    EXPECT_EQ(rig.img().vce_boot_level, 2);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_uvd_dpm_enabled_mask, 4},
                                                {pk::smc_msg_vce_dpm_enabled_mask, 4}}));
    // Another type touches nothing.
    rig.bench.sent.clear();
    EXPECT_EQ(pk::duva_update_smc_table(rig.hw(), 2), 0);
    EXPECT_TRUE(rig.bench.sent.empty());
  });
}

// With no entries to count, the level stays 0 and the mask is 1 << 0 = 1. The message is still
// sent, because UVD DPM is off.
TEST(DuvaSmu, uvd_level_without_an_mm_table_is_zero) {
  on_machine([&] {
    Duva rig(false);
    rig.tables();   // tables parsed, no multimedia table
    rig.set_cap(pk::phm_cap_uvd_dpm, false);
    EXPECT_EQ(pk::duva_update_smc_table(rig.hw(), 0), 0);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_uvd_dpm_enabled_mask, 1}}));
  });
}

// The rig starts without a BIOS, so each pass builds one whose efuse command answers with the
// chosen bit. Both values are tried, so a constant answer fails.
TEST(DuvaSmu, avfs_hardware_from_the_efuse_bit) {
  for (u32 fuse : {0u, 1u}) {
    on_machine([&] {
      Duva rig(false);
      a::Image img;
      img.command_tables[pk::ATOMCTRL_CMD_READ_EFUSE] = answer(fuse, 4);
      // The image bytes are kept in the rig's own member: the rig's destructor body destroys the
      // context before that member goes away, so the context never outlives its bytes.
      rig.image = img.build();
      rig.adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), rig.image.data(), uint32_t(rig.image.size()));
      EXPECT_EQ(pk::duva_is_hw_avfs_present(rig.hw()), fuse == 1);
      // A virtual function reports no AVFS hardware, even in the pass where the fuse bit is 1.
      rig.h.not_vf = false;
      EXPECT_FALSE(pk::duva_is_hw_avfs_present(rig.hw()));
    });
  }
}

// Two entries would give VCE level 1, but that level is taken only with the stable power state on.
// Starting from all ones shows which byte is cleared: 0xFFFFFFFF becomes 0xFF00FFFF.
TEST(DuvaSmu, vce_level_is_zero_without_stable_pstate_or_entries) {
  on_machine([&] {
    Duva rig(false);
    rig.mm({{1, 2, 3, 4, 900}, {1, 2, 3, 4, 900}});
    rig.bench.smc(kDpm + 0x5A8) = 0xFFFFFFFF;
    rig.set_cap(pk::phm_cap_uvd_dpm);
    EXPECT_EQ(pk::duva_update_smc_table(rig.hw(), 1), 0);
    EXPECT_EQ(rig.bench.smc(kDpm + 0x5A8), 0xFF00FFFFu);
    // UVD DPM on and no stable state: no UVD mask either.
    EXPECT_EQ(pk::duva_update_smc_table(rig.hw(), 0), 0);
    // The UVD level follows the table even without the stable state, 2 - 1 = 1; only the mask
    // message is held back.
    EXPECT_EQ(rig.bench.smc(kDpm + 0x5A8), 0x0100FFFFu);
    EXPECT_TRUE(rig.bench.sent.empty());
    // An empty table with the stable state: level 0, not 255.
    rig.mm({});
    // With the capability on, the VCE path looks at the table's count, which is now 0, and sends
    // its mask again.
    rig.set_cap(pk::phm_cap_stable_pstate);
    EXPECT_EQ(pk::duva_update_smc_table(rig.hw(), 1), 0);
    EXPECT_EQ(rig.img().vce_boot_level, 0);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_vce_dpm_enabled_mask, 1}}));
  });
}

// The settings are compared with the manager's copy of the table, not with SMC RAM, and only
// differing fields are written. Graphics levels are 44 bytes apart from 0xEC, so level 1 starts at
// 0xEC + 44.
TEST(DuvaSmu, dpm_settings_rewrite_changed_fields_between_freezes) {
  on_machine([&] {
    Duva rig(false);
    auto& t = rig.img();
    t.graphics_dpm_level_count = 2;
    t.memory_dpm_level_count = 1;
    // The copy holds multi-byte fields in SMC byte order, so the value is converted before it is
    // stored; the one-byte hysteresis fields need no conversion.
    t.graphics_levels[1].activity_level = pk::smu7_to_smc16(30);
    t.graphics_levels[1].up_hyst = 5;
    t.graphics_levels[1].down_hyst = 6;
    const u32 l1 = kDpm + 0xEC + 44;   // activity at +10, hysteresis at +40, +41
    rig.bench.smc(l1 + 8) = 0xAABBCCDD;
    // This word deliberately disagrees with the copy's 5 and 6. A needless hysteresis write would
    // turn it into 0x05063344 and show up below.
    rig.bench.smc(l1 + 40) = 0x11223344;
    pk::smu7_profile_setting s{.bupdate_sclk = 1, .sclk_up_hyst = 5, .sclk_down_hyst = 6, .sclk_activity = 0x1234};
    EXPECT_EQ(pk::duva_update_dpm_settings(rig.hw(), &s), 0);
    // The activity is the low half of the word at +8, so 0xAABB stays and 0xCCDD becomes 0x1234.
    EXPECT_EQ(rig.bench.smc(l1 + 8), 0xAABB1234u);
    EXPECT_EQ(rig.bench.smc(l1 + 40), 0x11223344u);   // unchanged hysteresis: not written
    EXPECT_EQ(rig.bench.smc(kDpm + 0xEC + 8), 0x00001234u);
    // The copy is updated along with SMC RAM; otherwise the next comparison would work from old
    // values.
    EXPECT_EQ(t.graphics_levels[1].activity_level, pk::smu7_to_smc16(0x1234));
    // One freeze and one unfreeze cover both graphics levels, and no memory message appears
    // because only the engine-clock update flag is set.
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_freeze_sclk_levels, kNone},
                                                {pk::smc_msg_unfreeze_sclk_levels, kNone}}));
    // Memory levels, with MCLK DPM off: no freeze; level 2 is not in use.
    rig.bench.sent.clear();
    rig.d->mclk_dpm_disabled = 1;
    const u32 m0 = kDpm + 0x264;   // activity at +20, hysteresis at +16, +17
    rig.bench.smc(m0 + 16) = 0x99999999;
    pk::smu7_profile_setting mm{.bupdate_mclk = 1, .mclk_up_hyst = 7, .mclk_down_hyst = 8, .mclk_activity = 0x55};
    EXPECT_EQ(pk::duva_update_dpm_settings(rig.hw(), &mm), 0);
    // The up and down hysteresis are the first two bytes of this word, 7 and 8; the other two keep
    // their 0x99.
    EXPECT_EQ(rig.bench.smc(m0 + 16), 0x07089999u);
    EXPECT_EQ(rig.bench.smc(m0 + 20), 0x00550000u);
    // The loop stops at memory_dpm_level_count, which is 1, so the next 24-byte level stays zero.
    EXPECT_EQ(rig.bench.smc(m0 + 24 + 20), 0u);
    EXPECT_TRUE(rig.bench.sent.empty());
    // Only the up hysteresis changes: both bytes are rewritten.
    rig.bench.smc(m0 + 16) = 0x07089999;
    // The copy holds 7 and 8 from the previous call, so this is the single difference.
    mm.mclk_up_hyst = 9;
    EXPECT_EQ(pk::duva_update_dpm_settings(rig.hw(), &mm), 0);
    EXPECT_EQ(rig.bench.smc(m0 + 16), 0x09089999u);
    EXPECT_EQ(pk::duva_update_dpm_settings(rig.hw(), nullptr), -22);
  });
}

// The BIOS must be present, because each pair of engine and memory clocks asks it to set the DRAM
// timings before the registers are read back. Two engine levels and one memory level give two
// arbiter entries.
TEST(DuvaSmu, sclk_threshold_and_memory_timings) {
  on_machine([&] {
    Duva rig;
    rig.set_cap(pk::phm_cap_sclk_throttle_low_notification);
    rig.d->low_sclk_interrupt_threshold = 0x01020304;
    rig.levels(rig.d->dpm_table.sclk, {30000, 60000});
    rig.levels(rig.d->dpm_table.mclk, {15000});
    rig.bench.plain[r::duva_mmMC_ARB_DRAM_TIMING] = 0xA1B2C3D4;
    rig.bench.plain[r::duva_mmMC_ARB_DRAM_TIMING2] = 0x01020304;
    // The burst fields are packed at bits 20, 10 and 0 but stored as one byte each, so 0x1AB
    // arrives as 0xAB, followed by 0x09, 0x07 and a zero byte.
    rig.bench.plain[r::duva_mmMC_ARB_BURST_TIME] = (7u << 20) | (9u << 10) | 0x1AB;
    EXPECT_EQ(pk::duva_update_sclk_threshold(rig.hw()), 0);
    EXPECT_EQ(rig.be32(kDpm + 0x61C), 0x01020304u);
    EXPECT_EQ(rig.bench.smc(kArb), 0u);   // no overdrive change: arbiter untouched
    // A pending memory-clock change makes the same call rebuild the arbiter table as well.
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_MCLK;
    EXPECT_EQ(pk::duva_update_sclk_threshold(rig.hw()), 0);
    // Entry [1][0] sits at 48 bytes: its timings as read, its burst fields split.
    for (u32 e : {0u, 48u}) {
      EXPECT_EQ(rig.bench.smc(kArb + e), 0xA1B2C3D4u);
      EXPECT_EQ(rig.bench.smc(kArb + e + 4), 0x01020304u);
      EXPECT_EQ(rig.bench.smc(kArb + e + 8), 0xAB090700u);
    }
    // Entries are 12 bytes with four memory columns to an engine row, so [0][1] is at 12 and
    // [2][0] at 2 * 48 = 96.
    EXPECT_EQ(rig.bench.smc(kArb + 12), 0u);   // no second memory level
    EXPECT_EQ(rig.bench.smc(kArb + 96), 0u);   // no third engine level
    // Without the notification cap the threshold is not written.
    rig.set_cap(pk::phm_cap_sclk_throttle_low_notification, false);
    rig.d->low_sclk_interrupt_threshold = 0x0A0B0C0D;
    rig.d->need_update_dpm_table = 0;
    EXPECT_EQ(pk::duva_update_sclk_threshold(rig.hw()), 0);
    EXPECT_EQ(rig.be32(kDpm + 0x61C), 0x01020304u);
  });
}

// A failed timing call must stop the update before the upload, so the SMC never receives a table
// with unfilled entries. The engine-clock flag is used here, which triggers the rebuild just as
// the memory-clock flag does.
TEST(DuvaSmu, memory_timing_failure_uploads_nothing) {
  std::vector<std::string> lines = on_machine([&] {
    Duva rig(false);   // no BIOS: the timing call fails
    rig.levels(rig.d->dpm_table.sclk, {30000});
    rig.levels(rig.d->dpm_table.mclk, {15000});
    rig.d->need_update_dpm_table = pk::DPMTABLE_OD_UPDATE_SCLK;
    EXPECT_NE(pk::duva_update_sclk_threshold(rig.hw()), 0);
    EXPECT_FALSE(rig.bench.wrote(SMC, kArb));
  });
  EXPECT_EQ(count_lines(lines, "Error calling VBIOS to set DRAM_TIMING."), 1);
  EXPECT_EQ(count_lines(lines, "Failed to program memory timing parameters!"), 1);
}

// One row of the fan test: the inputs that vary, the message the bench refuses, and whether
// microcode fan control is still enabled afterwards.
struct FanCase {
  const char* name;
  bool no_fan;
  u32 fan_table;
  u32 duty;
  uint16_t t_med;
  int fail_msg;   // 0: none
  bool cap_after;
};

// Each failing row changes one input of the good row. A failure is not an error to the caller: the
// set-up returns 0 and clears the microcode fan capability. The two flat curves put usTMed on
// usTMin or usTHigh, which would make a slope's divisor zero.
TEST(DuvaSmu, fan_table_falls_back_to_hardware_control) {
  const FanCase cases[] = {
      {"no fan", true, kFan, 200, 4500, 0, false},
      {"no table", false, 0, 200, 4500, 0, false},
      {"no duty", false, kFan, 0, 4500, 0, false},
      {"flat curve", false, kFan, 200, 3000, 0, false},
      {"flat upper curve", false, kFan, 200, 8000, 0, false},
      {"pwm refused", false, kFan, 200, 4500, pk::smc_msg_set_fan_min_pwm, false},
      {"target refused", false, kFan, 200, 4500, pk::smc_msg_set_fan_sclk_target, false},
      {"good", false, kFan, 200, 4500, 0, true},
  };
  for (const FanCase& c : cases) {
    on_machine([&] {
      SCOPED_TRACE(c.name);
      Duva rig(false);
      rig.set_cap(pk::phm_cap_microcode_fan_control);
      rig.h.thermal_controller.no_fan = c.no_fan;
      rig.m->smu7_data.fan_table_start = c.fan_table;
      // The bits above the duty field are set on purpose: read without the mask, a duty of 200
      // would come out as 0xFFC8, and the zero duty would not look like zero.
      rig.bench.smc(r::smu7_ixCG_FDO_CTRL1) = 0xFF00 | c.duty;
      // The temperature source is taken from bit 20 upwards, so this value gives 0xAB.
      rig.bench.smc(r::duva_ixCG_MULT_THERMAL_CTRL) = 0x0AB00000;
      auto& f = rig.h.fan_control_parameters;
      f.usTMin = 3000, f.usTMed = c.t_med, f.usTHigh = 8000, f.usTMax = 10949;
      // PWM values are in ten-thousandths and temperatures in hundredths of a degree. The slopes
      // checked below use their differences: 4000 - 1000 over 4500 - 3000, then 8000 - 4000 over
      // 8000 - 4500.
      f.usPWMMin = 1000, f.usPWMMed = 4000, f.usPWMHigh = 8000;
      f.ucTHyst = 3;
      f.ucMinimumPWMLimit = 20;
      f.ulMinFanSCLKAcousticLimit = 50000;
      // The product needs 64 bits: 4000000000 * 2700 / 1600 is 6750000000, whose low 32 bits,
      // 2455032704, are what the table holds. A product cut to 32 bits would give at most 2684354.
      f.ulCycleDelay = 4000000000u;
      static const orv::zeduve_asic_funcs kXclk = {.get_xclk = +[](orv::zeduve_device*) -> u32 { return 2700; }};
      const orv::zeduve_asic_funcs* saved = rig.hw()->adev->asic_funcs;
      // The replacement table fills in only get_xclk, so the bench's own table goes back right
      // after the call.
      rig.hw()->adev->asic_funcs = &kXclk;
      if (c.fail_msg) rig.bench.fail[uint16_t(c.fail_msg)] = -5;
      EXPECT_EQ(pk::duva_thermal_setup_fan_table(rig.hw()), 0);
      rig.hw()->adev->asic_funcs = saved;
      EXPECT_EQ(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_microcode_fan_control), c.cap_after);
      if (std::string(c.name) == "good") {
        EXPECT_EQ(rig.be16(kFan + 2), 30);    // temp_min
        EXPECT_EQ(rig.be16(kFan + 4), 45);    // temp_med
        // Rounding adds 50 before dividing by 100: 10999 / 100 is 109, while 10950 would already
        // give 110.
        EXPECT_EQ(rig.be16(kFan + 6), 109);   // temp_max rounds half up: 10949 -> 109
        // slope1 = (16 * 3000 * 200 / 1500 + 50) / 100 = 64; slope2 = (16 * 4000 * 200 / 3500 + 50) / 100 = 37
        EXPECT_EQ(rig.be16(kFan + 8), 64);
        EXPECT_EQ(rig.be16(kFan + 10), 37);
        EXPECT_EQ(rig.be16(kFan + 12), 20);   // fdo_min = 1000 * 200 / 10000
        EXPECT_EQ(rig.be16(kFan + 16), 3);    // hyst_down
        EXPECT_EQ(rig.be16(kFan + 20), 5);    // temp_resp_lim
        EXPECT_EQ(rig.be16(kFan + 32), 200);  // fdo_max
        EXPECT_EQ(rig.byte(kFan + 34), 0xAB); // temp_src
        // The refresh period: a cycle delay whose product with the 27 MHz
        // reference clock (2700 in 10 kHz) passes 32 bits.
        EXPECT_EQ(rig.be32(kFan + 28), u32(uint64_t{4000000000u} * 2700 / 1600));
        EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_set_fan_min_pwm, 20},
                                                    {pk::smc_msg_set_fan_sclk_target, 50000}}));
      }
    });
  }
}

// Without the flag the call succeeds and sends nothing, so callers need not check for support
// first.
TEST(DuvaSmu, avfs_enable_follows_the_supported_flag) {
  on_machine([&] {
    Duva rig(false);
    EXPECT_EQ(pk::duva_thermal_avfs_enable(rig.hw()), 0);
    EXPECT_TRUE(rig.bench.sent.empty());
    rig.h.avfs_supported = true;
    EXPECT_EQ(pk::duva_thermal_avfs_enable(rig.hw()), 0);
    EXPECT_EQ(rig.bench.sent, (std::vector<Msg>{{pk::smc_msg_enable_avfs, kNone}}));
  });
}

// Seven memory-controller registers are copied to their shadows, each with its own value so that a
// crossed pair shows. The write count proves that nothing else is touched.
TEST(DuvaSmu, mc_shadows_dpm_running_offsets_and_limits) {
  std::vector<std::string> lines = on_machine([&] {
    Duva rig(false);
    const u32 pairs[][2] = {{0xA28, 0xA9B}, {0xA29, 0xA9C}, {0xA2B, 0xA9E}, {0xA30, 0xAA0},
                            {0xA2D, 0xAC7}, {0xA2E, 0xAC8}, {0xA2C, 0xAD3}};
    for (u32 i = 0; i < 7; i++) rig.bench.plain[pairs[i][0]] = 0x100 + i;
    EXPECT_EQ(pk::duva_initialize_mc_reg_table(rig.hw()), 0);
    for (u32 i = 0; i < 7; i++) EXPECT_EQ(rig.bench.plain[pairs[i][1]], 0x100 + i) << i;
    EXPECT_EQ(rig.bench.writes.size(), 7u);
    // Every bit but 13 is set first and then bit 13 alone, so the answer can depend on no other
    // bit.
    rig.bench.smc(0x3F010) = ~(1u << 13);
    EXPECT_FALSE(pk::duva_is_dpm_running(rig.hw()));
    rig.bench.smc(0x3F010) = 1u << 13;
    EXPECT_TRUE(pk::duva_is_dpm_running(rig.hw()));
    // Without a BIOS the efuse read fails: no AVFS hardware.
    EXPECT_FALSE(pk::duva_is_hw_avfs_present(rig.hw()));
    // An unknown member yields offset 0 and a log line, so 0 here means not found; the same goes
    // for the index past the eight limits below.
    EXPECT_EQ(pk::duva_smu_get_offsetof(0, 7), 0u);
    EXPECT_EQ(pk::duva_smu_get_offsetof(1, 7), 0x5A8u);
    EXPECT_EQ(pk::duva_smu_get_offsetof(0, 0), 0x30u);
    const u32 mac[] = {8, 4, 8, 32, 16, 16, 8, 4};
    for (u32 i = 0; i < 8; i++) EXPECT_EQ(pk::duva_get_mac_definition(i), mac[i]) << i;
    EXPECT_EQ(pk::duva_get_mac_definition(8), 0u);
  });
  EXPECT_EQ(count_lines(lines, "can't get the offset of type 0 member 7"), 1);
  EXPECT_EQ(count_lines(lines, "can't get the mac of 8"), 1);
}

TEST(DuvaSmu, installed_under_its_name) {
  const pk::pp_smumgr_funcs* f = pk::pp_hwmgr_tables.smumgr_by_name("duva_smu");
  ASSERT_EQ(f, &pk::duva_smu_funcs);
  EXPECT_EQ(f->init_smc_table, pk::duva_init_smc_table);
  EXPECT_EQ(f->request_smu_load_fw, pk::smu7_reload_firmware);
  // The entry is null, so code that calls through this table has to test it first.
  EXPECT_EQ(f->stop_smc, nullptr);
}

}  // namespace duva_smu_test
