// The SMC a discrete VI GPU carries, driven through window 11 as the VI SMU
// managers drive it: the board's image, written in the managers' word
// order, runs and shows its firmware header; the load message marks an
// image of the table of contents loaded only when it is the model's own
// image of that engine, and records the loads where the running image's
// header puts the soft registers (nowhere when that lies outside SMC RAM);
// the voltage controller's running bit follows its messages; and the
// board's memory controller comes up on arbiter set F0.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/fixtures/firmware.h"
#include "sim/fixtures/vi_power_tables.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/fw_catalogue.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace vipower_smc_model_test {
namespace {

namespace r = orv::regs;
namespace fx = sim::fixtures;

constexpr uint32_t kLoadStatusInSoftRegs = 0x6C;

// A Vivur GPU on a machine that is not booted; the test is the driver.  Its
// memory controller is not programmed, so a GPU address in the VRAM BAR
// reaches VRAM.
struct Bench {
  std::shared_ptr<sim::Gpu> gpu = sim::make_gpu(0x6920);
  std::unique_ptr<orvtest::Machine> machine;
  uint64_t vram = 0;
  Bench() {
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
    vram = gpu->bar_address(0);
  }
  void wreg(uint32_t dword, uint32_t v) { gpu->mmio()->mmio_write(4 * dword, 4, v); }
  uint32_t rreg(uint32_t dword) { return uint32_t(gpu->mmio()->mmio_read(4 * dword, 4)); }
  void smc_write(uint32_t a, uint32_t v) {
    wreg(r::smu7_mmSMC_IND_INDEX_11, a);
    wreg(r::smu7_mmSMC_IND_DATA_11, v);
  }
  uint32_t smc_read(uint32_t a) {
    wreg(r::smu7_mmSMC_IND_INDEX_11, a);
    return rreg(r::smu7_mmSMC_IND_DATA_11);
  }
  void set_bits(uint32_t a, uint32_t bits, bool on) {
    const uint32_t v = smc_read(a);
    smc_write(a, on ? v | bits : v & ~bits);
  }
  // The managers' upload: SMC in reset, the file's image from 0x20000
  // through the auto-incrementing window, each word as the file holds it
  // (least significant byte first); then the start jump, clock on, out of
  // reset.
  void upload_and_start(const std::string& file) {
    set_bits(r::smu7_ixSMC_SYSCON_RESET_CNTL, r::SMC_SYSCON_RESET_CNTL__RST_REG, true);
    wreg(r::smu7_mmSMC_IND_INDEX_11, r::SMU7_FIRMWARE_HEADER_LOCATION);
    wreg(r::smu7_mmSMC_IND_ACCESS_CNTL, r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_11);
    for (size_t i = fx::kCiSmcImageOffset; i + 4 <= file.size(); i += 4) {
      uint32_t w;
      memcpy(&w, &file[i], 4);
      wreg(r::smu7_mmSMC_IND_DATA_11, w);
    }
    wreg(r::smu7_mmSMC_IND_ACCESS_CNTL, 0);
    smc_write(0, r::SMU7_SMC_START_JUMP);
    set_bits(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0, r::SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, false);
    set_bits(r::smu7_ixSMC_SYSCON_RESET_CNTL, r::SMC_SYSCON_RESET_CNTL__RST_REG, false);
  }
  uint32_t send(uint16_t msg, uint32_t arg = 0) {
    wreg(r::smu7_mmSMC_MSG_ARG_0, arg);
    wreg(r::smu7_mmSMC_RESP_0, 0);
    wreg(r::smu7_mmSMC_MESSAGE_0, msg);
    return rreg(r::smu7_mmSMC_RESP_0);
  }
  void put(uint64_t at, const std::string& bytes) {
    std::string b = bytes;
    b.resize((b.size() + 3) & ~size_t(3));
    for (size_t i = 0; i < b.size(); i += 4) {
      uint32_t w;
      memcpy(&w, &b[i], 4);
      ASSERT_TRUE(gpu->write_back32(at + i, w));
    }
  }
};

struct TocEntry {
  uint16_t ucode;
  uint64_t image;
  uint32_t size;
};
// The 344-byte table of contents (little-endian) of the entries.
std::string toc(const std::vector<TocEntry>& entries) {
  std::string t(344, '\0');
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&t[at], &v, 4); };
  put32(0, 1);
  put32(4, uint32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); i++) {
    const size_t e = 8 + 28 * i;
    const uint16_t id = entries[i].ucode;
    memcpy(&t[e], &id, 2);
    put32(e + 4, uint32_t(entries[i].image >> 32));
    put32(e + 8, uint32_t(entries[i].image));
    put32(e + 20, entries[i].size);
  }
  return t;
}

TEST(ViSmcModel, board_image_runs_and_shows_its_header_in_the_managers_word_order) {
  Bench b;
  EXPECT_EQ(b.rreg(r::smu7_mmMC_ARB_CG) & 0xFF, 10u);   // arbiter set F0 from the video BIOS's post
  const fx::CiSmcFile f = fx::vi_smc_file(orv::CHIP_VIVUR);
  b.upload_and_start(fx::vi_smc_firmware_file(f));
  const sim::Smu7SmcModel& smc = *b.gpu->smu7_smc();
  ASSERT_TRUE(smc.running());
  ASSERT_NE(b.gpu->fw_catalogue().find(sim::kPspFwTypeSmc), nullptr);
  EXPECT_EQ(b.smc_read(r::smu7_ixFIRMWARE_FLAGS_VIVUR) & r::SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED, 1u);
  const uint32_t h = r::SMU7_FIRMWARE_HEADER_LOCATION;
  EXPECT_EQ(b.smc_read(h + r::SMU7_HEADER_VERSION), fx::kViSmcFirmwareVersion);
  EXPECT_EQ(b.smc_read(h + r::SMU7_HEADER_SOFT_REGISTERS), f.tables.soft_regs);
  EXPECT_EQ(b.smc_read(h + r::SMU7_HEADER_DPM_TABLE), f.tables.dpm_table);
  EXPECT_EQ(b.smc_read(h + r::SMU7_HEADER_ULV_SETTINGS), fx::kViSmcUlvSettings);
}

