// The Vivur SMC DPM table build on the bench: a whole table from a small
// board (voltage tables, levels, boot levels, BAPM, regulator word, pins,
// the upload range, the arbiter set, fuses and the MC register table), and
// the rules of its parts: PCIe level choice, memory-level strobe, EDC, DLL
// and stutter rules, dependency look-ups, the clock stretcher and the
// failures that end the build.
#include <gtest/gtest.h>

#include "tests/vivur_smu/vivur_rig.h"

namespace vivur_tables_test {

using namespace vivur_rig;

// A command table that always answers `out` in its parameter block.
std::vector<uint8_t> answer(const std::vector<uint32_t>& out) {
  // Each word of `out` becomes one immediate move into the parameter word of the same index, so
  // the table ignores its input and overwrites the caller's block. The size byte is four bytes per
  // word with a floor of two words: an empty answer still declares 8. More than 63 words would
  // overflow that byte, as 64 x 4 wraps to 0.
  a::Code c;
  for (size_t i = 0; i < out.size(); i++) c.move(a::ps(uint8_t(i)), a::imm(out[i]));
  c.eot();
  return c.table(0, uint8_t(4 * std::max<size_t>(out.size(), 2)));
}

// Engine PLL: post divider 4, feedback 0x0123 | 0x0456 << 14, reference
// divider 1, PLL post divider 2.  Memory PLL: feedback word 0x0DEF | 0x0ABC
// << 12, DLL speed 7, post divider 2, VCO mode 1, YCLK select, QDR, bandwidth 9.
a::Image bios(bool engine = true, bool memory = true) {
  // Clearing a flag leaves that command table out of the image, which is how the tests make the
  // engine or the memory clock look-up fail while the rest of the BIOS still answers.
  a::Image img;
  // The two feedback halves sit 16 bits apart here but 14 bits apart in the level's word, so a
  // level must repack them: 0x0123 | 0x0456 << 14 = 0x1158123.
  if (engine)
    img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] =
        answer({59990u | 4u << 24, 0x0123u | 0x0456u << 16, 0x00030201u});
  if (memory)
    img.command_tables[pk::ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS] =
        answer({0x0ABCu | 0x0DEFu << 16, 0x07u | 0x02u << 8 | 0x1Du << 16 | 0x09u << 24});
  // Present whatever the flags say. It moves nothing, so the parameter block comes back as the
  // caller filled it.
  img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = answer({});
  return img;
}

// All 15 values differ, so an output word tells which saved register it was built from and which
// of its bits were kept. The seventh has its bits high up because the ACPI memory level clears
// 0x3000000 in it, leaving 0x4000000.
constexpr u32 kClockRegs[15] = {0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x07000000, 0x8000,
                                0x9000, 0xA000, 0xB000, 0xC000, 0xD000, 0xE000, 0xF000};

// A small Vivur board: VDDC on SVI2, VDDCI and MVDD on GPIO, three SCLK and
// two MCLK levels, two PCIe levels and the boot entry, two MM records.
void board(Rig& rig) {
  // Fills a rig that already has its back end and table information, and must run before a test
  // changes anything, since it overwrites these fields. Tests then spoil or extend single fields
  // and call the build. The clocks, voltages and boot values are chosen to agree with each other,
  // so an untouched board builds without error lines.
  pk::smu7_hwmgr* d = rig.d;
  d->vddc_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
  d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
  d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_BY_GPIO;
  Rig::volts(d->vddc_voltage_table, {900, 1000, 1100});
  // The last argument seeds the GPIO patterns: 800 mV gets 0x10 and 850 mV gets 0x20, both inside
  // the mask 0x30. MVDD does the same from 0x100 under the mask 0x300, so a combined word such as
  // 0x110 shows both rails without overlap.
  Rig::volts(d->vddci_voltage_table, {800, 850}, 0x10);
  d->vddci_voltage_table.mask_low = 0x30;
  Rig::volts(d->mvdd_voltage_table, {1500, 1600}, 0x100);
  d->mvdd_voltage_table.mask_low = 0x300;
  rig.t->vddc_lookup_table = Rig::lookup({900, 1000, 1100});
  rig.t->vdd_dep_on_sclk = Rig::dep({{30000, 900}, {60000, 1000}, {90000, 1100}});
  // Only this record names a VDDCI. The others hold 0, which sends the look-up to its fallback of
  // VDDC less 200 mV.
  rig.t->vdd_dep_on_sclk->entries[1].vddci = 850;
  rig.t->vdd_dep_on_mclk = Rig::dep({{40000, 900}, {80000, 1000}});
  rig.t->vdd_dep_on_mclk->entries[0].mvdd = 1500;
  rig.t->vdd_dep_on_mclk->entries[1].mvdd = 1600;
  auto* mm = table<pk::phm_ppt_v1_mm_clock_table, pk::phm_ppt_v1_mm_clock_record>(2);
  for (u32 i = 0; i < 2; i++) {
    // The leading digit names the clock and the last digit the record, so a swapped clock or a
    // wrong row shows up in the value itself: 20001 can only be the dclk of record 1.
    mm->entries[i] = {.dclk = 20000 + i, .vclk = 10000 + i, .eclk = 30000 + i, .aclk = 40000 + i};
    mm->entries[i].vddc = uint16_t(1000 + 100 * i);
  }
  rig.t->mm_dep_table = mm;
  // The limits are whole numbers that the build stores as 8.8 fixed point, so a TDP of 100 becomes
  // 100 x 256. The leakage values are divided by 100 first and lose their remainder: 1234 gives 12
  // x 256 and 567 gives 5 x 256.
  auto* cac = static_cast<pk::phm_cac_tdp_limits*>(orv::kzalloc(sizeof(pk::phm_cac_tdp_limits), orv::GFP_KERNEL));
  cac->tdp = 100;
  cac->configurable_tdp = 90;
  cac->tdc = 50;
  cac->target_operating_temp = 85;
  cac->clock_stretch_amount = 2;
  cac->high_cac_leakage = 1234;
  cac->low_cac_leakage = 567;
  rig.t->cac_dtp_table = cac;
  rig.sclk({30000, 60000, 90000});
  rig.mclk({40000, 80000});
  pk::smu7_single_dpm_table& p = d->dpm_table.pcie_speed;
  // The count covers two levels, yet a third entry is filled. It is the boot entry, which the
  // build writes just after the counted ones, so the link array holds three entries while the
  // count stays 2.
  p.count = 2;
  p.levels[0] = {true, 0, 16};
  p.levels[1] = {true, 2, 16};
  p.levels[2] = {false, 1, 8};
  // Only the low byte, 0x34, is expected in the link level.
  d->pcie_spc_cap = 0x1234;
  // Both boot clocks equal level 1 of their tables, 60000 and 80000, so the look-up finds them and
  // the boot levels read 1 rather than the fallback 0.
  d->vbios_boot_state = {.mvdd_bootup_value = 1600, .vddc_bootup_value = 1000, .vddci_bootup_value = 850,
                         .sclk_bootup_value = 60000, .mclk_bootup_value = 80000};
  d->current_profile_setting = {1, 0, 5, 30, 1, 0, 5, 16};
  for (u32 i = 0; i < 15; i++) d->clock_registers[i] = kClockRegs[i];
  // This word holds the address of the fuse table, which the build reads from SMC RAM. The fuse
  // failure test rewrites it to move the table to the end of RAM.
  rig.smc.set_word(0x2004C, kFuses);
  // A recognisable old value for the arbiter word: the build must replace its top byte 0x12.
  rig.smc.set_word(kArb, 0x12345678);
}

