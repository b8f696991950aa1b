// The UVD blocks driven directly on a bare device: the legacy ring
// family's packets, start and VCPU boot, UVD 3.1's key selector, UVD 5.0's
// cache windows and gating, UVD 6.x's early init and soft reset, and UVD
// 7.0's MMSCH list and handshake on a virtual function.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/mmsch_v1_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/firmware.h"
#include "tests/codec/uvd_fixture.h"

namespace {

using namespace ct;
namespace ur = orv::regs::uvd;

// The indirect spaces behind the device's hooks: one table each.
u32 g_ctx[0x200];
// These back the SMC reads of the gating status and of the harvest fuses. They are global because
// the hooks are plain functions, so each UvdDev resets them.
u32 g_smc_pg, g_smc_fuse;
// The index is masked to the table size, so registers 0x200 apart share a slot.
u32 ctx_rd(zeduve_device*, u32 r) { return g_ctx[r & 0x1FF]; }
void ctx_wr(zeduve_device*, u32 r, u32 v) { g_ctx[r & 0x1FF] = v; }
u32 smc_rd(zeduve_device*, u32 r) {
  if (r == ur::ixCURRENT_PG_STATUS || r == ur::ixCURRENT_PG_STATUS_APU) return g_smc_pg;
  if (r == ur::ixCC_HARVEST_FUSES) return g_smc_fuse;
  // An SMC address outside the three known ones fails the test instead of quietly reading as zero.
  ADD_FAILURE() << "SMC read of " << std::hex << r;
  return 0;
}

// A device with one UVD instance, its decode ring of 4096 bytes and a
// firmware whose header gives the cache window sizes.
struct UvdDev {
  OnMachine om;
  BareDevice dev;
  // Two records exist although one is announced, so a test can raise num_uvd_inst without
  // allocating.
  zeduve_uvd_inst inst[2] = {};
  // The firmware's data pointer refers to this vector's storage, so it must not be resized after
  // construction.
  std::vector<u32> image = std::vector<u32>(64);
  orv::firmware fw = {};
  // Clears the shared register tables first, since an earlier test may have left values in them,
  // and then wires the hooks, the instance and the firmware into the device.
  explicit UvdDev(u32 chip) : dev(chip) {
    memset(g_ctx, 0, sizeof g_ctx);
    g_smc_pg = g_smc_fuse = 0;
    dev->uvd.inst = inst;
    dev->uvd.num_uvd_inst = 1;
    dev->uvd.max_handles = 40;
    dev->uvd_ctx_rreg = ctx_rd;
    dev->uvd_ctx_wreg = ctx_wr;
    dev->smc_rreg = smc_rd;
    inst[0].gpu_addr = 0x0000004012340000ull;
    inst[0].ring.adev = dev.get();
    inst[0].ring.ring_size = 4096;
    inst[0].ring.gpu_addr = 0x0000004012380000ull;
    // A code size of 0x3F000 gives a firmware region of 0x40000 bytes, the figure on which the
    // cache window checks below are based.
    set_ucode_size(0x3F000);
    fw.data = reinterpret_cast<const u8*>(image.data());
    fw.size = static_cast<u32>(image.size() * 4);
    dev->uvd.fw = &fw;
  }
  // The records and the firmware are declared after the device and so are destroyed before it.
  // Clearing the pointers here keeps the device from holding addresses of members that are already
  // gone.
  ~UvdDev() {
    dev->uvd.inst = nullptr;
    dev->uvd.fw = nullptr;
  }
  void set_ucode_size(u32 bytes) { reinterpret_cast<zeduve_firmware_header_common*>(image.data())->ucode_size_bytes = bytes; }
  // Returns a reference into the device's register storage, so a test can both preset a register
  // and read back what the driver wrote.
  u32& lreg(u32 off) { return dev.reg(ur::legacy(off)); }
};

// --- the legacy ring family's packets ---------------------------------------------------

TEST(UvdLegacyRing, FenceIsFourteenWordsWithTheLowSequenceAndAddressBits) {
  struct Row {
    u64 addr, seq;
    u32 flags;
    bool warns;
  };
  // In both rows bits 32 to 39 of the address are 0x12. The second row adds higher address bits, a
  // sequence above 32 bits and the 64-bit flag; it is sent as sequence 0x23456789 and high address
  // 0x12, and only this row warns.
  const Row rows[] = {
      {0x0000001234567800ull, 7, 0, false},
      {0x0000AB1234567800ull, 0x123456789ull, ZEDUVE_FENCE_FLAG_64BIT, true},   // bits 40+ dropped
  };
  for (const Row& row : rows) {
    UvdDev d(CHIP_ZUVADIV);
    MemRing mr(d.dev.get(), &uvd_v4_2_ring_funcs);
    const std::string log = d.om.run([&] { uvd_v4_2_ring_emit_fence(&mr.ring, row.addr, row.seq, row.flags); });
    // The data registers are loaded before the command that uses them. The first command, 0,
    // follows the address; the second, 2, follows two zeroed data words. That makes seven register
    // and value pairs.
    const std::vector<u32> want = {ur::legacy(ur::CONTEXT_ID),       static_cast<u32>(row.seq),
                                   ur::legacy(ur::GPCOM_VCPU_DATA0), static_cast<u32>(row.addr),
                                   ur::legacy(ur::GPCOM_VCPU_DATA1), static_cast<u32>(row.addr >> 32) & 0xFF,
                                   ur::legacy(ur::GPCOM_VCPU_CMD),   0,
                                   ur::legacy(ur::GPCOM_VCPU_DATA0), 0,
                                   ur::legacy(ur::GPCOM_VCPU_DATA1), 0,
                                   ur::legacy(ur::GPCOM_VCPU_CMD),   2};
    EXPECT_EQ(mr.written(), want) << std::hex << row.addr;
    EXPECT_EQ(has(log, "WARNING: at"), row.warns) << log;
  }
}

TEST(UvdLegacyRing, OddNopCountWritesHalfAsManyPairsAfterTheWarning) {
  struct Row {
    u32 count, pairs;
    bool warns;
  };
  for (const Row& row : {Row{4, 2, false}, Row{5, 2, true}, Row{1, 0, true}}) {
    UvdDev d(CHIP_ZUVADIV);
    MemRing mr(d.dev.get(), &uvd_v4_2_ring_funcs);
    const std::string log = d.om.run([&] { uvd_v4_2_ring_insert_nop(&mr.ring, row.count); });
    std::vector<u32> want;
    // Each no-op is a register word and a zero, so a count of 5 yields two pairs, or four words,
    // and a count of 1 writes nothing.
    for (u32 i = 0; i < row.pairs; ++i) want.insert(want.end(), {ur::legacy(ur::NO_OP), 0});
    EXPECT_EQ(mr.written(), want) << row.count;
    EXPECT_EQ(has(log, "WARNING: at"), row.warns) << row.count;
  }
}

TEST(UvdLegacyRing, RingSizeFieldIsTheCeilingOfLog2) {
  // Sizes between powers of two round up, so 4097 gives 13 where 4096 gives 12. Zero shares the
  // result of 1. The last row is the top bit of a 32-bit size, where doubling once more would wrap
  // to zero.
  const std::pair<u32, u32> rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4096, 12}, {4097, 13}, {0x80000000u, 31}};
  for (auto [bytes, field] : rows) EXPECT_EQ(uvd_rb_bufsz(bytes), field) << bytes;
}

