// The GMC 8 block on Vivur and Deduzuv boards: the MC firmware file and its
// sequencer upload, the memory size, GART programming, fault decoding and
// the fault-stop setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "include/kernel/firmware.h"
#include "include/kernel/interrupt.h"
#include "orvgfx/cursor.h"
#include "sim/fixtures/gfx8_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/legacy_mc_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gmc_v8_test {

namespace regs = orv::regs;
using orv::zeduve_device;

// The trailing slash matters, because file names are appended to this string directly.
const std::string kFwDir = "/orvaleos/drivers/gpu/firmware/zeduve/";

// A simulated board with the firmware files it needs. The files are written in the constructor
// body, once `board` exists but before any test calls `board.run()`, so a test can still change
// the memory controller model or a register reading in between and have init see it.
struct V8Board {
  // Without a file the board's firmware folder stays empty.
  explicit V8Board(uint16_t device, const std::string& fw_name = "vivur",
                   const sim::fixtures::McFwFile& fw = {}, bool with_file = true, uint8_t revision = 0)
      : board(config(device, revision, with_file)) {
    // `fw_name` is only the stem: "vivur" becomes vivur_mc.bin in the firmware folder. This write
    // alone depends on `with_file`; the graphics and copy engine files below are written in either
    // case, so a test without the MC file fails on that file and not on another.
    if (with_file) board.machine->write_file(kFwDir + fw_name + "_mc.bin", sim::fixtures::mc_firmware_file(fw));
    // The graphics block's and the copy engines' files, which the device needs besides.
    for (const auto& f : sim::fixtures::gfx8_chip_files(board.gpu->profile().chip)) board.machine->write_file(f.first, f.second);
    for (const auto& f : sim::fixtures::sdma_vi_chip_files(board.gpu->profile().chip)) board.machine->write_file(f.first, f.second);
  }
  // Static, since it runs in the initialiser list while `board` is still being built and no member
  // can be used yet.
  static zt::BoardConfig config(uint16_t device, uint8_t revision, bool firmware) {
    zt::BoardConfig c;
    c.device = device;
    c.revision = revision;
    c.gpu_info = false;   // only the file the test names is on the board
    (void)firmware;
    return c;
  }
  // Takes a dword index, as the register constants are, and multiplies by 4 for the byte offset
  // the register file expects: dword 0x394 is read at byte 0xE50. Every direct `poke` and
  // `on_write` in the tests has to do the same scaling itself.
  uint32_t reg(uint32_t dword) const { return board.gpu->regs().peek(4 * dword); }
  // Dereferences the pointer unchecked, so it fits only boards whose GPU has the legacy memory
  // controller model.
  sim::LegacyMcModel& mc() const { return *board.gpu->legacy_mc(); }
  size_t errors_with(const std::string& s) const { return board.lines_with(s).size(); }
  zt::Board board;
};

}  // namespace gmc_v8_test

using namespace gmc_v8_test;