// Runs the full build once and reads the result back from SMC RAM as big-endian words at offsets
// from the table start. Array elements are reached by their stride: 44 bytes for a graphics level,
// 64 for a memory level, 16 for a link level. A change to the layout of the table moves nearly
// every offset below.
TEST(VivurTableBuild, a_whole_table_from_a_small_board) {
  // The body runs inside a lambda whose log lines come back as the result. A failing ASSERT leaves
  // only the lambda, so the line counts after it are still checked.
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_power_containment);
    pk::phm_cap_set(&rig.h, pk::phm_cap_step_vddc);
    pk::phm_cap_set(&rig.h, pk::phm_cap_regulator_hot);
    // This capability is on when the flags word is built and off once the pin look-up finds no
    // pin. The word therefore keeps its bit 0 although the capability reads false at the end, and
    // moving the pin look-up ahead of the flags would change the word.
    pk::phm_cap_set(&rig.h, pk::phm_cap_automatic_dc_transition);
    rig.d->ulv_supported = true;
    rig.t->ulv_voltage_offset = 50;
    rig.h.fan_control_parameters.usDefaultFanOutputSensitivity = 0x1111;
    {
      // Bits 1 and 2 of the valid mask select the second and third registers, so the first one's
      // address and its value 1 must not be uploaded. The single entry reaches up to a clock of
      // 100000, which covers 40000 and 80000, and both memory levels take the values 2 and 3.
      pk::vivur_mc_reg_table& mt = rig.priv()->mc_reg_table;
      mt.last = 3;
      mt.validflag = 0b110;
      mt.num_entries = 1;
      mt.mc_reg_address[1] = {0xA9B, 0xA28};
      mt.mc_reg_address[2] = {0x77, 0x78};
      mt.mc_reg_table_entry[0] = {100000, {1, 2, 3}};
    }
    ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
    const Smc& s = rig.smc;
    auto at = [](u32 off) { return kDpm + off; };
    // The PID controllers are neither written nor uploaded; the upload runs
    // from the flags word to the table's end.
    for (auto& w : s.ind_writes) EXPECT_FALSE(w.first >= kDpm && w.first < kDpm + 0x6C) << std::hex << w.first;
    // The last word of the table is written exactly once, so the table goes up in one pass that
    // does reach its end.
    EXPECT_EQ(s.writes_to(kDpm + 0x7B0).size(), 1u);
    // DC transition (its capability as the build starts), step VDDC, one channel.
    EXPECT_EQ(s.be32(at(0x6C)), 1u | 1u << 1 | 1u << 6);
    // The word has one byte per rail. From the low byte up: 1 for VDDC on SVI2, 0 for no separate
    // VDDGFX, 3 for VDDCI on GPIO and 4 for MVDD on GPIO.
    EXPECT_EQ(s.be32(at(0x70)), 0x4030001u);
    EXPECT_EQ(rig.d->vr_config, 0x4030001u);
    EXPECT_EQ(s.be32(at(0x74)), 0x30u);
    EXPECT_EQ(s.be32(at(0x78)), 0x300u);
    // Voltages in these tables are in quarter millivolts, so 850 mV is stored as 3400.
    EXPECT_EQ(s.be16(at(0x7C + 4)), 850 * 4);            // VDDCI pattern 1
    EXPECT_EQ(s.ram[at(0x7C + 6)], 1);
    EXPECT_EQ(s.be16(at(0x8C)), 1500 * 4);               // MVDD pattern 0
    EXPECT_EQ(s.be32(at(0x9C)), 3u);
    EXPECT_EQ(s.be32(at(0xA0)), 2u);
    // Zero because the board has no VDDGFX levels of its own. The counts around it are the three
    // VDDC levels and the two each of VDDCI and MVDD.
    EXPECT_EQ(s.be32(at(0xA4)), 0u);
    EXPECT_EQ(s.be32(at(0xA8)), 2u);
    EXPECT_EQ(s.be16(at(0xAC + 4)), 1100 * 4);
    EXPECT_EQ(s.be16(at(0xEC + 2)), 850 * 4);
    // SMIO words: the VDDCI and MVDD GPIO bits of each level.
    EXPECT_EQ(s.be32(at(0x67C)), 0x110u);
    EXPECT_EQ(s.be32(at(0x680)), 0x220u);
    EXPECT_EQ(s.be32(at(0x684)), 0u);
    // BAPM VIDs of the VDDC levels, copied to the VDDGFX arrays (VDDGFX not split).
    EXPECT_EQ(s.ram[at(0x13C + 1)], pk::convert_to_vid(950));
    // A level has a low, a middle and a high voltage, here 50 mV under, at and 50 mV over its
    // nominal value. For the 1000 mV level the low array is made from 950 and the middle one from
    // 1000; for 1100 mV the high array is made from 1150.
    EXPECT_EQ(s.ram[at(0x12C + 1)], pk::convert_to_vid(1000));
    EXPECT_EQ(s.ram[at(0x14C + 2)], pk::convert_to_vid(1150));
    EXPECT_EQ(s.ram[at(0x11C + 2)], pk::convert_to_vid(1150));
    EXPECT_EQ(s.ram[at(0x10C)], pk::convert_to_vid(850));
    // Counts.
    EXPECT_EQ(s.ram[at(0x15C)], 3);
    EXPECT_EQ(s.ram[at(0x15D)], 2);
    EXPECT_EQ(s.ram[at(0x15E)], 2);
    EXPECT_EQ(s.ram[at(0x160)], 2);
    EXPECT_EQ(s.ram[at(0x161)], 2);
    EXPECT_EQ(s.ram[at(0x162)], 2);
    EXPECT_EQ(s.ram[at(0x163)], 0);
    EXPECT_EQ(s.ram[at(0x164)], 17);   // no thermal-output pin
    EXPECT_EQ(s.ram[at(0x165)], 1);
    EXPECT_EQ(s.ram[at(0x166)], 0);
    // Graphics level 1.
    const u32 g1 = at(0x178 + 44);
    EXPECT_EQ(s.ram[g1], 1);                 // VDDC index of 1000 mV
    EXPECT_EQ(s.ram[g1 + 1], 1);             // VDDCI id of 850 mV
    EXPECT_EQ(s.ram[g1 + 3], 1);
    EXPECT_EQ(s.be32(g1 + 4), 60000u);
    EXPECT_EQ(s.ram[g1 + 8], 1);             // PCIe level: mask 0b11 gives 0, 1, 1
    EXPECT_EQ(s.be16(g1 + 10), 30);
    // The saved 0x3000 lies wholly inside the 26-bit feedback field and vanishes. What remains is
    // 0x1158123 with bit 28 set, or 0x11158123.
    EXPECT_EQ(s.be32(g1 + 12), (0x3000u & ~0x3FFFFFFu) | (0x0123u | 0x0456u << 14) | 1u << 28);
    EXPECT_EQ(s.be32(g1 + 16), 0x4000u);
    EXPECT_EQ(s.be32(g1 + 20), 0x5000u);     // no engine spread spectrum
    EXPECT_EQ(s.ram[g1 + 36], 4);            // the post divider
    EXPECT_EQ(s.ram[g1 + 37], 0);
    EXPECT_EQ(s.ram[g1 + 38], 0);
    EXPECT_EQ(s.ram[g1 + 39], 1);
    EXPECT_EQ(s.ram[g1 + 41], 5);
    // Only the lowest level starts with this byte set; level 1 above reads 0 in the same place.
    EXPECT_EQ(s.ram[at(0x178) + 38], 1);     // level 0 counts for activity
    EXPECT_EQ(s.ram[at(0x178 + 88) + 37], 1);   // the highest has the high watermark
    EXPECT_EQ(s.ram[at(0x178 + 88) + 8], 1);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0b111u);
    // Memory level 1: 80000 on non-GDDR5 memory.
    const u32 m1 = at(0x318 + 64);
    EXPECT_EQ(s.ram[m1], 1);
    // This field is not scaled by 4, unlike the voltage tables and the MVDD of the ACPI memory
    // level, which holds 1500 x 4.
    EXPECT_EQ(s.be32(m1 + 4), 1600u);       // the record's MVDD, in mV
    EXPECT_EQ(s.be32(m1 + 8), 80000u);
    EXPECT_EQ(s.ram[m1 + 16], 0);           // no strobe above 40000
    EXPECT_EQ(s.ram[m1 + 17], 0x0F);
    EXPECT_EQ(s.ram[m1 + 26], 1);
    EXPECT_EQ(s.be32(m1 + 28), (0xB000u & ~(0xFFu << 20)) | 9u << 20);
    // The two halves of the BIOS feedback word land in separate fields: 0xDEF at bit 16, 0xABC at
    // bit 4 and the VCO mode 1 in the low bits, which gives 0xDEFABC1. The saved 0xC000 falls
    // under the mask.
    EXPECT_EQ(s.be32(m1 + 32), (0xC000u & ~0x0FFFFFF3u) | 0xDEFu << 16 | 0xABCu << 4 | 1u);
    EXPECT_EQ(s.be32(m1 + 40), (0x9000u & ~7u) | 2u);
    EXPECT_EQ(s.be32(m1 + 44), 0xA000u);    // not GDDR5: the data PLL as saved
    // Clearing 0x31F drops the speed field and bits 8 and 9, the DLL state. With DLL speed 7 the
    // word is 0x8007.
    EXPECT_EQ(s.be32(m1 + 48), (0x8000u & ~0x31Fu) | 7u);
    EXPECT_EQ(s.be32(m1 + 52), 0x7000000u);
    EXPECT_EQ(s.be32(m1 + 56), 0xE000u);   // no memory spread spectrum
    EXPECT_EQ(s.be32(m1 + 60), 0xF000u);
    // The lowest memory level has 0x1F here, while the ACPI memory level below carries the 16 of
    // the profile setting.
    EXPECT_EQ(s.be16(at(0x318) + 24), 0x1F);
    EXPECT_EQ(s.ram[at(0x318 + 128) + 18], 0);   // no third memory level
    EXPECT_EQ(s.be32(at(0x318 + 128) + 28), 0u);
    EXPECT_EQ(s.ram[at(0x318) + 19], 1);
    EXPECT_EQ(s.ram[at(0x318) + 16], 1);     // 40000: strobe on
    // Link levels, including the boot entry.
    EXPECT_EQ(s.ram[at(0x418 + 16)], 2);
    EXPECT_EQ(s.ram[at(0x418 + 16) + 1], pk::encode_pcie_lane_width(16));
    // The boot entry, one past the counted levels: speed 1 and 8 lanes. The slot after it stays
    // zero.
    EXPECT_EQ(s.ram[at(0x418 + 32)], 1);
    EXPECT_EQ(s.ram[at(0x418 + 32) + 1], pk::encode_pcie_lane_width(8));
    EXPECT_EQ(s.ram[at(0x418) + 3], 0x34);
    EXPECT_EQ(s.be32(at(0x418) + 4), 5u);
    EXPECT_EQ(s.be32(at(0x418) + 8), 30u);
    EXPECT_EQ(s.ram[at(0x418 + 48)], 0);
    // ACPI levels.
    const u32 acpi = at(0x498);
    // The ACPI engine level runs at the 2700 reference clock, not at a level of the DPM table, but
    // its voltage index is the one of graphics level 0.
    EXPECT_EQ(s.be32(acpi + 8), 2700u);
    EXPECT_EQ(s.be32(acpi + 16), (0x1000u & ~2u) | 1u);
    EXPECT_EQ(s.be32(acpi + 20), (0x2000u & ~0x1FFu) | 4u);
    EXPECT_EQ(s.ram[acpi + 4], s.ram[at(0x178)]);
    const u32 macpi = at(0x2D8);
    EXPECT_EQ(s.be32(macpi + 4), 1500u * 4);
    // The DLL bits 8 and 9 are cleared and 0x30000 is set, so 0x8000 becomes 0x38000.
    EXPECT_EQ(s.be32(macpi + 48), (0x8000u & ~0x300u) | 0x30000u);
    EXPECT_EQ(s.be32(macpi + 52), 0x7000000u & ~0x3000000u);
    EXPECT_EQ(s.ram[macpi + 21], 100);
    EXPECT_EQ(s.be16(macpi + 24), 16);
    // MM levels.
    EXPECT_EQ(s.be32(at(0x4C8 + 16)), 10001u);
    EXPECT_EQ(s.be32(at(0x4C8 + 16) + 4), 20001u);
    // Record 1 asks for 1100 mV, the third entry of the VDDC look-up table, so a level stores an
    // index and not a voltage.
    EXPECT_EQ(s.ram[at(0x4C8 + 16) + 8], 2);        // VDDC index of 1100 mV
    EXPECT_EQ(s.ram[at(0x4C8 + 16) + 12], 4);
    EXPECT_EQ(s.be32(at(0x548 + 12)), 30001u);
    EXPECT_EQ(s.be32(at(0x5A8 + 12)), 40001u);
    EXPECT_EQ(s.ram[at(0x5A8 + 12) + 8], 4);
    // ULV, boot levels, limits, BAPM.
    EXPECT_EQ(s.be16(at(0x668 + 8)), 50);
    // The same 50 mV offset as above in steps of 6.25 mV: 50 x 100 / 625 = 8.
    EXPECT_EQ(s.ram[at(0x668 + 10)], 8);
    EXPECT_EQ(s.ram[at(0x668 + 11)], 1);
    EXPECT_EQ(rig.smc.ind[r::vivur_ixPWR_ULV_CNTL], 0x40035u);
    EXPECT_EQ(s.be32(at(0x678)), 0x4000u);
    // The boot clocks 60000 and 80000 each match level 1 of their tables.
    EXPECT_EQ(s.ram[at(0x700)], 1);
    EXPECT_EQ(s.ram[at(0x70A)], 1);
    // Temperatures are 8.8 fixed point too. The second limit lies one degree under the target,
    // which leaves a gap between the two.
    EXPECT_EQ(s.be16(at(0x706)), 85 * 256);
    EXPECT_EQ(s.be16(at(0x708)), 84 * 256);
    EXPECT_EQ(s.be16(at(0x70C)), 1600);
    EXPECT_EQ(s.ram[at(0x714)], 2);
    // 0x7F stands for a pin the BIOS does not list; 17 plays that part for the thermal output.
    EXPECT_EQ(s.ram[at(0x719)], 0x7F);
    EXPECT_EQ(s.ram[at(0x71A)], 0x7F);
    EXPECT_EQ(s.ram[at(0x71B)], 17);
    EXPECT_EQ(s.be16(at(0x720)), 100 * 256);
    EXPECT_EQ(s.be16(at(0x722)), 90 * 256);
    EXPECT_EQ(s.be16(at(0x728)), 121);
    EXPECT_EQ(s.be16(at(0x746 + 28)), 692);
    EXPECT_EQ(s.ram[at(0x764)], 45);
    EXPECT_EQ(s.ram[at(0x766)], 85);
    EXPECT_EQ(s.ram[at(0x767)], 8);
    EXPECT_EQ(s.ram[at(0x768)], 1);
    EXPECT_EQ(s.ram[at(0x769)], 1);
    EXPECT_EQ(s.be32(at(0x76C)), 0xB0000u);
    // The pins the BIOS lacks turn their capabilities off.
    EXPECT_FALSE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_regulator_hot));
    EXPECT_FALSE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_automatic_dc_transition));
    EXPECT_FALSE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_thermal_out_gpio));
    // The arbiter set word: the timing entry's top byte replaced.
    EXPECT_EQ(s.be32(kArb) >> 24, 0x0Bu);
    // PM fuses.
    EXPECT_EQ(s.ram[kFuses], 1);
    EXPECT_EQ(s.ram[kFuses + 1], 15);
    EXPECT_EQ(s.ram[kFuses + 2], 3);
    EXPECT_EQ(s.be16(kFuses + 4), 50 * 256);
    EXPECT_EQ(s.ram[kFuses + 6], 253);
    EXPECT_EQ(s.ram[kFuses + 8], 5);
    EXPECT_EQ(s.be16(kFuses + 32), 0x1111);
    // The default sensitivity is also copied back to the active field of the fan parameters, not
    // only to the fuse table.
    EXPECT_EQ(rig.h.fan_control_parameters.usFanOutputSensitivity, 0x1111);
    EXPECT_EQ(s.be16(kFuses + 56), 12 * 256);
    EXPECT_EQ(s.be16(kFuses + 58), 5 * 256);
    // MC register table: the valid registers' addresses, then the values.
    EXPECT_EQ(s.ram[kMcReg], 2);
    EXPECT_EQ(s.be16(kMcReg + 4), 0xA9B);
    EXPECT_EQ(s.be16(kMcReg + 6), 0xA28);
    EXPECT_EQ(s.be16(kMcReg + 8), 0x77);
    EXPECT_EQ(s.be32(kMcReg + 68), 2u);
    EXPECT_EQ(s.be32(kMcReg + 72), 3u);
    // The value sets are 64 bytes apart, and this is the one for the second memory level. It
    // equals the first since both clocks fall under the same entry.
    EXPECT_EQ(s.be32(kMcReg + 68 + 64), 2u);
    EXPECT_EQ(s.writes_to(kMcReg + 320).size(), 1u);
  });
  EXPECT_EQ(count_lines(lines, "VBIOS did not find boot"), 0);
  // Both regulator errors contain these words, so one count rules out either of them.
  EXPECT_EQ(count_lines(lines, "should be"), 0);
}

