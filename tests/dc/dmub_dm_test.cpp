// The display manager's DMUB and DMCU firmware bring-up: the firmware of
// each chip, software init from the board's firmware folder (valid, missing
// and broken files, PSP loading), and the hardware start on the DMCUB model
// attached to the board's GPU.  The boards are Ziza 10 boards whose chip
// type is switched to a DMUB chip for the bring-up only (the rest of the
// device keeps running as Ziza 10).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_dmub.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "sim/fixtures/dmub_firmware.h"
#include "sim/gpu/display/dmub_model.h"
#include "tests/dc/dmub_rig.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace dmubdm {

using sim::fixtures::DmubFw;
namespace h = orv::regs::dmub;

// Folder on the simulated machine's disk. The names returned by the firmware choice, such as
// "zeduve/ziza12_dmcu.bin", are relative to it.
constexpr const char* kFolder = "/orvaleos/drivers/gpu/firmware/";

TEST(DmubDmChoice, each_chip_names_its_firmware_and_generation) {
  struct Case {
    orv::u32 chip, rev;
    const char* dmub;
    orv::dmub_asic asic;
    const char* dmcu;
  };
  // Rows sit on both sides of each revision limit. For CHIP_VAZEZI, 0xA1 to 0xFE take the second
  // file while 0xA0 and 0xFF take the first; CHIP_DADED has DMCU firmware from 0x41 to 0x90 and
  // none at 0x40 or 0x91.
  const Case cases[] = {
      {orv::CHIP_VAZEZI, 0xA0, "zeduve/vazezi_dmcub.bin", orv::DMUB_ASIC_DCN21, nullptr},
      {orv::CHIP_VAZEZI, 0xA1, "zeduve/dezo_varu_dmcub.bin", orv::DMUB_ASIC_DCN21, nullptr},
      {orv::CHIP_VAZEZI, 0xFE, "zeduve/dezo_varu_dmcub.bin", orv::DMUB_ASIC_DCN21, nullptr},
      {orv::CHIP_VAZEZI, 0xFF, "zeduve/vazezi_dmcub.bin", orv::DMUB_ASIC_DCN21, nullptr},
      {orv::CHIP_ROROZE_ZARUZOR, 0, "zeduve/roroze_zaruzor_dmcub.bin", orv::DMUB_ASIC_DCN30, nullptr},
      {orv::CHIP_DARA_ZUDIVEVO, 0, "zeduve/dara_zudivevo_dmcub.bin", orv::DMUB_ASIC_DCN30, nullptr},
      {orv::CHIP_VEROZUD, 0, "zeduve/verozud_dmcub.bin", orv::DMUB_ASIC_DCN301, nullptr},
      {orv::CHIP_REDIZAV_UZUVIVEZ, 0, "zeduve/redizav_uzuvivez_dmcub.bin", orv::DMUB_ASIC_DCN302, nullptr},
      {orv::CHIP_DORIV_UROV, 0, "zeduve/doriv_urov_dmcub.bin", orv::DMUB_ASIC_DCN303, nullptr},
      {orv::CHIP_VEZUDO_DURO, 0, "zeduve/vezudo_duro_dmcub.bin", orv::DMUB_ASIC_DCN31, nullptr},
      {orv::CHIP_DADED, 0x40, nullptr, orv::DMUB_ASIC_NONE, nullptr},
      {orv::CHIP_DADED, 0x41, nullptr, orv::DMUB_ASIC_NONE, "zeduve/daded_dmcu.bin"},
      {orv::CHIP_DADED, 0x90, nullptr, orv::DMUB_ASIC_NONE, "zeduve/daded_dmcu.bin"},
      {orv::CHIP_DADED, 0x91, nullptr, orv::DMUB_ASIC_NONE, nullptr},
      {orv::CHIP_ZIZA12, 0, nullptr, orv::DMUB_ASIC_NONE, "zeduve/ziza12_dmcu.bin"},
      {orv::CHIP_ZIZA10, 0, nullptr, orv::DMUB_ASIC_NONE, nullptr},
  };
  for (const Case& c : cases) {
    const orv::dm_dmub_fw_choice got = orv::dm_dmub_fw_for_chip(c.chip, c.rev);
    EXPECT_STREQ(got.name, c.dmub) << c.chip << " " << c.rev;
    EXPECT_EQ(got.asic, c.asic) << c.chip << " " << c.rev;
    // EXPECT_STREQ takes two null pointers as equal and null against a string as different, so the
    // nullptr rows prove that no file is named.
    EXPECT_STREQ(orv::dm_dmcu_fw_for_chip(c.chip, c.rev), c.dmcu) << c.chip << " " << c.rev;
  }
}

