// VCN 2.0 on a Ziza 10 board: the block comes up through its own
// operations (firmware, VCPU buffer, rings, start programs, ring and IB
// tests) on the codec model, and its gating and pause programs leave the
// registers the model reads.
#include "tests/codec/vcn_fixture.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "tests/support/call_ref.h"

using namespace orv;
using namespace orv::regs;
using vcnt::CodecBoard;

// A full board boot through zt::Board, not the CodecBoard the later tests use. The two video
// blocks must be present in the block list yet marked invalid, so the driver knows them but runs
// none of their code.
TEST(VcnBoot, ziza10_lists_the_video_blocks_disabled_and_boots_as_before) {
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    // -1 stands for "not found". The two ASSERT_GE checks below stop the test before either index
    // is used on the array.
    int vcn = -1, jpeg = -1;
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      if (adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_VCN) vcn = i;
      if (adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_JPEG) jpeg = i;
    }
    ASSERT_GE(vcn, 0);
    ASSERT_GE(jpeg, 0);
    EXPECT_FALSE(adev->ip_blocks[vcn].status.valid);
    EXPECT_FALSE(adev->ip_blocks[jpeg].status.valid);
    char want[64];
    // The log line carries the block's position in ip_blocks, so the expected text is built from
    // the index just found. Adding or moving another block then does not break this test.
    std::snprintf(want, sizeof(want), "disabled ip block: %d <vcn_v2_0>", vcn);
    EXPECT_EQ(b.lines_with(want).size(), 1u) << b.machine->board();
    std::snprintf(want, sizeof(want), "disabled ip block: %d <jpeg_v2_0>", jpeg);
    EXPECT_EQ(b.lines_with(want).size(), 1u);
    // None of the blocks' code ran: no firmware line, no ring.
    EXPECT_TRUE(b.lines_with("VCN").empty());
    EXPECT_EQ(adev->vcn.fw, nullptr);
  });
}

// The straight path with default options: direct firmware loading and static power gating. vcn_up
// has to return 0 before anything else is checked, because the later lines read rings and buffers
// that exist only after a successful bring-up.
TEST(Vcn2, comes_up_on_the_model_with_rings_and_ib_tests_passing) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0) << cb.board.machine->board();
    // The literal is split after \x01 on purpose: a hex escape takes as many hex digits as follow,
    // so joining the parts would turn \x01 and 6 into the single character 0x16.
    EXPECT_EQ(cb.board.lines_equal("\x01" "6[drm] Found VCN firmware Version ENC: 2.52 DEC: 1 VEP: 0 Revision: 1383"),
              0u);   // level prefixes are not part of the captured line
    EXPECT_EQ(cb.lines("[drm] Found VCN firmware Version ENC: 2.52 DEC: 1 VEP: 0 Revision: 1383"), 1u)
        << cb.board.machine->board();
    EXPECT_TRUE(adev->vcn.inst[0].ring_dec()->sched.ready);
    EXPECT_TRUE(adev->vcn.inst[0].ring_enc(0)->sched.ready);
    EXPECT_TRUE(adev->vcn.inst[0].ring_enc(1)->sched.ready);
    EXPECT_TRUE(cb.board.lines_with("test failed").empty());
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under SPG Mode)."), 1u);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    // Without the security processor the image lands at offset 0 of the
    // VCPU buffer; the shared page ends it and announces the queue modes.
    EXPECT_EQ(in.vcpu_bo->tbo.base.size, 0xA1000u + ((4096u + 8 + 4095) & ~4095u));
    EXPECT_EQ(std::memcmp(in.cpu_addr, sim::fixtures::kVcnModelTag, sizeof(sim::fixtures::kVcnModelTag) - 1), 0);
    EXPECT_EQ(in.fw_shared()->present_flag_0, ZEDUVE_VCN_MULTI_QUEUE_FLAG);
    EXPECT_EQ(adev->vcn.inst[1].vcpu_bo, nullptr);   // one instance on VCN 2.0
    // The shared page is the last 4096 bytes whatever the image size, here offset 0xA2000. The
    // driver and the VCPU meet in this page, so its place has to move with the buffer size.
    EXPECT_EQ(static_cast<u8*>(in.fw_shared_cpu_addr) - static_cast<u8*>(in.cpu_addr),
              long(in.vcpu_bo->tbo.base.size) - 4096);
    // The IB tests: a create and a destroy message, 56 and 24 bytes.
    EXPECT_EQ(in.ring_dec()->funcs->test_ib(in.ring_dec(), 100), 0);
    // Exactly two messages after one test_ib call: bring-up itself ran the ring tests but left no
    // decode message behind. Index 0 is the create message and index 1 the destroy message.
    ASSERT_EQ(cb.model->dec_messages().size(), 2u);
    const u32* create = cb.model->dec_messages()[0].words;
    EXPECT_EQ(create[1], 0x38u);
    EXPECT_EQ(create[3], 0u);
    EXPECT_EQ(create[10], 7u);
    EXPECT_EQ(create[12], 1920u);
    EXPECT_EQ(create[13], 1088u);
    // Word 3 tells the two messages apart: 0 in the create message, 2 in the destroy message.
    EXPECT_EQ(cb.model->dec_messages()[1].words[3], 2u);
    // The message IB: data0, data1, cmd 0, then five no-op pairs.
    const u64 maddr = cb.model->dec_messages()[1].addr;
    // The last IB belongs to the destroy message, hence its address in data0 and data1. Three
    // register pairs make 6 dwords and five no-op pairs make 10, which fills the IB to 16 dwords.
    EXPECT_EQ(cb.model->last_dec_ib(),
              (std::vector<u32>{0x504, u32(maddr), 0x505, u32(maddr >> 32), 0x503, 0, 0x53F, 0, 0x53F, 0, 0x53F, 0,
                                0x53F, 0, 0x53F, 0}));
    EXPECT_EQ(in.ring_enc(0)->funcs->test_ib(in.ring_enc(0), 100), 0);
    EXPECT_EQ(cb.model->enc_ibs(), 2u);
    // The SPG start programmed the decode ring and both encode rings.
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_RBC_RB_CNTL), vcn_v2_0_rb_cntl(in.ring_dec()->ring_size));
    // ring_size counts bytes while the size registers of the encode rings count dwords, hence the
    // division by 4. The decode ring encodes its size in RB_CNTL instead.
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_RB_SIZE), in.ring_enc(0)->ring_size / 4);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_RB_SIZE2), in.ring_enc(1)->ring_size / 4);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_VCPU_CACHE_OFFSET0), 0x20u);
  });
}

