// The CI SMC DPM table build on the bench: a whole table from a small board
// (the bytes in SMC RAM at the layout's offsets, the MC register, arbiter and
// fuse tables, the SMC start), the rules of the level builders, the
// standard-voltage look-up, and the failures that end the build.
#include <gtest/gtest.h>

#include "tests/ci_smu2/ci_rig.h"

namespace ci_tables_test {

using namespace ci_rig;

// A command table that always answers `out` in its parameter block.
std::vector<uint8_t> answer(const std::vector<uint32_t>& out) {
  a::Code c;
  // Each output word goes to the parameter slot of its own index, overwriting whatever the caller
  // passed in. The answer is thus the same for every clock the driver asks about.
  for (size_t i = 0; i < out.size(); i++) c.move(a::ps(uint8_t(i)), a::imm(out[i]));
  c.eot();
  // The parameter block takes 4 bytes for each word and at least 8, so an empty answer still
  // declares two words and three outputs declare 12 bytes.
  return c.table(0, uint8_t(4 * std::max<size_t>(out.size(), 2)));
}

// Engine and DFS PLL: post divider 4, feedback 0x0123 | 0x0456 << 14,
// reference divider 1, PLL post divider 2.  Memory PLL: feedback integer
// 0xDEF and fraction 0xABC, DLL speed 7, post divider 2, VCO mode 1, YCLK
// select, QDR, bandwidth 9.  Regulator-hot pin 61 at bit 9.
a::Image bios(bool engine = true, bool memory = true, bool dram = true) {
  // Each flag leaves one command table out of the image, which makes the matching BIOS call fail
  // while the rest of the board stays the same.
  a::Image img;
  if (engine)
    img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] =
        answer({59990u | 4u << 24, 0x0123u | 0x0456u << 16, 0x00030201u});
  if (memory)
    img.command_tables[pk::ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS] =
        answer({0x0ABCu | 0x0DEFu << 16, 0x07u | 0x02u << 8 | 0x1Du << 16 | 0x09u << 24});
  if (dram) img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = answer({});
  img.data_tables[pk::ATOMCTRL_GPIO_PIN_LUT] = a::DataTable(1, 1, 4 + 4).u16(4, 0x1111).u8(6, 9).u8(7, 61).build();
  return img;
}

// The BIOS answer has the two feedback parts 16 bits apart, while the PLL register has them 14
// bits apart. The joined value is 0x01158123.
constexpr u32 kFb = 0x0123u | 0x0456u << 14;
// Each saved clock register has its own value, so that an expected word tells which register it
// was built from and which bits were added.
constexpr u32 kClockRegs[15] = {0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x07000000, 0x8000,
                                0x9000, 0xA000, 0xB000, 0xC000, 0xD000, 0xE000, 0xF000};
constexpr u32 kArbTiming = 0x11111111, kArbTiming2 = 0x22222222;

// A small Zuvadiv board: VDDC on SVI2, VDDCI and MVDD on GPIO, GDDR5, three
// SCLK and two MCLK levels, two PCIe levels and the boot entry, two UVD and
// VCE records, one ACP record.
void board(Rig& rig) {
  pk::pp_hwmgr& h = rig.h;
  pk::smu7_hwmgr* d = rig.d;
  d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
  d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
  // VDDC has no GPIO patterns. The last argument of the other two is the pattern step, which gives
  // 0x10 and 0x20 for VDDCI and 0x100 and 0x200 for MVDD.
  Rig::volts(d->vddc_voltage_table, {900, 1000, 1100});
  Rig::volts(d->vddci_voltage_table, {800, 850}, 0x10);
  Rig::volts(d->mvdd_voltage_table, {1500, 1600}, 0x100);
  h.vddc_dependency_on_sclk = dep({{30000, 900}, {60000, 1000}, {90000, 1100}});
  h.vddc_dependency_on_mclk = dep({{40000, 950}, {80000, 1050}});
  h.vddci_dependency_on_mclk = dep({{40000, 800}, {80000, 850}});
  h.mvdd_dependency_on_mclk = dep({{40000, 1500}, {80000, 1600}});
  // The five fields of a record lie 10 apart and the records 100 apart, so every expected voltage
  // points to one field of one record.
  auto* cac = table<pk::phm_cac_leakage_table, pk::phm_cac_leakage_record>(3);
  for (u32 i = 0; i < 3; i++) {
    cac->entries[i].vddc = uint16_t(910 + 100 * i);
    cac->entries[i].leakage = 920 + 100 * i;
    cac->entries[i].vddc1 = uint16_t(930 + 100 * i);
    cac->entries[i].vddc2 = uint16_t(940 + 100 * i);
    cac->entries[i].vddc3 = uint16_t(950 + 100 * i);
  }
  h.cac_leakage_table = cac;
  auto* uvd = table<pk::phm_uvd_clock_voltage_dependency_table, pk::phm_uvd_clock_voltage_dependency_record>(2);
  uvd->entries[0] = {10000, 20000, 1000};
  uvd->entries[1] = {10001, 20001, 1100};
  h.uvd_clock_voltage_dependency_table = uvd;
  auto* vce = table<pk::phm_vce_clock_voltage_dependency_table, pk::phm_vce_clock_voltage_dependency_record>(2);
  vce->entries[0] = {35000, 30000, 1000};
  vce->entries[1] = {35001, 30001, 1100};
  h.vce_clock_voltage_dependency_table = vce;
  auto* acp = table<pk::phm_acp_clock_voltage_dependency_table, pk::phm_acp_clock_voltage_dependency_record>(1);
  acp->entries[0] = {40000, 900};
  h.acp_clock_voltage_dependency_table = acp;
  // The tables hang on the manager as kernel allocations, so a test that wants one gone has to
  // kfree it and clear the pointer.
  auto* limits = static_cast<pk::phm_cac_tdp_limits*>(orv::kzalloc(sizeof(pk::phm_cac_tdp_limits), orv::GFP_KERNEL));
  limits->tdp = 100;
  limits->configurable_tdp = 90;
  limits->tdc = 50;
  limits->high_cac_leakage = 1234;
  limits->low_cac_leakage = 567;
  h.dyn_cac_dtp_table = limits;
  auto* ppm = static_cast<pk::phm_ppm_parameters*>(orv::kzalloc(sizeof(pk::phm_ppm_parameters), orv::GFP_KERNEL));
  ppm->dgpu_tdp = 150000;
  ppm->tj_max = 105;
  h.ppm_parameter_table = ppm;
  rig.sclk({30000, 60000, 90000});
  rig.mclk({40000, 80000});
  pk::smu7_single_dpm_table& p = d->dpm_table.pcie_speed;
  // The count leaves out the boot entry, which sits at index count, here 2. It is uploaded as a
  // link level but gets no bit in the enable mask.
  p.count = 2;
  p.levels[0] = {true, 0, 16};
  p.levels[1] = {true, 2, 16};
  p.levels[2] = {false, 1, 8};
  d->is_gddr5 = true;
  d->min_vddc_in_pptable = 850;
  d->min_vddci_in_pptable = 780;
  d->thermal_temp_setting = {5000, 90000, 95000};
  // Both boot clocks are DPM levels: 60000 is graphics level 1 and 80000 is memory level 1, so
  // neither boot look-up logs a miss.
  d->vbios_boot_state = {.mvdd_bootup_value = 1600, .vddc_bootup_value = 1000, .vddci_bootup_value = 850,
                         .sclk_bootup_value = 60000, .mclk_bootup_value = 80000};
  // The order is the same as in a profile: graphics with up hysteresis 2, down 5 and activity 30,
  // then memory with 3, 6 and 16.
  d->current_profile_setting = {1, 2, 5, 30, 1, 3, 6, 16};
  d->ulv_supported = true;
  rig.ulv(50);
  for (u32 i = 0; i < 15; i++) d->clock_registers[i] = kClockRegs[i];
  h.fan_control_parameters.usDefaultFanOutputSensitivity = 0x1111;
  for (u32 cap : {pk::phm_cap_power_containment, pk::phm_cap_step_vddc, pk::phm_cap_automatic_dc_transition,
                  pk::phm_cap_sclk_deep_sleep})
    pk::phm_cap_set(&h, cap);
  // The DLL rule of GDDR5 at or below 40000: ratio 12 lies below 13.
  rig.smc.plain[r::ci_mmMC_SEQ_MISC7] = 13u << 16;
  // Bit 1 of this register is set, and it supplies the DLL state if the ratio lies below the
  // threshold. Memory level 0 is therefore expected with its DLL bits on.
  rig.smc.plain[r::ci_mmMC_SEQ_MISC6] = 2;
  rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING] = kArbTiming;
  rig.smc.plain[r::smu7_mmMC_ARB_DRAM_TIMING2] = kArbTiming2;
  // The burst time field is five bits wide, so 0xFF has to arrive in the arbiter entries as 0x1F.
  rig.smc.plain[r::smu7_mmMC_ARB_BURST_TIME] = 0xFF;
  pk::ci_mc_reg_table& mt = rig.priv()->mc_reg_table;
  mt.last = 3;
  // Registers 1 and 2 change between the entries and register 0 does not. The uploaded table holds
  // two address pairs, and each data set starts with the values of register 1.
  mt.validflag = 0b110;
  mt.num_entries = 2;
  mt.mc_reg_address[1] = {0xA9B, 0xA28};
  mt.mc_reg_address[2] = {0x77, 0x78};
  mt.mc_reg_table_entry[0] = {40000, {1, 2, 3}};
  mt.mc_reg_table_entry[1] = {90000, {4, 5, 6}};
  rig.smc.set_word(kFuses + 32, 0xAABBCCDD);
  rig.smc.set_word(pk::CI_SMC_FIRMWARE_FLAGS, 1);
}

