// The default board's desktop: the Ziza 10 board (DCN 2.0), started as the
// OS starts the driver, with the fixture monitor on its HDMI connector.  The
// display manager runs as the board's display block, the Display Core builds
// the HDMI and DisplayPort links from the firmware-information BIOS, detects
// the monitor and sets the desktop mode through the DCN 2.0 pipes; the PNG
// of what the monitor shows equals the framebuffer the kernel draws into, at
// 1024x768 and at the monitor's preferred mode.  A pipe reading its surface
// one page further on changes the picture.
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "tests/desktop/legacy_picture.h"

namespace dcn_board_picture_test {
namespace {

namespace r = orv::regs::dcn20;
using legacy_picture::Case;

class DcnBoard : public legacy_picture::LegacyDesktop {
 protected:
  void boot_default_board(const char* cmdline) {
    legacy_picture::BoardSpec b{0x731F, false};
    b.dcn = true;
    LegacyDesktop::boot(b, cmdline);
  }
};

TEST_P(DcnBoard, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Case& c = GetParam();
  boot_default_board(c.cmdline);
  // The video blocks are the only stand-ins; nothing else is an error.
  expect_handover(c, {"vcn_v2_0", "jpeg_v2_0"});
  EXPECT_EQ(lines_with("disabled ip block: ").size(), 2u) << machine->board();
  EXPECT_EQ(lines_with("<dm>").size(), 1u) << machine->board();
  EXPECT_EQ(lines_with("[drm] Display Core initialized with v").size(), 1u) << machine->board();
  EXPECT_EQ(lines_with("orv: no connected output").size(), 0u);
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(c, &kernel);
  // The desktop is on the first pipe: the address it reads moves a page.
  expect_offset_surface_differs(r::hubp_reg(r::DCN20_SEG2_BASE, 0, r::HUBP_DCSURF_SURFACE_INUSE), kernel);
}

INSTANTIATE_TEST_SUITE_P(Modes, DcnBoard, ::testing::ValuesIn(legacy_picture::kModes), legacy_picture::case_name);

}  // namespace
}  // namespace dcn_board_picture_test
