// The Roroze Zaruzor chip table on its booted board (0x73A0): the maps
// against the firmware's numbering, the bring-up, the two metrics layouts,
// the second VCN's clocks, the BACO and PCIe quirks by PCI id, the
// firmware-version gates, the overdrive edits with the GFX voltage offset
// and the restore of the boot table, and the 24-command I2C request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "drivers/gpu/drm/dov/pm/swsmu/inc/roroze_zaruzor_ppt.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "include/kernel/i2c.h"
#include "tests/swsmu/compute_fixture.h"

namespace roroze_test {

using namespace orv;
using ct::ComputeBoard;

constexpr uint16_t kRoroze = 0x73A0;

TEST(Roroze, maps_match_the_firmware_numbering) {
  smu_context s{};
  roroze_zaruzor_set_ppt_funcs(&s);
  const sim::Mp1Numbering mine = sim::mp1_numbering_of(s.message_map, s.table_map);
  auto sorted = [](std::vector<std::pair<uint32_t, uint32_t>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(mine.messages), sorted(sim::mp1_roroze_numbering().messages));
  EXPECT_EQ(sorted(mine.tables), sorted(sim::mp1_roroze_numbering().tables));
  // A few firmware feature bits of the map.
  const struct {
    u32 generic, fw;
  } features[] = {{SMU_FEATURE_DPM_UCLK_BIT, 3}, {31, 4}, {SMU_FEATURE_BACO_BIT, 21}, {SMU_FEATURE_GFX_GPO_BIT, 2},
                  {SMU_FEATURE_MM_DPM_PG_BIT, 22}, {SMU_FEATURE_PPT_BIT, 24}};
  for (const auto& f : features)
    EXPECT_EQ(smu_cmn_to_asic_specific_index(&s, CMN2ASIC_MAPPING_FEATURE, f.generic), int(f.fw)) << f.generic;
  EXPECT_EQ(smu_cmn_to_asic_specific_index(&s, CMN2ASIC_MAPPING_CLK, SMU_VCLK1), 7);
  EXPECT_EQ(smu_cmn_to_asic_specific_index(&s, CMN2ASIC_MAPPING_CLK, SMU_DCLK1), 6);
}

TEST(Roroze, bring_up_reads_the_board_and_its_tables) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_TRUE(smu->ppt_funcs->is_dpm_running(smu));
    EXPECT_EQ(smu->smu_table.thermal_controller_type, 1u);
    const u8* t = static_cast<const u8*>(smu->smu_table.driver_pptable);
    ASSERT_NE(t, nullptr);
    // The board section behind the 4-byte head of table 2.
    EXPECT_EQ(t[1344 + 2] | t[1344 + 3] << 8, 0xD0E0);
    EXPECT_EQ(smu->fan_max_rpm, 3300u);
    auto* d = static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context);
    EXPECT_TRUE(d->gfx_table.is_fine_grained);
    EXPECT_EQ(d->gfx_table.max, 2500u);
    EXPECT_EQ(d->fclk_table.count, 4u);
    EXPECT_EQ(d->fclk_table.max, 1900u);
    EXPECT_EQ(smu->pstate_table.gfxclk_pstate.standard, 1825u);
    EXPECT_EQ(smu->pstate_table.uclk_pstate.standard, 1000u);
    EXPECT_EQ(smu->pstate_table.socclk_pstate.standard, 960u);
    EXPECT_EQ(smu->pstate_table.gfxclk_pstate.peak, 2500u);
    // 58.67.0 is above 58.44.255: the second USB 2.0 port was set up.
    EXPECT_NE(b.mp1().usb20_port, ~0u);
    // The overdrive copies start as the firmware's table.
    const u8* od = static_cast<const u8*>(smu->smu_table.user_overdrive_table);
    ASSERT_NE(od, nullptr);
    EXPECT_EQ(od[2] | od[3] << 8, 2500);
    EXPECT_EQ(smu->user_dpm_profile.user_od, 0u);
  });
}