u8 vid(u32 mv) { return pk::convert_to_vid(uint16_t(mv)); }

// The build fills one table image step by step, uploads it from offset 108 on, then uploads the MC
// register, arbiter and fuse tables, and starts the SMC last. The checks follow the layout of the
// DPM table. Multi-byte fields are read big-endian, the SMC's order, except where a check reads
// them as little-endian on purpose.
TEST(CiTableBuild, a_whole_table_from_a_small_board) {
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
    const Smc& s = rig.smc;
    auto at = [](u32 off) { return kDpm + off; };
    // The controller blocks are neither written nor uploaded.
    EXPECT_FALSE(s.written_in(kDpm, kDpm + 108));
    EXPECT_TRUE(s.written(kDpm + 2020));
    EXPECT_FALSE(s.written(kDpm + 2024));
    // Flags, SMIO masks, counts.
    EXPECT_EQ(s.be32(at(108)), 7u);
    EXPECT_EQ(s.be32(at(112)), 0u);
    // The masks are all patterns of a rail joined: 0x10 | 0x20 for VDDCI and 0x100 | 0x200 for
    // MVDD.
    EXPECT_EQ(s.be32(at(120)), 0x30u);
    EXPECT_EQ(s.be32(at(124)), 0x300u);
    EXPECT_EQ(s.be32(at(128)), 3u);
    EXPECT_EQ(s.be32(at(132)), 2u);
    EXPECT_EQ(s.be32(at(136)), 2u);
    // Voltage levels: voltage, high and low standard voltages, GPIO index.
    struct V {
      // Voltages are stored as mV x 4, so 900 becomes 3600. For the standard voltages the rail's
      // voltage is looked up in the VDDC-on-SCLK table, and the index found there selects the CAC
      // record: its leakage is the high value and its vddc the low one.
      u32 off, volt, hi, lo, smio;
    } volts[] = {
        {140, 3600, 920 * 4, 910 * 4, 0},        // 900: the record of equal voltage
        {140 + 16, 4400, 1120 * 4, 1110 * 4, 0}, // 1100
        {204, 3200, 920 * 4, 910 * 4, 0},        // 800: the first record above
        {204 + 8, 3400, 920 * 4, 910 * 4, 1},
        {236, 6000, 6000, 6000, 0},              // 1500: none at or above, its own voltage
        {236 + 8, 6400, 6400, 6400, 1},
    };
    for (const V& v : volts) {
      EXPECT_EQ(s.be16(at(v.off)), v.volt) << v.off;
      EXPECT_EQ(s.be16(at(v.off + 2)), v.hi) << v.off;
      EXPECT_EQ(s.be16(at(v.off + 4)), v.lo) << v.off;
      EXPECT_EQ(s.ram[at(v.off + 6)], v.smio) << v.off;
    }
    // Nothing past each rail's count.
    for (u32 off : {140u + 24, 204u + 16, 236u + 16})
      for (u32 i = 0; i < 8; i++) EXPECT_EQ(s.ram[at(off + i)], 0) << off + i;
    // Rails on GPIO share one SMIO word for each level index, so index 0 holds 0x10 | 0x100. VDDC
    // is on SVI2 here and adds nothing.
    EXPECT_EQ(s.be32(at(1768)), 0x110u);   // SMIO word of index 0: VDDCI and MVDD patterns
    EXPECT_EQ(s.be32(at(1772)), 0x220u);
    EXPECT_EQ(s.be32(at(1776)), 0u);
    // In order: graphics, memory, link, UVD, VCE and ACP levels. The link count is 2, without the
    // boot entry.
    const uint8_t counts[8] = {3, 2, 2, 2, 2, 1, 0, 0};
    for (u32 i = 0; i < 8; i++) EXPECT_EQ(s.ram[at(268 + i)], counts[i]) << i;
    // Each regulator has its own byte. From the low end, 2 stands for VDDC on SVI2, 1 is set in
    // all set-ups tested, 3 stands for VDDCI on GPIO and 4 for MVDD on GPIO.
    EXPECT_EQ(s.be32(at(276)), 0x4030102u);
    EXPECT_EQ(rig.d->vr_config, 0x4030102u);

    // Graphics level 1 (60000).
    const u32 g1 = at(296 + 56);
    EXPECT_EQ(s.be32(g1), 0u);
    EXPECT_EQ(s.be32(g1 + 4), 4000u);
    EXPECT_EQ(s.be32(g1 + 8), 1u);
    EXPECT_EQ(s.be32(g1 + 12), 60000u);
    EXPECT_EQ(s.be16(g1 + 18), 30u);
    // The feedback divider and one more bit make up the word. The saved register's 0x3000 lies
    // inside the feedback field and must be cleared before the divider goes in, or it would change
    // the frequency.
    EXPECT_EQ(s.be32(g1 + 20), kFb | 0x10000000u);
    EXPECT_EQ(s.be32(g1 + 24), 0x4000u);
    EXPECT_EQ(s.be32(g1 + 28), 0x5000u);   // no engine spread spectrum
    EXPECT_EQ(s.be32(g1 + 32), 0x6000u);
    // The bytes from offset 44 include the post divider 4 first, the watermark at 45, the activity
    // flag at 46, the hysteresis values 2 and 5 at 48 and 49, and the deep-sleep divider at 52.
    const uint8_t g1_bytes[9] = {4, 0, 0, 1, 2, 5, 0, 0, 5};
    for (u32 i = 0; i < 9; i++) EXPECT_EQ(s.ram[g1 + 44 + i], g1_bytes[i]) << i;
    EXPECT_EQ(s.ram[at(296) + 46], 1);          // level 0 counts for activity
    // The divider is the largest shift, up to 5, that keeps the clock at 800 or more: 30000 >> 5
    // is 937.
    EXPECT_EQ(s.ram[at(296) + 52], 5);          // deep sleep at 30000
    EXPECT_EQ(s.ram[at(296 + 112) + 45], 1);    // the highest level's watermark
    EXPECT_EQ(s.ram[at(296 + 112) + 52], 0);    // no deep sleep from level 2 on
    EXPECT_EQ(s.be32(at(296 + 168) + 12), 0u);  // no fourth level
    // One bit is set for each enabled level, so three levels give 0b111.
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0b111u);

    // Memory level 0 (40000, strobe mode) and 1 (80000).
    const u32 m0 = at(816), m1 = at(816 + 72);
    struct W {
      u32 off, m0, m1;
    } words[] = {
        {0, 950 * 4, 1050 * 4}, {4, 1, 1}, {8, 800 * 4, 850 * 4}, {12, 1500 * 4, 1600 * 4}, {16, 40000, 80000},
        {36, 0x90B000, 0x90B000}, {40, 0x0DEFABC1, 0x0DEFABC1}, {44, 0xD000, 0xD000}, {48, 0x9002, 0x9002},
        {52, 0xA012, 0xA012}, {56, 0x8307, 0x8007}, {60, 0x07000000, 0x07000000}, {64, 0xE000, 0xE000},
        {68, 0xF000, 0xF000},
    };
    for (const W& w : words) {
      EXPECT_EQ(s.be32(m0 + w.off), w.m0) << w.off;
      EXPECT_EQ(s.be32(m1 + w.off), w.m1) << w.off;
    }
    // Level 0 runs in strobe mode (offset 24) with ratio 12 and without EDC (20 and 21). Level 1
    // lies above 40000, so it has EDC, no strobe and ratio 4.
    const uint8_t m0_bytes[12] = {0, 0, 0, 0, 1, 12, 1, 1, 3, 6, 0, 0};
    const uint8_t m1_bytes[12] = {1, 1, 0, 0, 0, 4, 1, 0, 3, 6, 0, 0};
    for (u32 i = 0; i < 12; i++) {
      EXPECT_EQ(s.ram[m0 + 20 + i], m0_bytes[i]) << i;
      EXPECT_EQ(s.ram[m1 + 20 + i], m1_bytes[i]) << i;
    }
    // Level 0 gets a fixed activity level of 0x1F; the other levels take the profile's 16.
    EXPECT_EQ(s.be16(m0 + 32), 0x1Fu);
    EXPECT_EQ(s.be16(m1 + 32), 16u);
    EXPECT_EQ(s.ram[m0 + 34], 0);
    EXPECT_EQ(s.ram[m1 + 34], 1);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.mclk_dpm_enable_mask, 0b11u);

    // Link levels with the boot entry.
    const uint8_t gens[3] = {0, 2, 1};
    const u32 lanes[3] = {16, 16, 8};
    for (u32 i = 0; i < 3; i++) {
      const u32 l = at(1248 + 16 * i);
      EXPECT_EQ(s.ram[l], gens[i]) << i;
      EXPECT_EQ(s.ram[l + 1], pk::encode_pcie_lane_width(lanes[i])) << i;
      EXPECT_EQ(s.ram[l + 2], 1) << i;
      EXPECT_EQ(s.be32(l + 4), 5u);
      EXPECT_EQ(s.be32(l + 8), 30u);
    }
    EXPECT_EQ(s.ram[at(1248 + 48)], 0);
    EXPECT_EQ(s.ram[at(1248 + 48) + 2], 0);
    // The boot entry at index 2 is filled in above, but its bit is missing here, so DPM does not
    // choose it.
    EXPECT_EQ(rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask, 0b11u);

    // ACPI levels: their phase counts in host order.
    const u32 sa = at(1376);
    EXPECT_EQ(s.be32(sa + 4), 850u * 4);
    // These checks read little-endian because the phase count is not converted in either ACPI
    // level, unlike its neighbours. A conversion added here would turn 1 into 0x01000000.
    EXPECT_EQ(s.le32(sa + 8), 1u);
    // The ACPI level runs at the reference clock, 2700. Its first two PLL words are the saved
    // registers with one bit added to each, and the other four are the saved registers as they
    // are.
    EXPECT_EQ(s.be32(sa + 12), 2700u);
    EXPECT_EQ(s.ram[sa + 16], 4);
    const u32 sa_words[6] = {0x1001, 0x2004, 0x3000, 0x4000, 0x5000, 0x6000};
    for (u32 i = 0; i < 6; i++) EXPECT_EQ(s.be32(sa + 20 + 4 * i), sa_words[i]) << i;
    const u32 ma = at(744);
    EXPECT_EQ(s.be32(ma), 850u * 4);
    EXPECT_EQ(s.le32(ma + 4), 1u);
    EXPECT_EQ(s.be32(ma + 8), 780u * 4);
    // MVDD is the lowest voltage of its table, 1500, and not the boot value of 1600.
    EXPECT_EQ(s.be32(ma + 12), 1500u * 4);
    EXPECT_EQ(s.be32(ma + 16), 0u);
    for (u32 i = 20; i < 32; i++) EXPECT_EQ(s.ram[ma + i], i == 29 ? 100 : 0) << i;
    EXPECT_EQ(s.be16(ma + 32), 16u);
    EXPECT_EQ(s.be32(ma + 36), 0xB000u);
    // The two words are the saved registers with bits changed: 0x8000 gains 0x30000, and
    // 0x07000000 loses 0x03000000.
    EXPECT_EQ(s.be32(ma + 56), 0x38000u);
    EXPECT_EQ(s.be32(ma + 60), 0x04000000u);

    // Multimedia levels: UVD and VCE voltages x4, ACP voltages as stored.
    const u32 u1 = at(1428 + 16);
    EXPECT_EQ(s.be32(u1), 10001u);
    EXPECT_EQ(s.be32(u1 + 4), 20001u);
    EXPECT_EQ(s.be16(u1 + 8), 4400u);
    EXPECT_EQ(s.ram[u1 + 10], 1);
    // The two dividers are the BIOS post divider 4, asked for once for each clock of the level.
    EXPECT_EQ(s.ram[u1 + 11], 4);
    EXPECT_EQ(s.ram[u1 + 12], 4);
    EXPECT_EQ(s.be32(at(1556)), 30000u);
    EXPECT_EQ(s.be16(at(1556) + 4), 4000u);
    EXPECT_EQ(s.ram[at(1556) + 6], 1);
    EXPECT_EQ(s.ram[at(1556) + 7], 4);
    EXPECT_EQ(s.be32(at(1620)), 40000u);
    // 900 is stored unscaled, where a UVD or VCE level would hold 3600.
    EXPECT_EQ(s.be16(at(1620) + 4), 900u);
    EXPECT_EQ(s.ram[at(1620) + 7], 4);

    // ULV on SVI2: (900 - 50) * 100 / 625 as a VID offset.
    EXPECT_EQ(s.be16(at(1748 + 8)), 0u);
    EXPECT_EQ(s.ram[at(1748 + 10)], 136);
    EXPECT_EQ(s.ram[at(1748 + 11)], 1);
    EXPECT_EQ(rig.smc.ind[pk::ci_ixCG_ULV_PARAMETER], 0x40035u);
    EXPECT_TRUE(rig.d->ulv_supported);

    // The fields from the step size to the end.
    EXPECT_EQ(s.be32(at(1764)), 0x4000u);
    const uint8_t tail[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};   // 1896..1909
    // Offset 1904, the ninth byte, is the graphics boot level; it is 1 because the boot clock
    // 60000 is DPM level 1.
    for (u32 i = 0; i < sizeof(tail); i++) EXPECT_EQ(s.ram[at(1896 + i)], tail[i]) << 1896 + i;
    // Temperatures are held in thousandths of a degree and stored as 8.8 fixed point: 90000
    // becomes 90 * 256 = 23040. The high limit comes first, the low one after it.
    EXPECT_EQ(s.be16(at(1910)), 90000u * 256 / 1000);
    EXPECT_EQ(s.be16(at(1912)), 5000u * 256 / 1000);
    EXPECT_EQ(s.ram[at(1914)], 1);
    for (u32 i = 1915; i < 1918; i++) EXPECT_EQ(s.ram[at(i)], 1) << i;
    EXPECT_EQ(s.be16(at(1918)), 4000u);
    EXPECT_EQ(s.be16(at(1920)), 0u);
    const uint8_t pins[8] = {2, 1, 0, 0, 1, 9, 0x7F, 17};   // 1924..1931
    for (u32 i = 0; i < 8; i++) EXPECT_EQ(s.ram[at(1924 + i)], pins[i]) << 1924 + i;
    // The board did not set this capability. Finding pin 61 in the BIOS pin table sets it, and the
    // pin's bit number 9 is the sixth of the bytes above.
    EXPECT_TRUE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_regulator_hot));
    // The first value is the dGPU power of 150000 as 150 * 256 = 38400. The junction maximum, the
    // TDP and the configurable TDP follow in the same 8.8 form.
    const u32 w16[] = {38400, 105 * 256, 100 * 256, 90 * 256};   // 1932..1938
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(s.be16(at(1932 + 2 * i)), w16[i]) << i;
    // Two rows of fifteen 16-bit values lie back to back, 30 bytes each. The first and the last
    // value of each row are checked, which would catch a wrong order or length.
    EXPECT_EQ(s.be16(at(1944)), 121u);
    EXPECT_EQ(s.be16(at(1944 + 28)), 97u);
    EXPECT_EQ(s.be16(at(1974)), 380u);
    EXPECT_EQ(s.be16(at(1974 + 28)), 692u);
    const uint8_t tj[4] = {45, 0, 90, 8};
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(s.ram[at(2004 + i)], tj[i]) << i;
    // The boot voltages of VDDC, VDDCI and MVDD, each x 4.
    EXPECT_EQ(s.be16(at(2008)), 4000u);
    EXPECT_EQ(s.be16(at(2010)), 3400u);
    EXPECT_EQ(s.be16(at(2012)), 6400u);
    EXPECT_EQ(s.be32(at(2016)), 0xB0000u);
    EXPECT_EQ(s.be32(at(2020)), 0u);

    // MC register table: the changing registers and one data set per level.
    EXPECT_EQ(s.ram[kMcReg], 2);
    EXPECT_EQ(s.be16(kMcReg + 4), 0xA9Bu);
    EXPECT_EQ(s.be16(kMcReg + 6), 0xA28u);
    EXPECT_EQ(s.be16(kMcReg + 8), 0x77u);
    EXPECT_EQ(s.be16(kMcReg + 10), 0x78u);
    // The sets start at offset 68, 64 bytes apart. Level 0 (40000) fits the entry up to 40000 and
    // takes its values 2 and 3; value 1 belongs to the register that does not change.
    EXPECT_EQ(s.be32(kMcReg + 68), 2u);
    EXPECT_EQ(s.be32(kMcReg + 72), 3u);
    EXPECT_EQ(s.be32(kMcReg + 76), 0u);
    EXPECT_EQ(s.be32(kMcReg + 132), 5u);   // 80000 takes the entry up to 90000
    EXPECT_EQ(s.be32(kMcReg + 136), 6u);
    EXPECT_TRUE(s.written(kMcReg + 448));

    // Arbiter table: rows of six entries.
    for (u32 i = 0; i < 3; i++)
      for (u32 j = 0; j < 6; j++) {
        // Rows are engine levels and columns are memory levels. Each row has six slots, though the
        // board has two memory clocks, so the other four stay 0. A stride of two would put the
        // second row in the wrong place.
        const u32 e = kArb + 12 * (6 * i + j);
        EXPECT_EQ(s.be32(e), j < 2 ? kArbTiming : 0u) << i << j;
        EXPECT_EQ(s.be32(e + 4), j < 2 ? kArbTiming2 : 0u) << i << j;
        EXPECT_EQ(s.ram[e + 8], j < 2 ? 0x1F : 0) << i << j;
      }
    EXPECT_TRUE(s.written(kArb + 572));

    // Power-tune fuses.
    const uint8_t fuse_vids[24] = {vid(920), vid(1020), vid(1120), 0, 0, 0, 0, 0,
                                   vid(910), vid(1010), vid(1110), 0, 0, 0, 0, 0,
                                   vid(900), vid(1000), vid(1100), 0, 0, 0, 0, 0};
    for (u32 i = 0; i < 24; i++) EXPECT_EQ(s.ram[kFuses + i], fuse_vids[i]) << i;
    const uint8_t fuse_bytes[12] = {1, 15, 3, 0, 50, 0, 253, 25, 5, 0xBB, 0xCC, 0xDD};
    for (u32 i = 0; i < 12; i++) EXPECT_EQ(s.ram[kFuses + 24 + i], fuse_bytes[i]) << 24 + i;
    EXPECT_EQ(s.ram[kFuses + 28], 50);   // 50 * 256, big-endian
    for (u32 i = 36; i < 48; i++) EXPECT_EQ(s.ram[kFuses + i], 0) << i;
    EXPECT_EQ(s.be16(kFuses + 48), 0x1111u);
    // A higher voltage has a smaller VID, so the largest VID belongs to the lowest voltage, 910,
    // and the smallest to the highest, 1120.
    EXPECT_EQ(s.ram[kFuses + 68], vid(910));
    EXPECT_EQ(s.ram[kFuses + 69], vid(1120));
    // The leakage limits are divided by 100 as integers before the shift to 8.8: 1234 gives 12 and
    // 567 gives 5, so the remainder is lost.
    EXPECT_EQ(s.be16(kFuses + 72), 12u * 256);
    EXPECT_EQ(s.be16(kFuses + 74), 5u * 256);
    EXPECT_TRUE(s.written(kFuses + 72));

    // Started: the jump, clock on, reset released; no messages sent.
    EXPECT_EQ(s.word(0), r::SMU7_SMC_START_JUMP);
    EXPECT_EQ(rig.smc.ind[r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0] & 1, 0u);
    EXPECT_EQ(rig.smc.ind[r::smu7_ixSMC_SYSCON_RESET_CNTL] & 1, 0u);
    EXPECT_TRUE(s.msgs.empty());
  });
  // The two lines come from the MVDD levels 1500 and 1600, which lie above each record of the
  // VDDC-on-SCLK table and so fall back to their own voltage.
  EXPECT_EQ(count_lines(lines, "Unable to get std_vddc from SCLK/VDDC Dependency Table, using vddc."), 2);
  EXPECT_EQ(count_lines(lines, "VBIOS did not find boot"), 0);
  EXPECT_EQ(count_lines(lines, "VDDCshould be on SVI2 controller!"), 0);
  EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] Failed"), 0);
}

