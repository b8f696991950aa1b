// VCN 1.0 on a Daded board: the block comes up through its own operations
// (firmware, VCPU buffer, rings, start programs, ring and IB tests) on the
// VCN 1.0 model, and its gating, pause and ring-use programs leave the
// registers the model reads.
#include "tests/codec/vcn1_fixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"

using namespace orv;
using namespace orv::regs;
using vcn1t::Vcn1Board;

TEST(Vcn1Boot, daded_lists_vcn_v1_0_disabled_and_boots_as_before) {
  zt::Board b(zt::BoardConfig{.device = 0x15DD});
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    int vcn = -1;
    for (int i = 0; i < adev->num_ip_blocks; ++i)
      if (adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_VCN) vcn = i;
    ASSERT_GE(vcn, 0);
    EXPECT_EQ(adev->ip_blocks[vcn].version->major, 1u);
    EXPECT_EQ(adev->ip_blocks[vcn].version->minor, 0u);
    EXPECT_FALSE(adev->ip_blocks[vcn].status.valid);
    char want[64];
    std::snprintf(want, sizeof(want), "disabled ip block: %d <vcn_v1_0>", vcn);
    EXPECT_EQ(b.lines_with(want).size(), 1u) << b.machine->board();
    EXPECT_TRUE(b.lines_with("VCN").empty());
    EXPECT_TRUE(b.lines_with("JPEG").empty());
    EXPECT_EQ(adev->vcn.fw, nullptr);
  });
}

TEST(Vcn1, comes_up_on_the_model_with_ring_and_ib_tests_passing) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0) << vb.board.machine->board();
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    zeduve_ring* jpeg = adev->jpeg.inst[0].ring_dec();
    EXPECT_TRUE(in.ring_dec()->sched.ready);
    EXPECT_TRUE(in.ring_enc(0)->sched.ready);
    EXPECT_TRUE(in.ring_enc(1)->sched.ready);
    EXPECT_TRUE(jpeg->sched.ready);
    EXPECT_STREQ(jpeg->name, "jpeg_dec");
    EXPECT_STREQ(in.ring_enc(1)->name, "vcn_enc1");
    EXPECT_EQ(vb.lines("[drm] VCN decode is enabled in VM mode"), 1u);
    EXPECT_EQ(vb.lines("[drm] VCN encode is enabled in VM mode"), 1u);
    EXPECT_EQ(vb.lines("[drm] JPEG decode is enabled in VM mode"), 1u);
    EXPECT_EQ(vb.lines("[drm] VCN decode and encode initialized successfully(under SPG Mode)."), 1u)
        << vb.board.machine->board();
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(in.irq.num_types, 4u);
    EXPECT_EQ(adev->vcn.internal.scratch9, Vcn1Board::reg(adev, vcn1_mmUVD_SCRATCH9));
    EXPECT_EQ(in.external.nop, Vcn1Board::reg(adev, vcn1_mmUVD_NO_OP));
    EXPECT_EQ(adev->jpeg.internal.jpeg_pitch, Vcn1Board::reg(adev, vcn1_mmUVD_JPEG_PITCH));
    EXPECT_EQ(std::memcmp(in.cpu_addr, sim::fixtures::kVcnModelTag, sizeof(sim::fixtures::kVcnModelTag) - 1), 0);
    // The IB tests: create and destroy messages on decode, two on encode,
    // the pitch write on JPEG.
    EXPECT_EQ(in.ring_dec()->funcs->test_ib(in.ring_dec(), 100), 0);
    ASSERT_EQ(vb.model->dec_messages().size(), 2u);
    EXPECT_EQ(vb.model->dec_messages()[1].words[3], 2u);
    EXPECT_EQ(in.ring_enc(0)->funcs->test_ib(in.ring_enc(0), 100), 0);
    EXPECT_EQ(in.ring_enc(1)->funcs->test_ib(in.ring_enc(1), 100), 0);
    EXPECT_EQ(vb.model->enc_ibs(), 4u);
    EXPECT_EQ(jpeg->funcs->test_ib(jpeg, 100), 0);
    EXPECT_EQ(vb.model->jpeg_ibs(), 1u);
    EXPECT_TRUE(vb.board.lines_with("test failed").empty());
    EXPECT_TRUE(vb.board.lines_with("may not be empty").empty());
    ASSERT_EQ(vcn_v1_0_sw_fini(adev), 0);
  });
}