TEST(DmubDmParse, the_files_sizes_must_lie_inside_it) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> patch;
    int file_delta;
    int result;
  };
  const sim::fixtures::DmubFwFile good = sim::fixtures::dmub_firmware_file(DmubFw{});
  const uint32_t size = uint32_t(good.bytes.size());
  // Each patch is a byte offset into the file and the 32-bit value put there. The bad sizes miss
  // by one where they can: 513 BSS bytes where 512 are left, or a file cut to 39 bytes when the
  // field at offset 36 ends at 40. In "counts_that_wrap", 0xFFFFFF00 + 0x200 is 0x100 in 32 bits,
  // so a sum in that width would look small enough to pass.
  const Case cases[] = {
      {"valid", {}, 0, 0},
      {"header_without_bss_count", {{4, 36}}, 0, -22},
      {"instructions_without_psp_parts", {{32, 511}}, 0, -22},
      {"bss_past_the_end", {{36, 513}}, 0, -22},
      {"payload_past_the_end", {{24, size + 1}}, 0, -22},
      {"counts_that_wrap", {{32, 0xFFFFFF00u}, {36, 0x200}}, 0, -22},
      {"shorter_than_the_header", {}, -int(size) + 39, -22},
  };
  for (const Case& c : cases) {
    std::string bytes = good.bytes;
    if (c.file_delta < 0) bytes.resize(bytes.size() - size_t(-c.file_delta));
    // Writes the value low byte first, the order in which the file stores its fields.
    for (const auto& [off, v] : c.patch)
      for (int i = 0; i < 4; ++i) bytes[off + i] = char(v >> (8 * i));
    // The record points into bytes and does not own them, so the string must not change or go away
    // before the checks below are done.
    orv::firmware fw{uint32_t(bytes.size()), reinterpret_cast<const orv::u8*>(bytes.data()), nullptr};
    orv::dm_dmub_fw_layout l{};
    EXPECT_EQ(orv::dm_dmub_parse_fw(&fw, &l), c.result) << c.name;
    if (c.result == 0) {
      // The layout points into the file's own data instead of a copy, so it is valid only as long
      // as the firmware is held.
      EXPECT_EQ(l.payload, fw.data + good.payload_offset);
      EXPECT_EQ(l.inst_const_bytes, 1024u + 512);
      EXPECT_EQ(l.bss_data_bytes, 512u);
    }
  }
}

// A Ziza 10 board with the DMCUB model on its registers and VRAM, a
// Display Core context over the device's CGS handle, and the chip type
// switched for the bring-up.
class DmubDm : public ::testing::Test {
 protected:
  zt::Board board{zt::BoardConfig{.device = 0x731F}};
  // Declared after board, so it is destroyed first; it works on that board's registers and VRAM.
  // It also outlives detach(), which lets tests read boots() and commands() after the run.
  std::unique_ptr<sim::DmubModel> model;
  orv::dc_context ctx{};
  orv::dc dc{};
  orv::u32 saved_chip = 0;