// The control values are 0 for none, 1 for GPIO and 2 for SVI2. VDDC off SVI2 logs a line, but the
// build goes on and still returns 0. Without VDDC control the voltage tables of all three rails
// are skipped, so VDDCI and MVDD lose their masks and SMIO words even if they are on GPIO
// themselves.
TEST(CiTableBuild, rails_on_gpio_and_other_regulator_words) {
  struct Case {
    u32 vddc, vddci, mvdd, word;
    bool svi2_line;
  } cases[] = {
      {2, 2, 0, 0x20102, false},
      {1, 0, 1, 0x4000100, true},
      {0, 1, 0, 0x30100, true},
  };
  for (const Case& c : cases) {
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.d->vddc_control = c.vddc;
      rig.d->vddci_control = c.vddci;
      rig.d->mvdd_control = c.mvdd;
      ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
      const Smc& s = rig.smc;
      EXPECT_EQ(s.be32(kDpm + 276), c.word);
      EXPECT_EQ(s.ram[kDpm + 1928], c.vddc == 2 ? 1 : 0);
      // The VDDC masks and indexes on GPIO only; no voltage tables without VDDC control.
      EXPECT_EQ(s.be32(kDpm + 128), c.vddc ? 3u : 0u);
      EXPECT_EQ(s.be32(kDpm + 112), 0u);   // the VDDC table has no patterns
      EXPECT_EQ(s.ram[kDpm + 140 + 8 + 6], c.vddc == 1 ? 1 : 0);
      EXPECT_EQ(s.be32(kDpm + 120), c.vddc && c.vddci == 1 ? 0x30u : 0u);
      EXPECT_EQ(s.be32(kDpm + 124), c.vddc && c.mvdd == 1 ? 0x300u : 0u);
      EXPECT_EQ(s.be32(kDpm + 1768 + 4), (c.vddc && c.vddci == 1 ? 0x20u : 0u) | (c.vddc && c.mvdd == 1 ? 0x200u : 0u));
      // The ACPI memory level: VDDCI only when it is controlled, MVDD likewise.
      EXPECT_EQ(s.be32(kDpm + 744 + 8), c.vddci ? 780u * 4 : 850u * 4);
      EXPECT_EQ(s.be32(kDpm + 744 + 12), c.mvdd ? 1500u * 4 : 0u);
      // ULV off SVI2: the offset in mV, no VID.
      EXPECT_EQ(s.be16(kDpm + 1748 + 8), c.vddc == 2 ? 0u : 850u);
      EXPECT_EQ(s.ram[kDpm + 1748 + 10], c.vddc == 2 ? 136 : 0);
    });
    EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] VDDCshould be on SVI2 controller!"), c.svi2_line ? 1 : 0);
  }
  // GPIO-controlled VDDC: its patterns in the mask and the SMIO words.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    rig.d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
    Rig::volts(rig.d->vddc_voltage_table, {900, 1000, 1100}, 0x1000);
    ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
    // The patterns are 0x1000, 0x2000 and 0x3000, so the third adds no new bit to the mask. At
    // index 2 the SMIO word holds VDDC's pattern alone, as the other two rails have just two
    // levels.
    EXPECT_EQ(rig.smc.be32(kDpm + 112), 0x1000u | 0x2000u | 0x3000u);
    EXPECT_EQ(rig.smc.be32(kDpm + 1768 + 8), 0x3000u);
    EXPECT_EQ(rig.smc.ram[kDpm + 140 + 16 + 6], 2);
  });
}