// A decode ring's fence slot is the first 8-byte-aligned offset behind the
// code in its instance's VCPU buffer, inside the 8 bytes the firmware
// region keeps for it: a code size that is a multiple of 8 puts it right
// behind the code, any other size at the next multiple of 8.
TEST(UvdFenceSlot, FirstAlignedOffsetBehindTheCodeInsideTheFirmwareRegion) {
  struct Row {
    u32 ucode_bytes, slot, inst;
  };
  const Row rows[] = {
      {4084, 4088, 0}, {4088, 4088, 0},   // region 4096: the slot fills its last 8 bytes
      {4092, 4096, 0}, {4096, 4096, 0},   // region 8192
      {0x3F000, 0x3F000, 0}, {0x3EFFC, 0x3F000, 0},
      {4088, 4088, 1},                    // the second instance's own buffer
  };
  for (const Row& row : rows) {
    UvdDev d(CHIP_ZEDA20);
    d.dev->uvd.num_uvd_inst = 2;
    d.set_ucode_size(row.ucode_bytes);
    // The buffers are larger than the biggest region used here, and the 0xEE fill makes a slot
    // that was never written differ from the expected sequence.
    std::vector<u8> buf[2] = {std::vector<u8>(0x41000, 0xEE), std::vector<u8>(0x41000, 0xEE)};
    // The second instance gets its own address, so a slot computed from the wrong instance fails
    // both the GPU and the CPU address check.
    d.inst[1].gpu_addr = 0x0000004012400000ull;
    for (u32 i = 0; i < 2; ++i) d.inst[i].cpu_addr = buf[i].data();
    zeduve_ring& ring = d.inst[row.inst].ring;
    ring.adev = d.dev.get();
    ring.funcs = &uvd_v7_0_ring_vm_funcs;
    ring.me = row.inst;
    ring.fence_drv.last_seq = 0x1234;
    d.om.run([&] { ASSERT_EQ(zeduve_fence_driver_start_ring(&ring, nullptr, 0), 0); });
    EXPECT_EQ(ring.fence_drv.gpu_addr, d.inst[row.inst].gpu_addr + row.slot) << row.ucode_bytes;
    EXPECT_EQ(reinterpret_cast<const volatile u8*>(ring.fence_drv.cpu_addr), buf[row.inst].data() + row.slot)
        << row.ucode_bytes;
    // The slot is eight bytes long and must end inside the region. For 4084 bytes it ends at 4088
    // + 8 = 4096, exactly the region's size; for 4092 it starts at 4096, which is why that region
    // has to be 8192.
    EXPECT_LE(row.slot + 8, zeduve_uvd_fw_region(row.ucode_bytes)) << row.ucode_bytes;
    u32 seq = 0;
    memcpy(&seq, buf[row.inst].data() + row.slot, 4);
    EXPECT_EQ(seq, 0x1234u) << "the slot starts at the last sequence";
  }
}

