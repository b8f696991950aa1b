// Results of the Display Core's mapping, validation and commit steps.
#pragma once

namespace orv {

enum dc_status : int {
  DC_ERROR_UNEXPECTED = -1,
  DC_OK = 1,
  DC_NO_CONTROLLER_RESOURCE = 2,
  DC_NO_STREAM_ENC_RESOURCE = 3,
  DC_NO_CLOCK_SOURCE_RESOURCE = 4,
  DC_FAIL_CONTROLLER_VALIDATE = 5,
  DC_FAIL_ENC_VALIDATE = 6,
  DC_FAIL_ATTACH_SURFACES = 7,
  DC_FAIL_DETACH_SURFACES = 8,
  DC_FAIL_SURFACE_VALIDATE = 9,
  DC_NO_DP_LINK_BANDWIDTH = 10,
  DC_EXCEED_DONGLE_CAP = 11,
  DC_SURFACE_PIXEL_FORMAT_UNSUPPORTED = 12,
  DC_FAIL_BANDWIDTH_VALIDATE = 13,
  DC_FAIL_SCALING = 14,
  DC_FAIL_DP_LINK_TRAINING = 15,
  DC_FAIL_DSC_VALIDATE = 16,
  DC_NO_DSC_RESOURCE = 17,
  DC_FAIL_UNSUPPORTED_1 = 18,
  DC_FAIL_CLK_EXCEED_MAX = 21,
  DC_FAIL_CLK_BELOW_MIN = 22,
  DC_FAIL_CLK_BELOW_CFG_REQUIRED = 23,
  DC_NOT_SUPPORTED = 24,
  DC_UNSUPPORTED_VALUE = 25,
};

// The text of a status code; "Unexpected status error" for any code
// without one.
const char* dc_status_to_str(dc_status status);

}  // namespace orv
