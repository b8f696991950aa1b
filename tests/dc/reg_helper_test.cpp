// The Display Core's register helpers over a fake CGS device: what each
// helper reads and writes, field merging, and the polling wait's reads and
// log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "tests/dc/dc_machine.h"

namespace reghelper {

// A register file of 16 dwords that logs every access; register 15 reads
// back 0 until `ready_after` reads have passed, then 1.
struct FakeRegs {
  // Must stay first, since fake_of() turns the device pointer back into a FakeRegs pointer by a
  // plain cast.
  orv::zeduve_cgs_device cgs{};
  std::vector<std::string> ops;
  orv::u32 regs[16] = {};
  int reads_of_15 = 0;
  // So many reads that register 15 never becomes ready within a test, unless the test lowers it.
  int ready_after = 1 << 30;
};

FakeRegs* fake_of(orv::zeduve_cgs_device* cgs) { return reinterpret_cast<FakeRegs*>(cgs); }

orv::u32 fake_read(orv::zeduve_cgs_device* cgs, orv::u32 offset) {
  FakeRegs* f = fake_of(cgs);
  f->ops.push_back("r" + std::to_string(offset));
  // The count goes up before the comparison: with ready_after = 2 the first two reads give 0 and
  // the third gives 1. Returning here also means that a value written to register 15 is never read
  // back. Other offsets index regs directly and must stay below 16.
  if (offset == 15) return ++f->reads_of_15 > f->ready_after ? 1 : 0;
  return f->regs[offset];
}

void fake_write(orv::zeduve_cgs_device* cgs, orv::u32 offset, orv::u32 value) {
  FakeRegs* f = fake_of(cgs);
  // Reads and writes share one list, so the tests can check their order as well as their number.
  f->ops.push_back("w" + std::to_string(offset));
  f->regs[offset] = value;
}

constexpr orv::zeduve_cgs_ops kFakeOps = {.read_register = fake_read, .write_register = fake_write};

class RegHelper : public dctest::DcMachineTest {
 protected:
  FakeRegs fake;
  orv::dc_context ctx{};
  void SetUp() override {
    DcMachineTest::SetUp();
    // ctx and fake are both members of the fixture, so the pointers set here stay valid for the
    // whole test.
    fake.cgs.ops = &kFakeOps;
    ctx.cgs_device = &fake.cgs;
  }
  std::string ops() const {
    std::string s;
    for (const std::string& o : fake.ops) s += (s.empty() ? "" : " ") + o;
    return s;
  }
};

// A field is a shift and a mask, and the mask is already in register position: kMid covers bits 8
// to 11 as 0xF00, not 0xF.
constexpr orv::dc_reg_field kLow = {0, 0xFu};
constexpr orv::dc_reg_field kMid = {8, 0xF00u};
constexpr orv::dc_reg_field kTop = {28, 0xF0000000u};

TEST_F(RegHelper, update_reads_once_and_replaces_only_its_fields) {
  fake.regs[3] = 0x12345678;
  orv::u32 v = 0;
  // The 2 is the number of fields that follow, each passed as shift, mask and value. Low nibble 8
  // becomes A; 0x1F shifted by 28 loses its upper bit and leaves F at the top, so 0x12345678
  // becomes 0xF234567A.
  machine.run_program([&] { v = orv::generic_reg_update_ex(&ctx, 3, 2, DC_FIELD(kLow), 0xA, DC_FIELD(kTop), 0x1F); });
  // A value wider than its field is cut to the field.
  EXPECT_EQ(v, 0xF234567Au);
  EXPECT_EQ(fake.regs[3], v);
  EXPECT_EQ(ops(), "r3 w3");
}

TEST_F(RegHelper, set_writes_the_base_with_fields_without_reading) {
  fake.regs[4] = 0xFFFFFFFF;
  orv::u32 v = 0;
  // The fields go into the base passed in, not into the register: 0xF0F0 with 3 in bits 0 to 3 and
  // 5 in bits 8 to 11 gives 0xF5F3. The old 0xFFFFFFFF leaves no trace.
  machine.run_program([&] { v = orv::generic_reg_set_ex(&ctx, 4, 0x0000F0F0, 2, DC_FIELD(kLow), 0x3, DC_FIELD(kMid), 0x5); });
  EXPECT_EQ(v, 0x0000F5F3u);
  EXPECT_EQ(fake.regs[4], 0x0000F5F3u);
  EXPECT_EQ(ops(), "w4");
}

TEST_F(RegHelper, later_fields_overlapping_earlier_ones_win) {
  orv::u32 v = 0;
  constexpr orv::dc_reg_field wide = {0, 0xFFu};
  // Fields are applied in argument order: 0xAB is placed first, then its low nibble is replaced by
  // 1, giving 0xA1. In the opposite order the result would be 0xAB.
  machine.run_program([&] { v = orv::generic_reg_set_ex(&ctx, 5, 0, 2, DC_FIELD(wide), 0xAB, DC_FIELD(kLow), 0x1); });
  EXPECT_EQ(v, 0xA1u);
}

TEST_F(RegHelper, a_field_with_mask_zero_warns_once_and_leaves_other_fields) {
  constexpr orv::dc_reg_field none = {4, 0};
  fake.regs[6] = 0x000000F0;
  // Both updates run inside one captured log, so a count of 1 shows that the repeat stays silent.
  // The empty field changes nothing, while the valid one still turns 0xF0 into 0xF7.
  std::string board = on_board([&] {
    orv::generic_reg_update_ex(&ctx, 6, 2, DC_FIELD(kLow), 0x7, DC_FIELD(none), 0xF);
    orv::generic_reg_update_ex(&ctx, 6, 2, DC_FIELD(kLow), 0x7, DC_FIELD(none), 0xF);
  });
  EXPECT_EQ(fake.regs[6], 0xF7u);
  EXPECT_EQ(dctest::count_of(board, "register field with mask 0"), 1) << board;
}

TEST_F(RegHelper, getters_read_once_for_all_fields) {
  fake.regs[7] = 0xA0000B0C;
  orv::u32 a = 0, b = 0, c = 0, raw = 0;
  machine.run_program([&] { raw = orv::generic_reg_get3(&ctx, 7, DC_FIELD(kLow), &a, DC_FIELD(kMid), &b, DC_FIELD(kTop), &c); });
  EXPECT_EQ(raw, 0xA0000B0Cu);
  EXPECT_EQ(a, 0xCu);
  EXPECT_EQ(b, 0xBu);
  EXPECT_EQ(c, 0xAu);
  EXPECT_EQ(ops(), "r7");
  // Empties the log, so the single r7 checked below belongs to the eight-field getter alone.
  fake.ops.clear();
  orv::u32 g[8] = {};
  machine.run_program([&] {
    orv::generic_reg_get8(&ctx, 7, DC_FIELD(kLow), &g[0], DC_FIELD(kMid), &g[1], DC_FIELD(kTop), &g[2], 4, 0xF0u,
                          &g[3], 12, 0xF000u, &g[4], 16, 0xF0000u, &g[5], 20, 0xF00000u, &g[6], 24, 0xF000000u, &g[7]);
  });
  EXPECT_EQ(g[0], 0xCu);
  EXPECT_EQ(g[2], 0xAu);
  EXPECT_EQ(g[3], 0x0u);
  EXPECT_EQ(ops(), "r7");
}

// The five- and six-field getters: each field from its own nibble of one read.
TEST_F(RegHelper, five_and_six_field_getters_split_one_read) {
  fake.regs[8] = 0x87654321;
  // Nibble n of 0x87654321 holds n + 1; nib(2), for example, is shift 8 and mask 0xF00, which
  // yields 3.
  constexpr auto nib = [](int n) { return orv::dc_reg_field{static_cast<orv::u8>(4 * n), 0xFu << (4 * n)}; };
  orv::u32 f5[5] = {}, f6[6] = {}, raw5 = 0, raw6 = 0;
  machine.run_program([&] {
    raw5 = orv::generic_reg_get5(&ctx, 8, DC_FIELD(nib(0)), &f5[0], DC_FIELD(nib(1)), &f5[1], DC_FIELD(nib(2)), &f5[2],
                                 DC_FIELD(nib(3)), &f5[3], DC_FIELD(nib(4)), &f5[4]);
    // The fields are asked for from the highest nibble down, so the results run 6 to 1: outputs
    // follow the argument order, not the bit position.
    raw6 = orv::generic_reg_get6(&ctx, 8, DC_FIELD(nib(5)), &f6[0], DC_FIELD(nib(4)), &f6[1], DC_FIELD(nib(3)), &f6[2],
                                 DC_FIELD(nib(2)), &f6[3], DC_FIELD(nib(1)), &f6[4], DC_FIELD(nib(0)), &f6[5]);
  });
  EXPECT_EQ(raw5, 0x87654321u);
  EXPECT_EQ(raw6, 0x87654321u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f5[i], orv::u32(i + 1)) << "get5 field " << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f6[i], orv::u32(6 - i)) << "get6 field " << i;
  EXPECT_EQ(ops(), "r8 r8") << "one read per call";
}

