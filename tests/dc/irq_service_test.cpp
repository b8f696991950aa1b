// The Display Core's interrupt service over a fake register file: the
// sources each generation implements, enable and acknowledge writes, the
// hot-plug acknowledge's polarity flip, the DCE VBLANK enable and the
// translation of interrupt-handler vectors.
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"

#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_irq.h"
#include "tests/dc/gpio_fake_regs.h"

namespace irqservice {

using namespace orv;

using create_fn = irq_service* (*)(irq_service_init_data*);

// One row per display generation: the factory under test and the sources it must implement. A
// source outside the ranges must be a dummy, so a row pins the gaps as firmly as the entries.
struct Generation {
  const char* name;
  create_fn create;
  // Implemented sources, as ranges [first, last].
  std::vector<std::pair<int, int>> implemented;
};

// Both ends of a range count. In the dcn21 row, {1, 5} and {7, 11} leave out 6 and 12, so those
// two must be dummies there, and {96, 96} is a single source. Source 0 is in no row, so it has to
// be a dummy in every generation.
const Generation kGenerations[] = {
    {"dce60", dal_irq_service_dce60_create, {{1, 12}, {26, 31}, {72, 83}}},
    {"dce80", dal_irq_service_dce80_create, {{1, 12}, {26, 31}, {72, 83}}},
    {"dce110", dal_irq_service_dce110_create, {{1, 12}, {26, 31}, {72, 83}}},
    {"dce120", dal_irq_service_dce120_create, {{1, 12}, {26, 31}, {72, 83}}},
    {"dcn10", dal_irq_service_dcn10_create, {{1, 12}, {26, 29}, {72, 89}}},
    {"dcn20", dal_irq_service_dcn20_create, {{1, 12}, {26, 31}, {72, 89}}},
    {"dcn21", dal_irq_service_dcn21_create, {{1, 5}, {7, 11}, {26, 29}, {72, 89}, {96, 96}}},
    {"dcn30", dal_irq_service_dcn30_create, {{1, 12}, {26, 31}, {72, 89}, {97, 97}}},
    {"dcn302", dal_irq_service_dcn302_create, {{1, 5}, {7, 11}, {26, 30}, {72, 76}, {78, 82}, {84, 88}, {97, 97}}},
    {"dcn303", dal_irq_service_dcn303_create, {{1, 2}, {7, 8}, {26, 27}, {72, 73}, {78, 79}}},
    {"dcn31", dal_irq_service_dcn31_create, {{1, 5}, {7, 11}, {26, 29}, {72, 75}, {78, 81}, {84, 87}, {96, 96}}},
};

// Scans the row's ranges in turn. The ranges need no order, and a source that none of them holds
// gives false.
bool listed(const Generation& g, int s) {
  for (const auto& r : g.implemented)
    if (s >= r.first && s <= r.second) return true;
  return false;
}

// Fixture that owns one interrupt service at a time, built over the fake registers. A test that
// goes through several generations destroys the service after each one, because make() overwrites
// svc without releasing what it held.
class IrqService : public gpiofake::FakeRegTest {
 protected:
  irq_service* svc = nullptr;
  // The ASSERT lines return from make() only, not from the test that called it, so a failed
  // construction is reported but the test body carries on.
  void make(create_fn create) {
    irq_service_init_data init = {.ctx = &ctx};
    // The lambda captures init by reference, which holds only because run_program finishes before
    // make() returns. The check of svc on the next line relies on that too.
    machine.run_program([&] { svc = create(&init); });
    ASSERT_NE(svc, nullptr);
    ASSERT_EQ(svc->ctx, &ctx);
  }
  void TearDown() override {
    // The destroy call sets svc to null, so a test that has already released its service isn't
    // released twice here. It must come before the base TearDown, since it still runs on the
    // machine.
    if (svc) machine.run_program([&] { dal_irq_service_destroy(&svc); });
    // The hook is set without naming a service, so it outlives the one a test used. Clearing it
    // keeps one test's hook from answering in the next.
    dal_irq_service_set_arm_vert_intr(nullptr);
    FakeRegTest::TearDown();
  }
};

// Every implemented source has registers and masks and answers true to an
// enable; every other one is a dummy that touches no register.
TEST_F(IrqService, each_generation_implements_exactly_its_sources) {
  for (const Generation& g : kGenerations) {
    make(g.create);
    for (int s = 0; s < DAL_IRQ_SOURCES_NUMBER; ++s) {
      const irq_source_info& e = svc->info[s];
      // An entry is recognized as a dummy by its set routine. One with null funcs counts as
      // implemented, so an unlisted source left without funcs fails the comparison below.
      const bool dummy = e.funcs && e.funcs->set == dal_irq_service_dummy_set;
      EXPECT_EQ(!dummy, listed(g, s)) << g.name << " source " << s;
      if (dummy) {
        EXPECT_EQ(e.enable_reg, 0u);
        EXPECT_EQ(e.ack_reg, 0u);
        // Dummies have zero registers, which the checks for implemented entries would reject.
        continue;
      }
      EXPECT_NE(e.enable_reg, 0u) << g.name << " " << s;
      EXPECT_NE(e.enable_mask, 0u) << g.name << " " << s;
      // Value 0 sets the whole enable field and value 1 has none of its bits. For a mask of 0x100
      // they are 0x100 and 0xFFFFFEFF, so under the mask the second one clears the field.
      EXPECT_EQ(e.enable_value[0], e.enable_mask);
      EXPECT_EQ(e.enable_value[1], ~e.enable_mask);
      // Acknowledging writes ones to the entire acknowledge field.
      EXPECT_EQ(e.ack_value, e.ack_mask);
      EXPECT_EQ(e.ext_id, 0u);
    }
    machine.run_program([&] { dal_irq_service_destroy(&svc); });
  }
}

// The expected wiring of one source. Enable and acknowledge may share a register, as for HPD6 on
// dcn10, or lie in two, as for PFLIP4 on dce60, so the test using these rows has to work for both
// layouts.
struct RegCase {
  create_fn create;
  dc_irq_source source;
  // The rows write an address as the first instance's register plus an offset. HPD2 on dcn10 is 8
  // past HPD1, so HPD6 is five such steps on: 0x53D5 + 40.
  u32 enable_reg, enable_mask, ack_reg, ack_mask;
};

// The registers and masks at each generation's edges.
const RegCase kRegCases[] = {
    {dal_irq_service_dce60_create, DC_IRQ_SOURCE_HPD3, 0x1808 + 6, 0x10000, 0x1808 + 6, 0x1},
    {dal_irq_service_dce60_create, DC_IRQ_SOURCE_PFLIP4, 0x1A17 + 0x2900, 0x1, 0x1A16 + 0x2900, 0x100},
    {dal_irq_service_dce60_create, DC_IRQ_SOURCE_VBLANK6, 0x1AD0 + 0x2F00, 0x1, 0x1AEF + 0x2F00, 0x10},
    {dal_irq_service_dce80_create, DC_IRQ_SOURCE_VUPDATE2, 0x1BB4 + 0x300, 0x10, 0x1BC4 + 0x300, 0x100},
    {dal_irq_service_dce110_create, DC_IRQ_SOURCE_HPD3RX, 0x1899 + 16, 0x1000000, 0x1899 + 16, 0x100000},
    {dal_irq_service_dce110_create, DC_IRQ_SOURCE_PFLIP6, 0x1A17 + 0x2A00, 0x1, 0x1A16 + 0x2A00, 0x100},
    {dal_irq_service_dce120_create, DC_IRQ_SOURCE_PFLIP2, 0x3A30 + 0x200, 0x1, 0x3A2F + 0x200, 0x100},
    {dal_irq_service_dce120_create, DC_IRQ_SOURCE_VUPDATE6, 0x3BC7 + 0xA00, 0x10, 0x3BD5 + 0xA00, 0x100},
    {dal_irq_service_dcn10_create, DC_IRQ_SOURCE_HPD6, 0x53D5 + 40, 0x10000, 0x53D5 + 40, 0x1},
    {dal_irq_service_dcn10_create, DC_IRQ_SOURCE_PFLIP4, 0x3A52 + 3 * 0xC4, 0x1, 0x3A52 + 3 * 0xC4, 0x100},
    {dal_irq_service_dcn10_create, DC_IRQ_SOURCE_VUPDATE3, 0x504C + 0x100, 0x1000, 0x504C + 0x100, 0x10000},
    {dal_irq_service_dcn10_create, DC_IRQ_SOURCE_VBLANK3, 0x504C + 0x100, 0x1, 0x504C + 0x100, 0x10},
    {dal_irq_service_dcn10_create, DC_IRQ_SOURCE_DC6_VLINE0, 0x5026 + 0x280, 0x100, 0x5026 + 0x280, 0x100000},
    {dal_irq_service_dcn20_create, DC_IRQ_SOURCE_PFLIP6,
     regs::dcn20_irq::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT + 5 * regs::dcn20_irq::HUBP_STRIDE, 0x1,
     regs::dcn20_irq::mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT + 5 * regs::dcn20_irq::HUBP_STRIDE, 0x100},
    {dal_irq_service_dcn20_create, DC_IRQ_SOURCE_HPD2RX, regs::dcn20_gpio::mmDC_HPD1_INT_CONTROL + 8, 0x1000000,
     regs::dcn20_gpio::mmDC_HPD1_INT_CONTROL + 8, 0x100000},
    {dal_irq_service_dcn21_create, DC_IRQ_SOURCE_PFLIP2, 0x3AE0 + 0xDC, 0x1, 0x3AE0 + 0xDC, 0x100},
    {dal_irq_service_dcn21_create, DC_IRQ_SOURCE_DC2_VLINE0, 0x5023 + 0x80, 0x100, 0x5023 + 0x80, 0x100000},
    {dal_irq_service_dcn21_create, DC_IRQ_SOURCE_DMCUB_OUTBOX, 0x672F, 0x100, 0x6730, 0x100},
    {dal_irq_service_dcn30_create, DC_IRQ_SOURCE_DMCUB_OUTBOX0, 0x3685, 0x40, 0x3686, 0x40},
    {dal_irq_service_dcn302_create, DC_IRQ_SOURCE_VBLANK5, 0x504A + 0x200, 0x1, 0x504A + 0x200, 0x10},
    {dal_irq_service_dcn303_create, DC_IRQ_SOURCE_VUPDATE2, 0x504A + 0x80, 0x1000, 0x504A + 0x80, 0x10000},
    {dal_irq_service_dcn31_create, DC_IRQ_SOURCE_DMCUB_OUTBOX, 0x3685, 0x100, 0x3686, 0x100},
};

// Enabling acknowledges first (the acknowledge field replaced, the rest as
// read), then replaces only the enable field; disabling clears it.
TEST_F(IrqService, enable_and_disable_write_only_their_fields_after_the_acknowledge) {
  for (const RegCase& c : kRegCases) {
    make(c.create);
    // Starts each row from empty registers, so no bits from the previous generation's row can
    // satisfy a check.
    fake.regs.clear();
    // Picks out HPD1 to HPD6, which skip the disable half below. The HPD RX sources are outside
    // this range and do go through it.
    const bool hpd = c.source >= DC_IRQ_SOURCE_HPD1 && c.source <= DC_IRQ_SOURCE_HPD6;
    // Bit 31 lies in none of the table's masks, so it stands for the neighbouring fields that a
    // write has to preserve.
    const u32 other = 0x80000000u;
    fake.regs[c.enable_reg] = other;
    // Or-ing works whether this is a second register or the one just set.
    fake.regs[c.ack_reg] |= other;
    bool on = false, off = true;
    u32 after_on = 0, after_ack = 0;
    machine.run_program([&] {
      on = dal_irq_service_set(svc, c.source, true);
      after_on = fake.get(c.enable_reg);
    });
    EXPECT_TRUE(on) << c.source;
    // The acknowledge wrote its field before the enable.
    after_ack = fake.get(c.ack_reg);
    // The fake stores what is written and doesn't clear acknowledge bits by itself, so the field
    // can still be seen after the enable.
    EXPECT_NE(after_ack & c.ack_mask, 0u) << c.source;
    EXPECT_EQ(after_on & c.enable_mask, c.enable_mask) << c.source;
    EXPECT_NE(after_on & other, 0u) << "other bits kept, source " << c.source;
    if (!hpd) {
      // Clears the stored acknowledge field by hand before the disable. Where both fields share a
      // register, the mask leaves the enable bit set, so the disable has something to clear.
      fake.regs[c.ack_reg] &= ~c.ack_mask;
      machine.run_program([&] { off = dal_irq_service_set(svc, c.source, false); });
      EXPECT_TRUE(off);
      EXPECT_EQ(fake.get(c.enable_reg) & c.enable_mask, 0u) << c.source;
      EXPECT_NE(fake.get(c.enable_reg) & other, 0u);
    }
    machine.run_program([&] { dal_irq_service_destroy(&svc); });
  }
}

// On dce110 a connector's hot-plug and RX interrupts are controlled from one register, so enabling
// one must not disturb the other.
TEST_F(IrqService, hpd_rx_enable_leaves_the_connectors_hot_plug_enable_alone) {
  make(dal_irq_service_dce110_create);
  const u32 control = 0x1899 + 16;  // HPD3
  fake.regs[control] = 0;
  machine.run_program([&] { EXPECT_TRUE(dal_irq_service_set(svc, DC_IRQ_SOURCE_HPD3RX, true)); });
  // Two read-modify-write pairs at 0x1899 + 16 = 0x18A9. The acknowledge writes 0x100000; the
  // enable reads that back and adds 0x1000000, giving 0x1100000. The log has to match from its
  // start, so construction may not touch a register either.
  EXPECT_EQ(fake.log(), "r18A9 w18A9=100000 r18A9 w18A9=1100000");
  EXPECT_EQ(fake.get(control) & 0x10000u, 0u);
}

TEST_F(IrqService, hot_plug_acknowledge_flips_the_polarity_by_the_sense) {
  make(dal_irq_service_dcn10_create);
  const u32 status = 0x53D4 + 8, control = 0x53D5 + 8;  // HPD2
  struct Case {
    u32 status, control_before, control_after;
  };
  // Bit 0 is the acknowledge, bit 8 the polarity and bit 16 the enable. In the first row 0x10100
  // loses bit 8 and gains bit 0, giving 0x10001. The last row starts with bit 16 clear and must
  // leave it clear.
  const Case cases[] = {
      {0x10, 0x10100, 0x10001},  // present: polarity cleared
      {0x00, 0x10000, 0x10101},  // absent: polarity set
      {0x02, 0x00100, 0x00101},  // only the undelayed sense: counts as absent
  };
  for (const Case& c : cases) {
    fake.regs[status] = c.status;
    fake.regs[control] = c.control_before;
    // Without this, front() would return the first access of an earlier case instead of this
    // acknowledge's.
    fake.ops.clear();
    machine.run_program([&] { EXPECT_TRUE(dal_irq_service_ack(svc, DC_IRQ_SOURCE_HPD2)); });
    EXPECT_EQ(fake.get(control), c.control_after) << c.status;
    EXPECT_EQ(fake.ops.front(), "r53DC") << "the status is read first: " << fake.log();
  }
}

TEST_F(IrqService, sources_past_the_table_answer_false_with_one_message) {
  make(dal_irq_service_dce110_create);
  // Both start true, so a false can only have come from the calls.
  bool set = true, ack = true;
  const std::string board = on_board([&] {
    set = dal_irq_service_set(svc, static_cast<dc_irq_source>(99), true);
    ack = dal_irq_service_ack(svc, static_cast<dc_irq_source>(-1));
  });
  EXPECT_FALSE(set);
  EXPECT_FALSE(ack);
  EXPECT_EQ(dctest::count_of(board, "dal_irq_service_set: cannot find irq info table entry for 99\n"), 1) << board;
  EXPECT_EQ(dctest::count_of(board, "dal_irq_service_ack: cannot find irq info table entry for -1\n"), 1) << board;
  // The total of two shows that the refused set doesn't go on to acknowledge, which would log a
  // third message.
  EXPECT_EQ(dctest::count_of(board, "cannot find irq info table entry"), 2) << board;
  // The operations aren't cleared after make(), so this covers construction as well as the two
  // refused calls.
  EXPECT_TRUE(fake.ops.empty());
}

// dcn10 implements page flips only up to PFLIP4, so PFLIP5 lands on a dummy entry. Enabling it
// still runs the acknowledge step first, hence two messages.
TEST_F(IrqService, unimplemented_sources_log_from_the_acknowledge_and_the_set) {
  make(dal_irq_service_dcn10_create);
  bool r = true;
  const std::string board = on_board([&] { r = dal_irq_service_set(svc, DC_IRQ_SOURCE_PFLIP5, true); });
  EXPECT_FALSE(r);
  const size_t ack = board.find("dal_irq_service_dummy_ack: called for non-implemented irq source\n");
  const size_t set = board.find("dal_irq_service_dummy_set: called for non-implemented irq source\n");
  // Both searches must succeed before the positions are compared: npos is the largest size_t, so a
  // missing set message would otherwise pass as coming later.
  ASSERT_NE(ack, std::string::npos) << board;
  ASSERT_NE(set, std::string::npos) << board;
  EXPECT_LT(ack, set);
  EXPECT_EQ(dctest::count_of(board, "non-implemented irq source"), 2);
  EXPECT_TRUE(fake.ops.empty());
}

namespace armhook {
// The hook is a plain function pointer and can't capture, so it reports through these variables.
// 99 is a marker that shows whether the hook overwrote it.
unsigned int pipe = 99;
u8 width = 0;
bool answer = false;
bool arm(const dc_context*, unsigned int p, u8 w) {
  pipe = p;
  width = w;
  return answer;
}
}  // namespace armhook

// The DCE VBLANK enable arms the pipe's vertical interrupt first; without a
// running timing generator it fails after the acknowledge.
TEST_F(IrqService, dce_vblank_enable_needs_the_pipes_timing_generator) {
  make(dal_irq_service_dce110_create);
  // VBLANK2 has both fields in this register: enable at 0x100 and acknowledge at 0x100000. A
  // successful enable therefore leaves both bits set, a failed one only the second.
  const u32 reg = 0x1BCF + 0x200;  // VBLANK2
  struct Case {
    bool hook, answer, result;
  };
  // In order: no hook installed, a hook that refuses, and a hook that agrees. Only the last may
  // enable.
  const Case cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    fake.regs[reg] = 0;
    armhook::pipe = 99;
    armhook::answer = c.answer;
    dal_irq_service_set_arm_vert_intr(c.hook ? armhook::arm : nullptr);
    // Starts as the opposite of the expected result, so a call that never assigns it fails the
    // check.
    bool r = !c.result;
    const std::string board = on_board([&] { r = dal_irq_service_set(svc, DC_IRQ_SOURCE_VBLANK2, true); });
    EXPECT_EQ(r, c.result);
    EXPECT_NE(fake.get(reg) & 0x100000u, 0u) << "the acknowledge ran";
    EXPECT_EQ((fake.get(reg) & 0x100u) != 0, c.result);
    EXPECT_EQ(board.find("Failed to get VBLANK!\n") != std::string::npos, !c.result) << board;
    if (c.hook) {
      // Pipes count from zero, so VBLANK2 arms pipe 1.
      EXPECT_EQ(armhook::pipe, 1u);
      EXPECT_EQ(armhook::width, 2u);
    }
  }
  // Disabling needs no timing generator.
  dal_irq_service_set_arm_vert_intr(nullptr);
  // The last case left the enable bit set, so this call has a bit to clear.
  machine.run_program([&] { EXPECT_TRUE(dal_irq_service_set(svc, DC_IRQ_SOURCE_VBLANK2, false)); });
  EXPECT_EQ(fake.get(reg) & 0x100u, 0u);
}

