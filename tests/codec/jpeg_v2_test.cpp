// JPEG 2.0 on a Ziza 10 board: the block's ring and IB tests on the codec
// model, the ring-use hooks and idle power-down of the JPEG common layer,
// the start and stop programs with and without power gating, and the words
// of the JPEG 2.x ring packets.
#include "tests/codec/vcn_fixture.h"

#include <vector>
#include "tests/support/call_ref.h"

using namespace orv;
using namespace orv::regs;
using vcnt::CodecBoard;

namespace {
// Returns the words that emit adds to the ring, read from the old write pointer up to the new one.
// The loop index wraps with ptr_mask and the storage index with buf_mask, so a packet that crosses
// the ring's end still comes back in order. The loop ends on equality, so emit must leave wptr
// within ptr_mask. n only sets count_dw; the length of the result comes from wptr, so a packet of
// the wrong size shows up in the comparison.
std::vector<u32> grab(zeduve_ring* r, u32 n, orvtest::CallRef<void()> emit) {
  r->count_dw = static_cast<s32>(n);
  const u64 w = r->wptr;
  emit();
  std::vector<u32> out;
  for (u64 i = w; i != r->wptr; i = (i + 1) & r->ptr_mask) out.push_back(u32(r->ring[i & r->buf_mask]));
  return out;
}
}  // namespace

TEST(Jpeg2, comes_up_with_ring_and_ib_tests_and_gates_a_second_after_use) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::jpeg_up(adev), 0) << cb.board.machine->board();
    EXPECT_EQ(cb.lines("[drm] JPEG decode is enabled in VM mode"), 1u);
    EXPECT_EQ(cb.lines("[drm] JPEG decode initialized successfully."), 1u);
    zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
    EXPECT_EQ(ring->doorbell_index, 2 * zeduve_vcn_doorbell_base(adev) + 1);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 2u);
    // ring_size is in bytes while the register counts 32-bit words, hence the division by four.
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmUVD_JRBC_RB_SIZE), ring->ring_size / 4);
    EXPECT_EQ(ring->funcs->test_ib(ring, 100), 0);
    // The zero return says the test was satisfied; the model's own counter shows that one indirect
    // buffer really reached the engine.
    EXPECT_EQ(cb.model->jpeg_ibs(), 1u);
    // The idle check runs after one second, so 1100 ms leaves 100 ms of margin. Nothing gates the
    // block by hand here: the state change has to come from the delayed check.
    msleep(1100);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmUVD_JMI_CNTL) & 1, 1u);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_GATE) & 0x1F, 0x1Fu);
    // A submission keeps the block up; the check repeats every second.
    zeduve_jpeg_ring_begin_use(ring);
    // There is no sleep before this check, so begin_use must have ungated the block by the time it
    // returns.
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
    // The idle check falls due during this sleep while the use is still open, and it has to leave
    // the block running.
    msleep(1100);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
    // Only once the use is closed may the next idle check gate the block again, which the second
    // sleep waits for.
    zeduve_jpeg_ring_end_use(ring);
    msleep(1100);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

TEST(Jpeg2, tests_fail_when_the_pitch_register_never_shows_the_value) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::jpeg_up(adev), 0);
    // The fault is set after a successful bring-up, so the time-outs below come from the fault and
    // not from a block that never started.
    cb.model->fault().pitch_lost = true;
    zeduve_ring* ring = adev->jpeg.inst[0].ring_dec();
    EXPECT_EQ(ring->funcs->test_ring(ring), -ETIMEDOUT);
    // The fence count is taken before the IB test to tell two failures apart that return the same
    // code: a buffer that never completed, and one that completed without its register write being
    // seen.
    const u32 fences = cb.model->fences();
    EXPECT_EQ(ring->funcs->test_ib(ring, 100), -ETIMEDOUT);
    EXPECT_EQ(cb.model->fences(), fences + 1);   // the fence signalled; the value never came
    // A stalled engine: the fence wait runs out.
    cb.model->fault().rings_stalled = true;
    EXPECT_EQ(ring->funcs->test_ib(ring, 10), -ETIMEDOUT);
  });
}