// Runs a full init, then checks the upload, the GART registers and the model's own view of them in
// turn.
TEST(GmcV8, vivur_uploads_the_sequencer_firmware_in_order_and_enables_the_gart) {
  V8Board b(0x6920);
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr) << b.board.machine->board();
  // The whole trace is compared at once, so a missing, extra or moved step fails the test. Here
  // the two control writes come before the io-debug pairs; the deduzuv12 test below expects the
  // pairs first.
  EXPECT_EQ(b.mc().trace(), (std::vector<std::string>{"cntl:8", "cntl:16", "pairs:4", "ucode:64", "cntl:8",
                                                      "cntl:4", "cntl:1"}))
      << b.board.machine->board();
  EXPECT_TRUE(b.mc().uploaded());
  EXPECT_FALSE(b.mc().refused());
  EXPECT_TRUE(b.mc().trained());
  EXPECT_EQ(b.mc().pairs().front(), (std::pair<uint32_t, uint32_t>{0x80, 0x1000}));
  // This version comes from the firmware file's default contents, and the test with a running
  // sequencer expects the same number without any upload.
  EXPECT_EQ(adev->gmc.mc_fw_version, 0x00010203u);
  EXPECT_TRUE(adev->gart.ready);
  EXPECT_EQ(b.board.lines_with("PCIE GART of 1024M enabled (table at 0x").size(), 1u) << b.board.machine->board();
  // GART programming against the literal values.
  const orv::zeduve_gmc& g = adev->gmc;
  // Only the low seven bits are compared; whatever the register holds above them is left out of
  // the check.
  EXPECT_EQ(b.reg(regs::mmMC_VM_MX_L1_TLB_CNTL) & 0x7F, 0x5Bu);
  EXPECT_EQ(b.reg(regs::mmVM_L2_CNTL), 0xB8E03u);
  EXPECT_EQ(b.reg(regs::mmVM_L2_CNTL2), 3u);
  EXPECT_EQ(b.reg(regs::mmVM_L2_CNTL3), 9u | 9u << 15 | 1u << 20);
  // The page table registers hold 4 KB page numbers, hence the shift by 12: a byte address of
  // 0x100000 would be stored as 0x100.
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT0_PAGE_TABLE_START_ADDR), uint32_t(g.gart_start >> 12));
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT0_PAGE_TABLE_END_ADDR), uint32_t(g.gart_end >> 12));
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT0_CNTL), 0x11u | 0x249248u);   // enabled, depth 0, range default; interrupts on
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT1_CNTL2), 4u);
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT1_PAGE_TABLE_END_ADDR), 0xFFFFFFu);
  // Block size 10 (the 64 GB geometry of one directory level): field 10 - 9.
  EXPECT_EQ(b.reg(regs::mmVM_CONTEXT1_CNTL) & ~0x249248u, 0x1u | 2u | 0x492490u | 1u << 24);
  EXPECT_EQ(b.reg(regs::mmVM_INVALIDATE_REQUEST), 1u);
  EXPECT_EQ(b.reg(regs::mmBIF_FB_EN), 3u);
  EXPECT_EQ(b.reg(regs::mmMC_VM_AGP_TOP), 0x0FFFFFFFu);
  EXPECT_EQ(b.reg(regs::mmMC_VM_SYSTEM_APERTURE_LOW_ADDR), uint32_t(g.vram_start >> 12));
  // The model translates through what was programmed.
  EXPECT_TRUE(b.board.gpu->mc_apertures().programmed);
  EXPECT_TRUE(b.board.gpu->mc_apertures().gart_enabled);
}

TEST(GmcV8, vivur_with_the_sequencer_running_loads_nothing_but_records_the_version) {
  V8Board b(0x6920);
  // Must be set before `run()`, since init is where the driver decides whether to upload.
  b.mc().set_running(true);
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr);
  // An empty trace proves that no control write, pair or microcode word reached the sequencer,
  // while the version below shows that the file was still read.
  EXPECT_TRUE(b.mc().trace().empty());
  EXPECT_EQ(adev->gmc.mc_fw_version, 0x00010203u);
  EXPECT_TRUE(adev->gart.ready);
}

TEST(GmcV8, deduzuv12_with_the_32_bit_io_debug_answer_loads_its_own_file_pairs_first) {
  V8Board b(0x6980, "deduzuv12_32");
  // The answer has to be in place before init reads it. Only the "_32" file is in the folder, so
  // training can succeed only if the driver asks for that name.
  b.mc().set_io_debug(regs::MC_SEQ_IO_DEBUG_MEM_TYPE, 0x05B4DC40);
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr) << b.board.machine->board();
  EXPECT_EQ(b.mc().trace(), (std::vector<std::string>{"pairs:4", "cntl:8", "cntl:16", "ucode:64", "cntl:8", "cntl:4",
                                                      "cntl:1"}));
  EXPECT_TRUE(b.mc().trained());
  EXPECT_TRUE(adev->gart.ready);
  EXPECT_EQ(b.board.lines_with("PCIE GART of 256M enabled").size(), 1u);
}

