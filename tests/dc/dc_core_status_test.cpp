// The texts of the Display Core's status codes.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"

namespace dccore_status {

using namespace orv;

// Checks the text that dc_status_to_str returns for a range of status numbers, with one table row
// for each number. Codes 1 to 18 and 21 to 25 have texts of their own, and -1 reads "Unexpected
// error". The gap at 19 and 20, along with 0, 26, -2 and 1000, falls back to "Unexpected status
// error".
TEST(DcCoreStatusText, EveryCodeHasItsTextAndOthersReadUnexpected) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {-1, "Unexpected error"},
      {0, "Unexpected status error"},
      {1, "DC OK"},
      {2, "No controller resource"},
      {3, "No stream encoder"},
      {4, "No clock source"},
      {5, "Controller validation failure"},
      {6, "Encoder validation failure"},
      {7, "Surfaces attachment failure"},
      {8, "Surfaces detachment failure"},
      {9, "Surface validation failure"},
      {10, "No DP link bandwidth"},
      {11, "Exceed dongle capability"},
      {12, "Unsupported pixel format"},
      {13, "Bandwidth validation failure (BW and Watermark)"},
      {14, "Scaling failure"},
      {15, "DP link training failure"},
      {16, "DSC validation failure"},
      {17, "No DSC resource"},
      {18, "Unsupported"},
      {19, "Unexpected status error"},
      {20, "Unexpected status error"},
      {21, "Clk exceed max failure"},
      {22, "Fail clk below minimum"},
      {23, "Fail clk below required CFG (hard_min in PPLIB)"},
      {24, "The operation is not supported."},
      {25, "The value specified is not supported."},
      {26, "Unexpected status error"},
      {-2, "Unexpected status error"},
      {1000, "Unexpected status error"},
  };
  // EXPECT_STREQ compares characters, not pointers. The loop carries on after a mismatch, so the
  // code streamed at the end tells which row failed.
  for (const auto& c : cases) EXPECT_STREQ(dc_status_to_str(static_cast<dc_status>(c.code)), c.text) << c.code;
}

}  // namespace dccore_status