TEST(Jpeg2, power_gating_uses_the_state_machine_only_with_its_flag) {
  for (bool pg : {false, true}) {
    vcnt::Opts o;
    // Both passes run the same steps; only the support flag differs, so each conditional
    // expectation below shows what depends on it.
    o.pg_flags = pg ? DOV_PG_SUPPORT_JPEG : 0;
    CodecBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(jpeg_v2_0_early_init(adev), 0);
      ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
      // An arbitrary starting value makes an untouched register recognisable: without the flag
      // 0x12345 must survive both transitions.
      cb.poke(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG, 0x12345);
      cb.poke(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS, 0x11);
      ASSERT_EQ(jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      EXPECT_EQ(cb.peek(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG), pg ? 0x400000u : 0x12345u);
      // Bit 0 of the power status is cleared by ungating with or without the flag, while bit 4 is
      // kept: 0x11 becomes 0x10.
      EXPECT_EQ(cb.peek(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), 0x10u);
      ASSERT_EQ(jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(cb.peek(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG), pg ? 0x800000u : 0x12345u);
      // Gating sets bit 0 again only with the flag. Without it the status stays at the 0x10 that
      // ungating left.
      EXPECT_EQ(cb.peek(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), pg ? 0x11u : 0x10u);
      // Repeating the state does nothing.
      const u64 writes = cb.board.gpu->register_writes();
      // Counting register writes is stricter than reading values back, since it also catches a
      // repeat that writes the same values again.
      EXPECT_EQ(jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      EXPECT_EQ(cb.board.gpu->register_writes(), writes);
    });
  }
}

TEST(Jpeg2, a_stuck_power_state_machine_fails_start_and_stop_and_keeps_the_state) {
  vcnt::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_JPEG;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(jpeg_v2_0_early_init(adev), 0);
    ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
    cb.model->fault().pgfsm_stuck = true;
    // The stuck machine keeps reporting this status, so the wait for the ungated state runs out.
    cb.poke(adev, 1, jpeg2_mmUVD_PGFSM_STATUS, 0x800000);
    EXPECT_EQ(jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), -ETIMEDOUT);
    EXPECT_EQ(cb.lines("zeduve: JPEG disable power gating failed"), 1u) << cb.board.machine->board();
    // The recorded state must not change on failure. Since a request for the current state is
    // skipped, recording UNGATE here would turn the retry below into a no-op that returns 0.
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
    cb.model->fault().pgfsm_stuck = false;
    ASSERT_EQ(jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    // The fault is armed again only after the successful start, so the gating direction is tested
    // from a block that is really running.
    cb.model->fault().pgfsm_stuck = true;
    EXPECT_EQ(jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE), -ETIMEDOUT);
    EXPECT_EQ(cb.lines("zeduve: JPEG enable power gating failed"), 1u);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
  });
}

