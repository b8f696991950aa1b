// The ATOM interpreter: operands, alignments, opcodes, the run loop, nested
// tables, indirect IO, the loop watches and the image bounds.
#include "tests/vbios/atom_harness.h"

#include <string.h>

#include <algorithm>

#include "runtime/os/cpu.h"

using namespace sim::atom;
using at::Ctx;
using at::stub;

namespace {

constexpr uint32_t kMask[8] = {0xFFFFFFFF, 0xFFFF, 0xFFFF00, 0xFFFF0000, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr int kShift[8] = {0, 0, 8, 16, 0, 8, 16, 24};
constexpr int kDst[8][4] = {{0, 0, 0, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}, {1, 2, 3, 0},
                            {4, 5, 6, 7}, {4, 5, 6, 7}, {4, 5, 6, 7}, {4, 5, 6, 7}};

// The reference: what one arithmetic instruction leaves in its destination,
// from the alignment tables alone.
uint32_t reference(Family f, uint32_t old, uint32_t src_raw, Kind src_kind, int sa, int sel) {
  const int da = kDst[sa][sel];
  const uint32_t src = src_kind == IMM ? src_raw : (src_raw & kMask[sa]) >> kShift[sa];
  if (f == MOVE && sa == 0) old = 0xCDCDCDCD;
  const uint32_t dst = (old & kMask[da]) >> kShift[da];
  uint32_t r = 0;
  switch (f) {
    case MOVE: r = src; break;
    case AND: r = dst & src; break;
    case OR: r = dst | src; break;
    case XOR: r = dst ^ src; break;
    case ADD: r = dst + src; break;
    case SUB: r = dst - src; break;
    default: break;
  }
  return (old & ~kMask[da]) | ((r << kShift[da]) & kMask[da]);
}

uint32_t imm_of(int sa, uint32_t v) { return sa == 0 ? v : sa <= 3 ? (v & 0xFFFF) : (v & 0xFF); }

}  // namespace

TEST(AtomInterp, arithmetic_matrix_matches_the_alignment_tables) {
  const Family fams[] = {MOVE, AND, OR, XOR, ADD, SUB};
  const Kind dsts[] = {REG, PS, WS, FB, PLL, MC};
  const Kind srcs[] = {IMM, PS, REG, ID};
  const uint32_t kOld = 0x89ABCDEF, kSrc = 0xF0E1D2C3;
  int failures = 0;
  at::on_machine([&] {
    for (Family f : fams)
      for (Kind dk : dsts)
        for (Kind sk : srcs)
          for (int sa = 0; sa < 8; sa++)
            for (int sel = 0; sel < 4; sel++) {
              // Destinations: reg 0x10, ps 3, ws 1, fb 2, pll 4, mc 5;
              // sources: imm, ps 4, reg 0x20, and an ID operand at the
              // running table's own data (SET_DATA_BLOCK 255).
              Operand dst = dk == REG ? reg(0x10) : dk == PS ? ps(3) : dk == WS ? ws(1) : dk == FB ? fb(2)
                          : dk == PLL ? pll(4) : mc(5);
              Code c;
              c.set_data_block(255);
              if (dk == WS) c.move(ws(1), imm(kOld));
              Operand src = sk == IMM ? imm(imm_of(sa, kSrc)) : sk == PS ? ps(4) : sk == REG ? reg(0x20) : id(0);
              c.op(f, dst, src, Align(sa), sel);
              if (dk == WS) c.move(ps(7), ws(1));
              c.eot();
              std::vector<uint8_t> t = c.table(2, 32);
              // The ID source reads the table's own first dword (its header).
              Ctx x;
              x.open(at::image_with(t));
              const uint32_t table_off = uint8_t(x.image[x.ctx->cmd_table + 4]) | uint8_t(x.image[x.ctx->cmd_table + 5]) << 8;
              uint32_t id_word;
              memcpy(&id_word, x.image.data() + table_off, 4);
              stub.regs[0x10] = kOld;
              stub.regs[0x20] = kSrc;
              stub.pll[4] = kOld;
              stub.mc[5] = kOld;
              x.scratch[2] = kOld;
              uint32_t p[16] = {};
              p[3] = kOld;
              p[4] = kSrc;
              ASSERT_EQ(x.run(0, p), 0);
              const uint32_t src_raw = sk == IMM ? imm_of(sa, kSrc) : sk == ID ? id_word : kSrc;
              const uint32_t want = reference(f, kOld, src_raw, sk, sa, sel);
              const uint32_t got = dk == REG ? stub.regs[0x10] : dk == PS ? p[3] : dk == WS ? p[7]
                                 : dk == FB ? x.scratch[2] : dk == PLL ? stub.pll[4] : stub.mc[5];
              if (got != want && ++failures < 10)
                ADD_FAILURE() << "family " << int(f) << " dst " << int(dk) << " src " << int(sk) << " align " << sa
                              << " sel " << sel << ": got " << std::hex << got << " want " << want;
              x.close();
            }
  });
  EXPECT_EQ(failures, 0);
}

TEST(AtomInterp, operand_edge_cases) {
  at::on_machine([] {
    Ctx x;
    // MOVE_REG with a dword source writes without reading; a word source
    // to selector 2 of a byte... word alignment W0, selector 2 = bits 31:16.
    Code c;
    c.move(reg(0x30), imm(0x11223344))
        .move(reg(0x31), imm(0xAB), B0, 2)   // byte source, selector 2: bits 23:16
        .move(reg(0), imm(0x10))             // register 0 gets the value shifted by 2
        .move(ws(0x43), imm(5))              // shift = 5
        .move(ps(0), ws(0x44))               // 1 << 5
        .move(ps(1), ws(0x45))               // ~(1 << 5)
        .move(ws(0x44), imm(7))              // ignored
        .move(ps(2), ws(0x43))
        .op(DIV, ps(5), imm(0))              // divide by zero
        .move(ps(3), ws(0x40))
        .move(ps(4), ws(0x41))
        .eot();
    x.open(at::image_with(c.table(0, 24)));
    stub.regs[0x31] = 0x55667788;
    uint32_t p[16] = {};
    p[5] = 1234;
    x.ctx->divmul[0] = x.ctx->divmul[1] = 77;
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(stub.regs[0x30], 0x11223344u);
    EXPECT_EQ(std::count(stub.reads.begin(), stub.reads.end(), 0x30u), 0) << "a dword MOVE reads nothing";
    EXPECT_EQ(stub.regs[0x31], 0x55AB7788u);
    EXPECT_EQ(stub.regs[0], 0x40u);
    EXPECT_EQ(p[0], 0x20u);
    EXPECT_EQ(p[1], ~0x20u);
    EXPECT_EQ(p[2], 5u);
    EXPECT_EQ(p[3], 0u);
    EXPECT_EQ(p[4], 0u);
    x.close();
  });
}

TEST(AtomInterp, shifts_multiply_divide_and_unsigned_compare) {
  at::on_machine([] {
    Ctx x;
    Code c;
    c.shift_left(ps(0), 4, W0)        // low word of 0x0000ABCD << 4 kept in the word
        .shift_right(ps(1), 36)        // count modulo 32: >> 4
        .op(SHL, ps(2), imm(8), B0)  // whole old value << 8, field [7:0]
        .op(MUL, ps(3), imm(0x10000))
        .move(ps(4), ws(0x40))
        .mul64(ps(5), imm(0x10000))
        .move(ps(6), ws(0x41))
        .move(ws(0x41), imm(1))        // high half for the 64-bit divide
        .div64(ps(7), imm(2))
        .move(ps(8), ws(0x40))
        .move(ps(9), ws(0x41))
        .op(COMPARE, ps(10), imm(1))
        .jump(ABOVE, "above")
        .move(ps(11), imm(0xBAD))
        .eot()
        .label("above")
        .move(ps(11), imm(0x600D))
        .mask(ps(12), 0xFF00FF00, imm(0x11), D)
        .clear(ps(13), W8)
        .eot();
    x.open(at::image_with(c.table(0, 60)));
    uint32_t p[16] = {0xFFFFABCD, 0xF0000000, 0x12345678, 0x30001, 0, 0x80000001, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0xA5A5A5A5,
                      0x12345678};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[0], 0xFFFFBCD0u);
    EXPECT_EQ(p[1], 0x0F000000u);
    EXPECT_EQ(p[2], 0x12345600u | ((0x12345678u << 8) & 0xFF));
    EXPECT_EQ(p[4], 0x00010000u) << "low 32 bits of 0x30001 * 0x10000";
    EXPECT_EQ(p[6], 0x8000u) << "high half of the 64-bit product";
    EXPECT_EQ(p[8], 0x80000000u) << "(1 << 32 | 0) / 2";
    EXPECT_EQ(p[9], 0u);
    EXPECT_EQ(p[11], 0x600Du) << "0xFFFFFFFF is above 1 (unsigned)";
    EXPECT_EQ(p[12], 0xA500A511u);
    EXPECT_EQ(p[13], 0x12000078u);
    x.close();
  });
}