TEST(CiTableBuild, link_levels_acpi_mvdd_and_a_missing_back_end) {
  // Eight counted PCIe levels: seven and the boot entry fit the firmware's eight.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    pk::smu7_single_dpm_table& p = rig.d->dpm_table.pcie_speed;
    p.count = 8;
    // The generation i % 3 differs between neighbours, so the entry at index 7 shows that the
    // eighth record was copied into the last slot, with generation 1.
    for (u32 i = 0; i < 8; i++) p.levels[i] = {true, i % 3, 16};
    ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 270], 7);
    EXPECT_EQ(rig.smc.ram[kDpm + 1924], 7);
    EXPECT_EQ(rig.smc.ram[kDpm + 1248 + 16 * 7], 7 % 3);
    EXPECT_EQ(rig.smc.ram[kDpm + 1248 + 16 * 7 + 2], 1);
  });
  // MVDD controlled without an MVDD-on-MCLK table: the ACPI level has none.
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    // MVDD stays under GPIO control; just the table behind it is gone. The missing table is logged
    // for the ACPI level, while the memory levels take 0 and the build succeeds.
    orv::kfree(rig.h.mvdd_dependency_on_mclk);
    rig.h.mvdd_dependency_on_mclk = nullptr;
    ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.be32(kDpm + 744 + 12), 0u);
    EXPECT_EQ(rig.smc.be32(kDpm + 816 + 12), 0u);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] MVDD Voltage is outside the supported range."), 1);
  // No back end record: nothing to build from.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    // rig.d keeps the detached record, which is put back after the refused call.
    rig.h.backend = nullptr;
    EXPECT_EQ(pk::ci_init_smc_table(&rig.h), -22);
    rig.h.backend = rig.d;
    EXPECT_TRUE(rig.smc.ram_writes.empty());
  });
}