TEST(Jpeg2, clock_gating_is_refused_while_busy_and_hw_fini_gates_only_a_running_block) {
  vcnt::Opts o;
  o.cg_flags = DOV_CG_SUPPORT_JPEG_MGCG;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(jpeg_v2_0_early_init(adev), 0);
    ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
    // A ring status of 0 means busy and 1 means idle, the reverse of a usual busy flag.
    cb.poke(adev, 0, jpeg2_mmUVD_JRBC_STATUS, 0);
    EXPECT_FALSE(jpeg_v2_0_is_idle(adev));
    EXPECT_EQ(jpeg_v2_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), -EBUSY);
    cb.poke(adev, 0, jpeg2_mmUVD_JRBC_STATUS, 1);
    EXPECT_EQ(jpeg_v2_0_wait_for_idle(adev), 0);
    EXPECT_EQ(jpeg_v2_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
    // The mask picks bits 0, 1 and 7 of the control. The medium-grain flag is set in the options
    // above, so bit 0 is expected along with the other two.
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_CTRL) & 0x83, 0x83u);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_GATE) & 0x1F, 0x1Fu);
    EXPECT_EQ(jpeg_v2_0_set_clockgating_state(adev, DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_GATE) & 0x1F, 0u);
    // hw_fini of a gated block leaves it; of a running one gates it.
    EXPECT_EQ(jpeg_v2_0_hw_fini(adev), 0);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
    // The block has to be ungated first; otherwise the second hw_fini would repeat the case above
    // and the final state would prove nothing.
    ASSERT_EQ(jpeg_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    EXPECT_EQ(jpeg_v2_0_hw_fini(adev), 0);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

TEST(Jpeg2, ring_packets_carry_the_words_of_the_jpeg_protocol) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(jpeg_v2_0_early_init(adev), 0);
    ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
    zeduve_ring* r = adev->jpeg.inst[0].ring_dec();
    // Start and end are register writes through the window: the word after 0x1BFFF is byte address
    // 0x68E04 and the word after 0x18000 is the value. The two packets differ only in bit 31 of
    // that value.
    EXPECT_EQ(grab(r, 4, [&] { jpeg_v2_0_dec_ring_insert_start(r); }),
              (std::vector<u32>{0x1BFFF, 0x68E04, 0x18000, 0x80010000}));
    EXPECT_EQ(grab(r, 4, [&] { jpeg_v2_0_dec_ring_insert_end(r); }),
              (std::vector<u32>{0x1BFFF, 0x68E04, 0x18000, 0x00010000}));
    // The address is split into 0x56789ABC and 0x1234. The sequence is cut to 32 bits, so
    // 0x100000009 goes out as 9, once for each of the registers 0x402A and 0x402B.
    EXPECT_EQ(grab(r, 18, [&] { jpeg_v2_0_dec_ring_emit_fence(r, 0x123456789ABCull, 0x100000009ull, 0); }),
              (std::vector<u32>{0x402A, 9, 0x402B, 9, 0x40EA, 0x56789ABC, 0x40EB, 0x1234, 0x4029, 8, 0x40004029, 0,
                                0x1BFFF, 0x3FBC, 0x18000, 1, 0x70000000, 0}));
    zeduve_ib ib{};
    ib.gpu_addr = 0xAB00001000ull;
    ib.length_dw = 16;
    // The IB packet also carries the ring's own address, which is known only at run time, so its
    // halves are computed here for the expected words.
    const u32 rlo = u32(r->gpu_addr), rhi = u32(r->gpu_addr >> 32);
    // No job is passed, and the words after 0x40CF and 0x40D1 are zero. The buffer address
    // 0xAB00001000 splits into 0x1000 and 0xAB, and the length of 16 stays in words.
    EXPECT_EQ(grab(r, 22, [&] { jpeg_v2_0_dec_ring_emit_ib(r, nullptr, &ib, 0); }),
              (std::vector<u32>{0x40CF, 0, 0x40D1, 0, 0x40E8, 0x1000, 0x40E9, 0xAB, 0x4082, 16, 0x40EC, rlo, 0x40ED,
                                rhi, 0x20000000, 0, 0x4085, 0x01400200, 0x4084, 2, 0x33004089, 2}));
    // Register writes: byte addresses 0x10000 up to 0x10000 + 1532 go
    // straight to the register, anything else through the window.
    struct W {
      u32 reg;
      std::vector<u32> words;
    } writes[] = {
        {0x4000, {0x1BFFF, 0, 0x4000, 0x55}},
        {0x417F, {0x1BFFF, 0, 0x417F, 0x55}},          // byte address 0x105FC: the last direct one
        {0x4180, {0x1BFFF, 0x10600, 0x18000, 0x55}},
        {0x3FFF, {0x1BFFF, 0xFFFC, 0x18000, 0x55}},
    };
    // Both forms take four words, so the space a register write needs does not depend on the
    // register. In the window form the byte address moves into the second word: 0x4180 * 4 =
    // 0x10600.
    for (const W& w : writes)
      EXPECT_EQ(grab(r, 4, [&] { jpeg_v2_0_dec_ring_emit_wreg(r, w.reg, 0x55); }), w.words) << std::hex << w.reg;
    // The reference value 7 is loaded first and the mask 0xF comes last. Register 0x4001 lies in
    // the direct range, so the address word after 0x1BFFF is zero and the register is named in the
    // read itself.
    EXPECT_EQ(grab(r, 8, [&] { jpeg_v2_0_dec_ring_emit_reg_wait(r, 0x4001, 0x7, 0xF); }),
              (std::vector<u32>{0x4085, 0x01400200, 0x4084, 7, 0x1BFFF, 0, 0x30004001, 0xF}));
    // Register 0x100 lies below the direct range: its byte address 0x400 goes into the window and
    // the read names 0x18000 instead. The length is again eight words.
    EXPECT_EQ(grab(r, 8, [&] { jpeg_v2_0_dec_ring_emit_reg_wait(r, 0x100, 0x7, 0xF); }),
              (std::vector<u32>{0x4085, 0x01400200, 0x4084, 7, 0x1BFFF, 0x400, 0x30018000, 0xF}));
    // The argument counts words, not packets: 4 gives two pairs.
    EXPECT_EQ(grab(r, 4, [&] { jpeg_v2_0_dec_ring_nop(r, 4); }),
              (std::vector<u32>{0x60000000, 0, 0x60000000, 0}));
  });
}

