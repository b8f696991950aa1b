// The version-0 VezerIvir table parser against video-BIOS images built by
// the fixtures: what it fills in the hardware manager, the power-state
// entries it hands the back end, and tables that point past their end.
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/pk_vezerivir_v0.h"
#include "tests/powerkit/pk_fixture.h"

namespace pk_v0_test {

namespace pk = orv::pk;
namespace z = orv;
using sim::fixtures::PkV0Layout;
using sim::fixtures::PkV0Spec;

// The object is static, so the pointer stays valid after the return, and all boards share the one
// zeroed card.
orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

// A bare manager whose device carries an image with the given power table
// (none when empty) and firmware information.
struct Board {
  // Declared first, so it is built before the constructor body uses b.adev and is destroyed after
  // the image. The destructor body runs before either goes away, so teardown still has a live
  // manager.
  pkt::Bare b;
  // Held as a member so that the bytes handed to zeduve_atom_parse stay at one address until the
  // destructor body is done. A local string in the constructor would be gone before the first test
  // call.
  std::string image;
  std::vector<uint8_t> table;
  // Slot 15 is the power table and slot 4 the firmware information. An empty vector leaves its
  // slot unset, which is how missing_tables gets an image without one of them. The default
  // firmware table has revision 1, which a plain pp_tables_initialize needs in order to find
  // overdrive limits.
  explicit Board(const std::vector<uint8_t>& t, uint32_t chip = z::CHIP_RUZOR,
                 std::vector<uint8_t> fw = sim::fixtures::pk_firmware_info_table(1, 100, 80000, 90000, 1100))
      : b(z::ZEDUVE_FAMILY_VI, chip), table(t) {
    sim::atom::Image img;
    img.device = 0x6939;
    if (!t.empty()) img.data_tables[15] = t;
    if (!fw.empty()) img.data_tables[4] = fw;
    image = img.build();
    b.adev->mode_info.atom_context = z::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
  }
  // Tables are released while the atom context still exists. This also runs after tests that have
  // already called pp_tables_uninitialize, after failed initialisations and where none took place,
  // so the teardown has to accept repeated and partly filled managers.
  ~Board() {
    pk::pp_tables_uninitialize(b.hw);
    z::zeduve_atom_destroy(b.adev->mode_info.atom_context);
  }
  pk::pp_hwmgr* hw() { return b.hw; }
};

TEST(PkTableV0, a_full_table_fills_the_manager) {
  PkV0Spec s;
  PkV0Layout l;
  const auto t = sim::fixtures::pk_vezerivir_v0_table(s, &l);
  pkt::on_machine([&] {
    Board bd(t);
    pk::pp_hwmgr* h = bd.hw();
    h->adev->pdev->device = 0x67B9;   // 0x67A9 with bit 4 set: the revision-7 fan values apply
    // Set beforehand so that the later check proves an active clear; without this line a parser
    // that ignored the bit could pass as well.
    pk::phm_cap_set(h, 10);           // platform bit 3 is clear: the cap goes
    ASSERT_EQ(pk::pp_tables_initialize(h), 0);
    EXPECT_TRUE(h->pp_table_upload_pending);
    ASSERT_NE(h->pp_table_image, nullptr);
    EXPECT_EQ(h->pp_table_image_size, t.size());
    // Platform bits 0 and 1.
    EXPECT_TRUE(pk::phm_cap_enabled(h, 18));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_powerkit_support));
    EXPECT_FALSE(pk::phm_cap_enabled(h, 10));
    // Thermal controller and fan.
    EXPECT_EQ(h->thermal_controller.ucType, 0x13);
    EXPECT_EQ(h->thermal_controller.ucI2cLine, 2);
    EXPECT_EQ(h->thermal_controller.ucI2cAddress, 0x98);
    EXPECT_EQ(h->thermal_controller.no_fan, 1);
    EXPECT_EQ(h->thermal_controller.fanInfo_ucTachometerPulsesPerRevolution, 3);
    EXPECT_EQ(h->thermal_controller.fan_min_rpm, 500u);
    EXPECT_EQ(h->thermal_controller.fan_max_rpm, 4000u);
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_thermal_controller));
    const auto& f = h->fan_control_parameters;
    EXPECT_EQ(f.ucTHyst, 3);
    EXPECT_EQ(f.usTMin, 4500);
    EXPECT_EQ(f.usTMed, 6000);
    EXPECT_EQ(f.usTHigh, 8500);
    EXPECT_EQ(f.usPWMMin, 20);
    EXPECT_EQ(f.usPWMMed, 50);
    EXPECT_EQ(f.usPWMHigh, 90);
    EXPECT_EQ(f.usTMax, 10500);
    EXPECT_EQ(f.ulCycleDelay, 100000u);
    EXPECT_EQ(f.ucFanControlMode, 1);
    EXPECT_EQ(f.usDefaultMaxFanPWM, 100);
    EXPECT_EQ(f.usFanOutputSensitivity, 0x1234);
    // The default and the value read from the table are separate fields: 0x1234 is 4660, not 4836,
    // so swapping them would show here.
    EXPECT_EQ(f.usDefaultFanOutputSensitivity, 4836);
    EXPECT_EQ(f.usDefaultMaxFanRPM, 3500);
    EXPECT_EQ(f.fan_rev7_values[0], 1);
    EXPECT_EQ(f.fan_rev7_values[2], 3);
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_microcode_fan_control));
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_fan_speed_in_rpm));
    EXPECT_TRUE(pk::phm_cap_enabled(h, 149));
    // Overdrive limits from the firmware information (revision 1).
    EXPECT_EQ(h->od_engine_clock_limit, 80000u);
    EXPECT_EQ(h->od_memory_clock_limit, 90000u);
    // The firmware information is built with a single voltage, 1100, and both ends of the
    // overdrive voltage range take it.
    EXPECT_EQ(h->min_od_vddc, 1100u);
    EXPECT_EQ(h->max_od_vddc, 1100u);
    // Dependency tables and the clock arrays.
    ASSERT_NE(h->vddc_dependency_on_sclk, nullptr);
    EXPECT_EQ(h->vddc_dependency_on_sclk->count, 3u);
    EXPECT_EQ(h->vddc_dependency_on_sclk->entries[2].clk, 90000u);
    EXPECT_EQ(h->vddc_dependency_on_sclk->entries[2].v, 1100u);
    ASSERT_NE(h->vddci_dependency_on_mclk, nullptr);
    EXPECT_EQ(h->vddci_dependency_on_mclk->entries[0].v, 950u);
    ASSERT_NE(h->vddc_dependency_on_mclk, nullptr);
    EXPECT_EQ(h->vddc_dependency_on_mclk->entries[1].clk, 125000u);
    ASSERT_NE(h->mvdd_dependency_on_mclk, nullptr);
    EXPECT_EQ(h->mvdd_dependency_on_mclk->entries[0].v, 1500u);
    ASSERT_NE(h->valid_sclk_values, nullptr);
    // The array is derived from the vddc/sclk dependency table, one value per row here: three rows
    // give three clocks, and the middle one is 60000. The test with empty tables shows the other
    // side of this link.
    EXPECT_EQ(h->valid_sclk_values->count, 3u);
    EXPECT_EQ(h->valid_sclk_values->values[1], 60000u);
    ASSERT_NE(h->valid_mclk_values, nullptr);
    EXPECT_EQ(h->valid_mclk_values->values[1], 125000u);
    EXPECT_EQ(h->max_clock_voltage_on_dc.sclk, 60000u);
    EXPECT_EQ(h->max_clock_voltage_on_dc.mclk, 125000u);
    EXPECT_EQ(h->max_clock_voltage_on_dc.vddc, 1000);
    EXPECT_EQ(h->max_clock_voltage_on_dc.vddci, 950);
    // Extended-header tables.
    ASSERT_NE(h->vce_clock_voltage_dependency_table, nullptr);
    EXPECT_EQ(h->vce_clock_voltage_dependency_table->count, 2);
    EXPECT_EQ(h->vce_clock_voltage_dependency_table->entries[1].evclk, 45000u);
    // 500000 is 0x7A120, which does not fit in 16 bits, so this check fails if the third byte of
    // the clock is dropped. The 45000 above would fit in a word and could not show that.
    EXPECT_EQ(h->vce_clock_voltage_dependency_table->entries[1].ecclk, 500000u);
    EXPECT_EQ(h->vce_clock_voltage_dependency_table->entries[1].v, 1000);
    ASSERT_NE(h->uvd_clock_voltage_dependency_table, nullptr);
    EXPECT_EQ(h->uvd_clock_voltage_dependency_table->entries[0].vclk, 50000u) << "limit 0 uses clock info 1";
    EXPECT_EQ(h->uvd_clock_voltage_dependency_table->entries[0].dclk, 40000u);
    EXPECT_EQ(h->uvd_clock_voltage_dependency_table->entries[0].v, 950);
    ASSERT_NE(h->samu_clock_voltage_dependency_table, nullptr);
    EXPECT_EQ(h->samu_clock_voltage_dependency_table->entries[1].samclk, 30000u);
    EXPECT_EQ(h->samu_clock_voltage_dependency_table->entries[1].v, 950);
    ASSERT_NE(h->acp_clock_voltage_dependency_table, nullptr);
    EXPECT_EQ(h->acp_clock_voltage_dependency_table->count, 1u);
    EXPECT_EQ(h->acp_clock_voltage_dependency_table->entries[0].acpclk, 25000u);
    ASSERT_NE(h->dyn_cac_dtp_table, nullptr);
    EXPECT_EQ(h->dyn_cac_dtp_table->tdp, 100);
    // Neighbouring fields hold neighbouring numbers (106, 107, 108), so reading one field too
    // early or too late changes the result.
    EXPECT_EQ(h->dyn_cac_dtp_table->high_cac_leakage, 106);
    EXPECT_EQ(h->dyn_cac_dtp_table->maximum_power_delivery_limit, 107);
    EXPECT_EQ(h->dyn_cac_dtp_table->default_target_operating_temp, 108);
    ASSERT_NE(h->vdd_gfx_dependency_on_sclk, nullptr);
    EXPECT_EQ(h->vdd_gfx_dependency_on_sclk->entries[0].v, 800u);
    // DPM2.
    EXPECT_EQ(h->tdp_limit, 200u);
    EXPECT_EQ(h->near_tdp_limit, 180u);
    EXPECT_EQ(h->near_tdp_limit_adjusted, 180u);
    EXPECT_EQ(h->tdp_od_limit, 20);
    // The capability follows a nonzero overdrive limit, 20 here. A later case sets tdp_od to 0 and
    // expects it to be off.
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_power_control));
    EXPECT_EQ(h->sq_ramping_threshold, 0x10u);
    EXPECT_EQ(h->cac_leakage, 77u);
    EXPECT_EQ(h->load_line_slope, 3);
    EXPECT_EQ(h->vid_max_limit, 1500000u);
    EXPECT_EQ(h->vid_step, 6250u);
    ASSERT_NE(h->cac_leakage_table, nullptr);
    EXPECT_EQ(h->cac_leakage_table->count, 2u);
    EXPECT_EQ(h->cac_leakage_table->entries[1].vddc, 1000);
    EXPECT_EQ(h->cac_leakage_table->entries[1].leakage, 0x40003u) << "16-bit voltage and 32-bit leakage";
    ASSERT_NE(h->ppm_parameter_table, nullptr);
    EXPECT_EQ(h->ppm_parameter_table->ppm_design, 1);
    EXPECT_EQ(h->ppm_parameter_table->cpu_core_number, 4);
    EXPECT_EQ(h->ppm_parameter_table->platform_tdp, 1000u);
    EXPECT_EQ(h->ppm_parameter_table->tj_max, 1007u);
    EXPECT_TRUE(pk::phm_cap_enabled(h, pk::phm_cap_platform_power_management));
    ASSERT_NE(h->vddc_phase_shed_limits_table, nullptr);
    EXPECT_EQ(h->vddc_phase_shed_limits_table->entries[0].voltage, 1000u);
    EXPECT_EQ(h->vddc_phase_shed_limits_table->entries[0].sclk, 50000u);
    // 100000 is 0x186A0 and needs a third byte, so a 16-bit read of the memory clock would give
    // 34464 instead.
    EXPECT_EQ(h->vddc_phase_shed_limits_table->entries[0].mclk, 100000u);
    uint32_t vol = 0, bb = 0;
    EXPECT_EQ(pk::pp_tables_get_response_times(h, &vol, &bb), 0);
    EXPECT_EQ(vol, 250u);
    EXPECT_EQ(bb, 15u);
    // Teardown frees and clears every table.
    EXPECT_EQ(pk::pp_tables_uninitialize(h), 0);
    EXPECT_EQ(h->vddc_dependency_on_sclk, nullptr);
    EXPECT_EQ(h->valid_sclk_values, nullptr);
    EXPECT_EQ(h->ppm_parameter_table, nullptr);
    EXPECT_EQ(h->vdd_gfx_dependency_on_sclk, nullptr);
  });
}

