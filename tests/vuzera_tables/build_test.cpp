// The Vuzera SMC table build on the bench: a whole table set from a small
// board, checked byte by byte where the firmware reads it (DPM table, ULV
// block, arbiter, MC register and fuse tables), the rules of the level
// builders, and the failures that end the build.
#include <gtest/gtest.h>

#include "tests/vuzera_tables/vuzera_tables_rig.h"

namespace vuzera_tables_test {

using namespace vuzera_rig;

// Builds once and then reads the result back from the bench's SMC RAM in table order. be16 and
// be32 read big-endian, the firmware's order, so a field whose byte swap is missing shows up as a
// wrong number. The log is captured around the whole body and checked at the end.
TEST(VuzeraTableBuild, a_whole_table_set_from_a_small_board) {
  auto lines = on_machine([&] {
    Bench rig(bios());
    board(rig);
    // Fatal, since every later check reads what this call uploaded.
    ASSERT_EQ(pk::vuzera_init_smc_table(&rig.h), 0);
    const Smc& s = rig.smc;
    // Turns an offset inside the DPM table into an SMC RAM address.
    auto at = [](u32 off) { return kDpm + off; };
    // The controller block is neither written nor uploaded; the upload ends
    // with the target TDP.
    for (auto& w : s.ind_writes) EXPECT_FALSE(w.first >= kDpm && w.first < kDpm + 108) << std::hex << w.first;
    // The word at 1476 holds the last two 16-bit fields, 1476 and 1478; the table ends at 1480.
    EXPECT_EQ(s.writes_to(kDpm + 1476).size(), 1u);
    EXPECT_TRUE(s.writes_to(kDpm + 1480).empty());
    EXPECT_EQ(s.be32(at(108)), 3u);   // DC transition, stepped VDDC, not GDDR5
    EXPECT_EQ(s.be32(at(112)), 0u);
    EXPECT_EQ(s.be32(at(128)), 3u);
    EXPECT_EQ(s.be32(at(132)), 2u);
    EXPECT_EQ(s.be32(at(136)), 2u);
    // VDDC entries with the CAC leakage record's voltages; no GPIO byte on SVI2.
    EXPECT_EQ(s.be16(at(140 + 8)), 1000 * 4);
    EXPECT_EQ(s.be16(at(140 + 8 + 2)), 1050 * 4);
    EXPECT_EQ(s.be16(at(140 + 8 + 4)), 950 * 4);
    EXPECT_EQ(s.ram[at(140 + 8 + 6)], 0);
    EXPECT_EQ(s.be16(at(204 + 8)), 850 * 4);
    EXPECT_EQ(s.ram[at(204 + 8 + 6)], 0x20);
    EXPECT_EQ(s.be16(at(236 + 8)), 1600 * 4);
    EXPECT_EQ(s.ram[at(236 + 8 + 6)], 8);
    EXPECT_EQ(s.ram[at(268)], 3);
    EXPECT_EQ(s.ram[at(269)], 2);
    EXPECT_EQ(s.ram[at(270)], 2);

    // Graphics level 1 (60000).
    const u32 g1 = at(kSclkLevel + 48);
    EXPECT_EQ(s.be32(g1), 1000u * 4);
    EXPECT_EQ(s.be32(g1 + 4), 1u);
    EXPECT_EQ(s.be32(g1 + 8), 60000u);
    EXPECT_EQ(s.ram[g1 + 12], 1);   // mask 0b11: PCIe levels 0, 1, 1
    EXPECT_EQ(s.ram[g1 + 13], 0);
    EXPECT_EQ(s.be16(g1 + 14), 30);
    EXPECT_EQ(s.be32(g1 + 16), kEngineFb | 0x10000000u);
    EXPECT_EQ(s.be32(g1 + 20), 0x4000u);
    EXPECT_EQ(s.be32(g1 + 24), 0x5000u);
    EXPECT_EQ(s.be32(g1 + 28), 0x6000u);
    EXPECT_EQ(s.ram[g1 + 40], 4);
    EXPECT_EQ(s.ram[g1 + 41], 0);
    EXPECT_EQ(s.ram[g1 + 42], 0);
    EXPECT_EQ(s.ram[g1 + 43], 1);
    EXPECT_EQ(s.ram[g1 + 44], 0);
    EXPECT_EQ(s.ram[g1 + 45], 5);
    // Byte 42 is set in the lowest level and byte 41 in the highest, level 2; the middle level
    // above has both clear.
    EXPECT_EQ(s.ram[at(kSclkLevel) + 42], 1);
    EXPECT_EQ(s.ram[at(kSclkLevel) + 12], 0);
    EXPECT_EQ(s.ram[at(kSclkLevel + 96) + 41], 1);
    EXPECT_EQ(s.ram[at(kSclkLevel + 96) + 12], 1);
    // The board has three engine clocks, so the fourth place stays zero; the enable mask has one
    // bit per clock, 0b111.
    EXPECT_EQ(s.be32(at(kSclkLevel + 144) + 8), 0u);
    EXPECT_EQ(rig.d->dpm_level_enable_mask.sclk_dpm_enable_mask, 0b111u);

    // Memory level 1 (80000, not GDDR5).
    const u32 m1 = at(kMclkLevel + 72);
    EXPECT_EQ(s.be32(m1), 1000u * 4);
    EXPECT_EQ(s.be32(m1 + 4), 1u);
    EXPECT_EQ(s.be32(m1 + 8), 850u * 4);
    EXPECT_EQ(s.be32(m1 + 12), 0u);
    EXPECT_EQ(s.be32(m1 + 16), 80000u);
    EXPECT_EQ(s.ram[m1 + 20], 0);
    EXPECT_EQ(s.ram[m1 + 24], 0);
    EXPECT_EQ(s.ram[m1 + 25], 15);
    EXPECT_EQ(s.ram[m1 + 26], 1);
    EXPECT_EQ(s.ram[m1 + 27], 0);
    EXPECT_EQ(s.ram[m1 + 29], 5);
    EXPECT_EQ(s.be16(m1 + 32), 16);
    EXPECT_EQ(s.ram[m1 + 34], 1);
    // Bits 20 to 27 are cleared and then filled with 9, and the rest of the register is kept:
    // 0x0090B000.
    EXPECT_EQ(s.be32(m1 + 36), (0xB000u & 0xF00FFFFFu) | 9u << 20);
    // The mask keeps nothing of 0xC000, so the three inserted fields make up the whole word:
    // 0x0DEFABC1.
    EXPECT_EQ(s.be32(m1 + 40), (0xC000u & 0xF000000Cu) | 0xDEFu << 16 | 0xABCu << 4 | 1u);
    EXPECT_EQ(s.be32(m1 + 44), 0xD000u);
    EXPECT_EQ(s.be32(m1 + 48), (0x9000u & ~7u) | 2u);
    EXPECT_EQ(s.be32(m1 + 52), 0xA000u);
    // 0x8000 with the low field set to 7 and bits 8 and 9 set gives 0x8307.
    EXPECT_EQ(s.be32(m1 + 56), (0x8000u & ~0x31Fu) | 7u | 0x300u);
    EXPECT_EQ(s.be32(m1 + 60), 0x07000000u);
    EXPECT_EQ(s.be32(m1 + 64), 0xE000u);
    EXPECT_EQ(s.be32(m1 + 68), 0xF000u);
    const u32 m0 = at(kMclkLevel);
    EXPECT_EQ(s.ram[m0 + 24], 1);
    EXPECT_EQ(s.ram[m0 + 25], 7);
    EXPECT_EQ(s.ram[m0 + 27], 1);
    EXPECT_EQ(s.be16(m0 + 32), 0x1F);
    // Byte 34 marks the highest memory level: 0 here, 1 in level 1 above.
    EXPECT_EQ(s.ram[m0 + 34], 0);
    EXPECT_EQ(s.be32(m0 + 8), 800u * 4);

    // Link levels, the boot entry included.
    EXPECT_EQ(s.ram[at(kPcieLevel + 16)], 2);
    EXPECT_EQ(s.ram[at(kPcieLevel + 32)], 1);
    EXPECT_EQ(s.ram[at(kPcieLevel + 32) + 1], pk::encode_pcie_lane_width(8));
    EXPECT_EQ(s.ram[at(kPcieLevel) + 2], 1);
    EXPECT_EQ(s.ram[at(kPcieLevel) + 3], 0x34);
    EXPECT_EQ(s.be32(at(kPcieLevel) + 4), 5u);
    EXPECT_EQ(s.be32(at(kPcieLevel) + 8), 30u);
    EXPECT_EQ(s.ram[at(kPcieLevel + 48) + 2], 0);

    // ACPI levels: the phase counts in host order.
    const u32 a0 = at(kSclkAcpi);
    EXPECT_EQ(s.be32(a0 + 4), 850u * 4);
    // Reading big-endian, a count of 1 left in host order appears as 0x01000000. The regular
    // levels swap theirs and read as 1, so a swap added here would change what is uploaded.
    EXPECT_EQ(s.be32(a0 + 8), 0x01000000u);
    EXPECT_EQ(s.be32(a0 + 12), 2700u);
    EXPECT_EQ(s.ram[a0 + 16], 4);
    // Bit 1 is cleared and bit 0 set, which makes 0x1001; the next word likewise replaces its low
    // nine bits and becomes 0x2004.
    EXPECT_EQ(s.be32(a0 + 20), (0x1000u & ~2u) | 1u);
    EXPECT_EQ(s.be32(a0 + 24), (0x2000u & ~0x1FFu) | 4u);
    EXPECT_EQ(s.be32(a0 + 28), 0x3000u);
    EXPECT_EQ(s.be32(a0 + 40), 0x6000u);
    const u32 ma = at(kMclkAcpi);
    EXPECT_EQ(s.be32(ma), 850u * 4);
    EXPECT_EQ(s.be32(ma + 4), 0x01000000u);
    EXPECT_EQ(s.be32(ma + 8), 800u * 4);
    EXPECT_EQ(s.be32(ma + 12), 1500u * 4);
    EXPECT_EQ(s.be32(ma + 16), 0u);
    EXPECT_EQ(s.ram[ma + 26], 0);
    EXPECT_EQ(s.ram[ma + 29], 100);
    EXPECT_EQ(s.be16(ma + 32), 16);
    // Bits 8 and 9, which the regular levels above set, are cleared here, and bits 16 and 17 are
    // set: 0x38000.
    EXPECT_EQ(s.be32(ma + 56), (0x8000u & ~0x300u) | 0x30000u);
    EXPECT_EQ(s.be32(ma + 60), 0x04000000u);   // without bits 24 and 25
    EXPECT_EQ(s.be32(ma + 36), 0xB000u);

    // Fixed words, boot levels, thermal and power-tune fields.
    EXPECT_EQ(s.be32(at(1216)), 0x4000u);
    EXPECT_EQ(s.ram[at(1348)], 1);
    for (u32 i = 1349; i < 1354; i++) EXPECT_EQ(s.ram[at(i)], 1) << i;
    // Temperatures are 8.8 fixed point: 90 degrees is 0x5A00.
    EXPECT_EQ(s.be16(at(1354)), 90 * 256);
    EXPECT_EQ(s.be16(at(1356)), 30 * 256);
    EXPECT_EQ(s.ram[at(1358)], 1);
    for (u32 i = 1359; i < 1362; i++) EXPECT_EQ(s.ram[at(i)], 1) << i;
    EXPECT_EQ(s.ram[at(1362)], 1);   // VDDCI not on SVI2
    EXPECT_EQ(s.ram[at(1368)], 2);
    EXPECT_EQ(s.ram[at(1369)], 1);
    EXPECT_EQ(s.ram[at(1372)], 1);
    EXPECT_EQ(s.ram[at(1375)], 17);
    EXPECT_EQ(s.be16(at(1388)), 167);
    EXPECT_EQ(s.be16(at(1388 + 6)), 181);
    EXPECT_EQ(s.be16(at(1418 + 28)), 0);
    EXPECT_EQ(s.be16(at(1418 + 24)), 683);
    EXPECT_EQ(s.ram[at(1448)], 45);
    EXPECT_EQ(s.ram[at(1450)], 90);
    EXPECT_EQ(s.ram[at(1451)], 8);
    EXPECT_EQ(s.be16(at(1452)), 1000 * 4);
    EXPECT_EQ(s.be16(at(1454)), 850 * 4);
    EXPECT_EQ(s.be16(at(1456)), 1600 * 4);
    EXPECT_EQ(s.be32(at(1460)), 0u);
    EXPECT_EQ(s.be32(at(1464)), 0u);
    // Thousandths turned into 8.8 fixed point: 150000 becomes 150 x 256 = 38400, which still fits
    // 16 bits.
    EXPECT_EQ(s.be16(at(1472)), 150000 * 256 / 1000);
    EXPECT_EQ(s.be16(at(1474)), 100 * 256);
    EXPECT_EQ(s.be16(at(1476)), 100 * 256);
    EXPECT_EQ(s.be16(at(1478)), 90 * 256);

    // ULV: (900 - 850) mV on SVI2 as a VID offset, the parameter word set.
    EXPECT_EQ(s.be16(kUlv + 8), 0);
    // 900 is the first leakage record's voltage. One VID step is 6.25 mV, so 50 mV makes 8 steps,
    // while the millivolt field above stays 0.
    EXPECT_EQ(s.ram[kUlv + 10], 50 * 100 / 625);
    EXPECT_EQ(s.ram[kUlv + 11], 1);
    EXPECT_EQ(s.writes_to(pk::ci_ixCG_ULV_PARAMETER), std::vector<u32>{0x40035});

    // The arbiter: rows of four MCLK entries.
    for (u32 i = 0; i < 3; i++)
      for (u32 j = 0; j < 2; j++) {
        // An entry is 12 bytes and a row 48, one row per engine clock. Only two of the four places
        // are used, so the third entry of row 0 and the whole of row 3 read as zero.
        const u32 e = kArb + (i * 4 + j) * 12;
        EXPECT_EQ(s.be32(e), 0x11223344u) << i << j;
        EXPECT_EQ(s.be32(e + 4), 0x55667788u) << i << j;
        EXPECT_EQ(s.ram[e + 8], 3) << i << j;
      }
    EXPECT_EQ(s.be32(kArb + 2 * 12), 0u);
    EXPECT_EQ(s.be32(kArb + 3 * 48), 0u);
    // The word at 380 is the last of eight such rows, so the unused ones are uploaded too.
    EXPECT_EQ(s.writes_to(kArb + 380).size(), 1u);

    // MC registers: the two changing registers, one data set per level.
    EXPECT_EQ(s.ram[kMcReg], 2);
    // Each register takes a pair of 16-bit addresses from + 4 on. With room for sixteen pairs the
    // data sets begin at + 68, each 64 bytes long, so register i of level n is at 68 + 64n + 4i.
    EXPECT_EQ(s.be16(kMcReg + 4), 0xA9B);
    EXPECT_EQ(s.be16(kMcReg + 6), 0xA28);
    EXPECT_EQ(s.be16(kMcReg + 8), 0x77);
    EXPECT_EQ(s.be16(kMcReg + 10), 0x78);
    EXPECT_EQ(s.be32(kMcReg + 68), 2u);
    EXPECT_EQ(s.be32(kMcReg + 72), 3u);
    EXPECT_EQ(s.be32(kMcReg + 68 + 64), 5u);
    EXPECT_EQ(s.be32(kMcReg + 72 + 64), 6u);
    EXPECT_EQ(s.be32(kMcReg + 76), 0u);
    EXPECT_EQ(s.be32(kMcReg + 68 + 128), 0u);   // no third level
    // Four data sets end at 324, so the word at 320 is the last of the table.
    EXPECT_EQ(s.writes_to(kMcReg + 320).size(), 1u);

    // Fuses.
    for (u32 i = 0; i < 3; i++) {
      const uint16_t v = uint16_t(900 + 100 * i);
      // The three leakage records are 900, 1000 and 1100, each with a partner 50 above and one 50
      // below. They fill three arrays of eight bytes, and place 3 stays zero.
      EXPECT_EQ(s.ram[kFuses + i], pk::convert_to_vid(uint16_t(v + 50))) << i;
      EXPECT_EQ(s.ram[kFuses + 8 + i], pk::convert_to_vid(uint16_t(v - 50))) << i;
      EXPECT_EQ(s.ram[kFuses + 16 + i], pk::convert_to_vid(v)) << i;
    }
    EXPECT_EQ(s.ram[kFuses + 16 + 3], 0);
    EXPECT_EQ(s.ram[kFuses + 24], 1);
    EXPECT_EQ(s.ram[kFuses + 25], 15);
    EXPECT_EQ(s.ram[kFuses + 26], 3);
    EXPECT_EQ(s.ram[kFuses + 27], 0);
    EXPECT_EQ(s.be16(kFuses + 28), 50 * 256);
    EXPECT_EQ(s.ram[kFuses + 30], 253);
    EXPECT_EQ(s.ram[kFuses + 31], 25);
    EXPECT_EQ(s.ram[kFuses + 32], 5);
    EXPECT_EQ(s.be16(kFuses + 80), 12 * 256);
    EXPECT_EQ(s.be16(kFuses + 82), 5 * 256);
    // The fuse table is 84 bytes: its last word is written and the one after it is not.
    EXPECT_EQ(s.writes_to(kFuses + 80).size(), 1u);
    EXPECT_TRUE(s.writes_to(kFuses + 84).empty());
  });
  EXPECT_EQ(count_lines(lines, "Unknown V.I. Device ID."), 0);
  EXPECT_EQ(count_lines(lines, "Failed"), 0);
}

}  // namespace vuzera_tables_test