// Takes two rails away from the standard board, which has no VDDGFX control to begin with. Their
// masks, levels and counts must be zero, and the regulator word keeps just the VDDC byte, 1.
TEST(VivurTableBuild, without_vddci_mvdd_and_vddgfx_control_their_tables_stay_zero) {
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    rig.d->vddci_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
    rig.d->mvdd_control = pk::SMU7_VOLTAGE_CONTROL_NONE;
    ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
    const Smc& s = rig.smc;
    for (u32 off : {0x74u, 0x78u, 0x7Cu, 0x8Cu, 0xA0u, 0xA4u, 0xA8u, 0xECu}) EXPECT_EQ(s.be32(kDpm + off), 0u) << off;
    for (u32 i = 0; i < 32; i++) EXPECT_EQ(s.be32(kDpm + 0x67C + 4 * i), 0u) << i;
    // RAM that was never written could read zero as well. The write to the last SMIO word shows
    // that the zeros were uploaded.
    EXPECT_EQ(s.writes_to(kDpm + 0x67C + 124).size(), 1u);   // uploaded all the same
    EXPECT_EQ(s.be32(kDpm + 0x70), 0x1u);
    // Memory levels take the boot MVDD unscaled; the ACPI level none.
    EXPECT_EQ(s.be32(kDpm + 0x318 + 4), 1600u);
    EXPECT_EQ(s.be32(kDpm + 0x2D8 + 4), 0u);
  });
}