TEST(AtomInterp, data_block_fb_window_and_switch) {
  at::on_machine([] {
    Ctx x;
    Code c;
    c.set_data_block(255)
        .move(ps(0), id(0))          // the table's own header dword
        .set_fb_base(imm(20476))
        .move(ps(1), fb(0))          // the scratch buffer's last dword
        .move(fb(0), imm(0x77))
        .set_fb_base(imm(20480))
        .move(ps(2), fb(0))          // beyond: 0 and an error
        .move(fb(0), imm(0x99))      // refused
        .switch_(ps(3), D, {{5, "five"}, {9, "nine"}})
        .move(ps(4), imm(0xDEF))
        .eot()
        .label("five")
        .move(ps(4), imm(5))
        .eot()
        .label("nine")
        .move(ps(4), imm(9))
        .eot();
    std::vector<uint8_t> t = c.table(0, 20);
    x.open(at::image_with(t));
    x.scratch.back() = 0xCAFE;
    uint32_t p[8] = {0, 0, 0, 9};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[0], uint32_t(t[0] | t[1] << 8 | t[2] << 16 | uint32_t(t[3]) << 24));
    EXPECT_EQ(p[1], 0xCAFEu);
    EXPECT_EQ(x.scratch.back(), 0x77u);
    EXPECT_EQ(p[2], 0u);
    EXPECT_EQ(p[4], 9u);
    p[3] = 6;   // no case matches: falls through behind the end marker
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[4], 0xDEFu);
    x.close();
  });
}

