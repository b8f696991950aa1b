// VCN 3.0 on a Roroze Zaruzor board: the block comes up through its own
// operations on the two-instance codec model (harvesting, rings, start
// programs, ring and IB tests), its static and dynamic gating programs and
// the DPG pause leave the registers the model reads, and a virtual function
// starts through the multimedia scheduler's table.
#include "tests/codec/vcn3_fixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace vcn3t {

// Collects what was put on a ring between a remembered position and the current write pointer. The
// word at wptr itself is excluded, so from == wptr gives an empty vector. The walk ends only by
// meeting wptr exactly, so both positions must already lie within ptr_mask.
std::vector<u32> ring_words(zeduve_ring* r, u64 from) {
  std::vector<u32> out;
  // The two masks do different jobs: ptr_mask wraps the position that is compared with wptr,
  // buf_mask turns that position into an index of the ring's storage. With a ptr_mask of 0xFF,
  // from 0xFE to a wptr of 1 this visits 0xFE, 0xFF and 0, three words.
  for (u64 i = from; i != r->wptr; i = (i + 1) & r->ptr_mask) out.push_back(u32(r->ring[i & r->buf_mask]));
  return out;
}

}  // namespace vcn3t

using namespace orv;
using namespace orv::regs;
using vcn3t::Board3;

// Boots the plain board, without the VCN fixture, and looks for three traces: the block is in the
// device's list, it is not marked valid, and nothing of it ran. The last point rests on the
// absence of "VCN(" lines and of a loaded firmware.
TEST(Vcn3Block, roroze_lists_the_block_disabled_and_boots_as_before) {
  zt::Board b(zt::BoardConfig{.device = 0x73A0});
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    int vcn = -1;
    // The position is searched by type because the log line below quotes it; -1 stays as the mark
    // for a block that is not listed.
    for (int i = 0; i < adev->num_ip_blocks; ++i)
      if (adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_VCN) vcn = i;
    ASSERT_GE(vcn, 0);
    EXPECT_STREQ(adev->ip_blocks[vcn].version->funcs->name, "vcn_v3_0");
    EXPECT_FALSE(adev->ip_blocks[vcn].status.valid);
    char want[64];
    std::snprintf(want, sizeof(want), "disabled ip block: %d <vcn_v3_0>", vcn);
    EXPECT_EQ(b.lines_with(want).size(), 1u) << b.machine->board();
    EXPECT_TRUE(b.lines_with("VCN(").empty());
    EXPECT_EQ(adev->vcn.fw, nullptr);
  });
}

// Brings up both instances in SPG mode and compares three views of the same state: the driver's
// structures, the log, and the registers read back from the model. The IB tests are then run again
// by hand so that their messages can be tied to an instance.
TEST(Vcn3Block, two_instances_come_up_with_rings_doorbells_and_ib_tests_passing) {
  Board3 cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::up(adev), 0) << cb.board.machine->board();
    EXPECT_EQ(adev->vcn.num_vcn_inst, 2u);
    EXPECT_EQ(adev->vcn.harvest_config, 0u);
    EXPECT_EQ(adev->vcn.num_enc_rings, 2u);
    EXPECT_EQ(cb.lines("[drm] VCN(0) decode is enabled in VM mode"), 1u) << cb.board.machine->board();
    EXPECT_EQ(cb.lines("[drm] VCN(1) decode is enabled in VM mode"), 1u);
    EXPECT_EQ(cb.lines("[drm] VCN(1) encode is enabled in VM mode"), 1u);
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under SPG Mode)."), 1u);
    EXPECT_TRUE(cb.board.lines_with("test failed").empty());
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(adev->vcn.internal.data0, 0x10u);
    EXPECT_EQ(adev->vcn.internal.ib_size, 0x25Cu);
    EXPECT_EQ(adev->vcn.pause_dpg_mode, nullptr);   // no DPG flag
    // Doorbells are laid out in steps of 8 per instance: decode at b + 8i, encode ring j at b + 8i
    // + 2 + j. Encode ring 1 of instance 1 is therefore at b + 11. The virtual-function case
    // further down packs them more tightly.
    const u32 b = 2 * zeduve_vcn_doorbell_base(adev);
    for (u32 i = 0; i < 2; ++i) {
      zeduve_vcn_inst& in = adev->vcn.inst[i];
      char name[16];
      std::snprintf(name, sizeof(name), "vcn_dec_%u", i);
      EXPECT_STREQ(in.ring_dec()->name, name);
      EXPECT_EQ(in.ring_dec()->doorbell_index, b + 8 * i);
      EXPECT_EQ(in.ring_dec()->me, i);
      EXPECT_EQ(in.external.scratch9, Board3::reg(adev, i, vcn3_mmUVD_SCRATCH9));
      for (u32 j = 0; j < 2; ++j) {
        std::snprintf(name, sizeof(name), "vcn_enc_%u.%u", i, j);
        EXPECT_STREQ(in.ring_enc(j)->name, name);
        EXPECT_EQ(in.ring_enc(j)->doorbell_index, b + 8 * i + 2 + j);
        EXPECT_TRUE(in.ring_enc(j)->sched.ready);
      }
      EXPECT_TRUE(in.ring_dec()->sched.ready);
      EXPECT_EQ(in.fw_shared()->present_flag_0, 0x340u);
      // One interrupt type per ring: the decode ring and two encode rings. On the chip without
      // encode rings the same field is 1.
      EXPECT_EQ(in.irq.num_types, 3u);
      // Each instance's SPG start programmed its own rings.
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_RBC_RB_CNTL), vcn_v3_0_rb_cntl(in.ring_dec()->ring_size));
      // The encode size registers count dwords, hence the division of the byte size by 4.
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_RB_SIZE2), in.ring_enc(1)->ring_size / 4);
      // The first two cache windows lie back to back in the instance's buffer: window 0 starts at
      // gpu_addr and is 8192 bytes long, so window 1 must start at gpu_addr + 8192. A change of
      // the first size has to move the second base as well.
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW), u32(in.gpu_addr));
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_VCPU_CACHE_OFFSET0), 0x20u);
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_VCPU_CACHE_SIZE0), 8192u);
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW), u32(in.gpu_addr + 8192));
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW), u32(in.fw_shared_gpu_addr));
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_GFX10_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_STATUS), 2u);
    }
    // The IB tests of both instances: the message IB in VCN 3.0's numbers,
    // the fences come back through the traps of clients 16 and 14.
    for (u32 i = 0; i < 2; ++i) {
      zeduve_vcn_inst& in = adev->vcn.inst[i];
      // The count is taken afresh for each instance, since messages from the bring-up and from the
      // previous round are already in the model's list. One decode IB test adds two messages, and
      // the first of them must carry this instance's number.
      const size_t before = cb.model->dec_messages().size();
      EXPECT_EQ(in.ring_dec()->funcs->test_ib(in.ring_dec(), 100), 0) << i;
      ASSERT_EQ(cb.model->dec_messages().size(), before + 2);
      EXPECT_EQ(cb.model->dec_messages()[before].inst, i);
      // The IB is a sequence of register number and value, so the even dwords are the numbers.
      // Dword 0 has to be the 0x10 that was checked in internal.data0 above.
      EXPECT_EQ(cb.model->last_dec_ib()[0], 0x10u);
      EXPECT_EQ(cb.model->last_dec_ib()[2], 0x11u);
      EXPECT_EQ(cb.model->last_dec_ib()[4], 0xFu);
      EXPECT_EQ(cb.model->last_dec_ib()[6], 0x29u);
      EXPECT_EQ(in.ring_enc(1)->funcs->test_ib(in.ring_enc(1), 100), 0) << i;
    }
    // The loop ran four IB tests, one decode and one encode on each instance. The bound is a
    // minimum because the bring-up may have raised traps before.
    EXPECT_GE(cb.model->traps(), 4u);
  });
}

