// The GMC 7 block (CIK: the Zuvadiv desktop board and the Razozo APU) and
// the GMC 6 block (SI: the Vezizu desktop board, a Dazevo mobile board),
// each where it differs from GMC 8: MC firmware names and the upload, GART
// sizes and register values, the six-fault masks, the PTE bits, fault
// decoding, PRT control, clock gating and the hardware fini/resume pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_ih_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/interrupt.h"
#include "orvgfx/cursor.h"
#include "sim/fixtures/gfx67_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/si_power_tables.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/legacy_mc_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gmc_v7_v6_test {

namespace regs = orv::regs;
using orv::zeduve_device;

const std::string kFwDir = "/orvaleos/drivers/gpu/firmware/zeduve/";
constexpr uint16_t kZuvadiv = 0x6649, kRazozo = 0x1304, kVezizu = 0x6798, kDazevo = 0x6660;

// A board with only the MC files a test names in its firmware folder; the
// n-th named file carries ucode version 0x100 + n, so the version the block
// records tells which file it loaded.
struct LegacyBoard {
  // The constructor only prepares the machine and its files; the driver starts in boot(). This gap
  // is where a test presets registers or model state, since the start-up code reads them. One file
  // description, fw, serves all the named files, and only the version differs.
  explicit LegacyBoard(uint16_t device, std::vector<std::string> fw_names = {},
                       const sim::fixtures::McFwFile& fw = {})
      : board(config(device)) {
    for (size_t i = 0; i < fw_names.size(); ++i) {
      sim::fixtures::McFwFile f = fw;
      // With kAllFiles, for example, the third name, dazevo, gets version 0x102.
      f.ucode_version = uint32_t(0x100 + i);
      board.machine->write_file(kFwDir + fw_names[i] + "_mc.bin", sim::fixtures::mc_firmware_file(f));
    }
    // The SI boards' power management loads its SMC file.
    for (const auto& f : sim::fixtures::si_smc_chip_files(board.gpu->profile().chip))
      board.machine->write_file(f.first, f.second);
    // And the graphics block its CP and RLC files.
    for (const auto& f : sim::fixtures::gfx67_chip_files(board.gpu->profile().chip))
      board.machine->write_file(f.first, f.second);
  }
  static zt::BoardConfig config(uint16_t device) {
    zt::BoardConfig c;
    c.device = device;
    c.gpu_info = false;
    return c;
  }
  // Registers are named by dword index while the model is addressed in bytes, hence the factor 4:
  // dword 0x82E is byte 0x20B8.
  uint32_t reg(uint32_t dword) const { return board.gpu->regs().peek(4 * dword); }
  // This sets the power-on value, so it belongs before boot(). To change a register on a running
  // board, the tests use poke() instead.
  void preset(uint32_t dword, uint32_t v) const { board.gpu->regs().set_reset(4 * dword, v); }
  // The pointer is dereferenced unchecked, so the helper fits only boards whose model has a legacy
  // memory controller.
  sim::LegacyMcModel& mc() const { return *board.gpu->legacy_mc(); }
  // Runs the machine through driver start-up. Tests that go on to use the device check the
  // returned pointer for null first, and print the board log if start-up failed.
  zeduve_device* boot() {
    board.run();
    return zt::Board::adev();
  }
  // The memory-controller block's own hooks (the board lists it through a
  // recording test block).
  static const orv::zeduve_ip_funcs* gmc(zeduve_device* adev) {
    // The block is found by its type, and its major version picks the table: 6 gives the GMC 6
    // hooks and any other number the GMC 7 ones. The result is null when the board lists no GMC
    // block.
    for (int i = 0; i < adev->num_ip_blocks; ++i) {
      const orv::zeduve_ip_block_version* v = adev->ip_blocks[i].version;
      if (v->type != orv::DOV_IP_BLOCK_TYPE_GMC) continue;
      return v->major == 6 ? orv::gmc_v6_0_ip_block.funcs : orv::gmc_v7_0_ip_block.funcs;
    }
    return nullptr;
  }
  zt::Board board;
};

// The upload as the model traces it, compared as a whole, so the order counts as much as the
// content: control steps 8 and 16, the pairs, the ucode, and then control steps 8, 4 and 1.
const std::vector<std::string> kUpload = {"cntl:8", "cntl:16", "pairs:4", "ucode:64", "cntl:8", "cntl:4", "cntl:1"};

}  // namespace gmc_v7_v6_test

using namespace gmc_v7_v6_test;

// ---- Firmware --------------------------------------------------------------------------

const std::vector<std::string> kAllFiles = {"zuvadiv", "vezizu", "dazevo", "si58"};

