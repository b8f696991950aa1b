// The UVD and VCE common layers' pure parts: firmware version decoding and
// what it decides (handle slots, the context-buffer flag, the VCPU buffer
// size), the kernel's messages and their submission IB, and the handle count.
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "tests/codec/uvd_fixture.h"

namespace {

using namespace ct;

// Each test calls helpers of the common layers directly, on plain arrays or a bare device, and
// compares the results with values worked out by hand. Most cases sit in tables of rows, and a row
// whose helper writes to the device gets a fresh one, so nothing carries over to the next row.
// Helpers whose messages matter run inside OnMachine::run, which returns the log that the tests
// search. Raw firmware words come from uvd_ver, with the major from bit 24, the minor from bit 8
// and the family in the low byte.
constexpr u32 uvd_ver(u32 major, u32 minor, u32 family) { return major << 24 | minor << 8 | family; }

TEST(UvdFirmware, VersionGivesTheHandleSlotsAndTheVcpuBufferSize) {
  struct Row {
    u32 chip;
    u32 ucode_version;
    u32 handles;
    u32 packed;
  };
  // Version 1.79.15 arrives as 0x01004F0F and is stored as 0x014F0F00, the minor moved to bit 16
  // and the family to bit 8. The step from 10 to 40 handles lies between minors 79 and 80, while
  // CHIP_ZEDA20 gets 40 even with minor 79.
  const Row rows[] = {
      {CHIP_ZEDA10, uvd_ver(1, 79, 15), 10, 0x014F0F00},
      {CHIP_ZEDA10, uvd_ver(1, 80, 15), 40, 0x01500F00},
      {CHIP_VIVUR, uvd_ver(2, 0, 3), 40, 0x02000300},
      {CHIP_ZEDA20, 0x01000000u | 79u << 8, 40, 0x01000000u | 79u << 8},   // kept as it is
  };
  for (const Row& row : rows) {
    OnMachine om;
    BareDevice dev(row.chip);
    const std::string log = om.run([&] { zeduve_uvd_decode_fw_version(dev.get(), row.ucode_version); });
    EXPECT_EQ(dev->uvd.max_handles, row.handles) << std::hex << row.ucode_version;
    EXPECT_EQ(dev->uvd.fw_version, row.packed) << std::hex << row.ucode_version;
    EXPECT_TRUE(has(log, row.chip == CHIP_ZEDA20 ? "Found UVD firmware ENC: " : "Found UVD firmware Version: ")) << log;
    // stack, heap and contexts plus the firmware region of a 0x3F000-byte image
    EXPECT_EQ(zeduve_uvd_vcpu_bo_size(dev.get(), 0x3F000), 0x72000 + 51200 * row.handles + 0x40000);
    // PSP loading drops the 0x40000 firmware region, so 10 handles need 0x72000 + 512000 = 978944
    // bytes instead of 1241088.
    dev->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
    EXPECT_EQ(zeduve_uvd_vcpu_bo_size(dev.get(), 0x3F000), 0x72000 + 51200 * row.handles);
  }
}

TEST(UvdFirmware, TooOldFirmwareOnDeduzuv10IsReportedOnly) {
  OnMachine om;
  BareDevice dev(CHIP_DEDUZUV10);
  std::string log = om.run([&] { zeduve_uvd_decode_fw_version(dev.get(), uvd_ver(1, 66, 15)); });
  EXPECT_TRUE(has(log, "DEDUZUV10/11 UVD firmware version 1.66 is too old.")) << log;
  EXPECT_EQ(dev->uvd.max_handles, 10u);
  // Only the family differs from the first call, so the comparison has to include it although the
  // message prints just 1.66.
  log = om.run([&] { zeduve_uvd_decode_fw_version(dev.get(), uvd_ver(1, 66, 16)); });
  EXPECT_FALSE(has(log, "too old")) << log;
}

TEST(UvdFirmware, ContextBufferFlagByChipAndVersion) {
  struct Row {
    u32 chip, fw;
    bool use;
  };
  // Each pair of rows sits on both sides of an inclusive limit, and the limits differ by chip:
  // 0x01570B00 is too old for CHIP_DUVA but enough for CHIP_ZOZEDEZ. The rows with version 0 are
  // chips without a minimum.
  const Row rows[] = {
      {CHIP_VIVUR, 0x01410900, false},    {CHIP_VIVUR, 0x01410A00, true},     // 1.65.9 / 1.65.10
      {CHIP_DUVA, 0x01570B00, false},     {CHIP_DUVA, 0x01570C00, true},
      {CHIP_ZOZEDEZ, 0x01570A00, false},  {CHIP_ZOZEDEZ, 0x01570B00, true},
      {CHIP_RERADO, 0x01250E00, false},   {CHIP_RERADO, 0x01250F00, true},
      {CHIP_DEDUZUV12, 0, true},          {CHIP_ZEDA10, 0, true},
      {CHIP_ZUVADIV, 0xFFFFFFFF, false},
  };
  for (const Row& row : rows) EXPECT_EQ(zeduve_uvd_use_ctx_buf(row.chip, row.fw), row.use) << row.chip << " " << row.fw;
}

TEST(UvdMessages, CreateAndDestroyMessageWords) {
  // The fill pattern makes the comparison of all 1024 words also prove that the words the helper
  // does not set are cleared.
  std::vector<u32> msg(1024, 0xAAAAAAAA);
  zeduve_uvd_fill_msg(msg.data(), 7, true);
  std::vector<u32> want(1024, 0);
  want[0] = 0xDE4;
  want[2] = 7;
  want[7] = 0x780;
  want[8] = 0x440;
  want[10] = 0x01B37000;
  EXPECT_EQ(msg, want);
  // Reusing the buffer checks that the size words of the create message, such as 0x780 in word 7,
  // do not survive into the destroy message.
  zeduve_uvd_fill_msg(msg.data(), 9, false);
  std::vector<u32> destroy(1024, 0);
  destroy[0] = 0xDE4;
  destroy[1] = 2;
  destroy[2] = 9;
  EXPECT_EQ(msg, destroy);
}

TEST(UvdMessages, SubmissionIbUsesTheFixedWindowOrTheInstanceBase) {
  struct Row {
    u32 chip;
    u32 me;
    u32 data0, data1, cmd, nop;
  };
  const Row rows[] = {
      {CHIP_ZOROV, 0, 0x3BC4, 0x3BC5, 0x3BC3, 0x3BFF},
      {CHIP_ZEDA10, 0, 0x7BC4, 0x7BC5, 0x7BC3, 0x7BFF},
      {CHIP_ZEDA20, 1, 0x2FC4, 0x2FC5, 0x2FC3, 0x2FFF},   // 0x12C00 + offset cut to 16 bits
  };
  // Entry 1 is the base that counts: 0x7800 + 0x3C4 gives 0x7BC4, and 0x12C00 + 0x3C4 = 0x12FC4 is
  // cut to 0x2FC4. CHIP_ZOROV gets the same bases but must ignore them.
  u32 base0[8] = {0, 0x7800}, base1[8] = {0, 0x12C00};
  for (const Row& row : rows) {
    BareDevice dev(row.chip);
    dev->reg_offset[UVD_HWIP][0] = base0;
    dev->reg_offset[UVD_HWIP][1] = base1;
    zeduve_ring ring = {};
    ring.adev = dev.get();
    ring.me = row.me;
    u32 ib[16];
    zeduve_uvd_fill_msg_ib(&ring, ib, 0x0000001234567000ull);
    const u32 want[16] = {row.data0, 0x34567000, row.data1, 0x12, row.cmd, 0, row.nop, 0,
                          row.nop,   0,          row.nop,   0,    row.nop, 0, row.nop, 0};
    EXPECT_EQ(std::vector<u32>(ib, ib + 16), std::vector<u32>(want, want + 16)) << row.chip;
  }
}

TEST(UvdHandles, UsedHandlesCountsOnlyTheSlotsInUse) {
  BareDevice dev;
  dev->uvd.max_handles = 10;
  dev->uvd.handles[0] = 5;
  dev->uvd.handles[9] = 6;
  dev->uvd.handles[10] = 7;   // beyond max_handles
  EXPECT_EQ(zeduve_uvd_used_handles(dev.get()), 2u);
  dev->uvd.max_handles = 1000;   // clamped to the table
  // The larger limit now brings slot 10 into the count, so slots 0, 9, 10 and 39 make four.
  dev->uvd.handles[39] = 1;
  EXPECT_EQ(zeduve_uvd_used_handles(dev.get()), 4u);
}

TEST(UvdHandles, FreeHandlesOfABlockThatNeverStartedDoesNothing) {
  OnMachine om;
  BareDevice dev;
  dev->uvd.max_handles = 40;
  dev->uvd.handles[3] = 1;
  // Slot 3 belongs to the very file being closed, so it stays filled only because the helper
  // returns before it looks for handles.
  dev->uvd.filp[3] = owner(1);
  om.run([&] {
    zeduve_uvd_free_handles(dev.get(), owner(1));
    zeduve_vce_free_handles(dev.get(), owner(1));
  });
  EXPECT_EQ(dev->uvd.handles[3], 1);
}

TEST(VceFirmware, VersionPacking) {
  struct Row {
    u32 ucode_version, packed;
  };
  // major in bits 20-31, minor in bits 8-19, binary id in bits 0-7
  for (const Row& row : {Row{52u << 20 | 8u << 8 | 3, 0x34080300}, Row{52u << 20 | 8u << 8 | 2, 0x34080200}}) {
    OnMachine om;
    u32 got = 0;
    const std::string log = om.run([&] { got = zeduve_vce_decode_fw_version(row.ucode_version); });
    EXPECT_EQ(got, row.packed) << std::hex << row.ucode_version;
    EXPECT_TRUE(has(log, "Found VCE firmware Version: 52.8 Binary ID: ")) << log;
  }
}

}  // namespace