// --- Graphics levels ------------------------------------------------------------------

TEST(CiTableBuild, graphics_levels_deep_sleep_phases_and_spread_spectrum) {
  a::Image img = bios();
  // One spread-spectrum entry for the engine PLL: clocks up to 4000000, percentage 100 and rate
  // 15.
  a::DataTable ss(2, 1, 4 + 12);
  // 100 x 4 x the feedback divider does not fit 32 bits.
  ss.u32(4, 4000000).u16(8, 100).u16(10, 15).u8(12, 2).u8(13, 0);
  img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = ss.build();
  struct Case {
    // The divider did is the largest shift, up to 5, that leaves 800 or more, and it is 0 from
    // level 2 on. 25600 >> 5 is exactly 800 and gives 5; 25599 >> 5 is 799, so it gives 4; 1599 >>
    // 1 is 799 and gives 0.
    std::vector<u32> clocks;
    bool deep_sleep, shed, spread;
    std::vector<u32> did, phases;
  } cases[] = {
      {{25600, 3200, 25600}, true, false, false, {5, 2, 0}, {1, 1, 1}},
      {{1599, 25599, 800}, true, false, false, {0, 4, 0}, {1, 1, 1}},
      {{25600, 60000}, false, false, false, {0, 0}, {1, 1}},
      {{30000, 60000, 90000}, false, true, true, {0, 0, 0}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig(img);
      board(rig);
      pk::phm_cap_unset(&rig.h, pk::phm_cap_sclk_deep_sleep);
      if (c.deep_sleep) pk::phm_cap_set(&rig.h, pk::phm_cap_sclk_deep_sleep);
      if (c.spread) pk::phm_cap_set(&rig.h, pk::phm_cap_engine_spread_spectrum);
      if (c.shed) {
        rig.d->vddc_phase_shed_control = 1;
        auto* t = table<pk::phm_phase_shedding_limits_table, pk::phm_phase_shedding_limits_record>(2);
        // A level's phase value is the index of the first record whose engine clock lies above it:
        // 30000 is below 40000 and gives 0, 60000 is below 70000 and gives 1. 90000 is above both
        // and takes the last index, 1.
        t->entries[0] = {900, 40000, 50000};
        t->entries[1] = {1000, 70000, 90000};
        rig.h.vddc_phase_shed_limits_table = t;
      }
      Rig::set(rig.d->dpm_table.sclk, {});
      for (u32 clk : c.clocks) rig.d->dpm_table.sclk.levels[rig.d->dpm_table.sclk.count++] = {true, clk, 0};
      ASSERT_EQ(pk::ci_populate_all_graphic_levels(&rig.h), 0);
      const Smc& s = rig.smc;
      for (u32 i = 0; i < c.clocks.size(); i++) {
        const u32 l = kDpm + 296 + 56 * i;
        EXPECT_EQ(s.ram[l + 52], c.did[i]) << c.clocks[i] << " level " << i;
        EXPECT_EQ(s.be32(l + 8), c.phases[i]) << i;
        EXPECT_EQ(s.ram[l + 45], i + 1 == c.clocks.size() ? 1 : 0) << i;
        // CLKS = 2700 * 5 / (15 * 2) = 450; CLKV = 100 * 4 * fb / (450 * 10000).
        EXPECT_EQ(s.be32(l + 28), c.spread ? 450u << 4 | 1u : 0x5000u) << i;
        // 400 * 0x1158123 is 7274612400, more than 32 bits can hold, so the product has to be
        // formed in 64 bits. Divided by 4500000 it gives 1616.
        EXPECT_EQ(s.be32(l + 32), c.spread ? u32(100ull * 4 * kFb / 4500000) : 0x6000u) << i;
      }
      EXPECT_EQ(s.ram[kDpm + 268], 0);   // the count is a header field, uploaded with the table
      EXPECT_EQ(rig.tab().sclk_level_count, c.clocks.size());
    });
  }
  // A spread rate of 0 from the BIOS has no modulation: the saved words stay,
  // for the engine and the memory levels alike.
  a::Image zero = bios();
  a::DataTable z(2, 1, 4 + 24);
  // Both entries, id 2 for the engine and id 1 for the memory PLL, have a rate of 0. The rate is a
  // divisor in the modulation formulas, so the driver must skip them before it divides.
  z.u32(4, 4000000).u16(8, 100).u16(10, 0).u8(12, 2).u8(13, 0);
  z.u32(16, 4000000).u16(20, 100).u16(22, 0).u8(24, 1).u8(25, 0);
  zero.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = z.build();
  on_machine([&] {
    Rig rig(zero);
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_engine_spread_spectrum);
    pk::phm_cap_set(&rig.h, pk::phm_cap_memory_spread_spectrum);
    ASSERT_EQ(pk::ci_populate_all_graphic_levels(&rig.h), 0);
    ASSERT_EQ(pk::ci_populate_all_memory_levels(&rig.h), 0);
    EXPECT_EQ(rig.smc.be32(kDpm + 296 + 28), 0x5000u);
    EXPECT_EQ(rig.smc.be32(kDpm + 296 + 32), 0x6000u);
    EXPECT_EQ(rig.smc.be32(kDpm + 816 + 64), 0xE000u);
    EXPECT_EQ(rig.smc.be32(kDpm + 816 + 68), 0xF000u);
  });
  // The stutter minimum is reported for each level below it, whatever its index.
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    // The minimum is 800, so 700 and 799 each log a line and 1000 does not. The levels are built
    // all the same.
    rig.sclk({700, 1000, 799});
    ASSERT_EQ(pk::ci_populate_all_graphic_levels(&rig.h), 0);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] Engine clock can't satisfy stutter requirement!"), 2);
}