// --- 4.2 start and the VCPU boot --------------------------------------------------------

TEST(UvdV42Start, ProgramsTheRingControlForA4096ByteRing) {
  UvdDev d(CHIP_ZUVADIV);
  d.lreg(ur::STATUS) = 2;   // the VCPU reports ready at once
  // A stale read pointer: the write pointer check below gives zero only if this register was
  // cleared before the ring took its position from it.
  d.lreg(ur::RBC_RB_RPTR) = 0x55;
  int ret = -99;
  d.om.run([&] {
    d.dev.init_locks();
    ret = uvd_v4_2_start(d.dev.get());
  });
  ASSERT_EQ(ret, 0);
  const u32 cntl = d.lreg(ur::RBC_RB_CNTL);
  // The low five bits hold the base-2 logarithm of the ring size in bytes: 4096 gives 12.
  EXPECT_EQ(cntl & 0x1F, 12u);
  EXPECT_TRUE(cntl & 0x100);
  EXPECT_FALSE(cntl & 0x10000);
  // The low half of the ring address 0x4012380000.
  EXPECT_EQ(d.lreg(ur::RBC_RB_BASE), 0x12380000u);
  EXPECT_EQ(d.inst[0].ring.wptr, 0u);   // the read pointer was zeroed first
  EXPECT_EQ(d.lreg(ur::STATUS) & 4, 0u);
  EXPECT_EQ(d.lreg(ur::LMI_CTRL), 0x203108u);
  // the cache windows of 4.2: firmware region F = 0x40000
  EXPECT_EQ(d.lreg(ur::VCPU_CACHE_SIZE0), (0x40000u - 256) >> 3);
  // The low byte is bits 32 to 39 of the instance's buffer address, 0x40 for 0x4012340000.
  EXPECT_EQ(d.lreg(ur::LMI_EXT40_ADDR), 0x40u | 0x00070000 | 0x80000000);
}