// Both failures have to surface in software init, with early init still succeeding, and must leave
// neither a firmware pointer nor a VCPU buffer behind. Otherwise a later teardown or resume would
// find half-built state.
TEST(Vcn2, missing_or_short_firmware_fails_software_init_with_its_message) {
  struct Case {
    bool present;
    int delta;
    const char* line;
    int err;
  } cases[] = {
      {false, 0, "zeduve: zeduve_vcn: Can't load firmware \"zeduve/ziza10_vcn.bin\"", -ENOENT},
      {true, -4, "zeduve: zeduve_vcn: Can't validate firmware \"zeduve/ziza10_vcn.bin\"", -EINVAL},
  };
  for (const Case& c : cases) {
    vcnt::Opts o;
    o.firmware = c.present;
    // A delta of -4 leaves the file present but four bytes short, so loading succeeds and
    // validation is what fails.
    o.fw.file_delta = c.delta;
    CodecBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
      EXPECT_EQ(vcn_v2_0_sw_init(adev), c.err);
      EXPECT_EQ(cb.lines(c.line), 1u) << cb.board.machine->board();
      EXPECT_EQ(adev->vcn.fw, nullptr);
      EXPECT_EQ(adev->vcn.inst[0].vcpu_bo, nullptr);
    });
  }
}

// A non-zero nibble in bits 20-23 selects the ENC/DEC/VEP form. For 0x0A1FFABC: bits 28-31 give
// VEP 0, bits 24-27 DEC 10, bits 20-23 and 12-19 ENC 1.255, and the low 12 bits revision 0xABC =
// 2748. The first case has the nibble at 0 and every other bit set, so the older form prints 255
// in all three places.
TEST(Vcn2, the_firmware_version_word_prints_in_the_form_its_bits_20_to_23_choose) {
  struct Case {
    u32 v;
    const char* line;
  } cases[] = {
      {0xFF0FFFFFu, "[drm] Found VCN firmware Version: 255.255 Family ID: 255"},
      {0x0A1FFABCu, "[drm] Found VCN firmware Version ENC: 1.255 DEC: 10 VEP: 0 Revision: 2748"},
      {0xF0100FFFu, "[drm] Found VCN firmware Version ENC: 1.0 DEC: 0 VEP: 15 Revision: 4095"},
  };
  for (const Case& c : cases) {
    vcnt::Opts o;
    o.fw.ucode_version = c.v;
    CodecBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
      // The common software init is called directly, since it is the part that reads the version
      // word, prints it and stores it unaltered in fw_version.
      ASSERT_EQ(zeduve_vcn_sw_init(adev), 0);
      EXPECT_EQ(adev->vcn.fw_version, c.v);
      EXPECT_EQ(cb.lines(c.line), 1u) << cb.board.machine->board();
    });
  }
}

TEST(Vcn2, psp_loading_gives_an_exact_vcpu_buffer_that_resume_only_clears) {
  vcnt::Opts o;
  o.load_type = ZEDUVE_FW_LOAD_PSP;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    // With the security processor the image lives outside this buffer, so only the 0x20000 and
    // 0x80000 windows and the 0x1000 shared page remain: 0xA1000 bytes.
    EXPECT_EQ(in.vcpu_bo->tbo.base.size, 0xA1000u);
    // The driver does not copy the image itself here. It registers it in the ucode table, from
    // which the security processor's loading takes it.
    EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].fw, adev->vcn.fw);
    EXPECT_EQ(cb.lines("zeduve: Will use PSP to load VCN firmware"), 1u);
    // No DPG flag: no SRAM table.
    EXPECT_FALSE(adev->vcn.indirect_sram);
    EXPECT_EQ(in.dpg_sram_bo, nullptr);
    const u8* p = static_cast<const u8*>(in.cpu_addr);
    EXPECT_EQ(p[0], 0u);
    // The probe stops at the end of the two windows. The page from 0xA0000 on is the shared one,
    // which the driver fills in, so it cannot be expected to be zero.
    EXPECT_EQ(p[0xA0000 - 1], 0u);
  });
}

