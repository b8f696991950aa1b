// VCN 2.5 on a Vovudaru board and VCN 2.6 on a Derareriz board: both
// instances come up through the block's own operations on the two-instance
// codec model (fuses, rings and doorbells, start programs, ring and IB
// tests), a fused-off instance is skipped everywhere, and the gating, DPG
// pause and virtual-function programs leave the registers and tables the
// model reads.
#include "tests/codec/vcn25_fixture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"

using namespace orv;
using namespace orv::regs;
using vcn25t::DualBoard;

namespace vcn25_test {

// The two flags are used together: boards given both report "under DPG Mode" after bring-up, while
// the tests that leave pg_flags alone expect the "under SPG Mode" line.
constexpr u32 kDpg = DOV_PG_SUPPORT_VCN | DOV_PG_SUPPORT_VCN_DPG;

// Expected ring doorbells are counted from twice the value zeduve_vcn_doorbell_base returns, so
// the offsets in the tests (+2, +3, +8) are already in the unit of doorbell_index and must not be
// doubled again.
u32 base_doorbell(zeduve_device* adev) { return 2 * zeduve_vcn_doorbell_base(adev); }

// Gives nullptr both when the client has no source table at all and when its slot is empty, so a
// check against nullptr holds for a client that never registered anything. The ids are used as
// plain indexes and must be in range.
zeduve_irq_src* registered(zeduve_device* adev, u32 client, u32 src) {
  zeduve_irq_src** t = adev->irq.client[client];
  return t ? t[src] : nullptr;
}

}  // namespace vcn25_test

namespace v25 = vcn25_test;

// The whole board boots here with its default configuration. The video blocks must stay in the
// list, since their position is part of the log line, yet remain invalid, print no "VCN(" ring
// line and leave adev->vcn.fw null.
TEST(Vcn25Boot, both_chips_list_their_video_blocks_disabled_and_boot_as_before) {
  struct Case {
    uint16_t device;
    const char* vcn;
    const char* jpeg;
  } cases[] = {{vcn25t::kVovudaru, "vcn_v2_5", "jpeg_v2_5"}, {vcn25t::kDerareriz, "vcn_v2_6", "jpeg_v2_6"}};
  for (const Case& c : cases) {
    zt::Board b(zt::BoardConfig{.device = c.device});
    b.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr) << b.machine->board();
      // The indexes start at -1 so that a block type absent from the list stops the test at
      // ASSERT_GE, before the index is used on ip_blocks.
      int vcn = -1, jpeg = -1;
      for (int i = 0; i < adev->num_ip_blocks; ++i) {
        if (adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_VCN) vcn = i;
        if (adev->ip_blocks[i].version->type == DOV_IP_BLOCK_TYPE_JPEG) jpeg = i;
      }
      ASSERT_GE(vcn, 0);
      ASSERT_GE(jpeg, 0);
      // The expected name is wrapped in std::string so that the characters are compared; two plain
      // C strings would be compared by address.
      EXPECT_EQ(adev->ip_blocks[vcn].version->funcs->name, std::string(c.vcn));
      EXPECT_EQ(adev->ip_blocks[jpeg].version->funcs->name, std::string(c.jpeg));
      EXPECT_FALSE(adev->ip_blocks[vcn].status.valid);
      EXPECT_FALSE(adev->ip_blocks[jpeg].status.valid);
      char want[64];
      // The block's index in the list is part of the message, so the line is built from the
      // position found above rather than from a fixed number. A count of 1 also rules out a
      // repeated report.
      std::snprintf(want, sizeof(want), "disabled ip block: %d <%s>", vcn, c.vcn);
      EXPECT_EQ(b.lines_with(want).size(), 1u) << b.machine->board();
      std::snprintf(want, sizeof(want), "disabled ip block: %d <%s>", jpeg, c.jpeg);
      EXPECT_EQ(b.lines_with(want).size(), 1u);
      EXPECT_TRUE(b.lines_with("VCN(").empty());
      EXPECT_EQ(adev->vcn.fw, nullptr);
    });
  }
}

// Bring-up goes through DualBoard::vcn_up, then the test reads back what it left per instance: log
// lines, ring fields, registers and interrupt sources. The later steps depend on this state, and
// the idle check at the end needs the block ungated until then.
TEST(Vcn25, both_instances_come_up_with_their_rings_doorbells_and_tests) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::vcn_up(adev), 0) << cb.log();
    const u32 base = v25::base_doorbell(adev);
    EXPECT_EQ(cb.lines("[drm] VCN(0) decode is enabled in VM mode"), 1u);
    EXPECT_EQ(cb.lines("[drm] VCN(1) encode is enabled in VM mode"), 1u);
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under SPG Mode)."), 1u) << cb.log();
    EXPECT_TRUE(cb.board.lines_with("test failed").empty());
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    // Instances lie 8 doorbells apart; within one, decode takes offset 0 and encode ring k takes 2
    // + k. Encode ring 1 of instance 1 therefore gets base + 8 + 2 + 1 = base + 11.
    struct Want {
      u32 inst;
      int enc;   // -1 decode
      const char* name;
      u32 doorbell;
    } wants[] = {{0, -1, "vcn_dec_0", base},          {0, 0, "vcn_enc_0.0", base + 2}, {0, 1, "vcn_enc_0.1", base + 3},
                 {1, -1, "vcn_dec_1", base + 8},      {1, 0, "vcn_enc_1.0", base + 10}, {1, 1, "vcn_enc_1.1", base + 11}};
    for (const Want& w : wants) {
      zeduve_vcn_inst& in = adev->vcn.inst[w.inst];
      zeduve_ring* r = w.enc < 0 ? in.ring_dec() : in.ring_enc(w.enc);
      EXPECT_STREQ(r->name, w.name);
      EXPECT_EQ(r->doorbell_index, w.doorbell) << w.name;
      EXPECT_EQ(r->me, w.inst) << w.name;
      EXPECT_EQ(r->funcs->vmhub, 2u) << w.name;   // Vovudaru's second multimedia hub
      EXPECT_TRUE(r->sched.ready) << w.name;
    }
    // Each instance has its own VCPU buffer, image and shared page.
    for (u32 i = 0; i < 2; ++i) {
      zeduve_vcn_inst& in = adev->vcn.inst[i];
      ASSERT_NE(in.vcpu_bo, nullptr);
      // The length is the array's size less one, so the tag's last byte is left out of the
      // comparison with the loaded image.
      EXPECT_EQ(std::memcmp(in.cpu_addr, sim::fixtures::kVcnModelTag, sizeof(sim::fixtures::kVcnModelTag) - 1), 0);
      EXPECT_EQ(in.fw_shared()->present_flag_0, ZEDUVE_VCN_MULTI_QUEUE_FLAG);
      // The expected value comes from the driver's own helper, so this shows that the right
      // instance's register was written for this ring size, not that the encoding itself is
      // correct.
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_RBC_RB_CNTL), vcn_v2_5_rb_cntl(in.ring_dec()->ring_size));
      // The size register counts dwords while ring_size is in bytes, hence the division by 4.
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_RB_SIZE2), in.ring_enc(1)->ring_size / 4);
      // The decode ring test leaves this value in the scratch register, so finding it on both
      // instances shows that both tests ran. On a virtual function, where no ring test runs, the
      // register stays 0.
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_SCRATCH9), 0xDEADBEEFu);
      // The interrupt sources of instance i are its client's.
      EXPECT_EQ(v25::registered(adev, vcn25_irq_client[i], 124), &in.irq);
      EXPECT_EQ(v25::registered(adev, vcn25_irq_client[i], 120), &in.irq);
      // One type for decode and one for each of the two encode rings. A virtual function has a
      // single encode ring and so ends up with 2.
      EXPECT_EQ(in.irq.num_types, 3u);
    }
    EXPECT_NE(adev->vcn.inst[0].gpu_addr, adev->vcn.inst[1].gpu_addr);
    // IB tests on the second instance: the messages reach instance 1.
    zeduve_vcn_inst& in1 = adev->vcn.inst[1];
    EXPECT_EQ(in1.ring_dec()->funcs->test_ib(in1.ring_dec(), 100), 0);
    // One decode IB test sends two messages, and both must carry instance 1. The encode test
    // likewise submits two IBs, and the zero count for instance 0 shows that nothing was routed to
    // the wrong engine.
    ASSERT_EQ(cb.model->dec_messages().size(), 2u);
    EXPECT_EQ(cb.model->dec_messages()[0].inst, 1u);
    EXPECT_EQ(cb.model->dec_messages()[0].words[1], 0x38u);
    EXPECT_EQ(cb.model->dec_messages()[1].words[3], 2u);
    EXPECT_EQ(in1.ring_enc(1)->funcs->test_ib(in1.ring_enc(1), 100), 0);
    EXPECT_EQ(cb.model->enc_ibs(1), 2u);
    EXPECT_EQ(cb.model->enc_ibs(0), 0u);
    // A second after the last use the idle work gates the block.
    msleep(1100);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE)) << cb.log();
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_STATUS), 0u);
    // Both low bits set is the gated state; the start program clears the same two bits again.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_POWER_STATUS) & 3, 3u);
  });
}