// DCE 6's VUPDATE entries carry the VBLANK routine without a source id:
// the enable changes nothing after the acknowledge.
TEST_F(IrqService, dce60_vupdate_enable_changes_nothing_after_the_acknowledge) {
  make(dal_irq_service_dce60_create);
  // With a hook that agrees, the false result below can't be blamed on a missing timing generator.
  dal_irq_service_set_arm_vert_intr(armhook::arm);
  armhook::answer = true;
  const u32 enable = 0x1BB4, ack = 0x1BC4;
  bool r = true;
  machine.run_program([&] { r = dal_irq_service_set(svc, DC_IRQ_SOURCE_VUPDATE1, true); });
  EXPECT_FALSE(r);
  // The register started at zero, so the exact value shows that the acknowledge wrote its own
  // field and nothing else.
  EXPECT_EQ(fake.get(ack), 0x100u);
  EXPECT_EQ(fake.writes_to(enable), 0);
}

// A vector is a source id plus an extended id, which tells apart the interrupts that share one
// source id.
struct VectorCase {
  create_fn create;
  u32 src_id, ext_id;
  dc_irq_source source;
};

// The same id means different things by generation: 104 is invalid on dcn20, DMCUB_OUTBOX on dcn21
// and DMCUB_OUTBOX0 on dcn30. For shared hot-plug vectors the extended id selects the connector,
// with the RX sources starting at 6: on dcn303, 1 is HPD2, 7 is HPD2RX and 2 is invalid, as only
// two connectors exist.
const VectorCase kVectorCases[] = {
    {dal_irq_service_dce60_create, 42, 0, DC_IRQ_SOURCE_HPD1},
    {dal_irq_service_dce60_create, 42, 11, DC_IRQ_SOURCE_HPD6RX},
    {dal_irq_service_dce60_create, 42, 12, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dce60_create, 1, 0, DC_IRQ_SOURCE_VBLANK1},
    {dal_irq_service_dce60_create, 19, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dce60_create, 18, 0, DC_IRQ_SOURCE_PFLIP6},
    {dal_irq_service_dce60_create, 7, 0, DC_IRQ_SOURCE_VUPDATE1},
    {dal_irq_service_dce80_create, 24, 0, DC_IRQ_SOURCE_VBLANK6},
    {dal_irq_service_dce80_create, 1, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dce80_create, 8, 0, DC_IRQ_SOURCE_PFLIP1},
    {dal_irq_service_dce110_create, 17, 0, DC_IRQ_SOURCE_VUPDATE6},
    {dal_irq_service_dce110_create, 19, 0, DC_IRQ_SOURCE_VBLANK1},
    {dal_irq_service_dce120_create, 20, 0, DC_IRQ_SOURCE_VBLANK2},
    {dal_irq_service_dce120_create, 9, 0, DC_IRQ_SOURCE_VUPDATE2},
    {dal_irq_service_dce120_create, 25, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dce120_create, 6, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dcn10_create, 9, 6, DC_IRQ_SOURCE_HPD1RX},
    {dal_irq_service_dcn10_create, 84, 0, DC_IRQ_SOURCE_PFLIP6},
    {dal_irq_service_dcn10_create, 92, 0, DC_IRQ_SOURCE_VUPDATE6},
    {dal_irq_service_dcn10_create, 65, 0, DC_IRQ_SOURCE_VBLANK6},
    {dal_irq_service_dcn10_create, 34, 0, DC_IRQ_SOURCE_DC5_VLINE0},
    {dal_irq_service_dcn10_create, 56, 0, DC_IRQ_SOURCE_DC6_VLINE0},
    {dal_irq_service_dcn10_create, 104, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dcn20_create, 60, 0, DC_IRQ_SOURCE_VBLANK1},
    {dal_irq_service_dcn20_create, 104, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dcn21_create, 104, 0, DC_IRQ_SOURCE_DMCUB_OUTBOX},
    {dal_irq_service_dcn30_create, 104, 0, DC_IRQ_SOURCE_DMCUB_OUTBOX0},
    {dal_irq_service_dcn302_create, 104, 0, DC_IRQ_SOURCE_DMCUB_OUTBOX0},
    {dal_irq_service_dcn31_create, 104, 0, DC_IRQ_SOURCE_DMCUB_OUTBOX},
    {dal_irq_service_dcn31_create, 79, 0, DC_IRQ_SOURCE_PFLIP1},
    {dal_irq_service_dcn303_create, 9, 1, DC_IRQ_SOURCE_HPD2},
    {dal_irq_service_dcn303_create, 9, 2, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dcn303_create, 9, 7, DC_IRQ_SOURCE_HPD2RX},
    {dal_irq_service_dcn303_create, 81, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dcn303_create, 88, 0, DC_IRQ_SOURCE_VUPDATE2},
    {dal_irq_service_dcn303_create, 61, 0, DC_IRQ_SOURCE_VBLANK2},
    {dal_irq_service_dcn303_create, 30, 0, DC_IRQ_SOURCE_INVALID},
    {dal_irq_service_dcn303_create, 104, 0, DC_IRQ_SOURCE_INVALID},
};