TEST(UvdV42Start, BootRetriesUntilTheVcpuReportsReady) {
  struct Row {
    long ready_ms;   // when bit 1 of the status appears; < 0 never
    int ret;
    int resets;
  };
  // One attempt is 100 polls 10 ms apart and a 20 ms reset pulse: the 37th
  // read of the third attempt happens at 2 * 1020 + 36 * 10 ms.
  const Row rows[] = {{2395, 0, 2}, {2405, 0, 2}, {-1, -1, 10}};
  // The two finite times lie on either side of the poll at 2400 ms. Both are seen within the third
  // attempt, so two resets have happened by then. When the bit never appears, ten resets go by
  // before the boot gives up with -1.
  for (const Row& row : rows) {
    UvdDev d(CHIP_ZUVADIV);
    int ret = 99;
    const std::string log = d.om.run([&] {
      // The ready bit is set by an event on the machine's clock, so it appears in the middle of
      // the polling.
      if (row.ready_ms >= 0)
        d.om.m.at_time(d.om.m.now_ns() + static_cast<u64>(row.ready_ms) * 1000000, [&] { d.lreg(ur::STATUS) |= 2; });
      ret = uvd_v4_2_boot_vcpu(d.dev.get());
    });
    EXPECT_EQ(ret, row.ret) << row.ready_ms;
    // Counts the retry messages, one for each reset, since the return value does not tell how many
    // attempts were needed.
    size_t n = 0;
    for (size_t at = log.find("UVD not responding, trying to reset the VCPU!!!"); at != std::string::npos;
         at = log.find("UVD not responding, trying to reset the VCPU!!!", at + 1))
      ++n;
    EXPECT_EQ(n, static_cast<size_t>(row.resets)) << row.ready_ms;
    EXPECT_EQ(has(log, "UVD not responding, giving up!!!"), row.ret != 0);
    EXPECT_EQ(d.lreg(ur::SOFT_RESET) & 8, 0u);   // every pulse ends cleared
  }
}

TEST(UvdV42Power, GateWithoutPowerGatingSupportStopsAndLeavesTheStateMachine) {
  int ret = -99;
  {
  // The braces end the first device before the second is built, because both share the global
  // register tables that the constructor clears.
  UvdDev d(CHIP_ZUVADIV);
  d.lreg(ur::STATUS) = 2;
  d.lreg(ur::LMI_STATUS) = 0x24F;
  // A marker value: without the support flag the stop sequence has to leave the power state
  // machine's register as it is.
  d.lreg(ur::PGFSM_CONFIG) = 0x1234;
  d.lreg(ur::VCPU_CNTL) = 0x200;
  d.om.run([&] { ret = uvd_v4_2_set_powergating_state(d.dev.get(), DOV_PG_STATE_GATE); });
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(d.lreg(ur::PGFSM_CONFIG), 0x1234u);
  EXPECT_EQ(d.lreg(ur::SOFT_RESET), 0x200Cu);
  EXPECT_EQ(d.lreg(ur::VCPU_CNTL) & 0x200, 0u);
  EXPECT_EQ(d.lreg(ur::STATUS), 0u);
  }
  // With support and the block not yet power-gated the state machine is told to gate.
  UvdDev e(CHIP_ZUVADIV);
  // The constructor left the SMC gating status at zero, so the block counts as still powered and
  // the request goes through to the state machine.
  e.dev->pg_flags = ZEDUVE_PG_SUPPORT_UVD;
  e.lreg(ur::STATUS) = 2;
  e.om.run([&] { ret = uvd_v4_2_set_powergating_state(e.dev.get(), DOV_PG_STATE_GATE); });
  EXPECT_EQ(e.lreg(ur::PGFSM_CONFIG), 0x5FFu);
}

// --- 3.1 ----------------------------------------------------------------------------------

TEST(UvdV31, KeySelectorIsReadAtTheOffsetTheImageNamesAndBoundedByTheBuffer) {
  std::vector<u8> buf(1024);
  auto put = [&](size_t at, u32 v) { memcpy(buf.data() + at, &v, 4); };
  // The word at 208 is an offset relative to itself: 208 + 0x100 = 464, where the key is stored.
  put(208, 0x100);
  put(464, 0xC0FFEE11);
  EXPECT_EQ(uvd_v3_1_keyselect(buf.data(), buf.size()), 0xC0FFEE11u);
  // The key takes bytes 464 to 467, so 468 is the smallest length that contains it. One byte less
  // gives 0, the result for an image without a readable key.
  EXPECT_EQ(uvd_v3_1_keyselect(buf.data(), 468), 0xC0FFEE11u);   // the key's last byte is the buffer's
  EXPECT_EQ(uvd_v3_1_keyselect(buf.data(), 467), 0u);
  EXPECT_EQ(uvd_v3_1_keyselect(buf.data(), 211), 0u);            // the offset word itself is cut
  // In 32 bits, 0xFFFFFFF0 + 208 would wrap to 192, which lies inside the buffer. The sum must be
  // formed or checked so that it counts as past the end.
  put(208, 0xFFFFFFF0);                                          // far past the end, no wrap
  EXPECT_EQ(uvd_v3_1_keyselect(buf.data(), buf.size()), 0u);
}

// --- 5.0 ----------------------------------------------------------------------------------

