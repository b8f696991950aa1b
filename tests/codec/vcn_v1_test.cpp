// VCN 1.0 on a Daded board: the block comes up through its own operations
// (firmware, VCPU buffer, rings, start programs, ring and IB tests) on the
// VCN 1.0 model, and its gating, pause and ring-use programs leave the
// registers the model reads.
#include "tests/codec/vcn1_fixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/timer.h"

using namespace orv;
using namespace orv::regs;
using vcn1t::Vcn1Board;

// Boots a plain board without the rig, so nothing switches the block on. The IP block list must
// name VCN 1.0 while its status stays invalid and no firmware is loaded.
TEST(Vcn1Boot, daded_lists_vcn_v1_0_disabled_and_boots_as_before) {
  zt::Board b(zt::BoardConfig{.device = 0x15DD});
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    int vcn = -1;
    // The index stays at -1 when no block of the type is listed, and the assertion after the loop
    // then ends the test before the index is used on the array.
    for (int i = 0; i < adev->num_ip_blocks; ++i)
      if (adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_VCN) vcn = i;
    ASSERT_GE(vcn, 0);
    EXPECT_EQ(adev->ip_blocks[vcn].version->major, 1u);
    EXPECT_EQ(adev->ip_blocks[vcn].version->minor, 0u);
    EXPECT_FALSE(adev->ip_blocks[vcn].status.valid);
    char want[64];
    std::snprintf(want, sizeof(want), "disabled ip block: %d <vcn_v1_0>", vcn);
    EXPECT_EQ(b.lines_with(want).size(), 1u) << b.machine->board();
    // The search is for upper-case text. The expected "disabled ip block" line spells vcn_v1_0 in
    // lower case and does not match, so the result is empty unless the driver's own VCN messages
    // appear.
    EXPECT_TRUE(b.lines_with("VCN").empty());
    EXPECT_TRUE(b.lines_with("JPEG").empty());
    EXPECT_EQ(adev->vcn.fw, nullptr);
  });
}

TEST(Vcn1, comes_up_on_the_model_with_ring_and_ib_tests_passing) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    // The start reaches only registers the block's header names, none
    // through the PCIe window (a table read past its end would aim
    // somewhere else).
    std::vector<std::string> unnamed;
    // The callback collects the byte offset and direction of accesses that strict mode reports. It
    // holds a reference to the local vector, so strict mode goes off again right after the
    // bring-up, before the test's own peeks could add entries.
    vb.board.gpu->set_strict(true, [&unnamed](uint32_t offset, bool write) {
      unnamed.push_back((write ? "write " : "read ") + std::to_string(offset));
    });
    // The counter is sampled before the bring-up and compared afterwards, so writes through the
    // PCIe window during boot do not matter, only those of the three init steps.
    const uint64_t pcie_writes = vb.board.gpu->pcie().writes();
    ASSERT_EQ(Vcn1Board::up(adev), 0) << vb.board.machine->board();
    vb.board.gpu->set_strict(false);
    // Comparing with an empty vector rather than asking for emptiness makes a failure print the
    // offsets that were hit.
    EXPECT_EQ(unnamed, std::vector<std::string>{});
    EXPECT_EQ(vb.board.gpu->pcie().writes(), pcie_writes);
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
    // The trap sources of client 16: decode, the two encode rings, JPEG.
    zeduve_irq_src** c16 = adev->irq.client[16];
    ASSERT_NE(c16, nullptr);
    EXPECT_EQ(c16[124], &in.irq);
    EXPECT_EQ(c16[119], &in.irq);
    EXPECT_EQ(c16[120], &in.irq);
    EXPECT_EQ(c16[121], nullptr);
    EXPECT_EQ(c16[126], &adev->jpeg.inst[0].irq);
    EXPECT_EQ(adev->jpeg.inst[0].irq.num_types, 0u);
    EXPECT_EQ(adev->vcn.internal.scratch9, Vcn1Board::reg(adev, vcn1_mmUVD_SCRATCH9));
    EXPECT_EQ(in.external.nop, Vcn1Board::reg(adev, vcn1_mmUVD_NO_OP));
    EXPECT_EQ(adev->jpeg.internal.jpeg_pitch, Vcn1Board::reg(adev, vcn1_mmUVD_JPEG_PITCH));
    EXPECT_EQ(std::memcmp(in.cpu_addr, sim::fixtures::kVcnModelTag, sizeof(sim::fixtures::kVcnModelTag) - 1), 0);
    // The IB tests: create and destroy messages on decode, two on encode,
    // the pitch write on JPEG.
    EXPECT_EQ(in.ring_dec()->funcs->test_ib(in.ring_dec(), 100), 0);
    // The size is asserted first because the next line indexes the second message. Its word 3 is 2
    // in a destroy message and 0 in a create message, so the check also proves the order. A count
    // of 2 shows that the ring tests during hw_init sent no messages of their own.
    ASSERT_EQ(vb.model->dec_messages().size(), 2u);
    EXPECT_EQ(vb.model->dec_messages()[1].words[3], 2u);
    EXPECT_EQ(in.ring_enc(0)->funcs->test_ib(in.ring_enc(0), 100), 0);
    EXPECT_EQ(in.ring_enc(1)->funcs->test_ib(in.ring_enc(1), 100), 0);
    // Two IBs for each of the two encode rings make 4. The count covers the model's whole life, so
    // an encode IB sent during the bring-up would show here as well.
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
  // The hook returns the stored value unchanged, so the code under test sees what it would see
  // without the counter. It captures this object's address, so a counter must stay in place,
  // uncopied, for as long as the register is read. The factor 4 turns the dword address into the
  // byte offset that the register file uses.
  ReadCounter(Vcn1Board& vb, zeduve_device* adev, u32 off) {
    vb.board.gpu->regs().on_read(4 * Vcn1Board::reg(adev, off), [this](uint32_t, uint32_t v) {
      ++n;
      return v;
    });
  }
};

}  // namespace vcn1tt

