// The error-level lines a booted board may show although nothing is wrong,
// for the end-to-end checks of every test folder:
// - "disabled ip block" lines of blocks not built yet;
// - the two lines of the power attributes' refused registration, which
//   every board whose power manager runs prints: the platform has no
//   hardware-monitor devices, so the registration fails with -19 and the
//   device core reports it and goes on.
#pragma once

#include <string>
#include <vector>

namespace orv_test {

// The two lines in the order they appear, as the board shows them.
inline const std::vector<std::string>& pm_registration_lines() {
  static const std::vector<std::string> lines = {"zeduve: Unable to register hwmon device: -19",
                                                 "[drm] *ERROR* registering pm debugfs failed (-19)."};
  return lines;
}

// The device core's line, as a part of a board line (the board may prefix
// the message site, as in "[drm:0x...] *ERROR* ...").
inline const char* pm_registration_error() { return "*ERROR* registering pm debugfs failed (-19)."; }

// Whether a board line is one of the lines above.
inline bool is_pm_registration_line(const std::string& l) {
  return l.find("zeduve: Unable to register hwmon device: -19") != std::string::npos ||
         l.find(pm_registration_error()) != std::string::npos;
}

// Whether an error-level board line is allowed: a disabled block or the
// refused registration.
inline bool is_allowed_error_line(const std::string& l) {
  return l.find("disabled ip block") != std::string::npos || is_pm_registration_line(l);
}

}  // namespace orv_test
