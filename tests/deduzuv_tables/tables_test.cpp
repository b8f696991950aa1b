// The Deduzuv DPM table build end to end on the bench: what each step puts
// where in SMC RAM, the board rules (ULV phases, AVFS corrections), the
// clock stretcher, the voltage-regulator codes and pins, the PM fuses, the
// bounded outside counts, the failures, and a rebuild's equal bytes.
#include "tests/deduzuv_tables/dz_rig.h"

namespace dz_tables_test {

using namespace dz_rig;

// The PCIe speed table: `gens` counted levels (lanes 16) and the boot
// entry (gen 1, 8 lanes) after them.
void pcie_levels(Dz& rig, const std::vector<u32>& gens) {
  // The levels array has to hold one entry more than gens has, because the boot entry goes in at
  // index gens.size() while count leaves it out. With {0, 2}, count is 2, levels 0 and 1 are the
  // counted ones and level 2 is the boot entry.
  pk::smu7_single_dpm_table& p = rig.d->dpm_table.pcie_speed;
  p.count = u32(gens.size());
  for (size_t i = 0; i < gens.size(); i++) p.levels[i] = {true, gens[i], 16};
  p.levels[gens.size()] = {true, 1, 8};
}

// The uploaded DPM table as SMC RAM holds it.  (Only the whole-table copy
// writes below 0xEC; the level builders upload their levels from there on.)
std::vector<uint8_t> uploaded(Dz& rig) {
  // The copied range starts at the system flags, 0x6C, and ends before 0x75C, which makes 0x6F0 =
  // 1776 bytes. The failure tests rely on the same split: no write between 0x6C and 0xEC means
  // that the whole-table copy never ran, even if some level builder had already uploaded its own
  // levels.
  std::vector<uint8_t> v;
  for (u32 a = kDpm + 0x6C; a < kDpm + 0x75C; a++) v.push_back(rig.byte(a));
  return v;
}

TEST(DeduzuvTableBuild, whole_table_build_and_upload) {
  // The lambda's output comes back as lines, so the test can check at the end that a successful
  // build printed no "Failed" message. The ASSERT macros return only from the lambda, so the count
  // after it still runs.
  std::vector<std::string> lines = on_machine([&] {
    Dz rig;
    ready(rig);
    rig.d->is_gddr5 = true;
    rig.set_cap(pk::phm_cap_step_vddc);
    rig.set_cap(pk::phm_cap_automatic_dc_transition);
    rig.cac().target_operating_temp = 90;
    rig.cac().temperature_limit_hotspot = 100;
    rig.cac().tdp = 150;
    rig.h.fan_control_parameters.usFanGainEdge = 50;
    rig.h.fan_control_parameters.usFanGainHotspot = 25;
    rig.h.fan_control_parameters.ucEnableZeroRPM = 1;
    rig.h.fan_control_parameters.ucFanStartTemperature = 40;
    rig.h.fan_control_parameters.ucFanStopTemperature = 30;
    rig.v1->mm_dep_table->entries[0].samclock = 5000;
    rig.d->pcie_spc_cap = 0x1234;
    // Two counted levels plus the boot entry make three link levels. That is why the count bytes
    // below are 2, the loop runs to 3 and the enable mask is 0b11.
    pcie_levels(rig, {0, 2});
    // Three clocks are filled in. The first belongs to the ULV entry and the next two to link
    // levels 0 and 1, so link level 2 has no clock left and its divider is expected to be 0.
    for (u32 i = 0; i < 3; i++) rig.z->bif_sclk_table[i] = 10000 * (i + 1);
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.z->power_tune_defaults, &pk::deduzuv10_power_tune_defaults_set);
    // Nothing before the system flags goes up, nothing after the table.
    EXPECT_FALSE(rig.wrote_ram(kDpm, kDpm + 0x6C));
    EXPECT_FALSE(rig.wrote_ram(kDpm + 0x75C, kDpm + 0x1000));
    // Bit 0 is set here although the DC transition capability is off once the build is over. The
    // flags word reflects the capability as it stood before the GPIO step withdrew it, so moving
    // that step ahead of the flags would change this word.
    EXPECT_EQ(rig.be32(kDpm + 0x6C), 0b111u);   // DC transition, stepped VDDC, GDDR5
    EXPECT_EQ(rig.be32(kDpm + 0x70), 0x05020001u);
    EXPECT_EQ(rig.d->vr_config, 0x05020001u);
    // Link levels 0..2 (the boot entry last), their BIF dividers after the ULV's.
    EXPECT_EQ(rig.byte(kDpm + 0xD2), 2);
    EXPECT_EQ(rig.byte(kDpm + 0x640), 2);
    // The last column is the boot entry: gen 1 with 8 lanes. The SMC takes a lane code, not a lane
    // count, so 16 lanes become 6 and 8 lanes become 4.
    const uint8_t speeds[3] = {0, 2, 1}, lanes[3] = {6, 6, 4};
    for (u32 i = 0; i < 3; i++) {
      const u32 l = kLink + 16 * i;
      EXPECT_EQ(rig.byte(l), speeds[i]) << i;
      EXPECT_EQ(rig.byte(l + 1), lanes[i]) << i;
      EXPECT_EQ(rig.byte(l + 2), 1) << i;
      // Only the low byte of pcie_spc_cap reaches the link level: 0x1234 gives 0x34.
      EXPECT_EQ(rig.byte(l + 3), 0x34) << i;
      EXPECT_EQ(rig.be32(l + 4), 5u) << i;
      EXPECT_EQ(rig.be32(l + 8), 30u) << i;
      EXPECT_EQ(rig.be16(l + 12), i < 2 ? 2 : 0) << i;
    }
    EXPECT_EQ(rig.be16(kDpm + 0x574 + 12), 2);
    // One bit for each counted level. The boot entry at index 2 is uploaded but gets no bit.
    EXPECT_EQ(rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask, 0b11u);
    // Level counts.
    EXPECT_EQ(rig.byte(kDpm + 0xD0), 2);
    EXPECT_EQ(rig.byte(kDpm + 0xD1), 1);
    // ACPI levels: the boot SCLK's voltage and PLL setting, zero frequency word.
    const u32 acpi = kDpm + 0x3A4;
    EXPECT_EQ(rig.be32(acpi), 0u);
    // A voltage word holds VDDC in its low 15 bits and VDDCI from bit 15 up, both in quarter
    // millivolts, with a 1 at bit 30. Here 1000 mV is stored as 4000 and 800 mV as 3200.
    EXPECT_EQ(rig.be32(acpi + 4), 1000u * 4 | 800u * 4 << 15 | 1u << 30);
    EXPECT_EQ(rig.be32(acpi + 8), 0u);
    EXPECT_EQ(rig.be32(acpi + 24), 60000u);
    EXPECT_EQ(rig.be16(acpi + 28), 0xC0);
    EXPECT_EQ(rig.be16(acpi + 48 - 2), 0x22);
    const u32 macpi = kDpm + 0x2AC;
    // The memory ACPI level carries 950 mV and 850 mV, a gap of 100 mV, so its VDDCI does not
    // follow the 200 mV rule that the multimedia levels use.
    EXPECT_EQ(rig.be32(macpi), 950u * 4 | 850u * 4 << 15 | 1u << 30);
    EXPECT_EQ(rig.be32(macpi + 4), 0u);   // no MVDD control
    EXPECT_EQ(rig.be32(macpi + 8), 15000u);
    EXPECT_EQ(rig.byte(macpi + 16), 0);
    EXPECT_EQ(rig.byte(macpi + 17), 100);
    EXPECT_EQ(rig.be16(macpi + 20), 30);   // the SCLK activity
    // Multimedia levels: VDDCI 200 mV under the record's VDDC under SVI2.
    const u32 mm_word = 900u * 4 | 700u * 4 << 15 | 1u << 30;
    EXPECT_EQ(rig.byte(kDpm + 0xD4), 1);
    EXPECT_EQ(rig.byte(kDpm + 0xD5), 1);
    EXPECT_EQ(rig.byte(kDpm + 0xD7), 1);
    EXPECT_EQ(rig.be32(kDpm + 0x454), 3000u);
    EXPECT_EQ(rig.be32(kDpm + 0x454 + 4), mm_word);
    EXPECT_EQ(rig.byte(kDpm + 0x454 + 8), 2);
    EXPECT_EQ(rig.be32(kDpm + 0x514), 5000u);
    EXPECT_EQ(rig.be32(kDpm + 0x514 + 4), mm_word);
    EXPECT_EQ(rig.be32(kDpm + 0x3D4), 2000u);
    EXPECT_EQ(rig.be32(kDpm + 0x3D4 + 4), 1000u);
    EXPECT_EQ(rig.be32(kDpm + 0x3D4 + 8), mm_word);
    EXPECT_EQ(rig.byte(kDpm + 0x3D4 + 12), 2);
    EXPECT_EQ(rig.byte(kDpm + 0x3D4 + 13), 2);
    EXPECT_TRUE(rig.wrote_ram(kArb, kArb + 384));
    // Boot levels and voltages.
    EXPECT_EQ(rig.byte(kDpm + 0x62C), 1);
    EXPECT_EQ(rig.byte(kDpm + 0x636), 0);
    // Boot voltages are in quarter millivolts too: 3600 is 900 mV, 3400 is 850 mV and 6000 is 1500
    // mV.
    EXPECT_EQ(rig.be16(kDpm + 0x694), 3600);
    EXPECT_EQ(rig.be16(kDpm + 0x696), 3400);
    EXPECT_EQ(rig.be16(kDpm + 0x638), 6000);
    // BAPM, fan and thermal limits.
    EXPECT_EQ(rig.be16(kDpm + 0x64C), 150 * 128);
    EXPECT_EQ(rig.be16(kDpm + 0x64E), 150 * 128);
    EXPECT_EQ(rig.be16(kDpm + 0x690), 90 * 256);
    EXPECT_EQ(rig.be16(kDpm + 0x692), 100 * 256);
    // Fan gains are percentages of 4096: 50 gives 4096 x 50 / 100 = 2048 and 25 gives 1024.
    EXPECT_EQ(rig.be16(kDpm + 0x698), 2048);
    EXPECT_EQ(rig.be16(kDpm + 0x69A), 1024);
    // The two BAPM arrays start 0x672 - 0x654 = 30 bytes apart, which is room for 15 halfwords.
    // Offset 28 is therefore the last element, and checking the first and last of each catches a
    // shifted or shortened copy.
    EXPECT_EQ(rig.be16(kDpm + 0x654), 121);
    EXPECT_EQ(rig.be16(kDpm + 0x654 + 28), 97);
    EXPECT_EQ(rig.be16(kDpm + 0x672), 380);
    EXPECT_EQ(rig.be16(kDpm + 0x672 + 28), 692);
    EXPECT_EQ(rig.be16(kDpm + 0xE0), 40 * 256);
    EXPECT_EQ(rig.be16(kDpm + 0xE2), 30 * 256);
    // Constants.
    EXPECT_EQ(rig.be32(kDpm + 0x6E0), 0xFFu);
    for (u32 off : {0x62Du, 0x62Eu, 0x62Fu, 0x630u, 0x631u, 0x637u, 0x63Au, 0x63Bu, 0x641u})
      EXPECT_EQ(rig.byte(kDpm + off), 1) << std::hex << off;
    // The upper limit is the target operating temperature of 90 and the lower one is one degree
    // less.
    EXPECT_EQ(rig.be16(kDpm + 0x632), 90 * 256);
    EXPECT_EQ(rig.be16(kDpm + 0x634), 89 * 256);
    EXPECT_EQ(rig.be32(kDpm + 0x5A4), 0x4000u);
    EXPECT_EQ(rig.byte(kDpm + 0x647), 17);
    // No GPIO pins in the BIOS.
    EXPECT_EQ(rig.byte(kDpm + 0x645), 0x7F);
    EXPECT_EQ(rig.byte(kDpm + 0x646), 0x7F);
    EXPECT_EQ(rig.byte(kDpm + 0xD8), 17);
    EXPECT_EQ(rig.byte(kDpm + 0xD9), 1);
    EXPECT_EQ(rig.byte(kDpm + 0xDA), 0);
    // The test set this capability before the build. Without a pin for it the build switches it
    // off, and it does not ask the SMC for the new GPIO scheme either.
    EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_automatic_dc_transition));
    EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_regulator_hot));
    EXPECT_FALSE(rig.bench.got(pk::smc_msg_use_new_gpio_scheme));
  });
  EXPECT_EQ(count_lines(lines, "Failed"), 0);
}