TEST(VivurTableBuild, regulator_word_and_its_error_lines) {
  // Control codes are 0 for none, 1 for GPIO and 2 for SVI2. VDDC on SVI2 counts as 1 on a merged
  // rail but as 2 beside a VDDGFX on SVI2, which adds 0x100: merged gives 0x1 and split gives
  // 0x102. A VDDC on GPIO leaves its byte at 0 and prints an error line, yet the build still
  // succeeds.
  struct Case {
    u32 vddc, vddgfx, vddci, mvdd, word;
    const char* line;
  } cases[] = {
      {2, 2, 0, 0, 0x102, nullptr},
      {1, 2, 2, 0, 0x20100, "zeduve: VDDC and VDDGFX should be both on SVI2 control in splitted mode !"},
      {1, 0, 1, 1, 0x4030000, "zeduve: VDDC should be on SVI2 control in merged mode !"},
      {2, 0, 2, 0, 0x20001, nullptr},
  };
  for (const Case& c : cases) {
    u32 word = 0;
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.d->vddc_control = c.vddc;
      rig.d->vddgfx_control = c.vddgfx;
      rig.d->vddci_control = c.vddci;
      rig.d->mvdd_control = c.mvdd;
      // The VDDGFX data is there in the merged cases too. An index of 0 then proves that the
      // control mode was looked at, since 1000 mV would otherwise be found as entry 1.
      rig.t->vddgfx_lookup_table = Rig::lookup({900, 1000});
      for (u32 i = 0; i < 2; i++) rig.t->mm_dep_table->entries[i].vddgfx = 1000;
      Rig::volts(rig.d->vddgfx_voltage_table, {900});
      ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
      word = rig.smc.be32(kDpm + 0x70);
      EXPECT_EQ(rig.smc.be32(kDpm + 0x74), c.vddci ? 0x30u : 0u);   // the VDDCI mask either way
      // SMIO bits appear only for rails on GPIO. With VDDCI on SVI2 the mask is still 0x30 but
      // this word has no VDDCI bits.
      EXPECT_EQ(rig.smc.be32(kDpm + 0x67C), c.vddci == 1 ? 0x10u | (c.mvdd == 1 ? 0x100u : 0u) : c.mvdd == 1 ? 0x100u : 0u);
      // MM levels name their VDDGFX only on split rails.
      EXPECT_EQ(rig.smc.ram[kDpm + 0x4C8 + 8 + 2], c.vddgfx == 2 ? 1 : 0);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x548 + 4 + 2], c.vddgfx == 2 ? 1 : 0);
      if (c.vddgfx == 2) {
        // Split rails: the VDDGFX level's high CAC VID only.
        EXPECT_EQ(rig.smc.ram[kDpm + 0x11C], pk::convert_to_vid(950));
        EXPECT_EQ(rig.smc.ram[kDpm + 0xFC], 0);
        EXPECT_EQ(rig.smc.be32(kDpm + 0xA4), 1u);
      }
    });
    EXPECT_EQ(word, c.word);
    // Cases without a line compare only the word; they do not prove the log is empty.
    if (c.line) EXPECT_EQ(count_lines(lines, c.line), 1) << c.line;
  }
}

// ULV needs both the support flag and a nonzero offset: the first two cases each lack one and
// write neither the control register nor the enable byte. The channel flag is independent of it.
// Channel maps 0, 2 and 0x20 set the flag and 4 clears it, and the last case has the flag and ULV
// together.
TEST(VivurTableBuild, one_channel_flag_and_the_ulv_state_conditions) {
  struct Case {
    u32 chmap;
    bool ulv;
    uint16_t offset;
    bool one_channel, ulv_written;
  } cases[] = {{0, false, 50, true, false}, {2, true, 0, true, false}, {4, true, 50, false, true},
               {0x20, true, 50, true, true}};
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.smc.plain[r::vivur_mmMC_SHARED_CHMAP] = c.chmap;
      rig.d->ulv_supported = c.ulv;
      rig.t->ulv_voltage_offset = c.offset;
      ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
      EXPECT_EQ((rig.smc.be32(kDpm + 0x6C) >> 6) & 1, c.one_channel ? 1u : 0u) << c.chmap;
      EXPECT_EQ(rig.smc.writes_to(r::vivur_ixPWR_ULV_CNTL).size(), c.ulv_written ? 1u : 0u) << c.chmap;
      EXPECT_EQ(rig.smc.ram[kDpm + 0x668 + 11], c.ulv_written ? 1 : 0) << c.chmap;
    });
  }
}

// Rebuilds the expected spread words from the formula, with 64-bit products. Only the memory
// levels are populated; that call uploads them itself, so SMC RAM can be read without a full
// build.
TEST(VivurTableBuild, memory_spread_spectrum_from_the_bios_rate) {
  // Memory entries (kind 1): {range, percent, rate}; the MPLL reference is
  // the default 2700.
  auto ss_bios = [](uint16_t percent, uint16_t rate) {
    a::Image img = bios();
    a::DataTable t(2, 1, 4 + 12);
    t.u32(4, 4000000).u16(8, percent).u16(10, rate).u8(12, 1).u8(13, 0);
    img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = t.build();
    return img;
  };
  // The second entry's percentage and rate make the depth's products pass
  // 32 bits.
  const struct {
    uint16_t percent, rate;
  } cases[] = {{20, 40}, {60000, 1000}, {20, 0}};
  for (const auto& c : cases) {
    on_machine([&] {
      Rig rig(ss_bios(c.percent, c.rate));
      board(rig);
      pk::phm_cap_set(&rig.h, pk::phm_cap_memory_spread_spectrum);
      rig.mclk({80000});
      ASSERT_EQ(pk::vivur_populate_all_memory_levels(&rig.h), 0);
      const u32 l = kDpm + 0x318;
      // With a rate of 0 the saved registers must pass through unchanged. Leaving here also keeps
      // the division by the rate below from being reached.
      if (!c.rate) {
        EXPECT_EQ(rig.smc.be32(l + 56), 0xE000u);
        EXPECT_EQ(rig.smc.be32(l + 60), 0xF000u);
        return;
      }
      // QDR: 4 x the clock, shifted by the post divider 2.
      const u64 nominal = (80000u * 4) << 2;
      const u64 t = nominal / 2700;
      // With 20 and 40: t = 474, the product 131 x 20 x 40 / 100 = 1048, and 1048 x 474 x 474 /
      // 1280000 = 183. With 60000 and 1000 the intermediate value is about 1.8e13, far past 32
      // bits, so 32-bit arithmetic would give another result.
      const u32 clk_v = u32(((131ull * c.percent * c.rate / 100) * t * t) / nominal) & 0x3FFFFFFu;
      // 13500 / 40 = 337, or 0x151, so the second word becomes 0xF151 for the first case.
      const u32 clk_s = 2700 * 5 / c.rate;
      EXPECT_EQ(rig.smc.be32(l + 56), (0xE000u & ~0x3FFFFFFu) | clk_v) << c.percent;
      EXPECT_EQ(rig.smc.be32(l + 60), (0xF000u & ~0xFFFu) | clk_s) << c.percent;
    });
  }
}

// Without a VBIOS table level 0 takes the lowest enabled PCIe level, level 1 a middle one, and
// later levels the highest. The search for the highest stops at the first gap: 0b0101 gives 0
// throughout and 0b1010 gives 1, bits 2 and 3 never being reached. With a VBIOS table each level
// takes its own index, capped at the count less one, so a count of 2 gives 0, 1, 1, 1 and the mask
// plays no part.
TEST(VivurTableBuild, pcie_level_of_each_graphics_level) {
  struct Case {
    bool vbios_table;
    u32 speed_count, mask;
    std::vector<u32> want;
  } cases[] = {
      {false, 3, 0b0101, {0, 0, 0, 0}},
      {false, 3, 0b1111, {0, 1, 3, 3}},
      {false, 3, 0b1010, {1, 1, 1, 1}},
      {false, 3, 0b0111, {0, 1, 2, 2}},
      {false, 3, 0, {0, 0, 0, 0}},
      {true, 2, 0, {0, 1, 1, 1}},
      {true, 8, 0, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<u32> got;
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      // Four levels, so that the rule for the third and later ones is seen twice.
      rig.sclk({30000, 40000, 50000, 60000});
      if (c.vbios_table) rig.t->pcie_table = table<pk::phm_ppt_v1_pcie_table, pk::phm_ppt_v1_pcie_record>(1);
      rig.d->dpm_table.pcie_speed.count = c.speed_count;
      rig.d->dpm_level_enable_mask.pcie_dpm_enable_mask = c.mask;
      ASSERT_EQ(pk::vivur_populate_all_graphic_levels(&rig.h), 0);
      for (u32 i = 0; i < 4; i++) got.push_back(rig.smc.ram[kDpm + 0x178 + 44 * i + 8]);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x178 + 44 * 4 + 8], 0);   // no fifth level
    });
    EXPECT_EQ(got, c.want) << c.mask << " " << c.vbios_table;
    EXPECT_EQ(count_lines(lines, "zeduve: Pcie Dpm Enablemask is 0 !"), !c.vbios_table && !c.mask ? 1 : 0);
  }
  // A VBIOS PCIe table with no speed levels ends the build.
  int rc = 0;
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    rig.t->pcie_table = table<pk::phm_ppt_v1_pcie_table, pk::phm_ppt_v1_pcie_record>(1);
    rig.d->dpm_table.pcie_speed.count = 0x100;   // low 8 bits: none
    rc = pk::vivur_populate_all_graphic_levels(&rig.h);
    // The check comes before the upload, so a refused table leaves SMC RAM untouched.
    EXPECT_TRUE(rig.smc.ind_writes.empty());
  });
  EXPECT_EQ(rc, -22);
  EXPECT_EQ(count_lines(lines, "zeduve: There must be 1 or more PCIE levels defined in PPTable."), 1);
}