namespace vcn1tt {

using namespace orv;

// The header of a decode-ring register packet.
inline u32 H(zeduve_device* adev, u32 off) { return Vcn1Board::reg(adev, off) & 0xFFFF; }

// Counts the reads of one register of the block (the model leaves STATUS
// unhooked).
struct ReadCounter {
  u32 n = 0;
  ReadCounter(Vcn1Board& vb, zeduve_device* adev, u32 off) {
    vb.board.gpu->regs().on_read(4 * Vcn1Board::reg(adev, off), [this](uint32_t, uint32_t v) {
      ++n;
      return v;
    });
  }
};

}  // namespace vcn1tt

TEST(Vcn1, comes_up_in_dpg_mode_with_the_pauses_programming_the_rings) {
  vcn1t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0) << vb.board.machine->board();
    EXPECT_EQ(vb.lines("[drm] VCN decode and encode initialized successfully(under DPG Mode)."), 1u);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    // The encode rings and the JPEG ring were programmed by their pauses.
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_SIZE2), in.ring_enc(1)->ring_size / 4);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_BAR_LOW), u32(adev->jpeg.inst[0].ring_dec()->gpu_addr));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_CNTL), 2u);
    // The JPEG ring's use came last: with no encode fence outstanding it
    // unpaused the non-JPEG part and paused the JPEG part.
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE));
    EXPECT_EQ(in.pause_state.jpeg, u32(VCN_DPG_STATE__PAUSE));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_DPG_PAUSE) & 0xF, 3u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 0x504, 0x504u);
    EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
    // One second later the idle work finds nothing outstanding: both parts
    // unpaused, then the DPG stop.
    msleep(1100);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE));
    EXPECT_EQ(in.pause_state.jpeg, u32(VCN_DPG_STATE__UNPAUSE));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_DPG_PAUSE) & 0xF, 0u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 4, 0u);
    EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
  });
}

TEST(Vcn1, the_vcpu_windows_follow_the_loader_and_the_file_size) {
  struct Case {
    u32 load_type;
    u32 ucode_bytes;
    int delta;
    u32 s;   // window 0 size
  } cases[] = {
      {ZEDUVE_FW_LOAD_DIRECT, 8188 - 256, 0, 8192},   // file + 4 is a multiple of 4096
      {ZEDUVE_FW_LOAD_DIRECT, 8189 - 256, 0, 12288},  // one byte longer
      {ZEDUVE_FW_LOAD_PSP, 8188 - 256, 0, 8192},
  };
  for (const Case& c : cases) {
    vcn1t::Opts o;
    o.load_type = c.load_type;
    o.fw.ucode_bytes = c.ucode_bytes;
    o.fw.file_delta = c.delta;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      const u32 fw_size = adev->firmware.fw_size;
      ASSERT_EQ(Vcn1Board::early_sw(adev), 0) << vb.board.machine->board();
      const bool psp = c.load_type == ZEDUVE_FW_LOAD_PSP;
      EXPECT_EQ(vb.lines("zeduve: Will use PSP to load VCN firmware"), psp ? 1u : 0u);
      if (psp) {
        EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].fw, adev->vcn.fw);
        EXPECT_EQ(adev->firmware.fw_size, fw_size + 8192);
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].tmr_mc_addr_lo = 0xABC00000;
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].tmr_mc_addr_hi = 0x12;
      }
      adev->gfx.config.gb_addr_config = 0x26010011;
      vcn_v1_0_mc_resume(adev);
      const u64 a = adev->vcn.inst[0].gpu_addr;
      const u64 w0 = psp ? 0x12ABC00000ull : a;
      const u64 w1 = psp ? a : a + c.s;
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW), u32(w0));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH), u32(w0 >> 32));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_VCPU_CACHE_OFFSET0), psp ? 0u : 0x20u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_VCPU_CACHE_SIZE0), c.s);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW), u32(w1));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH), u32(w1 >> 32));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_VCPU_CACHE_SIZE1), ZEDUVE_VCN_STACK_SIZE);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW), u32(w1 + 0x20000));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_VCPU_CACHE_SIZE2), ZEDUVE_VCN_CONTEXT_SIZE);
      for (u32 off : vcn1_addr_config_regs) EXPECT_EQ(vb.peek(adev, off), 0x26010011u) << off;
    });
  }
}

