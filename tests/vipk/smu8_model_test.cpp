// The SMU8 firmware the Zozedez GPU carries, driven through its mailbox as
// the SMU8 manager drives it: a load task of the TOC marks its firmware
// loaded only when the image at its address is the model's own image of
// that engine, the feature messages set and clear the SCLK DPM bit the
// status message reports, and a test that builds its own model takes the
// mailbox over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/smu8_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu8.h"
#include "sim/fixtures/cz_power_tables.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/smu8_model.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace vipk_smu8_model_test {

namespace r = orv::regs;
namespace pk = orv::pk;

// A Zozedez GPU on a machine that is not booted; the test is the driver.
// Its memory controller is not programmed, so a GPU address in the VRAM
// BAR reaches VRAM.
struct Bench {
  std::shared_ptr<sim::Gpu> gpu = sim::make_gpu(0x9870);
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
  uint32_t send(uint16_t msg, uint32_t arg = 0) {
    wreg(r::mmSMU_MP1_SRBM2P_ARG_0, arg);
    wreg(r::mmSMU_MP1_SRBM2P_RESP_0, 0);
    wreg(r::mmSMU_MP1_SRBM2P_MSG_0, msg);
    return rreg(r::mmSMU_MP1_SRBM2P_RESP_0);
  }
  void put(uint64_t at, const std::string& bytes) {
    std::string b = bytes;
    b.resize((b.size() + 3) & ~size_t(3));
    for (size_t i = 0; i < b.size(); i += 4)
      ASSERT_TRUE(gpu->write_back32(at + i, uint32_t(uint8_t(b[i])) | uint32_t(uint8_t(b[i + 1])) << 8 |
                                                 uint32_t(uint8_t(b[i + 2])) << 16 | uint32_t(uint8_t(b[i + 3])) << 24));
  }
  // A TOC of one job: a load task of `arg` for `size` bytes at `image`.
  void run_load(uint8_t arg, uint64_t image, uint32_t size) {
    const uint64_t toc = vram + 0x10000;
    std::string t(32, char(0xFF));
    const uint32_t w[4] = {uint32_t(pk::SMU8_TASK_TYPE_UCODE_LOAD) | uint32_t(arg) << 8 | 0xFFFFu << 16,
                           uint32_t(image >> 32), uint32_t(image), size};
    for (uint32_t v : w)
      for (int i = 0; i < 4; i++) t.push_back(char(v >> (8 * i)));
    put(toc, t);
    send(pk::SMU8_MSG_SetTocAddrHigh, uint32_t(toc >> 32));
    send(pk::SMU8_MSG_SetTocAddrLow, uint32_t(toc));
    send(pk::SMU8_MSG_ExecuteTocJob, 0);
  }
};

std::string tagged(const char* kind) { return std::string(sim::fixtures::kFwModelTag) + kind + "-payload"; }

TEST(Smu8GpuModel, the_zozedez_gpu_carries_the_smu8_firmware_with_the_boards_answers) {
  Bench b;
  ASSERT_NE(b.gpu->smu8(), nullptr);
  EXPECT_EQ(sim::make_gpu(0x67E0)->smu8(), nullptr);   // Deduzuv 11 keeps none
  EXPECT_EQ(sim::make_gpu(0x6649)->smu8(), nullptr);   // nor Zuvadiv
  b.wreg(r::vi_mmSMC_IND_INDEX_APU, r::ixSMU8_FIRMWARE_VERSION);
  EXPECT_EQ(b.rreg(r::vi_mmSMC_IND_DATA_APU), sim::fixtures::kCzSmuVersion);
  EXPECT_NE(b.rreg(r::mmSMU_MP1_SRBM2P_RESP_0), 0u);   // it answers from power on
  const sim::fixtures::CzSmuLevels l;
  for (auto [msg, want] : {std::pair{pk::SMU8_MSG_GetMaxSclkLevel, l.sclk}, {pk::SMU8_MSG_GetMaxUvdLevel, l.uvd},
                           {pk::SMU8_MSG_GetMaxEclkLevel, l.eclk}, {pk::SMU8_MSG_GetMaxAclkLevel, l.aclk}}) {
    EXPECT_EQ(b.send(msg), 1u);
    EXPECT_EQ(b.rreg(r::mmSMU_MP1_SRBM2P_ARG_0), want) << std::hex << msg;
  }
}

