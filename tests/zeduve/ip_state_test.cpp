// The device core's gating report and idle helpers on live boards: each
// board booted through the driver entry with its own firmware, the report
// gathered from every block that has one.  What the report gives is what the
// blocks programmed at late init (ungating a block takes its flags away,
// gating it again brings them back), read from the registers the hardware
// keeps: a bit changed in the model's register shows in the report.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/gpu/drm/dov/zeduve/hdp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc_legacy.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vi.h"
#include "drivers/gpu/drm/dov/zeduve/nbio_common.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/gpu/engines/sdma_model.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/bound_device.h"
#include "tests/support/test_machine.h"

namespace ip_state_test {

using namespace orv;
using namespace orv::regs;

struct Live {
  std::shared_ptr<sim::Gpu> gpu;
  std::unique_ptr<orvtest::Machine> machine;
  void on_device(orvtest::CallRef<void(zeduve_device*)> fn) { orv_test::on_bound_device(*machine, fn); }
};

Live boot(uint16_t device) {
  Live b;
  sim::GpuConfig g;
  g.device_id = device;
  b.gpu = std::make_shared<sim::Gpu>(g);
  b.gpu->set_address(1, 0, 0);
  sim::MachineConfig mc;
  mc.pci.push_back(b.gpu);
  b.machine = std::make_unique<orvtest::Machine>(mc);
  sim::fixtures::install_board_files(*b.machine, *b.gpu);
  b.machine->boot("");
  return b;
}

// The flags the SoC's common block and the memory controller with its hubs
// report; the engines' own flags are their tests' business.
constexpr u32 kMc = ZEDUVE_CG_SUPPORT_MC_MGCG | ZEDUVE_CG_SUPPORT_MC_LS;
constexpr u32 kAthub = ZEDUVE_CG_SUPPORT_ATHUB_MGCG | ZEDUVE_CG_SUPPORT_ATHUB_LS;
constexpr u32 kSoc = nbio::CG_SUPPORT_BIF_LS | nbio::CG_SUPPORT_BIF_MGCG | ZEDUVE_CG_SUPPORT_HDP_LS |
                     ZEDUVE_CG_SUPPORT_HDP_MGCG | ZEDUVE_CG_SUPPORT_HDP_DS | ZEDUVE_CG_SUPPORT_HDP_SD |
                     ZEDUVE_CG_SUPPORT_ROM_MGCG | ZEDUVE_CG_SUPPORT_DRM_LS | ZEDUVE_CG_SUPPORT_DRM_MGCG |
                     ZEDUVE_CG_SUPPORT_DF_MGCG;
constexpr u32 kOwned = kMc | kAthub | kSoc;

u32 report(zeduve_device* adev) {
  u32 f = 0;
  zeduve_device_ip_get_clockgating_state(adev, &f);
  return f & kOwned;
}

// A register bit of the model that one flag of the report reads.
enum class Space { Mmio, Pcie, Smc };
struct Flip {
  Space space;
  const char* name;   // a named MMIO register of the chip; null: `address`
  u32 address;        // dword offset (MMIO) or the indirect space's address
  u32 bit;
  u32 flag;           // the report's flag that follows the bit
};

struct Case {
  const char* name;
  uint16_t device;
  u32 gated;      // the report after the boot
  dov_ip_block_type block;
  u32 ungated;    // the report with that block ungated
  Flip flips[4];
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // SOC15 with MM hub 1.0: the common block's fabric, ROM, HDP and DRM
    // flags; the memory controller's ATHUB and hub flags.
    {"zeda10", 0x6860, 0x30CE9300, DOV_IP_BLOCK_TYPE_GMC, 0x00CE9000,
     {{Space::Mmio, "ATHUB_MISC_CNTL", 0, 1u << 18, ZEDUVE_CG_SUPPORT_ATHUB_MGCG},
      {Space::Mmio, "MP0_MISC_CGTT_CTRL0", 0, 1u << 24, ZEDUVE_CG_SUPPORT_DRM_MGCG},
      {Space::Mmio, "DAGB0_CNTL_MISC2_CG", 0, 1u << 2, ZEDUVE_CG_SUPPORT_MC_MGCG},
      {Space::Mmio, "MMVM_CGTT_CLK_CTRL", 0, 1u << 19, ZEDUVE_CG_SUPPORT_MC_LS}}},
    // Ungating the common block takes the SoC flags away, the memory
    // controller's stay.
    {"zeda10_common", 0x6860, 0x30CE9300, DOV_IP_BLOCK_TYPE_COMMON, 0x30000300, {}},
    // MM hub 9.4 (instance 0 reports).
    {"vovudaru", 0x738C, 0x00428300, DOV_IP_BLOCK_TYPE_GMC, 0x00428000,
     {{Space::Mmio, "MMVM_CGTT_CLK_CTRL", 0, 1u << 19, ZEDUVE_CG_SUPPORT_MC_LS},
      {Space::Mmio, "MMHUB0_DAGB0_CNTL_MISC2_CG", 0, 1u << 7, ZEDUVE_CG_SUPPORT_MC_MGCG}}},
    // MM hub 1.7: no hub gating on this chip; a set light-sleep bit shows.
    {"derareriz", 0x7408, 0x00028000, DOV_IP_BLOCK_TYPE_GMC, 0x00028000,
     {{Space::Mmio, "MMVM_CGTT_CLK_CTRL", 0, 1u << 19, ZEDUVE_CG_SUPPORT_MC_LS}}},
    // NV with MM hub 2.0 and ATHUB 2.0.
    {"ziza10", 0x731F, 0x300B9300, DOV_IP_BLOCK_TYPE_GMC, 0x000B9000,
     {{Space::Mmio, "ATHUB_MISC_CNTL", 0, 1u << 19, ZEDUVE_CG_SUPPORT_ATHUB_LS},
      {Space::Mmio, "MMHUB_CGTT_CLK_CTRL", 0, 1u << 18, ZEDUVE_CG_SUPPORT_MC_MGCG}}},
    // The ROM's gating, which this chip's flags leave to the hardware, reads
    // on with the common block ungated.
    {"ziza10_common", 0x731F, 0x300B9300, DOV_IP_BLOCK_TYPE_COMMON, 0x30020300, {}},
    // ATHUB 2.1 keeps its enables in bits 6 and 7.
    {"roroze_zaruzor", 0x73A0, 0x30018300, DOV_IP_BLOCK_TYPE_GMC, 0x00018000,
     {{Space::Mmio, "ATHUB_MISC_CNTL", 0, 1u << 6, ZEDUVE_CG_SUPPORT_ATHUB_MGCG},
      {Space::Mmio, "ATHUB_MISC_CNTL", 0, 1u << 7, ZEDUVE_CG_SUPPORT_ATHUB_LS}}},
    // MM hub 2.3: gating is on while the override bits are clear.
    {"verozud", 0x163F, 0x00010300, DOV_IP_BLOCK_TYPE_GMC, 0x00010000,
     {{Space::Mmio, "MMHUB_CGTT_CLK_CTRL", 0, 1u << 15, ZEDUVE_CG_SUPPORT_MC_LS},
      {Space::Mmio, "MMHUB_DAGB0_WR_CGTT_CLK_CTRL", 0, 1u << 31, ZEDUVE_CG_SUPPORT_MC_LS},
      {Space::Mmio, "MMHUB_CGTT_CLK_CTRL", 0, 1u << 24, ZEDUVE_CG_SUPPORT_MC_MGCG}}},
    // VI: the bus interface's light sleep in the PCIe space, the HDP's two
    // registers, the ROM's gating in the SMC space.
    {"duva", 0x7300, 0x00039300, DOV_IP_BLOCK_TYPE_COMMON, 0x00000300,
     {{Space::Pcie, nullptr, vi_pcieCNTL2, 1u << 16, nbio::CG_SUPPORT_BIF_LS},
      {Space::Mmio, nullptr, mmHDP_MEM_POWER_LS, 1u << 0, ZEDUVE_CG_SUPPORT_HDP_LS},
      {Space::Mmio, nullptr, mmHDP_HOST_PATH_CNTL, 1u << 23, ZEDUVE_CG_SUPPORT_HDP_MGCG},
      {Space::Smc, nullptr, vi_smnROM_CNTL + 0xC, 1u << 31, ZEDUVE_CG_SUPPORT_ROM_MGCG}}},
};

class GatingReport : public ::testing::TestWithParam<Case> {};

TEST_P(GatingReport, reports_what_the_blocks_programmed_and_follows_the_registers) {
  const Case& c = GetParam();
  Live b = boot(c.device);
  b.on_device([&](zeduve_device* adev) {
    EXPECT_EQ(report(adev), c.gated) << std::hex << report(adev);
    // Ungating the block takes its flags away; gating it brings them back.
    EXPECT_EQ(zeduve_device_ip_set_clockgating_state(adev, c.block, DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(report(adev), c.ungated) << std::hex << report(adev);
    EXPECT_EQ(zeduve_device_ip_set_clockgating_state(adev, c.block, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(report(adev), c.gated) << std::hex << report(adev);
    for (const Flip& f : c.flips) {
      if (!f.flag) continue;
      SCOPED_TRACE(f.name ? f.name : "indirect");
      u32 addr = f.address;
      if (f.space == Space::Mmio && f.name) {
        addr = b.gpu->named_dword(f.name);
        ASSERT_NE(addr, ~0u);
      }
      auto peek = [&] {
        return f.space == Space::Mmio ? b.gpu->regs().peek(4 * addr)
               : f.space == Space::Pcie ? b.gpu->pcie().peek(addr)
                                        : b.gpu->smc().peek(addr);
      };
      auto poke = [&](u32 v) {
        if (f.space == Space::Mmio) b.gpu->regs().poke(4 * addr, v);
        else if (f.space == Space::Pcie) b.gpu->pcie().poke(addr, v);
        else b.gpu->smc().poke(addr, v);
      };
      const u32 before = peek();
      poke(before ^ f.bit);
      EXPECT_EQ(report(adev), c.gated ^ f.flag) << std::hex << report(adev);
      poke(before);
      EXPECT_EQ(report(adev), c.gated);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(boards, GatingReport, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The idle helpers answer for the first block of the type: an idle board's
// engines are idle, a copy engine stalled with work on its ring is not and
// keeps the wait to its time-out; a type the board does not list is idle.
TEST(IdleHelpers, answer_for_the_block_of_the_type_on_a_live_board) {
  Live b = boot(0x731F);
  b.on_device([&](zeduve_device* adev) {
    for (dov_ip_block_type t : {DOV_IP_BLOCK_TYPE_GFX, DOV_IP_BLOCK_TYPE_SDMA, DOV_IP_BLOCK_TYPE_UVD}) {
      EXPECT_TRUE(zeduve_device_ip_is_idle(adev, t)) << t;
      EXPECT_EQ(zeduve_device_ip_wait_for_idle(adev, t), 0) << t;
    }
    sim::SdmaEngine& e = b.gpu->sdma()->engine(0);
    e.fault().stall = true;
    zeduve_ring* ring = &zeduve_sdma_of(adev)->instance[0].ring;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    zeduve_ring_insert_nop(ring, 16);
    zeduve_ring_commit(ring);
    const u32 t = adev->usec_timeout;
    adev->usec_timeout = 20;
    EXPECT_FALSE(zeduve_device_ip_is_idle(adev, DOV_IP_BLOCK_TYPE_SDMA));
    EXPECT_EQ(zeduve_device_ip_wait_for_idle(adev, DOV_IP_BLOCK_TYPE_SDMA), -ETIMEDOUT);
    // The graphics engine is another block: still idle.
    EXPECT_TRUE(zeduve_device_ip_is_idle(adev, DOV_IP_BLOCK_TYPE_GFX));
    e.fault().stall = false;
    e.kick();
    EXPECT_EQ(zeduve_device_ip_wait_for_idle(adev, DOV_IP_BLOCK_TYPE_SDMA), 0);
    EXPECT_TRUE(zeduve_device_ip_is_idle(adev, DOV_IP_BLOCK_TYPE_SDMA));
    adev->usec_timeout = t;
  });
}

}  // namespace ip_state_test