// The sizes and revisions that switch parts of the table off.
TEST(PkTableV0, what_the_header_size_and_revisions_leave_out) {
  pkt::on_machine([] {
    {
      PkV0Spec s;
      // The extended header's offset is the 16-bit word at bytes 44 and 45, so a 45-byte header
      // cuts it in half. Both the fan part and the extended header are then skipped without an
      // error. A size of 46 is tested as the other side of this edge.
      s.header_size = 45;
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      // 7 is neither the zero start value nor the 1 the parser writes when a fan table is absent,
      // so finding it unchanged proves the field was not touched.
      bd.hw()->thermal_controller.use_hw_fan_control = 7;
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->thermal_controller.use_hw_fan_control, 7) << "kept";
      EXPECT_EQ(bd.hw()->fan_control_parameters.usTMin, 0);
      EXPECT_EQ(bd.hw()->vce_clock_voltage_dependency_table, nullptr);
      EXPECT_EQ(bd.hw()->vddc_dependency_on_sclk, nullptr);
      EXPECT_EQ(bd.hw()->tdp_limit, 0u);
      EXPECT_EQ(bd.hw()->vddc_phase_shed_limits_table, nullptr);
      EXPECT_EQ(bd.hw()->thermal_controller.ucType, 0x13) << "the thermal controller is always read";
    }
    {
      PkV0Spec s;
      s.header_size = 66;   // dependency tables, no DPM2
      // The header has room for the fan offset but there is no fan table, and in that case the
      // parser turns use_hw_fan_control on. This differs from the short header above, where the
      // field is left alone.
      s.has_fan = false;
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->thermal_controller.use_hw_fan_control, 1);
      EXPECT_NE(bd.hw()->vddc_dependency_on_sclk, nullptr);
      EXPECT_EQ(bd.hw()->tdp_limit, 0u);
      EXPECT_EQ(bd.hw()->cac_leakage_table, nullptr);
      EXPECT_NE(bd.hw()->vddc_phase_shed_limits_table, nullptr);
    }
    {
      PkV0Spec s;
      s.fan_rev = 0;
      s.thermal_type = 0;
      s.tdp_od = 0;
      s.power_tune_rev = 0;
      s.platform_caps |= 1u << 23;   // EVV: three voltages per leakage entry
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      // Turned on first so that thermal type 0 has to clear it; the expectation below would
      // otherwise hold for a parser that merely never sets it.
      pk::phm_cap_set(bd.hw(), pk::phm_cap_thermal_controller);
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->fan_control_parameters.usTMin, 0) << "revision 0 is ignored";
      EXPECT_FALSE(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_microcode_fan_control));
      EXPECT_FALSE(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_thermal_controller));
      EXPECT_FALSE(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_power_control));
      // With power-tune revision 0 the last two fields are not taken from the table, where the
      // full test finds 107 and 108; the limit falls back to 255 and the temperature to 0.
      EXPECT_EQ(bd.hw()->dyn_cac_dtp_table->maximum_power_delivery_limit, 255);
      EXPECT_EQ(bd.hw()->dyn_cac_dtp_table->default_target_operating_temp, 0);
      // These are the same bytes the full test reads as a 16-bit voltage of 1000 and a 32-bit
      // leakage of 0x40003. Read as three words with the low one first, they give 1000, 3 and 4,
      // so the platform bit alone decides how an entry is understood.
      EXPECT_EQ(bd.hw()->cac_leakage_table->entries[1].vddc1, 1000);
      EXPECT_EQ(bd.hw()->cac_leakage_table->entries[1].vddc3, 4);
    }
  });
}