// The VCPU keeps state in its buffer that the firmware file cannot recreate, so suspend must copy
// the whole buffer and resume must copy it back. Byte 0x1234 stands for such state.
TEST(Vcn2, suspend_saves_and_resume_restores_the_vcpu_image) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    u8* p = static_cast<u8*>(in.cpu_addr);
    p[0x1234] = 0x5A;   // state the VCPU left in its context
    ASSERT_EQ(vcn_v2_0_suspend(adev), 0);
    EXPECT_NE(in.saved_bo, nullptr);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));   // hw_fini gated the running block
    // Wiping the buffer plays the part of memory lost during suspend. Without it the checks below
    // would pass even if resume restored nothing.
    std::memset(p, 0, in.vcpu_bo->tbo.base.size);
    ASSERT_EQ(vcn_v2_0_resume(adev), 0);
    // Resume releases the saved copy, so a second suspend starts with no stale one.
    EXPECT_EQ(in.saved_bo, nullptr);
    EXPECT_EQ(p[0x1234], 0x5A);
    EXPECT_EQ(std::memcmp(p, sim::fixtures::kVcnModelTag, sizeof(sim::fixtures::kVcnModelTag) - 1), 0);
    // Without a VCPU buffer: suspend has nothing to save, resume refuses.
    zeduve_bo* keep = in.vcpu_bo;
    // The common suspend and resume are called directly, so no hardware stop or start runs against
    // the missing buffer. The pointer is kept in a local and put back at the end, because nothing
    // else in the test could find the buffer again.
    in.vcpu_bo = nullptr;
    EXPECT_EQ(zeduve_vcn_suspend(adev), 0);
    EXPECT_EQ(in.saved_bo, nullptr);
    EXPECT_EQ(zeduve_vcn_resume(adev), -EINVAL);
    in.vcpu_bo = keep;
  });
}

TEST(Vcn2, a_vcpu_that_never_boots_gives_up_after_ten_resets) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    // The fault is set before the first start. Software init still succeeds, because the VCPU is
    // first started by the ungate request below.
    cb.model->fault().vcpu_dead = true;
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
    // The start logs one line for each of the ten resets, then a single final line, and returns
    // -1. cur_state stays at GATE, so a later ungate request is not mistaken for one already
    // carried out.
    EXPECT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), -1);
    EXPECT_EQ(cb.lines("VCN decode not responding, trying to reset the VCPU!!!"), 10u) << cb.board.machine->board();
    EXPECT_EQ(cb.lines("VCN decode not responding, giving up!!!"), 1u);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

TEST(Vcn2, spg_start_and_stop_follow_the_static_power_gating_flag) {
  for (bool pg : {false, true}) {
    vcnt::Opts o;
    o.pg_flags = pg ? DOV_PG_SUPPORT_VCN : 0;
    CodecBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
      ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
      // The preset has bits 0, 1 and 8 set so that clearing them can be seen. Without the flag the
      // start ends at 0, with it at 0x102: only bit 0 is gone.
      cb.poke(adev, 1, vcn2_mmUVD_POWER_STATUS, 0x103);
      ASSERT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_PGFSM_CONFIG), pg ? 0xAAAA5u : 0x55555u);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_POWER_STATUS), pg ? 0x102u : 0u);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_STATUS) & 4, 0u);   // busy cleared once up
      // The stop leaves the clocks gated and, with the flag, the tiles off.
      cb.poke(adev, 1, vcn2_mmUVD_STATUS, 2);
      ASSERT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
      // With the flag, the stop changes the low digit of the start's 0xAAAA5 from 5 to A. Without
      // it the register reads 0x55555 after both the start and the stop.
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_PGFSM_CONFIG), pg ? 0xAAAAAu : 0x55555u);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_SOFT_RESET) & 0x200C, 0x200Cu);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_STATUS), 0u);
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    });
  }
}

TEST(Vcn2, spg_stop_of_a_busy_vcpu_times_out_and_stays_ungated) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    // 6 is the idle value 2 plus the busy flag 4. The stop polls for 2, never sees it and gives up
    // with both values in the log line.
    cb.poke(adev, 1, vcn2_mmUVD_STATUS, 6);   // running with the busy flag
    EXPECT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE), -ETIMEDOUT);
    // A failed stop must not record the gated state. The block is still running, and a state of
    // GATE would make the next ungate skip the start or the next gate skip the stop.
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(cb.lines("[drm] Register(0) [mmUVD_STATUS] failed to reach value 0x00000002 != 0x00000006"), 1u)
        << cb.board.machine->board();
    // Gating the clocks of a busy block is refused too.
    EXPECT_EQ(vcn_v2_0_set_clockgating_state(adev, DOV_CG_STATE_GATE), -EBUSY);
    EXPECT_FALSE(vcn_v2_0_is_idle(adev));
    // Dropping the busy flag alone turns the same block idle, which shows that the refusals above
    // came from bit 2 and not from the failed stop.
    cb.poke(adev, 1, vcn2_mmUVD_STATUS, 2);
    EXPECT_TRUE(vcn_v2_0_is_idle(adev));
    EXPECT_EQ(vcn_v2_0_wait_for_idle(adev), 0);
  });
}

// Row by row: without medium-grain gating the enable leaves bit 0 as it found it, so 1 gives
// 0x7FFFF905 and 0 gives 0x7FFFF904; with it, 0 becomes 1. The disable does not preserve the bit:
// row one goes from 0x7FFFF905 to 0x104, while the supported case ends with it set, 0x105.
TEST(Vcn2, clock_gating_keeps_bit_0_unless_medium_grain_gating_is_supported) {
  struct Case {
    bool mgcg;
    u32 before, after_enable, after_disable;
  } cases[] = {
      {false, 1, 0x7FFFF905, 0x104},
      {false, 0, 0x7FFFF904, 0x104},
      {true, 0, 0x7FFFF905, 0x105},
  };
  for (const Case& c : cases) {
    vcnt::Opts o;
    o.cg_flags = c.mgcg ? DOV_CG_SUPPORT_VCN_MGCG : 0;
    CodecBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      cb.poke(adev, 1, vcn2_mmUVD_CGC_CTRL, c.before);
      vcn_v2_0_enable_clock_gating(adev);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_CGC_CTRL), c.after_enable);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_SUVD_CGC_CTRL) & 0x3FF, 0x3FFu);
      // Starting from all ones shows exactly which gate bits the disable clears: the low 20,
      // leaving 0xFFF00000.
      cb.poke(adev, 1, vcn2_mmUVD_CGC_GATE, 0xFFFFFFFF);
      vcn_v2_0_disable_clock_gating(adev);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_CGC_CTRL), c.after_disable);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_CGC_GATE), 0xFFF00000u);
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_SUVD_CGC_CTRL) & 0x3FF, 0u);
      // The mask covers bits 0-24 except bit 16, which is left out of the comparison.
      EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_SUVD_CGC_GATE) & 0x1FEFFFF, 0x1FEFFFFu);
    });
  }
}