// Runs the block by hand from early init to sw_fini for each way an instance can be missing. In
// harvest_config bit i stands for instance i, so 2 leaves only the first, 1 only the second, and 3
// leaves nothing and makes early init return -ENOENT. A missing register segment ends in the same
// bit as a fuse.
TEST(Vcn3Block, harvesting_leaves_out_fused_and_unplaced_instances) {
  struct Case {
    u32 harvest;
    bool second, zero_row;
    int err;
    u32 config;
  } cases[] = {
      {2, true, false, 0, 2},   // the second fused off
      {1, true, false, 0, 1},   // the first fused off: the second runs alone
      {3, true, false, -ENOENT, 3},
      {0, false, false, 0, 2},  // no register segment for the second: left out
      {0, false, true, 0, 2},   // a row of zeros places nothing either
  };
  for (const Case& c : cases) {
    vcn3t::Opts o;
    o.harvest = c.harvest;
    o.second = c.second;
    o.zero_row = c.zero_row;
    Board3 cb(o);
    cb.run([&](zeduve_device* adev) {
      // The steps are called one by one so that the error of early init can be compared. A failed
      // ASSERT leaves only this lambda; the loop still goes on to the next case.
      ASSERT_EQ(vcn_v3_0_early_init(adev), c.err) << c.harvest;
      EXPECT_EQ(adev->vcn.harvest_config, c.config);
      if (c.err) {
        EXPECT_EQ(cb.lines("VCN("), 0u);
        return;
      }
      ASSERT_EQ(vcn_v3_0_sw_init(adev), 0);
      ASSERT_EQ(vcn_v3_0_hw_init(adev), 0) << cb.board.machine->board();
      // Config 3 has returned above, so only 2 and 1 arrive here: 2 gives live 0 and dead 1, 1
      // gives live 1 and dead 0. The dead instance's registers are looked at below only if it has
      // a segment to address them through.
      const u32 live = c.config == 2 ? 0 : 1, dead = 1 - live;
      EXPECT_EQ(adev->vcn.inst[dead].vcpu_bo, nullptr);
      char name[16];
      std::snprintf(name, sizeof(name), "vcn_enc_%u.1", live);
      // The ring keeps the number of its physical instance: when the second runs alone its ring is
      // called vcn_enc_1.1, not vcn_enc_0.1.
      EXPECT_STREQ(adev->vcn.inst[live].ring_enc(1)->name, name);
      EXPECT_TRUE(adev->vcn.inst[live].ring_dec()->sched.ready);
      EXPECT_EQ(cb.lines("decode is enabled in VM mode"), 1u);
      EXPECT_EQ(cb.lines("encode is enabled in VM mode"), 1u);
      // Only the live instance's client is registered.
      EXPECT_NE(adev->irq.client[live ? 14 : 16], nullptr);
      EXPECT_EQ(adev->irq.client[live ? 16 : 14], nullptr);
      // The other instance's registers were never written.
      if (c.second) EXPECT_EQ(cb.peek(adev, dead, vcn3_mmUVD_RBC_RB_CNTL), 0u);
      // Gating stops the live instance before sw_fini releases the buffer its firmware runs from,
      // and it has to pass over the missing instance without an error.
      EXPECT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(vcn_v3_0_sw_fini(adev), 0);
    });
  }
}

// A one-instance chip without encode rings must show this everywhere the encode side would leave a
// mark: ring count, log, interrupt types, ring functions, trap registration and the start
// program's registers.
TEST(Vcn3Block, other_chips_have_one_instance_and_doriv_urov_no_encode_rings) {
  vcn3t::Opts o;
  o.chip = CHIP_DORIV_UROV;
  Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    // The harvesting register is not read on a one-instance chip.
    cb.poke(adev, 0, vcn3_mmCC_UVD_HARVESTING, 2);
    // The harvesting register was set before the bring-up on purpose: were it read, harvest_config
    // would come out as 2 instead of 0.
    ASSERT_EQ(Board3::up(adev), 0) << cb.board.machine->board();
    EXPECT_EQ(adev->vcn.num_vcn_inst, 1u);
    EXPECT_EQ(adev->vcn.harvest_config, 0u);
    EXPECT_EQ(adev->vcn.num_enc_rings, 0u);
    EXPECT_EQ(cb.lines("encode is enabled"), 0u);
    EXPECT_EQ(cb.lines("VCN(0) decode is enabled in VM mode"), 1u);
    EXPECT_EQ(adev->vcn.inst[0].irq.num_types, 1u);
    EXPECT_EQ(adev->vcn.inst[0].ring_enc(0)->funcs, nullptr);
    // Only the decode trap is registered.
    ASSERT_NE(adev->irq.client[16], nullptr);
    // Source 124 is the decode trap and 119 that of the first encode ring, as the interrupt test
    // below uses them. The client table exists because of the first, while the slot of the second
    // stays empty.
    EXPECT_NE(adev->irq.client[16][124], nullptr);
    EXPECT_EQ(adev->irq.client[16][119], nullptr);
    EXPECT_EQ(adev->irq.client[14], nullptr);
    // The SPG start left the encode-ring registers and queue modes alone.
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RB_SIZE), 0u);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RB_BASE_LO2), 0u);
    EXPECT_EQ(adev->vcn.inst[1].vcpu_bo, nullptr);
  });
}