TEST(PkTableV0, fan_revisions_and_board_quirks) {
  // One row is a fan-table revision and PCI device id, followed by what the parser should make of
  // them. The rows are filled by position, so the field order matters.
  struct Case {
    uint8_t rev;
    uint16_t device;
    uint16_t tmax, max_pwm;
    bool rpm, rev7;
  };
  // The rows sit on both sides of each switch. The maximum temperature is read from revision 2 on,
  // the maximum PWM from revision 3 and the RPM capability shows at 6. Device 0x67B1 gets 47 at
  // revision 3 but the table's 100 at revision 6, so the quirk depends on the revision too. At
  // revision 7 the extra values also depend on the device: 0x67A2 and 0x67A9 take them, 0x67AA
  // does not.
  const Case cases[] = {
      {1, 0x67A9, 10900, 0, false, false},   // the default maximum temperature
      {2, 0x67B1, 10500, 0, false, false},
      {3, 0x67B1, 10500, 47, false, false},  // that board's maximum PWM
      {3, 0x67B0, 10500, 100, false, false},
      {6, 0x67B1, 10500, 100, true, false},
      {7, 0x67A2, 10500, 100, true, true},
      {7, 0x67A9, 10500, 100, true, true},
      {7, 0x67AA, 10500, 100, true, false},
  };
  pkt::on_machine([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(c.rev) << " " << std::hex << c.device);
      PkV0Spec s;
      s.fan_rev = c.rev;
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      // Has to come before pp_tables_initialize, which picks the device-dependent values while it
      // parses. The id stored inside the image is a different one, 0x6939, and stays the same for
      // all rows.
      bd.hw()->adev->pdev->device = c.device;
      // Starts from a known off state, so that a row expecting false is not upset by a capability
      // the bare manager may have brought along.
      pk::phm_cap_unset(bd.hw(), pk::phm_cap_fan_speed_in_rpm);
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->fan_control_parameters.usTMax, c.tmax);
      EXPECT_EQ(bd.hw()->fan_control_parameters.usDefaultMaxFanPWM, c.max_pwm);
      EXPECT_EQ(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_fan_speed_in_rpm), c.rpm);
      EXPECT_EQ(pk::phm_cap_enabled(bd.hw(), 149), c.rev7);
      EXPECT_EQ(bd.hw()->fan_control_parameters.fan_rev7_values[0], c.rev7 ? 1 : 0);
    }
  });
}