// A sequencer that never trains, and one that refuses a wrong tag: the
// waits run out silently and init goes on.
TEST(GmcV8, a_sequencer_that_never_trains_leaves_init_going_on) {
  V8Board b(0x6920);
  // The upload itself still completes and is accepted; only the training result stays away. The
  // GART check at the end shows that init does not depend on it.
  b.mc().fault().never_trains = true;
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr);
  EXPECT_TRUE(b.mc().uploaded());
  EXPECT_FALSE(b.mc().refused());
  EXPECT_FALSE(b.mc().trained());
  EXPECT_TRUE(adev->gart.ready);
}
TEST(GmcV8, a_wrong_tag_is_refused_and_never_trains) {
  sim::fixtures::McFwFile f;
  // Unlike the test above, the sequencer itself rejects this upload, so `refused()` is true here.
  // The file still passes the driver's checks, as the device comes up with its GART ready.
  f.bad_tag = true;
  V8Board b(0x6920, "vivur", f);
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr);
  EXPECT_TRUE(b.mc().refused());
  EXPECT_FALSE(b.mc().trained());
  EXPECT_TRUE(adev->gart.ready);
}

// Broken MC files are refused at software init before the sequencer sees
// anything; device init fails with the block's lines.
struct BadFile {
  // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  sim::fixtures::McFwFile file;
  // When true, exactly one "points outside the file" line is expected. When false, that line is
  // not checked at all, neither present nor absent.
  bool header_message;
};
class GmcV8BadFile : public ::testing::TestWithParam<BadFile> {};
TEST_P(GmcV8BadFile, is_refused_before_anything_reaches_the_sequencer) {
  V8Board b(0x6920, "vivur", GetParam().file);
  b.board.run();
  // The empty trace is what shows that the file was rejected before the upload began and not
  // halfway through it.
  EXPECT_TRUE(b.mc().trace().empty());
  EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: zeduve: mc: Failed to load firmware \"zeduve/vivur_mc.bin\""),
            1u)
      << b.board.machine->board();
  EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: Failed to load mc firmware!"), 1u);
  if (GetParam().header_message) EXPECT_EQ(b.board.lines_with("points outside the file").size(), 1u);
  // The block reports -22, which is -EINVAL: the file was found but its contents were rejected.
  EXPECT_EQ(b.board.lines_with("sw_init of IP block <gmc_v8_0> failed -22").size(), 1u) << b.board.machine->board();
}
sim::fixtures::McFwFile short_by_one() {
  sim::fixtures::McFwFile f;
  f.file_delta = -1;
  return f;
}
// Overwrites the header's io-debug offset with 0x10000, which lies beyond the end of the fixture
// file.
sim::fixtures::McFwFile io_debug_past_the_file() {
  sim::fixtures::McFwFile f;
  f.patch32 = {{sim::fixtures::kMcIoDebugOffsetAt, 0x10000}};
  return f;
}
// A pair is two 32-bit words, 8 bytes, so a size of 12 describes one pair and half of a second.
sim::fixtures::McFwFile half_a_pair() {
  sim::fixtures::McFwFile f;
  f.patch32 = {{sim::fixtures::kMcIoDebugSizeAt, 12}};
  return f;
}
INSTANTIATE_TEST_SUITE_P(files, GmcV8BadFile,
                         ::testing::Values(BadFile{"one_byte_short", short_by_one(), true},
                                           BadFile{"io_debug_past_the_file", io_debug_past_the_file(), true},
                                           BadFile{"half_a_pair", half_a_pair(), true}),
                         [](const ::testing::TestParamInfo<BadFile>& i) { return std::string(i.param.name); });

TEST(GmcV8, a_missing_file_fails_software_init) {
  // The last argument keeps the MC file off the board; the graphics and copy engine files are
  // still there.
  V8Board b(0x6920, "vivur", {}, false);
  b.board.run();
  EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: Failed to load mc firmware!"), 1u) << b.board.machine->board();
  EXPECT_TRUE(b.mc().trace().empty());
}

TEST(GmcV8, a_memory_size_with_upper_bits_keeps_the_lower_16_after_the_warning) {
  V8Board b(0x6920);
  // The register reads in megabytes: 0x00010400 keeps 0x0400 after the upper half is dropped,
  // which is 1024 MB, and shifting by 20 gives the byte count expected below.
  b.board.gpu->set_memsize_reading(0x00010400);
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr);
  EXPECT_EQ(adev->gmc.reported_vram_size, 1024ull << 20);
  EXPECT_EQ(b.board.lines_with("Probable bad vram size: 0x00010400").size(), 1u) << b.board.machine->board();
}