// Dynamic power gating together with PSP loading makes the start write its register program into a
// table in memory instead of into the registers. A record is two dwords, register then value, so
// record n sits at t[2n] and t[2n + 1], and 33 records take 33 * 8 = 264 bytes.
TEST(Vcn2, dpg_start_writes_33_records_and_the_pause_reprograms_the_encode_rings) {
  vcnt::Opts o;
  o.pg_flags = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG;
  o.load_type = ZEDUVE_FW_LOAD_PSP;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
    // The table needs both options: the PSP test without the DPG flag and the DPG test without PSP
    // loading both expect indirect_sram to be false.
    ASSERT_TRUE(adev->vcn.indirect_sram);
    zeduve_vcn_inst& in = adev->vcn.inst[0];
    ASSERT_NE(in.dpg_sram_bo, nullptr);
    ASSERT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    EXPECT_EQ(zeduve_vcn_dpg_sram_bytes(adev, 0), 264u);
    const u32* t = static_cast<const u32*>(in.dpg_sram_cpu_addr);
    // R0: clock-gating control; R11-R16: window 0 and 1 are zero with the
    // security processor; R19: window 2 at the buffer + 0x20000.
    EXPECT_EQ(t[0], zeduve_vcn_dpg_internal_reg(4 * CodecBoard::reg1(adev, vcn2_mmUVD_CGC_CTRL)));
    EXPECT_EQ(t[1], 0x104u);
    for (int rec : {11, 12, 13, 14, 15, 16}) EXPECT_EQ(t[2 * rec + 1], 0u) << rec;
    EXPECT_EQ(t[2 * 19 + 1], static_cast<u32>(in.gpu_addr + 0x20000));
    // Record 32 is the last one and carries 2, the same closing write that the direct start test
    // finds in the data port.
    EXPECT_EQ(t[2 * 32 + 1], 2u);
    // The mask also includes bit 31, so the check demands that bits 2 and 8 are set and bit 31 is
    // clear.
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_POWER_STATUS) & 0x80000104, 0x104u);
    // The pause: the encode rings restart at 0, the decode pointer comes
    // back from its shadow without bit 31.
    cb.poke(adev, 1, vcn2_mmUVD_SCRATCH2, 0x80000040);
    cb.poke(adev, 1, vcn2_mmUVD_RB_RPTR, 0x33);
    in.ring_enc(0)->wptr = 0x33;
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, 0};
    EXPECT_EQ(vcn_v2_0_pause_dpg_mode(adev, 0, &st), 0);
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    EXPECT_EQ(in.ring_enc(0)->wptr, 0u);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_RB_WPTR), 0u);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_RB_BASE_LO2), static_cast<u32>(in.ring_enc(1)->gpu_addr));
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_RBC_RB_WPTR), 0x40u);
    // 0xC covers the request and acknowledge bits together. The pause must not return before the
    // acknowledge is there, as the ring registers are reprogrammed on the strength of it.
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_DPG_PAUSE) & 0xC, 0xCu);
    EXPECT_EQ(in.fw_shared()->multi_queue.encode_generalpurpose_queue_mode, 0u);
    // Unpausing clears request and acknowledge, once.
    st.fw_based = VCN_DPG_STATE__UNPAUSE;
    EXPECT_EQ(vcn_v2_0_pause_dpg_mode(adev, 0, &st), 0);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_DPG_PAUSE) & 0xC, 0u);
    // A request equal to the state touches nothing.
    const u64 writes = cb.board.gpu->register_writes();
    EXPECT_EQ(vcn_v2_0_pause_dpg_mode(adev, 0, &st), 0);
    EXPECT_EQ(cb.board.gpu->register_writes(), writes);
    // The DPG stop leaves DPG mode; the decode set_wptr shadows with bit 31.
    in.ring_dec()->wptr = 0x10;
    in.ring_dec()->funcs->set_wptr(in.ring_dec());
    // In DPG mode the write pointer is mirrored in SCRATCH2 with bit 31 set: 0x10 becomes
    // 0x80000010. This is the value the pause path reads back and strips of bit 31.
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_SCRATCH2), 0x80000010u);
    ASSERT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_POWER_STATUS) & 4, 0u);
  });
}

TEST(Vcn2, direct_dpg_start_goes_through_the_write_port) {
  vcnt::Opts o;
  // DPG without the security processor: no table is built and the program goes to the hardware one
  // register at a time.
  o.pg_flags = DOV_PG_SUPPORT_VCN_DPG;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
    EXPECT_FALSE(adev->vcn.indirect_sram);
    ASSERT_EQ(vcn_v2_0_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    // The last write of the program: MASTINT_EN := 2.
    const u32 internal = zeduve_vcn_dpg_internal_reg(4 * CodecBoard::reg1(adev, vcn2_mmUVD_MASTINT_EN));
    // The port is one control and one data register, so only the last write can still be read. The
    // control word holds the internal register number from bit 16 up and 1 in the low bit.
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_DPG_LMA_CTL), (internal << 16) | 1);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_DPG_LMA_DATA), 2u);
  });
}