// Runs one ungate and one gate with and without the static flag. The flag changes the power
// registers only: the start and stop results for status, clocks and resets are expected to be the
// same in both rounds.
TEST(Vcn3Programs, spg_start_and_stop_follow_the_static_power_gating_flag) {
  for (bool pgf : {false, true}) {
    vcn3t::Opts o;
    o.pg_flags = pgf ? DOV_PG_SUPPORT_VCN : 0;
    Board3 cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Board3::init(adev), 0);
      // Gives the start something to change in the power status: from 0x103 it must arrive at
      // 0x102 with the flag (bit 0 cleared, bits 1 and 8 set) and at 0 without it.
      cb.poke(adev, 1, vcn3_mmUVD_POWER_STATUS, 0x103);
      ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_PGFSM_CONFIG), pgf ? 0x2A2A9AA5u : 0x15155555u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_STATUS), 2u);   // up, busy cleared
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_MASTINT_EN) & 2, 2u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_MPC_CNTL), 0x10u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_LMI_CTRL), 0x203100u);
      }
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_POWER_STATUS), pgf ? 0x102u : 0u);
      ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      for (u32 i = 0; i < 2; ++i) {
        // Without the flag the stop leaves the configuration the start wrote, 0x15155555, and the
        // low power bits stay 0. With the flag the value moves from 0x2A2A9AA5 to 0x2A2AAAAA and
        // the two low status bits read 1.
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_PGFSM_CONFIG), pgf ? 0x2A2AAAAAu : 0x15155555u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_POWER_STATUS) & 3, pgf ? 1u : 0u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_SOFT_RESET) & 0x2004, 0x2004u);
        // The mask picks two bits that must differ: bit 28 set and bit 9 clear. The other bits of
        // the register are left out of the comparison.
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_VCPU_CNTL) & 0x10000200, 0x10000000u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_RB_ARB_CTRL) & 8, 8u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_STATUS), 0u);
        EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_LMI_CTRL2) & 0x100, 0x100u);
      }
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
      // Gating a gated block writes no register.
      const u64 writes = cb.board.gpu->register_writes();
      // The write counter is compared because the register values could not tell: a repeated stop
      // would write the same values again and the peeks above would still match.
      EXPECT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(cb.board.gpu->register_writes(), writes);
      EXPECT_TRUE(cb.board.lines_with("failed to reach").empty()) << cb.board.machine->board();
    });
  }
}

// Holds the second instance busy and shows that the three idle checks do not ask the same
// question. is_idle wants the status to equal 2, wait_for_idle only looks at bit 1, and the stop
// waits for a value of 2 and fails on 6.
TEST(Vcn3Programs, a_busy_vcpu_fails_the_stop_and_the_clock_gating) {
  Board3 cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::up(adev), 0);
    cb.poke(adev, 1, vcn3_mmUVD_STATUS, 6);   // running with the busy flag
    EXPECT_FALSE(vcn_v3_0_is_idle(adev));
    // Clock gating refuses while an instance is not idle, with -EBUSY and without a wait.
    EXPECT_EQ(vcn_v3_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), -EBUSY);
    EXPECT_EQ(vcn_v3_0_wait_for_idle(adev), 0);   // the idle bit is set: the wait's mask is 2
    EXPECT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE), -ETIMEDOUT);
    // A failed stop must not be recorded. With cur_state still ungated, a later gate request is
    // not taken for one that is already done.
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(cb.lines("[drm] Register(1) [mmUVD_STATUS] failed to reach value 0x00000002 != 0x00000006"), 1u)
        << cb.board.machine->board();
    // The first instance was stopped before the second refused.
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_STATUS), 0u);
    // The same wait that passed with status 6 now times out because of the other instance: the
    // stop left its status at 0, and 0 & 2 is not 2.
    EXPECT_EQ(vcn_v3_0_wait_for_idle(adev), -ETIMEDOUT);
    // Both are set to exactly 2, as all instances have to be idle before is_idle and the clock
    // gating agree.
    cb.poke(adev, 0, vcn3_mmUVD_STATUS, 2);
    cb.poke(adev, 1, vcn3_mmUVD_STATUS, 2);
    EXPECT_TRUE(vcn_v3_0_is_idle(adev));
    EXPECT_EQ(vcn_v3_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
  });
}

// hw_fini decides from the status registers whether there is anything to stop. With 0 the block is
// left alone and cur_state stays ungated; with 2 it is gated.
TEST(Vcn3Block, hw_fini_gates_an_spg_block_only_while_a_vcpu_status_is_set) {
  for (u32 status : {0u, 2u}) {
    Board3 cb;
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Board3::up(adev), 0);
      // Both instances get the value, so in the round with 0 none is left whose status could ask
      // for the gating.
      cb.poke(adev, 0, vcn3_mmUVD_STATUS, status);
      cb.poke(adev, 1, vcn3_mmUVD_STATUS, status);
      EXPECT_EQ(vcn_v3_0_hw_fini(adev), 0);
      EXPECT_EQ(adev->vcn.cur_state, status ? u32(DOV_PG_STATE_GATE) : u32(DOV_PG_STATE_UNGATE)) << status;
      // Status 2 is also what the stop waits for first, so neither round may log a timeout.
      EXPECT_EQ(cb.lines("[mmUVD_STATUS] failed to reach"), 0u) << cb.board.machine->board();
    });
  }
}

// The start loop goes through the instances in order and ends at the first that does not answer.
// Ten reset lines and one giving-up line for instance 0 are expected, then -1 without a step on
// instance 1.
TEST(Vcn3Programs, a_vcpu_that_never_boots_gives_up_after_ten_resets) {
  Board3 cb;
  cb.run([&](zeduve_device* adev) {
    // Set before the start, so that the VCPU is dead from its first boot attempt.
    cb.model->fault().vcpu_dead = true;
    ASSERT_EQ(Board3::init(adev), 0);
    EXPECT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), -1);
    EXPECT_EQ(cb.lines("VCN[0] decode not responding, trying to reset the VCPU!!!"), 10u) << cb.board.machine->board();
    EXPECT_EQ(cb.lines("VCN[0] decode not responding, giving up!!!"), 1u);
    // The second instance was never started.
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_PGFSM_CONFIG), 0u);
    // The ungated state is recorded only after a complete start.
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