struct WaitCase {
  int ready_after;   // reads of the register before it shows the value
  unsigned delay_us;
  unsigned tries;
  int reads;         // reads the wait makes
  bool timeout_line;
  bool slow_line;
};

// Combines the register fixture with the case table, so each case starts with a fresh read counter
// and log.
class RegWait : public RegHelper, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RegWait, polls_at_most_tries_plus_one_times) {
  const WaitCase c = GetParam();
  fake.ready_after = c.ready_after;
  std::string board = on_board([&] {
    // Polls register 15 with shift 0 and mask 1 until the field equals 1. The name and the 77 are
    // the caller's place, which the timeout line must repeat.
    orv::generic_reg_wait(&ctx, 15, 0, 1, 1, c.delay_us, c.tries, "caller_fn", 77);
  });
  EXPECT_EQ(fake.reads_of_15, c.reads);
  EXPECT_EQ(board.find("REG_WAIT timeout " + std::to_string(c.delay_us) + "us * " + std::to_string(c.tries) +
                       " tries - caller_fn line:77") != std::string::npos,
            c.timeout_line)
      << board;
  EXPECT_EQ(board.find("REG_WAIT taking a while") != std::string::npos, c.slow_line) << board;
}

// A wait that never succeeds reads once more than its tries, so 3 tries make 4 reads. The slow
// line needs success after more than 1 ms: 2 pauses of 1000 us qualify, one of 999 us doesn't. The
// last case also waits that long but fails, and then logs just the timeout.
INSTANTIATE_TEST_SUITE_P(Cases, RegWait,
                         ::testing::Values(WaitCase{0, 10, 5, 1, false, false},        // ready at once
                                           WaitCase{1 << 30, 10, 1, 2, true, false},   // 1 try: two reads
                                           WaitCase{1 << 30, 0, 3, 4, true, false},    // no pause between reads
                                           WaitCase{2, 10, 5, 3, false, false},        // ready on the third read
                                           WaitCase{2, 1000, 5, 3, false, true},       // 2 ms waited: logged
                                           WaitCase{1, 999, 5, 2, false, false},       // 999 us: not above 1 ms
                                           WaitCase{1 << 30, 1000, 2, 3, true, false}));

