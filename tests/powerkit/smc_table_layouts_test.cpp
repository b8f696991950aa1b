// SMC table images of the SMU7-generation managers: the Deduzuv built-in
// AVFS levels as the firmware reads them (big-endian bytes), the boot-level
// word that the UVD and VCE levels share, and the Vuzera power-tune defaults.
#include <gtest/gtest.h>
#include <vector>
#include <string.h>

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/duva_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smc_tables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smc_tables.h"
#include "tests/powerkit/pk_fixture.h"

namespace deduzuvtables {

using namespace orv::pk;

// Puts the value together byte by byte, so the result does not depend on the host's byte order or
// on the alignment of base + off. Each byte is widened before its shift; p[0] << 24 as a plain int
// could run into the sign bit.
uint32_t be32_at(const void* base, size_t off) {
  const auto* p = static_cast<const uint8_t*>(base) + off;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// The shift is done in int, where two bytes reach at most 0xFFFF, so the cast loses nothing.
uint16_t be16_at(const void* base, size_t off) {
  const auto* p = static_cast<const uint8_t*>(base) + off;
  return uint16_t(p[0] << 8 | p[1]);
}

TEST(DeduzuvTables, avfs_graphics_levels_read_big_endian_with_the_shared_defaults) {
  // Holds just the fields that differ between the sampled levels. Values common to the four are
  // written out in the checks below.
  struct Row {
    uint32_t min_voltage, frequency;
    uint8_t pcie, deep_sleep, pll_range, ss;
    uint16_t fcw_int, pcc_fcw_int, pcc_up, fcw1_int, fcw1_frac, ss_slew;
  };
  const Row rows[] = {
      {0x46A40E10, 30000, 0, 3, 0, 0, 48, 38, 0x28F, 47, 0xE30, 39},
      {0x46A40E40, 40000, 1, 4, 1, 1, 32, 30, 0x83, 31, 0x5ECB, 26},
      {0x46A40ED8, 70000, 1, 0, 1, 1, 56, 44, 0x312, 54, 0xE2C9, 46},
      {0x46A40FA0, 100000, 1, 0, 2, 1, 40, 32, 0x20C, 39, 0x3364, 33},
  };
  // The levels that the rows describe, paired by position: rows[2] belongs to level 4. Both lists
  // have to change together.
  const int index[] = {0, 1, 4, 7};
  for (int n = 0; n < 4; ++n) {
    const Row& r = rows[n];
    // Taken as an untyped pointer so that the checks use byte offsets. Reading through the members
    // would give the same answer even if a field had moved, and the firmware goes by position.
    const void* l = &deduzuv10_avfs_graphics_level_table.level[index[n]];
    SCOPED_TRACE(index[n]);
    // The packed voltage word. Of the four samples only the low 15 bits differ: 0x0E10, 0x0E40,
    // 0x0ED8 and 0x0FA0, or 3600, 3648, 3800 and 4000. The upper part, 0x46A4 in the high half,
    // stays the same.
    EXPECT_EQ(be32_at(l, 0), r.min_voltage);
    EXPECT_EQ(static_cast<const uint8_t*>(l)[4], r.pcie);
    EXPECT_EQ(static_cast<const uint8_t*>(l)[5], r.deep_sleep);
    EXPECT_EQ(be16_at(l, 6), 50);                         // activity target
    // Bytes 8 to 25 are zero in these levels; the loop stops just short of the enable bytes at 26
    // and 27.
    for (size_t off = 8; off < 26; ++off) EXPECT_EQ(static_cast<const uint8_t*>(l)[off], 0) << off;
    EXPECT_EQ(static_cast<const uint8_t*>(l)[26], 1);     // enabled for activity
    EXPECT_EQ(static_cast<const uint8_t*>(l)[27], 1);     // enabled for throttle
    EXPECT_EQ(static_cast<const uint8_t*>(l)[28], 10);    // up hysteresis
    EXPECT_EQ(static_cast<const uint8_t*>(l)[29], 0);
    EXPECT_EQ(be32_at(l, 32), r.frequency);
    EXPECT_EQ(be16_at(l, 36), r.fcw_int);
    EXPECT_EQ(be16_at(l, 38), 0);                          // FCW fraction
    EXPECT_EQ(be16_at(l, 40), r.pcc_fcw_int);
    EXPECT_EQ(static_cast<const uint8_t*>(l)[42], r.pll_range);
    EXPECT_EQ(static_cast<const uint8_t*>(l)[43], r.ss);
    EXPECT_EQ(be16_at(l, 44), 0x400);                      // SCLK slew rate
    EXPECT_EQ(be16_at(l, 46), r.pcc_up);
    EXPECT_EQ(be16_at(l, 48), 0xFFFF);                     // PCC down slew rate
    EXPECT_EQ(be16_at(l, 50), r.fcw1_int);
    EXPECT_EQ(be16_at(l, 52), r.fcw1_frac);
    EXPECT_EQ(be16_at(l, 54), r.ss_slew);
  }
}

TEST(DeduzuvTables, avfs_memory_level_reads_big_endian) {
  const void* m = &deduzuv10_avfs_memory_level;
  const uint8_t* b = static_cast<const uint8_t*>(m);
  // The same packed voltage word as graphics level 0, at the same offset.
  EXPECT_EQ(be32_at(m, 0), 0x46A40E10u);
  EXPECT_EQ(be32_at(m, 4), 0u);
  EXPECT_EQ(be32_at(m, 8), 30000u);
  EXPECT_EQ(b[12], 1);   // stutter
  EXPECT_EQ(b[13], 1);
  EXPECT_EQ(b[14], 1);
  EXPECT_EQ(b[16], 0);
  EXPECT_EQ(b[17], 100);
  EXPECT_EQ(be16_at(m, 20), 31);
  EXPECT_EQ(b[22], 0);
}

TEST(DeduzuvTables, uvd_and_vce_boot_levels_share_one_smc_word) {
  // Zeroed first, so whatever the test does not set reads as 0.
  deduzuv10_dpm_table d{};
  d.uvd_boot_level = 2;
  d.vce_boot_level = 5;
  // The shift keeps the first two bytes of the word, 0x628 for UVD and 0x629 for VCE, here 0x0205.
  // Code that changes one level through the 32-bit word has to preserve the neighbouring byte.
  EXPECT_EQ(be32_at(&d, 0x628) >> 16, (2u << 8) | 5u);
  zorov_dpm_table z{};
  z.uvd_boot_level = 3;
  z.vce_boot_level = 1;
  // The same arrangement at another offset: bytes 0x670 and 0x671 give 0x0301.
  EXPECT_EQ(be32_at(&z, 0x670) >> 16, (3u << 8) | 1u);
}

TEST(DeduzuvTables, minimum_voltage_word_packs_vddc_vddci_and_phases) {
  // 0x0E10 stays in bits 0 to 14, 0x0D48 << 15 is 0x06A40000 and 1 << 30 is 0x40000000. Together
  // they make 0x46A40E10, the voltage word of the levels above.
  EXPECT_EQ(deduzuv10_min_voltage_word(0x0E10, 0x0D48, 1), 0x46A40E10u);
  // This call and the next two fill one field at a time with its largest value, to show that no
  // field spills into its neighbour: 15 bits, 15 bits and 2 bits.
  EXPECT_EQ(deduzuv10_min_voltage_word(0x7FFF, 0, 0), 0x7FFFu);
  EXPECT_EQ(deduzuv10_min_voltage_word(0, 0x7FFF, 0), 0x7FFFu << 15);
  EXPECT_EQ(deduzuv10_min_voltage_word(0, 0, 3), 3u << 30);
}

}  // namespace deduzuvtables

// --- Vuzera power-tune defaults ------------------------------------------------------

namespace vuzeratables {

using namespace orv::pk;

TEST(VuzeraTables, power_tune_defaults_follow_the_device_id) {
  // The known ids form two pairs: 0x6900 and 0x6903 share one set, 0x6901 and 0x6902 the other,
  // and they are told apart here by first_a, 167 or 183. An id outside these four gets the
  // fallback set and a warning.
  struct Case {
    uint16_t device;
    uint32_t gradient;
    uint16_t first_a, second_a, first_b, last_b;
    bool warns;
  } cases[] = {
      {0x6900, 0, 167, 0, 490, 0, false},
      {0x6903, 0, 167, 0, 490, 0, false},
      {0x6901, 0, 183, 0, 490, 0, false},
      {0x6902, 0, 183, 0, 490, 0, false},
      {0x6904, 0xB0000, 121, 595, 380, 692, true},
      {0x0000, 0xB0000, 121, 595, 380, 692, true},
  };
  for (const Case& c : cases) {
    const vuzera_power_tune_defaults* d = nullptr;
    // The lookup runs on the simulated machine so that its log lines are collected. The pointer is
    // used after the run has ended, which works because it refers to a table of constants and not
    // to anything the run created.
    const auto lines = pkt::on_machine([&] { d = vuzera_power_tune_defaults_for(c.device); });
    // An unknown id also gets a table, so callers receive a usable pointer in each of these cases.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->bapm_temp_gradient, c.gradient) << c.device;
    EXPECT_EQ(d->bapmti_r[0], c.first_a) << c.device;
    EXPECT_EQ(d->bapmti_r[1], c.second_a) << c.device;
    EXPECT_EQ(d->bapmti_rc[0], c.first_b) << c.device;
    EXPECT_EQ(d->bapmti_rc[14], c.last_b) << c.device;
    EXPECT_EQ(d->dte_ambient_temp_base, 45);
    EXPECT_EQ(d->svi_load_line_en, 1);
    EXPECT_EQ(d->tdc_waterfall_ctl, 5);
    int warned = 0;
    // Adds 1 for each matching line, so the check below also fails if the warning is printed
    // twice.
    for (const auto& l : lines) warned += l.find("zeduve: Unknown V.I. Device ID.") != std::string::npos;
    EXPECT_EQ(warned, c.warns ? 1 : 0) << c.device;
  }
}

}  // namespace vuzeratables

// --- Vivur offsets and defaults ------------------------------------------------------

namespace vivurtables {

using namespace orv::pk;

TEST(VivurTables, offsets_of_soft_registers_and_dpm_table_members) {
  // Offsets are in bytes. The UVD and VCE boot levels, at 0x6FC and 0x6FD, are single neighbouring
  // bytes, so neither can be written as a word of its own.
  struct Case {
    uint32_t type, member, offset;
  } cases[] = {
      {smum_type_soft_registers, smum_member_handshake_disables, 0x30},
      {smum_type_soft_registers, smum_member_voltage_change_timeout, 0x2C},
      {smum_type_soft_registers, smum_member_average_graphics_activity, 0x3C},
      {smum_type_soft_registers, smum_member_average_memory_activity, 0x40},
      {smum_type_soft_registers, smum_member_pre_vblank_gap, 0x0C},
      {smum_type_soft_registers, smum_member_vblank_timeout, 0x10},
      {smum_type_soft_registers, smum_member_ucode_load_status, 0x6C},
      {smum_type_soft_registers, smum_member_dram_log_addr_h, 0x50},
      {smum_type_soft_registers, smum_member_dram_log_addr_l, 0x54},
      {smum_type_soft_registers, smum_member_dram_log_phy_addr_h, 0x58},
      {smum_type_soft_registers, smum_member_dram_log_phy_addr_l, 0x5C},
      {smum_type_soft_registers, smum_member_dram_log_buff_size, 0x60},
      {smum_type_dpm_table, smum_member_uvd_boot_level, 0x6FC},
      {smum_type_dpm_table, smum_member_vce_boot_level, 0x6FD},
      {smum_type_dpm_table, smum_member_low_sclk_interrupt_threshold, 0x770},
      // Members a type does not have, and an unknown type.
      {smum_type_soft_registers, smum_member_uvd_boot_level, 0},
      {smum_type_dpm_table, smum_member_handshake_disables, 0},
      {2, smum_member_handshake_disables, 0},
  };
  // A pair the firmware does not have is answered 0 with a warning line.
  std::vector<uint32_t> got;
  const auto lines = pkt::on_machine([&] {
    for (const Case& c : cases) got.push_back(vivur_get_offsetof(c.type, c.member));
  });
  // Comes before the loop because the loop indexes cases with positions taken from got.
  ASSERT_EQ(got.size(), sizeof(cases) / sizeof(cases[0]));
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], cases[i].offset) << cases[i].type << "/" << cases[i].member;
  // One line for each of the three pairs that have no answer. The 0 returned for them is not an
  // offset of any listed member, so a caller can take 0 to mean that there is none.
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: can't get the offset of type 0 member 7"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: can't get the offset of type 1 member 0"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: can't get the offset of type 2 member 0"), 1);
}