TEST(AtomInterp, first_opcode_zero_returns_at_once_and_absent_tables_fail) {
  auto lines = at::on_machine([] {
    Ctx x;
    Code c;
    c.byte(0).move(reg(1), imm(1)).eot();
    x.open(at::image_with(c.table(0, 0)));
    uint32_t p[4] = {};
    EXPECT_EQ(x.run(0, p), 0);
    EXPECT_TRUE(stub.writes.empty());
    EXPECT_EQ(x.run(7, p), -22);
    EXPECT_EQ(x.ctx->ws_allocs, 0u) << "a table without a work space allocates none";
    x.close();
  });
  EXPECT_FALSE(at::has_line(lines, "ERROR"));
}

TEST(AtomInterp, unknown_opcodes_end_the_run_with_an_error) {
  at::on_machine([&] {
    for (int op : {127, 200, 255}) {
      const size_t from = at::line_count();
      Ctx x;
      Code c;
      c.move(ps(0), imm(1)).byte(uint8_t(op)).move(ps(0), imm(2)).eot();
      x.open(at::image_with(c.table(0, 4)));
      uint32_t p[4] = {};
      EXPECT_EQ(x.run(0, p), -22);
      EXPECT_EQ(p[0], 1u) << "what ran before stays";
      x.close();
      char want[64];
      snprintf(want, sizeof want, "atomrom: unknown opcode %d @ 0x", op);
      EXPECT_TRUE(at::has_line(at::lines_since(from), want)) << op;
    }
  });
}

TEST(AtomInterp, tables_that_run_past_the_image_fail) {
  auto lines = at::on_machine([] {
    // Code that ends without EOT at the table's end, and a table whose
    // declared size reaches past the image.
    Ctx x;
    Code c;
    c.move(ps(0), imm(1));
    sim::atom::Image img = at::image_with(c.table(0, 4));
    Code big;
    big.move(ps(0), imm(3)).eot();
    std::vector<uint8_t> t = big.table(0, 4);
    t[0] = 0xFF;
    t[1] = 0xFF;   // 65535 bytes
    img.command_tables[2] = t;
    x.open(img);
    uint32_t p[4] = {};
    EXPECT_EQ(x.run(0, p), -22);
    EXPECT_EQ(x.run(2, p), -22);
    EXPECT_NE(p[0], 3u);
    x.close();
  });
  EXPECT_TRUE(at::has_line(lines, "atomrom: table 0 runs past the image"));
  EXPECT_TRUE(at::has_line(lines, "atomrom: table 2 runs past the image"));
}

TEST(AtomInterp, nested_tables_see_the_shifted_parameters_and_failures_abort) {
  auto lines = at::on_machine([] {
    Ctx x;
    Code outer;
    outer.move(ps(2), imm(40)).call_table(1).move(ps(1), imm(7)).eot();
    Code inner;
    inner.op(ADD, ps(0), imm(2)).move(ps(1), ws(0x40)).eot();
    Code failing;
    failing.byte(0xF0);
    Code outer2;
    outer2.call_table(3).move(ps(0), imm(5)).eot();
    sim::atom::Image img = at::image_with(outer.table(0, 8));
    img.command_tables[1] = inner.table(1, 4);
    img.command_tables[3] = failing.table(0, 0);
    img.command_tables[4] = outer2.table(0, 4);
    x.open(img);
    uint32_t p[8] = {};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[2], 42u) << "the nested table's PS[0] is the caller's PS[2]";
    EXPECT_EQ(p[1], 7u);
    EXPECT_EQ(x.run(4, p), -22);
    EXPECT_EQ(p[0], 0u) << "the caller stops after the failed call";
    x.close();
  });
  EXPECT_TRUE(at::has_line(lines, "atomrom stuck executing"));
}