TEST(PkTableV0, empty_dependency_tables_build_no_clock_arrays) {
  pkt::on_machine([] {
    PkV0Spec s;
    // Just the two vddc tables are emptied, since these feed the clock arrays. An empty table
    // still yields an allocated object with count 0, while the arrays stay null, so users must
    // test the array pointer and not rely on the dependency table being there.
    s.vddc_sclk.clear();
    s.vddc_mclk.clear();
    Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
    ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
    ASSERT_NE(bd.hw()->vddc_dependency_on_sclk, nullptr);
    EXPECT_EQ(bd.hw()->vddc_dependency_on_sclk->count, 0u);
    EXPECT_EQ(bd.hw()->valid_sclk_values, nullptr);
    EXPECT_EQ(bd.hw()->valid_mclk_values, nullptr);
  });
}

TEST(PkTableV0, overdrive_limits_by_firmware_information_revision) {
  struct Case {
    uint8_t frev;
    uint16_t size;
    uint32_t sclk, mclk, vddc;
  };
  // The smallest accepted sizes are 89 bytes for revision 1 and 92 for revision 2, each paired
  // with a row one byte shorter. Revision 2 ignores the 80000 and 90000 put in the firmware table:
  // its 110000 and 150000 come from the power table, and it sets no voltage.
  const Case cases[] = {
      {1, 89, 80000, 90000, 1100},
      {1, 88, 0, 0, 0},             // too short
      {2, 92, 110000, 150000, 0},   // from the extended header
      {2, 91, 0, 0, 0},
      {3, 100, 0, 0, 0},
  };
  pkt::on_machine([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(c.frev) << " " << c.size);
      Board bd(sim::fixtures::pk_vezerivir_v0_table(PkV0Spec{}), z::CHIP_RUZOR,
               sim::fixtures::pk_firmware_info_table(c.frev, c.size, 80000, 90000, 1100));
      // A leftover value of 5 shows that the limits are reset: the refused rows expect 0, not 5.
      // Those rows still expect success, since a short or unknown firmware table just means no
      // overdrive, unlike an absent one, which fails.
      bd.hw()->od_engine_clock_limit = 5;
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->od_engine_clock_limit, c.sclk);
      EXPECT_EQ(bd.hw()->od_memory_clock_limit, c.mclk);
      EXPECT_EQ(bd.hw()->max_od_vddc, c.vddc);
      EXPECT_EQ(bd.hw()->od_vddc_step, 0u);
    }
  });
}