// Faults reach the block through the IH ring of the board.
class GmcV8Fault : public ::testing::TestWithParam<int> {};
TEST_P(GmcV8Fault, decodes_the_context_1_fault_and_honours_the_stop_setting) {
  // Set before the board runs because setting 2 already takes effect during init. This variable
  // and `irq_prefilter` are globals that outlive the board, so the test puts both back at its end.
  orv::zeduve_vm_fault_stop = GetParam();
  V8Board b(0x6920);
  sim::IhWriter ih(*b.board.gpu);
  orv::irq_prefilter = orv::ih_irq_prefilter;
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr);
  // Sends one fault. The three fault registers are filled before the vector is raised, because the
  // handler reads them when the interrupt arrives; the millisecond of simulated time afterwards
  // lets it finish before the caller checks anything. The ASSERT leaves only this lambda, not the
  // test.
  auto raise = [&](uint32_t addr, uint32_t status, uint32_t client) {
    b.board.gpu->regs().poke(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_ADDR, addr);
    b.board.gpu->regs().poke(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_STATUS, status);
    b.board.gpu->regs().poke(4 * regs::mmVM_CONTEXT1_PROTECTION_FAULT_MCCLIENT, client);
    sim::IhWriter::Vector v;
    v.source = orv::ZEDUVE_IRQ_SRC_VM_MEM_PROT_FAULT;
    v.data[0] = 0x1234;
    v.pasid = 7;
    ASSERT_TRUE(ih.raise(v));
    b.board.machine->run_for_ms(1);
  };
  const size_t before = b.board.lines_with("GPU fault detected").size();
  // Address and status are both zero, so the handler must log nothing. It must not apply the stop
  // setting either: with setting 1 the default bits are still expected just below.
  raise(0, 0, 0);
  EXPECT_EQ(b.board.lines_with("GPU fault detected").size(), before);   // nothing to report
  const uint32_t defaults = b.reg(regs::mmVM_CONTEXT1_CNTL) & regs::VM_CONTEXT_CNTL_FAULT_DEFAULTS7;
  // Setting 2 has the bits cleared from init on, while 0 and 1 still have all of them here.
  EXPECT_EQ(defaults, GetParam() == 2 ? 0u : regs::VM_CONTEXT_CNTL_FAULT_DEFAULTS7);
  // Page 0x1234, write, vmid 9, client id 0x12, protections 0x15; client "CB  ".
  raise(0x1234, 1u << 24 | 9u << 25 | 0x12u << 12 | 0x15, 0x43422020);
  EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: zeduve: GPU fault detected: 147 0x00001234 for process  pid 0 "
                                "thread  pid 0"),
            1u)
      << b.board.machine->board();
  EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: zeduve:   VM_CONTEXT1_PROTECTION_FAULT_ADDR   0x00001234"), 1u);
  // The same values in other forms: page 0x1234 is 4660 in decimal, the client word 0x43422020 is
  // read from its high byte as 'C', 'B' and two spaces, and the 18 in brackets is client id 0x12.
  EXPECT_EQ(b.board.lines_equal("zeduve 0000:01:00.0: zeduve: VM fault (0x15, vmid 9, pasid 7) at page 4660, write "
                                "from 'CB  ' (0x43422020) (18)"),
            1u);
  const uint32_t after = b.reg(regs::mmVM_CONTEXT1_CNTL) & regs::VM_CONTEXT_CNTL_FAULT_DEFAULTS7;
  // After a real fault only setting 0 keeps the default bits. Setting 1 has cleared them on this
  // first fault, and with 2 they were never set.
  EXPECT_EQ(after, GetParam() == 0 ? regs::VM_CONTEXT_CNTL_FAULT_DEFAULTS7 : 0u);
  // VMID 9 is the compute driver's: the record holds the fault.
  auto* info = static_cast<orv::zeduve_compute_fault_info*>(adev->gmc.compute_fault_info);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(adev->gmc.compute_fault_pending, 1);
  EXPECT_EQ(info->page_addr, 0x1234u);
  EXPECT_EQ(info->vmid, 9u);
  EXPECT_EQ(info->mc_id, 0x12u);
  EXPECT_TRUE(info->prot_valid);
  EXPECT_TRUE(info->prot_write);
  EXPECT_FALSE(info->prot_read);
  orv::zeduve_vm_fault_stop = 0;
  orv::irq_prefilter = nullptr;
}
INSTANTIATE_TEST_SUITE_P(stop, GmcV8Fault, ::testing::Values(0, 1, 2));