TEST_F(RegHelper, a_wait_longer_than_three_seconds_warns_once) {
  // The register is ready on the first read, so no time is really spent: the warning comes from
  // the product of delay and tries, 1000 us x 3001 = 3.001 s.
  fake.ready_after = 0;
  std::string board = on_board([&] {
    orv::generic_reg_wait(&ctx, 15, 0, 1, 1, 1000, 3001, "f", 1);
    orv::generic_reg_wait(&ctx, 15, 0, 1, 1, 1000, 3001, "f", 1);
    orv::generic_reg_wait(&ctx, 15, 0, 1, 1, 1000, 3000, "f", 1);
  });
  EXPECT_EQ(dctest::count_of(board, "REG_WAIT of more than 3 s"), 1) << board;
}

TEST_F(RegHelper, indirect_access_goes_through_the_index_register) {
  fake.regs[9] = 0xC0;
  orv::u32 data = 0, field = 0;
  machine.run_program([&] {
    // Register 8 takes the index and register 9 carries the data. The fake keeps no separate
    // indirect space, so the reads at 0x43 and 0x44 both return the 0x1234 written for 0x42, whose
    // bits 8 to 11 are 2.
    orv::generic_write_indirect_reg(&ctx, 8, 9, 0x42, 0x1234);
    data = orv::generic_read_indirect_reg(&ctx, 8, 9, 0x43);
    orv::generic_indirect_reg_get(&ctx, 8, 9, 0x44, 1, DC_FIELD(kMid), &field);
  });
  // Each access writes the index before it touches the data register; the other way round, the
  // data would belong to the previously selected index.
  EXPECT_EQ(ops(), "w8 w9 w8 r9 w8 r9");
  EXPECT_EQ(data, 0x1234u);
  EXPECT_EQ(field, 0x2u);
  EXPECT_EQ(fake.regs[8], 0x44u);
}

TEST_F(RegHelper, indirect_update_merges_into_the_base_without_reading) {
  fake.regs[9] = 0xFFFFFFFF;
  orv::u32 v = 0;
  // The merge starts from the base argument: 0xF000 with 1 in the low nibble and 2 in bits 8 to 11
  // gives 0xF201. The all-ones data register is overwritten unread, so a caller has to supply any
  // bits it wants kept.
  machine.run_program([&] { v = orv::generic_indirect_reg_update_ex(&ctx, 8, 9, 0x10, 0xF000, 2, DC_FIELD(kLow), 0x1, DC_FIELD(kMid), 0x2); });
  EXPECT_EQ(v, 0xF201u);
  EXPECT_EQ(fake.regs[9], 0xF201u);
  EXPECT_EQ(fake.regs[8], 0x10u);
  EXPECT_EQ(ops(), "w8 w9");
}

}  // namespace reghelper