TEST(Jpeg2, interrupts_of_other_sources_are_logged) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(jpeg_v2_0_early_init(adev), 0);
    ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
    zeduve_iv_entry e{};
    e.src_id = 154;
    e.src_data[0] = 3;
    zeduve_irq_src* src = &adev->jpeg.inst[0].irq;
    // An unknown source is not an error for the caller: process returns 0 and the log line, made
    // of the source id and the first data word, is the only trace.
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled interrupt: 154 3"), 1u);
  });
}

TEST(Jpeg3, start_and_stop_add_the_power_mode_bit_and_the_anti_hang_bit_without_gating) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(jpeg_v3_0_early_init(adev), 0);
    EXPECT_EQ(adev->jpeg.inst[0].ring_dec()->funcs, &jpeg_v3_0_dec_ring_vm_funcs);
    // Version 3.0 uses the software setup of 2.0, so its early init has to run first to put its
    // own ring functions in place, as the line above checks.
    ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
    adev->gfx.config.gb_addr_config = 0x26010042;
    // Starting from 0x13, the start has to clear bits 0 and 4 and leave bit 1 set, giving 0x2. The
    // 2.0 start keeps bit 4.
    cb.poke(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS, 0x13);
    // 0x001B0000 is exactly bits 16, 17, 19 and 20, so the check for 0x82 below shows that all
    // four were cleared.
    cb.poke(adev, 0, jpeg2_mmJPEG_CGC_CTRL, 0x001B0000);
    cb.poke(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG, 0x12345);
    ASSERT_EQ(jpeg_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    EXPECT_EQ(cb.peek(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS), 0x2u);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_CTRL), 0x82u);   // per-unit modes 16, 17, 19, 20 released
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_DEC_GFX10_ADDR_CONFIG), 0x26010042u);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_ENC_GFX10_ADDR_CONFIG), 0x26010042u);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmUVD_JRBC_RB_CNTL), 2u);
    ASSERT_EQ(jpeg_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(cb.peek(adev, 1, jpeg2_mmUVD_JPEG_POWER_STATUS) & 1, 1u);   // anti-hang even without gating
    EXPECT_EQ(cb.peek(adev, 1, jpeg2_mmUVD_PGFSM_CONFIG), 0x12345u);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_GATE) & 0x1F, 0x1Fu);
    EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_CTRL), 0x82u);   // gating sets only the gate bits
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
    // hw_fini gates a running block only while its ring status is set.
    ASSERT_EQ(jpeg_v3_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    cb.poke(adev, 0, jpeg2_mmUVD_JRBC_STATUS, 0);
    // hw_fini returns 0 even when it leaves the block running, so the recorded state is what tells
    // the two cases apart.
    EXPECT_EQ(jpeg_v3_0_hw_fini(adev), 0);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_UNGATE));
    cb.poke(adev, 0, jpeg2_mmUVD_JRBC_STATUS, 1);
    EXPECT_EQ(jpeg_v3_0_hw_fini(adev), 0);
    EXPECT_EQ(adev->jpeg.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

// Clock gating through the block's table: refused while the ring is busy
// (nothing written), gating sets the five gate bits, ungating clears them,
// sets the control's modes (bit 0 only with the medium-grain flag) and
// releases the per-unit modes 16, 17, 19 and 20.
TEST(Jpeg3, clock_gating_is_refused_while_busy_and_ungating_follows_the_flag) {
  for (const bool mgcg : {true, false}) {
    SCOPED_TRACE(mgcg ? "medium grain" : "no flag");
    vcnt::Opts o;
    o.cg_flags = mgcg ? DOV_CG_SUPPORT_JPEG_MGCG : 0;
    CodecBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(jpeg_v3_0_early_init(adev), 0);
      ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
      // The call goes through the block's function table, as the common code would make it, and
      // the next line pins which function the table holds.
      auto set_cg = jpeg_v3_0_ip_block.funcs->set_clockgating_state;
      ASSERT_EQ(set_cg, &jpeg_v3_0_set_clockgating_state);
      // Bit 5 lies outside the five gate bits and has to survive: gating gives 0x20 | 0x1F = 0x3F
      // and ungating goes back to 0x20.
      cb.poke(adev, 0, jpeg2_mmJPEG_CGC_GATE, 0x20);
      cb.poke(adev, 0, jpeg2_mmJPEG_CGC_CTRL, 0x001B0000);
      cb.poke(adev, 0, jpeg2_mmUVD_JRBC_STATUS, 0);
      EXPECT_EQ(set_cg(adev, DOV_CG_STATE_GATE), -EBUSY);
      EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_GATE), 0x20u);
      cb.poke(adev, 0, jpeg2_mmUVD_JRBC_STATUS, 1);
      EXPECT_EQ(set_cg(adev, DOV_CG_STATE_GATE), 0);
      EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_GATE), 0x3Fu);
      EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_CTRL), 0x001B0000u);
      cb.poke(adev, 0, jpeg2_mmUVD_JRBC_STATUS, 0);   // ungating does not wait for idle
      EXPECT_EQ(set_cg(adev, DOV_CG_STATE_UNGATE), 0);
      EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_GATE), 0x20u);
      // Bits 1 and 7 are set in both passes; the flag adds bit 0.
      EXPECT_EQ(cb.peek(adev, 0, jpeg2_mmJPEG_CGC_CTRL), mgcg ? 0x83u : 0x82u);
    });
  }
}