TEST(DeduzuvTableBuild, rebuild_gives_the_same_bytes) {
  on_machine([&] {
    // This setup turns on many optional parts at once (ULV, GPIO voltage patterns, the clock
    // stretcher, deep sleep) so that the repeat passes through them as well.
    Dz rig(orv::CHIP_DEDUZUV11);
    ready(rig);
    rig.board(0x67DF, 0xE3);
    rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    rig.d->vddc_voltage_table.count = 2;
    rig.d->vddc_voltage_table.entries[0] = {900, 1};
    rig.d->vddc_voltage_table.entries[1] = {1000, 2};
    rig.d->mvdd_voltage_table.count = 1;
    rig.d->mvdd_voltage_table.entries[0] = {1500, 4};
    rig.d->ulv_supported = true;
    rig.tables().ulv_voltage_offset = 50;
    rig.set_cap(pk::phm_cap_clock_stretcher);
    rig.set_cap(pk::phm_cap_spll_shutdown);
    rig.set_cap(pk::phm_cap_sclk_deep_sleep);
    rig.cac().clock_stretch_amount = 2;
    rig.cac().target_operating_temp = 90;
    pcie_levels(rig, {0, 1});
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    const std::vector<uint8_t> first = uploaded(rig);
    // The second build starts from the state the first one left in the manager. Equal bytes show
    // that no step adds to an old value, swaps a field's byte order twice or depends on a
    // capability that the first run cleared.
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(uploaded(rig), first);
  });
}

