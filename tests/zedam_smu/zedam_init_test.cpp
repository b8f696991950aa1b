// The ZedaM DPM table build: the Deduzuv build on the ZedaM table with the
// ZedaM steps, its offsets in the upload, and the ZedaM-only refusals.
#include "tests/zedam_smu/zedam_rig.h"

namespace zedam_init_test {

using namespace zedam_rig;

constexpr u32 N = pk::SMU7_VOLTAGE_CONTROL_NONE, G = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO,
              S = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;

// A board whose build runs to the end: two engine and two memory levels
// with their dependency records, one multimedia record, one PCIe level.
void ready(Zorov& rig) {
  rig.levels(rig.d->dpm_table.sclk, {30000, 60000});
  rig.levels(rig.d->dpm_table.mclk, {15000, 30000});
  rig.levels(rig.d->dpm_table.pcie_speed, {1, 1});
  rig.d->dpm_table.pcie_speed.count = 1;
  rig.sclk({{30000, 0, 900}, {60000, 0, 1000}});
  rig.mclk({{15000, 0, 900}, {30000, 0, 950}});
  rig.mm({{1000, 2000, 3000, 4000, 900}});
  rig.d->vddc_control = S;
  rig.d->vddci_control = N;
  rig.d->mvdd_control = G;
  rig.d->mvdd_voltage_table.count = 1;
  rig.d->mvdd_voltage_table.entries[0].value = 1500;
  rig.d->vbios_boot_state = {.mvdd_bootup_value = 1500, .vddc_bootup_value = 900, .vddci_bootup_value = 850,
                             .sclk_bootup_value = 60000, .mclk_bootup_value = 30000};
  rig.d->current_profile_setting = {1, 3, 7, 99, 1, 4, 8, 77};
  rig.adev->gfx.cu_info.number = 36;
}

TEST(ZedamInit, builds_and_uploads_the_whole_table_at_the_zedam_offsets) {
  on_machine([&] {
    Zorov rig;
    ready(rig);
    rig.d->vddci_voltage_table.mask_low = 0x30;   // not under GPIO control, still the first mask
    rig.d->ulv_supported = true;
    rig.tables().ulv_voltage_offset = 50;
    rig.d->vddc_phase_shed_control = 1;
    rig.bench.smc(kDpm + 0x7A4) = 0xA5A5A5A5;
    ASSERT_EQ(pk::zorov_init_smc_table(rig.hw()), 0);
    // Set first for the system flags, then cleared: this board has no AC/DC pin.
    EXPECT_EQ(rig.be32(kDpm + 0x6C) & 1, 1u);
    EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_automatic_dc_transition));
    EXPECT_EQ(rig.be32(kDpm + 0x70), 0x04050001u);          // VR configuration
    EXPECT_EQ(rig.be32(kDpm + 0x74), 0x30u);                // SMIO mask 1
    EXPECT_EQ(rig.byte(kDpm + 0xD0), 2);                     // graphics levels
    EXPECT_EQ(rig.byte(kDpm + 0xD1), 2);                     // memory levels
    EXPECT_EQ(rig.byte(kDpm + 0xD2), 1);                     // link levels
    EXPECT_EQ(rig.byte(kDpm + 0xD4), 1);                     // UVD levels
    EXPECT_EQ(rig.byte(kDpm + 0xD5), 1);                     // VCE levels
    EXPECT_EQ(rig.byte(kDpm + 0xD7), 0);                     // no SAMU levels
    EXPECT_EQ(rig.be32(kDpm + 0x128 + 32), 60000u);          // graphics level 1's clock
    EXPECT_EQ(rig.be32(kDpm + 0x2CC + 8), 30000u);           // memory ACPI level: boot MCLK
    EXPECT_EQ(rig.be32(kDpm + 0x2CC + 4), 1500u);            // its MVDD in millivolts
    EXPECT_EQ(rig.be16(kDpm + 0x2CC + 20), 77);              // the profile's MCLK activity
    EXPECT_EQ(rig.byte(kDpm + 0x2CC + 17), 100);
    EXPECT_EQ(rig.be32(kDpm + 0x2EC + 32 + 8), 0x12345u);    // memory level 1
    EXPECT_EQ(rig.byte(kDpm + 0x36C), 1);                    // link level 0 speed
    EXPECT_EQ(rig.be32(kDpm + 0x36C + 8), 30u);              // its up threshold
    EXPECT_EQ(rig.be32(kDpm + 0x41C), 2000u);                // UVD level 0 VCLK
    EXPECT_EQ(rig.be32(kDpm + 0x41C + 4), 1000u);            // and DCLK
    EXPECT_EQ(rig.be32(kDpm + 0x49C), 3000u);                // VCE level 0 clock
    EXPECT_EQ(rig.be16(kDpm + 0x5BC + 8), 50);               // ULV VDDC offset
    EXPECT_EQ(rig.byte(kDpm + 0x5BC + 11), 1 ^ 3);           // ULV phase on every board
    EXPECT_EQ(rig.be32(kDpm + 0x5EC), 0x4000u);              // SCLK step size
    EXPECT_EQ(rig.byte(kDpm + 0x674), 1);                    // graphics boot level
    EXPECT_EQ(rig.byte(kDpm + 0x67E), 1);                    // memory boot level
    EXPECT_EQ(rig.be16(kDpm + 0x680), 1500 * 4);             // boot MVDD
    EXPECT_EQ(rig.byte(kDpm + 0x688), 1);                    // PCIe boot link level
    EXPECT_EQ(rig.byte(kDpm + 0x689), 1);
    EXPECT_EQ(rig.byte(kDpm + 0x68F), 17);                   // thermal GPIO
    EXPECT_EQ(rig.be16(kDpm + 0x6DC), 900 * 4);              // boot VDDC
    EXPECT_EQ(rig.be32(kDpm + 0x728), 0xFFu);                // current SCLK PLL range
    EXPECT_TRUE(rig.smc_written(kDpm + 0x7A0, kDpm + 0x7A4));
    EXPECT_FALSE(rig.smc_written(kDpm, kDpm + 0x6C));         // the PID controllers stay the firmware's
    EXPECT_EQ(rig.bench.smc(kDpm + 0x7A4), 0xA5A5A5A5u);
    EXPECT_EQ(rig.bench.smc(kSoft + 0x70), 1u);               // MVDD may switch
    ASSERT_FALSE(rig.bench.sent.empty());
    EXPECT_EQ(rig.bench.sent.back().id, 0x305);              // RLC mode-switch notification
    EXPECT_EQ(rig.bench.sent.back().param, 36u);
    // A second build gives the same bytes.
    std::vector<u32> first;
    for (u32 a = kDpm + 0x6C; a < kDpm + 0x7A4; a += 4) first.push_back(rig.bench.smc(a));
    ASSERT_EQ(pk::zorov_init_smc_table(rig.hw()), 0);
    std::vector<u32> second;
    for (u32 a = kDpm + 0x6C; a < kDpm + 0x7A4; a += 4) second.push_back(rig.bench.smc(a));
    EXPECT_EQ(first, second);
  });
}