// Drives the two clock-gating programs directly on instance 1, with no VCPU started, and follows
// bit 0 of CGC_CTRL, the one bit that depends on the flag.
TEST(Vcn3Programs, clock_gating_values_follow_the_medium_grain_flag) {
  // The rows show that bit 0 is treated differently by the two programs. Enabling sets it with the
  // flag but does not clear it without: before 1 gives 0xBFFFF905. Disabling writes it both ways:
  // the same row then ends at 0x104, and the row with the flag at 0x105.
  struct Case {
    bool mgcg;
    u32 before, after_enable, after_disable;
  } cases[] = {
      {false, 0, 0xBFFFF904, 0x104},
      {false, 1, 0xBFFFF905, 0x104},
      {true, 0, 0xBFFFF905, 0x105},
  };
  for (const Case& c : cases) {
    vcn3t::Opts o;
    o.cg_flags = c.mgcg ? DOV_CG_SUPPORT_VCN_MGCG : 0;
    Board3 cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v3_0_early_init(adev), 0);
      cb.poke(adev, 1, vcn3_mmUVD_CGC_CTRL, c.before);
      vcn_v3_0_enable_clock_gating(adev, 1);
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_CGC_CTRL), c.after_enable);
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_SUVD_CGC_CTRL), 0x3003FFBFu);
      EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_CGC_CTRL), 0u);   // the other instance untouched
      // Sets the low 19 gate bits so that the 0 expected below has to come from the disable
      // program.
      cb.poke(adev, 1, vcn3_mmUVD_CGC_GATE, 0x0007FFFF);
      vcn_v3_0_disable_clock_gating(adev, 1);
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_CGC_CTRL), c.after_disable);
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_CGC_GATE), 0u);
      // Every bit except bit 14 is set.
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_SUVD_CGC_GATE), ~0x4000u);
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_SUVD_CGC_GATE2), 0x1Fu);
      // The second factor is the exact complement of the first, so the expected value is 0:
      // disabling takes back precisely the bits that enabling set.
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_SUVD_CGC_CTRL), 0x3003FFBFu & 0xCFFC0040u);
      EXPECT_EQ(cb.lines("mmUVD_CGC_GATE"), 0u);
      // Gate bits that stay set are logged and the program goes on.
      cb.poke(adev, 1, vcn3_mmUVD_CGC_GATE, 0x00180000);
      // Of the two bits set, 19 and 20, only 19 is left when the wait gives up, which is why the
      // line shows 0x00080000. The function has no result to report this with, so the log line is
      // the only sign.
      vcn_v3_0_disable_clock_gating(adev, 1);
      EXPECT_EQ(cb.lines("Register(1) [mmUVD_CGC_GATE] failed to reach value 0x00000000 != 0x00080000"), 1u)
          << cb.board.machine->board();
      EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_SUVD_CGC_GATE2), 0x1Fu);
    });
  }
}

// The size field is the exponent of the next power of two: 4096 is 2^12 and gives 12, one byte
// more gives 13. Sizes 0 and 1 both give 0. Above 2^31 the exponent would be 32, and the expected
// field is 0.
TEST(Vcn3Programs, decode_ring_size_field_is_the_rounded_up_log2) {
  struct Case {
    u32 bytes, field;
  } cases[] = {{4096, 12}, {4097, 13}, {1, 0}, {0, 0}, {2, 1}, {0x80000000u, 31}, {0x80000001u, 0}};
  // The field can be combined with a plain OR because the low eight bits of the constant are zero
  // and the largest field, 31, needs five.
  for (const Case& c : cases) EXPECT_EQ(vcn_v3_0_rb_cntl(c.bytes), 0x11010100u | c.field) << c.bytes;
}

// In the indirect start the register writes are collected in a memory image instead of being made
// one by one. Each record is two dwords, the internal register number at t[2 * rec] and its value
// at t[2 * rec + 1], so 35 records make the 280 bytes checked below.
TEST(Vcn3Programs, indirect_dpg_start_builds_35_records_per_instance_in_its_own_ranges) {
  vcn3t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG;
  o.load_type = ZEDUVE_FW_LOAD_PSP;
  Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    // Taken before the init, because the firmware total already contains other images.
    const u32 fw_before = adev->firmware.fw_size;
    ASSERT_EQ(Board3::init(adev), 0);
    ASSERT_TRUE(adev->vcn.indirect_sram);
    EXPECT_EQ(adev->firmware.fw_size, fw_before + 2 * 4096);   // two images of 4096 bytes
    EXPECT_EQ(adev->vcn.pause_dpg_mode, &vcn_v3_0_pause_dpg_mode);
    EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].fw, adev->vcn.fw);
    EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN1].fw, adev->vcn.fw);
    EXPECT_EQ(cb.lines("zeduve: Will use PSP to load VCN firmware"), 1u);
    // A non-zero address makes the zero window bases in the second instance's records meaningful:
    // they show that the start does not copy the address from here.
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN1].tmr_mc_addr_lo = 0xABC000;
    ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    for (u32 i = 0; i < 2; ++i) {
      zeduve_vcn_inst& in = adev->vcn.inst[i];
      ASSERT_EQ(zeduve_vcn_dpg_sram_bytes(adev, i), 280u) << i;
      const u32* t = static_cast<const u32*>(in.dpg_sram_cpu_addr);
      // Board3::reg gives a dword offset while the conversion takes a byte address, hence the
      // factor 4. Without it the address would fall outside the range meant.
      auto internal = [&](u32 off) { return zeduve_vcn_dpg_internal_reg(4 * Board3::reg(adev, i, off)); };
      EXPECT_EQ(t[0], internal(vcn3_mmUVD_CGC_CTRL));
      EXPECT_EQ(t[1], 0x104u);
      EXPECT_EQ(t[2 * 4 + 1], 0x1FF00200u);
      // Window 0 and 1 bases are zero, window 0's size too; window 2 at the buffer + 0x20000.
      for (int rec : {11, 12, 14, 15, 16}) EXPECT_EQ(t[2 * rec + 1], 0u) << rec;
      // Record 18 holds the same 0x20000 by which window 2 is moved up from the buffer's start in
      // record 19.
      EXPECT_EQ(t[2 * 18 + 1], 0x20000u);
      EXPECT_EQ(t[2 * 19], internal(vcn3_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW));
      EXPECT_EQ(t[2 * 19 + 1], u32(in.gpu_addr + 0x20000));
      EXPECT_EQ(t[2 * 34], internal(vcn3_mmUVD_VCPU_CNTL));
      EXPECT_EQ(t[2 * 34 + 1], 0xFF00200u);
      EXPECT_EQ(t[2 * 33 + 1], 2u);
      // Under this mask bits 0, 2 and 8 must be set, and bits 1 and 31 clear. Bit 2 is the one the
      // DPG stop test sees cleared again.
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_POWER_STATUS) & 0x80000107, 0x105u);
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_RBC_RB_CNTL), vcn_v3_0_rb_cntl(in.ring_dec()->ring_size));
      // The register takes the upper half of the ring's address shifted right by two more bits: an
      // upper half of 0x80 is written as 0x20.
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_RBC_RB_RPTR_ADDR), (in.ring_dec()->gpu_addr >> 32) >> 2);
      EXPECT_EQ(in.fw_shared()->rb.wptr, 0u);
      EXPECT_EQ(in.fw_shared()->multi_queue.decode_queue_mode, 0u);
    }
    // The second instance's registers fall into its own ranges: one 8 bytes
    // above its video range is number 2, one 8 bytes above its always-on
    // range 0xC002.
    EXPECT_EQ(zeduve_vcn_dpg_internal_reg(4 * Board3::reg(adev, 1, vcn3_mmUVD_STATUS) + 8), 2u);
    // Eight bytes are two dwords, so the number is the start of the range plus 2, here from
    // 0xC000.
    EXPECT_EQ(zeduve_vcn_dpg_internal_reg(4 * Board3::reg(adev, 1, vcn3_mmUVD_PGFSM_CONFIG) + 8), 0xC002u);
    const u32* t1 = static_cast<const u32*>(adev->vcn.inst[1].dpg_sram_cpu_addr);
    // Internal numbers count from the start of the instance's own video range, which is the STATUS
    // register. The absolute offset of the second instance therefore drops out and its records
    // carry the same numbers as the first one's.
    EXPECT_EQ(t1[0], vcn3_mmUVD_CGC_CTRL - vcn3_mmUVD_STATUS);
  });
}