TEST(DeduzuvTableBuild, smio_patterns_cac_vids_and_regulator_codes) {
  on_machine([&] {
    Dz rig;
    ready(rig);
    auto* d = rig.d;
    d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    d->vddc_voltage_table.count = 5;   // four patterns at most
    d->vddc_voltage_table.mask_low = 0x0F;
    // Each VDDC entry drives one bit from bit 0 up and each MVDD entry one bit from bit 8 up. The
    // two sets never overlap, so the combined patterns below show which supply each bit came from.
    for (u32 i = 0; i < 5; i++) d->vddc_voltage_table.entries[i] = {uint16_t(900 + 25 * i), 1u << i};
    d->mvdd_voltage_table.count = 6;
    d->mvdd_voltage_table.mask_low = 0x300;
    for (u32 i = 0; i < 6; i++) d->mvdd_voltage_table.entries[i] = {uint16_t(1400 + 50 * i), 0x100u << i};
    rig.vddc_lookup({900, 950, 1000});
    rig.v1->vddc_lookup_table->count = 40;   // past the lookup table's room
    // Only record 1 gets its own CAC voltages: 800 low, 850 mid and 900 high. The VIDs checked
    // below can therefore only match if the 950 mV level really found this record.
    rig.v1->vddc_lookup_table->entries[1] = {0, 950, 800, 850, 900};
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    for (u32 i = 0; i < 4; i++) {
      // Each pattern entry is four bytes: the voltage in quarter millivolts, then its own index as
      // the pattern number. For i = 2 that is 950 mV, stored as 3800, with pattern 2.
      EXPECT_EQ(rig.be16(kDpm + 0x7C + 4 * i), (900 + 25 * i) * 4) << i;
      EXPECT_EQ(rig.byte(kDpm + 0x7C + 4 * i + 2), i) << i;
      EXPECT_EQ(rig.be16(kDpm + 0x8C + 4 * i), (1400 + 50 * i) * 4) << i;
      // A pattern word ORs the VDDC and MVDD bits of the same index, since both supplies are
      // switched through one pattern. Index 2 gives 0x4 | 0x400 = 0x404. The fifth VDDC entry is
      // dropped, so the next word must stay 0.
      EXPECT_EQ(rig.be32(kDpm + 0x5A8 + 4 * i), (1u << i) | (0x100u << i)) << i;
    }
    EXPECT_EQ(rig.be32(kDpm + 0x5A8 + 16), 0u);
    EXPECT_EQ(rig.be32(kDpm + 0x74), 0x0Fu);
    EXPECT_EQ(rig.be32(kDpm + 0x78), 0x300u);
    EXPECT_EQ(rig.be32(kDpm + 0x9C), 4u);
    // CAC VIDs of the lookup record each VDDC maps to (950 mV: record 1).
    EXPECT_EQ(rig.byte(kDpm + 0xA0 + 2), pk::convert_to_vid(850));
    EXPECT_EQ(rig.byte(kDpm + 0xB0 + 2), pk::convert_to_vid(800));
    EXPECT_EQ(rig.byte(kDpm + 0xC0 + 2), pk::convert_to_vid(900));
    // VDDC and VDDCI codes 3 (SMIO pattern 1) and 2 (SVI2 plane 2), MVDD 4.
    EXPECT_EQ(rig.be32(kDpm + 0x70), 0x04020003u);
    EXPECT_EQ(rig.bench.smc(kSoft + 0x70), 1u);
  });
  on_machine([&] {
    Dz rig;
    ready(rig);
    // With no VDDC control the voltage table step is skipped as a whole. MVDD is still under GPIO
    // control here and has an entry of its own, yet its voltage and its pattern stay 0 too.
    rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
    rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    rig.d->mvdd_voltage_table.count = 1;
    rig.d->mvdd_voltage_table.entries[0] = {1400, 1};
    rig.vddc_lookup({900});
    // Record 0 has a mid voltage, so the zero byte expected at 0xA0 shows that no CAC VID was
    // written, not that there was no voltage to convert.
    rig.v1->vddc_lookup_table->entries[0].us_cac_mid = 1100;
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0xA0), 0);
    EXPECT_EQ(rig.be16(kDpm + 0x8C), 0);
    EXPECT_EQ(rig.be32(kDpm + 0x5A8), 0u);
  });
}

TEST(DeduzuvTableBuild, regulator_codes_by_control) {
  // Control values are 0 for none, 1 for GPIO and 2 for SVI2. In the result word the low byte is
  // VDDC's code, the third byte VDDCI's and the top byte MVDD's: 1 and 2 are SVI2 planes 1 and 2,
  // 3 and 4 are SMIO patterns 1 and 2, and 5 is static. So 0x02030003 puts VDDC and VDDCI on
  // pattern 1 and MVDD on plane 2.
  struct Case {
    u32 vddc, vddci, mvdd, word;
    bool mvdd_switch, warned;
  } const cases[] = {
      {2, 2, 2, 0x05020001, false, false},   // plane 2 taken by VDDCI: MVDD static
      {2, 2, 0, 0x05020001, false, false},
      {2, 2, 1, 0x04020001, true, false},
      {1, 1, 2, 0x02030003, true, false},
      {0, 0, 0, 0x05050000, false, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = on_machine([&] {
      Dz rig;
      ready(rig);
      rig.d->vddc_control = c.vddc;
      rig.d->vddci_control = c.vddci;
      rig.d->mvdd_control = c.mvdd;
      ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
      EXPECT_EQ(rig.be32(kDpm + 0x70), c.word) << c.vddc << c.vddci << c.mvdd;
      // The soft register is written only in the cases where MVDD gets a switching code, 4 or 2.
      // With the static code 5 it must stay untouched.
      EXPECT_EQ(rig.bench.wrote(SMC, kSoft + 0x70), c.mvdd_switch) << c.vddc << c.vddci << c.mvdd;
    });
    // Of these cases only VDDC without any control prints the message. GPIO control is accepted
    // quietly, and even the warned case returns 0.
    EXPECT_EQ(count_lines(lines, "VDDC should be on SVI2 control in merged mode!"), c.warned ? 1 : 0);
  }
}

TEST(DeduzuvTableBuild, ulv_phases_by_board) {
  // On the boards with the XOR rule a shed control of 1 gives 2, 0 gives 3 and 2 gives 1. Other
  // boards get 1 when the shed control is 0 and 0 when it is not. The pair 0x67DF with revisions
  // 0xF7 and 0xE2 shows that the revision takes part in the choice, not the device alone.
  struct Case {
    u32 chip;
    uint16_t device;
    uint8_t rev, shed, phase;
  } const cases[] = {
      {orv::CHIP_DEDUZUV11, 0x67EF, 0xE2, 1, 2},   // listed board: the shed control XOR 3
      {orv::CHIP_DEDUZUV10, 0x67DF, 0xF7, 0, 3},
      {orv::CHIP_DEDUZUV12, 0x6987, 0xC0, 2, 1},   // every Deduzuv12
      {orv::CHIP_DEDUZUV10, 0x67DF, 0xE2, 0, 1},   // others: 1 without shedding
      {orv::CHIP_DEDUZUV10, 0x67DF, 0xE2, 2, 0},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Dz rig(c.chip);
      ready(rig);
      rig.board(c.device, c.rev);
      rig.d->ulv_supported = true;
      rig.d->vddc_phase_shed_control = c.shed;
      rig.tables().ulv_voltage_offset = 50;
      ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
      EXPECT_EQ(rig.byte(kDpm + 0x574 + 11), c.phase) << std::hex << c.device << " " << int(c.rev);
      // The offset is stored twice, once in millivolts and once in VID steps of 6.25 mV, and the
      // two have to agree.
      EXPECT_EQ(rig.be16(kDpm + 0x574 + 8), 50);
      EXPECT_EQ(rig.byte(kDpm + 0x574 + 10), 8);   // 50 x 100 / 625
      EXPECT_EQ(rig.bench.smc(0xC020015C), 0x00040035u);
    });
  }
  on_machine([&] {
    Dz rig;
    ready(rig);
    rig.d->ulv_supported = true;   // no offset: no ULV
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    // Support alone is not enough: with a zero offset the ULV parameter register must not be
    // written, and the offset field in the table stays 0.
    EXPECT_FALSE(rig.bench.wrote(SMC, 0xC020015C));
    EXPECT_EQ(rig.be16(kDpm + 0x574 + 8), 0);
  });
}