  // Joins the model, the Display Core context and the device. Call it inside board.run() before
  // any DMUB init, and pair it with detach(), since it changes the running device.
  void attach(orv::zeduve_device* adev, int asic) {
    sim::DmubModel::Config cfg;
    cfg.asic = asic;
    // The model needs both views of the same memory: where the GPU sees the frame buffer start,
    // and the physical base of the aperture that the callback below subtracts.
    cfg.fb_location_base = adev->gmc.fb_start;
    cfg.fb_offset = adev->gmc.aper_base;
    sim::Gpu* gpu = board.gpu.get();
    const uint64_t aper = adev->gmc.aper_base;
    model = std::make_unique<sim::DmubModel>(
        gpu->regs(),
        [gpu, aper](uint64_t phys, uint64_t len) -> uint8_t* {
          // Testing phys < aper first keeps the subtraction from wrapping. A range that starts
          // inside the BAR but ends past it is refused as a whole; one at aper + 0x1000 that fits
          // maps to vram() + 0x1000.
          if (phys < aper || phys - aper + len > gpu->vram_bar_size()) return nullptr;
          return gpu->vram() + (phys - aper);
        },
        cfg);
    ctx.cgs_device = orv::zeduve_cgs_create_device(adev);
    ctx.driver_context = adev;
    ctx.dc = &dc;
    dc.ctx = &ctx;
    // Hardware init finds the Display Core through this pointer and leaves its new handle in
    // ctx.dmub_srv, where the tests look for it.
    adev->dm.dc = &dc;
    saved_chip = adev->asic_type;
    // This type selects the DCN 3.0 service and the file name that put_file() writes, so the three
    // must be changed together. The old type has to be saved first.
    adev->asic_type = orv::CHIP_ROROZE_ZARUZOR;
  }
  // Undoes attach() and the init steps. The Display Core's handle goes before the service it
  // wraps, and the chip type returns only after the teardown calls, so that they still see the
  // chip they were set up for. Also used when no handle was ever created.
  void detach(orv::zeduve_device* adev) {
    orv::dc_dmub_srv_destroy(&ctx.dmub_srv);
    orv::dm_dmub_bo_fini(adev);
    orv::dm_sw_fini(adev);
    adev->dm.dc = nullptr;
    adev->asic_type = saved_chip;
    orv::zeduve_cgs_destroy_device(ctx.cgs_device);
  }
  void put_file(const std::string& bytes) {
    board.machine->write_file(std::string(kFolder) + "zeduve/roroze_zaruzor_dmcub.bin", bytes);
  }
};

TEST_F(DmubDm, software_and_hardware_init_start_the_microcontroller_and_resume_reuses_it) {
  DmubFw fw;
  fw.ucode_version = 0x01020304;
  put_file(sim::fixtures::dmub_firmware_file(fw).bytes);
  board.run([&] {
    orv::zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    attach(adev, 3);
    // With direct loading the driver places the instructions in window 0 itself, without the PSP.
    adev->firmware.load_type = orv::ZEDUVE_FW_LOAD_DIRECT;
    ASSERT_EQ(orv::dm_sw_init(adev), 0);
    ASSERT_NE(adev->dm.dmub_srv, nullptr);
    ASSERT_NE(adev->dm.dmub_fb_info, nullptr);
    EXPECT_EQ(adev->dm.dmcub_fw_version, 0x01020304u);
    EXPECT_EQ(adev->dm.dmub_fb_info->fb[3].size, adev->bios_size);
    ASSERT_EQ(orv::dm_dmub_hw_init(adev), 0);
    ASSERT_NE(ctx.dmub_srv, nullptr);
    // The video BIOS went into window 3.
    EXPECT_EQ(std::memcmp(adev->dm.dmub_fb_info->fb[3].cpu_addr, adev->bios, adev->bios_size), 0);
    // A command through the Display Core's handle.
    orv::dmub_rb_cmd cmd = dmubrig::make_cmd(0x4A, 1, 21);
    EXPECT_TRUE(orv::dc_dmub_srv_cmd_with_reply_data(ctx.dmub_srv, &cmd));
    orv::dc_dmub_srv* first = ctx.dmub_srv;
    // Resume of a running microcontroller only waits for it.
    orv::dm_dmub_hw_resume(adev);
    // The first resume found the microcontroller running, so the model was not booted again.
    EXPECT_EQ(model->boots(), 1);
    // After a reset, resume starts it again with the same handle.
    ASSERT_EQ(orv::dmub_srv_hw_reset(adev->dm.dmub_srv), orv::DMUB_STATUS_OK);
    orv::dm_dmub_hw_resume(adev);
    EXPECT_EQ(model->boots(), 2);
    // The second boot reuses the existing handle, so pointers to it held elsewhere stay valid
    // across a resume.
    EXPECT_EQ(ctx.dmub_srv, first);
    detach(adev);
  });
  // One line from hardware init and one from the resume after the reset; the resume that merely
  // waited logs none.
  EXPECT_EQ(board.lines_equal("[drm] DMUB hardware initialized: version=0x01020304"), 2u);
  // Other parts of the board may log errors of their own, so only lines that mention DMUB count.
  for (const std::string& l : board.lines_with("*ERROR*")) EXPECT_EQ(l.find("DMUB"), std::string::npos) << l;
  // Neither the init nor the resumes send commands through the inbox: the single entry is the
  // test's own, and its first byte is the command type.
  ASSERT_EQ(model->commands().size(), 1u);
  EXPECT_EQ(model->commands()[0][0], 0x4A);
}