// A failed divider look-up is not fatal for a graphics level: it keeps its clock and voltage
// index, while the divider words stay zero instead of falling back to the saved registers. The
// ACPI level does treat it as fatal, so the whole build fails.
TEST(VivurTableBuild, engine_levels_without_dividers_keep_frequency_and_voltages) {
  auto lines = on_machine([&] {
    Rig rig(bios(false));
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_sclk_deep_sleep);
    rig.h.display_config->min_engine_clock_in_sr = 3000;
    ASSERT_EQ(pk::vivur_populate_all_graphic_levels(&rig.h), 0);
    const Smc& s = rig.smc;
    for (u32 i = 0; i < 3; i++) {
      const u32 l = kDpm + 0x178 + 44 * i;
      EXPECT_EQ(s.be32(l + 4), 30000u * (i + 1)) << i;
      EXPECT_EQ(s.ram[l], i) << i;
      for (u32 off : {12u, 16u, 20u, 24u}) EXPECT_EQ(s.be32(l + off), 0u) << i << " " << off;
      EXPECT_EQ(s.ram[l + 36], 0) << i;
    }
    // Deep-sleep dividers on levels 0 and 1 only.
    EXPECT_EQ(s.ram[kDpm + 0x178 + 9], pk::smu7_get_sleep_divider_id_from_clock(30000, 3000));
    EXPECT_EQ(s.ram[kDpm + 0x178 + 44 + 9], pk::smu7_get_sleep_divider_id_from_clock(60000, 3000));
    // Guards the comparison above, which would also hold if both sides were 0.
    EXPECT_NE(s.ram[kDpm + 0x178 + 44 + 9], 0);
    EXPECT_EQ(s.ram[kDpm + 0x178 + 88 + 9], 0);
    EXPECT_EQ(rig.d->display_timing.min_clock_in_sr, 3000u);
    // With two levels the high watermark moves to level 1. A single level, below, gets none even
    // though it is the highest.
    rig.sclk({30000, 60000});
    ASSERT_EQ(pk::vivur_populate_all_graphic_levels(&rig.h), 0);
    EXPECT_EQ(s.ram[kDpm + 0x178 + 44 + 37], 1);
    rig.sclk({30000});
    ASSERT_EQ(pk::vivur_populate_all_graphic_levels(&rig.h), 0);
    EXPECT_EQ(s.ram[kDpm + 0x178 + 37], 0);
    rig.sclk({30000, 60000, 90000});
    // The whole build then stops at the ACPI level.
    EXPECT_EQ(pk::vivur_init_smc_table(&rig.h), -22);
  });
  // One line per level in each run: 3 + 2 + 1 for the separate calls and 3 in the full build make
  // 9, and the ACPI level adds one more.
  EXPECT_EQ(count_lines(lines, "zeduve: Error retrieving Engine Clock dividers from VBIOS."), 9 + 1);
  EXPECT_EQ(count_lines(lines, "zeduve: Failed to initialize ACPI Level !"), 1);
}

// The engine counterpart of the memory spread test, where the spread is derived from the feedback
// word and the reference divider rather than from the nominal clock.
TEST(VivurTableBuild, engine_spread_spectrum_from_the_bios_rate) {
  // Engine entries (kind 2): {range, percent, rate}.
  auto ss_bios = [](uint16_t rate) {
    a::Image img = bios();
    a::DataTable t(2, 1, 4 + 12);
    t.u32(4, 1000000).u16(8, 25).u16(10, rate).u8(12, 2).u8(13, 0);
    img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = t.build();
    return img;
  };
  for (uint16_t rate : {uint16_t(3), uint16_t(0)}) {
    on_machine([&] {
      Rig rig(ss_bios(rate));
      board(rig);
      pk::phm_cap_set(&rig.h, pk::phm_cap_engine_spread_spectrum);
      ASSERT_EQ(pk::vivur_populate_all_graphic_levels(&rig.h), 0);
      const u32 l = kDpm + 0x178;
      if (!rate) {
        // No rate, no modulation: the saved words.
        EXPECT_EQ(rig.smc.be32(l + 20), 0x5000u);
        EXPECT_EQ(rig.smc.be32(l + 24), 0x6000u);
        return;
      }
      const u32 fb = 0x0123u | 0x0456u << 14;
      // The reference divider is 1, so this is 13500 / 6 = 2250.
      const u32 clk_s = 2700 * 5 / ((1 + 1) * 3);
      // 100 x 18186531 / 22500000 = 80 after truncation. The product is about 1.8e9 and still fits
      // 32 bits.
      const u32 clk_v = 4 * 25 * fb / (clk_s * 10000);
      // 2250 << 4 is 0x8CA0. The saved 0x5000 falls under the mask and bit 0 switches the
      // modulation on, giving 0x8CA1.
      EXPECT_EQ(rig.smc.be32(l + 20), (0x5000u & 0xFFFF000Fu) | ((clk_s << 4) & 0xFFF0u) | 1u);
      EXPECT_EQ(rig.smc.be32(l + 24), (0x6000u & 0xFC000000u) | clk_v);
    });
  }
}

// One clock and what its single memory level must hold. `edc` is compared with two adjacent bytes,
// since both follow the same rule.
struct MemCase {
  const char* what;
  bool gddr5;
  u32 clock;
  u8 strobe, ratio, edc;
  u32 dll;   // bits 8-9 of the power-management word
};

// The clocks sit on either side of each limit. Strobe is on up to and including 40000 for both
// memory kinds, and EDC is on only for GDDR5 above that. The ratio counts clock steps: strobed
// GDDR5 at 40000 gives (40000 - 10000) / 2500 = 12, fast GDDR5 at 134999 gives (134999 - 60000) /
// 5000 = 14, and other memory at 15000 gives (15000 - 10000) / 5000 + 1 = 2. Outside those spans
// it is 0 or 0x0F.
TEST(VivurTableBuild, memory_level_strobe_edc_and_dll_rules) {
  const MemCase cases[] = {
      {"GDDR5 at 40000: strobe on, ratio 12, EDC off", true, 40000, 1, 12, 0, 0x300},
      {"GDDR5 below 12500", true, 12000, 1, 0, 0, 0x300},
      {"GDDR5 just above 40000", true, 40001, 0, 0, 1, 0},
      {"GDDR5 at 65000", true, 65000, 0, 1, 1, 0},
      {"GDDR5 below 135000", true, 134999, 0, 14, 1, 0},
      {"GDDR5 at 135000", true, 135000, 0, 0x0F, 1, 0},
      {"other below 10000", false, 9999, 1, 0, 0, 0},
      {"other at 10000", false, 10000, 1, 1, 0, 0},
      {"other at 15000", false, 15000, 1, 2, 0, 0},
      {"other below 80000", false, 79999, 0, 14, 0, 0},
      {"other at 80000", false, 80000, 0, 0x0F, 0, 0},
  };
  for (const MemCase& c : cases) {
    on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.d->is_gddr5 = c.gddr5;
      // With the default off, a DLL seen on in these rows can only come from the MISC5 bit, which
      // applies to the strobed GDDR5 clocks.
      rig.d->dll_default_on = false;
      rig.mclk({c.clock});
      // MISC5 bit 1 set, MISC6 clear; the threshold 0 is at most every ratio.
      rig.smc.plain[r::vivur_mmMC_SEQ_MISC5] = c.gddr5 ? 2 : 0;
      rig.smc.plain[r::vivur_mmMC_SEQ_MISC6] = 0;
      ASSERT_EQ(pk::vivur_populate_all_memory_levels(&rig.h), 0) << c.what;
      const u32 l = kDpm + 0x318;
      EXPECT_EQ(rig.smc.ram[l + 16], c.strobe) << c.what;
      EXPECT_EQ(rig.smc.ram[l + 17], c.ratio) << c.what;
      EXPECT_EQ(rig.smc.ram[l + 12], c.edc) << c.what;
      EXPECT_EQ(rig.smc.ram[l + 13], c.edc) << c.what;
      EXPECT_EQ(rig.smc.be32(l + 48) & 0x300, c.dll) << c.what;
      // GDDR5 puts the post divider and YCLK select in the data PLL word.
      EXPECT_EQ(rig.smc.be32(l + 44), c.gddr5 ? (0xA000u & ~0x17u) | 2u | 1u << 4 : 0xA000u) << c.what;
    });
  }
  // The DLL state past the threshold comes from MISC6; the GDDR5 fast case
  // from the back end's default.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    rig.d->is_gddr5 = true;
    rig.d->dll_default_on = true;
    // One strobed and one fast level in the same build. At 20000 the ratio is (20000 - 10000) /
    // 2500 = 4, under the threshold, so the clear MISC6 bit turns the DLL off; 50000 takes the
    // default, which is on.
    rig.mclk({20000, 50000});
    rig.smc.plain[r::vivur_mmMC_SEQ_MISC7] = 0xF << 16;   // threshold 15 > ratio 4
    rig.smc.plain[r::vivur_mmMC_SEQ_MISC5] = 2;
    rig.smc.plain[r::vivur_mmMC_SEQ_MISC6] = 0;
    ASSERT_EQ(pk::vivur_populate_all_memory_levels(&rig.h), 0);
    EXPECT_EQ(rig.smc.be32(kDpm + 0x318 + 48) & 0x300, 0u);
    EXPECT_EQ(rig.smc.be32(kDpm + 0x318 + 64 + 48) & 0x300, 0x300u);
  });
}