TEST_F(IrqService, interrupt_vectors_translate_per_generation) {
  for (const VectorCase& c : kVectorCases) {
    make(c.create);
    // The translation is called directly, outside run_program, unlike the calls that reach
    // registers.
    EXPECT_EQ(dal_irq_service_to_irq_source(svc, c.src_id, c.ext_id), c.source) << c.src_id << " " << c.ext_id;
    machine.run_program([&] { dal_irq_service_destroy(&svc); });
  }
}

// Uses a local pointer instead of make(), which insists on the fixture's context. A null context
// is reported but still yields a service, which the caller has to destroy.
TEST_F(IrqService, construction_without_a_context_and_destroying_nothing_are_reported) {
  irq_service* s = nullptr;
  const std::string board = on_board([&] {
    s = dal_irq_service_dcn20_create(nullptr);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(s->ctx, nullptr);
    dal_irq_service_destroy(&s);
    EXPECT_EQ(s, nullptr);
    // The first destroy left s null, so this one has nothing to release and must report that
    // instead of crashing.
    dal_irq_service_destroy(&s);
  });
  EXPECT_NE(board.find("dal_irq_service_construct():"), std::string::npos) << board;
  EXPECT_NE(board.find("dal_irq_service_destroy():"), std::string::npos) << board;
}

}  // namespace irqservice