TEST(DeduzuvTableBuild, gpio_pins_from_the_bios) {
  static pk::phm_ppt_v1_gpio_table gpio = {.vrhot_triggered_sclk_dpm_index = 3};
  struct Case {
    // Here pad is the GPIO pad register's value. The thermal pin is bit 3, so 1u << 3 reads it as
    // high and turns the polarity from 1 to 0. Mode 2 needs the combine capability; the one case
    // that has it also reads the pad as low.
    u32 pad;
    bool combine, new_scheme_fails, gpio_table;
    uint8_t polarity, mode;
  } const cases[] = {{0, false, false, true, 1, 1}, {1u << 3, false, false, true, 0, 1},
                     {0, true, false, true, 1, 2},  {0, false, true, false, 1, 1}};
  for (const Case& c : cases) {
    on_machine([&] {
      Dz rig;
      a::Image img;
      // After a 4-byte header come three 4-byte records: a 16-bit register index, the pin's bit
      // position and the pin's id. Id 61 yields pin 5 at 0x645, id 60 yields pin 9 at 0x646 and id
      // 65 yields pin 3 at 0xD8. The build looks records up by id and stores the bit position.
      img.data_tables[pk::ATOMCTRL_GPIO_PIN_LUT] = a::DataTable(1, 1, 4 + 3 * 4)
                                                       .u16(4, 1).u8(6, 5).u8(7, 61)
                                                       .u16(8, 2).u8(10, 9).u8(11, 60)
                                                       .u16(12, 3).u8(14, 3).u8(15, 65)
                                                       .build();
      ready(rig);
      rig.bios(img);
      rig.tables().gpio_table = c.gpio_table ? &gpio : nullptr;
      rig.set_cap(pk::phm_cap_automatic_dc_transition);
      rig.set_cap(pk::phm_cap_regulator_hot);
      rig.set_cap(pk::phm_cap_combine_pcc_with_thermal_signal, c.combine);
      // The SMC refusing the new scheme is not an error for the build. It still returns 0 and
      // automatic DC transition stays on; only the smc_acdc_gpio_scheme capability is lost.
      if (c.new_scheme_fails) rig.bench.fail[pk::smc_msg_use_new_gpio_scheme] = -5;
      rig.bench.plain[0x183] = c.pad;
      ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
      EXPECT_EQ(rig.byte(kDpm + 0x645), 5);
      EXPECT_EQ(rig.byte(kDpm + 0xDC), c.gpio_table ? 3 : 0);   // the VR-hot level needs the GPIO table
      EXPECT_EQ(rig.byte(kDpm + 0x646), 9);
      EXPECT_TRUE(rig.bench.got(pk::smc_msg_use_new_gpio_scheme));
      EXPECT_EQ(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_smc_acdc_gpio_scheme), !c.new_scheme_fails);
      EXPECT_TRUE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_automatic_dc_transition));
      EXPECT_TRUE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_thermal_out_gpio));
      EXPECT_EQ(rig.byte(kDpm + 0xD8), 3);
      EXPECT_EQ(rig.byte(kDpm + 0xD9), c.polarity);
      EXPECT_EQ(rig.byte(kDpm + 0xDA), c.mode);
      // The table is static storage, not heap memory. The pointer is taken back before the rig is
      // destroyed so that no teardown can try to free it.
      rig.tables().gpio_table = nullptr;
    });
  }
}

TEST(DeduzuvTableBuild, clock_stretcher_offsets_and_amounts) {
  // On DEDUZUV10 the offsets shrink as the efuse reading grows: the first one is 7 at 0, 6 at 51
  // and 3 at 255. The reading is placed within the ring oscillator range of 1000 to 2000 set
  // below, so changing those limits changes the expected numbers.
  struct Case {
    u32 chip, efuse;
    uint8_t offsets[3];
  } const cases[] = {
      {orv::CHIP_DEDUZUV10, 0, {7, 13, 30}},
      {orv::CHIP_DEDUZUV10, 255, {3, 8, 22}},
      {orv::CHIP_DEDUZUV10, 51, {6, 12, 28}},
      // Without >= with fails on the first record: the offset before it (0).
      {orv::CHIP_DEDUZUV11, 0, {0, 8, 19}},
      {orv::CHIP_DEDUZUV12, 255, {0, 0, 9}},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Dz rig(c.chip);
      a::Image img;
      // When the efuse is 0 no read command is put into the BIOS image, so those cases also cover
      // a BIOS that cannot answer. The offsets then come out as for the lowest reading.
      if (c.efuse) img.command_tables[pk::ATOMCTRL_CMD_READ_EFUSE] = answer(c.efuse, 4);
      ready(rig);
      rig.bios(img);
      rig.levels(rig.d->dpm_table.sclk, {30000, 60000, 110000});
      // The middle row spells out its trailing columns as 0 where the others take the defaults.
      // That clears bit 1 of the enable mask at 0x6A5, giving 0b101, but the record's offset is
      // still computed and uploaded.
      rig.sclk({{30000, 0, 900}, {60000, 0, 950, 0, 0, 0, 0}, {110000, 0, 1000}});
      rig.v1->vdd_dep_on_sclk->entries[1].cks_voffset = 3;
      rig.d->ro_range_minimum = 1000;
      rig.d->ro_range_maximum = 2000;
      rig.set_cap(pk::phm_cap_clock_stretcher);
      // The low byte is 5, the highest amount accepted in these tests; 6 and 0 are refused in the
      // next one. Were the whole value used, 0x105 would be refused.
      rig.cac().clock_stretch_amount = 0x105;   // the low byte counts
      rig.cac().cks_ldo_refsel = c.chip == orv::CHIP_DEDUZUV10 ? 0 : 3;
      rig.bench.smc(0xC0200350) = 0xFFFFFFFF;
      ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
      for (u32 i = 0; i < 3; i++) EXPECT_EQ(rig.byte(kDpm + 0x6A8 + i), c.offsets[i]) << c.chip << " " << i;
      EXPECT_EQ(rig.byte(kDpm + 0x6A8 + 3), 0);
      EXPECT_EQ(rig.byte(kDpm + 0x6A5), 0b101);
      // A reference selection of 0 means none was given, and the build puts in 5. A nonzero value
      // such as 3 is passed on as it is.
      EXPECT_EQ(rig.byte(kDpm + 0xDD), c.chip == orv::CHIP_DEDUZUV10 ? 5 : 3);
      // The register starts as all ones so that the check shows both that bit 0 is cleared and
      // that the other 31 bits are kept.
      EXPECT_EQ(rig.bench.smc(0xC0200350), 0xFFFFFFFEu);
    });
  }
}