// On GMC 6 a top byte of 0x58 in misc0 selects the si58 file whatever the chip: 0x58123456 loads
// index 3, recorded as version 0x103, while 0x57000000 stays with the chip's own file. The top
// four bits decide the memory type, for example 5 for 0x5 and 7 for 0xB. The order of kAllFiles is
// part of the cases, because file is an index into it.
struct FwCase {
  const char* name;
  uint16_t device;
  uint32_t misc0;          // MC miscellaneous 0 at power-on
  int file;                // index in kAllFiles of the file the block loads, -1 for none
  uint32_t gart_mb;
  uint32_t vram_type;
  const char* block;
};
class LegacyMcFirmware : public ::testing::TestWithParam<FwCase> {};
TEST_P(LegacyMcFirmware, loads_the_chip_file_uploads_it_and_sizes_the_gart) {
  const FwCase& c = GetParam();
  // Every candidate file is on the board: the block must pick the right one.
  LegacyBoard b(c.device, kAllFiles);
  // Must come before boot(), since software init reads the register to choose the file and the
  // memory type.
  b.preset(regs::mmMC_SEQ_MISC0, c.misc0);
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr) << b.board.machine->board();
  EXPECT_STREQ(LegacyBoard::gmc(adev)->name, c.block);
  // A board with a file must show the full upload and a trained memory. One without, the APU, must
  // leave the sequencer untouched even though files for other chips are present.
  if (c.file >= 0) {
    ASSERT_NE(adev->gmc.mc_fw, nullptr);
    EXPECT_EQ(adev->gmc.mc_fw_version, uint32_t(0x100 + c.file));
    EXPECT_EQ(b.mc().trace(), kUpload);
    EXPECT_TRUE(b.mc().trained());
  } else {
    EXPECT_EQ(adev->gmc.mc_fw, nullptr);
    EXPECT_TRUE(b.mc().trace().empty());
  }
  EXPECT_EQ(adev->gmc.vram_type, c.vram_type);
  EXPECT_TRUE(adev->gart.ready);
  EXPECT_EQ(adev->gmc.gart_size, uint64_t(c.gart_mb) << 20);
  // The size appears in the log in MB and in the record in bytes, so 1024 stands for 0x40000000.
  EXPECT_EQ(b.board.lines_with("PCIE GART of " + std::to_string(c.gart_mb) + "M enabled (table at 0x").size(), 1u)
      << b.board.machine->board();
}
INSTANTIATE_TEST_SUITE_P(
    chips, LegacyMcFirmware,
    ::testing::Values(FwCase{"zuvadiv", kZuvadiv, 0, 0, 1024, 0, "gmc_v7_0"},
                      FwCase{"zuvadiv_hbm", kZuvadiv, 0x60000000, 0, 1024, 6, "gmc_v7_0"},
                      FwCase{"razozo_apu_loads_none", kRazozo, 0x50000000, -1, 1024, 0, "gmc_v7_0"},
                      FwCase{"vezizu", kVezizu, 0x50000000, 1, 1024, 5, "gmc_v6_0"},
                      FwCase{"vezizu_no_hbm_code", kVezizu, 0x60000000, 1, 1024, 0, "gmc_v6_0"},
                      FwCase{"vezizu_si58", kVezizu, 0x58000000, 3, 1024, 5, "gmc_v6_0"},
                      FwCase{"vezizu_57_is_not_si58", kVezizu, 0x57000000, 1, 1024, 5, "gmc_v6_0"},
                      FwCase{"dazevo", kDazevo, 0xB0000000, 2, 256, 7, "gmc_v6_0"},
                      FwCase{"dazevo_si58", kDazevo, 0x58123456, 3, 256, 5, "gmc_v6_0"}),
    [](const ::testing::TestParamInfo<FwCase>& i) { return std::string(i.param.name); });

// Bus width from the RAM configuration (channel size) and the channel map
// (count): GMC 6 knows 16-bit channels (bit 11), GMC 7 only 32 and 64.
struct WidthCase {
  // The width is channel size times channel count, and the map holds a code rather than the count:
  // code 0 means 1 channel, 3 means 8 and 7 means 12. So 16-bit channels with code 3 give 128, and
  // 32-bit channels with code 7 give 384. The value 0x900 sets bits 8 and 11; GMC 7 looks only at
  // bit 8, takes 64-bit channels and gets 512.
  const char* name;
  uint16_t device;
  uint32_t ramcfg, chmap, width;
};
class LegacyBusWidth : public ::testing::TestWithParam<WidthCase> {};
TEST_P(LegacyBusWidth, follows_the_channel_size_and_count) {
  const WidthCase& c = GetParam();
  LegacyBoard b(c.device, kAllFiles);
  // Both registers are power-on values, because the width is worked out once during start-up.
  b.preset(regs::mmMC_ARB_RAMCFG, c.ramcfg);
  b.preset(regs::mmMC_SHARED_CHMAP, c.chmap);
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr) << b.board.machine->board();
  EXPECT_EQ(adev->gmc.vram_bus_width, c.width);
}
INSTANTIATE_TEST_SUITE_P(boards, LegacyBusWidth,
                         ::testing::Values(WidthCase{"si_16_bit_channels", kVezizu, 0x900, 3u << 12, 128},
                                           WidthCase{"si_64_bit_channels", kVezizu, 0x100, 3u << 12, 512},
                                           WidthCase{"si_one_32_bit_channel", kVezizu, 0, 0, 32},
                                           WidthCase{"si_twelve_channels", kVezizu, 0, 7u << 12, 384},
                                           WidthCase{"cik_ignores_bit_11", kZuvadiv, 0x900, 3u << 12, 512}),
                         [](const ::testing::TestParamInfo<WidthCase>& i) { return std::string(i.param.name); });

TEST(Gmc7, zuvadiv_with_the_sequencer_running_skips_the_upload_but_records_the_version) {
  LegacyBoard b(kZuvadiv, {"zuvadiv"});
  // A sequencer that already runs must not be loaded again. The file is still requested and its
  // header read, which is why the version below is 0x100 and not 0, and the GART comes up as
  // usual.
  b.mc().set_running(true);
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr);
  EXPECT_TRUE(b.mc().trace().empty());
  EXPECT_EQ(adev->gmc.mc_fw_version, 0x100u);
  EXPECT_TRUE(adev->gart.ready);
}