TEST(Jpeg3, a_fused_off_decoder_is_dropped_except_on_vezudo_duro) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    const u32 chip = adev->asic_type;
    cb.poke(adev, 1, jpeg2_mmCC_UVD_HARVESTING, 2);
    EXPECT_EQ(jpeg_v3_0_early_init(adev), -ENOENT);
    // A fused-off decoder also drops the instance count to zero, so code that loops over the
    // instances finds none.
    EXPECT_EQ(adev->jpeg.num_jpeg_inst, 0u);
    adev->asic_type = CHIP_VEZUDO_DURO;
    u32 reads = 0;
    // The hook counts reads and passes the value through unchanged. It takes a byte offset, hence
    // the factor of four on the register index.
    cb.board.gpu->regs().on_read(4 * CodecBoard::reg1(adev, jpeg2_mmCC_UVD_HARVESTING), [&](uint32_t, uint32_t v) {
      ++reads;
      return v;
    });
    EXPECT_EQ(jpeg_v3_0_early_init(adev), 0);
    // The fuse still holds 2 here, so success alone would show that it is ignored; the zero count
    // shows it is not even read.
    EXPECT_EQ(reads, 0u);
    adev->asic_type = chip;
    // With the original chip back, the value 1 lacks the bit that drops the decoder: the fuse is
    // read once and the block stays.
    cb.poke(adev, 1, jpeg2_mmCC_UVD_HARVESTING, 1);
    EXPECT_EQ(jpeg_v3_0_early_init(adev), 0);
    EXPECT_EQ(reads, 1u);
  });
}
