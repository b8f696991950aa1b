// The SMC the discrete CIK chips' GPU carries, driven through its register
// window as the CI SMU manager drives it: it runs only an uploaded image
// that starts with the model tag, lists that image in the firmware
// catalogue, answers messages only while it runs, forgets an upload once
// put in reset, reports the memory arbiter set in scratch 9, and falls
// silent when a test builds its own model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "sim/fixtures/ci_power_tables.h"
#include "sim/gpu/micro/fw_catalogue.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace cikpk_smc_model_test {

namespace r = orv::regs;

// A Zuvadiv GPU on a machine that is not booted; the test is the driver.
struct Bench {
  std::shared_ptr<sim::Gpu> gpu = sim::make_gpu(0x6649);
  std::unique_ptr<orvtest::Machine> machine;
  Bench() {
    sim::MachineConfig c;
    c.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(c);
  }
  void wreg(uint32_t dword, uint32_t v) { gpu->mmio()->mmio_write(4 * dword, 4, v); }
  uint32_t rreg(uint32_t dword) { return uint32_t(gpu->mmio()->mmio_read(4 * dword, 4)); }
  void smc_write(uint32_t a, uint32_t v) {
    wreg(r::smu7_mmSMC_IND_INDEX_0, a);
    wreg(r::smu7_mmSMC_IND_DATA_0, v);
  }
  uint32_t smc_read(uint32_t a) {
    wreg(r::smu7_mmSMC_IND_INDEX_0, a);
    return rreg(r::smu7_mmSMC_IND_DATA_0);
  }
  void set_bits(uint32_t a, uint32_t bits, bool on) {
    const uint32_t v = smc_read(a);
    smc_write(a, on ? v | bits : v & ~bits);
  }
  // The upload of the manager: SMC in reset with its clock off, the file's
  // image through the auto-incrementing window from its start address.
  void upload(const std::string& file) {
    set_bits(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0, r::SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, true);
    set_bits(r::smu7_ixSMC_SYSCON_RESET_CNTL, r::SMC_SYSCON_RESET_CNTL__RST_REG, true);
    const uint32_t start = uint32_t(uint8_t(file[32])) | uint32_t(uint8_t(file[33])) << 8 |
                           uint32_t(uint8_t(file[34])) << 16 | uint32_t(uint8_t(file[35])) << 24;
    wreg(r::smu7_mmSMC_IND_INDEX_0, start);
    wreg(r::ci_mmSMC_IND_ACCESS_CNTL, r::SMC_IND_ACCESS_CNTL__AUTO_INCREMENT_IND_0);
    for (size_t i = sim::fixtures::kCiSmcImageOffset; i + 4 <= file.size(); i += 4)
      wreg(r::smu7_mmSMC_IND_DATA_0, uint32_t(uint8_t(file[i])) << 24 | uint32_t(uint8_t(file[i + 1])) << 16 |
                                         uint32_t(uint8_t(file[i + 2])) << 8 | uint8_t(file[i + 3]));
    wreg(r::ci_mmSMC_IND_ACCESS_CNTL, 0);
  }
  // The start: the jump at address 0, then clock on and out of reset.
  void start(uint32_t jump = r::SMU7_SMC_START_JUMP) {
    smc_write(0, jump);
    set_bits(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0, r::SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, false);
    set_bits(r::smu7_ixSMC_SYSCON_RESET_CNTL, r::SMC_SYSCON_RESET_CNTL__RST_REG, false);
  }
  uint32_t send(uint16_t msg) {
    wreg(r::smu7_mmSMC_RESP_0, 0);
    wreg(r::smu7_mmSMC_MESSAGE_0, msg);
    return rreg(r::smu7_mmSMC_RESP_0);
  }
  size_t smc_entries() const {
    size_t n = 0;
    for (const sim::FwCatalogueEntry& e : gpu->fw_catalogue().entries()) n += e.fw_type == sim::kPspFwTypeSmc;
    return n;
  }
};

