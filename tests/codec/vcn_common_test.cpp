// The VCN common layer: DPG register numbers, the bounded register wait,
// the DPG SRAM table, harvested instances, the ring-use hooks with the idle
// power-down and the DPG pause requests, and the discovery-based ring check.
#include "tests/codec/vcn_fixture.h"

#include <cstring>

using namespace orv;
using namespace orv::regs;
using vcnt::CodecBoard;

TEST(VcnDpg, internal_register_numbers_follow_the_four_ranges) {
  struct Case {
    u32 byte_addr, internal;
  } cases[] = {
      {0x1FA00, 0},
      {0x21FFF, (0x21FFF - 0x1FA00) >> 2},
      {0x22000, 0x8800},
      {0x1F800, 0xC000},
      {0x1F9FF, (0x30000 + 0x1FF) >> 2},
      {0x1FDFF, 0x3FF >> 2},   // the video range is tested first
      {0x1F7FC, 0x1F7FC >> 2},
      {0x48200, 0},
      {0x4A7FF, 0x25FF >> 2},
      {0x48000, 0xC000},
      {0x481FF, (0x30000 + 0x1FF) >> 2},
      {0x4A800, 0x4A800 >> 2},
      {0x1001FA00, 0},   // only the low 20 bits count
  };
  for (const Case& c : cases) EXPECT_EQ(zeduve_vcn_dpg_internal_reg(c.byte_addr), c.internal) << std::hex << c.byte_addr;
}

TEST(VcnWait, register_wait_matches_at_once_restarts_on_change_and_times_out_on_a_still_register) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    const u32 reg = CodecBoard::reg1(adev, vcn2_mmUVD_SCRATCH9);
    u32 reads = 0;
    std::vector<u32> script;   // values the register shows, then its stored value
    cb.board.gpu->regs().on_read(4 * reg, [&](uint32_t, uint32_t stored) {
      const u32 v = reads < script.size() ? script[reads] : stored;
      ++reads;
      return v;
    });
    adev->usec_timeout = 50;
    cb.poke(adev, 1, vcn2_mmUVD_SCRATCH9, 0x12);
    EXPECT_EQ(soc15_wait_on_rreg(adev, 0, reg, "mmX", 0x2, 0x2), 0);
    EXPECT_EQ(reads, 1u);
    // Standing still: exactly usec_timeout further reads, then the warning.
    reads = 0;
    EXPECT_EQ(soc15_wait_on_rreg(adev, 3, reg, "mmUVD_SCRATCH9", 0x1, 0x1), -ETIMEDOUT);
    EXPECT_EQ(reads, 51u);
    EXPECT_EQ(cb.lines("[drm] Register(3) [mmUVD_SCRATCH9] failed to reach value 0x00000001 != 0x00000000"), 1u)
        << cb.board.machine->board();
    // A value that changes restarts the budget: 40 still reads, a change,
    // then it still succeeds 40 reads later.
    script.assign(41, 0x10);
    script.insert(script.end(), 40, 0x20);
    script.push_back(0x21);
    reads = 0;
    EXPECT_EQ(soc15_wait_on_rreg(adev, 0, reg, "mmX", 0x1, 0x1), 0);
    EXPECT_EQ(reads, 82u);
    // A register that never settles still ends.
    u32 flip = 0;
    script.clear();
    cb.board.gpu->regs().on_read(4 * reg, [&](uint32_t, uint32_t) { return 0x100 | (flip++ & 1); });
    adev->usec_timeout = 3;
    EXPECT_EQ(soc15_wait_on_rreg(adev, 0, reg, "mmX", 0x2, 0x2), -ETIMEDOUT);
  });
}