// harvest is a bit mask in which bit i removes instance i: 1 leaves instance 1, 2 leaves instance
// 0, and 3 leaves none, which is handled separately at the end.
TEST(Vcn25, a_fused_off_instance_is_skipped_everywhere) {
  struct Case {
    u32 harvest;
    u32 present;
  } cases[] = {{1, 1}, {2, 0}};
  for (const Case& c : cases) {
    vcn25t::Opts o;
    o.harvest = c.harvest;
    DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(DualBoard::vcn_up(adev), 0) << cb.log();
      EXPECT_EQ(adev->vcn.harvest_config, c.harvest);
      // With two instances the absent one is always the other index. For harvest 2 the present
      // instance is 0 and gone is 1, matching bit 1 of the mask.
      const u32 gone = 1 - c.present;
      const u32 base = v25::base_doorbell(adev);
      zeduve_vcn_inst& in = adev->vcn.inst[c.present];
      // Doorbells are not packed when an instance is absent: instance 1 alone still starts at base
      // + 8, so an index depends only on the instance number.
      EXPECT_EQ(in.ring_dec()->doorbell_index, base + 8 * c.present);
      EXPECT_EQ(in.ring_enc(0)->doorbell_index, base + 8 * c.present + 2);
      EXPECT_EQ(in.ring_enc(1)->doorbell_index, base + 8 * c.present + 3);
      EXPECT_TRUE(in.ring_dec()->sched.ready);
      // No buffer is allocated for the absent instance, so code that walks the instances has to
      // check the harvest mask before using its pointers.
      EXPECT_EQ(adev->vcn.inst[gone].vcpu_bo, nullptr);
      EXPECT_EQ(v25::registered(adev, vcn25_irq_client[gone], 124), nullptr);
      EXPECT_EQ(v25::registered(adev, vcn25_irq_client[c.present], 124), &in.irq);
      char line[64];
      std::snprintf(line, sizeof(line), "VCN(%u) decode", gone);
      EXPECT_EQ(cb.lines(line), 0u);
      // The programs never touch the absent instance.
      EXPECT_EQ(cb.vpeek(adev, gone, vcn25_mmUVD_RBC_RB_CNTL), 0u);
      EXPECT_EQ(cb.vpeek(adev, gone, vcn25_mmUVD_CGC_CTRL), 0u);
      // Comparing the two booleans keeps the check valid whichever status the present instance
      // shows. The absent instance's status must not count, or the block could never be idle.
      EXPECT_TRUE(vcn_v2_5_is_idle(adev) == (cb.vpeek(adev, c.present, vcn25_mmUVD_STATUS) == 2));
      // Suspend and resume keep the present instance's image only.
      u8* p = static_cast<u8*>(in.cpu_addr);
      // A marker byte is planted, the buffer is saved by suspend, wiped, and then resumed. Since
      // the wipe destroyed the marker, finding 0x5A again means that resume copied the saved image
      // back and did not merely leave the buffer alone.
      p[0x1234] = 0x5A;
      ASSERT_EQ(vcn_v2_5_suspend(adev), 0);
      EXPECT_NE(in.saved_bo, nullptr);
      EXPECT_EQ(adev->vcn.inst[gone].saved_bo, nullptr);
      // The same mapping is used before and after suspend, so the test relies on the VCPU buffer
      // itself staying allocated while only its contents are saved.
      std::memset(p, 0, in.vcpu_bo->tbo.base.size);
      ASSERT_EQ(vcn_v2_5_resume(adev), 0);
      EXPECT_EQ(p[0x1234], 0x5A);
      EXPECT_EQ(vcn_v2_5_sw_fini(adev), 0);
      EXPECT_EQ(in.vcpu_bo, nullptr);
    });
  }
  // Both fused off: the block is dropped at early init.
  vcn25t::Opts o;
  o.harvest = 3;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    EXPECT_EQ(vcn_v2_5_early_init(adev), -ENOENT);
    EXPECT_TRUE(cb.board.lines_with("VCN(").empty());
  });
}

// Both chips run the same bring-up but use different ring function tables, and the hub number sits
// in the table: 1 here against 2 on Vovudaru. Comparing table addresses catches a chip that was
// handed the other one's functions.
TEST(Vcn25, derareriz_rings_use_the_first_multimedia_hub) {
  vcn25t::Opts o;
  o.device = vcn25t::kDerareriz;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::vcn_up(adev), 0) << cb.log();
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(adev->vcn.inst[i].ring_dec()->funcs, &vcn_v2_6_dec_ring_vm_funcs);
      EXPECT_EQ(adev->vcn.inst[i].ring_enc(0)->funcs, &vcn_v2_6_enc_ring_vm_funcs);
      EXPECT_EQ(adev->vcn.inst[i].ring_dec()->funcs->vmhub, 1u);
    }
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under SPG Mode)."), 1u);
  });
}

