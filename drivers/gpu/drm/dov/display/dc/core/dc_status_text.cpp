// The texts of the Display Core's status codes.
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"

namespace orv {

namespace {

constexpr const char* kUnexpectedStatus = "Unexpected status error";

// Index = code + 1, for the codes -1 to 25.
constexpr const char* kStatusText[] = {
    "Unexpected error",
    kUnexpectedStatus,
    "DC OK",
    "No controller resource",
    "No stream encoder",
    "No clock source",
    "Controller validation failure",
    "Encoder validation failure",
    "Surfaces attachment failure",
    "Surfaces detachment failure",
    "Surface validation failure",
    "No DP link bandwidth",
    "Exceed dongle capability",
    "Unsupported pixel format",
    "Bandwidth validation failure (BW and Watermark)",
    "Scaling failure",
    "DP link training failure",
    "DSC validation failure",
    "No DSC resource",
    "Unsupported",
    kUnexpectedStatus,
    kUnexpectedStatus,
    "Clk exceed max failure",
    "Fail clk below minimum",
    "Fail clk below required CFG (hard_min in PPLIB)",
    "The operation is not supported.",
    "The value specified is not supported.",
};
// This pins the length at 27 but not the order, so a new code needs its text inserted at exactly
// index code + 1.
static_assert(sizeof(kStatusText) / sizeof(kStatusText[0]) == 27);

}  // namespace

// Returns a constant string that the caller must not free. Code 1 gives index 2, "DC OK"; codes 0,
// 19 and 20 have no text of their own and share the fallback.
const char* dc_status_to_str(dc_status status) {
  const int index = static_cast<int>(status) + 1;
  // Both ends are checked: -2 gives index -1 and 26 gives index 27, and each yields the fallback
  // instead of a read outside the table.
  if (index < 0 || index >= static_cast<int>(sizeof(kStatusText) / sizeof(kStatusText[0]))) return kUnexpectedStatus;
  return kStatusText[index];
}

}  // namespace orv