TEST(VcnDpg, an_sram_table_that_is_full_drops_the_record_instead_of_overrunning) {
  vcnt::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  o.load_type = ZEDUVE_FW_LOAD_PSP;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    ASSERT_EQ(zeduve_vcn_sw_init(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    u32* t = static_cast<u32*>(in.dpg_sram_cpu_addr);
    ASSERT_NE(t, nullptr);
    in.dpg_sram_curr_addr = t;
    for (u32 i = 0; i < 64; ++i) zeduve_vcn_dpg_write(adev, 0, 0x7E00 + i, i, 0, true, 0, 0);
    EXPECT_EQ(zeduve_vcn_dpg_sram_bytes(adev, 0), 512u);
    const u32 behind = t[128];   // the word after the table
    zeduve_vcn_dpg_write(adev, 0, 0x7E00, 0xDEAD, 0, true, 0, 0);
    EXPECT_EQ(zeduve_vcn_dpg_sram_bytes(adev, 0), 512u);
    EXPECT_EQ(t[128], behind);
    EXPECT_EQ(cb.lines("WARNING: at"), 1u);
    EXPECT_EQ(t[127], 63u);
  });
}

TEST(VcnCommon, a_harvested_instance_gets_no_vcpu_buffer_and_is_skipped) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    adev->vcn.num_vcn_inst = 2;
    adev->vcn.harvest_config = 1;   // instance 0 absent
    ASSERT_EQ(zeduve_vcn_sw_init(adev), 0);
    EXPECT_EQ(adev->vcn.inst[0].vcpu_bo, nullptr);
    EXPECT_NE(adev->vcn.inst[1].vcpu_bo, nullptr);
    EXPECT_EQ(adev->vcn.inst[0].fw_shared_cpu_addr, nullptr);
    EXPECT_EQ(zeduve_vcn_suspend(adev), 0);
    EXPECT_EQ(adev->vcn.inst[0].saved_bo, nullptr);
    EXPECT_NE(adev->vcn.inst[1].saved_bo, nullptr);
    EXPECT_EQ(zeduve_vcn_resume(adev), 0);
    EXPECT_EQ(adev->vcn.inst[1].saved_bo, nullptr);
  });
}

TEST(VcnCommon, chips_pick_their_firmware_file_and_others_have_none) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    struct Case {
      u32 chip, apu;
      const char* name;
    } cases[] = {
        {CHIP_DADED, ZEDUVE_APU_IS_DADED2, "zeduve/daded2_vcn.bin"},
        {CHIP_DADED, ZEDUVE_APU_IS_ZUVEVUZ, "zeduve/zuvevuz_vcn.bin"},
        {CHIP_DADED, 0, "zeduve/daded_vcn.bin"},
        {CHIP_VAZEZI, ZEDUVE_APU_IS_VAZEZI, "zeduve/vazezi_vcn.bin"},
        {CHIP_VAZEZI, 0, "zeduve/dezo_varu_vcn.bin"},
        {CHIP_ZIZA12, 0, "zeduve/ziza12_vcn.bin"},
        {CHIP_VEZUDO_DURO, 0, "zeduve/vezudo_duro_vcn.bin"},
        {CHIP_VUDAZI_ROZEV, 0, nullptr},
    };
    const u32 chip = adev->asic_type, apu = adev->apu_flags;
    for (const Case& c : cases) {
      adev->asic_type = c.chip;
      adev->apu_flags = c.apu;
      const char* n = zeduve_vcn_fw_name(adev);
      if (c.name) EXPECT_STREQ(n, c.name);
      else EXPECT_EQ(n, nullptr);
    }
    adev->asic_type = CHIP_VUDAZI_ROZEV;
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    EXPECT_EQ(zeduve_vcn_sw_init(adev), -EINVAL);
    EXPECT_EQ(adev->vcn.fw, nullptr);
    adev->asic_type = chip;
    adev->apu_flags = apu;
  });
}

