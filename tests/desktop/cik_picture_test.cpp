// The CIK desktop: the Zuvadiv board (discrete, DCE 8.2) started as the OS
// starts the driver, with the fixture monitor on its first digital
// connector.  The desktop goes through the legacy display path and is
// handed to the kernel; the PNG of what the monitor shows equals the
// framebuffer the kernel draws into, at 1024x768 and at the monitor's
// preferred mode.  A surface address one page off changes the picture.
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "tests/desktop/legacy_picture.h"

namespace cik_picture_test {
namespace {

using legacy_picture::Case;

class CikDesktop : public legacy_picture::LegacyDesktop {
 protected:
  void boot(const char* cmdline) { LegacyDesktop::boot({0x6649, true}, cmdline); }
};

TEST_P(CikDesktop, png_of_the_scanout_equals_the_kernel_framebuffer) {
  const Case& c = GetParam();
  boot(c.cmdline);
  expect_handover(c, {"uvd_v4_2", "vce_v2_0"});
  std::vector<uint32_t> kernel;
  expect_picture_is_the_kernel_framebuffer(c, &kernel);
  expect_offset_surface_differs(orv::regs::dce8::mmGRPH_PRIMARY_SURFACE_ADDRESS, kernel);
}

INSTANTIATE_TEST_SUITE_P(Modes, CikDesktop, ::testing::ValuesIn(legacy_picture::kModes), legacy_picture::case_name);

}  // namespace
}  // namespace cik_picture_test