TEST(UvdV50, CacheWindowsOfA256KFirmwareRegionAndFortyHandles) {
  UvdDev d(CHIP_VIVUR);
  d.om.run([&] { uvd_v5_0_mc_resume(d.dev.get()); });
  // Offsets are in units of 8 bytes and sizes in bytes. The first window skips 256 bytes, so its
  // offset is 256 / 8 = 32 and its size 0x40000 - 256 = 0x3FF00. Version 4.2 writes the size
  // divided by 8 as well.
  EXPECT_EQ(d.lreg(ur::VCPU_CACHE_OFFSET0), 32u);
  EXPECT_EQ(d.lreg(ur::VCPU_CACHE_SIZE0), 0x3FF00u);
  // The second window starts behind the whole firmware region, 0x40000 / 8 = 0x8000. The third
  // starts after another 0x40000 bytes, at 0x80000 / 8 = 0x10000.
  EXPECT_EQ(d.lreg(ur::VCPU_CACHE_OFFSET1), 0x8000u);
  EXPECT_EQ(d.lreg(ur::VCPU_CACHE_SIZE1), 0x40000u);
  EXPECT_EQ(d.lreg(ur::VCPU_CACHE_OFFSET2), 0x10000u);
  EXPECT_EQ(d.lreg(ur::VCPU_CACHE_SIZE2), 2252800u);
  // The windows are relative to the instance's buffer, whose address 0x4012340000 is split over
  // these two registers.
  EXPECT_EQ(d.lreg(ur::LMI_VCPU_CACHE_64BIT_BAR_LOW), 0x12340000u);
  EXPECT_EQ(d.lreg(ur::LMI_VCPU_CACHE_64BIT_BAR_HIGH), 0x40u);
}

TEST(UvdV50, GateWhileTheBusShowsUvdBusyIsRefusedAndTouchesNothing) {
  UvdDev d(CHIP_VIVUR);
  d.dev->cg_flags = ZEDUVE_CG_SUPPORT_UVD_MGCG;
  // The busy bit sits in a bus register outside the UVD range, so it is set by its plain index and
  // not through the legacy mapping.
  d.dev.reg(ur::mmSRBM_STATUS) = ur::SRBM_STATUS_UVD_BUSY;
  d.lreg(ur::CGC_GATE) = 0xABCD;
  int ret = 0;
  d.om.run([&] { ret = uvd_v5_0_set_clockgating_state(d.dev.get(), DOV_CG_STATE_GATE); });
  EXPECT_EQ(ret, -EBUSY);
  EXPECT_EQ(d.lreg(ur::CGC_GATE), 0xABCDu);
}

TEST(UvdV50, ClockGatingReportWhilePowerGatedLeavesTheFlags) {
  UvdDev d(CHIP_VIVUR);
  g_smc_pg = ur::CURRENT_PG_STATUS_UVD;
  // A nonzero start value shows both that no flag was added and that the caller's existing flags
  // were not cleared.
  u32 flags = 0x8;
  const std::string log = d.om.run([&] {
    d.dev.init_locks();
    uvd_v5_0_get_clockgating_state(d.dev.get(), &flags);
  });
  EXPECT_EQ(flags, 0x8u);
  EXPECT_TRUE(has(log, "Cannot get clockgating state when UVD is powergated.")) << log;
}

// --- 6.x ----------------------------------------------------------------------------------

TEST(UvdV6, EncodeSupportByChip) {
  const std::pair<u32, bool> rows[] = {{CHIP_DUVA, false}, {CHIP_RERADO, false}, {CHIP_DEDUZUV10, true},
                                       {CHIP_ZOROV, true}};
  for (auto [chip, enc] : rows) {
    // A bare device is enough here, as the answer follows from the chip type.
    BareDevice dev(chip);
    EXPECT_EQ(uvd_v6_0_enc_support(dev.get()), enc) << chip;
  }
}

