// The SOC15 APU boards' desktops through the Display Core: Daded (DCN 1.0)
// and Vazezi (DCN 2.1), each connector kind of their boards with the
// fixture monitor on it.  As on the NV boards (tests/desktop/dcn_desktop.h)
// the desktop is lit and pixel-exact (a DisplayPort link trained on the
// receiver), "DISPLAY" code 1 lists the monitor's modes and code 2 sets
// each with the picture following, no register wait times out, and the
// hardware cursor is drawn where the mouse is.  Beside that, what these
// boards' display needs of their microcontrollers: the display clock
// manager's requests reach the SMU's display mailbox, and on Vazezi the
// DMCUB runs from the image the security processor loaded and carries out
// the display command tables the Display Core hands it.
#include <algorithm>

#include "sim/fixtures/display_firmware.h"
#include "sim/gpu/display/dce_dmcu_model.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/display/dmub_model.h"
#include "sim/gpu/micro/fw_catalogue.h"
#include "sim/gpu/micro/smu_display_mailbox.h"
#include "tests/desktop/dcn_desktop.h"

namespace soc15_apu_desktop_test {
namespace {

using dcn_desktop::Row;
class ApuBoards : public dcn_desktop::DcnDesktop {};

TEST_P(ApuBoards, desktop_is_lit_pixel_exact_and_every_listed_mode_sets_without_a_register_wait_timing_out) {
  check_desktop_and_modes(GetParam());
}

TEST_P(ApuBoards, hardware_cursor_is_drawn_and_moves_with_the_mouse) { check_hardware_cursor(GetParam()); }

// The display manager is live, only the blocks not built yet stand in, and
// the display clock was asked of the SMU: every clock request the desktop's
// mode set sends is answered OK with the clock granted (no warning of a
// busy or failing mailbox).
TEST_P(ApuBoards, display_manager_is_live_and_the_clock_requests_reach_the_smu) {
  const Row& r = GetParam();
  boot_row(r);
  EXPECT_EQ(count("<dm>"), 1u) << machine->board();
  // Only the video codec blocks stand in: Daded's one, Vazezi's two.
  EXPECT_EQ(count("disabled ip block: "), r.device == 0x15DD ? 1u : 2u) << machine->board();
  EXPECT_EQ(count("<powerkit>"), r.device == 0x15DD ? 1u : 0u) << machine->board();
  EXPECT_EQ(count("[drm] Display Core initialized with v"), 1u) << machine->board();
  EXPECT_EQ(count("WARNING: at"), 0u) << machine->board();
  const sim::SmuDisplayMailbox* smu = gpu->smu_display_mailbox();
  ASSERT_NE(smu, nullptr);
  constexpr uint32_t kSetDispclk = 4;   // the same id on DCN 1.0 and 2.1
  bool dispclk = false;
  for (const sim::SmuDisplayMailbox::Message& m : smu->messages()) dispclk |= m.id == kSetDispclk && m.param > 0;
  EXPECT_TRUE(dispclk);
  EXPECT_GT(smu->last_reply(kSetDispclk), 0u);
}

// What the SMU's display mailbox answers: a request turned down for a
// prerequisite is taken as done on DCN 2.1, a failure is reported once
// (the clock manager's warning) and the mode set goes on; the desktop comes
// up either way.
struct MailboxCase {
  const char* name;
  uint32_t result;
  size_t warnings;
};
class ApuSmuAnswers : public legacy_picture::LegacyDesktopOf<MailboxCase> {};
TEST_P(ApuSmuAnswers, desktop_comes_up_and_only_a_failure_is_reported) {
  const MailboxCase c = GetParam();
  legacy_picture::BoardSpec b{0x15E7, false};
  b.dcn = true;
  b.monitor = "HDMI-A-1";
  b.panel_fitted = false;
  b.before_boot = [c](sim::Gpu& g) { g.smu_display_mailbox()->fail_with(c.result); };
  boot(b, nullptr);
  EXPECT_EQ(lines_with("[drm] orv: desktop 1920x1080@60 on HDMI-A-1").size(), 1u) << machine->board();
  EXPECT_EQ(lines_with("WARNING: at drivers/gpu/drm/dov/display/dc/clk_mgr/dcn21/dcn21_clk_mgr.cpp").size(),
            c.warnings)
      << machine->board();
  EXPECT_FALSE(gpu->smu_display_mailbox()->messages().empty());
  legacy_picture::Case preferred = legacy_picture::kModes[1];
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(preferred, &kernel);
}
INSTANTIATE_TEST_SUITE_P(Results, ApuSmuAnswers,
                         ::testing::Values(MailboxCase{"ok", 0, 0}, MailboxCase{"rejected_prerequisite", 0xFE, 0},
                                           MailboxCase{"failed", 0xFF, 1}),
                         [](const ::testing::TestParamInfo<MailboxCase>& i) { return std::string(i.param.name); });

const Row kRows[] = {
    {"daded_hdmi", 0x15DD, "HDMI-A-1"},
    {"daded_dp", 0x15DD, "DP-1"},
    {"vazezi_dp", 0x15E7, "DP-1"},
    {"vazezi_hdmi", 0x15E7, "HDMI-A-1"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ApuBoards, ::testing::ValuesIn(kRows), dcn_desktop::row_name);

// Vazezi's DMCUB: loaded by the security processor (the model image, whose
// tag follows its signing header), booted once when the driver released it,
// and handed the display command tables: the transmitter of the HDMI
// connector (the board's second) was enabled through it, which switched
// that DIG back end on, as the BIOS service would have.
class VazeziDmcub : public dcn_desktop::DcnDesktop {};
TEST_F(VazeziDmcub, runs_from_the_loaded_image_and_carries_out_the_display_command_tables) {
  boot_row({"vazezi_hdmi", 0x15E7, "HDMI-A-1"});
  EXPECT_EQ(count("[drm] DMUB hardware initialized: version=0x01020000"), 1u) << machine->board();
  EXPECT_EQ(count("DMUB firmware loading failed"), 0u);
  sim::DmubModel* dmub = gpu->dmub();
  ASSERT_NE(dmub, nullptr);
  EXPECT_TRUE(dmub->running());
  EXPECT_EQ(dmub->boots(), 1);
  std::vector<uint8_t> subtypes;
  for (const std::vector<uint8_t>& c : dmub->commands())
    if (c[0] == 0x80) subtypes.push_back(c[1]);
  constexpr uint8_t kTransmitter = 1, kPixelClock = 2;
  EXPECT_NE(std::find(subtypes.begin(), subtypes.end(), kTransmitter), subtypes.end());
  EXPECT_NE(std::find(subtypes.begin(), subtypes.end(), kPixelClock), subtypes.end());
  int on = 0, on_dig = -1;
  for (int k = 0; k < 6; ++k)
    if (gpu->dcn20_model().dig(k).be_enabled) ++on, on_dig = k;
  EXPECT_EQ(on, 1);
  EXPECT_GT(on_dig, 0) << "the HDMI connector's transmitter is not the first";
}

// The later Daded variants (external revisions 0x41-0x90; PCI revision 8
// gives 0x81) load the DMCU's firmware: the security processor takes both
// parts of daded_dmcu.bin, and the desktop comes up as on the first Daded.
class DadedDmcu : public dcn_desktop::DcnDesktop {};
TEST_F(DadedDmcu, later_variant_loads_the_dmcu_firmware_and_shows_the_desktop) {
  boot_row({"daded2_hdmi", 0x15DD, "HDMI-A-1"}, nullptr, 8);
  EXPECT_EQ(count("[drm] orv: desktop 1920x1080@60 on HDMI-A-1"), 1u) << machine->board();
  for (const std::string& l : lines_with("*ERROR*")) EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
  EXPECT_EQ(count("WARNING: at"), 0u) << machine->board();
  ASSERT_NE(gpu->dmcu(), nullptr);
  constexpr uint32_t kEram = 11, kVectors = 12;   // the security processor's DMCU image types
  const sim::FwCatalogueEntry* eram = gpu->fw_catalogue().find(kEram);
  const sim::FwCatalogueEntry* vectors = gpu->fw_catalogue().find(kVectors);
  ASSERT_NE(eram, nullptr);
  ASSERT_NE(vectors, nullptr);
  EXPECT_EQ(eram->tag, "DMCU");
  EXPECT_EQ(vectors->tag, "DMCU-INTV");
  EXPECT_EQ(vectors->size, sim::fixtures::DmcuFw{}.intv_bytes);
  expect_shows_kernel(1920, 1080);
}

}  // namespace
}  // namespace soc15_apu_desktop_test