// The Deduzuv boards whose device and revision take the "_k" sequencer file,
// and neighbours that keep the plain one: with only the expected file in
// the folder the memory controller comes up; the other name is never asked.
struct McFileCase {
  uint16_t device;
  uint8_t revision;
  const char* file;
};
class GmcV8FileName : public ::testing::TestWithParam<McFileCase> {};
// Training is the proof of the choice: the folder holds a single MC file, so a driver asking for
// another name would log the load failure and have nothing to upload.
TEST_P(GmcV8FileName, device_and_revision_choose_the_sequencer_file) {
  const McFileCase& c = GetParam();
  V8Board b(c.device, c.file, {}, true, c.revision);
  b.board.run();
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr) << b.board.machine->board();
  EXPECT_TRUE(adev->gart.ready) << c.file << "\n" << b.board.machine->board();
  EXPECT_EQ(b.errors_with("Failed to load mc firmware"), 0u);
  EXPECT_TRUE(b.mc().trained()) << c.file;
}
// Device and revision count together: revision 0xE1 takes the "_k" file on device 0x67DF but the
// plain one on 0x67EF. Revisions do not form a simple range either, as 0xE0 and 0xE5 on 0x67EF
// take "_k" while 0xE1 between them does not.
INSTANTIATE_TEST_SUITE_P(
    boards, GmcV8FileName,
    ::testing::Values(McFileCase{0x67DF, 0xE1, "deduzuv10_k"}, McFileCase{0x67DF, 0xF7, "deduzuv10_k"},
                      McFileCase{0x67DF, 0xE7, "deduzuv10"}, McFileCase{0x67EF, 0xE0, "deduzuv11_k"},
                      McFileCase{0x67EF, 0xE5, "deduzuv11_k"}, McFileCase{0x67EF, 0xE1, "deduzuv11"},
                      McFileCase{0x67FF, 0xCF, "deduzuv11_k"}, McFileCase{0x67FF, 0xFF, "deduzuv11_k"},
                      McFileCase{0x6987, 0xC7, "deduzuv12_k"}, McFileCase{0x6987, 0xC2, "deduzuv12"},
                      McFileCase{0x6981, 0x10, "deduzuv12_k"}, McFileCase{0x6981, 0x02, "deduzuv12"}),
    [](const ::testing::TestParamInfo<McFileCase>& i) {
      char n[48];
      // Gives names such as 67df_e1. GoogleTest needs them unique, so a device and revision pair
      // may be listed only once.
      snprintf(n, sizeof n, "%04x_%02x", i.param.device, i.param.revision);
      return std::string(n);
    });

namespace gmc_v8_test {
// The block's own operations (the board lists it behind a recording test block).
const orv::zeduve_ip_funcs* gmc_funcs(zeduve_device*) { return orv::gmc_v8_0_ip_block.funcs; }
}  // namespace gmc_v8_test