TEST(AtomInterp, sticky_and_reset_fields_between_runs) {
  at::on_machine([] {
    Ctx x;
    Code first;
    first.move(ws(0x47), imm(0x1234))   // io_attr
        .move(ws(0x43), imm(3))          // shift
        .move(ws(0x42), imm(0x55))       // data_block
        .move(ws(0x48), imm(0x66))       // reg_block
        .move(ws(0x46), imm(0x88))       // fb_base
        .move(ws(0x40), imm(9))
        .op(COMPARE, ps(0), imm(0))      // above
        .eot();
    Code second;
    second.move(ps(0), ws(0x47)).move(ps(1), ws(0x43)).move(ps(2), ws(0x42)).move(ps(3), ws(0x48))
        .move(ps(4), ws(0x46)).move(ps(5), ws(0x40)).jump(ABOVE, "a").eot().label("a").move(ps(6), imm(1)).eot();
    sim::atom::Image img = at::image_with(first.table(0, 4));
    img.command_tables[1] = second.table(0, 28);
    x.open(img);
    uint32_t p[8] = {5};
    ASSERT_EQ(x.run(0, p), 0);
    ASSERT_EQ(x.run(1, p), 0);
    EXPECT_EQ(p[0], 0x1234u);
    EXPECT_EQ(p[1], 3u);
    EXPECT_EQ(p[2], 0u);
    EXPECT_EQ(p[3], 0u);
    EXPECT_EQ(p[4], 0u);
    EXPECT_EQ(p[5], 0u);
    EXPECT_EQ(p[6], 1u) << "the compare flags stay";
    x.close();
  });
}

TEST(AtomInterp, indirect_io_goes_through_its_programs) {
  auto lines = at::on_machine([] {
    Ctx x;
    Code c;
    c.set_dev_port(1)
        .move(reg(0x42), imm(0xA5))   // program 0x81
        .move(ps(0), reg(0x43))       // program 1
        .set_dev_port(2)
        .move(ps(1), reg(0x44))       // no program 2: 0 and a message
        .move(reg(0x44), imm(1))      // no program 0x82
        .set_pci_port()
        .move(reg(5), imm(1))
        .set_sysio_port()
        .move(ps(2), reg(5))
        .set_dev_port(0)
        .move(reg(6), imm(6))
        .eot();
    sim::atom::Image img = at::image_with(c.table(0, 12));
    // 0x81: reg 0x100 = index (low 16 bits), reg 0x101 = data byte shifted 8.
    // 1: reg 0x100 = index, temp = reg 0x101, then bits 31:28 set.
    img.data_tables[23] = iio_table({
        {0x81, {4, 32, 0, 6, 16, 0, 0, 3, 0x00, 0x01, 4, 32, 0, 8, 8, 0, 8, 3, 0x01, 0x01, 9, 0, 0}},
        {0x01, {4, 32, 0, 6, 16, 0, 0, 3, 0x00, 0x01, 2, 0x01, 0x01, 5, 4, 28, 9, 0, 0}},
    });
    x.open(img);
    stub.regs[0x101] = 0x00000011;
    uint32_t p[4] = {};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(stub.regs[0x100], 0x43u);
    ASSERT_GE(stub.writes.size(), 3u);
    EXPECT_EQ(stub.writes[0], (std::pair<uint32_t, uint32_t>{0x100, 0x42}));
    EXPECT_EQ(stub.writes[1], (std::pair<uint32_t, uint32_t>{0x101, 0xA500}));
    EXPECT_EQ(p[0], 0xF000A500u) << "the read program's result, bits 31:28 set by it";
    EXPECT_EQ(p[1], 0u);
    EXPECT_EQ(p[2], 0u);
    EXPECT_EQ(stub.regs[6], 6u) << "port 0 is memory-mapped again";
    EXPECT_EQ(stub.regs.count(5), 0u) << "PCI writes are dropped";
    x.close();
  });
  EXPECT_TRUE(at::has_line(lines, "zeduve: Undefined indirect IO read method 2"));
  EXPECT_TRUE(at::has_line(lines, "zeduve: Undefined indirect IO write method 2"));
  EXPECT_TRUE(at::has_line(lines, "zeduve: PCI registers are not implemented"));
  EXPECT_TRUE(at::has_line(lines, "zeduve: SYSIO registers are not implemented"));
}