TEST(PkTableV0, missing_tables) {
  // on_machine returns the log lines written while the body ran, so the messages can be counted
  // after both boards are gone.
  auto lines = pkt::on_machine([] {
    {
      Board bd(sim::fixtures::pk_vezerivir_v0_table(PkV0Spec{}), z::CHIP_RUZOR, {});
      EXPECT_EQ(pk::pp_tables_initialize(bd.hw()), -EINVAL);
    }
    {
      Board bd({});
      EXPECT_EQ(pk::pp_tables_initialize(bd.hw()), -EINVAL);
      uint32_t a = 0, b = 0;
      EXPECT_EQ(pk::pp_tables_get_response_times(bd.hw(), &a, &b), -EINVAL);
      unsigned long n = 9;
      // The absent table is reported as -1 by the entry queries but as -EINVAL by the calls above,
      // so a caller should test for any negative value and not for one code.
      EXPECT_EQ(pk::pp_tables_get_num_of_entries(bd.hw(), &n), -1);
      orv::pk::pp_power_state ps{};
      EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 0, &ps, nullptr), -1);
      EXPECT_EQ(pk::pp_tables_get_vce_state_count(bd.hw()), 0);
    }
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Missing firmware info!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: init_overdrive_limits failed"), 1);
  // Several calls on the second board meet the missing table, but the message is expected twice,
  // so not every one of them logs it.
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Missing VezerIvir Table!"), 2);
}

// Offsets and counts from the video BIOS that point past the table are
// refused, never read.
TEST(PkTableV0, tables_pointing_past_their_end_are_refused) {
  PkV0Spec s;
  PkV0Layout l;
  const auto good = sim::fixtures::pk_vezerivir_v0_table(s, &l);
  // One corruption: the byte offset in the table, the value to put there, and whether it fills one
  // byte or a 16-bit word.
  struct Case {
    const char* what;
    uint32_t at;
    uint16_t value;
    bool word;
  };
  const uint32_t size = uint32_t(good.size());
  // The VCE and UVD offsets step over two leading bytes and two six-byte clock-info entries, so
  // byte 14 is the limit count and byte 17 the clock-info index of the first limit. With two
  // entries, index 2 is the first bad one, which catches a check written as greater-than. The fan
  // and extended-header rows start inside the table but leave just 2 and 4 bytes, so testing the
  // start offset alone is not enough.
  const Case cases[] = {
      {"fan table", 42, uint16_t(size - 2), true},
      {"dependency offset", 54, uint16_t(size + 40), true},
      {"dependency count", l.vddc_sclk, 200, false},
      {"vce limits count", l.vce + 1 + 1 + 6 * 2, 90, false},
      {"vce clock-info index", l.vce + 1 + 1 + 6 * 2 + 1 + 2, 5, false},
      {"vce clock-info index equal to the count", l.vce + 1 + 1 + 6 * 2 + 1 + 2, 2, false},
      {"uvd clock-info index", l.uvd + 1 + 1 + 12 + 1 + 2, 2, false},
      {"power tune", l.ext + 20, uint16_t(size - l.ext - 4), true},
      {"extended header", 44, uint16_t(size - 4), true},
      {"cac leakage count", l.cac, 250, false},
      {"phase shedding count", l.shed, 250, false},
      {"ppm", l.ext + 16, uint16_t(size - l.ext - 10), true},
  };
  pkt::on_machine([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A fresh copy per row keeps the corruptions apart. Bytes are overwritten in place, so the
      // length stays equal to size, on which the offsets in the rows are based.
      auto t = good;
      t[c.at] = uint8_t(c.value);
      // Words are stored low byte first. For one-byte rows the next byte must be left as it was,
      // or a second field would be damaged too.
      if (c.word) t[c.at + 1] = uint8_t(c.value >> 8);
      Board bd(t);
      // The failure can come after some tables have been built, so the Board destructor at the end
      // of each round also exercises the teardown of a half-filled manager.
      EXPECT_EQ(pk::pp_tables_initialize(bd.hw()), -EINVAL);
    }
  });
}