TEST(CiTableBuild, graphics_levels_without_dividers_or_voltages) {
  // Without engine dividers every level is still built, its PLL words 0.
  auto lines = on_machine([&] {
    // A level without dividers is not an error for the graphics step. It keeps its clock and its
    // other fields, and the operation returns 0.
    Rig rig(bios(false));
    board(rig);
    ASSERT_EQ(pk::ci_populate_all_graphic_levels(&rig.h), 0);
    const Smc& s = rig.smc;
    for (u32 i = 0; i < 3; i++) {
      const u32 l = kDpm + 296 + 56 * i;
      EXPECT_EQ(s.be32(l + 12), 30000u * (i + 1)) << i;
      for (u32 off : {20u, 24u, 28u, 32u}) EXPECT_EQ(s.be32(l + off), 0u) << i << " " << off;
      EXPECT_EQ(s.ram[l + 44], 0) << i;
    }
    // The whole build then stops at the ACPI level.
    EXPECT_EQ(pk::ci_init_smc_table(&rig.h), -22);
  });
  EXPECT_GE(count_lines(lines, "zeduve: [powerkit] Error retrieving Engine Clock dividers from VBIOS."), 3);
  EXPECT_GE(count_lines(lines, "zeduve: [powerkit] Failed to initialize ACPI Level!"), 1);

  // An empty or missing VDDC-on-SCLK table ends the operation, nothing copied.
  for (bool missing : {true, false}) {
    int rc = 0;
    auto l2 = on_machine([&] {
      Rig rig(bios());
      board(rig);
      if (missing) {
        orv::kfree(rig.h.vddc_dependency_on_sclk);
        rig.h.vddc_dependency_on_sclk = nullptr;
      } else {
        // A table with no records is treated like a missing one; both log the same line and return
        // before the upload.
        rig.h.vddc_dependency_on_sclk->count = 0;
      }
      rc = pk::ci_populate_all_graphic_levels(&rig.h);
      EXPECT_FALSE(rig.smc.written_in(kDpm, kDpm + 2024));
    });
    EXPECT_EQ(rc, -22);
    EXPECT_EQ(count_lines(l2, "zeduve: [powerkit] vdd_dep_on_sclk table is NULL"), 1);
  }
  // No SCLK levels at all: the tail still runs and copies the eight entries.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    rig.sclk({});
    ASSERT_EQ(pk::ci_populate_all_graphic_levels(&rig.h), 0);
    // The steps after the loop work on level 0 without looking at the count, so its activity flag
    // is set even with no levels. The upload covers all eight entries, 448 bytes, with its last
    // word at offset 444.
    EXPECT_EQ(rig.smc.ram[kDpm + 296 + 46], 1);
    EXPECT_TRUE(rig.smc.written(kDpm + 296 + 444));
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0u);
  });
}

// --- Memory levels --------------------------------------------------------------------

TEST(CiTableBuild, memory_level_strobe_ratio_edc_and_dll) {
  struct Case {
    bool gddr5;
    u32 mclk;
    u32 misc7_threshold;
    bool dll_default;
    uint8_t edc, strobe, ratio;
    bool dll;
  } cases[] = {
      {true, 40000, 13, false, 0, 1, 12, true},    // ratio 12 below 13: bit 1 of MISC6 (set)
      {true, 40000, 12, false, 0, 1, 12, false},   // at the threshold: bit 1 of MISC5 (clear)
      {true, 40001, 0, true, 1, 0, 0, true},       // above 40000: the default DLL state
      {true, 40001, 0, false, 1, 0, 0, false},
      {true, 12499, 1, false, 0, 1, 0, true},
      {false, 80000, 0, true, 0, 0, 15, false},    // other memory: MISC5
      {false, 79999, 0, false, 0, 0, 14, false},
      {false, 9999, 0, false, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.d->is_gddr5 = c.gddr5;
      rig.d->dll_default_on = c.dll_default;
      // Ones fill all bits around the threshold in bits 16 to 19, so a wrong shift or mask would
      // give a different threshold.
      rig.smc.plain[r::ci_mmMC_SEQ_MISC7] = c.misc7_threshold << 16 | 0xFFF0FFFF;
      rig.smc.plain[r::ci_mmMC_SEQ_MISC6] = 0xFFFFFFFF;
      // MISC5 has bit 1 clear and MISC6 has it set, so the resulting DLL state tells which of the
      // two registers was read.
      rig.smc.plain[r::ci_mmMC_SEQ_MISC5] = ~2u;
      rig.mclk({c.mclk});
      ASSERT_EQ(pk::ci_populate_all_memory_levels(&rig.h), 0);
      const u32 l = kDpm + 816;
      const Smc& s = rig.smc;
      EXPECT_EQ(s.ram[l + 20], c.edc) << c.mclk;
      EXPECT_EQ(s.ram[l + 21], c.edc) << c.mclk;
      EXPECT_EQ(s.ram[l + 24], c.strobe) << c.mclk;
      EXPECT_EQ(s.ram[l + 25], c.ratio) << c.mclk;
      // The mask picks the DLL speed in the low five bits, always 7 here, and the two DLL enable
      // bits 0x300, which change together.
      EXPECT_EQ(s.be32(l + 56) & 0x31F, 7u | (c.dll ? 0x300u : 0u)) << c.mclk << " " << c.gddr5;
      // The data PLL's post divider and YCLK select on GDDR5 only.
      EXPECT_EQ(s.be32(l + 52), c.gddr5 ? 0xA012u : 0xA000u) << c.mclk;
      EXPECT_EQ(s.ram[l + 34], 1);   // the only level is the highest
    });
  }
}

TEST(CiTableBuild, memory_levels_copies_device_rule_and_spread_spectrum) {
  // MCLK DPM off: the lower levels copy the highest, with watermark 1.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    rig.d->mclk_dpm_disabled = 1;
    // With memory DPM off, each of the three levels must end up at the top clock, 80000, whichever
    // one the firmware uses. The copy leaves level 0's own activity flag and its 0x1F in place, as
    // the checks for j == 0 show.
    rig.mclk({20000, 40000, 80000});
    ASSERT_EQ(pk::ci_populate_all_memory_levels(&rig.h), 0);
    const Smc& s = rig.smc;
    for (u32 j = 0; j < 3; j++) {
      const u32 l = kDpm + 816 + 72 * j;
      EXPECT_EQ(s.be32(l + 16), 80000u) << j;
      EXPECT_EQ(s.ram[l + 34], 1) << j;
      EXPECT_EQ(s.ram[l + 27], j == 0 ? 1 : 0) << j;
      EXPECT_EQ(s.be16(l + 32), j == 0 ? 0x1Fu : 16u) << j;
    }
    EXPECT_EQ(rig.tab().mclk_level_count, 3);
    EXPECT_TRUE(s.written(kDpm + 816 + 428));   // all six entries copied
  });
  // Devices 0x67B0 and 0x67B1 of revision 0: level 1 takes level 0's VDDC.
  struct Dev {
    uint16_t device;
    uint8_t revision;
    bool rule;
  } devs[] = {{0x67B0, 0, true}, {0x67B1, 0, true}, {0x67B0, 1, false}, {0x6649, 0, false}};
  for (const Dev& dv : devs) {
    on_machine([&] {
      Rig rig(bios(), dv.device);
      // The revision is set before the levels are built, because the rule looks at the device and
      // the revision together: 0x67B0 with revision 1 keeps its own VDDC of 1050.
      rig.pdev.revision = dv.revision;
      board(rig);
      rig.d->vddc_phase_shed_control = 1;
      auto* t = table<pk::phm_phase_shedding_limits_table, pk::phm_phase_shedding_limits_record>(2);
      t->entries[0] = {900, 0, 50000};
      t->entries[1] = {1000, 0, 90000};
      rig.h.vddc_phase_shed_limits_table = t;
      ASSERT_EQ(pk::ci_populate_all_memory_levels(&rig.h), 0);
      const u32 l1 = kDpm + 816 + 72;
      EXPECT_EQ(rig.smc.be32(l1), dv.rule ? 950u * 4 : 1050u * 4) << dv.device;
      // Phases: 40000 lies below the first limit (index 0), 80000 below the second.
      EXPECT_EQ(rig.smc.be32(kDpm + 816 + 4), 0u);
      // The phase value is copied along with the voltage, so under the rule level 1 gets level 0's
      // value 0 instead of its own 1.
      EXPECT_EQ(rig.smc.be32(l1 + 4), dv.rule ? 0u : 1u) << dv.device;
    });
  }
  // Memory spread spectrum: nominal 40000 x 4 << 2 = 640000, reference 2700.
  a::Image img = bios();
  a::DataTable ss(2, 1, 4 + 12);
  // The entry has id 1, the memory PLL, with percentage 20 and rate 40.
  ss.u32(4, 4000000).u16(8, 20).u16(10, 40).u8(12, 1).u8(13, 0);
  img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = ss.build();
  on_machine([&] {
    Rig rig(img);
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_memory_spread_spectrum);
    ASSERT_EQ(pk::ci_populate_all_memory_levels(&rig.h), 0);
    // Integer steps matter here: 640000 / 2700 is 237, 20 * 40 * 131 / 100 is 1048, and 237 * 237
    // * 1048 / 640000 gives 91. The second word gets 13500 / 40 = 337 in its low bits.
    const u32 t = 640000 / 2700;
    EXPECT_EQ(rig.smc.be32(kDpm + 816 + 64), t * t * (20 * 40 * 131 / 100) / 640000);
    EXPECT_EQ(rig.smc.be32(kDpm + 816 + 68), 0xF000u | 2700 * 5 / 40);
  });
}