// Brings the block up in DPG mode, where the start leaves the encode and JPEG rings unprogrammed
// and the pause made by a ring's first use fills their registers in. The test then lets the idle
// work undo the pauses and stop the block.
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
    // A pause of both parts reads 0xF in these four bits, so 3 means that the JPEG pair is set and
    // the non-JPEG pair is clear, matching the two recorded states checked just before.
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_DPG_PAUSE) & 0xF, 3u);
    // The mask joins bits from two steps: 0x104 is there after the DPG start, and 0x400 is added
    // by a pause.
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 0x504, 0x504u);
    EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
    // One second later the idle work finds nothing outstanding: both parts
    // unpaused, then the DPG stop.
    msleep(1100);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE));
    EXPECT_EQ(in.pause_state.jpeg, u32(VCN_DPG_STATE__UNPAUSE));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_DPG_PAUSE) & 0xF, 0u);
    // Bit 2 marks DPG mode in the power status. The start sets it and the stop clears it, so a
    // zero here shows that the idle work ran the whole stop and did not merely record the gated
    // state.
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 4, 0u);
    EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
  });
}

// Checks where the three VCPU windows (image, stack, context) point. With the direct loader all
// three lie in the VCPU buffer one after another. With the PSP the image lies elsewhere, so the
// stack moves to the start of the buffer.
TEST(Vcn1, the_vcpu_windows_follow_the_loader_and_the_file_size) {
  // For the direct loader, window 0 is the file size plus 4, rounded up to 4096. A file of 8188
  // bytes gives 8192 and stays there; 8189 gives 8193 and becomes 12288. The 256 taken off
  // ucode_bytes is the part of the file outside the microcode.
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
        // Software init adds the image to the running total of firmware for the PSP in whole
        // pages: 8188 bytes count as 8192. The total is compared with its value from before
        // because other blocks may already have contributed.
        EXPECT_EQ(adev->firmware.fw_size, fw_size + 8192);
        // Stands in for the address at which the PSP would report the image. High part 0x12 and
        // low part 0xABC00000 give 0x12ABC00000, a value that cannot be confused with an address
        // inside the VCPU buffer.
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].tmr_mc_addr_lo = 0xABC00000;
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].tmr_mc_addr_hi = 0x12;
      }
      adev->gfx.config.gb_addr_config = 0x26010011;
      // The memory setup is called alone, without a start, so the registers read below hold
      // exactly what this one step wrote.
      vcn_v1_0_mc_resume(adev);
      const u64 a = adev->vcn.inst[0].gpu_addr;
      const u64 w0 = psp ? 0x12ABC00000ull : a;
      // Window 1 follows the image only when the image is in the buffer. For the 8188-byte file
      // loaded directly, the stack begins at a + 0x2000 and the context, 0x20000 further on, at a
      // + 0x22000. Under the PSP they begin at a and a + 0x20000.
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

// Runs one start and one stop without DPG, with and without the static power gating flag. The flag
// changes the values in the power registers, while the ring, reset and interrupt programming must
// come out the same.
TEST(Vcn1, spg_start_and_stop_follow_the_static_power_gating_flag) {
  for (bool pg : {false, true}) {
    vcn1t::Opts o;
    o.pg_flags = pg ? DOV_PG_SUPPORT_VCN : 0;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
      // Power status and ring control start out nonzero, so the test can tell a register that the
      // start rewrites from one that it leaves alone. From 0x103 the power status must end at
      // 0x102 with the flag and at 0 without it.
      vb.poke(adev, vcn1_mmUVD_POWER_STATUS, 0x103);
      vb.poke(adev, vcn1_mmUVD_RBC_RB_CNTL, 0x10000);
      ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
      // The word is a row of eleven two-bit fields. 0x155555 has 1 in all of them and 0x2AAAAA,
      // seen after the stop, has 2 in all of them. 0x2AAAA5 is the mix left by a start with the
      // flag: 1 in the lowest two fields and 2 in the other nine.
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
      // The helper vcn_v1_0_rb_cntl gives 0x1101010C for 4096 bytes. The start writes that and
      // then clears bit 16, which leaves 0x1100010C. Reading 0x1101010C here would mean that the
      // last step is missing.
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_CNTL), 0x11000100u | 12);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW), u32(dec->gpu_addr));
      // This register takes the upper half of the ring's own address, shifted right by 2. An upper
      // half of 0x12 would read back as 4.
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_RPTR_ADDR), u32(dec->gpu_addr >> 32) >> 2);
      // Encode ring sizes are programmed in dwords, hence the division by 4. Ring 0 uses the plain
      // register names and ring 1 those ending in 2.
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
      // Without the flag the stop does not touch this register, so it still holds the 0x155555 of
      // the start. With the flag all eleven fields change to 2.
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_PGFSM_CONFIG), pg ? 0x2AAAAAu : 0x155555u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 3, pg ? 1u : 0u);
      EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
    });
  }
}

// The low bits hold the base-2 logarithm of the ring size, rounded up: 4096 gives 12, 4097 already
// needs 13, and 8192 fits 13 exactly.
TEST(Vcn1, the_decode_ring_control_word_carries_the_size_exponent) {
  EXPECT_EQ(vcn_v1_0_rb_cntl(4096), 0x11010100u | 12);
  EXPECT_EQ(vcn_v1_0_rb_cntl(4097), 0x11010100u | 13);
  EXPECT_EQ(vcn_v1_0_rb_cntl(8192), 0x11010100u | 13);
}

// Follows the start's retry loop to its end: ten attempts, each polling the status 100 times and
// then pulsing the VCPU reset, before the start gives up with -1.
TEST(Vcn1, a_vcpu_that_never_boots_gives_up_after_ten_resets) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    vb.model->fault().vcpu_dead = true;
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    vcn1tt::ReadCounter reads(vb, adev, vcn1_mmUVD_STATUS);
    u32 pulses = 0;
    vb.board.gpu->regs().on_write(4 * Vcn1Board::reg(adev, vcn1_mmUVD_SOFT_RESET),
                                  [&pulses](uint32_t, uint32_t v, uint32_t old) {
                                    // Counts only writes that raise bit 3 from 0 to 1.
                                    // Read-modify-write steps that carry an already set bit along
                                    // are left out, so the number is that of reset pulses and not
                                    // of register writes.
                                    if ((v & 8) && !(old & 8)) ++pulses;
                                  });
    EXPECT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), -1);
    EXPECT_EQ(vb.lines("VCN decode not responding, trying to reset the VCPU!!!"), 10u) << vb.board.machine->board();
    EXPECT_EQ(vb.lines("VCN decode not responding, giving up!!!"), 1u);
    EXPECT_EQ(pulses, 10u);
    // The busy flag's read-modify-write, then 100 reads per attempt.
    EXPECT_EQ(reads.n, 1u + 1000u);
    // The state is recorded only after a successful start. It therefore still says gated, and a
    // later request to ungate would try the start again instead of being ignored as already done.
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_VCPU_CNTL), 0x200u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_MASTINT_EN) & 2, 0u);
    // The busy flag is set before the boot wait and cleared after it. A start that gives up in
    // between leaves it set, which also explains the odd read count above: there is no second
    // read-modify-write.
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_STATUS) & 4, 4u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_CNTL), 0u);   // no ring programmed
  });
}