TEST(Vcn2, dec_and_enc_packets_carry_the_words_of_the_ring_protocol) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
    zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
    zeduve_ring* enc = adev->vcn.inst[0].ring_enc(0);
    // Runs one emitter and returns the dwords it wrote. count_dw is set by hand because no ring
    // allocation has been made, and without a commit there is no padding in the result. The loop
    // steps the pointer under ptr_mask and indexes the buffer under buf_mask, so a wrap inside the
    // packet is read correctly.
    auto grab = [](zeduve_ring* r, u32 n, orvtest::CallRef<void()> emit) {
      r->count_dw = static_cast<s32>(n);
      const u64 w = r->wptr;
      emit();
      std::vector<u32> out;
      for (u64 i = w; i != r->wptr; i = (i + 1) & r->ptr_mask) out.push_back(u32(r->ring[i & r->buf_mask]));
      return out;
    };
    // A fence carries only bits 32-39 of its address.
    auto f = grab(dec, 14, [&] { vcn_v2_0_dec_ring_emit_fence(dec, 0x1FF12345678ull, 0x100000007ull, 0); });
    EXPECT_EQ(f, (std::vector<u32>{0x1FD, 7, 0x504, 0x12345678, 0x505, 0xFF, 0x503, 0x80000000, 0x504, 0, 0x505, 0,
                                   0x503, 0x80000002}));
    zeduve_ib ib{};
    ib.gpu_addr = 0x123456789000ull;
    ib.length_dw = 16;
    // The IB address is split into 0x56789000 and 0x1234, and the length is passed in dwords. With
    // no job given, the VM id word is 0.
    EXPECT_EQ(grab(dec, 8, [&] { vcn_v2_0_dec_ring_emit_ib(dec, nullptr, &ib, 0); }),
              (std::vector<u32>{0x1E1, 0, 0x5A7, 0x56789000, 0x5A6, 0x1234, 0x1E2, 16}));
    // Registers travel as byte offsets, so register 0x10 appears as 0x40 in this and the following
    // register packets on both rings.
    EXPECT_EQ(grab(dec, 8, [&] { vcn_v2_0_dec_ring_emit_reg_wait(dec, 0x10, 0xAB, 0xF0); }),
              (std::vector<u32>{0x504, 0x40, 0x505, 0xAB, 0x54A, 0xF0, 0x503, 0x8000000C}));
    EXPECT_EQ(grab(dec, 6, [&] { vcn_v2_0_dec_ring_emit_wreg(dec, 0x10, 0xAB); }),
              (std::vector<u32>{0x504, 0x40, 0x505, 0xAB, 0x503, 0x80000008}));
    EXPECT_EQ(grab(dec, 4, [&] { vcn_v2_0_dec_ring_insert_start(dec); }),
              (std::vector<u32>{0x504, 0, 0x503, 0x80000014}));
    EXPECT_EQ(grab(dec, 2, [&] { vcn_v2_0_dec_ring_insert_end(dec); }), (std::vector<u32>{0x503, 0x80000016}));
    EXPECT_EQ(grab(dec, 4, [&] { vcn_v2_0_dec_ring_insert_nop(dec, 4); }),
              (std::vector<u32>{0x53F, 0, 0x53F, 0}));
    // Encode: the register wait puts the mask before the value.
    EXPECT_EQ(grab(enc, 4, [&] { vcn_v2_0_enc_ring_emit_reg_wait(enc, 0x10, 0xAB, 0xF0); }),
              (std::vector<u32>{0xC, 0x40, 0xF0, 0xAB}));
    EXPECT_EQ(grab(enc, 3, [&] { vcn_v2_0_enc_ring_emit_wreg(enc, 0x10, 0xAB); }), (std::vector<u32>{0xB, 0x40, 0xAB}));
    EXPECT_EQ(grab(enc, 5, [&] { vcn_v2_0_enc_ring_emit_fence(enc, 0x1FF12345678ull, 9, 0); }),
              (std::vector<u32>{3, 0x12345678, 0x1FF, 9, 4}));
    EXPECT_EQ(grab(enc, 5, [&] { vcn_v2_0_enc_ring_emit_ib(enc, nullptr, &ib, 0); }),
              (std::vector<u32>{2, 0, 0x56789000, 0x1234, 16}));
    EXPECT_EQ(grab(enc, 1, [&] { vcn_v2_0_enc_ring_insert_end(enc); }), (std::vector<u32>{1}));
  });
}

TEST(Vcn2, a_decode_commit_pads_to_16_dwords_with_nop_pairs) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
    // With 16 dwords used the commit must add nothing; with 6 it must add 10, that is five no-op
    // pairs. The counts have to be even, because a decode no-op is a register and value pair.
    for (u32 used : {16u, 6u}) {
      // Bring the write pointer to a 16-dword boundary first.
      ASSERT_EQ(zeduve_ring_alloc(dec, 16), 0);
      zeduve_ring_commit(dec);
      ASSERT_EQ(dec->wptr % 16, 0u);
      const u64 w0 = dec->wptr;
      ASSERT_EQ(zeduve_ring_alloc(dec, 16), 0);
      for (u32 i = 0; i < used; i += 2) vcn_v2_0_dec_ring_insert_nop(dec, 2);
      const u64 w1 = dec->wptr;
      zeduve_ring_commit(dec);
      EXPECT_EQ(dec->wptr - w0, 16u) << used;
      EXPECT_EQ(dec->wptr - w1, 16u - used) << used;
    }
  });
}