TEST(ZedamInit, zedam_refusals_end_the_build_before_the_upload) {
  enum Fault { kBootSclk, kBootMclk, kNoPcieLevels, kRlcRefused };
  struct Case {
    Fault fault;
    int rc;
    const char* line;
  } const cases[] = {
      {kBootSclk, -22, "Failed to initialize Boot Level!"},
      {kBootMclk, -22, "Failed to initialize Boot Level!"},
      {kNoPcieLevels, -22, "There must be 1 or more PCIE levels defined in PPTable."},
      {kRlcRefused, 0, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = on_machine([&] {
      Zorov rig;
      ready(rig);
      if (c.fault == kBootSclk) rig.d->vbios_boot_state.sclk_bootup_value = 45000;
      if (c.fault == kBootMclk) rig.d->vbios_boot_state.mclk_bootup_value = 20000;
      if (c.fault == kNoPcieLevels) rig.d->dpm_table.pcie_speed.count = 0;
      if (c.fault == kRlcRefused) rig.bench.fail[0x305] = -5;
      const int rc = pk::zorov_init_smc_table(rig.hw());
      EXPECT_EQ(rc, c.rc) << c.fault;
      EXPECT_EQ(rig.smc_written(kDpm + 0x6C, kDpm + 0xEC), rc == 0) << c.fault;
    });
    if (c.line) EXPECT_EQ(count_lines(lines, c.line), 1) << c.fault;
  }
}

TEST(ZedamInit, clock_stretcher_uses_the_fixed_ring_oscillator_range_and_first_formulas) {
  std::vector<std::string> lines = on_machine([&] {
    Zorov rig;
    ready(rig);
    // The back end's own range would give other offsets: ZedaM ignores it.
    rig.d->ro_range_minimum = 100;
    rig.d->ro_range_maximum = 200;
    rig.sclk({{30000, 0, 900, 0, 0, 0, 1}, {60000, 0, 1000, 0, 0, 0, 0}});
    rig.v1->vdd_dep_on_sclk->entries[1].cks_voffset = 5;
    rig.set_cap(pk::phm_cap_clock_stretcher);
    rig.cac().clock_stretch_amount = 1;
    ASSERT_EQ(pk::zorov_init_smc_table(rig.hw()), 0);
    // Efuse 0: ro 1,200.  300 MHz: 798 against 764, offset (34 x 100 + 624) / 625;
    // 600 MHz: 977 against 910 with 5 more.
    EXPECT_EQ(rig.byte(kDpm + 0x6F0), 6);
    EXPECT_EQ(rig.byte(kDpm + 0x6F1), 12);
    EXPECT_EQ(rig.byte(kDpm + 0x6ED), 0b01);   // master enables
    EXPECT_EQ(rig.byte(kDpm + 0xDD), 5);       // LDO reference select
    rig.cac().clock_stretch_amount = 6;
    EXPECT_EQ(pk::zorov_init_smc_table(rig.hw()), -22);
    EXPECT_FALSE(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_clock_stretcher));
  });
  EXPECT_EQ(count_lines(lines, "Stretch Amount in PPTable not supported"), 1);
  EXPECT_EQ(count_lines(lines, "Failed to populate Clock Stretcher Data Table!"), 1);
}

