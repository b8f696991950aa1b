// A virtual function started as the OS starts the driver: the board's GPU
// reads "virtual function" in its virtualisation identifier, the host side
// answers the mailbox and has left its message in the exchange area the
// video BIOS names, and the machine boots through the driver entry.  The
// chips of the VI, SOC15 and NV mailbox generations go through it: the
// device comes up with full access asked for and given back, the virtual-function settings (no clock or power gating, no
// atomic mode setting) and, but on the two chips without a display, the
// virtual display, on which the desktop lights at its preferred 1024x768
// while the board's real connector stays dark; a program's work completes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/drm/drm_device.h"
#include "include/kernel/pci.h"
#include "sim/fixtures/atom/synthetic_bios.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/gpu/chip_profile.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/sriov_vf_board.h"
#include "sim/machine.h"

namespace vf_entry_test {

namespace fx = sim::fixtures;
using Gen = sim::SriovHostModel::Gen;

constexpr uint32_t kEntryAreaKb = 16 * 1024;   // the exchange area at VRAM 16 MB
constexpr uint32_t kEntryAreaBytes = 256 * 1024;

struct VfChip {
  const char* boot;       // the board matrix's boot of the chip
  Gen gen;                // its mailbox generation
  bool display;           // the chip has a display: the function gets the virtual one
  const char* ops;        // the mailbox operations the driver installs
};

const VfChip kChips[] = {
    {"ZEDA10_6860_dc_HDMI", Gen::Ai, true, "ai"},
    {"ZEDA20_66A0_dc_HDMI", Gen::Ai, true, "ai"},
    {"VOVUDARU_738C_none", Gen::Ai, false, "ai"},
    {"DERARERIZ_7408_none", Gen::Ai, false, "ai"},
    {"VIVUR_6920_dc_HDMI", Gen::Vi, true, "vi"},
    {"DUVA_7300_dc_HDMI", Gen::Vi, true, "vi"},
    {"ZIZA10_7310_dc_HDMI", Gen::Nv, true, "nv"},
    {"ZIZA12_7360_dc_HDMI", Gen::Nv, true, "nv"},
    {"ROROZE_ZARUZOR_73A0_dc_HDMI", Gen::Nv, true, "nv"},
};

std::string param_name(const ::testing::TestParamInfo<VfChip>& i) { return i.param.boot; }

// What the driver made of the function, read on the live machine.
struct DeviceState {
  bool bound = false, vf = false, runtime = false, virtual_display = false, atomic = true;
  uint32_t cg = ~0u, pg = ~0u;
  int outputs = -1;
  const void* ops = nullptr;
};

class VfEntry : public ::testing::TestWithParam<VfChip> {};

}  // namespace vf_entry_test

using namespace vf_entry_test;