// With present false no file is written and the file member plays no part. The expected lines are
// compared whole, device prefix included, so a changed wording or prefix fails the case.
struct MissingCase {
  const char* name;
  uint16_t device;
  sim::fixtures::McFwFile file;
  bool present;
  std::vector<std::string> lines;
  const char* block;
};
namespace gmc_v7_v6_test {
// The debug table consists of pairs of 32-bit words, 8 bytes each. A size of 12 bytes ends in the
// middle of the second pair, which the block must refuse before it uploads anything.
sim::fixtures::McFwFile half_pair_file() {
  sim::fixtures::McFwFile f;
  f.patch32 = {{sim::fixtures::kMcIoDebugSizeAt, 12}};
  return f;
}
}  // namespace gmc_v7_v6_test
class LegacyMcBadFile : public ::testing::TestWithParam<MissingCase> {};
// Start-up is meant to fail here, so the device pointer is ignored and the log carries the result.
// A missing file and a malformed one both have to stop software init without a single write to the
// sequencer.
TEST_P(LegacyMcBadFile, fails_software_init_with_the_block_lines) {
  const MissingCase& c = GetParam();
  const char* name = c.device == kZuvadiv ? "zuvadiv" : "vezizu";
  LegacyBoard b(c.device, c.present ? std::vector<std::string>{name} : std::vector<std::string>{}, c.file);
  (void)b.boot();
  EXPECT_TRUE(b.mc().trace().empty());
  for (const std::string& l : c.lines) EXPECT_EQ(b.board.lines_equal(l), 1u) << l << "\n" << b.board.machine->board();
  EXPECT_EQ(b.board.lines_with(std::string("sw_init of IP block <") + c.block + "> failed").size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(
    files, LegacyMcBadFile,
    ::testing::Values(
        MissingCase{"cik_missing", kZuvadiv, {}, false,
                    {"zeduve 0000:01:00.0: zeduve: cik_mc: Failed to load firmware \"zeduve/zuvadiv_mc.bin\"",
                     "zeduve 0000:01:00.0: Failed to load mc firmware!"},
                    "gmc_v7_0"},
        MissingCase{"si_missing", kVezizu, {}, false,
                    {"zeduve 0000:01:00.0: zeduve: si_mc: Failed to load firmware \"zeduve/vezizu_mc.bin\"",
                     "zeduve 0000:01:00.0: zeduve: Failed to load mc firmware!"},
                    "gmc_v6_0"},
        MissingCase{"cik_half_a_pair", kZuvadiv, half_pair_file(), true,
                    {"zeduve 0000:01:00.0: zeduve: cik_mc: Failed to load firmware \"zeduve/zuvadiv_mc.bin\""},
                    "gmc_v7_0"},
        MissingCase{"si_half_a_pair", kVezizu, half_pair_file(), true,
                    {"zeduve 0000:01:00.0: zeduve: si_mc: Failed to load firmware \"zeduve/vezizu_mc.bin\""},
                    "gmc_v6_0"}),
    [](const ::testing::TestParamInfo<MissingCase>& i) { return std::string(i.param.name); });

// ---- GART programming against literal values ---------------------------------------------

struct RegValue {
  // A check passes when the register ANDed with mask equals value, so value may hold no bit
  // outside mask. Presets write value whole and ignore the mask, which is why their mask is 0.
  uint32_t dword, mask, value;
};
// The presets reveal how a register is written. The L1 control starts as 0xFFFF0020: GMC 7 ends at
// 0xFFFF005B, with the upper half kept and bit 5 cleared, while GMC 6 ends at 0x55B with nothing
// kept.
struct GartCase {
  const char* name;
  uint16_t device;
  std::vector<RegValue> presets;   // power-on values, to tell whole writes from merges
  std::vector<RegValue> want;
};
class LegacyGart : public ::testing::TestWithParam<GartCase> {};
TEST_P(LegacyGart, programs_the_vm_registers_as_the_block_differs) {
  const GartCase& c = GetParam();
  LegacyBoard b(c.device, {"zuvadiv", "vezizu"});
  // The junk has to be in place before boot(), because the GART is programmed during start-up and
  // would otherwise be overwritten by the presets.
  for (const RegValue& p : c.presets) b.preset(p.dword, p.value);
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr) << b.board.machine->board();
  ASSERT_TRUE(adev->gart.ready) << b.board.machine->board();
  for (const RegValue& w : c.want)
    EXPECT_EQ(b.reg(w.dword) & w.mask, w.value) << std::hex << "register 0x" << w.dword;
  EXPECT_EQ(adev->gart.gart_pte_flags, 0u);   // no executable GART pages before GMC 8
  // The request register has one bit per VMID, so 1 means that the flush after enabling went to
  // VMID 0, the one the GART uses.
  EXPECT_EQ(b.reg(regs::mmVM_INVALIDATE_REQUEST), 1u);
  // This asks the model, not the driver: the register values must also add up to a GART that the
  // simulated hardware regards as enabled.
  EXPECT_TRUE(b.board.gpu->mc_apertures().gart_enabled);
}
// Each value makes one behaviour visible. All ones in L2 control 4 show that it is left alone, 0
// in the BIF framebuffer enable shows that the 3 was written during start-up, and 3 in the CHUB
// control shows whether bit 0 gets cleared.
const std::vector<RegValue> kJunk = {{regs::mmMC_VM_MX_L1_TLB_CNTL, 0, 0xFFFF0020},
                                     {regs::mmVM_L2_CNTL, 0, 0x00180000},
                                     {regs::mmVM_L2_CNTL2, 0, 0xF0},
                                     {regs::mmVM_L2_CNTL4, 0, 0xFFFFFFFF},
                                     {regs::mmVM_CONTEXT1_CNTL, 0, 0x40800000},
                                     {regs::mmBIF_FB_EN, 0, 0},
                                     {regs::mmCHUB_CONTROL, 0, 0x3}};
INSTANTIATE_TEST_SUITE_P(
    boards, LegacyGart,
    ::testing::Values(
        // GMC 7: L1 and L2 merged as on GMC 8, L2 control 2 written whole,
        // control 4 untouched, context 1's other bits kept (bits 23 and 30 of
        // the preset), six fault defaults and six interrupt enables.
        GartCase{"zuvadiv", kZuvadiv, kJunk,
                 {{regs::mmMC_VM_MX_L1_TLB_CNTL, ~0u, 0xFFFF005B},
                  {regs::mmVM_L2_CNTL, ~0u, 0xB8E03},
                  {regs::mmVM_L2_CNTL2, ~0u, 3},
                  {regs::mmVM_L2_CNTL3, ~0u, 9u | 9u << 15 | 1u << 20},
                  {regs::mmVM_L2_CNTL4, ~0u, 0xFFFFFFFF},
                  {regs::mmVM_CONTEXT0_CNTL, ~0u, 0x11u | 0x49248u},
                  {regs::mmVM_CONTEXT1_CNTL, ~0u, 0x40800000u | 1u << 24 | 3u | 0x92490u | 0x49248u},
                  {regs::mmVM_CONTEXT1_CNTL2, ~0u, 4},
                  {regs::mmVM_CONTEXT1_PAGE_TABLE_END_ADDR, ~0u, 0xFFFFFF},
                  {regs::mmBIF_FB_EN, ~0u, 3},
                  {regs::mmCHUB_CONTROL, ~0u, 3}}},   // only Razozo clears the bypass
        GartCase{"razozo", kRazozo, kJunk,
                 {{regs::mmVM_L2_CNTL2, ~0u, 3},
                  {regs::mmVM_CONTEXT1_CNTL, ~0u, 0x40800000u | 1u << 24 | 3u | 0x92490u | 0x49248u},
                  {regs::mmCHUB_CONTROL, ~0u, 2}}},
        // GMC 6: every register whole; no BIF framebuffer enable of its own
        // (the GFX 6 block's engine set-up enables it, 3).
        GartCase{"vezizu", kVezizu, kJunk,
                 {{regs::mmMC_VM_MX_L1_TLB_CNTL, ~0u, 0x55B},
                  {regs::mmVM_L2_CNTL, ~0u, 0xB8603},
                  {regs::mmVM_L2_CNTL2, ~0u, 3},
                  {regs::mmVM_L2_CNTL3, ~0u, 9u | 9u << 15 | 0x100000u},
                  {regs::mmVM_L2_CNTL4, ~0u, 0xFFFFFFFF},
                  {regs::mmVM_CONTEXT0_CNTL, ~0u, 0x11u | 0x49248u},
                  {regs::mmVM_CONTEXT1_CNTL, ~0u, 1u << 24 | 3u | 0x92490u | 0x49248u},
                  {regs::mmVM_CONTEXT1_CNTL2, ~0u, 4},
                  {regs::mmVM_CONTEXT1_PAGE_TABLE_END_ADDR, ~0u, 0xFFFFFF},
                  {regs::mmBIF_FB_EN, ~0u, 3}}}),
    [](const ::testing::TestParamInfo<GartCase>& i) { return std::string(i.param.name); });

// Hardware fini and resume: GMC 6 writes the fini values whole; resume
// programs everything again, and with CRTCs GMC 6 keeps only bits 16-17 of
// the VGA render control where GMC 7 clears just those.
struct FiniCase {
  // A register may appear twice in after_fini with different masks. GMC 7 merges the L1 control,
  // so its case checks that bits 0, 1 and 6 are clear and bits 3 and 4 still set, and says nothing
  // about the rest; GMC 6 can be compared whole.
  const char* name;
  uint16_t device;
  std::vector<RegValue> after_fini;
  uint32_t render_after_resume;
};
class LegacyFini : public ::testing::TestWithParam<FiniCase> {};
// The hooks are called directly on the board's kernel thread, without the rest of a suspend. The
// L2 control shows the difference between the blocks: GMC 7 goes from 0xB8E03 to 0xB8E02, losing
// only bit 0, while GMC 6 goes from 0xB8603 to 0xB8600.
TEST_P(LegacyFini, hw_fini_stops_the_gart_and_resume_brings_it_back) {
  const FiniCase& c = GetParam();
  LegacyBoard b(c.device, {"zuvadiv", "vezizu"});
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr);
  const orv::zeduve_ip_funcs* f = LegacyBoard::gmc(adev);
  b.board.run([&] {
    ASSERT_EQ(f->hw_fini(adev), 0);
    // These checks have to run before resume, which programs the same registers again.
    for (const RegValue& w : c.after_fini)
      EXPECT_EQ(b.reg(w.dword) & w.mask, w.value) << std::hex << "register 0x" << w.dword;
    // The VGA render control is touched only when the device has CRTCs, so the count is set by
    // hand. Starting from all ones then shows which bits are kept: 0x30000 on GMC 6 and 0xFFFCFFFF
    // on GMC 7.
    adev->num_crtc = 2;
    b.board.gpu->regs().poke(4 * regs::mmVGA_RENDER_CONTROL, 0xFFFFFFFF);
    ASSERT_EQ(f->resume(adev), 0);
  });
  EXPECT_EQ(b.reg(regs::mmVGA_RENDER_CONTROL), c.render_after_resume);
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT0_CNTL) & 1u, 1u);
  EXPECT_TRUE(adev->gart.ready);
}
INSTANTIATE_TEST_SUITE_P(
    boards, LegacyFini,
    ::testing::Values(FiniCase{"zuvadiv", kZuvadiv,
                               {{regs::mmVM_CONTEXT0_CNTL, ~0u, 0},
                                {regs::mmVM_CONTEXT1_CNTL, ~0u, 0},
                                {regs::mmMC_VM_MX_L1_TLB_CNTL, 0x43u, 0x0},
                                {regs::mmMC_VM_MX_L1_TLB_CNTL, 0x18u, 0x18},
                                {regs::mmVM_L2_CNTL, ~0u, 0xB8E02},
                                {regs::mmVM_L2_CNTL2, ~0u, 0}},
                               0xFFFCFFFF},
                      FiniCase{"vezizu", kVezizu,
                               {{regs::mmVM_CONTEXT0_CNTL, ~0u, 0},
                                {regs::mmVM_CONTEXT1_CNTL, ~0u, 0},
                                {regs::mmMC_VM_MX_L1_TLB_CNTL, ~0u, 0x18},
                                {regs::mmVM_L2_CNTL, ~0u, 0xB8600},
                                {regs::mmVM_L2_CNTL2, ~0u, 0},
                                {regs::mmVM_L2_CNTL3, ~0u, 0x100000}},
                               0x30000}),
    [](const ::testing::TestParamInfo<FiniCase>& i) { return std::string(i.param.name); });