TEST(VivurTables, boot_levels_share_a_word_with_uvd_most_significant) {
  vivur_smc_dpm_table t{};
  t.uvd_boot_level = 4;
  t.vce_boot_level = 2;
  t.acp_boot_level = 0;
  t.samu_boot_level = 0;
  // The whole word is compared, without a shift, so the ACP and SAMU levels in its two low bytes
  // must be 0 as well. Levels 4 and 2 give 0x04020000.
  EXPECT_EQ(deduzuvtables::be32_at(&t, 0x6FC), (4u << 24) | (2u << 16));
  EXPECT_EQ(vivur_power_tune_defaults.bapm_temp_gradient, 0xB0000u);
  EXPECT_EQ(vivur_power_tune_defaults.dte_ambient_temp_base, 45);
  EXPECT_EQ(vivur_power_tune_defaults.bapmti_r[14], 97);
  EXPECT_EQ(vivur_power_tune_defaults.bapmti_rc[14], 692);
}

}  // namespace vivurtables

// --- Duva offsets and built-in levels ------------------------------------------------

namespace duvatables {

using namespace orv::pk;
using deduzuvtables::be16_at;
using deduzuvtables::be32_at;

TEST(DuvaTables, dpm_table_members_and_shared_soft_registers) {
  EXPECT_EQ(duva_get_offsetof(smum_type_dpm_table, smum_member_uvd_boot_level), 0x5A8u);
  EXPECT_EQ(duva_get_offsetof(smum_type_dpm_table, smum_member_vce_boot_level), 0x5A9u);
  EXPECT_EQ(duva_get_offsetof(smum_type_dpm_table, smum_member_low_sclk_interrupt_threshold), 0x61Cu);
  // A member asked of the wrong table type gives 0. ucode_load_status belongs to the soft
  // registers, where the next check finds it at 0x6C.
  EXPECT_EQ(duva_get_offsetof(smum_type_dpm_table, smum_member_ucode_load_status), 0u);
  EXPECT_EQ(duva_get_offsetof(smum_type_soft_registers, smum_member_ucode_load_status), 0x6Cu);
  EXPECT_EQ(duva_get_offsetof(smum_type_soft_registers, smum_member_dram_log_buff_size), 0x60u);
  // The reverse case: this threshold belongs to the DPM table, at 0x61C, and has no soft register.
  EXPECT_EQ(duva_get_offsetof(smum_type_soft_registers, smum_member_low_sclk_interrupt_threshold), 0u);
  EXPECT_EQ(duva_get_offsetof(7, smum_member_handshake_disables), 0u);
}

TEST(DuvaTables, packed_voltage_word_holds_vddc_vddci_and_the_phase_flag) {
  // The arguments are the voltages times 4: 1150 becomes 4600 in bits 0 to 14, and 850 becomes
  // 3400 from bit 15 up. The flag is bit 30.
  EXPECT_EQ(duva_min_voltage_word(1150 * 4, 850 * 4, true), 4600u | (3400u << 15) | (1u << 30));
  // 975 * 4 is 0xF3C, 1000 * 4 is 0xFA0, which shifted by 15 is 0x07D00000, and the flag adds
  // 0x40000000. The result is the voltage word of graphics level 0 below.
  EXPECT_EQ(duva_min_voltage_word(975 * 4, 1000 * 4, true), 0x47D00F3Cu);
  // Two full 15-bit fields end at bit 29, so with the flag off the top two bits must stay clear.
  EXPECT_EQ(duva_min_voltage_word(0x7FFF, 0x7FFF, false) >> 30, 0u);
}

TEST(DuvaTables, avfs_graphics_levels_read_big_endian) {
  // Each row names its own level. Across the four samples the voltage word changes only in its low
  // field, from 0xF3C (975 * 4) at level 0 to 0x11F8 (1150 * 4) at level 7.
  struct Row {
    int level;
    uint32_t min_voltage, sclk, spll3, ss2;
    uint8_t pcie, deep_sleep, did, watermark;
  } rows[] = {
      {0, 0x47D00F3C, 30000, 0x10042000, 0x0C, 0, 3, 0x16, 0},
      {1, 0x47D00FA0, 40000, 0x10058000, 0x11, 1, 4, 0x16, 0},
      {4, 0x47D010CC, 65000, 0x1004E000, 0x0F, 1, 0, 0x0C, 0},
      {7, 0x47D011F8, 80000, 0x10060000, 0x12, 1, 0, 0x0C, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    const void* l = &duva_avfs_graphics_levels.level[r.level];
    const uint8_t* b = static_cast<const uint8_t*>(l);
    EXPECT_EQ(be32_at(l, 0), r.min_voltage);
    EXPECT_EQ(be32_at(l, 4), r.sclk);
    EXPECT_EQ(b[8], r.pcie);
    EXPECT_EQ(b[9], r.deep_sleep);
    EXPECT_EQ(be16_at(l, 10), 30);
    EXPECT_EQ(be32_at(l, 12), r.spll3);
    // The values at 16, 20, 28 and 32 are the same in all four samples, so they are written here
    // and not in the rows.
    EXPECT_EQ(be32_at(l, 16), 0x287u);
    EXPECT_EQ(be32_at(l, 20), 0x6821u);
    EXPECT_EQ(be32_at(l, 24), r.ss2);
    EXPECT_EQ(be32_at(l, 28), 0u);
    EXPECT_EQ(be32_at(l, 32), 0u);
    EXPECT_EQ(b[36], r.did);
    // Of the sampled levels only the top one, 7, has the watermark set.
    EXPECT_EQ(b[37], r.watermark);
    EXPECT_EQ(b[38], 1);
    EXPECT_EQ(b[39], 1);
    for (int i = 40; i < 44; ++i) EXPECT_EQ(b[i], 0) << i;
  }
}

}  // namespace duvatables