TEST(CiTableBuild, memory_levels_that_cannot_be_built) {
  struct Case {
    const char* what;
    int table;   // 0 VDDC, 1 VDDCI, 2 MVDD emptied; -1 none
    bool zero_clock, no_mpll;
    const char* line;
  } cases[] = {
      {"empty VDDC table", 0, false, false, "can not find MinVddc voltage value from memory VDDC voltage dependency table"},
      {"empty VDDCI table", 1, false, false, "can not find MinVddci voltage value from memory VDDCI voltage dependency table"},
      {"empty MVDD table", 2, false, false, "can not find MinVddci voltage value from memory MVDD voltage dependency table"},
      {"zero clock", -1, true, false, "can not populate memory level as memory clock is zero"},
      {"no memory PLL", -1, false, true, "Error retrieving Memory Clock Parameters from VBIOS."},
  };
  for (const Case& c : cases) {
    int rc = 0;
    auto lines = on_machine([&] {
      Rig rig(bios(true, !c.no_mpll));
      board(rig);
      pk::phm_clock_voltage_dependency_table* t[3] = {rig.h.vddc_dependency_on_mclk, rig.h.vddci_dependency_on_mclk,
                                                      rig.h.mvdd_dependency_on_mclk};
      // Emptying a table is not the same as removing it: a table without records is an error,
      // while a missing one gives voltage 0, as the end of the test shows.
      if (c.table >= 0) t[c.table]->count = 0;
      // Level 0 is still built before the zero clock of level 1 is met. The upload comes after the
      // loop, so nothing of the half-built array reaches the SMC.
      if (c.zero_clock) rig.d->dpm_table.mclk.levels[1].value = 0;
      rc = pk::ci_populate_all_memory_levels(&rig.h);
      EXPECT_FALSE(rig.smc.written_in(kDpm, kDpm + 2024)) << c.what;
      // The whole build reports the step.
      EXPECT_EQ(pk::ci_init_smc_table(&rig.h), rc) << c.what;
      EXPECT_NE(rig.smc.word(0), r::SMU7_SMC_START_JUMP) << c.what;
    });
    EXPECT_TRUE(c.no_mpll ? rc != 0 : rc == -22) << c.what << " " << rc;
    // The step runs twice, once by itself and once inside the whole build, so its own line appears
    // twice, while the line of the build appears once.
    EXPECT_EQ(count_lines(lines, std::string("zeduve: [powerkit] ") + c.line), 2) << c.what;
    EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] Failed to initialize Memory Level!"), 1) << c.what;
  }
  // Without the dependency tables the voltages are 0.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    for (auto** t : {&rig.h.vddc_dependency_on_mclk, &rig.h.vddci_dependency_on_mclk, &rig.h.mvdd_dependency_on_mclk}) {
      orv::kfree(*t);
      *t = nullptr;
    }
    ASSERT_EQ(pk::ci_populate_all_memory_levels(&rig.h), 0);
    // The three offsets are the minimum VDDC, VDDCI and MVDD of level 1. The clock check after
    // them shows that the level was otherwise built.
    for (u32 off : {0u, 8u, 12u}) EXPECT_EQ(rig.smc.be32(kDpm + 816 + 72 + off), 0u) << off;
    EXPECT_EQ(rig.smc.be32(kDpm + 816 + 72 + 16), 80000u);
  });
}

// --- Standard voltages ----------------------------------------------------------------

TEST(CiTableBuild, standard_voltages_from_the_cac_leakage_table) {
  struct Case {
    const char* what;
    uint16_t voltage;
    bool evv, no_dep, no_cac, short_cac, empty_dep;
    // An index past the CAC table is cut to its last record: 1100 is dependency record 2, but with
    // two CAC records index 1 is used, which gives 1020 and 1010. The search for an equal voltage
    // and the one for a higher voltage log different lines.
    int rc;
    u32 hi, lo;
    const char* line;
  } cases[] = {
      {"equal record", 1000, false, false, false, false, false, 0, 1020 * 4, 1010 * 4, nullptr},
      {"equal record with EVV", 1000, true, false, false, false, false, 0, 1040 * 4, 1030 * 4, nullptr},
      {"first above", 950, false, false, false, false, false, 0, 1020 * 4, 1010 * 4, nullptr},
      {"none above", 1200, false, false, false, false, false, 0, 4800, 4800,
       "Unable to get std_vddc from SCLK/VDDC Dependency Table, using vddc."},
      {"no dependency table", 1000, false, true, false, false, false, -22, 4000, 4000,
       "The SCLK/VDDC Dependency Table does not exist."},
      {"no CAC table", 1000, false, false, true, false, false, 0, 4000, 4000,
       "CAC Leakage Table does not exist, using vddc."},
      {"CAC table without records", 1000, false, false, false, true, false, 0, 4000, 4000,
       "CAC Leakage Table does not exist, using vddc."},
      {"empty dependency table", 1000, false, false, false, false, true, 0, 4000, 4000,
       "Unable to get std_vddc from SCLK/VDDC Dependency Table, using vddc."},
      {"equal record past the CAC table", 1100, false, false, false, true, false, 0, 1020 * 4, 1010 * 4,
       "exceeds the CAC Leakage Table index, using maximum index from CAC table."},
      {"record above past the CAC table", 1050, false, false, false, true, false, 0, 1020 * 4, 1010 * 4,
       "exceeds the CAC Leakage Table index in second look up, using maximum index from CAC table."},
  };
  for (const Case& c : cases) {
    // The value 99 is no result the function is expected to return, so a call that did not run
    // would be noticed.
    int rc = 99;
    u16 hi = 0, lo = 0;
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      if (c.evv) pk::phm_cap_set(&rig.h, pk::phm_cap_evv);
      if (c.no_dep) {
        orv::kfree(rig.h.vddc_dependency_on_sclk);
        rig.h.vddc_dependency_on_sclk = nullptr;
      }
      if (c.empty_dep) rig.h.vddc_dependency_on_sclk->count = 0;
      if (c.no_cac) {
        orv::kfree(rig.h.cac_leakage_table);
        rig.h.cac_leakage_table = nullptr;
      }
      if (c.short_cac) rig.h.cac_leakage_table->count = std::string(c.what) == "CAC table without records" ? 0 : 2;
      rc = pk::ci_get_std_voltage_value_sidd(&rig.h, c.voltage, &hi, &lo);
    });
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_EQ(hi, c.hi) << c.what;
    EXPECT_EQ(lo, c.lo) << c.what;
    if (c.line) EXPECT_EQ(count_lines(lines, c.line), 1) << c.what;
  }
  // Without the SCLK/VDDC table every rail reports, and the build goes on.
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    // The voltage tables are built into a local table here, so the fields can be compared directly
    // in SMC byte order without an upload.
    pk::ci_smc_dpm_table t{};
    orv::kfree(rig.h.vddc_dependency_on_sclk);
    rig.h.vddc_dependency_on_sclk = nullptr;
    pk::ci_populate_smc_voltage_tables(&rig.h, &t);
    EXPECT_EQ(t.vddc_count, pk::smu7_to_smc32(3));
    EXPECT_EQ(t.vddc_table[2].voltage, pk::smu7_to_smc16(4400));
    // With no table to search, the standard voltage falls back to the level's own 1100 * 4, and
    // the GPIO index is still filled in. The failure is reported once for each rail and does not
    // spread to the next one.
    EXPECT_EQ(t.vddc_table[2].std_voltage_hi_sidd, pk::smu7_to_smc16(4400));
    EXPECT_EQ(t.mvdd_table[1].smio, 1);
  });
  for (const char* rail : {"VDDC", "VDDCI", "mvdd"})
    EXPECT_EQ(count_lines(lines, std::string("do not populate SMC ") + rail + " voltage table"), 1) << rail;
  for (const char* rail : {"VDDC", "VDDCI", "MVDD"})
    EXPECT_EQ(count_lines(lines, std::string("can not populate ") + rail + " voltage table to SMC"), 1) << rail;
}