TEST(AtomInterp, loop_watches_abort_in_virtual_time) {
  // The same target for more than 20 s, then a ping-pong between two.
  Code same;
  same.label("l").delay_ms(250).jump(ALWAYS, "l");
  Code pingpong;
  pingpong.label("a").delay_ms(250).jump(ALWAYS, "b").label("b").delay_ms(250).jump(ALWAYS, "a");
  at::on_machine([&] {
    for (Code* c : {&same, &pingpong}) {
      const size_t from = at::line_count();
      Ctx x;
      x.open(at::image_with(c->table(0, 0)));
      const uint64_t t0 = sim::Machine::current()->now_ns();
      const int r = x.run(0, nullptr);
      const uint64_t ns = sim::Machine::current()->now_ns() - t0;
      x.close();
      EXPECT_EQ(r, -22);
      EXPECT_GT(ns, 20'000'000'000ull);
      EXPECT_LT(ns, 22'000'000'000ull);
      const auto lines = at::lines_since(from);
      EXPECT_TRUE(at::has_line(lines, "atomrom stuck in loop for more than 20secs aborting"));
      EXPECT_TRUE(at::has_line(lines, "atomrom stuck executing"));
    }
  });
}

TEST(AtomInterp, misc_opcodes_step_over_their_operands) {
  auto lines = at::on_machine([] {
    Ctx x;
    Code c;
    c.repeat().save_reg().restore_reg().post_card(3).debug(4).beep().nop().ctb_ds({1, 2, 3, 91, 0})
        .delay_us(5).set_reg_block(0x10).move(reg(2), imm(1)).move(ps(0), imm(9)).eot();
    x.open(at::image_with(c.table(0, 4)));
    uint32_t p[4] = {};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[0], 9u);
    EXPECT_EQ(stub.regs[0x12], 1u) << "register indexes add the register block";
    x.close();
  });
  EXPECT_TRUE(at::has_line(lines, "zeduve: unimplemented!"));
  EXPECT_TRUE(at::has_line(lines, "ATOM BIOS beeped!"));
}

TEST(AtomInterp, self_calls_and_switch_loops_end) {
  at::on_machine([] {
    // Table 0 calls itself: the nesting limit stops it.
    size_t from = at::line_count();
    {
      Ctx x;
      Code c;
      c.op(ADD, ps(0), imm(1)).call_table(0).eot();
      x.open(at::image_with(c.table(0, 0)));
      uint32_t p[8] = {};
      EXPECT_EQ(x.run(0, p), -22);
      EXPECT_EQ(p[0], uint32_t(orv::ATOM_MAX_CALL_DEPTH));
      x.close();
    }
    EXPECT_TRUE(at::has_line(at::lines_since(from), "atomrom: table 0 nests too deep"));
    // A SWITCH whose case jumps back to itself is a loop like any other.
    from = at::line_count();
    {
      Ctx x;
      Code c;
      c.label("s").delay_ms(250).switch_(imm(1), D, {{1, "s"}}).eot();
      x.open(at::image_with(c.table(0, 0)));
      EXPECT_EQ(x.run(0, nullptr), -22);
      x.close();
    }
    EXPECT_TRUE(at::has_line(at::lines_since(from), "atomrom stuck in loop for more than 20secs aborting"));
  });
}

TEST(AtomInterp, parameters_past_the_callers_block_end_the_run) {
  at::on_machine([] {
    const size_t from = at::line_count();
    Ctx x;
    // Table 0 writes PS[15] (the last of a 16-dword block) then PS[16];
    // table 1 reaches PS[16] through a nested call with a shift of 8.
    Code c0;
    c0.move(ps(15), imm(1)).move(ps(16), imm(2)).eot();
    Code c1;
    c1.call_table(2).eot();
    Code c2;
    c2.move(ps(7), imm(3)).move(ps(8), imm(4)).eot();
    Image img = at::image_with(c0.table(0, 4));
    img.command_tables[1] = c1.table(0, 32);
    img.command_tables[2] = c2.table(0, 4);
    x.open(img);
    uint32_t p[17] = {};
    EXPECT_EQ(orv::zeduve_atom_execute_table_sized(x.ctx, 0, p, 16), -22);
    EXPECT_EQ(p[15], 1u);
    EXPECT_EQ(p[16], 0u);
    EXPECT_EQ(orv::zeduve_atom_execute_table_sized(x.ctx, 1, p, 16), -22);
    EXPECT_EQ(p[15], 3u);
    EXPECT_EQ(p[16], 0u);
    x.close();
    EXPECT_TRUE(at::has_line(at::lines_since(from), "atomrom: table 0 addresses a parameter past its block"));
    EXPECT_TRUE(at::has_line(at::lines_since(from), "atomrom: table 2 addresses a parameter past its block"));
  });
}

TEST(AtomInterp, jump_conditions_after_compare) {
  // dst vs src: below, equal, above; which of the seven jumps are taken.
  struct Case {
    uint32_t dst, src;
    const char* taken;   // one letter per condition: ALWAYS .. NOT_EQUAL
  };
  const Case cases[] = {{1, 5, "YNYNYNY"}, {5, 5, "YYNNYYN"}, {9, 5, "YNNYNYY"}, {0xFFFFFFFF, 0, "YNNYNYY"}};
  at::on_machine([&] {
    for (const Case& k : cases)
      for (int cond = 0; cond < 7; cond++) {
        Ctx x;
        Code c;
        c.op(COMPARE, ps(0), ps(1)).jump(Cond(cond), "t").move(ps(2), imm(1)).eot().label("t").move(ps(2), imm(2)).eot();
        x.open(at::image_with(c.table(0, 12)));
        uint32_t p[4] = {k.dst, k.src};
        ASSERT_EQ(x.run(0, p), 0);
        EXPECT_EQ(p[2], k.taken[cond] == 'Y' ? 2u : 1u) << opcode_name(uint8_t(67 + cond)) << " " << k.dst << " vs " << k.src;
        x.close();
      }
  });
}

TEST(AtomInterp, work_space_and_table_index_bounds) {
  at::on_machine([] {
    Ctx x;
    Code c;
    c.move(ws(0), imm(7)).move(ws(1), imm(9)).move(ps(0), ws(1)).move(ps(1), ws(0)).eot();
    x.open(at::image_with(c.table(1, 8)));
    uint32_t p[4] = {0xEE, 0xEE};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[0], 0u) << "a work-space index past the table's work space reads 0";
    EXPECT_EQ(p[1], 7u);
    EXPECT_EQ(x.run(256, p), -22);
    EXPECT_EQ(x.run(-1, p), -22);
    uint16_t off;
    EXPECT_FALSE(orv::zeduve_atom_parse_data_header(x.ctx, -1, nullptr, nullptr, nullptr, &off));
    x.close();
  });
}