// Without the PSP load there is no image, and the same values go through a pair of registers, one
// for data and one for control. The pair keeps its last write, and VCPU_CNTL is expected there,
// which is also the last record of the indirect image.
TEST(Vcn3Programs, direct_dpg_start_uses_each_instances_write_port) {
  vcn3t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::init(adev), 0);
    EXPECT_FALSE(adev->vcn.indirect_sram);
    ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    for (u32 i = 0; i < 2; ++i) {
      const u32 internal = zeduve_vcn_dpg_internal_reg(4 * Board3::reg(adev, i, vcn3_mmUVD_VCPU_CNTL));
      // The control word carries the internal number in its upper half and bit 0 below: a number
      // of 0x12 would read 0x00120001.
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_DPG_LMA_CTL), (internal << 16) | 1) << i;
      EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_DPG_LMA_DATA), 0xFF00200u);
    }
    // Power gating without the static flag: the DPG start still enters DPG mode.
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_POWER_STATUS) & 7, 5u);
    // The block comes up and its rings pass in DPG mode too.
    ASSERT_EQ(vcn_v3_0_hw_init(adev), 0) << cb.board.machine->board();
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under DPG Mode)."), 1u);
  });
}

// Follows one instance through pause, repeated pause and unpause, then tries a pause on an
// instance that is not powered up. Pausing resets the encode rings to their start and brings the
// decode write pointer back from the shared area.
TEST(Vcn3Programs, the_pause_restores_the_encode_rings_and_the_decode_pointers) {
  vcn3t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::init(adev), 0);
    ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[1];
    // The decode set_wptr shadows the pointer in the shared area and SCRATCH2.
    in.ring_dec()->wptr = 0x40;
    in.ring_dec()->funcs->set_wptr(in.ring_dec());
    EXPECT_EQ(in.fw_shared()->rb.wptr, 0x40u);
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_SCRATCH2), 0x40u);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_SCRATCH2), 0u);
    in.fw_shared()->rb.rptr = 0x20;
    // The software pointer and the read register get a stale 0x33, so that the zeros expected
    // after the pause must come from the ring being set up anew.
    in.ring_enc(0)->wptr = 0x33;
    cb.poke(adev, 1, vcn3_mmUVD_RB_RPTR, 0x33);
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, 0};
    EXPECT_EQ(vcn_v3_0_pause_dpg_mode(adev, 1, &st), 0);
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    EXPECT_EQ(in.ring_enc(0)->wptr, 0u);
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_RB_WPTR), 0u);
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_RB_BASE_LO), u32(in.ring_enc(0)->gpu_addr));
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_RB_SIZE2), in.ring_enc(1)->ring_size / 4);
    // This is the 0x40 that set_wptr stored in the shared area above, not the read pointer 0x20
    // that lies next to it.
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_RBC_RB_WPTR), 0x40u);
    // Bits 2 and 3 are the request and its acknowledgement; both set means that the firmware side
    // has answered.
    EXPECT_EQ(cb.model->reg(1, vcn3_mmUVD_DPG_PAUSE) & 0xC, 0xCu);
    // Bit 31 must be clear again once the pointers are restored.
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_POWER_STATUS) & 0x80000000u, 0u);
    EXPECT_EQ(in.fw_shared()->multi_queue.encode_generalpurpose_queue_mode, 0u);
    EXPECT_EQ(in.fw_shared()->multi_queue.encode_lowlatency_queue_mode, 0u);
    EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE));
    // A request equal to the state touches nothing.
    u64 writes = cb.board.gpu->register_writes();
    // The request is compared with the recorded pause_state of the instance, so that field has to
    // be kept in step with the hardware.
    EXPECT_EQ(vcn_v3_0_pause_dpg_mode(adev, 1, &st), 0);
    EXPECT_EQ(cb.board.gpu->register_writes(), writes);
    // Unpausing clears request and acknowledge with one write, no wait.
    st.fw_based = VCN_DPG_STATE__UNPAUSE;
    writes = cb.board.gpu->register_writes();
    EXPECT_EQ(vcn_v3_0_pause_dpg_mode(adev, 1, &st), 0);
    EXPECT_EQ(cb.board.gpu->register_writes(), writes + 1);
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_DPG_PAUSE) & 0xC, 0u);
    // An instance not in DPG power-up: the request is not sent, the state recorded.
    cb.poke(adev, 0, vcn3_mmUVD_POWER_STATUS, 0);
    st.fw_based = VCN_DPG_STATE__PAUSE;
    EXPECT_EQ(vcn_v3_0_pause_dpg_mode(adev, 0, &st), 0);
    // The recorded state follows the request even though nothing was sent and the call returns 0.
    // A second pause of this instance would then count as already done.
    EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_DPG_PAUSE), 0u);
    EXPECT_EQ(cb.lines("Register(0) [mmUVD_POWER_STATUS] failed to reach value 0x00000001 != 0x00000000"), 1u)
        << cb.board.machine->board();
  });
}

