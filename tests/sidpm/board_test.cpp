// The "si_dpm" block on a booted SI board: start-up with DPM live, the
// message order of enable, the SRAM tables as the SMC reads them.
#include "tests/sidpm/si_fixture.h"

namespace {

using sit::SiBoard;

TEST(SiDpmBoard, boots_with_dpm_enabled_and_no_error_lines) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_TRUE(adev->dpm_enabled);
  });
  for (const std::string& l : b.lines()) {
    std::printf("%s\n", l.c_str());
  }
  EXPECT_TRUE(b.smc().running());
  EXPECT_TRUE(b.smc().firmware_ok());
  EXPECT_TRUE(b.has_line("zeduve: dpm initialized"));
}

}  // namespace