TEST(DeduzuvTableBuild, clock_stretcher_refusals) {
  std::vector<std::string> lines = on_machine([&] {
    for (u32 amount : {6u, 0u}) {
      Dz rig;
      ready(rig);
      rig.set_cap(pk::phm_cap_clock_stretcher);
      rig.cac().clock_stretch_amount = uint16_t(amount);
      rig.bench.smc(0xC0200350) = 0xFFFFFFFF;
      // A bad amount fails the build before anything is committed: the capability is dropped, the
      // control register keeps its old value and the table is not uploaded. The register may only
      // be touched after the amount has been checked.
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), -22) << amount;
      EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_clock_stretcher));
      EXPECT_EQ(rig.bench.smc(0xC0200350), 0xFFFFFFFFu);
      EXPECT_FALSE(rig.wrote_ram(kDpm + 0x6C, kDpm + 0xEC));
    }
    // A record clock (10 kHz) that zeroes a denominator of the formulas.
    Dz rig;
    ready(rig);
    rig.set_cap(pk::phm_cap_clock_stretcher);
    rig.cac().clock_stretch_amount = 1;
    rig.sclk({{30000, 0, 900}, {479401800, 0, 1000}});
    EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), -22);
    // Unlike a bad amount, a bad record clock leaves the capability on. Callers cannot take a
    // cleared capability as the sign of every stretcher failure.
    EXPECT_TRUE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_clock_stretcher));
  });
  EXPECT_EQ(count_lines(lines, "Stretch Amount in PPTable not supported"), 2);
  // Two refused amounts and one bad record make three. The amount message itself appears only for
  // the first two.
  EXPECT_EQ(count_lines(lines, "Failed to populate Clock Stretcher Data Table!"), 3);
}

// An ASIC profiling table with the AVFS record: CKS-off coefficients `off`.
a::Image avfs_bios(const u32 (&off)[6]) {
  a::DataTable t(3, 1, 268);
  // The CKS-off coefficients are split over two places: three words at 214 and then a word, a
  // halfword and a word at 238. off[4] is the halfword, so only its low 16 bits survive. The
  // CKS-on values beside them are distinct constants, so a swapped on and off set shows up at
  // once.
  t.u32(196, 0xA0).u32(200, 0xA1).u32(204, 0xA2).u16(208, 0x1D).u16(210, 0x2E).u16(212, 0x3F);
  t.u32(214, off[0]).u32(218, off[1]).u32(222, off[2]);
  t.u32(226, 0xC0).u32(230, 0xC1).u32(234, 0xC2);
  t.u32(238, off[3]).u16(242, uint16_t(off[4])).u32(244, off[5]);
  t.u32(248, 0xE1).u16(252, 0xE2).u32(254, 0xE3);
  t.u16(258, 4800).u8(260, 1).u8(261, 0).u8(262, 1).u8(263, 1).u16(264, 0x77).u8(266, 0);
  a::Image img;
  img.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = t.build();
  return img;
}

TEST(DeduzuvTableBuild, avfs_coefficients_and_board_corrections) {
  constexpr u32 kOld[6] = {0xEA522DD3, 0x5645A, 0x33F9E, 0xFFFFC5CC, 0x1B1A, 0xFFFFFCED};
  constexpr u32 kOther[6] = {1, 2, 3, 4, 5, 6};
  constexpr u32 kAlmostOld[6] = {0xEA522DD3, 0x5645A, 0x33F9E, 0xFFFFC5CC, 0x1B1A, 0xFFFFFCEE};
  constexpr u32 kNew[6] = {0xF718F1D4, 0x323FD, 0x1E455, 0, 0, 0x23};
  constexpr u32 kD12[6] = {0xF6B024DD, 0x3005E, 0x18A5F, 0x315, 0xFED1, 0x3B};
  constexpr u32 kSet3[6] = {0xF843B66B, 0x59CB5, 0xFFFF287F, 0, 0xFF23, 0x58};
  // On the listed DEDUZUV11 boards the coefficients change only when the BIOS holds exactly the
  // old set. On the listed DEDUZUV12 and DEDUZUV10 boards they are replaced whatever the BIOS
  // holds. The cks_off flag follows the board alone, so it is true even where the coefficients
  // stay as read.
  struct Case {
    u32 chip;
    uint16_t device;
    uint8_t rev;
    const u32* bios;
    const u32* want;
    bool cks_off;
  } const cases[] = {
      {orv::CHIP_DEDUZUV11, 0x67EF, 0xE5, kOld, kNew, true},
      {orv::CHIP_DEDUZUV11, 0x67EF, 0xE5, kOther, kOther, true},
      {orv::CHIP_DEDUZUV11, 0x67FF, 0xEF, kAlmostOld, kAlmostOld, true},   // every word must match
      {orv::CHIP_DEDUZUV11, 0x67FF, 0xEF, kOld, kNew, true},
      {orv::CHIP_DEDUZUV11, 0x67EF, 0xE2, kOld, kOld, false},   // not a listed board
      {orv::CHIP_DEDUZUV12, 0x67FF, 0xCF, kOther, kD12, true},
      {orv::CHIP_DEDUZUV11, 0x67FF, 0xCF, kOther, kOther, true},
      {orv::CHIP_DEDUZUV12, 0x6987, 0xC0, kOther, kOther, false},   // excluded Deduzuv12
      {orv::CHIP_DEDUZUV12, 0x6987, 0xC2, kOther, kD12, true},
      {orv::CHIP_DEDUZUV10, 0x67DF, 0xE3, kOther, kSet3, true},
      {orv::CHIP_DEDUZUV10, 0x6FDF, 0xFF, kOther, kSet3, true},
      {orv::CHIP_DEDUZUV10, 0x67DF, 0xE1, kOther, kOther, false},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Dz rig(c.chip);
      ready(rig);
      rig.board(c.device, c.rev);
      // avfs_bios takes a reference to an array of exactly six words, while the case holds a plain
      // pointer, so the words are copied into a real array first.
      u32 bios[6];
      for (u32 i = 0; i < 6; i++) bios[i] = c.bios[i];
      rig.bios(avfs_bios(bios));
      rig.h.avfs_supported = true;
      ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
      // Index 1 is the clock-stretcher-off entry. Entry 0 of the droop table takes 16 bytes and
      // entry 0 of the fuse table 12, hence the two added offsets.
      const u32 droop1 = kDpm + 0x724 + 16, fuse1 = kDpm + 0x744 + 12;
      EXPECT_EQ(rig.be32(droop1), c.want[0]) << std::hex << c.device << " " << int(c.rev);
      EXPECT_EQ(rig.be32(droop1 + 4), c.want[1]);
      EXPECT_EQ(rig.be32(droop1 + 8), c.want[2]);
      EXPECT_EQ(rig.be32(fuse1), c.want[3]);
      // The SMC's fuse record puts both 32-bit words first and the halfword last, while the BIOS
      // has the halfword between them. So index 5 is checked before index 4.
      EXPECT_EQ(rig.be32(fuse1 + 4), c.want[5]);
      EXPECT_EQ(rig.be16(fuse1 + 8), c.want[4]);
      // The BIOS record built above does not ask for this itself, as the records test shows on an
      // unlisted board. A true value here therefore comes from the board rule.
      EXPECT_EQ(rig.d->apply_avfs_cks_off_voltage, c.cks_off) << std::hex << c.device << " " << int(c.rev);
    });
  }
}