TEST(CikSmcModel, runs_only_a_tagged_image_with_its_start_jump) {
  const struct {
    const char* name;
    bool tagged;
    char last_tag_letter;   // 0: as built
    uint32_t jump;
    bool runs;
  } cases[] = {
      {"tagged image, start jump", true, 0, r::SMU7_SMC_START_JUMP, true},
      {"untagged image", false, 0, r::SMU7_SMC_START_JUMP, false},
      {"another block's tag", true, 'X', r::SMU7_SMC_START_JUMP, false},
      {"no start jump", true, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    sim::fixtures::CiSmcFile f;
    f.tagged = c.tagged;
    std::string file = sim::fixtures::ci_smc_firmware_file(f);
    if (c.last_tag_letter) file[sim::fixtures::kCiSmcImageOffset + sizeof("ORVGFX-MODEL-FW:SM") - 1] = c.last_tag_letter;
    b.upload(file);
    EXPECT_EQ(b.send(0x14E), 0u) << "silent before the start";
    b.start(c.jump);
    ASSERT_NE(b.gpu->smu7_smc(), nullptr);
    EXPECT_EQ(b.gpu->smu7_smc()->running(), c.runs);
    EXPECT_EQ(b.smc_read(r::smu7_ixFIRMWARE_FLAGS_VIVUR) & r::SMU7_FIRMWARE_FLAGS__INTERRUPTS_ENABLED, c.runs ? 1u : 0u);
    EXPECT_EQ(b.send(0x14E), c.runs ? 1u : 0u);
    ASSERT_EQ(b.smc_entries(), c.runs ? 1u : 0u);
    if (c.runs) {
      const sim::FwCatalogueEntry* e = b.gpu->fw_catalogue().find(sim::kPspFwTypeSmc);
      EXPECT_EQ(e->tag, "SMC");
      EXPECT_EQ(e->size, uint32_t(file.size()) - sim::fixtures::kCiSmcImageOffset);
      // The firmware header the manager reads names the file's tables.
      EXPECT_EQ(b.smc_read(r::SMU7_FIRMWARE_HEADER_LOCATION + r::SMU7_HEADER_DPM_TABLE), f.tables.dpm_table);
    }
  }
}

TEST(CikSmcModel, reset_forgets_the_upload_and_a_restart_lists_the_image_again) {
  Bench b;
  const std::string file = sim::fixtures::ci_smc_firmware_file();
  b.upload(file);
  b.start();
  ASSERT_TRUE(b.gpu->smu7_smc()->running());
  // Control writes while it runs list nothing new.
  b.set_bits(r::smu7_ixSMC_SYSCON_CLOCK_CNTL_0, r::SMC_SYSCON_CLOCK_CNTL_0__CK_DISABLE, false);
  b.set_bits(r::smu7_ixSMC_SYSCON_RESET_CNTL, r::SMC_SYSCON_RESET_CNTL__RST_REG, false);
  EXPECT_EQ(b.smc_entries(), 1u);
  // Stopped and started again without a new upload: it stays down.
  b.set_bits(r::smu7_ixSMC_SYSCON_RESET_CNTL, r::SMC_SYSCON_RESET_CNTL__RST_REG, true);
  EXPECT_FALSE(b.gpu->smu7_smc()->running());
  b.start();
  EXPECT_FALSE(b.gpu->smu7_smc()->running());
  EXPECT_EQ(b.smc_entries(), 1u);
  // A new upload runs and is listed a second time.
  b.upload(file);
  b.start();
  EXPECT_TRUE(b.gpu->smu7_smc()->running());
  EXPECT_EQ(b.smc_entries(), 2u);
}

// Byte 1 of scratch 9 follows the arbiter set the memory controller is
// switched to while the SMC runs, and keeps the last one once it stops.
TEST(CikSmcModel, scratch_9_reports_the_arbiter_set_in_use) {
  constexpr uint32_t kF0 = 0x0A, kF1 = 0x0B;
  Bench b;
  b.upload(sim::fixtures::ci_smc_firmware_file());
  b.start();
  ASSERT_TRUE(b.gpu->smu7_smc()->running());
  b.smc_write(r::smu7_ixSMC_SCRATCH9, 0x123400CD);
  for (uint32_t set : {kF1, kF0}) {
    b.wreg(r::smu7_mmMC_ARB_CG, 0xAB00 | set);
    EXPECT_EQ(b.smc_read(r::smu7_ixSMC_SCRATCH9), 0x123400CDu | set << 8);
  }
  b.wreg(r::smu7_mmMC_ARB_CG, 0xAB00 | kF1);
  b.set_bits(r::smu7_ixSMC_SYSCON_RESET_CNTL, r::SMC_SYSCON_RESET_CNTL__RST_REG, true);
  b.wreg(r::smu7_mmMC_ARB_CG, 0xAB00 | kF0);   // no firmware to see it
  EXPECT_EQ((b.smc_read(r::smu7_ixSMC_SCRATCH9) >> 8) & 0xFF, kF1);
}

TEST(CikSmcModel, a_tests_own_model_silences_the_gpus) {
  Bench b;
  b.gpu->smu7_smc()->set_sram_word(0x100, 0x11111111);
  {
    sim::Smu7SmcModel::Config c;
    c.ci = true;
    sim::Smu7SmcModel own(*b.gpu, c);
    own.set_sram_word(0x100, 0x22222222);
    EXPECT_EQ(b.smc_read(0x100), 0x22222222u);
    EXPECT_EQ(b.send(0x14E), 1u) << "the test's model answers without a started image";
    EXPECT_EQ(own.count_of(0x14E), 1u);
    EXPECT_EQ(b.gpu->smu7_smc()->count_of(0x14E), 0u);
  }
  // Once it is gone neither answers the SRAM.
  EXPECT_EQ(b.smc_read(0x100), 0u);
}

}  // namespace cikpk_smc_model_test