TEST(Vcn1, a_vcpu_that_boots_at_once_costs_one_status_read) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    vcn1tt::ReadCounter reads(vb, adev, vcn1_mmUVD_STATUS);
    // Calls the start itself rather than the power state function, so the count holds nothing but
    // the start's own reads.
    ASSERT_EQ(vcn_v1_0_start_spg(adev), 0);
    EXPECT_EQ(reads.n, 3u);   // busy set, the one boot read, busy cleared
  });
}

// Runs the clock gating on and off for one device while switching the medium grain flag. Enabling
// without support leaves bit 0 as it was; disabling without support clears it. With support both
// directions set it.
TEST(Vcn1, clock_gating_keeps_bit_0_unless_medium_grain_gating_is_supported) {
  // In the first row bit 0 starts at 1: enabling keeps it (0x7FFFF905) and disabling drops it
  // (0x104). In the second it starts at 0 and stays there. In the third support sets it from 0,
  // and it survives the disabling as 0x105.
  struct Case {
    bool mgcg;
    u32 before, after_enable, after_disable;
  } cases[] = {
      {false, 1, 0x7FFFF905, 0x104},
      {false, 0, 0x7FFFF904, 0x104},
      {true, 0, 0x7FFFF905, 0x105},
  };
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    for (const Case& c : cases) {
      adev->cg_flags = c.mgcg ? adev->cg_flags | DOV_CG_SUPPORT_VCN_MGCG : adev->cg_flags & ~DOV_CG_SUPPORT_VCN_MGCG;
      // The cases share one board, so the registers are zeroed each time. Otherwise bits set by
      // the previous case would pass for the work of this one.
      for (u32 off : {vcn1_mmUVD_CGC_CTRL, vcn1_mmUVD_JPEG_CGC_CTRL, vcn1_mmUVD_JPEG_CGC_GATE, vcn1_mmUVD_SUVD_CGC_CTRL,
                      vcn1_mmUVD_SUVD_CGC_GATE})
        vb.poke(adev, off, 0);
      vb.poke(adev, vcn1_mmUVD_CGC_CTRL, c.before);
      vb.poke(adev, vcn1_mmUVD_JPEG_CGC_CTRL, c.before);
      // A status of exactly 2 means idle. With another value the gating request below would return
      // -EBUSY and leave the registers alone.
      vb.poke(adev, vcn1_mmUVD_STATUS, 2);
      ASSERT_EQ(vcn_v1_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_CGC_CTRL), c.after_enable) << c.mgcg << c.before;
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_CTRL), c.after_enable & 0x105);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_GATE), 0x300000u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SUVD_CGC_CTRL), 0x3FFu);
      // All bits are set beforehand so that the ones cleared by the ungating stand out. The low 20
      // bits go in the first register, giving 0xFFF00000. In the JPEG register bits 20 and 21 go,
      // the same 0x300000 that the gating had set, giving 0xFFCFFFFF.
      vb.poke(adev, vcn1_mmUVD_CGC_GATE, 0xFFFFFFFF);
      vb.poke(adev, vcn1_mmUVD_JPEG_CGC_GATE, 0xFFFFFFFF);
      ASSERT_EQ(vcn_v1_0_set_clockgating_state(adev, DOV_CG_STATE_UNGATE), 0);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_CGC_CTRL), c.after_disable);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_CTRL), c.after_disable);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_CGC_GATE), 0xFFF00000u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JPEG_CGC_GATE), 0xFFCFFFFFu);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SUVD_CGC_CTRL), 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SUVD_CGC_GATE), 0x1FEFFFFu);
    }
  });
}

TEST(Vcn1, a_busy_block_refuses_clock_gating_and_changes_nothing) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    // Idle means that the whole register equals 2, not that bit 1 is set. 6 and 3 both contain bit
    // 1 and still count as busy because of the extra bit.
    for (u32 status : {0u, 6u, 3u}) {
      vb.poke(adev, vcn1_mmUVD_STATUS, status);
      // Sampled after the poke, so the comparison covers just the refused request.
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
    // The wait tests bit 1 alone, so 6 ends it at the first read although vcn_v1_0_is_idle calls
    // the same value busy.
    vb.poke(adev, vcn1_mmUVD_STATUS, 6);
    EXPECT_EQ(vcn_v1_0_wait_for_idle(adev), 0);
    EXPECT_EQ(reads.n, 1u);
    reads.n = 0;
    vb.poke(adev, vcn1_mmUVD_STATUS, 4);
    EXPECT_EQ(vcn_v1_0_wait_for_idle(adev), -ETIMEDOUT);
    // The first read is made before the budget starts to count, then each poll costs one more. The
    // value 4 masked with 2 is 0, which is the value the warning reports.
    EXPECT_EQ(reads.n, adev->usec_timeout + 1);
    EXPECT_EQ(vb.lines("[drm] Register(0) [mmUVD_STATUS] failed to reach value 0x00000002 != 0x00000000"), 1u)
        << vb.board.machine->board();
  });
}

// The check against the recorded state comes before the choice between the static and the DPG
// programs, so both flag sets must behave alike. After software init the recorded state is gated,
// which makes the very first gating request one without effect.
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

// Without DPG, hw_fini looks at the status register and leaves a block with status 0 as it is.
// With DPG the status says nothing about whether the block runs, so the recorded state alone
// decides.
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
      // The status is overwritten after the bring-up because its value at the time of hw_fini is
      // what selects the path.
      vb.poke(adev, vcn1_mmUVD_STATUS, c.status);
      EXPECT_EQ(vcn_v1_0_hw_fini(adev), 0);
      // The bring-up's ring tests left the idle work armed. It must be cancelled even when the
      // block is not gated, or it would run on a block that has been shut down.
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
    // Makes the suspend take the gating path: hw_fini skips a block without DPG whose status reads
    // 0.
    vb.poke(adev, vcn1_mmUVD_STATUS, 2);
    ASSERT_EQ(vcn_v1_0_suspend(adev), 0);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_NE(in.saved_bo, nullptr);
    // Wipes the buffer as a loss of memory during suspend would. The marker byte at 0x1234 can
    // come back only from the copy held in saved_bo.
    std::memset(p, 0, in.vcpu_bo->tbo.base.size);
    ASSERT_EQ(vcn_v1_0_resume(adev), 0);
    EXPECT_EQ(p[0x1234], 0x5A);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    // One line comes from the bring-up and one from the resume, which shows that hardware init and
    // its ring tests ran a second time.
    EXPECT_EQ(vb.lines("VCN decode and encode initialized successfully"), 2u);
  });
}