TEST(VcnCommon, ring_use_ungates_and_the_idle_work_gates_a_second_later) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
    // hw_init's ring tests left the idle work armed; it gates the block.
    msleep(1100);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    const size_t warn0 = cb.lines("failed to switch to video power profile mode");
    zeduve_vcn_ring_begin_use(dec);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(adev->vcn.total_submission_cnt, 1);
    zeduve_vcn_ring_end_use(dec);
    EXPECT_EQ(adev->vcn.total_submission_cnt, 0);
    EXPECT_TRUE(work_pending(&adev->vcn.idle_work.work));
    // A second use while the work is pending does not switch the profile again.
    const size_t warn1 = cb.lines("failed to switch to video power profile mode");
    zeduve_vcn_ring_begin_use(dec);
    EXPECT_EQ(cb.lines("failed to switch to video power profile mode"), warn1);
    EXPECT_LE(warn1 - warn0, 1u);
    // Still in use: the idle work re-arms instead of gating; without DPG
    // it leaves the pause state alone.
    adev->vcn.inst[0].pause_state.fw_based = VCN_DPG_STATE__PAUSE;
    msleep(1100);
    EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    adev->vcn.inst[0].pause_state.fw_based = VCN_DPG_STATE__UNPAUSE;
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    zeduve_vcn_ring_end_use(dec);
    msleep(1100);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    // Without DPG an encode submission neither counts nor asks for a pause.
    zeduve_ring* enc = adev->vcn.inst[0].ring_enc(0);
    const u32 fw_based = adev->vcn.inst[0].pause_state.fw_based;
    zeduve_vcn_ring_begin_use(enc);
    EXPECT_EQ(adev->vcn.inst[0].dpg_enc_submission_cnt, 0);
    EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, fw_based);
    zeduve_vcn_ring_end_use(enc);
    EXPECT_EQ(adev->vcn.inst[0].dpg_enc_submission_cnt, 0);
  });
}

TEST(VcnCommon, with_dpg_an_encode_submission_pauses_and_the_idle_work_unpauses) {
  vcnt::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    zeduve_vcn_ring_begin_use(in.ring_enc(0));
    EXPECT_EQ(in.dpg_enc_submission_cnt, 1);
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    // A decode submission meanwhile keeps the pause (encode work outstanding).
    zeduve_vcn_ring_begin_use(in.ring_dec());
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    zeduve_vcn_ring_end_use(in.ring_dec());
    zeduve_vcn_ring_end_use(in.ring_enc(0));
    EXPECT_EQ(in.dpg_enc_submission_cnt, 0);
    msleep(1100);
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE));
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

TEST(VcnCommon, discovery_decides_which_ring_kinds_are_disabled) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    int major = 0, minor = 0, rev = 0;
    const bool listed = zeduve_discovery_get_vcn_version(adev, 0, &major, &minor, &rev) == 0;
    ASSERT_TRUE(listed);
    EXPECT_EQ(zeduve_vcn_is_disabled_vcn(adev, VCN_DECODE_RING, 0), bool(rev & 0x40));
    EXPECT_EQ(zeduve_vcn_is_disabled_vcn(adev, VCN_ENCODE_RING, 0), bool(rev & 0x80));
    EXPECT_EQ(zeduve_vcn_is_disabled_vcn(adev, VCN_UNIFIED_RING, 0), bool(rev & 0xC0));
    EXPECT_FALSE(zeduve_vcn_is_disabled_vcn(adev, static_cast<vcn_ring_type>(3), 0));
    // An instance the table does not list is disabled for every kind.
    for (auto k : {VCN_DECODE_RING, VCN_ENCODE_RING, VCN_UNIFIED_RING}) EXPECT_TRUE(zeduve_vcn_is_disabled_vcn(adev, k, 7));
  });
}

TEST(VcnCommon, test_messages_hold_the_create_and_destroy_words) {
  std::vector<u32> m(ZEDUVE_VCN_MSG_DWORDS, 0xFFFFFFFF);
  zeduve_vcn_fill_create_msg(m.data(), 1);
  const u32 create[14] = {0x28, 0x38, 1, 0, 1, 0, 1, 0x28, 0x10, 0, 7, 0, 1920, 1088};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(m[i], create[i]) << i;
  for (u32 i = 14; i < ZEDUVE_VCN_MSG_DWORDS; ++i) ASSERT_EQ(m[i], 0u) << i;
  zeduve_vcn_fill_destroy_msg(m.data(), 1);
  const u32 destroy[6] = {0x28, 0x18, 0, 2, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m[i], destroy[i]) << i;
  for (u32 i = 6; i < ZEDUVE_VCN_MSG_DWORDS; ++i) ASSERT_EQ(m[i], 0u) << i;
}