TEST(Vcn1, spg_start_and_stop_follow_the_static_power_gating_flag) {
  for (bool pg : {false, true}) {
    vcn1t::Opts o;
    o.pg_flags = pg ? DOV_PG_SUPPORT_VCN : 0;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
      vb.poke(adev, vcn1_mmUVD_POWER_STATUS, 0x103);
      vb.poke(adev, vcn1_mmUVD_RBC_RB_CNTL, 0x10000);
      ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_PGFSM_CONFIG), pg ? 0x2AAAA5u : 0x155555u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS), pg ? 0x102u : 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_STATUS), 2u);   // idle, busy cleared
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_MASTINT_EN) & 2, 2u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SYS_INT_EN) & 0x10, 0x10u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_MPC_SET_MUX), 0x88u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_IB_REG_MASK), 0x10u);
      // The decode ring: 4096 bytes give exponent 12, bit 16 cleared last.
      zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
      ASSERT_EQ(dec->ring_size, 4096u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_CNTL), 0x11000100u | 12);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW), u32(dec->gpu_addr));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_RPTR_ADDR), u32(dec->gpu_addr >> 32) >> 2);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_SIZE), adev->vcn.inst[0].ring_enc(0)->ring_size / 4);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_BASE_LO2), u32(adev->vcn.inst[0].ring_enc(1)->gpu_addr));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_CNTL), 2u);   // the JPEG ring started in mode 0
      // The stop: reset bits set, status cleared, clocks gated and, with the
      // flag only, the power-down requested.
      ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SOFT_RESET) & 0x200C, 0x200Cu);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_VCPU_CNTL) & 0x200, 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_CTRL2) & 0x100, 0x100u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_STATUS), 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_CGC_CTRL) & 0x7FFFF800, 0x7FFFF800u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_PGFSM_CONFIG), pg ? 0x2AAAAAu : 0x155555u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 3, pg ? 1u : 0u);
      EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
    });
  }
}

TEST(Vcn1, the_decode_ring_control_word_carries_the_size_exponent) {
  EXPECT_EQ(vcn_v1_0_rb_cntl(4096), 0x11010100u | 12);
  EXPECT_EQ(vcn_v1_0_rb_cntl(4097), 0x11010100u | 13);
  EXPECT_EQ(vcn_v1_0_rb_cntl(8192), 0x11010100u | 13);
}