// The UCLK states: the PPTable's discrete UCLK levels in kHz, their count
// bounded by the DPM level limit; no levels, or a missing pointer, -22.
TEST(Roroze, uclk_states_come_from_the_pptable_levels) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device*, smu_context* smu) {
    u8* t = static_cast<u8*>(smu->smu_table.driver_pptable);
    ASSERT_NE(t, nullptr);
    const u8 count = t[218];
    ASSERT_GT(count, 1u);
    auto* d = static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context);
    u32 khz[MAX_DPM_LEVELS + 4], n = 0;
    std::fill(std::begin(khz), std::end(khz), 7u);
    ASSERT_EQ(smu->ppt_funcs->get_uclk_dpm_states(smu, khz, &n), 0);
    ASSERT_EQ(n, count);
    for (u32 i = 0; i < n; i++) {
      EXPECT_EQ(khz[i], u32(t[604 + 2 * i] | t[605 + 2 * i] << 8) * 1000u) << i;
      if (i < d->uclk_table.count) EXPECT_EQ(khz[i], d->uclk_table.dpm_levels[i].value * 1000u) << i;
    }
    EXPECT_EQ(khz[n], 7u) << "nothing past the count";
    t[218] = 40;   // more than the DPM levels
    EXPECT_EQ(smu->ppt_funcs->get_uclk_dpm_states(smu, khz, &n), 0);
    EXPECT_EQ(n, MAX_DPM_LEVELS);
    EXPECT_EQ(khz[MAX_DPM_LEVELS], 7u);
    t[218] = 0;
    n = 5;
    EXPECT_EQ(smu->ppt_funcs->get_uclk_dpm_states(smu, khz, &n), -EINVAL);
    EXPECT_EQ(n, 5u);
    t[218] = count;
    EXPECT_EQ(smu->ppt_funcs->get_uclk_dpm_states(smu, nullptr, &n), -EINVAL);
    EXPECT_EQ(smu->ppt_funcs->get_uclk_dpm_states(smu, khz, nullptr), -EINVAL);
  });
}

// Firmware above 58.66.255 on Roroze Zaruzor reads the fields behind the 20
// throttler percentages; Dara Zudivevo never does.
TEST(Roroze, second_metrics_layout_only_on_roroze_zaruzor_from_58_67) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    struct Case {
      u32 chip, version;
      bool second;
    } cases[] = {{CHIP_ROROZE_ZARUZOR, 0x3A42FF, false}, {CHIP_ROROZE_ZARUZOR, 0x3A4300, true},
                 {CHIP_DARA_ZUDIVEVO, 0x3A4300, false}, {CHIP_DARA_ZUDIVEVO, 0x500000, false}};
    for (const Case& c : cases) {
      adev->asic_type = c.chip;
      EXPECT_EQ(roroze_zaruzor_uses_second_metrics(smu, c.version), c.second) << std::hex << c.version;
    }
    adev->asic_type = CHIP_ROROZE_ZARUZOR;
    // The board's firmware is 58.67.0: fan speed at 122, throttler bits from
    // the percentage bytes.
    b.mp1().set_metrics8(100 + 3, 40);
    b.mp1().set_metrics8(100 + 17, 5);
    smu->smu_table.metrics_time = 0;
    u32 v = 0;
    ASSERT_EQ(roroze_zaruzor_get_smu_metrics_data(smu, 27, &v), 0);
    EXPECT_EQ(v, 1450u);
    ASSERT_EQ(roroze_zaruzor_get_smu_metrics_data(smu, 26, &v), 0);
    EXPECT_EQ(v, (1u << 3) | (1u << 17));
    void* table = nullptr;
    ASSERT_EQ(roroze_zaruzor_get_gpu_metrics(smu, &table), long(ROROZE_GPU_METRICS_BYTES));
    const auto* g = static_cast<const gpu_metrics_v1_3*>(table);
    EXPECT_EQ(g->current_fan_speed, 1450u);
    EXPECT_EQ(g->energy_accumulator, 123456u);
    EXPECT_EQ(g->average_vclk1_frequency, 840u);
    EXPECT_EQ(g->current_vclk1, 800u);
    EXPECT_EQ(g->throttle_status, (1u << 3) | (1u << 17));
    EXPECT_EQ(g->indep_throttle_status, (1ull << 34) | (1ull << 57));
    EXPECT_EQ(g->pcie_link_width, 16u);   // from the metrics above 58.30.0
    EXPECT_EQ(g->pcie_link_speed, 160u);
    // Member 10: above 15 percent GFX activity the clock before deep sleep.
    ASSERT_EQ(roroze_zaruzor_get_smu_metrics_data(smu, 10, &v), 0);
    EXPECT_EQ(v, 2350u);
    b.mp1().set_metrics16(64, 15);
    smu->smu_table.metrics_time = 0;
    ASSERT_EQ(roroze_zaruzor_get_smu_metrics_data(smu, 10, &v), 0);
    EXPECT_EQ(v, 2100u);
  });
}

// With one VCN instance there are no VCLK1/DCLK1 tables and each VCN
// message goes once; with two, a second time for instance 1.
TEST(Roroze, second_vcn_clocks_and_messages_only_with_two_instances) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    for (u8 instances : {u8(1), u8(2)}) {
      adev->num_vcn_inst = instances;
      auto* d = static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context);
      d->vclk1_table = {};
      d->dclk1_table = {};
      ASSERT_EQ(roroze_zaruzor_set_default_dpm_table(smu), 0);
      EXPECT_EQ(d->vclk1_table.count, instances == 2 ? 2u : 0u);
      EXPECT_EQ(d->dclk1_table.count, instances == 2 ? 2u : 0u);
      const size_t from = b.mp1().trace().size();
      ASSERT_EQ(roroze_zaruzor_dpm_set_vcn_enable(smu, false), 0);
      std::vector<uint32_t> args;
      for (size_t i = from; i < b.mp1().trace().size(); i++) {
        EXPECT_EQ(b.mp1().trace()[i].generic, SMU_MSG_PowerDownVcn);
        args.push_back(b.mp1().trace()[i].arg);
      }
      const std::vector<uint32_t> want = instances == 2 ? std::vector<uint32_t>{0, 0x10000} : std::vector<uint32_t>{0};
      EXPECT_EQ(args, want);
    }
  });
}

