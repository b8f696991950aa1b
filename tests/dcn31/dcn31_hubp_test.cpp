// DCN 3.1 display hub pipe: the DCN 3.0 table but for the unbounded-request
// and pipe-control slots, the DCN 3.1 field records (moved, added and
// dropped fields) and the two DCN 3.1 operations.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubp.h"
#include "tests/dcn_hub/dcn_hub_rig.h"

namespace dcn31hubp {

using dcnhub::u32;
namespace r20 = orv::regs::dcn20;

// Builds pipe instance 1 on the hub rig with the DCN 3.1 registers, shifts and masks; the tests
// then call operations through its function table and compare whole register values. The instance
// given to the construct, the register set index and the one in reg() must stay equal, or the
// tests would poke one pipe and program another.
class Dcn31Hubp : public dcnhub::HubTest {
 protected:
  orv::dcn31_hubp pipe{};

  void SetUp() override {
    HubTest::SetUp();
    EXPECT_TRUE(orv::hubp31_construct(&pipe, &ctx, 1, orv::dcn31_hubp_regs(1), orv::dcn31_hubp_shift(),
                                      orv::dcn31_hubp_mask()));
  }
  orv::hubp* hp() { return &pipe.base; }
  const orv::hubp_funcs* f() { return pipe.base.funcs; }
  static constexpr u32 reg(u32 rel) { return hubp(1, rel); }
};

TEST_F(Dcn31Hubp, table_is_the_dcn30_table_but_slots_29_and_31) {
  orv::dcn30_hubp p30{};
  orv::dcn_hubp_registers r30{};
  orv::dcn_hubp_shift s30{};
  orv::dcn_hubp_mask m30{};
  EXPECT_TRUE(orv::hubp3_construct(&p30, &ctx, 1, &r30, &s30, &m30));
  // Dividing by the pointer size gives the slot count only while the table holds nothing but
  // pointers. The static_assert stops the build when a slot is added or dropped, because the fixed
  // indices 29 and 31 may then point at other operations.
  constexpr size_t kSlots = sizeof(orv::hubp_funcs) / sizeof(void*);
  static_assert(kSlots == 33);
  void* a[kSlots];
  void* b[kSlots];
  // The slots have different function types, so both tables are copied as raw bytes into void*
  // arrays, where they can be compared by index in one loop.
  std::memcpy(a, p30.base.funcs, sizeof(a));
  std::memcpy(b, f(), sizeof(b));
  for (size_t i = 0; i < kSlots; ++i) {
    if (i == 29 || i == 31) continue;
    EXPECT_EQ(a[i], b[i]) << i;
  }
  EXPECT_EQ(f()->set_unbounded_requesting, &orv::hubp31_set_unbounded_requesting);
  // Casting both sides to void* compares plain addresses, so the slot and the function need not
  // share one function type.
  EXPECT_EQ(reinterpret_cast<void*>(f()->hubp_set_pipe_disable_direct),
            reinterpret_cast<void*>(&orv::hubp31_set_pipe_control_bit));
  EXPECT_EQ(b[29], reinterpret_cast<void*>(&orv::hubp31_set_unbounded_requesting));
  EXPECT_EQ(pipe.base.inst, 1);
  EXPECT_EQ(pipe.base.opp_id, 15);
  EXPECT_EQ(pipe.base.mpcc_id, 15);
  // Pipe 3 is the last with a register set; the first index past it gives null and not an address
  // beyond the table.
  EXPECT_EQ(orv::dcn31_hubp_regs(4), nullptr);
  EXPECT_EQ(orv::dcn31_hubp_regs(3)->DCHUBP_CNTL, hubp(3, r20::HUBP_DCHUBP_CNTL));
}

TEST_F(Dcn31Hubp, field_records_carry_the_dcn31_layout) {
  const orv::dcn_hubp_shift* s = orv::dcn31_hubp_shift();
  const orv::dcn_hubp_mask* m = orv::dcn31_hubp_mask();
  // Each field is a mask and shift pair that must agree: bit 10 goes with shift 10. The wider
  // field further down has mask 0x1FF0, which is bits 4 to 12, so its shift is 4.
  EXPECT_EQ(m->HUBP_UNBOUNDED_REQ_MODE, 1u << 10);
  EXPECT_EQ(s->HUBP_UNBOUNDED_REQ_MODE, 10);
  EXPECT_EQ(m->CURSOR_REQ_MODE, 1u << 2);
  EXPECT_EQ(m->HUBP_PIPE_CONTROL_BIT, 1u << 2);
  EXPECT_EQ(s->HUBP_PIPE_CONTROL_BIT, 2);
  // Bit 2 now belongs to HUBP_PIPE_CONTROL_BIT, so HUBP_DISABLE has an empty mask here. The DCN
  // 3.0 records checked at the end of this test still place HUBP_DISABLE on that same bit.
  EXPECT_EQ(m->HUBP_DISABLE, 0u);
  EXPECT_EQ(m->DET_BUF_PLANE1_BASE_ADDRESS, 0x1FF0u);
  EXPECT_EQ(s->DET_BUF_PLANE1_BASE_ADDRESS, 4);
  EXPECT_EQ(m->HUBP_TTU_DISABLE, 1u << 15);
  // Untouched DCN 2.0 and 3.0 fields keep their places.
  EXPECT_EQ(m->HUBP_VTG_SEL, r20::DCHUBP_CNTL__HUBP_VTG_SEL_MASK);
  EXPECT_EQ(m->NUM_PKRS, orv::regs::dcn30::DCSURF_ADDR_CONFIG__NUM_PKRS_MASK);
  // The DCN 3.0 records know none of the DCN 3.1 fields.
  orv::dcn_hubp_shift s30{};
  orv::dcn_hubp_mask m30{};
  orv::dcn30_hubp_shift_mask_init(&s30, &m30);
  EXPECT_EQ(m30.HUBP_UNBOUNDED_REQ_MODE, 0u);
  EXPECT_EQ(m30.HUBP_PIPE_CONTROL_BIT, 0u);
  EXPECT_EQ(m30.HUBP_DISABLE, 1u << 2);
}

TEST_F(Dcn31Hubp, unbounded_requesting_sets_the_flag_and_always_the_cursor_field) {
  const u32 cntl = reg(r20::HUBP_DCHUBP_CNTL), cursor = reg(r20::HUBP_CURSOR_CONTROL);
  // Both registers are poked anew in each pass, so the second pass does not start from what the
  // first one left.
  for (bool enable : {true, false}) {
    SCOPED_TRACE(enable);
    poke(cntl, 0x000000F0u);     // VTG select: kept
    poke(cursor, 0x00000011u);   // enable and TMZ: kept
    // Emptying the log right before the call leaves only the writes of this call in written(),
    // which is then compared as an exact, ordered list: the control register first, the cursor
    // register second.
    cgs.writes.clear();
    machine.run_program([&] { f()->set_unbounded_requesting(hp(), enable); });
    // With enable the result is 0xF0 | 0x400 = 0x4F0; without it the register stays 0xF0.
    EXPECT_EQ(peek(cntl), 0x000000F0u | (enable ? 1u << 10 : 0u));
    // The cursor register ends the same in both passes: 0x11 with bit 2 added is 0x15.
    EXPECT_EQ(peek(cursor), 0x00000015u);
    EXPECT_EQ(written(), (std::vector<u32>{cntl, cursor}));
  }
  // Clearing a set flag.
  poke(cntl, 1u << 10);
  // In the loop the disable pass began with bit 10 already clear, so it could not tell clearing
  // the bit from leaving it alone. Here the bit starts set.
  machine.run_program([&] { f()->set_unbounded_requesting(hp(), false); });
  EXPECT_EQ(peek(cntl), 0u);
}

TEST_F(Dcn31Hubp, pipe_control_bit_reaches_bit_2_only_through_the_dcn31_slot) {
  const u32 cntl = reg(r20::HUBP_DCHUBP_CNTL);
  poke(cntl, 0x000000F0u);
  // Setting bit 2 turns 0xF0 into 0xF4, and the second call must bring back exactly 0xF0, so the
  // bits around it survive both ways.
  machine.run_program([&] { f()->hubp_set_pipe_disable_direct(hp(), true); });
  EXPECT_EQ(peek(cntl), 0x000000F4u);
  machine.run_program([&] { f()->hubp_set_pipe_disable_direct(hp(), false); });
  EXPECT_EQ(peek(cntl), 0x000000F0u);
  // The DCN 1.0 operation on the DCN 3.1 records writes a zero-width field.
  poke(cntl, 0x000000F0u);
  // This call bypasses the table on purpose. Even with true the register must keep 0xF0, which
  // shows that the DCN 3.1 slot needs its own operation to reach the bit.
  machine.run_program([&] { orv::hubp1_set_pipe_disable_direct(hp(), true); });
  EXPECT_EQ(peek(cntl), 0x000000F0u);
}

}  // namespace dcn31hubp