// The DPG stop differs from the SPG stop in how it treats a timeout: a lagging ring is logged, the
// call returns 0 and the gated state is recorded, while the SPG stop returns -ETIMEDOUT and stays
// ungated.
TEST(Vcn3Programs, dpg_stop_unpauses_waits_for_the_rings_and_leaves_dpg_mode) {
  vcn3t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::up(adev), 0);
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, 0};
    // Only instance 0 is paused, so the stop meets one instance that it has to unpause and one
    // that it does not.
    ASSERT_EQ(vcn_v3_0_pause_dpg_mode(adev, 0, &st), 0);
    // A decode ring whose read pointer lags: logged, the stop goes on.
    cb.poke(adev, 1, vcn3_mmUVD_RBC_RB_WPTR, 0x80000123);
    // The write pointer was set to 0x80000123 and the wait asks for 0x123: the top bit is removed
    // before the comparison with the read pointer.
    ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE));
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(cb.peek(adev, i, vcn3_mmUVD_POWER_STATUS) & 4, 0u) << i;
    EXPECT_EQ(cb.lines("Register(1) [mmUVD_RBC_RB_RPTR] failed to reach value 0x00000123"), 1u)
        << cb.board.machine->board();
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

// Without encode rings the pause is reduced to the request and its acknowledgement. The test
// plants values that a restore would overwrite and checks that they stay.
TEST(Vcn3Programs, doriv_urov_pause_writes_no_encode_register_and_keeps_the_decode_pointers) {
  vcn3t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  o.chip = CHIP_DORIV_UROV;
  Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::init(adev), 0);
    ASSERT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    in.fw_shared()->rb.wptr = 0x40;
    in.fw_shared()->rb.rptr = 0x20;
    // The register holds 7 and the shared area 0x40. If the decode pointers were restored as on
    // the other chip, 0x40 would be read back.
    cb.poke(adev, 0, vcn3_mmUVD_RBC_RB_WPTR, 0x7);
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, 0};
    EXPECT_EQ(vcn_v3_0_pause_dpg_mode(adev, 0, &st), 0);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_DPG_PAUSE) & 0xC, 0xCu);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RBC_RB_WPTR), 0x7u);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RB_BASE_LO), 0u);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_RB_SIZE2), 0u);
    EXPECT_EQ(cb.peek(adev, 0, vcn3_mmUVD_POWER_STATUS) & 0x80000000u, 0u);
  });
}

// A virtual function does not write the start registers itself. It describes them in a table of
// dwords, hands that to the multimedia scheduler and waits for the answer. The test reads the
// table word by word, checks the handshake, then follows gating, resume and teardown.
TEST(Vcn3Sriov, the_scheduler_table_holds_one_list_per_instance_and_the_rings_come_ready) {
  // The header has 8 dwords and each list 40: 27 for the memory setup, 6 for the encode ring, 6
  // for the decode ring and 1 end word. Two lists make 8 + 80 = 88, one list 48.
  struct Case {
    bool second;
    u32 total;
  } cases[] = {{true, 8 + 2 * (27 + 6 + 7)}, {false, 48}};
  for (const Case& c : cases) {
    vcn3t::Opts o;
    o.vf = true;
    o.second = c.second;
    Board3 cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v3_0_early_init(adev), 0);
      // The instance count stays 2 even without a second segment; the missing one shows only as an
      // empty entry in the table header.
      EXPECT_EQ(adev->vcn.num_vcn_inst, 2u);
      EXPECT_EQ(adev->vcn.num_enc_rings, 1u);
      ASSERT_EQ(vcn_v3_0_sw_init(adev), 0);
      // Here the doorbells follow each other without gaps, two per instance: decode at b, encode
      // at b + 1, and the second instance's decode at b + 2, not b + 8.
      const u32 b = 2 * zeduve_vcn_doorbell_base(adev);
      EXPECT_EQ(adev->vcn.inst[0].ring_dec()->doorbell_index, b);
      EXPECT_EQ(adev->vcn.inst[0].ring_enc(0)->doorbell_index, b + 1);
      if (c.second) EXPECT_EQ(adev->vcn.inst[1].ring_dec()->doorbell_index, b + 2);
      ASSERT_NE(adev->virt.mm_table_cpu_addr, nullptr);
      // The table is filled with a pattern first, so that the zeros in the header can only be
      // there because they were written.
      std::memset(adev->virt.mm_table_cpu_addr, 0xEE, 4096);
      ASSERT_EQ(vcn_v3_0_hw_init(adev), 0) << cb.board.machine->board();
      EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under SPG Mode)."), 1u);
      const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
      EXPECT_EQ(t[0], 0x30000u);
      EXPECT_EQ(t[1], c.total);
      EXPECT_EQ(t[2], 0u);
      // Each list is announced by its start and its length in dwords: the first starts right after
      // the header at 8, the second at 8 + 40 = 48.
      EXPECT_EQ(t[3], 8u);
      EXPECT_EQ(t[4], 40u);
      if (c.second) {
        EXPECT_EQ(t[6], 48u);
        EXPECT_EQ(t[7], 40u);
      } else {
        EXPECT_EQ(t[6], 0u);
        EXPECT_EQ(t[7], 0u);
      }
      // The first list: set the busy bit, then window 0 at the VCPU buffer.
      const u32 status = Board3::reg(adev, 0, vcn3_mmUVD_STATUS);
      // A masked write takes three dwords: the register with 3 in the top bits, the value, and a
      // mask of the bits to keep. Here 0xFFFFFFFB is ~4, so bit 2 is set and the others stay.
      EXPECT_EQ(t[8], (3u << 28) | status);
      EXPECT_EQ(t[9], 4u);
      EXPECT_EQ(t[10], 0xFFFFFFFBu);
      // Plain writes take two dwords, the bare register offset and the value. After the three
      // dwords above, registers therefore sit at odd indices and values at even ones.
      EXPECT_EQ(t[11], Board3::reg(adev, 0, vcn3_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW));
      EXPECT_EQ(t[12], u32(adev->vcn.inst[0].gpu_addr));
      EXPECT_EQ(t[15], Board3::reg(adev, 0, vcn3_mmUVD_VCPU_CACHE_OFFSET0));
      EXPECT_EQ(t[16], 0x20u);
      EXPECT_EQ(t[18], 8192u);
      // The encode ring, the decode ring, the end.
      EXPECT_EQ(t[8 + 27], Board3::reg(adev, 0, vcn3_mmUVD_RB_BASE_LO));
      EXPECT_EQ(t[8 + 27 + 5], adev->vcn.inst[0].ring_enc(0)->ring_size / 4);
      EXPECT_EQ(t[8 + 33 + 4], Board3::reg(adev, 0, vcn3_mmUVD_RBC_RB_CNTL));
      EXPECT_EQ(t[8 + 33 + 5], vcn_v3_0_rb_cntl(adev->vcn.inst[0].ring_dec()->ring_size));
      // The end word is the last dword of the list, at 8 + 39 = 47, directly before the second
      // list at 48.
      EXPECT_EQ(t[8 + 39], 0xF0000000u);
      if (c.second) {
        EXPECT_EQ(t[48], (3u << 28) | Board3::reg(adev, 1, vcn3_mmUVD_STATUS));
        EXPECT_EQ(t[87], 0xF0000000u);
      }
      // The handshake.
      EXPECT_EQ(cb.model->mmsch_starts(), 1u);
      EXPECT_EQ(cb.model->mmsch_table(), adev->virt.mm_table_gpu_addr);
      // The size handed over is the total in dwords, header included, and equals what the header
      // says at t[1].
      EXPECT_EQ(cb.model->mmsch_size(), c.total);
      EXPECT_EQ(cb.peek0(adev, vcn3_mmMMSCH_VF_VMID) & 0x1F, 0u);
      // Rings the discovery table does not report disabled are ready, the
      // others are left with an info line.
      size_t disabled = 0;
      for (u32 i = 0; i < (c.second ? 2u : 1u); ++i) {
        zeduve_vcn_inst& in = adev->vcn.inst[i];
        const bool dec_off = zeduve_vcn_is_disabled_vcn(adev, VCN_DECODE_RING, i);
        EXPECT_EQ(in.ring_dec()->sched.ready, !dec_off) << i;
        std::string line = std::string("zeduve: ring ") + in.ring_dec()->name + " is disabled by hypervisor";
        EXPECT_EQ(cb.lines(line), dec_off ? 1u : 0u) << line;
        if (!dec_off) EXPECT_EQ(in.ring_dec()->wptr, 0u);
        // Each bool counts as 0 or 1. Encode rings are included, since the total below covers the
        // lines of both kinds.
        disabled += dec_off + zeduve_vcn_is_disabled_vcn(adev, VCN_ENCODE_RING, i);
      }
      EXPECT_EQ(cb.lines("is disabled by hypervisor"), disabled);
      // A virtual function never gates: the state is ungated, no register written.
      const u64 writes = cb.board.gpu->register_writes();
      EXPECT_EQ(vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
      EXPECT_EQ(vcn_v3_0_hw_fini(adev), 0);
      EXPECT_EQ(cb.board.gpu->register_writes(), writes);
      // A resume rebuilds the table from scratch.
      std::memset(adev->virt.mm_table_cpu_addr, 0xEE, 4096);
      ASSERT_EQ(vcn_v3_0_resume(adev), 0);
      // The pointer t is still good here because resume fills the same buffer. It must not be used
      // after sw_fini, which releases the table.
      EXPECT_EQ(t[1], c.total);
      EXPECT_EQ(cb.model->mmsch_starts(), 2u);
      EXPECT_EQ(vcn_v3_0_sw_fini(adev), 0);
      EXPECT_EQ(adev->virt.mm_table_cpu_addr, nullptr);
      // Without its table the start refuses.
      EXPECT_EQ(vcn_v3_0_start_sriov(adev), -EINVAL);
      // The start returned before it touched the scheduler, so the count of starts has not moved.
      EXPECT_EQ(cb.model->mmsch_starts(), 2u);
    });
  }
}