// A back end's reader of clock-info entries: records the level and the
// first byte of the entry (the fixture fills entry i with 0x10 * i + k).
namespace cb {
// Shared by the tests and only ever appended to by read, so a test that inspects it has to clear
// it first.
std::vector<std::pair<unsigned, unsigned>> seen;
// The level at which read reports an error; -1 matches none. It keeps its value between tests, so
// each user sets it before the call.
int fail_at = -1;
// The level is recorded before the error is chosen, so a failing level still appears in seen. For
// fixture tables the first byte identifies the entry: 0x20 is entry 2.
int read(orv::pk::pp_hwmgr*, orv::pk::pp_hw_power_state*, unsigned index, const void* ci) {
  seen.emplace_back(index, *static_cast<const uint8_t*>(ci));
  return int(index) == fail_at ? -3 : 0;
}
int patched = 0;
// Returns 11, a value nothing else here produces, so a test can tell that the result of the patch
// was passed on.
int patch(orv::pk::pp_hwmgr*, orv::pk::pp_hw_power_state*) {
  patched++;
  return 11;
}
constexpr orv::pk::pp_hwmgr_funcs kPatch = {.patch_boot_state = patch};
}  // namespace cb

TEST(PkTableV0, entries_in_both_layouts) {
  // Table revisions 6 and 5 store the states differently, 5 with fixed-size entries, yet the same
  // expectations must hold for both.
  for (uint8_t frev : {6, 5}) {
    SCOPED_TRACE(int(frev));
    PkV0Spec s;
    s.frev = frev;
    const auto t = sim::fixtures::pk_vezerivir_v0_table(s);
    pkt::on_machine([&] {
      Board bd(t);
      bd.hw()->hwmgr_funcs = &cb::kPatch;
      unsigned long n = 0;
      // There is no pp_tables_initialize in this test: the query looks the table up by itself.
      ASSERT_EQ(pk::pp_tables_get_num_of_entries(bd.hw(), &n), 0);
      EXPECT_EQ(n, 3u);
      orv::pk::pp_power_state ps{};
      cb::seen.clear();
      cb::patched = 0;
      cb::fail_at = -1;
      EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 2, &ps, cb::read), 0);
      EXPECT_EQ(ps.table_index, 2u);
      // State 2 names clock-info entries 2 and 3. The callback gets the level within the state, 0
      // and 1, not the entry number, which shows just in the first bytes 0x20 and 0x30.
      EXPECT_EQ(cb::seen, (std::vector<std::pair<unsigned, unsigned>>{{0, 0x20}, {1, 0x30}}));
      EXPECT_EQ(ps.ui_label, 5u);
      // The second classification word lands from bit 18 of class_flags upwards: its bit 0 becomes
      // 0x40000 and its bit 2 becomes 0x100000.
      EXPECT_EQ(ps.class_flags, 0x200u | 0x40000u | 0x100000u) << "UVD and the second word's bits 0 and 2";
      EXPECT_TRUE(ps.one_display_only);
      EXPECT_TRUE(ps.refresh_limited);
      EXPECT_EQ(ps.refresh_rate_hz, 50u);
      EXPECT_TRUE(ps.no_load_balancing);
      EXPECT_TRUE(ps.timestamp_sleep);
      EXPECT_TRUE(ps.no_dc_use);
      EXPECT_TRUE(ps.adaptive_brightness);
      EXPECT_TRUE(ps.mem_dll_off);
      EXPECT_EQ(ps.mem_arbiter, 3);
      EXPECT_EQ(ps.uvd_vclk, 40000u);
      EXPECT_EQ(ps.uvd_dclk, 30000u);
      EXPECT_EQ(cb::patched, 0);
      // The battery state: temperatures in thousandths, power need.
      ps = {};
      EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 1, &ps, cb::read), 0);
      EXPECT_EQ(ps.temp_min, 10000u);
      EXPECT_EQ(ps.temp_max, 90000u);
      EXPECT_EQ(ps.power_need, 3);
      EXPECT_EQ(ps.ui_label, 1u);
      // The boot state goes through the back end's patch.
      ps = {};
      // The reader returned 0 for this state, so the 11 is the patch's own result handed through
      // to the caller.
      EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 0, &ps, cb::read), 11);
      EXPECT_EQ(ps.class_flags, 0x1u);
      EXPECT_EQ(cb::patched, 1);
      // The first callback error is kept; the other levels still run.
      cb::seen.clear();
      cb::fail_at = 0;
      // Level 0 fails with -3 and level 1 then returns 0, which must not overwrite the error. The
      // size of 2 checked next proves that level 1 was still read.
      EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 1, &ps, cb::read), -3);
      EXPECT_EQ(cb::seen.size(), 2u);
      // Index 3 equals the state count and is the first invalid one. The index is stored in ps
      // even though the call fails, so a filled table_index says nothing about success.
      EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 3, &ps, cb::read), -1);
      EXPECT_EQ(ps.table_index, 3u);
      // Fixed-size entries of no bytes at all are refused.
      if (frev <= 5) {
        auto empty = t;
        // With a size of zero, all states would start at the same address, so bounds checks on the
        // offset alone would not notice.
        empty[6] = 0;   // the state entry size
        Board be(empty);
        ps = {};
        EXPECT_EQ(pk::pp_tables_get_entry(be.hw(), 0, &ps, cb::read), -1);
      }
    });
  }
}