TEST(UvdV6, EarlyInitReadsTheHarvestFuseOnlyOnADiscreteGpu) {
  struct Row {
    bool apu;
    u32 fuse;
    int ret;
  };
  // The third row has the fuse set as in the first and still succeeds, because the device is an
  // APU.
  for (const Row& row : {Row{false, 0x10, -ENOENT}, Row{false, 0x0, 0}, Row{true, 0x10, 0}}) {
    UvdDev d(CHIP_DEDUZUV10);
    d.dev->uvd.inst = nullptr;   // early init allocates the records itself
    d.dev->flags = row.apu ? ZEDUVE_IS_APU : 0;
    g_smc_fuse = row.fuse;
    int ret = 99;
    d.om.run([&] {
      // For the APU the hook is replaced by one that fails the test on any read. It also returns
      // the fused-off value, so a read would show in the return code as well.
      if (row.apu) d.dev->smc_rreg = [](zeduve_device*, u32) -> u32 {
        ADD_FAILURE() << "an APU read the fuse";
        return 0x10;
      };
      ret = uvd_v6_0_early_init(d.dev.get());
    });
    EXPECT_EQ(ret, row.ret) << row.apu << " " << row.fuse;
    if (!ret) {
      EXPECT_EQ(d.dev->uvd.num_enc_rings, 2u);
      EXPECT_EQ(d.dev->uvd.inst[0].ring.funcs, &uvd_v6_0_ring_vm_funcs);
    }
    // Early init allocated these records, and the fixture's destructor only clears the pointer, so
    // they are freed here. kfree accepts the null pointer left when nothing was allocated.
    d.om.run([&] { kfree(d.dev->uvd.inst); });
  }
}

TEST(UvdV6, SoftResetWithNothingFoundTouchesNoRegister) {
  UvdDev d(CHIP_ZOROV);
  d.dev.reg(ur::mmSRBM_SOFT_RESET) = 0x77;
  // Soft reset acts on the bits that check_soft_reset stored in the instance. With zero stored it
  // returns success without touching the bus register, so the marker 0x77 stays.
  d.inst[0].srbm_soft_reset = 0;
  int ret = -1;
  d.om.run([&] { ret = uvd_v6_0_soft_reset(d.dev.get()); });
  EXPECT_EQ(ret, 0);
  EXPECT_EQ(d.dev.reg(ur::mmSRBM_SOFT_RESET), 0x77u);
  // A busy bus makes the check ask for the UVD reset bit, which the reset pulses.
  d.dev.reg(ur::mmSRBM_STATUS) = ur::SRBM_STATUS_UVD_BUSY;
  bool hung = false;
  d.om.run([&] { hung = uvd_v6_0_check_soft_reset(d.dev.get()); });
  EXPECT_TRUE(hung);
  // The check both returns the verdict and stores the reset bit for the later steps, so it has to
  // run before the reset itself.
  EXPECT_EQ(d.inst[0].srbm_soft_reset, ur::SRBM_SOFT_RESET_UVD);
}

// --- 7.0 on a virtual function ------------------------------------------------------------

struct MmschDev {
  OnMachine om;
  BareDevice dev{CHIP_ZEDA10};
  zeduve_uvd_inst inst[2] = {};
  // Stands in for the memory shared with the scheduler: the driver writes its list here, and the
  // header is the start of the same words.
  std::vector<u32> table = std::vector<u32>(MMSCH_TABLE_DWORDS);
  std::vector<u32> image = std::vector<u32>(64);
  orv::firmware fw = {};
  // Segment 1 holds each instance's register base. The bases differ so that a record shows which
  // instance it was written for.
  u32 uvd_base[2][8] = {{0, 0x7800}, {0, 0x7C00}};
  u32 vce_base[8] = {0x8000};
  MmschDev() {
    // The virtual-function flag is what this device adds to the plain setup; a test of the
    // bare-metal packets has to clear it.
    dev->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    dev->virt.mm_table_cpu_addr = table.data();
    dev->virt.mm_table_gpu_addr = 0x0000008000100000ull;
    dev->reg_offset[UVD_HWIP][0] = uvd_base[0];
    dev->reg_offset[UVD_HWIP][1] = uvd_base[1];
    dev->reg_offset[VCE_HWIP][0] = vce_base;
    dev->uvd.inst = inst;
    dev->uvd.num_uvd_inst = 1;
    dev->uvd.num_enc_rings = 1;
    dev->uvd.max_handles = 40;
    for (auto& in : inst) {
      in.gpu_addr = 0x0000004000000000ull;
      in.ring.ring_size = 4096;
      in.ring_enc[0].ring_size = 4096;
      in.ring_enc[0].gpu_addr = 0x0000004000200000ull;
    }
    reinterpret_cast<zeduve_firmware_header_common*>(image.data())->ucode_size_bytes = 0x3F000;
    fw.data = reinterpret_cast<const u8*>(image.data());
    fw.size = static_cast<u32>(image.size() * 4);
    dev->uvd.fw = &fw;
  }
  ~MmschDev() {
    dev->uvd.inst = nullptr;
    dev->uvd.fw = nullptr;
  }
  // The header overlays the first words of the table, so writing through this reference changes
  // what the table comparison sees.
  mmsch_v1_0_init_header& hdr() { return *reinterpret_cast<mmsch_v1_0_init_header*>(table.data()); }
  u32& mb(u32 off) { return dev.reg(vce_base[0] + off); }
  // Runs fn with the scheduler answering `resp` shortly after the request.
  std::pair<int, std::string> handshake(u32 resp, int (*fn)(zeduve_device*)) {
    int ret = 99;
    std::string log = om.run([&] {
      // The answer is scheduled 5 microseconds ahead instead of being written beforehand, so it
      // arrives while fn is already running.
      om.m.at_time(om.m.now_ns() + 5000, [this, resp] { mb(mmVCE_MMSCH_VF_MAILBOX_RESP) = resp; });
      ret = fn(dev.get());
    });
    return {ret, log};
  }
};