TEST_P(VfEntry, virtual_function_boots_through_the_driver_entry_and_runs_a_programs_work) {
  const VfChip& chip = GetParam();
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(chip.boot, &b));
  std::unique_ptr<sim::SriovVfBoard> vf;
  std::shared_ptr<sim::Gpu> gpu;   // keeps the host side readable after the boot
  DeviceState st;
  fx::BootOptions o;
  o.frame_rate = false;
  o.keep_gpu = &gpu;
  o.configure = [&](sim::GpuConfig& g) {
    fx::SyntheticBios sb;
    sb.chip = b.chip;
    sb.device = b.device;
    sb.vf_area_start_kb = kEntryAreaKb;
    sb.vf_area_kb = kEntryAreaBytes / 1024;
    g.vbios = fx::synthetic_vbios(sb);
    g.posted = 1;   // the host posted the GPU before it gave the guest its function
  };
  o.before_boot = [&](sim::Gpu& g) {
    vf = std::make_unique<sim::SriovVfBoard>(g, chip.gen, g.profile().base(orv::NBIO_HWIP, 0, 2));
    vf->write_pf2vf(uint64_t{kEntryAreaKb} * 1024, sim::SriovVfBoard::Pf2vf{});
    vf->write_pf2vf(0, sim::SriovVfBoard::Pf2vf{});
  };
  o.after_boot = [&](sim::Machine& m, sim::Gpu&, fx::BootOutcome&) {
    m.run_kernel([&] {
      orv::pci_dev* p = orv::pci_get_device(0x1002, orv::PCI_ANY_ID, nullptr);
      void* d = p ? orv::pci_get_drvdata(p) : nullptr;
      if (!d) return;
      orv::zeduve_device* a = orv::drm_to_adev(static_cast<orv::drm_device*>(d));
      st.bound = true;
      st.vf = orv::zeduve_sriov_vf(a);
      st.runtime = orv::zeduve_sriov_runtime(a);
      st.virtual_display = a->enable_virtual_display;
      st.atomic = a->ddev.driver_features & orv::DRIVER_ATOMIC;
      st.cg = a->cg_flags;
      st.pg = a->pg_flags;
      st.outputs = a->mode_info.num_crtc;
      const orv::zeduve_mailbox* mb = orv::zeduve_mailbox_find(a);
      st.ops = mb ? mb->ops : nullptr;
    });
  };
  const fx::BootOutcome out = fx::boot_board(b, o);
  ASSERT_FALSE(out.hung);
  EXPECT_TRUE(out.started) << out.board;
  ASSERT_TRUE(st.bound) << out.board;

  // The function as the driver took it.
  EXPECT_TRUE(st.vf);
  EXPECT_TRUE(st.runtime) << "full access given back at the end of device init";
  const std::string ops = chip.ops;
  const void* want_ops = ops == "vi" ? static_cast<const void*>(&orv::xgpu_vi_virt_ops)
                         : ops == "ai" ? static_cast<const void*>(&orv::xgpu_ai_virt_ops)
                                       : static_cast<const void*>(&orv::xgpu_nv_virt_ops);
  EXPECT_EQ(st.ops, want_ops);
  EXPECT_EQ(st.cg, 0u);
  EXPECT_EQ(st.pg, 0u);
  EXPECT_FALSE(st.atomic);
  // The host saw full access asked for and given back (the NV host also
  // the init-data request first).
  std::vector<uint32_t> sent;
  for (const auto& msg : vf->host().messages()) sent.push_back(msg.words[0]);
  std::vector<uint32_t> want_sent = {orv::IDH_REQ_GPU_INIT_ACCESS, orv::IDH_REL_GPU_INIT_ACCESS};
  if (chip.gen == Gen::Nv) want_sent.insert(want_sent.begin(), orv::IDH_REQ_GPU_INIT_DATA);
  EXPECT_EQ(sent, want_sent);

  // The display the function gets: the virtual one, lit at its preferred
  // mode; the board's own connector shows nothing.
  EXPECT_EQ(st.virtual_display, chip.display);
  if (chip.display) {
    EXPECT_EQ(st.outputs, 1);
    EXPECT_EQ(out.desktop, "1024x768@60 on Virtual-1") << out.board;
    EXPECT_FALSE(out.picture.lit());
  } else {
    EXPECT_EQ(out.desktop, "");
  }

  // Nothing waited out its bound or went wrong, and a program's work on
  // the GPU completed.
  EXPECT_EQ(out.polls_at_bound, std::vector<std::string>{}) << out.board;
  EXPECT_EQ(out.reg_wait_timeouts, std::vector<std::string>{});
  EXPECT_EQ(out.board.find("timeout"), std::string::npos) << out.board;
  EXPECT_EQ(out.board.find("timed out"), std::string::npos) << out.board;
  if (chip.display) {
    EXPECT_EQ(out.errors, std::vector<std::string>{}) << out.board;
    EXPECT_EQ(out.submission, "done") << out.board;
    EXPECT_EQ(out.moves, "done") << out.board;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVfChip, VfEntry, ::testing::ValuesIn(kChips), param_name);