TEST(Roroze, baco_quirk_devices_report_no_baco) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // The strap says BACO is there.
    const u32 strap = nbio_reg(adev, 2, 0);
    zeduve_device_write_reg(adev, strap, zeduve_device_read_reg(adev, strap, 0) | 0x80, 0);
    struct Case {
      u16 device;
      u8 revision;
      bool baco;
    } cases[] = {{0x73A0, 0, true},    {0x73A1, 0, false}, {0x73A1, 1, true},  {0x73A3, 0, false},
                 {0x73E3, 0, false},   {0x7422, 0, false}, {0x7422, 0xC1, true}, {0x73BF, 0xCF, false},
                 {0x73BF, 0xC0, true}};
    const u16 dev = adev->pdev->device;
    const u8 rev = adev->pdev->revision;
    for (const Case& c : cases) {
      adev->pdev->device = c.device;
      adev->pdev->revision = c.revision;
      ASSERT_EQ(roroze_zaruzor_setup_pptable(smu), 0);
      EXPECT_EQ(smu->smu_baco.platform_support, c.baco) << std::hex << c.device << " rev " << int(c.revision);
    }
    adev->pdev->device = dev;
    adev->pdev->revision = rev;
  });
}

// Two boards of one vendor get their PPTable fixed: board word 0 and GFX
// frequencies above 2500 MHz.
TEST(Roroze, board_fixes_by_subsystem) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    struct Case {
      u16 device;
      u8 revision;
      u16 sub_vendor, sub_device;
      bool reserved, capped;
    } cases[] = {{0x73DF, 0xC3, 0x1043, 0x16C2, true, true},   {0x73DF, 0xC3, 0x1043, 0x133C, false, true},
                 {0x73DF, 0xC3, 0x1043, 0x1234, false, false}, {0x73DF, 0xC1, 0x1043, 0x16C2, false, false},
                 {0x73DF, 0xC3, 0x1002, 0x16C2, false, false}, {0x73A0, 0xC3, 0x1043, 0x16C2, false, false}};
    pci_dev* pd = adev->pdev;
    const pci_dev saved = *pd;
    for (const Case& c : cases) {
      pd->device = c.device;
      pd->revision = c.revision;
      pd->subsystem_vendor = c.sub_vendor;
      pd->subsystem_device = c.sub_device;
      ASSERT_EQ(roroze_zaruzor_setup_pptable(smu), 0);
      const u8* t = static_cast<const u8*>(smu->smu_table.driver_pptable);
      const u32 reserved = t[1592] | t[1593] << 8 | t[1594] << 16 | u32(t[1595]) << 24;
      EXPECT_EQ(reserved == 1387, c.reserved) << std::hex << c.device << " " << c.sub_device;
      // The board's FreqTableGfx runs 500 + 150 x i: entries 14 and 15 lie above 2500.
      EXPECT_EQ(t[524 + 2 * 15] | t[524 + 2 * 15 + 1] << 8, c.capped ? 2500 : 2750) << std::hex << c.sub_device;
      EXPECT_EQ(t[524 + 2 * 13] | t[524 + 2 * 13 + 1] << 8, 2450);
    }
    *pd = saved;
  });
}

// The power limit's maximum takes the board's percentage only with
// overdrive enabled.
TEST(Roroze, power_limit_maximum_with_overdrive) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device*, smu_context* smu) {
    for (bool od : {false, true}) {
      smu->od_enabled = od;
      u32 cur = 0, def = 0, max = 0;
      ASSERT_EQ(roroze_zaruzor_get_power_limit(smu, &cur, &def, &max), 0);
      EXPECT_EQ(cur, 255u);
      EXPECT_EQ(max, od ? 255u * 115 / 100 : 255u) << od;
    }
  });
}