TEST(Vcn2, trap_interrupts_process_their_ring_and_others_are_logged) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    // Source 121 belongs to none of the three rings. The handler reports the source and the first
    // data word, 0x55 = 85, and still returns 0, so an unknown interrupt is not treated as a
    // failure.
    zeduve_iv_entry e{};
    e.client_id = 16;
    e.src_id = 121;
    e.src_data[0] = 0x55;
    zeduve_irq_src* src = &adev->vcn.inst[0].irq;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled interrupt: 121 85"), 1u) << cb.board.machine->board();
    // Sources 124, 119, 120 each process their own ring's fences.
    zeduve_ring* rings[] = {adev->vcn.inst[0].ring_dec(), adev->vcn.inst[0].ring_enc(0), adev->vcn.inst[0].ring_enc(1)};
    const u32 ids[] = {124, 119, 120};
    for (int i = 0; i < 3; ++i) {
      zeduve_ring* r = rings[i];
      // The final check relies on the ring having no fence outstanding at this point; otherwise
      // last_seq would jump by more than one.
      const u32 before = r->fence_drv.last_seq;
      *r->fence_drv.cpu_addr = r->fence_drv.sync_seq + 0;   // what the engine wrote last
      // Raising sync_seq and storing the same number in the fence memory imitates one fence
      // emitted and signalled without touching the ring. If the handler served a different ring,
      // this one's last_seq would not move.
      r->fence_drv.sync_seq += 1;
      *r->fence_drv.cpu_addr = r->fence_drv.sync_seq;
      e.src_id = ids[i];
      EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
      EXPECT_EQ(r->fence_drv.last_seq, before + 1) << ids[i];
    }
  });
}

// Status 0 means no VCPU is running, so there is nothing to stop and cur_state stays as bring-up
// left it, UNGATE. Status 2 makes hw_fini go through the gating path.
TEST(Vcn2, hw_fini_gates_an_spg_block_only_while_its_vcpu_status_is_set) {
  for (u32 status : {0u, 2u}) {
    CodecBoard cb;
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
      cb.poke(adev, 1, vcn2_mmUVD_STATUS, status);
      EXPECT_EQ(vcn_v2_0_hw_fini(adev), 0);
      EXPECT_EQ(adev->vcn.cur_state, status ? u32(DOV_PG_STATE_GATE) : u32(DOV_PG_STATE_UNGATE)) << status;
    });
  }
}

TEST(Vcn2, vm_flush_ends_with_a_wait_for_the_new_page_directory) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    ASSERT_NE(adev->gmc.funcs, nullptr);
    const zeduve_vmhub& hub = adev->vmhub[1];
    // The page directory registers of the VM contexts lie a fixed stride apart, so VM id 3 is
    // three strides past context 0.
    const u32 reg = hub.ctx0_pt_base_lo + 3 * hub.ctx_addr_stride;
    const u64 pd = 0x12345000ull;
    zeduve_ring* rings[] = {adev->vcn.inst[0].ring_dec(), adev->vcn.inst[0].ring_enc(0)};
    for (zeduve_ring* r : rings) {
      // The flush is emitted without an allocation, so the dword budget is set by hand, well above
      // what a flush needs.
      r->count_dw = 200;
      const u64 w = r->wptr;
      r->funcs->emit_vm_flush(r, 3, pd);
      std::vector<u32> out;
      for (u64 i = w; i != r->wptr; i = (i + 1) & r->ptr_mask) out.push_back(u32(r->ring[i & r->buf_mask]));
      const bool dec = r->funcs->type == ZEDUVE_RING_TYPE_VCN_DEC;
      ASSERT_GE(out.size(), dec ? 8u : 4u);
      // The limits are six register writes, three register waits and one final wait, at the packet
      // sizes checked in the ring protocol test. Decode: 6 * 6 + 3 * 8 + 8 = 68 dwords. Encode: 6
      // * 3 + 3 * 4 + 4 = 34. A longer flush would overrun the space reserved for a frame.
      EXPECT_LE(out.size(), dec ? 6u * 6 + 3 * 8 + 8 : 6u * 3 + 3 * 4 + 4);   // inside the frame budget
      if (dec) {
        // The last 8 dwords form one decode register wait: address at 1, value at 3, mask at 5,
        // command at 7. The low 12 bits of the value are left out of the comparison, since they
        // lie below the page address.
        const u32* t = &out[out.size() - 8];
        EXPECT_EQ(t[0], 0x504u);
        EXPECT_EQ(t[1], reg << 2);
        EXPECT_EQ(t[3] & ~0xFFFu, u32(pd));
        EXPECT_EQ(t[5], 0xFFFFFFFFu);
        EXPECT_EQ(t[7], 0x8000000Cu);
      } else {
        // The encode wait is 4 dwords with the mask before the value, so the two swap places
        // compared with the decode ring.
        const u32* t = &out[out.size() - 4];
        EXPECT_EQ(t[0], 0xCu);
        EXPECT_EQ(t[1], reg << 2);
        EXPECT_EQ(t[2], 0xFFFFFFFFu);
        EXPECT_EQ(t[3] & ~0xFFFu, u32(pd));
      }
    }
    // JPEG's flush ends with its own register wait on the same register.
    ASSERT_EQ(jpeg_v2_0_early_init(adev), 0);
    ASSERT_EQ(jpeg_v2_0_sw_init(adev), 0);
    zeduve_ring* j = adev->jpeg.inst[0].ring_dec();
    j->count_dw = 200;
    const u64 w = j->wptr;
    jpeg_v2_0_dec_ring_emit_vm_flush(j, 3, pd);
    std::vector<u32> out;
    for (u64 i = w; i != j->wptr; i = (i + 1) & j->ptr_mask) out.push_back(u32(j->ring[i & j->buf_mask]));
    ASSERT_GE(out.size(), 8u);
    const u32* t = &out[out.size() - 8];
    EXPECT_EQ(t[0], 0x4085u);
    EXPECT_EQ(t[3] & ~0xFFFu, u32(pd));
    // In the JPEG wait the mask is the last dword, while the value keeps index 3 as on the decode
    // ring.
    EXPECT_EQ(t[7], 0xFFFFFFFFu);
  });
}

