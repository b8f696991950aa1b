// The VCE blocks driven directly on a bare device: VCE 2.0's start and
// gating, VCE 3.x's harvest configuration, VCE 4.0's packets, cache windows
// and MMSCH list on a virtual function, and the interrupt handlers.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vce.h"
#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/slab.h"
#include "tests/codec/uvd_fixture.h"

namespace {

using namespace ct;
namespace vr = orv::regs::vce;
namespace v4 = orv::regs::vce::v4;

// Set by the test before the call under test. The smc_rreg hook is a plain function with no
// captures, so a row's fuse value can only reach it through a global.
u32 g_fuse;
// Answers both fuse addresses with the same value, so a row sets one number whichever address its
// chip reads. A read of another SMC address fails the test.
u32 fuse_rd(zeduve_device*, u32 r) {
  if (r == vr::ixVCE_HARVEST_FUSE || r == vr::ixVCE_HARVEST_FUSE_APU) return g_fuse;
  ADD_FAILURE() << "SMC read of " << std::hex << r;
  return 0;
}

// A device with VCE rings and a VCPU buffer; VCE 4.0's registers at base 0x8000.
struct VceDev {
  OnMachine om;
  BareDevice dev;
  zeduve_vce_rings rings = {};
  std::vector<u32> table = std::vector<u32>(MMSCH_TABLE_DWORDS);
  // reg_offset keeps a pointer to this array, so it has to live as long as the device is used.
  // Segment 0 is 0x8000 and the other seven are 0.
  u32 vce_base[8] = {0x8000};
  explicit VceDev(u32 chip) : dev(chip) {
    dev->vce.rings = &rings;
    // The low 8 bits are zero, so a BAR register taking the address shifted right by 8 holds
    // 0xAB123456 with nothing lost.
    dev->vce.gpu_addr = 0x000000AB12345600ull;
    dev->reg_offset[VCE_HWIP][0] = vce_base;
    // Each ring gets its own low address and a nonzero high half, so a swapped ring or a dropped
    // half shows up. Ring 1 is at 0x1000010000: low 0x10000, high 0x10. The size of 2048 bytes
    // reads back from the size registers as 512 dwords.
    for (u32 i = 0; i < 3; ++i) {
      rings.ring[i].adev = dev.get();
      rings.ring[i].me = i;
      rings.ring[i].ring_size = 2048;
      rings.ring[i].gpu_addr = 0x0000001000000000ull + i * 0x10000;
    }
    dev->virt.mm_table_cpu_addr = table.data();
    dev->virt.mm_table_gpu_addr = 0x0000008000100000ull;
  }
  // This body runs before the members are destroyed, and rings, declared after dev, goes before
  // dev does. Clearing the pointer keeps the dying device from seeing dead rings, or an array that
  // a test has already passed to kfree.
  ~VceDev() { dev->vce.rings = nullptr; }
  zeduve_device* operator->() { return dev.get(); }
  // A VCE 4.0 register by its offset from the block's base: offset 4 is register 0x8004. The VCE
  // 2.0 tests use dev.reg with the register number as it is.
  u32& r4(u32 off) { return dev.reg(vce_base[0] + off); }
  // The header lies over the first dwords of the table. The vector starts out zeroed, so until a
  // test fills it in, the header names no UVD or VCE list.
  mmsch_v1_0_init_header& hdr() { return *reinterpret_cast<mmsch_v1_0_init_header*>(table.data()); }
};

// Counts every place where part begins. The search resumes one character after each hit, so
// overlapping matches count too: "aa" is found twice in "aaa".
size_t count(const std::string& log, const std::string& part) {
  size_t n = 0;
  for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
  return n;
}

// --- VCE 2.0 --------------------------------------------------------------------------------

TEST(VceV20, StartEndsAfterTheResetWaitWhenTheFirmwareIsAlreadyLoaded) {
  VceDev d(CHIP_ZUVADIV);
  // Bit 1 stands for loaded firmware. Setting it beforehand lets the wait for the firmware succeed
  // without a retry, so the time measured is that of the fixed waits.
  d.dev.reg(vr::mmVCE_STATUS) = 2;
  // 99 is a value the function is not expected to return, so a call that never ran cannot pass for
  // success.
  int ret = 99;
  u64 took = 0;
  const std::string log = d.om.run([&] {
    const u64 t0 = d.om.m.now_ns();
    ret = vce_v2_0_start(d.dev.get());
    took = d.om.m.now_ns() - t0;
  });
  EXPECT_EQ(ret, 0);
  // The machine's clock counts nanoseconds: the start has to take at least 100 ms and less than
  // 110 ms. The upper bound catches an additional retry or a second long wait.
  EXPECT_GE(took, 100000000u);
  EXPECT_LT(took, 110000000u);
  EXPECT_FALSE(has(log, "not responding")) << log;
  EXPECT_EQ(d.dev.reg(vr::mmVCE_STATUS), 2u);   // bit 0 cleared at the end
  EXPECT_EQ(d.dev.reg(vr::mmVCE_RB_SIZE), 512u);
  EXPECT_EQ(d.dev.reg(vr::mmVCE_RB_BASE_HI2), 0x10u);
  EXPECT_EQ(d.dev.reg(vr::mmVCE_LMI_VCPU_CACHE_40BIT_BAR), 0xAB123456u);
}

TEST(VceV20, FirmwareThatNeverLoadsGivesUpAfterTenAttempts) {
  // STATUS is not preset here, so the loaded bit never appears and each attempt runs out.
  VceDev d(CHIP_ZUVADIV);
  int ret = 0;
  const std::string log = d.om.run([&] { ret = vce_v2_0_start(d.dev.get()); });
  EXPECT_EQ(ret, -ETIMEDOUT);
  EXPECT_EQ(count(log, "VCE not responding, trying to reset the ECPU!!!"), 10u);
  EXPECT_EQ(count(log, "VCE not responding, giving up!!!"), 1u);
  // Giving up has to clean up as well: the busy bit is dropped and the ECPU reset bit is not left
  // set.
  EXPECT_EQ(d.dev.reg(vr::mmVCE_STATUS) & 1, 0u);
  EXPECT_EQ(d.dev.reg(vr::mmVCE_SOFT_RESET) & 1, 0u);
}

TEST(VceV20, GatingWithoutTheMediumGrainFlagForcesTheOverrideAndSoftwareModeOff) {
  {
  VceDev d(CHIP_ZUVADIV);
  // The two registers start from opposite values so that both directions show. From all ones,
  // clearing 0xE70000 leaves 0xFF18FFFF; from zero, setting bits 2 to 9 gives 0x3FC.
  d.dev.reg(vr::mmVCE_CLOCK_GATING_B) = 0xFFFFFFFF;
  d.dev.reg(vr::mmVCE_UENC_REG_CLOCK_GATING) = 0;
  // Gating is asked for, but cg_flags lacks the medium-grain flag, so the call has to take the
  // "off" path in spite of its arguments.
  d.om.run([&] { vce_v2_0_enable_mgcg(d.dev.get(), true, true); });
  EXPECT_EQ(d.dev.reg(vr::mmVCE_CGTT_CLK_OVERRIDE), 7u);
  EXPECT_EQ(d.dev.reg(vr::mmVCE_CLOCK_GATING_B), 0xFF18FFFFu);   // the "off" pattern, not 0xe70000 added
  EXPECT_EQ(d.dev.reg(vr::mmVCE_UENC_REG_CLOCK_GATING), 0x3FCu);
  }
  // With the flag the override is released.
  VceDev g(CHIP_ZUVADIV);
  g->cg_flags = ZEDUVE_CG_SUPPORT_VCE_MGCG;
  // Starts with the override forced, so that the 0 expected below can only come from the call
  // releasing it.
  g.dev.reg(vr::mmVCE_CGTT_CLK_OVERRIDE) = 7;
  g.om.run([&] { vce_v2_0_enable_mgcg(g.dev.get(), true, true); });
  EXPECT_EQ(g.dev.reg(vr::mmVCE_CGTT_CLK_OVERRIDE), 0u);
}

// --- VCE 3.x --------------------------------------------------------------------------------

TEST(VceV3, HarvestConfigurationByChipAndFuse) {
  struct Row {
    u32 chip;
    bool apu;
    u32 fuse_reg_value;
    // A mask of absent instances: bit 0 for instance 0, bit 1 for instance 1. A nonzero two-bit
    // fuse field is returned as it is, for example (3u << 1) >> 1 = 3. A field of 0 depends on the
    // chip: 0 for CHIP_ZOZEDEZ, but 2 for CHIP_DEDUZUV11 and CHIP_ZOROV.
    u32 want;
  };
  const Row rows[] = {
      {CHIP_DUVA, false, 0, 2},                 // fixed, no fuse read
      {CHIP_RERADO, false, 0, 2},
      {CHIP_ZOZEDEZ, false, 0, 0},              // both present
      {CHIP_ZOZEDEZ, false, 1u << 1, 1},        // instance 0 fused off
      {CHIP_ZOZEDEZ, false, 3u << 1, 3},        // both: the block is absent
      {CHIP_DEDUZUV11, false, 0, 2},            // fuse 0: instance 1 absent
      {CHIP_ZOROV, true, 0, 2},
      {CHIP_ZOROV, true, 1u << 27, 1},          // an APU's fuse bits 27-28
  };
  for (const Row& row : rows) {
    BareDevice dev(row.chip);
    dev->flags = row.apu ? ZEDUVE_IS_APU : 0;
    g_fuse = row.fuse_reg_value;
    // The fixed chips get a hook that fails the test when called, which proves that their answer
    // comes from the chip type alone.
    dev->smc_rreg = row.chip == CHIP_DUVA || row.chip == CHIP_RERADO
                        ? [](zeduve_device*, u32) -> u32 {
                            ADD_FAILURE() << "fuse read on a fixed chip";
                            return 0;
                          }
                        : fuse_rd;
    EXPECT_EQ(vce_v3_0_get_harvest_config(dev.get()), row.want) << row.chip << " " << row.fuse_reg_value;
  }
}

TEST(VceV3, EarlyInitOfAFullyHarvestedBlockIsAbsentAndRingModeFollowsTheChip) {
  struct Row {
    u32 chip;
    u32 fuse;
    int ret;
    const zeduve_ring_funcs* funcs;
  };
  const Row rows[] = {{CHIP_ZOZEDEZ, 3u << 1, -ENOENT, nullptr},
                      {CHIP_ZOZEDEZ, 0, 0, &vce_v3_0_ring_phys_funcs},
                      {CHIP_RERADO, 0, 0, &vce_v3_0_ring_vm_funcs}};
  for (const Row& row : rows) {
    VceDev d(row.chip);
    // early_init allocates its own ring array, so the fixture's is detached first. The new one
    // comes from the kernel allocator and is given back with kfree at the end of the row.
    d->vce.rings = nullptr;
    d->smc_rreg = fuse_rd;
    g_fuse = row.fuse;
    int ret = 99;
    const std::string log = d.om.run([&] { ret = vce_v3_0_early_init(d.dev.get()); });
    EXPECT_EQ(ret, row.ret) << row.chip;
    // The fully harvested row stops here, since the checks below read through the ring array.
    if (ret) continue;
    EXPECT_EQ(d->vce.num_rings, 3u);
    // The last ring is the one checked, which shows that the setup went through all three.
    EXPECT_EQ(d->vce.rings->ring[2].funcs, row.funcs);
    EXPECT_EQ(d->vce.rings->ring[2].me, 2u);
    EXPECT_TRUE(has(log, row.chip == CHIP_RERADO ? "VCE enabled in VM mode" : "VCE enabled in physical mode"));
    d.om.run([&] { kfree(d->vce.rings); });
  }
}

// --- the interrupt handlers -----------------------------------------------------------------

TEST(VceIrq, DataWordsPastTheRingsAreUnhandled) {
  struct Row {
    const zeduve_ip_block_version* block;
    u32 chip;
    u32 data;
  };
  // Each data word is the first one past the block's rings: VCE 2.0 has rings 0 and 1, the later
  // two have rings 0 to 2.
  const Row rows[] = {{&vce_v2_0_ip_block, CHIP_ZUVADIV, 2},
                      {&vce_v3_0_ip_block, CHIP_DUVA, 3},
                      {&vce_v4_0_ip_block, CHIP_ZEDA10, 3}};
  for (const Row& row : rows) {
    VceDev d(row.chip);
    d->vce.rings = nullptr;
    std::string log = d.om.run([&] { ASSERT_EQ(row.block->funcs->early_init(d.dev.get()), 0); });
    // An ASSERT inside the lambda leaves only the lambda, so the result of early_init is checked
    // again here before the pointer is used.
    ASSERT_NE(d->vce.rings, nullptr);
    zeduve_iv_entry e = {};
    e.src_id = 167;
    e.src_data[0] = row.data;
    // The handler returns 0 for an unknown data word too, so the log line is the only sign that it
    // was not handled.
    log = d.om.run([&] { EXPECT_EQ(d->vce.rings->irq.funcs->process(d.dev.get(), &d->vce.rings->irq, &e), 0); });
    EXPECT_TRUE(has(log, "Unhandled interrupt: 167 " + std::to_string(row.data))) << row.block->funcs->name << log;
    d.om.run([&] { kfree(d->vce.rings); });
  }
}

TEST(VceIrq, V4InterruptEnableIsLeftAloneOnAVirtualFunction) {
  for (bool vf : {false, true}) {
    VceDev d(CHIP_ZEDA10);
    d->vce.rings = nullptr;
    d->virt.caps = vf ? ZEDUVE_SRIOV_CAPS_IS_VF : 0;
    // Bit 0 is set beforehand to show that the other bits survive. Enabling on bare metal adds bit
    // 3, 0x1 | 0x8 = 0x9, and disabling takes it back to 0x1; on a virtual function the register
    // stays at 0x1 throughout.
    d.r4(v4::SYS_INT_EN) = 0x1;
    d.om.run([&] {
      ASSERT_EQ(vce_v4_0_ip_block.funcs->early_init(d.dev.get()), 0);
      zeduve_irq_src* src = &d->vce.rings->irq;
      src->funcs->set(d.dev.get(), src, 0, 1);
    });
    EXPECT_EQ(d->vce.num_rings, vf ? 1u : 3u);
    EXPECT_EQ(d.r4(v4::SYS_INT_EN), vf ? 0x1u : 0x9u);
    d.om.run([&] { d->vce.rings->irq.funcs->set(d.dev.get(), &d->vce.rings->irq, 0, 0); });
    EXPECT_EQ(d.r4(v4::SYS_INT_EN), 0x1u);
    d.om.run([&] { kfree(d->vce.rings); });
  }
}

// --- VCE 4.0 packets and pointers ---------------------------------------------------------

TEST(VceV40Ring, Packets) {
  VceDev d(CHIP_ZEDA10);
  // Entry 1 is the hub that the ring functions name. With a stride of 2, the page table register
  // of VMID 3 is 0x1234 + 3 * 2 = 0x123A, and the packet carries it shifted left by 2 as 0x48E8.
  d->vmhub[1].ctx0_pt_base_lo = 0x1234;
  d->vmhub[1].ctx_addr_stride = 2;
  MemRing mr(d.dev.get(), &vce_v4_0_ring_vm_funcs);
  zeduve_ib ib = {};
  ib.gpu_addr = 0x0000000511223340ull;
  ib.length_dw = 64;
  const auto& f = vce_v4_0_ring_vm_funcs;
  std::string log = d.om.run([&] {
    f.emit_ib(&mr.ring, nullptr, &ib, 0);
    // The sequence number is wider than 32 bits, but with flags 0 only its low half, 5, goes into
    // the packet.
    f.emit_fence(&mr.ring, 0x0000000277778880ull, 0x100000005ull, 0);
    f.insert_end(&mr.ring);
    f.emit_wreg(&mr.ring, 0x40, 0xAA);
    f.emit_vm_flush(&mr.ring, 3, 0x0000000099999000ull);
  });
  const std::vector<u32> want = {0x102, 0, 0x11223340, 5, 64,          // IB, no job: VMID 0
                                 3, 0x77778880, 2, 5, 4,              // fence, trap
                                 1,                                   // end
                                 0x109, 0x100, 0xAA,                  // register write
                                 0x10A, (0x1234 + 3 * 2) << 2, 0xFFFFFFFF, 0x99999000};
  EXPECT_EQ(mr.written(), want);
  EXPECT_FALSE(has(log, "WARNING"));
  EXPECT_EQ(f.align_mask, 0x3Fu);
  EXPECT_EQ(f.vmhub, 1u);
  EXPECT_EQ(f.emit_frame_size, 45u);
  EXPECT_EQ(f.emit_ib_size, 5u);
  MemRing m2(d.dev.get(), &vce_v4_0_ring_vm_funcs);
  // A 64-bit fence is not supported on this ring: it logs a warning, yet still emits the full five
  // dwords.
  log = d.om.run([&] { f.emit_fence(&m2.ring, 0x1000, 1, ZEDUVE_FENCE_FLAG_64BIT); });
  EXPECT_TRUE(has(log, "WARNING: at drivers/gpu/drm/dov/zeduve/vce_v4_0:996")) << log;
  EXPECT_EQ(m2.written().size(), 5u);
}

TEST(VceV40Ring, WritePointerGoesToTheDoorbellSlotOrTheRegister) {
  VceDev d(CHIP_ZEDA10);
  std::vector<u32> wb(16, 0);
  d->wb.wb = wb.data();
  const u32 wptr_reg[3] = {v4::RB_WPTR, v4::RB_WPTR2, v4::RB_WPTR3};
  for (u32 i = 0; i < 3; ++i) {
    zeduve_ring& ring = d.rings.ring[i];
    ring.funcs = &vce_v4_0_ring_vm_funcs;
    ring.wptr = 0x40 + i;
    d.om.run([&] { ring.funcs->set_wptr(&ring); });
    EXPECT_EQ(d.r4(wptr_reg[i]), 0x40 + i);
    u64 got = 0;
    d.om.run([&] { got = ring.funcs->get_wptr(&ring); });
    EXPECT_EQ(got, 0x40u + i);
  }
  zeduve_ring& ring = d.rings.ring[0];
  ring.use_doorbell = true;
  ring.wptr_offs = 3;
  ring.wptr = 0x99;
  // The loop above left 0x40 in this register. Zeroing it shows that a doorbell ring writes its
  // slot and leaves the register alone.
  d.r4(v4::RB_WPTR) = 0;
  d.om.run([&] { ring.funcs->set_wptr(&ring); });
  EXPECT_EQ(wb[3], 0x99u);
  EXPECT_EQ(d.r4(v4::RB_WPTR), 0u);
  // The slot now differs from both ring.wptr (0x99) and the register (0), so reading 0x77 proves
  // where get_wptr looks.
  wb[3] = 0x77;
  u64 got = 0;
  d.om.run([&] { got = ring.funcs->get_wptr(&ring); });
  EXPECT_EQ(got, 0x77u);
  // wb is declared after d and is destroyed first, so the device must let go of it here.
  d->wb.wb = nullptr;
}

// --- VCE 4.0 windows ------------------------------------------------------------------------

TEST(VceV40Windows, DriverCopyAndPspLoading) {
  struct Row {
    bool psp;
    u32 bar0, ext0, off0, off1, off2;
  };
  // In off1 and off2 the window number sits from bit 24 up, above the byte offset. The driver's
  // copy starts at 256, so window 1 begins at 0x100 + 0x60000 = 0x60100 and window 2 another
  // 0x10000 on, at 0x70100. With PSP loading the firmware lies elsewhere, so window 1 begins at 0
  // and window 2 at 0x10000.
  const Row rows[] = {{false, 0xAB123456, 0, 256, 0x1060100, 0x2070100},
                      {true, 0x00C0DE00, 0x12, 0, 0x1000000, 0x2010000}};
  for (const Row& row : rows) {
    VceDev d(CHIP_ZEDA10);
    if (row.psp) {
      d->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
      // The two halves make 0x1200C0DE0000. Shifted right by 8, its low 32 bits are 0x00C0DE00
      // (bar0); shifted right by 40 it is 0x12 (ext0).
      d->firmware.ucode[ZEDUVE_UCODE_ID_VCE].tmr_mc_addr_lo = 0xC0DE0000;
      d->firmware.ucode[ZEDUVE_UCODE_ID_VCE].tmr_mc_addr_hi = 0x1200;
    }
    d.om.run([&] { vce_v4_0_mc_resume(d.dev.get()); });
    EXPECT_EQ(d.r4(v4::LMI_VCPU_CACHE_40BIT_BAR0), row.bar0) << row.psp;
    EXPECT_EQ(d.r4(v4::LMI_VCPU_CACHE_64BIT_BAR0), row.ext0) << row.psp;
    EXPECT_EQ(d.r4(v4::VCPU_CACHE_OFFSET0), row.off0) << row.psp;
    EXPECT_EQ(d.r4(v4::VCPU_CACHE_OFFSET1), row.off1) << row.psp;
    EXPECT_EQ(d.r4(v4::VCPU_CACHE_OFFSET2), row.off2) << row.psp;
    // Only window 0 follows the PSP's firmware address; window 1 stays in the VCPU buffer in both
    // rows.
    EXPECT_EQ(d.r4(v4::LMI_VCPU_CACHE_40BIT_BAR1), 0xAB123456u);
    EXPECT_EQ(d.r4(v4::VCPU_CACHE_SIZE2), 0x4D000u);
    EXPECT_EQ(d.r4(v4::LMI_CTRL), 0x398000u);
    EXPECT_EQ(d.r4(v4::SYS_INT_EN) & 8, 8u);
  }
}

TEST(VceV40Start, ProgramsThreeRingsAndBootsTheEcpu) {
  VceDev d(CHIP_ZEDA10);
  d.r4(v4::STATUS) = 2;
  // The block starts out held in reset and with bit 21 of VCPU_CNTL set, so the start has to undo
  // both for the checks below to hold.
  d.r4(v4::SOFT_RESET) = 1;
  d.r4(v4::VCPU_CNTL) = 0x00200000;
  int ret = 99;
  d.om.run([&] { ret = vce_v4_0_start(d.dev.get()); });
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(d.r4(v4::RB_SIZE), 512u);
  EXPECT_EQ(d.r4(v4::RB_BASE_LO2), 0x10000u);
  EXPECT_EQ(d.r4(v4::RB_BASE_HI3), 0x10u);
  EXPECT_EQ(d.r4(v4::VCPU_CNTL), 1u);   // bit 21 cleared, bit 0 set
  EXPECT_EQ(d.r4(v4::SOFT_RESET), 0u);
  EXPECT_EQ(d.r4(v4::STATUS), 2u);
}

// --- VCE 4.0 on a virtual function -----------------------------------------------------------

std::pair<int, std::string> vf_start(VceDev& d, u32 resp) {
  int ret = 99;
  std::string log = d.om.run([&] {
    // vce_v4_0_sriov_start does not return until it has an answer or gives up, so the response has
    // to be queued before the call. It lands in the mailbox 5000 ns later, while the start is
    // waiting.
    d.om.m.at_time(d.om.m.now_ns() + 5000, [&d, resp] { d.r4(mmVCE_MMSCH_VF_MAILBOX_RESP) = resp; });
    ret = vce_v4_0_sriov_start(d.dev.get());
  });
  return {ret, log};
}

TEST(VceV40Mmsch, ListBehindUvdsAndTheContextSize) {
  VceDev d(CHIP_ZEDA10);
  d->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
  // Fills in the header as if UVD's list were already there: 69 dwords from dword 8. VCE's list
  // then starts at 8 + 69 = 77, and with its 63 dwords the context size is 77 + 63 = 140.
  d.hdr().version = 1;
  d.hdr().header_size = 8;
  d.hdr().uvd_table_offset = 8;
  d.hdr().uvd_table_size = 69;
  d.rings.ring[0].wptr = 0x20;
  d.rings.ring[0].wptr_old = 0x20;
  auto [ret, log] = vf_start(d, 0x10000002);
  ASSERT_EQ(ret, 0) << log;
  EXPECT_EQ(d.hdr().vce_table_offset, 77u);
  EXPECT_EQ(d.hdr().vce_table_size, 63u);
  EXPECT_EQ(d.r4(mmVCE_MMSCH_VF_CTX_SIZE), 140u);
  EXPECT_EQ(d.r4(mmVCE_MMSCH_VF_MAILBOX_HOST), 0x10000001u);
  EXPECT_EQ(d.rings.ring[0].wptr, 0u);
  EXPECT_EQ(d.rings.ring[0].wptr_old, 0u);
  // A direct write takes two dwords, header then value, so the odd entries checked first are ring
  // 0's low address, high address and size. The tail adds up to the list's size: poll at 56,
  // read-modify-write at 59 and end at 62 make 63 dwords.
  const u32* l = d.table.data() + 77;
  EXPECT_EQ(l[0], mmsch_header_word(MMSCH_DIRECT_WRITE, 0x8000 + v4::RB_BASE_LO));
  EXPECT_EQ(l[1], 0u);
  EXPECT_EQ(l[3], 0x10u);
  EXPECT_EQ(l[5], 512u);
  // record 26 is the poll of the firmware-loaded bit, then the status clear and the end
  EXPECT_EQ(l[56], mmsch_header_word(MMSCH_DIRECT_POLL, 0x8000 + v4::STATUS));
  EXPECT_EQ(l[57], 2u);
  EXPECT_EQ(l[58], 2u);
  EXPECT_EQ(l[59], mmsch_header_word(MMSCH_DIRECT_RMW, 0x8000 + v4::STATUS));
  EXPECT_EQ(l[62], 0xF0000000u);
}

TEST(VceV40Mmsch, FirstListStartsAtDwordEightAndASecondInitRewritesNothing) {
  VceDev d(CHIP_ZEDA10);
  d->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
  // With a zeroed header there is no UVD list to skip, so VCE's starts right behind the 8 header
  // dwords and the context size is 8 + 63 = 71.
  ASSERT_EQ(vf_start(d, 0x10000002).first, 0);
  EXPECT_EQ(d.hdr().vce_table_offset, 8u);
  EXPECT_EQ(d.r4(mmVCE_MMSCH_VF_CTX_SIZE), 71u);
  const std::vector<u32> before = d.table;
  // A rebuilt list would carry this new address, so an unchanged table proves that the existing
  // list was kept. The host mailbox is cleared for the opposite reason: the second start still has
  // to post its request.
  d->vce.gpu_addr = 0x1;
  d.r4(mmVCE_MMSCH_VF_MAILBOX_HOST) = 0;
  ASSERT_EQ(vf_start(d, 0x10000002).first, 0);
  EXPECT_EQ(d.table, before);
  EXPECT_EQ(d.r4(mmVCE_MMSCH_VF_MAILBOX_HOST), 0x10000001u);
}

TEST(VceV40Mmsch, NoAnswerFailsWithBusyAndNamesTheResponse) {
  VceDev d(CHIP_ZEDA10);
  d->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
  // 0x12 arrives in the mailbox but is not the answer the start waits for, so the wait runs out.
  // The log prints the response in hex without a prefix.
  auto [ret, log] = vf_start(d, 0x12);
  EXPECT_EQ(ret, -EBUSY);
  EXPECT_TRUE(has(log, "failed to init MMSCH, mmVCE_MMSCH_VF_MAILBOX_RESP = 12")) << log;
}

}  // namespace