// Harvest 2 leaves only instance 0, yet the second entry must still be filled. Both entries point
// at the single loaded firmware, and each adds its own 4096 bytes to the total.
TEST(Vcn25, psp_loading_registers_both_firmware_entries_even_with_one_instance) {
  for (u32 harvest : {0u, 2u}) {
    vcn25t::Opts o;
    o.load_type = ZEDUVE_FW_LOAD_PSP;
    o.harvest = harvest;
    DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      // Only the growth is checked, so whatever the total held before this block's init does not
      // matter.
      const u32 before = adev->firmware.fw_size;
      ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
      ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
      EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN].fw, adev->vcn.fw);
      EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN1].fw, adev->vcn.fw);
      EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN1].ucode_id, u32(ZEDUVE_UCODE_ID_VCN1));
      EXPECT_EQ(adev->firmware.fw_size - before, 2u * 4096);
      EXPECT_EQ(cb.lines("zeduve: Will use PSP to load VCN firmware"), 1u);
      // With PSP loading the buffer has no room for the image: 0x20000 for window 1, 0x80000 for
      // window 2 and 0x1000 for the shared page make 0xA1000. Direct loading adds the image slot
      // on top.
      EXPECT_EQ(adev->vcn.inst[0].vcpu_bo->tbo.base.size, 0xA1000u);
    });
  }
}

// Registers are filled with known patterns first, so the readback shows which bits the start
// program changes and which it must keep. Instance 1 is used so that a program that addressed only
// instance 0 would fail.
TEST(Vcn25, spg_start_places_the_windows_and_programs_the_rings_from_their_pointers) {
  vcn25t::Opts o;
  // The window is the file size plus 4, rounded up to 4096: 4096 + 4 = 4100, which becomes 8192. A
  // file of exactly one page therefore takes two pages of window, which makes the rounding
  // visible.
  o.fw.ucode_bytes = 3840;   // file 4096 bytes: window 8192, VCPU buffer slot 4096
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[1];
    EXPECT_EQ(in.vcpu_bo->tbo.base.size, 0xA1000u + 4096);
    // A nonzero write pointer distinguishes a start that resumes from the saved position from one
    // that resets the ring.
    in.ring_enc(0)->wptr = 0x40;
    cb.vpoke(adev, 1, vcn25_mmUVD_LMI_CTRL, 0xABCD00FF);
    cb.vpoke(adev, 1, vcn25_mmUVD_MPC_CNTL, 0xFF);
    cb.vpoke(adev, 1, vcn25_mmUVD_POWER_STATUS, 0x103);
    ASSERT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0) << cb.log();
    // The upper half of the pattern survives and its low bits are replaced: 0xABCD00FF becomes
    // 0xABED3108, since 0xABCD0000 and 0x203108 are combined by OR while the old 0xFF is dropped.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_LMI_CTRL), 0xABCD0000u | 0x203108u);
    // Starting from 0xFF, only bits 3 and 5 fall and bit 4 stays set, giving 0xD7. The register is
    // modified in place, so its other bits must survive.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_MPC_CNTL), 0xD7u);
    // Ungating clears the low two bits and leaves bit 8 alone: 0x103 becomes 0x100.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_POWER_STATUS), 0x100u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_VCPU_CACHE_OFFSET0), 0x20u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_VCPU_CACHE_SIZE0), 8192u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW), u32(in.gpu_addr));
    // The windows follow each other from the start of the buffer: image at 0, window 1 at 0x2000,
    // window 2 at 0x2000 + 0x20000 = 0x22000. A change to the rounding of the first window moves
    // the other two.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW), u32(in.gpu_addr + 8192));
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW), u32(in.gpu_addr + 8192 + 0x20000));
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_VCPU_CACHE_SIZE2), 0x80000u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW), u32(in.fw_shared_gpu_addr));
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_VCPU_NONCACHE_SIZE0), 0x1000u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_GFX8_ADDR_CONFIG), adev->gfx.config.gb_addr_config);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_MASTINT_EN) & 2, 2u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_STATUS) & 4, 0u);
    // The mask picks out two bits: 0x10000000 holds the VCPU in reset and 0x200 is its clock. A
    // running VCPU shows only the clock bit, and a stopped one, checked further down, only the
    // reset bit.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_VCPU_CNTL) & 0x10000200, 0x200u);
    // The encode ring restarts where its write pointer stood, not at 0.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_RPTR), 0x40u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_WPTR), 0x40u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_BASE_LO), u32(in.ring_enc(0)->gpu_addr));
    EXPECT_EQ(in.fw_shared()->multi_queue.decode_queue_mode, 0u);
    // The stop resets the VCPU, turns its clock off, gates and sets anti-hang.
    for (u32 i = 0; i < 2; ++i) cb.vpoke(adev, i, vcn25_mmUVD_STATUS, 2);
    // The stop first waits for status 2, which is why both registers were set to it; with 6 in one
    // of them the same call returns -ETIMEDOUT.
    ASSERT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_GATE), 0) << cb.log();
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_VCPU_CNTL) & 0x10000200, 0x10000000u) << i;
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_RB_ARB_CTRL) & 8, 8u);
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_LMI_CTRL2) & 0x100, 0x100u);
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_STATUS), 0u);
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_POWER_STATUS) & 3, 3u);
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_CGC_CTRL) & 0x3FFFF904, 0x3FFFF904u);
    }
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    // Gating again changes nothing.
    const u64 writes = cb.board.gpu->register_writes();
    // The request is compared with cur_state first, so a repeated gate returns 0 without a single
    // register write. The write counter would expose even a write that stored the same value.
    EXPECT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_GATE), 0);
    EXPECT_EQ(cb.board.gpu->register_writes(), writes);
  });
}

// The start tries the VCPU ten times, logs each retry and then fails with -1. Because the failure
// returns at once, neither instance's decode ring control is programmed.
TEST(Vcn25, a_vcpu_that_never_boots_gives_up_and_leaves_the_next_instance_unstarted) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    cb.model->fault().vcpu_dead = 1;
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    EXPECT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_UNGATE), -1);
    EXPECT_EQ(cb.lines("VCN decode not responding, trying to reset the VCPU!!!"), 10u) << cb.log();
    EXPECT_EQ(cb.lines("VCN decode not responding, giving up!!!"), 1u);
    // The state is only advanced after a successful start. It still reads gated here, so a later
    // ungate request is not mistaken for a repeat and will try again.
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_RBC_RB_CNTL), 0u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RBC_RB_CNTL), 0u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_MASTINT_EN) & 2, 0u);
  });
}