// The stall is set before hardware init, so the start succeeds but the first ring test gets no
// answer. Its error must reach the caller, and the ring must stay closed to the scheduler.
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
    // Early init succeeds without the file, since the firmware is first looked up in software
    // init. The lookup error must pass through unchanged.
    ASSERT_EQ(vcn_v1_0_early_init(adev), 0);
    EXPECT_EQ(vcn_v1_0_sw_init(adev), -ENOENT);
    EXPECT_EQ(vb.lines("zeduve: zeduve_vcn: Can't load firmware \"zeduve/daded_vcn.bin\""), 1u)
        << vb.board.machine->board();
  });
}

TEST(Vcn1, dpg_start_writes_its_program_through_the_write_port) {
  struct Case {
    u32 pg_flags, cg_flags;
  } cases[] = {
      {DOV_PG_SUPPORT_VCN_DPG, 0},
      {DOV_PG_SUPPORT_VCN_DPG | DOV_PG_SUPPORT_VCN, DOV_CG_SUPPORT_VCN_MGCG},
  };
  for (const Case& c : cases) {
    vcn1t::Opts o;
    o.pg_flags = c.pg_flags;
    o.cg_flags = c.cg_flags;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
      adev->gfx.config.gb_addr_config = 0x26010011;
      // Writes are counted as well as the final value read, because a power-up followed by a
      // power-down would leave the same value as the single request expected here.
      u32 pgfsm_writes = 0;
      vb.board.gpu->regs().on_write(4 * Vcn1Board::reg(adev, vcn1_mmUVD_PGFSM_CONFIG),
                                    [&pgfsm_writes](uint32_t, uint32_t, uint32_t) { ++pgfsm_writes; });
      ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
      // The power-down request only with static power gating.
      const bool pg = c.pg_flags & DOV_PG_SUPPORT_VCN;
      EXPECT_EQ(pgfsm_writes, pg ? 1u : 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_PGFSM_CONFIG), pg ? 0x2AAAAAu : 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 0x104, 0x104u);
      const auto& w = vb.model->dpg_writes();
      // The exact length is asserted because the checks below index the list by position. A write
      // added to or dropped from the start program shifts all later indexes, so they have to be
      // adjusted together.
      ASSERT_EQ(w.size(), 51u);
      // Bit 0 of the clock control words follows the medium grain flag: 0x105 with it and 0x104
      // without.
      const u32 m = c.cg_flags ? 1 : 0;
      auto is = [&](size_t i, u32 off, u32 value, u32 mask, u32 sel) {
        EXPECT_EQ(w[i].reg, Vcn1Board::reg(adev, off)) << i;
        EXPECT_EQ(w[i].value, value) << i;
        EXPECT_EQ(w[i].mask, mask) << i;
        EXPECT_EQ(w[i].sram_sel, sel) << i;
      };
      is(0, vcn1_mmUVD_JPEG_CGC_CTRL, 0x104 | m, ~0u, 0);
      is(2, vcn1_mmUVD_CGC_CTRL, 0x104 | m, ~0u, 0);
      is(4, vcn1_mmUVD_SUVD_CGC_GATE, 1, ~0u, 0);
      is(6, vcn1_mmUVD_VCPU_CNTL, 0x0FF20200, ~0u, 0);
      // The interrupt enable is cleared here and set again by write 40, after the windows, the
      // address configuration and the reset release. The mask of 2 limits both writes to bit 1.
      is(7, vcn1_mmUVD_MASTINT_EN, 0, 2, 0);
      is(8, vcn1_mmUVD_LMI_CTRL, 0x00307308, ~0u, 0);
      is(14, vcn1_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, u32(adev->vcn.inst[0].gpu_addr), ~0u, 0);
      is(16, vcn1_mmUVD_VCPU_CACHE_OFFSET0, 0x20, ~0u, 0);
      is(26, vcn1_addr_config_regs[0], 0x26010011, ~0u, 0);
      is(35, vcn1_addr_config_regs[9], 0x26010011, ~0u, 0);
      is(36, vcn1_mmUVD_REG_XX_MASK, 0x10, ~0u, 0);
      is(37, vcn1_mmUVD_RBC_XX_IB_REG_CHECK, 3, ~0u, 0);
      is(38, vcn1_mmUVD_SOFT_RESET, 0, ~0u, 0);
      is(39, vcn1_mmUVD_LMI_CTRL2, 0x003E0000, ~0u, 0);
      is(40, vcn1_mmUVD_MASTINT_EN, 2, 2, 0);
      // From here the checked writes use select 1, where those up to 40 use 0. Some registers,
      // such as the LMI control, appear once under each select with the same value.
      is(41, vcn1_mmUVD_JPEG_CGC_CTRL, 0x104 | m, ~0u, 1);
      is(46, vcn1_mmUVD_SUVD_CGC_CTRL, 0, ~0u, 1);
      is(47, vcn1_mmUVD_LMI_CTRL, 0x00307308, ~0u, 1);
      is(48, vcn1_addr_config_regs[10], 0x26010011, ~0u, 1);
      is(49, vcn1_addr_config_regs[11], 0x26010011, ~0u, 1);
      is(50, vcn1_mmUVD_SYS_INT_EN, 0x10, ~0u, 1);
      // The port's control word: write bit, select, the full dword offset.
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_DPG_LMA_CTL), 1u | (1u << 4) | (Vcn1Board::reg(adev, vcn1_mmUVD_SYS_INT_EN) << 16));
      // The decode ring is programmed directly; the encode rings wait for
      // their first pause.
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_CNTL), 0x11000100u | 12);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_SIZE), 0u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_CNTL), 0u);   // mode 1 leaves the JPEG registers
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_STATUS) & 4, 0u);     // no boot wait, no busy flag
    });
  }
}