TEST_F(DmubDm, psp_loading_registers_the_file_and_leaves_window_0_to_the_psp) {
  put_file(sim::fixtures::dmub_firmware_file(DmubFw{}).bytes);
  board.run([&] {
    orv::zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    attach(adev, 3);
    model->set_psp_loaded(true);
    // The test changes the load type, the DMCUB slot and the total size, so the whole record is
    // kept and put back after detach(). Otherwise the slot would go on naming this test's file.
    const orv::zeduve_firmware saved = adev->firmware;
    adev->firmware.load_type = orv::ZEDUVE_FW_LOAD_PSP;
    adev->firmware.ucode[orv::ZEDUVE_UCODE_ID_DMCUB] = {};
    const orv::u32 size_before = adev->firmware.fw_size;
    ASSERT_EQ(orv::dm_dmub_sw_init(adev), 0);
    EXPECT_EQ(adev->firmware.ucode[orv::ZEDUVE_UCODE_ID_DMCUB].fw, adev->dm.dmub_fw);
    // The instruction part is 1024 + 512 = 1536 bytes and is counted as one full 4096-byte page.
    EXPECT_EQ(adev->firmware.fw_size - size_before, 4096u) << "1536 bytes rounded up";
    orv::dmub_fb& w0 = adev->dm.dmub_fb_info->fb[0];
    // Filled before the hardware init, so that a write by the driver at either end of the window
    // would show as a changed byte.
    std::memset(w0.cpu_addr, 0x5A, w0.size);
    ASSERT_EQ(orv::dm_dmub_hw_init(adev), 0);
    EXPECT_EQ(static_cast<orv::u8*>(w0.cpu_addr)[0], 0x5A) << "not written by the driver";
    EXPECT_EQ(static_cast<orv::u8*>(w0.cpu_addr)[w0.size - 1], 0x5A);
    orv::dmub_fb& w2 = adev->dm.dmub_fb_info->fb[2];
    // In the file the payload starts at 48, the 1536 instruction bytes come first and the 512
    // bytes of BSS data follow. The driver still copies this part itself when the PSP loads the
    // instructions.
    EXPECT_EQ(std::memcmp(w2.cpu_addr, adev->dm.dmub_fw->data + 48 + 1536, 512), 0) << "BSS data copied";
    detach(adev);
    adev->firmware = saved;
  });
  EXPECT_EQ(model->boots(), 1);
  EXPECT_EQ(board.lines_equal("[drm] Loading DMUB firmware via PSP: version=0x01020000"), 1u);
}