// Three checks read the same status register with different strictness. The stop wait rejects 6,
// wait_for_idle accepts it, and is_idle, on which clock gating depends, rejects it.
TEST(Vcn25, spg_stop_of_a_busy_vcpu_times_out_and_busy_blocks_refuse_clock_gating) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::vcn_up(adev), 0);
    cb.vpoke(adev, 0, vcn25_mmUVD_STATUS, 6);
    EXPECT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_GATE), -ETIMEDOUT);
    // A stop that timed out must leave the state ungated, otherwise the next gate request would be
    // taken as already done.
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_UNGATE));
    EXPECT_EQ(cb.lines("[drm] Register(0) [mmUVD_STATUS] failed to reach value 0x00000002 != 0x00000006"), 1u)
        << cb.log();
    // The wait looks at bit 1 only; idleness needs the value 2 exactly.
    EXPECT_FALSE(vcn_v2_5_is_idle(adev));
    EXPECT_EQ(vcn_v2_5_wait_for_idle(adev), 0);
    // Clock gating asks for exact idleness, so the value 6 that satisfied wait_for_idle still
    // gives -EBUSY here.
    EXPECT_EQ(vcn_v2_5_set_clockgating_state(adev, DOV_CG_STATE_GATE), -EBUSY);
    cb.vpoke(adev, 0, vcn25_mmUVD_STATUS, 2);
    // Instance 0 is now fine and instance 1 has bit 1 clear, so the timeout can only come from the
    // second pass of the loop, as the Register(1) in the message confirms.
    cb.vpoke(adev, 1, vcn25_mmUVD_STATUS, 0);
    EXPECT_EQ(vcn_v2_5_wait_for_idle(adev), -ETIMEDOUT);
    EXPECT_EQ(cb.lines("[drm] Register(1) [mmUVD_STATUS] failed to reach value 0x00000002 != 0x00000000"), 1u);
    cb.vpoke(adev, 1, vcn25_mmUVD_STATUS, 2);
    EXPECT_TRUE(vcn_v2_5_is_idle(adev));
    EXPECT_EQ(vcn_v2_5_set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
  });
}

// Enable and disable run one after the other, so after_disable starts from the enable's result,
// not from before. Only early init is needed because both programs work on registers alone.
TEST(Vcn25, clock_gating_programs_follow_medium_grain_gating) {
  struct Case {
    bool mgcg;
    // Without MGCG, enable leaves bit 0 as it was (1 gives 0x3FFFF905, 0 gives 0x3FFFF904) and
    // disable clears it; with MGCG both set it. In the last row bit 30 survives both programs
    // while bit 31 survives enable but not disable: 0xFFFFF904 becomes 0x40000104.
    u32 before, after_enable, after_disable;
  } cases[] = {
      {false, 1, 0x3FFFF905, 0x104},
      {false, 0, 0x3FFFF904, 0x104},
      {true, 0, 0x3FFFF905, 0x105},
      {false, 0xC0000000, 0xFFFFF904, 0x40000104},
  };
  for (const Case& c : cases) {
    vcn25t::Opts o;
    o.cg_flags = c.mgcg ? DOV_CG_SUPPORT_VCN_MGCG : 0;
    DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
      for (u32 i = 0; i < 2; ++i) cb.vpoke(adev, i, vcn25_mmUVD_CGC_CTRL, c.before);
      vcn_v2_5_enable_clock_gating(adev);
      for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_CGC_CTRL), c.after_enable) << i;
        EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_SUVD_CGC_CTRL) & 0x3FF, 0x3FFu);
      }
      // Gate bits 0-18 and 20 are cleared; a gate the hardware keeps (bit
      // 19 here) is reported by the wait and the program goes on.
      for (u32 i = 0; i < 2; ++i) cb.vpoke(adev, i, vcn25_mmUVD_CGC_GATE, 0x001FFFFF);
      // Instance 0 starts with bits 0 to 20 set and keeps bit 19, so 0x80000 remains and its wait
      // reports. Instance 1 starts without bit 19, reaches 0 and logs nothing. The loop must reach
      // instance 1 even though instance 0's wait failed.
      cb.vpoke(adev, 1, vcn25_mmUVD_CGC_GATE, 0x0017FFFF);
      vcn_v2_5_disable_clock_gating(adev);
      for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_CGC_CTRL), c.after_disable) << i;
        EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_SUVD_CGC_CTRL) & 0x3FF, 0u);
        EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_SUVD_CGC_GATE) & 0x1FEFFFF, 0x1FEFFFFu);
      }
      EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_CGC_GATE), 0x80000u);
      EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_CGC_GATE), 0u);
      EXPECT_EQ(cb.lines("[drm] Register(0) [mmUVD_CGC_GATE] failed to reach value 0x00000000 != 0x00080000"), 1u)
          << cb.log();
      EXPECT_EQ(cb.lines("[drm] Register(1) [mmUVD_CGC_GATE]"), 0u);
    });
  }
}