// Soft reset from the SRBM busy bits: VMC busy resets the VMC, MC busy the
// MC on a dGPU only; the mask is pulsed into the SRBM soft reset register
// with its log line, between the blackout and the resume.  Idle: nothing.
TEST(GmcV8, soft_reset_follows_the_busy_bits_between_blackout_and_resume) {
  V8Board b(0x6920);
  b.board.run();
  ASSERT_NE(zt::Board::adev(), nullptr) << b.board.machine->board();
  // The busy status to present, whether to pose as an APU, and the reset mask that must follow
  // from the two.
  struct Case {
    uint32_t status;
    bool apu;
    uint32_t mask;
  };
  // Bit 8 gives the VMC reset 0x20000 and bit 10 the MC reset 0x800; 0x1F00 sets bits 8 to 12 and
  // so gives both, 0x20800. With the APU flag the MC part drops out: bit 12 alone gives 0, and
  // bits 8 and 9 leave only 0x20000. Bit 13 lies outside the tested bits and causes no reset.
  const Case cases[] = {{0, false, 0},          {1u << 8, false, 0x20000}, {1u << 10, false, 0x800},
                        {0x1F00, false, 0x20800}, {1u << 12, true, 0},       {1u << 8 | 1u << 9, true, 0x20000},
                        {1u << 13, false, 0}};
  std::vector<uint32_t> resets;
  // Records each value written to the soft reset register, in order, so that the pulse can be
  // checked as well as the final state. The hook refers to the local `resets` and is taken off
  // again after the loop.
  b.board.gpu->regs().on_write(4 * 0x398, [&](uint32_t, uint32_t v, uint32_t) { resets.push_back(v); });
  for (const Case& c : cases) {
    b.board.run([&] {
      zeduve_device* adev = zt::Board::adev();
      const orv::zeduve_ip_funcs* f = gmc_funcs(adev);
      ASSERT_NE(f, nullptr);
      const uint32_t flags = adev->flags;
      if (c.apu) adev->flags |= orv::ZEDUVE_IS_APU;
      b.board.gpu->regs().poke(4 * 0x394, c.status);
      resets.clear();
      // Also stores the mask in the device, where the three later steps find it; they therefore
      // have to run after this call and in this order.
      EXPECT_EQ(f->check_soft_reset(adev), c.mask != 0) << std::hex << c.status;
      EXPECT_EQ(adev->gmc.soft_reset_mask, c.mask);
      b.board.gpu->regs().poke(4 * 0x394, 0);   // idle again for the waits
      // Start from an enabled framebuffer, so that the drop to 0 during a blackout is visible, and
      // so that an idle case must leave the 3 untouched.
      b.board.gpu->regs().poke(4 * regs::mmBIF_FB_EN, 3);
      EXPECT_EQ(f->pre_soft_reset(adev), 0);
      if (c.mask) {
        EXPECT_EQ(b.reg(regs::mmMC_SHARED_BLACKOUT_CNTL) & 7u, 1u);
        EXPECT_EQ(b.reg(regs::mmBIF_FB_EN), 0u);
      }
      EXPECT_EQ(f->soft_reset(adev), 0);
      EXPECT_EQ(f->post_soft_reset(adev), 0);
      // A reset is two writes, the mask and then 0 to release it. With no mask the register must
      // not be written at all, not even with 0.
      const std::vector<uint32_t> want = c.mask ? std::vector<uint32_t>{c.mask, 0} : std::vector<uint32_t>{};
      EXPECT_EQ(resets, want) << std::hex << c.status;
      EXPECT_EQ(b.reg(regs::mmMC_SHARED_BLACKOUT_CNTL) & 7u, 0u);
      EXPECT_EQ(b.reg(regs::mmBIF_FB_EN), 3u);
      adev->flags = flags;
    });
  }
  b.board.gpu->regs().on_write(4 * 0x398, nullptr);
  // Two cases end in 0x20000, bit 8 on a dGPU and bits 8 and 9 on an APU, hence two lines; only
  // the 0x1F00 case gives 0x20800.
  EXPECT_EQ(b.board.lines_with("zeduve: SRBM_SOFT_RESET=0x00020000").size(), 2u) << b.board.machine->board();
  EXPECT_EQ(b.board.lines_with("zeduve: SRBM_SOFT_RESET=0x00020800").size(), 1u);
}

// PRT: the warning once, bits 0-6 of the control, the four apertures from
// 512 to the last page - 512, and closed again on disable.
TEST(GmcV8, prt_apertures_exclude_the_first_and_last_2_mb) {
  V8Board b(0x6920);
  b.board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_NE(adev->gmc.funcs->set_prt, nullptr);
    // With 4 KB pages, 512 pages are the 2 MB kept out at either end of the address space.
    const uint32_t last = static_cast<uint32_t>(adev->vm_manager.max_pfn - 512);
    // Presets two bits above the seven that the driver owns. They must survive both ways: 0x180
    // with 0x7F added is 0x1FF, and switching off returns to 0x180.
    b.board.gpu->regs().poke(4 * regs::mmVM_PRT_CNTL, 0x180);
    // Switches on a second time so that the single warning expected at the end proves it is not
    // repeated.
    for (bool on : {true, false, true}) {
      adev->gmc.funcs->set_prt(adev, on);
      EXPECT_EQ(b.reg(regs::mmVM_PRT_CNTL), on ? 0x1FFu : 0x180u);
      for (uint32_t i = 0; i < 4; ++i) {
        // The closed aperture has its low end at 0x0FFFFFFF and its high end at 0, a range that
        // contains no page.
        EXPECT_EQ(b.reg(regs::mmVM_PRT_APERTURE0_LOW_ADDR + i), on ? 512u : 0x0FFFFFFFu) << i;
        EXPECT_EQ(b.reg(regs::mmVM_PRT_APERTURE0_HIGH_ADDR + i), on ? last : 0u) << i;
      }
    }
  });
  EXPECT_EQ(b.board.lines_with("Disabling VM faults because of PRT request!").size(), 1u);
}