TEST(AtomParse, part_number_is_cut_to_43_characters_from_blank_to_z) {
  at::on_machine([] {
    Ctx x;
    Image img = at::image_with(Code().eot().table(0, 0));
    img.part_number = "zpart-" + std::string(60, 'x');
    x.open(img);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(x.ctx->vbios_pn)), ("zpart-" + std::string(60, 'x')).substr(0, 43));
    x.close();
    img.part_number = "ab{cd";
    x.open(img);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(x.ctx->vbios_pn)), "ab");
    x.close();
  });
}

namespace {

uint16_t image16(const std::string& s, uint32_t off) { return uint16_t(uint8_t(s[off]) | uint8_t(s[off + 1]) << 8); }
void image_put16(std::string& s, uint32_t off, uint16_t v) {
  s[off] = char(v & 0xFF);
  s[off + 1] = char(v >> 8);
}
// The offset of the master command table of a built image.
uint32_t master_cmd_of(const std::string& s) { return image16(s, image16(s, 0x48) + 0x1E); }

}  // namespace

TEST(AtomInterp, tables_that_end_at_the_image_end) {
  // The image is cut right behind its only command table and held in a
  // buffer of exactly its size, so a fetch one byte past the image is seen.
  struct Case {
    const char* name;
    Code code;
    int cut;     // bytes taken off the table's declared size
    int image_short;  // bytes the image ends before the declared size (negative: after)
    int want;
    uint32_t ps0;
  };
  const Case cases[] = {
      {"eot_as_the_last_byte", Code().move(ps(0), imm(5)).eot(), 0, 0, 0, 5},
      {"no_eot_before_the_end", Code().move(ps(0), imm(5)), 0, 0, -22, 5},
      {"immediate_cut_by_the_end", Code().move(ps(1), imm(0x11223344)).eot(), 2, 0, -22, 0},
      {"size_one_byte_past_the_image", Code().move(ps(0), imm(5)), 0, 1, -22, 0},
      // The image goes on behind the table: the operand's last byte lies
      // just past the table's end, where other bytes of the image are.
      {"operand_one_byte_past_the_table", Code().move(ps(0), imm(0x11223344)), 1, -16, -22, 0},
  };
  at::on_machine([&] {
    for (const Case& c : cases) {
      const size_t from = at::line_count();
      std::string s = at::image_with(c.code.table(0, 8)).build();
      const uint32_t off = image16(s, master_cmd_of(s) + 4);
      const uint16_t len = uint16_t(image16(s, off) - c.cut);
      image_put16(s, off, len);
      ASSERT_LE(off + len - c.image_short, s.size()) << c.name;
      std::vector<uint8_t> img(s.begin(), s.begin() + off + len - c.image_short);
      at::stub = at::Stub{};
      orv::atom_context* ctx = orv::zeduve_atom_parse(&at::card, img.data(), uint32_t(img.size()));
      ASSERT_NE(ctx, nullptr) << c.name;
      uint32_t p[4] = {};
      EXPECT_EQ(orv::zeduve_atom_execute_table(ctx, 0, p), c.want) << c.name;
      EXPECT_EQ(p[0], c.ps0) << c.name;
      orv::zeduve_atom_destroy(ctx);
      EXPECT_EQ(at::has_line(at::lines_since(from), "atomrom: table 0 runs past the image"), c.want != 0) << c.name;
    }
  });
}