// start_dpg_mode is called directly so that the loading mode and the indirect flag can be combined
// freely. Indirect starts collect register and value pairs in a memory table, while direct starts
// send each pair through the instance's write port.
TEST(Vcn25, dpg_start_writes_34_records_per_instance_by_loading_mode) {
  struct Case {
    const char* name;
    bool psp;
    bool indirect;
  } cases[] = {{"psp_indirect", true, true}, {"psp_direct", true, false}, {"direct_indirect", false, true}};
  for (const Case& c : cases) {
    vcn25t::Opts o;
    o.pg_flags = v25::kDpg;
    o.load_type = ZEDUVE_FW_LOAD_PSP;   // the SRAM tables exist
    DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
      ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
      ASSERT_TRUE(adev->vcn.indirect_sram);
      // The switch must come after sw_init: the tables are created while the load type is PSP, and
      // only the later start should see direct loading.
      if (!c.psp) adev->firmware.load_type = ZEDUVE_FW_LOAD_DIRECT;
      for (u32 id : {u32(ZEDUVE_UCODE_ID_VCN), u32(ZEDUVE_UCODE_ID_VCN1)}) {
        // Each entry gets its own address, 0x100000 for the first and 0x200000 for the second, so
        // that an instance 1 start using the first entry's address would show up in the expected
        // records.
        adev->firmware.ucode[id].tmr_mc_addr_lo = 0x100000 * (id - ZEDUVE_UCODE_ID_VCN + 1);
        adev->firmware.ucode[id].tmr_mc_addr_hi = 0x12;
      }
      for (u32 i = 0; i < 2; ++i) ASSERT_EQ(vcn_v2_5_start_dpg_mode(adev, int(i), c.indirect), 0);
      zeduve_vcn_inst& in = adev->vcn.inst[1];
      const u32 fw = (static_cast<u32>(adev->vcn.fw->size) + 4 + 4095) & ~4095u;
      const u64 a = in.gpu_addr;
      // With PSP the image lives outside this buffer, so window 1 starts at the buffer's first
      // byte; with direct loading it follows the image window.
      const u64 stack = a + (c.psp ? 0 : fw);
      // The order is part of the contract. Record 5 sets the VCPU control with the reset bit
      // (0x1FF00200), the following records configure memory windows and the rest, record 33
      // releases the reset (0xFF00200), and record 34 enables interrupts. Moving the release
      // earlier would let the VCPU run before its windows are set.
      std::vector<u32> want_vals = {
          0x104, 0, 1, 0, 0x1FF00200, 0, 0x307308, 0x10, 0x40C2040, 0x40C2040, 0x88,
          c.psp ? (c.indirect ? 0u : 0x200000u) : u32(a), c.psp ? (c.indirect ? 0u : 0x12u) : u32(a >> 32),
          c.psp ? 0u : 0x20u, c.indirect ? 0 : fw, c.indirect ? 0 : u32(stack), c.indirect ? 0 : u32(stack >> 32), 0,
          0x20000, u32(stack + 0x20000), u32((stack + 0x20000) >> 32), 0, 0x80000, u32(in.fw_shared_gpu_addr),
          u32(in.fw_shared_gpu_addr >> 32), 0, 0x1000, adev->gfx.config.gb_addr_config, 0x10, 3, 0, 0, 0xFF00200, 2};
      ASSERT_EQ(want_vals.size(), 34u);
      // This list runs parallel to want_vals and is matched by position, not by register, because
      // VCPU_CNTL and MASTINT_EN each occur twice with different values. An inserted record must
      // be added to both lists at the same place.
      static const u32 regs34[34] = {
          vcn25_mmUVD_CGC_CTRL, vcn25_mmUVD_CGC_GATE, vcn25_mmUVD_SUVD_CGC_GATE, vcn25_mmUVD_SUVD_CGC_CTRL,
          vcn25_mmUVD_VCPU_CNTL, vcn25_mmUVD_MASTINT_EN, vcn25_mmUVD_LMI_CTRL, vcn25_mmUVD_MPC_CNTL,
          vcn25_mmUVD_MPC_SET_MUXA0, vcn25_mmUVD_MPC_SET_MUXB0, vcn25_mmUVD_MPC_SET_MUX,
          vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW, vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_HIGH,
          vcn25_mmUVD_VCPU_CACHE_OFFSET0, vcn25_mmUVD_VCPU_CACHE_SIZE0, vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_LOW,
          vcn25_mmUVD_LMI_VCPU_CACHE1_64BIT_BAR_HIGH, vcn25_mmUVD_VCPU_CACHE_OFFSET1, vcn25_mmUVD_VCPU_CACHE_SIZE1,
          vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_LOW, vcn25_mmUVD_LMI_VCPU_CACHE2_64BIT_BAR_HIGH,
          vcn25_mmUVD_VCPU_CACHE_OFFSET2, vcn25_mmUVD_VCPU_CACHE_SIZE2, vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_LOW,
          vcn25_mmUVD_LMI_VCPU_NC0_64BIT_BAR_HIGH, vcn25_mmUVD_VCPU_NONCACHE_OFFSET0,
          vcn25_mmUVD_VCPU_NONCACHE_SIZE0, vcn25_mmUVD_GFX8_ADDR_CONFIG, vcn25_mmUVD_REG_XX_MASK,
          vcn25_mmUVD_RBC_XX_IB_REG_CHECK, vcn25_mmUVD_LMI_CTRL2, vcn25_mmUVD_RB_ARB_CTRL, vcn25_mmUVD_VCPU_CNTL,
          vcn25_mmUVD_MASTINT_EN};
      if (c.indirect) {
        // 34 records, 272 bytes in instance 1's own table, the register
        // numbers from instance 0's space.
        EXPECT_EQ(zeduve_vcn_dpg_sram_bytes(adev, 1), 272u) << c.name;
        const u32* t = static_cast<const u32*>(in.dpg_sram_cpu_addr);
        for (u32 k = 0; k < 34; ++k) {
          // Each record is two dwords, register then value, so record k sits at 2k and 34 records
          // take 34 * 8 = 272 bytes. The register index is multiplied by 4 to make a byte offset
          // before it is converted to the internal number.
          EXPECT_EQ(t[2 * k], zeduve_vcn_dpg_internal_reg(4 * DualBoard::reg(adev, 0, 1, regs34[k])))
              << c.name << " record " << k + 1;
          EXPECT_EQ(t[2 * k + 1], want_vals[k]) << c.name << " record " << k + 1;
        }
      } else {
        // The last record went through instance 1's write port.
        EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_DPG_LMA_CTL),
                  (zeduve_vcn_dpg_internal_reg(4 * DualBoard::reg(adev, 0, 1, vcn25_mmUVD_MASTINT_EN)) << 16) | 1);
        // Record 34 carries the value 2. Finding it in both instances' data registers shows that
        // each start used its own port to the end.
        EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_DPG_LMA_DATA), 2u);
        EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_DPG_LMA_DATA), 2u);
      }
      // The direct writes: PG mode and enable, the decode ring, scratch 2.
      EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_POWER_STATUS) & 0x80000107, 0x105u);
      EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RBC_RB_CNTL), vcn_v2_5_rb_cntl(in.ring_dec()->ring_size));
      EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_LMI_RBC_RB_64BIT_BAR_LOW), u32(in.ring_dec()->gpu_addr));
      EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RBC_RB_RPTR_ADDR), u32(in.ring_dec()->gpu_addr >> 32) >> 2);
      EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_SIZE), 0u);   // encode rings wait for the pause
    });
  }
}