TEST(UvdV70Mmsch, OneInstanceListAndTheHandshake) {
  MmschDev d;
  auto [ret, log] = d.handshake(0x10000002, uvd_v7_0_sriov_start);
  ASSERT_EQ(ret, 0) << log;
  EXPECT_EQ(d.hdr().version, 1u);
  EXPECT_EQ(d.hdr().header_size, 8u);
  EXPECT_EQ(d.hdr().uvd_table_offset, 8u);
  EXPECT_EQ(d.hdr().uvd_table_size, 69u);
  // The list starts at word 8 and is 69 words long, so its end record is at index 8 + 68.
  EXPECT_EQ(d.table[8 + 68], 0xF0000000u);                                   // END
  EXPECT_EQ(d.table[8], mmsch_header_word(MMSCH_DIRECT_RMW, 0x7800 + ur::STATUS));
  // The announced size covers the header as well as the list: 8 + 69 = 77 words.
  EXPECT_EQ(d.mb(mmVCE_MMSCH_VF_CTX_SIZE), 8u + 69u);
  // The table address 0x8000100000 is split into 0x00100000 and 0x80.
  EXPECT_EQ(d.mb(mmVCE_MMSCH_VF_CTX_ADDR_LO), 0x00100000u);
  EXPECT_EQ(d.mb(mmVCE_MMSCH_VF_CTX_ADDR_HI), 0x80u);
  EXPECT_EQ(d.mb(mmVCE_MMSCH_VF_MAILBOX_HOST), 0x10000001u);
}

TEST(UvdV70Mmsch, TwoInstancesOrOneFusedOff) {
  struct Row {
    u32 harvest;
    u32 size;
  };
  // Each present instance adds 68 words and the end record is written once: 2 * 68 + 1 = 137 for
  // two instances and 68 + 1 = 69 for one. Bit n of harvest_config removes instance n.
  for (const Row& row : {Row{0, 137}, Row{1, 69}, Row{2, 69}}) {
    MmschDev d;
    d.dev->asic_type = CHIP_ZEDA20;
    d.dev->uvd.num_uvd_inst = 2;
    d.dev->uvd.harvest_config = row.harvest;
    auto [ret, log] = d.handshake(0x10000002, uvd_v7_0_sriov_start);
    ASSERT_EQ(ret, 0) << log;
    EXPECT_EQ(d.hdr().uvd_table_size, row.size) << row.harvest;
    // the first record names the first present instance's status register
    const u32 first = row.harvest == 1 ? 0x7C00u : 0x7800u;
    // The mask drops the top four bits of the record word, which carry the command, and leaves the
    // register index.
    EXPECT_EQ(d.table[8] & 0x0FFFFFFF, first + ur::STATUS) << row.harvest;
  }
}

TEST(UvdV70Mmsch, SecondInitRewritesNothingAndRepeatsTheHandshake) {
  MmschDev d;
  ASSERT_EQ(d.handshake(0x10000002, uvd_v7_0_sriov_start).first, 0);
  const std::vector<u32> before = d.table;
  d.inst[0].gpu_addr = 0x0000005000000000ull;   // a different buffer: not written
  // The request register is cleared so that the value checked below can only come from the second
  // handshake.
  d.mb(mmVCE_MMSCH_VF_MAILBOX_HOST) = 0;
  ASSERT_EQ(d.handshake(0x10000002, uvd_v7_0_sriov_start).first, 0);
  EXPECT_EQ(d.table, before);
  EXPECT_EQ(d.mb(mmVCE_MMSCH_VF_MAILBOX_HOST), 0x10000001u);
  EXPECT_EQ(d.mb(mmVCE_MMSCH_VF_CTX_SIZE), 77u);
}

