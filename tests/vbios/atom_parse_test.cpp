// Creating a context: the three magics, the identity fields, the IIO index,
// ASIC init's refusals, and the assembler checked against hand-made bytes
// and its own disassembler.
#include "tests/vbios/atom_harness.h"

#include <string.h>

using namespace sim::atom;
using at::Ctx;

namespace {

// Builds small video BIOS images, spoils or cuts them, and checks the context the driver makes
// from them and the lines it logs. Code assembles command tables, DataTable lays out data tables,
// and Image joins both into the bytes handed to the parser, either directly or through Ctx. Log
// checks take the line count before the parse and read only what came after it. The AtomAsm tests
// call no driver code: they hold the builder, the text assembler and the disassembler against one
// another.
std::string field(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)); }

}  // namespace

TEST(AtomParse, each_bad_magic_is_refused_with_its_message) {
  struct Case {
    const char* message;
    // The lambdas capture nothing, so they convert to this plain function pointer; each edits the
    // built image in place.
    void (*spoil)(std::string&);
  };
  // The edits keep the image's length, so no other field moves. MOTA is refused here although the
  // outer check of a fetched image lets it through. The last case stores 0xF0 then 0xFF, low byte
  // first, giving a header offset of 0xFFF0; the magic can't be read there and the message is the
  // same as for a wrong one.
  const Case cases[] = {
      {"zeduve: Invalid BIOS magic", [](std::string& s) { s[1] = 0; }},
      {"zeduve: Invalid VAV magic", [](std::string& s) { s[0x31] = '8'; }},
      {"zeduve: Invalid ATOM magic", [](std::string& s) { s.replace(0x124, 4, "MOTA"); }},
      {"zeduve: Invalid ATOM magic", [](std::string& s) { s[0x48] = char(0xF0); s[0x49] = char(0xFF); }},   // header past the image
  };
  at::on_machine([&] {
    for (const Case& c : cases) {
      // Marked anew for each case: two cases expect the same ATOM message, and the later one would
      // otherwise pass on the earlier one's line.
      const size_t from = at::line_count();
      std::string img = at::image_with(Code().eot().table(0, 0)).build();
      c.spoil(img);
      EXPECT_EQ(orv::zeduve_atom_parse(&at::card, img.data(), uint32_t(img.size())), nullptr);
      EXPECT_TRUE(at::has_line(at::lines_since(from), c.message)) << c.message;
    }
  });
}

TEST(AtomParse, identity_fields) {
  struct Case {
    Image img;
    const char* name;
    const char* pn;
    const char* logged;   // "" when nothing is logged
  };
  // The source forms differ from the results on purpose: the name carries trailing spaces that
  // must be dropped, and the date is month first with a two-digit year.
  Image plain;
  plain.part_number = "113-D1230100-101";
  plain.strings = {"SECOND"};
  plain.name = "ORV BOARD NAME    ";
  plain.date = "07/04/25 13:45";
  // The version text begins 18 bytes behind the marker's start: 13 for the marker, then two
  // spaces, "xx" and one more space.
  plain.version_marker = "ATOMROMBK-DOV  xx 017.002.000.000.123456 trailing";
  Image none;
  none.no_strings = true;
  none.part_number = "PN-AT-0x80";
  // With neither strings nor a part number, the part number is taken from the ATOMROM text. The
  // leading x shows that the text is searched for and not read from the start of the field.
  Image fallback;
  fallback.no_strings = true;
  fallback.part_number = "";
  fallback.version_marker = "xATOMROM-FALLBACK";
  const Case cases[] = {
      {plain, "ORV BOARD NAME", "113-D1230100-101", "zeduve: ATOM BIOS: 113-D1230100-101"},
      {none, "--N/A--", "PN-AT-0x80", "zeduve: ATOM BIOS: PN-AT-0x80"},
      {fallback, "--N/A--", "ATOMROM-FALLBACK", ""},
  };
  at::on_machine([&] {
  for (const Case& c : cases) {
    // The fields are copied out while the context is open, so that the checks below can run after
    // it is closed.
    std::string name, pn, date, ver;
    const size_t from = at::line_count();
    {
      Ctx x;
      // The cases are const, and the image still needs a command table 0, so a copy is changed.
      Image img = c.img;
      img.command_tables[0] = Code().eot().table(0, 0);
      x.open(img);
      name = field(x.ctx->name, 64);
      pn = field(x.ctx->vbios_pn, 64);
      date = field(x.ctx->date, 32);
      // Takes all 32 bytes instead of stopping at a NUL, so the padding behind the text is
      // compared too.
      ver = std::string(reinterpret_cast<const char*>(x.ctx->vbios_ver_str), 32);
      x.close();
    }
    const auto lines = at::lines_since(from);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(pn, c.pn);
    if (*c.logged) EXPECT_TRUE(at::has_line(lines, c.logged)) << c.logged;
    else EXPECT_FALSE(at::has_line(lines, "ATOM BIOS:"));
    // Comparing addresses works only because the loop binds c by reference; with a copy this
    // branch would never be taken.
    if (&c == &cases[0]) {
      EXPECT_EQ(date, "2025/07/04 13:45");
      // The text is 31 characters long, so one NUL fills the field to 32.
      EXPECT_EQ(ver, std::string("017.002.000.000.123456 trailing").append(32 - 31, '\0').substr(0, 32));
    } else {
      EXPECT_EQ(ver, std::string(32, '\0'));
    }
  }
  });
}