TEST(DeduzuvTableBuild, avfs_records_in_smc_ram) {
  constexpr u32 kOther[6] = {1, 2, 3, 4, 5, 6};
  on_machine([&] {
    Dz rig;
    ready(rig);
    rig.bios(avfs_bios(kOther));
    rig.h.avfs_supported = true;
    // The firmware header tells the build where these two records live. Both addresses must be in
    // place before the build, as it reads them from the header.
    rig.bench.smc(r::SMU7_FIRMWARE_HEADER_LOCATION + 0x68) = kSigma;
    rig.bench.smc(r::SMU7_FIRMWARE_HEADER_LOCATION + 0x6C) = kOffsets;
    // The offsets are turned into steps of 6.25 mV and rounded down: 250 gives 40, and 7 gives 700
    // / 625 = 1.
    rig.v1->vdd_dep_on_sclk->entries[0].cks_voffset = 250;
    rig.v1->vdd_dep_on_sclk->entries[1].cks_voffset = 7;
    // SCLK offsets are divided by 100 and rounded down, so 1250 becomes 12 and 99 becomes 0.
    rig.v1->vdd_dep_on_sclk->entries[0].sclk_offset = 1250;
    rig.v1->vdd_dep_on_sclk->entries[1].sclk_offset = 99;
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    // Droop set 0 and fuse line 0: the clock-stretcher-on record; shifts 24 and 12.
    EXPECT_EQ(rig.be32(kDpm + 0x724), 0xC0u);
    EXPECT_EQ(rig.be32(kDpm + 0x728), 0xC1u);
    EXPECT_EQ(rig.be32(kDpm + 0x72C), 0xC2u);
    EXPECT_EQ(rig.be32(kDpm + 0x744), 0xE1u);
    EXPECT_EQ(rig.be32(kDpm + 0x748), 0xE3u);
    EXPECT_EQ(rig.be16(kDpm + 0x74C), 0xE2);
    EXPECT_EQ(rig.byte(kDpm + 0x74E), 24);
    EXPECT_EQ(rig.byte(kDpm + 0x74F), 12);
    EXPECT_EQ(rig.byte(kDpm + 0x744 + 12 + 10), 24);
    EXPECT_EQ(rig.be16(kDpm + 0xE4), 4800);
    // The mean-sigma record and SCLK offsets at the firmware's addresses.
    EXPECT_EQ(rig.be32(kSigma), 0xA0u);
    EXPECT_EQ(rig.be32(kSigma + 8), 0xA2u);
    EXPECT_EQ(rig.be16(kSigma + 12), 0x1D);
    EXPECT_EQ(rig.be16(kSigma + 14), 0x2E);
    EXPECT_EQ(rig.be16(kSigma + 16), 0x3F);
    EXPECT_EQ(rig.be16(kSigma + 18), 0x77);
    EXPECT_EQ(rig.byte(kSigma + 20), 40);   // 250 x 100 / 625
    EXPECT_EQ(rig.byte(kSigma + 21), 1);
    EXPECT_EQ(rig.byte(kSigma + 22), 0);   // columns past the table
    // The mean-sigma record ends at 28 bytes and the SCLK offsets at 16, which is eight halfwords.
    // Writes past those ends would land in the SMC's other data.
    EXPECT_FALSE(rig.wrote_ram(kSigma + 28, kSigma + 0x100));
    EXPECT_EQ(rig.be16(kOffsets), 12);
    EXPECT_EQ(rig.be16(kOffsets + 2), 0);
    EXPECT_FALSE(rig.wrote_ram(kOffsets + 16, kOffsets + 0x100));
    // Droop off, fuse on and fuse off enabled; droop on not.
    EXPECT_EQ(rig.d->avfs_vdroop_override_setting, 0b1110u);
    EXPECT_FALSE(rig.d->apply_avfs_cks_off_voltage);
  });
  std::vector<std::string> lines = on_machine([&] {
    {
      // VDDC under GPIO control: no AVFS at all.
      Dz rig;
      ready(rig);
      rig.bios(avfs_bios(kOther));
      rig.h.avfs_supported = true;
      rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
      ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
      // The build turns AVFS support off for good instead of failing, and the droop table stays
      // zero. This path prints nothing, so the single message counted below comes from the rig
      // without a BIOS record.
      EXPECT_FALSE(rig.h.avfs_supported);
      EXPECT_EQ(rig.be32(kDpm + 0x724), 0u);
    }
    // No AVFS record in the BIOS fails the build.
    Dz rig;
    ready(rig);
    rig.h.avfs_supported = true;
    EXPECT_NE(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_FALSE(rig.wrote_ram(kDpm + 0x6C, kDpm + 0xEC));
  });
  EXPECT_EQ(count_lines(lines, "Failed to populate AVFS Parameters!"), 1);
}

TEST(DeduzuvTableBuild, pm_fuses_and_their_failures) {
  std::vector<std::string> lines = on_machine([&] {
    // The table itself, one whose words cannot be read, one that would run
    // past SMC RAM.
    for (u32 fuse : {kFuse, kFuse + 2, r::SMU7_SMC_RAM_END - 0x40}) {
      // At kFuse + 2 the read of the table's existing word fails, because SMC RAM is read by
      // aligned words. At 0x40 bytes below the end that read, at offset 0x20, still fits, but
      // uploading the 84 bytes does not. So each bad address stops at a different step and prints
      // its own message.
      Dz rig;
      ready(rig);
      rig.set_cap(pk::phm_cap_power_containment);
      rig.bench.smc(r::SMU7_FIRMWARE_HEADER_LOCATION + 0x4C) = fuse;
      rig.bench.smc(kFuse + 0x20) = 0xAA112233;
      rig.cac().tdc = 10;
      // The leakage values are divided by 100 before being scaled by 256, so the fraction is lost:
      // 250 gives 2 x 256 and 199 gives 1 x 256.
      rig.cac().high_cac_leakage = 250;
      rig.cac().low_cac_leakage = 199;
      // A sensitivity with bit 15 set counts as unusable and the default of 4836 takes its place.
      // The build also writes the default back into the fan parameters, not only into the fuse
      // table.
      rig.h.fan_control_parameters.usFanOutputSensitivity = 0x8000;   // negative
      rig.h.fan_control_parameters.usDefaultFanOutputSensitivity = 4836;
      const int rc = pk::deduzuv10_init_smc_table(rig.hw());
      if (fuse != kFuse) {
        EXPECT_EQ(rc, -22);
        continue;
      }
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(rig.bench.smc(kFuse + 0x18), 0x010F0300u);
      // The upper half holds the TDC limit with 7 fraction bits: 10 x 128 = 1280 = 0x500.
      EXPECT_EQ(rig.bench.smc(kFuse + 0x1C), 0x0500FD19u);
      // The build changes only the top byte of this word, from 0xAA to 0x05. The lower three bytes
      // are read from SMC RAM first and put back, which is why a failed read has to stop the
      // build.
      EXPECT_EQ(rig.bench.smc(kFuse + 0x20), 0x05112233u);
      EXPECT_EQ(rig.be16(kFuse + 0x38), 4836);
      EXPECT_EQ(rig.h.fan_control_parameters.usFanOutputSensitivity, 4836);
      EXPECT_EQ(rig.be16(kFuse + 0x50), 2 * 256);
      EXPECT_EQ(rig.be16(kFuse + 0x52), 1 * 256);
      EXPECT_FALSE(rig.wrote_ram(kFuse + 84, kFuse + 176));
    }
  });
  EXPECT_EQ(count_lines(lines, "Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!"), 1);
  EXPECT_EQ(count_lines(lines, "Attempt to populate TdcWaterfallCtl, LPMLTemperature Min and Max Failed!"), 1);
  EXPECT_EQ(count_lines(lines, "Attempt to download PmFuseTable Failed!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to  populate PM fuses to SMC memory!"), 2);
}

TEST(DeduzuvTableBuild, boot_levels_and_bounded_counts) {
  on_machine([&] {
    // A boot SCLK above every dependency record: the exact DPM match stands.
    Dz rig;
    ready(rig);
    rig.levels(rig.d->dpm_table.sclk, {30000, 70000});
    rig.sclk({{30000, 0, 900}, {60000, 0, 1000}});
    rig.d->vbios_boot_state.sclk_bootup_value = 70000;
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0x62C), 1);
    rig.d->vbios_boot_state.sclk_bootup_value = 65000;   // no match anywhere
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    // With neither a DPM level nor a dependency record at 65000 the boot level falls back to 0,
    // and the build still succeeds.
    EXPECT_EQ(rig.byte(kDpm + 0x62C), 0);
  });
  on_machine([&] {
    // Only records that can be levels name the initial state.
    Dz rig;
    ready(rig);
    std::vector<s7::DepRow> rows;
    // Record i runs at 30000 + 1000 x i, so record 7 is 37000 and record 9 is 39000. Only 30000
    // and 39000 are DPM levels as well.
    for (u32 i = 0; i < 10; i++) rows.push_back({30000 + 1000 * i, 0, 900});
    rig.sclk(rows);
    rig.levels(rig.d->dpm_table.sclk, {30000, 39000});
    rig.d->vbios_boot_state.sclk_bootup_value = 39000;
    rig.mclk({{10000, 0, 950}, {11000, 0, 950}, {12000, 0, 950}, {13000, 0, 950}, {15000, 0, 950}});
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0x62C), 1);   // record 9 is past the eighth
    EXPECT_EQ(rig.byte(kDpm + 0x636), 0);   // record 4 is past the fourth
    rig.d->vbios_boot_state.sclk_bootup_value = 37000;   // record 7's clock, no DPM level's
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    // Record 7 lies within the first eight, so its index becomes the boot level although no DPM
    // level has that clock.
    EXPECT_EQ(rig.byte(kDpm + 0x62C), 7);
  });
  on_machine([&] {
    // A PCIe count past the SMC's link levels: seven and the boot entry.
    Dz rig;
    ready(rig);
    pk::smu7_single_dpm_table& p = rig.d->dpm_table.pcie_speed;
    // The count claims nine levels but only eight link slots exist. Slots 0 to 6 stay counted
    // levels and slot 7 takes the boot entry, so the count byte is 7.
    p.count = 9;
    for (u32 i = 0; i < 8; i++) p.levels[i] = {true, i % 3, 16};
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0xD2), 7);
    EXPECT_EQ(rig.byte(kDpm + 0x640), 7);
    EXPECT_EQ(rig.byte(kLink + 16 * 7), 7 % 3);
    EXPECT_EQ(rig.byte(kLink + 16 * 7 + 2), 1);
    // Eight multimedia records at most.
    std::vector<std::array<u32, 5>> mm(10, {1000, 2000, 3000, 4000, 900});
    rig.mm(mm);
    ASSERT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0xD4), 8);
    EXPECT_EQ(rig.byte(kDpm + 0xD5), 8);
    EXPECT_EQ(rig.byte(kDpm + 0xD7), 8);
    // The last level that fits is index 7. Entries at 0x454 are 12 bytes apart and take the
    // record's third clock, 3000; those at 0x3D4 are 16 bytes apart and take the second, 2000.
    EXPECT_EQ(rig.be32(kDpm + 0x454 + 12 * 7), 3000u);
    EXPECT_EQ(rig.be32(kDpm + 0x3D4 + 16 * 7), 2000u);
  });
}