TEST(Vcn1, a_pause_of_both_parts_runs_the_non_jpeg_part_first) {
  vcn1t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    zeduve_ring* jpeg = adev->jpeg.inst[0].ring_dec();
    // The three pointers differ, so a value that ends up in another ring's register is noticed.
    in.ring_enc(0)->wptr = 0x40;
    in.ring_enc(1)->wptr = 0x80;
    jpeg->wptr = 0x20;
    // The shadow of the decode write pointer, with its DPG marker in bit 31. The pause restores
    // the pointer from here without the marker, so the decode register must read 0x10 afterwards.
    vb.poke(adev, vcn1_mmUVD_SCRATCH2, 0x80000010);
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, VCN_DPG_STATE__PAUSE};
    EXPECT_EQ(vcn_v1_0_pause_dpg_mode(adev, 0, &st), 0);
    EXPECT_EQ(in.pause_state.fw_based, 1u);
    EXPECT_EQ(in.pause_state.jpeg, 1u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_DPG_PAUSE) & 0xF, 0xFu);
    // The JPEG part found the non-JPEG acknowledge and skipped its wait for
    // the unpaused power code (which would have run out).
    EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_BASE_LO), u32(in.ring_enc(0)->gpu_addr));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_SIZE), in.ring_enc(0)->ring_size / 4);
    EXPECT_EQ(vb.model->reg(vcn1_mmUVD_RB_WPTR), 0x40u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_WPTR2), 0x80u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_WPTR), 0x20u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_CNTL), 2u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_JRBC_RB_BAR_HIGH), u32(jpeg->gpu_addr >> 32));
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_WPTR), 0x10u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 0x400, 0x400u);
    // The same request again: nothing touched.
    u64 writes = vb.board.gpu->register_writes();
    EXPECT_EQ(vcn_v1_0_pause_dpg_mode(adev, 0, &st), 0);
    EXPECT_EQ(vb.board.gpu->register_writes(), writes);
    // Unpausing writes the request bit only, once per part, without a wait.
    vcn1tt::ReadCounter power(vb, adev, vcn1_mmUVD_POWER_STATUS);
    st = {VCN_DPG_STATE__UNPAUSE, VCN_DPG_STATE__UNPAUSE};
    EXPECT_EQ(vcn_v1_0_pause_dpg_mode(adev, 0, &st), 0);
    // The repeated request added no writes, so the earlier count is still the baseline. The 2
    // stands for one write per part.
    EXPECT_EQ(vb.board.gpu->register_writes(), writes + 2);
    EXPECT_EQ(power.n, 0u);
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_DPG_PAUSE) & 0xF, 0u);
    EXPECT_EQ(in.pause_state.fw_based, 0u);
    EXPECT_EQ(in.pause_state.jpeg, 0u);
  });
}

TEST(Vcn1, a_pause_whose_power_code_never_shows_records_the_part_paused_and_writes_nothing) {
  for (int part : {0, 1}) {
    vcn1t::Opts o;
    o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
      ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      // Set only after the DPG start, so that the start itself runs normally and the wait inside
      // the pause is the one that fails.
      vb.model->fault().power_code_stuck = true;
      const u64 writes = vb.board.gpu->register_writes();
      dpg_pause_state st{part == 0 ? 1u : 0u, part == 1 ? 1u : 0u};
      // The timeout is logged but not returned. The ring registers are not programmed and the
      // pause bit is not requested, yet the part counts as paused from now on, so callers cannot
      // learn of the failure from the result.
      EXPECT_EQ(vcn_v1_0_pause_dpg_mode(adev, 0, &st), 0);
      EXPECT_EQ(vb.board.gpu->register_writes(), writes) << part;
      EXPECT_EQ(vb.lines("[drm] Register(0) [mmUVD_POWER_STATUS] failed to reach value 0x00000001 != 0x00000000"), 1u)
          << vb.board.machine->board();
      EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, st.fw_based);
      EXPECT_EQ(adev->vcn.inst[0].pause_state.jpeg, st.jpeg);
      // The recorded state now equals the request: a repeat is ignored.
      EXPECT_EQ(vcn_v1_0_pause_dpg_mode(adev, 0, &st), 0);
      EXPECT_EQ(vb.lines("failed to reach"), 1u);
    });
  }
}

TEST(Vcn1, the_dpg_stop_waits_for_the_drained_rings_and_leaves_dpg_mode) {
  vcn1t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    // The decode pointer carries the DPG shadow bit; only its low 31 bits
    // count.
    vb.poke(adev, vcn1_mmUVD_RBC_RB_WPTR, 0x80000000u);
    ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_TRUE(vb.board.lines_with("failed to reach").empty()) << vb.board.machine->board();
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 4, 0u);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    // An encode ring that never drains: one warning naming it, the stop
    // goes on.
    ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    // Poked after the block has been ungated again, since a second gating request in a row would
    // be ignored. The write pointer is now 0x10 and the read pointer 0, so this wait runs out.
    vb.poke(adev, vcn1_mmUVD_RB_WPTR2, 0x10);
    ASSERT_EQ(vcn_v1_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(vb.lines("[drm] Register(0) [mmUVD_RB_RPTR2] failed to reach value 0x00000010 != 0x00000000"), 1u)
        << vb.board.machine->board();
    EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_POWER_STATUS) & 4, 0u);
  });
}