TEST(AtomParse, asic_init_needs_both_clocks_and_table_0) {
  at::on_machine([] {
    struct Case {
      // The passing case uses two different clocks, 1000 and 2000, so swapped parameters would
      // show up in the registers.
      uint32_t sclk, mclk;
      bool table0;
      int want;
    };
    for (const Case& c : {Case{1000, 0, true, 1}, Case{0, 1000, true, 1}, Case{1000, 1000, false, 1},
                          Case{1000, 2000, true, 0}}) {
      Image img;
      // The engine clock is planted at offset 8 and the memory clock at 12; a zero in either one
      // must make the init answer 1.
      img.data_tables[4] = DataTable(1, 1, 16).u32(8, c.sclk).u32(12, c.mclk).build();
      // Table 0 copies its two parameters into registers 1 and 2.
      if (c.table0) img.command_tables[0] = Code().move(reg(1), ps(0)).move(reg(2), ps(1)).eot().table(0, 8);
      else img.command_tables[3] = Code().eot().table(0, 0);
      Ctx x;
      x.open(img);
      EXPECT_EQ(orv::zeduve_atom_asic_init(x.ctx), c.want);
      if (c.want == 0) {
        EXPECT_EQ(at::stub.regs[1], c.sclk);
        EXPECT_EQ(at::stub.regs[2], c.mclk);
      } else {
        // A refusal has to come before table 0 runs, so not a single register write may be seen.
        EXPECT_TRUE(at::stub.writes.empty());
      }
      x.close();
    }
  });
}

TEST(AtomParse, data_tables_that_do_not_fit_count_as_absent) {
  at::on_machine([] {
    Image img;
    img.command_tables[0] = Code().eot().table(0, 0);
    img.data_tables[4] = DataTable(1, 1, 16).build();
    std::vector<uint8_t> huge = DataTable(2, 1, 16).build();
    // The size field is stored low byte first, so these two bytes claim 0x7FFF, or 32767 bytes.
    // The table itself keeps its 16 bytes; only its claimed end lies outside the image.
    huge[0] = 0xFF;
    huge[1] = 0x7F;
    img.data_tables[5] = huge;
    Ctx x;
    x.open(img);
    uint16_t size = 0, off = 0;
    uint8_t frev = 0, crev = 0;
    EXPECT_TRUE(orv::zeduve_atom_parse_data_header(x.ctx, 4, &size, &frev, &crev, &off));
    EXPECT_EQ(size, 16);
    EXPECT_EQ(frev, 1);
    // The revision outputs are null here, and the size too in the next two calls: a caller may
    // leave out what it does not need.
    EXPECT_FALSE(orv::zeduve_atom_parse_data_header(x.ctx, 5, &size, nullptr, nullptr, &off));
    EXPECT_FALSE(orv::zeduve_atom_parse_data_header(x.ctx, 6, nullptr, nullptr, nullptr, &off));
    // An index far above the tables set here must answer false just like the empty slot 6.
    EXPECT_FALSE(orv::zeduve_atom_parse_data_header(x.ctx, 300, nullptr, nullptr, nullptr, &off));
    EXPECT_TRUE(orv::zeduve_atom_parse_cmd_header(x.ctx, 0, &frev, &crev));
    EXPECT_FALSE(orv::zeduve_atom_parse_cmd_header(x.ctx, 1, &frev, &crev));
    x.close();
  });
}

