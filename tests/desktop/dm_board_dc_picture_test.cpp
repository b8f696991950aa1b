// The CIK and SI desktops through the Display Core: the Zuvadiv board
// (discrete, DCE 8.2) and the Vezizu board (discrete, DCE 6.0), started as
// the OS starts the driver with the "zeduve.dc" value 1, the fixture
// monitor on their first digital connector.  Each board lists
// the display manager instead of the legacy display block; the Display
// Core builds the digital links, detects the monitor, sets the desktop mode
// through the atomic check and commit, and the PNG of what the monitor
// shows equals the framebuffer the kernel draws into, at 1024x768 and at
// the monitor's preferred mode.  A surface address one page off changes
// the picture.
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "tests/desktop/legacy_picture.h"


namespace dm_board_dc_picture_test {
namespace {

using legacy_picture::Case;

// The Display Core drives no analog connector: the board's VGA connector
// is refused when the links are built, with the link layer's error line.
constexpr const char* kVgaRefused = "Unsupported Connector type:5!";
constexpr const char* kLinkFailed = "*ERROR* BIOS object table - dc_link_construct failed.";

struct BoardCase {
  const char* name;
  uint16_t device;
  const char* legacy_block;                // the block the Display Core replaces
  std::vector<const char*> standins;       // the blocks still stood in for
  uint32_t surface_reg;                    // CRTC 0's primary surface address
};

const BoardCase kBoards[] = {
    {"cik_zuvadiv", 0x6649, "dce_v8_0", {"uvd_v4_2", "vce_v2_0"},
     orv::regs::dce8::mmGRPH_PRIMARY_SURFACE_ADDRESS},
    {"si_vezizu", 0x6798, "dce_v6_0", {"uvd_v3_1"}, orv::regs::dce6::mmGRPH_PRIMARY_SURFACE_ADDRESS},
};

class DmBoardDc : public legacy_picture::LegacyDesktop {
 protected:
  void SetUp() override {
    saved_dc_ = orv::zeduve_dc;
  }
  void TearDown() override {
    orv::zeduve_dc = saved_dc_;
  }
  void boot(const BoardCase& board, const char* cmdline) {
    legacy_picture::BoardSpec b{board.device, true};
    b.before_boot = [](sim::Gpu&) { orv::zeduve_dc = 1; };
    LegacyDesktop::boot(b, cmdline);
  }

  // The display manager is block 6 and runs in place of the legacy block;
  // the Display Core came up; the desktop of `c` is handed over on
  // HDMI-A-1; each stand-in says so once, and the VGA connector's refusal
  // is the one other error line.
  void expect_dc_handover(const BoardCase& board, const Case& c) {
    ASSERT_EQ(monitor, "HDMI-A-1");
    EXPECT_EQ(lines_with("[drm] add ip block number 6 <dm>").size(), 1u) << machine->board();
    EXPECT_EQ(lines_with(std::string("<") + board.legacy_block + ">").size(), 0u);
    EXPECT_EQ(lines_with("disabled ip block: 6 <dm>").size(), 0u);
    EXPECT_EQ(lines_with("[drm] Display Core initialized with v").size(), 1u);
    const std::string handed = "[drm] orv: desktop " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                               "@60 on HDMI-A-1, pitch " + std::to_string(c.width * 4);
    EXPECT_EQ(lines_with(handed).size(), 1u) << machine->board();
    for (const char* block : board.standins) {
      size_t n = 0;
      for (const std::string& l : lines_with("disabled ip block: ")) n += l.find(std::string("<") + block + ">") != l.npos;
      EXPECT_EQ(n, 1u) << block;
    }
    EXPECT_EQ(lines_with(kVgaRefused).size(), 1u);
    size_t link_failed = 0;
    for (const std::string& l : lines_with("*ERROR*")) {
      if (l.find(kLinkFailed) != l.npos) {
        ++link_failed;
        continue;
      }
      EXPECT_TRUE(orv_test::is_allowed_error_line(l)) << l;
    }
    EXPECT_EQ(link_failed, 1u);
  }

  int saved_dc_ = -1;

  // The whole check on `board` at the mode of the test's case.
  void desktop_through_the_display_core(const BoardCase& board) {
    const Case& c = GetParam();
    boot(board, c.cmdline);
    expect_dc_handover(board, c);
    std::vector<uint32_t> kernel;
    expect_picture_is_the_kernel_framebuffer(c, &kernel);
    expect_offset_surface_differs(board.surface_reg, kernel);
  }
};

class DmBoardCikDc : public DmBoardDc {};
class DmBoardSiDc : public DmBoardDc {};

TEST_P(DmBoardCikDc, png_of_the_scanout_equals_the_kernel_framebuffer) { desktop_through_the_display_core(kBoards[0]); }
TEST_P(DmBoardSiDc, png_of_the_scanout_equals_the_kernel_framebuffer) { desktop_through_the_display_core(kBoards[1]); }

INSTANTIATE_TEST_SUITE_P(Modes, DmBoardCikDc, ::testing::ValuesIn(legacy_picture::kModes), legacy_picture::case_name);
INSTANTIATE_TEST_SUITE_P(Modes, DmBoardSiDc, ::testing::ValuesIn(legacy_picture::kModes), legacy_picture::case_name);

}  // namespace
}  // namespace dm_board_dc_picture_test