TEST(Vcn1, a_vcpu_that_never_boots_gives_up_after_ten_resets) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    vb.model->fault().vcpu_dead = true;
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    vcn1tt::ReadCounter reads(vb, adev, vcn1_mmUVD_STATUS);
    u32 pulses = 0;
    vb.board.gpu->regs().on_write(4 * Vcn1Board::reg(adev, vcn1_mmUVD_SOFT_RESET),
                                  [&pulses](uint32_t, uint32_t v, uint32_t old) {
                                    if ((v & 8) && !(old & 8)) ++pulses;
                                  });
    EXPECT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), -1);
    EXPECT_EQ(vb.lines("VCN decode not responding, trying to reset the VCPU!!!"), 10u) << vb.board.machine->board();
    EXPECT_EQ(vb.lines("VCN decode not responding, giving up!!!"), 1u);
    EXPECT_EQ(pulses, 10u);
    // The busy flag's read-modify-write, then 100 reads per attempt.
    EXPECT_EQ(reads.n, 1u + 1000u);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_VCPU_CNTL), 0x200u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_MASTINT_EN) & 2, 0u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_STATUS) & 4, 4u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_CNTL), 0u);   // no ring programmed
  });
}

TEST(Vcn1, a_vcpu_that_boots_at_once_costs_one_status_read) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    vcn1tt::ReadCounter reads(vb, adev, vcn1_mmUVD_STATUS);
    ASSERT_EQ(vcn_v1_0_start_spg(adev), 0);
    EXPECT_EQ(reads.n, 3u);   // busy set, the one boot read, busy cleared
  });
}

TEST(Vcn1, clock_gating_keeps_bit_0_unless_medium_grain_gating_is_supported) {
  struct Case {
    bool mgcg;
    u32 before, after_enable, after_disable;
  } cases[] = {
      {false, 1, 0x7FFFF905, 0x104},
      {false, 0, 0x7FFFF904, 0x104},
      {true, 0, 0x7FFFF905, 0x105},
  };
  for (const Case& c : cases) {
    vcn1t::Opts o;
    o.cg_flags = c.mgcg ? DOV_CG_SUPPORT_VCN_MGCG : 0;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      vb.poke(adev, vcn1_mmUVD_CGC_CTRL, c.before);
      vb.poke(adev, vcn1_mmUVD_JPEG_CGC_CTRL, c.before);
      vb.poke(adev, vcn1_mmUVD_STATUS, 2);
      ASSERT_EQ(vcn_v1_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_CGC_CTRL), c.after_enable);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_CTRL), c.after_enable & 0x105);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_GATE), 0x300000u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SUVD_CGC_CTRL), 0x3FFu);
      vb.poke(adev, vcn1_mmUVD_CGC_GATE, 0xFFFFFFFF);
      vb.poke(adev, vcn1_mmUVD_JPEG_CGC_GATE, 0xFFFFFFFF);
      ASSERT_EQ(vcn_v1_0_set_clockgating_state(adev, DOV_CG_STATE_UNGATE), 0);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_CGC_CTRL), c.after_disable);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_CTRL), c.after_disable);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_CGC_GATE), 0xFFF00000u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_GATE), 0xFFCFFFFFu);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SUVD_CGC_CTRL), 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SUVD_CGC_GATE), 0x1FEFFFFu);
    });
  }
}

TEST(Vcn1, a_busy_block_refuses_clock_gating_and_changes_nothing) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    for (u32 status : {0u, 6u, 3u}) {
      vb.poke(adev, vcn1_mmUVD_STATUS, status);
      const u64 writes = vb.board.gpu->register_writes();
      EXPECT_FALSE(vcn_v1_0_is_idle(adev)) << status;
      EXPECT_EQ(vcn_v1_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), -EBUSY) << status;
      EXPECT_EQ(vb.board.gpu->register_writes(), writes);
    }
    vb.poke(adev, vcn1_mmUVD_STATUS, 2);
    EXPECT_TRUE(vcn_v1_0_is_idle(adev));
  });
}