TEST(PkTableV0, the_boot_patch_is_for_chips_up_to_zeda) {
  pkt::on_machine([] {
    Board bd(sim::fixtures::pk_vezerivir_v0_table(PkV0Spec{}));
    bd.hw()->hwmgr_funcs = &cb::kPatch;
    // Board always builds a VI manager, so the family is raised afterwards. State 0 is the boot
    // state that returned 11 in the previous test; now the patch is skipped and the plain 0 comes
    // back.
    bd.hw()->chip_family = z::ZEDUVE_FAMILY_RV;
    cb::patched = 0;
    cb::fail_at = -1;
    orv::pk::pp_power_state ps{};
    EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 0, &ps, cb::read), 0);
    EXPECT_EQ(cb::patched, 0);
  });
}

TEST(PkTableV0, short_non_clock_entries_carry_no_video_clocks) {
  pkt::on_machine([] {
    PkV0Spec s;
    s.nonclock_size = 12;
    Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
    orv::pk::pp_power_state ps{};
    // The stale 5 must become 0: the UVD clocks are cleared when a 12-byte entry has no room for
    // them, while the fields within those bytes, such as ui_label, are still read.
    ps.uvd_vclk = 5;
    cb::fail_at = -1;
    EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), 2, &ps, cb::read), 0);
    EXPECT_EQ(ps.uvd_vclk, 0u);
    EXPECT_EQ(ps.ui_label, 5u);
  });
}

TEST(PkTableV0, state_entries_pointing_past_the_table_are_refused) {
  PkV0Spec s;
  PkV0Layout l;
  const auto good = sim::fixtures::pk_vezerivir_v0_table(s, &l);
  struct Case {
    uint32_t at;
    uint8_t value;
    unsigned long index;
  };
  // The states vary in length: after the count byte, state 1 starts at byte 4 and state 2 at byte
  // 8, each with a level count, a non-clock index and two clock-info indices. That puts the
  // patched indices at bytes 5 and 11. In the second row the false count of 200 lets index 150
  // through the count check, so the walk over the states has to stop at the table's end.
  const Case cases[] = {
      {l.states + 5, 40, 1},     // state 1's non-clock index
      {l.states, 200, 150},      // a state count past the array
      {l.states + 11, 9, 2},     // state 2's second clock-info index
      {l.nonclocks + 1, 250, 2},  // non-clock entries too large for the table
  };
  pkt::on_machine([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.at);
      auto t = good;
      orv::pk::pp_power_state ps{};
      cb::fail_at = -1;
      // Reading the same state from the untouched table first shows that the one changed byte
      // causes the refusal. Index 150 has no such control, as the good table holds three states.
      if (c.index < 3) {
        Board bd(t);
        EXPECT_EQ(pk::pp_tables_get_entry(bd.hw(), c.index, &ps, cb::read), 0) << "the good table";
      }
      t[c.at] = c.value;
      Board bd(t);
      cb::seen.clear();
      cb::fail_at = -1;
      EXPECT_NE(pk::pp_tables_get_entry(bd.hw(), c.index, &ps, cb::read), 0);
      // The four fixture entries begin with 0x00, 0x10, 0x20 and 0x30, so 0x40 or more would mean
      // memory beyond them. Levels before the bad one may still be delivered, which is why seen
      // need not be empty.
      for (auto& e : cb::seen) EXPECT_LT(e.second, 0x40u) << "only entries of the array are handed out";
    }
  });
}

TEST(PkTableV0, vce_states) {
  pkt::on_machine([] {
    Board bd(sim::fixtures::pk_vezerivir_v0_table(PkV0Spec{}));
    // Unlike pp_tables_get_num_of_entries, this call does not look the table up itself, so it
    // reports 0 until something else has done so.
    EXPECT_EQ(pk::pp_tables_get_vce_state_count(bd.hw()), 0) << "before the table is looked up";
    ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
    EXPECT_EQ(pk::pp_tables_get_vce_state_count(bd.hw()), 2);
    EXPECT_EQ(pk::pptable_v0_funcs.pptable_get_number_of_vce_state_table_entries(bd.hw()), 2);
    orv::pk::pp_vce_state v{};
    void* ci = nullptr;
    uint32_t flag = 9;
    // Success is not always 0: state 1 returns 1 here and state 0 returns 0 in the last test, so
    // callers should check for a negative result.
    EXPECT_EQ(pk::pp_tables_get_vce_state_entry(bd.hw(), 1, &v, &ci, &flag), 1);
    EXPECT_EQ(v.evclk, 45000u);
    EXPECT_EQ(v.ecclk, 500000u);
    EXPECT_EQ(flag, 1u);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(*static_cast<uint8_t*>(ci), 0x10) << "clock-info entry 1";
    EXPECT_EQ(pk::pp_tables_get_vce_state_entry(bd.hw(), 2, &v, &ci, &flag), -EINVAL);
  });
}