TEST_F(DmubDm, missing_and_broken_files_leave_the_display_without_the_microcontroller) {
  struct Case {
    const char* name;
    bool present;
    std::vector<std::pair<uint32_t, uint32_t>> patch;
    int file_delta;
    const char* line;
  };
  const Case cases[] = {
      {"missing", false, {}, 0, "DMUB firmware loading failed: -2"},
      {"size_mismatch", true, {}, 4, "Couldn't validate DMUB firmware: -22"},
      {"bss_past_the_end", true, {{36, 0x10000}}, 0, "Couldn't validate DMUB firmware: -22"},
      {"old_header", true, {{4, 36}}, 0, "Couldn't validate DMUB firmware: -22"},
  };
  // Attached once for all cases and detached after the last, so each case must leave no service or
  // file behind for the next one.
  board.run([&] {
    orv::zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    attach(adev, 3);
  });
  for (const Case& c : cases) {
    DmubFw fw;
    fw.patch32 = c.patch;
    fw.file_delta = c.file_delta;
    if (c.present) put_file(sim::fixtures::dmub_firmware_file(fw).bytes);   // "missing" runs first
    // Three cases expect the same text and the log is never cleared, so each checks for one more
    // line than before.
    const size_t before = board.lines_with(c.line).size();
    board.run([&] {
      orv::zeduve_device* adev = zt::Board::adev();
      // A missing or bad file is logged but not returned as an error, which lets the rest of the
      // display come up.
      EXPECT_EQ(orv::dm_sw_init(adev), 0) << c.name;
      EXPECT_EQ(adev->dm.dmub_srv, nullptr) << c.name;
      EXPECT_EQ(adev->dm.dmub_fw, nullptr) << c.name;
      // Without a service, hardware init has nothing to do and succeeds. This differs from a
      // service that lacks its windows or file, which the next test expects to give -22.
      EXPECT_EQ(orv::dm_dmub_hw_init(adev), 0) << c.name;
    });
    EXPECT_EQ(board.lines_with(c.line).size(), before + 1) << c.name;
  }
  board.run([&] { detach(zt::Board::adev()); });
  EXPECT_EQ(model->boots(), 0);
}

TEST_F(DmubDm, hardware_init_refuses_a_service_without_windows_or_file_and_an_absent_dmcub) {
  put_file(sim::fixtures::dmub_firmware_file(DmubFw{}).bytes);
  board.run([&] {
    orv::zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    attach(adev, 3);
    adev->firmware.load_type = orv::ZEDUVE_FW_LOAD_DIRECT;
    ASSERT_EQ(orv::dm_dmub_sw_init(adev), 0);
    orv::dmub_srv_fb_info* fb = adev->dm.dmub_fb_info;
    // The pointers are set aside one at a time, so each refusal has a single cause, and put back
    // so that detach() can still release what they point to.
    adev->dm.dmub_fb_info = nullptr;
    EXPECT_EQ(orv::dm_dmub_hw_init(adev), -22);
    adev->dm.dmub_fb_info = fb;
    const orv::firmware* f = adev->dm.dmub_fw;
    adev->dm.dmub_fw = nullptr;
    EXPECT_EQ(orv::dm_dmub_hw_init(adev), -22);
    adev->dm.dmub_fw = f;
    // A board whose fuse shows no DMCUB.
    model->set_reg(h::mmCC_DC_PIPE_DIS, 0);
    // Absent hardware is not an error: init returns 0, logs that DMUB is unsupported and creates
    // no handle.
    EXPECT_EQ(orv::dm_dmub_hw_init(adev), 0);
    EXPECT_EQ(ctx.dmub_srv, nullptr);
    detach(adev);
  });
  EXPECT_EQ(board.lines_with("No framebuffer info for DMUB service.").size(), 1u);
  EXPECT_EQ(board.lines_with("No firmware provided for DMUB.").size(), 1u);
  EXPECT_EQ(board.lines_equal("[drm] DMUB unsupported on ASIC"), 1u);
  EXPECT_EQ(model->boots(), 0);
}