TEST(Smu8GpuModel, a_load_task_marks_only_the_engines_own_tagged_image) {
  struct Case {
    const char* name;
    uint8_t arg;
    std::string image;   // what lies at the task's address
    uint32_t size;
    bool loaded;
  } cases[] = {
      {"sdma0", pk::SMU8_FW_SDMA0, tagged("SDMA"), 256, true},
      {"sdma1", pk::SMU8_FW_SDMA1, tagged("SDMA"), 256, true},
      {"ce", pk::SMU8_FW_CP_CE, tagged("GFX"), 256, true},
      {"pfp", pk::SMU8_FW_CP_PFP, tagged("GFX"), 256, true},
      {"me", pk::SMU8_FW_CP_ME, tagged("GFX"), 256, true},
      {"rlc", pk::SMU8_FW_RLC_G, tagged("RLC"), 256, true},
      // The jump tables lie inside the MEC image and carry no tag.
      {"mec_jt1", pk::SMU8_FW_CP_MEC_JT1, std::string(64, '\x11'), 64, true},
      {"mec_jt2", pk::SMU8_FW_CP_MEC_JT2, std::string(64, '\x22'), 64, true},
      {"ce_with_the_rlc_image", pk::SMU8_FW_CP_CE, tagged("RLC"), 256, false},
      {"sdma_with_a_graphics_image", pk::SMU8_FW_SDMA0, tagged("GFX"), 256, false},
      {"rlc_untagged", pk::SMU8_FW_RLC_G, std::string(256, '\0'), 256, false},
      {"size_of_just_the_tag", pk::SMU8_FW_CP_ME, tagged("GFX"), uint32_t(tagged("GFX").size() - 8), true},
      {"size_one_short_of_the_tag", pk::SMU8_FW_CP_ME, tagged("GFX"), uint32_t(tagged("GFX").size() - 9), false},
      {"no_image_kind_of_its_own", pk::SMU8_FW_GMCON_RENG, tagged("GFX"), 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    const uint64_t image = b.vram + 0x20000;
    b.put(image, c.image);
    b.run_load(c.arg, image, c.size);
    ASSERT_EQ(b.gpu->smu8()->jobs().size(), 1u);
    EXPECT_EQ(b.gpu->smu8()->load_status(), c.loaded ? 1u << c.arg : 0u);
  }
}

TEST(Smu8GpuModel, a_load_task_whose_address_faults_marks_nothing) {
  Bench b;
  b.run_load(pk::SMU8_FW_CP_CE, 0x7FFF00000000ull, 256);
  EXPECT_EQ(b.gpu->smu8()->load_status(), 0u);
}

TEST(Smu8GpuModel, the_feature_messages_set_and_clear_the_sclk_dpm_status_bit) {
  struct Step {
    uint16_t msg;
    uint32_t arg;
    bool sclk_on;
  } steps[] = {
      {pk::SMU8_MSG_EnableFeatures, pk::SMU8_FEATURE_NB_DPM, false},   // another feature only
      {pk::SMU8_MSG_EnableFeatures, pk::SMU8_FEATURE_SCLK_DPM_BIT, true},
      {pk::SMU8_MSG_DisableFeatures, pk::SMU8_FEATURE_UVD_DPM, true},
      {pk::SMU8_MSG_DisableFeatures, pk::SMU8_FEATURE_SCLK_DPM_BIT, false},
      {pk::SMU8_MSG_EnableFeatures, pk::SMU8_FEATURE_SCLK_DPM_BIT | pk::SMU8_FEATURE_VCE_DPM, true},
  };
  Bench b;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << s.msg << " " << s.arg);
    EXPECT_EQ(b.send(s.msg, s.arg), 1u);
    b.send(pk::SMU8_MSG_GetFeatureStatus);
    EXPECT_EQ(b.rreg(r::mmSMU_MP1_SRBM2P_ARG_0), s.sclk_on ? pk::SMU8_FEATURE_SCLK_DPM : 0u);
  }
}

// A test's own model answers instead and keeps the status the test sets;
// its load tasks do not look at the image.
TEST(Smu8GpuModel, a_model_the_test_builds_takes_the_mailbox_over) {
  Bench b;
  sim::Smu8Model mine(*b.gpu);
  b.send(pk::SMU8_MSG_EnableFeatures, pk::SMU8_FEATURE_SCLK_DPM_BIT);
  EXPECT_EQ(mine.messages().size(), 1u);
  EXPECT_TRUE(b.gpu->smu8()->messages().empty());
  b.send(pk::SMU8_MSG_GetFeatureStatus);
  EXPECT_EQ(b.rreg(r::mmSMU_MP1_SRBM2P_ARG_0), 0u);
  const uint64_t image = b.vram + 0x20000;
  b.put(image, std::string(256, '\0'));
  b.run_load(pk::SMU8_FW_CP_CE, image, 256);
  EXPECT_EQ(mine.load_status(), 1u << pk::SMU8_FW_CP_CE);
}

}  // namespace vipk_smu8_model_test