TEST(AtomInterp, table_255_is_the_last_index) {
  at::on_machine([] {
    Code caller;
    caller.call_table(255).eot();
    Code last;
    last.op(ADD, ps(0), imm(1)).eot();
    std::string s = at::image_with(caller.table(0, 0)).build();
    // Table 255 sits in the padding near the image's end; its master entry
    // lies past the entries the builder writes, in padding too.
    const std::vector<uint8_t> t = last.table(0, 4);
    const uint32_t at_off = uint32_t(s.size()) - 256;
    const uint32_t entry = master_cmd_of(s) + 4 + 2 * 255;
    ASSERT_EQ(image16(s, entry), 0);
    s.replace(at_off, t.size(), std::string(t.begin(), t.end()));
    image_put16(s, entry, uint16_t(at_off));
    // The word behind it points at the table too, but 256 is no table index.
    image_put16(s, entry + 2, uint16_t(at_off));
    at::stub = at::Stub{};
    orv::atom_context* ctx = orv::zeduve_atom_parse(&at::card, s.data(), uint32_t(s.size()));
    ASSERT_NE(ctx, nullptr);
    uint8_t frev = 0, crev = 0;
    EXPECT_TRUE(orv::zeduve_atom_parse_cmd_header(ctx, 255, &frev, &crev));
    uint32_t p[4] = {};
    EXPECT_EQ(orv::zeduve_atom_execute_table(ctx, 255, p), 0);
    EXPECT_EQ(p[0], 1u);
    EXPECT_EQ(orv::zeduve_atom_execute_table(ctx, 0, p), 0);
    EXPECT_EQ(p[0], 2u) << "CALL_TABLE 255 runs it nested";
    for (int index : {256, -1}) {
      EXPECT_FALSE(orv::zeduve_atom_parse_cmd_header(ctx, index, &frev, &crev)) << index;
      EXPECT_EQ(orv::zeduve_atom_execute_table(ctx, index, p), -22) << index;
    }
    EXPECT_EQ(p[0], 2u);
    orv::zeduve_atom_destroy(ctx);
  });
}

TEST(AtomInterp, sixty_four_bit_forms_with_a_work_space_destination) {
  at::on_machine([] {
    Ctx x;
    Code c;
    c.move(ws(0), imm(0x80000001))
        .mul64(ws(0), imm(0x10000))      // MUL64_WS
        .move(ps(0), ws(0x40))
        .move(ps(1), ws(0x41))
        .move(ws(1), imm(6))
        .move(ws(0x41), imm(1))          // high half of the dividend
        .div64(ws(1), imm(4))            // DIV64_WS: (1 << 32 | 6) / 4
        .move(ps(2), ws(0x40))
        .move(ps(3), ws(0x41))
        .div64(ws(1), imm(0))            // by zero: both halves 0
        .move(ps(4), ws(0x40))
        .move(ps(5), ws(0x41))
        .eot();
    x.open(at::image_with(c.table(2, 24)));
    uint32_t p[8] = {0, 0, 0, 0, 0xEE, 0xEE};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[0], 0x00010000u);
    EXPECT_EQ(p[1], 0x8000u);
    EXPECT_EQ(p[2], 0x40000001u);
    EXPECT_EQ(p[3], 0u);
    EXPECT_EQ(p[4], 0u);
    EXPECT_EQ(p[5], 0u);
    x.close();
  });
}