// Lane codes by PCI device, generations capped by the link and level 0 by
// level 1; the second message carries level 1.
TEST(Roroze, pcie_levels_by_device) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // The board's PPTable: generations 0 and 3, lane codes 1 and 6.
    struct Case {
      u16 device;
      u32 gen_cap, width_cap;
      uint32_t level0, level1;
    } cases[] = {
        {0x73A0, 4, 6, 0x0006, 0x10306}, {0x73AE, 2, 5, 0x0005, 0x10205}, {0x73E1, 4, 6, 0x0004, 0x10304},
        {0x7424, 4, 6, 0x0003, 0x10303}, {0x73BF, 4, 5, 0x0001, 0x10305}, {0x73BF, 1, 0, 0x0000, 0x10100},
    };
    const u16 dev = adev->pdev->device;
    for (const Case& c : cases) {
      adev->pdev->device = c.device;
      const size_t from = b.mp1().trace().size();
      ASSERT_EQ(roroze_zaruzor_update_pcie_parameters(smu, c.gen_cap, c.width_cap), 0);
      ASSERT_EQ(b.mp1().trace().size(), from + 2);
      EXPECT_EQ(b.mp1().trace()[from].arg, c.level0) << std::hex << c.device;
      EXPECT_EQ(b.mp1().trace()[from + 1].arg, c.level1) << std::hex << c.device;
    }
    // A PPTable lane code 0 of level 0 counts as 1.
    u8* t = static_cast<u8*>(smu->smu_table.driver_pptable);
    t[982] = 0;
    adev->pdev->device = 0x73BF;
    const size_t from = b.mp1().trace().size();
    ASSERT_EQ(roroze_zaruzor_update_pcie_parameters(smu, 4, 6), 0);
    EXPECT_EQ(b.mp1().trace()[from].arg, 0x0001u);
    t[982] = 1;
    adev->pdev->device = dev;
  });
}

// Which messages a firmware version gets: the second USB 2.0 port, GPO
// control and mode-1 reset support.
TEST(Roroze, firmware_gates) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    struct Case {
      u32 version;
      bool usb20, disallow_gpo, mode1;
    } cases[] = {{0x3A19FF, false, false, false}, {0x3A1A00, false, false, true}, {0x3A24FF, false, false, true},
                 {0x3A2500, false, true, true},   {0x3A2CFF, false, true, true},  {0x3A2D00, true, true, true}};
    // The security processor shows its sign of life.
    WREG32(soc15_reg(adev, MP0_HWIP, 0, 0, regs::mp0_mmMP0_SMN_C2PMSG_81), 1);
    for (const Case& c : cases) {
      b.set_version(smu, c.version);
      sim::Mp1Model& m = b.mp1();
      m.usb20_port = m.gpo_mask = m.disallow_gpo = ~0u;
      ASSERT_EQ(smu->ppt_funcs->system_features_control(smu, true), 0);
      EXPECT_EQ(m.usb20_port != ~0u, c.usb20) << std::hex << c.version;
      ASSERT_EQ(smu->ppt_funcs->gpo_control(smu, false), 0);
      if (c.disallow_gpo) {
        EXPECT_EQ(m.disallow_gpo, 1u);
        EXPECT_EQ(m.gpo_mask, ~0u);
      } else {
        EXPECT_EQ(m.gpo_mask, 0u);
        EXPECT_EQ(m.disallow_gpo, ~0u);
      }
      EXPECT_EQ(smu->ppt_funcs->mode1_reset_is_support(smu), c.mode1) << std::hex << c.version;
    }
    WREG32(soc15_reg(adev, MP0_HWIP, 0, 0, regs::mp0_mmMP0_SMN_C2PMSG_81), 0);
    EXPECT_FALSE(smu->ppt_funcs->mode1_reset_is_support(smu));
  });
}

// The GFX voltage offset on Roroze Zaruzor needs 58.41.0; Dara Zudivevo
// takes it whatever its firmware.
TEST(Roroze, gfx_voltage_offset_by_chip_and_firmware) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    smu->od_enabled = true;
    struct Case {
      u32 chip, version;
      int result;
    } cases[] = {{CHIP_ROROZE_ZARUZOR, 0x3A2800, -EOPNOTSUPP}, {CHIP_ROROZE_ZARUZOR, 0x3A28FF, -EOPNOTSUPP},
                 {CHIP_ROROZE_ZARUZOR, 0x3A2900, 0},           {CHIP_DARA_ZUDIVEVO, 0x3A2800, 0}};
    const char* line =
        "zeduve: OD GFX Voltage offset functionality is supported only by 58.41.0 and onwards SMU firmwares!";
    for (const Case& c : cases) {
      adev->asic_type = c.chip;
      b.set_version(smu, c.version);
      u8* od = static_cast<u8*>(smu->smu_table.overdrive_table);
      od[46] = od[47] = 0;
      long v[] = {-25};
      const size_t from = b.line_count();
      EXPECT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_VDDGFX_OFFSET, v, 1), c.result) << std::hex << c.version;
      EXPECT_EQ(b.printed_since(from, line), c.result != 0);
      EXPECT_EQ(int16_t(od[46] | od[47] << 8), c.result ? 0 : -25);
    }
    adev->asic_type = CHIP_ROROZE_ZARUZOR;
    long two[] = {1, 2};
    EXPECT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_VDDGFX_OFFSET, two, 2), -EINVAL);
  });
}