// Runs software init alone, so it needs no DMCUB model and does not call attach(). It therefore
// saves and restores the chip type, revision and firmware record itself.
TEST_F(DmubDm, dmcu_firmware_is_taken_only_from_psp_loading_and_only_on_its_chips) {
  board.machine->write_file(std::string(kFolder) + "zeduve/ziza12_dmcu.bin",
                            sim::fixtures::firmware_file({.kind = sim::fixtures::FwKind::DMCU, .ucode_version = 0xD1}));
  board.run([&] {
    orv::zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    const orv::u32 chip = adev->asic_type, rev = adev->external_rev_id;
    const orv::zeduve_firmware saved = adev->firmware;
    const orv::u32 mask = orv::drm_debug_mask;
    // Some of the lines counted at the end are KMS debug messages. The mask lets them be produced,
    // and console level 8 lets messages of debug level through.
    orv::drm_debug_mask |= orv::DRM_UT_KMS;
    orv::console_set_level(8);
    // Six chips that this software init does not know; each gives -22 and one "Unsupported ASIC
    // type" line, hence the 6 counted below.
    for (orv::u32 bad : {orv::CHIP_DAZEVO, orv::CHIP_RUZOR, orv::CHIP_VOVUDARU, orv::CHIP_DERARERIZ,
                         orv::CHIP_VUDAZI_ROZEV, orv::CHIP_LAST}) {
      adev->asic_type = bad;
      EXPECT_EQ(orv::dm_dmcu_sw_init(adev), -22) << bad;
    }
    adev->asic_type = orv::CHIP_ZIZA12;
    adev->firmware.load_type = orv::ZEDUVE_FW_LOAD_DIRECT;
    // The file exists on disk here, so the null dmcu_fw shows that the load type is what keeps it
    // from being taken.
    EXPECT_EQ(orv::dm_dmcu_sw_init(adev), 0);
    EXPECT_EQ(adev->dm.dmcu_fw, nullptr);
    adev->firmware.load_type = orv::ZEDUVE_FW_LOAD_PSP;
    const orv::u32 before = adev->firmware.fw_size;
    EXPECT_EQ(orv::dm_dmcu_sw_init(adev), 0);
    EXPECT_NE(adev->dm.dmcu_fw, nullptr);
    EXPECT_EQ(adev->dm.dmcu_fw_version, 0xD1u);
    // One file fills two slots, since its ERAM part and its interrupt vectors are loaded
    // separately. Each is rounded up by itself, giving 2 * 4096 bytes even though both come from
    // the same file.
    EXPECT_EQ(adev->firmware.ucode[orv::ZEDUVE_UCODE_ID_DMCU_ERAM].fw, adev->dm.dmcu_fw);
    EXPECT_EQ(adev->firmware.ucode[orv::ZEDUVE_UCODE_ID_DMCU_INTV].fw, adev->dm.dmcu_fw);
    EXPECT_EQ(adev->firmware.fw_size - before, 8192u) << "ERAM and vectors, each rounded up to 4 KB";
    orv::dm_sw_fini(adev);
    EXPECT_EQ(adev->dm.dmcu_fw, nullptr);
    // A missing file is accepted quietly.
    adev->asic_type = orv::CHIP_DADED;
    // 0x41 is the lowest CHIP_DADED revision that names a DMCU file, and this test never wrote
    // that file, so the lookup gets as far as the disk and finds nothing.
    adev->external_rev_id = 0x41;
    EXPECT_EQ(orv::dm_dmcu_sw_init(adev), 0);
    EXPECT_EQ(adev->dm.dmcu_fw, nullptr);
    adev->asic_type = chip;
    adev->external_rev_id = rev;
    adev->firmware = saved;
    orv::drm_debug_mask = mask;
  });
  EXPECT_EQ(board.lines_with("Unsupported ASIC type: 0x").size(), 6u);
  EXPECT_EQ(board.lines_with("dm: DMCU firmware not supported on direct or SMU loading").size(), 1u);
  EXPECT_EQ(board.lines_with("PSP loading DMCU firmware").size(), 1u);
  EXPECT_EQ(board.lines_with("dm: DMCU firmware not found").size(), 1u);
}

}  // namespace dmubdm