TEST(Vcn1, dec_and_enc_packets_carry_the_words_of_the_ring_protocol) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    using vcn1tt::H;
    zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
    zeduve_ring* enc = adev->vcn.inst[0].ring_enc(0);
    // Decode packets are pairs of a register header and a value. Operands go to the two data
    // registers first, and the write to the command register comes last and triggers the
    // operation.
    const u32 d0 = H(adev, vcn1_mmUVD_GPCOM_VCPU_DATA0), d1 = H(adev, vcn1_mmUVD_GPCOM_VCPU_DATA1);
    const u32 cmd = H(adev, vcn1_mmUVD_GPCOM_VCPU_CMD);
    // A fence keeps only bits 32-39 of its address, and no kernel bit.
    EXPECT_EQ(Vcn1Board::grab(dec, 14, [&] { vcn_v1_0_dec_ring_emit_fence(dec, 0x1FF12345678ull, 0x100000007ull, 0); }),
              (std::vector<u32>{H(adev, vcn1_mmUVD_CONTEXT_ID), 7, d0, 0x12345678, d1, 0xFF, cmd, 0, d0, 0, d1, 0, cmd,
                                2}));
    zeduve_ib ib{};
    ib.gpu_addr = 0x123456789000ull;
    ib.length_dw = 16;
    // The address 0x123456789000 splits into 0x56789000 and 0x1234, and the length stays in
    // dwords. No job is passed, so the VMID word is 0.
    EXPECT_EQ(Vcn1Board::grab(dec, 8, [&] { vcn_v1_0_dec_ring_emit_ib(dec, nullptr, &ib, 0); }),
              (std::vector<u32>{H(adev, vcn1_mmUVD_LMI_RBC_IB_VMID), 0, H(adev, vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_LOW),
                                0x56789000, H(adev, vcn1_mmUVD_LMI_RBC_IB_64BIT_BAR_HIGH), 0x1234,
                                H(adev, vcn1_mmUVD_RBC_IB_SIZE), 16}));
    // Register numbers travel as byte offsets: 0x10 becomes 0x40, here and in the encode packets
    // below.
    EXPECT_EQ(Vcn1Board::grab(dec, 8, [&] { vcn_v1_0_dec_ring_emit_reg_wait(dec, 0x10, 0xAB, 0xF0); }),
              (std::vector<u32>{d0, 0x40, d1, 0xAB, H(adev, vcn1_mmUVD_GPCOM_VCPU_MASK), 0xF0, cmd, 0xC}));
    EXPECT_EQ(Vcn1Board::grab(dec, 6, [&] { vcn_v1_0_dec_ring_emit_wreg(dec, 0x10, 0xAB); }),
              (std::vector<u32>{d0, 0x40, d1, 0xAB, cmd, 8}));
    EXPECT_EQ(Vcn1Board::grab(dec, 4, [&] { vcn_v1_0_dec_ring_insert_start(dec); }),
              (std::vector<u32>{d0, 0, cmd, 0x14}));
    EXPECT_EQ(Vcn1Board::grab(dec, 2, [&] { vcn_v1_0_dec_ring_insert_end(dec); }), (std::vector<u32>{cmd, 0x16}));
    // Seven no-op dwords on an even pointer: a warning and three pairs.
    const size_t warns = vb.lines("WARNING: at");
    const u32 nop = H(adev, vcn1_mmUVD_NO_OP);
    // A no-op takes two words, so an odd count cannot be met: 7 / 2 gives three pairs. The 8 is
    // just the room asked for, and the result holds the six words actually written.
    EXPECT_EQ(Vcn1Board::grab(dec, 8, [&] { vcn_v1_0_dec_ring_insert_nop(dec, 7); }),
              (std::vector<u32>{nop, 0, nop, 0, nop, 0}));
    EXPECT_EQ(vb.lines("WARNING: at"), warns + 1);
    // A 64-bit fence request warns and is written with 32 bits.
    EXPECT_EQ(Vcn1Board::grab(dec, 14, [&] { vcn_v1_0_dec_ring_emit_fence(dec, 0x1000, 0x100000009ull, 1); })[1], 9u);
    EXPECT_EQ(vb.lines("WARNING: at"), warns + 2);
    // Encode: the register wait puts the mask before the value.
    EXPECT_EQ(Vcn1Board::grab(enc, 4, [&] { vcn_v1_0_enc_ring_emit_reg_wait(enc, 0x10, 0xAB, 0xF0); }),
              (std::vector<u32>{0xC, 0x40, 0xF0, 0xAB}));
    EXPECT_EQ(Vcn1Board::grab(enc, 3, [&] { vcn_v1_0_enc_ring_emit_wreg(enc, 0x10, 0xAB); }),
              (std::vector<u32>{0xB, 0x40, 0xAB}));
    // The encode fence keeps the upper address word whole, 0x1FF, where the decode fence cut it to
    // 0xFF. The sequence number is cut to 32 bits in both, so 0x100000009 becomes 9.
    EXPECT_EQ(Vcn1Board::grab(enc, 5, [&] { vcn_v1_0_enc_ring_emit_fence(enc, 0x1FF12345678ull, 0x100000009ull, 0); }),
              (std::vector<u32>{3, 0x12345678, 0x1FF, 9, 4}));
    EXPECT_EQ(Vcn1Board::grab(enc, 5, [&] { vcn_v1_0_enc_ring_emit_ib(enc, nullptr, &ib, 0); }),
              (std::vector<u32>{2, 0, 0x56789000, 0x1234, 16}));
    EXPECT_EQ(Vcn1Board::grab(enc, 1, [&] { vcn_v1_0_enc_ring_insert_end(enc); }), (std::vector<u32>{1}));
  });
}

TEST(Vcn1, ring_pointers_use_the_register_set_of_their_ring) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    for (bool dpg : {false, true}) {
      // Only the flag changes between the two passes, without a restart. The pointer functions
      // must therefore look at the flag on each call and not remember a mode from the start.
      adev->pg_flags = dpg ? adev->pg_flags | DOV_PG_SUPPORT_VCN_DPG : adev->pg_flags & ~DOV_PG_SUPPORT_VCN_DPG;
      // The first pass leaves 5 in this register. Without the reset the later check that ring 1
      // does not write ring 0's register would fail in the second pass.
      vb.poke(adev, vcn1_mmUVD_RB_WPTR, 0);
      zeduve_vcn_inst& in = adev->vcn.inst[0];
      zeduve_ring* dec = in.ring_dec();
      vb.poke(adev, vcn1_mmUVD_SCRATCH2, 0x1234);
      dec->wptr = 0;
      dec->funcs->set_wptr(dec);
      // In DPG mode the shadow carries bit 31, also for pointer 0.
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_SCRATCH2), dpg ? 0x80000000u : 0x1234u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RBC_RB_WPTR), 0u);
      vb.poke(adev, vcn1_mmUVD_RBC_RB_WPTR, 0x44);
      EXPECT_EQ(dec->funcs->get_wptr(dec), 0x44u);
      // The value exceeds 32 bits on purpose. The register takes the low half, so 0x1000000021
      // arrives as 0x21.
      in.ring_enc(1)->wptr = 0x1000000021ull;
      in.ring_enc(1)->funcs->set_wptr(in.ring_enc(1));
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_WPTR2), 0x21u);
      EXPECT_EQ(vb.peek(adev, vcn1_mmUVD_RB_WPTR), 0u);
      vb.poke(adev, vcn1_mmUVD_RB_WPTR, 0x5);
      EXPECT_EQ(in.ring_enc(0)->funcs->get_wptr(in.ring_enc(0)), 0x5u);
      EXPECT_EQ(in.ring_enc(1)->funcs->get_wptr(in.ring_enc(1)), 0x21u);
    }
  });
}