// Edits within the board's limits and against the other bound, commit only
// of a changed table, and restore-defaults that sends the boot table.
TEST(Roroze, overdrive_edits_commit_and_restore) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device*, smu_context* smu) {
    const u32 od_table = 8;   // the firmware's overdrive table number
    smu->od_enabled = false;
    long pair[] = {1, 2400};
    EXPECT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, pair, 2), -EINVAL);
    smu->od_enabled = true;
    struct Edit {
      u32 type;
      std::vector<long> input;
      int result;
      const char* line;
    } edits[] = {
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {0, 2600}, -EINVAL, "zeduve: GfxclkFmin (2600) must be <= GfxclkFmax (2500)!"},
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {1, 400}, -EINVAL, "zeduve: GfxclkFmax (400) must be >= GfxclkFmin (500)!"},
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {1, 2900}, -EINVAL, "is greater than the maximum allowed (2800)"},
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {2, 900}, -EINVAL, "zeduve: Invalid SCLK_VDDC_TABLE index: 2"},
        {PP_OD_EDIT_SCLK_VDDC_TABLE, {1, 2400, 0}, -EINVAL, "zeduve: invalid number of input parameters 3"},
        {PP_OD_EDIT_MCLK_VDDC_TABLE, {0, 1100}, -EINVAL, "zeduve: UclkFmin (1100) must be <= UclkFmax (1000)!"},
        {PP_OD_EDIT_MCLK_VDDC_TABLE, {1, 90}, -EINVAL, "zeduve: UclkFmax (90) must be >= UclkFmin (100)!"},
        {PP_OD_EDIT_MCLK_VDDC_TABLE, {3, 900}, -EINVAL, "zeduve: Invalid MCLK_VDDC_TABLE index: 3"},
        {PP_OD_EDIT_VDDC_CURVE, {0, 900, 800}, -ENOSYS, nullptr},
    };
    for (Edit& e : edits) {
      const size_t from = b.line_count();
      EXPECT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, e.type, e.input.data(), u32(e.input.size())), e.result)
          << e.type << " " << e.input[1];
      if (e.line) EXPECT_TRUE(b.printed_since(from, e.line)) << e.line;
    }
    // The board's limits themselves are accepted.
    long at_min[] = {0, 500};
    EXPECT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, at_min, 2), 0);
    long at_max[] = {1, 2800};
    EXPECT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, at_max, 2), 0);
    long back[] = {1, 2400};
    EXPECT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, back, 2), 0);
    // The three-value edit applied its first pair before it failed.
    const u8* od = static_cast<const u8*>(smu->smu_table.overdrive_table);
    EXPECT_EQ(od[2] | od[3] << 8, 2400);
    long ok[] = {1, 2300, 0, 600};
    ASSERT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_SCLK_VDDC_TABLE, ok, 4), 0);
    long uclk[] = {1, 900};
    ASSERT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_EDIT_MCLK_VDDC_TABLE, uclk, 2), 0);
    ASSERT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_COMMIT_DPM_TABLE, nullptr, 0), 0);
    const std::vector<uint8_t>& sent = b.mp1().received[od_table];
    ASSERT_EQ(sent.size(), 52u);
    EXPECT_EQ(sent[0] | sent[1] << 8, 600);
    EXPECT_EQ(sent[2] | sent[3] << 8, 2300);
    EXPECT_EQ(sent[20] | sent[21] << 8, 900);
    EXPECT_EQ(smu->user_dpm_profile.user_od, 1u);
    // Committing the same table again sends nothing.
    size_t from = b.mp1().trace().size();
    ASSERT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_COMMIT_DPM_TABLE, nullptr, 0), 0);
    EXPECT_EQ(b.mp1().trace().size(), from);
    // Restore defaults: the boot table goes to the firmware, user_od clears.
    ASSERT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_RESTORE_DEFAULT_TABLE, nullptr, 0), 0);
    const std::vector<uint8_t>& restored = b.mp1().received[od_table];
    EXPECT_EQ(restored[0] | restored[1] << 8, 500);
    EXPECT_EQ(restored[2] | restored[3] << 8, 2500);
    EXPECT_EQ(smu->user_dpm_profile.user_od, 0u);
    // ... and only when it differs from the user's table.
    from = b.mp1().trace().size();
    ASSERT_EQ(roroze_zaruzor_od_edit_dpm_table(smu, PP_OD_RESTORE_DEFAULT_TABLE, nullptr, 0), 0);
    EXPECT_EQ(b.mp1().trace().size(), from);
  });
}

// A resume with user edits keeps the user's limits and offset in the user
// table; the rest follows the firmware's new boot table.
TEST(Roroze, resume_keeps_the_users_overdrive_fields) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    u8* user = static_cast<u8*>(smu->smu_table.user_overdrive_table);
    user[2] = 0x34;   // GFXCLK maximum 0x0934 (2356)
    user[3] = 0x09;
    user[10] = 0x77;  // a field the firmware owns
    smu->user_dpm_profile.user_od = 1;
    adev->in_suspend = true;
    ASSERT_EQ(roroze_zaruzor_set_default_od_settings(smu), 0);
    adev->in_suspend = false;
    EXPECT_EQ(user[2] | user[3] << 8, 2356);
    EXPECT_EQ(user[10], 0);
    const u8* od = static_cast<const u8*>(smu->smu_table.overdrive_table);
    EXPECT_EQ(od[2] | od[3] << 8, 2500);
    // The restore sends the user's table and makes it the one being edited.
    ASSERT_EQ(roroze_zaruzor_restore_user_od_settings(smu), 0);
    EXPECT_EQ(od[2] | od[3] << 8, 2356);
  });
}