TEST(Vcn1, the_idle_wait_ends_after_one_read_or_after_the_time_out) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    vcn1tt::ReadCounter reads(vb, adev, vcn1_mmUVD_STATUS);
    vb.poke(adev, vcn1_mmUVD_STATUS, 6);
    EXPECT_EQ(vcn_v1_0_wait_for_idle(adev), 0);
    EXPECT_EQ(reads.n, 1u);
    reads.n = 0;
    vb.poke(adev, vcn1_mmUVD_STATUS, 4);
    EXPECT_EQ(vcn_v1_0_wait_for_idle(adev), -ETIMEDOUT);
    EXPECT_EQ(reads.n, adev->usec_timeout + 1);
    EXPECT_EQ(vb.lines("[drm] Register(0) [mmUVD_STATUS] failed to reach value 0x00000002 != 0x00000000"), 1u)
        << vb.board.machine->board();
  });
}

TEST(Vcn1, a_power_state_already_in_place_touches_no_register) {
  for (u32 flags : {0u, DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG}) {
    vcn1t::Opts o;
    o.pg_flags = flags;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
      u64 writes = vb.board.gpu->register_writes();
      EXPECT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(vb.board.gpu->register_writes(), writes);
      ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      writes = vb.board.gpu->register_writes();
      EXPECT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      EXPECT_EQ(vb.board.gpu->register_writes(), writes);
    });
  }
}

TEST(Vcn1, hw_fini_gates_an_spg_block_only_while_its_status_is_set_and_a_dpg_block_always) {
  struct Case {
    u32 pg_flags, status;
    bool gated;
  } cases[] = {
      {0, 0, false},
      {0, 2, true},
      {DOV_PG_SUPPORT_VCN_DPG, 0, true},
  };
  for (const Case& c : cases) {
    vcn1t::Opts o;
    o.pg_flags = c.pg_flags;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Vcn1Board::up(adev), 0);
      vb.poke(adev, vcn1_mmUVD_STATUS, c.status);
      EXPECT_EQ(vcn_v1_0_hw_fini(adev), 0);
      EXPECT_FALSE(work_pending(&adev->vcn.idle_work.work));
      EXPECT_EQ(adev->vcn.cur_state, c.gated ? u32(DOV_PG_STATE_GATE) : u32(DOV_PG_STATE_UNGATE)) << c.status;
      // Already gated: a second hw_fini does nothing.
      if (c.gated) {
        const u64 writes = vb.board.gpu->register_writes();
        EXPECT_EQ(vcn_v1_0_hw_fini(adev), 0);
        EXPECT_EQ(vb.board.gpu->register_writes(), writes);
      }
    });
  }
}

TEST(Vcn1, suspend_and_resume_keep_the_vcpu_image_and_retest_the_rings) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    u8* p = static_cast<u8*>(in.cpu_addr);
    p[0x1234] = 0x5A;
    vb.poke(adev, vcn1_mmUVD_STATUS, 2);
    ASSERT_EQ(vcn_v1_0_suspend(adev), 0);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_NE(in.saved_bo, nullptr);
    std::memset(p, 0, in.vcpu_bo->tbo.base.size);
    ASSERT_EQ(vcn_v1_0_resume(adev), 0);
    EXPECT_EQ(p[0x1234], 0x5A);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(vb.lines("VCN decode and encode initialized successfully"), 2u);
  });
}

TEST(Vcn1, a_ring_that_never_runs_fails_hw_init_without_the_success_line) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    vb.model->fault().rings_stalled = true;
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    EXPECT_EQ(vcn_v1_0_hw_init(adev), -ETIMEDOUT);
    EXPECT_FALSE(adev->vcn.inst[0].ring_dec()->sched.ready);
    EXPECT_EQ(vb.lines("initialized successfully"), 0u);
  });
}

TEST(Vcn1, missing_firmware_fails_software_init_with_its_message) {
  vcn1t::Opts o;
  o.firmware = false;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v1_0_early_init(adev), 0);
    EXPECT_EQ(vcn_v1_0_sw_init(adev), -ENOENT);
    EXPECT_EQ(vb.lines("zeduve: zeduve_vcn: Can't load firmware \"zeduve/daded_vcn.bin\""), 1u)
        << vb.board.machine->board();
  });
}
