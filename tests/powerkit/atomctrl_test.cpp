// The video-BIOS power routines of both BIOS generations against images the
// fixtures build: data tables field by field, and command tables that check
// the parameter block they are given and answer with fixed outputs.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/pk_fixture.h"

namespace pk_atomctrl_test {

namespace pk = orv::pk;
namespace a = sim::atom;

// A command table that answers `out` when its parameter dwords equal
// `expect`; otherwise it reaches past the caller's block, which fails the run.
std::vector<uint8_t> answer(const std::vector<uint32_t>& expect, const std::vector<uint32_t>& out) {
  // Comparisons come first and outputs last because both use the same dwords: an output written
  // early would overwrite an input not yet checked.
  a::Code c;
  for (size_t i = 0; i < expect.size(); i++) {
    // Each expected dword gets its own compare and jump, so one differing dword is enough to reach
    // "bad" before any output is written.
    c.op(a::COMPARE, a::ps(uint8_t(i)), a::imm(expect[i]));
    c.jump(a::NOT_EQUAL, "bad");
  }
  for (size_t i = 0; i < out.size(); i++) c.move(a::ps(uint8_t(i)), a::imm(out[i]));
  c.eot();
  c.label("bad");
  // Dword 60 lies outside the block as long as both lists are shorter than that; a longer list
  // would turn this write into an ordinary one and the mismatch would pass unnoticed.
  c.move(a::ps(60), a::imm(0));
  c.eot();
  // Outputs replace inputs from dword 0 on, so the block must hold the longer of the two lists.
  // One dword in and three out give n = 3, a block of 12 bytes. The byte count is cast to 8 bits,
  // which limits a list to 63 dwords.
  const size_t n = std::max(expect.size(), out.size());
  return c.table(0, uint8_t(4 * n));
}

// Gives every Bios the same zeroed card record. It is static, so the pointer stays valid after the
// call and for as long as a parsed context may be in use.
orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

// A bare hardware manager whose device holds the image built from `img`.
struct Bios {
  // Declared ahead of the image, so the manager and its device are built first and destroyed last;
  // the constructor and destructor bodies both reach the device through it.
  pkt::Bare b;
  std::string image;
  explicit Bios(const a::Image& img, uint32_t chip = orv::CHIP_VIVUR) : b(orv::ZEDUVE_FAMILY_VI, chip) {
    // The built bytes are kept in the member, not in a temporary, because the context is parsed
    // from image.data() and is released only in the destructor.
    image = img.build();
    b.adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
  }
  // The body runs before the members are destroyed, so the context is released while the image it
  // was parsed from and the device that points to it still exist.
  ~Bios() { orv::zeduve_atom_destroy(b.adev->mode_info.atom_context); }
  pk::pp_hwmgr* hw() { return b.hw; }
};

// --- Memory-controller register tables --------------------------------------

struct McReg {
  uint16_t index;
  // The low nibble says where the register's data comes from: 4 takes the next value of the block,
  // 0 repeats the data of the register before it. The whole byte is also handed back as
  // uc_pre_reg_data, so 0x14 acts like 0x04 but is reported as 0x14.
  uint8_t pre;
};
// One data block: the settings of one memory module up to one memory clock. The module and clock
// share a dword when written, so the clock must fit in 24 bits.
struct McBlock {
  uint8_t module;
  uint32_t mclk;
  // Holds one value for each register that has its own, not one for each register: five registers
  // of which two have kind 4 need two values.
  std::vector<uint32_t> values;
};

// VRAM_Info with one memory clock patch table: the register index table
// (with its end mark) and the data blocks, closed by a zero word.
std::vector<uint8_t> vram_info(const std::vector<McReg>& regs, const std::vector<McBlock>& blocks,
                               uint16_t block_size, uint8_t modules = 2, uint8_t frev = 2) {
  // Offsets follow from one another: the patch table sits at byte 20, its 4-byte header is
  // followed by 3 bytes per register plus 3 for the end mark, then the blocks. Five registers give
  // an index of 18 bytes and data at 42; three blocks of 12 bytes and the closing word make 82
  // bytes in all.
  const uint32_t patch = 20, index_size = uint32_t(3 * (regs.size() + 1));
  const uint32_t data = patch + 4 + index_size;
  const uint32_t size = data + uint32_t(blocks.size()) * block_size + 4;
  a::DataTable t(frev, 1, uint16_t(size));
  t.u16(6, patch).u8(16, modules);
  // The reader finds the data blocks through the index size and steps between them by the block
  // size, so both must agree with what is written below.
  t.u16(patch, uint16_t(index_size)).u16(patch + 2, block_size);
  uint32_t at = patch + 4;
  for (const McReg& r : regs) {
    t.u16(at, r.index).u8(at + 2, r.pre);
    at += 3;
  }
  t.u16(at, 0xFFFF).u8(at + 2, 0xFF);   // end mark
  at = data;
  for (const McBlock& b : blocks) {
    // The module takes the top byte and the clock the rest: module 1 at 50000 becomes 0x0100C350.
    t.u32(at, uint32_t(b.module) << 24 | b.mclk);
    for (size_t i = 0; i < b.values.size(); i++) t.u32(at + 4 + 4 * uint32_t(i), b.values[i]);
    // Advances by the declared size, not by the number of values written. A block with more than
    // (block_size - 4) / 4 values would run into the next one, and a size of 0 puts the blocks on
    // top of each other.
    at += block_size;
  }
  t.u32(at, 0);
  return t.build();
}

// Three blocks are laid out for modules 0, 1 and 0. Asking for module 0 must step over the middle
// one and still return the other two in table order; asking for module 1 must return just the
// middle one. The block size of 12 is the header dword plus the two values that registers 1 and 4
// consume.
TEST(PkAtomctrl, the_mc_register_table_takes_the_blocks_of_its_module) {
  // Register 0 keeps what the caller had (nibble 0 at position 0), register
  // 1 has a value of its own, register 2 copies register 1, register 3 has
  // an unknown kind and is left alone, register 4 has its own value.
  const std::vector<McReg> regs = {{0x100, 0x00}, {0x101, 0x04}, {0x102, 0x00}, {0x103, 0x02}, {0x104, 0x14}};
  a::Image img;
  img.data_tables[pk::ATOMCTRL_VRAM_INFO] =
      vram_info(regs, {{0, 40000, {0x11, 0x22}}, {1, 50000, {0xEE, 0xFF}}, {0, 80000, {0x33, 0x44}}}, 12);
  pkt::on_machine([&] {
    Bios bios(img);
    pk::atomctrl_mc_reg_table t{};
    // 0x77 marks the two positions the parser has to leave alone, so a stray write of zero or of a
    // neighbour's value would show.
    for (auto& e : t.mc_reg_table_entry) e.mc_data[0] = e.mc_data[3] = 0x77;
    ASSERT_EQ(pk::atomctrl_init_mc_reg_table(bios.hw(), 0, &t), 0);
    // The field holds the number of registers read, 5 here; the end mark is not counted.
    EXPECT_EQ(t.last, 5);
    EXPECT_EQ(t.mc_reg_address[4].s1, 0x104);
    EXPECT_EQ(t.mc_reg_address[4].uc_pre_reg_data, 0x14);
    ASSERT_EQ(t.num_entries, 2);
    EXPECT_EQ(t.mc_reg_table_entry[0].mclk_max, 40000u);
    EXPECT_EQ(t.mc_reg_table_entry[1].mclk_max, 80000u);
    // Traced for the first block: position 0 keeps 0x77, 1 takes 0x11, 2 copies it from 1, 3 keeps
    // 0x77 and 4 takes 0x22. Position 4 gets the second value because neither the copy nor the
    // unknown kind uses one up.
    const uint32_t want0[5] = {0x77, 0x11, 0x11, 0x77, 0x22};
    const uint32_t want1[5] = {0x77, 0x33, 0x33, 0x77, 0x44};
    for (int i = 0; i < 5; i++) {
      EXPECT_EQ(t.mc_reg_table_entry[0].mc_data[i], want0[i]) << i;
      EXPECT_EQ(t.mc_reg_table_entry[1].mc_data[i], want1[i]) << i;
    }
    pk::atomctrl_mc_reg_table t1{};
    // The v2 routine reads the same image by the same rules; module 1 has a single block, and its
    // first value 0xEE lands at position 1.
    ASSERT_EQ(pk::atomctrl_init_mc_reg_table_v2(bios.hw(), 1, &t1), 0);
    ASSERT_EQ(t1.num_entries, 1);
    EXPECT_EQ(t1.mc_reg_table_entry[0].mc_data[1], 0xEEu);
  });
}

// Pairs of cases sit on either side of each limit: 32 registers and 20 blocks are accepted, one
// more of either is refused. The remaining cases damage one property of an otherwise good table,
// and each must end in -1 with one log line, not in a read or write past a bound.
TEST(PkAtomctrl, mc_register_tables_the_driver_refuses) {
  struct Case {
    const char* what;
    size_t regs;
    size_t blocks;            // of module 0
    bool zero_block_size;
    uint8_t modules, frev;
    int module;
    int rc;
    const char* line;
    uint32_t cut = 0;             // bytes taken off the table's end
    // Puts a block of module 1 where the zero word would follow the twentieth block of module 0.
    // The table is refused although module 0 alone stays within the limit.
    bool other_module_after = false;
  };
  const Case cases[] = {
      {"32 registers fit", 32, 1, false, 1, 2, 0, 0, nullptr},
      {"33 registers do not", 33, 1, false, 1, 2, 0, -1, "zeduve: Invalid VramInfo table."},
      {"twenty blocks fit", 1, 20, false, 1, 2, 0, 0, nullptr},
      {"twenty-one do not", 1, 21, false, 1, 2, 0, -1, "zeduve: Invalid VramInfo table."},
      {"module past the count", 1, 1, false, 1, 2, 1, -1, "zeduve: Invalid VramInfo table."},
      {"format revision 1", 1, 1, false, 1, 1, 0, -1, "zeduve: Invalid VramInfo table."},
      {"a zero block size", 1, 1, true, 1, 2, 0, -1, "zeduve: Invalid VramInfo table."},
      {"another module after twenty", 1, 20, false, 2, 2, 0, -1, "zeduve: Invalid VramInfo table.", 0, true},
      {"no end mark", 1, 2, false, 1, 2, 0, -1, "zeduve: Invalid VramInfo table.", 4},
      {"a value past the table", 1, 2, false, 1, 2, 0, -1, "zeduve: Invalid VramInfo table.", 8},
  };
  for (const Case& c : cases) {
    std::vector<McReg> regs;
    // Kind 4 throughout, so each block carries one value per register and its size is 4 + 4 *
    // regs.
    for (size_t i = 0; i < c.regs; i++) regs.push_back({uint16_t(0x200 + i), 0x04});
    std::vector<McBlock> blocks;
    for (size_t i = 0; i < c.blocks; i++) blocks.push_back({0, uint32_t(10000 * (i + 1)), std::vector<uint32_t>(c.regs, 5)});
    if (c.other_module_after) blocks.push_back({1, 90000, std::vector<uint32_t>(c.regs, 6)});
    a::Image img;
    auto t = vram_info(regs, blocks, uint16_t(4 + 4 * c.regs), c.modules, c.frev);
    // With a block size of 0 a walk over the blocks would stay on the first one for good, so it
    // has to be refused up front.
    if (c.zero_block_size) t[20 + 2] = t[20 + 3] = 0;   // the patch table's data block size
    // A cut of 4 removes just the closing zero word. In the case that cuts 8 there is one
    // register, so the value of the last block goes too. The size in bytes 0 and 1 is rewritten,
    // low byte first, so that the header states the shortened length and the reader has a true
    // bound to check against.
    if (c.cut) {
      t.resize(t.size() - c.cut);
      t[0] = uint8_t(t.size());
      t[1] = uint8_t(t.size() >> 8);
    }
    img.data_tables[pk::ATOMCTRL_VRAM_INFO] = t;
    // 99 is no expected result, so the check after the run also fails if the call was not reached.
    int rc = 99;
    auto lines = pkt::on_machine([&] {
      Bios bios(img);
      pk::atomctrl_mc_reg_table mt{};
      rc = pk::atomctrl_init_mc_reg_table(bios.hw(), uint8_t(c.module), &mt);
      // The entry count is compared on success only; for a refused table the contents of the
      // record are not part of what is tested.
      if (!rc) EXPECT_EQ(mt.num_entries, c.blocks) << c.what;
    });
    EXPECT_EQ(rc, c.rc) << c.what;
    if (c.line) EXPECT_EQ(pkt::count_lines(lines, c.line), 1) << c.what;
  }
  // A missing table is told apart from a malformed one: -22 and a message of its own, where the
  // cases above give -1.
  int rc = 0;
  auto lines = pkt::on_machine([&] {
    Bios bios{a::Image{}};
    pk::atomctrl_mc_reg_table mt{};
    rc = pk::atomctrl_init_mc_reg_table(bios.hw(), 0, &mt);
  });
  EXPECT_EQ(rc, -22);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Could not retrieve the VramInfo table!"), 1);
}

// --- Command-table routines ---------------------------------------------------

TEST(PkAtomctrl, command_tables_get_their_blocks_and_give_their_results) {
  // Each table accepts exactly one parameter block, so these calls test both directions: a field
  // packed at the wrong place ends in the "bad" branch, and a result unpacked from the wrong place
  // fails its comparison.
  a::Image img;
  // Engine PLL, VI form: 600 MHz engine clock in, dividers out.
  img.command_tables[pk::ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL] =
      answer({60000u | 1u << 24}, {59990u | 4u << 24, 0x0123u | 0x0456u << 16, 0x00030201u});
  // Memory clock parameters, SI form with strobe mode.
  img.command_tables[pk::ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS] =
      answer({125000u, 1u << 16}, {0x0ABCu | 0x0DEFu << 16, 0x07u | 0x02u << 8 | 0x1Du << 16 | 0x09u << 24});
  // No outputs here, so the table only checks its input: engine clock 30000 with 2 in the top
  // byte, then memory clock 125000. The 0 returned by the timing call below therefore means that
  // the block matched.
  img.command_tables[pk::ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS] = answer({30000u | 2u << 24, 125000u}, {});
  // The leakage id comes back in the upper half of the dword: 0x00420000 gives 0x42.
  img.command_tables[pk::ATOMCTRL_CMD_SET_VOLTAGE] = answer({8u << 8}, {0x00420000u});
  // The first dword packs type 1 in the low byte and the virtual voltage id 0xFF01 in the upper
  // half; the clock follows in the second. The answer is the voltage itself, 1150.
  img.command_tables[pk::ATOMCTRL_CMD_GET_VOLTAGE_INFO] = answer({1u | 9u << 8 | 0xFF01u << 16, 80000u}, {1150u});
  pkt::on_machine([&] {
    Bios bios(img);
    pk::atomctrl_sclk_dividers_vi d{};
    ASSERT_EQ(pk::atomctrl_compute_sclk_vi(bios.hw(), 60000, &d), 0);
    // The first output dword is shared: the clock really reached, 59990, in the low 24 bits and
    // the post divider 4 in the top byte.
    EXPECT_EQ(d.real_clock, 59990u);
    EXPECT_EQ(d.pll_post_divider, 4u);
    // The table returns the two parts of the feedback divider as 16-bit halves; the driver moves
    // the upper one from bit 16 down to bit 14 when it joins them.
    EXPECT_EQ(d.ul_fb_div, 0x0123u | 0x0456u << 14);
    // The third output dword, 0x00030201, is taken apart by bytes from the low end: 1, 2 and 3.
    EXPECT_EQ(d.uc_pll_ref_div, 1);
    EXPECT_EQ(d.uc_pll_post_div, 2);
    EXPECT_EQ(d.uc_pll_cntl_flag, 3);
    // The DFS form sends the default-clock flag: the table sees another block.
    pk::atomctrl_sclk_dividers_vi dfs{};
    EXPECT_NE(pk::atomctrl_compute_dfs_vi(bios.hw(), 60000, &dfs), 0);
    // A failed call must not copy the parameter block into the record, so the zeroed clock is
    // still zero.
    EXPECT_EQ(dfs.real_clock, 0u);

    pk::atomctrl_mpll_params m{};
    ASSERT_EQ(pk::atomctrl_compute_mpll_si(bios.hw(), 125000, &m, true), 0);
    // The halves of the first output dword change places: 0x0DEF from the upper half becomes the
    // low 12 bits, and 0x0ABC from the lower half is moved up to bit 12.
    EXPECT_EQ(m.mpll_fb_divider, 0x0DEFu | 0x0ABCu << 12);
    // The second output dword is read by bytes from the low end: 7 for the DLL speed, 2 for the
    // post divider, the flags 0x1D, and 9 for the bandwidth control.
    EXPECT_EQ(m.dll_speed, 7u);
    EXPECT_EQ(m.mpll_post_divider, 2u);
    EXPECT_EQ(m.vco_mode, 1u);     // flags 0x1D: VCO mode 1, bypass, QDR, half rate
    EXPECT_EQ(m.yclk_sel, 1u);
    EXPECT_EQ(m.qdr, 1u);
    EXPECT_EQ(m.half_rate, 1u);
    EXPECT_EQ(m.bw_ctrl, 9u);

    EXPECT_EQ(pk::atomctrl_program_dram_timings(bios.hw(), 30000, 125000), 0);
    uint16_t id = 0;
    EXPECT_EQ(pk::atomctrl_read_leakage_id(bios.hw(), &id), 0);
    EXPECT_EQ(id, 0x42);
    uint16_t v = 0;
    EXPECT_EQ(pk::atomctrl_evv_voltage_on_sclk(bios.hw(), 1, 80000, 0xFF01, &v), 0);
    EXPECT_EQ(v, 1150);
  });
}

TEST(PkAtomctrl, a_failed_command_table_leaves_the_records_as_they_were) {
  // An image with no command tables makes every routine here fail. Two conventions are pinned
  // down: the divider records keep the values they were seeded with, while the two single-value
  // outputs, the voltage and the efuse bits, are set to 0. Callers that ignore the return code see
  // different things in the two cases.
  pkt::on_machine([&] {
    Bios bios{a::Image{}};
    pk::atomctrl_sclk_dividers_apu apu{7, 8};
    EXPECT_NE(pk::atomctrl_compute_sclk_apu(bios.hw(), 30000, &apu), 0);
    EXPECT_EQ(apu.pll_post_divider, 7u);
    EXPECT_EQ(apu.real_clock, 8u);
    pk::atomctrl_mpll_params m{};
    m.mpll_post_divider = 5;
    EXPECT_NE(pk::atomctrl_compute_mpll_vi(bios.hw(), 30000, &m), 0);
    EXPECT_EQ(m.mpll_post_divider, 5u);
    uint16_t v = 9;
    EXPECT_NE(pk::atomctrl_evv_voltage_on_sclk(bios.hw(), 1, 1, 1, &v), 0);
    EXPECT_EQ(v, 0);   // this one reports 0 on failure
    uint32_t e = 9;
    EXPECT_NE(pk::atomctrl_read_efuse(bios.hw(), 0, 3, &e), 0);
    EXPECT_EQ(e, 0u);
  });
}

TEST(PkAtomctrl, efuse_reads_send_the_dword_shift_and_length_and_keep_the_masked_bits) {
  struct Case {
    // First and last bit of the range, both inclusive, counted from the start of the efuse space.
    uint16_t first, last;
    uint32_t block;   // what the table must receive
    uint32_t want;
  };
  // Bits 40 to 47 lie in dword 1, so the block holds byte address 4, shift 40 % 32 = 8 and length
  // 8. The table answers with the same dword each time and the driver only masks it to the length:
  // 0xF0E1D2C3 & 0xFF is 0xC3. The full 32-bit read needs care, since shifting a 32-bit 1 by 32 to
  // build the mask is undefined in C++.
  const Case cases[] = {
      {0, 31, 0u | 0u << 16 | 32u << 24, 0xF0E1D2C3u},
      {40, 47, 4u | 8u << 16 | 8u << 24, 0xC3u},
      {63, 63, 4u | 31u << 16 | 1u << 24, 0x1u},
      {70, 73, 8u | 6u << 16 | 4u << 24, 0x3u},
  };
  for (const Case& c : cases) {
    a::Image img;
    img.command_tables[pk::ATOMCTRL_CMD_READ_EFUSE] = answer({c.block}, {0xF0E1D2C3u});
    uint32_t value = 0;
    int rc = -1;
    pkt::on_machine([&] {
      Bios bios(img);
      rc = pk::atomctrl_read_efuse(bios.hw(), c.first, c.last, &value);
    });
    EXPECT_EQ(rc, 0) << c.first;
    EXPECT_EQ(value, c.want) << c.first << ".." << c.last;
  }
  // A range that runs backwards or is wider than one read is refused.
  pkt::on_machine([&] {
    Bios bios{a::Image{}};
    uint32_t v = 1;
    // The range 9..8 is reversed, and 0..32 includes both ends and so spans 33 bits.
    EXPECT_EQ(pk::atomctrl_read_efuse(bios.hw(), 9, 8, &v), -22);
    EXPECT_EQ(pk::atomctrl_read_efuse(bios.hw(), 0, 32, &v), -22);
    // The output is cleared even when the arguments are refused, just as it is when the command
    // table is missing.
    EXPECT_EQ(v, 0u);
  });
}

// The caller passes only a virtual voltage id; the routine has to look up the matching clock in
// the dependency table and send both. The command table accepts nothing but id 0xFF02 with clock
// 70000, which proves which record was used.
TEST(PkAtomctrl, evv_voltage_takes_the_clock_of_the_dependency_record) {
  a::Image img;
  img.command_tables[pk::ATOMCTRL_CMD_GET_VOLTAGE_INFO] = answer({1u | 9u << 8 | 0xFF02u << 16, 70000u}, {900u});
  pkt::on_machine([&] {
    Bios bios(img);
    // The table type already has room for one record, so space for two more gives the three
    // entries filled in below.
    auto* dep = static_cast<pk::phm_clock_voltage_dependency_table*>(
        calloc(1, sizeof(pk::phm_clock_voltage_dependency_table) + 2 * sizeof(pk::phm_clock_voltage_dependency_record)));
    dep->count = 3;
    dep->entries[0] = {30000, 0xFF01};
    dep->entries[1] = {70000, 0xFF02};
    // A second record with the same id and a higher clock: the first match must win, or the
    // command table would receive 90000 and reject the block.
    dep->entries[2] = {90000, 0xFF02};
    bios.hw()->vddc_dependency_on_sclk = dep;
    uint16_t v = 5;
    // An id found in no record stops the routine before the command table runs. The output keeps
    // its 5 here, unlike a failed table call, which sets it to 0.
    EXPECT_EQ(pk::atomctrl_evv_voltage(bios.hw(), 0xFF03, &v), -22);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(pk::atomctrl_evv_voltage(bios.hw(), 0xFF02, &v), 0);
    EXPECT_EQ(v, 900);
    // Clearing the pointer tests the case of no dependency table, and also leaves the manager
    // without a reference to the memory freed right after.
    bios.hw()->vddc_dependency_on_sclk = nullptr;
    EXPECT_EQ(pk::atomctrl_evv_voltage(bios.hw(), 0xFF02, &v), -22);
    free(dep);
  });
}

// --- Data tables ----------------------------------------------------------------

TEST(PkAtomctrl, spread_spectrum_takes_the_first_entry_of_its_kind_covering_the_clock) {
  auto ss_table = [](uint8_t frev, uint8_t crev) {
    // A 4-byte header and four entries of 12 bytes. Kind 1 serves the memory clock and kind 2 the
    // engine clock; they are interleaved with rising ranges, so a search that ignores the kind
    // would stop at the wrong entry.
    a::DataTable t(frev, crev, 4 + 4 * 12);
    // {range, percent, rate, kind, mode}
    const uint32_t e[4][5] = {{50000, 10, 3000, 2, 0}, {100000, 20, 4000, 1, 1}, {200000, 30, 5000, 1, 0}, {300000, 40, 6000, 2, 1}};
    for (uint32_t i = 0; i < 4; i++)
      t.u32(4 + 12 * i, e[i][0]).u16(8 + 12 * i, uint16_t(e[i][1])).u16(10 + 12 * i, uint16_t(e[i][2]))
          .u8(12 + 12 * i, uint8_t(e[i][3])).u8(13 + 12 * i, uint8_t(e[i][4]));
    return t.build();
  };
  struct Case {
    uint8_t frev, crev;
    bool memory;
    uint32_t clock;
    int rc;
    uint32_t pct, rate, mode;
  };
  // A range includes its upper end: engine clock 50000 takes the first entry, while 50001 skips
  // the two memory entries and takes the one reaching 300000. Memory clock 200001 is beyond its
  // last entry and gives 1 with a zeroed record. Revision 2.1 returns the rate as stored; 2.2 and
  // 3.1 divide it by 100, so 4000 becomes 40. For 0x42, the low six bits are 2, which makes it
  // revision 2.2.
  const Case cases[] = {
      {2, 1, true, 90000, 0, 20, 4000, 1},   {2, 2, true, 90000, 0, 20, 40, 1},
      {3, 1, true, 150000, 0, 30, 50, 0},    {2, 1, false, 50000, 0, 10, 3000, 0},
      {2, 1, false, 50001, 0, 40, 6000, 1},  {2, 1, true, 200001, 1, 0, 0, 0},
      {0x42, 0x42, true, 90000, 0, 20, 40, 1},   // revisions are read in their low six bits
  };
  for (const Case& c : cases) {
    a::Image img;
    img.data_tables[pk::ATOMCTRL_ASIC_INTERNAL_SS] = ss_table(c.frev, c.crev);
    pkt::on_machine([&] {
      Bios bios(img);
      EXPECT_TRUE(pk::atomctrl_has_internal_ss(bios.hw()));
      // The nines make sure that the zeros expected after a failed search were really written.
      pk::atomctrl_ss_info ss{9, 9, 9};
      const int rc = c.memory ? pk::atomctrl_memory_clock_ss(bios.hw(), c.clock, &ss)
                              : pk::atomctrl_engine_clock_ss(bios.hw(), c.clock, &ss);
      EXPECT_EQ(rc, c.rc) << c.clock;
      EXPECT_EQ(ss.speed_spectrum_percentage, c.pct) << c.clock;
      EXPECT_EQ(ss.speed_spectrum_rate, c.rate) << c.clock;
      EXPECT_EQ(ss.speed_spectrum_mode, c.mode) << c.clock;
    });
  }
  pkt::on_machine([&] {
    Bios bios{a::Image{}};
    pk::atomctrl_ss_info ss{9, 9, 9};
    EXPECT_FALSE(pk::atomctrl_has_internal_ss(bios.hw()));
    EXPECT_EQ(pk::atomctrl_memory_clock_ss(bios.hw(), 1, &ss), -1);
    EXPECT_EQ(ss.speed_spectrum_percentage, 0u);
  });
}

TEST(PkAtomctrl, reference_clocks_by_firmware_info_revision) {
  struct Case {
    bool table;
    uint8_t frev;
    uint16_t size;
    uint32_t ref, mpll;
  };
  // Without a table both clocks fall back to 2700. The memory PLL has a reference of its own at
  // offset 84, but it is used only with format revision 2 and a table that is long enough: at 91
  // bytes, or with revision 1, the value at offset 82 serves for both.
  const Case cases[] = {{false, 2, 92, 2700, 2700}, {true, 2, 92, 10000, 12000}, {true, 2, 91, 10000, 10000},
                        {true, 1, 92, 10000, 10000}};
  for (const Case& c : cases) {
    a::Image img;
    if (c.table) img.data_tables[pk::ATOMCTRL_FIRMWARE_INFO] = a::DataTable(c.frev, 1, c.size).u16(82, 10000).u16(84, 12000).build();
    pkt::on_machine([&] {
      Bios bios(img);
      EXPECT_EQ(pk::atomctrl_reference_clock(bios.hw()), c.ref);
      EXPECT_EQ(pk::atomctrl_mpll_reference_clock(bios.hw()), c.mpll) << int(c.frev) << " " << c.size;
    });
  }
}

// A voltage object table: a GPIO lookup object of `gpio_entries` entries for
// VDDC, an SVI2 object for VDDCI with byte 4 `svi2_b4`, and an object of
// `extra_mode` for MVDDC.
std::vector<uint8_t> voltage_objects(uint32_t gpio_entries, uint8_t svi2_b4 = 0x25, uint8_t extra_mode = 3) {
  // A lookup object is 12 bytes of header and 6 per entry. With three entries it takes 30 bytes,
  // and the whole table 4 + 4 + 30 + 12 + 8 = 58.
  const uint32_t gpio_size = 12 + 6 * gpio_entries;
  const uint32_t size = 4 + 4 + gpio_size + 12 + 8;
  a::DataTable t(3, 1, uint16_t(size));
  uint32_t at = 4;
  // An object of its header alone comes first: the walk steps over it.
  t.u8(at, pk::VOLTAGE_TYPE_MVDDQ).u8(at + 1, 5).u16(at + 2, 4);
  // The first object is 4 bytes long, so the GPIO object starts at byte 8 whatever its entry
  // count. The test of refused tables relies on that offset when it damages the object.
  at += 4;
  t.u8(at, pk::VOLTAGE_TYPE_VDDC).u8(at + 1, pk::VOLTAGE_OBJ_GPIO_LUT).u16(at + 2, uint16_t(gpio_size));
  // Byte 5 is the entry count, byte 6 the phase delay and the dword at 8 the GPIO mask. The count
  // is stored apart from the object's size, so the reader has two figures that can disagree.
  t.u8(at + 5, uint8_t(gpio_entries)).u8(at + 6, 3).u32(at + 8, 0x00F0);
  // Each entry is a dword of pin states followed by a 16-bit voltage: entry 2 holds 0x20 and 800 +
  // 2 * 25 = 850.
  for (uint32_t i = 0; i < gpio_entries; i++) t.u32(at + 12 + 6 * i, 0x10 * i).u16(at + 16 + 6 * i, uint16_t(800 + 25 * i));
  at += gpio_size;
  t.u8(at, pk::VOLTAGE_TYPE_VDDCI).u8(at + 1, pk::VOLTAGE_OBJ_SVID2).u16(at + 2, 12);
  // Both generations read this object, but differently. The older routine takes bytes 4 and 5 as
  // one load-line word, 0x1225, and bytes 6 and 7 as two pin ids; the newer one takes the
  // power-state enable bits from byte 4 and the step, offset and slope from bytes 7 to 9. Changing
  // a byte here affects the tests of both.
  t.u8(at + 4, svi2_b4).u8(at + 5, 0x12).u8(at + 6, 0x01).u8(at + 7, 0x02).u8(at + 8, 0x03).u8(at + 9, 0x04);
  at += 12;
  t.u8(at, pk::VOLTAGE_TYPE_MVDDC).u8(at + 1, extra_mode).u16(at + 2, 8);
  return t.build();
}

TEST(PkAtomctrl, voltage_objects_of_the_legacy_table) {
  a::Image img;
  img.data_tables[pk::ATOMCTRL_VOLTAGE_OBJECT_INFO] = voltage_objects(3);
  pkt::on_machine([&] {
    Bios bios(img);
    EXPECT_TRUE(pk::atomctrl_is_voltage_controlled_by_gpio_v3(bios.hw(), pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_GPIO_LUT));
    EXPECT_FALSE(pk::atomctrl_is_voltage_controlled_by_gpio_v3(bios.hw(), pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_SVID2));
    // In spite of its name, the routine reports whether an object with this type and this mode
    // exists; mode 3 is not the GPIO lookup, and it still answers true.
    EXPECT_TRUE(pk::atomctrl_is_voltage_controlled_by_gpio_v3(bios.hw(), pk::VOLTAGE_TYPE_MVDDC, 3));
    pk::atomctrl_voltage_table vt{};
    ASSERT_EQ(pk::atomctrl_get_voltage_table_v3(bios.hw(), pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_GPIO_LUT, &vt), 0);
    EXPECT_EQ(vt.count, 3u);
    EXPECT_EQ(vt.mask_low, 0xF0u);
    EXPECT_EQ(vt.phase_delay, 3u);
    EXPECT_EQ(vt.entries[2].value, 850);
    EXPECT_EQ(vt.entries[2].smio_low, 0x20u);
    // The table does have an MVDDQ object, but with mode 5: type and mode must both match, or the
    // lookup fails.
    EXPECT_EQ(pk::atomctrl_get_voltage_table_v3(bios.hw(), pk::VOLTAGE_TYPE_MVDDQ, pk::VOLTAGE_OBJ_GPIO_LUT, &vt), -1);
    uint8_t svd = 0, svc = 0;
    uint16_t load_line = 0;
    ASSERT_EQ(pk::atomctrl_get_svi2_info(bios.hw(), pk::VOLTAGE_TYPE_VDDCI, &svd, &svc, &load_line), 0);
    EXPECT_EQ(load_line, 0x1225);
    EXPECT_EQ(svd, 1);
    EXPECT_EQ(svc, 2);
    svd = 7;
    // VDDC has a GPIO object only, so there is nothing to read from; the outputs are left as they
    // were, as the 7 shows.
    EXPECT_EQ(pk::atomctrl_get_svi2_info(bios.hw(), pk::VOLTAGE_TYPE_VDDC, &svd, &svc, &load_line), -22);
    EXPECT_EQ(svd, 7);
  });
}

TEST(PkAtomctrl, thirty_two_voltage_entries_fit_both_tables) {
  a::Image img;
  img.data_tables[pk::ATOMCTRL_VOLTAGE_OBJECT_INFO] = voltage_objects(32);
  pkt::on_machine([&] {
    Bios bios(img);
    pk::atomctrl_voltage_table vt{};
    ASSERT_EQ(pk::atomctrl_get_voltage_table_v3(bios.hw(), pk::VOLTAGE_TYPE_VDDC, 0, &vt), 0);
    EXPECT_EQ(vt.count, 32u);
    // The last entry is the one that would be lost or written out of bounds if the limit were off
    // by one: 800 + 25 * 31 = 1575.
    EXPECT_EQ(vt.entries[31].value, 800 + 25 * 31);
    // The newer routine finds the table that was stored under the older name, so both names stand
    // for the same slot of the image. Its record must hold 32 entries as well.
    pk::pp_atomfwctrl_voltage_table v4{};
    ASSERT_EQ(pk::pp_atomfwctrl_get_voltage_table_v4(bios.hw(), pk::VOLTAGE_TYPE_VDDC, 0, &v4), 0);
    EXPECT_EQ(v4.count, 32u);
    EXPECT_EQ(v4.entries[31].smio_low, 0x10u * 31);
    // VDDCI is present as an SVI2 object only, so a search for mode 0, the GPIO lookup, finds
    // nothing.
    EXPECT_EQ(pk::pp_atomfwctrl_get_voltage_table_v4(bios.hw(), pk::VOLTAGE_TYPE_VDDCI, 0, &v4), -1);
    Bios none{a::Image{}};
    EXPECT_EQ(pk::pp_atomfwctrl_get_voltage_table_v4(none.hw(), pk::VOLTAGE_TYPE_VDDC, 0, &v4), -1);
  });
}

TEST(PkAtomctrl, voltage_tables_the_driver_refuses) {
  a::Image too_many;
  too_many.data_tables[pk::ATOMCTRL_VOLTAGE_OBJECT_INFO] = voltage_objects(33);
  a::Image short_object;
  auto t = voltage_objects(4);
  // Four entries make an object of 36 bytes, while nine would need 66. Trusting the count would
  // read the following objects as voltages.
  t[8 + 5] = 9;   // nine entries claimed in an object of four
  short_object.data_tables[pk::ATOMCTRL_VOLTAGE_OBJECT_INFO] = t;
  a::Image endless;
  auto z = voltage_objects(2);
  z[8 + 2] = z[8 + 3] = 0;   // an object of size 0 cannot advance the walk
  endless.data_tables[pk::ATOMCTRL_VOLTAGE_OBJECT_INFO] = z;
  auto lines = pkt::on_machine([&] {
    pk::atomctrl_voltage_table vt{};
    {
      Bios bios(too_many);
      EXPECT_EQ(pk::atomctrl_get_voltage_table_v3(bios.hw(), pk::VOLTAGE_TYPE_VDDC, 0, &vt), -1);
    }
    {
      Bios bios(short_object);
      EXPECT_EQ(pk::atomctrl_get_voltage_table_v3(bios.hw(), pk::VOLTAGE_TYPE_VDDC, 0, &vt), -1);
    }
    {
      Bios bios(endless);
      // The object asked for lies behind the one of size 0, so the walk has to give up and report
      // false instead of looping.
      EXPECT_FALSE(pk::atomctrl_is_voltage_controlled_by_gpio_v3(bios.hw(), pk::VOLTAGE_TYPE_VDDCI, pk::VOLTAGE_OBJ_SVID2));
    }
    Bios none{a::Image{}};
    EXPECT_FALSE(pk::atomctrl_is_voltage_controlled_by_gpio_v3(none.hw(), 1, 0));
    EXPECT_EQ(pk::atomctrl_get_voltage_table_v3(none.hw(), 1, 0, &vt), -1);
    uint8_t s1, s2;
    uint16_t ll;
    EXPECT_EQ(pk::atomctrl_get_svi2_info(none.hw(), 1, &s1, &s2, &ll), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Too many voltage entries!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Invalid voltage object in BIOS."), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Could not find Voltage Table in BIOS."), 3);
}

TEST(PkAtomctrl, gpio_pins_and_board_facts) {
  a::Image img;
  // Three entries of 4 bytes follow the header: a 16-bit register index, the bit shift and the pin
  // id that the lookup searches for.
  img.data_tables[pk::ATOMCTRL_GPIO_PIN_LUT] =
      a::DataTable(1, 1, 4 + 3 * 4).u16(4, 0x1234).u8(6, 5).u8(7, 17).u16(8, 0x5678).u8(10, 9).u8(11, 18)
          .u16(12, 0x9ABC).u8(14, 2).u8(15, 18).build();
  a::DataTable smu(1, 1, 12 + 3 * 12);
  // Byte 4 declares the number of clock ranges and byte 6 is the shared-rail flag.
  smu.u8(4, 3).u8(6, 1);
  // The ranges start at byte 12 and take 12 bytes each. Every field has its own base number, so
  // index 1 reads as 2, 5, 101, 201 and 301, and swapped fields would show.
  for (uint32_t i = 0; i < 3; i++)
    smu.u8(12 + 12 * i, uint8_t(i + 1)).u8(13 + 12 * i, uint8_t(i + 4)).u16(14 + 12 * i, uint16_t(100 + i))
        .u16(16 + 12 * i, uint16_t(200 + i)).u16(18 + 12 * i, uint16_t(300 + i));
  img.data_tables[pk::ATOMCTRL_SMU_INFO] = smu.build();
  a::DataTable gfx(2, 1, 40 + 24 * 4);
  // Offset 12 holds the leakage threshold; offsets 14 and 16 both point to byte 40, where the 24
  // leakage dwords are stored.
  gfx.u16(12, 0x64).u16(14, 40).u16(16, 40);
  for (uint32_t i = 0; i < 24; i++) gfx.u32(40 + 4 * i, 0xD1D70000u + i);
  img.data_tables[pk::ATOMCTRL_GFX_INFO] = gfx.build();
  pkt::on_machine([&] {
    Bios bios(img);
    pk::atomctrl_gpio_pin pin{};
    ASSERT_TRUE(pk::atomctrl_get_pp_assign_pin(bios.hw(), 18, &pin));
    EXPECT_EQ(pin.us_gpio_pin_aindex, 0x5678);   // the first entry of the id
    EXPECT_EQ(pin.uc_gpio_pin_bit_shift, 9);
    EXPECT_FALSE(pk::atomctrl_get_pp_assign_pin(bios.hw(), 19, &pin));

    // The table declares three ranges; a caller with room for two gets two.
    pk::atomctrl_sclk_range_entry r[3] = {};
    // A mark beyond the two elements the call is told about: the caller's limit must hold even
    // though the table has a third range to give.
    r[2].ucVco_setting = 0xEE;
    ASSERT_EQ(pk::atomctrl_read_sclk_range_table(bios.hw(), r, 2), 0);
    EXPECT_EQ(r[1].ucVco_setting, 2);
    EXPECT_EQ(r[1].ucPostdiv, 5);
    EXPECT_EQ(r[1].usFcw_pcc, 101);
    EXPECT_EQ(r[1].usFcw_trans_upper, 201);
    EXPECT_EQ(r[1].usRcw_trans_lower, 301);
    EXPECT_EQ(r[2].ucVco_setting, 0xEE);
    // Room for more than the table declares: the rest is left alone.
    pk::atomctrl_sclk_range_entry r5[5] = {};
    r5[3].ucVco_setting = 0xEE;
    ASSERT_EQ(pk::atomctrl_read_sclk_range_table(bios.hw(), r5, 5), 0);
    EXPECT_EQ(r5[2].ucVco_setting, 3);
    EXPECT_EQ(r5[3].ucVco_setting, 0xEE);
    uint8_t rail = 0;
    EXPECT_EQ(pk::atomctrl_read_shared_rail(bios.hw(), &rail), 0);
    EXPECT_EQ(rail, 1);

    pk::atomctrl_edc_hilo_offsets o{};
    ASSERT_EQ(pk::atomctrl_read_edc_hilo_offsets(bios.hw(), &o), 0);
    EXPECT_EQ(o.leakage_threshold, 0x64);
    uint32_t didt[24] = {};
    // The position of the dwords is not fixed: it is read from the table by the call before and
    // passed on here, so the two calls belong in this order.
    ASSERT_EQ(pk::atomctrl_read_edc_leakage_table(bios.hw(), didt, o.edc_didt_lo_offset), 0);
    EXPECT_EQ(didt[0], 0xD1D70000u);
    EXPECT_EQ(didt[23], 0xD1D70017u);
  });
  uint8_t rail = 0;
  auto lines = pkt::on_machine([&] {
    Bios none{a::Image{}};
    pk::atomctrl_gpio_pin pin{};
    EXPECT_FALSE(pk::atomctrl_get_pp_assign_pin(none.hw(), 18, &pin));
    pk::atomctrl_sclk_range_entry r[1];
    // The routines do not share one code for a missing table: -22 here, -1 for the shared rail and
    // -2 for both leakage reads. Callers may compare against these, so they are fixed one by one.
    EXPECT_EQ(pk::atomctrl_read_sclk_range_table(none.hw(), r, 1), -22);
    EXPECT_EQ(pk::atomctrl_read_shared_rail(none.hw(), &rail), -1);
    pk::atomctrl_edc_hilo_offsets o{};
    EXPECT_EQ(pk::atomctrl_read_edc_hilo_offsets(none.hw(), &o), -2);
    uint32_t didt[24];
    EXPECT_EQ(pk::atomctrl_read_edc_leakage_table(none.hw(), didt, 0), -2);
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Error retrieving BIOS Table Address!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: Could not find GPIO lookup Table in BIOS."), 1);
}

// ASIC_ProfilingInfo with the leakage arrays: 2 bins, 2 VDDC ids, 1 VDDCI id.
std::vector<uint8_t> leakage_table(uint8_t frev = 2, uint8_t crev = 1) {
  a::DataTable t(frev, crev, 80);
  // Each array is reached through an offset in the header: bins at 40, VDDC ids at 44 and their
  // voltages at 48, then the single VDDCI id at 56 and its voltages at 58. The header is packed,
  // so some of the 16-bit offsets sit at odd bytes such as 5, 13 and 15.
  t.u8(4, 2).u16(5, 40).u8(7, 2).u16(8, 44).u16(10, 48).u8(12, 1).u16(13, 56).u16(15, 58);
  t.u16(40, 100).u16(42, 200);                                  // bins
  t.u16(44, 0xFF01).u16(46, 0xFF02);                            // VDDC ids
  t.u16(48, 900).u16(50, 910).u16(52, 950).u16(54, 960);        // [bin][id]
  t.u16(56, 0xFF02);                                            // VDDCI id
  t.u16(58, 800).u16(60, 850);                                  // [bin]
  return t.build();
}

TEST(PkAtomctrl, leakage_voltages_by_bin_and_virtual_id) {
  struct Case {
    uint8_t frev, crev;
    uint16_t vid, leakage;
    uint16_t vddc, vddci;
  };
  // The bin is the first whose limit is not below the leakage: 50 and 100 use bin 0, 150 uses bin
  // 1, and 201 is past the last limit and finds none. With id 0xFF02 in bin 1 the voltages are 960
  // and 850. Id 0xFF01 is absent from the VDDCI list, so only VDDC is set. Unknown ids and other
  // table revisions give zeros, yet the call still returns 0.
  const Case cases[] = {
      {2, 1, 0xFF01, 50, 900, 0},     {2, 1, 0xFF02, 100, 910, 800}, {2, 1, 0xFF02, 150, 960, 850},
      {2, 1, 0xFF02, 201, 0, 0},      {2, 1, 0xFF03, 50, 0, 0},      {1, 1, 0xFF01, 50, 0, 0},
      {2, 0, 0xFF01, 50, 0, 0},
  };
  for (const Case& c : cases) {
    a::Image img;
    img.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = leakage_table(c.frev, c.crev);
    pkt::on_machine([&] {
      Bios bios(img);
      // Starting from 1 shows that both outputs are cleared first, so a lookup that finds nothing
      // reports 0 and not an old value.
      uint16_t vddc = 1, vddci = 1;
      EXPECT_EQ(pk::atomctrl_leakage_vddc_lookup(bios.hw(), &vddc, &vddci, c.vid, c.leakage), 0);
      EXPECT_EQ(vddc, c.vddc) << c.vid << " " << c.leakage;
      EXPECT_EQ(vddci, c.vddci) << c.vid << " " << c.leakage;
    });
  }
  pkt::on_machine([&] {
    Bios none{a::Image{}};
    uint16_t vddc = 1, vddci = 1;
    EXPECT_EQ(pk::atomctrl_leakage_vddc_lookup(none.hw(), &vddc, &vddci, 1, 1), -22);
    EXPECT_EQ(vddc, 0);
  });
}

TEST(PkAtomctrl, voltage_range_and_avfs_by_chip) {
  a::DataTable t(3, 1, 268);
  // The same range is stored in two scales: 115000 / 100 and 4600 / 4 are both 1150, and 80000 /
  // 100 and 3200 / 4 are both 800. The expected result is thus the same whichever pair a chip
  // reads.
  t.u32(4, 115000).u32(8, 80000).u32(12, 4600).u32(16, 3200);
  t.u32(196, 0xA0).u16(212, 0x55).u32(244, 0xBB).u16(252, 0x22).u16(258, 4800).u8(263, 1).u16(264, 0x77).u8(266, 1);
  a::Image img;
  img.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = t.build();
  struct Case {
    uint32_t chip, max, min;
  };
  const Case cases[] = {{orv::CHIP_VIVUR, 1150, 800}, {orv::CHIP_DUVA, 1150, 800}, {orv::CHIP_DEDUZUV10, 1150, 800},
                        {orv::CHIP_DEDUZUV12, 1150, 800}, {orv::CHIP_RUZOR, 0, 0}};
  for (const Case& c : cases) {
    pkt::on_machine([&] {
      Bios bios(img, c.chip);
      uint32_t mx = 1, mn = 1;
      // The routine returns no status, so a chip it does not handle, the last case, can be
      // recognised only by a range of 0 to 0.
      pk::atomctrl_voltage_range(bios.hw(), &mx, &mn);
      EXPECT_EQ(mx, c.max) << c.chip;
      EXPECT_EQ(mn, c.min) << c.chip;
    });
  }
  pkt::on_machine([&] {
    Bios bios(img);
    pk::atomctrl_avfs_parameters p{};
    ASSERT_EQ(pk::atomctrl_read_avfs_parameters(bios.hw(), &p), 0);
    EXPECT_EQ(p.ulAVFS_meanNsigma_Acontant0, 0xA0u);
    EXPECT_EQ(p.usAVFS_meanNsigma_Platform_sigma, 0x55);
    EXPECT_EQ(p.ulAVFSGB_FUSE_TABLE_CKSOFF_b, 0xBBu);
    EXPECT_EQ(p.usAVFSGB_FUSE_TABLE_CKSON_m2, 0x22);
    EXPECT_EQ(p.usMaxVoltage_0_25mv, 4800);
    EXPECT_EQ(p.ucEnableGB_FUSE_TABLE_CKSON, 1);
    EXPECT_EQ(p.usPSM_Age_ComFactor, 0x77);
    EXPECT_EQ(p.ucEnableApplyAVFS_CKS_OFF_Voltage, 1);
    // A null output pointer gives -22 while the table is present; a missing table gives -1.
    EXPECT_EQ(pk::atomctrl_read_avfs_parameters(bios.hw(), nullptr), -22);
    Bios none{a::Image{}};
    EXPECT_EQ(pk::atomctrl_read_avfs_parameters(none.hw(), &p), -1);
  });
}

TEST(PkAtomctrl, fields_past_a_short_table_read_as_zero) {
  // A profiling table too short for the AVFS block: what lies past it is
  // not read (the image holds other bytes there).
  a::Image img;
  // The dword at 196 ends exactly at byte 200, the end of the table, so the first field is the
  // last one that may be read.
  img.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = a::DataTable(3, 1, 200).u32(196, 0xA0).build();
  img.data_tables[pk::ATOMCTRL_GFX_INFO] = std::vector<uint8_t>(64, 0xEE);
  pkt::on_machine([&] {
    Bios bios(img);
    pk::atomctrl_avfs_parameters p;
    // Filling the record with 0xCC tells a field set to zero from one that was not written at all.
    memset(&p, 0xCC, sizeof(p));
    ASSERT_EQ(pk::atomctrl_read_avfs_parameters(bios.hw(), &p), 0);
    EXPECT_EQ(p.ulAVFS_meanNsigma_Acontant0, 0xA0u);
    EXPECT_EQ(p.ulAVFS_meanNsigma_Acontant1, 0u);
    EXPECT_EQ(p.ucEnableApplyAVFS_CKS_OFF_Voltage, 0);
  });
}

// --- Newer BIOS generation --------------------------------------------------------

TEST(PkAtomfwctrl, voltage_objects_of_the_newer_table) {
  a::Image img;
  img.data_tables[pk::ATOMFW_VOLTAGE_OBJECT_INFO] = voltage_objects(2, 0x25);
  a::Image too_many;
  too_many.data_tables[pk::ATOMFW_VOLTAGE_OBJECT_INFO] = voltage_objects(33);
  auto lines = pkt::on_machine([&] {
    Bios bios(img);
    pk::pp_atomfwctrl_voltage_table vt{};
    ASSERT_EQ(pk::pp_atomfwctrl_get_voltage_table_v4(bios.hw(), pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_GPIO_LUT, &vt), 0);
    EXPECT_EQ(vt.count, 2u);
    EXPECT_EQ(vt.mask_low, 0xF0u);
    EXPECT_EQ(vt.entries[1].value, 825);
    pk::pp_atomfwctrl_voltage_table sv{};
    // A count left over from earlier use: the SVI2 object has no entry list, and the routine has
    // to say so by setting the count to 0.
    sv.count = 5;
    ASSERT_EQ(pk::pp_atomfwctrl_get_voltage_table_v4(bios.hw(), pk::VOLTAGE_TYPE_VDDCI, pk::VOLTAGE_OBJ_SVID2, &sv), 0);
    EXPECT_EQ(sv.count, 0u);
    EXPECT_EQ(sv.psi1_enable, 1);   // byte 4 is 0x25: bit 5
    EXPECT_EQ(sv.psi0_enable, 1);
    EXPECT_EQ(sv.max_vid_step, 2);
    EXPECT_EQ(sv.telemetry_offset, 3);
    EXPECT_EQ(sv.telemetry_slope, 4);
    // The object is found but its mode is neither GPIO lookup nor SVI2, so the call fails with the
    // "Unsupported" message counted below, not with the one for a missing object.
    EXPECT_EQ(pk::pp_atomfwctrl_get_voltage_table_v4(bios.hw(), pk::VOLTAGE_TYPE_MVDDC, 3, &sv), -1);
    EXPECT_TRUE(pk::pp_atomfwctrl_is_voltage_controlled_by_gpio_v4(bios.hw(), pk::VOLTAGE_TYPE_VDDC, 0));
    Bios many(too_many);
    EXPECT_EQ(pk::pp_atomfwctrl_get_voltage_table_v4(many.hw(), pk::VOLTAGE_TYPE_VDDC, 0, &vt), -1);
    Bios none{a::Image{}};
    EXPECT_FALSE(pk::pp_atomfwctrl_is_voltage_controlled_by_gpio_v4(none.hw(), 1, 0));
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Unsupported Voltage Object Mode!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Too many voltage entries!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Error retrieving BIOS Table Address!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Could not find Voltage Table in BIOS."), 1);
}

// Firmware information of the newer layout, and an SMU clock table that
// answers each {pll, clock id} with a frequency in Hz.
a::Image bootup_image(uint8_t crev) {
  a::Image img;
  // The revision changes the header only. The clocks and voltages keep their offsets in both
  // layouts; what differs is which clock ids the driver then asks the command table for.
  img.data_tables[pk::ATOMFW_FIRMWARE_INFO] = a::DataTable(3, crev, 40)
                                                  .u32(4, 0x30001)
                                                  .u32(8, 85200)
                                                  .u32(12, 94500)
                                                  .u16(28, 800)
                                                  .u16(30, 850)
                                                  .u16(32, 1350)
                                                  .u16(34, 900)
                                                  .u8(37, 2)
                                                  .build();
  a::Code c;
  // ps0 = pll | clock << 8 | command << 16; the answer is 1e6 Hz times
  // (pll * 16 + clock + 1), plus a remainder the division drops.
  std::vector<std::pair<uint32_t, std::string>> cases;
  // Only PLLs 0 and 3 with ids 0 to 8 are known. A label number is pll * 16 + id, which cannot
  // repeat while the ids stay below 16.
  for (uint32_t pll : {0u, 3u})
    for (uint32_t id = 0; id < 9; id++) cases.push_back({pll | id << 8, "c" + std::to_string(pll * 16 + id)});
  // The switch compares the whole dword, so a command field other than 0 in the upper half also
  // ends in the unknown branch and yields 0 Hz.
  c.switch_(a::ps(0), a::D, cases);
  c.move(a::ps(0), a::imm(0)).eot();   // unknown: 0 Hz
  // For PLL 3 and id 0 the answer is 49009999 Hz; divided by 10000 this gives 4900, with the 9999
  // cut off. Rounding up instead would give 4901 and fail.
  for (uint32_t pll : {0u, 3u})
    for (uint32_t id = 0; id < 9; id++)
      c.label("c" + std::to_string(pll * 16 + id)).move(a::ps(0), a::imm(1000000u * (pll * 16 + id + 1) + 9999)).eot();
  img.command_tables[pk::ATOMFW_CMD_GET_SMU_CLOCK_INFO] = c.table(0, 4);
  return img;
}

TEST(PkAtomfwctrl, bootup_values_by_firmware_info_revision) {
  for (uint8_t crev : {1, 2}) {
    pkt::on_machine([&] {
      Bios bios(bootup_image(crev), orv::CHIP_ZEDA10);
      pk::pp_atomfwctrl_bootup_values v{};
      // Revision 1 has no source for this clock, so the mark has to survive there, while revision
      // 2 overwrites it.
      v.ulFClk = 0x5A5A;
      ASSERT_EQ(pk::pp_atomfwctrl_read_bootup_values(bios.hw(), &v), 0);
      EXPECT_EQ(v.ulRevision, 0x30001u);
      EXPECT_EQ(v.ulGfxClk, 85200u);
      EXPECT_EQ(v.ulUClk, 94500u);
      EXPECT_EQ(v.usVddc, 800);
      EXPECT_EQ(v.usVddci, 850);
      EXPECT_EQ(v.usMvddc, 1350);
      EXPECT_EQ(v.usVddGfx, 900);
      EXPECT_EQ(v.ucCoolingID, 2);
      // 10 kHz units of (clock id + 1) MHz on PLL 0, and (49 MHz) for PLL 3's clock 0.
      auto mhz = [](uint32_t id) { return 100u * (id + 1); };
      EXPECT_EQ(v.ulSocClk, mhz(1)) << int(crev);
      // The two revisions number the clocks differently: the DCEF clock is id 8 in the first and
      // id 5 in the second, and the E clock moves from 7 to 0. Since each id has its own
      // frequency, using the wrong numbering gives a wrong value, not an error.
      if (crev == 1) {
        EXPECT_EQ(v.ulDCEFClk, mhz(8));
        EXPECT_EQ(v.ulEClk, mhz(7));
        EXPECT_EQ(v.ulVClk, mhz(6));
        EXPECT_EQ(v.ulDClk, mhz(5));
        EXPECT_EQ(v.ulFClk, 0x5A5Au);
      } else {
        EXPECT_EQ(v.ulDCEFClk, mhz(5));
        EXPECT_EQ(v.ulEClk, mhz(0));
        EXPECT_EQ(v.ulVClk, mhz(4));
        EXPECT_EQ(v.ulDClk, mhz(3));
        EXPECT_EQ(v.ulFClk, 100u * 49);
      }
    });
  }
  auto lines = pkt::on_machine([&] {
    // An unknown revision and a missing table both return -22, so only the two log messages
    // checked below tell them apart.
    a::Image wrong = bootup_image(3);
    Bios bios(wrong);
    pk::pp_atomfwctrl_bootup_values v{};
    EXPECT_EQ(pk::pp_atomfwctrl_read_bootup_values(bios.hw(), &v), -22);
    Bios none{a::Image{}};
    EXPECT_EQ(pk::pp_atomfwctrl_read_bootup_values(none.hw(), &v), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Fw info table revision does not match!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Error retrieving BIOS firmwareinfo!"), 1);
}

TEST(PkAtomfwctrl, clocks_and_dividers_from_the_command_tables) {
  a::Image img;
  // The call takes the clock id before the PLL, but the block has the PLL in the low byte and the
  // id above it. The answer is in Hz: 1234567890 / 10000 gives 123456, the rest being dropped.
  img.command_tables[pk::ATOMFW_CMD_GET_SMU_CLOCK_INFO] = answer({3u | 1u << 8}, {1234567890u});
  img.command_tables[pk::ATOMFW_CMD_COMPUTE_GPU_CLOCK] =
      answer({135000u | 2u << 24}, {134990u | 5u << 24, 0x11223344u, 0x55667788u, 0x00019ABCu});
  pkt::on_machine([&] {
    Bios bios(img, orv::CHIP_ZEDA10);
    uint32_t f = 0;
    ASSERT_EQ(pk::pp_atomfwctrl_read_clock_by_id(bios.hw(), 1, 3, &f), 0);
    EXPECT_EQ(f, 123456u);
    pk::pp_atomfwctrl_clock_dividers d{};
    ASSERT_EQ(pk::pp_atomfwctrl_compute_gpu_clock(bios.hw(), 2, 135000, &d), 0);
    EXPECT_EQ(d.ulClock, 134990u);
    EXPECT_EQ(d.ulDid, 5u);
    EXPECT_EQ(d.ulPll_fb_mult, 0x11223344u);
    EXPECT_EQ(d.ulPll_ss_fbsmult, 0x55667788u);
    // The last output dword, 0x00019ABC, is split: the low half is the slew fraction and the 1
    // above it is the enable flag.
    EXPECT_EQ(d.usPll_ss_slew_frac, 0x9ABC);
    EXPECT_EQ(d.ucPll_ss_enable, 1);
    Bios none{a::Image{}};
    EXPECT_EQ(pk::pp_atomfwctrl_read_clock_by_id(none.hw(), 1, 3, &f), -22);
    EXPECT_EQ(pk::pp_atomfwctrl_compute_gpu_clock(none.hw(), 2, 1, &d), -22);
  });
}

TEST(PkAtomfwctrl, avfs_gpio_and_board_parameters) {
  // The larger values spell out their own offset, 0x28 at byte 28 and 0x136 at byte 136, so a
  // field read from the wrong place shows where it came from. Fields at 74 and 83 exist because
  // the layout is packed.
  auto profiling = [](uint8_t frev, uint8_t crev) {
    return a::DataTable(frev, crev, 164)
        .u32(4, 1200).u32(8, 700).u16(28, 0x28).u32(74, 0x74).u8(83, 1).u16(84, 0x84)
        .u32(100, 0x100).u32(112, 0x112).u32(136, 0x136).u32(156, 0x156).u8(160, 1).u8(161, 1)
        .build();
  };
  struct Case {
    uint8_t frev, crev;
    int rc;
    uint32_t acg_a0;
  };
  // Revisions 4.1 and 4.2 are accepted, but only 4.2 carries the ACG fields. The bytes are in the
  // table either way, so for 4.1 the driver must leave them out. Revisions 4.3 and 3.2 are
  // refused.
  const Case cases[] = {{4, 1, 0, 0}, {4, 2, 0, 0x136}, {4, 3, -22, 0}, {3, 2, -22, 0}};
  for (const Case& c : cases) {
    a::Image img;
    img.data_tables[pk::ATOMFW_ASIC_PROFILING_INFO] = profiling(c.frev, c.crev);
    auto lines = pkt::on_machine([&] {
      Bios bios(img, orv::CHIP_ZEDA10);
      pk::pp_atomfwctrl_avfs_parameters p{};
      EXPECT_EQ(pk::pp_atomfwctrl_read_avfs_parameters(bios.hw(), &p), c.rc);
      // Leaves the lambda only; the log line for a refused revision is still counted after the
      // run.
      if (c.rc) return;
      EXPECT_EQ(p.ulMaxVddc, 1200u);
      EXPECT_EQ(p.ulMinVddc, 700u);
      EXPECT_EQ(p.usMeanNsigmaPlatformSigma, 0x28);
      EXPECT_EQ(p.ulGbFuseTableCksonB, 0x74u);
      EXPECT_EQ(p.ucEnableGbFuseTableCkson, 1);
      EXPECT_EQ(p.usPsmAgeComfactor, 0x84);
      EXPECT_EQ(p.ulPixelclk2GfxclkM1, 0x100u);
      EXPECT_EQ(p.ulDcefclk2GfxclkM1, 0x112u);
      EXPECT_EQ(p.ulAcgGbVdroopTableA0, c.acg_a0);
      EXPECT_EQ(p.ulAcgGbFuseTableB, c.acg_a0 ? 0x156u : 0u);
      EXPECT_EQ(p.ucAcgEnableGbFuseTable, c.acg_a0 ? 1u : 0u);
    });
    EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Invalid VBIOS AVFS ProfilingInfo Revision!"), c.rc ? 1 : 0);
  }

  a::Image img;
  a::DataTable smu(3, 1, 28);
  // The eight pin bytes at 20 to 27 hold 0x10 to 0x17, so the first, sixth and last fields must
  // read 0x10, 0x15 and 0x17.
  for (uint32_t i = 0; i < 8; i++) smu.u8(20 + i, uint8_t(0x10 + i));
  img.data_tables[pk::ATOMFW_SMU_INFO] = smu.build();
  a::DataTable dpm(4, 1, 76);
  // Every byte after the 4-byte header holds its own offset, so an expected value is simply the
  // position of the field. A 16-bit field combines two of them, low byte first: bytes 18 and 19
  // give 0x1312.
  for (uint32_t i = 4; i < 76; i++) dpm.u8(i, uint8_t(i));
  img.data_tables[pk::ATOMFW_SMC_DPM_INFO] = dpm.build();
  auto lines = pkt::on_machine([&] {
    Bios bios(img, orv::CHIP_ZEDA12);
    pk::pp_atomfwctrl_gpio_parameters g{};
    ASSERT_EQ(pk::pp_atomfwctrl_read_gpio_parameters(bios.hw(), &g), 0);
    EXPECT_EQ(g.ucAcDcGpio, 0x10);
    EXPECT_EQ(g.ucVR1HotPolarity, 0x15);
    EXPECT_EQ(g.ucFwCtfPolarity, 0x17);
    pk::pp_atomfwctrl_smc_dpm_parameters s{};
    ASSERT_EQ(pk::pp_atomfwctrl_read_smc_dpm_parameters(bios.hw(), &s), 0);
    EXPECT_EQ(s.liquid1_i2c_address, 4);
    EXPECT_EQ(s.plx_i2c_linesda, 13);
    EXPECT_EQ(s.maxvoltagestepsoc, 18 | 19 << 8);
    EXPECT_EQ(s.gfxmaxcurrent, 28 | 29 << 8);
    EXPECT_EQ(s.padding_telemetrymem1, 43);
    EXPECT_EQ(s.vr1hotpolarity, 49);
    EXPECT_EQ(s.ledpin2, 54);
    EXPECT_EQ(s.acggfxclkspreadfreq, 70 | 71 << 8);
    EXPECT_EQ(s.Vr2_I2C_address, 72);
    Bios none{a::Image{}};
    EXPECT_EQ(pk::pp_atomfwctrl_read_gpio_parameters(none.hw(), &g), -1);
    EXPECT_EQ(pk::pp_atomfwctrl_read_smc_dpm_parameters(none.hw(), &s), -22);
    pk::pp_atomfwctrl_avfs_parameters p{};
    EXPECT_EQ(pk::pp_atomfwctrl_read_avfs_parameters(none.hw(), &p), -1);
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Error retrieving BIOS smu_info Table Address!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: [powerkit] Error retrieving BIOS Table Address!"), 1);
}

}  // namespace pk_atomctrl_test