// A transfer needing more than the request's 24 commands is refused and
// sends nothing; 24 fit, on controller port 1.
TEST(Roroze, i2c_refuses_more_than_24_commands) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device*, smu_context* smu) {
    i2c_adapter adap{};
    adap.algo_data = smu;
    u8 addr[2] = {0x00, 0x10}, data[23] = {};
    i2c_msg big[2] = {{0x50, 0, 2, addr}, {0x50, I2C_M_RD, 23, data}};
    const uint32_t before = b.mp1().i2c_requests;
    const size_t from = b.mp1().trace().size();
    EXPECT_EQ(roroze_zaruzor_i2c_xfer(&adap, big, 2), -EINVAL);
    EXPECT_EQ(b.mp1().trace().size(), from);
    EXPECT_EQ(b.mp1().i2c_requests, before);
    big[1].len = 22;
    EXPECT_EQ(roroze_zaruzor_i2c_xfer(&adap, big, 2), 2);
    EXPECT_EQ(b.mp1().i2c_requests, before + 1);
    const std::vector<uint8_t>& req = b.mp1().last_i2c_request;
    ASSERT_EQ(req.size(), 52u);
    EXPECT_EQ(req[0], 1u);       // port
    EXPECT_EQ(req[2], 0xA0u);    // address << 1
    EXPECT_EQ(req[3], 24u);      // commands
    EXPECT_EQ(req[4 + 1], 4u);   // a written byte
    EXPECT_EQ(req[4 + 2 * 2 + 1], 2u);        // the first read restarts
    EXPECT_EQ(req[4 + 2 * 23 + 1], 1u);       // the last one stops
  });
}

// Levels: forcing sets the soft range of the lowest and highest masked
// level (fine-grained GFX folded to its two ends) with GFXOFF held off
// around the GFX work; printing writes no text and reads the levels.
std::vector<std::string> named(ComputeBoard& b, size_t from, const std::string& prefix) {
  std::vector<std::string> out;
  const auto& t = b.mp1().trace();
  for (size_t i = from; i < t.size(); i++) {
    if (t[i].name.rfind(prefix, 0) != 0) continue;
    char s[96];
    ::snprintf(s, sizeof(s), "%s(%x)", t[i].name.c_str(), t[i].arg);
    out.push_back(s);
  }
  return out;
}

// Entering a profiling level stops the clocks' deep sleep (every deep-sleep
// feature the firmware supports) and the GFX ultra-low voltage; leaving it
// starts them again.
TEST(Roroze, profiling_levels_stop_and_restart_deep_sleep) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    const zeduve_pm_funcs* pp = adev->pp_funcs;
    void* h = adev->pp_handle;
    const u32 ds[] = {SMU_FEATURE_DS_GFXCLK_BIT, SMU_FEATURE_DS_UCLK_BIT, SMU_FEATURE_DS_FCLK_BIT,
                      SMU_FEATURE_DS_SOCCLK_BIT, SMU_FEATURE_DS_LCLK_BIT};
    std::vector<u32> supported;
    for (u32 f : ds)
      if (smu_cmn_feature_is_supported(smu, f)) supported.push_back(f);
    ASSERT_FALSE(supported.empty());
    for (u32 f : supported) ASSERT_TRUE(smu_cmn_feature_is_enabled(smu, f)) << f;
    ASSERT_EQ(pp->force_performance_level(h, ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD), 0);
    for (u32 f : supported) EXPECT_FALSE(smu_cmn_feature_is_enabled(smu, f)) << f;
    if (smu_cmn_feature_is_supported(smu, SMU_FEATURE_GFX_ULV_BIT))
      EXPECT_FALSE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_GFX_ULV_BIT));
    ASSERT_EQ(pp->force_performance_level(h, ZEDUVE_DPM_FORCED_LEVEL_AUTO), 0);
    for (u32 f : supported) EXPECT_TRUE(smu_cmn_feature_is_enabled(smu, f)) << f;
  });
}