TEST(Vcn1, trap_interrupts_process_their_ring_and_others_are_logged) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0);
    zeduve_iv_entry e{};
    e.client_id = 16;
    e.src_id = 121;
    e.src_data[0] = 0x55;
    zeduve_irq_src* src = &adev->vcn.inst[0].irq;
    // An unknown source is logged with its id and first data word in decimal (0x55 is 85), but the
    // handler still reports success.
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(vb.lines("*ERROR* Unhandled interrupt: 121 85"), 1u) << vb.board.machine->board();
    zeduve_ring* rings[] = {adev->vcn.inst[0].ring_dec(), adev->vcn.inst[0].ring_enc(0),
                            adev->vcn.inst[0].ring_enc(1)};
    const u32 ids[] = {124, 119, 120};
    for (int i = 0; i < 3; ++i) {
      zeduve_ring* r = rings[i];
      const u32 before = r->fence_drv.last_seq;
      // Imitates a finished job: the emitted sequence number goes up by one and the same number is
      // put where the engine would store it. Processing the interrupt must then move last_seq by
      // exactly one, and on the ring that belongs to the source id.
      r->fence_drv.sync_seq += 1;
      *r->fence_drv.cpu_addr = r->fence_drv.sync_seq;
      e.src_id = ids[i];
      EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
      EXPECT_EQ(r->fence_drv.last_seq, before + 1) << ids[i];
    }
    EXPECT_EQ(src->funcs->set(adev, src, 0, 1), 0);
  });
}

TEST(Vcn1, vm_flush_ends_with_a_wait_for_the_new_page_directory) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    ASSERT_NE(adev->gmc.funcs, nullptr);
    const zeduve_vmhub& hub = adev->vmhub[1];
    // The page table base registers of the VMIDs lie a fixed stride apart, so VMID 3 is three
    // strides past context 0.
    const u32 reg = hub.ctx0_pt_base_lo + 3 * hub.ctx_addr_stride;
    const u64 pd = 0x12345000ull;
    zeduve_ring* rings[] = {adev->vcn.inst[0].ring_dec(), adev->vcn.inst[0].ring_enc(1)};
    for (zeduve_ring* r : rings) {
      // The frame size declared for the ring kind serves as the room for the flush, so the test
      // also checks that a flush fits into what the ring reserves.
      const auto out = Vcn1Board::grab(r, r->funcs->emit_frame_size, [&] { r->funcs->emit_vm_flush(r, 3, pd); });
      const bool dec = r->funcs->type == ZEDUVE_RING_TYPE_VCN_DEC;
      // Guards the pointer arithmetic below, which steps back from the end by 8 or 4 words and
      // would wrap on a shorter packet.
      ASSERT_GE(out.size(), dec ? 8u : 4u);
      EXPECT_LE(out.size(), r->funcs->emit_frame_size);
      if (dec) {
        // The decode wait is four register and value pairs, so the values sit at the odd
        // positions: register, value, mask, command. The low 12 bits of the value are left out of
        // the comparison with the page directory address.
        const u32* t = &out[out.size() - 8];
        EXPECT_EQ(t[1], reg << 2);
        EXPECT_EQ(t[3] & ~0xFFFu, u32(pd));
        EXPECT_EQ(t[5], 0xFFFFFFFFu);
        EXPECT_EQ(t[7], 0xCu);
      } else {
        // The encode wait is four plain words, with the mask before the value, the reverse of the
        // decode order.
        const u32* t = &out[out.size() - 4];
        EXPECT_EQ(t[0], 0xCu);
        EXPECT_EQ(t[1], reg << 2);
        EXPECT_EQ(t[2], 0xFFFFFFFFu);
        EXPECT_EQ(t[3] & ~0xFFFu, u32(pd));
      }
    }
  });
}

// --- ring use and idle work ---------------------------------------------------------------

namespace vcn1tt {

// Leaves fences outstanding on a ring: the engine is stalled while its IB
// test runs out.
inline void leave_fences(Vcn1Board& vb, zeduve_ring* ring) {
  // The stall lasts just for the IB test. The fence count is read after it has been lifted, so
  // lifting it does not by itself retire the fences, and callers can go on using other rings.
  vb.model->fault().rings_stalled = true;
  EXPECT_EQ(ring->funcs->test_ib(ring, 2), -ETIMEDOUT);
  vb.model->fault().rings_stalled = false;
  EXPECT_GT(zeduve_fence_count_emitted(ring), 0u);
}

inline void use(zeduve_ring* ring) {
  // A begin and end pair with nothing submitted: it runs the power and pause logic and arms the
  // idle work but leaves no fence behind.
  ring->funcs->begin_use(ring);
  ring->funcs->end_use(ring);
}

}  // namespace vcn1tt

TEST(Vcn1Use, the_first_use_powers_up_once_and_the_idle_work_powers_down_a_second_later) {
  Vcn1Board vb;
  vb.run([&](zeduve_device* adev) {
    adev->pm.pp_feature |= ZEDUVE_PP_GFXOFF_MASK;
    // The counter is compared with this starting value, since other users of GFXOFF may hold
    // requests of their own. Each power-up must add one and each power-down take it back, or
    // GFXOFF would stay forbidden for good.
    const u32 c0 = adev->gfx.gfx_off_req_count;
    ASSERT_EQ(Vcn1Board::up(adev), 0);
    // Four ring tests, one power-up: GFXOFF forbidden once.
    EXPECT_EQ(adev->gfx.gfx_off_req_count, c0 + 1);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_TRUE(work_pending(&adev->vcn.idle_work.work));
    // Another use within the second finds the work pending.
    vcn1tt::use(adev->vcn.inst[0].ring_enc(0));
    EXPECT_EQ(adev->gfx.gfx_off_req_count, c0 + 1);
    msleep(1100);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(adev->gfx.gfx_off_req_count, c0);
    EXPECT_FALSE(work_pending(&adev->vcn.idle_work.work));
    // The next use after the power-down powers up again.
    vcn1tt::use(adev->vcn.inst[0].ring_dec());
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(adev->gfx.gfx_off_req_count, c0 + 1);
    msleep(1100);
    EXPECT_EQ(adev->gfx.gfx_off_req_count, c0);
    EXPECT_TRUE(vb.board.lines_with("may not be empty").empty());
  });
}