TEST(ZedamInit, avfs_step_keeps_the_flag_under_gpio_vddc_and_reads_the_video_bios) {
  std::vector<std::string> lines = on_machine([&] {
    Zorov rig;
    ready(rig);
    rig.d->vddc_control = G;
    rig.h.avfs_supported = true;
    EXPECT_NE(pk::zorov_init_smc_table(rig.hw()), 0);
    EXPECT_TRUE(rig.h.avfs_supported);
  });
  EXPECT_EQ(count_lines(lines, "Failed to populate AVFS Parameters!"), 1);
}

TEST(ZedamInit, avfs_record_goes_to_the_zedam_header_addresses_without_board_corrections) {
  on_machine([&] {
    Zorov rig(true, true);
    ready(rig);
    // VDDC under GPIO: Deduzuv would drop AVFS; ZedaM keeps it and puts no
    // VDDC patterns into the SMIO table.
    rig.d->vddc_control = G;
    rig.d->vddc_voltage_table.count = 1;
    rig.d->vddc_voltage_table.entries[0].value = 900;
    rig.d->vddc_voltage_table.entries[0].smio_low = 0x4;
    rig.h.avfs_supported = true;
    rig.pdev.device = 0x67DF;   // a board Deduzuv corrects; ZedaM does not
    rig.pdev.revision = 0xE3;
    rig.v1->vdd_dep_on_sclk->entries[0].cks_voffset = 125;
    rig.v1->vdd_dep_on_sclk->entries[1].sclk_offset = 700;
    rig.bench.smc(0x20078) = 0x15000;   // mean-sigma record
    rig.bench.smc(0x2007C) = 0x15100;   // SCLK offsets
    rig.bench.smc(0x20068) = 0x16000;   // where Deduzuv keeps them
    rig.bench.smc(0x2006C) = 0x16100;
    ASSERT_EQ(pk::zorov_init_smc_table(rig.hw()), 0);
    EXPECT_TRUE(rig.h.avfs_supported);
    EXPECT_EQ(rig.be32(kDpm + 0x76C), 0x01020304u);        // droop set 0: stretcher on
    EXPECT_EQ(rig.be32(kDpm + 0x76C + 16), 0x0A0B0C0Du);   // droop set 1: off, as read
    EXPECT_EQ(rig.be32(kDpm + 0x78C), 0x00C0FFEEu);        // fuse line 0 m1
    EXPECT_EQ(rig.be16(kDpm + 0xE4), 0x1234);
    EXPECT_EQ(rig.d->avfs_vdroop_override_setting, 0b0111u);
    EXPECT_TRUE(rig.d->apply_avfs_cks_off_voltage);
    EXPECT_EQ(rig.be32(0x15000), 0x11111111u);
    EXPECT_EQ(rig.byte(0x15000 + 20), 125 * 100 / 625);
    EXPECT_EQ(rig.be16(0x15100 + 2), 7);
    EXPECT_FALSE(rig.smc_written(0x16000, 0x16200));
    for (u32 a = kDpm + 0x7C; a < kDpm + 0x8C; a += 4) EXPECT_EQ(rig.bench.smc(a), 0u) << std::hex << a;
    EXPECT_EQ(rig.bench.smc(kDpm + 0x5F0), 0u);            // SMIO word 0
  });
}

}  // namespace zedam_init_test