TEST(AtomAsm, hand_made_bytes) {
  // MOVE_REG reg 0x5D9 <- PS 0 (dword); OR_WS ws 3 |= imm 0x12 (byte at
  // bits 15:8, selector 1); JUMP_NOT_EQUAL back to the first instruction;
  // SWITCH on ws 0 (byte) with one case; EOT.
  Code c;
  // The label stands before the first instruction. Offsets count from the table's start and the
  // header takes 6 bytes, so "top" is 0x0006 and is stored as 06 00.
  c.label("top")
      .move(reg(0x5D9), ps(0))
      .op(OR, ws(3), imm(0x12), B8, 1)
      .jump(NOT_EQUAL, "top")
      .switch_(ws(0), B0, {{7, "top"}})
      .eot();
  // The size byte adds up as 6 for the header, then 5, 4, 3, 9 and 1 for the instructions: 28. The
  // same sums give the offsets 0x0B, 0x0F and 0x1B expected from the disassembler below.
  const std::vector<uint8_t> want = {
      // header: size 28, revisions 1.1, ws 2, ps 4
      28, 0, 1, 1, 2, 4,
      1, 0x01, 0xD9, 0x05, 0x00,        // MOVE_REG, attr PS|D, reg, ps 0
      15, 0x6D, 0x03, 0x12,             // OR_WS, attr IMM|B8<<3|1<<6, ws 3, imm8
      73, 0x06, 0x00,                   // JUMP_NOT_EQUAL @0006
      66, 0x22, 0x00, 0x63, 0x07, 0x06, 0x00, 0x5A, 0x5A,   // SWITCH ws 0 (B0): case 7 -> @0006
      91,                               // EOT
  };
  std::vector<uint8_t> got = c.table(2, 4);
  EXPECT_EQ(got, want);
  std::string err;
  const std::vector<uint8_t> from_source = assemble(R"(
      .table ws=2 ps=4
      top:
        MOVE reg:0x5D9 ps:0
        OR ws:3 imm:0x12 B8 sel=1
        JUMP_NOT_EQUAL top
        SWITCH ws:0 B0 case 7 top
        EOT
  )", &err);
  EXPECT_EQ(from_source, want) << err;
  const std::string dis = disassemble(want);
  EXPECT_NE(dis.find("@0006: MOVE_REG reg:0x5D9 ps:0x0 D sel=0"), std::string::npos) << dis;
  EXPECT_NE(dis.find("@000B: OR_WS ws:0x3 imm:0x12 B8 sel=1"), std::string::npos) << dis;
  EXPECT_NE(dis.find("@000F: JUMP_NOT_EQUAL @0006"), std::string::npos) << dis;
  EXPECT_NE(dis.find("SWITCH ws:0x0 B0 case 0x7 @0006"), std::string::npos) << dis;
  EXPECT_NE(dis.find("@001B: EOT"), std::string::npos) << dis;
  // An unknown mnemonic yields no bytes at all, and the error text names the source line.
  EXPECT_TRUE(assemble("FROB reg:1 ps:0", &err).empty());
  EXPECT_NE(err.find("line 1"), std::string::npos);
}

TEST(AtomAsm, every_opcode_has_a_name_and_disassembles_back) {
  // The valid opcodes run from 1 to 126; the two checks below pin both ends, 0 and 127, as
  // nameless.
  for (int op = 1; op <= 126; op++) EXPECT_FALSE(opcode_name(uint8_t(op)).empty()) << op;
  EXPECT_TRUE(opcode_name(0).empty());
  EXPECT_TRUE(opcode_name(127).empty());
  Code c;
  // One long table mixes the operand kinds, widths and special instructions, so a wrong operand
  // length in one of them would throw off the decoding of those behind it.
  c.op(ADD, pll(1), mc(2), W16).op(SUB, mc(3), id(0x44)).op(TEST, fb(1), imm(0xFFFF), W0).clear(reg(9), B24)
      .mask(ps(1), 0xF0, imm(3), B0).mul64(ws(1), ps(2)).div64(ps(1), imm(3)).set_fb_base(ps(1)).set_dev_port(1)
      .set_pci_port().set_sysio_port().set_reg_block(5).set_data_block(4).delay_ms(1).delay_us(2).call_table(3)
      .repeat().nop().post_card(1).beep().save_reg().restore_reg().debug(1).ctb_ds({9, 9}).shift_left(ws(2), 3)
      .shift_right(fb(2), 1, B8).op(XOR, reg(1), reg(2)).op(SHL, ps(1), imm(1), B0).op(SHR, ws(1), imm(2), B0)
      .op(MUL, ps(0), ps(1)).op(DIV, ws(0), ps(1)).op(COMPARE, reg(3), imm(1), W0).eot();
  const std::string dis = disassemble(c.table(0, 0));
  for (const char* n : {"ADD_PLL", "SUB_MC", "TEST_FB", "CLEAR_REG", "MASK_PS", "MUL64_WS", "DIV64_PS", "SET_FB_BASE",
                        "SET_DEV_PORT", "SET_PCI_PORT", "SET_SYS_IO_PORT", "SET_REG_BLOCK", "SET_DATA_BLOCK",
                        "DELAY_MILLISEC", "DELAY_MICROSEC", "CALL_TABLE", "REPEAT", "NOP", "POST_CARD", "BEEP",
                        "SAVE_REG", "RESTORE_REG", "DEBUG", "CTB_DS 0x09 0x09", "SHIFT_LEFT_WS", "SHIFT_RIGHT_FB",
                        "XOR_REG", "SHL_PS", "SHR_WS", "MUL_PS", "DIV_WS", "COMPARE_REG", "EOT"})
    EXPECT_NE(dis.find(n), std::string::npos) << n << "\n" << dis;
  EXPECT_EQ(dis.find("BYTE"), std::string::npos) << dis;
}