TEST(VcnCommon, rb_cntl_rounds_the_ring_size_up_to_a_power_of_two) {
  EXPECT_EQ(vcn_v2_0_rb_cntl(4096), 0x11010100u | 12);
  EXPECT_EQ(vcn_v2_0_rb_cntl(4097), 0x11010100u | 13);
  EXPECT_EQ(vcn_v2_0_rb_cntl(1), 0x11010100u);
  EXPECT_EQ(vcn_v2_0_rb_cntl(0), 0x11010100u);
}

TEST(Vcn2Vf, a_virtual_function_starts_through_the_scheduler_table_and_reuses_it) {
  vcnt::Opts o;
  o.vf = true;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    EXPECT_EQ(adev->vcn.num_enc_rings, 1u);
    ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    EXPECT_EQ(in.ring_enc(0)->doorbell_index, in.ring_dec()->doorbell_index + 1);
    ASSERT_NE(adev->virt.mm_table_cpu_addr, nullptr);
    ASSERT_EQ(vcn_v2_0_hw_init(adev), 0);
    const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
    EXPECT_EQ(t[0], 0x20000u);
    EXPECT_EQ(t[1], 5u);
    EXPECT_EQ(t[3], 5u);
    EXPECT_EQ(t[4], 40u);
    EXPECT_EQ(t[5], (CodecBoard::reg1(adev, vcn2_mmUVD_STATUS) & 0x0FFFFFFF) | 0x30000000u);
    EXPECT_EQ(t[6], 4u);
    EXPECT_EQ(t[7], 0xFFFFFFFFu);
    EXPECT_EQ(t[44], 0xF0000000u);
    EXPECT_EQ(cb.peek(adev, 0, vcn2_mmMMSCH_VF_CTX_SIZE), 45u);
    EXPECT_EQ(cb.model->mmsch_starts(), 1u);
    // The decode ring is tested trivially and then kept from the scheduler.
    EXPECT_FALSE(in.ring_dec()->sched.ready);
    EXPECT_TRUE(in.ring_enc(0)->sched.ready);
    // Gating reports success without the programs.
    EXPECT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    // The second hardware init resends the table unchanged.
    u32* w = static_cast<u32*>(adev->virt.mm_table_cpu_addr);
    w[6] = 0x77;   // would be rewritten by a rebuild
    ASSERT_EQ(vcn_v2_0_hw_init(adev), 0);
    EXPECT_EQ(w[6], 0x77u);
    EXPECT_EQ(cb.model->mmsch_starts(), 2u);
    // A scheduler that never answers is logged; the ring tests still decide.
    cb.model->fault().mmsch_silent = true;
    cb.poke(adev, 0, vcn2_mmMMSCH_VF_MAILBOX_RESP, 0x10000000);
    EXPECT_EQ(vcn_v2_0_start_sriov(adev), 0);
    EXPECT_EQ(cb.lines("failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 0x00000000"), 1u)
        << cb.board.machine->board();
    // An answer with only one of the two bits is no answer.
    cb.model->fault().mmsch_silent = false;
    for (const u32 half : {0x10000000u, 0x00000002u}) {
      cb.model->fault().mmsch_answer = half;
      EXPECT_EQ(vcn_v2_0_start_sriov(adev), 0);
      const std::string line = half == 0x10000000u ? "failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 0x10000000"
                                                   : "failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 0x00000002";
      EXPECT_EQ(cb.lines(line.c_str()), 1u) << line;
    }
  });
}

TEST(VcnCommon, with_dpg_an_outstanding_encode_fence_keeps_the_pause_through_the_idle_work) {
  vcnt::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    // An encode IB whose fence never signals: the submission has ended,
    // but its fence is still outstanding.
    cb.model->fault().rings_stalled = true;
    zeduve_ring* enc = in.ring_enc(0);
    EXPECT_EQ(enc->funcs->test_ib(enc, 10), -ETIMEDOUT);
    EXPECT_EQ(in.dpg_enc_submission_cnt, 0);
    EXPECT_GT(zeduve_fence_count_emitted(enc), 0u);
    msleep(1100);
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    EXPECT_NE(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
  });
}