TEST(ViSmcModel, load_marks_only_each_engines_own_image) {
  Bench b;
  const fx::CiSmcFile f = fx::vi_smc_file(orv::CHIP_VIVUR);
  b.upload_and_start(fx::vi_smc_firmware_file(f));
  const uint64_t sdma = b.vram + 0x100000, gfx = b.vram + 0x101000, rlc = b.vram + 0x102000;
  b.put(sdma, std::string(fx::kFwModelTag) + "SDMA");
  b.put(gfx, std::string(fx::kFwModelTag) + "GFX");
  b.put(rlc, std::string(fx::kFwModelTag) + "RLC");
  struct Case {
    const char* name;
    TocEntry entry;
    bool loaded;
  };
  const Case cases[] = {
      {"copy engine's image", {1, sdma, 256}, true},
      {"graphics image", {4, gfx, 256}, true},
      {"RLC image", {10, rlc, 256}, true},
      {"MEC jump table (part of the MEC image)", {7, gfx + 64, 64}, true},
      {"graphics id on the copy engine's image", {3, sdma, 256}, false},
      {"RLC id on the graphics image", {10, gfx, 256}, false},
      {"no size", {5, gfx, 0}, false},
      {"smaller than the tag", {5, gfx, 8}, false},
      {"image outside GPU memory", {6, 0xFFFF000000000000ull, 256}, false},
      {"the SMC's own id", {0, gfx, 256}, false},
  };
  const uint32_t status = f.tables.soft_regs + kLoadStatusInSoftRegs;
  const uint64_t at = b.vram + 0x200000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.smc_write(status, 0);
    b.put(at, toc({c.entry}));
    EXPECT_EQ(b.send(0x250, uint32_t(at >> 32)), 1u);
    EXPECT_EQ(b.send(0x251, uint32_t(at)), 1u);
    EXPECT_EQ(b.send(0x254, 0x47E), 1u);
    const uint32_t bit = 1u << c.entry.ucode;
    EXPECT_EQ(b.gpu->smu7_smc()->loaded_ids(), c.loaded ? bit : 0u);
    EXPECT_EQ(b.smc_read(status), c.loaded ? bit : 0u);
  }
}

// The firmware keeps the load status where its header says; a header whose
// soft registers lie past SMC RAM gets it nowhere (and nothing past the
// RAM is written).
TEST(ViSmcModel, load_status_follows_the_header_and_stays_inside_smc_ram) {
  for (const uint32_t soft : {0x3E000u, 0x3FF90u, 0x3FF94u, 0xFFFFFF94u}) {
    SCOPED_TRACE(soft);
    Bench b;
    fx::CiSmcFile f = fx::vi_smc_file(orv::CHIP_VIVUR);
    f.tables.soft_regs = soft;
    b.upload_and_start(fx::vi_smc_firmware_file(f));
    const uint64_t img = b.vram + 0x100000, at = b.vram + 0x200000;
    b.put(img, std::string(fx::kFwModelTag) + "SDMA");
    b.put(at, toc({{1, img, 256}}));
    b.send(0x250, uint32_t(at >> 32));
    b.send(0x251, uint32_t(at));
    b.send(0x254, 0x2);
    EXPECT_EQ(b.gpu->smu7_smc()->loaded_ids(), 0x2u);
    const uint64_t word = uint64_t(soft) + kLoadStatusInSoftRegs;
    const bool inside = word + 4 <= sim::Smu7SmcModel::kSramBytes;
    if (inside) EXPECT_EQ(b.gpu->smu7_smc()->sram_word(uint32_t(word)), 0x2u);
    // Nothing else changed: the start jump (where a block at the top of
    // the 32-bit range would wrap to) is intact and the SMC runs on.
    EXPECT_EQ(b.gpu->smu7_smc()->sram_word(0), r::SMU7_SMC_START_JUMP);
    EXPECT_TRUE(b.gpu->smu7_smc()->running());
  }
}

TEST(ViSmcModel, voltage_controller_bit_follows_its_enable_and_disable) {
  Bench b;
  b.upload_and_start(fx::vi_smc_firmware_file(fx::vi_smc_file(orv::CHIP_VIVUR)));
  const uint32_t status = r::smu7_ixFIRMWARE_FLAGS_VIVUR + 0x10;
  EXPECT_FALSE(b.smc_read(status) & r::SMU7_FEATURE_STATUS__DPM_RUNNING);
  EXPECT_EQ(b.send(0x109), 1u);
  EXPECT_TRUE(b.smc_read(status) & r::SMU7_FEATURE_STATUS__DPM_RUNNING);
  EXPECT_EQ(b.send(0x135), 1u);
  EXPECT_FALSE(b.smc_read(status) & r::SMU7_FEATURE_STATUS__DPM_RUNNING);
  // A refused enable leaves it off.
  b.gpu->smu7_smc()->set_answer(0x109, 0xFF);
  b.send(0x109);
  EXPECT_FALSE(b.smc_read(status) & r::SMU7_FEATURE_STATUS__DPM_RUNNING);
}

}  // namespace
}  // namespace vipower_smc_model_test