TEST(AtomInterp, indirect_io_tables_cut_by_the_image_end) {
  // Data table 23 is the image's last table and the image ends inside it
  // (a buffer of exactly that size).  A program whose last instruction is
  // cut refuses that instruction; a program opener as the very last byte
  // is not a program.
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> programs;
    int drop;                 // bytes of the table cut off by the image end
    bool opener_last;         // the table's final byte becomes an opener (1)
    uint32_t want;            // what the read through port 1 gives
    bool unknown_logged;
  };
  const Case cases[] = {
      // reg 0x10 is read, then the write to reg 0x20 is cut after one byte.
      {"last_instruction_cut", {{0x01, {2, 0x10, 0x00, 3, 0x20, 0x00, 9, 0, 0}}}, 5, false, 0, true},
      {"opener_as_the_last_byte", {{0x01, {9, 0, 0}}}, 0, true, 0xCDCDCDCD, false},
  };
  at::on_machine([&] {
    for (const Case& c : cases) {
      const size_t from = at::line_count();
      Code code;
      code.set_dev_port(1).move(ps(0), reg(0x43)).set_dev_port(0).eot();
      Image im = at::image_with(code.table(0, 4));
      im.data_tables[23] = iio_table(c.programs);
      std::string s = im.build();
      const uint32_t master = image16(s, image16(s, 0x48) + 0x20);
      const uint32_t t = image16(s, master + 4 + 2 * 23);
      uint32_t end = t + image16(s, t) - uint32_t(c.drop);
      if (c.opener_last) s[end - 1] = 1;
      std::vector<uint8_t> img(s.begin(), s.begin() + end);
      at::stub = at::Stub{};
      at::stub.regs[0x10] = 0x1234;
      orv::atom_context* ctx = orv::zeduve_atom_parse(&at::card, img.data(), uint32_t(img.size()));
      ASSERT_NE(ctx, nullptr) << c.name;
      EXPECT_NE(ctx->iio[1], 0) << c.name;
      uint32_t p[4] = {0xEE};
      EXPECT_EQ(orv::zeduve_atom_execute_table(ctx, 0, p), 0) << c.name;
      EXPECT_EQ(p[0], c.want) << c.name;
      EXPECT_TRUE(at::stub.writes.empty()) << c.name << ": no write from a cut instruction";
      orv::zeduve_atom_destroy(ctx);
      EXPECT_EQ(at::has_line(at::lines_since(from), "zeduve: Unknown IIO opcode"), c.unknown_logged) << c.name;
    }
  });
}

TEST(AtomInterp, a_port_needs_the_program_of_its_direction) {
  // Port 2 has only its read program (2), port 3 only its write program
  // (0x83): the other direction is dropped with its message.
  auto lines = at::on_machine([] {
    Ctx x;
    Code c;
    c.set_dev_port(2).move(reg(0x44), imm(1)).move(ps(0), reg(0x44))
        .set_dev_port(3).move(ps(1), reg(0x45)).move(reg(0x45), imm(0x77)).eot();
    Image img = at::image_with(c.table(0, 8));
    img.data_tables[23] = iio_table({
        {0x02, {2, 0x00, 0x01, 9, 0, 0}},      // temp = reg 0x100
        {0x83, {8, 32, 0, 0, 3, 0x01, 0x01, 9, 0, 0}},   // reg 0x101 = data
    });
    x.open(img);
    stub.regs[0x100] = 0x5A;
    uint32_t p[4] = {0xEE, 0xEE};
    ASSERT_EQ(x.run(0, p), 0);
    EXPECT_EQ(p[0], 0x5Au);
    EXPECT_EQ(p[1], 0u);
    ASSERT_EQ(stub.writes.size(), 1u);
    EXPECT_EQ(stub.writes[0], (std::pair<uint32_t, uint32_t>{0x101, 0x77}));
    x.close();
  });
  EXPECT_TRUE(at::has_line(lines, "zeduve: Undefined indirect IO write method 2"));
  EXPECT_TRUE(at::has_line(lines, "zeduve: Undefined indirect IO read method 3"));
  EXPECT_FALSE(at::has_line(lines, "zeduve: Unknown IIO opcode"));
}

TEST(AtomInterp, delays_take_their_unit) {
  // In virtual time: DELAY_MILLISEC sleeps milliseconds (busy-waits them,
  // one at a time, with interrupts masked), DELAY_MICROSEC waits
  // microseconds.
  struct Case {
    const char* name;
    Code code;
    bool masked;
    uint64_t min_ns, max_ns;
  };
  const Case cases[] = {
      {"millisec", Code().delay_ms(30).eot(), false, 30'000'000, 60'000'000},
      {"millisec_masked", Code().delay_ms(30).eot(), true, 30'000'000, 30'900'000},
      {"microsec", Code().delay_us(200).eot(), false, 200'000, 2'000'000},
  };
  at::on_machine([&] {
    for (const Case& c : cases) {
      Ctx x;
      x.open(at::image_with(c.code.table(0, 0)));
      const uint64_t t0 = sim::Machine::current()->now_ns();
      const uint32_t flags = c.masked ? orv::cpu::save_flags_irq_disable() : 0;
      EXPECT_EQ(x.run(0, nullptr), 0) << c.name;
      if (c.masked) orv::cpu::restore_flags(flags);
      const uint64_t ns = sim::Machine::current()->now_ns() - t0;
      EXPECT_GE(ns, c.min_ns) << c.name;
      EXPECT_LT(ns, c.max_ns) << c.name;
      x.close();
    }
  });
}