// Only instance 1 is paused at first, which lets instance 0 show that its state and ring registers
// are left alone and then serve for the failing wait.
TEST(Vcn25, dpg_pause_reprograms_both_encode_rings_and_unpause_clears_the_request) {
  vcn25t::Opts o;
  o.pg_flags = v25::kDpg;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    EXPECT_EQ(adev->vcn.pause_dpg_mode, &vcn_v2_5_pause_dpg_mode);
    ASSERT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[1];
    // Registers and software pointers are made nonzero and equal, so that the zeros read after the
    // pause prove a reset. This differs from the SPG start, where the encode ring continues from
    // its saved pointer.
    cb.vpoke(adev, 1, vcn25_mmUVD_RB_RPTR, 0x33);
    cb.vpoke(adev, 1, vcn25_mmUVD_RB_RPTR2, 0x44);
    in.ring_enc(0)->wptr = 0x33;
    in.ring_enc(1)->wptr = 0x44;
    dpg_pause_state st{VCN_DPG_STATE__PAUSE, 0};
    EXPECT_EQ(vcn_v2_5_pause_dpg_mode(adev, 1, &st), 0);
    EXPECT_EQ(in.pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE));
    for (u32 k = 0; k < 2; ++k) EXPECT_EQ(in.ring_enc(k)->wptr, 0u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_RPTR), 0u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_WPTR2), 0u);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_BASE_LO2), u32(in.ring_enc(1)->gpu_addr));
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_SIZE), in.ring_enc(0)->ring_size / 4);
    // Request and acknowledge share this mask, so 0xC means that the pause was both asked for and
    // granted.
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_DPG_PAUSE) & 0xC, 0xCu);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_POWER_STATUS) & 0x80000000, 0u);
    EXPECT_EQ(in.fw_shared()->multi_queue.encode_lowlatency_queue_mode, 0u);
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_RB_SIZE), 0u);   // instance 0 untouched
    // The paused encode ring runs.
    EXPECT_EQ(in.ring_enc(0)->funcs->test_ring(in.ring_enc(0)), 0);
    // Unpausing clears request and acknowledge.
    st.fw_based = VCN_DPG_STATE__UNPAUSE;
    EXPECT_EQ(vcn_v2_5_pause_dpg_mode(adev, 1, &st), 0);
    EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_DPG_PAUSE) & 0xC, 0u);
    EXPECT_TRUE(cb.board.lines_with("failed to reach").empty()) << cb.log();
    // A request equal to the state touches nothing.
    const u64 writes = cb.board.gpu->register_writes();
    // The request is compared with the recorded pause_state, so repeating it causes no writes.
    // Callers can therefore ask for a state without checking the current one.
    EXPECT_EQ(vcn_v2_5_pause_dpg_mode(adev, 1, &st), 0);
    EXPECT_EQ(cb.board.gpu->register_writes(), writes);
    // A power status that never reaches 1: one warning, no request, state recorded.
    cb.vpoke(adev, 0, vcn25_mmUVD_POWER_STATUS, 0);
    // The value 0x10 is a marker: if the pause program wrote its request despite the failed wait,
    // the register would no longer read exactly 0x10.
    cb.vpoke(adev, 0, vcn25_mmUVD_DPG_PAUSE, 0x10);
    st.fw_based = VCN_DPG_STATE__PAUSE;
    // The failed wait is not passed on to the caller: the call returns 0 and the new state is
    // recorded, so the log line is the only sign of it.
    EXPECT_EQ(vcn_v2_5_pause_dpg_mode(adev, 0, &st), 0);
    EXPECT_EQ(cb.lines("[drm] Register(0) [mmUVD_POWER_STATUS] failed to reach value 0x00000001 != 0x00000000"), 1u)
        << cb.log();
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_DPG_PAUSE), 0x10u);
    EXPECT_EQ(adev->vcn.inst[0].pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE));
    EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_RB_SIZE), 0u);
  });
}

// This is the same bring-up as in the SPG tests, but the encode rings only get programmed when a
// pause is requested, which their ring tests do. The idle work then has to undo the pause before
// it gates the block.
TEST(Vcn25, dpg_block_comes_up_through_the_pause_and_stops_leaving_dpg_mode) {
  vcn25t::Opts o;
  o.pg_flags = v25::kDpg;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::vcn_up(adev), 0) << cb.log();
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under DPG Mode)."), 1u);
    for (u32 i = 0; i < 2; ++i) {
      // The encode ring tests paused the instance, which programmed its rings.
      EXPECT_EQ(adev->vcn.inst[i].pause_state.fw_based, u32(VCN_DPG_STATE__PAUSE)) << i;
      // Bit 2 marks DPG mode. The start sets it and the stop has to clear it, which is checked
      // again after the idle period.
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_POWER_STATUS) & 4, 4u);
    }
    // A second later the idle work unpauses both instances (no encode
    // work is left) and gates the block: the DPG stop leaves DPG mode.
    msleep(1100);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(adev->vcn.inst[i].pause_state.fw_based, u32(VCN_DPG_STATE__UNPAUSE)) << i;
      EXPECT_EQ(cb.vpeek(adev, i, vcn25_mmUVD_POWER_STATUS) & 4, 0u) << i;
    }
    EXPECT_TRUE(cb.board.lines_with("failed to reach").empty()) << cb.log();
    // Hardware fini of a DPG block stops it again (it is gated: nothing to do).
    EXPECT_EQ(vcn_v2_5_hw_fini(adev), 0);
    EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
  });
}