// ---- GMC operations ----------------------------------------------------------------------

namespace gmc_v7_v6_test {
// Collects the register writes that a ring flush would emit, in order. The list is global because
// the ring hook has no context argument for it, so a user must clear it first.
std::vector<std::pair<uint32_t, uint32_t>> wregs;
void emit_wreg(orv::zeduve_ring*, orv::u32 reg, orv::u32 v) { wregs.push_back({reg, v}); }
// Every other ring hook is null, so the operations tried on this ring must get by with register
// writes alone.
constexpr orv::zeduve_ring_funcs kRingFuncs = {.emit_wreg = emit_wreg};
}  // namespace gmc_v7_v6_test

// The two blocks differ in which hooks exist at all: where pasid_ops is false, the pointers
// themselves are null and must not be called.
struct OpsCase {
  const char* name;
  uint16_t device;
  uint32_t prt_bits;     // PRT control bits that follow the enable
  bool pasid_ops;        // PASID flush and PASID mapping present
  bool apertures;        // compute apertures set
};
class LegacyOps : public ::testing::TestWithParam<OpsCase> {};
// The hooks run on the kernel thread of a booted board. Checks on plain pointers and on aperture
// fields set at start-up follow after the run.
TEST_P(LegacyOps, pte_prt_and_pasid_operations) {
  const OpsCase& c = GetParam();
  LegacyBoard b(c.device, {"zuvadiv", "vezizu"});
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr);
  const orv::zeduve_gmc_funcs* f = adev->gmc.funcs;
  b.board.run([&] {
    // An executable mapping loses the executable bit and PRT; the rest stays.
    uint64_t flags = orv::ZEDUVE_PTE_VALID | orv::ZEDUVE_PTE_EXECUTABLE | orv::ZEDUVE_PTE_PRT;
    // The flags are changed in place through the pointer. No mapping is passed, so the result
    // depends on the flags alone.
    f->get_vm_pte(adev, nullptr, &flags);
    EXPECT_EQ(flags, orv::ZEDUVE_PTE_VALID);
    // PRT: only the block's control bits follow; apertures open and close.
    b.board.gpu->regs().poke(4 * regs::mmVM_PRT_CNTL, 0x80);
    // The preset bit 7 lies outside the block's control bits and must survive both calls, so the
    // register has to be merged: 0x80 becomes 0xFF on GMC 7 and 0x8F on GMC 6, then 0x80 again.
    f->set_prt(adev, true);
    EXPECT_EQ(b.reg(regs::mmVM_PRT_CNTL), 0x80u | c.prt_bits);
    EXPECT_EQ(b.reg(regs::mmVM_PRT_APERTURE0_LOW_ADDR + 3), 512u);
    EXPECT_EQ(b.reg(regs::mmVM_PRT_APERTURE0_HIGH_ADDR), 0x1000000u - 512u);
    // Disabling has to close the apertures as well as drop the control bits; a low bound of
    // 0x0FFFFFFF lies above the high bound used while they were open.
    f->set_prt(adev, false);
    EXPECT_EQ(b.reg(regs::mmVM_PRT_CNTL), 0x80u);
    EXPECT_EQ(b.reg(regs::mmVM_PRT_APERTURE0_LOW_ADDR), 0x0FFFFFFFu);
    // The ring flush: page-table base of VMID 9 (contexts 8-15 bank), then the invalidate.
    orv::zeduve_ring ring = {};
    ring.funcs = &kRingFuncs;
    wregs.clear();
    // The address is written as a page number, 0x123456000 >> 12 = 0x123456, and the request is
    // bit 9 for VMID 9. The page-table base must come first, or the invalidated VMID could refill
    // from the old table. The hook returns the address it was given.
    EXPECT_EQ(f->emit_flush_gpu_tlb(&ring, 9, 0x123456000ull), 0x123456000ull);
    // This appends a third write for VMID 3 where the hook exists. The base of 0xF50 plus 3 gives
    // register 0xF53, and the value is the bare PASID.
    if (f->emit_pasid_mapping) f->emit_pasid_mapping(&ring, 3, 0x77);
    const std::vector<std::pair<uint32_t, uint32_t>> want_pasid = {{0x50F, 0x123456}, {0x51E, 1u << 9}, {0xF53, 0x77}};
    const std::vector<std::pair<uint32_t, uint32_t>> want_plain = {{0x50F, 0x123456}, {0x51E, 1u << 9}};
    EXPECT_EQ(wregs, c.pasid_ops ? want_pasid : want_plain);
    // This leaves only the lambda: the checks behind the run still apply to GMC 6.
    if (!c.pasid_ops) return;
    // The PASID flush: the first valid ATC mapping of the PASID among VMIDs
    // 1 to 15 gets one invalidate request; none during a reset (-EIO), none
    // without a match.
    auto map = [&](uint32_t vmid, uint32_t v) { b.board.gpu->regs().poke(4 * (regs::mmATC_VMID0_PASID_MAPPING + vmid), v); };
    map(2, 0x55);                   // no valid bit
    // The PASID field is the low 16 bits, so 0x10055 still reads as 0x55. This makes VMID 4 the
    // first valid match; VMID 2 lacks bit 31, and VMIDs 6 and 9 come later.
    map(4, 0x80000000u | 0x10055);  // bit 16 lies outside the PASID field
    map(6, 0x80000000u | 0x55);
    map(9, 0x80000000u | 0x55);
    // The three rows are a match, which requests 1 << 4 = 0x10, a PASID nobody holds, which still
    // returns 0, and a device in reset, which returns -5 (-EIO) without touching the register.
    struct Flush {
      uint16_t pasid;
      int reset;
      int ret;
      int vmid;   // the VMID invalidated, -1 for none
    } flushes[] = {{0x55, 0, 0, 4}, {0x56, 0, 0, -1}, {0x55, 1, -5, -1}};
    for (const Flush& k : flushes) {
      adev->in_gpu_reset = k.reset;
      // Zeroed before each call, so that a request left by the previous row can't pass for a new
      // one. The invalidation count is taken as a difference for the same reason.
      b.board.gpu->regs().poke(4 * regs::mmVM_INVALIDATE_REQUEST, 0);
      const uint64_t before = b.mc().invalidations();
      EXPECT_EQ(f->flush_gpu_tlb_pasid(adev, k.pasid, 0, true), k.ret) << k.pasid << " reset " << k.reset;
      adev->in_gpu_reset = 0;
      EXPECT_EQ(b.mc().invalidations(), before + (k.vmid >= 0 ? 1 : 0)) << k.pasid << " reset " << k.reset;
      EXPECT_EQ(b.reg(regs::mmVM_INVALIDATE_REQUEST), k.vmid >= 0 ? 1u << k.vmid : 0u) << k.pasid;
    }
    for (uint32_t v : {2u, 4u, 6u, 9u}) map(v, 0);
  });
  EXPECT_EQ(f->flush_gpu_tlb_pasid != nullptr, c.pasid_ops);
  EXPECT_EQ(f->map_mtype, nullptr);
  EXPECT_EQ(adev->gmc.shared_aper_start, c.apertures ? 0x2000000000000000ull : 0ull);
  // The private aperture ends 8 GB - 1 above the start of the shared one, at 0x20000001FFFFFFFF.
  // On GMC 6 both fields remain 0.
  EXPECT_EQ(adev->gmc.private_aper_end, c.apertures ? 0x20000001FFFFFFFFull : 0ull);
  EXPECT_EQ(adev->gmc.compute_fault_info != nullptr, c.pasid_ops);
}
INSTANTIATE_TEST_SUITE_P(boards, LegacyOps,
                         ::testing::Values(OpsCase{"gmc7", kZuvadiv, 0x7F, true, true},
                                           OpsCase{"gmc6", kVezizu, 0xF, false, false}),
                         [](const ::testing::TestParamInfo<OpsCase>& i) { return std::string(i.param.name); });