TEST(DeduzuvTableBuild, build_step_failures) {
  std::vector<std::string> lines = on_machine([&] {
    {
      Dz rig;
      ready(rig);
      // An empty multimedia table is an error, not a table with zero levels. The build stops at
      // the VCE step, before the upload.
      rig.mm({});
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), -22);
      EXPECT_FALSE(rig.wrote_ram(kDpm + 0x6C, kDpm + 0xEC));
    }
    {
      // No ACPI VDDC dependency: reported, the build goes on (the levels
      // take the ODN copy).  The memory one fails the build.
      Dz rig;
      ready(rig);
      orv::kfree(rig.v1->vdd_dep_on_sclk);
      // The pointer is cleared right after the free so that neither the build nor the teardown can
      // reach the freed table.
      rig.v1->vdd_dep_on_sclk = nullptr;
      rig.h.od_enabled = true;
      rig.d->odn_table.vdd_dep_on_sclk.count = 1;
      rig.d->odn_table.vdd_dep_on_sclk.entries[0] = {.clk = 60000, .vddc = 900};
      rig.d->odn_table.vdd_dep_on_mclk.count = 1;
      rig.d->odn_table.vdd_dep_on_mclk.entries[0] = {.clk = 15000, .vddc = 950};
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
      orv::kfree(rig.v1->vdd_dep_on_mclk);
      rig.v1->vdd_dep_on_mclk = nullptr;
      // The build before this one succeeded and did upload the table. Its writes have to be
      // forgotten, or the check below would see them and fail.
      rig.bench.writes.clear();
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), -22);
      EXPECT_FALSE(rig.wrote_ram(kDpm + 0x6C, kDpm + 0xEC));
    }
    {
      Dz rig;
      ready(rig);
      // This one-record PCIe table makes the graphics level step fail, which accounts for the
      // single "Failed to initialize Graphics Level!" counted at the end.
      rig.pcie({{1, 16}});
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), -22);
    }
    {
      // No engine levels, no BIOS and no crystal: the ACPI level's setting
      // cannot be had.
      Dz rig;
      ready(rig);
      orv::zeduve_atom_destroy(rig.adev->mode_info.atom_context);
      rig.adev->mode_info.atom_context = nullptr;
      rig.d->dpm_table.sclk.count = 0;
      g_xclk = 0;
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), -22);
      EXPECT_FALSE(rig.wrote_ram(kDpm + 0x6C, kDpm + 0xEC));
    }
    {
      Dz rig;
      ready(rig);
      // A memory level with a clock of 0 is refused by the memory level step, and the whole build
      // fails with it.
      rig.levels(rig.d->dpm_table.mclk, {0});
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), -22);
    }
    // Temperatures are stored times 256 in 16 bits. 255 gives 65280 and just fits, so it prints
    // nothing; 300 would give 76800 and does not fit, so it is reported. Neither stops the build.
    for (uint16_t temp : {300, 255}) {
      Dz rig;
      ready(rig);
      rig.cac().target_operating_temp = temp;   // above 255 printed only
      EXPECT_EQ(pk::deduzuv10_init_smc_table(rig.hw()), 0);
    }
  });
  EXPECT_EQ(count_lines(lines, "Failed to initialize VCE Level!"), 1);
  // Both builds of the rig without the SCLK dependency report it, the one that goes on and the one
  // that fails for want of the memory table.
  EXPECT_EQ(count_lines(lines, "Cannot find ACPI VDDC voltage value in Clock Dependency Table"), 2);
  EXPECT_EQ(count_lines(lines, "Cannot find ACPI VDDCI voltage value in Clock Dependency Table"), 1);
  EXPECT_EQ(count_lines(lines, "Error retrieving Engine Clock dividers from VBIOS."), 1);
  // One comes from the missing memory dependency table and one from the rig with neither BIOS nor
  // crystal.
  EXPECT_EQ(count_lines(lines, "Failed to initialize ACPI Level!"), 2);
  EXPECT_EQ(count_lines(lines, "Failed to initialize Graphics Level!"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to initialize Memory Level!"), 1);
  EXPECT_EQ(count_lines(lines, "Target Operating Temp is out of Range!"), 1);
}

// The SMU 7 back end's default DPM tables, built from the version-1.0
// tables with this manager's limits and BIF update, feed the build.
TEST(DeduzuvTableBuild, back_end_default_tables_feed_the_build) {
  // The table starts as a copy of the bench's own functions, with three entries replaced by the
  // real ones. It is static because the manager keeps only a pointer to it.
  static const pk::pp_smumgr_funcs funcs = [] {
    pk::pp_smumgr_funcs f = s7::kSmu;
    f.update_smc_table = pk::deduzuv10_update_smc_table;
    f.get_mac_definition = pk::deduzuv10_get_mac_definition;
    f.init_smc_table = pk::deduzuv10_init_smc_table;
    return f;
  }();
  on_machine([&] {
    Dz rig;
    ready(rig);
    rig.h.smumgr_funcs = &funcs;
    rig.sclk({{30000, 0, 900}, {60000, 0, 1000}, {90000, 0, 1100}});
    rig.mclk({{15000, 0, 950, 850}, {50000, 0, 1000, 900}});
    rig.pcie({{0, 16}, {1, 16}, {2, 8}});
    for (u32 i = 0; i < 3; i++) rig.v1->pcie_table->entries[i].pcie_sclk = 20000 + 10000 * i;
    rig.d->use_pcie_performance_levels = true;
    rig.d->pcie_gen_cap = rig.adev->pm.pcie_gen_mask;
    rig.d->pcie_lane_cap = rig.adev->pm.pcie_mlw_mask;
    ASSERT_EQ(pk::smu7_setup_default_dpm_tables(rig.hw()), 0);
    // Three PCIe records give two counted levels. The boot entry sits uncounted at index 2, so the
    // loop over the link levels further down runs to i <= 2.
    ASSERT_EQ(rig.d->dpm_table.pcie_speed.count, 2u);
    // The BIF clocks come from the PCIe records, filled in through update_smc_table while the
    // default tables are set up: record 2 has 20000 + 2 x 10000 = 40000. The build needs them, so
    // the setup must run first.
    EXPECT_EQ(rig.z->bif_sclk_table[2], 40000u);
    ASSERT_EQ(funcs.init_smc_table(rig.hw()), 0);
    EXPECT_EQ(rig.byte(kDpm + 0xD0), 3);
    EXPECT_EQ(rig.byte(kDpm + 0xD1), 2);
    EXPECT_EQ(rig.byte(kDpm + 0xD2), 2);
    const u32 sclk[3] = {30000, 60000, 90000}, vddc[3] = {900, 1000, 1100};
    for (u32 i = 0; i < 3; i++) {
      EXPECT_EQ(rig.be32(rig.gfx(i, 32)), sclk[i]) << i;
      // The mask keeps the low 15 bits, which hold VDDC, and drops VDDCI and the bits above it.
      EXPECT_EQ(rig.be32(rig.gfx(i, 0)) & 0x7FFF, vddc[i] * 4) << i;
      EXPECT_EQ(rig.byte(rig.gfx(i, 26)), i == 0 ? 1 : 0) << i;   // the back end enables level 0 only
    }
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 1u);
    EXPECT_EQ(rig.be32(rig.mem(1, 8)), 50000u);
    EXPECT_EQ(rig.be32(rig.mem(1, 0)), 1000u * 4 | 900u * 4 << 15 | 1u << 30);
    const pk::smu7_single_dpm_table& p = rig.d->dpm_table.pcie_speed;
    for (u32 i = 0; i <= 2; i++) {
      EXPECT_EQ(rig.byte(kLink + 16 * i), p.levels[i].value) << i;
      EXPECT_EQ(rig.byte(kLink + 16 * i + 1), pk::encode_pcie_lane_width(p.levels[i].param)) << i;
    }
    EXPECT_EQ(rig.byte(kDpm + 0x62C), 1);   // the boot SCLK's level
  });
}

TEST(DeduzuvTableBuild, instance_fills_the_table_build_slots) {
  // The other tests call the build directly. These checks make sure that a manager using this
  // function table reaches the same build and the same level builders.
  const pk::pp_smumgr_funcs& f = pk::deduzuv10_smu_funcs;
  EXPECT_EQ(f.init_smc_table, pk::deduzuv10_init_smc_table);
  EXPECT_EQ(f.populate_all_graphic_levels, pk::deduzuv10_populate_all_graphic_levels);
  EXPECT_EQ(f.populate_all_memory_levels, pk::deduzuv10_populate_all_memory_levels);
}

}  // namespace dz_tables_test