// The first two cases meet every condition; each of the others breaks a single one, so no
// condition can hide behind another. The clock limit of 30000 is inclusive.
TEST(VivurTableBuild, stutter_needs_a_slow_clock_no_uvd_the_display_bit_and_one_or_two_displays) {
  struct Case {
    u32 clock, displays;
    bool uvd, bit;
    u8 want;
  } cases[] = {{30000, 1, false, true, 1}, {30000, 2, false, true, 1}, {30001, 1, false, true, 0},
               {30000, 3, false, true, 0}, {30000, 0, false, true, 0}, {30000, 1, true, true, 0},
               {30000, 1, false, false, 0}};
  for (const auto& c : cases) {
    on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.mclk({c.clock});
      rig.d->is_uvd_enabled = c.uvd;
      rig.h.display_config->num_display = c.displays;
      rig.h.display_config->vrefresh = 60;
      rig.smc.plain[r::vivur_mmDPG_PIPE_STUTTER_CONTROL] = c.bit ? 1 : 0;
      ASSERT_EQ(pk::vivur_populate_all_memory_levels(&rig.h), 0);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x318 + 15], c.want) << c.clock << " " << c.displays;
      // The display count and refresh rate are recorded whether or not stutter is allowed.
      EXPECT_EQ(rig.d->display_timing.num_existing_displays, c.displays);
      EXPECT_EQ(rig.d->display_timing.vrefresh, 60u);
    });
  }
}

// Covers the inputs that memory levels do not accept. Unlike the engine side, a missing memory
// command table is fatal here.
TEST(VivurTableBuild, memory_levels_refuse_a_zero_clock_and_a_failing_bios) {
  int rc = 0;
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    // The valid level comes first, so the empty write list shows that the levels are uploaded
    // together after the last one is built, not one by one.
    rig.mclk({40000, 0});
    rc = pk::vivur_populate_all_memory_levels(&rig.h);
    EXPECT_TRUE(rig.smc.ind_writes.empty());
  });
  EXPECT_EQ(rc, -22);
  EXPECT_EQ(count_lines(lines, "zeduve: can not populate memory level as memory clock is zero"), 1);
  lines = on_machine([&] {
    Rig rig(bios(true, false));
    board(rig);
    EXPECT_NE(pk::vivur_init_smc_table(&rig.h), 0);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: Error retrieving Memory Clock Parameters from VBIOS."), 1);
  EXPECT_EQ(count_lines(lines, "zeduve: Failed to initialize Memory Level !"), 1);
  // A dependency table without records.
  lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    // The memory table is emptied first and the engine table only afterwards, so each call fails
    // for its own reason and prints its own line.
    rig.t->vdd_dep_on_mclk->count = 0;
    EXPECT_EQ(pk::vivur_populate_all_memory_levels(&rig.h), -22);
    rig.t->vdd_dep_on_sclk->count = 0;
    EXPECT_EQ(pk::vivur_populate_all_graphic_levels(&rig.h), -22);
  });
  EXPECT_EQ(count_lines(lines, "can not find MinVddc voltage value from memory VDDC voltage dependency table"), 1);
  EXPECT_EQ(count_lines(lines, "can not find VDDC voltage value for VDDC engine clock dependency table"), 1);
}

// Calls the look-up directly, on a table that is not attached to the rig and is therefore freed at
// the end. The result is written field by field, so the start values show which fields a call
// leaves alone.
TEST(VivurTableBuild, dependency_voltages_by_clock) {
  on_machine([&] {
    Rig rig;
    Rig::volts(rig.d->vddci_voltage_table, {700, 800, 900});
    rig.t->vddc_lookup_table = Rig::lookup({900, 1000, 1100});
    rig.t->vddgfx_lookup_table = Rig::lookup({950, 1050});
    auto* dep = Rig::dep({{30000, 900}, {60000, 1000}, {90000, 1100}});
    dep->entries[0].vddci = 800;
    dep->entries[1].mvdd = 1500;
    dep->entries[1].vddgfx = 1050;
    dep->entries[2].vddci = 0;
    pk::vivur_smc_voltage_level v{};
    // A value no record contains, to tell "left unchanged" from "set to 0".
    u32 mvdd = 7;
    // At a record's clock: that record.
    ASSERT_EQ(pk::vivur_get_dependency_volt_by_clk(rig.t, rig.d, dep, 30000, &v, &mvdd), 0);
    EXPECT_EQ(v.vddc_index, 0);
    EXPECT_EQ(v.vddci_id, 1);
    EXPECT_EQ(v.phases, 1);
    EXPECT_EQ(mvdd, 7u);   // no MVDD in the record: unchanged
    // Between records: the next one up; VDDCI 0 takes VDDC - 200.
    v = {};
    ASSERT_EQ(pk::vivur_get_dependency_volt_by_clk(rig.t, rig.d, dep, 30001, &v, &mvdd), 0);
    EXPECT_EQ(v.vddc_index, 1);
    EXPECT_EQ(v.vddci_id, 1);   // 800 mV
    EXPECT_EQ(v.vddgfx_index, 1);
    EXPECT_EQ(mvdd, 1500u);
    // Above the table: the last record, no phases, VDDCI left alone when 0.
    v = {9, 9, 9, 9};
    ASSERT_EQ(pk::vivur_get_dependency_volt_by_clk(rig.t, rig.d, dep, 90001, &v, &mvdd), 0);
    EXPECT_EQ(v.vddc_index, 2);
    EXPECT_EQ(v.vddci_id, 9);
    EXPECT_EQ(v.phases, 9);
    dep->entries[2].vddci = 700;
    ASSERT_EQ(pk::vivur_get_dependency_volt_by_clk(rig.t, rig.d, dep, 90001, &v, &mvdd), 0);
    EXPECT_EQ(v.vddci_id, 0);
    dep->count = 0;
    EXPECT_EQ(pk::vivur_get_dependency_volt_by_clk(rig.t, rig.d, dep, 1, &v, &mvdd), -22);
    EXPECT_EQ(pk::vivur_get_dependency_volt_by_clk(rig.t, rig.d, nullptr, 1, &v, &mvdd), -22);
    orv::kfree(dep);
  });
}

// A boot clock missing from its table is not fatal. Each of the two clocks prints its own line,
// the level index becomes 0 and the build returns 0.
TEST(VivurTableBuild, boot_levels_fall_back_to_level_zero_with_error_lines) {
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    rig.d->vbios_boot_state.sclk_bootup_value = 12345;
    rig.d->vbios_boot_state.mclk_bootup_value = 54321;
    ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x700], 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x70A], 0);
  });
  EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency table. "
                               "Using Graphics DPM level 0 !"),
            1);
  EXPECT_EQ(count_lines(lines, "zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency "
                               "table.Using Memory DPM level 0 !"),
            1);
}

