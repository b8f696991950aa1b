// EDID and infoframe tests: code that logs or allocates runs on an OS thread
// of a simulated machine after memory set-up; the test reads the board.  The
// DRM tests' machine fixture serves as it is.
#pragma once

#include "tests/drm/drm_fixture.h"

namespace edidtest {

using EdidTest = drmtest::DrmTest;

}  // namespace edidtest