// --- The build's failures ---------------------------------------------------------------

TEST(CiTableBuild, a_failing_step_ends_the_build_with_its_message) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> setup;
    int rc;
    std::vector<const char*> lines;
  } cases[] = {
      {"no VezerIvir table for ULV", [](Rig& rig) { rig.h.pp_table_image = nullptr; }, -22,
       {"can not get ULV voltage value", "Failed to initialize ULV state!"}},
      {"no engine dividers", [](Rig&) {}, -22, {"Failed to initialize ACPI Level!"}},
      {"empty VCE table", [](Rig& rig) { rig.h.vce_clock_voltage_dependency_table->count = 0; }, -22,
       {"Failed to initialize VCE Level!"}},
      {"empty ACP table", [](Rig& rig) { rig.h.acp_clock_voltage_dependency_table->count = 0; }, -22,
       {"Failed to initialize ACP Level!"}},
      {"no DRAM timing table", [](Rig&) {}, -22,
       {"Error calling VBIOS to set DRAM_TIMING.", "Failed to Write ARB settings for the initial state."}},
      {"no PCIe levels", [](Rig& rig) { rig.d->dpm_table.pcie_speed.count = 0; }, -22,
       {"There must be 1 or more PCIE levels defined in PPTable."}},
      {"DPM table past SMC RAM", [](Rig& rig) { rig.priv()->dpm_table_start = 0x3F900; }, -22,
       {"Failed to upload dpm data to SMC memory!"}},
      {"MC register table past SMC RAM", [](Rig& rig) { rig.priv()->mc_reg_table_start = 0x3FF00; }, -22,
       {"Failed to populate initialize MC Reg table!"}},
      {"no BAPM VIDs", [](Rig& rig) {
         orv::kfree(rig.h.cac_leakage_table);
         rig.h.cac_leakage_table = nullptr;
       }, -22, {"The CAC Leakage table does not exist!", "Failed to  populate PM fuses to SMC memory!"}},
  };
  for (const Case& c : cases) {
    int rc = 99;
    auto lines = on_machine([&] {
      // Two cases cannot be set up through the rig, since their BIOS image has to be chosen before
      // the rig exists. They are recognised by name and their setup does nothing, so a renamed row
      // would lose its failure.
      const bool engine = std::string(c.what) != "no engine dividers";
      const bool dram = std::string(c.what) != "no DRAM timing table";
      Rig rig(bios(engine, true, dram));
      board(rig);
      // The setup runs after board(), which would otherwise restore the values it breaks.
      c.setup(rig);
      rc = pk::ci_init_smc_table(&rig.h);
      EXPECT_NE(rig.smc.word(0), r::SMU7_SMC_START_JUMP) << c.what;
    });
    EXPECT_EQ(rc, c.rc) << c.what;
    for (const char* l : c.lines)
      EXPECT_EQ(count_lines(lines, std::string("zeduve: [powerkit] ") + l), 1) << c.what << ": " << l;
  }
  // Steps that do not end the build: an empty UVD table, a ULV voltage of 0,
  // no power containment (the fuses are not built).
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    // An empty UVD table just gives a count of 0, unlike the empty VCE and ACP tables above, which
    // end the build.
    rig.h.uvd_clock_voltage_dependency_table->count = 0;
    rig.ulv(0);
    pk::phm_cap_unset(&rig.h, pk::phm_cap_power_containment);
    // Without the CAC table the fuse step would fail. The build still succeeds because it skips
    // that step when power containment is off.
    orv::kfree(rig.h.cac_leakage_table);
    rig.h.cac_leakage_table = nullptr;
    ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 271], 0);
    // A ULV voltage of 0 switches the support flag off, but the ULV parameter register is still
    // programmed.
    EXPECT_FALSE(rig.d->ulv_supported);
    EXPECT_EQ(rig.smc.ram[kDpm + 1748 + 11], 0);
    EXPECT_EQ(rig.smc.ind[pk::ci_ixCG_ULV_PARAMETER], 0x40035u);
    EXPECT_FALSE(rig.smc.written_in(kFuses, kFuses + 76));
    EXPECT_EQ(rig.smc.word(0), r::SMU7_SMC_START_JUMP);
  });
}

// --- Boot levels --------------------------------------------------------------------------

TEST(CiTableBuild, boot_levels_from_the_dpm_and_dependency_tables) {
  struct Case {
    // A boot clock is first looked for among the DPM levels. If it is not there, a line is logged
    // and the dependency table supplies the index of the first record at or above it: 45000 finds
    // 60000 at index 1, and 20000 finds 40000 at index 0.
    u32 sclk, mclk;
    uint8_t sclk_level, mclk_level;
    int missing_sclk, missing_mclk;
  } cases[] = {
      {60000, 80000, 1, 1, 0, 0},
      {45000, 40000, 1, 0, 1, 0},   // not a DPM level: the first record above
      {95000, 85000, 0, 0, 1, 1},   // above every record: level 0
      {30000, 20000, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.d->vbios_boot_state.sclk_bootup_value = c.sclk;
      rig.d->vbios_boot_state.mclk_bootup_value = c.mclk;
      ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
      EXPECT_EQ(rig.smc.ram[kDpm + 1904], c.sclk_level) << c.sclk;
      EXPECT_EQ(rig.smc.ram[kDpm + 1914], c.mclk_level) << c.mclk;
    });
    EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency table. "
                                 "Using Graphics DPM level 0!"),
              c.missing_sclk);
    EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency table. "
                                 "Using Memory DPM level 0!"),
              c.missing_mclk);
  }
  // A dependency record past the firmware's levels names none of them.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    orv::kfree(rig.h.vddc_dependency_on_sclk);
    // The boot clock 60000 is DPM level 1 but record 8 of this table. The firmware has levels 0 to
    // 7, so the record's index must not replace the 1 found among the DPM levels.
    rig.h.vddc_dependency_on_sclk =
        dep({{1, 900}, {2, 900}, {3, 900}, {4, 900}, {5, 900}, {6, 900}, {7, 900}, {8, 900}, {60000, 1000}});
    pk::phm_cap_unset(&rig.h, pk::phm_cap_power_containment);   // the CAC table no longer matches
    ASSERT_EQ(pk::ci_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 1904], 1);
  });
}

}  // namespace ci_tables_test