// Each case gets a fresh rig, spoils one field after the board is set up, and expects a nonzero
// result with exactly one matching line.
TEST(VivurTableBuild, failures_that_end_the_build) {
  struct Case {
    const char* what;
    // Runs after `board`, so the change is not overwritten. The table starts are set near the end
    // of the 0x40000 bytes of SMC RAM: a DPM table at 0x3F900 begins inside but its last word at
    // 0x7B0 lies beyond, and the same holds for the MC table at 0x3FF00.
    std::function<void(Rig&)> spoil;
    const char* line;
  } cases[] = {
      {"no PCIe speed levels", [](Rig& rig) { rig.d->dpm_table.pcie_speed.count = 0; },
       "zeduve: There must be 1 or more PCIE levels defined in PPTable."},
      {"the DPM table does not fit SMC RAM", [](Rig& rig) { rig.priv()->smu7_data.dpm_table_start = 0x3F900; },
       "zeduve: Failed to upload dpm data to SMC memory !"},
      {"the arbiter table is past SMC RAM", [](Rig& rig) { rig.priv()->smu7_data.arb_table_start = 0x40000; },
       "zeduve: Failed to Write ARB settings for the initial state."},
      {"the MC register table is past SMC RAM", [](Rig& rig) { rig.priv()->smu7_data.mc_reg_table_start = 0x3FF00; },
       "zeduve: Failed to populate initialize MC Reg table !"},
  };
  for (const Case& c : cases) {
    int rc = 0;
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      c.spoil(rig);
      rc = pk::vivur_init_smc_table(&rig.h);
    });
    EXPECT_NE(rc, 0) << c.what;
    EXPECT_EQ(count_lines(lines, c.line), 1) << c.what;
  }
  // Without version-1.0 tables there is nothing to build from.
  on_machine([&] {
    Rig rig(bios());
    rig.h.pp_table_version = 0;
    EXPECT_EQ(pk::vivur_init_smc_table(&rig.h), -22);
  });
}

// Follows the clock stretcher through its whole path: fuse to ro value, ro to a voltage offset per
// record, the enable sequence, the control register, and the DDT rows picked by part type.
TEST(VivurTableBuild, clock_stretcher_data) {
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_clock_stretcher);
    // Records 0 and 2 are enabled, hence the mask 0b101. Record 1 instead has an extra offset of
    // 10, which shows that the offset is computed for records that are not enabled.
    rig.t->vdd_dep_on_sclk->entries[0].cks_enable = 1;
    rig.t->vdd_dep_on_sclk->entries[2].cks_enable = 1;
    rig.t->vdd_dep_on_sclk->entries[1].cks_voffset = 10;
    rig.sclk({26500, 52900, 90000});   // row 0's low and high clocks
    // Fuse 0x80 with the first formula: ro = 1500 x 128 / 255 + 1000 = 1752.
    rig.smc.ind[r::vivur_ixEFUSE_RO] = 0x80u << 24;
    rig.smc.ind[r::vivur_ixEFUSE_RO_KIND] = 0;
    // Starting from all ones makes each bit cleared by the build visible, including bit 0 in the
    // second write.
    rig.smc.ind[r::smu7_ixPWR_CKS_CNTL] = 0xFFFFFFFF;
    rig.smc.ind[r::vivur_ixPWR_CKS_ENABLE] = 0x1;
    ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
    const Smc& s = rig.smc;
    EXPECT_EQ(s.ram[kDpm + 0x778], 2);
    EXPECT_EQ(s.ram[kDpm + 0x779], 0b101);
    // Offsets by the general formula, in order; a record whose saving is
    // negative keeps the previous offset.
    const u32 ro = 1752;
    // Carried from record to record, because an unusable result repeats the one before it.
    u8 prev = 0;
    for (u32 i = 0; i < 3; i++) {
      const u32 c = 300 * (i + 1);
      const u32 cks = rig.t->vdd_dep_on_sclk->entries[i].cks_voffset;
      const u32 without = ((14041 * c / 10000 + 3646 - ro) * 1000) / (4026 - 13924 * c / 10000);
      const u32 with = ((13946 * c / 10000 + 3365 - ro) * 1000) / (3664 - 11454 * c / 10000);
      // The comparison comes first since the values are unsigned and a negative saving would wrap.
      // At 300 MHz the voltages are 641 and 611, so 30 x 100 / 625 + 1 = 5. At 600 MHz they are
      // 857 and 822, and with the extra 10 the result is 45 x 100 / 625 + 1 = 8. At 900 MHz it is
      // 9.
      if (without >= with) prev = u8(((without - with + cks) * 100 / 625) + 1);
      EXPECT_EQ(s.ram[kDpm + 0x77C + i], prev) << i;
    }
    // The enable dance, in order.
    EXPECT_EQ(s.writes_to(r::vivur_ixPWR_CKS_ENABLE), (std::vector<u32>{0x0, 0x2, 0x6, 0x4}));
    // Row 0 (amount 2): the highest level's 900 MHz lies inside 600-1050.
    const std::vector<u32> cntl = s.writes_to(r::smu7_ixPWR_CKS_CNTL);
    ASSERT_EQ(cntl.size(), 2u);
    // The mask clears bits 3 to 6, bit 16 and bits 18 to 21 before the row's fields go in, so
    // fields from an earlier setting cannot mix with the new ones.
    EXPECT_EQ(cntl[0], (0xFFFFFFFFu & 0xFFC2FF87u) | 3u << 18 | 0u << 16 | 3u << 3);
    EXPECT_EQ(cntl[1], cntl[0] & ~1u);
    EXPECT_EQ(s.be16(kDpm + 0x794), 600);
    EXPECT_EQ(s.be16(kDpm + 0x796), 1050);
    EXPECT_EQ(s.ram[kDpm + 0x798], 3);
    // Part type 0 (ro 1752): DDT rows and two bits per level.
    auto bits = [](u32 low, u32 high) {
      u32 b = 0;
      const u32 clocks[3] = {26500, 52900, 90000};
      for (u32 l = 0; l < 3; l++) {
        const u32 e = clocks[l];
        b |= (e < low * 100 ? 0u : e >= high * 100 ? 2u : 3u) << (2 * l);
      }
      return b;
    };
    EXPECT_EQ(s.ram[kDpm + 0x784], 120);
    EXPECT_EQ(s.ram[kDpm + 0x785], 128);
    EXPECT_EQ(s.be16(kDpm + 0x786), bits(265, 529));
    EXPECT_EQ(s.be16(kDpm + 0x78A), bits(325, 650));
    EXPECT_EQ(s.ram[kDpm + 0x790], 0);
    EXPECT_EQ(s.ram[kDpm + 0x791], 31);
    EXPECT_EQ(s.be16(kDpm + 0x792), bits(0, 0));
    EXPECT_TRUE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_clock_stretcher));
  });
}

// Amounts 1 to 5 are accepted; 0 and 6 end the build and switch the capability off. The low bits
// of the setting byte go to bit 18 of the control register and its 0x80 flag to bit 16. A top
// clock on the limit of a range does not count as inside: the control fields then stay 0, though
// the setting byte is still written.
TEST(VivurTableBuild, clock_stretcher_part_type_amount_rows_and_an_unsupported_amount) {
  struct Case {
    u32 amount;
    u32 efuse, kind;   // fuse byte and formula select
    u32 top_clock;
    int rc;
    u32 setting;       // the lookup entry's setting byte
    u32 field;         // the control bits the row adds (0: none)
    u8 ddt0;
  } cases[] = {
      {5, 0x80, 0, 90000, 0, 3, 3u << 18 | 5u << 3, 120},
      {3, 0x80, 0, 90000, 0, 6 | 0x80, 6u << 18 | 1u << 16 | 5u << 3, 120},
      {4, 0x00, 1, 90000, 0, 6 | 0x80, 6u << 18 | 1u << 16 | 6u << 3, 104},   // ro 1350: part type 1
      {1, 0x80, 0, 60000, 0, 3, 0, 120},                                       // 600 MHz is not inside
      {1, 0x80, 0, 105000, 0, 3, 0, 120},                                      // nor is 1050 MHz
      {2, 100, 1, 90000, 0, 3, 3u << 18 | 3u << 3, 120},                      // ro 1722: part type 0
      {2, 100, 0, 90000, 0, 3, 3u << 18 | 3u << 3, 104},                      // ro 1588: part type 1
      {0, 0x80, 0, 90000, -22, 0, 0, 0},
      {6, 0x80, 0, 90000, -22, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Start values that differ from what a finished case leaves behind: a build that never ran
    // would fail the checks on `rc`.
    int rc = 1;
    bool cap = true;
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      pk::phm_cap_set(&rig.h, pk::phm_cap_clock_stretcher);
      rig.t->cac_dtp_table->clock_stretch_amount = uint16_t(c.amount);
      rig.sclk({30000, c.top_clock});
      // The fuse byte is the top byte of the word. Byte 100 appears with both formulas and yields
      // ro 1722 or 1588, which fall on different sides of the part type limit.
      rig.smc.ind[r::vivur_ixEFUSE_RO] = c.efuse << 24;
      rig.smc.ind[r::vivur_ixEFUSE_RO_KIND] = c.kind;
      rc = pk::vivur_init_smc_table(&rig.h);
      cap = pk::phm_cap_enabled(&rig.h, pk::phm_cap_clock_stretcher);
      // A refused amount ends the build, so there are no table contents to compare.
      if (rc) return;
      EXPECT_EQ(rig.smc.ram[kDpm + 0x798], c.setting) << c.amount;
      const std::vector<u32> cntl = rig.smc.writes_to(r::smu7_ixPWR_CKS_CNTL);
      ASSERT_EQ(cntl.size(), 2u);
      EXPECT_EQ(cntl[0], c.field) << c.amount;
      EXPECT_EQ(rig.smc.ram[kDpm + 0x784], c.ddt0) << c.amount;
    });
    EXPECT_EQ(rc, c.rc) << c.amount;
    EXPECT_EQ(cap, c.rc == 0) << c.amount;
    EXPECT_EQ(count_lines(lines, "zeduve: Stretch Amount in PPTable not supported"), c.rc ? 1 : 0);
    EXPECT_EQ(count_lines(lines, "zeduve: Failed to populate Clock Stretcher Data Table !"), c.rc ? 1 : 0);
  }
}