// ---- Faults -----------------------------------------------------------------------------

struct FaultCase {
  // The stop setting is 0 for never, 1 for after the first fault and 2 for always. The lines are
  // given without the device prefix, which the test adds before comparing.
  const char* name;
  uint16_t device;
  int stop;
  std::vector<std::string> lines;
  bool record;   // the compute fault record is filled
};
class LegacyFault : public ::testing::TestWithParam<FaultCase> {};
// Faults are injected as the hardware would deliver them: the fault registers are filled first,
// then an interrupt vector is raised, and the driver's own handler decodes the registers and logs.
// The stop setting decides what happens to the fault defaults at start-up and after the fault.
TEST_P(LegacyFault, decodes_the_fault_as_the_block_does) {
  const FaultCase& c = GetParam();
  // Set before the board starts, because start-up programs context 1 according to it.
  orv::zeduve_vm_fault_stop = c.stop;
  LegacyBoard b(c.device, {"zuvadiv", "vezizu"});
  sim::IhWriter ih(*b.board.gpu);
  // The filter is a global hook installed before boot(), so it is in place for the first
  // interrupt, and it is removed at the end of the test.
  orv::irq_prefilter = orv::ih_irq_prefilter;
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr) << b.board.machine->board();
  const uint32_t six = regs::VM_CONTEXT_CNTL_FAULT_DEFAULTS6;
  // Masking with the set of seven also exposes the seventh bit, which these blocks must leave
  // clear. With stop set to always, the defaults are off from the start.
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT1_CNTL) & regs::VM_CONTEXT_CNTL_FAULT_DEFAULTS7, c.stop == 2 ? 0u : six);
  // The registers must be written before the vector is raised, since the handler reads them when
  // it runs. The millisecond of machine time afterwards is what lets it run, so the checks can
  // follow directly.
  auto raise = [&](uint32_t addr, uint32_t status) {
    b.board.gpu->regs().poke(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_ADDR, addr);
    b.board.gpu->regs().poke(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_STATUS, status);
    b.board.gpu->regs().poke(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_MCCLIENT, 0x43422020);
    sim::IhWriter::Vector v;
    v.source = orv::ZEDUVE_IRQ_SRC_VM_PAGE_INV_FAULT;
    v.data[0] = 0x1234;
    // GMC 7 prints this PASID in its fault line; the GMC 6 line has none.
    v.pasid = 7;
    ASSERT_TRUE(ih.raise(v));
    b.board.machine->run_for_ms(1);
  };
  // An interrupt with both address and status zero carries no fault, and the handler must drop it
  // without a line in the log.
  raise(0, 0);
  EXPECT_EQ(b.board.lines_with("GPU fault detected").size(), 0u);
  // Page 0x1234, write, vmid 9, client id 0x112 (bit 20 only GMC 7 reads), protections 0x15.
  raise(0x1234, 1u << 24 | 9u << 25 | 0x112u << 12 | 0x15);
  for (const std::string& l : c.lines)
    EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: " + l), 1u) << l << "\n" << b.board.machine->board();
  // The status adds up from its fields: 0x01000000 for a write, 0x12000000 for VMID 9, 0x00112000
  // for the client and 0x15 for the protections. GMC 7 reads the client as 0x112 = 274, GMC 6
  // without bit 20 as 0x12 = 18. Page 0x1234 is printed in decimal as 4660.
  EXPECT_EQ(b.board.lines_with("VM_CONTEXT1_PROTECTION_FAULT_STATUS 0x13112015").size(), 1u);
  // After the fault only the setting 0 still has its six defaults. With 1 the handler has just
  // cleared them, and with 2 they were never set.
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT1_CNTL) & regs::VM_CONTEXT_CNTL_FAULT_DEFAULTS7, c.stop == 0 ? six : 0u);
  // Start-up leaves this register at 4, so bit 0 was set by the handler.
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT1_CNTL2) & 1u, 1u);
  EXPECT_EQ(adev->gmc.compute_fault_pending, c.record ? 1 : 0);
  // Both are globals shared with every later test in the program, so they go back to their
  // defaults.
  orv::zeduve_vm_fault_stop = 0;
  orv::irq_prefilter = nullptr;
}
INSTANTIATE_TEST_SUITE_P(
    boards, LegacyFault,
    ::testing::Values(
        FaultCase{"gmc7_stop_never", kZuvadiv, 0,
                  {"zeduve: GPU fault detected: 146 0x00001234",
                   "zeduve:   VM_CONTEXT1_PROTECTION_FAULT_ADDR   0x00001234",
                   "zeduve: VM fault (0x15, vmid 9, pasid 7) at page 4660, write from 'CB  ' (0x43422020) (274)"},
                  true},
        FaultCase{"gmc7_stop_first", kZuvadiv, 1, {"zeduve: GPU fault detected: 146 0x00001234"}, true},
        FaultCase{"gmc6_stop_never", kVezizu, 0,
                  {"zeduve: GPU fault detected: 146 0x00001234",
                   "zeduve:   VM_CONTEXT1_PROTECTION_FAULT_ADDR   0x00001234",
                   "zeduve: VM fault (0x15, vmid 9) at page 4660, write from '' (0x00000000) (18)"},
                  false},
        FaultCase{"gmc6_stop_always", kVezizu, 2,
                  {"zeduve: VM fault (0x15, vmid 9) at page 4660, write from '' (0x00000000) (18)"}, false}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// ---- Clock gating ---------------------------------------------------------------------

struct CgCase {
  // The gating hook serves a desktop board and an APU alike, but only the desktop board may have
  // its memory controller registers changed.
  const char* name;
  uint16_t device;
  bool mc_gated;   // the nine MC registers take bits 18 and 19
};
class Gmc7Gating : public ::testing::TestWithParam<CgCase> {};
// Each gated unit is checked in three states: gating requested with all features offered, gating
// requested with none offered, and ungating. The starting values are chosen so that every step has
// to change something or visibly leave it alone.
TEST_P(Gmc7Gating, gates_mc_on_a_dgpu_only_and_bif_and_hdp_everywhere) {
  const CgCase& c = GetParam();
  LegacyBoard b(c.device, {"zuvadiv"});
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr);
  const orv::zeduve_ip_funcs* f = LegacyBoard::gmc(adev);
  constexpr uint32_t mc_regs[] = {0x82E, 0x830, 0x82F, 0x91E, 0xCD4, 0x993, 0x992, 0x994, 0x570};
  b.board.run([&] {
    adev->cg_flags = 0xFFFFFFFF;   // every gating feature offered
    for (uint32_t r : mc_regs) b.board.gpu->regs().poke(4 * r, 0);
    // Bit 23 of the host path control works the other way round: set means not gated, so gating
    // clears it and ungating sets it, while the light-sleep bit beside it is set by gating.
    b.board.gpu->regs().poke(4 * regs::mmHDP_HOST_PATH_CNTL, 1u << 23);
    b.board.gpu->regs().poke(4 * regs::mmHDP_MEM_POWER_LS, 0);
    // PCIE registers are reached through the device's access hooks, not through reg(). Gating
    // turns the 1 into 0xF0001, adding bits 16 to 19 and keeping bit 0, and undoing it must return
    // exactly 1.
    adev->pcie_wreg(adev, regs::ixPCIE_CNTL2, 0x1);
    ASSERT_EQ(f->set_clockgating_state(adev, orv::DOV_CG_STATE_GATE), 0);
    for (uint32_t r : mc_regs) EXPECT_EQ(b.reg(r), c.mc_gated ? 0xC0000u : 0u) << std::hex << r;
    EXPECT_EQ(adev->pcie_rreg(adev, regs::ixPCIE_CNTL2), 0xF0001u);
    EXPECT_EQ(b.reg(regs::mmHDP_HOST_PATH_CNTL), 0u);
    EXPECT_EQ(b.reg(regs::mmHDP_MEM_POWER_LS), 1u);
    // Flags withdrawn: gating asks for nothing and undoes it all.
    adev->cg_flags = 0;
    // The same gate request with no features offered has to clear bits that are already set;
    // merely skipping the writes would leave the units gated.
    ASSERT_EQ(f->set_clockgating_state(adev, orv::DOV_CG_STATE_GATE), 0);
    for (uint32_t r : mc_regs) EXPECT_EQ(b.reg(r), 0u) << std::hex << r;
    EXPECT_EQ(adev->pcie_rreg(adev, regs::ixPCIE_CNTL2), 0x1u);
    EXPECT_EQ(b.reg(regs::mmHDP_HOST_PATH_CNTL), 1u << 23);
    EXPECT_EQ(b.reg(regs::mmHDP_MEM_POWER_LS), 0u);
    // Ungating with every flag offered also clears.
    adev->cg_flags = 0xFFFFFFFF;
    ASSERT_EQ(f->set_clockgating_state(adev, orv::DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(adev->pcie_rreg(adev, regs::ixPCIE_CNTL2), 0x1u);
    EXPECT_EQ(b.reg(regs::mmHDP_HOST_PATH_CNTL), 1u << 23);
  });
}
INSTANTIATE_TEST_SUITE_P(boards, Gmc7Gating,
                         ::testing::Values(CgCase{"zuvadiv", kZuvadiv, true}, CgCase{"razozo_apu", kRazozo, false}),
                         [](const ::testing::TestParamInfo<CgCase>& i) { return std::string(i.param.name); });

// A soft reset with the memory controller busy pulses the VMC and MC bits
// in one step between blackout and resume.
TEST(Gmc7, soft_reset_pulses_the_busy_bits_in_one_step) {
  // Only the desktop file is needed here. The hooks are taken from the block's own table, where
  // the optional reset and gating-state entries are null, so callers have to test for them.
  LegacyBoard b(kZuvadiv, {"zuvadiv"});
  zeduve_device* adev = b.boot();
  ASSERT_NE(adev, nullptr);
  const orv::zeduve_ip_funcs* f = LegacyBoard::gmc(adev);
  EXPECT_EQ(f->check_soft_reset, nullptr);
  EXPECT_EQ(f->pre_soft_reset, nullptr);
  EXPECT_EQ(f->get_clockgating_state, nullptr);
  b.board.run([&] {
    // On an idle controller the call succeeds without a reset, which shows in the log as no
    // SRBM_SOFT_RESET line.
    ASSERT_EQ(f->soft_reset(adev), 0);   // idle: nothing
    EXPECT_EQ(b.board.lines_with("SRBM_SOFT_RESET=").size(), 0u);
    // The busy bits are poked in and nothing clears them, so the wait for idle must run into its
    // timeout. The reset goes ahead all the same and still returns 0.
    b.board.gpu->regs().poke(4 * regs::mmSRBM_STATUS, regs::SRBM_STATUS_VMC_BUSY | (1u << 10));
    ASSERT_EQ(f->soft_reset(adev), 0);
  });
  // The value 0x20800 is bit 17 and bit 11 in a single write, so both units are reset together.
  EXPECT_EQ(b.board.lines_with("zeduve: SRBM_SOFT_RESET=0x00020800").size(), 1u) << b.board.machine->board();
  EXPECT_EQ(b.board.lines_with("Wait for GMC idle timed out !").size(), 1u);
  // Afterwards the reset bits must be released, the blackout lifted and framebuffer access enabled
  // again. If one of them were left behind, the memory controller would stay in reset or cut off.
  EXPECT_EQ(b.reg(regs::mmSRBM_SOFT_RESET) & 0x20800u, 0u);
  EXPECT_EQ(b.reg(regs::mmMC_SHARED_BLACKOUT_CNTL) & 7u, 0u);
  EXPECT_EQ(b.reg(regs::mmBIF_FB_EN), 3u);
}