// Lets the scheduler stay silent, so that hw_init has to give up its wait, and uses the finished
// table to check the PSP variant of window 0.
TEST(Vcn3Sriov, a_silent_scheduler_fails_hw_init_with_busy) {
  vcn3t::Opts o;
  o.vf = true;
  o.load_type = ZEDUVE_FW_LOAD_PSP;
  Board3 cb(o);
  cb.run([&](zeduve_device* adev) {
    cb.model->fault().mmsch_silent = true;
    ASSERT_EQ(Board3::init(adev), 0);
    // Only the second instance's image gets an address, which is then looked for in the second
    // list.
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN1].tmr_mc_addr_lo = 0x5000;
    adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN1].tmr_mc_addr_hi = 0x1;
    EXPECT_EQ(vcn_v3_0_hw_init(adev), -EBUSY);
    EXPECT_EQ(cb.lines("failed to init MMSCH. TIME-OUT after 1000 usec waiting for mmMMSCH_VF_MAILBOX_RESP "
                       "(expected=0x10000002, readback=0x00000000)"),
              1u)
        << cb.board.machine->board();
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully"), 0u);
    // The wait of 1000 usec is made in 100 polls, one for every 10 usec.
    EXPECT_EQ(cb.model->mmsch_polls(), 100u);
    // With the security processor window 0 is the instance's own TMR image.
    const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
    // The second list starts at dword 48. Its first three dwords are the masked write, so the
    // first pair's value is at + 4, the second's at + 6 and the window offset at + 8. That offset
    // is 0 here, against 0x20 without the PSP.
    EXPECT_EQ(t[48 + 4], 0x5000u);
    EXPECT_EQ(t[48 + 6], 1u);
    EXPECT_EQ(t[48 + 8], 0u);
    EXPECT_EQ(t[48 + 12], u32(adev->vcn.inst[1].gpu_addr));   // the stack at the buffer's start
  });
}