TEST(Vcn2, a_ring_that_never_runs_fails_hw_init_without_the_success_line) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    cb.model->fault().rings_stalled = true;
    // A short limit keeps the polling loops brief, since the stalled rings make each of them run
    // to its end.
    adev->usec_timeout = 200;
    EXPECT_EQ(CodecBoard::vcn_up(adev), -ETIMEDOUT);
    EXPECT_EQ(cb.lines("*ERROR* ring vcn_dec test failed (-110)"), 1u) << cb.board.machine->board();
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully"), 0u);
    // A ring that failed its test must stay marked not ready, so that no work is submitted to it.
    EXPECT_FALSE(adev->vcn.inst[0].ring_dec()->sched.ready);
    // The encode ring test fails the same way when its read pointer stands.
    zeduve_ring* enc = adev->vcn.inst[0].ring_enc(0);
    EXPECT_EQ(enc->funcs->test_ring(enc), -ETIMEDOUT);
    // The common decode test (VCN 1.0's) too; once the engine runs it passes.
    zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
    EXPECT_EQ(zeduve_vcn_dec_ring_test_ring(dec), -ETIMEDOUT);
    cb.model->fault().rings_stalled = false;
    EXPECT_EQ(zeduve_vcn_dec_ring_test_ring(dec), 0);
    // The test passes because the engine executed a register write from the ring: 0xDEADBEEF in
    // the scratch register can only have come through the packet.
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_SCRATCH9), 0xDEADBEEFu);
    EXPECT_EQ(zeduve_vcn_dec_sw_ring_test_ring(enc), 0);
    // An IB test whose fence never comes times out (the rings are marked
    // ready by hand: the failed init left them refusing submissions).
    cb.model->fault().rings_stalled = true;
    dec->sched.ready = enc->sched.ready = true;
    EXPECT_EQ(dec->funcs->test_ib(dec, 10), -ETIMEDOUT);
    EXPECT_EQ(enc->funcs->test_ib(enc, 10), -ETIMEDOUT);
  });
}

TEST(Vcn2, on_a_virtual_function_the_ring_tests_touch_neither_ring_nor_scratch) {
  vcnt::Opts o;
  o.vf = true;
  CodecBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
    zeduve_ring* dec = adev->vcn.inst[0].ring_dec();
    zeduve_ring* enc = adev->vcn.inst[0].ring_enc(0);
    // The preset differs from the 0xDEADBEEF of a ring test that really ran, so any write to the
    // scratch register would show.
    cb.poke(adev, 1, vcn2_mmUVD_SCRATCH9, 0x1234);
    // Unchanged write pointers prove that no packet was emitted. The tests return 0 at once,
    // because a virtual function leaves starting the engine to the host.
    const u64 w = dec->wptr, we = enc->wptr;
    EXPECT_EQ(dec->funcs->test_ring(dec), 0);
    EXPECT_EQ(zeduve_vcn_dec_ring_test_ring(dec), 0);
    EXPECT_EQ(enc->funcs->test_ring(enc), 0);
    EXPECT_EQ(dec->wptr, w);
    EXPECT_EQ(enc->wptr, we);
    EXPECT_EQ(cb.peek(adev, 1, vcn2_mmUVD_SCRATCH9), 0x1234u);
  });
}