TEST(Vcn1Use, in_dpg_mode_an_encode_use_always_pauses_a_decode_use_only_for_encode_fences) {
  vcn1t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    vcn1tt::use(in.ring_dec());   // no fence anywhere: both parts unpaused
    EXPECT_EQ(in.pause_state.fw_based, 0u);
    // The bring-up ended with the JPEG ring's use, which left the JPEG part paused, so this zero
    // is a real change made by the decode use.
    EXPECT_EQ(in.pause_state.jpeg, 0u);
    vcn1tt::use(in.ring_enc(1));   // no encode fence yet, still a pause
    EXPECT_EQ(in.pause_state.fw_based, 1u);
    EXPECT_EQ(in.pause_state.jpeg, 0u);
    vcn1tt::use(in.ring_dec());
    EXPECT_EQ(in.pause_state.fw_based, 0u);
    vcn1tt::leave_fences(vb, in.ring_enc(0));
    vcn1tt::use(in.ring_dec());   // an encode fence is outstanding
    EXPECT_EQ(in.pause_state.fw_based, 1u);
    EXPECT_EQ(in.pause_state.jpeg, 0u);
  });
}

// The pause of the non-JPEG part depends on encode fences, while power depends on the fences of
// all rings. A lone decode fence therefore ends the pause but keeps the block powered and the idle
// work coming back.
TEST(Vcn1Use, the_idle_work_with_a_decode_fence_keeps_power_rearms_and_unpauses_the_non_jpeg_part) {
  vcn1t::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    vcn1tt::use(in.ring_enc(0));
    ASSERT_EQ(in.pause_state.fw_based, 1u);
    vcn1tt::leave_fences(vb, in.ring_dec());
    msleep(1100);
    EXPECT_EQ(in.pause_state.fw_based, 0u);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_TRUE(work_pending(&adev->vcn.idle_work.work));
    msleep(1100);   // still outstanding: re-armed again
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_TRUE(work_pending(&adev->vcn.idle_work.work));
  });
}

// With power management present, the hooks ask it to switch the UVD block and do not call the
// block's own gating. The recorded state thus stays gated during use, and the power gating
// register sees no write.
TEST(Vcn1Use, with_dpm_the_hooks_switch_power_through_the_power_interface_only) {
  vcn1t::Opts o;
  o.dpm = true;
  Vcn1Board vb(o);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
    u32 pg_writes = 0;
    vb.board.gpu->regs().on_write(4 * Vcn1Board::reg(adev, vcn1_mmUVD_PGFSM_CONFIG),
                                  [&pg_writes](uint32_t, uint32_t, uint32_t) { ++pg_writes; });
    vcn1tt::use(adev->vcn.inst[0].ring_dec());
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(pg_writes, 0u);
    EXPECT_EQ(adev->pm.pwr_state[DOV_IP_BLOCK_TYPE_UVD], u32(POWER_STATE_ON));
    msleep(1100);
    EXPECT_EQ(adev->pm.pwr_state[DOV_IP_BLOCK_TYPE_UVD], u32(POWER_STATE_OFF));
    EXPECT_EQ(pg_writes, 0u);
  });
}

// Suspend cancels the idle work. Under power management a pending one would have switched the
// power off, so suspend has to do that in its place; with none pending there is nothing to make up
// for.
TEST(Vcn1Use, suspend_switches_uvd_power_off_only_for_a_pending_idle_work_under_dpm) {
  struct Case {
    bool dpm, pending;
    u32 after;
  } cases[] = {
      {false, true, POWER_STATE_ON},
      {true, true, POWER_STATE_OFF},
      {true, false, POWER_STATE_ON},
  };
  for (const Case& c : cases) {
    vcn1t::Opts o;
    o.dpm = c.dpm;
    Vcn1Board vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(Vcn1Board::early_sw(adev), 0);
      if (c.pending) vcn1tt::use(adev->vcn.inst[0].ring_dec());
      ASSERT_EQ(work_pending(&adev->vcn.idle_work.work), c.pending);
      // Forced on after the use, so the starting point is the same in all three cases and a state
      // of off can only come from the suspend.
      adev->pm.pwr_state[DOV_IP_BLOCK_TYPE_UVD] = POWER_STATE_ON;
      EXPECT_EQ(vcn_v1_0_suspend(adev), 0);
      EXPECT_EQ(adev->pm.pwr_state[DOV_IP_BLOCK_TYPE_UVD], c.after) << c.dpm << c.pending;
      EXPECT_FALSE(work_pending(&adev->vcn.idle_work.work));
    });
  }
}

// Pins the constants that the ring code relies on when it pads and reserves space. A change to an
// emit function that alters its packet length needs the matching frame or IB size changed too.
TEST(Vcn1, the_ring_kinds_carry_their_types_sizes_and_hooks) {
  struct Case {
    const zeduve_ring_funcs* f;
    u32 type, align, nop, frame, ib, extra;
  } cases[] = {
      {&vcn_v1_0_dec_ring_vm_funcs, ZEDUVE_RING_TYPE_VCN_DEC, 0xF, 0, 114, 8, 0},
      {&vcn_v1_0_enc_ring_vm_funcs, ZEDUVE_RING_TYPE_VCN_ENC, 0x3F, 0, 45, 5, 0},
      {&jpeg_v1_0_decode_ring_vm_funcs, ZEDUVE_RING_TYPE_VCN_JPEG, 0xF, 0x81FF, 138, 22, 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.f->type, c.type);
    EXPECT_EQ(c.f->align_mask, c.align);
    EXPECT_EQ(c.f->nop, c.nop);
    EXPECT_EQ(c.f->emit_frame_size, c.frame);
    EXPECT_EQ(c.f->emit_ib_size, c.ib);
    EXPECT_EQ(c.f->extra_dw, c.extra);
    EXPECT_EQ(c.f->vmhub, 1u);
    EXPECT_TRUE(c.f->no_user_fence);
    EXPECT_FALSE(c.f->support_64bit_ptrs);
    EXPECT_EQ(c.f->end_use, &vcn_v1_0_ring_end_use);
  }
  EXPECT_EQ(vcn_v1_0_dec_ring_vm_funcs.begin_use, &vcn_v1_0_ring_begin_use);
  // The JPEG ring has its own begin hook but shares the end hook with the VCN rings, because one
  // idle work serves them all.
  EXPECT_EQ(jpeg_v1_0_decode_ring_vm_funcs.begin_use, &jpeg_v1_0_ring_begin_use);
  EXPECT_EQ(vcn_v1_0_enc_ring_vm_funcs.insert_start, nullptr);
  EXPECT_EQ(vcn_v1_0_ip_block.major, 1u);
  EXPECT_EQ(vcn_v1_0_ip_block.type, DOV_IP_BLOCK_TYPE_VCN);
  EXPECT_STREQ(vcn_v1_0_ip_block.funcs->name, "vcn_v1_0");
}