// Clock gating only on Duva (bare metal): bit 18 of the nine MC registers by
// the medium-grain flag, bit 19 by the light-sleep flag; get reads them back.
TEST(GmcV8, duva_gating_sets_the_mc_bits_by_their_flags) {
  V8Board b(0x6920);
  b.board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    const orv::zeduve_ip_funcs* f = gmc_funcs(adev);
    ASSERT_NE(f, nullptr);
    const uint32_t regs9[] = {0x82E, 0x830, 0x82F, 0x91E, 0xCD4, 0x993, 0x992, 0x994, 0x570};
    // The chip, virtualisation caps, gating flags and state to set, and the register bits expected
    // afterwards.
    struct Case {
      uint32_t chip, caps, cg, state, bits;
    };
    using namespace orv;
    // State 0 applies the flags, and state 1 clears both bits even though both flags are set. The
    // last two rows, another chip and a virtual function, must leave the registers exactly as they
    // were preset.
    const Case cases[] = {
        {CHIP_DUVA, 0, ZEDUVE_CG_SUPPORT_MC_MGCG | ZEDUVE_CG_SUPPORT_MC_LS, 0, 3u << 18},
        {CHIP_DUVA, 0, ZEDUVE_CG_SUPPORT_MC_LS, 0, 1u << 19},
        {CHIP_DUVA, 0, ZEDUVE_CG_SUPPORT_MC_MGCG | ZEDUVE_CG_SUPPORT_MC_LS, 1, 0},
        {CHIP_VIVUR, 0, ZEDUVE_CG_SUPPORT_MC_MGCG, 0, 1u << 18 | 5},   // untouched
        {CHIP_DUVA, ZEDUVE_SRIOV_CAPS_IS_VF, ZEDUVE_CG_SUPPORT_MC_MGCG, 0, 1u << 18 | 5},
    };
    // The cases overwrite these fields on the live device, so they are saved here and put back
    // before the lambda returns.
    const uint32_t chip = adev->asic_type, caps = adev->virt.caps, cg = adev->cg_flags;
    for (const Case& c : cases) {
      // Bit 18 starts set, so the case with only the light-sleep flag must clear it as well as set
      // bit 19. The 5 stands in unrelated low bits that have to survive.
      for (uint32_t r : regs9) b.board.gpu->regs().poke(4 * r, 1u << 18 | 5);
      adev->asic_type = c.chip;
      adev->virt.caps = c.caps;
      adev->cg_flags = c.cg;
      EXPECT_EQ(f->set_clockgating_state(adev, static_cast<dov_clockgating_state>(c.state)), 0);
      // Rows that change something list only bits 18 and 19, so the preserved 5 is added: 3u << 18
      // becomes 0xC0005. Untouched rows already contain it.
      for (uint32_t r : regs9) EXPECT_EQ(b.reg(r), c.bits | (c.bits == (1u << 18 | 5) ? 0u : 5u)) << std::hex << r;
      uint32_t flags = 0;
      f->get_clockgating_state(adev, &flags);
      // The readback follows the register bits and not the flags or the chip: the untouched rows
      // still report medium-grain gating because bit 18 was preset.
      EXPECT_EQ(flags, ((c.bits & (1u << 18)) ? ZEDUVE_CG_SUPPORT_MC_MGCG : 0u) |
                           ((c.bits & (1u << 19)) ? ZEDUVE_CG_SUPPORT_MC_LS : 0u));
    }
    adev->asic_type = chip;
    adev->virt.caps = caps;
    adev->cg_flags = cg;
  });
}