TEST(PkTableV0, daded_uses_its_built_in_table) {
  pkt::on_machine([] {
    // The image carries no power table, so any entries found below must come from the built-in
    // one.
    Board bd({}, z::CHIP_DADED);
    pk::pp_hwmgr* h = bd.hw();
    h->chip_family = z::ZEDUVE_FAMILY_RV;
    h->chip_id = z::CHIP_DADED;
    EXPECT_EQ(pk::pp_tables_initialize(h), 0);
    EXPECT_EQ(h->pp_table_image, nullptr) << "initialisation reads nothing";
    unsigned long n = 0;
    ASSERT_EQ(pk::pp_tables_get_num_of_entries(h, &n), 0);
    // The first query, not the initialisation, points the manager at the built-in array itself.
    EXPECT_EQ(h->pp_table_image, pk::pp_daded_table);
    EXPECT_EQ(h->pp_table_image_size, 481u);
    EXPECT_EQ(n, 2u);
    orv::pk::pp_power_state ps{};
    cb::seen.clear();
    cb::fail_at = -1;
    EXPECT_EQ(pk::pp_tables_get_entry(h, 0, &ps, cb::read), 0);
    EXPECT_EQ(cb::seen, (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {1, 7}}));
    EXPECT_EQ(ps.ui_label, 5u);
    ps = {};
    EXPECT_EQ(pk::pp_tables_get_entry(h, 1, &ps, cb::read), 0);
    // The boot state is read with a plain 0 and no patch, because the RV family lies past the
    // limit for it.
    EXPECT_TRUE(ps.class_flags & pk::PP_CLASS_BOOT);
    EXPECT_EQ(pk::pp_tables_uninitialize(h), 0);
  });
}


// The boundaries of the header and extended-header sizes.
TEST(PkTableV0, size_boundaries_of_the_optional_parts) {
  pkt::on_machine([] {
    {
      PkV0Spec s;
      s.header_size = 46;   // fan table and extended header, no dependency tables
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->fan_control_parameters.usTMin, 4500);
      EXPECT_NE(bd.hw()->vce_clock_voltage_dependency_table, nullptr);
      EXPECT_EQ(bd.hw()->vddc_dependency_on_sclk, nullptr);
      EXPECT_EQ(bd.hw()->tdp_limit, 0u);
    }
    {
      PkV0Spec s;
      // The PPM offset occupies bytes 16 and 17 of the extended header, so 18 is the smallest size
      // that holds it; 17 is tried further down and must drop the table and its capability. The
      // power-tune offset at byte 20 is out of reach.
      s.ext_size = 18;   // up to the PPM table: no ACP, power-tune or VDDGFX table
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_NE(bd.hw()->samu_clock_voltage_dependency_table, nullptr);
      EXPECT_NE(bd.hw()->ppm_parameter_table, nullptr);
      EXPECT_EQ(bd.hw()->acp_clock_voltage_dependency_table, nullptr);
      EXPECT_EQ(bd.hw()->dyn_cac_dtp_table, nullptr);
      EXPECT_EQ(bd.hw()->vdd_gfx_dependency_on_sclk, nullptr);
    }
    {
      PkV0Spec s;
      s.ext_size = 12;   // up to the VCE table: its states are there, no UVD table
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_NE(bd.hw()->vce_clock_voltage_dependency_table, nullptr);
      EXPECT_EQ(pk::pp_tables_get_vce_state_count(bd.hw()), 2);
      EXPECT_EQ(bd.hw()->uvd_clock_voltage_dependency_table, nullptr);
    }
    {
      PkV0Spec s;
      s.has_dc_limits = false;   // no DC limits table: the limits stay unset
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->max_clock_voltage_on_dc.sclk, 0u);
      EXPECT_EQ(bd.hw()->max_clock_voltage_on_dc.mclk, 0u);
      EXPECT_EQ(bd.hw()->max_clock_voltage_on_dc.vddc, 0);
    }
    {
      PkV0Spec s;
      s.ext_size = 17;
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->ppm_parameter_table, nullptr);
      EXPECT_FALSE(pk::phm_cap_enabled(bd.hw(), pk::phm_cap_platform_power_management));
    }
    {
      PkV0Spec s;
      s.has_ext = false;
      Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
      ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
      EXPECT_EQ(bd.hw()->ppm_parameter_table, nullptr);
      EXPECT_EQ(bd.hw()->vce_clock_voltage_dependency_table, nullptr);
      EXPECT_EQ(pk::pp_tables_get_vce_state_count(bd.hw()), 0);
    }
  });
}

TEST(PkTableV0, a_vce_state_naming_a_clock_entry_past_the_array) {
  pkt::on_machine([] {
    PkV0Spec s;
    // Initialisation still succeeds, because these state records are checked when one is asked
    // for. A bad clock-info index in the VCE limits, by contrast, makes the initialisation itself
    // fail. State 0 stays usable beside the bad one.
    s.vce_states = {0x0000, 0x0009};   // clock-info index 9 of 4
    Board bd(sim::fixtures::pk_vezerivir_v0_table(s));
    ASSERT_EQ(pk::pp_tables_initialize(bd.hw()), 0);
    orv::pk::pp_vce_state v{};
    void* ci = nullptr;
    EXPECT_EQ(pk::pp_tables_get_vce_state_entry(bd.hw(), 0, &v, &ci, nullptr), 0);
    EXPECT_EQ(pk::pp_tables_get_vce_state_entry(bd.hw(), 1, &v, &ci, nullptr), -EINVAL);
  });
}

}  // namespace pk_v0_test