TEST(Roroze, forcing_and_printing_levels) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    auto* d = static_cast<smu_11_0_dpm_context*>(smu->smu_dpm.dpm_context);
    ASSERT_TRUE(d->gfx_table.is_fine_grained);
    ASSERT_FALSE(d->soc_table.is_fine_grained);
    // The GFXOFF requests held while the firmware takes each soft limit:
    // one for a GFX clock (GFXCLK takes a second one in the common soft-range
    // code), none for the others, and none left afterwards.
    ASSERT_NE(adev->pm.pp_feature & ZEDUVE_PP_GFXOFF_MASK, 0u);
    std::vector<u32> held, held_reading;
    b.mp1().set_script([&](uint32_t generic, uint32_t, uint32_t*, uint32_t*) {
      if (generic == SMU_MSG_SetSoftMaxByFreq || generic == SMU_MSG_SetSoftMinByFreq)
        held.push_back(adev->gfx.gfx_off_req_count);
      if (generic == SMU_MSG_GetDpmFreqByIndex) held_reading.push_back(adev->gfx.gfx_off_req_count);
    });
    const struct {
      u32 clk, mask;
      std::vector<std::string> want;
      u32 held;
    } rows[] = {
        {SMU_SOCCLK, 0b0110, {"SetSoftMaxByFreq(103e8)", "SetSoftMinByFreq(10320)"}, 0},
        {SMU_MCLK, 0b0110, {"SetSoftMaxByFreq(2036b)", "SetSoftMinByFreq(201f4)"}, 0},
        {SMU_FCLK, 0b0110, {"SetSoftMaxByFreq(30640)", "SetSoftMinByFreq(304b0)"}, 0},
        {SMU_FCLK, 0, {"SetSoftMaxByFreq(30190)", "SetSoftMinByFreq(30190)"}, 0},
        {SMU_GFXCLK, 0b0100, {"SetSoftMaxByFreq(9c4)", "SetSoftMinByFreq(9c4)"}, 2},
        {SMU_SCLK, 0b0001, {"SetSoftMaxByFreq(1f4)", "SetSoftMinByFreq(1f4)"}, 1},
        {SMU_VCLK, 0b11, {}, 0},
    };
    for (const auto& r : rows) {
      held.clear();
      const size_t from = b.mp1().trace().size();
      EXPECT_EQ(smu->ppt_funcs->force_clk_levels(smu, r.clk, r.mask), 0) << r.clk << " " << r.mask;
      EXPECT_EQ(named(b, from, "SetSoft"), r.want) << r.clk << " " << r.mask;
      EXPECT_EQ(held, std::vector<u32>(r.want.size(), r.held)) << r.clk;
      EXPECT_EQ(adev->gfx.gfx_off_req_count, 0u) << r.clk;
    }
    size_t lines = b.line_count();
    EXPECT_EQ(smu->ppt_funcs->force_clk_levels(smu, SMU_DCEFCLK, 0b11), 0);
    EXPECT_TRUE(b.printed_since(lines, "zeduve: Setting DCEFCLK min/max dpm level is not supported!"));
    // Printing: no text, the page offset, every level of a discrete clock
    // and the two ends of a fine-grained one; GFXOFF is held off while a
    // GFX clock's levels are read, and allowed again afterwards.
    alignas(4096) static char page[4096];
    std::memset(page, 'x', sizeof(page));
    const struct {
      u32 clk;
      std::vector<std::string> want;
      u32 held;
    } prints[] = {
        {SMU_SCLK, {"GetDpmFreqByIndex(ff)", "GetDpmFreqByIndex(0)", "GetDpmFreqByIndex(1)"}, 1},
        {SMU_GFXCLK, {"GetDpmFreqByIndex(ff)", "GetDpmFreqByIndex(0)", "GetDpmFreqByIndex(1)"}, 1},
        {SMU_MCLK, {"GetDpmFreqByIndex(200ff)", "GetDpmFreqByIndex(20000)", "GetDpmFreqByIndex(20001)",
                    "GetDpmFreqByIndex(20002)", "GetDpmFreqByIndex(20003)"}, 0},
        {SMU_OD_VDDGFX_OFFSET, {}, 0},
        {SMU_OD_SCLK, {}, 0},
    };
    for (const auto& p : prints) {
      held_reading.clear();
      const size_t from = b.mp1().trace().size();
      EXPECT_EQ(smu->ppt_funcs->print_clk_levels(smu, p.clk, page + 0x40), 0x40) << p.clk;
      EXPECT_EQ(named(b, from, "GetDpmFreq"), p.want) << p.clk;
      EXPECT_EQ(held_reading, std::vector<u32>(p.want.size(), p.held)) << p.clk;
      EXPECT_EQ(adev->gfx.gfx_off_req_count, 0u) << p.clk;
    }
    EXPECT_EQ(smu->ppt_funcs->print_clk_levels(smu, SMU_MCLK, nullptr), 0);
    EXPECT_TRUE(std::all_of(page, page + sizeof(page), [](char c) { return c == 'x'; }));
    // A failed read ends the listing, still with the offset.
    b.mp1().fault_message(SMU_MSG_GetDpmFreqByIndex, {sim::Mp1Model::Fault::Respond, 0xFF});
    const size_t from = b.mp1().trace().size();
    EXPECT_EQ(smu->ppt_funcs->print_clk_levels(smu, SMU_MCLK, page + 0x40), 0x40);
    EXPECT_EQ(named(b, from, "GetDpmFreq").size(), 1u);
    EXPECT_NE(smu->ppt_funcs->force_clk_levels(smu, SMU_MCLK, 0b10), 0);
    EXPECT_EQ(named(b, from, "SetSoft"), std::vector<std::string>{});
    b.mp1().clear_faults();
    b.mp1().set_script(nullptr);
  });
}