// The device and revision choose between two formulas. Both start from ro 1752, but for the 300
// MHz record they give 13 on early parts and 5 on the others, so a wrong choice shows at once.
TEST(VivurTableBuild, clock_stretcher_formula_of_the_early_parts_and_its_pole) {
  struct Case {
    uint16_t device;
    uint8_t revision;
    u32 clock;   // 10 kHz
    bool early;
  } cases[] = {{0x6930, 0xF0, 90000, true}, {0x6930, 0xFF, 164700, true}, {0x6920, 1, 90000, true},
               {0x6920, 0, 90000, true},    {0x6930, 0xF2, 90000, false}, {0x6920, 2, 90000, false}};
  for (const Case& c : cases) {
    on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.pdev.device = c.device;
      rig.pdev.revision = c.revision;
      pk::phm_cap_set(&rig.h, pk::phm_cap_clock_stretcher);
      rig.t->vdd_dep_on_sclk->entries[0].clk = 30000;
      rig.t->vdd_dep_on_sclk->entries[1].clk = c.clock;
      rig.smc.ind[r::vivur_ixEFUSE_RO] = 0x80u << 24;
      ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
      const u32 ro = 1752;
      auto offset = [&](u32 clk, u8 prev) {
        // Clocks are in units of 10 kHz and the formula works in MHz. `prev` is the fallback for a
        // zero divisor or a negative saving, so the offsets must be computed in record order.
        const u32 cc = clk / 100;
        if (!c.early) {
          const u32 without = ((14041 * cc / 10000 + 3646 - ro) * 1000) / (4026 - 13924 * cc / 10000);
          const u32 with = ((13946 * cc / 10000 + 3365 - ro) * 1000) / (3664 - 11454 * cc / 10000);
          return without >= with ? u8(((without - with) * 100 / 625) + 1) : prev;
        }
        const u32 den1 = 8730 - 5301 * cc / 1000, den2 = 6146 - 3193 * cc / 1000;
        // At 1647 MHz, 5301 x 1647 / 1000 truncates to 8730 and the first divisor is exactly 0.
        // Without this test the division would fault.
        if (!den1 || !den2) return prev;
        const u32 without = ((7792 - ro - 20838 * cc / 10000) * 1000) / den1;
        const u32 with = ((5301 - ro - 2404 * cc / 100000) * 1000) / den2;
        return without >= with ? u8(((without - with) * 100 / 625) + 1) : prev;
      };
      const u8 o0 = offset(30000, 0);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x77C], o0) << c.clock;
      // At 1647 MHz the formula's divisor is 0: the previous offset stays.
      EXPECT_EQ(rig.smc.ram[kDpm + 0x77D], c.clock == 164700 ? o0 : offset(c.clock, o0)) << c.clock;
    });
  }
}

// Fuse trouble is logged but never changes the result of the build, unlike the failures of the
// other tables.
TEST(VivurTableBuild, pm_fuses_failures_are_printed_and_the_build_goes_on) {
  // A fuse table whose second word lies past SMC RAM.
  int rc = 1;
  auto lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_power_containment);
    rig.smc.set_word(0x2004C, 0x3FFF8);
    rc = pk::vivur_init_smc_table(&rig.h);
    EXPECT_TRUE(rig.smc.writes_to(0x3FFF8).empty());
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(count_lines(lines, "zeduve: Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed !"), 1);
  EXPECT_EQ(count_lines(lines, "zeduve: Attempt to populate TdcWaterfallCtl Failed !"), 1);
  // A fuse table that does not fit.
  lines = on_machine([&] {
    Rig rig(bios());
    board(rig);
    pk::phm_cap_set(&rig.h, pk::phm_cap_power_containment);
    // Only 32 bytes are left before 0x40000 here, while the fuse table has fields at offset 56 and
    // beyond, so it cannot be uploaded whole.
    rig.smc.set_word(0x2004C, 0x3FFE0);
    rc = pk::vivur_init_smc_table(&rig.h);
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(count_lines(lines, "zeduve: Attempt to download PmFuseTable Failed !"), 1);
  // Without power containment no fuse is written.
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
    EXPECT_TRUE(rig.smc.writes_to(kFuses).empty());
  });
}

// The opposite of the bare board: with the pins listed, their bit shifts replace the "no pin"
// values and the capabilities stay on. The exception is the AC/DC interrupt capability, which is
// set beforehand and must end up off.
TEST(VivurTableBuild, gpio_pins_from_the_bios) {
  // GPIO pin table: {a-index, bit shift, id}.
  a::Image img = bios();
  // Records are four bytes after a four-byte header. Id 61 yields shift 3, id 60 shift 9 and id
  // 65, the thermal output, shift 5.
  img.data_tables[pk::ATOMCTRL_GPIO_PIN_LUT] = a::DataTable(1, 1, 4 + 3 * 4)
                                                   .u16(4, 0x1111).u8(6, 3).u8(7, 61)
                                                   .u16(8, 0x2222).u8(10, 9).u8(11, 60)
                                                   .u16(12, 0x3333).u8(14, 5).u8(15, 65)
                                                   .build();
  for (bool combine : {true, false}) {
    on_machine([&] {
      Rig rig(img);
      board(rig);
      pk::phm_cap_set(&rig.h, pk::phm_cap_ac_dc_gpio_interrupt);
      if (combine) pk::phm_cap_set(&rig.h, pk::phm_cap_combine_pcc_with_thermal_signal);
      // Bit 5 is the thermal output pin. The polarity byte is the inverse of what the pin reads,
      // so a 1 here gives 0.
      rig.smc.plain[r::vivur_mmGPIOPAD_A] = 1u << 5;
      ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x719], 3);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x71A], 9);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x164], 5);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x165], 0);   // the pin's bit reads 1
      // 2 when the PCC signal is combined with the thermal one and 1 otherwise. The board without
      // the pin has 0 in this place.
      EXPECT_EQ(rig.smc.ram[kDpm + 0x166], combine ? 2 : 1);
      EXPECT_TRUE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_regulator_hot));
      EXPECT_TRUE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_automatic_dc_transition));
      EXPECT_FALSE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_ac_dc_gpio_interrupt));
      EXPECT_TRUE(pk::phm_cap_enabled(&rig.h, pk::phm_cap_thermal_out_gpio));
    });
  }
  // A bit shift past the pin register names no bit: it reads 0.
  img.data_tables[pk::ATOMCTRL_GPIO_PIN_LUT] = a::DataTable(1, 1, 4 + 4).u16(4, 0x3333).u8(6, 32).u8(7, 65).build();
  on_machine([&] {
    Rig rig(img);
    board(rig);
    // All bits are set so that a shift of 32 wrapping round to bit 0 would read 1 and give
    // polarity 0. The expected 1 proves that the shift was recognised as out of range.
    rig.smc.plain[r::vivur_mmGPIOPAD_A] = 0xFFFFFFFF;
    ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x164], 32);
    EXPECT_EQ(rig.smc.ram[kDpm + 0x165], 1);
  });
}

// A target of 255 is the largest that fits the byte. 256 prints the range line but does not stop
// the build, and the stored byte is its low part, 0.
TEST(VivurTableBuild, target_temperature_bounds_and_a_board_without_mm_records) {
  for (uint16_t temp : {uint16_t(255), uint16_t(256)}) {
    auto lines = on_machine([&] {
      Rig rig(bios());
      board(rig);
      rig.t->cac_dtp_table->target_operating_temp = temp;
      ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
      EXPECT_EQ(rig.smc.ram[kDpm + 0x766], uint8_t(temp));
    });
    EXPECT_EQ(count_lines(lines, "zeduve: Target Operating Temp is out of Range !"), temp > 255 ? 1 : 0);
  }
  on_machine([&] {
    Rig rig(bios());
    board(rig);
    // Freed by hand and set to null, so that no stale pointer is left for the build to follow.
    // Null counts as "no records": the three MM counts and the first level stay zero and the build
    // succeeds.
    orv::kfree(rig.t->mm_dep_table);
    rig.t->mm_dep_table = nullptr;
    ASSERT_EQ(pk::vivur_init_smc_table(&rig.h), 0);
    for (u32 off : {0x160u, 0x161u, 0x162u}) EXPECT_EQ(rig.smc.ram[kDpm + off], 0) << off;
    EXPECT_EQ(rig.smc.be32(kDpm + 0x4C8), 0u);
  });
}

}  // namespace vivur_tables_test