// The init table a virtual function hands the host's scheduler, dword by
// dword: a five-dword header (the status word is the scheduler's and stays
// as it was), the command list from dword 5 with one read-modify-write,
// eighteen writes with one encode ring and the end record, nothing past it;
// then the mailbox gets its address and the header plus list length.  A
// table already built is handed over again unchanged.
TEST(Vcn2, virtual_function_init_table_and_handover) {
  for (const u32 load : {u32(ZEDUVE_FW_LOAD_DIRECT), u32(ZEDUVE_FW_LOAD_PSP)}) {
    vcnt::Opts o;
    o.vf = true;
    o.load_type = load;
    CodecBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      SCOPED_TRACE(load);
      const bool psp = load == ZEDUVE_FW_LOAD_PSP;
      ASSERT_EQ(vcn_v2_0_early_init(adev), 0);
      ASSERT_EQ(vcn_v2_0_sw_init(adev), 0);
      ASSERT_EQ(adev->vcn.num_enc_rings, 1u);
      // A TMR image above 4 GB, so the high half is seen.
      adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].tmr_mc_addr_lo = 0x7000;
      adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].tmr_mc_addr_hi = 0x12;
      u32* t = static_cast<u32*>(adev->virt.mm_table_cpu_addr);
      // The fill pattern exposes stray writes, both in the status word and past the end of the
      // list. Offset and size at dwords 3 and 4 are then cleared, since both being 0 is what asks
      // for a new list.
      std::memset(t, 0xEE, 4096);
      t[3] = t[4] = 0;
      EXPECT_EQ(vcn_v2_0_start_sriov(adev), 0);
      EXPECT_EQ(t[0], 0x20000u);
      EXPECT_EQ(t[1], 5u);
      EXPECT_EQ(t[2], 0xEEEEEEEEu);
      EXPECT_EQ(t[3], 5u);
      // 3 dwords for the read-modify-write, 18 * 2 for the writes and 1 for the end record make
      // 40. With the list starting at dword 5, dword 45 is the first that must remain untouched.
      ASSERT_EQ(t[4], 40u);
      EXPECT_EQ(t[45], 0xEEEEEEEEu);

      zeduve_vcn_inst& in = adev->vcn.inst[0];
      const u64 a = in.gpu_addr;
      const u32 fw = u32((adev->vcn.fw->size + 4 + 4095) & ~size_t(4095));
      // With PSP loading window 0 points at the image at 0x1200007000 and window 1 starts the VCPU
      // buffer. With direct loading window 0 is the buffer's start and window 1 follows the image,
      // whose size is rounded up to a page.
      const u64 w0 = psp ? (u64(0x12) << 32 | 0x7000) : a;
      const u64 off = psp ? 0 : fw;
      const zeduve_ring* enc = in.ring_enc(0);
      const zeduve_ring* dec = in.ring_dec();
      // The list holds full register numbers, so the segment base is added to each one. The top
      // four bits of a record's first dword give its kind: 3 for the read-modify-write, 0 for a
      // write, 15 for the end.
      const u32 seg1 = CodecBoard::reg1(adev, 0);
      std::vector<u32> want = {3u << 28 | (seg1 + vcn2_mmUVD_STATUS), 4, 0xFFFFFFFF};
      const std::pair<u32, u32> writes[] = {
          {vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, u32(w0)},
          {vcn2_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH, u32(w0 >> 32)},
          {vcn2_mmUVD_VCPU_CACHE_OFFSET0, 0},
          {vcn2_mmUVD_VCPU_CACHE_SIZE0, fw},
          {vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW, u32(a + off)},
          {vcn2_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, u32((a + off) >> 32)},
          {vcn2_mmUVD_VCPU_CACHE_OFFSET1, 0},
          {vcn2_mmUVD_VCPU_CACHE_SIZE1, 0x20000},
          {vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, u32(a + off + 0x20000)},
          {vcn2_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH, u32((a + off + 0x20000) >> 32)},
          {vcn2_mmUVD_VCPU_CACHE_OFFSET2, 0},
          {vcn2_mmUVD_VCPU_CACHE_SIZE2, 0x80000},
          {vcn2_mmUVD_RB_BASE_LO, u32(enc->gpu_addr)},
          {vcn2_mmUVD_RB_BASE_HI, u32(enc->gpu_addr >> 32)},
          {vcn2_mmUVD_RB_SIZE, enc->ring_size / 4},
          {vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW, u32(dec->gpu_addr)},
          {vcn2_mmUVD_LMI_RBC_RB_64BIT_BAR_HIGH, u32(dec->gpu_addr >> 32)},
          {vcn2_mmUVD_RBC_RB_CNTL, vcn_v2_0_rb_cntl(dec->ring_size)},
      };
      for (const auto& [reg, value] : writes) {
        want.push_back(seg1 + reg);
        want.push_back(value);
      }
      want.push_back(0xF0000000u);
      // Checks the expected list itself before the loop indexes 40 entries of it.
      ASSERT_EQ(want.size(), 40u);
      for (u32 k = 0; k < 40; ++k) EXPECT_EQ(t[5 + k], want[k]) << "list dword " << k;

      EXPECT_EQ(cb.peek(adev, 0, vcn2_mmMMSCH_VF_CTX_SIZE), 45u);
      EXPECT_EQ(cb.peek(adev, 0, vcn2_mmMMSCH_VF_CTX_ADDR_LO), u32(adev->virt.mm_table_gpu_addr));
      EXPECT_EQ(cb.peek(adev, 0, vcn2_mmMMSCH_VF_CTX_ADDR_HI), u32(adev->virt.mm_table_gpu_addr >> 32));
      EXPECT_EQ(cb.peek(adev, 0, vcn2_mmMMSCH_VF_MAILBOX_HOST), 0x10000001u);
      EXPECT_EQ(cb.model->mmsch_starts(), 1u);

      // Resume: the built table goes again as it is.
      t[6] = 0x12345678;
      EXPECT_EQ(vcn_v2_0_start_sriov(adev), 0);
      EXPECT_EQ(t[6], 0x12345678u);
      EXPECT_EQ(t[4], 40u);
      EXPECT_EQ(cb.model->mmsch_starts(), 2u);
      // Only a header with neither offset nor size asks for a new list.
      t[4] = 0;
      EXPECT_EQ(vcn_v2_0_start_sriov(adev), 0);
      EXPECT_EQ(t[6], 0x12345678u);
      EXPECT_EQ(t[4], 0u);
      EXPECT_EQ(cb.peek(adev, 0, vcn2_mmMMSCH_VF_CTX_SIZE), 5u);
      // Software teardown frees the table and clears its pointer. The next start must fail before
      // it reaches the mailbox, so the count stays at 3.
      vcn_v2_0_sw_fini(adev);
      // Without the table buffer there is nothing to hand over.
      ASSERT_EQ(adev->virt.mm_table_cpu_addr, nullptr);
      EXPECT_EQ(vcn_v2_0_start_sriov(adev), -EINVAL);
      EXPECT_EQ(cb.model->mmsch_starts(), 3u);
    });
  }
}