TEST(AtomParse, version_marker_is_searched_from_offset_3_to_1024) {
  // The marker and a version text 18 bytes behind its start, written over
  // a built image; at 1024 and 1025 they cover master command entries that
  // the parse does not read.
  struct Case {
    uint32_t at;
    bool found;
  };
  const std::string text = "017.002.000.000.1234";
  at::on_machine([&] {
    // 1024 is the last start that is searched and 1025 the first that is not, so the bound is
    // inclusive.
    for (const Case c : {Case{3, true}, Case{1024, true}, Case{1025, false}}) {
      std::string s = at::image_with(Code().eot().table(0, 0)).build();
      s.replace(c.at, 13, "ATOMROMBK-DOV");
      s.replace(c.at + 18, text.size(), text);
      orv::atom_context* ctx = orv::zeduve_atom_parse(&at::card, s.data(), uint32_t(s.size()));
      ASSERT_NE(ctx, nullptr) << c.at;
      const std::string ver(reinterpret_cast<const char*>(ctx->vbios_ver_str), 32);
      // The text has 20 characters but the field takes 32 bytes, so the other 12 are whatever the
      // image holds there. The expected value is therefore cut from the image itself.
      EXPECT_EQ(ver, c.found ? s.substr(c.at + 18, 32) : std::string(32, '\0')) << c.at;
      orv::zeduve_atom_destroy(ctx);
    }
  });
}

TEST(AtomParse, identity_walks_stop_at_the_image_end) {
  // Images cut short (held in buffers of exactly their size): each walk
  // over the identity strings, the magic and the version marker ends at the
  // image's end instead of reading past it.
  const std::string full = at::image_with(Code().eot().table(0, 0)).build();
  // Each cut is a new vector and not a shorter length over the full image, so that its memory ends
  // where the image does.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(full.begin(), full.begin() + long(n)); };
  // The part number is at 0x180 ("113-ORV0000-000"); the version marker
  // goes behind the identity strings, at 0x1C0.
  std::string marked = full;
  marked.replace(0x1C0, 13, "ATOMROMBK-DOV");
  marked.replace(0x1C0 + 18, 32, "017.002.000.000.123456 trailing!");
  auto cut_marked = [&](size_t n) { return std::vector<uint8_t>(marked.begin(), marked.begin() + long(n)); };
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    const char* pn;        // nullptr: the context is refused
    const char* logged;
    std::string ver_str;   // "": none found
  };
  // The VAV magic starts at 0x30, so 0x34 leaves four of its characters. 0x18A leaves ten
  // characters of the part number, which are accepted as they are. The version text is all or
  // nothing: with 31 of its 32 bytes present it counts as absent.
  const Case cases[] = {
      {"cut_inside_the_vav_magic", cut(0x34), nullptr, "zeduve: Invalid VAV magic", ""},
      {"cut_inside_the_part_number", cut(0x18A), "113-ORV000", "zeduve: ATOM BIOS: 113-ORV000", ""},
      {"version_text_one_byte_short", cut_marked(0x1C0 + 18 + 31), "113-ORV0000-000", "zeduve: ATOM BIOS: 113-ORV0000-000", ""},
      {"version_text_ends_at_the_end", cut_marked(0x1C0 + 18 + 32), "113-ORV0000-000", "zeduve: ATOM BIOS: 113-ORV0000-000",
       "017.002.000.000.123456 trailing!"},
  };
  at::on_machine([&] {
    for (const Case& c : cases) {
      const size_t from = at::line_count();
      std::vector<uint8_t> img = c.image;
      orv::atom_context* ctx = orv::zeduve_atom_parse(&at::card, img.data(), uint32_t(img.size()));
      EXPECT_TRUE(at::has_line(at::lines_since(from), c.logged)) << c.name;
      if (!c.pn) {
        EXPECT_EQ(ctx, nullptr) << c.name;
        continue;
      }
      ASSERT_NE(ctx, nullptr) << c.name;
      EXPECT_EQ(field(ctx->vbios_pn, 64), c.pn) << c.name;
      // The field holds 20 bytes, so at most 19 characters and the closing NUL fit.
      EXPECT_EQ(field(ctx->vbios_version, 20), std::string(c.pn).substr(0, 19)) << c.name;
      const std::string ver(reinterpret_cast<const char*>(ctx->vbios_ver_str), 32);
      EXPECT_EQ(ver, c.ver_str.empty() ? std::string(32, '\0') : c.ver_str) << c.name;
      orv::zeduve_atom_destroy(ctx);
    }
  });
}