// Sends made-up interrupt entries to the handler: first an unknown client, then an unknown source,
// then each ring's own source for both instances.
TEST(Vcn3Block, interrupts_go_to_the_instance_of_their_client) {
  Board3 cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::up(adev), 0);
    // The same source object, the second instance's, is used for both clients. The instance must
    // therefore be found from the entry's client_id.
    zeduve_irq_src* src = &adev->vcn.inst[1].irq;
    zeduve_iv_entry e{};
    e.client_id = 15;
    e.src_id = 124;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled client id: 15"), 1u) << cb.board.machine->board();
    e.client_id = 14;
    e.src_id = 121;
    // The payload is printed in decimal, so 0x55 appears as 85 in the line.
    e.src_data[0] = 0x55;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled interrupt: 121 85"), 1u);
    // The order matches the rings array below: 124 is the decode ring, 119 and 120 are encode
    // rings 0 and 1.
    const u32 ids[] = {124, 119, 120};
    for (u32 client : {16u, 14u}) {
      zeduve_vcn_inst& in = adev->vcn.inst[client == 16 ? 0 : 1];
      zeduve_vcn_inst& other = adev->vcn.inst[client == 16 ? 1 : 0];
      zeduve_ring* rings[] = {in.ring_dec(), in.ring_enc(0), in.ring_enc(1)};
      for (int k = 0; k < 3; ++k) {
        zeduve_ring* r = rings[k];
        const u32 before = r->fence_drv.last_seq, other_before = other.ring_dec()->fence_drv.last_seq;
        // Imitates a finished job: one more fence is emitted and the memory that the hardware
        // would write already holds its number. Processing the interrupt must then advance
        // last_seq by exactly one.
        r->fence_drv.sync_seq += 1;
        *r->fence_drv.cpu_addr = r->fence_drv.sync_seq;
        // The other instance's decode ring gets a finished fence as well. An interrupt delivered
        // to the wrong instance would pick it up, and the check of other_before would show it.
        other.ring_dec()->fence_drv.sync_seq += 1;
        *other.ring_dec()->fence_drv.cpu_addr = other.ring_dec()->fence_drv.sync_seq;
        e.client_id = client;
        e.src_id = ids[k];
        EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
        EXPECT_EQ(r->fence_drv.last_seq, before + 1) << client << " " << ids[k];
        EXPECT_EQ(other.ring_dec()->fence_drv.last_seq, other_before) << client;
        // Takes the unprocessed fence back, so that this ring starts the next round with matching
        // numbers.
        other.ring_dec()->fence_drv.sync_seq -= 1;
        *other.ring_dec()->fence_drv.cpu_addr = other.ring_dec()->fence_drv.sync_seq;
      }
    }
  });
}

// With the doorbells off, the pointer functions have to go through registers. All three rings
// under test belong to instance 1, so a function that used the first instance's registers would
// return something else.
TEST(Vcn3Block, ring_pointers_use_the_instances_registers_without_a_doorbell) {
  Board3 cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[1];
    EXPECT_EQ(vcn_v3_0_dec_ring_vm_funcs.patch_cs_in_place, &vcn_v3_0_dec_ring_patch_cs_in_place);
    EXPECT_EQ(vcn_v3_0_enc_ring_vm_funcs.patch_cs_in_place, nullptr);
    zeduve_ring* dec = in.ring_dec();
    zeduve_ring* e1 = in.ring_enc(1);
    // The model's rings are stalled while the test writes pointers that have no packets behind
    // them.
    cb.model->fault().rings_stalled = true;
    dec->use_doorbell = false;
    e1->use_doorbell = false;
    // The value is wider than 32 bits on purpose: only the low half, 0x24, reaches the register
    // and comes back.
    dec->wptr = 0x1'0000'0024ull;
    vcn_v3_0_dec_ring_set_wptr(dec);
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_RBC_RB_WPTR), 0x24u);
    EXPECT_EQ(vcn_v3_0_dec_ring_get_wptr(dec), 0x24u);
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_SCRATCH2), 0u);   // SPG: no shadow
    e1->wptr = 0x30;
    vcn_v3_0_enc_ring_set_wptr(e1);
    EXPECT_EQ(cb.peek(adev, 1, vcn3_mmUVD_RB_WPTR2), 0x30u);
    EXPECT_EQ(vcn_v3_0_enc_ring_get_wptr(e1), 0x30u);
    // The read pointers: encode ring 1 reads its own register.
    WREG32(Board3::reg(adev, 1, vcn3_mmUVD_RB_RPTR2), 0x11);
    // The three read pointers get different values, so that a function reading a neighbouring
    // register is recognised by its result.
    WREG32(Board3::reg(adev, 1, vcn3_mmUVD_RB_RPTR), 0x22);
    WREG32(Board3::reg(adev, 1, vcn3_mmUVD_RBC_RB_RPTR), 0x33);
    EXPECT_EQ(vcn_v3_0_enc_ring_get_rptr(e1), 0x11u);
    EXPECT_EQ(vcn_v3_0_enc_ring_get_rptr(in.ring_enc(0)), 0x22u);
    EXPECT_EQ(vcn_v3_0_dec_ring_get_rptr(dec), 0x33u);
    // The doorbells are switched back on before the rings are released, so that the later teardown
    // finds the rings as the bring-up left them.
    dec->use_doorbell = e1->use_doorbell = true;
    cb.model->fault().rings_stalled = false;
  });
}

// Takes a running block through suspend, resume and sw_fini, and follows one byte of the firmware
// buffer and the flags of the shared area on the way.
TEST(Vcn3Block, suspend_gates_and_saves_resume_restores_and_fini_clears_the_shared_flags) {
  Board3 cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Board3::up(adev), 0);
    u8* p = static_cast<u8*>(adev->vcn.inst[1].cpu_addr);
    p[0x1234] = 0x5A;
    ASSERT_EQ(vcn_v3_0_suspend(adev), 0);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_NE(adev->vcn.inst[1].saved_bo, nullptr);
    // Wipes the byte after the save, so that the 0x5A found after the resume can only come from
    // the saved copy.
    p[0x1234] = 0;
    ASSERT_EQ(vcn_v3_0_resume(adev), 0) << cb.board.machine->board();
    EXPECT_EQ(p[0x1234], 0x5A);
    // One line from the bring-up and one from the resume, which goes through the whole hardware
    // init again.
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully"), 2u);
    adev->vcn.inst[0].fw_shared()->sw_ring.is_enabled = 1;
    // sw_fini clears the shared flags before the buffers go: the memory
    // the firmware reads holds zeros afterwards.
    const u64 shared0 = adev->vcn.inst[0].fw_shared_gpu_addr, shared1 = adev->vcn.inst[1].fw_shared_gpu_addr;
    // The shared area's addresses were copied out before this call, because the memory is read
    // afterwards by address and no longer through the instance.
    EXPECT_EQ(vcn_v3_0_sw_fini(adev), 0);
    for (u64 a : {shared0, shared1}) {
      zeduve_fw_shared seen{};
      // Reads the board's memory directly, as the driver's own mapping is gone with the buffers.
      ASSERT_TRUE(cb.board.gpu->gpu_read(a, &seen, sizeof(seen)));
      EXPECT_EQ(seen.present_flag_0, 0u);
      EXPECT_EQ(seen.sw_ring.is_enabled, 0u);
    }
    EXPECT_EQ(adev->vcn.inst[0].vcpu_bo, nullptr);
    EXPECT_EQ(adev->vcn.inst[1].vcpu_bo, nullptr);
    EXPECT_EQ(adev->vcn.fw, nullptr);
  });
}