// On a virtual function the driver does not program the engines itself: it writes one table
// describing both instances and hands it to the scheduler. The test decodes that table dword by
// dword, once for each firmware loading mode.
TEST(Vcn25, on_a_virtual_function_the_scheduler_starts_both_instances_from_one_table) {
  struct Case {
    u32 load_type;
  } cases[] = {{ZEDUVE_FW_LOAD_DIRECT}, {ZEDUVE_FW_LOAD_PSP}};
  for (const Case& c : cases) {
    vcn25t::Opts o;
    o.vf = true;
    // The same mask makes early init fail with -ENOENT on a physical function, so a successful
    // early init here shows that it was ignored.
    o.harvest = 3;   // the fuses are not read on a virtual function
    o.load_type = c.load_type;
    DualBoard cb(o);
    cb.run([&](zeduve_device* adev) {
      const bool psp = c.load_type == ZEDUVE_FW_LOAD_PSP;
      ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
      ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
      EXPECT_EQ(adev->vcn.num_enc_rings, 1u);
      EXPECT_EQ(adev->vcn.harvest_config, 0u);
      EXPECT_EQ(adev->vcn.inst[1].irq.num_types, 2u);
      EXPECT_EQ(v25::registered(adev, vcn25_irq_client[1], 120), nullptr);
      // Without the RLC's hooks a virtual function's register writes are plain.
      zeduve_ring* enc1 = adev->vcn.inst[1].ring_enc(0);
      // The doorbell is switched off so that the pointer is written to the register, and switched
      // back on before hw_init, which needs the rings in their normal mode.
      enc1->use_doorbell = false;
      enc1->wptr = 0x24;
      enc1->funcs->set_wptr(enc1);
      EXPECT_EQ(cb.vpeek(adev, 1, vcn25_mmUVD_RB_WPTR), 0x24u);
      enc1->use_doorbell = true;
      // And so are its reads.
      zeduve_device_wreg(adev, DualBoard::reg(adev, 1, 1, vcn25_mmUVD_RB_RPTR), 0x31, 0);
      EXPECT_EQ(enc1->funcs->get_rptr(enc1), 0x31u);
      const u32 base = v25::base_doorbell(adev);
      for (u32 i = 0; i < 2; ++i) {
        // Doorbells are packed here: each instance has two rings and takes two slots, so instance
        // 1 uses base + 2 and base + 3 instead of the base + 8 onwards of a physical function.
        EXPECT_EQ(adev->vcn.inst[i].ring_dec()->doorbell_index, base + 2 * i);
        EXPECT_EQ(adev->vcn.inst[i].ring_enc(0)->doorbell_index, base + 2 * i + 1);
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN + i].tmr_mc_addr_lo = 0xA000 + i;
        adev->firmware.ucode[ZEDUVE_UCODE_ID_VCN + i].tmr_mc_addr_hi = 0;
      }
      // A stale write pointer is left on purpose, so that the zero checked after hw_init shows the
      // start reset it.
      adev->vcn.inst[0].ring_dec()->wptr = 0x20;
      ASSERT_EQ(vcn_v2_5_hw_init(adev), 0) << cb.log();
      EXPECT_EQ(cb.model->mmsch_starts(), 1u);
      const u32* t = static_cast<const u32*>(adev->virt.mm_table_cpu_addr);
      EXPECT_EQ(t[0], 1u);
      // The total counts dwords: 8 for the header plus 40 for each of the two instances. The
      // header then gives each instance an offset and a size, 8 and 40 for the first, 48 and 40
      // for the second.
      EXPECT_EQ(t[1], 88u);
      EXPECT_EQ((std::vector<u32>{t[2], t[3], t[4], t[5], t[6], t[7]}), (std::vector<u32>{0, 8, 40, 0, 48, 40}));
      // The scheduler is told the same total as the table's own header, 88 dwords, so a change to
      // the number of entries has to reach both places.
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_CTX_SIZE), 88u);
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_CTX_ADDR_LO), u32(adev->virt.mm_table_gpu_addr));
      EXPECT_EQ(cb.peek(adev, 0, 0, vcn25_mmMMSCH_VF_VMID) & 0x1F, 0u);
      for (u32 i = 0; i < 2; ++i) {
        const u32* e = t + 8 + 40 * i;
        zeduve_vcn_inst& in = adev->vcn.inst[i];
        // An entry begins with its type in the top four bits and the register number below. Type 3
        // takes three dwords and type 0 takes two, so 3 + 18 * 2 + 1 closing dword makes 40. The
        // register is that of instance i itself, unlike in the DPG table.
        auto hdr = [&](u32 type, u32 off) { return type << 28 | DualBoard::reg(adev, i, 1, off); };
        EXPECT_EQ(e[0], hdr(3, vcn25_mmUVD_STATUS));
        EXPECT_EQ(e[1], 4u);
        EXPECT_EQ(e[2], 0xFFFFFFFBu);
        EXPECT_EQ(e[3], hdr(0, vcn25_mmUVD_LMI_VCPU_CACHE_64BIT_BAR_LOW));
        // The image address comes from the firmware entry with PSP and from the instance's buffer
        // otherwise. The entries were given 0xA000 and 0xA001 so that swapped instances would be
        // noticed.
        EXPECT_EQ(e[4], psp ? 0xA000u + i : u32(in.gpu_addr));
        EXPECT_EQ(e[7], hdr(0, vcn25_mmUVD_VCPU_CACHE_OFFSET0));
        EXPECT_EQ(e[8], psp ? 0u : 0x20u);
        const u64 stack = in.gpu_addr + (psp ? 0 : vcn_v2_5_fw_window(adev));
        EXPECT_EQ(e[12], u32(stack));
        EXPECT_EQ(e[20], u32(stack + 0x20000));
        EXPECT_EQ(e[27], hdr(0, vcn25_mmUVD_RB_BASE_LO));
        EXPECT_EQ(e[28], u32(in.ring_enc(0)->gpu_addr));
        EXPECT_EQ(e[32], in.ring_enc(0)->ring_size / 4);
        EXPECT_EQ(e[34], u32(in.ring_dec()->gpu_addr));
        EXPECT_EQ(e[37], hdr(0, vcn25_mmUVD_RBC_RB_CNTL));
        EXPECT_EQ(e[38], vcn_v2_5_rb_cntl(in.ring_dec()->ring_size));
        EXPECT_EQ(e[39], 0xF0000000u);
        // The rings are ready without a test; the unused encode slots are not.
        EXPECT_TRUE(in.ring_dec()->sched.ready);
        EXPECT_TRUE(in.ring_enc(0)->sched.ready);
        EXPECT_FALSE(in.ring_enc(1)->sched.ready);
        EXPECT_EQ(in.ring_dec()->wptr, 0u);
      }
      EXPECT_EQ(cb.vpeek(adev, 0, vcn25_mmUVD_SCRATCH9), 0u);   // no ring test ran
      EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully(under SPG Mode)."), 1u);
      // Gating does nothing on a virtual function.
      const u64 writes = cb.board.gpu->register_writes();
      // The call succeeds without writing a register, and cur_state stays gated even though
      // ungating was requested, so on a virtual function that field says nothing about the
      // engines.
      EXPECT_EQ(vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_UNGATE), 0);
      EXPECT_EQ(vcn_v2_5_set_clockgating_state(adev, DOV_CG_STATE_GATE), 0);
      EXPECT_EQ(cb.board.gpu->register_writes(), writes);
      EXPECT_EQ(adev->vcn.cur_state, u32(DOV_PG_STATE_GATE));
      EXPECT_EQ(vcn_v2_5_sw_fini(adev), 0);
      EXPECT_EQ(adev->virt.mm_table_cpu_addr, nullptr);
    });
  }
}

// The scheduler never answers the mailbox. hw_init has to give up after a bounded number of polls,
// report the last response it read and return -EBUSY without printing the success line.
TEST(Vcn25, a_silent_scheduler_fails_hw_init_after_eleven_reads_but_marks_the_rings_ready) {
  vcn25t::Opts o;
  o.vf = true;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    cb.model->fault().mmsch_silent = true;
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    // Reads are counted from here so that mailbox accesses made during early and software init are
    // not included in the eleven.
    const u32 reads = cb.model->mailbox_reads();
    EXPECT_EQ(vcn_v2_5_hw_init(adev), -EBUSY);
    EXPECT_EQ(cb.model->mailbox_reads() - reads, 11u);
    EXPECT_EQ(cb.lines("zeduve: failed to init MMSCH, mmMMSCH_VF_MAILBOX_RESP = 0"), 1u) << cb.log();
    EXPECT_EQ(cb.lines("VCN decode and encode initialized successfully"), 0u);
    EXPECT_TRUE(adev->vcn.inst[1].ring_dec()->sched.ready);
  });
}