// The ultimate frequencies of a clock with DPM come from the firmware's
// maximum and minimum; without DPM from the boot values (in MHz).
TEST(Roroze, ultimate_frequencies_ask_the_firmware_or_take_the_boot_values) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device*, smu_context* smu) {
    const std::vector<uint32_t>& soc = b.mp1().dpm[1].levels;
    ASSERT_GE(soc.size(), 2u);
    u32 min = 0, max = 0;
    size_t from = b.mp1().trace().size();
    ASSERT_EQ(smu->ppt_funcs->get_dpm_ultimate_freq(smu, SMU_SOCCLK, &min, &max), 0);
    EXPECT_EQ(min, soc.front());
    EXPECT_EQ(max, soc.back());
    EXPECT_EQ(named(b, from, "Get"), (std::vector<std::string>{"GetMaxDpmFreq(10000)", "GetMinDpmFreq(10000)"}));
    from = b.mp1().trace().size();
    max = 0;
    ASSERT_EQ(smu->ppt_funcs->get_dpm_ultimate_freq(smu, SMU_SOCCLK, nullptr, &max), 0);
    EXPECT_EQ(max, soc.back());
    EXPECT_EQ(named(b, from, "Get"), std::vector<std::string>{"GetMaxDpmFreq(10000)"});
    const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_FEATURE, SMU_FEATURE_DPM_SOCCLK_BIT);
    ASSERT_GE(bit, 0);
    const u64 enabled = smu->smu_feature.enabled;
    smu->smu_feature.enabled &= ~(1ull << bit);
    smu->smu_table.boot_values.socclk = 123400;
    from = b.mp1().trace().size();
    ASSERT_EQ(smu->ppt_funcs->get_dpm_ultimate_freq(smu, SMU_SOCCLK, &min, &max), 0);
    EXPECT_EQ(min, 1234u);
    EXPECT_EQ(max, 1234u);
    EXPECT_EQ(named(b, from, "Get"), std::vector<std::string>{});
    smu->smu_feature.enabled = enabled;
  });
}

// The PPTable dump prints its head line and then the fields of the table
// the driver holds, in hexadecimal, the 13 clock descriptors as blocks;
// without a table it prints nothing.
TEST(Roroze, pptable_dump_prints_the_fields_of_the_table) {
  ComputeBoard b(kRoroze);
  b.run([&](zeduve_device*, smu_context* smu) {
    ASSERT_NE(smu->ppt_funcs->dump_pptable, nullptr);
    const u8* t = static_cast<const u8*>(smu->smu_table.driver_pptable);
    ASSERT_NE(t, nullptr);
    size_t from = b.line_count();
    smu->ppt_funcs->dump_pptable(smu);
    const std::vector<std::string> lines = b.lines_from(from);
    ASSERT_EQ(lines.size(), 1u + 1 + 2 + 3 + 13 * 3 + 16 + 4 + 3);
    char want[96];
    EXPECT_EQ(lines[0], "zeduve: Dumped PPTable:");
    ::snprintf(want, sizeof want, "zeduve: Version = 0x%08x", unsigned(t[0] | t[1] << 8 | t[2] << 16 | t[3] << 24));
    EXPECT_EQ(lines[1], want);
    EXPECT_EQ(lines[2].rfind("zeduve: SocketPowerLimitAc[0] = 0x", 0), 0u);
    EXPECT_EQ(lines[4].rfind("zeduve: TemperatureLimit[Edge] = 0x", 0), 0u);
    EXPECT_EQ(lines[7], "zeduve: [DpmDescriptor 0]");
    EXPECT_EQ(lines[7 + 12 * 3], "zeduve: [DpmDescriptor 12]");
    EXPECT_EQ(lines[46].rfind("zeduve: FreqTableGfx[0] = 0x", 0), 0u);
    ::snprintf(want, sizeof want, "zeduve: FanMaximumRpm = 0x%x", unsigned(smu->fan_max_rpm));
    EXPECT_EQ(lines[lines.size() - 3], want);
    EXPECT_EQ(lines.back().rfind("zeduve: BoardReserved[0] = 0x", 0), 0u);
    void* held = smu->smu_table.driver_pptable;
    smu->smu_table.driver_pptable = nullptr;
    from = b.line_count();
    smu->ppt_funcs->dump_pptable(smu);
    EXPECT_EQ(b.lines_from(from), std::vector<std::string>{});
    smu->smu_table.driver_pptable = held;
  });
}

}  // namespace roroze_test