TEST(UvdV70Mmsch, AnAnswerWithOnlyOneOfTheTwoBitsIsATimeOut) {
  // Success needs both bits of 0x10000002. Each is offered alone and then neither, and all three
  // end in the same -EBUSY.
  for (u32 resp : {0x10000000u, 0x2u, 0u}) {
    MmschDev d;
    auto [ret, log] = d.handshake(resp, uvd_v7_0_sriov_start);
    EXPECT_EQ(ret, -EBUSY) << std::hex << resp;
    EXPECT_TRUE(has(log, "failed to init MMSCH, mmVCE_MMSCH_VF_MAILBOX_RESP = ")) << log;
    EXPECT_EQ(d.hdr().uvd_table_size, 69u);   // the table stays for the next try
  }
}

TEST(UvdV70Mmsch, ListBehindAVceListStartsAfterIt) {
  MmschDev d;
  // A VCE list of 63 words behind the 8-word header is described by hand, so the UVD list has to
  // start at 8 + 63 = 71, and the size sent to the scheduler has to cover the header and both
  // lists.
  d.hdr().vce_table_offset = 8;
  d.hdr().vce_table_size = 63;
  d.hdr().header_size = 8;
  ASSERT_EQ(d.handshake(0x10000002, uvd_v7_0_sriov_start).first, 0);
  EXPECT_EQ(d.hdr().uvd_table_offset, 71u);
  EXPECT_EQ(d.mb(mmVCE_MMSCH_VF_CTX_SIZE), 8u + 63u + 69u);
}

TEST(MmschWriter, RecordsThatWouldLeaveTheTableAreDropped) {
  // Four guard words follow the table, so a write past its end would land in memory the test owns
  // and be visible.
  std::vector<u32> table(MMSCH_TABLE_DWORDS + 4, 0xEEEEEEEE);
  // Opens the list three words before the end: the first write takes two of them and leaves one.
  mmsch_v1_0_writer w = mmsch_v1_0_open(table.data(), MMSCH_TABLE_DWORDS - 3, 0);
  EXPECT_FALSE(w.overflow);
  w.write(0x10, 1);
  EXPECT_FALSE(w.overflow);
  w.rmw(0x11, 2, 3);   // needs 3, 1 left
  EXPECT_TRUE(w.overflow);
  // The first guard word is unchanged, so the record was dropped and not partly written across the
  // end.
  EXPECT_EQ(table[MMSCH_TABLE_DWORDS], 0xEEEEEEEEu);
  // A list that would begin at or past the table's end is marked as overflowing when it is opened,
  // before any record is added.
  mmsch_v1_0_writer far = mmsch_v1_0_open(table.data(), MMSCH_TABLE_DWORDS, 8);
  EXPECT_TRUE(far.overflow);
}

// --- 7.0 packets ----------------------------------------------------------------------------

TEST(UvdV70Ring, DecodeFenceSendsOnlyAddressBits32To39) {
  MmschDev d;
  // Clears the virtual-function flag so the fence is emitted as on bare metal.
  d.dev->virt.caps = 0;
  MemRing mr(d.dev.get(), &uvd_v7_0_ring_vm_funcs);
  d.om.run([&] { uvd_v7_0_ring_vm_funcs.emit_fence(&mr.ring, 0x0000AB1234567800ull, 9, 0); });
  const std::vector<u32> w = mr.written();
  ASSERT_EQ(w.size(), 14u);
  // The register comes from the instance's base in segment 1, 0x7800, plus the offset, kept to 16
  // bits.
  EXPECT_EQ(w[0], (0x7800 + ur::CONTEXT_ID) & 0xFFFF);
  EXPECT_EQ(w[1], 9u);
  EXPECT_EQ(w[3], 0x34567800u);
  // The high address word of 0x0000AB1234567800 is 0xAB12, of which only the low byte, 0x12, is
  // sent.
  EXPECT_EQ(w[5], 0x12u);
}

}  // namespace