// The handler is always called with instance 1's source, even for interrupts of instance 0, so it
// has to choose the instance from the entry's client id: 14 is instance 1 and 16 is instance 0.
// Unknown ids are logged and still return 0.
TEST(Vcn25, trap_interrupts_pick_the_instance_by_client) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(DualBoard::vcn_up(adev), 0);
    zeduve_iv_entry e{};
    zeduve_irq_src* src = &adev->vcn.inst[1].irq;
    e.client_id = 15;
    e.src_id = 124;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled client id: 15"), 1u) << cb.log();
    e.client_id = 14;
    e.src_id = 121;
    // The message prints the data word in decimal, so 0x55 appears as 85.
    e.src_data[0] = 0x55;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_EQ(cb.lines("*ERROR* Unhandled interrupt: 121 85"), 1u);
    const struct {
      u32 client, src, inst;
      int enc;
    } cases[] = {{14, 124, 1, -1}, {14, 120, 1, 1}, {16, 119, 0, 0}, {16, 124, 0, -1}};
    for (const auto& c : cases) {
      zeduve_vcn_inst& in = adev->vcn.inst[c.inst];
      zeduve_ring* r = c.enc < 0 ? in.ring_dec() : in.ring_enc(c.enc);
      zeduve_vcn_inst& other = adev->vcn.inst[1 - c.inst];
      zeduve_ring* o2 = c.enc < 0 ? other.ring_dec() : other.ring_enc(c.enc);
      const u32 before = r->fence_drv.last_seq, other_before = o2->fence_drv.last_seq;
      // A finished fence is simulated on the expected ring and on its twin in the other instance.
      // Both have work to collect, so only the handler's choice decides whose last_seq moves.
      r->fence_drv.sync_seq += 1;
      *r->fence_drv.cpu_addr = r->fence_drv.sync_seq;
      o2->fence_drv.sync_seq += 1;
      *o2->fence_drv.cpu_addr = o2->fence_drv.sync_seq;
      e.client_id = c.client;
      e.src_id = c.src;
      EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
      EXPECT_EQ(r->fence_drv.last_seq, before + 1) << c.client << "/" << c.src;
      EXPECT_EQ(o2->fence_drv.last_seq, other_before) << c.client << "/" << c.src;
      // The twin's fence is collected by hand, because the same ring is used again later. Instance
      // 0's decode ring is the twin in the first case and the target in the last; without this
      // step its last_seq would jump by 2 there.
      zeduve_fence_process(o2);
    }
  });
}

TEST(Vcn25, ring_pointers_use_the_registers_of_the_ring_and_its_instance) {
  DualBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    zeduve_vcn_inst& in = adev->vcn.inst[1];
    struct Case {
      zeduve_ring* ring;
      u32 rptr, wptr;
    } cases[] = {{in.ring_dec(), vcn25_mmUVD_RBC_RB_RPTR, vcn25_mmUVD_RBC_RB_WPTR},
                 {in.ring_enc(0), vcn25_mmUVD_RB_RPTR, vcn25_mmUVD_RB_WPTR},
                 {in.ring_enc(1), vcn25_mmUVD_RB_RPTR2, vcn25_mmUVD_RB_WPTR2}};
    // The test moves write pointers over rings it never filled with commands, so the model's rings
    // are stalled beforehand.
    cb.model->fault().rings_stalled = true;
    for (const Case& c : cases) {
      zeduve_device_wreg(adev, DualBoard::reg(adev, 1, 1, c.rptr), 0x123, 0);
      EXPECT_EQ(c.ring->funcs->get_rptr(c.ring), 0x123u) << c.ring->name;
      // Without a doorbell the write pointer goes to the register.
      c.ring->use_doorbell = false;
      // The pointer is 64 bits wide in software and the register takes the low half: 0x100000056
      // is stored as 0x56, and get_wptr then returns that shorter value.
      c.ring->wptr = 0x100000000ull | 0x56;
      c.ring->funcs->set_wptr(c.ring);
      EXPECT_EQ(cb.vpeek(adev, 1, c.wptr), 0x56u) << c.ring->name;
      EXPECT_EQ(cb.vpeek(adev, 0, c.wptr), 0u) << c.ring->name;
      EXPECT_EQ(c.ring->funcs->get_wptr(c.ring), 0x56u);
      // With one, the write-back slot holds it.
      c.ring->use_doorbell = true;
      c.ring->wptr = 0x78;
      c.ring->funcs->set_wptr(c.ring);
      // The slot is a dword index into the shared write-back area and belongs to this ring. In
      // doorbell mode get_wptr reads it instead of the register.
      EXPECT_EQ(adev->wb.wb[c.ring->wptr_offs], 0x78u);
      EXPECT_EQ(c.ring->funcs->get_wptr(c.ring), 0x78u);
      EXPECT_EQ(cb.vpeek(adev, 1, c.wptr), 0x78u) << c.ring->name;   // the model's doorbell moved it
    }
  });
}

// hw_fini stops the block only if the status register is nonzero. With status 0 the stop is
// skipped and cur_state keeps saying ungated, so the field alone does not tell whether hw_fini
// ran.
TEST(Vcn25, hw_fini_gates_an_spg_block_only_while_its_vcpu_status_is_set) {
  for (u32 status : {0u, 2u}) {
    DualBoard cb;
    cb.run([&](zeduve_device* adev) {
      ASSERT_EQ(DualBoard::vcn_up(adev), 0);
      for (u32 i = 0; i < 2; ++i) cb.vpoke(adev, i, vcn25_mmUVD_STATUS, status);
      EXPECT_EQ(vcn_v2_5_hw_fini(adev), 0);
      EXPECT_EQ(adev->vcn.cur_state, status ? u32(DOV_PG_STATE_GATE) : u32(DOV_PG_STATE_UNGATE)) << status;
    });
  }
}

// sw_init fails before any VCPU buffer exists, so fw_shared() yields nullptr. sw_fini has to check
// for that before clearing the shared page and still return 0.
TEST(Vcn25, software_fini_after_a_missing_firmware_touches_no_shared_page) {
  vcn25t::Opts o;
  o.firmware = false;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    EXPECT_EQ(vcn_v2_5_sw_init(adev), -ENOENT);
    EXPECT_EQ(cb.lines("zeduve: zeduve_vcn: Can't load firmware \"zeduve/vovudaru_vcn.bin\""), 1u) << cb.log();
    EXPECT_EQ(adev->vcn.inst[0].fw_shared(), nullptr);
    EXPECT_EQ(vcn_v2_5_sw_fini(adev), 0);
  });
}

// The table is freed between sw_init and the start, and sriov_start is called directly so that no
// other part of hw_init can affect the result. The check has to come before the mailbox is used:
// no start is seen and no read is counted.
TEST(Vcn25, the_scheduler_start_refuses_without_a_table) {
  vcn25t::Opts o;
  o.vf = true;
  DualBoard cb(o);
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vcn_v2_5_early_init(adev), 0);
    ASSERT_EQ(vcn_v2_5_sw_init(adev), 0);
    zeduve_virt_free_mm_table(adev);
    ASSERT_EQ(adev->virt.mm_table_cpu_addr, nullptr);
    const u32 reads = cb.model->mailbox_reads();
    EXPECT_EQ(vcn_v2_5_sriov_start(adev), -EINVAL);
    EXPECT_EQ(cb.model->mmsch_starts(), 0u);
    EXPECT_EQ(cb.model->mailbox_reads(), reads);
  });
}
